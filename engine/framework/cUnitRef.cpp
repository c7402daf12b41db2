/*
 * Keeps every weak reference in two linked lists: the global one, walked by updateAll, and one per
 * unit, walked by forgetUnit. Both change only under the global list's mutex, whereas getUnit
 * reads the atomic pointer without it. A reference that loses its unit leaves the unit's list but
 * stays in the global one until removeFromList, so it can be given another unit.
 */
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
  // A local static is initialised once even when several threads arrive together, and on first
  // use, whatever the order of other static objects.
  static List* const list = createList();
  return list;
}

void cUnitRefBase::addToList(List* list, cUnitRefBase* ref, const cUnitRefBase* source) {
  nativeMutexLock(&list->mutex);
  if (source) ref->mpUnit.store(source->getUnit(), std::memory_order_release);
  ref->mpNext = nullptr;
  ref->mpPrev = list->tail;
  if (list->tail)
    list->tail->mpNext = ref;
  else
    list->head = ref;
  list->tail = ref;
  // Comes after the source's unit has been stored, because linkToUnit joins the list of whatever
  // mpUnit holds.
  ref->linkToUnit();
  list->count.fetch_add(1, std::memory_order_relaxed);
  nativeMutexUnlock(&list->mutex);
}

void cUnitRefBase::removeFromList(List* list, cUnitRefBase* ref) {
  nativeMutexLock(&list->mutex);
  ref->unlinkFromUnit();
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
  // The walk reads mpNext after update returns, so an update must not take its entry out of the
  // global list; dropUnit touches only the per-unit links.
  for (cUnitRefBase* r = list->head; r; r = r->mpNext) r->update();
  nativeMutexUnlock(&list->mutex);
}

void cUnitRefBase::update() {
  const cUnit* unit = getUnit();
  if (!unit) return;
  const u32 state = unit->getBeFlag();
  if (state != cUnit::STATE_NEW && state != cUnit::STATE_ACTIVE) dropUnit();
}

void cUnitRefBase::assignLocked(cUnit* unit) {
  // Assigning the unit already held leaves the links as they are; this also covers null to null.
  if (unit == getUnit()) return;
  // unlinkFromUnit finds the list through mpUnit, so it must run while the old unit is still
  // stored, and linkToUnit only after the new one is.
  unlinkFromUnit();
  mpUnit.store(unit, std::memory_order_release);
  linkToUnit();
}

void cUnitRefBase::setUnit(cUnit* unit) {
  List* list = getList();
  nativeMutexLock(&list->mutex);
  assignLocked(unit);
  nativeMutexUnlock(&list->mutex);
}

void cUnitRefBase::setUnitFrom(const cUnitRefBase& other) {
  List* list = getList();
  nativeMutexLock(&list->mutex);
  // A unit being deleted is cleared from `other` under this mutex, so the
  // value read here is either live or null.
  assignLocked(other.getUnit());
  nativeMutexUnlock(&list->mutex);
}

void cUnitRefBase::dropUnit() {
  unlinkFromUnit();
  mpUnit.store(nullptr, std::memory_order_release);
}

void cUnitRefBase::linkToUnit() {
  cUnit* unit = getUnit();
  if (!unit) return;
  cUnitRefBase* head = unit->mpRefs.load(std::memory_order_relaxed);
  mpUnitPrev = nullptr;
  // New references go in at the front, so joining takes the same time however many there are.
  mpUnitNext = head;
  if (head) head->mpUnitPrev = this;
  unit->mpRefs.store(this, std::memory_order_release);
}

void cUnitRefBase::unlinkFromUnit() {
  cUnit* unit = getUnit();
  if (!unit) return;
  // With no previous entry this reference is the head, so the unit's own pointer has to move on to
  // the next.
  if (mpUnitPrev)
    mpUnitPrev->mpUnitNext = mpUnitNext;
  else
    unit->mpRefs.store(mpUnitNext, std::memory_order_release);
  if (mpUnitNext) mpUnitNext->mpUnitPrev = mpUnitPrev;
  mpUnitNext = mpUnitPrev = nullptr;
}

void cUnitRefBase::forgetUnit(cUnit* unit) {
  // A unit nothing points at (the usual case) costs no lock.
  if (!unit->mpRefs.load(std::memory_order_acquire)) return;
  List* list = getList();
  nativeMutexLock(&list->mutex);
  // The head is read again under the mutex, since references may have come or gone since the
  // unlocked test.
  for (cUnitRefBase* r = unit->mpRefs.load(std::memory_order_relaxed); r;) {
    // Saved first, because the next line clears the link the walk depends on.
    cUnitRefBase* next = r->mpUnitNext;
    r->mpUnitNext = r->mpUnitPrev = nullptr;
    r->mpUnit.store(nullptr, std::memory_order_release);
    r = next;
  }
  unit->mpRefs.store(nullptr, std::memory_order_release);
  nativeMutexUnlock(&list->mutex);
}

u32 cUnitRefBase::getRefCount(const cUnit* unit) {
  List* list = getList();
  u32 count = 0;
  nativeMutexLock(&list->mutex);
  // A null unit counts as 0.
  for (const cUnitRefBase* r = unit ? unit->mpRefs.load(std::memory_order_relaxed) : nullptr; r; r = r->mpUnitNext)
    ++count;
  nativeMutexUnlock(&list->mutex);
  return count;
}
