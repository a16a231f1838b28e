/*
 * Stores one import value: the name is split at its first dot, the parameter part is looked up
 * among the imports, and the value is then converted into one element's bytes, into the whole
 * parameter, or, for a structure named without an element, turned into one text and set through
 * ParameterSetText.
 */
#include "driver/import_value.h"

#include "core/allocator.h"

#include <cstring>

namespace {

int refuse(std::FILE *err, const char *format, const char *text) {
  std::fprintf(err, format, text);
  return 0;
}

} // namespace

const Element *ImportValueElement(Parameter *parameter, const char *name, std::FILE *err) {
  const Element *element = StructureFindElement(parameter->structure, name);
  // The offset is tested first so that length minus offset cannot wrap; e.g. length 10, offset 8
  // and element length 4 are refused, as 4 exceeds 2.
  if (!element || element->offset > parameter->length ||
      element->length > parameter->length - element->offset) {
    std::fprintf(err, "ERROR: Parameter %s has no field %s.\n", parameter->name, name);
    return nullptr;
  }
  return element;
}

int ImportValueApply(Function *function, const char *name, const char *value, const ValueInput &input) {
  const char *dot = std::strchr(name, '.');
  // Example: "BOOKING.FLIGHT" gives 7, the length of "BOOKING".
  size_t partLength = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
  // The parameter part, with the same bytes as the name up to the dot.
  AllocatorText part(AllocatorDuplicate(name));
  if (!part)
    return refuse(input.err, "%s", "No memory.\n");
  // Without a dot partLength is the full length, so this rewrites the existing terminator.
  part.get()[partLength] = '\0';
  Parameter *parameter = FunctionFindImport(function, part.get());
  if (!parameter)
    return refuse(input.err, "ERROR: Unknown parameter %s.\n", part.get());
  // For a parameter that is not structured, a dotted name falls through and the value fills the
  // whole parameter.
  if (dot && ParameterIsStructured(parameter)) {
    const Element *element = ImportValueElement(parameter, dot + 1, input.err);
    if (!element)
      return 0;
    const ValuePlace place{"parameter", parameter->name, element->name};
    // The initial byte is 0x00 here, where table fields use a blank.
    const ValueField field{element->type, element->length, element->decimals, 0x00};
    auto *bytes = reinterpret_cast<unsigned char *>(parameter->value) + element->offset;
    return ValueCheckConvert(input, place, field, value, bytes);
  }
  const ValuePlace place{"parameter", parameter->name, nullptr};
  const ValueField field{parameter->type, parameter->length, parameter->decimals, 0x00};
  if (ParameterIsStructured(parameter)) {
    // The whole structure as one text over its fields' initial values.
    AllocatorText text(ValueCheckText(input, place, field, value));
    if (!text)
      return 0;
    // Anything but 1 from ParameterSetText counts as failure.
    if (ParameterSetText(parameter, text.get()) != 1)
      return refuse(input.err, "ERROR: Error initializing parameter %s.\n", name);
    return 1;
  }
  auto *bytes = reinterpret_cast<unsigned char *>(parameter->value);
  return ValueCheckConvert(input, place, field, value, bytes);
}
