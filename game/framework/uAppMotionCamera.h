#pragma once
// The camera of every 3D scene: it plays the cuts of the scene layout's camera
// list and eases on top of them to the presets of the camera tables (zoom
// shots, look-at points, shots placed relative to a character) and back, takes
// per-cut near and far planes or sweeps them over a cut, turns the view by a
// yaw and pitch within the cut's limits, pauses, and shakes with the screen
// quake by an amount that grows with the viewing distance.
#include "engine/core/KxMath.h"
#include "engine/model/uMotionCamera.h"
#include "game/framework/cAppParamCamera.h"

// One eased move from a start to an end value over a duration in frames.
template <class T>
struct cAppInterpolation {
  static constexpr f32 EPSILON = 1.1920929e-7f;  // 2^-23

  s32 kind = 0;  // 0 linear, 1 ease in, 2 ease out, 3 ease in and out; others linear
  T start{};
  T end{};
  f32 time = 0.0f;
  f32 duration = 0.0f;

  bool hasValue() const { return duration > EPSILON; }
  bool isRunning() const { return hasValue() && time < duration; }
  void cancel() { time = duration = 0.0f; }
  T value() const { return start + (end - start) * ease(kind, time / duration); }
  // The share of the way at u = time / duration.
  static f32 ease(s32 kind, f32 u);
};

class uAppMotionCamera : public uMotionCamera {
  KX_DECLARE_DTI(uAppMotionCamera)
 public:
  // The character joint number a shot is placed on.
  static constexpr s32 REFERENCE_JOINT = 4;
  // The bytes of the layout's camera save record that the interpolations use.
  static constexpr u32 RECORD_BYTES = 184;
  struct RecordField {
    static constexpr u32 FOV_KIND = 20, FOV_START = 24, FOV_END = 28, FOV_TIME = 32, FOV_DURATION = 36;
    static constexpr u32 TARGET_KIND = 48, TARGET_START = 64, TARGET_END = 80, TARGET_TIME = 96,
                         TARGET_DURATION = 100;
    static constexpr u32 EYE_KIND = 112, EYE_START = 128, EYE_END = 144, EYE_TIME = 160, EYE_DURATION = 164;
    static constexpr u32 UPDATE_INTERPOLATOR = 180;
  };

  // Loads the four tables: ZOOM, TARGET, ZOOM_OFFS, LOOK_UP.
  uAppMotionCamera();
  // Releases them in reverse.
  ~uAppMotionCamera() override;

  void registerProperties(KxPropertyList* list) override;
  void move() override;
  KxMatrix getViewMatrix() const override;

  // ---- table shots; a negative duration keeps the running time and duration
  // A row the table lacks (or a table that did not load) does nothing.
  void setZoom(u32 row, s32 kind, f32 duration);
  void setTarget(u32 row, s32 kind, f32 duration);
  void resetTarget(s32 kind, f32 duration);
  void resetZoom(s32 kind, f32 duration);
  void resetZoomAll(s32 kind, f32 duration);
  void setZoomOffset(s32 characterId, u32 row, bool immediate);
  void setZoomOffsetCharacter(s32 characterId, u32 row, s32 kind, f32 duration);
  void setLookUp(s32 characterId, u32 row);

  // ---- moves
  void moveTargetTo(const KxVector3& point, s32 kind, f32 duration);
  void moveEyeTo(const KxVector3& point, s32 kind, f32 duration);
  void moveFovTo(f32 fov, s32 kind, f32 duration);
  // The look-at point and eye of the cut about to play: the new cut's curves
  // at mFrame when mCut names a cut not yet loaded.
  KxVector3 getBaseTarget() const;
  KxVector3 getBaseEye() const;
  bool isInterpolating() const;
  void resetView();
  // The world position of the character's reference joint; false without a
  // scene, the character or the joint.
  static bool getCharacterPoint(s32 characterId, KxVector3* point);

  // ---- planes
  void setFarRange(f32 from, f32 to);
  void setNearRange(f32 from, f32 to);

  // ---- turning
  void setRotateTarget(f32 yaw, f32 pitch, f32 duration);
  void resetRotate(f32 duration) { setRotateTarget(0.0f, 0.0f, duration); }
  bool isRotating() const { return !(mRotateDelta == KxVector2()); }
  f32 getCutYawLeft() const;
  f32 getCutYawRight() const;
  f32 getCutPitchUp() const;
  f32 getCutPitchDown() const;
  f32 getCutRate0() const;
  f32 getCutRate1() const;
  f32 getCutRate2() const;
  f32 getCutRate3() const;

  // ---- other
  void setPause(bool pause);
  // `record` holds at least RECORD_BYTES bytes.
  void storeInterpolation(u8* record) const;
  void restoreInterpolation(const u8* record);
  // The quake scale at a viewing distance; equal distances give the near scale.
  f32 getQuakeScale(f32 distance) const;
  // The current cut's ornament fade ranges as fractions of its length: range
  // A from its first fade word, range B from its second; a start of 0 and an
  // end of 0.9 without a list or cut (and for an end half of 0).
  f32 getCutFadeStartA() const;
  f32 getCutFadeEndA() const;
  f32 getCutFadeStartB() const;
  f32 getCutFadeEndB() const;
  // The speed the cut plays at: the alternative one while its switch is on.
  f32 getPlaySpeed() const { return mAltSpeedSwitch ? mAltSpeed : mSpeed; }

  // The scene re-places the player's character in this special mode.
  static constexpr s32 SPECIAL_MODE_PLAYER = 7;
  s32 mSpecialMode = 0;
  u32 mSecondCut = 0;  // the cut before the last change, while system flag 46 is on
  bool mTargetFrameMode = false;
  f32 mTargetFrame = 0.0f;
  bool mAltSpeedSwitch = false;
  f32 mAltSpeed = 0.0f;

  bool mPaused = false;
  bool mUpdateDepthFlag = true;
  bool mUpdateNearFlag = true;
  bool mUpdateFarFlag = true;
  f32 mUpdateDepthOffset = 0.0f;
  // Kept for the scene control's timeline tracks.
  bool mOtherCameraUpdate = false;
  f32 mOtherCameraDepthOffset = 0.0f;
  f32 mSavedSpeed = 0.0f;
  f32 mDefaultNear = 35.0f;
  f32 mDefaultFar = 40000.0f;
  s32 mLayoutCut = 0;
  KxVector2 mRotate;  // yaw, pitch in degrees
  f32 mQuakeNearDist = 500.0f;
  f32 mQuakeFarDist = 1500.0f;
  f32 mQuakeNearScale = 1.0f;
  f32 mQuakeFarScale = 10.0f;
  KxVector2 mRotateDelta;
  KxVector2 mRotateTarget;
  f32 mLowerToResetX = 1.0f;
  f32 mLowerToResetY = 1.0f;
  KxVector3 mBaseEye;
  KxVector3 mBaseTarget;
  f32 mBaseFov = 0.0f;
  bool mUpdateInterpolator = true;
  bool mKeepInterpolation = false;
  cAppInterpolation<f32> mFovInterp;
  cAppInterpolation<KxVector3> mTargetInterp;
  cAppInterpolation<KxVector3> mEyeInterp;
  KxVector2 mFarRange;  // from, to
  KxVector2 mNearRange;
  cAppParamHolder<APP_PARAM_CAMERA_ZOOM> mZoomTable;
  cAppParamHolder<APP_PARAM_CAMERA_ZOOM_OFFS> mZoomOffsTable;
  cAppParamHolder<APP_PARAM_CAMERA_TARGET> mTargetTable;
  cAppParamHolder<APP_PARAM_CAMERA_LOOK_UP> mLookUpTable;

 private:
  // mCut names a cut whose curves the motion camera has not loaded yet.
  bool isCutPending() const;
  // A request made while the new cut is pending survives its first change.
  void keepIfPending();
  void cancelInterpolations();
  void sweepPlane(KxVector2* range, f32* defaultPlane, f32* plane, bool* updateFlag);
  void finishSweep(KxVector2* range, f32* defaultPlane, f32* plane, bool* updateFlag);
  void stepRotate();
  void clampRotate(KxVector2* rotate) const;
  uMotionCamera* getLinkedCamera() const;
  template <class T>
  void request(cAppInterpolation<T>* interp, s32 kind, const T& start, const T& end, f32 duration);
};
