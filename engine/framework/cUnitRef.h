#pragma once
// Weak unit references. Code that keeps a pointer to a unit it does not own
// keeps a cUnitRef instead: every reference is linked into one global list,
// the main system refreshes the list at each frame start, and a reference
// whose unit is neither new nor active reads null from then on. Each unit
// also lists the references that point at it, so that deleting a unit
// empties its own references without walking everyone else's.
#include <atomic>

#include "engine/core/NativeThread.h"
#include "engine/framework/cUnit.h"

class cUnitRefBase {
 public:
  struct List {
    cUnitRefBase* head;
    cUnitRefBase* tail;
    std::atomic<u32> count;
    NativeMutex mutex;
  };

  // The one global list; usable from the first static initialiser on.
  static List* getList();
  // `source`, if given, is the reference whose unit the new entry takes: it
  // is read under the mutex, so a unit deleted meanwhile is never taken.
  static void addToList(List* list, cUnitRefBase* ref, const cUnitRefBase* source = nullptr);
  static void removeFromList(List* list, cUnitRefBase* ref);
  static void updateAll(List* list);
  static void updateAll() { updateAll(getList()); }
  // Empties every reference to a unit that is being deleted.
  static void forgetUnit(cUnit* unit);
  // The number of references that point at a unit.
  static u32 getRefCount(const cUnit* unit);

  cUnitRefBase& operator=(const cUnitRefBase& other) {
    if (this != &other) setUnitFrom(other);
    return *this;
  }
  // Drops the unit once it is neither new nor active. Runs under the list
  // mutex (from updateAll): it changes the unit through dropUnit only.
  virtual void update();

  cUnit* getUnit() const { return mpUnit.load(std::memory_order_acquire); }
  // Moves the reference to another unit's list, under the list mutex.
  void setUnit(cUnit* unit);
  // The same with another reference's unit, read under the mutex.
  void setUnitFrom(const cUnitRefBase& other);
  cUnitRefBase* getNext() const { return mpNext; }
  cUnitRefBase* getPrev() const { return mpPrev; }

 protected:
  // The most derived class links a reference into the list in its
  // constructors and unlinks it in its destructor: the frame refresh calls
  // update through the virtual table on another thread, so an entry is
  // listed only while that table is the final one.
  cUnitRefBase() = default;
  explicit cUnitRefBase(cUnit* unit) : mpUnit(unit) {}
  // A copy is an entry of its own; the most derived class takes the
  // source's unit when it links the entry (addToList's `source`).
  cUnitRefBase(const cUnitRefBase&) {}
  virtual ~cUnitRefBase() = default;

  // With the list mutex held: empties the reference.
  void dropUnit();

 private:
  // With the list mutex held: joins or leaves the list of mpUnit's unit.
  void linkToUnit();
  void unlinkFromUnit();
  void assignLocked(cUnit* unit);

  cUnitRefBase* mpNext = nullptr;
  cUnitRefBase* mpPrev = nullptr;
  // The other references to the same unit.
  cUnitRefBase* mpUnitNext = nullptr;
  cUnitRefBase* mpUnitPrev = nullptr;
  // Written by the frame refresh while other threads read it.
  std::atomic<cUnit*> mpUnit{nullptr};
};

template <class T = cUnit>
class cUnitRef final : public cUnitRefBase {
 public:
  cUnitRef() { addToList(getList(), this); }
  cUnitRef(T* unit) : cUnitRefBase(unit) { addToList(getList(), this); }  // NOLINT: stands in for a pointer
  cUnitRef(const cUnitRef& other) : cUnitRefBase(other) { addToList(getList(), this, &other); }
  ~cUnitRef() override { removeFromList(getList(), this); }
  cUnitRef& operator=(const cUnitRef& other) = default;
  cUnitRef& operator=(T* unit) {
    setUnit(unit);
    return *this;
  }

  T* get() const { return static_cast<T*>(getUnit()); }
  operator T*() const { return get(); }  // NOLINT
  T* operator->() const { return get(); }
};
