/*
 * Watches GUI animations in a table of slots and acts once when one ends. setup makes the table,
 * entry fills a slot, and update polls the slots; an ended watch is copied, its slot emptied, and
 * only then is its action run, because the action may call back into the manager. The action is
 * either a callback on the owner or a switch to a next sequence.
 */
#include "game/framework/cGUIAnimMgr.h"

#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObj2D.h"
#include "game/framework/uAppGUI.h"

KX_DEFINE_DTI(cGUIAnimMgr, cAppObjUnit, 0);

cGUIAnimMgr::~cGUIAnimMgr() { release(); }

// Calling it again drops the old watches without their end actions. With n = 0 there is no table
// and later entries are ignored.
void cGUIAnimMgr::setup(uAppGUI* owner, u32 n) {
  mpOwner = owner;
  release();
  if (n == 0) return;
  const u64 bytes = u64(n) * sizeof(Slot);
  KxAllocator* a = kxGetCategoryAllocator(KX_CATEGORY_RESOURCE);
  mpSlots = a ? static_cast<Slot*>(a->allocate(bytes, 16)) : nullptr;
  if (!mpSlots) debugReport(&gKxDebugChannel, "%s::setup() Can't allocate slot buffer.\nsize=%ubytes.", DTI.getName(), u32(bytes));
  for (u32 i = 0; i < n; ++i) mpSlots[i] = Slot{nullptr, KIND_INSTANCE, nullptr, NO_SEQUENCE};
  mSlotNum = n;
  mUsedNum = 0;
}

// Must use the same allocator category as setup. A second call finds no table and frees nothing.
void cGUIAnimMgr::release() {
  if (mpSlots)
    if (KxAllocator* a = kxGetCategoryAllocator(KX_CATEGORY_RESOURCE)) a->free(mpSlots);
  mpSlots = nullptr;
  mSlotNum = mUsedNum = 0;
}

s32 cGUIAnimMgr::findSlot(const KxObject* target) const {
  for (u32 i = 0; mpSlots && i < mSlotNum; ++i)
    if (!mpSlots[i].mpTarget || mpSlots[i].mpTarget == target) return s32(i);
  return -1;
}

// A null target is ignored, and so is a new watch when no slot is found. If the target was waiting
// to go to sequence 3 and is entered again with 5, the switch to 3 is made first and 5 then waits
// for the next end.
void cGUIAnimMgr::entry(KxObject* target, s32 kind, u32 nextSequence, EndCallback callback) {
  if (!target) return;
  s32 i = findSlot(target);
  if (i < 0) return;
  if (mpSlots[i].mpTarget) {
    // The pending watch ends now. Its action may change the slots, so the
    // place is looked for again; a watch it entered on the target is replaced.
    const Slot old = mpSlots[i];
    mpSlots[i].mpTarget = nullptr;
    --mUsedNum;
    runEndAction(old);
    i = findSlot(target);
    if (i < 0) return;
    if (mpSlots[i].mpTarget) {
      // The count already includes this slot, so it isn't raised; the replaced watch's action does
      // not run.
      mpSlots[i] = Slot{target, kind, callback, nextSequence};
      return;
    }
  }
  mpSlots[i] = Slot{target, kind, callback, nextSequence};
  ++mUsedNum;
}

void cGUIAnimMgr::cancel(KxObject* target, bool runEndAction) {
  for (u32 i = 0; target && mpSlots && i < mSlotNum; ++i) {
    if (mpSlots[i].mpTarget != target) continue;
    const Slot old = mpSlots[i];
    mpSlots[i].mpTarget = nullptr;
    --mUsedNum;
    // The parameter hides the method of the same name, hence this->.
    if (runEndAction) this->runEndAction(old);
    return;
  }
}

// A watch entered by an end action survives if it lands in a slot already passed, and is cancelled
// in this pass if it lands further on.
void cGUIAnimMgr::cancelAll(bool runEndAction) {
  for (u32 i = 0; mpSlots && i < mSlotNum; ++i) {
    if (!mpSlots[i].mpTarget) continue;
    const Slot old = mpSlots[i];
    mpSlots[i].mpTarget = nullptr;
    if (runEndAction) this->runEndAction(old);
  }
  // Counted afresh, since the actions may have changed the count or freed the table during the
  // loop.
  mUsedNum = 0;
  for (u32 i = 0; mpSlots && i < mSlotNum; ++i)
    if (mpSlots[i].mpTarget) ++mUsedNum;  // entered by an end action
}

// A target that isn't of the type its kind calls for never counts as ended, so its watch stays
// until cancelled or replaced.
bool cGUIAnimMgr::isEnd(const Slot& s) {
  if (s.mKind == KIND_INSTANCE) {
    const cGUIInstAnimation* a = kxCast<cGUIInstAnimation>(s.mpTarget);
    return a && a->isAnimationEnd();
  }
  if (s.mKind == KIND_CHILD) {
    const cGUIObjChildAnimationRoot* c = kxCast<cGUIObjChildAnimationRoot>(s.mpTarget);
    return c && c->isChildAnimationEnd();
  }
  return false;
}

void cGUIAnimMgr::update() {
  // The slots are read again after each action: an action may enter, cancel
  // or free them.
  for (u32 i = 0; mpSlots && i < mSlotNum; ++i) {
    if (!mpSlots[i].mpTarget || !isEnd(mpSlots[i])) continue;
    // A copy, because the action may overwrite or free the slot while still using the watch.
    const Slot ended = mpSlots[i];
    mpSlots[i].mpTarget = nullptr;
    --mUsedNum;
    runEndAction(ended);
  }
}

// The callback takes precedence: with one set, the next sequence isn't applied here, even without
// an owner, but the callback gets the slot and can read it. The new sequence is not watched unless
// it is entered again.
void cGUIAnimMgr::runEndAction(const Slot& s) {
  if (s.mCallback) {
    if (mpOwner) (mpOwner->*s.mCallback)(s);
    return;
  }
  if (s.mNextSequence == NO_SEQUENCE) return;
  if (s.mKind == KIND_INSTANCE) {
    if (cGUIInstAnimation* a = kxCast<cGUIInstAnimation>(s.mpTarget)) {
      a->setSequenceId(s32(s.mNextSequence));
      a->setFrame(true, 0.0f);
    }
  } else if (s.mKind == KIND_CHILD) {
    if (cGUIObjChildAnimationRoot* c = kxCast<cGUIObjChildAnimationRoot>(s.mpTarget)) {
      c->setChildSequenceId(s.mNextSequence);
      c->setChildFrame(true, 0.0f);
    }
  }
}
