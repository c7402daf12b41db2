/*
 * Tests a sphere at rest by comparing its radius with the distance from its centre to the other
 * shape. The line, ray and segment tests find the closest point and its squared distance, then
 * leave result and record to pathContact. The point and two-sphere tests compare squares and work
 * out a normal only when a record is wanted. The plane tests use the centre's signed distance
 * instead.
 */
#include "engine/geometry/KxGeomSphereContact.h"

#include "engine/geometry/KxGeomDistance.h"

namespace {

KxVector3 centre(const KxSphere& s) { return {s.x, s.y, s.z}; }
KxVector3 div(const KxVector3& v, f32 s) { return {v.x / s, v.y / s, v.z / s}; }


// The unit direction from a centre by d with q = d . d; closer than the
// threshold the direction is undefined and +x stands in (length 0).
void direction(const KxVector3& d, f32 q, f32 closeSq, KxVector3& n, f32& len) {
  // The negated comparisons send NaN here too, and the second protects the division when closeSq
  // is 0. With length 0 the callers report the full overlap: -2 for a point at the centre of a
  // sphere of radius 2.
  if (!(q >= closeSq) || !(q > 0)) {
    n = KxVector3::UNIT_X;
    len = 0;
    return;
  }
  len = std::sqrt(q);
  n = div(d, len);
}

// The line, ray and segment tests share the record from the closest point X
// at squared distance q; a path through the centre gets +x.
bool pathContact(const KxSphere& s, const KxVector3& x, f32 q, KxContactInfo* rec) {
  const f32 d = std::sqrt(q);
  const bool hit = d <= s.r;
  if (rec) {
    const KxVector3 c = centre(s);
    KxVector3 n;
    f32 len;
    // Threshold 0: only a path exactly through the centre gets the substitute normal. The point
    // and two-sphere tests use it below a squared distance of 0.001, about 0.032 in length.
    direction(x - c, q, 0, n, len);
    fillContact(rec, c + n * s.r, n, d - s.r, hit);
  }
  return hit;
}

void put(f32* out, f32 v) {
  if (out) *out = v;
}

}  // namespace

bool isHitSpherePointContact(const KxSphere& s, const KxVector3& p, KxContactInfo* rec) {
  const KxVector3 c = centre(s), d = p - c;
  const f32 q = d.dot(d);
  const bool hit = q <= s.r * s.r;
  if (rec) {
    KxVector3 n;
    f32 len;
    direction(d, q, 0.001f, n, len);
    fillContact(rec, c + n * s.r, n, len - s.r, hit);
  }
  return hit;
}

bool isHitSphereLineContact(const KxSphere& s, const KxLine& line, KxContactInfo* rec, f32* lineParam) {
  f32 t = 0;
  const f32 q = getClosestPointLine(line, centre(s), &t);
  put(lineParam, t);
  return pathContact(s, line.from + line.dir * t, q, rec);
}

bool isHitSphereRayContact(const KxSphere& s, const KxRay& ray, KxContactInfo* rec, f32* rayParam) {
  f32 t = 0;
  const f32 q = getClosestPointRay(ray, centre(s), &t);
  put(rayParam, t);
  return pathContact(s, ray.from + ray.dir * t, q, rec);
}

bool isHitSphereSegmentContact(const KxSphere& s, const KxLineSegment& seg, KxContactInfo* rec, f32* segParam) {
  // A segment too short for a direction is measured as p0 with length 0.
  KxVector3 offset, closest;
  f32 t = 0;
  const f32 q = getClosestPointSegmentVector(seg, centre(s), offset, closest, t);
  put(segParam, t);
  return pathContact(s, closest, q, rec);
}

bool isHitSphereSphereContact(const KxSphere& a, const KxSphere& b, KxContactInfo* recA, KxContactInfo* recB) {
  const KxVector3 ca = centre(a), cb = centre(b), d = cb - ca;
  const f32 q = d.dot(d), R = a.r + b.r;
  const bool hit = q <= R * R;
  if (recA || recB) {
    KxVector3 n;
    f32 len;
    direction(d, q, 0.001f, n, len);
    // Radii 2 and 3 with centres 4 apart give 4 - 5 = -1, with recA's point 2 and recB's point 1
    // from a's centre.
    fillContact(recA, ca + n * a.r, n, len - R, hit);
    fillContact(recB, cb - n * b.r, -n, len - R, hit);
  }
  return hit;
}

bool isHitSpherePlaneContact(const KxSphere& s, const KxPlane& plane, KxContactInfo* recSphere,
                             KxContactInfo* recPlane) {
  const KxVector3 c = centre(s), n{plane.nx, plane.ny, plane.nz};
  // The plane is n . x + dist = 0, and n must have unit length for f to be a distance.
  const f32 f = n.dot(c) + plane.dist;
  const bool hit = std::fabs(f) < s.r;
  const bool front = f > 0;
  // Both branches are |f| - r: radius 2 gives -1 at f = 1 and 3 at f = -5. A centre on the plane
  // counts as behind.
  const f32 e = front ? f - s.r : -s.r - f;
  fillContact(recSphere, front ? c - n * s.r : c + n * s.r, front ? -n : n, e, hit);
  fillContact(recPlane, c - n * f, front ? n : -n, e, hit);
  return hit;
}

bool isHitSpherePlaneXZContact(const KxSphere& s, const KxPlaneXZ& plane, KxContactInfo* recSphere,
                               KxContactInfo* recPlane) {
  // The plane lies at height -d: d = -3 and a centre at y 4 give f = 1.
  const f32 f = s.y + plane.d;
  const bool hit = std::fabs(f) < s.r;
  const bool front = f > 0;
  const f32 e = front ? f - s.r : -s.r - f;
  const KxVector3 up = KxVector3::UNIT_Y;
  fillContact(recSphere, {s.x, front ? s.y - s.r : s.y + s.r, s.z}, front ? -up : up, e, hit);
  fillContact(recPlane, {s.x, s.y - f, s.z}, front ? up : -up, e, hit);
  return hit;
}
