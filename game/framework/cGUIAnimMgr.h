#pragma once
// Watches animations of a GUI's instances and child animation objects and
// runs an action when one ends: a member function of the owning GUI, or a
// follow-up sequence on the watched target.
#include "game/framework/cAppObjUnit.h"

class uAppGUI;

class cGUIAnimMgr : public cAppObjUnit {
  KX_DECLARE_DTI(cGUIAnimMgr)
 public:
  enum : s32 {
    KIND_INSTANCE = 0,  // a cGUIInstAnimation
    KIND_CHILD = 1,     // a cGUIObjChildAnimationRoot
  };
  static constexpr u32 NO_SEQUENCE = 0xFFFFFFFFu;

  struct Slot;
  // A derived GUI's member, cast to this type: static_cast<EndCallback>(&uMyGUI::onEnd).
  using EndCallback = void (uAppGUI::*)(const Slot& slot);
  struct Slot {
    KxObject* mpTarget;  // null: free
    s32 mKind;
    EndCallback mCallback;
    u32 mNextSequence;
  };

  cGUIAnimMgr() = default;
  ~cGUIAnimMgr() override;

  void setup(uAppGUI* owner, u32 n);
  // Watches a target; a watch of the same target runs its pending end action
  // first. Dropped when every slot watches another target.
  void entry(KxObject* target, s32 kind, u32 nextSequence = NO_SEQUENCE, EndCallback callback = nullptr);
  void cancel(KxObject* target, bool runEndAction);
  void cancelAll(bool runEndAction);
  void update();
  // Frees the slots; no end action runs.
  void release();

  uAppGUI* getOwner() const { return mpOwner; }
  u32 getSlotNum() const { return mSlotNum; }
  u32 getUsedNum() const { return mUsedNum; }
  const Slot* getSlots() const { return mpSlots; }

 private:
  void runEndAction(const Slot& slot);
  static bool isEnd(const Slot& slot);
  // The first slot that watches the target or is free; -1 for none.
  s32 findSlot(const KxObject* target) const;

  uAppGUI* mpOwner = nullptr;
  u32 mSlotNum = 0;
  u32 mUsedNum = 0;
  Slot* mpSlots = nullptr;
};
