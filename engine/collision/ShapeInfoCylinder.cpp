/*
 * Stores an axis segment and a radius in mCylinder, passes the hit tests to the cylinder helpers
 * and works out moves, bounds and weight from the two ends. It reads and writes the capsule's
 * record layout, so a change to CapsuleRecord changes both formats. The in-place rotate and
 * transform run through their To forms with this as the target, and setCenterPos runs through
 * offset.
 */
#include "engine/collision/ShapeInfoCylinder.h"

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeomCylinderContact.h"
#include "engine/geometry/KxGeometry.h"

namespace nZone {

void ShapeInfoCylinder::registerProperties(KxPropertyList* list) {
  ShapeInfoBase::registerProperties(list);
  // Single parts of the one stored value; saving them as well as mCylinder would store the same
  // data twice.
  list->addField<KX_PROP_VECTOR3>("Position0", this, &mCylinder.p0, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_VECTOR3>("Position1", this, &mCylinder.p1, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_F32>("Radius", this, &mCylinder.r, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_CYLINDER>("mCylinder", this, &mCylinder);
}

bool ShapeInfoCylinder::copy(const ShapeInfoBase* other) {
  if (!ShapeInfoBase::copy(other)) return false;
  // Reached just when the base call found the same class, which makes the cast valid; mDecay has
  // been copied by then.
  mCylinder = static_cast<const ShapeInfoCylinder&>(*other).mCylinder;
  return true;
}

bool ShapeInfoCylinder::isHitPoint(const KxVector3& p) const { return isHitCylinderPoint(mCylinder, p); }
bool ShapeInfoCylinder::isHitLineSegment(const KxLineSegment& s) const { return isHitCylinderSegment(mCylinder, s); }
// The partner runs the test, so a null one has to be answered before the call.
bool ShapeInfoCylinder::isHitGeometry(const KxGeometry* g) const { return g && g->isHit(mCylinder); }
bool ShapeInfoCylinder::isHitAABB(const KxAABB& box) const { return isHitCylinderAABB(mCylinder, box); }

bool ShapeInfoCylinder::readBinary(KxStreamReader* reader) {
  using namespace record;
  u8 raw[CapsuleRecord::SIZE];
  // On failure this returns before mCylinder is assigned, so a short stream leaves the old shape
  // whole.
  if (!readRecord(reader, raw, CapsuleRecord::SIZE)) return false;
  mCylinder = {getPoint(raw, CapsuleRecord::P0), getPoint(raw, CapsuleRecord::P1),
               kxReadF32(raw + CapsuleRecord::RADIUS)};
  return true;
}

void ShapeInfoCylinder::writeBinary(KxStreamWriter* writer) {
  using namespace record;
  // The reserved tail of the record is not set below; without the zeroing, indeterminate bytes
  // would be written out.
  u8 raw[CapsuleRecord::SIZE] = {};
  putPoint(raw, CapsuleRecord::P0, mCylinder.p0);
  putPoint(raw, CapsuleRecord::P1, mCylinder.p1);
  putF32(raw, CapsuleRecord::RADIUS, mCylinder.r);
  writeRecord(writer, raw, CapsuleRecord::SIZE);
}

KxAABB ShapeInfoCylinder::getAABB() const {
  const KxVector3 &a = mCylinder.p0, &b = mCylinder.p1, r(mCylinder.r, mCylinder.r, mCylinder.r);
  // Grown by the radius on all three axes, whichever way the axis points. Ends (0, 0, 0) and (0,
  // 100, 0) with radius 20 give (-20, -20, -20) to (20, 120, 20), which leaves room past flat
  // ends.
  return {KxVector3(std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)) - r,
          KxVector3(std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)) + r};
}

KxSphere ShapeInfoCylinder::getBoundingSphere() const {
  const KxVector3 c = getCenterPos();
  // Radius plus half the length is an upper bound: with 30 and 40 it gives 70, while the end rims
  // are 50 from the centre.
  return {c.x, c.y, c.z, mCylinder.r + (mCylinder.p1 - mCylinder.p0).length() * 0.5f};
}

KxVector3 ShapeInfoCylinder::getCenterPos() const { return (mCylinder.p0 + mCylinder.p1) * 0.5f; }
void ShapeInfoCylinder::setCenterPos(const KxVector3& center) { offset(center - getCenterPos()); }

void ShapeInfoCylinder::offset(const KxVector3& move) {
  mCylinder.p0 = mCylinder.p0 + move;
  mCylinder.p1 = mCylinder.p1 + move;
}

void ShapeInfoCylinder::offsetTo(ShapeInfoBase* target, const KxVector3& move) const {
  if (!isSameClass(target)) return;
  static_cast<ShapeInfoCylinder&>(*target).mCylinder = {mCylinder.p0 + move, mCylinder.p1 + move, mCylinder.r};
}

void ShapeInfoCylinder::rotateTo(ShapeInfoBase* target, const KxMatrix& m) const {
  if (!isSameClass(target)) return;
  // c and d are complete before the target is written, so target may be this shape.
  // transformNormal leaves out the translation row, and the second end mirrors the first, so the
  // centre does not move.
  const KxVector3 c = getCenterPos(), d = m.transformNormal(mCylinder.p0 - c);
  static_cast<ShapeInfoCylinder&>(*target).mCylinder = {c + d, c - d, mCylinder.r};
}

void ShapeInfoCylinder::rotate(const KxMatrix& m) { rotateTo(this, m); }

void ShapeInfoCylinder::transformTo(ShapeInfoBase* target, const KxMatrix& m) const {
  if (!isSameClass(target)) return;
  // The geometry class does the transform, so the radius scales by its rule and not by one kept
  // here.
  KxGeomCylinder g;
  g.mCylinder = mCylinder;
  g.transform(&g, m);
  static_cast<ShapeInfoCylinder&>(*target).mCylinder = g.mCylinder;
}

void ShapeInfoCylinder::transform(const KxMatrix& m) { transformTo(this, m); }

f32 ShapeInfoCylinder::getDecayRate(const KxVector3& p) const {
  const f32 r = mCylinder.r, ri = r * mDecay;
  // A radius of 0 or less from a record leaves no band to grade.
  if (mDecay >= 1 || !(r - ri > 0)) return isHitPoint(p) ? 1.0f : 0.0f;
  // Squared distance to the axis segment, compared with squared radii to put off the root. With
  // radius 40 and mDecay 0.25 the core is 10, and a point 25 away weighs 1 - 15 / 30 = 0.5.
  const f32 d2 = getClosestPointSegment({mCylinder.p0, mCylinder.p1}, p, nullptr);
  if (d2 >= r * r) return 0.0f;
  if (d2 <= ri * ri) return 1.0f;
  return getRadialDecay(std::sqrt(d2), ri, r);
}

bool ShapeInfoCylinder::isHitContactPoint(const KxVector3& p, KxGeomContact* out) const {
  // Receives the contact when the caller passes null and wants just the answer.
  KxGeomContact local;
  return isHitCylinderPointContact(mCylinder, p, out ? *out : local);
}

}  // namespace nZone
