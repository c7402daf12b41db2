#pragma once
// The sub-panel controller: the state machine of the touch panel layer under
// the text. Every state names the panel items shown while it lasts and the
// routines run while it is entered (IN), waited in (WAIT) and left (OUT).
// Scripts ask for states by number and read back the one-frame event bits.
// It draws nothing itself; the ten panels it creates do.
#include <initializer_list>

#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "game/court/uPageNoGUI.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelChoiceGUI.h"
#include "game/court/uSubPanelPageClearGUI.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppGUI.h"
#include "game/investigation/uIOSSubPanelDetecMoveGUI.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/investigation/uSubPanelDetecGUI.h"
#include "game/investigation/uSubPanelTopicGUI.h"
#include "game/special/uSubPanelKokoroButtonGUI.h"
#include "game/special/uSubPanelKokoroTouchGUI.h"

class uSubPanelCtrlGUI : public uAppGUI {
  KX_DECLARE_DTI(uSubPanelCtrlGUI)
 public:
  // Bits of mArrowFlag: the backlog's two scroll arrows (nothing here sets them).
  enum : u32 { ARROW_UP = 0x80, ARROW_DOWN = 0x100 };

  // Bits of mEventFlag[0] that the scenario code reads.
  enum : u32 {
    EVENT_PRESENT = 0x8,
    EVENT_CANCEL = 0x10,
    EVENT_ANSWER = 0x20,
    EVENT_COURT_PRESENT = 0x40,
    EVENT_COMBO = 0x40000,
    EVENT_PRESENT_ONLY = 0x40000,
  };
  // Bits of mEventFlag[1].
  enum : u32 { EVENT1_BACK = 0x2, EVENT1_TOUCH_PAD_UP = 0x8, EVENT1_KOKORO_IN = 0x10, EVENT1_KOKORO_OUT = 0x20 };
  // Bits of mEventFlag[0] that the emotion scope's touch states raise.
  enum : u32 { EVENT_KOKORO_DECIDE = 0x4000000, EVENT_KOKORO_DRAG = 0x80000000 };
  // The first pad's held buttons 10-13 in states 41 and 42.
  enum : u32 { EVENT_KOKORO_PAD_10 = 0x8000000, EVENT_KOKORO_PAD_11 = 0x40000000, EVENT_KOKORO_PAD_12 = 0x10000000,
               EVENT_KOKORO_PAD_13 = 0x20000000 };
  // Bits of mEventFlag[1] of spirit vision and the point-out movie.
  enum : u32 {
    EVENT1_SPIRIT_CFILE = 0x40,
    EVENT1_SPIRIT_22 = 0x80,
    EVENT1_SPIRIT_21 = 0x100,
    EVENT1_SPIRIT_MENU = 0x200,
    EVENT1_SPIRIT_CFILE_DONE = 0x400,
    EVENT1_SPIRIT_22_DONE = 0x800,
    EVENT1_SPIRIT_21_DONE = 0x1000,
    EVENT1_SPIRIT_SELECT_BACK = 0x2000,
    EVENT1_SPIRIT_31 = 0x8000000,
    EVENT1_POM_1 = 0x4000,
    EVENT1_POM_3 = 0x8000,
    EVENT1_POM_1_DONE = 0x10000,
    EVENT1_POM_3_DONE = 0x20000,
  };

  enum : s32 {
    STATE_NONE = 0,
    STATE_PLAIN = 1,
    STATE_CFILE = 5,
    STATE_CFILE_BACK = 6,
    STATE_SAVE = 30,
    STATE_SAVE_CONTINUE = 31,
    STATE_SAVE_GAME_END = 32,
    STATE_NUM = 68
  };
  enum : s32 { PROC_WAIT = 0, PROC_IN = 1, PROC_OUT = 2 };
  // mButtonDecType: 0-32 command kinds, 34 and 35 the extra buttons.
  enum : s32 { DEC_NONE = 33, DEC_EXTRA_0 = 34, DEC_EXTRA_1 = 35 };
  static constexpr u32 ITEM_NUM = 8;
  static constexpr s32 ITEM_MAX = 46;

  using Routine = void (uSubPanelCtrlGUI::*)();
  struct StateInfo {
    Routine wait, in, out, waitInit, inInit, outInit;
    s32 items[ITEM_NUM];
  };
  static const StateInfo* getStateInfo(s32 state);

  // The two ends of the blink, r g b a in 0..1.
  static constexpr f32 BLINK_A[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  static constexpr f32 BLINK_B[4] = {0.234375f, 0.234375f, 0.234375f, 0.0f};

  uSubPanelCtrlGUI();

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void moveSecond() override;
  void kill() override;

  // Asks for state n: the current state is left first. Asking for the
  // current one does nothing, except from state 0.
  void setState(s32 state);
  // The phase is done: IN goes to WAIT, OUT enters the requested state.
  void apply();
  s32 getState() const { return mState; }
  bool isStateChanging() const { return mStateProc != PROC_WAIT || mIsDecided; }
  bool isBusy() const;
  bool isWaitingExamine() const;
  void requestExamine() { mIsExamineRequest = true; }
  // No screen fade runs and the scenario runs.
  static bool isInputEnable();
  // This frame's touch into the panels; the message input calls it first.
  void updatePanelTouch();
  void setButtonEnableColor(bool enable);
  // The backlog button in the form that suits the screen layout.
  void updateBackLogButton();
  void updateCourtRecordButton() { updateBackLogButton(); }
  void cancelDecision();
  void clearSavedChr() { mSavedChr[0] = mSavedChr[1] = -1; }

  // ---- the routines the states run ----
  void routineEmpty() {}
  void routineInGeneric();
  void routineOutGeneric();
  void showPass();
  void hidePass();
  bool scanDecide();
  void pressDecided();
  bool isPressDone();
  void releaseDecided();
  // Kinds 3 (court record), 5 and 6 (backlog) and 7 (menu).
  bool commonReaction(s32 kind);

  // ---- the reading, testimony, court-record and choice states ----
  void stateNormalWait();
  void stateTestimonyWait();
  void stateTestimonyPresentIn();
  void stateTestimonyPresentWait();
  void stateTestimonyPresentOut();
  void stateCourtRecordWait();
  void stateCourtRecordInInit();
  void stateCourtRecordPageWait();
  void stateCourtRecordPageOut();
  void stateCourtRecordPageInInit();
  void stateCourtRecordPageOutInit();
  void stateChoiceWait();
  void stateChoiceOut();
  void stateCourtRecordOpenWait();
  void stateEvidenceAddInInit();
  void stateEvidenceReplaceInInit();
  void statePresentOnlyWait();
  void stateItem16Out();
  void stateBackOnlyWait();

  // ---- the backlog state ----
  void stateBackLogInInit();
  void stateBackLogIn();
  void stateBackLogWait();
  void stateBackLogOutInit();
  void stateBackLogOut();
  void stateMenuWait();
  // ---- the save states 30 SaveLoad, 31 SaveContinue, 32 SaveGameEnd ----
  void stateSaveInInit();
  // ---- the emotion scope's states 34, 39, 41 and 44 ----
  void stateKokoroStartInInit();
  void stateKokoroStartOutInit();
  void stateKokoroWait();
  void stateKokoroInputInInit();
  void stateKokoroInputOutInit();
  void stateKokoroInputWait();
  void stateKokoroTouchInInit();
  void stateKokoroTouchOutInit();
  void stateKokoroTouchWait();
  void stateKokoroPageWait();
  // The emotion buttons come and go by the state before or after.
  void kokoroPanelIn();
  void kokoroPanelOut();
  // ---- the spirit page state 51 ----
  void stateSpiritPageInInit();
  void stateSpiritPageOutInit();
  void stateSaveWait();
  // ---- the emotion scope's other states 22, 36-38, 40 ----
  void stateKokoroViewInInit();
  void stateKokoroViewOutInit();
  void stateKokoroSelectInInit();
  void stateKokoroSelectOutInit();
  void stateKokoroSelectWait();
  void stateKokoroPanelWait();
  void stateKokoroPanelOnlyWait();
  void stateKokoroInputBackInInit();
  void stateKokoroInputBackOutInit();
  // ---- spirit vision 45-49 ----
  // Dims the buttons the spirit-vision tutorial keeps away (flag false) or
  // gives them back (true).
  void spiritDim(bool flag);
  void stateSpiritInInit();
  void stateSpiritOutInit();
  void stateSpiritWait();
  void stateSpiritSelectInInit();
  void stateSpiritSelectOutInit();
  void stateSpiritSelectIn();
  void stateSpiritSelectWait();
  // ---- the point-out movie 52 ----
  void statePOMPlayWait();
  // ---- the puzzle box 53-55 ----
  void statePuzzleBoxInInit();
  void statePuzzleBoxOutInit();
  void statePuzzleBoxWait();
  // ---- the investigation states ----
  // The detective menu 9, talk 10, investigation present 11, move 14.
  void stateOperableInInit();
  void stateDetecWaitInit();
  void stateDetecWait();
  void stateTalkWaitInit();
  void stateTalkWait();
  void stateTalkOut();
  void stateInvPresentWait();
  void stateMoveWait();
  // Examining with the cursor: 12, 13 and 60.
  void stateExamineIn();
  void stateExamineOutInit();
  void stateExamineWait();
  // Pointing out: 15, 58 and 63.
  void statePointOutIn();
  void statePointOutWait();
  // The 3D evidence check 33 and 66, dusting 65, collation 67.
  void stateEvidenceWait();
  void stateFingerprintWait();
  void stateCollateWait();

  uSubPanelPageClearGUI* getPageClearGUI() const { return mpPageClearGUI.get(); }
  uSubPanelButtonGUI* getButtonGUI() const { return mpButtonGUI.get(); }
  uSubPanelChoiceGUI* getChoiceGUI() const { return mpChoiceGUI.get(); }
  uSubPanelTopicGUI* getTopicGUI() const { return mpTopicGUI.get(); }
  uSubPanelDetecGUI* getDetecGUI() const { return mpDetecGUI.get(); }
  uSubPanelKokoroButtonGUI* getKokoroButtonGUI() const { return mpKokoroButtonGUI.get(); }
  uSubPanelKokoroTouchGUI* getKokoroTouchGUI() const { return mpKokoroTouchGUI.get(); }
  uInvestigationGUI* getInvestigationGUI() const { return mpInvestigationGUI.get(); }
  void setInvestigationGUI(uInvestigationGUI* gui) { mpInvestigationGUI = gui; }
  uIOSSubPanelDetecMoveGUI* getDetecMoveGUI() const { return mpDetecMoveGUI.get(); }
  uPageNoGUI* getPageNoGUI() const { return mpPageNoGUI.get(); }

  alignas(8) u32 mEventFlag[2] = {};
  s32 mState = 0;
  s32 mStateNext = 0;
  s32 mStatePrev = 0;
  s32 mStateProc = PROC_WAIT;
  u32 mLocalRno = 0;
  s32 mStateCFilePrev = 0;
  f32 mStateProcTimer = 0.0f;
  bool mStateProcIn = false;
  bool mStateProcInit = false;
  bool mPointOutSuccess = false;
  bool mIsGameEndSave = false;
  s32 mCourtOpenTab = 0;
  s32 mCourtOpenList = 0;
  s32 mCuurtOpenIndex = 0;
  s32 mEvidenceID = 0;
  s32 mNewEvidenceID = 0;
  // Saving with the scenario's no-sound bit drops the kept characters too.
  mutable s32 mSavedChr[2] = {-1, -1};
  s32 mSavedChrPos[2] = {};
  s32 mButtonDecType = DEC_NONE;
  bool mIsDecided = false;
  bool mIsContinueSave = false;
  bool mIsTouchButton = false;
  bool mIsTukitukeIOS = false;
  bool mIsKokoroMovingIOS = false;
  f32 mLayoutOffsetY = 0.0f;
  bool mIsShiftDone21 = false;
  bool mIsShiftDone42 = false;
  f32 mBlinkTimer = 0.0f;
  KxColor mBlinkColor;
  f32 mWaitTimer = 0.0f;
  s32 mExamineTarget[2] = {};
  bool mIsExamineRequest = false;
  s32 mAnswer = 0;
  cUnitRef<uSubPanelPageClearGUI> mpPageClearGUI;
  cUnitRef<uSubPanelButtonGUI> mpButtonGUI;
  cUnitRef<uSubPanelChoiceGUI> mpChoiceGUI;
  cUnitRef<uSubPanelTopicGUI> mpTopicGUI;
  cUnitRef<uSubPanelDetecGUI> mpDetecGUI;
  cUnitRef<uSubPanelKokoroButtonGUI> mpKokoroButtonGUI;
  cUnitRef<uSubPanelKokoroTouchGUI> mpKokoroTouchGUI;
  cUnitRef<uInvestigationGUI> mpInvestigationGUI;
  cUnitRef<uIOSSubPanelDetecMoveGUI> mpDetecMoveGUI;
  cUnitRef<uPageNoGUI> mpPageNoGUI;
  // While set the panels take no input; kept in the block's first spare byte.
  u8 mLock = 0;
  // The backlog's arrows; not saved.
  u32 mArrowFlag = 0;
  // Calls from the scenario start and the layout change.
  u32 mBackLogButtonUpdates = 0;

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 0x9b3;
  enum : u32 {
    OFS_PAGE_CLEAR = 0x3c,
    OFS_BUTTON = 0x54,
    OFS_CHOICE = 0x398,
    OFS_DETEC = 0x408,
    OFS_TOPIC = 0x4c8,
    OFS_COURT_FILE = 0x5a8,
    OFS_KOKORO_TOUCH = 0x5b8,
    OFS_KOKORO_BUTTON = 0x5c4,
    OFS_INVESTIGATION = 0x5d0,
    OFS_LOCK = 0x998,
    OFS_SAVED_CHR = 0x9a0,
  };
  void saveState(cSaveBlock& out) const;
  // Every state number, the phase, the decided button and the panels'
  // fields in range, or the record is refused.
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

 private:
  void blink();
  // Moves the bar's instance down by the layout offset, once.
  void shiftInstance(u32 id, bool& done);
  void shiftAfterRestore();
  void request(s32 state);
  void resetPhase();
  bool isItemListed(s32 state, s32 item) const;
  void showItem(s32 item, bool kept);
  void hideItem(s32 item);
  void showCourtRecord();
  void hideCourtRecord();
  // The command buttons by kind: their process step and decision.
  s32 getProc(s32 kind);
  void setProc(s32 kind, s32 proc);
  void showButton(s32 kind);
  bool isKindDecided(s32 kind);
  // The court record's present button may decide once an item is chosen.
  void presentSync();
  bool isCourtRecordAtRest() const;
  // Item 5's rule that keeps the court-record and menu buttons away.
  bool isCourtButtonSuppressed() const;
  // The examine state's kept characters back on the stage.
  void restoreSavedChr();
  // The slot holding the kind, given the kind when it held another.
  cSubPanelButton* giveKind(s32 kind);
  // The detective menu's choice of part: a state, an event or a refusal.
  void decideDetecPart(s32 part);
  void playSe(s32 no) const;
  // The command buttons of the kinds greyed out and refusing decisions, or back.
  void setDisabled(std::initializer_list<s32> kinds, bool on);
  template <class T>
  T* createPanel(cUnitRef<T>& ref, u32 line, bool owned);

  // A restore came before the first pass: the restored state stands.
  bool mIsRestored = false;
  // The restore's shifts wait for the bar's layout.
  bool mIsShiftPending = false;
};
