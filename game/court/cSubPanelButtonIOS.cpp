/*
 * Runs the press and present buttons and the microphone toggle as small step machines: an outside
 * write to mProc starts a sequence, and update waits for it to end and moves on to a resting step.
 * Touch input comes from mTouch, while the scenario and the sub-panel controller are looked up
 * afresh on use and may be absent. isDecide merely answers whether the button is being chosen now;
 * it leaves mProc alone. The save records hold the step and the running sequence, so a restored
 * button resumes from both.
 */
#include "game/court/cSubPanelButtonIOS.h"

#include <cstring>

#include "engine/core/sResource.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUIMessage.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"

namespace {

constexpr s32 SEQ_NORMAL = 1, SEQ_APPEAR = 2, SEQ_DISAPPEAR = 3, SEQ_HELD = 10006, SEQ_DECIDED = 10009;
constexpr s32 SEQ_INACTIVE = 1000010, SEQ_BECOME_INACTIVE = 1000011, SEQ_DISAPPEAR_INACTIVE = 1000012;
constexpr s32 SEQ_MIC_ON = 1000008, SEQ_MIC_OFF = 1000009;
constexpr u32 MODE_MIC = 1u << 11;
constexpr s32 STATE_NO_MIC_TOGGLE = 23, STATE_NO_PRESS = 21;
constexpr u32 PAD_PRESS = 6, PAD_PRESENT = 7;

uSubPanelCtrlGUI* ctrl() { return sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI); }

// No scenario counts as not operable, which gives the inactive look and blocks isDecide.
bool isOperable() {
  const sScenario* s = sScenario::get();
  return s && s->isOperable();
}

bool isFlick(const cTouchBuffer* t) { return t && (t->mUp == 1 || t->mDown == 1 || t->mLeft == 1 || t->mRight == 1); }

bool padTrigger(u32 button) {
  sAppPad* pads = kxCast<sAppPad>(sPad::get());
  return pads && pads->getTable(0).isTrigger(button);
}

}  // namespace

// ---- the extra buttons ----

cSubPanelButtonIOS::~cSubPanelButtonIOS() { releaseMessage(); }

void cSubPanelButtonIOS::releaseMessage() {
  if (!mpMessageRes) return;
  if (sResource* manager = sResource::get()) manager->releaseResource(mpMessageRes);
  mpMessageRes = nullptr;
}

void cSubPanelButtonIOS::setup(uAppGUI* owner, cGUIInstAnimation* instance, const char* messagePath,
                               u32 labelObjectId) {
  mpOwner = owner;
  mpInst = instance;
  mProc = PROC_IDLE;
  mTouch.setup(owner, instance);
  releaseMessage();
  sResource* manager = sResource::get();
  if (messagePath && manager)
    mpMessageRes =
        kxCast<rGUIMessage>(manager->requestResource(&rGUIMessage::DTI, messagePath, sResource::REQUEST_NOW));
  cGUIObjRoot* root = mpInst ? mpInst->getAnimationRoot() : nullptr;
  // With NO_LABEL the message object stays null, and showMessage then records the number without
  // drawing text.
  mpObjMess = root && labelObjectId != NO_LABEL ? kxCast<cGUIObjMessage>(root->getObject(s32(labelObjectId))) : nullptr;
}

void cSubPanelButtonIOS::showMessage(s32 no) {
  mMessageNo = no;
  if (!mpObjMess) return;
  const char* text = mpMessageRes ? mpMessageRes->getMessage(no) : nullptr;
  if (text)
    mpObjMess->setMessage(text, u32(std::strlen(text)));
  else
    mpObjMess->clearMessage();
}

// The selector is also the form the type takes in the save record. Other values leave type and
// label as they were.
void cSubPanelButtonIOS::setType(s32 selector) {
  if (selector == 0) {
    mType = TYPE_PRESS;
    showMessage(8);
  } else if (selector == 1) {
    mType = TYPE_PRESENT;
    showMessage(24);
  }
}

void cSubPanelButtonIOS::play(s32 sequence) {
  if (mpInst) mpInst->setSequenceId(sequence);
}

bool cSubPanelButtonIOS::isAnimationEnd() const { return !mpInst || mpInst->isAnimationEnd(); }

// The paths are 1-2-5 to appear, 3-4-6 to become inactive, 7-8-9 to decide, and 10-11-0 or 12-11-0
// to disappear. Step 9 has no case, so a decided button stays there, still busy, until mProc is
// written from outside.
void cSubPanelButtonIOS::update() {
  switch (mProc) {
    case 1:
      // An inoperable scenario changes just the look: the path still ends in PROC_READY, where the
      // look is chosen again on each update.
      play(isOperable() ? SEQ_APPEAR : SEQ_BECOME_INACTIVE);
      mProc = 2;
      break;
    case 2:
      if (!isAnimationEnd()) break;
      // Touch is switched on once the appear sequence has ended, not while it is still playing.
      mTouch.setEnable(true);
      mProc = PROC_READY;
      break;
    case 3:
      play(SEQ_BECOME_INACTIVE);
      mTouch.setEnable(false);
      mProc = 4;
      break;
    case 4:
      if (isAnimationEnd()) mProc = PROC_INACTIVE;
      break;
    case PROC_READY: {
      // The step stays PROC_READY, so the normal look returns by itself as soon as the scenario is
      // operable again.
      if (!isOperable()) {
        play(SEQ_INACTIVE);
        break;
      }
      // The held look only while a script player takes input.
      const sScenario* s = sScenario::get();
      const uScriptPlayer* player = s ? s->getActiveScriptPlayer() : nullptr;
      const bool operable = player && (player->loadFlag() & uScriptPlayer::FLAG_OPERABLE);
      // The release frame still counts as held, so the look does not drop back to normal in the
      // frame that isDecide can answer true.
      play(operable && (mTouch.isOn() || mTouch.isRelease()) ? SEQ_HELD : SEQ_NORMAL);
      break;
    }
    case PROC_INACTIVE:
      play(SEQ_INACTIVE);
      break;
    case PROC_DECIDE:
      play(SEQ_DECIDED);
      mProc = 8;
      break;
    case 8:
      if (isAnimationEnd()) mProc = PROC_DECIDED;
      break;
    case PROC_DISAPPEAR:
      play(SEQ_DISAPPEAR);
      mTouch.setEnable(false);
      if (mType == TYPE_PRESENT) setGlowVisible(false);
      mProc = 11;
      break;
    case 11:
      if (isAnimationEnd()) mProc = PROC_IDLE;
      break;
    case PROC_DISAPPEAR_INACTIVE:
      play(SEQ_DISAPPEAR_INACTIVE);
      mProc = 11;
      break;
    default:
      break;
  }
}

// The refusals come first: a changing or busy controller, a step other than PROC_READY, a flick,
// and then one condition particular to the type. After that either a pad trigger or a touch
// release is enough. isInputEnable gates the pad alone; a release counts without it.
bool cSubPanelButtonIOS::isDecide() const {
  const uSubPanelCtrlGUI* c = ctrl();
  if (!c || c->isStateChanging() || c->isBusy()) return false;
  if (mProc != PROC_READY) return false;
  const sAppTouch* touch = sAppTouch::get();
  if (isFlick(touch ? touch->getCurrent() : nullptr)) return false;
  const sScenario* s = sScenario::get();
  u32 pad = 0;
  if (mType == TYPE_PRESENT) {
    if (s && s->getConsultHintState() == 2) return false;
    pad = PAD_PRESENT;
  } else if (mType == TYPE_PRESS) {
    if (c->mState == STATE_NO_PRESS) return false;
    pad = PAD_PRESS;
  } else {
    return false;
  }
  if (!isOperable()) return false;
  return (uSubPanelCtrlGUI::isInputEnable() && padTrigger(pad)) || mTouch.isRelease();
}

void cSubPanelButtonIOS::setGlowVisible(bool on) {
  cGUIObjRoot* root = mpInst ? mpInst->getAnimationRoot() : nullptr;
  if (cGUIObject* glow = root ? root->getObject(GLOW_OBJECT) : nullptr) glow->setVisible(on);
}

// An object that is not a polygon cannot take the colour but is still made visible.
void cSubPanelButtonIOS::setGlow(const KxColor& colour) {
  cGUIObjRoot* root = mpInst ? mpInst->getAnimationRoot() : nullptr;
  cGUIObject* glow = root ? root->getObject(GLOW_OBJECT) : nullptr;
  if (!glow) return;
  if (auto* polygon = kxCast<cGUIObjPolygon>(glow)) polygon->setVertexColor(colour);
  glow->setVisible(true);
}

// The type is stored as a selector, so TYPE_PRESENT (35) is written as 1 and loadState can hand it
// straight to setType.
void cSubPanelButtonIOS::saveState(cSaveBlock& out) const {
  out.putS32(0, mpInst ? mpInst->getSequenceId() : 0);
  out.putS32(4, mProc);
  if (mType == TYPE_PRESS) out.putS32(8, 0);
  if (mType == TYPE_PRESENT) out.putS32(8, 1);
  out.putU8(12, mTouch.isEnable());
}

bool cSubPanelButtonIOS::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  const s32 proc = in.getS32(4), selector = in.getS32(8);
  return proc >= 0 && proc <= PROC_MAX && (selector == 0 || selector == 1);
}

void cSubPanelButtonIOS::loadState(const cSaveBlockView& in) {
  // A refused record leaves the button wholly unchanged, as nothing has been written yet.
  if (!checkState(in)) return;
  mProc = in.getS32(4);
  setType(in.getS32(8));
  mTouch.setEnable(in.getU8(12) != 0);
  // The saved sequence is put back along with the step, since a waiting step such as 2 or 8 moves
  // on when the instance reports its animation ended.
  if (mpInst) mpInst->setSequenceId(in.getS32(0));
}

// ---- the microphone toggle ----

void cSubPanelMicButton::setup(uAppGUI* owner, cGUIInstAnimation* instance) {
  mpOwner = owner;
  mpInst = instance;
  mProc = 0;
  mTouch.setup(owner, instance);
}

void cSubPanelMicButton::play(s32 sequence) {
  if (mpInst) mpInst->setSequenceId(sequence);
}

// Steps 1 and 2 bring the toggle in, 3 is the resting step that takes touches, and 4 and 5 take it
// out and return to 0.
void cSubPanelMicButton::update() {
  sScenario* s = sScenario::get();
  const uSubPanelCtrlGUI* c = ctrl();
  const bool noToggle = c && c->mState == STATE_NO_MIC_TOGGLE;
  switch (mProc) {
    case 1:
      play(SEQ_APPEAR);
      mProc = 2;
      break;
    case 2:
      if (mpInst && !mpInst->isAnimationEnd()) break;
      mProc = 3;
      // Step 3 leaves before its own play call in this controller state, so the look has to be set
      // here, once.
      if (noToggle) play(SEQ_MIC_ON);
      break;
    case 3:
      if (noToggle || !s) break;
      // The flip comes before the look is chosen, so both change in the same frame: a release with
      // the bit clear sets it and plays SEQ_MIC_ON, and the next release clears it again.
      if (mTouch.isRelease()) s->mSceFlag ^= MODE_MIC;
      play(s->mSceFlag & MODE_MIC ? SEQ_MIC_ON : SEQ_MIC_OFF);
      break;
    case 4:
      // The mode is cleared as the toggle leaves, since no touch could switch it off once step 3
      // is over.
      if (s) s->mSceFlag &= ~MODE_MIC;
      play(SEQ_DISAPPEAR);
      mProc = 5;
      break;
    case 5:
      if (!mpInst || mpInst->isAnimationEnd()) mProc = 0;
      break;
    default:
      break;
  }
}

// The mode bit itself belongs to the scenario's mSceFlag and is not part of this record.
void cSubPanelMicButton::saveState(cSaveBlock& out) const {
  out.putS32(0, mpInst ? mpInst->getSequenceId() : 0);
  out.putS32(4, mProc);
}

void cSubPanelMicButton::loadState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return;
  const s32 proc = in.getS32(4);
  // A step outside 0 to 5 falls back to idle instead of refusing the record, and the saved
  // sequence is still applied.
  mProc = proc >= 0 && proc <= 5 ? proc : 0;
  if (mpInst) mpInst->setSequenceId(in.getS32(0));
}
