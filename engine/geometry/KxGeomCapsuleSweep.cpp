/*
 * Finds where a moving capsule first touches a partner by reducing the problem to one sphere
 * sweep. The public sweeps check for finite input, hand a capsule without an axis to the matching
 * sphere sweep and pass the rest to a core. The cores give sweepCore the pair's tests as
 * callables, and their order matters: the cast's travel places the axis for the nearest-point
 * test, whose result places the sphere. The rectangles go through sweepQuad, which has its own
 * touching rule and one-sided test. Nothing is kept between calls.
 */
#include "engine/geometry/KxGeomCapsuleSweep.h"

#include "engine/geometry/KxCollisionGjk.h"
#include "engine/geometry/KxGeomAABBContact.h"
#include "engine/geometry/KxGeomCapsuleCast.h"
#include "engine/geometry/KxGeomCapsuleContact.h"
#include "engine/geometry/KxGeomMeshSweep.h"
#include "engine/geometry/KxGeomOBBContact.h"
#include "engine/geometry/KxGeomRectContact.h"
#include "engine/geometry/KxGeomSphereContact.h"
#include "engine/geometry/KxGeomSphereSweep.h"
#include "engine/geometry/KxGeomTriangleContact.h"

namespace {

// The cast only has to say where the capsule comes near: it stops once
// within sqrt(0.75) of the grown partner, and the sphere sweep is exact.
constexpr u32 kCastIterations = 64;
constexpr f32 kCastHitTolerance = 0.75f;
constexpr f32 kCastTolerance = 0.001f;
// A motion shorter than this (squared) never leaves the static test.
constexpr f32 kMinMotionSq = 0.001f;

// The comparison is strict, so an axis exactly at the limit still counts as one, in step with the
// >= in sweepCore.
bool isPointLike(const KxCapsule& k) {
  const KxVector3 a = k.p1 - k.p0;
  return a.dot(a) < KX_FLT_EPSILON;
}
KxSphere sphereAt(const KxVector3& c, f32 r) { return {c.x, c.y, c.z, r}; }

// The point at axial distance s on the capsule's axis at its start; an axis
// without a direction is its p0.
KxVector3 axialPoint(const KxCapsule& k, f32 s) {
  const KxVector3 a = k.p1 - k.p0;
  const f32 len = a.length();
  // Written as a negated >=, so a NaN length falls back to p0 as well instead of reaching the
  // division.
  if (!(len >= KX_FLT_EPSILON)) return k.p0;
  // s is a distance, not a fraction: on an axis 10 long, s = 4 gives p0 + a * 0.4.
  return k.p0 + a * (s / len);
}

// The three stages over one partner: the static test, the cast and the
// nearest axial point on the moved axis, then the sphere sweep from there.
template <class Partner, class Static, class Cast, class Nearest, class Final>
bool sweepCore(const KxCapsule& k, const Partner& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
               KxContactInfo* rec2, Static&& staticTest, Cast&& cast, Nearest&& nearest, Final&& finalSweep) {
  // The cores are declared in the header and can be called directly, so the check is repeated
  // here.
  if (!areFinite(k, b, v)) return false;
  if (staticTest(rec1, rec2)) {
    if (t) *t = 0;
    return true;
  }
  // Compared squared: a motion of length 0.03 gives 0.0009 and ends here, one of 0.04 gives 0.0016
  // and goes on to the cast.
  if (v.dot(v) < kMinMotionSq) return false;
  const KxCollisionGjk solver(kCastIterations, kCastHitTolerance, kCastTolerance, kCastTolerance);
  KxGjkSimplex simplex;
  KxCapsuleCastPair<Partner> pair{k, b, {}, {}};
  // The travel is read back below and rec1 may be null, so the cast gets a record of its own.
  KxContactInfo castRec;
  // The cast is given -v, the partner's motion as seen from the capsule. Its travel is a fraction
  // of v: 0.25 with v = (8, 0, 0) moves the axis by 2 along x.
  if (!cast(solver, pair, -v, simplex, &castRec, nullptr)) return false;
  const f32 lambda = castRec.mTravel;
  const KxLineSegment moved{k.p0 + v * lambda, k.p1 + v * lambda};
  const KxVector3 axis = moved.p1 - moved.p0;
  // p0 remains the choice when the moved axis has no usable direction, which spares the
  // nearest-point test a degenerate segment.
  KxVector3 q = k.p0;
  if (axis.dot(axis) >= KX_FLT_EPSILON) {
    f32 s = 0;
    nearest(moved, &s);
    // A translation keeps distances along the axis, so s found on the moved axis names the same
    // point on the starting one. The sphere has to start there because the final sweep covers the
    // whole of v and measures t from its beginning.
    q = axialPoint(k, s);
  }
  return finalSweep(sphereAt(q, k.r), b, v, t, rec1, rec2);
}

// The rectangles' three stages; touching and the moved axis differ by kind.
template <class Quad, class Segment, class Cast, class Final>
bool sweepQuad(const KxCapsule& k, const Quad& quad, const KxVector3& v, KxContactInfo* out, u32* code,
               bool oneSided, const KxVector3& up, bool quadRule, Segment&& segmentTest, Cast&& cast,
               Final&& finalSweep) {
  if (!areFinite(k, quad, v)) return false;
  const KxVector3 dir = v.normalized();
  // Only the sign counts: a motion parallel to the face gives 0 and goes on.
  if (oneSided && dir.dot(up) > 0) return false;
  // The segment tests read their record back, so one always exists here.
  KxContactInfo local;
  KxContactInfo& rec = out ? *out : local;
  f32 along = 0;
  const bool segHit = segmentTest(KxLineSegment{k.p0, k.p1}, quad, &along, &rec);
  // Needs the segment test to fill in the distance when apart too. With r = 0.5 and an axis 0.3
  // from the face but not crossing it, the cell accepts the contact although segHit is false,
  // while the quad refuses it.
  const bool within = std::fabs(rec.mDistance) < k.r;
  if (quadRule ? (segHit && within) : (segHit || within)) {
    rec.mNormal = -rec.mNormal;
    // Moves the separation from the axis to the capsule's surface: 0.3 with r = 0.5 becomes -0.2.
    rec.mDistance -= k.r;
    return true;
  }
  const KxCollisionGjk solver(kCastIterations, kCastHitTolerance, kCastTolerance, kCastTolerance);
  KxGjkSimplex simplex;
  KxCapsuleCastPair<Quad> pair{k, quad, {}, {}};
  if (!cast(solver, pair, -v, simplex, &rec, nullptr)) return false;
  const f32 lambda = rec.mTravel;
  // The cast already counts r, so at lambda the axis is still about a radius short of the face,
  // and the quad closes that gap first. With v = (0, -10, 0), lambda 0.4 and r 0.5 the push is (0,
  // -4.5, 0) instead of (0, -4, 0).
  const KxVector3 push = v * lambda + (quadRule ? dir * k.r : KxVector3());
  KxContactInfo fresh;
  f32 s = 0;
  // Just s is wanted from this test; its record goes into fresh and is dropped.
  segmentTest(KxLineSegment{k.p0 + push, k.p1 + push}, quad, &s, &fresh);
  // The rectangle entries have no sphere branch, so an axis without length comes this far and
  // axialPoint answers p0 for it.
  return finalSweep(sphereAt(axialPoint(k, s), k.r), quad, v, out, code, oneSided);
}

}  // namespace

bool sweepCapsuleSphereCore(const KxCapsule& k, const KxSphere& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                            KxContactInfo* rec2) {
  // The nearest-point test takes the partner as the shape and the moved axis as the segment, so s
  // is a distance along the capsule's axis.
  return sweepCore(
      k, b, v, t, rec1, rec2,
      [&](KxContactInfo* r1, KxContactInfo* r2) { return isHitCapsuleSphereContact(k, b, r1, r2); },
      castCapsuleSphere,
      [&](const KxLineSegment& axis, f32* s) { isHitSphereSegmentContact(b, axis, nullptr, s); },
      sweepSphereSphere);
}

bool sweepCapsuleCapsuleCore(const KxCapsule& k, const KxCapsule& b, const KxVector3& v, f32* t,
                             KxContactInfo* rec1, KxContactInfo* rec2) {
  return sweepCore(
      k, b, v, t, rec1, rec2,
      [&](KxContactInfo* r1, KxContactInfo* r2) { return isHitCapsuleCapsuleContact(k, b, r1, r2); },
      gjkRayCastCapsuleCapsule,
      [&](const KxLineSegment& axis, f32* s) { isHitCapsuleSegmentContact(b, axis, nullptr, s); },
      sweepSphereCapsule);
}

bool sweepCapsuleAABBCore(const KxCapsule& k, const KxAABB& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                          KxContactInfo* rec2) {
  // The box test takes the box first, so the records are passed swapped to keep rec1 the
  // capsule's.
  return sweepCore(
      k, b, v, t, rec1, rec2,
      [&](KxContactInfo* r1, KxContactInfo* r2) { return isHitAABBCapsuleContact(b, k, r2, r1); },
      castCapsuleAABB,
      [&](const KxLineSegment& axis, f32* s) { isHitAABBSegmentContact(b, axis, nullptr, s); },
      sweepSphereAABB);
}

bool sweepCapsuleOBBCore(const KxCapsule& k, const KxOBB& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                         KxContactInfo* rec2) {
  return sweepCore(
      k, b, v, t, rec1, rec2,
      [&](KxContactInfo* r1, KxContactInfo* r2) { return isHitOBBCapsuleContact(b, k, r2, r1); },
      castCapsuleOBB,
      [&](const KxLineSegment& axis, f32* s) { isHitOBBSegmentContact(b, axis, nullptr, s); },
      sweepSphereOBB);
}

bool sweepCapsuleTriangleCore(const KxCapsule& k, const KxTriangle& b, const KxVector3& v, f32* t,
                              KxContactInfo* rec1, KxContactInfo* rec2) {
  return sweepCore(
      k, b, v, t, rec1, rec2,
      [&](KxContactInfo* r1, KxContactInfo* r2) { return isHitTriangleCapsuleContact(b, k, r2, r1); },
      castCapsuleTriangle,
      [&](const KxLineSegment& axis, f32* s) { isHitTriangleSegmentContact(b, axis, nullptr, s); },
      sweepSphereTriangle);
}

bool sweepCapsuleSphere(const KxCapsule& k, const KxSphere& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                        KxContactInfo* rec2) {
  if (!areFinite(k, b, v)) return false;
  if (isPointLike(k)) return sweepSphereSphere(sphereAt(k.p0, k.r), b, v, t, rec1, rec2);
  return sweepCapsuleSphereCore(k, b, v, t, rec1, rec2);
}

bool sweepCapsuleCapsule(const KxCapsule& k, const KxCapsule& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                         KxContactInfo* rec2) {
  if (!areFinite(k, b, v)) return false;
  // The mover stays the first argument in every branch, so v keeps its sign and the records their
  // order.
  if (isPointLike(k)) {
    if (isPointLike(b)) return sweepSphereSphere(sphereAt(k.p0, k.r), sphereAt(b.p0, b.r), v, t, rec1, rec2);
    return sweepSphereCapsule(sphereAt(k.p0, k.r), b, v, t, rec1, rec2);
  }
  if (isPointLike(b)) return sweepCapsuleSphere(k, sphereAt(b.p0, b.r), v, t, rec1, rec2);
  return sweepCapsuleCapsuleCore(k, b, v, t, rec1, rec2);
}

bool sweepCapsuleAABB(const KxCapsule& k, const KxAABB& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                      KxContactInfo* rec2) {
  if (!areFinite(k, b, v)) return false;
  if (isPointLike(k)) return sweepSphereAABB(sphereAt(k.p0, k.r), b, v, t, rec1, rec2);
  return sweepCapsuleAABBCore(k, b, v, t, rec1, rec2);
}

bool sweepCapsuleOBB(const KxCapsule& k, const KxOBB& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                     KxContactInfo* rec2) {
  if (!areFinite(k, b, v)) return false;
  if (isPointLike(k)) return sweepSphereOBB(sphereAt(k.p0, k.r), b, v, t, rec1, rec2);
  return sweepCapsuleOBBCore(k, b, v, t, rec1, rec2);
}

bool sweepCapsuleTriangle(const KxCapsule& k, const KxTriangle& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                          KxContactInfo* rec2) {
  if (!areFinite(k, b, v)) return false;
  if (isPointLike(k)) return sweepSphereTriangle(sphereAt(k.p0, k.r), b, v, t, rec1, rec2);
  return sweepCapsuleTriangleCore(k, b, v, t, rec1, rec2);
}

bool sweepCapsuleQuadXZ(const KxCapsule& k, const KxQuadXZ& q, const KxVector3& v, KxContactInfo* rec, u32* code,
                        bool oneSided) {
  // The false selects the cell's touching rule and leaves out the extra radius of push.
  return sweepQuad(k, q, v, rec, code, oneSided, KxVector3::UNIT_Y, false, isHitSegmentQuadXZContact,
                   castCapsuleQuadXZ, sweepSphereQuadXZ);
}

bool sweepCapsuleQuad(const KxCapsule& k, const KxQuad& q, const KxVector3& v, KxContactInfo* rec, u32* code,
                      bool oneSided) {
  // Its length does not matter, since sweepQuad uses the sign of its dot product with the motion.
  const KxVector3 up(q.plane.nx, q.plane.ny, q.plane.nz);
  return sweepQuad(k, q, v, rec, code, oneSided, up, true, isHitSegmentQuadContact, castCapsuleQuad,
                   sweepSphereQuad);
}
