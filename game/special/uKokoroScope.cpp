#include "game/special/uKokoroScope.h"

#include "game/framework/sAppSound.h"
#include "game/special/nKokoroScopeTable.h"
#include "game/special/uKokoroScopeImageGUI.h"
#include "game/special/uKokoroScopeMainGUI.h"

KX_DEFINE_DTI(uKokoroScope, uAppUnit, 0);

namespace {
f32 countDown(f32 t, f32 dt) { return t > dt ? t - dt : 0.0f; }
}  // namespace

void uKokoroScope::move() {
  uAppUnit::move();
  mTurnTime = countDown(mTurnTime, getDeltaTime());
  mResetTime = countDown(mResetTime, getDeltaTime());
  if (mRoutine) (this->*mRoutine)();
}

void uKokoroScope::setBgm(s32 row) {
  const sAppSound* sound = sAppSound::get();
  mBgmNo = sound ? sound->getStreamNo(0, row) : -1;
  mBgmSwitch = true;
}

void uKokoroScope::startInput() {
  mInputVariant = (mMode || mResume) ? 1 : 0;
  mResult = 0;
  mAnswered = false;
  mRoutine = &uKokoroScope::routineInput;
}

void uKokoroScope::answer(s32 result) {
  if (mRoutine != &uKokoroScope::routineInput) return;
  mResult = result;
  mAnswered = true;
}

void uKokoroScope::routineInput() {
  if (mAnswered) mRoutine = nullptr;
}

void uKokoroScope::setGuide(s32 step) {
  if (step < 0 || step >= GUIDE_STEP_NUM) return;
  mGuideStep = step;
  if (step == 1 || step == 7) {
    mGuideTime = GUIDE_FRAMES;
    mRoutine = &uKokoroScope::routineGuide;
  } else if (step != 0) {
    mGuideLook = step;
  }
}

void uKokoroScope::routineGuide() {
  mGuideTime = countDown(mGuideTime, getDeltaTime());
  if (mGuideTime <= 0.0f) mRoutine = nullptr;
}

void uKokoroScope::reset() {
  mPage = 0;
  mTurnTime = 0.0f;
  mResetTime = TURN_FRAMES;
  ++mResetCount;
}

const char* uKokoroScope::getArchivePath(s32 kind) {
  const nKokoroScopeTable::KOKORO_FILE* file = kind < KIND_NUM ? nKokoroScopeTable::getFile(kind) : nullptr;
  return file ? file->archive : "";
}

// Block: mode byte, the resume byte beside it, kind s32 (the second word:
// it picks the archive on load).
void uKokoroScope::saveState(cSaveBlock& out) const {
  out.putU8(0, mMode);
  out.putU8(1, mResume);
  out.putS32(4, mKind);
}

bool uKokoroScope::checkState(const cSaveBlockView& in) {
  const s32 kind = in.getS32(4);
  return in.room() >= SAVE_SIZE && kind >= 0 && kind < KIND_NUM;
}

bool uKokoroScope::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mMode = in.getU8(0);
  mResume = in.getU8(1);
  mKind = in.getS32(4);
  return true;
}

bool uKokoroScope::isRestoring(const cSaveBlockView&) const { return false; }

s32 uKokoroScope::getAnswerEmotion() const {
  if (mPageMgr.getCount() == 0) return -1;
  const cKokoroScopePageMgr::Page* p = mPageMgr.getPage(mPageMgr.getCurrent());
  return p && p->statement ? p->statement->answerEmotion : -1;
}

void uKokoroScope::hoverEmotion(u32 index) {
  if (uKokoroScopeMainGUI* gui = mpMainGUI.get()) gui->hoverEmotion(index);
}

void uKokoroScope::decideEmotion(u32 index) {
  if (uKokoroScopeMainGUI* gui = mpMainGUI.get()) gui->decideEmotion(index);
}

void uKokoroScope::refreshEmotions() {
  if (uKokoroScopeMainGUI* gui = mpMainGUI.get()) gui->refreshEmotions();
}

bool uKokoroScope::isMainGUIBusy() const {
  const uKokoroScopeMainGUI* gui = mpMainGUI.get();
  return gui && gui->isBusy();
}
