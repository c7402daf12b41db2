#pragma once
// The routine of a unit of class T: one member function of T that runs once
// a frame from the owner's move and may hand over to another, ask to run
// again at once (delay 0) or only after some frames. Each owning class has
// its own registered controller, named "cRoutineCtrl< T >": the owner's
// source file registers it with KX_DEFINE_ROUTINE_CTRL(T).
#include "engine/core/KxDebugReport.h"
#include "engine/core/KxObject.h"
#include "engine/core/KxPropertyList.h"

// A routine that keeps itself with delay 0 would hold the game thread for
// ever; one move makes at most this many calls and the rest wait a frame.
constexpr u32 ROUTINE_CALLS_PER_MOVE = 64;

// Prints the owner's class when a move reached the call limit.
void reportRoutineLimit(const KxObject* owner);

template <class T>
class cRoutineCtrl : public KxObject {
 public:
  using Routine = void (T::*)();

  static KxDTI DTI;
  const KxDTI* getDTI() const override { return &DTI; }
  static void* operator new(size_t size) noexcept { return kxClassAlloc(DTI, size); }
  static void operator delete(void* p) noexcept { kxClassFree(DTI, p); }
  static void* operator new(size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}

  void registerProperties(KxPropertyList* list) override {
    list->addField<KX_PROP_U32>("mDelay", this, &mDelay);
    list->addAccessor<KX_PROP_BOOL>("isExecute", this, &cRoutineCtrl::isExecute, &cRoutineCtrl::setDummyFunc);
  }

  bool isExecute() const { return mRoutine != nullptr; }
  // The setter of "isExecute": the property is read-only in effect.
  void setDummyFunc(bool) {}

  // A new routine (null stops), called after `delay` more moves; the owner's
  // routine step starts again at 0.
  void set(T* owner, Routine routine, u32 delay) {
    mRoutine = routine;
    mDelay = delay;
    if (owner) owner->mRno = 0;
  }
  void clear() { mRoutine = nullptr; }
  Routine get() const { return mRoutine; }

  // Runs the routine from the owner's move.
  void run(T* owner) {
    for (u32 calls = 0; mRoutine; ++calls) {
      if (mDelay != 0) {
        --mDelay;
        return;
      }
      if (calls == ROUTINE_CALLS_PER_MOVE) {
        reportRoutineLimit(owner);
        return;
      }
      mDelay = 1;
      (owner->*mRoutine)();
    }
  }

  u32 mDelay = 0;

 private:
  Routine mRoutine = nullptr;
};

// The record of cRoutineCtrl<Owner>, in the owner's source file.
#define KX_DEFINE_ROUTINE_CTRL(Owner)                                                       \
  template <>                                                                               \
  KxDTI cRoutineCtrl<Owner>::DTI("cRoutineCtrl< " #Owner " >", &KxObject::DTI,              \
                                 sizeof(cRoutineCtrl<Owner>), 0, 0, 0,                      \
                                 kxCreateFuncOf<cRoutineCtrl<Owner>>())
