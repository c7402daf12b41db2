/*
 * Finds how far from p0 a segment meets a shape. The sphere and box tests turn the segment into a
 * unit direction and a length, cast that as a line or ray and reject an entry past the length. The
 * capsule test first decides between the side and one end sphere, and becomes the sphere test when
 * its axis has no length. The oriented box is handled in its own frame by the box test, whose
 * records are then brought back to the world. The triangle test solves the plane crossing and
 * checks it against the triangle last, after the records are written.
 */
#include "engine/geometry/KxGeomSegmentHit.h"

#include <cmath>

#include "engine/geometry/KxGeomAABBContact.h"
#include "engine/geometry/KxGeomCapsuleContact.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomLineHit.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeomSphereContact.h"

namespace {

void put(f32* out, f32 v) {
  if (out) *out = v;
}

KxVector3 div(const KxVector3& v, f32 s) { return {v.x / s, v.y / s, v.z / s}; }
KxSphere sphereAt(const KxVector3& c, f32 r) { return {c.x, c.y, c.z, r}; }

// Half the chord that a line cuts from a sphere, from the squared radius and the line's squared
// distance q: 25 and 9 give 4. A difference up to 1e-4 counts as a graze at the nearest point,
// which also keeps negative values out of the root.
f32 chordHalf(f32 r2, f32 q) {
  const f32 d = r2 - q;
  return d > 1e-4f ? std::sqrt(d) : 0.0f;
}

bool isShort(const KxVector3& d) { return d.dot(d) < KX_FLT_EPSILON; }

// A segment answered as its point p0 against the partner's static point
// contact `tmp` (already brought to the world): the partner's record in rec2,
// p0 with the opposite normal in rec1, t 0.
bool pointAnswer(const KxVector3& p0, const KxContactInfo& tmp, f32* t, KxContactInfo* rec1, KxContactInfo* rec2) {
  put(t, 0);
  if (rec2) *rec2 = tmp;
  fillContact(rec1, p0, -tmp.mNormal, tmp.mDistance, true, 0);
  return true;
}

bool insideBox(const KxAABB& b, const KxVector3& p) {
  return b.minpos.x <= p.x && p.x <= b.maxpos.x && b.minpos.y <= p.y && p.y <= b.maxpos.y && b.minpos.z <= p.z &&
         p.z <= b.maxpos.z;
}

}  // namespace

bool getHitSegmentSphere(const KxLineSegment& seg, const KxSphere& sphere, f32* t, KxContactInfo* rec1,
                         KxContactInfo* rec2) {
  const KxVector3 D = seg.p1 - seg.p0;
  if (isShort(D)) {
    // No length to divide by: the point p0.
    KxContactInfo tmp;
    if (!isHitSpherePointContact(sphere, seg.p0, &tmp)) return false;
    return pointAnswer(seg.p0, tmp, t, rec1, rec2);
  }
  const KxVector3 c(sphere.x, sphere.y, sphere.z);
  const f32 L = D.length(), r = sphere.r;
  const KxVector3 u = div(D, L);
  const bool in0 = isHitSpherePoint(sphere, seg.p0);
  // A sphere is convex, so with both ends inside the whole segment is inside and there is no
  // surface crossing to report.
  if (in0 && isHitSpherePoint(sphere, seg.p1)) {
    put(t, L);
    const f32 e = (seg.p1 - c).length() - r;
    fillContact(rec1, seg.p1, u, e, true, L);
    fillContact(rec2, seg.p1, -u, e, true, L);
    return true;
  }
  // From inside, the exit is the entry of the segment run backwards from p1.
  const KxLine ray = in0 ? KxLine{seg.p1, -u} : KxLine{seg.p0, u};
  f32 s = 0;
  const f32 q = getClosestPointLine(ray, c, &s);
  // The start of the line is outside here, so a nearest point behind it means the line only moves
  // away from the sphere.
  if (r * r < q || s < 0) return false;
  const f32 along = s - chordHalf(r * r, q);
  if (along > L) return false;
  const KxVector3 P = ray.from + ray.dir * along;
  // The backward run measures from p1 and is turned round here. With radius 5 at the origin, p0 at
  // x 0 and p1 at x 12, along is 12 - 5 = 7 and toi is 12 - 7 = 5.
  const f32 toi = in0 ? L - along : along;
  const KxVector3 out = (P - c).normalized();
  put(t, toi);
  fillContact(rec1, P, -out, 0, true, toi);
  fillContact(rec2, P, out, 0, true, toi);
  return true;
}

bool getHitSegmentCapsule(const KxLineSegment& seg, const KxCapsule& capsule, f32* t, KxContactInfo* rec1,
                          KxContactInfo* rec2) {
  const KxVector3 A = capsule.p1 - capsule.p0;
  if (isShort(A)) return getHitSegmentSphere(seg, sphereAt(capsule.p0, capsule.r), t, rec1, rec2);
  const f32 len = A.length(), r = capsule.r;
  const KxVector3 An = A * (1.0f / len);
  const KxLineSegment axis{capsule.p0, capsule.p1};
  const KxVector3 D = seg.p1 - seg.p0, u = D.normalized();
  const f32 L = D.length();
  // Has to come before the root search: from inside, the near crossing of the side lies behind p0
  // and would be turned down by tt < 0.
  if (isHitCapsulePoint(capsule, seg.p0)) {
    KxContactInfo tmp;
    isHitCapsuleSegmentContact(capsule, seg, &tmp, t);
    if (rec2) *rec2 = tmp;
    fillContact(rec1, tmp.mPos, -tmp.mNormal, tmp.mDistance, true, 0);
    return true;
  }
  KxVector3 cap;
  // Nearly along the axis (cosine within 0.001 of 1) the side gives no usable crossing. The
  // distance between segment and axis rules out a miss, and the direction picks the end met first:
  // p1 when moving against the axis.
  if (1.0f - std::fabs(An.dot(u)) <= 0.001f) {
    if (getClosestPointsSegmentSegment(axis, seg, nullptr, nullptr, 0.001f) > r * r) return false;
    cap = An.dot(u) <= 0 ? capsule.p1 : capsule.p0;
  } else {
    f32 tt = 0, far = 0;
    if (!getCapsuleCylinderRoots(seg.p0, u, capsule, tt, far)) return false;
    const KxVector3 Q = seg.p0 + u * tt;
    // Position of the crossing along the axis, which tells side from cap. With the axis from (0,
    // 0, 0) to (0, 10, 0), radius 2 and a segment along +x from (-5, 11, 0), tt is 3 and k is 11,
    // past the end, so the sphere at p1 is tried and gives about 3.27.
    const f32 k = (Q - capsule.p0).dot(An);
    if (k <= 0) {
      cap = capsule.p0;
    } else if (k >= len) {
      cap = capsule.p1;
    } else {
      // The roots belong to the endless line, so the segment's range is checked here.
      if (tt < 0 || tt > L) return false;
      put(t, tt);
      const KxVector3 out = (Q - (capsule.p0 + An * k)).normalized();
      fillContact(rec1, Q, -out, 0, true, tt);
      fillContact(rec2, Q, out, 0, true, getClosestPointSegmentDistance(axis, Q));
      return true;
    }
  }
  // A cap hit counts only strictly between the ends.
  f32 tt = 0;
  if (!getHitRaySphere({seg.p0, u}, sphereAt(cap, r), &tt, rec1, rec2)) return false;
  // The ray has no far end, so the length is tested afterwards. t and the records are written
  // either way, and mHit carries the outcome.
  const bool result = 0 < tt && tt < L;
  put(t, tt);
  if (rec1) rec1->mTravel = tt, rec1->mDistance = 0, rec1->mHit = result;
  if (rec2) rec2->mTravel = cap == capsule.p0 ? 0 : len, rec2->mDistance = 0, rec2->mHit = result;
  return result;
}

bool getHitSegmentAABB(const KxLineSegment& seg, const KxAABB& box, f32* t, KxContactInfo* rec1,
                       KxContactInfo* rec2) {
  const KxVector3 D = seg.p1 - seg.p0;
  if (isShort(D)) {
    KxContactInfo tmp;
    if (!isHitAABBPointContact(box, seg.p0, &tmp)) return false;
    return pointAnswer(seg.p0, tmp, t, rec1, rec2);
  }
  const f32 L = D.length();
  const bool in0 = insideBox(box, seg.p0);
  if (in0 && insideBox(box, seg.p1)) {
    put(t, L);
    KxContactInfo tmp;
    // Only the signed distance is taken from the static test; position and normal come from p1 and
    // the direction.
    isHitAABBSegmentContact(box, seg, &tmp, nullptr);
    const KxVector3 u = D.normalized();
    fillContact(rec1, seg.p1, u, tmp.mDistance, true, L);
    fillContact(rec2, seg.p1, -u, tmp.mDistance, true, L);
    return true;
  }
  // From inside, the exit is the entry of the segment run backwards from p1.
  const KxRay ray = in0 ? KxRay{seg.p1, div(seg.p0 - seg.p1, L)} : KxRay{seg.p0, div(D, L)};
  KxContactInfo tmp;
  if (!getHitRayAABB(ray, box, nullptr, &tmp, nullptr) || tmp.mTravel > L) return false;
  // The backward ray's normal points into the box while the segment is leaving it, so an exit
  // flips it.
  const KxVector3 n = in0 ? -tmp.mNormal : tmp.mNormal;
  // With p0 at x 0, p1 at x 10 and the box ending at x 4, the backward entry is at 6 and the exit
  // at 10 - 6 = 4.
  const f32 toi = in0 ? L - tmp.mTravel : tmp.mTravel;
  put(t, toi);
  fillContact(rec1, tmp.mPos, n, 0, true, toi);
  fillContact(rec2, tmp.mPos, -n, 0, true, 0);
  return true;
}

bool getHitSegmentOBB(const KxLineSegment& seg, const KxOBB& box, f32* t, KxContactInfo* rec1,
                      KxContactInfo* rec2) {
  KxMatrix inv;
  inv.inverse(box.coord);
  const KxVector3 e(box.extent.x, box.extent.y, box.extent.z);
  const KxAABB local{-e, e};
  const KxVector3 l0 = inv.transformCoord(seg.p0), D = seg.p1 - seg.p0;
  // Positions take the translation, normals do not and are made unit again. Distances and travels
  // pass unchanged, so they hold in the world for a coord without scale.
  auto toWorld = [&box](KxContactInfo* rec) {
    if (!rec) return;
    rec->mPos = box.coord.transformCoord(rec->mPos);
    rec->mNormal = box.coord.transformNormal(rec->mNormal).normalized();
  };
  if (D.dot(D) > 0.001f) {
    if (!getHitSegmentAABB({l0, inv.transformCoord(seg.p1)}, local, t, rec1, rec2)) return false;
    toWorld(rec1);
    toWorld(rec2);
    return true;
  }
  // Too short to aim: the point p0 in the box's frame.
  KxContactInfo tmp;
  if (!isHitAABBPointContact(local, l0, &tmp)) return false;
  // tmp must be in the world before pointAnswer, which pairs it with the untransformed p0.
  toWorld(&tmp);
  return pointAnswer(seg.p0, tmp, t, rec1, rec2);
}

bool getHitSegmentTriangle(const KxLineSegment& seg, const KxTriangle& tri, f32* t, KxContactInfo* rec1,
                           KxContactInfo* rec2) {
  const KxVector3 n = (tri.p1 - tri.p0).cross(tri.p2 - tri.p0).normalized();
  const KxVector3 D = seg.p1 - seg.p0;
  // s0 is the signed height of p0 over the plane and J the change of height over the whole
  // segment, so the crossing lies at the fraction -s0 / J: height 2 and change -8 give 0.25.
  const f32 J = n.dot(D), s0 = n.dot(seg.p0) - n.dot(tri.p0);
  if (-1e-5f < J && J < 1e-5f) {
    // Lying in the plane: where it crosses an edge. A point has no crossing.
    if (!(std::fabs(s0) <= 0.001f) || isShort(D)) return false;
    const f32 L = D.length();
    const KxVector3 v = div(D, L);
    const KxVector3 ends[4] = {tri.p0, tri.p1, tri.p2, tri.p0};
    f32 best = KX_FLT_MAX, toi = 0;
    KxVector3 point;
    bool found = false;
    for (int i = 0; i < 3; ++i) {
      const KxVector3 E = ends[i + 1] - ends[i];
      // An edge without length has no direction; its point is still an end of the neighbouring
      // edges.
      if (isShort(E)) continue;
      const f32 le = E.length();
      const KxVector3 w = div(E, le);
      f32 s = 0, a = 0;
      const f32 q = getClosestPointsLineLine({seg.p0, v}, {ends[i], w}, &s, &a, 0.001f);
      // A segment alongside an edge has its lines' nearest pair at p0 without
      // meeting the edge: only a pair within 0.001 is a crossing.
      if (q < best && q <= 0.001f && s >= 0 && s <= L && a >= 0 && a <= le) {
        best = q, toi = s, point = ends[i] + w * a, found = true;
      }
    }
    if (!found) return false;
    put(t, toi);
    fillContact(rec1, point, v, 0, true, toi);
    fillContact(rec2, point, -v, 0, true, 0);
    return true;
  }
  const f32 f = -s0 / J;
  // Written as a negation so that a NaN fraction misses too.
  if (!(f >= 0 && f <= 1)) return false;
  const KxVector3 P = seg.p0 + D * f;
  const f32 toi = D.length() * f;
  // Points away from the side p0 is on; a start on the plane counts as in front.
  const KxVector3 m = s0 >= 0 ? -n : n;
  put(t, toi);
  fillContact(rec1, P, m, 0, true, toi);
  fillContact(rec2, P, -m, 0, true, 0);
  return isPointInTriangle(tri.p0, tri.p1, tri.p2, n, P, 0.01f);
}
