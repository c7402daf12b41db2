#pragma once
// The emotion scope: the witness's emotions examined page by page.
// Not yet: its pages' items, its main GUI and the answer input's touches;
// here a page turn takes a fixed time, the reset holds it busy as long, the
// input routine runs until an answer is given, a guide routine for
// GUIDE_FRAMES, and the save block carries its mode and kind.
#include "engine/framework/cUnitRef.h"
#include "game/framework/uAppUnit.h"
#include "game/framework/cSaveBlock.h"
#include "game/special/cKokoroScopePageMgr.h"

class cKokoroScopePiece;
class uKokoroScopeImageGUI;
class uKokoroScopeMainGUI;

class uKokoroScope : public uAppUnit {
  KX_DECLARE_DTI(uKokoroScope)
 public:
  static constexpr f32 TURN_FRAMES = 3.0f;

  uKokoroScope() = default;

  void move() override;
  // The page's items and a fresh input.
  void setPage(s32 page) {
    mPage = page;
    mResult = 0;
  }
  void requestNextPage() { turn(mPage + 1); }
  void requestPrevPage(s32) { turn(mPage > 0 ? mPage - 1 : 0); }
  bool isPageTurning() const { return mTurnTime > 0.0f; }
  // The answer input runs and has no answer yet.
  bool isWaitInput() const { return mRoutine == &uKokoroScope::routineInput && !mAnswered; }
  s32 getPageNum() const { return mPageNum; }
  // Back to its first page, busy while it gets there.
  void reset();
  bool isBusy() const { return mBusy != 0 || mResetTime > 0.0f; }
  // Whether the message window must close while a page turns.
  bool isCloseMsgWnd() const { return mCloseMsgWnd; }

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 528;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);
  // The restore test after a load: true while the unit is still restoring.
  bool isRestoring(const cSaveBlockView& in) const;
  static constexpr s32 KIND_NUM = 5;
  static constexpr f32 GUIDE_FRAMES = 10.0f;
  static constexpr s32 GUIDE_STEP_NUM = 8;
  static constexpr s32 RESULT_NUM = 3;
  // The archive of a scope kind; "" for kind 0 and for a kind past the table.
  static const char* getArchivePath(s32 kind);

  // The scope number 1-4, its pages and its phase (0 emotions, 1 pointing),
  // which the main GUI reads.
  u32 mScope = 0;
  cKokoroScopePageMgr mPageMgr;
  u32 mPhase = 0;
  // The piece under the pointing cursor (not owned), which pulses.
  cKokoroScopePiece* mpSelectPiece = nullptr;
  // The main GUI and the picture GUI the scope drives.
  cUnitRef<uKokoroScopeMainGUI> mpMainGUI;
  cUnitRef<uKokoroScopeImageGUI> mpImageGUI;

  // The current statement's answer emotion; -1 without pages.
  s32 getAnswerEmotion() const;
  // Whether the emotion buttons may decide now.
  bool isInputAccepted() const { return isWaitInput(); }
  // The main GUI's gauges, for the emotion buttons.
  void hoverEmotion(u32 index);
  void decideEmotion(u32 index);
  void refreshEmotions();
  bool isMainGUIBusy() const;

  u8 mMode = 0;  // picks the sub-panel state of the scope
  s32 mKind = 0;
  u8 mBusy = 0;
  s32 mPage = 0;
  // Pages of the testimony under the scope; its pages' items set it.
  s32 mPageNum = 1;
  f32 mTurnTime = 0.0f;
  f32 mResetTime = 0.0f;
  u32 mResetCount = 0;
  bool mCloseMsgWnd = false;
  // Whether menus and panel buttons may act while it runs; its own
  // routines will decide.
  bool isOperable() const { return mOperable; }
  bool mOperable = false;

  // The mode's music: the stream of BGM row `row`, its switch on.
  void setBgm(s32 row);
  // The answer input; the resume variant when the mode or the resume byte is set.
  void startInput();
  // The player's answer to the input (1-3 the three results, any other none).
  void answer(s32 result);
  void setResultLabels(s32 a, s32 b, s32 c) {
    mResultLabel[0] = a;
    mResultLabel[1] = b;
    mResultLabel[2] = c;
  }
  // The label of the answer 1-3, else -1.
  s32 getResultLabel() const { return mResult >= 1 && mResult <= RESULT_NUM ? mResultLabel[mResult - 1] : -1; }
  // 1 and 7 start the guide routines, 2-6 set the looks of the main GUI's
  // four parts, 0 and 8 or more nothing.
  void setGuide(s32 step);
  bool isIdle() const { return mRoutine == nullptr; }

  using Routine = void (uKokoroScope::*)();
  Routine mRoutine = nullptr;
  u8 mResume = 0;  // kept beside the mode byte
  s32 mBgmNo = -1;
  bool mBgmSwitch = false;
  s32 mResultLabel[RESULT_NUM] = {-1, -1, -1};
  s32 mResult = 0;
  bool mAnswered = false;
  s32 mInputVariant = 0;
  s32 mGuideStep = 0;
  s32 mGuideLook = 0;
  f32 mGuideTime = 0.0f;

 private:
  void routineInput();
  void routineGuide();
  void turn(s32 page) {
    mPage = page;
    mTurnTime = TURN_FRAMES;
  }
};
