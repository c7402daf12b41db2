/*
 * Keeps a segment and a radius in mCapsule, leaves the hit tests to the geometry helpers and does
 * the moves, bounds and weight itself. The in-place rotate and transform call their To forms with
 * this as the target, so those must finish reading the source before they write. A To form changes
 * the target's capsule and leaves its mDecay alone.
 */
#include "engine/collision/ShapeInfoCapsule.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeomCapsuleContact.h"
#include "engine/geometry/KxGeometry.h"

namespace nZone {

void ShapeInfoCapsule::registerProperties(KxPropertyList* list) {
  ShapeInfoBase::registerProperties(list);
  // These three expose parts of mCapsule singly; they are not saved because the whole capsule is
  // registered below.
  list->addField<KX_PROP_VECTOR3>("Position0", this, &mCapsule.p0, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_VECTOR3>("Position1", this, &mCapsule.p1, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_F32>("Radius", this, &mCapsule.r, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CAPSULE>("mCapsule", this, &mCapsule);
}

bool ShapeInfoCapsule::copy(const ShapeInfoBase* other) {
  if (!ShapeInfoBase::copy(other)) return false;
  // The cast relies on the base call having matched the classes.
  mCapsule = static_cast<const ShapeInfoCapsule&>(*other).mCapsule;
  return true;
}

bool ShapeInfoCapsule::isHitPoint(const KxVector3& p) const { return isHitCapsulePoint(mCapsule, p); }
bool ShapeInfoCapsule::isHitLineSegment(const KxLineSegment& s) const { return isHitCapsuleSegment(mCapsule, s); }
bool ShapeInfoCapsule::isHitGeometry(const KxGeometry* g) const { return g && g->isHit(mCapsule); }
bool ShapeInfoCapsule::isHitAABB(const KxAABB& box) const { return isHitCapsuleAABB(mCapsule, box); }

bool ShapeInfoCapsule::readBinary(KxStreamReader* reader) {
  using namespace record;
  u8 raw[CapsuleRecord::SIZE];
  if (!readRecord(reader, raw, CapsuleRecord::SIZE)) return false;
  mCapsule = {getPoint(raw, CapsuleRecord::P0), getPoint(raw, CapsuleRecord::P1),
              kxReadF32(raw + CapsuleRecord::RADIUS)};
  return true;
}

void ShapeInfoCapsule::writeBinary(KxStreamWriter* writer) {
  using namespace record;
  // Zeroed because nothing below fills the 12 reserved bytes at offset 41, and the whole buffer
  // goes to the stream.
  u8 raw[CapsuleRecord::SIZE] = {};
  putPoint(raw, CapsuleRecord::P0, mCapsule.p0);
  putPoint(raw, CapsuleRecord::P1, mCapsule.p1);
  putF32(raw, CapsuleRecord::RADIUS, mCapsule.r);
  writeRecord(writer, raw, CapsuleRecord::SIZE);
}

KxAABB ShapeInfoCapsule::getAABB() const {
  const KxVector3 &a = mCapsule.p0, &b = mCapsule.p1, r(mCapsule.r, mCapsule.r, mCapsule.r);
  // The default capsule, (-50, 50, 0) to (50, 50, 0) with radius 50, gives (-100, 0, -50) to (100,
  // 100, 50).
  return {KxVector3(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)) - r,
          KxVector3(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)) + r};
}

KxSphere ShapeInfoCapsule::getBoundingSphere() const {
  const KxVector3 c = getCenterPos();
  return {c.x, c.y, c.z, mCapsule.r + (mCapsule.p1 - mCapsule.p0).length() * 0.5f};
}

KxVector3 ShapeInfoCapsule::getCenterPos() const { return (mCapsule.p0 + mCapsule.p1) * 0.5f; }
// Moving by the difference carries both ends along, so length, direction and radius stay.
void ShapeInfoCapsule::setCenterPos(const KxVector3& center) { offset(center - getCenterPos()); }

void ShapeInfoCapsule::offset(const KxVector3& move) {
  mCapsule.p0 = mCapsule.p0 + move;
  mCapsule.p1 = mCapsule.p1 + move;
}

void ShapeInfoCapsule::offsetTo(ShapeInfoBase* target, const KxVector3& move) const {
  if (!isSameClass(target)) return;
  static_cast<ShapeInfoCapsule&>(*target).mCapsule = {mCapsule.p0 + move, mCapsule.p1 + move, mCapsule.r};
}

void ShapeInfoCapsule::rotateTo(ShapeInfoBase* target, const KxMatrix& m) const {
  if (!isSameClass(target)) return;
  // Just the arm from the centre to p0 is turned; p1 is its mirror image, which holds the midpoint
  // in place. For the default capsule a quarter turn taking x to y makes d (0, -50, 0), so the
  // ends become (0, 0, 0) and (0, 100, 0).
  const KxVector3 c = getCenterPos(), d = m.transformNormal(mCapsule.p0 - c);
  static_cast<ShapeInfoCapsule&>(*target).mCapsule = {c + d, c - d, mCapsule.r};
}

void ShapeInfoCapsule::rotate(const KxMatrix& m) { rotateTo(this, m); }

void ShapeInfoCapsule::transformTo(ShapeInfoBase* target, const KxMatrix& m) const {
  if (!isSameClass(target)) return;
  KxGeomCapsule g;
  g.mCapsule = mCapsule;
  // Working on a local copy lets target be this shape.
  g.transform(&g, m);
  static_cast<ShapeInfoCapsule&>(*target).mCapsule = g.mCapsule;
}

void ShapeInfoCapsule::transform(const KxMatrix& m) { transformTo(this, m); }

f32 ShapeInfoCapsule::getDecayRate(const KxVector3& p) const {
  const f32 r = mCapsule.r, ri = r * mDecay;
  // A radius of 0 or less from a record leaves no band to grade.
  if (mDecay >= 1 || !(r - ri > 0)) return isHitPoint(p) ? 1.0f : 0.0f;
  // The helper returns a squared distance, so the root is taken just for points inside the band.
  // With radius 50 and mDecay 0.5 the core is 25, and a point 40 from the axis weighs 1 - 15 / 25
  // = 0.4.
  const f32 d2 = getClosestPointSegment({mCapsule.p0, mCapsule.p1}, p, nullptr);
  if (d2 >= r * r) return 0.0f;
  if (d2 <= ri * ri) return 1.0f;
  return getRadialDecay(std::sqrt(d2), ri, r);
}

bool ShapeInfoCapsule::isHitContactPoint(const KxVector3& p, KxGeomContact* out) const {
  return isHitCapsulePointContact(mCapsule, p, out);
}

}  // namespace nZone
