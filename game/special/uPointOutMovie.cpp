#include "game/special/uPointOutMovie.h"

#include "engine/core/KxDebugReport.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uPointOutMovie, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uPointOutMovie);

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

void uPointOutMovie::endPointOutMovie() {
  if (sAppUnit* units = sAppUnit::get()) units->deletePointOutMovie();
  if (sScenario* scenario = sScenario::get()) scenario->mSceFlag &= ~u32(sScenario::SCE_FLAG_POINT_OUT_MOVIE);
}

void uPointOutMovie::execute() {
  mStarted = true;
  mDone = 0;
  mRoutine.set(this, &uPointOutMovie::routinePlay, 0);
}

void uPointOutMovie::decide(s32 hitId) {
  if (mRoutine.get() != &uPointOutMovie::routinePlay) return;
  mHitId = hitId;
  mDone = 1;
  mRoutine.clear();
}

bool uPointOutMovie::registerAnswer(s32 hitId) {
  for (s32& a : mAnswer)
    if (a == -1) {
      a = hitId;
      return true;
    }
  return false;
}

void uPointOutMovie::clearAnswer() {
  for (s32& a : mAnswer) a = -1;
}

bool uPointOutMovie::isCorrect() const {
  if (mHitId == -1) return false;
  for (s32 a : mAnswer) {
    if (a == -1) return false;
    if (a == mHitId) return true;
  }
  return false;
}

// Block: done byte, kind s32 (the second word), first-run byte, chosen hit
// id, the four answers.
void uPointOutMovie::saveState(cSaveBlock& out) const {
  out.putU8(0, mDone);
  out.putU8(1, mFirstRun);
  out.putS32(4, mKind);
  out.putS32(8, mHitId);
  for (u32 i = 0; i < ANSWER_NUM; ++i) out.putS32(12 + i * 4, mAnswer[i]);
}

bool uPointOutMovie::checkState(const cSaveBlockView& in) {
  const s32 kind = in.getS32(4);
  return in.room() >= SAVE_SIZE && kind >= 0 && kind < KIND_NUM;
}

bool uPointOutMovie::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mDone = in.getU8(0);
  mFirstRun = in.getU8(1);
  mKind = in.getS32(4);
  mHitId = in.getS32(8);
  for (u32 i = 0; i < ANSWER_NUM; ++i) mAnswer[i] = in.getS32(12 + i * 4);
  return true;
}

bool uPointOutMovie::isRestoring(const cSaveBlockView&) const { return false; }
