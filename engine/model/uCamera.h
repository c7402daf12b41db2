#pragma once
// Camera units: an eye, a target, an up vector and a perspective lens, from
// which a subclass makes the view and projection the camera system asks for
// each frame. uCamera itself is abstract; uFreeCamera hangs its eye and
// target on joints of other units and can be steered with a game pad.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnit.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uCoord.h"

class uCamera : public cUnit {
  KX_DECLARE_DTI(uCamera)
 public:
  void registerProperties(KxPropertyList* list) override;
  void move() override {}
  // The world position of the view's eye, for the readers of the frame.
  void moveThird() override;

  // Adds the offset to the eye and the target.
  virtual void translate(const KxVector3& offset);
  virtual KxVector3 getEyePosition() const { return mEyePosition; }
  // The point the view looks at, at the distance of the target.
  virtual KxVector3 getTargetPosition() const;
  // Row vectors, translation in the fourth row; the view looks along -Z.
  virtual KxMatrix getViewMatrix() const = 0;
  // Depth from 0 at the near plane to 1 at the far one.
  virtual KxMatrix getProjectionMatrix() const = 0;

  // The eye of a view matrix: -(row i of its rotation . its translation).
  static KxVector3 eyeOf(const KxMatrix& view);

  f32 mFarPlane = 4000000.0f;
  f32 mNearPlane = 16.0f;
  f32 mAspect = 1.0f;  // written every frame by the camera system
  f32 mFov = 40.0f;    // vertical, degrees
  KxVector3 mCameraPos{0, 200, -700};
  KxVector3 mCameraUp{0, 1, 0};
  KxVector3 mTargetPos{0, 200, 0};
  KxVector3 mEyePosition{0, 200, -700};
};

class uFreeCamera : public uCamera {
  KX_DECLARE_DTI(uFreeCamera)
 public:
  uFreeCamera();
  void registerProperties(KxPropertyList* list) override;
  // Forgets a dead parent or target, then the pad control.
  void move() override;
  void translate(const KxVector3& offset) override;
  KxVector3 getTargetPosition() const override;
  KxMatrix getViewMatrix() const override;
  KxMatrix getProjectionMatrix() const override;

  // The lens limits a free camera is held to, as the motion camera's.
  static constexpr f32 FOV_MIN = 0.01f, FOV_MAX = 179.99f;
  static constexpr s32 STICK_UNIT = 8191;

  uCoord* getParent() const { return mpParent.get(); }
  void setParent(uCoord* parent) { mpParent = parent; }
  uCoord* getTarget() const { return mpTarget.get(); }
  void setTarget(uCoord* target) { mpTarget = target; }

  s32 mParentNo = -1;  // joint on the parent, -1 its own world matrix
  s32 mTargetNo = -1;
  s32 mControlPad = -1;  // negative, or beyond the pad system's pads: no pad control
  KxVector3 mControlSpeed{1, 1, 1};  // pan x, pan y, dolly

 private:
  KxObject* getParentObject() const;
  void setParentObject(KxObject* unit);
  KxObject* getTargetObject() const;
  void setTargetObject(KxObject* unit);
  void padControl();

  // Weak: a unit deleted before the next move empties them, so the matrices
  // read until then are never those of freed memory.
  cUnitRef<uCoord> mpParent;
  cUnitRef<uCoord> mpTarget;
  // The last sound projection, kept when the lens's planes are out of order.
  mutable KxMatrix mProjection;
};
