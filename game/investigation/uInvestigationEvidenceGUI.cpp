/*
 * Runs the controls around the evidence model: buttons, arrows, zoom, pan indicators and the
 * fingerprint scope. move calls the member function held in mState once per frame. open leads to
 * input through stateOpening, or directly in evidence mode; enterInput hands control to
 * processDigital, and touches lead on to stateTouchHold or stateDragTurn and back. The handlers
 * turn pad and touch input into calls on the controller, which holds the mode and the pan. setup
 * has to come before open, since it finds the layout instances that the rest plays sequences on.
 * Button looks also advance in draw, not only in move.
 */
#include "game/investigation/uInvestigationEvidenceGUI.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sGesture.h"
#include "engine/framework/sPad.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/nGUIUtility.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "engine/model/uRenderTexture.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sAppSound.h"
#include "game/framework/uFader.h"
#include "game/investigation/uInvestigationGUI.h"

KX_DEFINE_DTI(uInvestigationEvidenceGUI, uAppGUI, 0);

namespace {

using G = uInvestigationEvidenceGUI;
using Inv = uInvestigationGUI;

enum : u32 { PAD_ZOOM_IN = 2, PAD_END = 3, PAD_ZOOM_OUT = 4, PAD_MODE = 6, PAD_PAN = 7, PAD_UP = 10, PAD_RIGHT = 11,
             PAD_DOWN = 12, PAD_LEFT = 13, PAD_TOUCH = 14 };
constexpr u32 kDirBits = sPad::PAD_UP | sPad::PAD_RIGHT | sPad::PAD_DOWN | sPad::PAD_LEFT;
constexpr u32 kStickBits = sPad::STICK_UP | sPad::STICK_RIGHT | sPad::STICK_DOWN | sPad::STICK_LEFT;
// Full stick deflection moves the cursor this many pixels.
constexpr f32 kStickPixels = 34.0f, kStickFull = 32767.0f;
constexpr u32 kGuiViewport = 2;
constexpr f32 kPi = 3.14159265358979f;

const sAppPad::cPad* pad() { return sAppPad::getPlayerTable(); }
bool padOn(u32 button) { return pad() && pad()->isOn(button); }
bool padTrigger(u32 button) { return pad() && pad()->isTrigger(button); }
bool padRelease(u32 button) { return pad() && pad()->isRelease(button); }
const cTouchBuffer* touch() { return sAppTouch::getCurrentBuffer(); }
// Touch and the pad's PAD_TOUCH button count alike in held, pressed and released. The position
// still comes from the touch buffer, through touchPoint, which gives 0, 0 without a buffer.
bool held() {
  const cTouchBuffer* t = touch();
  return (t && t->mOn) || padOn(PAD_TOUCH);
}
bool pressed() {
  const cTouchBuffer* t = touch();
  return (t && t->mTrigger) || padTrigger(PAD_TOUCH);
}
bool released() {
  const cTouchBuffer* t = touch();
  return (t && t->mRelease) || padRelease(PAD_TOUCH);
}
KxPoint touchPoint() {
  const cTouchBuffer* t = touch();
  return t ? KxPoint{s32(t->mCurrent.x), s32(t->mCurrent.y)} : KxPoint{};
}
bool isMasterFaderBusy() {
  const sAppFade* fade = sAppFade::get();
  if (!fade) return false;
  for (const auto& ref : fade->mpMasterFader)
    if (const uMasterFader* f = ref.get(); f && f->isRunning()) return true;
  return false;
}
uSubPanelCtrlGUI* subPanel() {
  sAppUnit* units = sAppUnit::get();
  return units ? units->getSubPanelCtrlGUI().get() : nullptr;
}

s32 sequenceOf(const cGUIInstAnimation* i) { return i && i->getAnimationRoot() ? i->getSequenceId() : -1; }
// A missing instance counts as ended, so a state that waits for several animations does not hang
// when the layout lacks one of them.
bool ended(const cGUIInstAnimation* i) { return !i || i->isAnimationEnd(); }
void play(cGUIInstAnimation* i, s32 sequence) {
  if (!i) return;
  i->setSequenceId(sequence);
  i->jumpToFrame(true, 0.0f);
}
// Plays the look only when it is not the current one, so a held look keeps its frame.
void show(cGUIInstAnimation* i, s32 sequence) {
  if (sequenceOf(i) != sequence) play(i, sequence);
}
void setVisible(cGUIInstAnimation* i, bool on) {
  if (i) i->setVisible(on);
}
uFreeCamera* viewportCamera(u32 viewport) {
  sAppCamera* cameras = sAppCamera::get();
  const sCamera::Viewport* view = cameras ? cameras->getViewport(viewport) : nullptr;
  return view ? kxCast<uFreeCamera>(view->getCamera()) : nullptr;
}
// Has to run before std::clamp, which hands a NaN back unchanged: comparisons with NaN are false,
// so neither bound would take effect.
f32 finiteOr0(f32 v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

uInvestigationEvidenceGUI::uInvestigationEvidenceGUI(uInvestigationGUI* controller)
    : uAppGUI(LAYOUT), mpController(controller) {}

uInvestigationEvidenceGUI::~uInvestigationEvidenceGUI() {
  mInvEvi.release();
  releaseMessage(mpMsgRes);
  mRenderTexRef = nullptr;
}

void uInvestigationEvidenceGUI::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_F32>("mScrollW", this, &mScrollW);
  list->addField<KX_PROP_F32>("mScrollH", this, &mScrollH);
  list->addField<KX_PROP_F32>("mScrollWPos", this, &mScrollWPos);
  list->addField<KX_PROP_F32>("mScrollHPos", this, &mScrollHPos);
  list->addEvent("表示範囲計算", this, &G::onDisplayRange);
  list->addField<KX_PROP_F32>("mDispSize", this, &mDispSize);
  uAppGUI::registerProperties(list);
}

s32 uInvestigationEvidenceGUI::mode() const { return mpController ? mpController->mMode : Inv::MODE_NONE; }

// Reports the missing controller once per object. processDigital asks on each frame and would
// otherwise print each time.
bool uInvestigationEvidenceGUI::hasController(const char* operation) {
  if (mpController) return true;
  if (!mNoControllerReported)
    nativeDebugPrintf(KX_DEBUG_ERROR, "%s::%s() mpController is nullptr.\n", getDTI()->getName(), operation);
  mNoControllerReported = true;
  return false;
}

void uInvestigationEvidenceGUI::writeLabel(cGUIInstAnimation* instance, s32 objectEng, s32 objectJpn, s32 message) {
  if (!instance) return;
  cGUIObjMessage* label = getObject<cGUIObjMessage>(instance, isJapanese() ? objectJpn : objectEng);
  if (!label) return;
  const char* text = mpMsgRes ? mpMsgRes->getMessage(message) : nullptr;
  if (text)
    label->setMessage(text, u32(std::strlen(text)));
  else
    label->clearMessage();
}

void uInvestigationEvidenceGUI::setup() {
  setupPlay(true);
  setShown(false);
  // The table is loaded once, while the message file is released and requested anew, so a second
  // setup does not lose the reference to the earlier one.
  if (!mInvEvi.isLoaded()) mInvEvi.load();
  releaseMessage(mpMsgRes);
  mpMsgRes = requestMessage(isJapanese() ? MESSAGE_JPN : MESSAGE_ENG);

  mpFrameInst = findLayoutInstance<cGUIInstAnimation>(INST_FRAME);
  mpDragArea = mpFrameInst ? getObject<cGUIObject>(mpFrameInst, OBJ_DRAG_AREA) : nullptr;
  mpZoomInst = findLayoutInstance<cGUIInstAnimation>(INST_ZOOM);
  mpZoomKnob = mpZoomInst ? getObject<cGUIObj2D>(mpZoomInst, OBJ_ZOOM_KNOB) : nullptr;
  cGUIInstAnimation* spare = findLayoutInstance<cGUIInstAnimation>(INST_SPARE);
  mpResetBtn = findLayoutInstance<cGUIInstAnimation>(INST_RESET);
  for (u32 i = 0; i < 6; ++i) mpScrollInst[i] = findLayoutInstance<cGUIInstAnimation>(SCROLL_INST[i]);
  mpScrollKnobV = mpScrollInst[0] ? getObject<cGUIObj2D>(mpScrollInst[0], OBJ_KNOB_V) : nullptr;
  mpScrollKnobH = mpScrollInst[1] ? getObject<cGUIObj2D>(mpScrollInst[1], OBJ_KNOB_H) : nullptr;
  mpModeBtn = findLayoutInstance<cGUIInstAnimation>(INST_MODE);
  mpSubBtn = findLayoutInstance<cGUIInstAnimation>(INST_SUB);
  mpScopeView = findLayoutInstance<cGUIInstAnimation>(INST_SCOPE_VIEW);
  mpScopeTex = mpScopeView ? getObject<cGUIObject>(mpScopeView, OBJ_SCOPE_TEX) : nullptr;
  mpScopeInst = findLayoutInstance<cGUIInstAnimation>(INST_SCOPE);
  if (cGUIObject* gauge = mpScopeInst ? getObject<cGUIObject>(mpScopeInst, OBJ_GAUGE_ROOT) : nullptr)
    for (u32 i = 0; i < 8; ++i) mpGaugeObj[i] = getChildObj<cGUIObject>(gauge, GAUGE_OBJ[i]);
  for (u32 i = 0; i < ARROW_NUM; ++i) mpArrowInst[i] = findLayoutInstance<cGUIInstAnimation>(ARROW_INST[i]);
  mpFingerInst = findLayoutInstance<cGUIInstAnimation>(INST_FINGER);

  writeLabel(mpResetBtn, OBJ_RESET_LABEL_ENG, OBJ_RESET_LABEL_JPN, MSG_RESET);
  writeLabel(mpModeBtn, OBJ_MODE_LABEL_A_ENG, OBJ_MODE_LABEL_A_JPN, MSG_MODE_A);
  writeLabel(mpModeBtn, OBJ_MODE_LABEL_B_ENG, OBJ_MODE_LABEL_B_JPN, MSG_MODE_B);

  // These instances begin in the hidden look even though two of them are made visible below; open
  // brings them in by playing a sequence.
  for (cGUIInstAnimation* i : {mpFrameInst, mpZoomInst, spare}) play(i, SEQ_HIDDEN);
  setPriority(PRIORITY);
  setVisible(mpFrameInst, true);
  setVisible(mpZoomInst, true);
}

// Null means no controller, or a negative evidence number, which is tested before the cast to u32
// would turn it into a huge index. The zoom and scope code do nothing without a row.
const APP_PARAM_INV_EVI::PARAM* uInvestigationEvidenceGUI::evidenceRow() const {
  if (!mpController || mpController->mEvidenceNo < 0) return nullptr;
  return mInvEvi.row(u32(mpController->mEvidenceNo));
}

// The common way back to reading input. It also forgets the arrow and the pinch of the last touch,
// so the next touch starts as a plain drag.
void uInvestigationEvidenceGUI::enterInput() {
  mState = &G::processDigital;
  mSubState = SUB_DRAG;
  mArrow = -1;
}

// ---- open and close ----

void uInvestigationEvidenceGUI::open() {
  mIsModeSwitched = false;
  // Each mode gets to input differently. Fingerprint mode has its state set by openFingerprint,
  // and evidence mode enters input before open returns. Other modes leave mState alone and stay
  // busy until onInstanceEvent hears from the frame.
  const s32 m = mode();
  setShown(true);
  if (m == Inv::MODE_FINGERPRINT) {
    openFingerprint();
  } else {
    setVisible(mpZoomInst, true);
    if (mpZoomKnob) mpZoomKnob->setVisible(true);
    play(mpFrameInst, SEQ_APPEAR);
    play(mpZoomInst, SEQ_APPEAR);
    mBusy = true;
    if (m == Inv::MODE_EVIDENCE || (mpController && mpController->mIsPresent)) play(mpModeBtn, SEQ_HIDDEN);
    if (m == Inv::MODE_EVIDENCE) {
      play(mpResetBtn, SEQ_APPEAR_OFF);
      for (cGUIInstAnimation* a : mpArrowInst) play(a, SEQ_HIDDEN);
    }
  }
  const sAppCamera* cameras = sAppCamera::get();
  const f32 w = cameras ? f32(cameras->mGameWidth) : 0.0f, h = cameras ? f32(cameras->mGameHeight) : 0.0f;
  // The longer screen side is measured against LAYOUT_W and the shorter against LAYOUT_H, so a
  // 1280 by 720 screen and a 720 by 1280 one give the same home point.
  mScopeHome[0] = 957.0f * std::max(w, h) / Inv::LAYOUT_W;
  mScopeHome[1] = 244.0f * std::min(w, h) / Inv::LAYOUT_H;
  if (m != Inv::MODE_EVIDENCE) return;
  for (cGUIInstAnimation* i : {mpFrameInst, mpZoomInst, mpFingerInst}) setVisible(i, false);
  playSequence(FLOW_EVIDENCE);
  // The arrows pan by a twentieth of the mean range per frame: moveX 100 and moveY 60 give 80 *
  // 0.05 = 4, before the clamp to PAN_STEP_MIN and PAN_STEP_MAX.
  if (const APP_PARAM_INV_EVI::PARAM* row = evidenceRow())
    mPanStep = std::clamp((row->moveX + row->moveY) / 2.0f * 0.05f, PAN_STEP_MIN, PAN_STEP_MAX);
  // The evidence check opens without the opening state, so evidence 1's
  // reset button is hidden here.
  if (mpController && mpController->getEvidenceNo() == 1) {
    setVisible(mpResetBtn, false);
    play(mpResetBtn, SEQ_HIDDEN);
  } else {
    setVisible(mpResetBtn, true);
  }
  if (mpController) mpController->showEvidenceCursors();
  enterInput();
  mBusy = false;
}

// Ends the wait begun in open. Input is still held back, since stateOpening first waits until the
// controller is no longer busy.
void uInvestigationEvidenceGUI::onInstanceEvent(s32 instance, s32 sequence, s32 event) {
  if (instance != INST_FRAME || sequence != 4 || event != 0) return;
  if (mpController) mpController->showEvidenceCursors();
  mBusy = false;
  mState = &G::stateOpening;
}

// Settles the appearing looks into their rest looks and then starts input. In fingerprint mode it
// returns on each frame until the mode, reset and sub buttons have all finished their animations.
void uInvestigationEvidenceGUI::stateOpening() {
  if (mpController && mpController->isBusy()) return;
  if (mode() == Inv::MODE_FINGERPRINT) {
    show(mpFrameInst, mpController && mpController->mIsPointerMode ? SEQ_FRAME_POINTER : SEQ_FRAME_POWDER);
    if (!ended(mpModeBtn) || !ended(mpResetBtn) || !ended(mpSubBtn)) return;
    // Pairs of an opening look and the rest look that follows it. The opening looks are those that
    // applyOpeningLooks plays on the mode button.
    static constexpr s32 kRest[][2] = {{1000018, 1000009}, {1000019, 1000008}, {1000022, 1000014}, {1000023, 1000015}};
    const s32 look = sequenceOf(mpModeBtn);
    for (const auto& r : kRest)
      if (look == r[0]) play(mpModeBtn, r[1]);
    const s32 sub = sequenceOf(mpSubBtn);
    if (sub == SEQ_APPEAR) play(mpSubBtn, SEQ_IDLE);
    if (sub == SEQ_APPEAR_OFF) play(mpSubBtn, SEQ_INACTIVE);
    // The scope goes to its home once; while mScopePlaced stays set, a later opening keeps the
    // place it was moved to.
    if (!mScopePlaced) {
      moveScopeTo(SCOPE_HOME_X, SCOPE_HOME_Y, true);
      mScopePlaced = true;
    }
  } else {
    play(mpFrameInst, SEQ_IDLE);
    play(mpZoomInst, SEQ_IDLE);
    if (mpZoomKnob) mpZoomKnob->setPositionY(mZoom);
  }
  enterInput();
  mBusy = false;
  if (mpController && mpController->getEvidenceNo() == 1) {
    setVisible(mpResetBtn, false);
    play(mpResetBtn, SEQ_HIDDEN);
  } else {
    setVisible(mpResetBtn, true);
    const s32 s = sequenceOf(mpResetBtn);
    if (s == SEQ_APPEAR) play(mpResetBtn, SEQ_IDLE);
    if (s == SEQ_APPEAR_OFF) play(mpResetBtn, SEQ_INACTIVE);
  }
  for (cGUIInstAnimation* a : mpArrowInst)
    if (sequenceOf(a) == SEQ_APPEAR) play(a, SEQ_IDLE);
}

// A button closes from its rest look, and an inactive one by SEQ_CLOSE_OFF, so that its closing
// animation matches how it looked. A button in another look is left as it is. Evidence mode closes
// only the mode and reset buttons.
void uInvestigationEvidenceGUI::closeButtons() {
  switch (sequenceOf(mpModeBtn)) {
    case SEQ_MODE_POINTER: play(mpModeBtn, SEQ_MODE_POINTER_OUT); break;
    case SEQ_MODE_FLAG: play(mpModeBtn, SEQ_MODE_FLAG_OUT); break;
    case SEQ_MODE_POWDER: play(mpModeBtn, SEQ_MODE_POWDER_OUT); break;
    default: break;
  }
  if (mode() == Inv::MODE_EVIDENCE) {
    play(mpResetBtn, SEQ_CLOSE_OFF);
    return;
  }
  for (cGUIInstAnimation* b : {mpResetBtn, mpSubBtn}) {
    const s32 s = sequenceOf(b);
    if (s == SEQ_IDLE) play(b, SEQ_CLOSE);
    if (s == SEQ_INACTIVE) play(b, SEQ_CLOSE_OFF);
  }
}

// Without the panel there are no animations to wait for: the GUI closes at
// once, so that the script's wait for the close ends.
void uInvestigationEvidenceGUI::close() {
  // With mKeepCursors set this is a partial close: the frame, mpFingerInst and the scope view
  // stay, and the GUI remains shown. stateClosing reads the value again, so it has to stay the
  // same until the close is over.
  const bool keep = mpController && mpController->mKeepCursors;
  if (!mpFrameInst) {
    if (!keep) setShown(false);
    mBusy = false;
    mState = &G::stateClosed;
    return;
  }
  mBusy = true;
  const s32 m = mode();
  if (!keep) play(mpFrameInst, SEQ_CLOSE);
  if (m != Inv::MODE_FINGERPRINT) play(mpZoomInst, SEQ_CLOSE);
  if (m != Inv::MODE_EVIDENCE && !keep) {
    setVisible(mpFingerInst, false);
    killScopeView();
  }
  closeButtons();
  for (cGUIInstAnimation* a : mpArrowInst)
    if (sequenceOf(a) == SEQ_IDLE) play(a, SEQ_CLOSE);
  mState = &G::stateClosing;
}

void uInvestigationEvidenceGUI::stateClosing() {
  // Evidence mode does not wait here, because open made the frame and the zoom bar invisible in
  // that mode.
  if (mode() != Inv::MODE_EVIDENCE && !(ended(mpFrameInst) && ended(mpZoomInst))) return;
  if (!(mpController && mpController->mKeepCursors)) {
    play(mpFrameInst, SEQ_HIDDEN);
    play(mpZoomInst, SEQ_HIDDEN);
    for (cGUIInstAnimation* a : mpArrowInst) play(a, SEQ_HIDDEN);
    setShown(false);
  }
  mBusy = false;
  mState = &G::stateClosed;
}

bool uInvestigationEvidenceGUI::isInactive() const {
  return mState == &G::stateOpening || mState == &G::stateClosing || mState == &G::stateClosed;
}

// ---- input ----

void uInvestigationEvidenceGUI::processDigital() {
  // Done ahead of the early returns below, so that a release during a fade or a hold still ends
  // the scope drag and the next touch takes a new anchor.
  if (released()) mScopeDrag = false;
  const s32 m = mode();
  // Comes before the fader test, so the button looks follow the system flags even while a fade is
  // running.
  if (m == Inv::MODE_FINGERPRINT && runGates()) return;
  if (isMasterFaderBusy()) return;
  if (!hasController("processDigital")) return;
  Inv* inv = mpController;
  if (inv->mIsDecided) return;
  inv->updateCursorLook();
  if (!uSubPanelCtrlGUI::isInputEnable()) return;
  if (m != Inv::MODE_FINGERPRINT) {
    if (padOn(PAD_ZOOM_IN))
      setZoom(mZoom - 1.0f);
    else if (padOn(PAD_ZOOM_OUT))
      setZoom(mZoom + 1.0f);
  }
  const sPad* system = sPad::get();
  const u32 raw = system ? system->getPad().On : 0;
  const f32 stickX = system ? f32(system->getPad().Lx) : 0.0f, stickY = system ? f32(system->getPad().Ly) : 0.0f;
  if (m == Inv::MODE_FINGERPRINT) {
    if (inv->mIsPanelLock) return;
    const uSubPanelCtrlGUI* sub = subPanel();
    // One kind of input is handled per frame: the direction buttons win over the stick, the stick
    // over the mode button, and that over touch. mContinue blocks both turning and panning here,
    // but only panning in the other modes.
    if (raw & kDirBits) {
      if (!inv->mContinue) {
        if (padOn(PAD_PAN))
          moveEvidence();
        else
          turnByPad();
      }
    } else if (raw & kStickBits) {
      // With system flag 45 set, the stick moves the cursor in pointer mode only. Half deflection,
      // about 16384, gives 17 pixels per frame. Y is negated because the stick's up is positive
      // while screen y grows downwards.
      if (!sAppFlag::isSystemFlag(SYS_FLAG_MODE_BUTTON) || inv->mIsPointerMode)
        inv->moveCursor(stickX * kStickPixels / kStickFull, -stickY * kStickPixels / kStickFull);
    } else if (padTrigger(PAD_MODE) && !(sub && sub->isWaitingExamine())) {
      toggleSubMode();
    } else if (held()) {
      touchFingerprint();
    }
    return;
  }
  if (raw & kDirBits) {
    if (!padOn(PAD_PAN))
      turnByPad();
    else if (!inv->mContinue)
      moveEvidence();
  } else if (raw & kStickBits) {
    inv->moveCursor(stickX * kStickPixels / kStickFull, -stickY * kStickPixels / kStickFull);
  } else if (held()) {
    touchEvidence();
  } else if (padTrigger(PAD_END)) {
    if (!inv->mIsDecided) inv->endMode();
    // Evidence mode parks in stateIdle once it has been ended, so processDigital does not read
    // further input.
    if (m == Inv::MODE_EVIDENCE) mState = &G::stateIdle;
  }
}

void uInvestigationEvidenceGUI::turnByPad() {
  const sPad* system = sPad::get();
  const u32 raw = system ? system->getPad().On : 0;
  // Up wins over down and left over right when both are held. The step is PAD_TURN_DEGREES in
  // radians, scaled by the delta time, so the turning speed does not hang on the frame rate.
  const f32 x = (raw & sPad::PAD_UP) ? -1.0f : (raw & sPad::PAD_DOWN) ? 1.0f : 0.0f;
  const f32 y = (raw & sPad::PAD_LEFT) ? -1.0f : (raw & sPad::PAD_RIGHT) ? 1.0f : 0.0f;
  const f32 step = kPi / 180.0f * getDeltaTime() * PAD_TURN_DEGREES;
  if (mpController) mpController->rotateEvidence(x * step, y * step);
}

void uInvestigationEvidenceGUI::moveEvidence() {
  if (!hasController("moveEvidence")) return;
  // Left gives +1 and right -1, the same signs that runArrow uses and that drawEvidenceButtons
  // assumes in its limit tests.
  const f32 x = padOn(PAD_LEFT) ? 1.0f : padOn(PAD_RIGHT) ? -1.0f : 0.0f;
  const f32 y = padOn(PAD_UP) ? -1.0f : padOn(PAD_DOWN) ? 1.0f : 0.0f;
  mpController->panEvidence(x, y);
}

// Decides what a new press belongs to: the sub panel first, then an arrow, otherwise a drag. Only
// the frame of the press starts something, so a finger still down after a pinch turns nothing
// until it is lifted and pressed again.
void uInvestigationEvidenceGUI::touchEvidence() {
  const uSubPanelCtrlGUI* panelRead = subPanel();
  if (panelRead && panelRead->mIsTouchButton) return;
  if (uSubPanelCtrlGUI* panel = subPanel(); panel && panel->scanDecide()) return;
  if (!mpController || mpController->mIsDecided || !pressed()) return;
  for (bool& hover : mArrowHover) hover = false;
  const KxPoint at = touchPoint();
  for (u32 i = 0; i < ARROW_NUM; ++i) {
    cGUIInstAnimation* arrow = mpArrowInst[i];
    const s32 s = sequenceOf(arrow);
    // An arrow that is hidden, appearing or closing does not take the touch; the press then
    // becomes a drag.
    if ((s == SEQ_IDLE || s == SEQ_HELD) && hitOn(arrow, at)) {
      mArrow = s32(i);
      mArrowHover[i] = true;
      mSubState = SUB_ARROW;
      mState = &G::stateTouchHold;
      return;
    }
  }
  // The drag anchors where the finger came down.
  mDragX = f32(at.x);
  mDragY = f32(at.y);
  mNewTouch = false;
  ++mTouchSerial;
  mSubState = SUB_DRAG;
  mState = &G::stateTouchHold;
}

void uInvestigationEvidenceGUI::stateTouchHold() {
  const uSubPanelCtrlGUI* panelRead = subPanel();
  if (panelRead && panelRead->mIsTouchButton) {
    enterInput();
    return;
  }
  if (uSubPanelCtrlGUI* panel = subPanel(); panel && panel->scanDecide()) {
    enterInput();
    return;
  }
  // A second finger turns an arrow touch or a drag into a pinch. The start distance and the
  // present zoom are noted and the frame ends there, so the first pinchZoom step measures from
  // here and the zoom does not jump.
  if (mSubState != SUB_PINCH && sAppTouch::isPinching()) {
    mSubState = SUB_PINCH;
    mPinchDist = sAppTouch::getPinchDistance();
    mPinchRatio = (mZoom + ZOOM_MAX) / (2.0f * ZOOM_MAX);
    return;
  }
  switch (mSubState) {
    case SUB_ARROW: runArrow(); break;
    case SUB_PINCH:
      if (sAppTouch::isPinching())
        pinchZoom();
      else
        enterInput();
      break;
    default: runDrag(); break;
  }
}

void uInvestigationEvidenceGUI::runArrow() {
  const KxPoint at = touchPoint();
  // Letting go over the reset button resets the pose even though the touch began on an arrow.
  // enterInput then clears mArrow.
  if (released() || !held()) {
    if (mpController && hitOn(mpResetBtn, at)) mpController->resetEvidencePose();
    enterInput();
    return;
  }
  if (mArrow < 0 || !mpController) return;
  cGUIInstAnimation* arrow = mpArrowInst[mArrow];
  // Sliding off the arrow pauses the pan and sliding back resumes it, because mArrow stays chosen
  // until the release.
  mArrowHeld = arrow && hitOn(arrow, at);
  if (!mArrowHeld) return;
  static constexpr u32 kOrder[ARROW_NUM] = {ARROW_UP, ARROW_DOWN, ARROW_LEFT, ARROW_RIGHT};
  for (u32 i : kOrder) {
    if (u32(mArrow) != i) continue;
    const f32 x = i == ARROW_LEFT ? mPanStep : i == ARROW_RIGHT ? -mPanStep : 0.0f;
    const f32 y = i == ARROW_UP ? -mPanStep : i == ARROW_DOWN ? mPanStep : 0.0f;
    mpController->panEvidence(x, y);
    break;
  }
}

f32 uInvestigationEvidenceGUI::meanScreenSide() {
  const sAppCamera* cameras = sAppCamera::get();
  return cameras ? f32(cameras->mScreenWidth + cameras->mScreenHeight) / 2.0f : 0.0f;
}

// touchFingerprint uses this state and not stateTouchHold, so a second finger during a fingerprint
// drag does not start a pinch zoom.
void uInvestigationEvidenceGUI::stateDragTurn() { runDrag(); }

void uInvestigationEvidenceGUI::runDrag() {
  const s32 m = mode();
  const cTouchBuffer* t = touch();
  if (held()) {
    f32 x = mDragX, y = mDragY;
    if (t && t->mOn) {
      x = t->mCurrent.x;
      y = t->mCurrent.y;
      // Taking the anchor at the new position makes the distance below 0, so a new touch does not
      // turn the evidence by the gap between two fingers or two touches.
      if (t->mTrigger || mNewTouch) {
        // A new touch takes a fresh anchor.
        mDragX = x;
        mDragY = y;
        mNewTouch = false;
        ++mTouchSerial;
      }
    }
    f32 dx = x - mDragX, dy = y - mDragY;
    // The anchor stays put for moves of up to one pixel, so a slow drag adds up until it passes
    // that distance and is not lost.
    if (std::sqrt(dx * dx + dy * dy) <= 1.0f) return;
    mDragX = x;
    mDragY = y;
    if (m == Inv::MODE_FINGERPRINT) dx *= 0.666f, dy *= 0.666f;
    const f32 side = meanScreenSide();
    // No screen size yet: nothing to scale the turn by.
    if (!(side > 0.0f) || !mpController) return;
    if (m == Inv::MODE_FINGERPRINT && mpController->mContinue) return;
    // A drag as long as the mean screen side makes a full turn. At 1280 by 720 the mean is 1000,
    // so 100 pixels turn by 36 degrees, and by about 24 in fingerprint mode after the 0.666 above.
    // A sideways drag turns about y and a vertical one about x.
    const f32 k = 360.0f / side * kPi / 180.0f;
    mpController->rotateEvidence(dy * k, dx * k);
    return;
  }
  // Has to come before the tap handling: ending the mode below sets mState to stateIdle, which
  // enterInput would otherwise overwrite.
  enterInput();
  if (!mpController) return;
  const KxPoint at = touchPoint();
  if (m == Inv::MODE_EVIDENCE && hitOn(mpResetBtn, at)) {
    mpController->resetEvidencePose();
    return;
  }
  // Only a tap without a direction goes on to move the cursor; a swipe or the end of a longer drag
  // stops here.
  if (!t || !t->mTap || t->mUp || t->mDown || t->mLeft || t->mRight) return;
  const KxPoint goal = nGUI::toViewportPosition(at, kGuiViewport, 0);
  if (m != Inv::MODE_FINGERPRINT) {
    // A tap on the cursor itself ends the mode, and a tap elsewhere sends the cursor there.
    const uInvestigationPointGUI* cursor = mpController->mpCursor.get();
    if (cursor && cursor->isTouchOnCursor()) {
      mpController->endMode();
      mState = &G::stateIdle;
    } else {
      mpController->glideCursorTo(f32(goal.x), f32(goal.y), true);
    }
    return;
  }
  // In fingerprint mode only taps inside the drag area count, so a tap on the surrounding controls
  // does not send the cursor under them.
  if (!mpDragArea || !checkHitInstanceObject(mpFrameInst, mpDragArea, at)) return;
  // Set before the glide starts: 1 outside pointer mode, 0 in it.
  mpController->mIsDustAtGoal = mpController->mIsPointerMode ? 0 : 1;
  mpController->glideCursorTo(f32(goal.x), f32(goal.y), true);
}

void uInvestigationEvidenceGUI::pinchZoom() {
  sGesture* gesture = sGesture::get();
  if (!gesture || gesture->getTouchNum() < 2) return;
  const sAppCamera* cameras = sAppCamera::get();
  const f32 sides = cameras ? f32(cameras->mScreenWidth + cameras->mScreenHeight) : 0.0f;
  // No screen size yet: no zoom.
  if (!(sides > 0.0f)) return;
  const f32 d = sAppTouch::getPinchDistance();
  // Spreading the fingers lowers the ratio, which means zooming in. With sides adding up to 2000,
  // 100 pixels further apart change it by 100 / -1000 * 2 = -0.2, a fifth of the whole zoom range.
  // The clamp keeps the running ratio from building up past either end.
  mPinchRatio = std::clamp(mPinchRatio + (d - mPinchDist) / (sides * -0.5f) * 2.0f, 0.0f, 1.0f);
  mPinchDist = d;
  setZoom(mPinchRatio * 2.0f * ZOOM_MAX - ZOOM_MAX);
}

// ---- zoom ----

// A number outside the table leaves the zoom and the pan alone.
void uInvestigationEvidenceGUI::setZoom(f32 value) {
  // The one place that moves the cameras for a zoom. It does nothing once the controller has
  // decided, so pad and pinch input cannot shift the view from then on.
  if (!mpController || mpController->mIsDecided) return;
  const APP_PARAM_INV_EVI::PARAM* row = evidenceRow();
  if (!row) return;
  const f32 v = std::clamp(finiteOr0(value), -ZOOM_MAX, ZOOM_MAX);
  if (mpZoomKnob) mpZoomKnob->setPositionY(v);
  mZoom = v;
  // Zoom 0 is the row's start distance and each end is scaleZ away from it. With startCamZ 300 and
  // scaleZ 100, -ZOOM_MAX puts the camera at 200 and +ZOOM_MAX at 400.
  const f32 distance = row->startCamZ + row->scaleZ * v / ZOOM_MAX;
  for (u32 viewport : {0u, 1u})
    if (uFreeCamera* camera = viewportCamera(viewport)) {
      camera->mCameraPos.x = 0.0f;
      camera->mCameraPos.z = distance;
    }
  // The pan range depends on mZoom through getPanLimits, so this pan of zero has to follow the
  // assignment of mZoom above.
  mpController->panEvidence(0.0f, 0.0f);
}

// A scale of 0 gives no distance change to read back: the zoom is 0.
void uInvestigationEvidenceGUI::syncZoom() {
  const APP_PARAM_INV_EVI::PARAM* row = evidenceRow();
  const uFreeCamera* camera = viewportCamera(0);
  if (!row || !camera) return;
  // The reverse of setZoom: with startCamZ 300 and scaleZ 100, a camera at 250 gives -0.5 *
  // ZOOM_MAX. This serves when the camera was moved by something other than setZoom.
  const f32 v = row->scaleZ != 0.0f ? (camera->mCameraPos.z - row->startCamZ) / row->scaleZ * ZOOM_MAX : 0.0f;
  mZoom = std::clamp(finiteOr0(v), -ZOOM_MAX, ZOOM_MAX);
  if (mpZoomKnob) mpZoomKnob->setPositionY(mZoom);
}

void uInvestigationEvidenceGUI::resetZoom() {
  // Zoom and knob are set directly first, because setZoom returns early without a controller or a
  // table row, or once decided.
  mZoom = 0.0f;
  if (mpZoomKnob) mpZoomKnob->setPositionY(0.0f);
  setZoom(0.0f);
}

// The first value is 0 at or beyond the start distance and rises to 1 at -ZOOM_MAX. The second
// keeps its sign and runs from 1 at -ZOOM_MAX to -1 at +ZOOM_MAX.
void uInvestigationEvidenceGUI::getZoomRatio(f32* out) const {
  out[0] = mZoom >= 0.0f ? 0.0f : mZoom / -ZOOM_MAX;
  out[1] = mZoom / -ZOOM_MAX;
}

void uInvestigationEvidenceGUI::getPanLimits(f32* out) const {
  f32 ratio[2];
  getZoomRatio(ratio);
  // Both axes use the first ratio, so the evidence can be panned only while zoomed in: at half of
  // -ZOOM_MAX the limits are half of mPanLimit, and at zoom 0 they are 0.
  out[0] = mpController ? mpController->mPanLimit[0] * ratio[0] : 0.0f;
  out[1] = mpController ? mpController->mPanLimit[1] * ratio[0] : 0.0f;
}

// ---- the pan indicators ----

// A zero limit gives its knob position 0.
void uInvestigationEvidenceGUI::updateScroll() {
  // Hidden first on each frame, so that each early return below leaves the indicators hidden. They
  // come back only when there is some range to pan in.
  for (cGUIInstAnimation* i : mpScrollInst) setVisible(i, false);
  if (mode() == Inv::MODE_FINGERPRINT) return;
  if (mState == &G::stateOpening || mState == &G::stateClosing || !mpController || mpController->mIsDecided) return;
  f32 limit[2];
  getPanLimits(limit);
  const f32 lx = limit[0], ly = limit[1];
  if (lx != 0.0f || ly != 0.0f) {
    for (cGUIInstAnimation* i : mpScrollInst) setVisible(i, true);
    f32 pan[2];
    mpController->getPanOffset(pan);
    const f32 tx = -pan[0], ty = -pan[1];
    // Runs from 0 towards 10 as the limit grows. A limit equal to SCROLL_H_SIDE gives (1 - 0.5) *
    // 10 = 5. The test on the sum keeps the division away from 0.
    mScrollH = ly + SCROLL_H_SIDE > 0.0f ? std::max(0.0f, (1.0f - SCROLL_H_SIDE / (ly + SCROLL_H_SIDE)) * 10.0f) : 0.0f;
    mScrollW = lx + SCROLL_W_SIDE > 0.0f ? std::max(0.0f, (1.0f - SCROLL_W_SIDE / (lx + SCROLL_W_SIDE)) * 10.0f) : 0.0f;
    // The knob's travel shrinks with the same length value: at mScrollW 5 and the pan at its
    // limit, the knob stands at half of SCROLL_W_TRAVEL. The sign is added afterwards, because the
    // magnitude uses fabs.
    mScrollWPos = tx == 0.0f || lx == 0.0f ? 0.0f : mScrollW / 10.0f * std::fabs(tx) / lx * SCROLL_W_TRAVEL;
    if (tx < 0.0f) mScrollWPos = -mScrollWPos;
    mScrollHPos = ty == 0.0f || ly == 0.0f ? 0.0f : mScrollH / 10.0f * std::fabs(ty) / ly * SCROLL_H_TRAVEL;
    if (ty > 0.0f) mScrollHPos = -mScrollHPos;
    if (mpScrollKnobH) mpScrollKnobH->setPositionX(mScrollWPos);
    if (mpScrollKnobV) mpScrollKnobV->setPositionY(mScrollHPos);
  }
  for (cGUIInstAnimation* i : mpScrollInst) show(i, SEQ_IDLE);
}

void uInvestigationEvidenceGUI::move() {
  // The state runs before uAppGUI::move and the indicators after it, so updateScroll sees the zoom
  // and pan that this frame's input produced.
  if (mState) (this->*mState)();
  uAppGUI::move();
  updateScroll();
  if (!sAppFlag::isSystemFlag(SYS_FLAG_MODE_BUTTON) || !mpModeBtn) return;
  const s32 s = sequenceOf(mpModeBtn);
  // While system flag 45 is set, a hidden mode button is brought in here whichever state is
  // running, and goes on to SEQ_MODE_FLAG_ON when its appearing ends.
  if (s == SEQ_HIDDEN)
    play(mpModeBtn, SEQ_MODE_FLAG_APPEAR);
  else if (s == SEQ_MODE_FLAG_APPEAR && ended(mpModeBtn))
    play(mpModeBtn, SEQ_MODE_FLAG_ON);
}

// ---- button looks ----

void uInvestigationEvidenceGUI::draw(cDraw* draw) {
  if (mode() == Inv::MODE_EVIDENCE) {
    uAppGUI::draw(draw);
    drawEvidenceButtons();
    return;
  }
  // The scope's picture is drawn by its owner, before the panel shows it.
  if (uRenderTexture* scope = mRenderTexRef.get(); scope && mode() == Inv::MODE_FINGERPRINT)
    scope->drawIconRender(draw);
  // mScrollW and mScrollH serve as animation frames for the knob parts. They have to be set before
  // uAppGUI::draw to show in the same picture. mScrollW belongs to the knob that moves along x,
  // mScrollH to the one that moves along y.
  for (auto [knob, length] : {std::pair{mpScrollKnobH, mScrollW}, std::pair{mpScrollKnobV, mScrollH}}) {
    if (!kxCast<cGUIObjChildAnimationRoot>(knob)) continue;
    for (s32 part : KNOB_PART)
      if (cGUIObject* o = getChildObj<cGUIObject>(knob, part)) o->setFrame(true, length);
  }
  uAppGUI::draw(draw);
  drawOtherButtons();
}

void uInvestigationEvidenceGUI::drawEvidenceButtons() {
  if (mState == &G::stateClosed || !mpController) return;
  const KxPoint at = touchPoint();
  const s32 r = sequenceOf(mpResetBtn);
  if ((r == SEQ_APPEAR || r == SEQ_APPEAR_OFF) && ended(mpResetBtn)) {
    play(mpResetBtn, SEQ_IDLE);
  } else if ((r == SEQ_CLOSE || r == SEQ_CLOSE_OFF) && ended(mpResetBtn)) {
    // A closing reset button ends up hidden. The pressed looks are chosen further down by where
    // the touch is in this frame, and show keeps a look that has not changed from restarting.
    play(mpResetBtn, SEQ_HIDDEN);
  } else if (r == SEQ_IDLE || r == SEQ_HELD || r == SEQ_DECIDED) {
    if (!hitOn(mpResetBtn, at))
      show(mpResetBtn, SEQ_IDLE);
    else if (released())
      show(mpResetBtn, SEQ_DECIDED);
    else if (held())
      show(mpResetBtn, SEQ_HELD);
    else
      show(mpResetBtn, SEQ_IDLE);
  }
  f32 limit[2], pos[2];
  getPanLimits(limit);
  mpController->getPanOffset(pos);
  // The margin of 0.001 absorbs rounding in the pan. At zoom 0 the limits and the pan are 0, so
  // all four tests hold and the four arrows close.
  const bool atLimit[ARROW_NUM] = {
      pos[0] >= limit[0] - 0.001f,     // left
      pos[1] <= -(limit[1] - 0.001f),  // up
      pos[0] <= -(limit[0] - 0.001f),  // right
      pos[1] >= limit[1] - 0.001f,     // down
  };
  // An arrow looks held only if the touch began on it: a drag that passes over an arrow leaves it
  // idle.
  const bool arrowTouch = mState == &G::stateTouchHold && mSubState == SUB_ARROW && held();
  for (u32 i = 0; i < ARROW_NUM; ++i) {
    cGUIInstAnimation* arrow = mpArrowInst[i];
    const s32 s = sequenceOf(arrow);
    // Each arrow goes round idle, close, hidden, appear and back to idle. The limit is tested in
    // the rest and hidden looks only, so an animation under way finishes before the arrow turns
    // round.
    if (atLimit[i] && (s == SEQ_IDLE || s == SEQ_HELD))
      play(arrow, SEQ_CLOSE);
    else if (!atLimit[i] && s == SEQ_HIDDEN)
      play(arrow, SEQ_APPEAR);
    else if (s == SEQ_APPEAR && ended(arrow))
      play(arrow, SEQ_IDLE);
    else if (s == SEQ_CLOSE && ended(arrow))
      play(arrow, SEQ_HIDDEN);
    else if (s == SEQ_IDLE || s == SEQ_HELD)
      show(arrow, arrowTouch && mArrow == s32(i) && hitOn(arrow, at) ? SEQ_HELD : SEQ_IDLE);
  }
}

void uInvestigationEvidenceGUI::drawOtherButtons() {
  const s32 r = sequenceOf(mpResetBtn);
  if (r == SEQ_DECIDED && ended(mpResetBtn)) play(mpResetBtn, SEQ_IDLE);
  // touchFingerprint sets the hover flag on each frame the finger is on the button, so a held look
  // without it means the finger has left or let go.
  if (r == SEQ_HELD && ended(mpResetBtn) && !mResetHover) play(mpResetBtn, SEQ_DECIDED);
  const s32 s = sequenceOf(mpSubBtn);
  if (s == SEQ_DECIDED && ended(mpSubBtn)) play(mpSubBtn, SEQ_CLOSE);
  if (s == SEQ_HELD && ended(mpSubBtn) && !mSubHover) {
    play(mpSubBtn, SEQ_DECIDED);
    // Set when the sub button is let go, not when it is pressed. close then leaves the frame and
    // the scope view in place.
    if (mpController) mpController->mKeepCursors = 1;
  }
  for (u32 i = 0; i < ARROW_NUM; ++i) {
    cGUIInstAnimation* arrow = mpArrowInst[i];
    const s32 a = sequenceOf(arrow);
    if (!ended(arrow)) continue;
    if (a == SEQ_HELD && !mArrowHover[i]) play(arrow, SEQ_IDLE);
    if (a == SEQ_APPEAR) play(arrow, SEQ_IDLE);
    if (a == SEQ_CLOSE) play(arrow, SEQ_HIDDEN);
  }
  setVisible(mpScopeInst, true);
  for (cGUIObject* o : mpGaugeObj)
    if (o) o->setFrame(true, mGauge);
  // The hover flags last one frame. They are cleared last, after the tests above have read them,
  // and touchFingerprint sets them again during the next move.
  for (bool& hover : mArrowHover) hover = false;
  mResetHover = mSubHover = false;
}

// ---- the save record ----

void uInvestigationEvidenceGUI::saveState(cSaveBlock& out) const {
  out.putF32(SAVE_ZOOM, mZoom);
  f32 pan[2] = {};
  if (mpController) mpController->getPanOffset(pan);
  out.putF32(SAVE_PAN, pan[0]);
  out.putF32(SAVE_PAN + 4, pan[1]);
}

void uInvestigationEvidenceGUI::restoreState(const cSaveBlockView& in) {
  // A value that is not finite becomes 0 and the rest is held to the zoom range. Only the number
  // is restored here; stateOpening later places the knob from it.
  mZoom = std::clamp(finiteOr0(in.getF32(SAVE_ZOOM)), -ZOOM_MAX, ZOOM_MAX);
  if (!mpController) return;
  mpController->mPanOffset.x = finiteOr0(in.getF32(SAVE_PAN));
  mpController->mPanOffset.y = finiteOr0(in.getF32(SAVE_PAN + 4));
}

// ---- the fingerprint controls ----

namespace {

bool sce01Flag(u32 no) {
  const sAppFlag* flags = sAppFlag::get();
  return flags && flags->isFlag(G::SCE01_FLAG_TYPE, no);
}

// The mode button's turns between its rest looks: from, to (0 takes the
// branch by system flag 45) and the panel's look that goes with it (0 none).
struct Turn {
  s32 from, to, frame;
};
constexpr Turn kTurns[] = {
    {1000012, 1000020, G::SEQ_FRAME_TO_POINTER}, {1000013, 0, G::SEQ_FRAME_TO_POWDER},
    {1000017, 0, G::SEQ_FRAME_TO_POWDER},        {1000020, 1000019, 0},
    {1000019, 1000008, 0},                       {1000021, 1000018, 0},
    {1000018, 1000009, 0},                       {1000025, 1000022, 0},
    {1000022, 1000014, 0},                       {1000024, 1000023, 0},
    {1000023, 1000016, 0},
};

}  // namespace

void uInvestigationEvidenceGUI::openFingerprint() {
  // A screen fader that still covers the picture fully, with a value of 1 or more, is asked to
  // clear so that the panel can be seen.
  if (const sAppFade* fade = sAppFade::get())
    if (uScrnFader* fader = fade->mpScrnFader[0].get(); fader && fader->mValue.x >= 1.0f)
      fader->request(KxColor(), 1.0f, 0.0f, 0.0f);
  setShown(true);
  playSequence(FLOW_FINGERPRINT);
  const bool pointer = mpController && mpController->mIsPointerMode;
  setVisible(mpFrameInst, true);
  play(mpFrameInst, pointer ? s32(SEQ_FRAME_POINTER) : s32(SEQ_APPEAR_OFF));
  // The scope view survives a close that kept the cursors, so it is built only when there is none
  // left.
  if (!mRenderTexRef.get()) createScopeView();
  setVisible(mpZoomInst, false);
  if (mpZoomKnob) mpZoomKnob->setVisible(false);
  applyOpeningLooks();
  mArrowsDisabled = false;
  // With all four edge marks cleared, runGates acts on the first input frame whichever way the
  // flags stand, and brings the buttons into line with them.
  mGateFlag44 = mGateFlag44Off = mGateFlag45 = mGateFlag45Off = false;
  if (mpController) mpController->showEvidenceCursors();
  mState = &G::stateOpening;
  mBusy = false;
}

// The scope's render texture shows the evidence model through its own
// camera, a copy of the second evidence camera looking along the model's X.
void uInvestigationEvidenceGUI::createScopeView() {
  sAppUnit* units = sAppUnit::get();
  if (!units || !mpController) return;
  uModelExt* model = mpController->mpEvidenceModel.get();
  auto* texture = new uRenderTexture;
  texture->addModel(model);
  auto* camera = new uFreeCamera;
  // A unit that could not be added is deleted by hand. The texture goes too, since it would have
  // no camera to draw with.
  if (!units->addUnit(camera, sAppUnit::LINE_CAMERA, sAppUnit::MASK_PAUSE)) {
    delete camera;
    delete texture;
    return;
  }
  if (const uFreeCamera* second = mpController->mEvidenceSubCamera.get()) {
    // Both the eye and the target take the model's x, so the scope looks straight at the model
    // even when the second camera stands to one side. Without a model the camera's own x is used.
    const f32 x = model ? model->mPos.x : second->mCameraPos.x;
    camera->mCameraPos = KxVector3(x, second->mCameraPos.y, second->mCameraPos.z);
    camera->mTargetPos = KxVector3(x, second->mTargetPos.y, second->mTargetPos.z);
    camera->mCameraUp = second->mCameraUp;
    camera->mNearPlane = second->mNearPlane;
    camera->mFov = second->mFov;
  }
  // The scope picture is square, SCOPE_VIEW_SIZE on both sides, as in the projection that
  // moveScopeTo uses.
  camera->mAspect = 1.0f;
  mpScopeCamera = camera;
  texture->setCamera(camera);
  if (!units->addUnit(texture, sAppUnit::LINE_GUI, 0)) {
    delete texture;
    // The camera has already been added to sAppUnit, so it is killed and not deleted; the texture
    // was refused and is deleted here.
    camera->kill();
    mpScopeCamera = nullptr;
    return;
  }
  mRenderTexRef = texture;
  if (mpScopeTex) mpScopeTex->setVisible(true);
  setVisible(mpFingerInst, true);
  changeDrawTexture(getResource(), SCOPE_TEXTURE_SLOT, texture->getColorTexture());
  // The picture keeps the slot's entry it found at set-up, when the slot was
  // still empty: it is pointed at the slot again to take the new texture.
  if (auto* picture = kxCast<cGUIObjTexture>(mpScopeTex)) {
    picture->setTextureId(~0u);
    picture->setTextureId(SCOPE_TEXTURE_SLOT);
  }
}

void uInvestigationEvidenceGUI::killScopeView() {
  // The texture goes before the camera it draws with. The cleared reference lets openFingerprint
  // build a new scope view next time.
  if (cUnit* texture = mRenderTexRef.get()) texture->kill();
  mRenderTexRef = nullptr;
  if (cUnit* camera = mpScopeCamera.get()) camera->kill();
  mpScopeCamera = nullptr;
}

void uInvestigationEvidenceGUI::applyOpeningLooks() {
  const bool s44 = sAppFlag::isSystemFlag(SYS_FLAG_HOLD), s45 = sAppFlag::isSystemFlag(SYS_FLAG_MODE_BUTTON);
  const bool pointer = mpController && mpController->mIsPointerMode;
  const bool held = mpController && mpController->mContinue;
  // With skipIdle set, arrows already at rest are left alone, so they do not play their appearing
  // again.
  auto arrows = [&](s32 look, bool skipIdle) {
    for (cGUIInstAnimation* a : mpArrowInst)
      if (!skipIdle || sequenceOf(a) != SEQ_IDLE) play(a, look);
  };
  // The order of the cases matters: the two pointer cases come before the one for system flag 44.
  // The looks 1000022, 1000018, 1000023 and 1000019 chosen here become 1000014, 1000009, 1000015
  // and 1000008 in stateOpening.
  if (!s45 && !sce01Flag(SCE01_FLAG_LOOKS)) {
    play(mpModeBtn, SEQ_HIDDEN);
    play(mpSubBtn, sequenceOf(mpSubBtn) == SEQ_CLOSE ? SEQ_APPEAR : SEQ_APPEAR_OFF);
    if (s44) arrows(SEQ_HIDDEN, false);
  } else if (pointer && s45) {
    play(mpModeBtn, 1000022);
    play(mpResetBtn, SEQ_APPEAR_OFF);
    play(mpSubBtn, SEQ_APPEAR_OFF);
    arrows(SEQ_HIDDEN, false);
  } else if (pointer) {
    play(mpModeBtn, 1000018);
    play(mpResetBtn, SEQ_APPEAR);
    play(mpSubBtn, SEQ_APPEAR);
    if (!held) arrows(SEQ_APPEAR, true);
  } else if (s44) {
    play(mpModeBtn, 1000023);
    play(mpResetBtn, SEQ_APPEAR_OFF);
    play(mpSubBtn, SEQ_APPEAR_OFF);
    arrows(SEQ_HIDDEN, false);
  } else {
    play(mpModeBtn, 1000019);
    play(mpResetBtn, SEQ_APPEAR);
    play(mpSubBtn, SEQ_APPEAR);
    // With system flag 45 set outside pointer mode the arrows stay out; touchFingerprint ignores
    // them in the same case.
    if (!s45 && !held) arrows(SEQ_APPEAR, false);
  }
}

// Each gate acts on the first frame of its edge only.
bool uInvestigationEvidenceGUI::runGates() {
  const bool decided = mpController && mpController->mIsDecided;
  const bool held = mpController && mpController->mContinue;
  // Returns true while input has to wait, because system flag 44 is set or the controller has
  // decided. Each side sets its own mark and clears the other's, so the looks change once per
  // switch and not on each frame.
  if (!sAppFlag::isSystemFlag(SYS_FLAG_HOLD) && !decided) {
    if (!mGateFlag44Off) {
      mGateFlag44Off = true;
      mGateFlag44 = false;
      if (sequenceOf(mpResetBtn) == SEQ_INACTIVE) play(mpResetBtn, SEQ_IDLE);
      if (sequenceOf(mpModeBtn) == 1000015) play(mpModeBtn, 1000008);
    }
    // Kept outside the edge test: while mContinue is still set the arrows cannot return, and this
    // is tried again on each frame until it clears.
    if (mArrowsDisabled && !held) {
      // An arrow still closing comes back too, or a flag cleared within its
      // close would leave it hidden.
      for (cGUIInstAnimation* a : mpArrowInst)
        if (a && (sequenceOf(a) == SEQ_HIDDEN || sequenceOf(a) == SEQ_CLOSE) && a->isVisible()) play(a, SEQ_APPEAR);
      mArrowsDisabled = false;
    }
  } else {
    if (!mGateFlag44) {
      mGateFlag44 = true;
      mGateFlag44Off = false;
      for (cGUIInstAnimation* b : {mpSubBtn, mpResetBtn})
        if (sequenceOf(b) == SEQ_IDLE) play(b, SEQ_INACTIVE);
      if (sequenceOf(mpModeBtn) == 1000009) play(mpModeBtn, 1000014);
      for (cGUIInstAnimation* a : mpArrowInst)
        if (sequenceOf(a) == SEQ_IDLE) play(a, SEQ_CLOSE);
      mArrowsDisabled = true;
    }
    return true;
  }
  // Flag 45 only makes the sub button inactive. Input goes on, so the function still returns
  // false.
  if (sAppFlag::isSystemFlag(SYS_FLAG_MODE_BUTTON)) {
    if (!mGateFlag45) {
      mGateFlag45 = true;
      mGateFlag45Off = false;
      if (sequenceOf(mpSubBtn) == SEQ_IDLE) play(mpSubBtn, SEQ_INACTIVE);
    }
  } else if (!mGateFlag45Off) {
    mGateFlag45Off = true;
    mGateFlag45 = false;
    if (sequenceOf(mpSubBtn) == SEQ_INACTIVE) play(mpSubBtn, SEQ_IDLE);
  }
  return false;
}

void uInvestigationEvidenceGUI::touchFingerprint() {
  const uSubPanelCtrlGUI* sub = subPanel();
  if (sub && sub->mIsTouchButton) return;
  if (!mpController || mpController->mIsDecided || mpController->mIsPanelLock) return;
  const bool pointer = mpController->mIsPointerMode;
  const bool s45 = sAppFlag::isSystemFlag(SYS_FLAG_MODE_BUTTON);
  const KxPoint at = touchPoint();
  // The arrows do nothing while mContinue is set, or outside pointer mode while system flag 45 is
  // set. The drag test below has the same flag condition.
  const bool locked = mpController->mContinue || (s45 && !pointer);
  // Tested left, right, up, down.
  static constexpr u32 kOrder[ARROW_NUM] = {ARROW_LEFT, ARROW_RIGHT, ARROW_UP, ARROW_DOWN};
  static constexpr s32 kDir[ARROW_NUM][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};  // by arrow index
  if (!locked)
    for (u32 i : kOrder) {
      cGUIInstAnimation* arrow = mpArrowInst[i];
      if (!hitOn(arrow, at)) continue;
      // Tells moveScopeTo to accept a step that ends past the range, which it would refuse for a
      // plain jump. The scope moves by one layout unit on each frame the arrow is held.
      mArrowHeld = true;
      if (mpScopeInst)
        moveScopeTo(mpScopeInst->getPositionX() + f32(kDir[i][0]), mpScopeInst->getPositionY() + f32(kDir[i][1]), true);
      mArrowHover[i] = true;
      if (sequenceOf(arrow) == SEQ_IDLE) play(arrow, SEQ_HELD);
      return;
    }
  if (mpDragArea && checkHitInstanceObject(mpFrameInst, mpDragArea, at)) {
    // Only the frame of the press starts a turn, so a finger that slides in from a button does not
    // begin dragging the evidence.
    if (pressed() && (!s45 || pointer)) {
      mDragX = f32(at.x);
      mDragY = f32(at.y);
      mNewTouch = false;
      ++mTouchSerial;
      mState = &G::stateDragTurn;
    }
  } else if (hitOn(mpModeBtn, at)) {
    toggleSubMode();
  } else if (hitOn(mpResetBtn, at)) {
    mResetHover = true;
    // The reset runs once per touch: the held look played below is no longer SEQ_IDLE on the next
    // frame.
    if (sequenceOf(mpResetBtn) == SEQ_IDLE) {
      mpController->resetEvidencePose();
      moveScopeTo(SCOPE_HOME_X, SCOPE_HOME_Y, true);
    }
    play(mpResetBtn, SEQ_HELD);
  } else if (hitOn(mpSubBtn, at)) {
    mSubHover = true;
    if (sequenceOf(mpSubBtn) == SEQ_IDLE) play(mpSubBtn, SEQ_HELD);
  } else if (hitOn(mpScopeView, at) && !mpController->mContinue) {
    moveScope(f32(at.x), f32(at.y), false);
  }
}

void uInvestigationEvidenceGUI::setScopePosition(f32 x, f32 y) {
  if (!mpScopeInst) return;
  mpScopeInst->setPositionX(x);
  mpScopeInst->setPositionY(y);
}

// The point is taken into the layout as the GUI's own hit tests take a
// touch, so that the scope stays under the finger on any screen.
void uInvestigationEvidenceGUI::moveScope(f32 x, f32 y, bool keep) {
  if (!mpScopeInst) return;
  const KxPoint at{s32(x), s32(y)};
  // A touch already on the scope instance itself does not move it.
  if (hitOn(mpScopeInst, at)) return;
  const KxPoint local = nGUI::toViewportPosition(at, kGuiViewport, 0);
  const KxVector2 u = toUnitPoint(KxVector2(f32(local.x), f32(local.y)));
  // The unit's points are turned as the device is held, the layout's are not.
  KxMatrix back;
  back.inverse(sGUI::get() ? sGUI::get()->getOrientationMatrix() : KxMatrix::IDENTITY);
  // Written out as a row vector times the matrix, with row 3 as the translation; z is taken as 0.
  moveScopeTo(u.x * back.m[0][0] + u.y * back.m[1][0] + back.m[3][0],
              u.x * back.m[0][1] + u.y * back.m[1][1] + back.m[3][1], keep);
}

// Layout units. A missing scope, camera or row, or a viewport of no size
// (no ray through it), leave the scope and the camera where they are.
void uInvestigationEvidenceGUI::moveScopeTo(f32 x, f32 y, bool keep) {
  if (!mpScopeInst || !mpController) return;
  const f32 b = mpScopeInst->getPositionX(), c = mpScopeInst->getPositionY();
  const cGUIObj2D* corner = kxCast<cGUIObj2D>(mpGaugeObj[0]);
  // The first gauge object lies up and to the left of the scope's centre, so its negated position
  // gives half the width and half the height of the scope.
  const f32 hx = corner ? -corner->getPositionX() : 0.0f, hy = corner ? -corner->getPositionY() : 0.0f;
  f32 tx = x, ty = y;
  // A touch within the scope's box drags it by the finger's movement, while one outside makes it
  // jump to the point. The first call only notes the anchor, so grabbing the scope off centre does
  // not make it jump. keep skips this and places the scope exactly.
  if (!keep && std::fabs(x - b) < hx && std::fabs(y - c) < hy) {
    if (!mScopeDrag) {
      mScopeDrag = true;
      mScopeAnchor[0] = x;
      mScopeAnchor[1] = y;
      return;
    }
    const f32 dx = x - mScopeAnchor[0], dy = y - mScopeAnchor[1];
    if (std::sqrt(dx * dx + dy * dy) < 1.0f) return;
    mScopeAnchor[0] = x;
    mScopeAnchor[1] = y;
    tx = b + dx;
    ty = c + dy;
  }
  const uFreeCamera* camera = mpScopeCamera.get();
  const APP_PARAM_INV_EVI::PARAM* row = evidenceRow();
  if (!camera || !row || !mpScopeView || !std::isfinite(tx) || !std::isfinite(ty)) return;
  // The casts to s32 below need this bound: converting a float that does not fit the integer type
  // is undefined behaviour.
  if (!(std::fabs(tx) < 1.0e6f) || !(std::fabs(ty) < 1.0e6f)) return;
  // Pixel in the scope picture under the scope's centre. A scope placed exactly at the view's
  // position gives SCOPE_VIEW_SIZE / 2, the middle of the picture.
  const s32 vx = s32(tx) - s32(mpScopeView->getPositionX()) + SCOPE_VIEW_SIZE / 2;
  const s32 vy = s32(ty) - s32(mpScopeView->getPositionY()) + SCOPE_VIEW_SIZE / 2;
  Inv::ScreenRay ray;
  if (!Inv::calcScreenRay(&ray, vx, vy, camera->getViewMatrix(), camera->getProjectionMatrix(),
                          KxRect(0, 0, SCOPE_VIEW_SIZE, SCOPE_VIEW_SIZE)))
    return;
  // Follows the ray through that pixel for the camera's z distance and takes the point reached as
  // the new pan; x is measured from the camera's target.
  const f32 panX = camera->mCameraPos.z * ray.direction.x + ray.origin.x - camera->mTargetPos.x;
  const f32 panY = camera->mCameraPos.z * ray.direction.y + ray.origin.y;
  if (!std::isfinite(panX) || !std::isfinite(panY)) return;
  const f32 mx = std::fabs(row->moveX), my = std::fabs(row->moveY);
  const f32 cx = std::clamp(panX, -mx, mx), cy = std::clamp(panY, -my, my);
  const bool outX = cx != panX, outY = cy != panY;
  // A drag or an arrow may run against the edge and is clamped there, but a jump to a point
  // outside the range is refused as a whole.
  const bool applies = mScopeDrag || mArrowHeld || !(outX || outY);
  if (applies && !sAppFlag::isSystemFlag(SYS_FLAG_HOLD)) {
    // An arrow closes within one unit of its edge: with moveX 10, the left one goes once panX is
    // below -9. While system flag 44 is set the arrows are left to runGates.
    const bool atLimit[ARROW_NUM] = {panX < 1.0f - mx, panY > my - 1.0f, panX > mx - 1.0f, panY < 1.0f - my};
    for (u32 i = 0; i < ARROW_NUM; ++i) {
      cGUIInstAnimation* arrow = mpArrowInst[i];
      const s32 look = sequenceOf(arrow);
      if (atLimit[i]) {
        if (look != SEQ_CLOSE && look != SEQ_HIDDEN) play(arrow, SEQ_CLOSE);
      } else if (look == SEQ_CLOSE || look == SEQ_HIDDEN) {
        play(arrow, SEQ_APPEAR);
      }
    }
  }
  if (!applies) return;
  // Used up by the move it allowed; touchFingerprint sets it again for the next step.
  mArrowHeld = false;
  if (uFreeCamera* view = viewportCamera(0)) {
    // The eye and the target move together, so the view shifts without turning.
    view->mCameraPos.x = view->mTargetPos.x = cx;
    view->mCameraPos.y = view->mTargetPos.y = cy;
  }
  // Each axis is judged by itself: with moveX 10 and panX 12 the camera stops at 10 and the scope
  // keeps its x, while y can still follow the finger.
  if (!outX) mpScopeInst->setPositionX(tx);
  if (!outY) mpScopeInst->setPositionY(ty);
}

void uInvestigationEvidenceGUI::toggleSubMode() {
  if (!mpController) return;
  const s32 look = sequenceOf(mpModeBtn);
  // A switch can start from these four rest looks only. A button that is turning, inactive or
  // hidden ignores the request.
  if (look != 1000009 && look != 1000008 && look != 1000016 && look != 1000017) return;
  if (mpController->mIsDecided || mpController->mIsPanelLock) return;
  if (const uSubPanelCtrlGUI* sub = subPanel(); sub && sub->isWaitingExamine()) return;
  if (mpController->mIsPointerMode) {
    play(mpFrameInst, SEQ_FRAME_TO_POINTER);
    play(mpModeBtn, 1000010);
  } else {
    play(mpFrameInst, SEQ_FRAME_TO_POWDER);
    play(mpModeBtn, 1000011);
  }
  mpController->mIsPointerMode = !mpController->mIsPointerMode;
  mpController->mIsDustAtGoal = 0;
  mBusy = true;
  // Stays set until the first stateToggle call on the next move, so it marks a switch for about
  // one frame. mBusy lasts for the whole turn.
  mIsModeSwitched = true;
  if (sAppSound* sound = sAppSound::get()) sound->playSe(0, 1);
  mState = &G::stateToggle;
}

// Walks the mode button through kTurns, one look at a time. Leaving pointer mode runs 1000010,
// 1000012, 1000020, 1000019, 1000008; entering it with system flag 45 clear runs 1000011, 1000013,
// 1000021, 1000018, 1000009.
void uInvestigationEvidenceGUI::stateToggle() {
  mIsModeSwitched = false;
  const s32 look = sequenceOf(mpModeBtn);
  if (look == 1000010) {
    play(mpModeBtn, 1000012);
    return;
  }
  if (look == 1000011) {
    play(mpModeBtn, 1000013);
    return;
  }
  for (const Turn& t : kTurns) {
    if (t.from != look) continue;
    if (!ended(mpModeBtn)) return;
    const s32 to = t.to ? t.to : sAppFlag::isSystemFlag(SYS_FLAG_MODE_BUTTON) ? 1000025 : 1000021;
    play(mpModeBtn, to);
    if (t.frame) play(mpFrameInst, t.frame);
    return;
  }
  // Reached when the button's look has no entry in kTurns, so the turn is over. The frame still
  // has to finish before it takes its rest look and input starts again.
  if (!ended(mpFrameInst)) return;
  play(mpFrameInst, mpController && mpController->mIsPointerMode ? SEQ_FRAME_POINTER : SEQ_FRAME_POWDER);
  mBusy = false;
  enterInput();
}

// A second camera at z 0 gives no ratio: the gauge is 0.
void uInvestigationEvidenceGUI::initGauge() {
  if (!mpController) return;
  const uFreeCamera* camera = mpController->mEvidenceCamera.get();
  const uFreeCamera* second = mpController->mEvidenceSubCamera.get();
  if (!camera || !second) return;
  // Evidence 1 is shown with the scope at half size.
  const f32 scale = mpController->getEvidenceNo() == 1 ? 0.5f : 1.0f;
  if (mpScopeInst) {
    mpScopeInst->setScaleX(scale);
    mpScopeInst->setScaleY(scale);
  }
  const f32 z = second->mCameraPos.z;
  // The gauge is an animation frame taken from the ratio of the two camera distances: equal
  // distances give 45 - 1 = 44, and a main camera twice as far gives 89. Results below 0 are held
  // at 0.
  mGauge = z != 0.0f ? std::max(0.0f, finiteOr0(camera->mCameraPos.z / z * 100.0f * 0.45f - 1.0f)) : 0.0f;
  for (cGUIObject* o : mpGaugeObj)
    if (o) o->setFrame(true, mGauge);
}
