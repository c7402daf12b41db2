/*
 * Reduces most box tests to one decisive point and writes the outcome as contact records. The
 * line, ray, segment and sphere tests hand that point to the point contact, which handles
 * positions outside and inside the box. The capsule test builds on the segment or sphere test and
 * takes off its radius, while both plane tests pass two extreme corners to one common report.
 * Distances are positive when apart and negative as a depth.
 */
#include "engine/geometry/KxGeomAABBContact.h"

#include <cmath>

#include "engine/geometry/KxGeomAABBPairContact.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomRegion.h"

namespace {

f32 at(const KxVector3& v, u32 k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }
KxVector3 unitAxis(u32 k, f32 sign) {
  return {k == 0 ? sign : 0.0f, k == 1 ? sign : 0.0f, k == 2 ? sign : 0.0f};
}


void put(f32* out, f32 v) {
  if (out) *out = v;
}

// The shared tail of the line and ray tests: the point contact at the path's
// point closest to the box decides the record and may widen the hit.
bool pathContact(const KxAABB& box, const KxVector3& x, f32 q, KxContactInfo* rec) {
  // q is a squared distance. The point test can add a hit but not remove one; without a record it
  // is skipped and q alone decides.
  bool hit = q < KX_FLT_EPSILON;
  if (rec) hit = isHitAABBPointContact(box, x, rec) || hit;
  return hit;
}


}  // namespace

bool isHitAABBPointOutsideContact(const KxAABB& box, const KxVector3& p, KxContactInfo* rec) {
  KxVector3 x;
  const f32 q = getClosestPointAABB(box, p, x);
  // Returning here also keeps d away from zero in the divisions below.
  if (q < KX_FLT_EPSILON) return true;
  if (rec) {
    const f32 d = std::sqrt(q);
    const KxVector3 v = p - x;
    fillContact(rec, x, {v.x / d, v.y / d, v.z / d}, d, false);
  }
  return false;
}

bool isHitAABBPointContact(const KxAABB& box, const KxVector3& p, KxContactInfo* rec) {
  if (!isHitAABBPointOutsideContact(box, p, rec)) return false;
  const KxVector3 c = (box.minpos + box.maxpos) * 0.5f;
  f32 s[3];
  f32 sign[3];
  // Each s[k] is the signed distance to the nearer face on that axis, negative inside, so the
  // largest is the shallowest. In a box from 0 to 10 on each axis, p = (2, 5, 9) gives -2, -5 and
  // -1: z wins, the normal is +z and the contact lies at (2, 5, 10).
  for (u32 k = 0; k < 3; ++k) {
    const bool low = at(p, k) - at(c, k) < 0;
    sign[k] = low ? -1.0f : 1.0f;
    s[k] = low ? at(box.minpos, k) - at(p, k) : at(p, k) - at(box.maxpos, k);
  }
  const u32 k = getLargestAxis(s[0], s[1], s[2]);
  const KxVector3 n = unitAxis(k, sign[k]);
  fillContact(rec, p - n * s[k], n, s[k], true);
  return true;
}

bool isHitSphereAABBContact(const KxSphere& sphere, const KxAABB& box, KxContactInfo* recSphere,
                            KxContactInfo* recBox) {
  const KxVector3 c(sphere.x, sphere.y, sphere.z);
  KxContactInfo t;
  // The return value can be ignored because t is filled for a centre outside or inside alike. A
  // centre 3 away from the surface with radius 5 gives e = -2, a hit of depth 2.
  isHitAABBPointContact(box, c, &t);
  const f32 e = t.mDistance - sphere.r;
  const bool hit = e <= 0;
  fillContact(recSphere, c - t.mNormal * sphere.r, -t.mNormal, e, hit);
  fillContact(recBox, t.mPos, t.mNormal, e, hit);
  return hit;
}

bool isHitAABBLineContact(const KxAABB& box, const KxLine& line, KxContactInfo* rec, f32* lineParam) {
  f32 t = 0;
  const f32 q = getClosestPointsAABBLine(box, line, &t);
  put(lineParam, t);
  return pathContact(box, line.from + line.dir * t, q, rec);
}

bool isHitAABBRayContact(const KxAABB& box, const KxRay& ray, KxContactInfo* rec, f32* rayParam) {
  f32 t = 0;
  const f32 q = getClosestPointsAABBRay(box, ray, &t);
  put(rayParam, t);
  return pathContact(box, ray.from + ray.dir * t, q, rec);
}

bool isHitAABBSegmentContact(const KxAABB& box, const KxLineSegment& seg, KxContactInfo* rec, f32* segParam) {
  const KxVector3 d = seg.p1 - seg.p0;
  const f32 lenSq = d.dot(d);
  // The negated comparison sends a NaN length to the point test too, and keeps the division by len
  // valid.
  if (!(lenSq >= KX_FLT_EPSILON)) {
    put(segParam, 0);
    return isHitAABBPointContact(box, seg.p0, rec);
  }
  const f32 len = std::sqrt(lenSq);
  const KxVector3 u(d.x / len, d.y / len, d.z / len);
  f32 t = 0;
  if (!getEntrySegmentAABB(box, seg, nullptr)) {
    getClosestPointsAABBSegment(box, seg, &t);
    put(segParam, t);
    if (!rec) return false;
    return isHitAABBPointContact(box, seg.p0 + u * t, rec);
  }

  // The segment meets the box: the way out of least penetration, first over
  // the axes across the segment and each box axis.
  const KxVector3 c = (box.minpos + box.maxpos) * 0.5f, h = (box.maxpos - box.minpos) * 0.5f;
  f32 best = -KX_FLT_MAX;
  KxVector3 m;
  for (u32 k = 0; k < 3; ++k) {
    const KxVector3 cross = unitAxis(k, 1).cross(u);
    const f32 cq = cross.dot(cross);
    if (cq < KX_FLT_EPSILON) continue;  // the segment runs along this box axis
    const f32 cl = std::sqrt(cq);
    const KxVector3 a(-cross.x / cl, -cross.y / cl, -cross.z / cl);
    // a is perpendicular to the segment, so the whole segment projects to the single value s. It
    // is also perpendicular to box axis k, which is why that half-extent is left out of rb.
    const f32 s = (seg.p0 - c).dot(a);
    f32 rb = 0;
    for (u32 i = 0; i < 3; ++i)
      if (i != k) rb = rb + at(h, i) * std::fabs(at(a, i));
    f32 v = 0;
    u8 side = 0;
    // A box flat across this axis gives no interval to measure against.
    if (getIntervalOverlap(s, s, -rb, rb, &v, &side) == 2) continue;
    // Depths are negative, so the larger value is the shallower way out.
    if (v >= best) {
      best = v;
      m = side == 0 ? -a : a;
    }
  }
  // The segment's own box may give a shallower way out.
  const KxAABB segBox{{std::fmin(seg.p0.x, seg.p1.x), std::fmin(seg.p0.y, seg.p1.y), std::fmin(seg.p0.z, seg.p1.z)},
                      {std::fmax(seg.p0.x, seg.p1.x), std::fmax(seg.p0.y, seg.p1.y), std::fmax(seg.p0.z, seg.p1.z)}};
  // On the box's own axes the segment covers the same interval as its bounding box, so the pair
  // test checks the face directions. Equal depths prefer the face, which also supplies the answer
  // when each cross axis was skipped and best is still -KX_FLT_MAX.
  KxContactInfo k;
  isHitAABBAABBContact(segBox, box, &k, nullptr);
  if (best <= k.mDistance) {
    m = k.mNormal;
    best = k.mDistance;
  }
  // Pushed a little past the surface, the moved segment's closest point names
  // where it went in.
  const KxVector3 push = m * (1.1f * best);
  const KxLineSegment moved{seg.p0 + push, seg.p1 + push};
  getClosestPointsAABBSegment(box, moved, &t);
  put(segParam, t);
  if (rec) {
    const KxVector3 md = moved.p1 - moved.p0;
    const f32 ml = md.length();
    const KxVector3 x = ml > 0 ? moved.p0 + md * (t / ml) : moved.p0;
    KxContactInfo tmp;
    isHitAABBPointContact(box, x, &tmp);
    fillContact(rec, tmp.mPos, -m, best, true);
  }
  return true;
}

bool isHitAABBCapsuleContact(const KxAABB& box, const KxCapsule& cap, KxContactInfo* recBox,
                             KxContactInfo* recCapsule) {
  const KxVector3 d = cap.p1 - cap.p0;
  // The sphere test takes the sphere's record first, so the two records swap places in this call.
  if (!(d.dot(d) >= 0.001f))
    return isHitSphereAABBContact({cap.p0.x, cap.p0.y, cap.p0.z, cap.r}, box, recCapsule, recBox);
  KxContactInfo t;
  isHitAABBSegmentContact(box, {cap.p0, cap.p1}, &t, nullptr);
  const f32 e = t.mDistance - cap.r;
  const bool hit = t.mDistance < cap.r;
  fillContact(recBox, t.mPos, t.mNormal, e, hit);
  // Going e along the normal from the box's surface point reaches the capsule's surface: with the
  // axis 5 away and radius 2, that is 3 from the box.
  fillContact(recCapsule, t.mPos + t.mNormal * e, -t.mNormal, e, hit);
  return hit;
}

bool isHitAABBPlaneContact(const KxAABB& box, const KxPlane& plane, KxContactInfo* recBox,
                           KxContactInfo* recPlane) {
  const KxVector3 n(plane.nx, plane.ny, plane.nz);
  // A zero component of n picks the minimum for both corners, which is harmless because it adds
  // nothing to either dot product.
  const KxVector3 hi(n.x > 0 ? box.maxpos.x : box.minpos.x, n.y > 0 ? box.maxpos.y : box.minpos.y,
                     n.z > 0 ? box.maxpos.z : box.minpos.z);
  const KxVector3 lo(n.x < 0 ? box.maxpos.x : box.minpos.x, n.y < 0 ? box.maxpos.y : box.minpos.y,
                     n.z < 0 ? box.maxpos.z : box.minpos.z);
  const f32 a = n.dot(hi) + plane.dist, b = n.dot(lo) + plane.dist;
  return reportBoxPlaneContact(n, hi, a, lo, b, recBox, recPlane);
}

bool isHitAABBPlaneXZContact(const KxAABB& box, const KxPlaneXZ& plane, KxContactInfo* recBox,
                             KxContactInfo* recPlane) {
  const KxVector3 hi(box.minpos.x, box.maxpos.y, box.minpos.z), lo(box.minpos.x, box.minpos.y, box.minpos.z);
  const f32 a = box.maxpos.y + plane.d, b = box.minpos.y + plane.d;
  return reportBoxPlaneContact(KxVector3::UNIT_Y, hi, a, lo, b, recBox, recPlane);
}

bool reportBoxPlaneContact(const KxVector3& n, const KxVector3& hi, f32 a, const KxVector3& lo, f32 b,
                           KxContactInfo* recBox, KxContactInfo* recPlane) {
  // A crossing box takes its shallower side; a box apart its nearer corner.
  const bool straddles = a > 0 && b < 0;
  // With a = 1 and b = -3 the hi side wins at distance -1. In front of the plane, a = 5 and b = 2
  // choose lo at distance 2; behind it, a = -1 and b = -4 choose hi at distance 1. Equal depths go
  // to lo.
  const bool useHi = straddles ? std::fabs(a) < std::fabs(b) : !(a > 0);
  if (useHi) {
    fillContact(recBox, hi, n, -a, straddles);
    fillContact(recPlane, hi - n * a, -n, -a, straddles);
  } else {
    fillContact(recBox, lo, -n, b, straddles);
    fillContact(recPlane, lo - n * b, n, b, straddles);
  }
  return straddles;
}
