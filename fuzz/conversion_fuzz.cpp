// Value conversion in both directions. The first three bytes choose the type
// code (0 to 11), the length (up to 40 bytes; 8, 4, 2, 1 for float and
// integers when the byte says so) and the decimals (0 to 40); the rest is
// used twice: as a text to write into a value, and as a value's bytes to
// write out as text.
//
// Properties: a text taken (ConversionFromText 1) over the type's initial
// bytes, written out (ConversionToText) and read back over the initial bytes
// again gives the same bytes; a value's text is always taken back; nothing
// is read or written outside a value.
#include "core/allocator.h"
#include "core/rfc_binding.h"
#include "dictionary/conversion.h"
#include "fuzz/fuzz_input.h"

#include <cstring>
#include <memory>

namespace {

constexpr uint32_t kBinaryLengths[] = {8, 4, 2, 1};

// The text form of a character-like value drops its trailing white space,
// so a text that ends in a tab, line feed or the like comes back without it.
bool endsInOtherWhiteSpace(const std::string &text, uint32_t type) {
  if (type != kRfcTypeChar && type != kRfcTypeTable && type <= kRfcTypeInt1)
    return false;
  return text.find_first_of("\t\n\v\f\r") != std::string::npos;
}

// A buffer of exactly length bytes (heap, so the sanitizer sees every byte
// outside it), filled with the type's initial bytes.
std::unique_ptr<unsigned char[]> initialValue(uint32_t type, uint32_t length) {
  std::unique_ptr<unsigned char[]> value(new unsigned char[length ? length : 1]);
  ConversionFillInitial(type, value.get(), length);
  return value;
}

std::string textOf(const unsigned char *value, uint32_t type, uint32_t length, uint32_t decimals) {
  char *text = ConversionToText(value, type, length, decimals);
  if (!text)
    return std::string("\0null", 5);
  std::string copy = text;
  AllocatorFree(text);
  return copy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3)
    return 0;
  uint32_t type = data[0] % 12;
  uint32_t length = data[1] % 41;
  if (type == kRfcTypeFloat || type == kRfcTypeInt || type == kRfcTypeInt2 || type == kRfcTypeInt1)
    length = data[1] < 200 ? (type == kRfcTypeFloat ? 8 : kBinaryLengths[type - kRfcTypeFloat]) : length;
  uint32_t decimals = data[2] % 41;
  std::string text(reinterpret_cast<const char *>(data + 3), size - 3);
  text.resize(std::strlen(text.c_str())); // a text ends at its NUL byte

  // Text -> value -> text -> value.
  auto first = initialValue(type, length);
  if (ConversionFromText(first.get(), type, length, decimals, text.c_str()) == 1 &&
      !endsInOtherWhiteSpace(text, type)) {
    std::string written = textOf(first.get(), type, length, decimals);
    if (written.size() != 5 || written[0] != '\0') {
      auto second = initialValue(type, length);
      FuzzCheck(ConversionFromText(second.get(), type, length, decimals, written.c_str()) == 1,
                "a value's text is taken back");
      FuzzCheck(std::memcmp(first.get(), second.get(), length) == 0, "the value reads back the same");
    }
  }

  // Any bytes -> text: stays inside the value.
  size_t rawLength = std::min<size_t>(size - 3, length);
  std::unique_ptr<unsigned char[]> raw(new unsigned char[length ? length : 1]());
  std::memcpy(raw.get(), data + 3, rawLength);
  textOf(raw.get(), type, length, decimals);
  return 0;
}
