/*
 * Drives the sub panel as a table of numbered states, each with a wait, an in and an out phase. A
 * request starts the out phase of the current state, apply() then makes the requested state
 * current and starts its in phase, and the next apply() starts its wait. moveSecond() runs one
 * step of the phase per frame, with mLocalRno as the step number, and clears the two event words
 * in which the states report to the script and other units. The in and out passes compare the item
 * lists of both states, so shared items stay up. Wait routines read a decision from the button
 * bar, play the press and act when it has ended.
 */
#include "game/court/uSubPanelCtrlGUI.h"

#include <array>
#include <cstring>
#include <span>
#include <type_traits>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "game/court/uCourtFileGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/court/cSubPanelButton.h"
#include "game/court/cSubPanelButtonIOS.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/special/uKokoroScope.h"
#include "game/special/uPointOutMovie.h"
#include "game/special/uSpiritVision.h"
// The backlog state's calls.
#include "engine/gui/sGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uMsgWndGUI.h"
// The menu state's.
#include "game/framework/sAppArea.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uSaveLoadGUI.h"
#include "game/script/aScenario.h"
// The puzzle box states'.
#include "game/investigation/uPuzzleBox.h"
// The examine states'.
#include "game/character/rLayoutParameter.h"
#include "game/character/uScene.h"

KX_DEFINE_DTI(uSubPanelCtrlGUI, uAppGUI, 0);

namespace {

using C = uSubPanelCtrlGUI;

// The rows of states 0 and 4 name routineEmpty for in and out, so moveSecond() calls apply() for
// them itself and each of the two phases takes one step.
constexpr bool isOnePass(s32 state) { return state == 0 || state == 4; }

using R = C::Routine;
constexpr R E = &C::routineEmpty;
constexpr R GI = &C::routineInGeneric;
constexpr R GO = &C::routineOutGeneric;

// One row per state: the wait, in and out routines, then the routine run once at the start of
// each, then the items to show. Unused item places are 0, which showPass() and hidePass() skip, so
// 0 cannot serve as an item number.
struct Row {
  R wait, in, out, waitInit, inInit, outInit;
  std::array<s32, C::ITEM_NUM> items;
};
// Most states enter and leave through the generic pair; those that wait
// for the script stop at a step of their own.
constexpr Row kRows[C::STATE_NUM] = {
    /*  0 */ {E, E, E, E, E, E, {}},
    /*  1 */ {&C::stateNormalWait, GI, GO, E, E, E, {1, 5, 9, 10}},
    /*  2 */ {&C::stateTestimonyWait, GI, GO, E, E, E, {2, 5, 43, 9, 10, 44, 30}},
    /*  3 */ {&C::stateTestimonyPresentWait, &C::stateTestimonyPresentIn, &C::stateTestimonyPresentOut, E, E, E, {4, 6, 11, 21}},
    /*  4 */ {E, E, E, E, E, E, {}},
    /*  5 */ {&C::stateCourtRecordWait, GI, GO, E, &C::stateCourtRecordInInit, E, {4, 11}},
    /*  6 */ {&C::stateCourtRecordPageWait, GI, &C::stateCourtRecordPageOut, E, &C::stateCourtRecordPageInInit, &C::stateCourtRecordPageOutInit, {4, 11}},
    /*  7 */ {&C::stateChoiceWait, GI, &C::stateChoiceOut, E, E, E, {5, 9, 10, 14}},
    /*  8 */ {&C::stateCourtRecordOpenWait, &C::stateTestimonyPresentIn, GO, E, E, E, {4, 6, 21, 42, 9}},
    /*  9 */ {&C::stateDetecWait, GI, GO, &C::stateDetecWaitInit, &C::stateOperableInInit, E, {5, 9, 42, 12}},
    /* 10 */ {&C::stateTalkWait, GI, &C::stateTalkOut, &C::stateTalkWaitInit, &C::stateOperableInInit, E, {9, 42, 11, 13, 5, 16, 15}},
    /* 11 */ {&C::stateInvPresentWait, GI, GO, E, &C::stateOperableInInit, E, {4, 6, 11}},
    /* 12 */ {&C::stateExamineWait, &C::stateExamineIn, GO, E, E, &C::stateExamineOutInit, {11, 5, 9, 42}},
    /* 13 */ {&C::stateExamineWait, &C::stateExamineIn, GO, E, E, &C::stateExamineOutInit, {5, 9, 42}},
    /* 14 */ {&C::stateMoveWait, GI, GO, E, &C::stateOperableInInit, E, {18, 11}},
    /* 15 */ {&C::statePointOutWait, &C::statePointOutIn, GO, E, E, E, {5, 6, 9, 42}},
    /* 16 */ {&C::stateBackLogWait, &C::stateBackLogIn, &C::stateBackLogOut, E, &C::stateBackLogInInit, &C::stateBackLogOutInit, {3, 11}},
    /* 17 */ {E, GI, GO, E, &C::stateEvidenceAddInInit, E, {}},
    /* 18 */ {E, GI, GO, E, &C::stateEvidenceReplaceInInit, E, {}},
    /* 19 */ {E, GI, GO, E, E, E, {1}},
    /* 20 */ {E, GI, GO, E, E, E, {}},
    /* 21 */ {&C::stateTestimonyWait, GI, GO, E, E, E, {2, 5, 9, 10, 44, 43}},
    /* 22 */ {E, GI, GO, E, &C::stateKokoroViewInInit, &C::stateKokoroViewOutInit, {17, 9, 42, 5, 11}},
    /* 23 */ {&C::statePresentOnlyWait, GI, GO, E, E, E, {6}},
    /* 24 */ {&C::stateMenuWait, GI, GO, E, E, E, {}},
    /* 25 */ {E, GI, GO, E, E, E, {24, 20}},
    /* 26 */ {E, GI, GO, E, E, E, {23, 11, 21}},
    /* 27 */ {&C::stateChoiceWait, GI, &C::stateChoiceOut, E, E, E, {14}},
    /* 28 */ {E, GI, &C::stateItem16Out, E, E, E, {16}},
    /* 29 */ {E, GI, GO, E, E, E, {24}},
    /* 30 */ {&C::stateSaveWait, GI, GO, E, &C::stateSaveInInit, E, {}},
    /* 31 */ {&C::stateSaveWait, GI, GO, E, &C::stateSaveInInit, E, {}},
    /* 32 */ {&C::stateSaveWait, GI, GO, E, &C::stateSaveInInit, E, {}},
    /* 33 */ {&C::stateEvidenceWait, GI, GO, E, E, E, {42, 9, 10, 5}},
    /* 34 */ {&C::stateKokoroWait, GI, GO, E, &C::stateKokoroStartInInit, &C::stateKokoroStartOutInit, {17, 9, 42, 5}},
    /* 35 */ {&C::stateKokoroWait, GI, GO, E, E, E, {29, 9, 42, 5}},
    /* 36 */ {&C::stateKokoroSelectWait, GI, GO, E, &C::stateKokoroSelectInInit, &C::stateKokoroSelectOutInit, {27, 9, 42, 5}},
    /* 37 */ {&C::stateKokoroPanelWait, GI, GO, E, &C::kokoroPanelIn, &C::kokoroPanelOut, {17, 9, 42, 5, 11}},
    /* 38 */ {&C::stateKokoroPanelOnlyWait, GI, GO, E, &C::kokoroPanelIn, &C::kokoroPanelOut, {17}},
    /* 39 */ {&C::stateKokoroInputWait, GI, GO, E, &C::stateKokoroInputInInit, &C::stateKokoroInputOutInit, {25, 9, 42, 5}},
    /* 40 */ {&C::stateKokoroInputWait, GI, GO, E, &C::stateKokoroInputBackInInit, &C::stateKokoroInputBackOutInit, {9, 10, 5}},
    /* 41 */ {&C::stateKokoroTouchWait, GI, GO, E, &C::stateKokoroTouchInInit, &C::stateKokoroTouchOutInit, {9, 42, 5, 11, 26}},
    /* 42 */ {&C::stateKokoroTouchWait, GI, GO, E, &C::stateKokoroTouchInInit, &C::stateKokoroTouchOutInit, {26}},
    /* 43 */ {&C::stateNormalWait, GI, GO, E, E, E, {28}},
    /* 44 */ {&C::stateKokoroPageWait, GI, GO, E, E, E, {29, 5, 9, 42}},
    /* 45 */ {&C::stateSpiritWait, GI, GO, E, &C::stateSpiritInInit, &C::stateSpiritOutInit, {5, 34, 9, 45}},
    /* 46 */ {E, GI, GO, E, &C::stateSpiritInInit, E, {}},
    /* 47 */ {&C::stateSpiritWait, GI, GO, E, E, &C::stateSpiritOutInit, {34}},
    /* 48 */ {&C::stateSpiritSelectWait, &C::stateSpiritSelectIn, GO, E, &C::stateSpiritSelectInInit, &C::stateSpiritSelectOutInit, {5, 6, 11}},
    /* 49 */ {&C::stateSpiritSelectWait, &C::stateSpiritSelectIn, GO, E, &C::stateSpiritSelectInInit, &C::stateSpiritSelectOutInit, {6}},
    /* 50 */ {&C::stateChoiceWait, GI, &C::stateChoiceOut, E, E, E, {5, 9, 10, 14}},
    /* 51 */ {E, GI, GO, E, &C::stateSpiritPageInInit, &C::stateSpiritPageOutInit, {1}},
    /* 52 */ {&C::statePOMPlayWait, GI, GO, E, E, E, {5, 6}},
    /* 53 */ {&C::statePuzzleBoxWait, GI, GO, E, &C::statePuzzleBoxInInit, &C::statePuzzleBoxOutInit, {46, 9, 42, 23}},
    /* 54 */ {&C::statePuzzleBoxWait, GI, GO, E, &C::statePuzzleBoxInInit, &C::statePuzzleBoxOutInit, {46, 9, 42, 23, 45}},
    /* 55 */ {&C::statePuzzleBoxWait, GI, GO, E, E, E, {11}},
    /* 56 */ {&C::stateCourtRecordOpenWait, &C::stateTestimonyPresentIn, GO, E, E, E, {4, 6, 21, 10, 9, 20}},
    /* 57 */ {&C::stateChoiceWait, GI, &C::stateChoiceOut, E, E, E, {5, 9, 10, 14, 20}},
    /* 58 */ {&C::statePointOutWait, &C::statePointOutIn, GO, E, E, E, {5, 6, 9, 42, 20}},
    /* 59 */ {&C::stateBackOnlyWait, GI, GO, E, E, E, {11}},
    /* 60 */ {&C::stateExamineWait, &C::stateExamineIn, GO, E, E, &C::stateExamineOutInit, {9}},
    /* 61 */ {&C::stateNormalWait, GI, GO, E, E, E, {1}},
    /* 62 */ {&C::stateChoiceWait, GI, &C::stateChoiceOut, E, E, E, {14, 20, 31}},
    /* 63 */ {&C::statePointOutWait, &C::statePointOutIn, GO, E, E, E, {6, 20, 31}},
    /* 64 */ {&C::stateChoiceWait, GI, &C::stateChoiceOut, E, E, E, {14}},
    /* 65 */ {&C::stateFingerprintWait, GI, GO, E, E, E, {}},
    /* 66 */ {&C::stateEvidenceWait, GI, GO, E, E, E, {9, 10}},
    /* 67 */ {&C::stateCollateWait, &C::stateTestimonyPresentIn, GO, E, E, E, {6}},
};

// Built at compile time from the rows. A row's place is its state number, so a new state has to be
// added at its own number, with STATE_NUM following.
constexpr auto kStateTable = [] {
  std::array<C::StateInfo, C::STATE_NUM> table{};
  for (s32 n = 0; n < C::STATE_NUM; ++n) {
    const Row& r = kRows[n];
    C::StateInfo& info = table[size_t(n)];
    info = {r.wait, r.in, r.out, r.waitInit, r.inInit, r.outInit, {}};
    for (u32 i = 0; i < C::ITEM_NUM; ++i) info.items[i] = r.items[i];
  }
  return table;
}();

bool isValidState(s32 state) { return state >= 0 && state < C::STATE_NUM; }

sAppUnit* hub() { return sAppUnit::get(); }

}  // namespace

// The null for a number outside the table lets the item functions treat such a state as one that
// lists nothing.
const uSubPanelCtrlGUI::StateInfo* uSubPanelCtrlGUI::getStateInfo(s32 state) {
  return isValidState(state) ? &kStateTable[size_t(state)] : nullptr;
}

uSubPanelCtrlGUI::uSubPanelCtrlGUI() { mButtonDecType = DEC_NONE; }

void uSubPanelCtrlGUI::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mEventFlag[0]", this, &mEventFlag[0]);
  list->addField<KX_PROP_S32>("mState", this, &mState);
  list->addField<KX_PROP_S32>("mStateNext", this, &mStateNext);
  list->addField<KX_PROP_S32>("mStatePrev", this, &mStatePrev);
  list->addField<KX_PROP_S32>("mStateProc", this, &mStateProc);
  list->addField<KX_PROP_U32>("mLocalRno", this, &mLocalRno);
  list->addField<KX_PROP_S32>("mStateCFilePrev", this, &mStateCFilePrev);
  list->addField<KX_PROP_F32>("mStateProcTimer", this, &mStateProcTimer);
  list->addField<KX_PROP_BOOL>("mStateProcIn", this, &mStateProcIn);
  list->addField<KX_PROP_BOOL>("mStateProcInit", this, &mStateProcInit);
  list->addField<KX_PROP_BOOL>("mPointOutSuccess", this, &mPointOutSuccess);
  list->addField<KX_PROP_S32>("mButtonDecType", this, &mButtonDecType);
  list->addField<KX_PROP_S32>("mCourtOpenTab", this, &mCourtOpenTab);
  list->addField<KX_PROP_S32>("mCourtOpenList", this, &mCourtOpenList);
  list->addField<KX_PROP_S32>("mCuurtOpenIndex", this, &mCuurtOpenIndex);
  list->addField<KX_PROP_S32>("mEvidenceID", this, &mEvidenceID);
  list->addField<KX_PROP_S32>("mNewEvidenceID", this, &mNewEvidenceID);
  list->addArray<KX_PROP_S32>("mSavedChr", this, &mSavedChr[0], 2);
  list->addArray<KX_PROP_S32>("mSavedChrPos", this, &mSavedChrPos[0], 2);
  list->addField<KX_PROP_BOOL>("mIsTouchButton", this, &mIsTouchButton);
  list->addField<KX_PROP_BOOL>("mIsTukitukeIOS", this, &mIsTukitukeIOS);
  list->addField<KX_PROP_BOOL>("mIsKokoroMovingIOS", this, &mIsKokoroMovingIOS);
  uAppGUI::registerProperties(list);
}

// ---- lifecycle ----

template <class T>
T* uSubPanelCtrlGUI::createPanel(cUnitRef<T>& ref, u32 line, bool owned) {
  // A panel handed over before the first pass is kept.
  if (T* have = ref.get()) return have;
  // A null answer leaves the reference empty. setup() does not look at the result; the code that
  // uses a panel tests its reference instead.
  sAppUnit* units = hub();
  if (!units) return nullptr;
  T* panel = nullptr;
  // The owner goes in only for a type whose constructor takes it and only when owned is set; other
  // panels are made without one.
  if constexpr (std::is_constructible_v<T, uSubPanelCtrlGUI*>)
    panel = owned ? new T(this) : new T;
  else
    panel = new T;
  // The reference is filled after the hub has taken the unit, so a refused panel is not reachable
  // through it.
  if (!units->addUnit(panel, line, sAppUnit::MASK_PAUSE)) return nullptr;
  ref.setUnit(panel);
  return panel;
}

// A load may come before this: mIsRestored then keeps the loaded state and the kept characters. A
// fresh controller reaches the plain state through request(), so that the state's items are
// brought up by a normal in phase.
void uSubPanelCtrlGUI::setup() {
  uAppGUI::setup();
  setDrawView(4);
  createPanel(mpButtonGUI, sAppUnit::LINE_GUI_00, true);
  createPanel(mpPageClearGUI, sAppUnit::LINE_ETC, true);
  createPanel(mpChoiceGUI, sAppUnit::LINE_GUI_00, true);
  createPanel(mpTopicGUI, sAppUnit::LINE_GUI_00, true);
  createPanel(mpKokoroButtonGUI, sAppUnit::LINE_GUI_00, true);
  createPanel(mpKokoroTouchGUI, sAppUnit::LINE_GUI_00, true);
  createPanel(mpInvestigationGUI, sAppUnit::LINE_GUI_00, false);
  createPanel(mpDetecGUI, sAppUnit::LINE_GUI_00, true);
  createPanel(mpDetecMoveGUI, sAppUnit::LINE_GUI_00, true);
  createPanel(mpPageNoGUI, sAppUnit::LINE_GUI_01, false);
  if (!mIsRestored) clearSavedChr();
  if (mState != STATE_PLAIN && !mIsRestored) request(STATE_PLAIN);
}

// The touch mark is dropped once per frame, so whoever reads it has to do so before the next
// move().
void uSubPanelCtrlGUI::move() {
  uAppGUI::move();
  mIsTouchButton = false;
}

// The panels are units of the hub in their own right and would outlive the controller, so each is
// ended and its reference emptied. References that hold nothing are passed over.
void uSubPanelCtrlGUI::kill() {
  auto end = [](auto& ref) {
    if (cUnit* u = ref.get()) {
      u->kill();
      ref.setUnit(nullptr);
    }
  };
  end(mpPageClearGUI);
  end(mpButtonGUI);
  end(mpChoiceGUI);
  end(mpInvestigationGUI);
  end(mpDetecGUI);
  end(mpTopicGUI);
  end(mpKokoroButtonGUI);
  end(mpKokoroTouchGUI);
  end(mpDetecMoveGUI);
  end(mpPageNoGUI);
  uAppGUI::kill();
}

// ---- the frame ----

void uSubPanelCtrlGUI::moveSecond() {
  uAppGUI::moveSecond();
  // Ahead of the script test below, so a shift left over from a load is made even while the script
  // is not running.
  shiftAfterRestore();
  // The state machine runs in script state 1 alone. In other script states the event words are not
  // cleared either, so the last events stay readable.
  if (nScriptScenario::getState() != 1) return;
  // Events stand from the step that raises them until the next pass here. A state that wants an
  // event to last has to raise it again each frame. The eight bytes cover both words.
  const u64 cleared = 0;
  std::memcpy(mEventFlag, &cleared, sizeof cleared);
  mStateProcTimer += getDeltaTime();
  // Taken once for the whole step. A setState() inside a routine therefore has its effect in the
  // next frame, when the out phase of this same row begins. A state number outside the table falls
  // back to row 0.
  const StateInfo& info = kStateTable[size_t(isValidState(mState) ? mState : 0)];
  switch (mStateProc) {
    case PROC_OUT:
      if (!mStateProcInit) {
        // The old state's press and blink looks end with it.
        if (uSubPanelButtonGUI* bar = getButtonGUI())
          for (cSubPanelButton& b : bar->mButtonSlot)
            if (b.mState != cSubPanelButton::STATE_HIDDEN) b.mProc = cSubPanelButton::PROC_SHOW;
        (this->*info.outInit)();
        // Set after the call, so an init routine must not request a state: request() clears the
        // mark for its new phase, this line would set it again, and the new phase would lose its
        // own init call.
        mStateProcInit = true;
      }
      if (isOnePass(mState))
        apply();
      else
        (this->*info.out)();
      break;
    case PROC_IN:
      if (!mStateProcInit) {
        (this->*info.inInit)();
        mStateProcInit = true;
      }
      if (isOnePass(mState))
        apply();
      else
        (this->*info.in)();
      break;
    // The init routine of the wait and the first wait step run in the same frame.
    default:
      if (!mStateProcInit) {
        (this->*info.waitInit)();
        mStateProcInit = true;
      }
      (this->*info.wait)();
      break;
  }
  blink();
}

// Runs from BLINK_A to BLINK_B and back over 30: at 7.5 the colour is half way to B, at 15 it is
// B, at 22.5 half way back.
void uSubPanelCtrlGUI::blink() {
  mBlinkTimer += getDeltaTime();
  f32 c[4];
  const f32 t = mBlinkTimer;
  // t keeps the value from before the reset, so the frame that passes 30 shows BLINK_A and the
  // next one counts from 0.
  if (t > 30.0f) mBlinkTimer = 0.0f;
  for (u32 i = 0; i < 4; ++i) {
    if (t > 30.0f || t == 30.0f)
      c[i] = BLINK_A[i];
    else if (t < 15.0f)
      c[i] = BLINK_A[i] + (BLINK_B[i] - BLINK_A[i]) * t / 15.0f;
    else
      c[i] = BLINK_B[i] + (BLINK_A[i] - BLINK_B[i]) * (t - 15.0f) / 15.0f;
  }
  // Clamps before the conversion, since a float outside the range of u8 has no defined result: 0.5
  // gives 127, 1.2 gives 255, -0.1 gives 0.
  auto byte = [](f32 v) -> u8 { return v > 1.0f ? 255 : v <= 0.0f ? 0 : u8(v * 255.0f); };
  mBlinkColor = KxColor(byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3]));
}

// ---- requests and phases ----

void uSubPanelCtrlGUI::resetPhase() {
  // Each phase starts from here: step 0, init still to run, nothing decided. mButtonDecType is
  // lost with the rest, so a routine has to read it before it calls setState() or apply().
  mLocalRno = 0;
  mStateProcInit = false;
  mButtonDecType = DEC_NONE;
  mStateProcTimer = 0.0f;
  mIsDecided = false;
}

// Starts the out phase even when one is already running: the newest request replaces the target
// and the out steps begin again from 0. setState() is the checked way in.
void uSubPanelCtrlGUI::request(s32 state) {
  mStateNext = state;
  mStateProc = PROC_OUT;
  resetPhase();
  // The return target of the court record is kept apart from mStatePrev, because the record's page
  // state comes in between. Going from state 1 to the record, on to a page and back again leaves
  // mStateCFilePrev at 1.
  if (state == STATE_CFILE && mState != STATE_CFILE_BACK) mStateCFilePrev = mState;
}

// A request for the current state is dropped, except for STATE_NONE, which is run again. The test
// looks at mState, which is still the old state during its out phase, so asking for that state
// then changes nothing.
void uSubPanelCtrlGUI::setState(s32 state) {
  // Script arguments reach here: a number outside the table is refused.
  if (!isValidState(state)) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "uSubPanelCtrlGUI::setState() invalid state %d.\n", state);
    return;
  }
  if (state == mState && mState != STATE_NONE) return;
  request(state);
}

// Moves one phase on. mState changes at the end of the out phase, so an out routine finds the
// state being left in mState and the target in mStateNext, while an in routine finds the state it
// came from in mStatePrev. Out of the wait phase only setState() leads on; here such a call is
// reported and the wait starts over.
void uSubPanelCtrlGUI::apply() {
  switch (mStateProc) {
    case PROC_IN:
      mStateProc = PROC_WAIT;
      break;
    case PROC_OUT:
      mStatePrev = mState;
      mState = mStateNext;
      mStateProc = PROC_IN;
      break;
    default:
      debugReport(&gKxDebugChannel, "uSubPanelCtrlGUI:WAIT状態からはsetStateを使用して下さい。");
  }
  resetPhase();
}

// The busy test comes one frame after the items are shown, so the panels have been told to move
// before their rest is taken as the end of the phase.
void uSubPanelCtrlGUI::routineInGeneric() {
  if (mLocalRno == 0) {
    showPass();
    mLocalRno = 1;
  } else if (!isBusy()) {
    apply();
  }
}

// As routineInGeneric(), for leaving: the state changes once nothing moves any more.
void uSubPanelCtrlGUI::routineOutGeneric() {
  if (mLocalRno == 0) {
    hidePass();
    mLocalRno = 1;
  } else if (!isBusy()) {
    apply();
  }
}

// A state outside the table lists nothing. Asking for item 0 would match the unused places of a
// list, so callers pass real items.
bool uSubPanelCtrlGUI::isItemListed(s32 state, s32 item) const {
  const StateInfo* info = getStateInfo(state);
  if (!info) return false;
  for (s32 listed : info->items)
    if (listed == item) return true;
  return false;
}

// Tells showItem() whether the state before had the item too. Such an item is already up and must
// not play its entrance again.
void uSubPanelCtrlGUI::showPass() {
  const StateInfo* info = getStateInfo(mState);
  if (!info) return;
  for (s32 item : info->items)
    if (item > 0) showItem(item, isItemListed(mStatePrev, item));
}

// Leaves alone what the next state lists as well; that state's showPass() then finds it as kept.
// Going from state 1 to state 9, items 5 and 9 stay while 1 and 10 are hidden.
void uSubPanelCtrlGUI::hidePass() {
  const StateInfo* info = getStateInfo(mState);
  if (!info) return;
  for (s32 item : info->items)
    if (item > 0 && !isItemListed(mStateNext, item)) hideItem(item);
}

// ---- the panel items ----

namespace {
// The MODE_ bits belong to the scenario's first flag word and the MODE2_ bits to its second, so a
// bit must be tested with the matching one of modeFlag() and modeFlag2().
constexpr u32 MODE_DETAIL = 1u << 6;
constexpr u32 MODE_BIT1 = 1u << 1;
constexpr u32 MODE_POINT_OUT = 1u << 7;
constexpr u32 MODE_NO_COURT_BUTTON = 1u << 25;
constexpr u32 MODE2_FINGERPRINT = 1u << 1;
constexpr u32 MODE2_PANEL_OPERABLE = 1u << 6;
// Proc steps of the command buttons.
constexpr s32 P_HIDDEN = 0, P_APPEAR = 1, P_INACTIVE = 3, P_STEADY = 6, P_READY = 7, P_INACTIVE_NOW = 8,
              P_DISAPPEAR = 10, P_DISAPPEAR_INACTIVE = 12, P_DECIDED = 13, P_DECIDED_END = 15;
// Reads as 0 without a scenario, so each mode then counts as off.
u32 modeFlag() {
  const sScenario* s = sScenario::get();
  return s ? s->mSceFlag : 0;
}
u32 modeFlag2() {
  const sScenario* s = sScenario::get();
  return s ? s->mSceFlag2 : 0;
}
uCourtFileGUI* courtFile() { return sAppUnit::findSlot<uCourtFileGUI>(sAppUnit::SLOT_CourtFileGUI); }
bool isCollating(const uSubPanelCtrlGUI* ctrl) {
  const uInvestigationGUI* inv = ctrl->getInvestigationGUI();
  return inv && inv->isCollating();
}
// The tutorial blink of the buttons that spirit vision points at; the
// spirit states take it off again.
void blinkForSpiritTutorial(cSubPanelButton* b) {
  sAppUnit* units = sAppUnit::get();
  if (b && units && units->isSpiritTutorialBlink()) b->setBlink(true);
}
// These states cover the panel and lead back to it. Topic, choice and scope panels take their
// second pair of appear and leave modes when they go to or come from one of them.
bool isBackLogOrMenu(s32 state) { return state == 5 || state == 16 || state == 24; }
constexpr u32 MODE_SPIRIT = 1u << 13;
bool isPuzzleBoxThere() { return sAppUnit::findSlot<uPuzzleBox>(sAppUnit::SLOT_PuzzleBox) != nullptr; }
// The emotion scope there and not closing; null otherwise.
const uKokoroScope* openScope() {
  const uKokoroScope* scope = sAppUnit::findSlot<uKokoroScope>(sAppUnit::SLOT_KokoroScope);
  if (!scope) return nullptr;
  const s32 slot = scope->getSlot();
  return slot == uKokoroScope::SLOT_CLOSE || slot == uKokoroScope::SLOT_CLOSE_NOW ? nullptr : scope;
}
bool isSpiritHintUp() {
  const sScenario* s = sScenario::get();
  return s && s->isSpiritHintFailed() && s->mIsConsult;
}
// Asked on showing and on hiding alike, so a button that came in greyed also leaves by the greyed
// step.
bool isGreyedHint() {
  const sScenario* s = sScenario::get();
  return s && s->getConsultHintState() == 2;
}
s32 kindOf(const cSubPanelButton& b) { return b.getType(); }
// The command button runs its own life cycle from the step written.
s32 procOf(const cSubPanelButton& b) { return b.mProc; }
// Hiding writes the button's state as well as its step, since isGone() and the out phase judge by
// the state.
void writeProc(cSubPanelButton& b, s32 proc, bool) {
  if (proc == P_HIDDEN) b.setState(cSubPanelButton::STATE_HIDDEN, true);
  b.mProc = proc;
}
bool decides(cSubPanelButton& b) { return b.isDecide(); }
s32 procOf(const cSubPanelButtonIOS& b) { return b.mProc; }
void writeProc(cSubPanelButtonIOS& b, s32 proc, bool) { b.mProc = proc; }
bool decides(cSubPanelButtonIOS& b) { return b.isDecide(); }
// The bar's buttons of a kind: a command slot for 0-32, an extra button for
// 34 and 35. Slots are shared by kinds: only the slot that holds the kind
// answers.
cSubPanelButton* slotOf(uSubPanelButtonGUI* bar, s32 kind) {
  cSubPanelButton* slot = bar ? bar->getButton(kind) : nullptr;
  return slot && slot->getType() == kind ? slot : nullptr;
}
cSubPanelButtonIOS* extraOf(uSubPanelButtonGUI* bar, s32 kind) {
  const bool extra = kind == C::DEC_EXTRA_0 || kind == C::DEC_EXTRA_1;
  return extra && bar ? bar->getButtonIOSByType(kind) : nullptr;
}
}  // namespace

void uSubPanelCtrlGUI::playSe(s32 no) const {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(0, no);
}

// A kind whose slot is showing another kind reads as hidden, not as the step of the button that is
// there.
s32 uSubPanelCtrlGUI::getProc(s32 kind) {
  uSubPanelButtonGUI* bar = getButtonGUI();
  if (const cSubPanelButton* slot = slotOf(bar, kind)) return procOf(*slot);
  if (const cSubPanelButtonIOS* extra = extraOf(bar, kind)) return procOf(*extra);
  return P_HIDDEN;
}

// Does nothing when the kind is not in its slot, so a hide for a button that never came does not
// touch the one in its place. The extra buttons have a step numbering of their own, which is why
// showItem() gives them plain 5 and 6.
void uSubPanelCtrlGUI::setProc(s32 kind, s32 proc) {
  uSubPanelButtonGUI* bar = getButtonGUI();
  if (cSubPanelButton* slot = slotOf(bar, kind)) writeProc(*slot, proc, false);
  if (cSubPanelButtonIOS* extra = extraOf(bar, kind)) writeProc(*extra, proc, true);
}

// The order matters: setProc() reaches a slot only when it already holds the kind.
void uSubPanelCtrlGUI::showButton(s32 kind) {
  if (uSubPanelButtonGUI* bar = getButtonGUI()) bar->setButtonKind(kind);
  setProc(kind, P_APPEAR);
}

// A press counts only while the button is steady or ready. One that is still coming, leaving or
// already pressed does not decide.
bool uSubPanelCtrlGUI::isKindDecided(s32 kind) {
  cSubPanelButton* slot = slotOf(getButtonGUI(), kind);
  if (!slot) return false;
  const s32 proc = procOf(*slot);
  return (proc == P_STEADY || proc == P_READY) && decides(*slot);
}

// True in the plain state when it was entered from state 65 or 67 and the fingerprint bit still
// stands. Items 5 and 9 ask it on both show and hide; the states it reads do not change in
// between.
bool uSubPanelCtrlGUI::isCourtButtonSuppressed() const {
  return mState == STATE_PLAIN && (modeFlag2() & MODE2_FINGERPRINT) && (mStatePrev == 65 || mStatePrev == 67);
}

// This only opens the gate for the present button. showItem() sets the starting value with item 6,
// and the wait routines ignore kind 1 until the mark is set.
void uSubPanelCtrlGUI::presentSync() {
  const uCourtFileGUI* file = courtFile();
  if (file && file->isSelectIOS() && !mIsTukitukeIOS) mIsTukitukeIOS = true;
}

// A missing record counts as not at rest, so states that wait for it take no decision.
// stateCourtRecordPageOut() has to test for that case itself.
bool uSubPanelCtrlGUI::isCourtRecordAtRest() const {
  const uCourtFileGUI* file = courtFile();
  return file && file->isAtRest();
}

// The state decides how the record opens: state 3 for a testimony, 8 and 56 where the player left
// it, 11 on the item last presented, others by scenario mode and whether there is a memo.
void uSubPanelCtrlGUI::showCourtRecord() {
  uMentalGaugeGUI* gauge = sAppUnit::findSlot<uMentalGaugeGUI>(sAppUnit::SLOT_MentalGaugeGUI);
  const bool gaugeShown = gauge && gauge->isShown();
  // Raised before the record is looked up, for each way of opening. Only the last branch below
  // gives 110 back after the open.
  if (gaugeShown) gauge->setPriority(230);
  uCourtFileGUI* file = courtFile();
  if (!file) return;
  const sScenario* s = sScenario::get();
  switch (mState) {
    case 3:
      file->open(2, 0, 0, false);
      break;
    case 8:
    case 56: {
      // The list index is taken up again only on the way back from the backlog or the menu;
      // hideCourtRecord() stored it when the player went there.
      const bool back = mStatePrev == 16 || mStatePrev == 24;
      file->open(mCourtOpenTab, mCourtOpenList, back ? mCuurtOpenIndex : 0, back);
      break;
    }
    case 11:
      file->open(4, 0, s ? s->mPresentSelect : 0, true);
      break;
    default:
      if (s && s->mSceMode == 1) {
        file->open(s->hasMemo() ? 0 : 3, 0, 0, false);
      } else {
        file->open(1, 0, 0, false);
        if (gaugeShown) gauge->setPriority(110);
      }
  }
  // The record covers the text in these modes: the window goes.
  if (modeFlag() & (MODE_BIT1 | MODE_POINT_OUT))
    if (uMsgWndGUI* wnd = sAppUnit::findSlot<uMsgWndGUI>(sAppUnit::SLOT_MsgWndGUI)) wnd->requestClose();
}

void uSubPanelCtrlGUI::hideCourtRecord() {
  uCourtFileGUI* file = courtFile();
  if (!file) return;
  const bool fromOpen = mState == 8 || mState == 56;
  // The place is remembered only for the trips from which showCourtRecord() opens the record again
  // at its old index. It is read before close().
  if (fromOpen && (mStateNext == 16 || mStateNext == 24)) {
    mCuurtOpenIndex = file->mSelectItem;
    mCourtOpenTab = file->getMode();
    mCourtOpenList = file->getList();
  }
  file->close(fromOpen);
}

// One case per item number from the state table. Item numbers are not button kinds: item 5 is
// button kind 3, item 6 is kind 1 and item 11 is kind 4. An item may also be a page type or a
// panel's mode, and a new one needs its counterpart in hideItem().
void uSubPanelCtrlGUI::showItem(s32 item, bool kept) {
  const u32 mode = modeFlag();
  // Buttons listed by both states only re-settle; panels stay as they are.
  auto button = [&](s32 kind) { kept ? setProc(kind, P_STEADY) : showButton(kind); };
  // The page-clear panel is left as it is while both states list it.
  auto page = [&](s32 type) {
    if (uSubPanelPageClearGUI* p = getPageClearGUI(); p && !kept) p->setPageType(type);
  };
  switch (item) {
    // The page type depends on the state left: 11 after state 2, 13 after the backlog, 15 after
    // 35, 40 or 44, and 8 otherwise.
    case 1: {
      const s32 prev = mStatePrev;
      page(prev == 2 ? 11 : prev == 16 ? 13 : (prev == 35 || prev == 40 || prev == 44) ? 15 : 8);
      break;
    }
    case 2: page(16); break;
    case 3: page(24); break;
    case 22: page(35); break;
    case 28: page(51); break;
    case 29: page(47); break;
    case 4:
      if (!kept) showCourtRecord();
      break;
    case 5:
      // hideItem() asks the same bit, so a button held back here is not sent away later.
      if (mode & MODE_NO_COURT_BUTTON) break;
      if (kept) {
        setProc(3, P_STEADY);
      } else if (!isCourtButtonSuppressed()) {
        showButton(3);
        blinkForSpiritTutorial(slotOf(getButtonGUI(), 3));
      }
      break;
    case 6:
      button(1);
      // In the states that open the court record the present button starts locked, and
      // presentSync() opens it once the record reports a selection. In other states it works from
      // the start. A kept item leaves the mark as it is.
      if (!kept) mIsTukitukeIOS = !(mState == 3 || mState == 8 || mState == 11 || mState == 56);
      break;
    case 7:
      // Not done through showButton(), because a greyed hint has to enter at the inactive step
      // rather than at the normal one.
      if (uSubPanelButtonGUI* bar = getButtonGUI(); bar && !kept) bar->setButtonKind(2);
      setProc(2, kept ? (isGreyedHint() ? P_INACTIVE_NOW : P_STEADY) : (isGreyedHint() ? P_INACTIVE : P_APPEAR));
      break;
    case 8:
      button(0);
      break;
    case 9:
      if (kept)
        setProc(7, P_STEADY);
      else if (!isCourtButtonSuppressed())
        showButton(7);
      break;
    case 10: {
      // Kinds 5 and 6 are two forms of the backlog button, 6 being the one for portrait. While a
      // collation runs in portrait neither form is touched, and hideItem() leaves out the same
      // case.
      const bool portrait = isPortraitLayout();
      if (portrait && (modeFlag2() & MODE2_FINGERPRINT) && isCollating(this)) break;
      button(portrait ? 6 : 5);
      break;
    }
    case 11:
      // In state 6 a detail of kind 3 gets no button 4, and the layout shift below is skipped with
      // it.
      if (mState == 6)
        if (const uCourtFileGUI* file = courtFile(); file && file->mDetailKind == 3) break;
      button(4);
      shiftInstance(21, mIsShiftDone21);
      break;
    case 12:
      if (!kept)
        if (uSubPanelDetecGUI* p = getDetecGUI()) p->setMode(2);
      break;
    case 13:
      // Coming back from the record, the backlog or the menu takes mode 4, a first entrance takes
      // mode 2.
      if (!kept)
        if (uSubPanelTopicGUI* p = getTopicGUI()) p->setMode(isBackLogOrMenu(mStatePrev) ? 4 : 2);
      break;
    case 14:
      // Mode 4 brings the answers in together and 2 one after another, as stepAppear() of the
      // choice panel does it.
      if (!kept)
        if (uSubPanelChoiceGUI* p = getChoiceGUI()) p->setMode(isBackLogOrMenu(mStatePrev) ? 4 : 2);
      break;
    case 18:
      if (!kept)
        if (uIOSSubPanelDetecMoveGUI* p = getDetecMoveGUI()) p->setMode(2);
      break;
    case 15:
      // The button comes up only when the scenario has the part available. hideItem() asks again,
      // so both have to use the same test.
      if (kept) setProc(8, P_STEADY);
      else if (const sScenario* s = sScenario::get(); s && s->isPsychoAvailable()) showButton(8);
      break;
    case 16:
      if (kept) setProc(9, P_STEADY);
      else if (const sScenario* s = sScenario::get(); s && s->isInsightAvailable()) showButton(9);
      break;
    case 30:
      if (sScenario* s = sScenario::get(); s && s->isConsultHint()) {
        if (kept) {
          setProc(18, P_STEADY);
        } else {
          showButton(18);
          // Cleared only on a fresh showing; a hint that stayed up from the state before keeps its
          // mark.
          s->mIsHintShown = 0;
        }
      }
      break;
    case 19: button(10); break;
    case 20: button(11); break;
    case 24: button(14); break;
    case 26:
      // A fresh entry only puts the kind in its slot. stateKokoroTouchWait() brings the button up
      // once the scope can take a touch.
      if (kept) setProc(16, P_STEADY);
      else if (uSubPanelButtonGUI* bar = getButtonGUI()) bar->setButtonKind(16);
      break;
    case 27: button(17); break;
    case 31: button(19); break;
    case 34:
      button(22);
      if (!kept) blinkForSpiritTutorial(slotOf(getButtonGUI(), 22));
      break;
    case 42:
      button(6);
      shiftInstance(42, mIsShiftDone42);
      break;
    case 43:
      // In state 21 this extra button is shown inactive, both on entry and when it is kept from
      // state 2, which shows it active.
      if (kept) {
        setProc(DEC_EXTRA_0, mState == 21 ? 6 : 5);
      } else {
        // The type gives the button its label and the rules its decision follows.
        if (uSubPanelButtonGUI* bar = getButtonGUI()) bar->setButtonIOSType(0);
        setProc(DEC_EXTRA_0, mState == 21 ? P_INACTIVE : P_APPEAR);
      }
      break;
    case 44:
      if (kept) {
        // The greyed state is read again here, so a hint that changed between the two states shows
        // its present look.
        setProc(DEC_EXTRA_1, isGreyedHint() ? 6 : 5);
      } else {
        if (uSubPanelButtonGUI* bar = getButtonGUI()) bar->setButtonIOSType(1);
        setProc(DEC_EXTRA_1, isGreyedHint() ? P_INACTIVE : P_APPEAR);
      }
      break;
    case 23:
      if (kept) {
        setProc(13, P_STEADY);
        break;
      }
      // The puzzle box shows its check button itself once it waits.
      if (uSubPanelButtonGUI* bar = getButtonGUI()) bar->setButtonKind(13);
      if (!isPuzzleBoxThere()) setProc(13, P_APPEAR);
      break;
    case 25:
      // Without an open scope, or with an idle one, button 15 stays away; the state is then
      // entered without it.
      if (const uKokoroScope* scope = openScope()) {
        if (kept)
          setProc(15, P_STEADY);
        else if (!scope->isIdle())
          showButton(15);
      }
      break;
    case 45: {
      if (kept) {
        setProc(31, P_STEADY);
        break;
      }
      // In spirit mode the button waits for the failed hint and is not started twice. For the
      // puzzle box the slot itself is asked below, because getProc(31) reads as hidden while the
      // slot still holds another kind.
      const s32 proc = getProc(31);
      const bool resting = proc == P_STEADY || proc == P_READY;
      if (modeFlag() & MODE_SPIRIT) {
        if (isSpiritHintUp() && !resting) showButton(31);
      } else if (uSubPanelButtonGUI* bar = getButtonGUI(); bar && isPuzzleBoxThere()) {
        cSubPanelButton* hint = bar->getButtonAt(13);
        if (hint && hint->mProc != P_STEADY && hint->mProc != P_READY) {
          bar->setButtonKind(31);
          hint->mProc = P_APPEAR;
        }
      }
      break;
    }
    case 46: button(32); break;
    default:
      // Items no state lists.
      break;
  }
}

// Counterpart of showItem(), run while mState is still the state being left. Conditions that can
// hold a button back, as with items 5, 9 and 10, are asked again here, so that a button that was
// not shown is not made to play its leaving.
void uSubPanelCtrlGUI::hideItem(s32 item) {
  auto page = [&](s32 type) {
    if (uSubPanelPageClearGUI* p = getPageClearGUI()) p->setPageType(type);
  };
  const s32 next = mStateNext;
  switch (item) {
    // The page type looks at the target, as showItem() looks at the state left: 10 towards state
    // 2, 12 towards the backlog, 14 towards 21, 1 towards 35 or 44, and 9 otherwise.
    case 1: page(next == 2 ? 10 : next == 16 ? 12 : next == 21 ? 14 : (next == 35 || next == 44) ? 1 : 9); break;
    case 2: page(17); break;
    case 3: page(25); break;
    case 22: page(32); break;
    case 28: page(53); break;
    case 29: page(next == 1 ? 50 : 49); break;
    case 4: hideCourtRecord(); break;
    case 5:
      if (!(modeFlag() & MODE_NO_COURT_BUTTON) && !isCourtButtonSuppressed()) setProc(3, P_DISAPPEAR);
      break;
    case 6: setProc(1, P_DISAPPEAR); break;
    case 7: setProc(2, isGreyedHint() ? P_DISAPPEAR_INACTIVE : P_DISAPPEAR); break;
    case 8: setProc(0, P_DISAPPEAR); break;
    case 9:
      if (!isCourtButtonSuppressed()) setProc(7, P_DISAPPEAR);
      break;
    case 10: {
      const bool portrait = isPortraitLayout();
      if (portrait && (modeFlag2() & MODE2_FINGERPRINT) && isCollating(this)) break;
      setProc(portrait ? 6 : 5, P_DISAPPEAR);
      break;
    }
    case 11: setProc(4, P_DISAPPEAR); break;
    case 12:
      if (uSubPanelDetecGUI* p = getDetecGUI()) p->setMode(3);
      break;
    case 13:
      if (uSubPanelTopicGUI* p = getTopicGUI()) p->setMode(isBackLogOrMenu(mStateNext) ? 5 : 3);
      break;
    case 14:
      if (uSubPanelChoiceGUI* p = getChoiceGUI()) p->setMode(isBackLogOrMenu(mStateNext) ? 5 : 3);
      break;
    case 18:
      if (uIOSSubPanelDetecMoveGUI* p = getDetecMoveGUI()) p->setMode(3);
      break;
    case 15:
      if (const sScenario* s = sScenario::get(); s && s->isPsychoAvailable()) setProc(8, P_DISAPPEAR);
      break;
    case 16:
      if (const sScenario* s = sScenario::get(); s && s->isInsightAvailable()) {
        setProc(9, P_DISAPPEAR);
        // The blink is taken off by hand because the tutorial may have set it in
        // stateTalkWaitInit().
        if (cSubPanelButton* b = slotOf(getButtonGUI(), 9)) b->setBlink(false);
      }
      break;
    case 30:
      if (const sScenario* s = sScenario::get(); s && s->isConsultHint()) setProc(18, P_DISAPPEAR);
      break;
    case 19: setProc(10, P_DISAPPEAR); break;
    case 20: setProc(11, P_DISAPPEAR); break;
    case 24: setProc(14, P_DISAPPEAR); break;
    case 26:
      // The button may never have come up, since showItem() only sets its kind. Playing its
      // leaving from hidden would make it flash.
      if (getProc(16) != P_HIDDEN) setProc(16, P_DISAPPEAR);
      break;
    case 27: setProc(17, P_DISAPPEAR); break;
    case 31: setProc(19, P_DISAPPEAR); break;
    case 34: setProc(22, P_DISAPPEAR); break;
    case 36: setProc(24, P_DISAPPEAR); break;
    case 37: setProc(25, P_DISAPPEAR); break;
    case 40: setProc(28, P_DISAPPEAR); break;
    case 41: setProc(29, P_DISAPPEAR); break;
    case 42: setProc(6, P_DISAPPEAR); break;
    case 43: setProc(DEC_EXTRA_0, mState == 21 ? P_DISAPPEAR_INACTIVE : P_DISAPPEAR); break;
    case 44: setProc(DEC_EXTRA_1, isGreyedHint() ? P_DISAPPEAR_INACTIVE : P_DISAPPEAR); break;
    case 23: {
      const s32 proc = getProc(13);
      // With a puzzle box the button may still be down or moving, so it is sent off only from
      // rest. Without one it follows the normal rule.
      if (!isPuzzleBoxThere() || proc == P_STEADY || proc == P_READY) setProc(13, P_DISAPPEAR);
      break;
    }
    case 25:
      if (openScope()) setProc(15, P_DISAPPEAR);
      break;
    case 45:
      // Left alone in spirit mode while no failed hint stands, which is the case in which
      // showItem() did not bring it up.
      if (!((modeFlag() & MODE_SPIRIT) && !isSpiritHintUp())) setProc(31, P_DISAPPEAR);
      break;
    case 46: setProc(32, P_DISAPPEAR); break;
    default: break;
  }
}

// ---- the states ----

void uSubPanelCtrlGUI::stateNormalWait() {
  // The usual shape of a wait: step 0 looks for a decided button and starts its press, step 1
  // waits for the press to end and changes the state. setState() puts the step back to 0 for the
  // out phase.
  if (mLocalRno == 0) {
    if (!scanDecide()) return;
    pressDecided();
    playSe(7);
    mIsDecided = true;
    mLocalRno = 1;
    return;
  }
  if (mLocalRno != 1 || !isPressDone()) return;
  // A kind this state does not answer leaves the decision standing for the
  // script.
  if (mButtonDecType == 5 || mButtonDecType == 6)
    setState(16);
  else if (mButtonDecType == 7)
    setState(24);
  else if (mButtonDecType == 3)
    setState(STATE_CFILE);
}

void uSubPanelCtrlGUI::stateTestimonyWait() {
  struct Reaction {
    s32 kind;
    u32 step;
  };
  // The order of the table is the priority when two buttons are decided in the same frame: 5
  // before 7, 7 before 6, 6 before 3. The step remembers which way to go. The extra buttons are
  // not read here.
  static constexpr Reaction kReactions[] = {{5, 10}, {7, 20}, {6, 11}, {3, 30}};
  switch (mLocalRno) {
    case 0:
      for (const Reaction& r : kReactions) {
        if (!isKindDecided(r.kind)) continue;
        mButtonDecType = r.kind;
        setProc(r.kind, P_DECIDED);
        playSe(7);
        mIsDecided = true;
        mLocalRno = r.step;
        return;
      }
      break;
    case 10:
    case 11:
    case 20:
    case 30: {
      if (getProc(mButtonDecType) != P_DECIDED_END) break;
      // Step 20 belongs to the menu, 30 to the court record; 10 and 11 are the two forms of the
      // backlog button and share state 16.
      const s32 next = mLocalRno == 20 ? 24 : mLocalRno == 30 ? STATE_CFILE : 16;
      setState(next);
      break;
    }
    default:
      break;
  }
}

// The selection is polled during the entrance as well, so one made while the record is still
// opening already unlocks the present button.
void uSubPanelCtrlGUI::stateTestimonyPresentIn() {
  presentSync();
  routineInGeneric();
}

void uSubPanelCtrlGUI::stateTestimonyPresentWait() {
  if (mLocalRno == 0) {
    presentSync();
    // The record sets this bit when it shows a detail; the page state then takes over before a
    // button is read.
    if (modeFlag() & MODE_DETAIL) {
      setState(STATE_CFILE_BACK);
      return;
    }
    if (!isCourtRecordAtRest()) return;
    if (isKindDecided(4)) {
      mButtonDecType = 4;
      playSe(2);
      setProc(4, P_DECIDED);
      mLocalRno = 1;
    } else if (mIsTukitukeIOS && isKindDecided(1)) {
      mButtonDecType = 1;
      // Presenting plays no press. The event goes out in this frame and the change to state 4 is
      // cut short by stateTestimonyPresentOut().
      mEventFlag[0] |= EVENT_PRESENT;
      setState(4);
    }
    return;
  }
  if (getProc(4) != P_DECIDED_END) return;
  mEventFlag[0] |= EVENT_CANCEL;
  // Both targets are testimony states; the scope's mode bit picks 21, which shows its extra button
  // inactive.
  setState(modeFlag() & sScenario::SCE_FLAG_KOKORO ? 21 : 2);
}

void uSubPanelCtrlGUI::stateTestimonyPresentOut() {
  // Towards state 4 it is a hard cut: both buttons vanish, the record closes and the state changes
  // in one frame, with no busy test. Other targets leave in the usual way.
  if (mStateNext != 4) return routineOutGeneric();
  for (s32 kind : {1, 4}) setProc(kind, P_HIDDEN);
  if (uCourtFileGUI* file = courtFile()) file->close(true);
  apply();
}

// The court record opened from another state. Button 4 leads back; a detail leads to the page
// state and does not count as leaving, so the operable bit stays set on that way.
void uSubPanelCtrlGUI::stateCourtRecordWait() {
  if (mLocalRno == 0) {
    if (modeFlag() & MODE_DETAIL) {
      setState(STATE_CFILE_BACK);
    } else if (isCourtRecordAtRest() && isKindDecided(4)) {
      mButtonDecType = 4;
      playSe(2);
      setProc(4, P_DECIDED);
      mLocalRno = 1;
    }
    return;
  }
  if (getProc(4) != P_DECIDED_END) return;
  // mStatePrev would be the page state after a visit there, and the player would be sent round in
  // a circle.
  setState(mStateCFilePrev);
  // An old selection mark would make presentSync() unlock the present button at once the next time
  // the record opens.
  if (uCourtFileGUI* file = courtFile()) file->setSelectIOS(false);
  if (sScenario* s = sScenario::get()) s->mSceFlag2 &= ~MODE2_PANEL_OPERABLE;
}

void uSubPanelCtrlGUI::stateCourtRecordInInit() {
  if (sScenario* s = sScenario::get()) s->mSceFlag2 |= MODE2_PANEL_OPERABLE;
}

void uSubPanelCtrlGUI::stateCourtRecordPageWait() {
  uPageNoGUI* pages = getPageNoGUI();
  uCourtFileGUI* file = courtFile();
  // Step 0 listens, 10 and 11 slide the old page out, 12 slides the new one in, and 1 waits for
  // the press of button 4. Arrows are not read outside step 0, so a second touch cannot start
  // another turn.
  switch (mLocalRno) {
    case 0:
      if (isKindDecided(4)) {
        mButtonDecType = 4;
        playSe(2);
        setProc(4, P_DECIDED);
        mLocalRno = 1;
      } else if (pages && file && pages->getPageMax() != 0) {
        // Arrow 0 sends the old cut to 1200 and lets the page before it enter from -1200; arrow 1
        // does the same towards the other side with the page after it.
        for (s32 arrow = 0; arrow < 2; ++arrow) {
          if (!pages->isArrowTouched(arrow)) continue;
          // Held from the touch until the new page has arrived in step 12.
          pages->mIsBusy = true;
          playSe(0);
          // The old cut slides out to the side of the arrow.
          file->mCutScrollTarget = arrow == 0 ? 1200.0f : -1200.0f;
          file->mCutScrollEps = 48.0f;
          mLocalRno = arrow == 0 ? 10 : 11;
          break;
        }
      }
      break;
    case 10:
    case 11:
      // The page number and the detail change only when the old cut has arrived at its target, so
      // the swap itself is not seen.
      if (!file || !pages || !file->updateCutScroll()) break;
      if (mLocalRno == 10)
        pages->prev();
      else
        pages->next();
      file->openDetail(pages->getPage(), false);
      // The new one comes in from the other side; the target 0 means none.
      file->setCutScroll(mLocalRno == 10 ? -1200.0f : 1200.0f);
      file->mCutScrollTarget = 0.01f;
      file->mCutScrollEps = 1.0f;
      mLocalRno = 12;
      break;
    case 12:
      // Without a record there is nothing to wait for, and the busy mark must still be taken off.
      if (file && !file->updateCutScroll()) break;
      if (pages) pages->mIsBusy = false;
      mLocalRno = 0;
      break;
    case 1:
      if (getProc(4) == P_DECIDED_END) setState(mStatePrev);
      break;
    default:
      break;
  }
}

// Waits for the record itself rather than for isBusy(). A missing record counts as done here,
// since isCourtRecordAtRest() answers false for it and the state could not end.
void uSubPanelCtrlGUI::stateCourtRecordPageOut() {
  if (mLocalRno == 0) {
    hidePass();
    if (uPageNoGUI* pages = getPageNoGUI()) pages->close();
    if (uCourtFileGUI* file = courtFile()) file->requestDetailEnd();
    mLocalRno = 1;
  } else if (isCourtRecordAtRest() || !courtFile()) {
    apply();
  }
}

void uSubPanelCtrlGUI::stateCourtRecordPageInInit() {
  uPageNoGUI* pages = getPageNoGUI();
  if (!pages) return;
  const uCourtFileGUI* file = courtFile();
  pages->setPage(0);
  // With no record or no pages the maximum is 0, and the wait step then does not read the arrows.
  pages->setPageMax(file && file->getDetailPageMax() > 0 ? file->getDetailPageMax() : 0);
  pages->open(0);
}

void uSubPanelCtrlGUI::stateCourtRecordPageOutInit() {
  if (uPageNoGUI* pages = getPageNoGUI()) pages->close();
}

// An answer goes through steps 0, 2 and 4, a bar button through 0 and 1. The answer is asked
// first, so it wins over a button decided in the same frame. Step 4 has no case: the state stays
// there until it is changed from outside.
void uSubPanelCtrlGUI::stateChoiceWait() {
  uSubPanelChoiceGUI* choice = getChoiceGUI();
  switch (mLocalRno) {
    case 0:
      if (choice && choice->isDecided()) {
        // isDecided() has already written the index to the scenario. The mode set here lets the
        // panel play the press, and step 2 waits for that.
        choice->setMode(uSubPanelChoiceGUI::MODE_DECIDED);
        mIsDecided = true;
        mLocalRno = 2;
      } else if (scanDecide()) {
        pressDecided();
        playSe(mButtonDecType == 11 ? 2 : 7);
        mIsDecided = true;
        mLocalRno = 1;
      }
      break;
    case 2:
      if (choice && choice->isBusy()) break;
      mEventFlag[0] |= EVENT_ANSWER;
      mLocalRno = 4;
      break;
    case 1: {
      if (!isPressDone()) break;
      const sScenario* s = sScenario::get();
      // In the early part of scenario 6 the backlog button leads to state 59 instead of 16.
      const bool early = s && s->isScenario6Early();
      switch (mButtonDecType) {
        case 3: setState(STATE_CFILE); break;
        case 5:
        case 6: setState(early ? 59 : 16); break;
        case 7: setState(24); break;
        case 11:
          // Button 11 answers only in the psycho mode. Without it the decision stays standing at
          // step 1.
          if (modeFlag() & sScenario::SCE_FLAG_PSYCHO) {
            mEventFlag[1] |= EVENT1_BACK;
            mLocalRno = 4;
          }
          break;
        case 19: setState(59); break;
        default: break;
      }
      // The bar forgets what was touched while the press played.
      if (uSubPanelButtonGUI* bar = getButtonGUI()) bar->clearTouch();
      break;
    }
    default:
      break;
  }
}

void uSubPanelCtrlGUI::stateChoiceOut() {
  // A hidden panel means that its answer has been played. hidePass() is then left out, as it would
  // set the panel to a leaving mode and start it again, and the code below picks the buttons to
  // hide. If the panel gets hidden during a normal leave, mLocalRno is already 1 and the last
  // branch ends it the same way.
  const uSubPanelChoiceGUI* choice = getChoiceGUI();
  if (choice && choice->mMode != uSubPanelChoiceGUI::MODE_HIDDEN) return routineOutGeneric();
  if (mLocalRno == 0) {
    const u32 mode = modeFlag();
    const sScenario* s = sScenario::get();
    // What has to go depends on the mode: button 11 in the psycho mode, 7 and 5 in the spirit mode
    // unless the next state lists their items 9 and 10.
    if (mode & sScenario::SCE_FLAG_PSYCHO) {
      setProc(11, P_DISAPPEAR);
    } else if (mode & sScenario::SCE_FLAG_SPIRIT) {
      if (!isItemListed(mStateNext, 9)) setProc(7, P_DISAPPEAR);
      if (!isItemListed(mStateNext, 10)) setProc(5, P_DISAPPEAR);
    }
    if (s && s->isScenario6Early() && mState == 62)
      for (s32 kind : {6, 11}) setProc(kind, P_DISAPPEAR);
    mLocalRno = 1;
  } else if (!isBusy()) {
    apply();
  }
}

void uSubPanelCtrlGUI::stateCourtRecordOpenWait() {
  switch (mLocalRno) {
    case 0: {
      // The selection is polled before the buttons are read, so a selection and a press in the
      // same frame count together.
      presentSync();
      if (modeFlag() & MODE_DETAIL) {
        setState(STATE_CFILE_BACK);
        break;
      }
      if (!isCourtRecordAtRest()) break;
      // Presenting leaves the record open and raises its event once. Step 1 has no case, so the
      // state holds until the script moves on.
      if (mIsTukitukeIOS && isKindDecided(1)) {
        mButtonDecType = 1;
        mEventFlag[0] |= EVENT_COURT_PRESENT;
        mIsDecided = true;
        mLocalRno = 1;
        break;
      }
      struct Reaction {
        s32 kind;
        u32 step;
        s32 se;
      };
      // Button kind, the step that waits for its press, and its sound. The first decided entry
      // wins; steps 10 and 11 lead to the backlog, 20 to the menu, and 30 reports back to the
      // script.
      static constexpr Reaction kReactions[] = {{5, 10, 7}, {6, 11, 7}, {7, 20, 7}, {11, 30, 2}};
      for (const Reaction& r : kReactions) {
        if (!isKindDecided(r.kind)) continue;
        mButtonDecType = r.kind;
        setProc(r.kind, P_DECIDED);
        playSe(r.se);
        mIsDecided = true;
        mLocalRno = r.step;
        break;
      }
      break;
    }
    case 10:
    case 11:
    case 20:
      if (getProc(mButtonDecType) == P_DECIDED_END) setState(mLocalRno == 20 ? 24 : 16);
      break;
    case 30:
      if (getProc(11) != P_DECIDED_END) break;
      // The step moves on in the same frame, so the event stands for one frame only.
      if (modeFlag() & sScenario::SCE_FLAG_PSYCHO) mEventFlag[1] |= EVENT1_BACK;
      mLocalRno = 31;
      break;
    default:
      break;
  }
}

// State 51: the page-clear panel takes the assertion change panel's taps
// while it lasts.
// ---- the emotion scope ----
// The buttons, pad and page turns of the scope's play, with the
// tutorial's blinks and locks (system flag 25).

namespace {
constexpr u32 SYS_FLAG_KOKORO_TUTORIAL = 25;
bool isKokoroTutorial() { return sAppFlag::isSystemFlag(SYS_FLAG_KOKORO_TUTORIAL); }
// Shown and taking decisions.
bool isReady(const cSubPanelButton& b) { return b.mProc == P_STEADY || b.mProc == P_READY; }
// A button panel without its layout's icons never shows: the state would
// wait on it for ever.
uSubPanelKokoroButtonGUI* laidOut(uSubPanelKokoroButtonGUI* p) {
  return p && p->getIcon(0) && p->getIcon(0)->getInstance() ? p : nullptr;
}
}  // namespace

// Brings the panel back in its second entrance after the record, the backlog or the menu. The
// event is raised even without a panel, so whoever listens for it does not depend on the layout.
void uSubPanelCtrlGUI::kokoroPanelIn() {
  if (uSubPanelKokoroButtonGUI* p = laidOut(getKokoroButtonGUI()))
    p->setMode(isBackLogOrMenu(mStatePrev) ? uSubPanelKokoroButtonGUI::MODE_APPEAR_2 : uSubPanelKokoroButtonGUI::MODE_APPEAR);
  mEventFlag[1] |= EVENT1_KOKORO_IN;
}

void uSubPanelCtrlGUI::kokoroPanelOut() {
  if (uSubPanelKokoroButtonGUI* p = laidOut(getKokoroButtonGUI()))
    p->setMode(isBackLogOrMenu(mStateNext) ? uSubPanelKokoroButtonGUI::MODE_DISAPPEAR_2
                                           : uSubPanelKokoroButtonGUI::MODE_DISAPPEAR);
  mEventFlag[1] |= EVENT1_KOKORO_OUT;
}

void uSubPanelCtrlGUI::stateKokoroStartInInit() {
  if (uSubPanelPageClearGUI* p = getPageClearGUI()) p->setPageType(41);
  kokoroPanelIn();
}

void uSubPanelCtrlGUI::stateKokoroStartOutInit() {
  if (uSubPanelPageClearGUI* p = getPageClearGUI()) p->setPageType(43);
  kokoroPanelOut();
}

// Needs the scope: without one the state stands still. A decision is taken only while the scope
// waits for input, and a kind that commonReaction() does not know leaves the state at step 1.
void uSubPanelCtrlGUI::stateKokoroWait() {
  const uKokoroScope* scope = sAppUnit::findSlot<uKokoroScope>(sAppUnit::SLOT_KokoroScope);
  if (!scope) return;
  if (mLocalRno == 0) {
    if (!scope->isWaitInput() || !scanDecide()) return;
    pressDecided();
    playSe(7);
    mLocalRno = 1;
    return;
  }
  if (isPressDone()) commonReaction(mButtonDecType);
}

// The tutorial locks the buttons that lead away from the scope; stateKokoroInputOutInit() unlocks
// the same list. Both backlog forms are named because only the one in its slot is touched.
void uSubPanelCtrlGUI::stateKokoroInputInInit() {
  if (uSubPanelPageClearGUI* p = getPageClearGUI()) p->setPageType(41);
  if (isKokoroTutorial()) setDisabled({3, 5, 6, 7}, true);
}

void uSubPanelCtrlGUI::stateKokoroInputOutInit() {
  if (uSubPanelPageClearGUI* p = getPageClearGUI()) p->setPageType(43);
  if (isKokoroTutorial()) setDisabled({3, 5, 6, 7}, false);
}

void uSubPanelCtrlGUI::stateKokoroInputBackInInit() {
  if (uSubPanelPageClearGUI* p = getPageClearGUI()) p->setPageType(47);
}

void uSubPanelCtrlGUI::stateKokoroInputBackOutInit() {
  if (uSubPanelPageClearGUI* p = getPageClearGUI()) p->setPageType(1);
}

// Step 0 only sets the tutorial's blink and 1 takes it off again with the decision, so the blink
// does not carry over into the press.
void uSubPanelCtrlGUI::stateKokoroInputWait() {
  switch (mLocalRno) {
    case 0:
      // The tutorial points at the touch button.
      if (isKokoroTutorial())
        if (cSubPanelButton* b = slotOf(getButtonGUI(), 15)) b->setBlink(true);
      mLocalRno = 1;
      break;
    case 1:
      if (!scanDecide()) break;
      if (isKokoroTutorial())
        if (cSubPanelButton* b = slotOf(getButtonGUI(), 15)) b->setBlink(false);
      pressDecided();
      playSe(7);
      mLocalRno = 2;
      break;
    case 2:
      if (!isPressDone()) break;
      // State 42 lists the touch item alone, so in the tutorial the player is offered no other
      // button there; 41 is the full form.
      if (mButtonDecType == 15)
        setState(isKokoroTutorial() ? 42 : 41);
      else
        commonReaction(mButtonDecType);
      break;
    default:
      break;
  }
}

void uSubPanelCtrlGUI::stateKokoroTouchInInit() {
  uSubPanelKokoroTouchGUI* pad = getKokoroTouchGUI();
  if (pad) pad->setTouchMode(uSubPanelKokoroTouchGUI::MODE_APPEAR);
  // Pad blink and button locks go on together and are undone together in
  // stateKokoroTouchOutInit().
  if (isKokoroTutorial()) {
    if (pad) pad->setBlink(true);
    setDisabled({3, 5, 6, 7}, true);
  }
  mEventFlag[1] |= EVENT1_TOUCH_PAD_UP;
}

void uSubPanelCtrlGUI::stateKokoroTouchOutInit() {
  uSubPanelKokoroTouchGUI* pad = getKokoroTouchGUI();
  if (pad) pad->setTouchMode(uSubPanelKokoroTouchGUI::MODE_DISAPPEAR);
  if (isKokoroTutorial()) {
    if (pad) pad->setBlink(false);
    setDisabled({3, 5, 6, 7}, false);
  }
  mEventFlag[1] |= EVENT1_KOKORO_OUT;
}

// Step 0 keeps the touch button in line with the scope, 1 plays a press, 2 lets the button finish
// its own move and returns to 0, and 3 holds after the touch decision until the state is changed
// from outside.
void uSubPanelCtrlGUI::stateKokoroTouchWait() {
  constexpr s32 kTouchKind = 16, kTouchSlot = 11;
  uSubPanelButtonGUI* bar = getButtonGUI();
  const uSubPanelKokoroTouchGUI* pad = getKokoroTouchGUI();
  if (mLocalRno == 1) {
    if (isKokoroTutorial())
      if (cSubPanelButton* b = slotOf(bar, kTouchKind)) b->setBlink(false);
    if (!isPressDone()) return;
    // Button 4 goes back to the input state 39, the touch button asks the scope to decide, and the
    // others take the shared reactions.
    if (mButtonDecType == 4) {
      setState(39);
    } else if (mButtonDecType == kTouchKind) {
      mEventFlag[0] |= EVENT_KOKORO_DECIDE;
      mLocalRno = 3;
    } else {
      commonReaction(mButtonDecType);
    }
    return;
  }
  if (mLocalRno == 0) {
    if (scanDecide()) {
      pressDecided();
      playSe(mButtonDecType == 4 ? 2 : mButtonDecType == kTouchKind ? 1 : 7);
      mLocalRno = 1;
      return;
    }
    // Without a scope the touch button has nothing to decide: as with its
    // touch off.
    const uKokoroScope* scope = sAppUnit::findSlot<uKokoroScope>(sAppUnit::SLOT_KokoroScope);
    // Either side can switch the touch off. The button is then sent away from rest, and step 2
    // waits for it before the test is made again.
    const bool touchOff = !scope || !scope->mTouchEnable || (pad && pad->isTouchOff());
    if (touchOff) {
      if (bar) bar->setButtonKind(kTouchKind);
      if (cSubPanelButton* b = slotOf(bar, kTouchKind); b && isReady(*b)) b->mProc = P_DISAPPEAR;
      mLocalRno = 2;
    } else if (cSubPanelButton* slot = bar ? bar->getButtonAt(kTouchSlot) : nullptr;
               slot && !isReady(*slot) && !slot->isBusy() && slot->isAnimationAtRest()) {
      // Reached when the slot is neither in use nor moving. Giving the kind earlier would cut off
      // the leaving of the button before.
      bar->setButtonKind(kTouchKind);
      if (cSubPanelButton* b = slotOf(bar, kTouchKind)) b->restartAppear();
      mLocalRno = 2;
    }
  } else if (mLocalRno == 2) {
    const cSubPanelButton* b = slotOf(bar, kTouchKind);
    // A slot that holds another kind also ends the wait, so the step cannot hang on a button that
    // is gone.
    if (!b || !b->isBusy()) mLocalRno = 0;
  } else {
    return;
  }
  // Held, not pressed: the script moves the scope's cursor every frame.
  if (!isInputEnable()) return;
  if (const sAppPad::cPad* first = sAppPad::getPlayerTable()) {
    static constexpr struct {
      u32 button, event;
    } kHeld[] = {{10, EVENT_KOKORO_PAD_10}, {11, EVENT_KOKORO_PAD_11}, {12, EVENT_KOKORO_PAD_12}, {13, EVENT_KOKORO_PAD_13}};
    for (const auto& h : kHeld)
      if (first->isOn(h.button)) mEventFlag[0] |= h.event;
  }
  if (pad && pad->isOn()) mEventFlag[0] |= EVENT_KOKORO_DRAG;
}

// As stateKokoroWait(), but without asking the scope whether it waits for input.
void uSubPanelCtrlGUI::stateKokoroPageWait() {
  if (mLocalRno == 0) {
    if (!scanDecide()) return;
    pressDecided();
    playSe(7);
    mLocalRno = 1;
    return;
  }
  if (isPressDone()) commonReaction(mButtonDecType);
}

void uSubPanelCtrlGUI::stateSpiritPageInInit() {
  if (uSubPanelPageClearGUI* p = getPageClearGUI()) p->setPageType(54);
}

void uSubPanelCtrlGUI::stateSpiritPageOutInit() {
  if (uSubPanelPageClearGUI* p = getPageClearGUI()) p->setPageType(1);
}

// The evidence number has to be set before state 17 is requested, as it is read when the in phase
// starts. The state has no wait routine of its own, so the script ends it.
void uSubPanelCtrlGUI::stateEvidenceAddInInit() {
  if (uCourtFileGUI* file = courtFile()) file->showAddEvidence(mEvidenceID);
}

void uSubPanelCtrlGUI::stateEvidenceReplaceInInit() {
  if (uCourtFileGUI* file = courtFile()) file->showReplaceEvidence(mEvidenceID, mNewEvidenceID);
}

// No press is played and no state requested. Step 10 only keeps the event from being raised a
// second time while the script reacts.
void uSubPanelCtrlGUI::statePresentOnlyWait() {
  if (mLocalRno != 0 || !isKindDecided(1)) return;
  mButtonDecType = 1;
  mEventFlag[0] |= EVENT_PRESENT_ONLY;
  mLocalRno = 10;
}

void uSubPanelCtrlGUI::stateItem16Out() {
  // The press plays on after the state has gone: the button stays at its
  // decided step (busy) until the script takes it back.
  if (mLocalRno == 0) {
    setProc(9, P_DECIDED);
    mLocalRno = 1;
  } else {
    apply();
  }
}

// Button 4 returns to the state that led here, which for the early part of scenario 6 is the
// choice. A kind without a case leaves the decision standing.
void uSubPanelCtrlGUI::stateBackOnlyWait() {
  if (mLocalRno == 0) {
    if (!scanDecide()) return;
    pressDecided();
    playSe(7);
    mLocalRno = 1;
    return;
  }
  if (mLocalRno != 1 || !isPressDone()) return;
  switch (mButtonDecType) {
    case 3: setState(STATE_CFILE); break;
    case 4: setState(mStatePrev); break;
    case 7: setState(24); break;
    case 5:
    case 6: setState(16); break;
    default: break;
  }
}

// The shift is added to the present position, so it may be made once per layout: with an inset of
// 20 a second call would put the instance 40 away. The mark is set only after the move has really
// been made.
void uSubPanelCtrlGUI::shiftInstance(u32 id, bool& done) {
  if (done) return;
  uSubPanelButtonGUI* bar = getButtonGUI();
  // Without the bar's layout there is nothing to move yet; the next show
  // tries again.
  cGUIInstNull* instance = bar ? kxCast<cGUIInstNull>(bar->getInstance(id)) : nullptr;
  if (!instance) return;
  // 0 stands for not read yet. A screen whose inset is 0 is simply asked again, with the same
  // result.
  if (mLayoutOffsetY == 0.0f)
    if (const sAppCamera* camera = sAppCamera::get()) mLayoutOffsetY = f32(camera->getSafeAreaInset());
  instance->setPositionY(instance->getPositionY() + mLayoutOffsetY);
  done = true;
}

void uSubPanelCtrlGUI::shiftAfterRestore() {
  // A restore may come before the bar has loaded its layout: the shifts
  // wait for it.
  const uSubPanelButtonGUI* bar = getButtonGUI();
  // Called on each pass until the layout is there. The done marks still apply, so loading over a
  // bar that has been shifted already does not move it twice.
  if (!mIsShiftPending || !bar || !bar->getResource()) return;
  mIsShiftPending = false;
  shiftInstance(21, mIsShiftDone21);
  shiftInstance(42, mIsShiftDone42);
}

// ---- queries ----

bool uSubPanelCtrlGUI::isBusy() const {
  // Units of the hub are asked only while their slot holds one.
  if (const uCourtFileGUI* file = sAppUnit::findSlot<uCourtFileGUI>(sAppUnit::SLOT_CourtFileGUI); file && file->isBusy())
    return true;
  // The generic in and out routines hold the state for as long as one of these is busy, so a panel
  // that does not come to rest stops the whole change. A panel that is missing counts as idle.
  if (const uSubPanelButtonGUI* p = getButtonGUI(); p && p->isBusy()) return true;
  if (const uSubPanelPageClearGUI* p = getPageClearGUI(); p && p->isBusy()) return true;
  if (const uSubPanelChoiceGUI* p = getChoiceGUI(); p && p->isBusy()) return true;
  if (const uSubPanelDetecGUI* p = getDetecGUI(); p && p->isBusy()) return true;
  if (const uSubPanelTopicGUI* p = getTopicGUI(); p && p->isBusy()) return true;
  if (const uInvestigationGUI* p = getInvestigationGUI(); p && p->isBusy()) return true;
  if (const uSpiritVision* vision = sAppUnit::findSlot<uSpiritVision>(sAppUnit::SLOT_SpiritVision);
      vision && vision->isBusy())
    return true;
  // The movie's own busy test covers its end, which waits for this layer.
  if (const uPointOutMovie* movie = sAppUnit::findSlot<uPointOutMovie>(sAppUnit::SLOT_PointOutMovie);
      movie && movie->isCursorMove())
    return true;
  if (const uSubPanelKokoroButtonGUI* p = getKokoroButtonGUI(); p && p->isBusy()) return true;
  if (const uSubPanelKokoroTouchGUI* p = getKokoroTouchGUI(); p && p->isBusy()) return true;
  const uIOSSubPanelDetecMoveGUI* move = getDetecMoveGUI();
  return move && move->isBusy();
}

// False in exactly one situation: state 65 in its wait phase at step 2 with nothing decided. In
// all other states it answers true.
bool uSubPanelCtrlGUI::isWaitingExamine() const {
  return !(mState == 65 && mStateProc == PROC_WAIT && mLocalRno == 2 && !mIsDecided);
}

// Without a fader nothing blocks; the script has to be in state 1. The choice panel asks this too
// before it takes a pad press.
bool uSubPanelCtrlGUI::isInputEnable() {
  const sAppFade* fade = sAppFade::get();
  if (fade && fade->isBusy()) return false;
  return nScriptScenario::getState() == 1;
}

// One touch pass over these five panels. The wait routines read what the trackers hold, so a pass
// has to come before a new touch can decide.
void uSubPanelCtrlGUI::updatePanelTouch() {
  if (uSubPanelPageClearGUI* p = getPageClearGUI()) p->updateTouch();
  if (uSubPanelButtonGUI* p = getButtonGUI()) p->updateTouch();
  if (uSubPanelChoiceGUI* p = getChoiceGUI()) p->updateTouch();
  if (uSubPanelTopicGUI* p = getTopicGUI()) p->updateTouch();
  if (uSubPanelDetecGUI* p = getDetecGUI()) p->updateTouch();
}

// ---- buttons ----

bool uSubPanelCtrlGUI::scanDecide() {
  // The first decided button wins: slots from 0 upwards, then the extra buttons. mButtonDecType is
  // written only when the answer is true, and a press is not started here; pressDecided() does
  // that.
  uSubPanelButtonGUI* bar = getButtonGUI();
  if (!bar) return false;
  for (cSubPanelButton& b : bar->mButtonSlot) {
    const s32 proc = procOf(b);
    if ((proc == cSubPanelButton::PROC_SHOW || proc == cSubPanelButton::PROC_READY) && decides(b)) {
      mButtonDecType = kindOf(b);
      return true;
    }
  }
  // An extra button decides at its inactive step too, so callers have to expect a press on a
  // greyed one. For the command slots only the two steps at rest count.
  for (cSubPanelButtonIOS& b : bar->mButtonIOS) {
    const s32 proc = procOf(b);
    if ((proc == cSubPanelButtonIOS::PROC_READY || proc == cSubPanelButtonIOS::PROC_INACTIVE) && decides(b)) {
      mButtonDecType = b.mType == cSubPanelButtonIOS::TYPE_PRESENT ? DEC_EXTRA_1 : DEC_EXTRA_0;
      return true;
    }
  }
  return false;
}

// Works on mButtonDecType, so scanDecide() or the state itself must have set it. Kinds above 32
// are the extra buttons, which have their own step numbers.
void uSubPanelCtrlGUI::pressDecided() {
  uSubPanelButtonGUI* bar = getButtonGUI();
  if (!bar) return;
  if (mButtonDecType > 32) {
    bar->getButtonIOSByType(mButtonDecType)->mProc = cSubPanelButtonIOS::PROC_DECIDE;
  } else if (cSubPanelButton* slot = bar->getButton(mButtonDecType)) {
    slot->mProc = cSubPanelButton::PROC_DECIDE;
  }
}

// A missing bar or slot counts as finished, otherwise a state would wait for a press that cannot
// be played.
bool uSubPanelCtrlGUI::isPressDone() {
  uSubPanelButtonGUI* bar = getButtonGUI();
  if (!bar) return true;
  if (mButtonDecType > 32) return bar->getButtonIOSByType(mButtonDecType)->mProc == cSubPanelButtonIOS::PROC_DECIDED;
  const cSubPanelButton* slot = bar->getButton(mButtonDecType);
  return !slot || slot->mProc == cSubPanelButton::PROC_DECIDED;
}

// Takes a press back to rest so that the same button can be decided again, for states whose
// decision can be refused or repeated.
void uSubPanelCtrlGUI::releaseDecided() {
  uSubPanelButtonGUI* bar = getButtonGUI();
  if (!bar) return;
  if (mButtonDecType > 32) {
    bar->getButtonIOSByType(mButtonDecType)->mProc = cSubPanelButtonIOS::PROC_READY;
  } else if (cSubPanelButton* slot = bar->getButton(mButtonDecType)) {
    slot->mProc = cSubPanelButton::PROC_SHOW;
  }
}

// The ways shared by many states: 3 to the court record, 5 and 6 to the backlog, 7 to the menu.
// False means that the kind is not one of them and nothing has been requested, which leaves the
// caller in its step.
bool uSubPanelCtrlGUI::commonReaction(s32 kind) {
  s32 next = -1;
  if (kind == 3)
    next = STATE_CFILE;
  else if (kind == 5 || kind == 6)
    next = 16;
  else if (kind == 7)
    next = 24;
  if (next < 0) return false;
  if (next != mState) request(next);
  return true;
}

// Without a scenario or a bar nothing changes. Only kinds that are in their slots at the moment
// take the colour, so it has to be set again when the buttons change.
void uSubPanelCtrlGUI::setButtonEnableColor(bool enable) {
  const sScenario* s = sScenario::get();
  uSubPanelButtonGUI* bar = getButtonGUI();
  if (!s || !bar) return;
  const u32 modes = s->mSceFlag;
  const bool early = s->isScenario6Early();
  // Outside the point-out mode the early part of scenario 6 touches the menu button only, and
  // state 13 leaves out button 4, which it does not list. In the point-out mode the psycho flag
  // decides whether button 4 is included.
  static constexpr s32 kMenu[] = {7}, kNoBack[] = {6, 3, 7}, kAll[] = {4, 6, 3, 7}, kBackLog[] = {4, 6};
  std::span<const s32> kinds;
  if (!(modes & sScenario::SCE_FLAG_POINT_OUT))
    kinds = early ? std::span<const s32>(kMenu) : mState == 13 ? std::span<const s32>(kNoBack) : kAll;
  else if (early)
    kinds = kBackLog;
  else
    kinds = modes & sScenario::SCE_FLAG_PSYCHO ? std::span<const s32>(kAll) : kNoBack;
  // The button's flag runs the other way round: enabling here passes false.
  for (s32 kind : kinds)
    if (cSubPanelButton* slot = slotOf(bar, kind)) slot->setEnableColor(!enable);
  // The modes that take the present button away give it back with the colours.
  const u32 presentModes =
      sScenario::SCE_FLAG_POINT_OUT | sScenario::SCE_FLAG_SPIRIT | sScenario::SCE_FLAG_POINT_OUT_MOVIE;
  if (!(modes & presentModes)) return;
  if (cSubPanelButton* present = slotOf(bar, 1)) present->mProc = enable ? P_APPEAR : P_DISAPPEAR;
}

// Changes the backlog button between its two forms when the screen layout has changed: 5 becomes 6
// in portrait and 6 becomes 5 otherwise.
void uSubPanelCtrlGUI::updateBackLogButton() {
  ++mBackLogButtonUpdates;
  uSubPanelButtonGUI* bar = getButtonGUI();
  if (!bar) return;
  const bool portrait = isPortraitLayout();
  const s32 from = portrait ? 5 : 6;
  const s32 to = portrait ? 6 : 5;
  // Item 42 always shows the long form.
  if (!portrait && isItemListed(mState, 42)) return;
  cSubPanelButton* old = slotOf(bar, from);
  // Nothing is swapped while the old form is hidden or moving. The caller has to ask again later,
  // when it has come to rest.
  if (!old || old->mProc == P_HIDDEN || old->isBusy()) return;
  // The old form is cleared before the new kind is given. Should both use one slot, the new
  // button's step has to be the last thing written to it.
  old->setState(cSubPanelButton::STATE_HIDDEN, false);
  old->mProc = P_HIDDEN;
  bar->setButtonKind(to);
  if (cSubPanelButton* now = bar->getButton(to)) {
    // Put straight to ready, so the new form stands there without an entrance.
    now->setState(cSubPanelButton::STATE_NORMAL, false);
    now->mProc = P_READY;
  }
}

// Lets the running state listen again from step 0, with the button of kind 4 at rest as if it had
// not been pressed.
void uSubPanelCtrlGUI::cancelDecision() {
  mLocalRno = 0;
  if (uSubPanelButtonGUI* bar = getButtonGUI())
    if (cSubPanelButton* b = bar->getButton(4)) b->mProc = P_STEADY;
}

// ---- save block ----

void uSubPanelCtrlGUI::saveState(cSaveBlock& out) const {
  // The controller's own fields come first, then one block per panel at its OFS_ place. A panel
  // that does not exist writes nothing. Offsets are part of the format: checkState() and
  // loadState() use the same numbers.
  out.putU32(0x00, mEventFlag[0]);
  out.putU32(0x04, mEventFlag[1]);
  out.putS32(0x08, mState);
  out.putS32(0x0c, mStateNext);
  out.putS32(0x10, mStatePrev);
  out.putS32(0x14, mStateProc);
  out.putU32(0x18, mLocalRno);
  out.putS32(0x1c, mStateCFilePrev);
  out.putF32(0x20, mStateProcTimer);
  out.putU8(0x24, mStateProcIn);
  out.putU8(0x25, mStateProcInit);
  out.putU8(0x26, mPointOutSuccess);
  out.putS32(0x28, mCourtOpenTab);
  out.putS32(0x2c, mCourtOpenList);
  out.putS32(0x30, mCuurtOpenIndex);
  out.putS32(0x34, mEvidenceID);
  out.putS32(0x38, mNewEvidenceID);
  if (const uInvestigationGUI* p = getInvestigationGUI()) {
    cSaveBlock sub = out.sub(OFS_INVESTIGATION, uInvestigationGUI::SAVE_SIZE);
    p->store(sub);
  }
  if (const uSubPanelPageClearGUI* p = getPageClearGUI()) {
    cSaveBlock sub = out.sub(OFS_PAGE_CLEAR, uSubPanelPageClearGUI::SAVE_SIZE);
    p->saveState(sub);
  }
  if (const uSubPanelButtonGUI* p = getButtonGUI()) {
    cSaveBlock sub = out.sub(OFS_BUTTON, uSubPanelButtonGUI::SAVE_SIZE);
    p->saveState(sub);
  }
  {
    cSaveBlock sub = out.sub(OFS_COURT_FILE, uCourtFileGUI::SAVE_SIZE);
    // Without a record the block says closed, so a load opens nothing.
    if (const uCourtFileGUI* file = courtFile()) file->saveState(sub);
    else uCourtFileGUI::saveClosed(sub);
  }
  if (const uSubPanelChoiceGUI* p = getChoiceGUI()) {
    cSaveBlock sub = out.sub(OFS_CHOICE, uSubPanelChoiceGUI::SAVE_SIZE);
    p->saveState(sub);
  }
  if (const uSubPanelDetecGUI* p = getDetecGUI()) {
    cSaveBlock sub = out.sub(OFS_DETEC, uSubPanelDetecGUI::SAVE_SIZE);
    p->saveState(sub);
  }
  if (const uSubPanelTopicGUI* p = getTopicGUI()) {
    cSaveBlock sub = out.sub(OFS_TOPIC, uSubPanelTopicGUI::SAVE_SIZE);
    p->saveState(sub);
  }
  if (const uSubPanelKokoroTouchGUI* p = getKokoroTouchGUI()) {
    cSaveBlock sub = out.sub(OFS_KOKORO_TOUCH, uSubPanelKokoroTouchGUI::SAVE_SIZE);
    p->saveState(sub);
  }
  if (const uSubPanelKokoroButtonGUI* p = getKokoroButtonGUI()) {
    cSaveBlock sub = out.sub(OFS_KOKORO_BUTTON, uSubPanelKokoroButtonGUI::SAVE_SIZE);
    p->saveState(sub);
  }
  out.putU8(OFS_LOCK, mLock);
  const sScenario* s = sScenario::get();
  // For such a save the kept characters are given up in the controller as well as in the record,
  // so they are not brought back later.
  if (s && s->isSaveWithoutSound()) mSavedChr[0] = mSavedChr[1] = -1;
  out.putS32(OFS_SAVED_CHR, mSavedChr[0]);
  out.putS32(OFS_SAVED_CHR + 4, mSavedChr[1]);
  out.putS32(0x9a8, mSavedChrPos[0]);
  out.putS32(0x9ac, mSavedChrPos[1]);
  out.putU8(0x9b0, mIsTouchButton);
  out.putU8(0x9b1, mIsTukitukeIOS);
  out.putU8(0x9b2, mIsKokoroMovingIOS);
}

// Looks at the record without touching the controller, so that loadState() can refuse it before it
// has changed a field.
bool uSubPanelCtrlGUI::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  // The current, next and previous state and the return target of the court record. They end up as
  // indexes into the state table, so one number outside it refuses the record.
  for (u32 offset : {0x08u, 0x0cu, 0x10u, 0x1cu})
    if (!isValidState(in.getS32(offset))) return false;
  const s32 proc = in.getS32(0x14);
  if (proc < PROC_WAIT || proc > PROC_OUT) return false;
  // The remembered court-record page is opened again after a load.
  const s32 tab = in.getS32(0x28), list = in.getS32(0x2c);
  if (tab < 0 || tab >= uCourtFileGUI::OPEN_MODE_NUM || list < 0 || list >= uCourtFileGUI::LIST_NUM) return false;
  if (!uSubPanelPageClearGUI::checkState(in.sub(OFS_PAGE_CLEAR, uSubPanelPageClearGUI::SAVE_SIZE))) return false;
  if (!uSubPanelButtonGUI::checkState(in.sub(OFS_BUTTON, uSubPanelButtonGUI::SAVE_SIZE))) return false;
  if (!uCourtFileGUI::checkState(in.sub(OFS_COURT_FILE, uCourtFileGUI::SAVE_SIZE))) return false;
  if (!uSubPanelChoiceGUI::checkState(in.sub(OFS_CHOICE, uSubPanelChoiceGUI::SAVE_SIZE))) return false;
  if (!uSubPanelDetecGUI::checkState(in.sub(OFS_DETEC, uSubPanelDetecGUI::SAVE_SIZE))) return false;
  if (!uSubPanelTopicGUI::checkState(in.sub(OFS_TOPIC, uSubPanelTopicGUI::SAVE_SIZE))) return false;
  if (!uInvestigationGUI::checkState(in.sub(OFS_INVESTIGATION, uInvestigationGUI::SAVE_SIZE))) return false;
  // The kept characters go back on the stage by id and position.
  for (u32 i = 0; i < 2; ++i) {
    // -1 means that nobody is kept, and it is allowed for the id and the position alike.
    const s32 id = in.getS32(OFS_SAVED_CHR + 4 * i), pos = in.getS32(0x9a8 + 4 * i);
    if (id < -1 || id >= s32(uCharacter::ID_NUM)) return false;
    if (pos < -1 || pos >= s32(rLayoutParameter::POSITION_NUM)) return false;
  }
  return uSubPanelKokoroTouchGUI::checkState(in.sub(OFS_KOKORO_TOUCH, uSubPanelKokoroTouchGUI::SAVE_SIZE));
}

bool uSubPanelCtrlGUI::loadState(const cSaveBlockView& in) {
  // The test has to come before the first assignment; a false leaves the controller as it was.
  if (!checkState(in)) return false;
  mEventFlag[0] = in.getU32(0x00);
  mEventFlag[1] = in.getU32(0x04);
  mState = in.getS32(0x08);
  mStateNext = in.getS32(0x0c);
  mStatePrev = in.getS32(0x10);
  mStateProc = in.getS32(0x14);
  mLocalRno = in.getU32(0x18);
  mStateCFilePrev = in.getS32(0x1c);
  mStateProcTimer = in.getF32(0x20);
  mStateProcIn = in.getU8(0x24) != 0;
  mStateProcInit = in.getU8(0x25) != 0;
  mPointOutSuccess = in.getU8(0x26) != 0;
  mCourtOpenTab = in.getS32(0x28);
  mCourtOpenList = in.getS32(0x2c);
  mCuurtOpenIndex = in.getS32(0x30);
  mEvidenceID = in.getS32(0x34);
  mNewEvidenceID = in.getS32(0x38);
  // Panels that have not been made yet are passed over, and their part of the record is not
  // applied later.
  if (uSubPanelPageClearGUI* p = getPageClearGUI())
    p->loadState(in.sub(OFS_PAGE_CLEAR, uSubPanelPageClearGUI::SAVE_SIZE));
  if (uSubPanelButtonGUI* p = getButtonGUI()) p->loadState(in.sub(OFS_BUTTON, uSubPanelButtonGUI::SAVE_SIZE));
  if (uCourtFileGUI* file = courtFile()) file->restoreState(in.sub(OFS_COURT_FILE, uCourtFileGUI::SAVE_SIZE));
  if (uSubPanelChoiceGUI* p = getChoiceGUI()) p->loadState(in.sub(OFS_CHOICE, uSubPanelChoiceGUI::SAVE_SIZE));
  if (uSubPanelDetecGUI* p = getDetecGUI()) p->loadState(in.sub(OFS_DETEC, uSubPanelDetecGUI::SAVE_SIZE));
  if (uSubPanelTopicGUI* p = getTopicGUI()) p->loadState(in.sub(OFS_TOPIC, uSubPanelTopicGUI::SAVE_SIZE));
  if (uSubPanelKokoroTouchGUI* p = getKokoroTouchGUI())
    p->loadState(in.sub(OFS_KOKORO_TOUCH, uSubPanelKokoroTouchGUI::SAVE_SIZE));
  if (uSubPanelKokoroButtonGUI* p = getKokoroButtonGUI())
    p->loadState(in.sub(OFS_KOKORO_BUTTON, uSubPanelKokoroButtonGUI::SAVE_SIZE));
  if (uInvestigationGUI* p = getInvestigationGUI()) p->restore(in.sub(OFS_INVESTIGATION, uInvestigationGUI::SAVE_SIZE));
  mLock = in.getU8(OFS_LOCK);
  mSavedChr[0] = in.getS32(OFS_SAVED_CHR);
  mSavedChr[1] = in.getS32(OFS_SAVED_CHR + 4);
  mSavedChrPos[0] = in.getS32(0x9a8);
  mSavedChrPos[1] = in.getS32(0x9ac);
  mIsTouchButton = in.getU8(0x9b0) != 0;
  mIsTukitukeIOS = in.getU8(0x9b1) != 0;
  mIsKokoroMovingIOS = in.getU8(0x9b2) != 0;
  // The puzzle box's two states are picked again by the hint rule.
  if (mState == 53 || mState == 54) {
    const sScenario* s = sScenario::get();
    mState = s && s->isConsultHint() ? 54 : 53;
  }
  // Tried at once and, if the bar has no layout yet, again by moveSecond() until it has.
  mIsShiftPending = true;
  shiftAfterRestore();
  // Tells a setup() that comes after the load to keep this state instead of asking for the plain
  // one.
  mIsRestored = true;
  return true;
}

// ---- the backlog state ----
//
// The backlog lays out its pages two frames before it opens; the back
// button returns to the state it was opened from.

namespace {
constexpr s32 STATE_BACKLOG = 16;
// The choice state played over a covered screen.
constexpr s32 STATE_COVERED = 50;
constexpr u32 SYS_FLAG_COVER = 1;
constexpr u32 BACKLOG_OPERABLE = 1u << 6;
constexpr f32 UNCOVER_FRAMES = 20.0f;
constexpr f32 COVER_FRAMES = 0.1f;

uBackLogGUI* backLog() { return sAppUnit::findSlot<uBackLogGUI>(sAppUnit::SLOT_BackLogGUI); }
uMasterFader* masterFader() {
  sAppFade* fade = sAppFade::get();
  return fade ? fade->mpMasterFader[APP_DISP_M].get() : nullptr;
}
void setSystemFlag(u32 bit, bool on) {
  if (sAppFlag* flags = sAppFlag::get()) on ? flags->onFlag(0, bit) : flags->offFlag(0, bit);
}
void setBackLogOperable(bool on) {
  if (sScenario* s = sScenario::get()) s->mSceFlag2 = on ? s->mSceFlag2 | BACKLOG_OPERABLE : s->mSceFlag2 & ~BACKLOG_OPERABLE;
}
}  // namespace

void uSubPanelCtrlGUI::stateBackLogInInit() {
  // State 50 plays its choice under a covered screen. The fader goes from 1 to 0 over 20 frames so
  // the log can be seen, and stateBackLogOut() puts the cover back.
  if (mStatePrev == STATE_COVERED) {
    setSystemFlag(SYS_FLAG_COVER, true);
    if (uMasterFader* fader = masterFader()) fader->request(fader->getColor(), 1.0f, 0.0f, UNCOVER_FRAMES);
  }
  setBackLogOperable(true);
}

void uSubPanelCtrlGUI::stateBackLogIn() {
  // One step per frame in the order 0, 100, 1, 2, 3: compaction, pages and items, an empty frame,
  // opening, then waiting for rest. The pages have to be laid out before open() is called.
  switch (mLocalRno) {
    case 0:
      // The pages' texts come and go with the list: the GUI's blocks are
      // compacted first.
      if (sGUI* gui = sGUI::get()) gui->requestBufferCompaction();
      // 100 is no more than a step number between 0 and 1.
      mLocalRno = 100;
      break;
    case 100:
      if (uBackLogGUI* log = backLog()) log->setupPages();
      showPass();
      mLocalRno = 1;
      break;
    case 1:
      mLocalRno = 2;
      break;
    case 2:
      if (uBackLogGUI* log = backLog()) log->open();
      mLocalRno = 3;
      break;
    default:
      if (!isBusy()) apply();
      break;
  }
}

// Button 4 alone is read, by kind instead of through scanDecide(), so other buttons in the bar
// have no effect here.
void uSubPanelCtrlGUI::stateBackLogWait() {
  if (mLocalRno == 0) {
    if (!isKindDecided(4)) return;
    mButtonDecType = 4;
    playSe(2);
    pressDecided();
    mLocalRno = 1;
    return;
  }
  if (!isPressDone()) return;
  // mStatePrev still names the state that opened the backlog, because it changes only when the out
  // phase ends.
  setState(mStatePrev);
  setBackLogOperable(false);
}

void uSubPanelCtrlGUI::stateBackLogOutInit() {
  if (uBackLogGUI* log = backLog()) log->close();
}

void uSubPanelCtrlGUI::stateBackLogOut() {
  // After the generic step mState differs from the backlog only in the frame in which apply() has
  // run, so the cover is asked for once and not during each frame of the leaving.
  const s32 next = mStateNext;
  routineOutGeneric();
  // Leaving for the covered choice: the cover is back before it enters.
  if (mState != STATE_BACKLOG && next == STATE_COVERED) {
    setSystemFlag(SYS_FLAG_COVER, false);
    // A fade this short brings the cover up practically at once, before the choice enters again.
    if (uMasterFader* fader = masterFader()) fader->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, COVER_FRAMES);
  }
}

// ---- the menu: the save and load screen over the paused story ----

void uSubPanelCtrlGUI::stateMenuWait() {
  // Step 0 opens the screen and pauses the story, step 1 waits until the screen is idle and acts
  // on its result. Step 2 has no work left, as the title or another area is on its way.
  sAppUnit* units = hub();
  uSaveLoadGUI* screen = units && units->isExistSaveLoadGUI() ? units->getSaveLoadGUI().get() : nullptr;
  if (mLocalRno == 0) {
    const sScenario* s = sScenario::get();
    const bool early = s && s->isScenario6Early();
    // In the early part of scenario 6 the screen opens with a question about the system file and
    // slot 0, otherwise as a normal save without a chosen slot.
    if (screen)
      screen->open(early ? uSaveLoadGUI::MODE_SYSTEM_ASK : uSaveLoadGUI::MODE_SAVE, 1, true, true,
                   early ? 0 : uSaveLoadGUI::SLOT_NONE, false, false, false);
    // Set even when there is no screen. The branch that goes back to the story releases it; the
    // ways to the title and to a loaded game do not do so here.
    if (units) units->setPause(true);
    mLocalRno = 1;
    return;
  }
  if (mLocalRno != 1) return;
  // Without a screen there is nothing to wait for: back to the story.
  const s32 result = screen ? screen->getResult() : uSaveLoadGUI::RESULT_BACK;
  // The result counts only once the screen has closed; until then the value read above is not
  // used.
  if (screen && screen->getState() != uSaveLoadGUI::STATE_IDLE) return;
  switch (result) {
    case uSaveLoadGUI::RESULT_TITLE:
      nScriptScenario::returnToTitle();
      mLocalRno = 2;
      break;
    case uSaveLoadGUI::RESULT_LOADED:
      if (sAppSaveData* save = sAppSaveData::get()) save->mStartRequest = sAppSaveData::START_CONTINUE;
      // A loaded game does not go on in the paused story: the scenario area is entered anew, with
      // the start request telling it to continue.
      if (sAppArea* area = sAppArea::get()) area->requestChangeArea(&aScenario::DTI, -1, 3.0f, 8.0f);
      mLocalRno = 2;
      break;
    default:
      // Back, and the system file written from the episode 6 opening's
      // question: nothing else follows, so the story goes on.
      if (units) units->setPause(false);
      setState(mStatePrev);
      break;
  }
}

// ---- 30, 31, 32: the save panels of the chapter end ----

void uSubPanelCtrlGUI::stateSaveInInit() {
  // Notes which kind of save is running before the panel opens. A game-end save leaves
  // mIsContinueSave as the last other save set it.
  mIsGameEndSave = mState == STATE_SAVE_GAME_END;
  if (mState != STATE_SAVE_GAME_END) mIsContinueSave = mState == STATE_SAVE_CONTINUE;
}

void uSubPanelCtrlGUI::stateSaveWait() {
  // Step 0 opens the screen, 1 waits for it, 2 gives the story back one frame later. 999 has no
  // case, so nothing more happens while the area changes.
  constexpr u32 kEpisodeFiveNo = 5, kEpisodeTwoNo = 2;
  constexpr f32 kGameEndWait = 90.0f;
  constexpr u32 kChapterEndBit = 1u << 31;
  sAppUnit* units = hub();
  uSaveLoadGUI* screen = units && units->isExistSaveLoadGUI() ? units->getSaveLoadGUI().get() : nullptr;
  sScenario* s = sScenario::get();
  if (mLocalRno == 0) {
    if (screen) {
      if (mState == STATE_SAVE_GAME_END) {
        const bool lastEpisode = s && s->mScenarioNo == kEpisodeFiveNo;
        screen->open(uSaveLoadGUI::MODE_SYSTEM, 3, !lastEpisode, !lastEpisode,
                     lastEpisode ? uSaveLoadGUI::SLOT_NONE : 0, false, false, lastEpisode);
        // The game-end mark is written for each scenario number except 5 and 2, and also when
        // there is no scenario to ask.
        if (!lastEpisode && (!s || s->mScenarioNo != kEpisodeTwoNo))
          if (sAppSaveData* save = sAppSaveData::get()) save->mGameEnd = 1;
      } else if (mState == STATE_SAVE_CONTINUE) {
        screen->open(uSaveLoadGUI::MODE_SYSTEM, 2, true, true, 0, false, false, false);
      } else {
        screen->open(uSaveLoadGUI::MODE_SAVE, 2, true, true, uSaveLoadGUI::SLOT_NONE, false, false, false);
      }
    }
    // Also done without a screen; step 2 then takes it off again for the two saves that return to
    // the story.
    if (units) units->setPause(true);
    mWaitTimer = 0.0f;
    mLocalRno = 1;
    return;
  }
  if (mLocalRno == 2) {
    if (units) units->setPause(false);
    setState(mStatePrev);
    return;
  }
  if (mLocalRno != 1) return;
  // Without a screen there is nothing to wait for.
  if (screen && screen->getState() != uSaveLoadGUI::STATE_IDLE) return;
  if (mState == STATE_SAVE_GAME_END) {
    // The episode is over: a moment on the last picture, then the title.
    mWaitTimer += getDeltaTime();
    // The timer starts only when the screen is idle: step 0 sets it to 0, and the frames spent in
    // the screen return before it is counted.
    if (mWaitTimer < kGameEndWait) return;
    if (s) s->mSceFlag &= ~kChapterEndBit;
    if (sAppArea* area = sAppArea::get()) area->requestCheckThenTitle();
    mLocalRno = 999;
    return;
  }
  // Leaving for the title is noted in the save data before the area is asked to change. The
  // chapter-end bit stays as it is on this way.
  if (screen && screen->getResult() == uSaveLoadGUI::RESULT_TITLE) {
    if (sAppSaveData* save = sAppSaveData::get()) save->mReturnToTitle = 1;
    if (sAppArea* area = sAppArea::get()) area->requestCheckThenTitle();
    mLocalRno = 999;
    return;
  }
  // Only the continue save clears the chapter-end bit here; the plain save goes back with it still
  // set.
  if (mState == STATE_SAVE_CONTINUE && s) s->mSceFlag &= ~kChapterEndBit;
  mLocalRno = 2;
}

// Kinds that are not in their slots are skipped, so one list can name both forms of a button. A
// lock has to be taken off while the slot still holds the same kind, or the call no longer finds
// it.
void uSubPanelCtrlGUI::setDisabled(std::initializer_list<s32> kinds, bool on) {
  uSubPanelButtonGUI* bar = getButtonGUI();
  for (s32 kind : kinds)
    if (cSubPanelButton* b = slotOf(bar, kind)) b->setDisable(on);
}

// ---- the emotion scope's view, selection and panel states ----

void uSubPanelCtrlGUI::stateKokoroViewInInit() {
  // This state has no wait routine; the touch pad comes and goes with its in and out phases.
  if (uSubPanelKokoroTouchGUI* p = getKokoroTouchGUI()) p->setTouchMode(uSubPanelKokoroTouchGUI::MODE_APPEAR);
}

void uSubPanelCtrlGUI::stateKokoroViewOutInit() {
  if (uSubPanelKokoroTouchGUI* p = getKokoroTouchGUI()) p->setTouchMode(uSubPanelKokoroTouchGUI::MODE_DISAPPEAR);
}

void uSubPanelCtrlGUI::stateKokoroSelectInInit() {
  if (uSubPanelPageClearGUI* p = getPageClearGUI()) p->setPageType(44);
}

void uSubPanelCtrlGUI::stateKokoroSelectOutInit() {
  if (uSubPanelPageClearGUI* p = getPageClearGUI()) p->setPageType(46);
}

// Leads the player to one button: 17 blinks and the ways to record, menu and backlog are locked.
// Blink and locks are removed as soon as the decision is read, because the out phase does not do
// it.
void uSubPanelCtrlGUI::stateKokoroSelectWait() {
  constexpr s32 kPanelKind = 17;
  switch (mLocalRno) {
    case 0:
      if (cSubPanelButton* b = slotOf(getButtonGUI(), kPanelKind)) b->setBlink(true);
      setDisabled({3, 7, 5, 6}, true);
      mLocalRno = 1;
      break;
    case 1:
      if (!scanDecide()) break;
      if (cSubPanelButton* b = slotOf(getButtonGUI(), kPanelKind)) b->setBlink(false);
      setDisabled({3, 7, 5, 6}, false);
      pressDecided();
      playSe(7);
      mLocalRno = 2;
      break;
    case 2:
      // Another kind leaves the state at this step; only 17 leads on to the panel.
      if (isPressDone() && mButtonDecType == kPanelKind) setState(38);
      break;
    default:
      break;
  }
}

// Button 4 goes back to state 34 and the others take the shared reactions. In the sound choice 4
// is set apart as well.
void uSubPanelCtrlGUI::stateKokoroPanelWait() {
  if (mLocalRno == 0) {
    if (!scanDecide()) return;
    pressDecided();
    playSe(mButtonDecType == 4 ? 2 : 7);
    mLocalRno = 1;
    return;
  }
  if (mLocalRno != 1 || !isPressDone()) return;
  if (mButtonDecType == 4)
    setState(34);
  else
    commonReaction(mButtonDecType);
}

// No bar button is read: the state follows the scope's panel. Its locks stand until the panel
// reports a decision, and step 2 then holds until the script goes on. Without a panel it stays at
// step 1.
void uSubPanelCtrlGUI::stateKokoroPanelOnlyWait() {
  uSubPanelKokoroButtonGUI* panel = getKokoroButtonGUI();
  if (mLocalRno == 0) {
    if (panel) panel->setButtonDisable(0, true);
    setDisabled({3, 7, 5, 6, 4}, true);
    mLocalRno = 1;
  } else if (mLocalRno == 1 && panel && panel->getMode() == uSubPanelKokoroButtonGUI::MODE_DECIDED) {
    panel->setButtonDisable(0, false);
    setDisabled({3, 7, 5, 6, 4}, false);
    mLocalRno = 2;
  }
}

// ---- spirit vision ----
//
// Spirit vision answers a decision through mAnswer in the frame after the
// event: 1 goes on, anything else cancels; under a tutorial 3 releases the
// decided button once the tutorial has shown it.

namespace {
constexpr s32 TUTORIAL_NONE = -1;
uSpiritVision* spiritVision() { return sAppUnit::findSlot<uSpiritVision>(sAppUnit::SLOT_SpiritVision); }
// Without the hub the answer is -1, the same as for no tutorial.
s32 spiritTutorial() {
  sAppUnit* units = sAppUnit::get();
  return units ? units->getSpiritVisionTutorial() : TUTORIAL_NONE;
}
}  // namespace

// A true flag lifts the dimming, a false one sets it, but the tutorial has the last word: 8 and 10
// dim the three buttons whatever the flag says, 4 handles button 22 alone, and tutorials without a
// case leave the looks as they are.
void uSubPanelCtrlGUI::spiritDim(bool flag) {
  uSubPanelButtonGUI* bar = getButtonGUI();
  auto dim = [&](std::initializer_list<s32> kinds, bool on) {
    for (s32 kind : kinds)
      if (cSubPanelButton* b = slotOf(bar, kind)) b->setDim(on);
  };
  switch (spiritTutorial()) {
    case 8:
    case 10: dim({7, 22, 3}, true); break;
    case 4: dim({22}, !flag); break;
    case TUTORIAL_NONE: dim({7, 22, 3, 31}, !flag); break;
    default: break;
  }
}

void uSubPanelCtrlGUI::stateSpiritInInit() {
  uSpiritVision* vision = spiritVision();
  // Coming from state 48 the panel is already on its way back, since the out phase of that state
  // called returnFromSelect().
  if (vision && mStatePrev != 48) vision->showPanel();
  // While vision still waits to start outside a tutorial the buttons are not brightened here; the
  // wait routine dims them.
  if (!(vision && vision->isStartWait() && spiritTutorial() == TUTORIAL_NONE)) spiritDim(true);
}

// Going on to a selection state hides the panel in a way that keeps the vision ready for the
// selection; other targets hide it for good.
void uSubPanelCtrlGUI::stateSpiritOutInit() {
  uSpiritVision* vision = spiritVision();
  if (!vision) return;
  if (mStateNext == 48 || mStateNext == 49)
    vision->hidePanelForSelect();
  else
    vision->hidePanel();
}

// A decision is a question first. Step 0 raises the event, 1 reads the answer, 2 plays the press
// through and raises the done event, and 3 holds until the state changes or a tutorial releases
// the button.
void uSubPanelCtrlGUI::stateSpiritWait() {
  const uSpiritVision* vision = spiritVision();
  if (!vision) return;
  const s32 tutorial = spiritTutorial();
  switch (mLocalRno) {
    case 0: {
      // While vision waits to start no button is read. Outside a tutorial the buttons are dimmed
      // for that time, and the call after this block lifts it.
      if (vision->isStartWait()) {
        spiritDim(tutorial != TUTORIAL_NONE);
        return;
      }
      spiritDim(true);
      if (vision->isPlaying() || !scanDecide()) return;
      struct Taken {
        s32 kind;
        u32 event;
      };
      static constexpr Taken kTaken[] = {{3, EVENT1_SPIRIT_CFILE}, {7, EVENT1_SPIRIT_MENU}, {21, EVENT1_SPIRIT_21},
                                         {22, EVENT1_SPIRIT_22}, {31, EVENT1_SPIRIT_31}};
      // A tutorial accepts one button: 21 under tutorial 10, 22 under tutorial 4. Under other
      // tutorials a decision is dropped, and the button has not been pressed yet, so nothing needs
      // undoing.
      const bool taken = tutorial == TUTORIAL_NONE || (tutorial == 10 && mButtonDecType == 21) ||
                         (tutorial == 4 && mButtonDecType == 22);
      if (!taken) {
        mButtonDecType = DEC_NONE;
        return;
      }
      mIsDecided = true;
      for (const Taken& t : kTaken)
        if (t.kind == mButtonDecType) mEventFlag[1] |= t.event;
      mLocalRno = 1;
      break;
    }
    case 1: {
      // Read and cleared in the first frame after the event. A 0, meaning nobody has answered,
      // counts as a refusal, so the vision has to write its answer within that one frame.
      const s32 answer = mAnswer;
      mAnswer = 0;
      if (answer != 1) {
        // Unanswered: the button stays as it was.
        mIsDecided = false;
        mLocalRno = 0;
        return;
      }
      pressDecided();
      if (mButtonDecType == 11) playSe(2);
      mLocalRno = 2;
      break;
    }
    case 2:
      if (!isPressDone()) return;
      mLocalRno = 3;
      if (mButtonDecType == 22) {
        mEventFlag[1] |= EVENT1_SPIRIT_22_DONE;
      } else if (mButtonDecType == 21) {
        mEventFlag[1] |= EVENT1_SPIRIT_21_DONE;
        // Outside a tutorial button 21 can be used again straight away; the other kinds stay at
        // step 3.
        if (!vision->isTutorialExecute()) mLocalRno = 0;
      } else if (mButtonDecType == 3) {
        mEventFlag[1] |= EVENT1_SPIRIT_CFILE_DONE;
      }
      // Touches made while the press was playing are dropped, so they do not decide something in
      // the next step.
      if (uSubPanelButtonGUI* bar = getButtonGUI()) bar->clearTouch();
      mAnswer = 0;
      break;
    default:
      // Outside a tutorial an answer of 3 is ignored here, and the state change ends the step.
      if (tutorial != TUTORIAL_NONE && mAnswer == 3) {
        mAnswer = 0;
        mLocalRno = 0;
        releaseDecided();
      }
      break;
  }
}

// Coming from state 45 the selection has been brought in by that state's hidePanelForSelect().
void uSubPanelCtrlGUI::stateSpiritSelectInInit() {
  if (uSpiritVision* vision = spiritVision(); vision && mStatePrev != 45) vision->showSelect();
}

// Going to 45 returns to the panel, and stateSpiritInInit() relies on that when it skips
// showPanel(). Other targets close the selection.
void uSubPanelCtrlGUI::stateSpiritSelectOutInit() {
  uSpiritVision* vision = spiritVision();
  if (!vision) return;
  if (mStateNext == 45)
    vision->returnFromSelect();
  else
    vision->hideSelect();
}

// As routineInGeneric(), with the vision's own playing as a second thing to wait for.
void uSubPanelCtrlGUI::stateSpiritSelectIn() {
  if (mLocalRno == 0) {
    showPass();
    mLocalRno = 1;
    return;
  }
  const uSpiritVision* vision = spiritVision();
  if ((!vision || !vision->isPlaying()) && !isBusy()) apply();
}

// Unlike stateSpiritWait() it asks no permission: the press starts with the decision and the event
// is raised when it has ended.
void uSubPanelCtrlGUI::stateSpiritSelectWait() {
  const uSpiritVision* vision = spiritVision();
  if (!vision) return;
  const s32 tutorial = spiritTutorial();
  switch (mLocalRno) {
    case 0:
      if (vision->isPlaying() || !scanDecide()) return;
      // Under a tutorial only button 1 in tutorial 7 counts. The decision is dropped before a
      // press or a sound has started.
      if (tutorial != TUTORIAL_NONE && !(tutorial == 7 && mButtonDecType == 1)) {
        mButtonDecType = DEC_NONE;
        return;
      }
      pressDecided();
      playSe(mButtonDecType == 4 ? 2 : mButtonDecType == 3 ? 7 : 1);
      mIsDecided = true;
      mLocalRno = 1;
      break;
    case 1:
      if (!isPressDone()) return;
      mLocalRno = 2;
      // Buttons 3 and 1 raise the same done events as in stateSpiritWait(), so the vision handles
      // both places alike.
      if (mButtonDecType == 4)
        mEventFlag[1] |= EVENT1_SPIRIT_SELECT_BACK;
      else if (mButtonDecType == 3)
        mEventFlag[1] |= EVENT1_SPIRIT_CFILE_DONE;
      else if (mButtonDecType == 1)
        mEventFlag[1] |= EVENT1_SPIRIT_22_DONE;
      if (uSubPanelButtonGUI* bar = getButtonGUI()) bar->clearTouch();
      mAnswer = 0;
      break;
    default:
      if (tutorial != TUTORIAL_NONE && mAnswer == 3) {
        mAnswer = 0;
        mLocalRno = 0;
        releaseDecided();
      }
      break;
  }
}

// ---- the point-out movie ----
//
// The movie answers a decision through mAnswer: 1 goes on, 2 cancels.

void uSubPanelCtrlGUI::statePOMPlayWait() {
  const uPointOutMovie* movie = sAppUnit::findSlot<uPointOutMovie>(sAppUnit::SLOT_PointOutMovie);
  uSubPanelButtonGUI* bar = getButtonGUI();
  // Gives the button back and listens again from step 0. Used for a refusal, for a movie that is
  // gone and for a button the state does not know.
  auto cancel = [&] {
    releaseDecided();
    mIsDecided = false;
    mLocalRno = 0;
  };
  switch (mLocalRno) {
    case 0:
      // Touches made while the movie is not ready are thrown away, so they do not count once it
      // is. Without a movie the buttons are still read.
      if (movie && !movie->isPlayWait()) {
        if (bar) bar->clearTouch();
        return;
      }
      if (!scanDecide()) return;
      mIsDecided = true;
      // The event only asks; the press and the done event follow after the movie has agreed. A
      // kind other than 3 and 1 raises none.
      if (mButtonDecType == 3)
        mEventFlag[1] |= EVENT1_POM_3;
      else if (mButtonDecType == 1)
        mEventFlag[1] |= EVENT1_POM_1;
      mLocalRno = 1;
      break;
    case 1: {
      // A movie killed mid-wait never answers.
      if (!movie) return cancel();
      // Here 0 keeps the step waiting, unlike stateSpiritWait(), where it refuses at once.
      const s32 answer = mAnswer;
      if (answer == 2) {
        mAnswer = 0;
        cancel();
      } else if (answer == 1) {
        mAnswer = 0;
        pressDecided();
        if (mButtonDecType == 3) playSe(7);
        mLocalRno = 2;
      }
      break;
    }
    case 2:
      if (!isPressDone()) return;
      if (mButtonDecType == 1) {
        mEventFlag[1] |= EVENT1_POM_1_DONE;
      } else if (mButtonDecType == 3) {
        mEventFlag[1] |= EVENT1_POM_3_DONE;
      } else {
        // A button left at rest by an earlier state was decided: it is
        // given back rather than taken.
        nativeDebugPrintf(KX_DEBUG_ERROR, "%s::statePOMPlayWait() [RNO_DECIDE_BTN]Invalid mButtonDecType.\nmButtonDecType=%d\n",
                          getDTI()->getName(), mButtonDecType);
        return cancel();
      }
      if (bar) bar->clearTouch();
      mLocalRno = 3;
      break;
    default:
      // One frame after the done event. If the state has not been changed by then, the button goes
      // back to rest and can be pressed again.
      releaseDecided();
      mLocalRno = 0;
      break;
  }
}

// ---- the puzzle box ----
//
// The box reads the events of the second word in its input wait.

namespace {
uPuzzleBox* puzzleBox() { return sAppUnit::findSlot<uPuzzleBox>(sAppUnit::SLOT_PuzzleBox); }
}  // namespace

void uSubPanelCtrlGUI::statePuzzleBoxInInit() {
  if (uPuzzleBox* box = puzzleBox()) box->onPanelEnter();
}

void uSubPanelCtrlGUI::statePuzzleBoxOutInit() {
  if (uPuzzleBox* box = puzzleBox()) box->onPanelLeave();
}

// Step 0 listens, 1 waits for the press and raises the box's event, and the step after it lasts
// one frame before the buttons are read again. The state is left from outside, except for the
// menu.
void uSubPanelCtrlGUI::statePuzzleBoxWait() {
  uSubPanelButtonGUI* bar = getButtonGUI();
  switch (mLocalRno) {
    case 0: {
      // The box gates the input: while it is not ready, touches are dropped rather than saved up.
      // A missing box does not block.
      if (const uPuzzleBox* box = puzzleBox(); box && !box->isInputReady()) {
        if (bar) bar->clearTouch();
        return;
      }
      if (!scanDecide()) return;
      pressDecided();
      const s32 kind = mButtonDecType;
      playSe(kind == 4 ? 2 : (kind == 13 || kind == 31) ? 1 : 7);
      mIsDecided = true;
      mLocalRno = 1;
      break;
    }
    case 1: {
      if (!isPressDone()) return;
      mLocalRno = 2;
      // Both backlog forms raise the same event. It stands for one frame, so the box has to read
      // it in its wait before the next pass.
      static constexpr struct {
        s32 kind;
        u32 event;
      } kEvents[] = {{3, uPuzzleBox::EVENT_COURT_RECORD}, {4, uPuzzleBox::EVENT_CUT_CLOSE},
                     {5, uPuzzleBox::EVENT_BACKLOG},      {6, uPuzzleBox::EVENT_BACKLOG},
                     {13, uPuzzleBox::EVENT_CHECK},       {31, uPuzzleBox::EVENT_CONSULT},
                     {32, uPuzzleBox::EVENT_CUT},         {7, uPuzzleBox::EVENT_MENU}};
      for (const auto& e : kEvents)
        if (e.kind == mButtonDecType) mEventFlag[1] |= e.event;
      // Of these buttons only the menu's changes the state here; for the others the event is all
      // that happens.
      if (mButtonDecType == 7) setState(24);
      if (bar) bar->clearTouch();
      break;
    }
    default:
      mLocalRno = 0;
      break;
  }
}

// ---- the investigation states ----
//
// The detective menu and its talk, present and move states, the examine
// and point-out states over the investigation GUI, the evidence check,
// dusting and collation. Each waits for the script once it has raised its
// event.

namespace {
constexpr u32 MODE_MENU = 1u << 8, MODE_TALK = 1u << 9, MODE_EXAMINE = 1u << 16, MODE_INSIGHT = 1u << 19,
              MODE_PSYCHO = 1u << 23;
constexpr u32 MODE2_NO_MOVE = 1u << 8, MODE2_NO_EXAMINE = 1u << 9;
// The EVENT_ values go into mEventFlag[0] and the EVENT1_ values into mEventFlag[1]. The words are
// read apart, so a value put into the wrong one means something else there.
constexpr u32 EVENT_OWN_LABEL = 0x10000, EVENT_EXAMINE_PART = 0x100000, EVENT_TOPIC = 0x800, EVENT_INV_PRESENT = 0x2000,
              EVENT_MOVE = 0x8000, EVENT_EXAMINE_DONE = 0x80000, EVENT_EXAMINE_BACK = 0x200000,
              EVENT_POINT_OUT = 0x400, EVENT_CHECK_DONE = 0x2000000, EVENT_INSIGHT = 0x1000000;
constexpr u32 EVENT1_STORED_LABEL = 0x4000000, EVENT1_PSYCHO = 0x1, EVENT1_POINT_OUT_PSYCHO = 0x2;
constexpr u32 SYS_FLAG_TALK_TUTORIAL = 32, SYS_FLAG_VIEW_MOVE = 42, SYS_FLAG_DUST_DIM = 44, SYS_FLAG_POINTER_DIM = 45;
constexpr u32 FLAG_SCE05 = 6, SCE05_FINGER_ANSWER = 229;
constexpr s32 STATE_TALK = 10, STATE_INV_PRESENT = 11, STATE_MOVE = 14, STATE_BACKLOG_INV = 16, STATE_MENU = 24,
              STATE_DETEC = 9;
constexpr s32 KIND_EXAMINE = 12, KIND_EXAMINE_EFFECT = 30, KIND_DUST = 25, KIND_COLLATE = 28;
constexpr s32 P_DECIDE_END = P_DECIDED_END;
constexpr f32 CHARACTER_FADE_FRAMES = 10.0f, CHARACTER_BACK_FRAMES = 4.0f;

// Changes the given bits and keeps the others; without a scenario it does nothing.
void setMode(u32 bits, bool on) {
  if (sScenario* s = sScenario::get()) s->mSceFlag = on ? s->mSceFlag | bits : s->mSceFlag & ~bits;
}
void setMode2(u32 bits, bool on) {
  if (sScenario* s = sScenario::get()) s->mSceFlag2 = on ? s->mSceFlag2 | bits : s->mSceFlag2 & ~bits;
}
bool isFlag(u32 type, u32 bit) {
  const sAppFlag* flags = sAppFlag::get();
  return flags && flags->isFlag(type, bit);
}
void offSystemFlag(u32 bit) {
  if (sAppFlag* flags = sAppFlag::get()) flags->offFlag(0, bit);
}
// The stage positions at which a character is taken away for an examination: 6 to 9 and 40 to 46,
// ends included.
bool isExamineHoldPosition(s32 pos) { return (pos >= 6 && pos <= 9) || (pos >= 40 && pos <= 46); }
// Between appearing and steady (1-5).
bool isComing(s32 proc) { return proc >= 1 && proc <= 5; }
// A hidden button's look: its animation state 0.
bool isGone(const cSubPanelButton* b) { return !b || b->getState() == cSubPanelButton::STATE_HIDDEN; }
}  // namespace

// Unlike slotOf() this takes the slot over for the kind. It is for buttons that stand in no item
// list, which the examine and check states bring up themselves.
cSubPanelButton* uSubPanelCtrlGUI::giveKind(s32 kind) {
  uSubPanelButtonGUI* bar = getButtonGUI();
  cSubPanelButton* b = bar ? bar->getButton(kind) : nullptr;
  // Giving the kind clears the looks: only a slot that held another kind.
  if (b && b->getType() != kind) b->setType(kind);
  return b;
}

// Marks the panel as operable from the in phase on. The wait routines clear the bit when they hand
// over.
void uSubPanelCtrlGUI::stateOperableInInit() { setMode2(MODE2_PANEL_OPERABLE, true); }

// ---- 9: the detective menu ----

void uSubPanelCtrlGUI::stateDetecWaitInit() { setMode(MODE_MENU, true); }

// Carries out the menu part that was chosen. A part with a label of its own in mDetectiveSel goes
// to the script by way of the plain state; one without a label opens the state built in for it.
void uSubPanelCtrlGUI::decideDetecPart(s32 part) {
  sScenario* s = sScenario::get();
  if (!s) return;
  const u32 mode2 = s->mSceFlag2;
  const bool labelled = part >= 0 && part < 4 && s->mDetectiveSel[part] != -1;
  auto stored = [&] {
    s->mDetectiveSub = part;
    mEventFlag[1] |= EVENT1_STORED_LABEL;
    setState(STATE_PLAIN);
  };
  switch (part) {
    case uSubPanelDetecGUI::PART_TALK:
      if (labelled) return stored();
      s->mTopicSel = 0;
      setState(STATE_TALK);
      return;
    case uSubPanelDetecGUI::PART_EXAMINE:
      // The bit that forbids examining goes before a stored label, and the script gets an event of
      // its own for it. Moving has the same rule.
      if (mode2 & MODE2_NO_EXAMINE) {
        mEventFlag[0] |= EVENT_OWN_LABEL;
        setState(STATE_PLAIN);
      } else if (labelled) {
        stored();
      } else {
        // The script takes over from here.
        mEventFlag[0] |= EVENT_EXAMINE_PART;
        // stateDetecWait() has no case for this step, so the menu holds still until the script
        // changes the state.
        mLocalRno = 11;
      }
      return;
    case uSubPanelDetecGUI::PART_PRESENT:
      if (labelled) return stored();
      s->mPresentSelect = 0;
      setState(STATE_INV_PRESENT);
      return;
    case uSubPanelDetecGUI::PART_MOVE:
      if (mode2 & MODE2_NO_MOVE) {
        mEventFlag[0] |= EVENT_OWN_LABEL;
        setState(STATE_PLAIN);
      } else if (labelled) {
        stored();
      } else {
        setState(STATE_MOVE);
      }
      return;
    default:
      // The cursor on no button (5) or a saved one off the parts: the menu
      // opens again rather than ending the game.
      nativeDebugPrintf(KX_DEBUG_ERROR, "不正な探偵パートボタンが選択されました。\n");
      if (uSubPanelDetecGUI* p = getDetecGUI()) p->setMode(uSubPanelDetecGUI::MODE_WAIT);
      // Still in the menu: its mode bits stand.
      setMode(MODE_MENU, true);
      setMode2(MODE2_PANEL_OPERABLE, true);
      mLocalRno = 0;
      return;
  }
}

// Step 0 asks the menu before the bar, so a chosen part wins over a button. 10 waits for the
// part's animation, 1 for a button's press.
void uSubPanelCtrlGUI::stateDetecWait() {
  uSubPanelDetecGUI* detec = getDetecGUI();
  auto done = [] {
    setMode(MODE_MENU, false);
    setMode2(MODE2_PANEL_OPERABLE, false);
  };
  switch (mLocalRno) {
    case 0:
      if (detec && detec->isDecided()) {
        detec->setMode(uSubPanelDetecGUI::MODE_DECIDE);
        mLocalRno = 10;
      } else if (scanDecide()) {
        pressDecided();
        playSe(7);
        mLocalRno = 1;
      }
      break;
    case 10:
      if (detec && detec->isBusy()) break;
      // Has to run before the part is carried out: when the part turns out to be none,
      // decideDetecPart() sets both bits again because the menu stays open.
      done();
      decideDetecPart(detec ? detec->mCursor : uSubPanelDetecGUI::PART_NONE);
      break;
    case 1:
      if (!isPressDone()) break;
      done();
      commonReaction(mButtonDecType);
      break;
    default:
      break;
  }
}

// ---- 10: talk ----

void uSubPanelCtrlGUI::stateTalkWaitInit() {
  setMode(MODE_TALK, true);
  // In the talk tutorial button 9 blinks and the others are locked. stateTalkWait() takes both off
  // when 9 is decided.
  if (!sAppFlag::isSystemFlag(SYS_FLAG_TALK_TUTORIAL)) return;
  if (cSubPanelButton* b = slotOf(getButtonGUI(), 9)) b->setBlink(true);
  setDisabled({3, 5, 6, 7, 4}, true);
}

// A chosen topic goes through steps 10 and 11 and a normal button through 1. Buttons 9 and 8 leave
// at once without a press in this phase.
void uSubPanelCtrlGUI::stateTalkWait() {
  uSubPanelTopicGUI* topic = getTopicGUI();
  switch (mLocalRno) {
    case 0: {
      if (topic && topic->isDecide()) {
        topic->setMode(uSubPanelTopicGUI::MODE_DECIDE);
        setMode(MODE_TALK, false);
        mLocalRno = 10;
        break;
      }
      if (!scanDecide()) break;
      if (mButtonDecType == 9) {
        // Set before the out phase begins, since stateTalkOut() looks at this bit to choose its
        // special exit. The event is raised after setState(), which does not clear the event
        // words.
        setMode(MODE_INSIGHT, true);
        setState(STATE_NONE);
        if (cSubPanelButton* b = slotOf(getButtonGUI(), 9)) b->setBlink(false);
        setDisabled({3, 5, 6, 7, 4}, false);
        mEventFlag[0] |= EVENT_INSIGHT;
      } else if (mButtonDecType == 8) {
        setMode(MODE_PSYCHO, true);
        setState(STATE_NONE);
        mEventFlag[1] |= EVENT1_PSYCHO;
      } else {
        playSe(mButtonDecType == 4 ? 2 : 7);
        pressDecided();
        mLocalRno = 1;
      }
      // Reached after each decided bar button, whichever branch took it, so talking counts as
      // ended from the decision on and not from the end of the press.
      setMode(MODE_TALK, false);
      setMode2(MODE2_PANEL_OPERABLE, false);
      break;
    }
    case 10:
      // The event waits for the topic's animation. Step 11 has no case, and the script takes over
      // from there.
      if (topic && topic->isBusy()) break;
      mEventFlag[0] |= EVENT_TOPIC;
      mLocalRno = 11;
      setMode2(MODE2_PANEL_OPERABLE, false);
      break;
    case 1:
      if (!isPressDone()) break;
      if (mButtonDecType == 4)
        setState(STATE_DETEC);
      else
        commonReaction(mButtonDecType);
      break;
    default:
      break;
  }
}

void uSubPanelCtrlGUI::stateTalkOut() {
  // Only the insight exit is special. It plays the press of button 9 here, as the wait routine did
  // not.
  if (!(modeFlag() & MODE_INSIGHT)) return routineOutGeneric();
  uSubPanelTopicGUI* topic = getTopicGUI();
  if (mLocalRno == 0) {
    if (sAppSound* sound = sAppSound::get()) sound->playSe(2, 14);
    if (sAppFade* fade = sAppFade::get())
      if (uBgFader* bg = fade->mpBgFader.get()) bg->request(bg->mValue, KxVector4(0, 0, 0, 1), 5.0f);
    if (uSubPanelButtonGUI* bar = getButtonGUI())
      for (cSubPanelButton& b : bar->mButtonSlot) {
        // Button 9 plays its press while the other visible ones leave; hidden ones are not
        // touched, as they would show up to play their leaving.
        if (b.getType() == 9) b.mProc = P_DECIDED;
        else if (b.getState() != cSubPanelButton::STATE_HIDDEN) b.mProc = P_DISAPPEAR;
      }
    if (topic) topic->setMode(uSubPanelTopicGUI::MODE_CLOSE);
    mLocalRno = 1;
  } else if (!(topic && topic->isBusy()) && getProc(9) == P_DECIDE_END) {
    // Reached when the topic has gone and button 9 stands at the end of its press. isBusy() is not
    // asked, as a button at that step still counts as busy and the state would not end.
    apply();
  }
}

// ---- 11: the investigation present ----

void uSubPanelCtrlGUI::stateInvPresentWait() {
  uCourtFileGUI* file = courtFile();
  // Step 0 reads the two buttons once the record is at rest, 10 finishes a present and 20 the way
  // back. 100 has no case and holds until the script moves on.
  switch (mLocalRno) {
    case 0:
      presentSync();
      if (modeFlag() & MODE_DETAIL) {
        setState(STATE_CFILE_BACK);
        break;
      }
      if (!isCourtRecordAtRest()) break;
      if (mIsTukitukeIOS && isKindDecided(1)) {
        mButtonDecType = 1;
        setProc(1, P_DECIDED);
        playSe(1);
        if (sScenario* s = sScenario::get(); s && file) {
          // The 64-bit answer is taken apart low half first: a value of 0x0000000200000005 stores
          // 5 and then 2.
          const u64 info = file->getSelectInfo();
          s->mDetectivePresent[0] = s32(u32(info));
          s->mDetectivePresent[1] = s32(u32(info >> 32));
          s->mDetectivePresent[2] = file->getSelectItem();
          // showCourtRecord() opens state 11 on this item the next time.
          s->mPresentSelect = file->getSelectItem();
        }
        mLocalRno = 10;
      } else if (isKindDecided(4)) {
        mButtonDecType = 4;
        setProc(4, P_DECIDED);
        playSe(2);
        mLocalRno = 20;
      }
      break;
    case 20:
      if (getProc(4) != P_DECIDE_END) break;
      setState(STATE_DETEC);
      if (file) file->setSelectIOS(false);
      setMode2(MODE2_PANEL_OPERABLE, false);
      break;
    case 10:
      if (getProc(1) != P_DECIDE_END) break;
      mEventFlag[0] |= EVENT_INV_PRESENT;
      mLocalRno = 100;
      setMode2(MODE2_PANEL_OPERABLE, false);
      break;
    default:
      break;
  }
}

// ---- 14: move ----

void uSubPanelCtrlGUI::stateMoveWait() {
  uIOSSubPanelDetecMoveGUI* moves = getDetecMoveGUI();
  // As in the other menus the panel is asked before the bar. A chosen place is reported by the
  // event after its animation, and step 11 then waits for the script.
  switch (mLocalRno) {
    case 0:
      if (moves && moves->isDecided()) {
        moves->setMode(uIOSSubPanelDetecMoveGUI::MODE_DECIDE);
        mLocalRno = 10;
      } else if (scanDecide()) {
        playSe(mButtonDecType == 4 ? 2 : 7);
        pressDecided();
        mIsDecided = true;
        mLocalRno = 1;
      }
      break;
    case 10:
      if (moves && moves->isBusy()) break;
      mEventFlag[0] |= EVENT_MOVE;
      mLocalRno = 11;
      setMode2(MODE2_PANEL_OPERABLE, false);
      break;
    case 1:
      if (!isPressDone()) break;
      if (mButtonDecType == 4) setState(STATE_DETEC);
      setMode2(MODE2_PANEL_OPERABLE, false);
      break;
    default:
      break;
  }
}

// ---- 12, 13, 60: examining the scene ----
//
// The characters standing where the cursor looks fade out while it does;
// the first two come back when the player leaves by the back button.

void uSubPanelCtrlGUI::stateExamineIn() {
  // Step 0 only, and left out while a view move is pending: the scene is then still in an
  // examination, so nobody has to be taken away. stateExamineWait() uses up that flag.
  if (mLocalRno == 0 && !sAppFlag::isSystemFlag(SYS_FLAG_VIEW_MOVE)) {
    const sScenario* s = sScenario::get();
    if (uScene* scene = s ? s->getScene() : nullptr) {
      for (s32 slot = 0; slot < s32(uScene::CHARACTER_SLOT_NUM); ++slot) {
        // Characters at the other positions stay on the stage, as they do not stand where the
        // cursor looks.
        uCharacter* c = scene->getCharacterBySlot(slot);
        if (!c || !c->isAlive() || !isExamineHoldPosition(c->mStagePos)) continue;
        // Entries still held from an earlier examination stay.
        for (u32 i = 0; i < 2; ++i)
          if (mSavedChr[i] <= 0) {
            mSavedChr[i] = c->mId;
            mSavedChrPos[i] = c->mStagePos;
            break;
          }
        c->fadeOutDelete(CHARACTER_FADE_FRAMES);
      }
    }
    uInvestigationGUI* inv = getInvestigationGUI();
    // A front screen that is already up with its cursor is left running; resuming it would start
    // its entrance again.
    if (inv && !inv->isFrontAndCursorShown()) {
      inv->resumeMode();
      setMode(MODE_EXAMINE, true);
    }
  }
  // This sets mLocalRno to 1, which is what keeps the part above to a single run per entry.
  routineInGeneric();
}

// Button 12 belongs to no item list, so hidePass() does not know it. One that is still moving is
// sent away here, before the next state waits for the bar to rest.
void uSubPanelCtrlGUI::stateExamineOutInit() {
  if (const cSubPanelButton* b = slotOf(getButtonGUI(), KIND_EXAMINE); b && b->isBusy()) setProc(KIND_EXAMINE, P_DISAPPEAR);
}

// Puts the kept characters back at their old positions. Each place is emptied even if the
// character could not be made, so a failure is reported once and not tried again.
void uSubPanelCtrlGUI::restoreSavedChr() {
  const sScenario* s = sScenario::get();
  uScene* scene = s ? s->getScene() : nullptr;
  struct Creation {
    s32 id;
    u32 flag;
    s32 value;
  };
  // The fourth argument for addCharacter() is 64 unless the character's id and system flag match a
  // row: character 31 with flag 50 set is made with 65.
  static constexpr Creation kCreation[] = {{31, 50, 65}, {37, 51, 79}, {41, 55, 68}, {45, 56, 76}};
  for (u32 i = 0; i < 2; ++i) {
    const s32 id = mSavedChr[i];
    if (id <= 0) continue;
    s32 value = 64;
    for (const Creation& c : kCreation)
      if (c.id == id && sAppFlag::isSystemFlag(c.flag)) value = c.value;
    uCharacter* c = scene ? scene->addCharacter(id, mSavedChrPos[i], value, 0, CHARACTER_BACK_FRAMES) : nullptr;
    if (!c)
      nativeDebugPrintf(KX_DEBUG_ERROR, "uSubPanelCtrlGUI: the kept character %d did not come back.\n", id);
    else if (value == 68)
      c->requestDirectAction();
    mSavedChr[i] = -1;
  }
}

// Steps 0 to 2 bring the view up, 3 is the play itself, and 4 sorts a button press. From there 5
// and 7 report an examined point, 8 and 14 leave for the menu, 10 to 12 leave for record, backlog
// and menu, and 13 steps back inside the view history.
void uSubPanelCtrlGUI::stateExamineWait() {
  uInvestigationGUI* inv = getInvestigationGUI();
  if (!inv) return;
  // Read once at the top of the frame, so a suspendMode() called in one step is seen as busy from
  // the next frame on.
  const bool busy = inv->isBusy();
  // Tells whether button 4 leaves the examination or goes back one view: outside the examine mode,
  // or with a camera history index below 0, there is no earlier view.
  auto viewHistoryEmpty = [&] { return inv->mMode != uInvestigationGUI::MODE_EXAMINE || inv->getCameraHistoryIndex() < 0; };
  auto endInput = [&] {
    pressDecided();
    mLocalRno = 4;
    inv->endFrontInput();
  };
  switch (mLocalRno) {
    case 0:
      // The flag is used up here. It sends the state straight to the step that waits for the
      // camera.
      if (sAppFlag::isSystemFlag(SYS_FLAG_VIEW_MOVE)) {
        mLocalRno = 8;
        inv->moveViewRequest();
        offSystemFlag(SYS_FLAG_VIEW_MOVE);
      } else if (inv->isFrontAndCursorShown()) {
        mLocalRno = 2;
      } else {
        inv->resumeMode();
        setMode(MODE_EXAMINE, true);
        mLocalRno = 1;
      }
      break;
    case 1:
      if (!busy) mLocalRno = 2;
      break;
    case 2: mLocalRno = 3; break;
    case 3: {
      if (inv->mIsDecided) {
        mLocalRno = 5;
        // The point was decided without the button, so the examine button is sent away from rest
        // or from the end of its press.
        cSubPanelButton* b = giveKind(KIND_EXAMINE);
        if (b && (isReady(*b) || decides(*b) || b->mProc == P_DECIDE_END)) b->mProc = P_DISAPPEAR;
        break;
      }
      if (scanDecide()) {
        // The bar still plays a look: the decision is read again next frame.
        if (const uSubPanelButtonGUI* bar = getButtonGUI(); bar && bar->isBusy()) break;
        const s32 kind = mButtonDecType;
        // The press starts and the front screen stops taking input in the same frame, so the
        // cursor cannot move on under the decision.
        endInput();
        if (kind == 4) playSe(2);
        else if (kind == KIND_EXAMINE || kind == KIND_EXAMINE_EFFECT) inv->endMode();
        else playSe(7);
        break;
      }
      // A request from outside is handled like a press of button 30 and used up, so that it works
      // once.
      if (mIsExamineRequest) {
        mIsExamineRequest = false;
        mButtonDecType = KIND_EXAMINE_EFFECT;
        endInput();
        inv->endMode();
        break;
      }
      // Without the effect mode the button follows the cursor: it comes when the cursor is on
      // something and leaves when it is not. Steps are written only from rest, so a running
      // animation is not started over.
      if (!inv->mIsEffectDecide) {
        cSubPanelButton* b = giveKind(KIND_EXAMINE);
        if (!b) break;
        if (inv->isOnHit()) {
          if (!b->isBusy() && !isReady(*b)) b->mProc = P_APPEAR;
        } else if (isReady(*b)) {
          b->mProc = P_DISAPPEAR;
        }
        break;
      }
      // In the effect mode the button stands by default and makes way only while a drag is really
      // moving the cursor. Movement is told by comparing with the position kept from the frame
      // before.
      s32 cursor[2] = {};
      inv->getCursorPos(cursor);
      if (cSubPanelButton* b = giveKind(KIND_EXAMINE_EFFECT)) {
        const uInvestigationFrontGUI* front = inv->mpFrontGUI.get();
        if (front && front->isBusy() && front->isDragging() && !front->isDragEnd()) {
          const bool moved = cursor[0] != mExamineTarget[0] || cursor[1] != mExamineTarget[1];
          if (!b->isBusy() && moved && isReady(*b)) b->mProc = P_DISAPPEAR;
        } else if (!b->isBusy() && !isReady(*b)) {
          b->mProc = P_APPEAR;
        }
      }
      mExamineTarget[0] = cursor[0];
      mExamineTarget[1] = cursor[1];
      break;
    }
    case 4:
      if (!isPressDone()) break;
      // Leaving for another screen first suspends the view; the step chosen here waits for that
      // before the state changes.
      switch (mButtonDecType) {
        case 3:
          inv->suspendMode(true);
          mLocalRno = 10;
          break;
        case 4:
          // Without an earlier view the state is left by way of step 8. Otherwise the view goes
          // back one place, and step 13 returns to the play.
          if (viewHistoryEmpty()) {
            mLocalRno = 8;
            inv->moveViewRequest();
          } else {
            mEventFlag[0] |= EVENT_EXAMINE_BACK;
            mLocalRno = 13;
          }
          break;
        case 5:
        case 6:
          mLocalRno = 11;
          inv->suspendMode(true);
          break;
        case 7:
          mLocalRno = 12;
          inv->suspendMode(true);
          break;
        case KIND_EXAMINE:
        case KIND_EXAMINE_EFFECT:
          // If ending the mode has not decided a point, input is opened again and the button goes
          // back to rest, as after a miss.
          if (inv->mIsDecided) {
            mLocalRno = 5;
          } else {
            inv->startFrontInput();
            setProc(KIND_EXAMINE, P_STEADY);
            mLocalRno = 3;
          }
          break;
        default:
          break;
      }
      break;
    case 5:
      // The suspend that follows is waited for in step 7, which uses the busy value of a later
      // frame.
      if (busy) break;
      setMode(MODE_EXAMINE, false);
      mLocalRno = 7;
      inv->suspendMode(false);
      break;
    case 7:
      // Every frame until the script moves on.
      if (!busy) mEventFlag[0] |= EVENT_EXAMINE_DONE;
      break;
    case 8:
      if (inv->isCameraMoveRoutine()) break;
      inv->suspendMode(false);
      mLocalRno = 14;
      mEventFlag[0] |= EVENT_EXAMINE_BACK;
      // The characters return only when the player leaves the first view; after a step inside the
      // history they would stand in the way again.
      if (!inv->mIsEffectDecide && viewHistoryEmpty()) restoreSavedChr();
      break;
    case 10: {
      const cSubPanelButton* b = slotOf(getButtonGUI(), KIND_EXAMINE);
      // Button 12 has to be at rest as well, because the next state does not list it and would not
      // clear it away.
      if (busy || (b && b->isBusy())) break;
      setState(STATE_CFILE);
      setMode(MODE_EXAMINE, false);
      break;
    }
    case 11:
      if (!busy) setState(STATE_BACKLOG_INV);
      break;
    case 12: {
      const cSubPanelButton* b = slotOf(getButtonGUI(), KIND_EXAMINE);
      if (!busy && !(b && b->isBusy())) setState(STATE_MENU);
      break;
    }
    case 13:
      // Button 4 is still at the end of its press from the last step back, so it is put to rest
      // before it can be used again.
      if (busy || !inv->isFrontShown()) break;
      mLocalRno = 3;
      setProc(4, P_STEADY);
      break;
    default:
      break;
  }
}

// ---- 15, 58, 63: pointing out ----

void uSubPanelCtrlGUI::statePointOutIn() {
  // The generic entrance plus the investigation view, which is resumed together with the items and
  // waited for through isBusy().
  if (mLocalRno == 0) {
    showPass();
    if (uInvestigationGUI* inv = getInvestigationGUI()) inv->resumeMode();
    mLocalRno = 1;
  } else if (!isBusy()) {
    apply();
  }
}

void uSubPanelCtrlGUI::statePointOutWait() {
  uInvestigationGUI* inv = getInvestigationGUI();
  const bool busy = inv && inv->isBusy();
  switch (mLocalRno) {
    case 0:
      // A point chosen in the view itself raises the same event as the present button, without a
      // press.
      if (inv && inv->mIsDecided) {
        mEventFlag[0] |= EVENT_POINT_OUT;
        mLocalRno = 1;
        break;
      }
      if (!scanDecide()) break;
      // The present event is raised with the decision, before its press has played; the other
      // buttons act after theirs.
      if (mButtonDecType == 1) mEventFlag[0] |= EVENT_POINT_OUT;
      else playSe(7);
      pressDecided();
      mLocalRno = 1;
      break;
    case 1: {
      if (!isPressDone()) break;
      // The view has to be suspended and at rest before another screen opens. Steps 2, 3 and 4
      // wait for that and differ only in their target.
      auto suspendTo = [&](u32 step) {
        if (inv) inv->suspendMode(true);
        mLocalRno = step;
      };
      switch (mButtonDecType) {
        case 3: suspendTo(2); break;
        case 5:
        case 6: suspendTo(3); break;
        case 7: suspendTo(4); break;
        case 11:
          if (modeFlag() & MODE_PSYCHO) {
            mEventFlag[1] |= EVENT1_POINT_OUT_PSYCHO;
            mLocalRno = 5;
          }
          break;
        default: break;
      }
      if (uSubPanelButtonGUI* bar = getButtonGUI()) bar->clearTouch();
      mPointOutSuccess = false;
      break;
    }
    case 2:
    case 3:
    case 4:
      if (!busy) setState(mLocalRno == 2 ? STATE_CFILE : mLocalRno == 3 ? STATE_BACKLOG_INV : STATE_MENU);
      break;
    default:
      break;
  }
}

// ---- 33, 66: the 3D evidence check ----

void uSubPanelCtrlGUI::stateEvidenceWait() {
  // Step 0 starts the view, 2 is the play, 3 waits for a press, 4 and 5 close a finished check,
  // and 6 leaves for another screen.
  uInvestigationGUI* inv = getInvestigationGUI();
  if (!inv) return;
  const bool busy = inv->isBusy();
  // Asked anew each frame: the view's present mark selects button 23, otherwise it is the examine
  // button 12.
  const s32 kind = inv->mIsPresent ? 23 : KIND_EXAMINE;
  auto hideWhenReady = [&](cSubPanelButton* b) {
    if (b && isReady(*b)) b->mProc = P_DISAPPEAR;
  };
  switch (mLocalRno) {
    case 0:
      inv->resumeMode();
      setMode(MODE_EXAMINE, true);
      // Taken off on entry, as state 65 uses the same lock and may have left it set.
      inv->mIsPanelLock = 0;
      mLocalRno = 1;
      break;
    case 1:
      if (!busy) mLocalRno = 2;
      break;
    case 2: {
      if (inv->mIsDecided) {
        hideWhenReady(giveKind(kind));
        mLocalRno = 4;
        break;
      }
      if (scanDecide()) {
        pressDecided();
        mLocalRno = 3;
        // The check's own button makes no sound here; the ones that lead elsewhere do.
        if (mButtonDecType != kind) playSe(7);
        break;
      }
      cSubPanelButton* b = giveKind(kind);
      if (!b) break;
      // In the examine form the button shows only over something to examine, in the present form
      // as long as the play lasts.
      if (!inv->mIsPresent && !inv->isOnHit())
        hideWhenReady(b);
      else if (!b->isBusy() && !isReady(*b))
        b->mProc = P_APPEAR;
      break;
    }
    case 3:
      if (!isPressDone()) break;
      if (mButtonDecType == kind) {
        // A decision the view has already made is not ended a second time.
        if (!inv->mIsDecided) inv->endMode();
        setProc(kind, P_DISAPPEAR);
        mLocalRno = 4;
      } else {
        hideWhenReady(giveKind(kind));
        mLocalRno = 6;
        // The own button goes down and the view is suspended together; step 6 waits for both
        // before the shared reaction.
        inv->suspendMode(true);
      }
      break;
    case 4: {
      if (busy) break;
      setMode(MODE_EXAMINE, false);
      mLocalRno = 5;
      inv->suspendMode(false);
      if (cSubPanelButton* b = giveKind(kind)) {
        const s32 proc = b->mProc;
        // Takes in a button that is still on its way up, which step 5 would otherwise wait for.
        if (isReady(*b) || decides(*b) || proc == P_DECIDE_END || isComing(proc)) b->mProc = P_DISAPPEAR;
      }
      break;
    }
    case 5: {
      const cSubPanelButton* b = slotOf(getButtonGUI(), kind);
      // The check counts as done only when the button is really hidden. Neither 12 nor 23 is in an
      // item list, so the out phase would leave it standing.
      if (busy || (b && b->isBusy()) || !isGone(b)) break;
      mEventFlag[0] |= EVENT_CHECK_DONE;
      setState(STATE_PLAIN);
      break;
    }
    case 6:
      if (!busy && isGone(slotOf(getButtonGUI(), kind))) commonReaction(mButtonDecType);
      break;
    default:
      break;
  }
}

// ---- 65: dusting for fingerprints ----
//
// Button 25 dusts, 28 collates; the evidence GUI's mode button swaps them.
// The panel lock keeps the evidence GUI's controls still while they come.

void uSubPanelCtrlGUI::stateFingerprintWait() {
  // Steps 0 to 2 start and play, 3 sorts a press, 4 and 5 finish, and 6 leaves for another screen.
  // 7 and 8 swap the dusting and collating buttons, 9 waits after a collation, and 10 and 11 go to
  // the backlog with the cursors kept.
  uInvestigationGUI* inv = getInvestigationGUI();
  if (!inv) return;
  const bool busy = inv->isBusy();
  // The mode of the evidence GUI, read each frame: pointer mode goes with the collating button,
  // the other mode with the dusting one.
  const bool pointer = inv->mIsPointerMode != 0;
  uSubPanelButtonGUI* bar = getButtonGUI();
  auto button = [&](s32 kind) { return slotOf(bar, kind); };
  auto procOfKind = [&](s32 kind) {
    const cSubPanelButton* b = button(kind);
    return b ? b->mProc : P_HIDDEN;
  };
  auto hideWhenReady = [&](s32 kind) {
    if (cSubPanelButton* b = button(kind); b && isReady(*b)) b->mProc = P_DISAPPEAR;
  };
  auto appear = [&](s32 kind) {
    // Leaves a button alone that is up or coming, so calling it again does not restart the
    // entrance.
    cSubPanelButton* b = giveKind(kind);
    if (b && !isReady(*b) && !isComing(b->mProc)) b->mProc = P_APPEAR;
    return b;
  };
  auto dimAndDisable = [&](s32 kind, bool on) {
    if (cSubPanelButton* b = button(kind)) {
      b->setDim(on);
      b->setDisable(on);
    }
  };
  switch (mLocalRno) {
    case 0:
      // Coming back into a running collation the view is already up, and the steps that bring it
      // in are skipped.
      if (!inv->isCollating()) {
        inv->resumeMode();
        mLocalRno = 1;
      } else {
        mLocalRno = 2;
      }
      setMode2(MODE2_FINGERPRINT, true);
      inv->mIsPanelLock = 1;
      // With the answer already found the state goes straight to its closing step, and the examine
      // mode is not switched on.
      if (isFlag(FLAG_SCE05, SCE05_FINGER_ANSWER))
        mLocalRno = 5;
      else
        setMode(MODE_EXAMINE, true);
      inv->mKeepCursors = 0;
      break;
    case 1:
      // A held cursor delays the button, so that a finger from before does not press it as it
      // appears.
      if (busy || inv->isCursorHeld()) break;
      if (pointer) {
        appear(KIND_COLLATE);
      } else if (cSubPanelButton* b = appear(KIND_DUST); b && sAppFlag::isSystemFlag(SYS_FLAG_DUST_DIM)) {
        b->setDim(true);
      }
      mLocalRno = 2;
      break;
    case 2: {
      // Unlocked at the start of each pass; the end of this step locks it again while the tutorial
      // wants it so.
      dimAndDisable(6, false);
      if (pointer) {
        if (const cSubPanelButton* b = button(KIND_COLLATE); b && isReady(*b)) inv->mIsPanelLock = 0;
      } else {
        cSubPanelButton* b = giveKind(KIND_DUST);
        // A button that is neither up nor coming is put to rest without an entrance. That also
        // brings the dusting button back after a press. The lock is lifted in a later frame, when
        // it is found ready.
        if (b && !isReady(*b) && !isComing(b->mProc)) b->mProc = P_STEADY;
        else if (b && isReady(*b)) inv->mIsPanelLock = 0;
      }
      // The mode has just changed, so the button up now belongs to the old mode. It leaves first,
      // and step 7 brings the other one when it has gone. The panel stays locked until the swap is
      // over.
      if (inv->isEvidenceGUIFlag()) {
        if (pointer) {
          if (cSubPanelButton* b = giveKind(KIND_DUST)) {
            b->setDim(sAppFlag::isSystemFlag(SYS_FLAG_POINTER_DIM));
            b->mProc = P_DISAPPEAR;
          }
        } else if (cSubPanelButton* b = button(KIND_COLLATE); b && (isReady(*b) || isComing(b->mProc))) {
          b->mProc = P_DISAPPEAR;
        }
        inv->mIsPanelLock = 1;
        mLocalRno = 7;
        break;
      }
      // While this flag is set the step ends here: neither decisions nor presses are read.
      if (sAppFlag::isSystemFlag(SYS_FLAG_DUST_DIM)) {
        if (cSubPanelButton* b = button(KIND_DUST); b && !b->isDim()) b->setDim(true);
        break;
      }
      if (inv->mIsDecided) {
        inv->mIsPanelLock = 1;
        mLocalRno = 4;
        break;
      }
      if (scanDecide()) {
        pressDecided();
        // Dusting and collating go on in the same view, so it is suspended only for the buttons
        // that lead to another screen.
        if (mButtonDecType != KIND_DUST && mButtonDecType != KIND_COLLATE) {
          playSe(7);
          inv->suspendMode(true);
        }
        inv->mIsPanelLock = 1;
        mLocalRno = 3;
        break;
      }
      if (inv->isCursorHeld()) break;
      // The view asks to be left with its cursors as they are. This goes to the backlog through
      // steps 10 and 11, without a button.
      if (inv->mKeepCursors) {
        playSe(7);
        inv->suspendMode(true);
        inv->mIsPanelLock = 1;
        mLocalRno = 10;
      }
      // Flag 45 points the player at the mode button: until pointer mode is on, the dusting and
      // backlog buttons are dimmed and locked.
      const bool locked = sAppFlag::isSystemFlag(SYS_FLAG_POINTER_DIM) && !pointer;
      dimAndDisable(KIND_DUST, locked);
      if (locked) dimAndDisable(6, true);
      break;
    }
    case 3:
      // The powder goes on without waiting for the press. Step 2 then finds the button at its
      // decided step and puts it back to rest, so it can be used again.
      if (mButtonDecType == KIND_DUST) {
        inv->applyPowder();
        mLocalRno = 2;
        break;
      }
      if (!isPressDone()) break;
      // The collating button returns to rest at once, and step 9 opens the panel again when the
      // cursor is ready.
      if (mButtonDecType == KIND_COLLATE) {
        setProc(KIND_COLLATE, P_STEADY);
        if (!inv->mIsDecided) inv->endMode();
        mLocalRno = 9;
      } else {
        mLocalRno = 6;
        hideWhenReady(KIND_DUST);
        inv->mIsPanelLock = 0;
      }
      break;
    case 4:
      if (!busy) {
        setMode(MODE_EXAMINE, false);
        mLocalRno = 5;
      }
      break;
    case 5: {
      if (busy || !inv->isCursorReady()) break;
      cSubPanelButton* b = button(KIND_DUST);
      // Also catches a button that is being pressed, since a decision of the view can come while
      // the press plays.
      if (b && (isReady(*b) || b->mProc == P_DECIDED || b->mProc == P_DECIDE_END)) b->mProc = P_DISAPPEAR;
      if (isGone(b)) {
        mEventFlag[0] |= EVENT_CHECK_DONE;
        setState(STATE_PLAIN);
      }
      break;
    }
    case 6:
      if (!busy && isGone(button(KIND_DUST))) commonReaction(mButtonDecType);
      break;
    case 7: {
      // The old mode's button has to be hidden before the other kind is given; a shared slot would
      // otherwise lose its leaving.
      const s32 gone = pointer ? KIND_DUST : KIND_COLLATE;
      if (!isGone(button(gone))) break;
      const s32 next = pointer ? KIND_COLLATE : KIND_DUST;
      if (cSubPanelButton* n = giveKind(next)) n->mProc = P_APPEAR;
      if (sAppFlag::isSystemFlag(SYS_FLAG_POINTER_DIM)) dimAndDisable(KIND_COLLATE, true);
      mLocalRno = 8;
      break;
    }
    case 8: {
      // Play goes on only when the new button stands, so a press cannot fall into its entrance.
      const s32 proc = procOfKind(pointer ? KIND_COLLATE : KIND_DUST);
      if (proc == P_STEADY || proc == P_READY) mLocalRno = 2;
      break;
    }
    case 9:
      if (!inv->isCursorReady()) break;
      mLocalRno = 2;
      inv->mIsPanelLock = 0;
      break;
    case 10:
      hideWhenReady(KIND_DUST);
      inv->mIsPanelLock = 0;
      mLocalRno = 11;
      break;
    case 11:
      // Waits for the suspended view and for the dusting button, which hidePass() does not take
      // away.
      if (!busy && isGone(button(KIND_DUST))) setState(STATE_BACKLOG_INV);
      break;
    default:
      break;
  }
}

// ---- 67: choosing the person file to collate with ----

void uSubPanelCtrlGUI::stateCollateWait() {
  const uInvestigationGUI* inv = getInvestigationGUI();
  uInvestigationCheckGUI* check = inv ? inv->getCheckGUI() : nullptr;
  switch (mLocalRno) {
    case 0:
      // Select mode is switched off on entry, so that finding it on in step 1 means the check GUI
      // has asked to leave.
      if (check && check->getSelectMode()) check->setSelectMode(false);
      mLocalRno = 1;
      break;
    case 1:
      presentSync();
      if (modeFlag() & MODE_DETAIL) {
        setState(STATE_CFILE_BACK);
        break;
      }
      if (mIsTukitukeIOS && isKindDecided(1)) {
        mButtonDecType = 1;
        // Select mode is given back on presenting and on leaving for the backlog, so the check GUI
        // finds it as it was before this state.
        if (check) check->setSelectMode(true);
        mEventFlag[0] |= EVENT_COURT_PRESENT;
        mIsDecided = true;
        mLocalRno = 2;
      } else if (check && check->getSelectMode()) {
        playSe(7);
        mLocalRno = 11;
      }
      break;
    case 11:
      if (!check || check->isInnerStepEnd()) mLocalRno = 12;
      break;
    case 12:
      // Asked again a frame after step 11, so the check GUI must still be at the end of its step
      // when the state changes.
      if (check && !check->isInnerStepEnd()) break;
      setState(STATE_BACKLOG_INV);
      if (check) check->setSelectMode(true);
      break;
    default:
      break;
  }
}
