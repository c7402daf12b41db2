#pragma once
// The camera that plays one cut of a camera list: each move it evaluates the
// cut's eye, target, rotation and field-of-view curves at its frame, advances
// the frame by its speed and repeats or moves on to the next cut; offsets,
// tracking along its own axes, zoom and roll go on top in the view and the
// projection.
#include "engine/model/rCameraList.h"
#include "engine/model/uCamera.h"

class uMotionCamera : public uCamera {
  KX_DECLARE_DTI(uMotionCamera)
 public:
  uMotionCamera() = default;
  ~uMotionCamera() override;
  void registerProperties(KxPropertyList* list) override;
  void move() override;                                     // slot 9
  void translate(const KxVector3& offset) override;         // slot 15
  KxMatrix getViewMatrix() const override;                  // slot 19
  KxMatrix getProjectionMatrix() const override;            // slot 20

  static constexpr f32 FOV_MIN = 0.01f, FOV_MAX = 179.99f;

  // Takes a reference on the new list and forces the cursors to be rebound.
  void setCameraList(rCameraList* list);
  rCameraList* getCameraList() const { return mpCameraList; }
  // The record of the current cut; null without a list, without its image,
  // with mCut outside the list or on an empty slot.
  const rCameraList::Cut* getCut() const { return mpCameraList ? mpCameraList->getCut(mCut) : nullptr; }
  // The current cut's frame count; 0 wherever getCut() is null.
  f32 getCutFrameNum() const;
  // The cut whose curves the cursors were bound to; -1 before the first.
  s32 getBoundCut() const { return mBoundCut; }

  uCoord* getParent() const { return mpParent.get(); }
  void setParent(uCoord* parent) { mpParent = parent; }

  KxVector3 mOffsetPos;
  KxVector3 mTrackPos;     // eye offset along right, up, backward
  KxVector3 mTrackTarget;  // target offset along right, up, backward
  f32 mZoom = 0.0f;        // degrees added to the field of view
  f32 mRoll = 0.0f;        // degrees about the viewing axis
  u32 mCut = 0;
  f32 mFrame = 0.0f;
  f32 mSpeed = 1.0f;
  u32 mFovType = 0;  // 0 vertical, other horizontal
  bool mTrackLink = false;
  bool mRepeat = false;
  bool mCutRepeat = false;
  bool mShowPath = false;
  bool mShowLineOfSight = false;
  s32 mParentNo = -1;

 private:
  KxObject* getParentObject() const;
  void setParentObject(KxObject* unit);
  cResource* getCameraListProp() const { return mpCameraList; }
  void setCameraListProp(cResource* resource);
  void bind(const rCameraList::Cut* cut);

  rCameraList* mpCameraList = nullptr;
  // Weak: a parent deleted before the next move empties it.
  cUnitRef<uCoord> mpParent;
  // The cut the cursors are bound to, and the load of the list they point into.
  s32 mBoundCut = -1;
  u32 mBoundLoad = 0;
  nMotion::TrackCursor mEyeCursor, mTargetCursor, mRotationCursor;
  nMotion::CurveCursor mFovCursor;
};
