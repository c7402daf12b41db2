#pragma once
// The panel zone: two triangles over the diagonal V1-V3, A (V3, V0, V1) and
// B (V2, V3, V1), not necessarily flat; weight 0.
#include "engine/collision/ShapeInfoBase.h"

namespace nZone {

struct PanelRecord {
  static constexpr u32 VERTEX = ShapeRecord::SIZE;  // V0 to V3
  static constexpr u32 SIZE = VERTEX + 4 * ShapeRecord::POINT_SIZE;
};
static_assert(PanelRecord::SIZE == 69);

class ShapeInfoPanel : public ShapeInfoBase {
  KX_DECLARE_DTI(ShapeInfoPanel)
 public:
  ShapeInfoPanel() : mVertex{{50, 0, 50}, {50, 0, -50}, {-50, 0, -50}, {-50, 0, 50}} {}

  void registerProperties(KxPropertyList* list) override;
  bool copy(const ShapeInfoBase* other) override;
  u32 getShapeType() const override { return SHAPE_PANEL; }
  bool isHitPoint(const KxVector3& point) const override;
  bool isHitLineSegment(const KxLineSegment& segment) const override;
  bool isHitGeometry(const KxGeometry* geometry) const override;
  bool isHitAABB(const KxAABB& box) const override { return isBoxOverlap(getAABB(), box); }
  bool isHitContactPoint(const KxVector3& point, KxGeomContact* out) const override;
  bool readBinary(KxStreamReader* reader) override;
  void writeBinary(KxStreamWriter* writer) override;
  bool isEnableAABB() const override { return true; }
  KxAABB getAABB() const override;
  bool isEnableBoundingSphere() const override { return true; }
  KxSphere getBoundingSphere() const override;
  // The middle of the split diagonal.
  KxVector3 getCenterPos() const override { return (mVertex[1] + mVertex[3]) * 0.5f; }
  void setCenterPos(const KxVector3& center) override { offset(center - getCenterPos()); }
  void offset(const KxVector3& move) override;
  void offsetTo(ShapeInfoBase* target, const KxVector3& move) const override;
  void rotate(const KxMatrix& m) override;
  void rotateTo(ShapeInfoBase* target, const KxMatrix& m) const override;
  void transform(const KxMatrix& m) override;
  void transformTo(ShapeInfoBase* target, const KxMatrix& m) const override;

  // Triangle A (V3, V0, V1) and B (V2, V3, V1).
  KxTriangle getTriangleA() const { return {mVertex[3], mVertex[0], mVertex[1]}; }
  KxTriangle getTriangleB() const { return {mVertex[2], mVertex[3], mVertex[1]}; }
  // "Direction reversal": V1 and V3 swap, turning the winding.
  void reverseDirection();
  // "Shift Diagonal": every vertex one place on, so the split takes the other diagonal.
  void shiftDiagonal();

  KxVector3 mVertex[4];
};

}  // namespace nZone
