/*
 * Keeps two endpoints as its whole state and derives the centre, the bounds and the segment for
 * the hit tests from them on demand. Nothing is cached, so mP0 and mP1 can be written directly
 * without a refresh.
 */
#pragma once
// The trip-wire zone: the segment p0-p1 ("Position0", "Position1"), weight 0.
#include "engine/collision/ShapeInfoBase.h"

namespace nZone {

// Byte offsets shared by readBinary and writeBinary. The common part takes 5 bytes and a point 16,
// so P0 starts at 5, P1 at 21 and the record ends at 37.
struct LineRecord {
  static constexpr u32 P0 = ShapeRecord::SIZE;
  static constexpr u32 P1 = P0 + ShapeRecord::POINT_SIZE;
  static constexpr u32 SIZE = P1 + ShapeRecord::POINT_SIZE;
};
// Stops the build if a change to the common sizes would shift the stored layout.
static_assert(LineRecord::P1 == 21 && LineRecord::SIZE == 37);

class ShapeInfoLine : public ShapeInfoBase {
  KX_DECLARE_DTI(ShapeInfoLine)
 public:
  ShapeInfoLine() : mP0(-50, 0, 0), mP1(50, 0, 0) {}

  void registerProperties(KxPropertyList* list) override;
  bool copy(const ShapeInfoBase* other) override;
  u32 getShapeType() const override { return SHAPE_LINE; }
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
  // Each end is halved before the sum, so two very large coordinates do not overflow on the way.
  KxVector3 getCenterPos() const override { return mP0 * 0.5f + mP1 * 0.5f; }
  // Both ends move by the same step, which keeps length and direction: moving the default line's
  // centre to (10, 0, 0) puts the ends at x -40 and 60.
  void setCenterPos(const KxVector3& center) override { offset(center - getCenterPos()); }
  void offset(const KxVector3& move) override;
  void offsetTo(ShapeInfoBase* target, const KxVector3& move) const override;
  void rotate(const KxMatrix& m) override;
  void rotateTo(ShapeInfoBase* target, const KxMatrix& m) const override;
  void transform(const KxMatrix& m) override;
  void transformTo(ShapeInfoBase* target, const KxMatrix& m) const override;

  KxLineSegment getSegment() const { return {mP0, mP1}; }

  KxVector3 mP0, mP1;
};

}  // namespace nZone
