// LinkedList: a singly linked list of opaque items with one built-in cursor.
//
// Owns: its nodes. Does not own its items: LinkedListDestroy hands each item
// to the caller's destroyItem callback (or leaves it alone when that is null).
//
// Order: LinkedListPrepend gives newest first, LinkedListAppend insertion
// order (walking the whole list, as there is no tail pointer).
// The cursor belongs to the list, so every walk of one list shares it:
// iterate with LinkedListRewind, then LinkedListNext until it returns null.
#ifndef VORTEL_CORE_LINKED_LIST_H
#define VORTEL_CORE_LINKED_LIST_H

#include <cstdint>

struct LinkedListNode {
  void *item;
  LinkedListNode *next;
};

struct LinkedList {
  LinkedListNode *cursor; // node whose item LinkedListNext returns next
  LinkedListNode *head;
  int32_t count;
};

typedef void (*LinkedListItemDestroy)(void *item);

// An empty list, or null after recording kErrorLinkedListCreate.
LinkedList *LinkedListCreate(void);

// Destroys every item (when destroyItem is set) head first, the nodes, then
// the list record. Returns 1. list must not be null.
int LinkedListDestroy(LinkedList *list, LinkedListItemDestroy destroyItem);

// The list, or null after recording kErrorLinkedListAlloc (list unchanged).
LinkedList *LinkedListPrepend(LinkedList *list, void *item);
LinkedList *LinkedListAppend(LinkedList *list, void *item);

// Unlinks and returns the head item; null for an empty list. A cursor that
// stood on the removed node moves on to the next one.
void *LinkedListRemoveFirst(LinkedList *list);

void LinkedListRewind(LinkedList *list);
void *LinkedListNext(LinkedList *list);

// count; 0 after recording kErrorLinkedListArgument for a null list.
int32_t LinkedListCount(LinkedList *list);

// The head item without moving the cursor; null for an empty list, and null
// after recording kErrorLinkedListArgument for a null list.
void *LinkedListFirst(LinkedList *list);

#endif
