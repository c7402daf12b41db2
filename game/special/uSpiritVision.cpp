#include "game/special/uSpiritVision.h"

#include "engine/core/KxDebugReport.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uSpiritVision, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uSpiritVision);

void uSpiritVision::startSpiritVision(s32 kind) {
  if (kind < 0 || kind >= KIND_NUM) {
    debugReport(&gKxDebugChannel, "uSpiritVision::startSpiritVision() Invalid mSpiritKind.\nmSpiritKind=%d\n", kind);
  }
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  units->createSpiritVision();
  if (!units->isExistSpiritVision()) return;
  units->getSpiritVision()->mKind = kind;
  if (sScenario* scenario = sScenario::get()) scenario->mSceFlag |= sScenario::SCE_FLAG_SPIRIT;
}

// Block: run state s32, kind s32 (the second word), tutorial s32, finished byte.
void uSpiritVision::saveState(cSaveBlock& out) const {
  out.putS32(0, mRunState);
  out.putS32(4, mKind);
  out.putS32(8, mTutorialNo);
  out.putU8(12, mFinished);
}

bool uSpiritVision::checkState(const cSaveBlockView& in) {
  const s32 kind = in.getS32(4);
  return in.room() >= SAVE_SIZE && kind >= 0 && kind < KIND_NUM;
}

bool uSpiritVision::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mRunState = in.getS32(0);
  mKind = in.getS32(4);
  mTutorialNo = in.getS32(8);
  mFinished = in.getU8(12);
  return true;
}

bool uSpiritVision::isRestoring(const cSaveBlockView&) const { return false; }
