#pragma once
// The objection combo: the thinking route played from three timelines, the
// level shown on the route's models, the cards of the player's choice and
// the closing objection. The controller owns the timelines and the main GUI
// for one combo and updates the route timeline itself.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uScheduler.h"
#include "engine/model/uModel.h"
#include "game/court/uObjectionComboMainGUI.h"
#include "game/framework/cSaveBlock.h"
#include "game/framework/uAppGUI.h"
#include "game/framework/uAppUnit.h"

class uAppMotionCamera;
class uSubPanelChoiceGUI;

class uObjectionComboController : public uAppUnit {
  KX_DECLARE_DTI(uObjectionComboController)
 public:
  static constexpr s32 SE_KIND = 12;
  static constexpr s32 LEVEL_MAX = 5;
  static constexpr u32 SAVE_SIZE = 28;
  static constexpr u32 SYS_FLAG_COMBO = 10;
  static constexpr s32 ROUTE_MUSIC = 209;
  static constexpr const char* ARCHIVE = "archive\\kangaeroot";
  static constexpr const char* ROUTE_TIMELINE = "kangaeroot\\kangaeroot01";
  static constexpr const char* STAGE_TIMELINE = "kangaeroot\\effect\\ef_kangaeroot";
  static constexpr const char* ROTATE_TIMELINE = "kangaeroot\\effect\\ef_kangaeroot01";
  // Swipes and choice turns asked of the rotation timeline.
  enum : s32 { ROTATE_TURN_FORWARD = 210, ROTATE_TURN_BACK = 220, ROTATE_JUDGE = 300 };
  enum Rotation : s32 { ROTATION_NONE = 0, ROTATION_CW = 1, ROTATION_CCW = 2 };

  uObjectionComboController() = default;
  ~uObjectionComboController() override;
  void move() override;
  void moveThird() override {}
  void kill() override;

  void reset();
  void start(bool restoring);
  void open();
  // The cards of answer `id` come after mCardWait frames.
  void setAnswer(s32 id);
  void raise();
  void playRotateByCount();
  void rest(bool withStageSe);
  void objection(bool atFinale);
  // Target and shown level at once, kept to 0-5.
  void setLevel(s32 n);
  void end();
  void selectByCard(s32 card);
  bool isBusy() const;
  // The cards are still to come or the GUI's sequence plays: the choice
  // panel holds its answers back meanwhile.
  bool isCardWait() const;
  bool isShowingValue() const;
  void setRouteLevel(s32 n);
  void requestRotate(s32 x);

  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);

  // The rotation of a swipe from quadrant `area` (1-4) by dx, dy; none for
  // a swipe shorter than `threshold`.
  static Rotation judgeSwipe(s32 area, s32 dx, s32 dy, f32 threshold);
  // The quadrant of a point around a centre; the boundaries count as right and lower.
  static s32 quadrantOf(s32 x, s32 y, f32 cx, f32 cy);
  // The rotation request for a turn from `from` to `to` among n choices.
  static s32 turnRequest(s32 from, s32 to, s32 n);
  // The end mark of a rotation request; the request itself when it has none.
  static f32 rotateEndMark(s32 x);
  // The frame at which request x is taken as already standing: the end
  // mark, but the turns' own starts for 210 and 220.
  static f32 rotateStandMark(s32 x);

  uObjectionComboMainGUI* getMainGUI() const { return mpMainGUI.get(); }
  uScheduler* getRouteScheduler() const { return mpRouteSch.get(); }
  uScheduler* getStageScheduler() const { return mpStageSch.get(); }
  uScheduler* getRotateScheduler() const { return mpRotateSch.get(); }
  uModel* getRouteModel(u32 i) const { return i < 3 ? mRouteModel[i].get() : nullptr; }
  bool isRoutine() const { return mRoutine != nullptr; }

  s32 mLevel = 0;
  s32 mLevelNow = 0;
  f32 mLevelTimer = 0.0f;
  f32 mLevelInterval = 10.0f;
  u8 mIsHold = 0;
  u8 mIsRestore = 0;
  u8 mIsCorrect = 0;
  s32 mShowValue = -1;
  f32 mShowValueFrame = 546.0f;
  u32 mStage = 0;
  f32 mRestoreFrame = 0.0f;
  u8 mIsRest = 0;
  f32 mRotateRequest = 0.0f;
  KxVector3 mSavedPos;
  s32 mAnswer = 0;
  u8 mIsAnswerEffect = 0;
  f32 mCardWait = 35.0f;
  f32 mCardTimer = 0.0f;
  u8 mIsTouch = 0;
  s32 mTouchStart[2] = {0, 0};
  s32 mTouchEnd[2] = {0, 0};
  s32 mTouchArea = 0;
  f32 mSeFrame = 3.0f;
  f32 mSeFrame0 = 7.0f;
  f32 mStageSeFrame = 3.0f;
  u8 mIsSePlayed = 1;
  s32 mStageSe = -1;

 private:
  using Routine = void (uObjectionComboController::*)();
  void setRoutine(Routine r) {
    mRoutine = r;
    mRno = 0;
  }
  void routineIntro();
  void routineOpening();
  void routineStageIntro();
  void routineStageIn();
  void routineCardWait();
  void routineAnswer();
  void routineAdvance();
  void routineRaiseEnd();
  void routineRestWait();
  void routineRestPlay();
  void routineObjectionRun();
  void routineObjectionWait();
  void routineEnding();
  void routinePhase2Restore();

  // One step of the route towards `mark`; true once the step would reach it.
  bool advanceRoute(f32 mark);
  void trackSwipe();
  void decide(uSubPanelChoiceGUI* choice);
  void finishRotateRequest();
  uScheduler* makeTimeline(const char* path, u32 line, bool inLine);
  void hideStageEffect();
  void killUnits();
  void releaseRoute();
  uAppMotionCamera* camera() const;
  f32 stageBase() const { return f32(mStage) * 100.0f; }

  Routine mRoutine = nullptr;
  s32 mPrevChoiceIndex = 0;
  u8 mIsStageHidden = 0;
  u8 mIsFlashDone = 0;
  u8 mPhase = 0;  // the phase of a restore: 2 or 3
  // The route timeline is in no move line, so no one but this controller
  // deletes it; the weak reference tells whether someone killed it.
  uScheduler* mpRouteOwned = nullptr;
  cUnitRef<uScheduler> mpRouteSch;
  cUnitRef<uScheduler> mpStageSch;
  cUnitRef<uScheduler> mpRotateSch;
  cUnitRef<uObjectionComboMainGUI> mpMainGUI;
  cUnitRef<uModel> mRouteModel[3];
};
