#include "game/investigation/uPuzzleBox.h"

#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uPuzzleBox, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uPuzzleBox);

void uPuzzleBox::startPuzzleBox() {
  if (sAppUnit* units = sAppUnit::get()) units->createPuzzleBox();
  if (sScenario* scenario = sScenario::get()) scenario->mSceFlag |= sScenario::SCE_FLAG_PUZZLE_BOX;
  if (sAppSound* sound = sAppSound::get()) sound->loadSe(SE_KIND);
}

void uPuzzleBox::endPuzzleBox() {
  if (sAppSound* sound = sAppSound::get()) sound->releaseSe(SE_KIND);
  if (sAppUnit* units = sAppUnit::get()) units->deletePuzzleBox();
  if (sScenario* scenario = sScenario::get()) scenario->mSceFlag &= ~u32(sScenario::SCE_FLAG_PUZZLE_BOX);
  if (sAppFlag* flags = sAppFlag::get()) flags->offFlag(0, SYS_FLAG_BOX);
}

void uPuzzleBox::execute() {
  mDone = 0;
  mRight = 0;
  mTimer = 0.0f;
  mRoutine.set(this, mTried ? &uPuzzleBox::routinePlaySecond : &uPuzzleBox::routinePlayFirst, 0);
}

void uPuzzleBox::open() {
  mDone = 0;
  mTimer = 0.0f;
  mRoutine.set(this, &uPuzzleBox::routineOpen, 0);
}

void uPuzzleBox::finishPlay(bool right) {
  if (!isPlayWait()) return;
  mRight = right;
  mWrong = !right;
  mTried = 1;
  mDone = 1;
  mRoutine.clear();
}

// The first attempt shows the box before the player may turn it; a later
// one goes straight to the turning.
void uPuzzleBox::routinePlayFirst() {
  mPlayVariant = 1;
  mTimer += getDeltaTime();
  if (mTimer >= INTRO_FRAMES) mRoutine.set(this, &uPuzzleBox::routinePlayWait, 0);
}

void uPuzzleBox::routinePlaySecond() {
  mPlayVariant = 2;
  mRoutine.set(this, &uPuzzleBox::routinePlayWait, 0);
}

void uPuzzleBox::routineOpen() {
  mTimer += getDeltaTime();
  if (mTimer < OPEN_FRAMES) return;
  mDone = 1;
  mRoutine.clear();
}

// Block: phase s32, then the done, right, wrong and tried bytes.
void uPuzzleBox::saveState(cSaveBlock& out) const {
  out.putS32(0, mPhase);
  out.putU8(4, mDone);
  out.putU8(5, mRight);
  out.putU8(6, mWrong);
  out.putU8(7, mTried);
}

bool uPuzzleBox::checkState(const cSaveBlockView& in) { return in.room() >= SAVE_SIZE; }

bool uPuzzleBox::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mPhase = in.getS32(0);
  mDone = in.getU8(4);
  mRight = in.getU8(5);
  mWrong = in.getU8(6);
  mTried = in.getU8(7);
  return true;
}

bool uPuzzleBox::isRestoring(const cSaveBlockView&) const { return false; }
