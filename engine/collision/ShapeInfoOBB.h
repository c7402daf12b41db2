#pragma once
// The oriented box zone: coord rows 0-2 are its axes (unit length), row 3
// its centre; extent holds the half sizes. Transforms move a matrix's scale
// into the extent; the height setter keeps the -Y face in place.
#include "engine/collision/ShapeInfoBase.h"

namespace nZone {

struct OBBRecord {
  static constexpr u32 COORD = ShapeRecord::SIZE;                      // four rows of four f32
  static constexpr u32 EXTENT = COORD + 4 * ShapeRecord::POINT_SIZE;   // point
  static constexpr u32 DECAY_Y = EXTENT + ShapeRecord::POINT_SIZE;     // f32
  static constexpr u32 DECAY_Z = DECAY_Y + 4;                          // f32
  static constexpr u32 EXTENDED = DECAY_Z + 4;                         // u8: 1 is true
  static constexpr u32 SIZE = EXTENDED + 1;
};
static_assert(OBBRecord::EXTENT == 69 && OBBRecord::DECAY_Y == 85 && OBBRecord::DECAY_Z == 89 &&
              OBBRecord::EXTENDED == 93 && OBBRecord::SIZE == 94);

class ShapeInfoOBB : public ShapeInfoBase {
  KX_DECLARE_DTI(ShapeInfoOBB)
 public:
  ShapeInfoOBB();

  void registerProperties(KxPropertyList* list) override;

  bool copy(const ShapeInfoBase* other) override;
  u32 getShapeType() const override { return SHAPE_OBB; }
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
  // Turns the axes by rows 0-2 about the centre.
  void rotate(const KxMatrix& m) override;
  void rotateTo(ShapeInfoBase* target, const KxMatrix& m) const override;
  // A matrix row shorter than FLT_EPSILON keeps its axis with extent 0.
  void transform(const KxMatrix& m) override;
  void transformTo(ShapeInfoBase* target, const KxMatrix& m) const override;
  f32 getDecayRate(const KxVector3& pos) const override;

  f32 getHeight() const { return 2 * mOBB.extent.y; }
  // Ignores a negative height.
  void setHeight(f32 height);

  KxOBB mOBB;
  f32 mDecayY = 1.0f;
  f32 mDecayZ = 1.0f;
  bool mIsEnableExtendedDecay = false;
};

}  // namespace nZone
