// A JSON document as -j reads it. The reader takes every byte sequence
// without harm; what it accepts has only valid UTF-8 in its strings and
// keys, numbers in the grammar's form, no key twice in an object and no
// nesting past its bound; written back (strings through JsonAppendString)
// it reads as the same tree. A refusal names a byte inside the document
// or just past its end.
#include "core/json.h"
#include "fuzz/fuzz_input.h"

#include <string>

namespace {

void write(const JsonValue &value, std::string &out) {
  switch (value.kind) {
  case JsonKind::kNull:
    out += "null";
    return;
  case JsonKind::kTrue:
    out += "true";
    return;
  case JsonKind::kFalse:
    out += "false";
    return;
  case JsonKind::kNumber:
    out += value.text;
    return;
  case JsonKind::kString:
    JsonAppendString(value.text, JsonSource::kUtf8, out);
    return;
  case JsonKind::kArray:
  case JsonKind::kObject:
    break;
  }
  bool object = value.kind == JsonKind::kObject;
  out += object ? '{' : '[';
  for (size_t i = 0; i < value.items.size(); ++i) {
    if (i)
      out += ',';
    if (object) {
      JsonAppendString(value.keys[i], JsonSource::kUtf8, out);
      out += ':';
    }
    write(value.items[i], out);
  }
  out += object ? '}' : ']';
}

bool same(const JsonValue &a, const JsonValue &b) {
  if (a.kind != b.kind || a.text != b.text || a.keys != b.keys || a.items.size() != b.items.size())
    return false;
  for (size_t i = 0; i < a.items.size(); ++i)
    if (!same(a.items[i], b.items[i]))
      return false;
  return true;
}

size_t depth(const JsonValue &value) {
  size_t deepest = 0;
  for (const JsonValue &item : value.items) {
    size_t d = depth(item);
    deepest = d > deepest ? d : deepest;
  }
  bool nests = value.kind == JsonKind::kArray || value.kind == JsonKind::kObject;
  return deepest + (nests ? 1 : 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string document(reinterpret_cast<const char *>(data), size);
  JsonValue root;
  std::string problem;
  if (!JsonParse(document, &root, &problem)) {
    FuzzCheck(problem.rfind("byte ", 0) == 0, "a refusal names its byte");
    size_t at = std::stoul(problem.substr(5));
    FuzzCheck(at >= 1 && at <= size + 1, "the byte named lies in the document or just past it");
    return 0;
  }
  FuzzCheck(depth(root) <= kJsonDepthMost, "nesting stays within its bound");
  std::string written;
  write(root, written);
  JsonValue again;
  FuzzCheck(JsonParse(written, &again, &problem), "what was read, written back, reads again");
  FuzzCheck(same(root, again), "and reads as the same tree");
  return 0;
}
