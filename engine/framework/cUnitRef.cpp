#include "engine/framework/cUnitRef.h"

#include <new>

namespace {

// Never destroyed: references with static storage may end after any other
// static object, and their destructors still unlink them.
cUnitRefBase::List* createList() {
  alignas(cUnitRefBase::List) static unsigned char storage[sizeof(cUnitRefBase::List)];
  auto* list = new (storage) cUnitRefBase::List;
  list->head = nullptr;
  list->tail = nullptr;
  list->count.store(0);
  nativeMutexInit(&list->mutex);
  return list;
}

}  // namespace

cUnitRefBase::List* cUnitRefBase::getList() {
  static List* const list = createList();
  return list;
}

void cUnitRefBase::addToList(List* list, cUnitRefBase* ref) {
  nativeMutexLock(&list->mutex);
  ref->mpNext = nullptr;
  ref->mpPrev = list->tail;
  if (list->tail)
    list->tail->mpNext = ref;
  else
    list->head = ref;
  list->tail = ref;
  list->count.fetch_add(1, std::memory_order_relaxed);
  nativeMutexUnlock(&list->mutex);
}

void cUnitRefBase::removeFromList(List* list, cUnitRefBase* ref) {
  nativeMutexLock(&list->mutex);
  if (ref->mpPrev)
    ref->mpPrev->mpNext = ref->mpNext;
  else if (list->head == ref)
    list->head = ref->mpNext;
  if (ref->mpNext)
    ref->mpNext->mpPrev = ref->mpPrev;
  else if (list->tail == ref)
    list->tail = ref->mpPrev;
  ref->mpNext = ref->mpPrev = nullptr;
  list->count.fetch_sub(1, std::memory_order_relaxed);
  nativeMutexUnlock(&list->mutex);
}

void cUnitRefBase::updateAll(List* list) {
  nativeMutexLock(&list->mutex);
  for (cUnitRefBase* r = list->head; r; r = r->mpNext) r->update();
  nativeMutexUnlock(&list->mutex);
}

void cUnitRefBase::update() {
  const cUnit* unit = getUnit();
  if (!unit) return;
  const u32 state = unit->getBeFlag();
  if (state != cUnit::STATE_NEW && state != cUnit::STATE_ACTIVE) setUnit(nullptr);
}

void cUnitRefBase::forgetUnit(const cUnit* unit) {
  List* list = getList();
  if (list->count.load(std::memory_order_relaxed) == 0) return;
  nativeMutexLock(&list->mutex);
  for (cUnitRefBase* r = list->head; r; r = r->mpNext)
    if (r->getUnit() == unit) r->setUnit(nullptr);
  nativeMutexUnlock(&list->mutex);
}
