/*
 * Keeps a sphere zone's whole shape in mSphere and answers hit, bounds, move and fade queries from
 * it. The hit tests hand mSphere to the geometry helpers, while readBinary and writeBinary share
 * one byte layout and must change together. Moves go through setCenterPos, which leaves the radius
 * alone; transforms work on a full sphere and may change both.
 */
#include "engine/collision/ShapeInfoSphere.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeomSphereContact.h"
#include "engine/geometry/KxGeometry.h"

namespace nZone {

void ShapeInfoSphere::registerProperties(KxPropertyList* list) {
  ShapeInfoBase::registerProperties(list);
  list->addField<KX_PROP_SPHERE>("mSphere", this, &mSphere);
}

bool ShapeInfoSphere::copy(const ShapeInfoBase* other) {
  // The base copy goes first because the cast below is unchecked; when it refuses, mSphere stays
  // as it was.
  if (!ShapeInfoBase::copy(other)) return false;
  mSphere = static_cast<const ShapeInfoSphere&>(*other).mSphere;
  return true;
}

bool ShapeInfoSphere::isHitPoint(const KxVector3& p) const { return isHitSpherePoint(mSphere, p); }
bool ShapeInfoSphere::isHitLineSegment(const KxLineSegment& s) const { return isHitSphereSegment(mSphere, s); }
bool ShapeInfoSphere::isHitGeometry(const KxGeometry* g) const { return g && g->isHit(mSphere); }
bool ShapeInfoSphere::isHitAABB(const KxAABB& box) const { return isHitSphereAABB(box, mSphere); }
bool ShapeInfoSphere::isHitContactPoint(const KxVector3& p, KxGeomContact* out) const {
  return isHitSpherePointContact(mSphere, p, out);
}

bool ShapeInfoSphere::readBinary(KxStreamReader* reader) {
  using namespace record;
  u8 raw[SphereRecord::SIZE];
  if (!readRecord(reader, raw, SphereRecord::SIZE)) return false;
  const KxVector3 c = getPoint(raw, SphereRecord::SPHERE);
  // The radius follows three 4-byte floats, hence 12: bytes 17 to 20 of the 21-byte record.
  mSphere = {c.x, c.y, c.z, kxReadF32(raw + SphereRecord::SPHERE + 12)};
  return true;
}

void ShapeInfoSphere::writeBinary(KxStreamWriter* writer) {
  using namespace record;
  u8 raw[SphereRecord::SIZE];
  putPoint(raw, SphereRecord::SPHERE, getCenterPos());
  putF32(raw, SphereRecord::SPHERE + 12, mSphere.r);
  writeRecord(writer, raw, SphereRecord::SIZE);
}

KxAABB ShapeInfoSphere::getAABB() const {
  const KxVector3 c = getCenterPos(), r(mSphere.r, mSphere.r, mSphere.r);
  return {c - r, c + r};
}

void ShapeInfoSphere::setCenterPos(const KxVector3& c) {
  mSphere.x = c.x;
  mSphere.y = c.y;
  mSphere.z = c.z;
}

void ShapeInfoSphere::offset(const KxVector3& move) { setCenterPos(getCenterPos() + move); }

void ShapeInfoSphere::offsetTo(ShapeInfoBase* target, const KxVector3& move) const {
  if (!isSameClass(target)) return;
  auto& t = static_cast<ShapeInfoSphere&>(*target);
  // The sphere is copied before the move, so the target may also be this object.
  t.mSphere = mSphere;
  t.offset(move);
}

void ShapeInfoSphere::transformTo(ShapeInfoBase* target, const KxMatrix& m) const {
  if (!isSameClass(target)) return;
  KxGeomSphere g;
  g.mSphere = mSphere;
  // The result is built in a local, so source and target may be the same object, as in transform.
  g.transform(&g, m);
  static_cast<ShapeInfoSphere&>(*target).mSphere = g.mSphere;
}

void ShapeInfoSphere::transform(const KxMatrix& m) { transformTo(this, m); }

f32 ShapeInfoSphere::getDecayRate(const KxVector3& p) const {
  const f32 r = mSphere.r, ri = mDecay * r, outer = std::fabs(r);
  // A radius of 0 or less from a record leaves no band to grade.
  if (mDecay >= 1 || !(outer - ri > 0)) return isHitPoint(p) ? 1.0f : 0.0f;
  const KxVector3 d = p - getCenterPos();
  const f32 d2 = d.dot(d);
  // Squares are compared so that the root is taken only inside the band. With radius 50 and mDecay
  // 0.5, a distance of 25 or less gives 1, 50 or more gives 0, and the rest is graded.
  if (d2 >= r * r) return 0.0f;
  if (d2 <= ri * ri) return 1.0f;
  return getRadialDecay(std::sqrt(d2), ri, outer);
}

}  // namespace nZone
