/*
 * Keeps opaque items in nodes taken from AllocatorAlloc and given back with AllocatorFree, and
 * records an error through ErrorSet when an allocation fails or when Count or First gets a null
 * list. Prepend and Append link a node built by newNode, while RemoveFirst, Rewind and Next move
 * head and the shared cursor, which Count and First leave as they are.
 */
#include "core/linked_list.h"

#include "core/allocator.h"
#include "core/error.h"

namespace {

LinkedListNode *newNode(void *item) {
  auto *node = static_cast<LinkedListNode *>(AllocatorAlloc(sizeof(LinkedListNode)));
  if (!node) {
    ErrorSet(kErrorLinkedListAlloc);
    return nullptr;
  }
  node->item = item;
  return node;
}

} // namespace

LinkedList *LinkedListCreate(void) {
  auto *list = static_cast<LinkedList *>(AllocatorAlloc(sizeof(LinkedList)));
  if (!list)
    ErrorSet(kErrorLinkedListCreate);
  return list;
}

int LinkedListDestroy(LinkedList *list, LinkedListItemDestroy destroyItem) {
  // next is read before the node is freed, as the freed node can no longer be read.
  LinkedListNode *node = list->head;
  while (node) {
    LinkedListNode *next = node->next;
    if (destroyItem)
      destroyItem(node->item);
    AllocatorFree(node);
    node = next;
  }
  AllocatorFree(list);
  return 1;
}

LinkedList *LinkedListPrepend(LinkedList *list, void *item) {
  LinkedListNode *node = newNode(item);
  if (!node)
    return nullptr;
  node->next = list->head;
  list->head = node;
  list->count++;
  return list;
}

LinkedList *LinkedListAppend(LinkedList *list, void *item) {
  LinkedListNode *node = newNode(item);
  if (!node)
    return nullptr;
  // link points at the pointer to fill, head first and then each next, so an empty list needs no
  // case of its own.
  LinkedListNode **link = &list->head;
  while (*link)
    link = &(*link)->next;
  *link = node;
  list->count++;
  // A walk that had run off the end does not pick the new node up: the
  // cursor stays null, as it is only set by LinkedListRewind and Next.
  return list;
}

void *LinkedListRemoveFirst(LinkedList *list) {
  LinkedListNode *node = list->head;
  if (!node)
    return nullptr;
  list->head = node->next;
  // Without this the cursor would keep pointing at the freed node.
  if (list->cursor == node)
    list->cursor = node->next;
  list->count--;
  void *item = node->item;
  AllocatorFree(node);
  return item;
}

void LinkedListRewind(LinkedList *list) { list->cursor = list->head; }

void *LinkedListNext(LinkedList *list) {
  LinkedListNode *node = list->cursor;
  if (!node)
    return nullptr;
  list->cursor = node->next;
  return node->item;
}

int32_t LinkedListCount(LinkedList *list) {
  if (!list) {
    ErrorSet(kErrorLinkedListArgument);
    return 0;
  }
  return list->count;
}

void *LinkedListFirst(LinkedList *list) {
  if (!list) {
    ErrorSet(kErrorLinkedListArgument);
    return nullptr;
  }
  return list->head ? list->head->item : nullptr;
}
