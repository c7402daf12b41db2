/*
 * Checks whether other shapes touch a single position, and copies, moves and stores that position.
 * mPos is the only state handled here. The static casts follow a successful base copy or a class
 * check, so a zone of another class is never written as a point.
 */
#include "engine/collision/ShapeInfoPoint.h"

#include "engine/core/KxPropertyList.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeometry.h"

namespace nZone {

void ShapeInfoPoint::registerProperties(KxPropertyList* list) {
  ShapeInfoBase::registerProperties(list);
  list->addField<KX_PROP_VECTOR3>("mPos", this, &mPos);
}

bool ShapeInfoPoint::copy(const ShapeInfoBase* other) {
  if (!ShapeInfoBase::copy(other)) return false;
  mPos = static_cast<const ShapeInfoPoint&>(*other).mPos;
  return true;
}

// Compares the squared distance, so the reach is about 0.00035: an offset of 0.0003 gives
// 0.00000009 and hits, 0.0004 gives 0.00000016 and misses.
bool ShapeInfoPoint::isHitPoint(const KxVector3& p) const { return (p - mPos).dot(p - mPos) < KX_FLT_EPSILON; }
bool ShapeInfoPoint::isHitLineSegment(const KxLineSegment& s) const {
  return isHitSegmentPoint(s, mPos, KX_FLT_EPSILON);
}
bool ShapeInfoPoint::isHitGeometry(const KxGeometry* g) const { return g && g->isHit(mPos); }

// The contact sits at mPos, with the direction and distance from there to p, and is filled on a
// miss too. For p at mPos + (0, 3, 4) the distance is 5 and the direction (0, 0.6, 0.8).
bool ShapeInfoPoint::isHitContactPoint(const KxVector3& p, KxGeomContact* out) const {
  const KxVector3 d = p - mPos;
  const f32 distance = d.length();
  fillContact(out, mPos, d.normalized(), distance, distance < KX_FLT_EPSILON);
  return distance < KX_FLT_EPSILON;
}

bool ShapeInfoPoint::readBinary(KxStreamReader* reader) {
  u8 raw[PointRecord::SIZE];
  // A failed read returns before mPos is touched.
  if (!readRecord(reader, raw, PointRecord::SIZE)) return false;
  mPos = record::getPoint(raw, PointRecord::POS);
  return true;
}

void ShapeInfoPoint::writeBinary(KxStreamWriter* writer) {
  u8 raw[PointRecord::SIZE];
  record::putPoint(raw, PointRecord::POS, mPos);
  writeRecord(writer, raw, PointRecord::SIZE);
}

void ShapeInfoPoint::offsetTo(ShapeInfoBase* target, const KxVector3& move) const {
  if (isSameClass(target)) static_cast<ShapeInfoPoint&>(*target).mPos = mPos + move;
}

void ShapeInfoPoint::transformTo(ShapeInfoBase* target, const KxMatrix& m) const {
  if (isSameClass(target)) static_cast<ShapeInfoPoint&>(*target).mPos = m.transformCoord(mPos);
}

}  // namespace nZone
