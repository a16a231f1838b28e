#include "driver/json_output.h"

#include "core/allocator.h"
#include "core/json.h"
#include "dictionary/conversion.h"
#include "dictionary/typed_value.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// A text of the system's code page that UTF-8 cannot hold: the system's
// converter refused it.
struct Unwritable {};

class Writer {
public:
  Writer(const Charset *charset, std::string &out) : charset_(charset), out_(out) {}

  // A field's length bytes at value, typed.
  void field(const void *value, uint32_t type, uint32_t length, uint32_t decimals) {
    if (!ConversionHasTextForm(type, length)) {
      out_ += "null";
      return;
    }
    AllocatorText text(ConversionToText(value, type, length, decimals));
    if (!text)
      throw std::bad_alloc(); // memory ran out: the file would not be whole
    TypedValue typed = TypedValueOfField(type, decimals, text.get(), scratch_);
    if (typed.kind == kTypedValueNumber)
      out_.append(typed.text);
    else if (typed.kind == kTypedValueNull)
      out_ += "null";
    else
      string(typed.text);
  }

  // A record laid out by structure in size bytes at bytes, as an object; a
  // field reaching past the bytes is null.
  void record(const Structure *structure, const char *bytes, uint32_t size) {
    char open = '{';
    StructureForEachElement(structure, [&](const Element *element) {
      out_ += open;
      open = ',';
      string(element->name);
      out_ += ':';
      if (element->offset > size || element->length > size - element->offset)
        out_ += "null";
      else
        field(bytes + element->offset, element->type, element->length, element->decimals);
    });
    out_ += open == '{' ? "{}" : "}";
  }

  void parameter(Parameter *parameter) {
    if (ParameterIsStructured(parameter))
      record(parameter->structure, parameter->value, parameter->length);
    else
      field(parameter->value, parameter->type, parameter->length, parameter->decimals);
  }

  void table(Table *table) {
    out_ += '[';
    uint32_t count = TableGetRowCount(table);
    for (uint32_t row = 1; row <= count; ++row) {
      if (row > 1)
        out_ += ',';
      const char *bytes = static_cast<const char *>(TableGetRow(table, row));
      if (bytes)
        record(table->structure, bytes, TableGetRowLength(table));
      else
        out_ += "null";
    }
    out_ += ']';
  }

  // A name or text of the system's code page as a JSON string.
  void string(std::string_view text) {
    CharsetStatus status = CharsetStatus::kDone;
    size_t size = 0;
    AllocatorText converted(CharsetToUser(charset_, text.data(), text.size(), &size, &status));
    if (!converted) {
      if (status == CharsetStatus::kNoMemory)
        throw std::bad_alloc();
      throw Unwritable{};
    }
    JsonAppendString(std::string_view(converted.get(), size), JsonSource::kUtf8, out_);
  }

  void key(const char *name) {
    out_ += out_.size() > 1 ? "," : "";
    string(name);
    out_ += ':';
  }

private:
  const Charset *charset_;
  std::string &out_;
  std::string scratch_;
};

// A list's items in the order the interface named them: the lists hold them
// newest first.
template <typename Item> std::vector<Item *> interfaceOrder(LinkedList *list) {
  std::vector<Item *> items;
  for (LinkedListNode *node = list ? list->head : nullptr; node; node = node->next)
    items.insert(items.begin(), static_cast<Item *>(node->item));
  return items;
}

std::string document(Function *function, const Charset *charset) {
  std::string out = "{";
  Writer writer(charset, out);
  for (Parameter *parameter : interfaceOrder<Parameter>(function->exports)) {
    writer.key(parameter->name);
    writer.parameter(parameter);
  }
  for (Table *table : interfaceOrder<Table>(function->tables)) {
    writer.key(table->name);
    writer.table(table);
  }
  out += "}\n";
  return out;
}

} // namespace

int JsonOutputWrite(Function *function, const char *name, const OutputFileContext &context) {
  std::string text;
  try {
    text = document(function, context.charset);
  } catch (const std::bad_alloc &) {
    // As the other outputs say it: the file could not be written whole.
    std::fprintf(context.err, "ERROR: Cannot write file %s.\n", name);
    return 0;
  } catch (const Unwritable &) {
    std::fprintf(context.err, "ERROR: A text for file %s cannot be written as UTF-8.\n", name);
    return 0;
  }
  return OutputFileWriteBytes(name, text.data(), text.size(), context);
}
