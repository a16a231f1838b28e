// Element: one field of a Structure: its name, length, offset, decimals,
// RFC type code and, for fields built by the table extraction, a text.
//
// Owns: its name and its text. A Structure owns the elements added to it.
#ifndef VORTEL_FUNCTION_ELEMENT_H
#define VORTEL_FUNCTION_ELEMENT_H

#include <cstdint>

struct Element {
  char *name;       // case kept as given
  uint32_t length;  // bytes
  uint32_t offset;  // bytes from the start of the record
  uint32_t decimals;
  uint32_t type;    // RFC type code
  char *text;       // descriptive text, or null
};

// A new element without text, or null: kErrorElementArgument for a null name,
// kErrorElementCreate when memory runs out. Note the argument order.
Element *ElementCreate(const char *name, uint32_t length, uint32_t offset, uint32_t type,
                       uint32_t decimals);

// As ElementCreate; text becomes a copy of the given text (none for null).
Element *ElementCreateWithText(const char *name, uint32_t length, uint32_t offset, uint32_t type,
                               uint32_t decimals, const char *text);

// Releases the name, the text and the record; null records
// kErrorElementArgument.
void ElementDestroy(Element *element);

#endif
