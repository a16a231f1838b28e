// Function (module 4): the in-memory image of one remote-enabled function
// module: its upper-cased name and its import, export and table parameters.
// Built by hand (FunctionCreate and the add operations) or from R/3
// (FunctionDiscover, function/discover.h); called with the operations of
// function/call.h.
//
// Owns: its name, its three lists and every Parameter and Table in them.
// Does not own the Structures its parameters and tables point to; those
// belong to the session's dictionary cache and outlive the Function.
//
// Order: every add puts its item at the head of its list, so each list holds
// its items newest first. Within one list no two names are equal with case
// ignored; the same name may stand in two lists.
//
// The lookups walk a list with the list's own cursor and leave it just after
// the item found, so no walk of a list may be interleaved with a lookup or a
// call on the same Function unless it looks up the item it stands on.
#ifndef VORTEL_FUNCTION_FUNCTION_H
#define VORTEL_FUNCTION_FUNCTION_H

#include "core/linked_list.h"
#include "dictionary/table.h"
#include "function/parameter.h"

#include <cstdint>

struct Function {
  char *name;           // a..z raised to A..Z, no other byte changed
  LinkedList *imports;  // Parameter, newest first
  LinkedList *exports;  // Parameter, newest first
  LinkedList *tables;   // Table, newest first
};

// A new Function without parameters, or null: kErrorFunctionArgument for a null
// name, kErrorFunctionCreate when the record or the name copy cannot be
// allocated. A list that cannot be created stays null; the calls then reject
// the Function.
Function *FunctionCreate(const char *name);

// Resets every import and export to its initial value and removes the rows of
// every table. 1, or 0 after recording kErrorFunctionArgument for a null
// Function.
int FunctionReset(Function *function);

// Releases the name, every parameter, every table and the record.
// kErrorFunctionArgument for a null Function.
void FunctionDestroy(Function *function);

// Add operations: 1 when added, else 0.
//   kErrorFunctionArgument: a null Function, name, item or item name, or a
//       Function without that list;
//   no code: an item of that name is in the list already (nothing changes);
//   kErrorFunctionAlloc: the new item or its list node cannot be allocated
//       (after the code of the module that failed).
// The item of FunctionAddImport/Export/Table belongs to the Function once
// the result is 1; otherwise it stays the caller's.
int FunctionAddNewImport(Function *function, const char *name, uint32_t length, uint32_t type);
int FunctionAddImport(Function *function, Parameter *parameter);
int FunctionAddNewExport(Function *function, const char *name, uint32_t length, uint32_t type);
int FunctionAddExport(Function *function, Parameter *parameter);
int FunctionAddNewTable(Function *function, const char *name, uint32_t rowLength);
int FunctionAddTable(Function *function, Table *table);

// The first item whose name equals name with case ignored, or null (no code);
// kErrorFunctionArgument for a null Function or name. Each searches its own
// list only.
Parameter *FunctionFindImport(Function *function, const char *name);
Parameter *FunctionFindExport(Function *function, const char *name);
Table *FunctionFindTable(Function *function, const char *name);

#endif
