/*
 * Runs a puzzle box whose dials are numbered 0 to 3 as a state machine: mRoutine holds the current
 * update method and mRno the step inside it. The script starts it through execute() or open(), and
 * updateWait() is the hub that turns panel events and touch input into other routines, which come
 * back to it or end in updateEnd(). setup() makes the child units for model, camera, overlay and
 * sub panel, and the routines start plays on them and on two screen faders, then poll until these
 * are idle. mDialNo and mViewMode (0 the whole box, 1 a close-up) are shared by the routines and
 * choose the camera motion. Loading takes two calls: restore() fills the fields, then
 * restoreUnit() sets the child units and starts updateResume().
 */
#include "game/investigation/uPuzzleBox.h"

#include "engine/core/KxDebugReport.h"
#include "engine/core/sResource.h"
#include "engine/model/rCameraList.h"
#include "game/court/cSubPanelButton.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uPuzzleBox, uAppUnit, 0);
KX_DEFINE_ROUTINE_CTRL(uPuzzleBox);

namespace {

constexpr const char* kCameraList = "puzzle\\treasure_mobile_cam";
// Camera motions: 0 to the try view, 1 the opening, 2-4 from the close-up
// of dial k to dial k + 1, 5-8 from the whole box to the close-up of a dial.
constexpr u32 CAM_TRY = 0, CAM_OPEN = 1, CAM_DIAL_STEP = 2, CAM_ZOOM = 5;
// CHECK_KIND and HINT_SLOT are equal but not interchangeable: the first is looked up by
// getButton(), the second by getButtonAt().
constexpr s32 CHECK_KIND = 13;
constexpr s32 HINT_SLOT = 13;
constexpr s32 HINT_SEQUENCE = 10000;
// These are values of the sub panel controller's mState and mStateNext, either requested through
// requestPanel() or compared against.
constexpr s32 MENU_STATE = 24;
constexpr s32 STATE_COURT_RECORD = 5, STATE_BACKLOG = 16, STATE_PLAIN = 1;

void setSystemFlag(u32 bit, bool on) {
  if (sAppFlag* flags = sAppFlag::get()) on ? flags->onFlag(0, bit) : flags->offFlag(0, bit);
}

}  // namespace

// ---- the unit ----

void uPuzzleBox::create() {
  // The scenario flag and the sounds follow only once the unit is known to exist, so a failed
  // creation leaves neither behind.
  sAppUnit* units = sAppUnit::get();
  if (!units) return;
  units->createPuzzleBox();
  if (!units->isExistPuzzleBox()) return;
  if (sScenario* scenario = sScenario::get()) scenario->mSceFlag |= sScenario::SCE_FLAG_PUZZLE_BOX;
  if (sAppSound* sound = sAppSound::get()) sound->loadSe(SE_KIND);
}

// Undoes create() and also clears SYS_FLAG_BOX, which the correct, wrong, quit and opening paths
// leave set when they finish.
void uPuzzleBox::destroy() {
  if (sAppSound* sound = sAppSound::get()) sound->releaseSe(SE_KIND);
  if (sAppUnit* units = sAppUnit::get()) units->deletePuzzleBox();
  if (sScenario* scenario = sScenario::get()) scenario->mSceFlag &= ~u32(sScenario::SCE_FLAG_PUZZLE_BOX);
  setSystemFlag(SYS_FLAG_BOX, false);
}

// Each early return leaves the handles after it null. The other methods test a handle before using
// it, so a partly built box still runs through its steps.
void uPuzzleBox::setup() {
  uAppUnit::setup();
  const char* name = getDTI()->getName();
  sAppUnit* units = sAppUnit::get();

  auto* model = new uPuzzleBoxModel;
  // A unit that addUnit() refuses is still owned here and must be deleted; one that it takes is
  // ended through kill() instead.
  if (!units || !units->addUnit(model, sAppUnit::LINE_GUI_01, 0)) {
    delete model;
    debugReport(&gKxDebugChannel, "%s::setup() Can't created uPuzzleBoxModel unit.\n", name);
    return;
  }
  mpBox = model;
  model->setShown(false);

  sAppFade* fades = sAppFade::get();
  if (fades) {
    mpMasterFader = fades->mpMasterFader[APP_DISP_M].get();
    mpMasterFaderSub = fades->mpMasterFader[APP_DISP_S].get();
  }
  if (!mpMasterFader) {
    debugReport(&gKxDebugChannel, "%s::setup() mpMasterFader is nullptr.\n", name);
    return;
  }
  if (!mpMasterFaderSub) {
    debugReport(&gKxDebugChannel, "%s::setup() mpMasterFaderSub is nullptr.\n", name);
    return;
  }

  auto* camera = new uPuzzleBoxCamera;
  if (!units->addUnit(camera, sAppUnit::LINE_CAMERA, sAppUnit::MASK_PAUSE)) {
    delete camera;
    debugReport(&gKxDebugChannel, "%s::setup() uPuzzleBoxCamera for main is nullptr.\n", name);
    return;
  }
  sResource* resources = sResource::get();
  auto* list = resources ? kxCast<rCameraList>(resources->requestResource(&rCameraList::DTI, kCameraList,
                                                                          sResource::REQUEST_NOW))
                         : nullptr;
  if (list) {
    // mpCamera is set only when the list was loaded, so a null handle means "no camera" to
    // endWithoutCamera() and isCameraEnd().
    mpCamera = camera;
    camera->setCameraList(list);
    camera->setMotionStop(0);
    setCameraOnViewport();
  } else {
    // The list is data of the box's archive: without it the box has no
    // camera and its plays end at once, so the script goes on.
    nativeDebugPrintf(KX_DEBUG_ERROR, "%s::setup() Main rCameraList is nullptr.\n", name);
    camera->kill();
  }

  auto* overlay = new uPuzzleBoxMainGUI;
  // The panel is made only after the overlay was accepted, so there is never a sub panel without
  // an overlay at this point.
  if (units->addUnit(overlay, sAppUnit::LINE_GUI_00, 0)) {
    mpMainGUI = overlay;
    auto* panel = new uSubPanelPuzzleBoxGUI(controller(), model);
    if (units->addUnit(panel, sAppUnit::LINE_GUI_00, 0)) {
      mpSubPanel = panel;
      overlay->setDialNo(mDialNo);
      overlay->setShown(false);
    } else {
      delete panel;
    }
  } else {
    delete overlay;
  }
  // Gives back the reference obtained by requestResource() above; the camera has already been
  // handed the list.
  if (list) list->release();
}

void uPuzzleBox::kill() {
  // The viewport goes back to the default camera before the box's camera is killed, so it is not
  // left on a camera that is ending.
  if (sAppCamera* cameras = sAppCamera::get()) cameras->setViewportCamera(0, cameras->getDefaultCamera());
  setSystemFlag(SYS_FLAG_SHOWN, false);
  auto end = [](auto& ref) {
    if (cUnit* u = ref.get()) u->kill();
    ref = nullptr;
  };
  end(mpBox);
  end(mpCamera);
  end(mpMainGUI);
  end(mpSubPanel);
  uAppUnit::kill();
}

// ---- operations ----

void uPuzzleBox::execute() {
  // Clears the last result, so after execute() both mIsCorrect and mIsWrong stay false until
  // updateCheck() has judged the dials.
  mIsEnd = mIsCorrect = mIsWrong = false;
  // The first run only shows the box and ends by itself through updateIntro() and updateEnd().
  // With mIsIntroDone set there, the next execute() takes updateIn() and reaches the input wait.
  then(mIsIntroDone ? &uPuzzleBox::updateIn : &uPuzzleBox::updateFirstIn, 0);
}

// Unlike execute(), this leaves mIsCorrect and mIsWrong as the last check set them.
void uPuzzleBox::open() {
  mIsEnd = false;
  then(&uPuzzleBox::updateOpen, 0);
}

// The set-up has run by the first move: a box it left without a camera
// (its list missing from the archive) ends the scripted sequence at once.
bool uPuzzleBox::endWithoutCamera() {
  if (mpCamera) return false;
  mIsEnd = true;
  mRoutine.clear();
  return true;
}

// Once the sequence has ended, the script decides whether the player may act; until then, only a
// waiting routine allows it.
bool uPuzzleBox::isOperable() const {
  if (mIsEnd) {
    const sScenario* scenario = sScenario::get();
    return scenario && scenario->isScriptOperable();
  }
  return isWaitRoutine();
}

// The two waits count as not busy although a routine is set, because there the box is only waiting
// for the player. No routine at all is not busy either.
bool uPuzzleBox::isBusy() const {
  const Routine r = mRoutine.get();
  return r && r != &uPuzzleBox::updateWait && r != &uPuzzleBox::updateCutWait;
}

void uPuzzleBox::setDialNo(u32 n) {
  const s32 state = panelState();
  // Selecting the current dial again does nothing, and a request made while the panel is in
  // another state is dropped, not kept for later.
  if (n == mDialNo || (state != STATE_PLAY && state != STATE_PLAY_HINT)) return;
  mDialNo = n;
  then(&uPuzzleBox::updateDialSelect, 0);
}

// Needs consultation to be on and two wrong checks. updateCheck() stops the count at 2, so the
// equality keeps holding after further misses.
bool uPuzzleBox::isHint() const {
  const sScenario* scenario = sScenario::get();
  return scenario && scenario->mIsConsult && mMissCount == 2;
}

// ---- neighbours ----

uSubPanelCtrlGUI* uPuzzleBox::controller() const {
  return sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI);
}

void uPuzzleBox::requestPanel(s32 state) const {
  if (sAppUnit* units = sAppUnit::get()) units->setStateSubPanelCtrlGUI(state);
}

bool uPuzzleBox::isPanelBusy() const {
  sAppUnit* units = sAppUnit::get();
  return units && units->isBusySubPanelCtrlGUI();
}

s32 uPuzzleBox::panelState() const {
  // -1 stands for a missing controller.
  const uSubPanelCtrlGUI* ctrl = controller();
  return ctrl ? ctrl->mState : -1;
}

bool uPuzzleBox::isEvent(u32 bit) const {
  const uSubPanelCtrlGUI* ctrl = controller();
  // With a mask of several bits, one set bit is enough.
  return ctrl && (ctrl->mEventFlag[1] & bit);
}

// Looked up anew on each call, and null when the controller, its button bar or the button is
// missing.
cSubPanelButton* uPuzzleBox::checkButton() const {
  uSubPanelCtrlGUI* ctrl = controller();
  uSubPanelButtonGUI* bar = ctrl ? ctrl->getButtonGUI() : nullptr;
  return bar ? bar->getButton(CHECK_KIND) : nullptr;
}

// Only a button that is shown or ready is sent away; one in another phase keeps it, so a repeated
// call does not restart the disappearing.
void uPuzzleBox::hideCheckButton() const {
  cSubPanelButton* b = checkButton();
  if (b && (b->mProc == cSubPanelButton::PROC_SHOW || b->mProc == cSubPanelButton::PROC_READY))
    b->mProc = cSubPanelButton::PROC_DISAPPEAR;
}

// Fading out raises opaque black from 0 to 1. Fading in lowers the cover from 1 to 0 in the
// fader's present colour, so a cover put up in another colour does not jump to black first.
void uPuzzleBox::fade(uMasterFader* fader, bool out) const {
  if (!fader) return;
  if (out)
    fader->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, FADE_FRAMES);
  else
    fader->request(fader->getColor(), 1.0f, 0.0f, FADE_FRAMES);
}

// Both screens must have stopped. A missing fader counts as idle, so a step that waits here cannot
// hang on it.
bool uPuzzleBox::isFadersIdle() const {
  const uMasterFader* m = mpMasterFader.get();
  const uMasterFader* s = mpMasterFaderSub.get();
  return !(m && m->isRunning()) && !(s && s->isRunning());
}

// A missing camera counts as arrived, which pairs with playCamera() doing nothing without one.
bool uPuzzleBox::isCameraEnd() const {
  const uPuzzleBoxCamera* camera = mpCamera.get();
  return !camera || camera->isEnd();
}

// A missing model counts as idle, so the steps that wait for a turn or the lid still move on.
bool uPuzzleBox::isModelIdle() const {
  const uPuzzleBoxModel* model = mpBox.get();
  return !model || !model->isBusy();
}

void uPuzzleBox::playCamera(u32 motion, bool reverse, f32 speed) {
  uPuzzleBoxCamera* camera = mpCamera.get();
  if (!camera) return;
  if (reverse)
    camera->playReverse(motion, speed);
  else
    camera->play(motion, speed);
}

// Puts the camera straight to where mDialNo and mViewMode say it belongs, without playing a
// motion; used when a saved game resumes.
void uPuzzleBox::restCamera() {
  uPuzzleBoxCamera* camera = mpCamera.get();
  if (!camera) return;
  camera->setMotionStop(CAM_TRY);
  if (mViewMode == 0) return;
  // The start of motion 2 + k is the close-up of dial k, so dial 1 rests at the start of motion 3.
  // Dial 3 starts no step motion, so it rests at the end of motion 4, which arrives there.
  if (mDialNo < 3)
    camera->setMotionStop(CAM_DIAL_STEP + mDialNo);
  else
    camera->setMotionEnd(CAM_DIAL_STEP + 2);
}

void uPuzzleBox::setCameraOnViewport() const {
  if (sCamera* cameras = sCamera::get()) cameras->setViewportCamera(0, mpCamera.get());
}

void uPuzzleBox::showModel(bool on) const {
  if (uPuzzleBoxModel* model = mpBox.get()) model->setShown(on);
}

void uPuzzleBox::showOverlay(bool on) const {
  if (uPuzzleBoxMainGUI* overlay = mpMainGUI.get()) overlay->setShown(on);
}

void uPuzzleBox::showSubPanel(bool on) const {
  if (uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get()) panel->setShown(on);
}

// ---- the scripted phases ----

void uPuzzleBox::updateFirstIn() {
  uPuzzleBoxMainGUI* overlay = mpMainGUI.get();
  uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get();
  switch (mRno) {
    case 0:
      if (endWithoutCamera()) return;
      mIsInputWait = false;
      setSystemFlag(SYS_FLAG_BOX, true);
      showOverlay(false);
      if (overlay) overlay->setControlTouch(false);
      if (panel) {
        panel->start();
        panel->setShown(true);
        panel->setZoom(false);
        panel->setArrowTouch(true);
      }
      setSystemFlag(SYS_FLAG_SHOWN, true);
      showModel(true);
      if (uPuzzleBoxCamera* camera = mpCamera.get()) camera->setMotionStop(CAM_TRY);
      mViewMode = 0;
      requestPlayPanel();
      mRno = 1;
      break;
    default:
      // The intro waits until the panel requested in step 0 is in place.
      if (!isPanelBusy()) then(&uPuzzleBox::updateIntro);
      break;
  }
}

void uPuzzleBox::updateIntro() {
  if (mRno == 0) {
    // Only a main screen that is still covered is faded in; otherwise the next call finds the
    // faders idle and goes on.
    if (uMasterFader* m = mpMasterFader.get(); m && m->isCover()) fade(m, false);
    mRno = 1;
  } else if (isFadersIdle()) {
    mIsIntroDone = true;
    then(&uPuzzleBox::updateEnd);
  }
}

// Enters play after the intro, after a wrong check or after a consultation. The sub screen is
// covered while the panel is exchanged, then the camera goes back to the view the player had left.
void uPuzzleBox::updateIn() {
  uPuzzleBoxMainGUI* overlay = mpMainGUI.get();
  uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get();
  switch (mRno) {
    case 0:
      if (endWithoutCamera()) return;
      mIsInputWait = false;
      setSystemFlag(SYS_FLAG_BOX, true);
      showOverlay(false);
      if (panel) {
        panel->setArrowTouch(true);
        panel->setZoom(false);
      }
      fade(mpMasterFaderSub.get(), true);
      mRno = 1;
      break;
    case 1:
      // The draw view and the panel change wait for the fade requested in step 0, so the exchange
      // is not seen.
      if (!isFadersIdle()) break;
      if (uPuzzleBoxModel* model = mpBox.get()) model->setDrawView();
      requestPlayPanel();
      mRno = 2;
      break;
    case 2:
      if (isPanelBusy()) break;
      fade(mpMasterFaderSub.get(), false);
      mRno = 3;
      break;
    case 3:
      if (!isFadersIdle()) break;
      // A check leaves the camera at the far end of motion 0, so that motion is run backwards to
      // get to the whole box again.
      if (uPuzzleBoxCamera* camera = mpCamera.get(); camera && camera->isPlayingForward(CAM_TRY)) {
        playCamera(CAM_TRY, true);
        mViewMode = 0;
      }
      mRno = 4;
      break;
    case 4:
      if (!isCameraEnd()) break;
      // updateCheck() and updateQuit() set mViewMode to 0 on their way out, so the view to return
      // to comes from mViewModeBack, saved in updateWait(). With 0 the overlay is shown at once;
      // otherwise steps 5 and 6 zoom in first.
      if (mViewModeBack == 0) {
        if (overlay) {
          overlay->setShown(true);
          overlay->snap();
          overlay->showControls();
          overlay->setControlTouch(true);
        }
        mRno = 7;
      } else {
        mRno = 5;
      }
      break;
    case 5:
      if (panel) {
        panel->setShown(true);
        panel->showZoomButton();
      }
      // The motion is 5 plus the dial number, so dial 2 plays motion 7.
      if (mDialNo <= 3) playCamera(CAM_ZOOM + mDialNo, false);
      mViewMode = 1;
      mRno = 6;
      break;
    case 6:
      if (!isCameraEnd()) break;
      if (panel) panel->zoomInAnim();
      mRno = 7;
      break;
    default:
      mIsInputWait = true;
      setSystemFlag(SYS_FLAG_BOX, false);
      // Drops input collected during the entry, so that it does not act as the first move.
      if (panel) panel->resetInput();
      then(&uPuzzleBox::updateWait);
      break;
  }
}

// Rebuilds the scene from the restored fields without camera plays, then uncovers whichever
// screens are covered. Input opens only when both faders have stopped.
void uPuzzleBox::updateResume() {
  uPuzzleBoxMainGUI* overlay = mpMainGUI.get();
  uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get();
  switch (mRno) {
    case 0:
      setSystemFlag(SYS_FLAG_SHOWN, true);
      showModel(true);
      restCamera();
      if (panel) {
        panel->start();
        panel->setShown(true);
      }
      if (uPuzzleBoxModel* model = mpBox.get()) model->setDrawView();
      requestPlayPanel();
      // A close-up hides the overlay and offers the zoom button; the whole box shows the overlay
      // with its controls.
      if (mViewMode != 0) {
        if (overlay) {
          overlay->setControlTouch(false);
          overlay->snap();
          overlay->setShown(false);
          overlay->hideControls();
        }
        if (panel) {
          panel->setZoom(true);
          panel->showZoomButton();
        }
      } else {
        if (overlay) {
          overlay->setShown(true);
          overlay->setControlTouch(true);
          overlay->snap();
          overlay->showControls();
        }
        if (panel) panel->setZoom(false);
      }
      mRno = 1;
      break;
    case 1:
      if (uMasterFader* m = mpMasterFader.get(); m && m->isCover()) fade(m, false);
      if (uMasterFader* s = mpMasterFaderSub.get(); s && s->isCover()) fade(s, false);
      mRno = 2;
      break;
    default:
      if (!isFadersIdle()) break;
      mIsInputWait = true;
      setSystemFlag(SYS_FLAG_BOX, false);
      if (panel) panel->resetInput();
      then(&uPuzzleBox::updateWait);
      break;
  }
}

// ---- the input wait ----

void uPuzzleBox::updateWait() {
  uSubPanelCtrlGUI* ctrl = controller();
  if (!ctrl) return;
  const bool hint = isHint();
  // The panel is still changing state, so neither its events nor the touch input are read yet.
  if (ctrl->mState != ctrl->mStateNext) return;
  // The panel shows hints when it should not, or the reverse; updateHintPanel() exchanges it
  // before other input is looked at.
  if ((ctrl->mState == STATE_PLAY && hint) || (ctrl->mState == STATE_PLAY_HINT && !hint)) {
    then(&uPuzzleBox::updateHintPanel, 0);
    return;
  }
  // mIsHintShown makes the hint button's sequence start once, not on each pass through the wait.
  if (uSubPanelButtonGUI* bar = ctrl->getButtonGUI())
    if (cSubPanelButton* b = bar->getButtonAt(HINT_SLOT); b && !mIsHintShown && hint && b->getSequence() == 1) {
      b->setSequence(HINT_SEQUENCE);
      mIsHintShown = true;
    }

  Routine next = nullptr;
  // The order of the tests is the priority when several events are set together, with the check
  // first. mIsCheckRequest holds a check that updateDialSelect() saw during a dial change.
  if (isEvent(EVENT_CHECK) || mIsCheckRequest) {
    mIsCheckRequest = false;
    // Saved before updateCheck() zooms out, so that updateIn() can return to the close-up.
    mViewModeBack = mViewMode;
    next = &uPuzzleBox::updateCheck;
  } else if (isEvent(EVENT_CONSULT)) {
    mViewModeBack = mViewMode;
    next = &uPuzzleBox::updateQuit;
  } else if (isEvent(EVENT_COURT_RECORD)) {
    next = &uPuzzleBox::updateCourtRecord;
  } else if (isEvent(EVENT_BACKLOG)) {
    next = &uPuzzleBox::updateBacklog;
  } else if (isEvent(EVENT_CUT)) {
    next = &uPuzzleBox::updateCutIn;
  }
  if (next) {
    // Panel input is ignored below while mIsDecided is set, so the flag is cleared as the event is
    // taken.
    ctrl->mIsDecided = false;
    then(next);
    return;
  }
  const uPuzzleBoxMainGUI* overlay = mpMainGUI.get();
  // Touch input waits until the menu event and the decision are gone and the overlay has finished
  // moving.
  if (isEvent(EVENT_MENU) || ctrl->mIsDecided || (overlay && overlay->isBusy())) return;
  if (dispatchInput()) return;
  cSubPanelButton* b = checkButton();
  // Values 1 to 7 of mProc are left alone, so a button that is already in one of those phases is
  // not made to appear again on the next call.
  if (b && (b->mProc < 1 || b->mProc > 7) && (ctrl->mState == STATE_PLAY || ctrl->mState == STATE_PLAY_HINT) &&
      ctrl->mStateNext != MENU_STATE)
    b->mProc = cSubPanelButton::PROC_APPEAR;
}

// True means that the input was consumed, not that the routine changed: a previous-dial input on
// dial 0, or a pinch out in a close-up, returns true and leaves mRoutine as it was.
bool uPuzzleBox::dispatchInput() {
  uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get();
  if (!panel || !panel->hasInput()) return false;
  uPuzzleBoxModel* model = mpBox.get();
  switch (panel->mInputCode) {
    case uSubPanelPuzzleBoxGUI::INPUT_PREV:
    case uSubPanelPuzzleBoxGUI::INPUT_PREV_FLICK:
      prevDial();
      return true;
    case uSubPanelPuzzleBoxGUI::INPUT_NEXT:
    case uSubPanelPuzzleBoxGUI::INPUT_NEXT_FLICK:
      nextDial();
      return true;
    case uSubPanelPuzzleBoxGUI::INPUT_FORWARD:
    case uSubPanelPuzzleBoxGUI::INPUT_BACKWARD:
      // The turn is started before the routine changes, so updateTurn() has only to wait for the
      // model.
      if (model) {
        if (panel->mInputCode == uSubPanelPuzzleBoxGUI::INPUT_FORWARD)
          model->turnForward(s32(mDialNo), mTurnTime);
        else
          model->turnBackward(s32(mDialNo), mTurnTime);
      }
      then(&uPuzzleBox::updateTurn);
      return true;
    case uSubPanelPuzzleBoxGUI::INPUT_DRAG:
      if (model) model->beginDrag(s32(mDialNo));
      then(&uPuzzleBox::updateDrag);
      return true;
    case uSubPanelPuzzleBoxGUI::INPUT_PINCH_OUT:
      if (mViewMode == 0) then(&uPuzzleBox::updateZoomIn);
      return true;
    case uSubPanelPuzzleBoxGUI::INPUT_PINCH_IN:
      if (mViewMode == 1) then(&uPuzzleBox::updateZoomOut);
      return true;
    default:
      return false;
  }
}

// In a close-up the camera travels; in the whole view the overlay's marker moves and the camera
// stays.
void uPuzzleBox::prevDial() {
  if (mDialNo == 0) return;
  const u32 old = mDialNo--;
  if (mViewMode != 0) {
    // The step motion that led to the old dial is run backwards: from dial 2 to dial 1 this is
    // motion 3 reversed.
    playCamera(old + 1, true, mCameraSpeed);
    if (uPuzzleBoxMainGUI* overlay = mpMainGUI.get()) overlay->setDialNo(mDialNo);
  } else if (uPuzzleBoxMainGUI* overlay = mpMainGUI.get()) {
    overlay->moveDial(mDialNo);
  }
  if (uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get()) panel->onPrevDial();
  then(&uPuzzleBox::updateDialMove, 0);
}

void uPuzzleBox::nextDial() {
  // Dial 3 is the last, so there is no step beyond it.
  if (mDialNo > 2) return;
  const u32 old = mDialNo++;
  if (mViewMode != 0) {
    // Motion 2 + old leads from the old dial to the next, so going from dial 0 to dial 1 plays
    // motion 2.
    playCamera(old + 2, false, mCameraSpeed);
    if (uPuzzleBoxMainGUI* overlay = mpMainGUI.get()) overlay->setDialNo(mDialNo);
  } else if (uPuzzleBoxMainGUI* overlay = mpMainGUI.get()) {
    overlay->moveDial(mDialNo);
  }
  if (uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get()) panel->onNextDial();
  then(&uPuzzleBox::updateDialMove, 0);
}

void uPuzzleBox::updateDialMove() {
  uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get();
  if (mRno == 0) {
    hideCheckButton();
    if (panel) panel->setDialNo(mDialNo);
    mRno = 1;
    return;
  }
  if (!isCameraEnd() || !isModelIdle()) return;
  if (panel) panel->setDialNo(mDialNo);
  // The wait is set before dispatchInput() so that a new move chosen there replaces it; the other
  // way round, the wait would overwrite the move.
  then(&uPuzzleBox::updateWait);
  // A flick is good for one dial. Left in place, its code would be read by dispatchInput() below
  // and move again.
  if (panel && (panel->mInputCode == uSubPanelPuzzleBoxGUI::INPUT_PREV_FLICK ||
                panel->mInputCode == uSubPanelPuzzleBoxGUI::INPUT_NEXT_FLICK))
    panel->resetInput();
  // A held arrow keeps moving.
  dispatchInput();
}

void uPuzzleBox::updateTurn() {
  if (mRno == 0) {
    hideCheckButton();
    mRno = 1;
    return;
  }
  if (!isModelIdle()) return;
  // A held turn arrow turns the next notch.
  if (!dispatchInput()) then(&uPuzzleBox::updateWait);
}

// Follows the finger in step 1 until the input code changes. A previous or next input ends the
// drag and passes to the dial move; otherwise step 2 waits for the model to settle.
void uPuzzleBox::updateDrag() {
  uPuzzleBoxModel* model = mpBox.get();
  uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get();
  switch (mRno) {
    case 0:
      hideCheckButton();
      mRno = 1;
      break;
    case 1: {
      const u32 code = panel ? panel->mInputCode : 0;
      if (code == uSubPanelPuzzleBoxGUI::INPUT_PREV || code == uSubPanelPuzzleBoxGUI::INPUT_PREV_FLICK) {
        if (model) model->endDrag();
        prevDial();
      } else if (code == uSubPanelPuzzleBoxGUI::INPUT_NEXT || code == uSubPanelPuzzleBoxGUI::INPUT_NEXT_FLICK) {
        if (model) model->endDrag();
        nextDial();
      } else if (code == uSubPanelPuzzleBoxGUI::INPUT_DRAG) {
        // The angle follows the sideways drag only, with separate rates for the whole box (index
        // 0) and the close-up (index 1).
        if (model) model->setDragAngle(mDragRate[mViewMode ? 1 : 0] * panel->mDragDelta.x);
      } else {
        if (model) model->endDrag();
        mRno = 2;
      }
      break;
    }
    default:
      if (isModelIdle()) then(&uPuzzleBox::updateWait);
      break;
  }
}

void uPuzzleBox::updateZoomIn() {
  uPuzzleBoxMainGUI* overlay = mpMainGUI.get();
  uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get();
  switch (mRno) {
    case 0:
      if (overlay) overlay->hideControls();
      if (panel) {
        panel->setShown(true);
        panel->showZoomButton();
      }
      if (mDialNo <= 3) playCamera(CAM_ZOOM + mDialNo, false);
      // Set when the motion starts, not when it arrives, so mViewMode names the view being
      // travelled to.
      mViewMode = 1;
      hideCheckButton();
      mRno = 1;
      break;
    case 1:
      if (isCameraEnd()) mRno = 2;
      break;
    default:
      if (panel) panel->zoomInAnim();
      // The overlay itself goes only after the camera has arrived; its controls were already
      // hidden in step 0.
      showOverlay(false);
      then(&uPuzzleBox::updateWait);
      break;
  }
}

// Runs the zoom motion of the dial backwards and brings the overlay back only when the whole box
// is in view.
void uPuzzleBox::updateZoomOut() {
  uPuzzleBoxMainGUI* overlay = mpMainGUI.get();
  uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get();
  switch (mRno) {
    case 0:
      if (panel) panel->zoomOutAnim();
      if (mDialNo <= 3) playCamera(CAM_ZOOM + mDialNo, true);
      mViewMode = 0;
      hideCheckButton();
      mRno = 1;
      break;
    case 1:
      if (isCameraEnd()) mRno = 2;
      break;
    default:
      if (panel) panel->hideZoomButton();
      if (overlay) {
        overlay->setControlTouch(true);
        overlay->setShown(true);
        overlay->snap();
        overlay->showControls();
      }
      then(&uPuzzleBox::updateWait);
      break;
  }
}

void uPuzzleBox::updateDialSelect() {
  // A check event seen during the move is remembered here, because updateWait() is not running to
  // take it.
  if (isEvent(EVENT_CHECK)) mIsCheckRequest = true;
  uPuzzleBoxMainGUI* overlay = mpMainGUI.get();
  if (mRno == 0) {
    hideCheckButton();
    if (overlay) overlay->moveDial(mDialNo);
    if (uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get()) panel->setDialNo(mDialNo);
    mRno = 1;
  } else if (!overlay || !overlay->isBusy()) {
    then(&uPuzzleBox::updateWait);
  }
}

// ---- the check and its results ----

void uPuzzleBox::updateCheck() {
  uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get();
  uPuzzleBoxModel* model = mpBox.get();
  switch (mRno) {
    case 0:
      fade(mpMasterFaderSub.get(), true);
      if (uPuzzleBoxMainGUI* overlay = mpMainGUI.get()) overlay->hideControls();
      if (cSubPanelButton* b = checkButton()) b->mProc = cSubPanelButton::PROC_DISAPPEAR;
      // The steps are not in numeric order: from the whole box they run 0, 1, 4, 5, 6, and from a
      // close-up 0, 2, 3, 1, 4, 5, 6, so that motion 0 starts from the whole view.
      mRno = mViewMode != 0 ? 2 : 1;
      break;
    case 2:
      if (mDialNo <= 3) playCamera(CAM_ZOOM + mDialNo, true);
      mViewMode = 0;
      if (panel) panel->zoomOutAnim();
      mRno = 3;
      break;
    case 3:
      if (!isCameraEnd()) break;
      if (panel) panel->hideZoomButton();
      mRno = 1;
      break;
    case 1:
      if (!isFadersIdle()) break;
      playCamera(CAM_TRY, false);
      mViewMode = 0;
      mRno = 4;
      break;
    case 4:
      if (!isCameraEnd()) break;
      if (model) model->tryOpen();
      // Delays the sound after tryOpen() has started the model's movement.
      mTimer = 5.0f;
      mRno = 5;
      break;
    case 5:
      countDown();
      if (mTimer > 0.0f) break;
      if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, SE_TRY);
      mRno = 6;
      break;
    default: {
      if (!isModelIdle()) break;
      // Judged only when the model has come to rest. Without a model the answer counts as wrong.
      const bool correct = model && model->isCorrect();
      mIsCorrect = correct;
      mIsWrong = !correct;
      if (correct) {
        then(&uPuzzleBox::updateCorrect);
        if (sAppSound* sound = sAppSound::get()) sound->stopStream(0);
      } else {
        then(&uPuzzleBox::updateWrong);
        // Stops at 2, the value isHint() compares with and the highest that checkState() accepts:
        // the misses count 0, 1, 2, 2.
        mMissCount = mMissCount + 1 < 2 ? mMissCount + 1 : 2;
      }
      break;
    }
  }
}

void uPuzzleBox::updateCorrect() {
  // Step 0 only sets the timer; the countdown begins on the next call.
  if (mRno == 0) {
    mTimer = 30.0f;
    mRno = 1;
    return;
  }
  countDown();
  if (mTimer > 0.0f) return;
  if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, SE_CORRECT);
  setSystemFlag(SYS_FLAG_BOX, true);
  then(&uPuzzleBox::updateEnd);
}

void uPuzzleBox::updateWrong() {
  if (mRno == 0) {
    mTimer = 15.0f;
    mRno = 1;
    return;
  }
  countDown();
  if (mTimer > 0.0f) return;
  // updateIn() cleared this flag for the input wait, so it is set again before control goes back
  // to the script.
  setSystemFlag(SYS_FLAG_BOX, true);
  then(&uPuzzleBox::updateEnd);
}

// Leaves for a consultation. A close-up is zoomed out first, and mViewModeBack keeps it for the
// return.
void uPuzzleBox::updateQuit() {
  uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get();
  switch (mRno) {
    case 0:
      hideCheckButton();
      if (mViewMode == 0) {
        if (uPuzzleBoxMainGUI* overlay = mpMainGUI.get()) overlay->hideControls();
        mRno = 2;
      } else {
        if (panel) panel->zoomOutAnim();
        if (mDialNo <= 3) playCamera(CAM_ZOOM + mDialNo, true);
        mViewMode = 0;
        mRno = 1;
      }
      break;
    case 1:
      if (!isCameraEnd()) break;
      if (panel) panel->hideZoomButton();
      mRno = 2;
      break;
    default:
      setSystemFlag(SYS_FLAG_BOX, true);
      then(&uPuzzleBox::updateEnd);
      break;
  }
}

// Common way out of the intro, the check and the consultation: cover the sub screen, put the plain
// panel behind the cover, then report the end.
void uPuzzleBox::updateEnd() {
  switch (mRno) {
    case 0:
      // A fader that is already busy is left as it is, so a fade out started earlier is not begun
      // again.
      if (uMasterFader* s = mpMasterFaderSub.get(); s && !s->isBusy()) fade(s, true);
      mRno = 1;
      break;
    case 1:
      if (!isFadersIdle()) break;
      if (uPuzzleBoxModel* model = mpBox.get()) model->setDrawView();
      requestPanel(STATE_PLAIN);
      mRno = 2;
      break;
    default:
      if (isPanelBusy()) break;
      // mIsEnd is raised only after the panel has settled, and the cleared routine makes isBusy()
      // false together with it.
      mIsEnd = true;
      mRoutine.clear();
      break;
  }
}

// ---- visits away from the wait ----

void uPuzzleBox::updateHintPanel() {
  switch (mRno) {
    case 0:
      mIsInputWait = false;
      setSystemFlag(SYS_FLAG_BOX, true);
      fade(mpMasterFader.get(), true);
      mRno = 1;
      break;
    case 1:
      if (!isFadersIdle()) break;
      requestPlayPanel();
      mRno = 2;
      break;
    case 2:
      if (isPanelBusy()) break;
      fade(mpMasterFader.get(), false);
      mRno = 4;
      break;
    default:
      mIsInputWait = true;
      setSystemFlag(SYS_FLAG_BOX, false);
      if (uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get()) panel->resetInput();
      then(&uPuzzleBox::updateWait);
      break;
  }
}

void uPuzzleBox::updateCourtRecord() {
  switch (mRno) {
    case 0:
      requestPanel(STATE_COURT_RECORD);
      mRno = 1;
      break;
    case 1:
      // The arrival must be seen first. Right after the request the panel is still in its old
      // state, and the test for having left below would end the visit at once.
      if (panelState() == STATE_COURT_RECORD) mRno = 2;
      break;
    default:
      if (panelState() == STATE_COURT_RECORD) break;
      if (uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get()) panel->setDialNo(mDialNo);
      then(&uPuzzleBox::updateWait);
      break;
  }
}

void uPuzzleBox::updateBacklog() {
  uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get();
  switch (mRno) {
    case 0:
      requestPanel(STATE_BACKLOG);
      mRno = 1;
      break;
    case 1:
      if (panelState() != STATE_BACKLOG) break;
      // The box is hidden only once the backlog is up, so it does not vanish while the old panel
      // is still shown.
      showModel(false);
      showOverlay(false);
      if (panel) panel->setZoom(false);
      mRno = 2;
      break;
    default:
      if (panelState() == STATE_BACKLOG) break;
      showModel(true);
      showOverlay(true);
      showSubPanel(true);
      if (panel) {
        panel->setDialNo(mDialNo);
        if (mViewMode != 0) panel->zoomInAnim();
      }
      then(&uPuzzleBox::updateWait);
      break;
  }
}

void uPuzzleBox::updateCutIn() {
  if (mRno == 0) {
    showOverlay(false);
    if (uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get()) panel->setZoom(false);
    auto* cut = new uPuzzleBoxCutGUI;
    sAppUnit* units = sAppUnit::get();
    // If the cut unit cannot be added, mpCutGUI stays null and updateCutWait() goes straight back
    // to the play panel.
    if (units && units->addUnit(cut, sAppUnit::LINE_GUI_01, 0))
      mpCutGUI = cut;
    else
      delete cut;
    requestPanel(STATE_CUT);
    mRno = 1;
  } else if (panelState() == STATE_CUT) {
    then(&uPuzzleBox::updateCutWait);
  }
}

void uPuzzleBox::updateCutWait() {
  if (uPuzzleBoxCutGUI* cut = mpCutGUI.get()) {
    // While the cut is shown, nothing but its close event ends this wait.
    if (!isEvent(EVENT_CUT_CLOSE)) return;
    cut->kill();
    mpCutGUI = nullptr;
    if (mViewMode != 0)
      if (uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get()) panel->zoomInAnim();
  }
  requestPlayPanel();
  then(&uPuzzleBox::updateCutOut);
}

void uPuzzleBox::updateCutOut() {
  const s32 state = panelState();
  // Either play state will do, since consultation and the miss count decide whether the panel
  // carries hints.
  if (state != STATE_PLAY && state != STATE_PLAY_HINT) return;
  if (mViewMode == 0)
    if (uPuzzleBoxMainGUI* overlay = mpMainGUI.get()) {
      overlay->setShown(true);
      overlay->snap();
      overlay->showControls();
    }
  then(&uPuzzleBox::updateWait);
}

// ---- the opening ----

void uPuzzleBox::updateOpen() {
  switch (mRno) {
    case 0:
      if (endWithoutCamera()) return;
      playCamera(CAM_OPEN, false);
      mViewMode = 0;
      mRno = 1;
      break;
    case 1:
      if (!isCameraEnd()) break;
      // A pause between the arrival of the camera and the lid; a second one follows when the lid
      // has come to rest.
      mTimer = 15.0f;
      mRno = 2;
      break;
    case 2:
      countDown();
      if (mTimer > 0.0f) break;
      if (uPuzzleBoxModel* model = mpBox.get()) model->openLid();
      if (sAppSound* sound = sAppSound::get()) sound->playSe(SE_KIND, SE_LID);
      mRno = 3;
      break;
    case 3:
      if (!isModelIdle()) break;
      mTimer = 10.0f;
      mRno = 4;
      break;
    case 4:
      countDown();
      if (mTimer <= 0.0f) mRno = 5;
      break;
    default:
      // The opening ends here directly, without updateEnd(), so it neither covers the sub screen
      // nor requests another panel.
      mIsEnd = true;
      setSystemFlag(SYS_FLAG_BOX, true);
      mRoutine.clear();
      break;
  }
}

// ---- the save record ----

void uPuzzleBox::store(cSaveBlock& out) const {
  // Starts as zeros, which checkState() accepts as positions, so a record written without a model
  // can still be loaded.
  u8 positions[uPuzzleBoxModel::STORE_SIZE] = {};
  if (const uPuzzleBoxModel* model = mpBox.get())
    model->store(positions);
  else
    // A set-up that failed leaves no model; the positions are written as 0.
    nativeDebugPrintf(KX_DEBUG_ERROR, "%s::store() mpBox is nullptr.\n", getDTI()->getName());
  out.putBytes(OFS_DIAL_POS, positions, sizeof positions);
  out.putU32(OFS_DIAL_NO, mDialNo);
  out.putU32(OFS_MISS, mMissCount);
  out.putU32(OFS_VIEW, mViewMode);
  out.putU8(OFS_CORRECT, mIsCorrect);
  out.putU8(OFS_WRONG, mIsWrong);
  out.putU8(OFS_INTRO, mIsIntroDone);
}

// Tests the room and the ranges before anything is read into the fields. A position must be even
// and from 0 up to, but not including, POSITION_NUM: 4 can pass, 5 and -2 cannot.
bool uPuzzleBox::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  for (u32 i = 0; i < uPuzzleBoxModel::DIAL_NUM; ++i) {
    // Positions are 4 bytes each, so dial 2 is read 8 bytes after OFS_DIAL_POS.
    const s32 pos = in.getS32(OFS_DIAL_POS + 4 * i);
    if (pos < 0 || pos >= uPuzzleBoxModel::POSITION_NUM || (pos & 1)) return false;
  }
  return in.getU32(OFS_DIAL_NO) <= 3 && in.getU32(OFS_MISS) <= 2 && in.getU32(OFS_VIEW) <= 1;
}

bool uPuzzleBox::restore(const cSaveBlockView& in) {
  // A refused block leaves all the fields unchanged.
  if (!checkState(in)) return false;
  mIsCorrect = in.getU8(OFS_CORRECT) != 0;
  mIsWrong = in.getU8(OFS_WRONG) != 0;
  mDialNo = in.getU32(OFS_DIAL_NO);
  mMissCount = in.getU32(OFS_MISS);
  mIsIntroDone = in.getU8(OFS_INTRO) != 0;
  mViewMode = in.getU32(OFS_VIEW);
  // Allows restoreUnit() to do its work once more for this newly loaded state.
  mIsResumed = false;
  return true;
}

// Hands the loaded state to the child units. It returns true only when there is no model to
// restore; otherwise the first call does the work and later calls change nothing.
bool uPuzzleBox::restoreUnit(const cSaveBlockView& in) {
  uPuzzleBoxModel* model = mpBox.get();
  if (!model) return true;
  if (mIsResumed) return false;
  mIsResumed = true;
  const u8* positions = in.raw(uPuzzleBoxModel::STORE_SIZE);
  // The block is checked again before the model gets its positions. If it fails, only the
  // positions are left out and the resume still goes on.
  if (positions && checkState(in)) model->restore(positions + OFS_DIAL_POS);
  if (uPuzzleBoxMainGUI* overlay = mpMainGUI.get()) overlay->setDialNo(mDialNo);
  if (uSubPanelPuzzleBoxGUI* panel = mpSubPanel.get()) panel->setDialNo(mDialNo);
  setCameraOnViewport();
  // Only a first placement; restCamera(), called from updateResume(), moves on to the close-up if
  // one was saved.
  if (uPuzzleBoxCamera* camera = mpCamera.get()) camera->setMotionStop(CAM_TRY);
  mIsInputWait = false;
  then(&uPuzzleBox::updateResume, 0);
  return false;
}
