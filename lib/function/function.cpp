/*
 * Builds and queries a Function's three item lists: imports, exports and tables. Shared templates
 * take a pointer to the list member, so one body serves all three lists for lookup, adding a
 * finished item and adding a newly built one. Every lookup and duplicate check rewinds and
 * advances the list's own cursor, which moves any walk in progress. Reset and destroy walk all
 * three lists, and destroy releases each item with its type's destroy function.
 */
#include "function/function.h"

#include "core/allocator.h"
#include "core/error.h"
#include "core/string.h"

#include <initializer_list>

namespace {

// These overloads let addNew release an item of either type it built itself.
void destroyItem(Parameter *parameter) { ParameterDestroy(parameter); }
void destroyItem(Table *table) { TableDestroy(table); }
// These void* forms are the per-item callbacks that LinkedListDestroy expects.
void destroyParameter(void *item) { ParameterDestroy(static_cast<Parameter *>(item)); }
void destroyTable(void *item) { TableDestroy(static_cast<Table *>(item)); }

// These overloads let the templates read the name of either item type.
const char *nameOf(const Parameter *parameter) { return parameter->name; }
const char *nameOf(const Table *table) { return table->name; }

// The first item of list whose name equals name with case ignored, walked
// with the list's cursor; null when there is none.
template <typename Item> Item *findIn(LinkedList *list, const char *name) {
  // The rewind is needed because the cursor may stand anywhere after an earlier walk; without it
  // the search would miss items before that point.
  LinkedListRewind(list);
  while (auto *item = static_cast<Item *>(LinkedListNext(list)))
    if (StringCompareNoCase(nameOf(item), name) == 0)
      return item;
  return nullptr;
}

// The lookups' common checks, then the walk.
template <typename Item> Item *find(Function *function, LinkedList *Function::*list, const char *name) {
  if (!function || !name || !(function->*list)) {
    ErrorSet(kErrorFunctionArgument);
    return nullptr;
  }
  return findIn<Item>(function->*list, name);
}

// Puts item at the head of list unless its name is taken. 1 when added; 0 with
// nothing recorded for a taken name; 0 after recording kErrorFunctionAlloc when
// the list node cannot be had. The item stays the caller's on 0.
template <typename Item> int prependNew(LinkedList *list, Item *item) {
  // A taken name returns 0 without an error code, and the caller keeps the item.
  if (findIn<Item>(list, nameOf(item)))
    return 0;
  if (!LinkedListPrepend(list, item)) {
    ErrorSet(kErrorFunctionAlloc);
    return 0;
  }
  return 1;
}

// The add operations that take a finished item.
template <typename Item> int add(Function *function, LinkedList *Function::*list, Item *item) {
  if (!function || !item || !nameOf(item) || !(function->*list)) {
    ErrorSet(kErrorFunctionArgument);
    return 0;
  }
  return prependNew(function->*list, item);
}

// The add operations that build their item with make(); a taken name
// builds nothing.
template <typename Item, typename Make>
int addNew(Function *function, LinkedList *Function::*list, const char *name, Make make) {
  if (!function || !name || !(function->*list)) {
    ErrorSet(kErrorFunctionArgument);
    return 0;
  }
  // The name is checked before make() runs, so a taken name allocates nothing.
  if (findIn<Item>(function->*list, name))
    return 0;
  Item *item = make();
  if (!item) {
    ErrorSet(kErrorFunctionAlloc);
    return 0;
  }
  // The repeated check in prependNew finds nothing here, so a 0 means the list node could not be
  // had. The item was built here, so it is destroyed.
  int added = prependNew(function->*list, item);
  if (!added)
    destroyItem(item);
  return added;
}

} // namespace

Function *FunctionCreate(const char *name) {
  if (!name) {
    ErrorSet(kErrorFunctionArgument);
    return nullptr;
  }
  // The record comes raw from the allocator; every field is set below before it is returned.
  auto *function = static_cast<Function *>(AllocatorAlloc(sizeof(Function)));
  if (!function) {
    ErrorSet(kErrorFunctionCreate);
    return nullptr;
  }
  function->name = StringUpperCopy(name);
  if (!function->name) {
    // Only the record exists at this point, so it alone is freed.
    AllocatorFree(function);
    ErrorSet(kErrorFunctionCreate);
    return nullptr;
  }
  // These results are not checked; a null list is what the argument checks of the add and find
  // templates reject.
  function->imports = LinkedListCreate();
  function->exports = LinkedListCreate();
  function->tables = LinkedListCreate();
  return function;
}

int FunctionReset(Function *function) {
  if (!function) {
    ErrorSet(kErrorFunctionArgument);
    return 0;
  }
  // A single loop resets both parameter lists; a list that is null is skipped.
  for (LinkedList *parameters : {function->imports, function->exports}) {
    if (!parameters)
      continue;
    LinkedListRewind(parameters);
    while (auto *parameter = static_cast<Parameter *>(LinkedListNext(parameters)))
      ParameterReset(parameter);
  }
  if (function->tables) {
    LinkedListRewind(function->tables);
    while (auto *table = static_cast<Table *>(LinkedListNext(function->tables)))
      TableClear(table);
  }
  return 1;
}

void FunctionDestroy(Function *function) {
  if (!function) {
    ErrorSet(kErrorFunctionArgument);
    return;
  }
  AllocatorFreeOptional(function->name);
  // Each list is destroyed with its item callback, so every Parameter and Table it holds is
  // released with it.
  if (function->imports)
    LinkedListDestroy(function->imports, destroyParameter);
  if (function->exports)
    LinkedListDestroy(function->exports, destroyParameter);
  if (function->tables)
    LinkedListDestroy(function->tables, destroyTable);
  AllocatorFree(function);
}

int FunctionAddNewImport(Function *function, const char *name, uint32_t length, uint32_t type) {
  // The lambda captures by reference and runs only inside addNew, while the arguments are still
  // alive. The null default text gives the type's initial value.
  return addNew<Parameter>(function, &Function::imports, name,
                           [&] { return ParameterCreate(name, length, type, nullptr); });
}

int FunctionAddImport(Function *function, Parameter *parameter) {
  return add(function, &Function::imports, parameter);
}

int FunctionAddNewExport(Function *function, const char *name, uint32_t length, uint32_t type) {
  return addNew<Parameter>(function, &Function::exports, name,
                           [&] { return ParameterCreate(name, length, type, nullptr); });
}

int FunctionAddExport(Function *function, Parameter *parameter) {
  return add(function, &Function::exports, parameter);
}

int FunctionAddNewTable(Function *function, const char *name, uint32_t rowLength) {
  // The row length is handed to TableCreate only when the name is free.
  return addNew<Table>(function, &Function::tables, name, [&] { return TableCreate(name, rowLength); });
}

int FunctionAddTable(Function *function, Table *table) { return add(function, &Function::tables, table); }

Parameter *FunctionFindImport(Function *function, const char *name) {
  return find<Parameter>(function, &Function::imports, name);
}

Parameter *FunctionFindExport(Function *function, const char *name) {
  return find<Parameter>(function, &Function::exports, name);
}

// Only the tables list is searched; a table and a parameter may share a name.
Table *FunctionFindTable(Function *function, const char *name) {
  return find<Table>(function, &Function::tables, name);
}
