// RfcError: the last-error record.
#include "rfc/rfc_error.h"

#include <algorithm>
#include <cstring>

namespace {

RfcErrorRecord &Last() {
  static RfcErrorRecord record{};
  return record;
}

void CopyCut(char *destination, size_t size, std::string_view text) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(destination, text.data(), n);
  std::memset(destination + n, 0, size - n);
}

} // namespace

void RfcErrorStore(int32_t group, std::string_view key, std::string_view message) {
  RfcErrorRecord &last = Last();
  last.group = group;
  CopyCut(last.key, sizeof last.key, key);
  CopyCut(last.message, sizeof last.message, message);
}

void RfcErrorCopy(RfcErrorRecord *record) {
  if (record != nullptr)
    *record = Last();
}
