#pragma once
// The transform unit: position, rotation and scale, optionally following a
// parent. The base of model, effect and GUI units. Rotation is kept as a
// quaternion and shown as Euler angles in a selectable order; the local and
// world matrices are computed on request (row vectors, translation in row 3).
#include "engine/core/KxMath.h"
#include "engine/framework/cUnit.h"
#include "engine/framework/cUnitRef.h"

class uCoord : public cUnit {
  KX_DECLARE_DTI(uCoord)
 public:
  // Euler orders: the rotation of order ABC is RA * RB * RC.
  enum Order : u16 { ORDER_XYZ, ORDER_XZY, ORDER_YXZ, ORDER_YZX, ORDER_ZXY, ORDER_ZYX };
  // What the world matrix takes from the parent.
  enum ParentFlags : u16 { PARENT_POSITION, PARENT_ROTATION, PARENT_SCALE, PARENT_ALL };

  uCoord();

  void registerProperties(KxPropertyList* list) override;

  // Moves the world matrix, and the position of a unit without parent.
  void shiftOrigin(const KxVector3& offset, const KxVector3& origin) override;  // slot 15
  virtual void setParent(uCoord* parent, s32 jointNo);                          // slot 17
  virtual void updateLocalMatrix();                                             // slot 18
  virtual void updateWorldMatrix();                                             // slot 19
  // The base answers its world matrix for every joint; models answer their joints.
  virtual const KxMatrix& getJointMatrix(s32 jointNo);                          // slot 20

  // Euler angles of the rotation in mOrder; (0, 0, 0) for an order above 5.
  KxVector3 getAngle() const;
  void setAngle(f32 x, f32 y, f32 z);
  void setAngleZXY(const KxVector3& angle) { setAngle(angle.x, angle.y, angle.z); }
  void setAngleY(f32 y);
  // 16-bit fields, listed as u32 properties.
  u32 getParentFlags() const { return mParentFlags; }
  void setParentFlags(u32 flags) { mParentFlags = u16(flags); }
  u32 getOrder() const { return mOrder; }
  void setOrder(u32 order) { mOrder = u16(order); }
  uCoord* getParent() const { return mpParent.get(); }
  // The "mpParent" property: any object that is a transform unit, else none.
  KxObject* getParentObject() const { return mpParent.get(); }
  void setParentObject(KxObject* parent) { mpParent = kxCast<uCoord>(parent); }
  s32 getParentNo() const { return mParentNo; }
  const KxMatrix& getLocalMatrix() const { return mLocalMatrix; }
  const KxMatrix& getWorldMatrix() const { return mWorldMatrix; }

  // The rotation of a quaternion (no translation), and the quaternion with
  // non-negative w of a rotation matrix.
  static KxMatrix quatToMatrix(const KxQuaternion& q);
  static KxQuaternion matrixToQuat(const KxMatrix& m);
  // The Euler angles (radians) of a rotation in an order, and the rotation
  // of angles in an order; an order above 5 gives zeros and the identity.
  static KxVector3 eulerOf(const KxMatrix& rotation, u32 order);
  static KxMatrix eulerRotation(u32 order, f32 x, f32 y, f32 z);

  KxVector3 mPos;
  KxQuaternion mQuat = KxQuaternion::IDENTITY;
  KxVector3 mScale = KxVector3::ONE;

 protected:
  // A weak reference: a parent that is deleted before this unit looks at it
  // again leaves null behind, never a dangling pointer.
  cUnitRef<uCoord> mpParent;
  s32 mParentNo = -1;  // negative: the parent's world matrix
  u16 mOrder = ORDER_ZXY;
  u16 mParentFlags = PARENT_ALL;
  KxMatrix mLocalMatrix;
  KxMatrix mWorldMatrix;
};
