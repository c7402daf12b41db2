#pragma once
// The upright cone zone: a frustum standing on the disc at mPos, with its
// own radius at the bottom and at the top mHeight above.
#include "engine/collision/ShapeInfoBase.h"

namespace nZone {

struct ConeRecord {
  static constexpr u32 HEIGHT = ShapeRecord::SIZE;                // f32
  static constexpr u32 TOP_RADIUS = HEIGHT + 4;                   // f32
  static constexpr u32 POS = TOP_RADIUS + 4;                      // point
  static constexpr u32 BOTTOM_RADIUS = POS + ShapeRecord::POINT_SIZE;  // f32
  static constexpr u32 SIZE = BOTTOM_RADIUS + 4;
};
static_assert(ConeRecord::TOP_RADIUS == 9 && ConeRecord::POS == 13 && ConeRecord::BOTTOM_RADIUS == 29 &&
              ConeRecord::SIZE == 33);

class ShapeInfoCone : public ShapeInfoBase {
  KX_DECLARE_DTI(ShapeInfoCone)
 public:
  static constexpr f32 MIN_HEIGHT = 0.001f;

  ShapeInfoCone() = default;

  void registerProperties(KxPropertyList* list) override;

  bool copy(const ShapeInfoBase* other) override;
  u32 getShapeType() const override { return SHAPE_CONE; }
  bool isHitPoint(const KxVector3& point) const override;
  bool isHitContactPoint(const KxVector3& point, KxGeomContact* out) const override;
  bool isHitAABB(const KxAABB& box) const override;
  // A record's height is kept at MIN_HEIGHT or more, as the setter keeps it.
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) override;
  bool isEnableAABB() const override { return true; }
  KxAABB getAABB() const override;
  bool isEnableBoundingSphere() const override { return true; }
  KxSphere getBoundingSphere() const override;
  KxVector3 getCenterPos() const override { return mPos + KxVector3(0, mHeight * 0.5f, 0); }
  void setCenterPos(const KxVector3& center) override { offset(center - getCenterPos()); }
  void offset(const KxVector3& move) override { mPos = mPos + move; }
  void offsetTo(ShapeInfoBase* target, const KxVector3& move) const override;
  // Stays upright: the base and the top centre go through the matrix, the
  // radii grow by its longest basis row.
  void transform(const KxMatrix& m) override;
  void transformTo(ShapeInfoBase* target, const KxMatrix& m) const override;
  f32 getDecayRate(const KxVector3& pos) const override;

  f32 getHeight() const { return mHeight; }
  void setHeight(f32 height);
  f32 getLargerRadius() const { return mTopRadius > mBottomRadius ? mTopRadius : mBottomRadius; }
  f32 getSmallerRadius() const { return mTopRadius < mBottomRadius ? mTopRadius : mBottomRadius; }

  f32 mHeight = 100;
  f32 mTopRadius = 100;
  KxVector3 mPos;
  f32 mBottomRadius = 50;
};

}  // namespace nZone
