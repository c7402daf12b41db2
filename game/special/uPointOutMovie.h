#pragma once
// The point-out movie: the player watches a movie of one or two camera
// channels, pauses, steps and switches it, and points the cursor at one spot
// of the picture; the spot and the movie frame are looked up in the
// channel's hit data. The script registers the hit ids that count as right
// and branches on the last result. One point-out ends a play.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppUnit.h"
#include "game/special/cPointOutMovieParam.h"

class rMovieHitData;
class uCaptionGUI;
class uMasterFader;
class uMoviePointOut;
class uPointOutMovieCursorGUI;
class uPointOutMovieGUI;
class uSubPanelCtrlGUI;
class uSubPanelMovieCtrlGUI;

class uPointOutMovie : public uAppUnit {
  KX_DECLARE_DTI(uPointOutMovie)
 public:
  static constexpr u32 ANSWER_NUM = 4;
  static constexpr u32 CHANNEL_NUM = 2;
  static constexpr s32 KIND_NUM = 2;
  static constexpr s32 SUB_PANEL_STATE = 52;   // the controller's point-out play state
  static constexpr s32 COURT_RECORD_STATE = 5;
  static constexpr s32 CAPTION_ROW[KIND_NUM] = {51, 52};
  static constexpr f32 FADE_IN_FRAMES = 8.0f, FADE_OUT_FRAMES = 20.0f;
  static constexpr f32 RESTART_FRAMES = 30.0f;
  static constexpr f32 GLIDE_SNAP = 3.0f;
  static constexpr s32 SKIP_MS = 2000, SKIP_PAUSED_MS = 200;
  static constexpr s32 PROBE_MS = 1000000;
  static constexpr s32 SE_KIND = 0, SE_CONTROL = 1;
  static constexpr s32 SHOUT_KIND = 3, SHOUT_SE_NO = 2;
  static constexpr u32 HIT_NAME_MAX = 53;
  static constexpr u32 HIT_REQUEST_FLAGS = 2;
  static constexpr f32 PICTURE_W = 400.0f, PICTURE_H = 240.0f;

  uPointOutMovie() = default;
  ~uPointOutMovie() override;

  void setup() override;  // slot 6
  void move() override { mRoutine.run(this); }  // slot 9
  void kill() override;   // slot 16

  // Creates the unit through the unit hub and gives it the kind; a kind of
  // 2 or more is a program error.
  static void startPointOutMovie(s32 kind);
  // Deletes the unit and clears the mode bit.
  static void endPointOutMovie();

  // A play from its start; mFinished cleared until it has ended.
  void execute();
  // Into the first empty slot; nothing with all four filled.
  void registerAnswer(s32 id);
  // Empties the answers; the last result stays.
  void clearAnswer();
  // One of the filled answers (the scan stops at the first empty slot);
  // never for -1.
  bool isCorrect(s32 id) const;

  bool isOperable() const;
  // A routine runs other than the play and the court record.
  bool isBusy() const;
  bool isDecideEnable() const;
  bool isPlayWait() const { return mRoutine.get() == &uPointOutMovie::movePlay; }
  bool isCursorMove() const { return mRoutine.get() == &uPointOutMovie::moveCursor; }
  // Idle or in the two pointing routines with the control panel at rest
  // (the hub's busy test is its negation).
  bool isWaitPointing() const;
  bool isExecute() const { return mRoutine.isExecute(); }
  bool isSetupDone() const { return mSetupDone; }

  // The sub-panel controller's point-out state asks the control panel.
  bool isPanelOperate() const;
  void panelOperate();
  void resetPanelOperate();

  // The movie count of the kind's row; values outside 1-2 count as 1.
  u32 getMovieNum() const;

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 32;
  void saveState(cSaveBlock& out) const;
  // The size and a kind of 0 or 1.
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);
  // A restored unit needs no further frames.
  bool isRestoring(const cSaveBlockView&) const { return false; }

  uMoviePointOut* getPlayer() const;
  uPointOutMovieGUI* getGUI() const;
  uSubPanelMovieCtrlGUI* getPanel() const;
  uPointOutMovieCursorGUI* getCursor() const;
  uCaptionGUI* getCaption() const;
  rMovieHitData* getHitData(u32 channel) const { return channel < CHANNEL_NUM ? mpHitData[channel] : nullptr; }

  bool mShowGauge = false;
  bool mControlEnable = false;
  s32 mSpiritKind = KIND_NUM;
  s32 mHitID = -1;
  s32 mAnswer[ANSWER_NUM] = {-1, -1, -1, -1};
  u32 mChannel = 0;
  f32 mTimer = 0.0f;
  bool mPause = false;
  bool mSetupDone = false;
  bool mFinished = false;
  bool mGlide = false;
  KxVector2 mGlideTarget;
  KxVector2 mGlidePos;

 private:
  friend class cRoutineCtrl<uPointOutMovie>;
  using Routine = void (uPointOutMovie::*)();
  void setRoutine(Routine routine, u32 delay) {
    mRoutine.set(this, routine, delay);
    mRno = 0;
  }
  void moveStart();
  void moveLoadHitData();
  void moveWaitStart();
  void movePlay();
  void moveCursor();
  void moveJudge();
  void moveCourtRecord();
  void moveSwitchChannel();
  void moveReleaseWait();
  void moveRewind();
  void moveFastForward();
  void moveRestartWait();
  void moveFinish();
  void startMovieEnd();

  static uSubPanelCtrlGUI* controller();
  void setStateIcon(s32 frame) const;
  void releaseControl() const;
  void setButtonsEnabled(bool on) const;
  // The picture rectangle in viewport pixels, edge by edge.
  void clampToPicture(KxVector2& p) const;
  void releaseHitData();

  cRoutineCtrl<uPointOutMovie> mRoutine;
  cPointOutMovieParam mParam;
  cUnitRef<uMoviePointOut> mpPlayer;
  cUnitRef<uPointOutMovieGUI> mpGUI;
  cUnitRef<uSubPanelMovieCtrlGUI> mpPanel;
  cUnitRef<uPointOutMovieCursorGUI> mpCursor;
  cUnitRef<uMasterFader> mpMasterFader;
  cUnitRef<uCaptionGUI> mpCaption;
  rMovieHitData* mpHitData[CHANNEL_NUM] = {nullptr, nullptr};
};
