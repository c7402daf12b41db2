#pragma once
// A small state machine for the network service objects: states registered
// under ids, a list of active states whose first is the current one, run once
// a frame, offered events, and changed by id with an optional blend. The
// machine owns the states it was given.
#include "engine/core/KxArray.h"
#include "engine/core/KxMap.h"

class cStateMachineBase {
 public:
  class StateBase : public KxObject {
    KX_DECLARE_DTI(StateBase)
   public:
    StateBase() = default;
    ~StateBase() override = default;

    virtual bool queryA() const { return false; }                      // slot 6
    virtual bool onEvent(s32, s32, s32) { return false; }              // slot 7: true when handled
    virtual bool queryB() const { return false; }                      // slot 8
    virtual void update() {}                                           // slot 9
    virtual void hookA() {}                                            // slot 10
    virtual bool enter() { return false; }                             // slot 11: true to become current
    virtual void exit() {}                                             // slot 12
    virtual void hookB() {}                                            // slot 13
    virtual void hookC() {}                                            // slot 14
    virtual s32 getId() const { return mId; }                          // slot 15

    void* getOwner() const { return mpOwner; }
    cStateMachineBase* getMachine() const { return mpMachine; }
    void changeState(s32 id, f32 blend);
    f32 getStateTime() const { return mStateTime; }
    f32 getWeight() const { return mWeight; }
    bool isStopped() const { return mStopped; }
    void setStopped(bool on) { mStopped = on; }
    // Set only while enter (the state left) and exit (the state to come) run.
    StateBase* getPrev() const { return mpPrev; }
    StateBase* getNext() const { return mpNext; }

   private:
    friend class cStateMachineBase;
    void* mpOwner = nullptr;
    cStateMachineBase* mpMachine = nullptr;
    s32 mId = 0;
    bool mStopped = false;
    f32 mStateTime = 0.0f;
    f32 mWeight = 1.0f;
    // Frames are counted from 0: no frame has been counted yet.
    s32 mLastFrame = -1;
    StateBase* mpPrev = nullptr;
    StateBase* mpNext = nullptr;
  };

  cStateMachineBase() = default;
  virtual ~cStateMachineBase();
  cStateMachineBase(const cStateMachineBase&) = delete;
  cStateMachineBase& operator=(const cStateMachineBase&) = delete;

  // The machine owns the state from here; false (the caller keeps it) when
  // the id is taken or the state is null.
  bool addState(s32 id, StateBase* state);
  void setOwner(void* owner) { mpOwner = owner; }
  void* getOwner() const { return mpOwner; }
  StateBase* findState(s32 id);
  void changeState(s32 id, f32 blend);
  // The new current state, or null when nothing changed.
  StateBase* setState(StateBase* state, f32 blend);
  // Once a frame: the machine time, then every active state that runs.
  void update();
  virtual bool handleEvent(s32 a, s32 b);

  StateBase* getCurrent() const { return kxCast<StateBase>(mActive.get(0)); }
  s32 getActiveCount() const { return mActiveCount; }
  const KxArray& getActive() const { return mActive; }
  f32 getTime() const { return mTime; }
  bool isChanged() const { return mChanged; }

 private:
  KxMap mStates;
  void* mpOwner = nullptr;
  f32 mTime = 0.0f;
  KxArray mActive;
  s32 mActiveCount = 0;
  bool mChanged = false;
};
