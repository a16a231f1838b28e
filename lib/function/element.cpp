/*
 * Builds and releases Element records. ElementCreate passes a null text to ElementCreateWithText,
 * which allocates the record, copies the name and any text, and fills in the numbers only once
 * every copy has succeeded. ElementDestroy frees both copies and the record.
 */
#include "function/element.h"

#include "core/allocator.h"
#include "core/error.h"

Element *ElementCreateWithText(const char *name, uint32_t length, uint32_t offset, uint32_t type,
                               uint32_t decimals, const char *text) {
  if (!name) {
    ErrorSet(kErrorElementArgument);
    return nullptr;
  }
  // Both pointers are assigned before the check below, so ElementDestroy on the failure path never
  // reads an unset pointer.
  auto *element = static_cast<Element *>(AllocatorAlloc(sizeof(Element)));
  if (element) {
    element->name = AllocatorDuplicate(name);
    element->text = text ? AllocatorDuplicate(text) : nullptr;
    // A given text whose copy failed leaves text null just like no text at all, so the check
    // compares against the argument.
    if (element->name && (element->text || !text)) {
      element->length = length;
      element->offset = offset;
      element->type = type;
      element->decimals = decimals;
      return element;
    }
    // A copy failed: the element cannot be built, just as without a record.
    ElementDestroy(element);
  }
  ErrorSet(kErrorElementCreate);
  return nullptr;
}

Element *ElementCreate(const char *name, uint32_t length, uint32_t offset, uint32_t type,
                       uint32_t decimals) {
  return ElementCreateWithText(name, length, offset, type, decimals, nullptr);
}

void ElementDestroy(Element *element) {
  if (!element) {
    ErrorSet(kErrorElementArgument);
    return;
  }
  AllocatorFreeOptional(element->name);
  AllocatorFreeOptional(element->text);
  AllocatorFree(element);
}
