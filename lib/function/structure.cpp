/*
 * Describes a record layout: a copied name, a total length, a type handle and an ordered list of
 * named elements, each added at the end. Element names are unique with case ignored. The duplicate
 * check walks the nodes directly and leaves the list cursor alone, while StructureFindElement
 * moves it. StructureFillInitial writes each element's initial bytes into a record, clipped to the
 * record's length.
 */
#include "function/structure.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/string.h"
#include "dictionary/conversion.h"

#include <cstring>

namespace {

// The element of that name without touching the list's cursor, so that a
// duplicate check never disturbs a walk in progress.
Element *elementNamed(const Structure *structure, const char *name) {
  // The nodes are followed from head by next, which never moves the cursor that
  // StructureFindElement and other walks use.
  for (const LinkedListNode *node = structure->elements->head; node; node = node->next) {
    auto *element = static_cast<Element *>(node->item);
    if (StringCompareNoCase(element->name, name) == 0)
      return element;
  }
  return nullptr;
}

void destroyElement(void *element) { ElementDestroy(static_cast<Element *>(element)); }

// Appends element unless its name is taken or the list node cannot be had.
int appendElement(Structure *structure, Element *element) {
  if (elementNamed(structure, element->name))
    return 0;
  // A 0 here also covers a list node that could not be allocated, and no error code is recorded
  // for it.
  return LinkedListAppend(structure->elements, element) ? 1 : 0;
}

} // namespace

Structure *StructureCreate(const char *name, uint32_t length, uint32_t typeHandle) {
  if (!name) {
    ErrorSet(kErrorStructureArgument);
    return nullptr;
  }
  auto *structure = static_cast<Structure *>(AllocatorAlloc(sizeof(Structure)));
  if (!structure) {
    ErrorSet(kErrorStructureCreate);
    return nullptr;
  }
  // The name is copied as given; unlike Function and Parameter names, it is not upper-cased.
  structure->name = AllocatorDuplicate(name);
  if (!structure->name) {
    AllocatorFree(structure);
    ErrorSet(kErrorStructureCreate);
    return nullptr;
  }
  structure->length = length;
  structure->typeHandle = typeHandle;
  structure->elements = LinkedListCreate();
  if (!structure->elements) {
    // StructureDestroy frees the name and the record here, and skips the null list.
    StructureDestroy(structure);
    ErrorSet(kErrorStructureAlloc);
    return nullptr;
  }
  return structure;
}

void StructureDestroy(Structure *structure) {
  if (!structure) {
    ErrorSet(kErrorStructureArgument);
    return;
  }
  AllocatorFreeOptional(structure->name);
  if (structure->elements)
    LinkedListDestroy(structure->elements, destroyElement);
  AllocatorFree(structure);
}

int StructureAddNewElementWithText(Structure *structure, const char *name, uint32_t length,
                                   uint32_t offset, uint32_t type, uint32_t decimals,
                                   const char *text) {
  if (!structure || !structure->elements || !name) {
    ErrorSet(kErrorStructureArgument);
    return 0;
  }
  // The name is checked before creating, so a taken name builds no element and records no code.
  if (elementNamed(structure, name))
    return 0;
  Element *element = ElementCreateWithText(name, length, offset, type, decimals, text);
  if (!element)
    return 0;
  // The check inside appendElement finds nothing here, so failure means the node allocation
  // failed. The element was made here and is released.
  if (!appendElement(structure, element)) {
    ElementDestroy(element);
    return 0;
  }
  return 1;
}

int StructureAddNewElement(Structure *structure, const char *name, uint32_t length,
                           uint32_t offset, uint32_t type, uint32_t decimals) {
  return StructureAddNewElementWithText(structure, name, length, offset, type, decimals, nullptr);
}

int StructureAddElement(Structure *structure, Element *element) {
  // On 0 the element is not destroyed here; it stays with the caller.
  if (!structure || !structure->elements || !element || !element->name) {
    ErrorSet(kErrorStructureArgument);
    return 0;
  }
  return appendElement(structure, element);
}

Element *StructureFindElement(Structure *structure, const char *name) {
  if (!structure || !structure->elements || !name) {
    ErrorSet(kErrorStructureArgument);
    return nullptr;
  }
  // The rewind makes the search start at the first element. The cursor is left just after the
  // element found.
  LinkedListRewind(structure->elements);
  while (auto *element = static_cast<Element *>(LinkedListNext(structure->elements)))
    if (StringCompareNoCase(element->name, name) == 0)
      return element;
  return nullptr;
}

int32_t StructureElementCount(Structure *structure) {
  if (!structure || !structure->elements) {
    ErrorSet(kErrorStructureArgument);
    return 0;
  }
  return LinkedListCount(structure->elements);
}

// The byte other is passed through to ConversionFillInitial for each element; bytes between
// elements are not touched.
void StructureFillInitial(const Structure *structure, void *record, size_t recordLength,
                          unsigned char other) {
  if (!structure || !structure->elements || !record)
    return;
  auto *bytes = static_cast<unsigned char *>(record);
  for (const LinkedListNode *node = structure->elements->head; node; node = node->next) {
    const auto *element = static_cast<const Element *>(node->item);
    // An element starting at or beyond the record's end is skipped.
    if (element->offset >= recordLength)
      continue;
    size_t room = recordLength - element->offset;
    // The element's length is clipped to the bytes that remain. For example, with recordLength 10,
    // offset 8 and length 4, room is 2 and only 2 bytes are filled.
    size_t length = element->length < room ? element->length : room;
    ConversionFillInitial(element->type, bytes + element->offset, length, other);
  }
}
