#pragma once
// The cylinder zone between the end discs at p0 and p1. Its decay weight
// follows the capsule's rule over the axis, so beyond the discs the graded
// band is rounded although the containment ends flat.
#include "engine/collision/ShapeInfoCapsule.h"

namespace nZone {

class ShapeInfoCylinder : public ShapeInfoBase {
  KX_DECLARE_DTI(ShapeInfoCylinder)
 public:
  ShapeInfoCylinder() : mCylinder{{0, 100, 0}, {0, 0, 0}, 50} {}

  void registerProperties(KxPropertyList* list) override;

  bool copy(const ShapeInfoBase* other) override;
  u32 getShapeType() const override { return SHAPE_CYLINDER; }
  bool isHitPoint(const KxVector3& point) const override;
  bool isHitLineSegment(const KxLineSegment& segment) const override;
  bool isHitGeometry(const KxGeometry* geometry) const override;
  bool isHitAABB(const KxAABB& box) const override;
  bool isHitContactPoint(const KxVector3& point, KxGeomContact* out) const override;
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) override;
  bool isEnableAABB() const override { return true; }
  KxAABB getAABB() const override;
  bool isEnableBoundingSphere() const override { return true; }
  KxSphere getBoundingSphere() const override;
  KxVector3 getCenterPos() const override;
  void setCenterPos(const KxVector3& center) override;
  void offset(const KxVector3& move) override;
  void offsetTo(ShapeInfoBase* target, const KxVector3& move) const override;
  // Turns the axis about its midpoint.
  void rotate(const KxMatrix& m) override;
  void rotateTo(ShapeInfoBase* target, const KxMatrix& m) const override;
  // The radius grows by the matrix's longest basis row.
  void transform(const KxMatrix& m) override;
  void transformTo(ShapeInfoBase* target, const KxMatrix& m) const override;
  f32 getDecayRate(const KxVector3& pos) const override;

  KxCylinder mCylinder;
};

}  // namespace nZone
