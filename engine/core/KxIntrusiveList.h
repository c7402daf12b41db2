#pragma once
// Lists of records that carry their own links (mpPrev, mpNext), held by a
// head and a tail: the particle pools keep their live and free records so.

template <class T>
void kxListPushBack(T*& head, T*& tail, T* p) {
  p->mpPrev = tail;
  p->mpNext = nullptr;
  if (tail)
    tail->mpNext = p;
  else
    head = p;
  tail = p;
}

// The first record, unlinked; null on an empty list.
template <class T>
T* kxListPopFront(T*& head, T*& tail) {
  T* p = head;
  if (!p) return nullptr;
  head = p->mpNext;
  if (head)
    head->mpPrev = nullptr;
  else
    tail = nullptr;
  p->mpPrev = p->mpNext = nullptr;
  return p;
}

// Unlinks p; answers the record that followed it.
template <class T>
T* kxListRemove(T*& head, T*& tail, T* p) {
  T* next = p->mpNext;
  if (p->mpPrev)
    p->mpPrev->mpNext = next;
  else
    head = next;
  if (next)
    next->mpPrev = p->mpPrev;
  else
    tail = p->mpPrev;
  p->mpPrev = p->mpNext = nullptr;
  return next;
}
