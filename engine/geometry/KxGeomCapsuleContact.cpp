/*
 * Static contact tests of a capsule, each reduced to the distance between its axis segment and the
 * partner. A capsule with almost no axis is handed to the matching sphere test first, because the
 * later steps divide by the axis length. Otherwise the closest points are found, the radii are
 * subtracted from their distance, and the sign decides the hit. Records are filled for separated
 * shapes too, with a positive distance and the hit flag false.
 */
#include "engine/geometry/KxGeomCapsuleContact.h"

#include <cmath>

#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomPlaneContact.h"
#include "engine/geometry/KxGeomSphereContact.h"

namespace {

void put(f32* out, f32 v) {
  if (out) *out = v;
}
// Does not check for a zero divisor; callers compare the squared length with a threshold first.
KxVector3 div(const KxVector3& v, f32 s) { return {v.x / s, v.y / s, v.z / s}; }

bool isSphereLike(const KxCapsule& c) {
  const KxVector3 d = c.p1 - c.p0;
  // Compares the squared length, so an axis shorter than about 0.000345 counts as a point.
  return d.dot(d) < KX_FLT_EPSILON;
}
// Stands at p0, ignoring the tiny remaining offset to p1.
KxSphere capSphere(const KxCapsule& c) { return {c.p0.x, c.p0.y, c.p0.z, c.r}; }
KxLineSegment axisOf(const KxCapsule& c) { return {c.p0, c.p1}; }
// The unit axis of a capsule that is not sphere-like.
KxVector3 unitAxis(const KxCapsule& c) {
  const KxVector3 d = c.p1 - c.p0;
  return div(d, d.length());
}

// A partner on the axis has no direction of its own: the one perpendicular
// to the axis nearest +x (+y when the axis runs along x).
KxVector3 referenceNormal(const KxVector3& u) {
  // Near x the cross product with x would almost vanish, so the reference switches to y.
  const KxVector3 ref = std::fabs(u.x) > 0.999f ? KxVector3::UNIT_Y : KxVector3::UNIT_X;
  // The double cross product removes the part of ref along u. For u = (0, 1, 0) and ref = (1, 0,
  // 0) the first product is (0, 0, -1) and the second (1, 0, 0).
  return u.cross(ref).cross(u).normalized();
}

// The shared end of the point, line, ray and segment tests: X on the axis,
// Y on the partner, q their squared distance.
bool pathContact(const KxCapsule& c, const KxVector3& u, const KxVector3& x, const KxVector3& y, f32 q,
                 KxContactInfo* rec) {
  const f32 len = std::sqrt(q);
  // An axis 5 away with radius 2 gives q = 25 and a distance of 3, a miss; a distance of exactly 0
  // is a hit.
  const f32 dist = len - c.r;
  const bool hit = dist <= 0;
  if (rec) {
    // Below about 0.032 between the axis and the partner, y - x is too short to give a dependable
    // direction. Only the normal is replaced; the distance still comes from q.
    const KxVector3 n = q < 0.001f ? referenceNormal(u) : div(y - x, len);
    fillContact(rec, x + n * c.r, n, dist, hit);
  }
  return hit;
}

}  // namespace

bool isHitCapsulePointContact(const KxCapsule& c, const KxVector3& p, KxContactInfo* rec) {
  // Must precede unitAxis, which would otherwise divide by a length near zero. The other tests
  // open the same way.
  if (isSphereLike(c)) return isHitSpherePointContact(capSphere(c), p, rec);
  const KxVector3 u = unitAxis(c);
  f32 t = 0;
  // t is a length from p0, not a fraction, since it multiplies the unit axis: the middle of an
  // axis 4 long is t = 2.
  const f32 q = getClosestPointSegment(axisOf(c), p, &t);
  return pathContact(c, u, c.p0 + u * t, p, q, rec);
}

bool isHitCapsuleLineContact(const KxCapsule& c, const KxLine& line, KxContactInfo* rec, f32* lineParam) {
  if (isSphereLike(c)) return isHitSphereLineContact(capSphere(c), line, rec, lineParam);
  const KxVector3 u = unitAxis(c);
  f32 tA = 0, tP = 0;
  const f32 q = getClosestPointsSegmentLine(axisOf(c), line, &tA, &tP, 0.001f);
  // Written before the hit is decided, so the caller gets the closest position on a miss too.
  put(lineParam, tP);
  return pathContact(c, u, c.p0 + u * tA, line.from + line.dir * tP, q, rec);
}

bool isHitCapsuleRayContact(const KxCapsule& c, const KxRay& ray, KxContactInfo* rec, f32* rayParam) {
  if (isSphereLike(c)) return isHitSphereRayContact(capSphere(c), ray, rec, rayParam);
  const KxVector3 u = unitAxis(c);
  f32 tA = 0, tP = 0;
  // The ray comes first in this call, so its parameter is the first output and the axis parameter
  // the second, the reverse of the line test.
  const f32 q = getClosestPointsRaySegment(ray, axisOf(c), &tP, &tA, 0.001f);
  put(rayParam, tP);
  return pathContact(c, u, c.p0 + u * tA, ray.from + ray.dir * tP, q, rec);
}

bool isHitCapsuleSegmentContact(const KxCapsule& c, const KxLineSegment& seg, KxContactInfo* rec,
                                f32* segParam) {
  if (isSphereLike(c)) return isHitSphereSegmentContact(capSphere(c), seg, rec, segParam);
  const KxVector3 u = unitAxis(c);
  f32 tA = 0, tP = 0;
  const f32 q = getClosestPointsSegmentSegment(axisOf(c), seg, &tA, &tP, 0.001f);
  put(segParam, tP);
  // A point-like partner is measured at its p0 (length 0).
  const KxVector3 d = seg.p1 - seg.p0;
  // The segment parameter is a length as well, so the direction has to be made unit, and a segment
  // too short for that must not be divided by its length.
  const KxVector3 y = d.dot(d) < KX_FLT_EPSILON ? seg.p0 : seg.p0 + div(d, d.length()) * tP;
  return pathContact(c, u, c.p0 + u * tA, y, q, rec);
}

bool isHitCapsuleSphereContact(const KxCapsule& c, const KxSphere& s, KxContactInfo* recCapsule,
                               KxContactInfo* recSphere) {
  if (isSphereLike(c)) return isHitSphereSphereContact(capSphere(c), s, recCapsule, recSphere);
  const KxVector3 u = unitAxis(c), centre{s.x, s.y, s.z};
  f32 t = 0;
  const f32 q = getClosestPointSegment(axisOf(c), centre, &t);
  const KxVector3 x = c.p0 + u * t, w = centre - x;
  const f32 len = std::sqrt(q);
  // Radii 1 and 2 with the centre 2.5 from the axis give -0.5, an overlap that deep.
  const f32 dist = len - (c.r + s.r);
  const bool hit = dist <= 0;
  if (recCapsule || recSphere) {
    // Near the axis only the part of w across it counts; a centre on the
    // axis keeps the zero normal.
    const KxVector3 n = q < 0.001f ? u.cross(w).cross(u).normalized() : div(w, w.length());
    fillContact(recCapsule, x + n * c.r, n, dist, hit);
    fillContact(recSphere, centre - n * s.r, -n, dist, hit);
  }
  return hit;
}

bool isHitCapsuleCapsuleContact(const KxCapsule& a, const KxCapsule& b, KxContactInfo* recA, KxContactInfo* recB) {
  const bool flatA = isSphereLike(a), flatB = isSphereLike(b);
  if (flatA && flatB) return isHitSphereSphereContact(capSphere(a), capSphere(b), recA, recB);
  // The roles swap: b becomes the capsule and a the sphere. The records swap with them, so each
  // still describes its own shape with its own outward normal.
  if (flatA) return isHitCapsuleSphereContact(b, capSphere(a), recB, recA);
  if (flatB) return isHitCapsuleSphereContact(a, capSphere(b), recA, recB);
  const KxVector3 uA = unitAxis(a), uB = unitAxis(b);
  f32 tA = 0, tB = 0;
  const f32 q = getClosestPointsSegmentSegment(axisOf(a), axisOf(b), &tA, &tB, 0.001f);
  const KxVector3 x = a.p0 + uA * tA, y = b.p0 + uB * tB;
  const f32 dist = std::sqrt(q) - (a.r + b.r);
  const bool hit = dist <= 0;
  if (recA || recB) {
    // Points from a to b. Axes that cross or nearly touch leave no usable difference, so a
    // direction perpendicular to a's axis stands in.
    const KxVector3 n = (q < 0.001f ? referenceNormal(uA) : y - x).normalized();
    // Each surface point lies its own radius from its axis point towards the other shape; when the
    // shapes overlap, the two points have passed each other.
    fillContact(recA, x + n * a.r, n, dist, hit);
    fillContact(recB, y - n * b.r, -n, dist, hit);
  }
  return hit;
}

bool isHitCapsulePlaneContact(const KxCapsule& c, const KxPlane& plane, KxContactInfo* recCapsule,
                              KxContactInfo* recPlane) {
  if (isSphereLike(c)) return isHitSpherePlaneContact(capSphere(c), plane, recCapsule, recPlane);
  KxContactInfo t;
  f32 tS = 0;
  // Only the plane's record is requested, since both results are built from it; tS locates the
  // matching point on the axis as a length from p0.
  const bool crosses = isHitPlaneSegmentContact(plane, axisOf(c), nullptr, nullptr, &t, &tS, false);
  // An axis passing through the plane is a hit whatever the distance says. Otherwise the axis must
  // be nearer than the radius: 0.5 away with radius 1 is a hit with distance -0.5.
  const bool hit = crosses || t.mDistance < c.r;
  const f32 e = t.mDistance - c.r;
  // t's normal is the plane's, facing the capsule, so the capsule's own normal is its negative and
  // its point lies one radius from the axis towards the plane.
  fillContact(recCapsule, c.p0 + unitAxis(c) * tS - t.mNormal * c.r, -t.mNormal, e, hit);
  fillContact(recPlane, t.mPos, t.mNormal, e, hit);
  return hit;
}
