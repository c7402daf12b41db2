/*
 * Answers yes to each hit test without looking at its arguments, so a caller needs no special case
 * for a zone without limits.
 */
#pragma once
// The global zone: it holds everything and has no geometry; weight 0.
#include "engine/collision/ShapeInfoBase.h"

namespace nZone {

class ShapeInfoGlobal : public ShapeInfoBase {
  KX_DECLARE_DTI(ShapeInfoGlobal)
 public:
  ShapeInfoGlobal() = default;

  bool copy(const ShapeInfoBase* other) override { return ShapeInfoBase::copy(other); }
  u32 getShapeType() const override { return SHAPE_GLOBAL; }
  bool isHitPoint(const KxVector3&) const override { return true; }
  bool isHitLineSegment(const KxLineSegment&) const override { return true; }
  // True even for a null geometry, which the line, point, box and panel zones reject.
  bool isHitGeometry(const KxGeometry*) const override { return true; }
  bool isHitAABB(const KxAABB&) const override { return true; }
  bool isHitContactPoint(const KxVector3& point, KxGeomContact* out) const override;
  KxVector3 getCenterPos() const override { return {}; }
};

}  // namespace nZone
