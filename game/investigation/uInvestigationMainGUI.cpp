/*
 * Puts the caption for the controller's current mode into a GUI layout and switches that layout
 * between its hidden, plain and arrow sequences. show() picks the text and the first sequence;
 * from then on move() steers by mHideTimer, playing the hidden sequence while it is below
 * HIDE_FRAMES and calling showHint() once it has filled up again. The lookups in setup() may give
 * null, and the later uses test for that.
 */
#include "game/investigation/uInvestigationMainGUI.h"

#include <cstring>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUIMessage.h"
#include "game/framework/sAppFlag.h"
#include "game/investigation/uInvestigationGUI.h"

KX_DEFINE_DTI(uInvestigationMainGUI, uAppGUI, 0);

uInvestigationMainGUI::uInvestigationMainGUI(uInvestigationGUI* controller)
    : uAppGUI(LAYOUT), mpController(controller) {
  mpMessage = requestMessage(isJapanese() ? MESSAGE_JPN : MESSAGE_ENG);
}

uInvestigationMainGUI::~uInvestigationMainGUI() { releaseMessage(mpMessage); }

void uInvestigationMainGUI::setup() {
  setupPlay(true);
  setShown(false);
  setDrawView(DRAW_VIEW_GUI);
  mpInstance = findLayoutInstance<cGUIInstAnimation>(INSTANCE);
  if (mpInstance) {
    mpText = getObject<cGUIObjMessage>(mpInstance, isJapanese() ? OBJ_TEXT_JPN : OBJ_TEXT_ENG);
    mpArrowForward = getObject<cGUIObject>(mpInstance, OBJ_ARROW_FORWARD);
    mpArrowBack = getObject<cGUIObject>(mpInstance, OBJ_ARROW_BACK);
  }
  setPriority(PRIORITY);
}

// An instance without an animation root also gives -1, which matches none of the sequences move()
// tests, so move() then leaves the caption alone.
s32 uInvestigationMainGUI::getSequence() const {
  return mpInstance && mpInstance->getAnimationRoot() ? mpInstance->getSequenceId() : -1;
}

void uInvestigationMainGUI::play(s32 sequence) {
  if (!mpInstance) return;
  mpInstance->setSequenceId(sequence);
  mpInstance->jumpToFrame(true, 0.0f);
}

void uInvestigationMainGUI::setCaption(u32 no) {
  // Kept even without a text object or message, so getCaptionNo() tells what was asked for, not
  // what is on screen.
  mCaptionNo = s32(no);
  if (!mpText) return;
  const char* text = mpMessage ? mpMessage->getMessage(s32(no)) : nullptr;
  if (text)
    mpText->setMessage(text, u32(std::strlen(text)));
  else
    mpText->clearMessage();
}

void uInvestigationMainGUI::showArrows() {
  if (!mpController) return;
  if (mpArrowForward) mpArrowForward->setVisible(mpController->isForwardAvailable());
  if (mpArrowBack) mpArrowBack->setVisible(mpController->isBackAvailable());
}

void uInvestigationMainGUI::showExamine(bool timer, bool motionArrows) {
  // mpController is read untested here, so callers check it first. At a history depth of 0 or more
  // the plain caption is used even if a direction is available.
  const bool arrows = mpController->mViewHistoryDepth < 0 &&
                      (mpController->isBackAvailable() || mpController->isForwardAvailable());
  if (!arrows) {
    play(SEQ_PLAIN);
    setCaption(MSG_EXAMINE);
    return;
  }
  if (timer) mHideTimer = HIDE_FRAMES;
  play(SEQ_ARROWS);
  setCaption(MSG_EXAMINE_ARROWS);
  if (motionArrows) showArrows();
}

void uInvestigationMainGUI::show() {
  setShown(true);
  // Takes back the PRESENT_Y offset an earlier call may have left.
  mPos.y = 0.0f;
  if (!mpController) {
    play(SEQ_PLAIN);
    setCaption(MSG_NO_CONTROLLER);
    return;
  }
  switch (mpController->mMode) {
    case uInvestigationGUI::MODE_EVIDENCE:
    case uInvestigationGUI::MODE_FINGERPRINT: {
      // A full timer keeps the caption up; with anything below 30 the next move() would play
      // SEQ_HIDDEN.
      mHideTimer = HIDE_FRAMES;
      play(SEQ_PLAIN);
      const bool evidence = mpController->mMode == uInvestigationGUI::MODE_EVIDENCE;
      setCaption(evidence ? MSG_EVIDENCE : mpController->mEvidenceNo == 1 ? MSG_FINGERPRINT_1 : MSG_FINGERPRINT);
      if (mpController->mIsPresent) mPos.y = PRESENT_Y;
      break;
    }
    case uInvestigationGUI::MODE_EXAMINE:
      mHideTimer = HIDE_FRAMES;
      showExamine(false, true);
      break;
    default:
      setShown(false);
      break;
  }
}

void uInvestigationMainGUI::showHint() {
  if (!isShown() || !mpController) return;
  // Evidence and fingerprint only restart the sequence, as show() has already set their text;
  // examine picks its caption again because the arrows may have come or gone.
  switch (mpController->mMode) {
    case uInvestigationGUI::MODE_FINGERPRINT:
      if (!sAppFlag::isSystemFlag(SYS_FLAG_HOLD)) play(SEQ_PLAIN);
      break;
    case uInvestigationGUI::MODE_EVIDENCE:
      play(SEQ_PLAIN);
      break;
    case uInvestigationGUI::MODE_EXAMINE:
      showExamine(true, mpController->mIsMotionView);
      break;
    default:
      break;
  }
}

void uInvestigationMainGUI::pressArrow(bool back) {
  // Read before play() replaces it: an arrow pressed while the caption was hidden is not made
  // visible.
  const s32 before = getSequence();
  play(back ? SEQ_BACK_PRESSED : SEQ_FORWARD_PRESSED);
  cGUIObject* arrow = back ? mpArrowBack : mpArrowForward;
  if (arrow && before != SEQ_HIDDEN) arrow->setVisible(true);
}

void uInvestigationMainGUI::move() {
  uAppGUI::move();
  if (!mpController || !isShown()) return;
  const sAppFlag* flags = sAppFlag::get();
  const bool held = sAppFlag::isSystemFlag(SYS_FLAG_HOLD) || (flags && flags->isFlag(SCE05_FLAG_TYPE, SCE05_FLAG_HOLD));
  // Emptied on each move while held, so the caption hides and the count to 30 starts only after
  // the release.
  if (held) mHideTimer = 0.0f;
  const s32 sequence = getSequence();
  if (sequence == SEQ_HIDDEN) {
    if (!held && mHideTimer < HIDE_FRAMES) mHideTimer += getDeltaTime();
    if (mHideTimer >= HIDE_FRAMES) showHint();
  } else if (sequence == SEQ_ARROWS || sequence == SEQ_PLAIN) {
    if (mHideTimer < HIDE_FRAMES)
      play(SEQ_HIDDEN);
    else if (mpController->mIsMotionView)
      showArrows();
  }
}
