#pragma once
// The emotion scope: a testimony shown statement by statement, one page
// each, with four emotion gauges. The player presses an emotion (or, in a
// pointing testimony, points at a piece of the statement's picture); the
// choice is judged against the statement's answer and the script jumps by
// the result. The unit owns its background, main GUI and image GUI and
// drives the emotion buttons and the touch pad through sub-panel states.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppUnit.h"
#include "game/special/cKokoroScopePageMgr.h"

class cKokoroScopePiece;
class rGUIMessage;
class uKokoroScopeBG;
class uKokoroScopeImageGUI;
class uKokoroScopeMainGUI;
class uMasterFader;

class uKokoroScope : public uAppUnit {
  KX_DECLARE_DTI(uKokoroScope)
 public:
  static constexpr u32 RESULT_NUM = 3;
  enum Result : u32 { RESULT_NONE = 0, RESULT_SUCCESS, RESULT_FAILURE, RESULT_ALTERNATIVE };
  enum Phase : u32 { PHASE_EMOTIONS = 0, PHASE_POINTING = 1 };
  enum Turn : u32 { TURN_NONE = 0, TURN_NEXT, TURN_PREV };
  static constexpr u32 MODE_NUM = 8;
  // The routine table, saved by index.
  enum Slot : s32 { SLOT_NONE = 0, SLOT_SYNC_STOP, SLOT_OPEN, SLOT_RESUME, SLOT_HALT, SLOT_INPUT_WAIT, SLOT_CLOSE,
                    SLOT_CLOSE_NOW, SLOT_PAGE_TURN, SLOT_INSERT, SLOT_PAGE_SHOW, SLOT_POINTING, SLOT_UNUSED,
                    SLOT_RESULT, SLOT_MODE1, SLOT_NUM };
  // Sub-panel states the scope asks for.
  enum : s32 { PANEL_PLAIN = 1, PANEL_EMOTIONS = 34, PANEL_POINTING = 39, PANEL_PAGE = 44 };
  // System story flags it sets and tests.
  enum : u32 { SYS_FLAG_SCOPE = 1, SYS_FLAG_KEEP_SOUND = 18, SYS_FLAG_MODE1_A = 39, SYS_FLAG_MODE1_B = 47 };
  // The sub-panel controller's input word.
  enum : u32 { INPUT_DECIDE = 1u << 26, INPUT_UP = 1u << 27, INPUT_DOWN = 1u << 28, INPUT_LEFT = 1u << 29,
               INPUT_RIGHT = 1u << 30, INPUT_DRAG = 1u << 31 };
  static constexpr s32 SHOUT_KIND = 4, SHOUT_SE_NO = 3;
  static constexpr s32 SHOUT_SE_KIND[3] = {32, 33, 35};
  static constexpr s32 BACKLOG_SCRIPT_TYPE = 13, BACKLOG_SCRIPT_INDEX = 21;
  static constexpr u32 BACKLOG_MSG_NUM = 32;
  static constexpr const char* NAME_MESSAGE_PATH = "msg\\kokoro_name_jpn";
  static constexpr const char* SYSTEM_MESSAGE_PATH = "msg\\kokoro_system_jpn";

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 528;
  static constexpr u32 SAVE_STEP = 0, SAVE_SCOPE = 4, SAVE_TESTIMONY = 8, SAVE_PAGES = 16, SAVE_FLAGS = 320,
                       SAVE_SLOT = 328, SAVE_PHASE = 332, SAVE_TURN = 336, SAVE_PREV_FLAG = 340, SAVE_RESULT = 344,
                       SAVE_LABELS = 348, SAVE_BG = 360, SAVE_MAIN_GUI = 376, SAVE_IMAGE_GUI = 520;
  static_assert(SAVE_PAGES + cKokoroScopePageMgr::SAVE_SIZE <= SAVE_FLAGS);

  // Judging, as the routines do it; a null statement is a missing one.
  static u32 judgeEmotion(const nKokoroScopeTable::KOKORO_STATEMENT* statement, s32 emotion);
  static u32 judgePiece(const nKokoroScopeTable::KOKORO_STATEMENT* statement, const cKokoroScopePiece* piece);
  // The cursor move of one frame from the controller's input word, the
  // touch pad's drag and the viewport; no drag move while the viewport has
  // no extent.
  static KxVector2 getCursorMove(u32 input, const KxVector2& drag, f32 viewWidth, f32 viewHeight, f32 delta);

  uKokoroScope() = default;
  ~uKokoroScope() override;

  void setup() override;
  void moveSecond() override;  // slot 11
  void kill() override;

  // ---- the script's operations ----
  // A scope outside 1-4 loads nothing and leaves the unit without pages.
  void setScope(s32 scope);
  void setTestimony(s32 index);
  void start();
  void startReview(u32 page);
  void halt();
  void closeNow();
  void setBgmStream(s32 row);
  void setBgm(s32 row) { setBgmStream(row); }
  void setResultLabels(s32 success, s32 failure, s32 alternative);
  s32 getResultLabel() const;
  void setMode(u32 mode);
  void requestNextPage();
  void requestPrevPage(s32 flag);

  // ---- tests ----
  bool isNextPageInsert() const;
  bool isWaitInput() const { return getSlot() == SLOT_INPUT_WAIT; }
  bool isInputAccepted() const { return isWaitInput(); }
  bool isOperable() const;
  bool isIdle() const { return !mRoutine.isExecute(); }
  // A turn, insert or page show runs: the page the player asked for is not up yet.
  bool isPageTurning() const;
  s32 getAnswerEmotion() const;
  u32 getPageCount() const { return mPageMgr.getCount(); }
  u32 getPageNum() const { return getPageCount(); }
  s32 getSlot() const;
  // The routine of a table slot, as a restore takes it; a slot outside the
  // table clears the routine.
  void setRoutine(s32 slot, u32 delay = 0);
  // The statement of the current page; null without pages.
  const nKokoroScopeTable::KOKORO_STATEMENT* getStatement() const;
  const nKokoroScopeTable::KOKORO_TESTIMONY* getTestimony() const;
  const char* getStatementText(s32 msgNo) const;

  // ---- the gauges, for the emotion buttons ----
  void hoverEmotion(u32 index);
  void decideEmotion(u32 index);
  void refreshEmotions();
  bool isMainGUIBusy() const;

  // ---- save ----
  void save(cSaveBlock& out) const;
  // A block that fails the check changes nothing and answers false.
  static bool checkState(const cSaveBlockView& in);
  bool load(const cSaveBlockView& in);
  // Once a frame after a load: true while still restoring.
  bool restoreStep(const cSaveBlockView& in);
  static const char* getArchivePath(s32 scope);

  u32 mScope = 0;
  u32 mTestimony = 0;
  cKokoroScopePageMgr mPageMgr;
  bool mStarted = false;
  bool mShown = false;
  bool mReview = false;
  bool mForwardOnly = false;
  bool mQuickOpen = false;
  u32 mMode = 0;
  u32 mPhase = PHASE_EMOTIONS;
  u32 mPageTurn = TURN_NONE;
  bool mPrevFlag = false;
  u32 mResult = RESULT_NONE;
  s32 mResultLabel[RESULT_NUM] = {-1, -1, -1};
  cUnitRef<uKokoroScopeBG> mpBG;
  bool mBgmPending = false;
  s32 mBgmStream = -1;
  bool mCancel = false;
  // The touch pad's decide button may show; the scope's own routines own it.
  u8 mTouchEnable = 1;
  cKokoroScopePiece* mpSelectPiece = nullptr;  // not owned
  f32 mWaitTimer = 0.0f;
  u32 mRestoreStep = 0;
  bool mRestoreGUIDone = false;
  bool mRestoreImageDone = false;
  rGUIMessage* mpMsgStatement = nullptr;
  rGUIMessage* mpMsgName = nullptr;
  rGUIMessage* mpMsgSystem = nullptr;
  cUnitRef<uMasterFader> mpFader;
  cUnitRef<uKokoroScopeMainGUI> mpMainGUI;
  cUnitRef<uKokoroScopeImageGUI> mpImageGUI;
  u32 mRno = 0;
  // Set by the first pass: a restore waits for the units that setup makes.
  bool mSetupDone = false;

 private:
  friend class cRoutineCtrl<uKokoroScope>;
  using Routine = cRoutineCtrl<uKokoroScope>::Routine;
  static const Routine kRoutines[SLOT_NUM];
  void setMode7Routine();
  void releaseMessages();
  const char* getSystemText(s32 msgNo) const;
  bool isFaderBusy() const;
  void fadeInIfCovered();
  void startPendingBgm();
  void show();
  void hideAll();
  void hideUnits();
  bool isSingleInsert() const;
  void writeBacklog();
  bool isUnvisitedInsert(u32 page) const;
  void judgeSelection();
  void judgeSelectedPiece();

  void moveSyncStop() {}
  void moveOpen();
  void moveResume();
  void moveHalt();
  void moveInputWait();
  void moveClose();
  void moveCloseNow();
  void movePageTurn();
  void moveInsert();
  void movePageShow();
  void movePointing();
  void moveUnused() {}
  void moveResult();
  void moveMode1();
  void moveMode7();

  cRoutineCtrl<uKokoroScope> mRoutine;
};
