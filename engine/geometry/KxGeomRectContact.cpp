/*
 * Tests segments and spheres against flat rectangles in two stages: first the rectangle's plane,
 * then the region code of the contact point within it. Region 0 keeps the plane's answer, while
 * any other valid code leads to an edge or a corner. Both segment tests share segmentRect through
 * a small Rect built per call, whose corner order must match the region bits and edgeOf.
 */
#include "engine/geometry/KxGeomRectContact.h"

#include "engine/geometry/KxGeomCapsuleContact.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomPlaneContact.h"
#include "engine/geometry/KxGeomSphereContact.h"

namespace {

// Corners in the order c0..c3 of either rectangle, and its plane.
struct Rect {
  KxVector3 c[4];
  KxPlane plane;
};

// The edges by the region bits: 1 c0-c1, 2 c2-c3, 4 c0-c2, 8 c1-c3.
bool edgeOf(u32 bit, const Rect& r, KxLineSegment& out) {
  switch (bit) {
    case 1: out = {r.c[0], r.c[1]}; return true;
    case 2: out = {r.c[2], r.c[3]}; return true;
    case 4: out = {r.c[0], r.c[2]}; return true;
    case 8: out = {r.c[1], r.c[3]}; return true;
    default: return false;
  }
}

// regionOf receives quad untyped and casts it back, so the two must be passed as a matching pair,
// with r built from the same rectangle. Null outputs are bound to locals because t and the record
// are used as working values.
bool segmentRect(const KxLineSegment& seg, const Rect& r, u32 (*regionOf)(const void*, const KxVector3&),
                 const void* quad, bool crossingPoint, f32* tOut, KxContactInfo* recOut) {
  f32 tLocal = 0;
  KxContactInfo recLocal;
  f32& t = tOut ? *tOut : tLocal;
  KxContactInfo& rec = recOut ? *recOut : recLocal;

  const KxVector3 n(r.plane.nx, r.plane.ny, r.plane.nz);
  const KxVector3 d = seg.p1 - seg.p0, u = d.normalized();
  KxContactInfo T;
  t = 0;
  const bool planeHit = isHitPlaneSegmentContact(r.plane, seg, nullptr, nullptr, &T, &t, crossingPoint);
  KxVector3 X = T.mPos;
  if (planeHit) {
    const f32 un = d.dot(n);
    if (-1e-5f < un && un < 1e-5f) {
      // Lying in the plane: no crossing to divide by, so measure from p0.
      t = 0;
      X = seg.p0;
      T.mPos = seg.p0;
    } else {
      // Finds the true crossing again, because without crossingPoint the plane test reports an
      // end's foot. For heights 3 and -1 on a vertical segment s is 0.75 and t 3, and the region
      // is judged there while T keeps the contact at p1.
      const f32 s = -(n.dot(seg.p0) + r.plane.dist) / un;
      if (0 <= s && s <= 1) t = d.length() * s;
      X = seg.p0 + u * t;
    }
  }
  const u32 code = regionOf(quad, X);
  if (code == 0) {
    rec = T;
    return planeHit;
  }
  const u32 first = code & 3, second = code & 12;
  // Opposite sides at once, or unknown bits, name no edge; the record is left unwritten.
  if (first == 3 || second == 12 || code > 15) return false;
  KxLineSegment edge;
  f32 tE = 0;
  if (first && second) {
    KxLineSegment e1, e2;
    edgeOf(first, r, e1);
    edgeOf(second, r, e2);
    f32 t1 = 0, tE1 = 0, t2 = 0, tE2 = 0;
    const f32 d1 = getClosestPointsSegmentSegment(seg, e1, &t1, &tE1, 0.001f);
    const f32 d2 = getClosestPointsSegmentSegment(seg, e2, &t2, &tE2, 0.001f);
    // Beyond a corner either edge may be the nearer one, so both are measured; the strict
    // comparison gives ties to the second.
    if (d1 < d2) {
      edge = e1, t = t1, tE = tE1;
    } else {
      edge = e2, t = t2, tE = tE2;
    }
  } else {
    edgeOf(first | second, r, edge);
    getClosestPointsSegmentSegment(seg, edge, &t, &tE, 0.001f);
  }
  // tE is a length along the edge, hence the normalised direction.
  const KxVector3 E = edge.p0 + (edge.p1 - edge.p0).normalized() * tE;
  const KxVector3 v = seg.p0 + u * t - E;
  const f32 L = v.length();
  const bool hit = L < KX_FLT_EPSILON;
  fillContact(&rec, E, v.normalized(), L, hit);
  return hit;
}

u32 regionXZ(const void* q, const KxVector3& p) { return getQuadXZRegionCode(*static_cast<const KxQuadXZ*>(q), p); }
u32 regionQuad(const void* q, const KxVector3& p) { return getQuadRegionCode(*static_cast<const KxQuad*>(q), p); }

KxVector3 cornerXZ(const KxQuadXZ& q, int i) { return {q.corner[i][0], q.y, q.corner[i][1]}; }

// Derives dist from p0 so that n . x + dist is 0 on the quad: an upward normal with p0 at height 3
// gives -3.
KxPlane planeOf(const KxQuad& q) {
  const KxVector3 n(q.plane.nx, q.plane.ny, q.plane.nz);
  return {n.x, n.y, n.z, -n.dot(q.p0)};
}

}  // namespace

bool isHitSegmentQuadXZContact(const KxLineSegment& seg, const KxQuadXZ& quad, f32* t, KxContactInfo* rec) {
  const Rect r{{cornerXZ(quad, 0), cornerXZ(quad, 1), cornerXZ(quad, 2), cornerXZ(quad, 3)}, {0, 1, 0, -quad.y}};
  return segmentRect(seg, r, regionXZ, &quad, false, t, rec);
}

bool isHitSegmentQuadContact(const KxLineSegment& seg, const KxQuad& quad, f32* t, KxContactInfo* rec) {
  const Rect r{{quad.p0, quad.p1, quad.p2, quad.p3}, planeOf(quad)};
  return segmentRect(seg, r, regionQuad, &quad, true, t, rec);
}

bool isHitSphereQuadContact(const KxSphere& sphere, const KxQuad& quad, KxContactInfo* recOut, u32* regionOut) {
  KxContactInfo recLocal;
  KxContactInfo& rec = recOut ? *recOut : recLocal;
  // A sphere clear of the plane cannot touch the quad, so the region stays unwritten. After a hit
  // the record is read back for the contact point, which is why a null output needs the local one.
  if (!isHitSpherePlaneContact(sphere, planeOf(quad), &rec, nullptr)) return false;
  const KxVector3 q = rec.mPos - quad.p0;
  const f32 u = q.dot(quad.axisU), v = q.dot(quad.axisV);
  u32 code = u < 0 ? 1 : (u > quad.lenU ? 2 : 0);
  if (v < 0) code += 4;
  else if (v > quad.lenV) code += 8;
  if (regionOut) *regionOut = code;
  const KxVector3 c(sphere.x, sphere.y, sphere.z);
  const f32 r = sphere.r;
  // A sphere touches an edge exactly when its centre is within r of it, so the edge takes over the
  // radius and the centre is tested as a point. This overwrites the plane contact in rec, as the
  // corner test does.
  auto capsule = [&](const KxVector3& a, const KxVector3& b) {
    return isHitCapsulePointContact({a, b, r}, c, &rec);
  };
  auto corner = [&](const KxVector3& p) { return isHitSpherePointContact({p.x, p.y, p.z, r}, c, &rec); };
  // The codes are sums of one bit per axis: u below 0 with v beyond lenV gives 1 + 8 = 9, the
  // corner p1 = p0 + edgeV.
  switch (code) {
    case 0: return true;
    case 1: return capsule(quad.p0, quad.p1);
    case 2: return capsule(quad.p2, quad.p3);
    case 4: return capsule(quad.p0, quad.p2);
    case 8: return capsule(quad.p1, quad.p3);
    case 5: return corner(quad.p0);
    case 6: return corner(quad.p2);
    case 9: return corner(quad.p1);
    case 10: return corner(quad.p3);
    default: return false;
  }
}
