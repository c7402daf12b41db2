/*
 * Drives the touch controls of the movie screen and mirrors the owner's state in its icons. After
 * moveIn, moveControl polls the touch and hands a hit to the routine of that control, which waits
 * until the owner calls releaseControl; moveDecide then plays the release animation and returns to
 * moveControl. Routines and owner share plain fields: mControl names the press, mHold says it is
 * still held, and mRelease is the owner's answer. The frame numbers they write reach the layout
 * objects in moveThird.
 */
#include "game/special/uPointOutMovieGUI.h"

#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "game/framework/sAppUnit.h"
#include "game/special/uMoviePointOut.h"
#include "game/special/uPointOutMovie.h"

KX_DEFINE_DTI(uPointOutMovieGUI, uAppGUI, 0);
KX_DEFINE_ROUTINE_CTRL(uPointOutMovieGUI);

namespace {
// The pad entry of the page touch, which stands for a held screen.
constexpr u32 PAD_TOUCH = 14;
}  // namespace

void uPointOutMovieGUI::setup() {
  uAppGUI::setup();
  setPlay(false);
  setShown(false);
  setPriority(PRIORITY);
  // Every lookup prints what it misses.
  mpPanel = findLayoutInstance<cGUIInstAnimation>(INST_PANEL);
  mpChannelInst = findLayoutInstance<cGUIInstAnimation>(INST_CHANNEL);
  mpLabel = findLayoutInstance<cGUIInstAnimation>(INST_LABEL);
  mpIndicator = getObject<cGUIObject>(mpChannelInst, OBJ_INDICATOR);
  mpStateIcon = getObject<cGUIObject>(mpPanel, OBJ_STATE);
  // Needed just for its rectangle below, so no member keeps it.
  const cGUIObjPolygon* picture =
      getObject<cGUIObjPolygon>(findLayoutInstance<cGUIInstAnimation>(INST_PICTURE), OBJ_PICTURE);
  // The entry order is rewind, play/pause, forward, and updateIcons and moveControl index it by
  // number. The play/pause entry is the panel instance itself, so mpPanel and mEntry[1].mpInstance
  // are the same object.
  static constexpr s32 kEntryInst[ENTRY_NUM] = {INST_REWIND, INST_PANEL, INST_FORWARD};
  static constexpr f32 kEntryFrame[ENTRY_NUM] = {5.0f, 0.0f, 4.0f};
  bool complete = mpPanel && mpChannelInst && mpLabel && mpIndicator && mpStateIcon && picture;
  for (u32 i = 0; i < ENTRY_NUM; ++i) {
    Control& c = mEntry[i];
    c.mpInstance = findLayoutInstance<cGUIInstAnimation>(kEntryInst[i]);
    c.mpIcon = getObject<cGUIObject>(c.mpInstance, "icon");
    c.mFrame = kEntryFrame[i];
    complete = complete && c.mpIcon;
  }
  mChannel.mpInstance = mpChannelInst;
  mChannel.mpIcon = getObject<cGUIObject>(mpChannelInst, OBJ_CHANNEL_ICON);
  complete = complete && mChannel.mpIcon;
  if (!complete) {
    // Layout data: a screen without its parts would reach them later.
    kill();
    return;
  }
  mpPanel->setSequenceId(SEQ_REST);
  mChannelFrame = 0;
  mStateFrame = 1;
  const f32 x = picture->getPositionX(), y = picture->getPositionY();
  mPictureRect[0] = x;
  mPictureRect[1] = y;
  // Right and bottom are the last units inside the picture: x = 100 with a width of 200 gives 299,
  // not 300.
  mPictureRect[2] = x + picture->getSize().v[0] - 1.0f;
  mPictureRect[3] = y + picture->getSize().v[1] - 1.0f;
  mChannel.mFrame = f32(mChannelFrame);
}

void uPointOutMovieGUI::move() {
  uAppGUI::move();
  mRoutine.run(this);
  if (!mpLabel) return;
  const uMoviePointOut* player = mpPlayer.get();
  // Channel frame 0 takes SEQ_LABEL and any other frame takes SEQ_LABEL + 1, so frames 1 and 2
  // share 1000001. Without a player or without its noise the label is hidden.
  const s32 want = player && player->isTVNoise() ? SEQ_LABEL + (mChannelFrame != 0 ? 1 : 0) : SEQ_HIDDEN;
  if (mpLabel->getSequenceId() != want) mpLabel->setSequenceId(want);
}

// Returns a control to idle once its press animation has ended, then puts its frame number on the
// icon. The release sequence is left to moveDecide.
void uPointOutMovieGUI::updateControl(Control& c) {
  if (!c.mpInstance) return;
  if (c.mpInstance->getSequenceId() == SEQ_PRESS && c.mpInstance->isAnimationEnd())
    c.mpInstance->setSequenceId(SEQ_IDLE);
  if (c.mpIcon) c.mpIcon->setFrame(true, c.mFrame);
}

// Advances the animation first, then writes the frames, so the icons show the numbers the routines
// and the owner left behind. Channel visibility follows mMultiChannel on every call.
void uPointOutMovieGUI::moveThird() {
  moveAnimation();
  if (mpChannelInst) mpChannelInst->setVisible(mMultiChannel);
  if (mpIndicator) mpIndicator->setFrame(true, f32(mChannelFrame));
  if (mpStateIcon) mpStateIcon->setFrame(true, f32(mStateFrame));
  updateControl(mChannel);
  for (Control& c : mEntry) updateControl(c);
}

void uPointOutMovieGUI::setMovie(uMoviePointOut* player) { mpPlayer = player; }
void uPointOutMovieGUI::startIn() { mRoutine.set(this, &uPointOutMovieGUI::moveIn, 0); }
void uPointOutMovieGUI::startOut() { mRoutine.set(this, &uPointOutMovieGUI::moveOut, 0); }

// True while sliding in or out and from a press until moveDecide has finished; false in
// moveControl and once moveOut has cleared the routine.
bool uPointOutMovieGUI::isBusy() const { return mRoutine.isExecute() && !isControl(); }

void uPointOutMovieGUI::setPanelHide(bool hide) {
  if (mpPanel) mpPanel->setVisible(!hide);
  if (mpChannelInst) mpChannelInst->setVisible(!hide);
}

// Paused gives frames 3, 0, 2 and running gives 5, 1, 4, in entry order. The icons change at the
// next moveThird.
void uPointOutMovieGUI::updateIcons() {
  mEntry[0].mFrame = mPause ? 3.0f : 5.0f;
  mEntry[1].mFrame = mPause ? 0.0f : 1.0f;
  mEntry[2].mFrame = mPause ? 2.0f : 4.0f;
}

// ------------------------------------------------------------------ touches

bool uPointOutMovieGUI::isTouched() {
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  const sAppPad::cPad* pad = sAppPad::getPlayerTable();
  return (t && t->mOn == 1) || (pad && pad->isOn(PAD_TOUCH));
}

// Returns false and leaves out untouched when there is no touch buffer. The position is cut to
// whole numbers, so 12.9 becomes 12.
bool uPointOutMovieGUI::getTouch(KxPoint* out) {
  const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
  if (!t) return false;
  *out = KxPoint{s32(t->mCurrent.x), s32(t->mCurrent.y)};
  return true;
}

// A hidden control takes no touch: the channel control of a one-channel
// kind stays in the layout, invisible.
bool uPointOutMovieGUI::isTouchOn(cGUIInstance* instance) const {
  KxPoint at;
  // getTouch must stand before the hit test, because it fills the point that the test reads. The
  // position comes from the touch buffer even when isTouched was satisfied by the pad.
  return instance && isVisibleInstance(instance) && getTouch(&at) && checkHitObject(instance, at);
}

bool uPointOutMovieGUI::isTouchOnControl() const {
  return isTouchOn(mChannel.mpInstance) || isTouchOn(mEntry[1].mpInstance) || isTouchOn(mEntry[0].mpInstance) ||
         isTouchOn(mEntry[2].mpInstance);
}

// ------------------------------------------------------------------ routines

void uPointOutMovieGUI::moveIn() {
  switch (mRno) {
    case 0:
      setPlay(true);
      playSequence(u32(SEQ_IN));
      setShown(true);
      mRno = 1;
      break;
    case 1:
      // Touches are polled only after the slide, since moveControl is the routine that reads them.
      if (isSequenceEnd()) mRoutine.set(this, &uPointOutMovieGUI::moveControl, 1);
      break;
    default: break;
  }
}

void uPointOutMovieGUI::moveOut() {
  switch (mRno) {
    case 0:
      playSequence(u32(SEQ_OUT));
      mRno = 1;
      break;
    case 1:
      if (!isSequenceEnd()) break;
      // Hidden only at the end of the closing sequence; hiding it in step 0 would take the slide
      // off the screen.
      setShown(false);
      mRoutine.clear();
      break;
    default: break;
  }
}

// Waits for a press. Step 1 clears mControl on each call, so a value other than CONTROL_NONE after
// the loop means a press found in this very call.
void uPointOutMovieGUI::moveControl() {
  switch (mRno) {
    case 0:
      playSequence(u32(SEQ_CONTROL));
      setShown(true);
      mHold = false;
      mRno = 1;
      break;
    case 1: {
      mControl = CONTROL_NONE;
      const sAppUnit* units = sAppUnit::get();
      const uPointOutMovie* owner = units ? units->getPointOutMovie().get() : nullptr;
      // Touches are ignored while the owner's cursor moves or mCourtRecord is set. A missing unit
      // system or owner does not block them.
      if (isTouched() && !(owner && owner->isCursorMove()) && !mCourtRecord) {
        struct Order {
          cGUIInstAnimation* instance;
          s32 control;
          void (uPointOutMovieGUI::*routine)();
        };
        const Order order[] = {
            {mChannel.mpInstance, CONTROL_CHANNEL, &uPointOutMovieGUI::moveChannel},
            {mEntry[1].mpInstance, CONTROL_PLAY, &uPointOutMovieGUI::movePlayPause},
            {mEntry[0].mpInstance, CONTROL_REWIND, &uPointOutMovieGUI::moveRewind},
            {mEntry[2].mpInstance, CONTROL_FORWARD, &uPointOutMovieGUI::moveForward},
        };
        // The list order is the priority: where two instances overlap, the first one hit wins and
        // the loop stops, so one touch starts one control. The channel is tested before the panel.
        for (const Order& o : order) {
          if (!isTouchOn(o.instance)) continue;
          mControl = o.control;
          o.instance->setSequenceId(SEQ_PRESS);
          mRoutine.set(this, o.routine, 1);
          break;
        }
      }
      // mRelease is cleared with the new press, so a releaseControl call made earlier cannot end
      // this one at once.
      if (mControl != CONTROL_NONE) {
        mHold = true;
        mRelease = false;
      }
      break;
    }
    default: break;
  }
}

// mHold falls without waiting for the finger to lift, unlike the other controls, but the routine
// still stays until the owner releases it.
void uPointOutMovieGUI::moveChannel() {
  switch (mRno) {
    case 0:
      if (mChannel.mpInstance->getSequenceId() == SEQ_IDLE) break;
      mChannel.mFrame = f32(mChannelFrame);
      mHold = false;  // the channel acts on the press
      mRno = 1;
      break;
    case 1:
      if (!mRelease) break;
      // Taken again because the owner may have changed mChannelFrame between the press and the
      // release.
      mChannel.mFrame = f32(mChannelFrame);
      mpDecideInst = mChannel.mpInstance;
      mRoutine.set(this, &uPointOutMovieGUI::moveDecide, 1);
      break;
    default: break;
  }
}

void uPointOutMovieGUI::movePlayPause() {
  cGUIInstAnimation* instance = mEntry[1].mpInstance;
  switch (mRno) {
    case 0:
      if (instance->getSequenceId() == SEQ_IDLE) break;
      updateIcons();
      mRno = 1;
      break;
    case 1:
      // Sliding off the control ends the hold just as lifting does. Nothing in this routine raises
      // mHold again, so sliding back on does not resume it.
      if (!isTouched() || !isTouchOn(instance)) mHold = false;
      if (!mRelease) break;
      // mPause may have changed since the press, so the icons are chosen again before the release
      // animation.
      updateIcons();
      mpDecideInst = instance;
      mRoutine.set(this, &uPointOutMovieGUI::moveDecide, 1);
      break;
    default: break;
  }
}

// Shared by rewind and forward. It has no steps: each call repeats the same test, and the hold and
// the release are separate, so the routine can outlast the finger until the owner answers.
void uPointOutMovieGUI::moveHeld(cGUIInstAnimation* instance) {
  if (!isTouched() || !isTouchOn(instance)) mHold = false;
  if (!mRelease) return;
  mpDecideInst = instance;
  mRoutine.set(this, &uPointOutMovieGUI::moveDecide, 1);
}

// Plays the release animation of the control in mpDecideInst, which the calling routine must set
// first.
void uPointOutMovieGUI::moveDecide() {
  switch (mRno) {
    case 0:
      if (mpDecideInst) mpDecideInst->setSequenceId(SEQ_RELEASE);
      mRno = 1;
      break;
    case 1:
      if (mpDecideInst && !mpDecideInst->isAnimationEnd()) break;
      // Both flags are cleared before polling resumes, so the next press starts from a clean
      // state.
      mHold = mRelease = false;
      if (mpDecideInst) mpDecideInst->setSequenceId(SEQ_REST);
      mRoutine.set(this, &uPointOutMovieGUI::moveControl, 1);
      break;
    default: break;
  }
}
