#pragma once
// The puzzle box's treasure box: a skeletal model whose four dials turn on
// joint offset constraints, by whole notches or by a drag that snaps back to
// a notch. A dial position is 15 degrees; notches are the even positions.
// uPuzzleBoxCamera: the motion camera that films it, nothing of its own.
#include <array>

#include "engine/constraint/uCnsJointOffsetExt.h"
#include "engine/framework/cUnitRef.h"
#include "engine/model/uModel.h"
#include "game/framework/cRoutineCtrl.h"
#include "game/framework/uMotionCameraExt.h"

class uPuzzleBoxModel : public uModel {
  KX_DECLARE_DTI(uPuzzleBoxModel)
 public:
  static constexpr u32 DIAL_NUM = 4;
  static constexpr s32 POSITION_NUM = 24;
  static constexpr f32 POSITION_DEGREES = 360.0f / POSITION_NUM;
  static constexpr std::array<s32, DIAL_NUM> ANSWER = {8, 4, 18, 12};
  static constexpr std::array<u32, DIAL_NUM> DIAL_JOINTS = {1, 2, 3, 4};
  static constexpr s32 SE_KIND = 16;
  static constexpr s32 SE_NOTCH = 1;
  static constexpr u32 STORE_SIZE = DIAL_NUM * 4;

  uPuzzleBoxModel() = default;

  void setup() override;
  void move() override;
  void kill() override;

  // Positions as little-endian s32s, dial 0 first.
  void store(u8* record) const;
  void restore(const u8* record);

  bool isBusy() const { return mRoutine.get() != &uPuzzleBoxModel::routineIdle; }
  bool isCorrect() const;
  void turnForward(s32 dial, f32 t) { turn(dial, t, 2); }
  void turnBackward(s32 dial, f32 t) { turn(dial, t, -2); }
  void beginDrag(s32 dial);
  // False when the target already was that.
  bool setDragAngle(f32 offset);
  void endDrag();
  void tryOpen();
  void openLid();
  void setDrawView() { uModel::setDrawView(1); }

  s32 getDialPos(u32 dial) const { return dial < DIAL_NUM ? mDialPos[dial] : 0; }
  // The angle its constraint shows; 0 without one.
  f32 getDialAngle(u32 dial) const;
  uCnsJointOffsetExt* getDialCns(u32 dial) const { return dial < DIAL_NUM ? mpDialCns[dial].get() : nullptr; }

  std::array<s32, DIAL_NUM> mDialPos{};

 private:
  friend class cRoutineCtrl<uPuzzleBoxModel>;
  void turn(s32 dial, f32 t, s32 step);
  void setDialAngle(u32 dial, f32 degrees);
  void applyPositions();
  void clickIfNotch(s32 position);
  // Starts a motion of list 0 on layer 0 from frame 0; false when it is missing.
  bool playMotion(u32 no);
  bool isMotionEnded();

  void routineIdle() { applyPositions(); }
  void routineTurn();
  void routineDrag();
  void routineRelease();
  void routineTry();
  void routineTryNext();
  void routineOpen();

  cRoutineCtrl<uPuzzleBoxModel> mRoutine;
  f32 mTurnDuration = 4.0f;
  s32 mDial = 0;
  f32 mProgress = 0.0f;
  f32 mStartAngle = 0.0f;
  f32 mTargetAngle = 0.0f;
  f32 mCurrentAngle = 0.0f;
  bool mFirstFrame = true;
  bool mMotionMissing = false;
  std::array<cUnitRef<uCnsJointOffsetExt>, DIAL_NUM> mpDialCns;
};

class uPuzzleBoxCamera : public uMotionCameraExt {
  KX_DECLARE_DTI(uPuzzleBoxCamera)
 public:
  uPuzzleBoxCamera() = default;
};
