/*
 * Tests, moves and stores a zone that is nothing but two endpoints. The hit tests build a segment
 * from them through getSegment and leave the work to the geometry helpers. The To versions write
 * only into a target of the same class and do not change this line; rotate and transform call them
 * with this line as the target. Loading and saving share the offsets in LineRecord.
 */
#include "engine/collision/ShapeInfoLine.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeometry.h"

namespace nZone {

void ShapeInfoLine::registerProperties(KxPropertyList* list) {
  ShapeInfoBase::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("Position0", this, &mP0);
  list->addField<KX_PROP_VECTOR3>("Position1", this, &mP1);
}

bool ShapeInfoLine::copy(const ShapeInfoBase* other) {
  // The base copy comes first: when it refuses, the cast below is not reached and both endpoints
  // keep their values.
  if (!ShapeInfoBase::copy(other)) return false;
  const auto& o = static_cast<const ShapeInfoLine&>(*other);
  mP0 = o.mP0;
  mP1 = o.mP1;
  return true;
}

bool ShapeInfoLine::isHitPoint(const KxVector3& p) const { return isHitSegmentPoint(getSegment(), p, KX_FLT_EPSILON); }
bool ShapeInfoLine::isHitLineSegment(const KxLineSegment& s) const {
  return isHitSegmentSegment(getSegment(), s, KX_FLT_EPSILON);
}
bool ShapeInfoLine::isHitGeometry(const KxGeometry* g) const { return g && g->isHit(getSegment()); }
bool ShapeInfoLine::isHitAABB(const KxAABB& box) const { return isHitSegmentAABB(box, getSegment(), nullptr); }

// The contact is filled on a miss too, with the nearest point on the segment, the direction from
// there to p and the distance. For the default line and p (0, 3, 4) the nearest point is (0, 0,
// 0), s2 is 25, the distance 5 and the result false.
bool ShapeInfoLine::isHitContactPoint(const KxVector3& p, KxGeomContact* out) const {
  KxVector3 offset, closest;
  f32 along = 0;
  const f32 s2 = getClosestPointOnSegment(getSegment(), p, offset, closest, along);
  // s2 is a squared length: it needs the root for the distance but is compared with the tolerance
  // as it is.
  fillContact(out, closest, (p - closest).normalized(), std::sqrt(s2), s2 < KX_FLT_EPSILON);
  return s2 < KX_FLT_EPSILON;
}

bool ShapeInfoLine::readBinary(KxStreamReader* reader) {
  u8 raw[LineRecord::SIZE];
  // Both endpoints are set only after the whole record has been read, so a failed read leaves no
  // half-changed line.
  if (!readRecord(reader, raw, LineRecord::SIZE)) return false;
  mP0 = record::getPoint(raw, LineRecord::P0);
  mP1 = record::getPoint(raw, LineRecord::P1);
  return true;
}

void ShapeInfoLine::writeBinary(KxStreamWriter* writer) {
  u8 raw[LineRecord::SIZE];
  record::putPoint(raw, LineRecord::P0, mP0);
  record::putPoint(raw, LineRecord::P1, mP1);
  writeRecord(writer, raw, LineRecord::SIZE);
}

// The ends may lie in either order on each axis. A line along an axis gives a box with no
// thickness: the default one has y and z equal to 0 on both sides.
KxAABB ShapeInfoLine::getAABB() const {
  return {{std::fmin(mP0.x, mP1.x), std::fmin(mP0.y, mP1.y), std::fmin(mP0.z, mP1.z)},
          {std::fmax(mP0.x, mP1.x), std::fmax(mP0.y, mP1.y), std::fmax(mP0.z, mP1.z)}};
}

KxSphere ShapeInfoLine::getBoundingSphere() const {
  const KxVector3 c = getCenterPos();
  return {c.x, c.y, c.z, (mP1 - mP0).length() * 0.5f};
}

void ShapeInfoLine::offset(const KxVector3& move) {
  mP0 = mP0 + move;
  mP1 = mP1 + move;
}

void ShapeInfoLine::offsetTo(ShapeInfoBase* target, const KxVector3& move) const {
  if (!isSameClass(target)) return;
  auto& t = static_cast<ShapeInfoLine&>(*target);
  t.mP0 = mP0 + move;
  t.mP1 = mP1 + move;
}

void ShapeInfoLine::rotateTo(ShapeInfoBase* target, const KxMatrix& m) const {
  if (!isSameClass(target)) return;
  auto& t = static_cast<ShapeInfoLine&>(*target);
  // Only the half from the midpoint to P0 is turned; P1 is its mirror image, which keeps the
  // midpoint in place. A quarter turn taking +x to +z makes d (0, 0, -50) for the default line, so
  // the ends become (0, 0, -50) and (0, 0, 50).
  const KxVector3 c = getCenterPos(), d = m.transformNormal(mP0 - c);
  t.mP0 = c + d;
  t.mP1 = c - d;
}

void ShapeInfoLine::rotate(const KxMatrix& m) { rotateTo(this, m); }

void ShapeInfoLine::transformTo(ShapeInfoBase* target, const KxMatrix& m) const {
  if (!isSameClass(target)) return;
  auto& t = static_cast<ShapeInfoLine&>(*target);
  // Unlike in rotateTo, the midpoint is not taken out first, so the matrix can move the centre and
  // change the length.
  const KxVector3 a = m.transformCoord(mP0), b = m.transformCoord(mP1);
  t.mP0 = a;
  t.mP1 = b;
}

void ShapeInfoLine::transform(const KxMatrix& m) { transformTo(this, m); }

}  // namespace nZone
