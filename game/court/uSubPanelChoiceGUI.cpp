/*
 * Runs a script choice of up to three answers through a mode machine: setMode() picks the mode,
 * moveSecond() steps it, and mRno counts the sub-steps inside a mode. Appearing loads the answers
 * from the scenario and goes on to choosing by itself. Choosing keeps the cursor and the
 * scenario's mChoiceNo equal. The controller polls isDecided() and answers a true with
 * MODE_DECIDED, whose step raises EVENT_ANSWER on the owner and hides the panel. mChoiceNum bounds
 * the loops over live answers, so it has to be set before texts, places or the cursor are worked
 * out.
 */
#include "game/court/uSubPanelChoiceGUI.h"

#include <cstdio>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/sGUI.h"
#include "game/court/cChoiceTable.h"
#include "game/court/uObjectionComboController.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uSubPanelChoiceGUI, uSubPanelBaseGUI, 0);

namespace {

// Read through isCombo(): while it is set, touch is ignored, nothing is drawn, and pad buttons 11
// and 13 turn the cursor as well as 12 and 10.
constexpr u32 SYS_FLAG_COMBO = 10;
// Display states of the answer buttons.
constexpr s32 D_NONE = 0, D_IDLE = 2, D_CURSOR = 3, D_HELD = 4, D_PRESS = 5, D_APPEAR = 6, D_LEAVE = 7,
              D_APPEAR_2 = 9, D_LEAVE_2 = 10;

const sAppPad::cPad* pad() { return sAppPad::getPlayerTable(); }
bool padTrigger(u32 button) {
  const sAppPad::cPad* p = pad();
  return p && p->isTrigger(button);
}
void playSe(s32 no) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(0, no);
}

}  // namespace

uSubPanelChoiceGUI::uSubPanelChoiceGUI() { setGUIPath(LAYOUT); }

uSubPanelChoiceGUI::uSubPanelChoiceGUI(uSubPanelCtrlGUI* owner) : uSubPanelBaseGUI(owner, LAYOUT) {}

void uSubPanelChoiceGUI::registerProperties(KxPropertyList* list) { uSubPanelBaseGUI::registerProperties(list); }

// The layout holds one answer, instance 3. The other two are clones of it hung below the root; a
// clone that fails leaves a null in answer[], which goes to the button's setup as it is.
void uSubPanelChoiceGUI::setup() {
  uSubPanelBaseGUI::setup();
  mpInstRoot = getInstance(5);
  if (auto* root = kxCast<cGUIInstNull>(mpInstRoot)) {
    root->setDrawPass(2);
    root->setDepthState(1);
  }
  if (cGUIInstance* hidden = getInstance(8)) hidden->setVisible(false);
  updateAnimation(0.0f);
  cGUIInstance* first = getInstance(3);
  cGUIInstance* answer[ANSWER_NUM] = {first, nullptr, nullptr};
  if (first && mpInstRoot) {
    for (u32 i = 1; i < ANSWER_NUM; ++i) {
      answer[i] = cloneInstance(first);
      if (!answer[i]) continue;
      mpInstRoot->addChild(answer[i]);
      answer[i]->setEnable(true);
    }
  }
  for (u32 i = 0; i < ANSWER_NUM; ++i) {
    mChoiceButton[i].setupNoLabel(this, kxCast<cGUIInstAnimation>(answer[i]));
    mChoiceButton[i].mTouch.setup(this, answer[i]);
  }
  setPlay(true);
  mMode = MODE_HIDDEN;
  mRoutineNo = 0;
  mRno = 0;
  mChoiceNum = 0;
  mAppearTimer = 0.0f;
  mIsTouchMode = mWasTouchMode = false;
}

// A request for the running mode does nothing, so repeating it does not restart the animation.
// mRno goes to 0 because the step functions do their loading and starting there.
void uSubPanelChoiceGUI::setMode(s32 mode) {
  if (mode == mMode || mode < MODE_HIDDEN || mode >= MODE_NUM) return;
  mMode = mode;
  mRoutineNo = mode == MODE_HIDDEN ? 0 : mode == MODE_CHOOSING ? 1 : 2;
  mRno = 0;
}

bool uSubPanelChoiceGUI::isCombo() const { return sAppFlag::isSystemFlag(SYS_FLAG_COMBO); }

// With two answers a stored index of 2 becomes 0, and so does a negative one. mChoiceNum must
// already belong to the current choice.
s32 uSubPanelChoiceGUI::scenarioCursor() const {
  const sScenario* s = sScenario::get();
  const s32 cursor = s ? s->mChoiceNo : 0;
  return cursor >= 0 && u32(cursor) < mChoiceNum ? cursor : 0;
}

// More than a query: a pending request index is used up by the call and wins in whatever mode the
// panel is, so a true has to be acted on at once. Without a request only the choosing mode can
// decide.
bool uSubPanelChoiceGUI::isDecided() {
  if (mRequestIndex != -1) {
    if (sScenario* s = sScenario::get()) {
      s->mChoiceNo = mRequestIndex;
      s->mChoicePicked = 1;
    }
    mRequestIndex = -1;
    return true;
  }
  if (mMode != MODE_CHOOSING) return false;
  // stepChoosing() drops mIsTouchMode in the frame the finger lifts, so the mode of the frame
  // before is what proves a touch release.
  const bool touched =
      !isCombo() && u32(mCursor) < mChoiceNum && mWasTouchMode && mChoiceButton[mCursor].mTouch.isRelease();
  if (!touched && !(uSubPanelCtrlGUI::isInputEnable() && padTrigger(0))) return false;
  // The script's choice jump takes the answer under the cursor.
  if (sScenario* s = sScenario::get()) {
    s->mChoiceNo = mCursor;
    s->mChoicePicked = 1;
  }
  return true;
}

void uSubPanelChoiceGUI::updateTouch() {
  if (mMode == MODE_HIDDEN) return;
  for (cSubPanelChoiceButton& b : mChoiceButton) b.mTouch.update(false);
}

// Neighbours stand 98 apart, around 0 on the narrow screen and around 50 otherwise: two answers
// sit at 49 and -49, or at 99 and 1. A count or index outside the tables gives 0.
f32 uSubPanelChoiceGUI::answerPosY(u32 count, u32 index, bool narrow) {
  static constexpr f32 kNormal[3][3] = {{50, 0, 0}, {99, 1, 0}, {148, 50, -48}};
  static constexpr f32 kNarrow[3][3] = {{0, 0, 0}, {49, -49, 0}, {98, 0, -98}};
  if (count == 0 || count > ANSWER_NUM || index >= count) return 0.0f;
  return narrow ? kNarrow[count - 1][index] : kNormal[count - 1][index];
}

void uSubPanelChoiceGUI::placeAnswers() {
  const sAppCamera* camera = sAppCamera::get();
  const bool narrow = camera && camera->mFitMode == 2;
  for (u32 i = 0; i < mChoiceNum && i < ANSWER_NUM; ++i)
    mChoiceButton[i].setPosition(0.0f, answerPosY(mChoiceNum, i, narrow));
}

// Answer i takes the scenario's choice i, so the enabled choices are expected to fill the first
// mChoiceNum places.
void uSubPanelChoiceGUI::bindAnswers() {
  const sScenario* s = sScenario::get();
  const sGUI* gui = sGUI::get();
  // Label 4 goes with language 0; other languages, and a missing GUI, take 34.
  const s32 label = gui && gui->getLanguageId(0) == 0 ? 4 : 34;
  for (u32 i = 0; i < mChoiceNum && i < ANSWER_NUM; ++i) {
    nChoiceTable::Row row;
    const char* file = nullptr;
    // File -1 reads as the common file here; the combo's cards read it as none.
    if (s && nChoiceTable::getRow(s->mChoice[i].id, &row)) file = nChoiceTable::getMessagePath(row.file);
    if (!file) {
      // An id or file off the table shows an empty answer.
      mChoiceButton[i].releaseMessage();
      continue;
    }
    char path[sGUI::PATH_SIZE];
    if (gui)
      gui->replaceLanguagePath(path, file, 0);
    else
      std::snprintf(path, sizeof path, "%s", file);
    mChoiceButton[i].setMessage(path, label);
    mChoiceButton[i].setMessageNo(row.message);
  }
}

bool uSubPanelChoiceGUI::isAnyAnswerBusy() const {
  for (const cSubPanelChoiceButton& b : mChoiceButton)
    if (b.isBusy()) return true;
  return false;
}

void uSubPanelChoiceGUI::move() {
  if (mMode != MODE_HIDDEN) uAppGUI::move();
}

void uSubPanelChoiceGUI::moveThird() {
  if (mMode == MODE_HIDDEN) return;
  for (cSubPanelChoiceButton& b : mChoiceButton) b.update();
  uSubPanelBaseGUI::moveThird();
}

void uSubPanelChoiceGUI::draw(cDraw* draw) {
  if (mMode != MODE_HIDDEN && !isCombo()) uSubPanelBaseGUI::draw(draw);
}

void uSubPanelChoiceGUI::moveSecond() {
  uSubPanelBaseGUI::moveSecond();
  switch (mMode) {
    case MODE_APPEAR:
    case MODE_APPEAR_2:
      stepAppear();
      break;
    case MODE_CHOOSING:
      stepChoosing();
      break;
    case MODE_DISAPPEAR:
    case MODE_DISAPPEAR_2:
      stepDisappear();
      break;
    case MODE_DECIDED:
      stepDecided();
      break;
    default:
      break;
  }
  // A turn request lasts one step. One raised while the panel is not choosing is dropped here too.
  mRequestNext = mRequestPrev = false;
}

// Sub-step 0 loads the choice, 1 starts the buttons, 2 waits for them. MODE_APPEAR_2 starts the
// answers together, MODE_APPEAR one after another.
void uSubPanelChoiceGUI::stepAppear() {
  switch (mRno) {
    case 0: {
      const sScenario* s = sScenario::get();
      const s32 enabled = s ? s->countEnabledSlots() : 0;
      // Held to 0-3 because it indexes mChoiceButton, and set first because the calls below read
      // it.
      mChoiceNum = enabled < 0 ? 0u : enabled > s32(ANSWER_NUM) ? ANSWER_NUM : u32(enabled);
      mCursor = scenarioCursor();
      // Takes in the buttons beyond the count as well, so a third answer left by an earlier choice
      // does not stay up.
      for (cSubPanelChoiceButton& b : mChoiceButton) b.setState(D_NONE, true);
      bindAnswers();
      placeAnswers();
      mAppearTimer = 0.0f;
      mRno = 1;
      break;
    }
    case 1:
      if (mMode == MODE_APPEAR_2) {
        for (u32 i = 0; i < mChoiceNum; ++i) mChoiceButton[i].setState(D_APPEAR_2);
        mRno = 2;
        break;
      }
      // Answer i starts once the timer has passed i: answer 0 in the first step with time in it,
      // answer 1 when the timer is above 1. A button that has left D_NONE is not started again.
      mAppearTimer += getDeltaTime();
      {
        bool waiting = false;
        for (u32 i = 0; i < mChoiceNum; ++i) {
          if (mChoiceButton[i].getState() != D_NONE) continue;
          if (f32(i) < mAppearTimer)
            mChoiceButton[i].setState(D_APPEAR);
          else
            waiting = true;
        }
        if (!waiting) mRno = 2;
      }
      break;
    default:
      if (isAnyAnswerBusy()) break;
      // During the combo the answers wait for its cards.
      if (isCombo()) {
        const sScenario* s = sScenario::get();
        const uObjectionComboController* combo = s ? s->mObjectionComboCtrl.get() : nullptr;
        if (combo && combo->isCardWait()) break;
      }
      // A finger already down does not count; touch mode needs a new trigger while choosing.
      mIsTouchMode = mWasTouchMode = false;
      setMode(MODE_CHOOSING);
      break;
  }
}

// Stands still unless the controller waits with nothing decided, so the cursor cannot move under a
// decision that is being played.
void uSubPanelChoiceGUI::stepChoosing() {
  const uSubPanelCtrlGUI* owner = mpOwner;
  if (!owner || owner->mStateProc != uSubPanelCtrlGUI::PROC_WAIT || owner->mIsDecided) return;
  // Read back from the scenario before input is applied, so an index the script has changed is the
  // one that gets turned.
  mCursor = scenarioCursor();
  mWasTouchMode = mIsTouchMode;
  if (const cTouchBuffer* touch = sAppTouch::getCurrentBuffer()) {
    if (touch->mTrigger == 1)
      mIsTouchMode = true;
    else if (touch->mRelease != 0)
      mIsTouchMode = false;
  }
  const bool combo = isCombo();
  if (mChoiceNum > 1) {
    bool touched = false;
    for (u32 i = 0; i < mChoiceNum && !combo; ++i) {
      if (!mChoiceButton[i].mTouch.isOn()) continue;
      if (mIsTouchMode) {
        mCursor = s32(i);
        touched = true;
      }
      break;
    }
    if (!touched) {
      const s32 last = s32(mChoiceNum) - 1;
      if (padTrigger(10) || (combo && padTrigger(13)) || mRequestPrev) {
        playSe(0);
        // The cursor wraps: with three answers, back from 0 gives 2 and on from 2 gives 0.
        mCursor = mCursor <= 0 ? last : mCursor - 1;
      } else if (padTrigger(12) || (combo && padTrigger(11)) || mRequestNext) {
        playSe(0);
        mCursor = mCursor >= last ? 0 : mCursor + 1;
      }
    }
  }
  for (u32 i = 0; i < mChoiceNum; ++i) {
    const bool held = !combo && mIsTouchMode && mChoiceButton[i].mTouch.isOn();
    mChoiceButton[i].setState(held ? D_HELD : s32(i) == mCursor ? D_CURSOR : D_IDLE);
  }
  placeAnswers();
  if (sScenario* s = sScenario::get()) s->mChoiceNo = mCursor;
}

// The texts are let go only after the leaving animation, which still shows them. No event is
// raised on this way out.
void uSubPanelChoiceGUI::stepDisappear() {
  if (mRno == 0) {
    for (u32 i = 0; i < mChoiceNum; ++i) mChoiceButton[i].setState(mMode == MODE_DISAPPEAR ? D_LEAVE : D_LEAVE_2);
    mRno = 1;
    return;
  }
  if (isAnyAnswerBusy()) return;
  for (cSubPanelChoiceButton& b : mChoiceButton) b.releaseMessage();
  setMode(MODE_HIDDEN);
}

// The chosen answer plays its press while the others leave. Hiding afterwards is what
// stateChoiceOut() of the controller recognises as an answered choice.
void uSubPanelChoiceGUI::stepDecided() {
  if (mRno == 0) {
    playSe(1);
    for (u32 i = 0; i < mChoiceNum; ++i) mChoiceButton[i].setState(s32(i) == mCursor ? D_PRESS : D_LEAVE);
    mRno = 1;
    return;
  }
  if (isAnyAnswerBusy()) return;
  if (mpOwner) mpOwner->mEventFlag[0] |= uSubPanelCtrlGUI::EVENT_ANSWER;
  setMode(MODE_HIDDEN);
}

// ---- save record ----

void uSubPanelChoiceGUI::saveState(cSaveBlock& out) const {
  out.putS32(0, mMode);
  out.putU32(4, mChoiceNum);
  out.putS32(8, mCursor);
  for (u32 i = 0; i < ANSWER_NUM; ++i) {
    cSaveBlock sub = out.sub(12 + i * cSubPanelButtonAnime::SAVE_SIZE, cSubPanelButtonAnime::SAVE_SIZE);
    mChoiceButton[i].saveState(sub);
  }
  getRoutineNo(out, 108);
}

bool uSubPanelChoiceGUI::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  const s32 mode = in.getS32(0);
  if (mode < MODE_HIDDEN || mode >= MODE_NUM || in.getU32(4) > ANSWER_NUM) return false;
  for (u32 i = 0; i < ANSWER_NUM; ++i)
    if (!cSubPanelButtonAnime::checkState(
            in.sub(12 + i * cSubPanelButtonAnime::SAVE_SIZE, cSubPanelButtonAnime::SAVE_SIZE)))
      return false;
  return true;
}

void uSubPanelChoiceGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return;
  setMode(in.getS32(0));
  mChoiceNum = in.getU32(4);
  mCursor = in.getS32(8);
  // The cursor is brought into range here rather than refused; without answers 0 is the one value
  // that passes.
  if (mCursor < 0 || u32(mCursor) >= (mChoiceNum ? mChoiceNum : 1)) mCursor = 0;
  // The texts are bound anew from the scenario, so its choices have to be in place before this
  // load.
  bindAnswers();
  for (u32 i = 0; i < ANSWER_NUM; ++i)
    mChoiceButton[i].loadState(in.sub(12 + i * cSubPanelButtonAnime::SAVE_SIZE, cSubPanelButtonAnime::SAVE_SIZE));
  // Comes last because setMode() above sets the routine numbers back.
  setRoutineNo(in, 108);
}
