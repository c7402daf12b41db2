/*
 * Runs one button of the sub panel: its showing and leaving, its held and coloured looks, and
 * whether it was decided. mProc is the step that drives it; a controller writes a step, and
 * updateProc advances it pass by pass through setState. mType picks a row of kKinds, which gives
 * the button's label, pad button and conditions. isDecide can answer true only in PROC_READY, and
 * reads scenario, system flags, pad and touch afresh. loadState restores a saved button, then
 * adjusts the consult kinds to the present scenario.
 */
#include "game/court/cSubPanelButton.h"

#include <algorithm>
#include <cstring>

#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppGUI.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "game/special/uPointOutMovie.h"

namespace {

constexpr u32 N = cSubPanelButtonAnime::SEQ_NONE;
// The row number is the state number, and initAnimTable copies the table as raw bytes, so its
// shape must match mAnimSeq.
constexpr u32 kAnimTable[cSubPanelButtonAnime::STATE_NUM][3] = {
    {10012, 10012, 10012}, {7, N, N},        {1, N, N},           {N, N, N},
    {10006, N, N},         {N, 10009, N},    {N, 2, N},           {10012, 3, N},
    {1000010, N, N},       {N, 1000011, N},  {10012, 1000012, N}, {1000020, 1000021, N},
};

// What decides a kind beyond the common test, and whether it may show the
// held look.
enum Operable : u8 { OP_ANY, OP_NEEDED, OP_UNLESS_MODE3 };
enum Held : u8 { HELD_NO, HELD_YES, HELD_WHEN_OPERABLE };
enum Extra : u8 {
  EXTRA_NONE,
  EXTRA_HINT_STATE,    // refused while the consult hint state is 2
  EXTRA_FLAG37,        // refused while system flag 37 is set
  EXTRA_FLAG37_39,     // refused while system flag 37 or 39 is set
  // The investigation's current hit in scenario 6 early; it keeps no hit
  // index yet, so the examine kinds answer as elsewhere.
  EXTRA_EXAMINE,
  EXTRA_PENDING,       // also the investigation's pending request
  EXTRA_HOLD,          // decided while held, not on the release
};
// The rules of one button kind. isKindDecided tests extra, then operable, then the input;
// updateHeldLook reads held.
struct Kind {
  s32 label;  // -1 none
  s32 pad;    // -1 none
  Operable operable;
  Extra extra;
  Held held;
};
// Indexed by mType, so rows must stay in kind order. Row 5, for example, has no label, listens to
// pad button 5, and is refused while system flag 37 is set or, unless scenario bit 3 is on, while
// the scenario is not operable.
constexpr Kind kKinds[cSubPanelButton::KIND_MAX + 1] = {
    {8, 6, OP_NEEDED, EXTRA_NONE, HELD_WHEN_OPERABLE},            // 0
    {15, 2, OP_ANY, EXTRA_NONE, HELD_YES},                        // 1 present
    {24, 7, OP_NEEDED, EXTRA_HINT_STATE, HELD_WHEN_OPERABLE},     // 2
    {-1, 7, OP_NEEDED, EXTRA_NONE, HELD_WHEN_OPERABLE},           // 3 court record
    {-1, 1, OP_ANY, EXTRA_NONE, HELD_YES},                        // 4 back
    {-1, 5, OP_UNLESS_MODE3, EXTRA_FLAG37, HELD_WHEN_OPERABLE},   // 5 backlog
    {-1, -1, OP_UNLESS_MODE3, EXTRA_NONE, HELD_WHEN_OPERABLE},    // 6 backlog
    {-1, 9, OP_NEEDED, EXTRA_FLAG37_39, HELD_WHEN_OPERABLE},      // 7 menu
    {-1, 2, OP_NEEDED, EXTRA_NONE, HELD_WHEN_OPERABLE},           // 8 psycho-display
    {-1, 2, OP_ANY, EXTRA_NONE, HELD_YES},                        // 9 insight
    {9, 6, OP_NEEDED, EXTRA_NONE, HELD_NO},                       // 10
    {29, 1, OP_ANY, EXTRA_NONE, HELD_YES},                        // 11 psycho-display key
    {34, -1, OP_ANY, EXTRA_EXAMINE, HELD_YES},                    // 12 examine
    {17, 2, OP_ANY, EXTRA_NONE, HELD_YES},                        // 13 puzzle box
    {18, 2, OP_ANY, EXTRA_NONE, HELD_YES},                        // 14
    {9, 6, OP_ANY, EXTRA_NONE, HELD_NO},                          // 15 emotion scope
    {19, 2, OP_ANY, EXTRA_NONE, HELD_YES},                        // 16 emotion scope
    {10, 6, OP_ANY, EXTRA_NONE, HELD_NO},                         // 17
    {16, 2, OP_NEEDED, EXTRA_NONE, HELD_YES},                     // 18 consult hint
    {-1, 7, OP_ANY, EXTRA_NONE, HELD_NO},                         // 19
    {26, 7, OP_ANY, EXTRA_NONE, HELD_NO},                         // 20
    {11, 6, OP_ANY, EXTRA_NONE, HELD_NO},                         // 21
    {22, 2, OP_ANY, EXTRA_NONE, HELD_NO},                         // 22
    {38, 3, OP_ANY, EXTRA_NONE, HELD_NO},                         // 23
    {39, 3, OP_ANY, EXTRA_PENDING, HELD_NO},                      // 24
    {21, 2, OP_ANY, EXTRA_HOLD, HELD_NO},                         // 25 dusting
    {13, 6, OP_ANY, EXTRA_NONE, HELD_NO},                         // 26
    {14, 6, OP_ANY, EXTRA_NONE, HELD_NO},                         // 27
    {17, 2, OP_ANY, EXTRA_NONE, HELD_NO},                         // 28
    {30, -1, OP_ANY, EXTRA_NONE, HELD_NO},                        // 29
    {35, -1, OP_ANY, EXTRA_EXAMINE, HELD_YES},                    // 30 examine
    {16, 6, OP_ANY, EXTRA_NONE, HELD_NO},                         // 31 hint
    {26, 7, OP_ANY, EXTRA_NONE, HELD_NO},                         // 32 puzzle box
};

// Guards every index into kKinds: checkState also admits kinds 34 and 35, which have no row.
bool isKind(s32 kind) { return kind >= 0 && kind <= cSubPanelButton::KIND_MAX; }

constexpr u32 MODE_SKIP_OPERABLE = 1u << 3;
constexpr u32 MODE_MIC = 1u << 11;
constexpr u32 MODE_NO_DECIDE = 1u << 17;
constexpr u32 MODE2_HIDE_IGNORED = 1u << 0;
// These are flag numbers for isSystemFlag, while the MODE values above are masks for mSceFlag and
// mSceFlag2.
constexpr u32 SYS_ONLY_BACK = 32, SYS_NO_BACKLOG = 37, SYS_KEEP_LOOK = 39, SYS_MENU_LOOK = 47;

uSubPanelCtrlGUI* ctrl() { return sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI); }
uInvestigationGUI* investigation() {
  const uSubPanelCtrlGUI* c = ctrl();
  return c ? c->getInvestigationGUI() : nullptr;
}
bool isOperable() {
  const sScenario* s = sScenario::get();
  return s && s->isOperable();
}
u32 modes() {
  const sScenario* s = sScenario::get();
  return s ? s->mSceFlag : 0;
}
u32 modes2() {
  const sScenario* s = sScenario::get();
  return s ? s->mSceFlag2 : 0;
}
bool sys(u32 bit) { return sAppFlag::isSystemFlag(bit); }
const sAppPad::cPad* pad() {
  sAppPad* pads = kxCast<sAppPad>(sPad::get());
  return pads ? &pads->getTable(0) : nullptr;
}
bool padTrigger(s32 button) {
  const sAppPad::cPad* t = pad();
  // The sign test comes first, since -1 cast to u32 would ask for a button far off the table.
  return button >= 0 && t && uSubPanelCtrlGUI::isInputEnable() && t->isTrigger(u32(button));
}
bool padHeld(s32 button) {
  const sAppPad::cPad* t = pad();
  return button >= 0 && t && uSubPanelCtrlGUI::isInputEnable() && t->isOn(u32(button));
}
bool isFlick() {
  const sAppTouch* touch = sAppTouch::get();
  const cTouchBuffer* t = touch ? touch->getCurrent() : nullptr;
  return t && (t->mUp == 1 || t->mDown == 1 || t->mLeft == 1 || t->mRight == 1);
}
// The investigation has no input lock of its own yet.
bool isInvestigationLocked() { return false; }
bool isPointOutRefusing() {
  const uPointOutMovie* movie = sAppUnit::findSlot<uPointOutMovie>(sAppUnit::SLOT_PointOutMovie);
  return movie && !movie->isDecideEnable();
}
cGUIObject* objectOf(cGUIInstAnimation* instance, s32 id) {
  cGUIObjRoot* root = instance ? instance->getAnimationRoot() : nullptr;
  return root ? root->getObject(id) : nullptr;
}
void show(cGUIObject* object, bool on) {
  if (object) object->setVisible(on);
}

}  // namespace

void cSubPanelButton::setup(uAppGUI* owner, cGUIInstAnimation* instance, const char* messagePath,
                            s32 labelObjectId, s32 messageNo) {
  cSubPanelButtonAnime::setup(owner, instance, messagePath, labelObjectId, messageNo);
  mTouch.setup(owner, instance);
  mProc = PROC_IDLE;
}

void cSubPanelButton::setupNoLabel(uAppGUI* owner, cGUIInstAnimation* instance) {
  cSubPanelButtonAnime::setupNoLabel(owner, instance);
  mTouch.setup(owner, instance);
  mProc = PROC_IDLE;
}

void cSubPanelButton::initAnimTable() { std::memcpy(mAnimSeq, kAnimTable, sizeof mAnimSeq); }

bool cSubPanelButton::isBusy() const {
  return (mProc >= 1 && mProc <= 6) || mProc == 8 || mProc > 9;
}

void cSubPanelButton::onSteady() {
  if (mIsSpecial) playSequence(SEQ_SPECIAL);
}

// Clears all display flags, so setDisable, setBlink and setDim must be called after it, not
// before. A kind without a label keeps the message number set earlier.
void cSubPanelButton::setType(s32 kind) {
  mType = kind;
  mDispFlag = 0;
  if (isKind(kind) && kKinds[kind].label >= 0) setMessageNo(kKinds[kind].label);
}

// isDecide also takes pad input, so switching off the touch area alone would not disable the
// button.
void cSubPanelButton::setDisable(bool on) {
  mTouch.setEnable(!on);
  mDispFlag = on ? mDispFlag | DISP_DISABLED : mDispFlag & ~u32(DISP_DISABLED);
}

// Turning on only marks the flag; updateDisplayFlags puts the controller's blink colour on at each
// pass. Turning off restores the plain colours at once; if DISP_DIM is still on, the next
// updateDisplayFlags sets colour control 0 again.
void cSubPanelButton::setBlink(bool on) {
  if (on) {
    mDispFlag |= DISP_BLINK;
    return;
  }
  if (mpInst) {
    mpInst->setAmbientColor(KxColor(0, 0, 0, 0));
    mpInst->setColorControl(2);
  }
  mDispFlag &= ~u32(DISP_BLINK | DISP_COLOURED);
}

void cSubPanelButton::setDim(bool on) {
  if (on) {
    mDispFlag |= DISP_DIM;
    return;
  }
  if (mpInst) mpInst->setColorScale(KxVector4::ONE);
  mDispFlag &= ~u32(DISP_DIM | DISP_COLOURED);
}

void cSubPanelButton::blendColorScale(const KxVector4& target, f32 factor) {
  if (!mpInst) return;
  // The clamp makes each call move a little and never quite arrive: going from 1 towards 0.5 with
  // factor 1 gives 0.505.
  const f32 f = std::clamp(factor, 0.01f, 0.99f);
  const KxVector4 c = mpInst->getColorScaleForProperty();
  mpInst->setColorScale(KxVector4(c.x + (target.x - c.x) * f, c.y + (target.y - c.y) * f,
                                  c.z + (target.z - c.z) * f, c.w + (target.w - c.w) * f));
}

void cSubPanelButton::setSequence(s32 id) {
  if (mpInst) mpInst->setSequenceId(id);
}
s32 cSubPanelButton::getSequence() const { return mpInst ? mpInst->getSequenceId() : -1; }
void cSubPanelButton::setPriority(u32 priority) {
  if (mpInst) mpInst->setPriority(priority);
}
void cSubPanelButton::setVisible(bool on) {
  if (mpInst) mpInst->setVisible(on);
}

// Hiding goes first because it can reset mProc to idle, which keeps updateLifeCycle from carrying
// on a step while the panel's buttons are hidden.
void cSubPanelButton::updateProc() {
  updateHide();
  updateLifeCycle();
  updateDisplayFlags();
}

// Takes the button away while the scenario's hide flag is on and brings it back afterwards. The
// first pass remembers mState in mHideResume and idles mProc; later passes play the leaving
// animation and then hide. When the flag drops, a non-zero mHideResume starts STATE_APPEAR, and
// once mRno is 0 the button is normal and ready; zero means it stays away.
void cSubPanelButton::updateHide() {
  const sScenario* s = sScenario::get();
  if (!s) return;
  if (mType == 1 && (s->mSceFlag2 & MODE2_HIDE_IGNORED)) return;
  const bool hide = s->mIsPanelButtonHide;
  if (!mIsHiding) {
    if (!hide) return;
    mIsHiding = true;
    mHideResume = mState;
    mProc = PROC_IDLE;
    return;
  }
  if (hide) {
    if (mState == STATE_NORMAL || mState == STATE_APPEAR)
      setState(STATE_DISAPPEAR);
    else if (mState == STATE_DISAPPEAR && mRno == 0)
      setState(STATE_HIDDEN);
    // A step the controller wrote meanwhile brings the button back later,
    // unless it was already leaving.
    if (mProc != PROC_IDLE) {
      mHideResume = mProc == PROC_DISAPPEAR ? 0 : STATE_NORMAL;
      mProc = PROC_IDLE;
    }
    return;
  }
  if (mHideResume != 0) {
    mHideResume = 0;
    setState(STATE_APPEAR);
  } else if (mState != STATE_APPEAR) {
    mIsHiding = false;
  } else if (mRno == 0) {
    setState(STATE_NORMAL);
    mIsHiding = false;
    mProc = PROC_READY;
  }
}

// Carries out one step per call. Showing runs 1, 2, 6 and then ready; step 5 joins at 2 with the
// special look; 3, 4, 8 end inactive; 10 or 12, then 11, end hidden and idle; 13, 14 end decided.
// The waiting steps 2, 4, 11 and 14 go on only when mRno is back at 0.
void cSubPanelButton::updateLifeCycle() {
  switch (mProc) {
    case 0:
      mIsSpecial = false;
      break;
    case 1:
      mIsSpecial = false;
      setState(STATE_APPEAR);
      mProc = 2;
      break;
    case 2:
      if (mRno == 0) mProc = 6;
      break;
    case 3:
      mIsSpecial = false;
      setState(9);
      mProc = 4;
      break;
    case 4:
      if (mRno == 0) mProc = 8;
      break;
    case 5:
      mIsSpecial = true;
      setState(11);
      mProc = 2;
      break;
    case 6:
      setState(STATE_NORMAL);
      mProc = PROC_READY;
      break;
    case 7:
      updateHeldLook();
      break;
    case 8:
      setState(8);
      mProc = PROC_INACTIVE;
      break;
    case 10:
      setState(STATE_DISAPPEAR);
      mProc = 11;
      break;
    case 11:
      if (mRno != 0) break;
      setState(STATE_HIDDEN);
      mProc = PROC_IDLE;
      break;
    case 12:
      setState(10);
      mProc = 11;
      break;
    case 13:
      mIsSpecial = false;
      // mState is read before the change, so the press is told whether it starts from the held
      // look.
      setState(STATE_PRESS, mState == STATE_HELD);
      mProc = 14;
      break;
    case 14:
      if (mRno == 0) mProc = PROC_DECIDED;
      break;
    default:
      break;
  }
}

void cSubPanelButton::updateHeldLook() {
  const uSubPanelCtrlGUI* c = ctrl();
  if (c && (c->isStateChanging() || c->isBusy())) return;
  if (mState != STATE_NORMAL && mState != STATE_HELD) return;
  const Held held = isKind(mType) ? kKinds[mType].held : HELD_NO;
  const bool mayHold = held == HELD_YES || (held == HELD_WHEN_OPERABLE && isOperable());
  if (!mayHold || isDisable()) {
    setState(STATE_NORMAL);
    return;
  }
  // Freezes the present look, but only after the test above, so a button that may no longer be
  // held still drops to normal.
  if (sys(SYS_KEEP_LOOK)) return;
  // Kind 1 shows the held look only while the controller's mIsTukitukeIOS is set; no controller
  // counts as unset.
  const bool plain = isInvestigationLocked() || (mType == 1 && !(c && c->mIsTukitukeIOS)) || isDim();
  setState(!plain && mTouch.isOn() ? STATE_HELD : STATE_NORMAL);
}

// DISP_COLOURED remembers that some cause changed the colours, so the plain ones are restored
// once, in the first pass with no cause left, and not written again on each pass.
void cSubPanelButton::updateDisplayFlags() {
  bool coloured = false;
  if (mDispFlag & DISP_BLINK) {
    const uSubPanelCtrlGUI* c = ctrl();
    if (mpInst && c) mpInst->setAmbientColor(c->mBlinkColor);
    if (mpInst) mpInst->setColorControl(0);
    coloured = true;
  }
  if ((mDispFlag & DISP_DIM) || (mType == 7 && sys(SYS_KEEP_LOOK) && sys(SYS_MENU_LOOK))) {
    if (mpInst) mpInst->setColorControl(0);
    coloured = true;
  }
  if (coloured) {
    mDispFlag |= DISP_COLOURED;
  } else if (mDispFlag & DISP_COLOURED) {
    if (mpInst) {
      mpInst->setAmbientColor(KxColor(0, 0, 0, 0));
      mpInst->setColorScale(KxVector4::ONE);
      mpInst->setColorControl(2);
    }
    mDispFlag &= ~u32(DISP_COLOURED);
  }
}

void cSubPanelButton::update() {
  cSubPanelButtonAnime::update();
  updateLabelSwaps();
}

void cSubPanelButton::updateLabelSwaps() {
  if (!mpInst) return;
  if ((mType == 5 || mType == 6 || mType == 7) && sys(SYS_NO_BACKLOG)) mpInst->setVisible(false);
  const u32 m = modes(), m2 = modes2();
  const bool mic = m & MODE_MIC;
  const s32 id = mpInst->getId();
  auto swap = [&](s32 object, bool pictureOn) {
    show(objectOf(mpInst, object), pictureOn);
    show(mpObjMess, !pictureOn);
  };
  if ((mType == 0 && id == 9) || (mType == 13 && id == 20)) swap(mType == 0 ? 23 : 25, mic);
  if (mType != 1 || id != 20) return;
  // Bit 0 of mSceFlag wins over bit 3, and bit 3 over bit 0 of mSceFlag2: 0x9 with the mic bit
  // shows object 24, not 26. With the mic bit and none of these, picture and label keep their
  // state.
  if (mic) {
    if (m & 0x1)
      swap(24, true);
    else if (m & 0x8)
      swap(26, true);
    else if (m2 & 0x1)
      swap(24, true);
  } else {
    if (m & 0x1)
      swap(24, false);
    else if (m & 0x8)
      swap(26, false);
    else
      swap(24, (m2 & 0x1) != 0);
  }
}

// Tells whether the button is decided in this pass and leaves mProc as it is. The kind's own test
// comes last because it can use up a pending request, and kind 7 saves the scenario, so ask once
// per pass.
bool cSubPanelButton::isDecide() {
  const uSubPanelCtrlGUI* c = ctrl();
  if (!c || c->isStateChanging() || c->isBusy()) return false;
  if (mProc != PROC_READY) return false;
  if (isInvestigationLocked()) return false;
  if (modes() & MODE_NO_DECIDE) return false;
  if (isDisable()) return false;
  if (sys(SYS_ONLY_BACK) && mType != 4 && mType != 9 && mType != 13 && mType != 14) return false;
  if (isPointOutRefusing()) return false;
  // A touch that ends in a flick is not a press; the pad is refused in that pass too.
  if (isFlick()) return false;
  if (!isKind(mType)) return false;
  if (!isKindDecided()) return false;
  if (mType == 7) {
    // The save screen opens on what the scenario is now.
    sScenario* s = sScenario::get();
    sAppSaveData* save = sAppSaveData::get();
    if (s && save) s->save(save->getGameBlock() + sAppSaveData::GAME_HEAD_SIZE);
  }
  return true;
}

bool cSubPanelButton::isKindDecided() {
  const Kind& k = kKinds[mType];
  const sScenario* s = sScenario::get();
  switch (k.extra) {
    case EXTRA_HINT_STATE:
      if (s && s->getConsultHintState() == 2) return false;
      break;
    case EXTRA_FLAG37:
      if (sys(SYS_NO_BACKLOG)) return false;
      break;
    case EXTRA_FLAG37_39:
      if (sys(SYS_NO_BACKLOG) || sys(SYS_KEEP_LOOK)) return false;
      break;
    default:
      break;
  }
  if (k.operable == OP_NEEDED && !isOperable()) return false;
  if (k.operable == OP_UNLESS_MODE3 && !(modes() & MODE_SKIP_OPERABLE) && !isOperable()) return false;
  // Kind 25 answers true on each pass while held, where the others answer on a pad trigger or a
  // touch release.
  if (k.extra == EXTRA_HOLD) return mTouch.isOn() || padHeld(k.pad);
  if (padTrigger(k.pad) || mTouch.isRelease()) return true;
  if (k.extra == EXTRA_PENDING) {
    uInvestigationGUI* g = investigation();
    if (g && g->mPending) {
      // Consumed on use, so one request decides once. A pad or touch decision returns earlier and
      // leaves it pending.
      g->mPending = 0;
      return true;
    }
  }
  return false;
}

// The offsets 0, 4, 8, 12 and 16 and the base part at 20 must match checkState and loadState. The
// display flags are not written here and setType clears them on loading, so they have to be set
// again afterwards.
void cSubPanelButton::saveState(cSaveBlock& out) const {
  out.putS32(0, mProc);
  out.putS32(4, mType);
  out.putU8(8, mIsHiding);
  out.putS32(12, 0);
  out.putS32(16, mHideResume);
  cSaveBlock all = out;
  cSaveBlock anime = all.sub(20, cSubPanelButtonAnime::SAVE_SIZE);
  cSubPanelButtonAnime::saveState(anime);
}

bool cSubPanelButton::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  const s32 proc = in.getS32(0), kind = in.getS32(4);
  if (proc < 0 || proc > PROC_MAX) return false;
  if (!isKind(kind) && kind != 34 && kind != 35) return false;
  return cSubPanelButtonAnime::checkState(in.sub(20, cSubPanelButtonAnime::SAVE_SIZE));
}

// Restores the record first, then lets the present scenario overrule it; a refused record leaves
// the button unchanged, and without a scenario the record stands as saved.
void cSubPanelButton::loadState(const cSaveBlockView& in) {
  // The owning panel has refused a record out of range.
  if (!checkState(in)) return;
  mProc = in.getS32(0);
  setType(in.getS32(4));
  mIsHiding = in.getU8(8) != 0;
  mHideResume = in.getS32(16);
  cSubPanelButtonAnime::loadState(in.sub(20, cSubPanelButtonAnime::SAVE_SIZE));
  const sScenario* s = sScenario::get();
  if (!s) return;
  if ((mType == 31 || mType == 18) && !s->mIsConsult) {
    setState(STATE_HIDDEN);
    mProc = PROC_IDLE;
    return;
  }
  // In a consult hint, slot 1 becomes kind 18 and is shown anew while bit 0 of mSceFlag is set.
  if (mSlotNo == 1 && s->isConsultHint() && (s->mSceFlag & 0x1)) {
    setType(18);
    mProc = PROC_SHOW;
  }
  // Hint state 2 sends kind 2 to step 8, which leads to inactive, in line with isKindDecided
  // refusing it; otherwise it is shown again, whatever step was saved.
  if (mType == 2) mProc = s->getConsultHintState() == 2 ? 8 : PROC_SHOW;
}
