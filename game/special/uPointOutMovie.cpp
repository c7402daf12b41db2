#include "game/special/uPointOutMovie.h"

#include "engine/core/KxDebugReport.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uPointOutMovie, uAppUnit, 0);

void uPointOutMovie::startPointOutMovie(s32 kind) {
  if (kind < 0 || kind >= KIND_NUM) {
    debugReport(&gKxDebugChannel, "uPointOutMovie::startPointOutMovie() Invalid mSpiritKind.\nmSpiritKind=%d\n", kind);
  }
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  units->createPointOutMovie();
  if (!units->isExistPointOutMovie()) return;
  units->getPointOutMovie()->mKind = kind;
  if (sScenario* scenario = sScenario::get()) scenario->mSceFlag |= sScenario::SCE_FLAG_POINT_OUT_MOVIE;
}

// Block: done byte, kind s32 (the second word).
void uPointOutMovie::saveState(cSaveBlock& out) const {
  out.putU8(0, mDone);
  out.putS32(4, mKind);
}

bool uPointOutMovie::checkState(const cSaveBlockView& in) {
  const s32 kind = in.getS32(4);
  return in.room() >= SAVE_SIZE && kind >= 0 && kind < KIND_NUM;
}

bool uPointOutMovie::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mDone = in.getU8(0);
  mKind = in.getS32(4);
  return true;
}

bool uPointOutMovie::isRestoring(const cSaveBlockView&) const { return false; }
