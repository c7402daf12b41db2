/*
 * Declares a zone held as one KxSphere and fixes the byte layout that its read and write code
 * share. The bounds and the center are made from mSphere on each call, so no cached value needs
 * refreshing after a caller changes the public field.
 */
#pragma once
// The sphere zone.
#include "engine/collision/ShapeInfoBase.h"

namespace nZone {

struct SphereRecord {
  static constexpr u32 SPHERE = ShapeRecord::SIZE;  // x, y, z, r as f32
  static constexpr u32 SIZE = SPHERE + 16;
};
// The shared part takes 5 bytes and the sphere four floats, 5 + 16 = 21. A size change in either
// stops the build instead of silently shifting stored data.
static_assert(SphereRecord::SIZE == 21);

class ShapeInfoSphere : public ShapeInfoBase {
  KX_DECLARE_DTI(ShapeInfoSphere)
 public:
  // The default spans y from 0 to 100, so it rests on the plane y = 0 and is not centered on the
  // origin.
  ShapeInfoSphere() : mSphere{0, 50, 0, 50} {}

  void registerProperties(KxPropertyList* list) override;

  bool copy(const ShapeInfoBase* other) override;
  u32 getShapeType() const override { return SHAPE_SPHERE; }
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
  KxSphere getBoundingSphere() const override { return mSphere; }
  KxVector3 getCenterPos() const override { return {mSphere.x, mSphere.y, mSphere.z}; }
  void setCenterPos(const KxVector3& center) override;
  void offset(const KxVector3& move) override;
  void offsetTo(ShapeInfoBase* target, const KxVector3& move) const override;
  // The radius grows by the matrix's longest basis row.
  void transform(const KxMatrix& m) override;
  void transformTo(ShapeInfoBase* target, const KxMatrix& m) const override;
  f32 getDecayRate(const KxVector3& pos) const override;

  KxSphere mSphere;
};

}  // namespace nZone
