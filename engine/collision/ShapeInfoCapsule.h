#pragma once
// The capsule zone: the points within r of the segment p0-p1.
#include "engine/collision/ShapeInfoBase.h"

namespace nZone {

// The record of a capsule and of a cylinder.
struct CapsuleRecord {
  static constexpr u32 P0 = ShapeRecord::SIZE;               // point
  static constexpr u32 P1 = P0 + ShapeRecord::POINT_SIZE;    // point
  static constexpr u32 RADIUS = P1 + ShapeRecord::POINT_SIZE;  // f32
  static constexpr u32 RESERVED = RADIUS + 4;                // 12 bytes, written as 0, ignored
  static constexpr u32 SIZE = RESERVED + 12;
};
static_assert(CapsuleRecord::P1 == 21 && CapsuleRecord::RADIUS == 37 && CapsuleRecord::RESERVED == 41 &&
              CapsuleRecord::SIZE == 53);

class ShapeInfoCapsule : public ShapeInfoBase {
  KX_DECLARE_DTI(ShapeInfoCapsule)
 public:
  ShapeInfoCapsule() : mCapsule{{-50, 50, 0}, {50, 50, 0}, 50} {}

  void registerProperties(KxPropertyList* list) override;

  bool copy(const ShapeInfoBase* other) override;
  u32 getShapeType() const override { return SHAPE_CAPSULE; }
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

  KxCapsule mCapsule;
};

}  // namespace nZone
