#include "engine/framework/cUnit.h"

#include "engine/framework/cUnitRef.h"

KX_DEFINE_DTI(cUnit, KxObject, KX_DTI_ABSTRACT);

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
    if ((old & FLAG_FIX) || (state != STATE_NEW && state != STATE_ACTIVE)) return;
    if (mFlags.compare_exchange_weak(old, (old & ~FLAG_STATE_MASK) | STATE_KILL, std::memory_order_acq_rel)) return;
  }
}
