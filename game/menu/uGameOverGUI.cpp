/*
 * Runs a two-button panel as a chain of routines: one plays the opening, one waits for a touch or
 * the pad, one plays the decision, and another plays the closing when close is called. move runs
 * the current routine, and in those that play something mRno tells the first pass, which starts
 * the animation, from the later ones, which wait for its end. mCursor links the input to the
 * buttons' looks, while mChoice and mDecided carry the result to the caller.
 */
#include "game/menu/uGameOverGUI.h"

#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/rGUIMessage.h"
#include "game/framework/sAppSound.h"

KX_DEFINE_DTI(uGameOverGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uGameOverGUI);

namespace {

bool padTrigger(u32 entry) {
  const sAppPad::cPad* p = sAppPad::getPlayerTable();
  return p && p->isTrigger(entry);
}

bool padRepeat(u32 entry) {
  const sAppPad::cPad* p = sAppPad::getPlayerTable();
  return p && p->isRepeat(entry);
}

void playSe(s32 no) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(uGameOverGUI::SE_KIND, no);
}

}  // namespace

uGameOverGUI::uGameOverGUI() : uAppGUI(LAYOUT_PATH) {
  // Made here and not in setup; kill deletes them, which is why the loops over the buttons test
  // for null.
  for (cTitleCommonPanel*& b : mpButton) b = new cTitleCommonPanel;
}

uGameOverGUI::~uGameOverGUI() {
  deleteButtons();
  releaseMessage(mpMessage);
}

void uGameOverGUI::registerProperties(KxPropertyList* list) { uAppGUI::registerProperties(list); }

void uGameOverGUI::deleteButtons() {
  for (cTitleCommonPanel*& b : mpButton) {
    delete b;
    // The null lets the destructor come here again after kill without deleting a button twice.
    b = nullptr;
  }
}

void uGameOverGUI::setup() {
  uAppGUI::setup();
  releaseMessage(mpMessage);
  mpMessage = requestMessage(MESSAGE_PATH);
  setupButtons();
  setPlay(false);
  // No routine is set until open or close is called.
  mRoutine.set(this, nullptr, 1);
}

void uGameOverGUI::setupButtons() {
  for (s32 n = 0; n < BUTTON_NUM; ++n) {
    cTitleCommonPanel* b = mpButton[n];
    if (!b) continue;
    cGUIInstance* inst = getInstance(u32(BUTTON_INSTANCE[n]));
    // A layout without the button leaves it inert: never focused or hit.
    if (!inst)
      nativeDebugPrintf(KX_DEBUG_ERROR, "uAppGUI::getObject() Instance is null.\n%s:id=%d\n",
                        cGUIInstAnimation::DTI.getName(), BUTTON_INSTANCE[n]);
    b->bind(inst);
    b->setText(mpMessage ? mpMessage->getMessage(BUTTON_MESSAGE[n]) : nullptr);
    b->playLook(cTitleCommonPanel::STATE_NORMAL);
  }
}

void uGameOverGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
}

void uGameOverGUI::kill() {
  deleteButtons();
  uAppGUI::kill();
}

void uGameOverGUI::open() { mRoutine.set(this, &uGameOverGUI::routineOpen, 0); }

void uGameOverGUI::close() { mRoutine.set(this, &uGameOverGUI::routineClose, 0); }

void uGameOverGUI::showFocus() {
  for (s32 n = 0; n < BUTTON_NUM; ++n)
    if (mpButton[n])
      mpButton[n]->playLook(n == mCursor ? cTitleCommonPanel::STATE_FOCUSED : cTitleCommonPanel::STATE_NORMAL);
}

bool uGameOverGUI::checkDecide() {
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  if ((touch && touch->mTrigger == 1) || padTrigger(PAD_TOUCH)) {
    // The pad's touch entry can trigger without a touch buffer, and then there is no position to
    // test.
    if (!touch) return false;
    const s32 hit = getHitObjectIdAuto(KxPoint{s32(touch->mCurrent.x), s32(touch->mCurrent.y)});
    for (s32 n = 0; n < BUTTON_NUM; ++n)
      if (isButton(n) && mpButton[n]->isInstance(hit)) {
        // The cursor goes to the touched button because routineDecide plays the decision on the
        // cursor's button.
        mCursor = n;
        mChoice = mCursor;
        return true;
      }
    // A touch on no button: the pad's decide is not looked at this frame.
    return false;
  }
  if (padTrigger(PAD_DECIDE)) {
    mChoice = mCursor;
    return true;
  }
  return false;
}

void uGameOverGUI::routineOpen() {
  if (mRno == 0) {
    setPlay(true);
    playSequence(SEQ_OPEN);
    // Reset at each opening, while mChoice keeps its earlier value, so mChoice alone does not tell
    // that a new decision was made.
    mDecided = 0;
    mRno = 1;
    return;
  }
  if (!isSequenceEnd()) return;
  // A cursor on a button the layout lacks goes to the one it has.
  if (!isButton(mCursor) && isButton(1 - mCursor)) mCursor = 1 - mCursor;
  showFocus();
  mRoutine.set(this, &uGameOverGUI::routineSelect, 1);
}

void uGameOverGUI::routineSelect() {
  if (checkDecide()) {
    mRoutine.set(this, &uGameOverGUI::routineDecide, 1);
    return;
  }
  if (padRepeat(PAD_UP) || padRepeat(PAD_DOWN)) {
    // With two buttons, 1 - mCursor is the other one, so up and down do the same.
    const s32 other = 1 - mCursor;
    if (!isButton(other)) return;  // nothing to move to
    mCursor = other;
    showFocus();
    playSe(SE_CURSOR);
  }
}

void uGameOverGUI::routineDecide() {
  if (mRno == 0) {
    for (cTitleCommonPanel* b : mpButton)
      if (b) b->playLook(cTitleCommonPanel::STATE_NORMAL);
    if (isButton(mCursor)) mpButton[mCursor]->playDecided();
    playSe(SE_DECIDE);
    mRno = 1;
    return;
  }
  // A cursor on an unbound button has no animation to wait for, so the decision completes on this
  // pass.
  if (isButton(mCursor) && !mpButton[mCursor]->isAnimationEnd()) return;
  mDecided = 1;
  mRoutine.set(this, nullptr, 1);
}

void uGameOverGUI::routineClose() {
  if (mRno == 0) {
    playSequence(SEQ_CLOSE);
    mRno = 1;
    return;
  }
  if (isSequenceEnd()) mRoutine.set(this, nullptr, 1);
}
