/*
 * Keeps a unit's state, line number, switches and view mask in one atomic word, and exposes them
 * as properties. A unit starts as new and in no line; kill only marks it, and the destructor
 * empties the weak references that still point at it.
 */
#include "engine/framework/cUnit.h"

#include "engine/core/KxPropertyList.h"
#include "engine/framework/cUnitRef.h"

KX_DEFINE_DTI(cUnit, KxObject, KX_DTI_ABSTRACT);

// Starts with Move, Draw and Shown set and the lowest three of the ten view bits on.
cUnit::cUnit()
    : mFlags(STATE_NEW | (NO_LINE << FLAG_LINE_SHIFT) | FLAG_MOVE | FLAG_DRAW | FLAG_SHOWN |
             (7u << FLAG_VIEW_SHIFT)) {}

// A unit may be deleted without passing through the kill states (a reset of
// the unit system deletes every unit at once); no reference may outlive it.
cUnit::~cUnit() { cUnitRefBase::forgetUnit(this); }

const char* cUnit::getName() const {
  const char* name = getDTI()->getName();
  return name ? name : "";
}

void cUnit::kill() {
  u32 old = mFlags.load(std::memory_order_relaxed);
  for (;;) {
    const u32 state = old & FLAG_STATE_MASK;
    // The Fix bit and the state are judged from the same word that the exchange compares. If
    // another thread changes it in between, the exchange reloads old and both tests run again.
    if ((old & FLAG_FIX) || (state != STATE_NEW && state != STATE_ACTIVE)) return;
    if (mFlags.compare_exchange_weak(old, (old & ~FLAG_STATE_MASK) | STATE_KILL, std::memory_order_acq_rel)) return;
  }
}

void cUnit::registerProperties(KxPropertyList* list) {
  constexpr u16 hidden = KX_PROP_NO_TABLE, notSaved = KX_PROP_NO_SAVE;
  // The getter also requires the active state, so a new unit reads false here although its Move
  // bit is set.
  list->addAccessor<KX_PROP_BOOL>("Move", this, &cUnit::isMove, &cUnit::setMove);
  list->addAccessor<KX_PROP_BOOL>("Draw", this, &cUnit::getTrans, &cUnit::setDraw);
  list->addAccessor<KX_PROP_BOOL>("Fix", this, &cUnit::isFix, &cUnit::setFix);
  list->addAccessor<KX_PROP_U32>("mDrawMode", this, &cUnit::getDrawMode, &cUnit::setDrawMode);
  list->addAccessor<KX_PROP_U32>("mDrawView", this, &cUnit::getDrawView, &cUnit::setDrawView);
  list->addAccessor<KX_PROP_STRING>("Name", this, &cUnit::getName, &cUnit::setName, hidden | notSaved);
  list->addAccessor<KX_PROP_U32>("mMoveLine", this, &cUnit::getMoveLine, &cUnit::setMoveLine, hidden);
  list->addAccessor<KX_PROP_U32>("mBeFlag", this, &cUnit::getBeFlag, &cUnit::setBeFlag, hidden | notSaved);
  list->addField<KX_PROP_U32>("mRno", this, &mRno, hidden);
  list->addField<KX_PROP_U32>("mUnitParam", this, &mUnitParam, hidden);
  list->addField<KX_PROP_F32>("mDeltaTime", this, &mDeltaTime, hidden);
  list->addField<KX_PROP_U64>("mUnitGroup", this, &mUnitGroup, hidden);
}
