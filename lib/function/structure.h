// Structure: the byte layout of a flat dictionary record (a structured
// parameter's value, an internal table's row) as an ordered list of Elements.
//
// Owns: its name and its elements. Callers that only read a structure (the
// parameters and tables that point to one) own nothing of it; the dictionary
// cache or the table extraction that built it releases it.
//
// StructureFindElement walks the element list with the list's own cursor and
// leaves it just after the element found (at the end when none is found), so
// a walk that looks each element up by its own name while walking goes on
// with the next element.
#ifndef VORTEL_FUNCTION_STRUCTURE_H
#define VORTEL_FUNCTION_STRUCTURE_H

#include "core/linked_list.h"
#include "function/element.h"

#include <cstddef>
#include <cstdint>

struct Structure {
  char *name;            // case kept as given
  uint32_t length;       // bytes of one record
  uint32_t typeHandle;   // from RfcInstallStructure; 0 until installed
  LinkedList *elements;  // Element, in the order added; owned
};

// A new structure without elements, or null: kErrorStructureArgument for a null
// name, kErrorStructureCreate when the record or the name copy cannot be
// allocated, kErrorStructureAlloc when the element list cannot be created.
Structure *StructureCreate(const char *name, uint32_t length, uint32_t typeHandle);

// Releases the name, every element and the record; null records
// kErrorStructureArgument. Has the shape of a LinkedList item release routine.
void StructureDestroy(Structure *structure);

// Appends a new element; 1, or 0: kErrorStructureArgument for a null structure
// or name; nothing recorded when an element of that name (case ignored) is
// present; kErrorElementCreate when the element cannot be allocated
// (kErrorLinkedListAlloc when the list node cannot), the structure unchanged.
int StructureAddNewElement(Structure *structure, const char *name, uint32_t length,
                           uint32_t offset, uint32_t type, uint32_t decimals);
int StructureAddNewElementWithText(Structure *structure, const char *name, uint32_t length,
                                   uint32_t offset, uint32_t type, uint32_t decimals,
                                   const char *text);

// Appends element, which the structure owns from then on; 1, or 0 with the
// element still the caller's: kErrorStructureArgument for a null structure,
// element or element name; nothing recorded for a name already present.
int StructureAddElement(Structure *structure, Element *element);

// The first element whose name equals name with case ignored, or null
// (kErrorStructureArgument for a null structure or name; nothing recorded when
// absent).
Element *StructureFindElement(Structure *structure, const char *name);

// The number of elements; 0 after recording kErrorStructureArgument for a null
// structure or one without element list.
int32_t StructureElementCount(Structure *structure);

// Sets the bytes of every element inside the first recordLength bytes of
// record to the initial byte of the element's type (ConversionInitialByte,
// with `other` for types without one of their own). Bytes that belong to no
// element, and the parts of elements beyond recordLength, are not touched.
// Does not move the element list's cursor.
void StructureFillInitial(const Structure *structure, void *record, size_t recordLength,
                          unsigned char other);

// Calls visit(Element *) for each element of structure in order (none for a
// null structure or one without a list). Walks the nodes itself, so lookups
// by name inside visit (which move the list's cursor) cannot disturb the
// walk.
template <typename Visit> void StructureForEachElement(const Structure *structure, Visit visit) {
  if (!structure || !structure->elements)
    return;
  for (LinkedListNode *node = structure->elements->head; node; node = node->next)
    visit(static_cast<Element *>(node->item));
}

#endif
