#include "game/court/uObjectionComboController.h"

#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uObjectionComboMainGUI, uAppGUI, 0);
KX_DEFINE_DTI(uObjectionComboController, uAppUnit, 0);

namespace {
f32 countDown(f32 t, f32 dt) { return t > dt ? t - dt : 0.0f; }
void playSe(s32 kind, s32 no) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(kind, no);
}
}  // namespace

// ---- main GUI ----

void uObjectionComboMainGUI::move() {
  uAppGUI::move();
  if (mSequenceTime <= 0.0f) return;
  mSequenceTime = countDown(mSequenceTime, getDeltaTime());
  if (mSequenceTime <= 0.0f) mState = STATE_IDLE;
}

bool uObjectionComboMainGUI::setItem(s32 kind, s32 index, s32 slot) {
  if (kind != 0 && kind != 1) return false;
  if (slot == SLOT_NEXT) {
    for (Slot& s : mSlot)
      if (!s.used) {
        s = Slot{true, kind, index};
        return true;
      }
    return false;
  }
  if (slot < 0 || u32(slot) >= SLOT_NUM) return false;
  mSlot[slot] = Slot{true, kind, index};
  return true;
}

void uObjectionComboMainGUI::clearItems() {
  for (Slot& s : mSlot) s = Slot{};
}

u32 uObjectionComboMainGUI::countItems() const {
  u32 n = 0;
  for (const Slot& s : mSlot) n += s.used ? 1u : 0u;
  return n;
}

void uObjectionComboMainGUI::playSequence(s32 state) {
  mState = state;
  mSequenceTime = SEQUENCE_FRAMES;
}

void uObjectionComboMainGUI::showChoices(s32 n) {
  mChoiceNum = n;
  mState = n == 2 ? 23 : 3;
  mSequenceTime = SEQUENCE_FRAMES;
}

// ---- controller ----

uObjectionComboMainGUI* uObjectionComboController::mainGUI() {
  if (uObjectionComboMainGUI* gui = mpMainGUI.get()) return gui;
  sAppUnit* units = sAppUnit::get();
  if (!units) return nullptr;
  auto* gui = new uObjectionComboMainGUI;
  if (!units->addUnit(sAppUnit::LINE_GUI, gui, sAppUnit::MASK_PAUSE_GUI)) return nullptr;
  mpMainGUI = gui;
  return gui;
}

void uObjectionComboController::kill() {
  if (uObjectionComboMainGUI* gui = mpMainGUI.get()) gui->kill();
  mpMainGUI = nullptr;
  uAppUnit::kill();
}

void uObjectionComboController::move() {
  uAppUnit::move();
  if (mRoutine) (this->*mRoutine)();
}

void uObjectionComboController::start(s32) {
  if (sAppSound* sound = sAppSound::get()) sound->loadSe(SE_KIND);
  mTimelines = true;
  mComboFrame = FRAME_START;
  playSe(SE_KIND, 0);
  mainGUI();
  mCameraCut = 1;
}

void uObjectionComboController::resume(s32) {
  mLevel = mStartLevel < LEVEL_MAX ? mStartLevel : LEVEL_MAX;
}

void uObjectionComboController::finish(s32) {
  mCameraCut = 87;
  mComboFrame = FRAME_FINISH;
}

void uObjectionComboController::charge() {
  const s32 base = mStage * 100;
  if (mChargeFrame == base + 40) return;
  mChargeFrame = base + 20;
  playSe(SE_KIND, 2);
}

void uObjectionComboController::levelUp() {
  if (mChargeFrame == FRAME_LEVEL_HOLD || mChargeFrame == mStage * 100 + 19) return;
  mRoutine = &uObjectionComboController::routineLevelUp;
  mRoutineTime = LEVEL_UP_FRAMES;
  mEffectFrame = 1;
}

void uObjectionComboController::routineLevelUp() {
  mRoutineTime = countDown(mRoutineTime, getDeltaTime());
  if (mRoutineTime > 0.0f) return;
  if (mLevel < LEVEL_MAX) ++mLevel;
  mRoutine = nullptr;
}

void uObjectionComboController::ask() {
  if (sScenario* s = sScenario::get()) s->mChoiceNo = 0;
  mRoutine = &uObjectionComboController::routineAsk;
}

void uObjectionComboController::routineAsk() {
  const uSubPanelCtrlGUI* panel = sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI);
  if (!panel || (panel->mEventFlag[0] & EVENT_COMBO_DECIDED)) mRoutine = nullptr;
}

void uObjectionComboController::setAnswer(s32 id) {
  sScenario* s = sScenario::get();
  if (s) s->mChoiceNo = 0;
  mAnswer = id;
  mIsHold = false;
  mCardTimer = mCardWait;
  if (const uSubPanelCtrlGUI* panel = sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI))
    if (uSubPanelChoiceGUI* choice = panel->getChoiceGUI()) choice->clearRequestIndex();
  mRoutine = &uObjectionComboController::routineCardWait;
}

void uObjectionComboController::routineCardWait() {
  uObjectionComboMainGUI* gui = mpMainGUI.get();
  if (mCardTimer > 0.0f) {
    mCardTimer = countDown(mCardTimer, getDeltaTime());
    if (mCardTimer > 0.0f) return;
    const sScenario* s = sScenario::get();
    if (gui) gui->showChoices(s ? s->countEnabledSlots() : 0);
    playSe(SE_KIND, SE_CARDS);
    return;
  }
  if (gui && !gui->isSequenceEnd()) return;
  mIsHold = false;
  mRoutine = nullptr;
}

bool uObjectionComboController::isCardWait() const {
  if (mRoutine == &uObjectionComboController::routineCardWait) return true;
  const uObjectionComboMainGUI* gui = mpMainGUI.get();
  return gui && !gui->isSequenceEnd();
}

void uObjectionComboController::end() {
  mComboFrame = FRAME_END;
  mCameraCut = -1;
}

bool uObjectionComboController::setItem(s32 kind, s32 index, s32 slot) {
  uObjectionComboMainGUI* gui = mainGUI();
  return gui && gui->setItem(kind, index, slot);
}

void uObjectionComboController::clearItems() {
  if (uObjectionComboMainGUI* gui = mpMainGUI.get()) gui->clearItems();
}

void uObjectionComboController::showGuide(bool on) {
  if (uObjectionComboMainGUI* gui = mainGUI()) gui->mShowGuide = on;
}

void uObjectionComboController::showPicture(s32 row) {
  if (uObjectionComboMainGUI* gui = mainGUI()) gui->mPicture = row;
}

void uObjectionComboController::hidePicture() {
  if (uObjectionComboMainGUI* gui = mpMainGUI.get()) gui->mPicture = -1;
}

// Block: 1 (the controller exists), level s32, stage s32.
void uObjectionComboController::saveState(cSaveBlock& out) const {
  out.putU8(0, 1);
  out.putS32(4, mLevel);
  out.putS32(8, mStage);
}

bool uObjectionComboController::checkState(const cSaveBlockView& in) { return in.room() >= SAVE_SIZE; }

bool uObjectionComboController::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mLevel = in.getS32(4);
  mStage = in.getS32(8);
  return true;
}
