/*
 * Wraps one position as a zone, with most of the moving done inline. Turning a point about itself
 * changes nothing, so there is no rotate override here.
 */
#pragma once
// The marker-point zone: a point with a tolerance of 2^-23 (squared), weight 0.
#include "engine/collision/ShapeInfoBase.h"

namespace nZone {

// The 5 common bytes come first, then the 16 of the point.
struct PointRecord {
  static constexpr u32 POS = ShapeRecord::SIZE;
  static constexpr u32 SIZE = POS + ShapeRecord::POINT_SIZE;
};
// A change to the common sizes fails the build here instead of shifting stored data.
static_assert(PointRecord::SIZE == 21);

class ShapeInfoPoint : public ShapeInfoBase {
  KX_DECLARE_DTI(ShapeInfoPoint)
 public:
  ShapeInfoPoint() = default;

  void registerProperties(KxPropertyList* list) override;
  bool copy(const ShapeInfoBase* other) override;
  u32 getShapeType() const override { return SHAPE_POINT; }
  bool isHitPoint(const KxVector3& point) const override;
  bool isHitLineSegment(const KxLineSegment& segment) const override;
  bool isHitGeometry(const KxGeometry* geometry) const override;
  // Tests the bare position, not the padded box from getAABB.
  bool isHitAABB(const KxAABB& box) const override { return isInsideBox(box, mPos); }
  bool isHitContactPoint(const KxVector3& point, KxGeomContact* out) const override;
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) override;
  bool isEnableAABB() const override { return true; }
  // Padded by 1 on each side so the box has volume: a point at x 10 spans 9 to 11.
  KxAABB getAABB() const override { return {mPos - KxVector3(1, 1, 1), mPos + KxVector3(1, 1, 1)}; }
  KxVector3 getCenterPos() const override { return mPos; }
  void setCenterPos(const KxVector3& center) override { mPos = center; }
  void offset(const KxVector3& move) override { mPos = mPos + move; }
  void offsetTo(ShapeInfoBase* target, const KxVector3& move) const override;
  void transform(const KxMatrix& m) override { mPos = m.transformCoord(mPos); }
  void transformTo(ShapeInfoBase* target, const KxMatrix& m) const override;

  KxVector3 mPos;
};

}  // namespace nZone
