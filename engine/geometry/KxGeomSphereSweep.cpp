/*
 * Moves a sphere along v and finds its first contact with another shape. The sweep becomes a cast
 * of the centre against the partner grown by the sphere's radius, and the contact is then shifted
 * from the centre to the sphere's surface. For sphere, capsule and box partners, an overlap at the
 * start or a motion too short for a direction is answered by a static test with travel 0. The
 * oriented box uses the box sweep in its own frame. The triangle sweep meets the plane first and
 * turns to an edge when that contact lies outside the triangle.
 */
#include "engine/geometry/KxGeomSphereSweep.h"

#include <cmath>
#include <initializer_list>

#include "engine/geometry/KxGeomAABBContact.h"
#include "engine/geometry/KxGeomBoxSweep.h"
#include "engine/geometry/KxGeomCapsuleContact.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomLineHit.h"
#include "engine/geometry/KxGeomOBBContact.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeomRegion.h"
#include "engine/geometry/KxGeomSegmentHit.h"
#include "engine/geometry/KxGeomSphereContact.h"
#include "engine/geometry/KxGeomTriangleContact.h"

namespace {

void put(f32* out, f32 v) {
  if (out) *out = v;
}
KxVector3 centre(const KxSphere& s) { return {s.x, s.y, s.z}; }

// The static answer of a too-short motion: travel 0, the test's result.
bool atStart(f32* t, bool result) {
  put(t, 0);
  return result;
}

}  // namespace

u32 getSweptTriangleRegion(const KxTriangle& tri, const KxVector3& p) {
  const KxVector3 e1 = tri.p1 - tri.p0, e2 = tri.p2 - tri.p0, w = p - tri.p0;
  const f32 a = e1.dot(e1), b = e1.dot(e2), c = e2.dot(e2), d = e1.dot(w), e = e2.dot(w);
  // s and u are the weights of p1 and p2 times den, so no division is needed, and height off the
  // plane drops out of the products. For p0 (0, 0, 0), p1 (4, 0, 0), p2 (0, 4, 0) and p (3, 3, 0),
  // den is 256 and s and u are 192; the sum 384 exceeds 256, which gives region 4.
  const f32 den = a * c - b * b, s = c * d - b * e, u = a * e - b * d;
  if (s + u > den) return s < 0 ? 6 : u < 0 ? 5 : 4;
  if (s < 0) return u < 0 ? 3 : 2;
  return u < 0 ? 1 : 0;
}

bool sweepSphereSphere(const KxSphere& s, const KxSphere& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                       KxContactInfo* rec2) {
  const f32 lenSq = v.dot(v);
  if (isHitSphereSphere(s, b) || !(lenSq >= KX_FLT_EPSILON))
    return atStart(t, isHitSphereSphereContact(s, b, rec1, rec2));
  const f32 len = std::sqrt(lenSq);
  KxContactInfo tmp;
  f32 tt = 0;
  // Growing B by the moving radius reduces the sphere to its centre. Radius 1 at the origin moving
  // along +x towards radius 2 at x 10 has tt 7, and cp lies 1 further on, at x 8.
  if (!getHitRaySphere({centre(s), v * (1 / len)}, {b.x, b.y, b.z, s.r + b.r}, &tt, &tmp, rec2)) return false;
  // A contact reached exactly at the end of the motion does not count. A late contact returns
  // false but still fills t and the records.
  const bool result = tt * tt < lenSq;
  // From the centre at contact towards B's centre; coincident centres (both
  // radii 0) have no direction, and the centre itself is the contact.
  const KxVector3 w = centre(b) - tmp.mPos;
  const f32 wl = w.length();
  const KxVector3 cp = wl >= KX_FLT_EPSILON ? tmp.mPos + w * (s.r / wl) : tmp.mPos;
  put(t, tt);
  fillContact(rec1, cp, tmp.mNormal, 0, result, tt);
  if (rec2) {
    rec2->mPos = cp;
    rec2->mDistance = 0;
    rec2->mHit = result;
  }
  return result;
}

bool sweepSphereCapsule(const KxSphere& s, const KxCapsule& k, const KxVector3& v, f32* t, KxContactInfo* rec1,
                        KxContactInfo* rec2) {
  const f32 lenSq = v.dot(v);
  // The static test takes the capsule first, hence the swapped records.
  if (!(lenSq >= 0.001f)) return atStart(t, isHitCapsuleSphereContact(k, s, rec2, rec1));
  const KxVector3 axis = k.p1 - k.p0;
  if (!(axis.dot(axis) >= KX_FLT_EPSILON)) return sweepSphereSphere(s, {k.p0.x, k.p0.y, k.p0.z, k.r}, v, t, rec1, rec2);
  if (isHitCapsuleSphere(k, s)) {
    isHitCapsuleSphereContact(k, s, rec2, rec1);
    // The overlap test has decided, so the records are made to agree with the returned true.
    if (rec1) rec1->mHit = true;
    if (rec2) rec2->mHit = true;
    return atStart(t, true);
  }
  const KxVector3 from = centre(s);
  f32 tp = 0;
  if (!getHitSegmentCapsule({from, from + v}, {k.p0, k.p1, k.r + s.r}, &tp, rec1, rec2)) return false;
  if (tp * tp > lenSq) return false;
  put(t, tp);
  if (rec1) {
    // The cast's position is the sphere's centre at contact and its normal points to the capsule,
    // so the touching point lies s.r further on. rec2's normal points back, so there the same step
    // is subtracted.
    rec1->mPos = rec1->mPos + rec1->mNormal * s.r;
    rec1->mDistance = 0;
    rec1->mTravel = tp;
    rec1->mHit = true;
  }
  if (rec2) {
    rec2->mPos = rec2->mPos - rec2->mNormal * s.r;
    rec2->mDistance = 0;
    rec2->mTravel = getSegmentParam({k.p0, k.p1}, rec2->mPos);
    rec2->mHit = true;
  }
  return true;
}

bool sweepSphereAABB(const KxSphere& s, const KxAABB& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                     KxContactInfo* rec2) {
  const f32 lenSq = v.dot(v);
  if (!(lenSq >= 0.001f)) return atStart(t, isHitSphereAABBContact(s, b, rec1, rec2));
  KxContactInfo tmp1, tmp2;
  if (isHitSphereAABBContact(s, b, &tmp1, &tmp2)) {
    fillContact(rec1, tmp1.mPos, tmp1.mNormal, tmp1.mDistance, true);
    fillContact(rec2, tmp2.mPos, tmp2.mNormal, tmp2.mDistance, true);
    return atStart(t, true);
  }
  const f32 r = s.r, len = std::sqrt(lenSq);
  const KxVector3 pos = centre(s), dir = v * (1 / len), grow(r, r, r);
  const KxAABB g{b.minpos - grow, b.maxpos + grow};
  // A sphere clear of the box can still have its centre inside the grown box, near an edge or
  // corner. Starting 2r further back lets the ray enter from outside.
  const KxVector3 o = pos - dir * (2 * r);
  if (o.x >= g.minpos.x && o.x <= g.maxpos.x && o.y >= g.minpos.y && o.y <= g.maxpos.y && o.z >= g.minpos.z &&
      o.z <= g.maxpos.z)
    return false;
  KxContactInfo entry;
  f32 te = 0;
  if (!getHitRayAABB({o, dir}, g, &te, &entry, nullptr)) return false;
  // te includes the run-up of 2r. With radius 1, the centre at x 0 and the box starting at x 5,
  // the grown face is at 4, the ray starts at -2, te is 6 and the travel 6 - 2 = 4.
  if (te > len + 2 * r) return false;

  const u32 code = getAABBRegionCode(b, entry.mPos);

  // Each axis owns two bits of the code, so this counts the axes on which the entry lies outside
  // the real box: code 9 gives 2, an edge region.
  const u32 bits = (code & 3 ? 1 : 0) + (code & 12 ? 1 : 0) + (code & 48 ? 1 : 0);
  KxContactInfo contact;
  f32 travel = 0;
  bool found = false, cornerFirst = false;
  if (bits == 1) {
    // Over a face the grown box is exact. Beside edges and corners it is larger than the rounded
    // shape the centre can touch, so those regions need the tests below.
    travel = te - 2 * r;
    contact = entry;
    found = true;
  } else if (bits == 3) {
    KxVector3 corner;
    getAABBRegionCorner(b, corner, code);
    f32 tc = 0;
    // Round a corner the touchable shape is a sphere of radius r. A miss here still leaves the
    // corner's three edges to try.
    if (getHitRaySphere({pos, dir}, {corner.x, corner.y, corner.z, r}, &tc, &contact, nullptr) && tc <= len) {
      travel = tc;
      cornerFirst = true;
    }
  } else if (bits != 2) {
    return false;
  }
  if (!found) {
    // The edge of an edge region, or the three edges leaving a corner; a
    // later edge wins an equal distance. The centre can leave the corner's
    // region and touch one of its edges before the corner itself: an edge
    // strictly earlier than the corner takes over.
    KxLineSegment edges[4];
    const u32 count = getAABBRegionFeature(edges, b, code);
    f32 best = cornerFirst ? travel : KX_FLT_MAX;
    found = cornerFirst;
    for (u32 i = 0; i < count; ++i) {
      KxContactInfo tmp;
      f32 ti = 0;
      if (getHitRayCapsule({pos, dir}, {edges[i].p0, edges[i].p1, r}, &ti, &tmp, nullptr) && ti <= len &&
          (cornerFirst ? ti < best : ti <= best)) {
        best = ti;
        contact = tmp;
        found = true;
      }
    }
    // The ray entered the grown box where its square rim sticks out past the rounded shape, and
    // passed by.
    if (!found) return false;
    travel = best;
  }
  // An entry behind the start means the sphere touched the face before this motion and has left it
  // since; both shapes are convex, so a straight path does not touch again.
  if (travel < 0) return false;
  const KxVector3 cp = contact.mPos + contact.mNormal * r;
  put(t, travel);
  fillContact(rec1, cp, contact.mNormal, 0, true, travel);
  fillContact(rec2, cp, -contact.mNormal, 0, true);
  return true;
}

bool sweepSphereOBB(const KxSphere& s, const KxOBB& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                    KxContactInfo* rec2) {
  if (!(v.dot(v) >= 0.001f)) return atStart(t, isHitOBBSphereContact(b, s, rec2, rec1));
  KxMatrix inv;
  inv.inverse(b.coord);
  f32 q = 0;
  // The longest of the inverse's first three rows scales the radius into the box's frame, so
  // uneven scale takes the largest factor: rows of length 0.5, 0.5 and 1 leave the radius as it
  // is.
  for (u32 i = 0; i < 3; ++i) {
    const f32* row = inv.m[i];
    const f32 sq = row[0] * row[0] + row[1] * row[1] + row[2] * row[2] + row[3] * row[3];
    if (sq > q) q = sq;
  }
  const KxVector3 c = inv.transformCoord(centre(s));
  const KxSphere local{c.x, c.y, c.z, s.r * std::sqrt(q)};
  const bool result = sweepSphereAABB(local, {-b.extent, b.extent}, inv.transformNormal(v), t, rec1, rec2);
  // Runs after a miss as well. Distances, travels and t stay as measured in the box's frame.
  for (KxContactInfo* rec : {rec1, rec2}) {
    if (!rec) continue;
    rec->mPos = b.coord.transformCoord(rec->mPos);
    rec->mNormal = b.coord.transformNormal(rec->mNormal).normalized();
  }
  return result;
}

bool sweepSphereTriangle(const KxSphere& s, const KxTriangle& tri, const KxVector3& v, f32* t,
                         KxContactInfo* rec1, KxContactInfo* rec2) {
  const KxVector3 n = (tri.p1 - tri.p0).cross(tri.p2 - tri.p0).normalized();
  KxContactInfo tmp;
  f32 travel = 0;
  // A sphere that does not reach the plane cannot touch the triangle.
  if (!sweepSpherePlane(s, {n.x, n.y, n.z, -tri.p0.dot(n)}, v, &travel, &tmp, nullptr)) return false;
  // Captures by reference: it reports what tmp holds when called, so a static test that refills
  // tmp changes the answer.
  const auto finish = [&]() {
    put(t, tmp.mTravel);
    fillContact(rec1, tmp.mPos, tmp.mNormal, tmp.mDistance, true, tmp.mTravel);
    fillContact(rec2, tmp.mPos, -tmp.mNormal, tmp.mDistance, true);
    return true;
  };
  const u32 region = getSweptTriangleRegion(tri, tmp.mPos);
  if (region == 0) {
    if (tmp.mTravel == 0) isHitTriangleSphereContact(tri, s, nullptr, &tmp);
    return finish();
  }
  // With the plane met this early, an edge may already be within the radius at the start; the
  // static test settles that before the cast.
  if (tmp.mTravel < s.r && isHitTriangleSphereContact(tri, s, nullptr, &tmp)) return finish();
  // Regions 1 and 3 take edge p0-p1, 4 and 5 edge p1-p2, 2 and 6 edge p2-p0.
  const KxVector3& e0 = region == 1 || region == 3 ? tri.p0 : region == 4 || region == 5 ? tri.p1 : tri.p2;
  // Vertex regions need no test of their own, since the capsule round the edge ends in a sphere at
  // both vertices.
  const KxVector3& e1 = region == 1 || region == 3 ? tri.p1 : region == 4 || region == 5 ? tri.p2 : tri.p0;
  const KxVector3 from = centre(s);
  // Clears the plane contact so that it cannot pass for the edge's when the cast misses.
  tmp = KxContactInfo();
  const bool result = getHitSegmentCapsule({from, from + v}, {e0, e1, s.r}, t, &tmp, nullptr);
  const KxVector3 cp = tmp.mPos + tmp.mNormal * s.r;
  // The records are written after a miss too, with mHit false.
  fillContact(rec1, cp, tmp.mNormal, tmp.mDistance, result, tmp.mTravel);
  fillContact(rec2, cp, -tmp.mNormal, tmp.mDistance, result, tmp.mTravel);
  return result;
}
