#pragma once
// The axis-aligned box zone. Its corners are edited one at a time and never
// cross (a corner pushed past the other stops 0.001 short of it); with
// extended decay the core shrinks by a factor of its own on each axis.
#include "engine/collision/ShapeInfoBase.h"

namespace nZone {

struct AABBRecord {
  static constexpr u32 MINPOS = ShapeRecord::SIZE;                   // point
  static constexpr u32 MAXPOS = MINPOS + ShapeRecord::POINT_SIZE;    // point
  static constexpr u32 DECAY_Y = MAXPOS + ShapeRecord::POINT_SIZE;   // f32
  static constexpr u32 DECAY_Z = DECAY_Y + 4;                        // f32
  static constexpr u32 EXTENDED = DECAY_Z + 4;                       // u8: 1 is true
  static constexpr u32 SIZE = EXTENDED + 1;
};
static_assert(AABBRecord::MAXPOS == 21 && AABBRecord::DECAY_Y == 37 && AABBRecord::DECAY_Z == 41 &&
              AABBRecord::EXTENDED == 45 && AABBRecord::SIZE == 46);

class ShapeInfoAABB : public ShapeInfoBase {
  KX_DECLARE_DTI(ShapeInfoAABB)
 public:
  ShapeInfoAABB() : mAABB{{-50, 0, -50}, {50, 100, 50}} {}

  void registerProperties(KxPropertyList* list) override;

  bool copy(const ShapeInfoBase* other) override;
  u32 getShapeType() const override { return SHAPE_AABB; }
  bool isHitPoint(const KxVector3& point) const override;
  bool isHitLineSegment(const KxLineSegment& segment) const override;
  bool isHitGeometry(const KxGeometry* geometry) const override;
  bool isHitAABB(const KxAABB& box) const override;
  bool isHitContactPoint(const KxVector3& point, KxGeomContact* out) const override;
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) override;
  bool isEnableAABB() const override { return true; }
  KxAABB getAABB() const override { return mAABB; }
  bool isEnableBoundingSphere() const override { return true; }
  KxSphere getBoundingSphere() const override;
  KxVector3 getCenterPos() const override;
  void setCenterPos(const KxVector3& center) override;
  void offset(const KxVector3& move) override;
  void offsetTo(ShapeInfoBase* target, const KxVector3& move) const override;
  // The centre follows the matrix; size and axis alignment stay.
  void transform(const KxMatrix& m) override;
  void transformTo(ShapeInfoBase* target, const KxMatrix& m) const override;
  f32 getDecayRate(const KxVector3& pos) const override;

  // The corners by their digits for x, y and z: 0 the minimum, 1 the maximum.
  KxVector3 getVertex000() const { return getCorner(0, 0, 0); }
  KxVector3 getVertex100() const { return getCorner(1, 0, 0); }
  KxVector3 getVertex010() const { return getCorner(0, 1, 0); }
  KxVector3 getVertex110() const { return getCorner(1, 1, 0); }
  KxVector3 getVertex001() const { return getCorner(0, 0, 1); }
  KxVector3 getVertex101() const { return getCorner(1, 0, 1); }
  KxVector3 getVertex011() const { return getCorner(0, 1, 1); }
  KxVector3 getVertex111() const { return getCorner(1, 1, 1); }
  void setVertex000(const KxVector3& v) { setCorner(v, 0, 0, 0); }
  void setVertex100(const KxVector3& v) { setCorner(v, 1, 0, 0); }
  void setVertex010(const KxVector3& v) { setCorner(v, 0, 1, 0); }
  void setVertex110(const KxVector3& v) { setCorner(v, 1, 1, 0); }
  void setVertex001(const KxVector3& v) { setCorner(v, 0, 0, 1); }
  void setVertex101(const KxVector3& v) { setCorner(v, 1, 0, 1); }
  void setVertex011(const KxVector3& v) { setCorner(v, 0, 1, 1); }
  void setVertex111(const KxVector3& v) { setCorner(v, 1, 1, 1); }
  KxVector3 getCorner(u32 x, u32 y, u32 z) const;
  void setCorner(const KxVector3& value, u32 x, u32 y, u32 z);

  KxAABB mAABB;
  f32 mDecayY = 1.0f;
  f32 mDecayZ = 1.0f;
  bool mIsEnableExtendedDecay = false;
};

}  // namespace nZone
