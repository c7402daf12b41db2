/*
 * Sweeps a sphere against a mesh triangle or a rectangle in two stages: first against the plane of
 * the face, then, where the plane contact falls outside the face, against the edge or corner that
 * the region code names. The two rectangle functions build corners and a plane and hand them to
 * sweepRect; the triangle has its own path because its edges can be switched off. Both stages
 * share one record, so the region is taken from the plane contact's point before a later stage
 * overwrites it.
 */
#include "engine/geometry/KxGeomMeshSweep.h"

#include "engine/geometry/KxGeomBoxSweep.h"
#include "engine/geometry/KxGeomCapsuleContact.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeomSegmentHit.h"
#include "engine/geometry/KxGeomSphereContact.h"
#include "engine/geometry/KxGeomSphereSweep.h"
#include "engine/geometry/KxGeomTriangleContact.h"

namespace {

KxVector3 centre(const KxSphere& s) { return {s.x, s.y, s.z}; }

// The feature of a rectangle's region: an edge capsule or a corner sphere,
// both of the sphere's radius. The corners are in the order of KxQuad.
struct QuadFeature {
  bool edge;
  KxVector3 a, b;
};
// The bits 1, 2, 4 and 8 name edges, and a sum of two names the corner those edges share: 9 is 1 +
// 8, the edges p0-p1 and p1-p3, so the corner is p1. The corners run row by row, so p0-p3 is a
// diagonal and has no code.
bool getQuadFeature(u32 code, const KxVector3 (&p)[4], QuadFeature& out) {
  switch (code) {
    case 1: out = {true, p[0], p[1]}; return true;
    case 2: out = {true, p[2], p[3]}; return true;
    case 4: out = {true, p[0], p[2]}; return true;
    case 8: out = {true, p[1], p[3]}; return true;
    case 5: out = {false, p[0], p[0]}; return true;
    case 6: out = {false, p[2], p[2]}; return true;
    case 9: out = {false, p[1], p[1]}; return true;
    case 10: out = {false, p[3], p[3]}; return true;
    default: return false;  // 3, 7 and above 10: beyond both ends of one direction
  }
}

// Shared by both rectangles once the plane and corners are known.
template <class Region>
bool sweepRect(const KxSphere& s, const KxPlane& plane, const KxVector3 (&corners)[4], Region&& regionOf,
               const KxVector3& v, KxContactInfo* out, u32* code, bool oneSided) {
  const KxVector3 up(plane.nx, plane.ny, plane.nz);
  if (oneSided && v.normalized().dot(up) > 0) return false;
  KxContactInfo local;
  // A record is needed even when the caller wants none, since the region is computed from the
  // point written into it.
  KxContactInfo* rec = out ? out : &local;
  if (!sweepSpherePlane(s, plane, v, nullptr, rec, nullptr)) return false;
  const u32 c = regionOf(rec->mPos);
  if (code) *code = c;
  if (c == 0) return true;
  QuadFeature f;
  if (!getQuadFeature(c, corners, f)) return false;
  // A sphere that touches the feature at the start is answered first, without looking at the path,
  // because its centre already lies within the grown shape.
  const KxVector3 pos = centre(s);
  const bool touching = f.edge ? isHitCapsulePointContact({f.a, f.b, s.r}, pos, rec)
                               : isHitSpherePointContact({f.a.x, f.a.y, f.a.z, s.r}, pos, rec);
  if (touching) {
    // The feature's record, turned round to be the sphere's at its centre.
    rec->mPos = rec->mPos + rec->mNormal * rec->mDistance;
    rec->mNormal = -rec->mNormal;
    return true;
  }
  // The sphere shrinks to its centre and the edge or corner grows by r, so a plain segment test
  // does the work of the sweep.
  const KxLineSegment path{pos, pos + v};
  const bool hit = f.edge ? getHitSegmentCapsule(path, {f.a, f.b, s.r}, nullptr, rec, nullptr)
                          : getHitSegmentSphere(path, {f.a.x, f.a.y, f.a.z, s.r}, nullptr, rec, nullptr);
  if (!hit) return false;
  // The path meets the grown shape, r away from the feature itself, so the point is moved by r
  // along the recorded normal.
  rec->mPos = rec->mPos + rec->mNormal * s.r;
  return true;
}

}  // namespace

bool sweepSphereMeshTriangle(const KxSphere& s, const KxTriangle& tri, const KxVector3& n, const KxVector3& v,
                             KxContactInfo* out, bool edge01, bool edge12, bool edge20) {
  KxContactInfo local;
  KxContactInfo* rec = out ? out : &local;
  if (!sweepSpherePlane(s, {n.x, n.y, n.z, -tri.p0.dot(n)}, v, nullptr, rec, nullptr)) return false;
  const u32 region = getSweptTriangleRegion(tri, rec->mPos);
  if (region == 0) return true;
  // A sphere overlapping the triangle at the start is a hit whatever the edge flags say. With a
  // travel of 0 the static triangle contact replaces the plane contact; otherwise the plane
  // contact stands.
  if (isHitSphereTriangle(tri, s)) {
    if (rec->mTravel == 0) isHitTriangleSphereContact(tri, s, nullptr, rec);
    return true;
  }
  // Motion too short to have a direction gives no path to follow, so the static test decides. The
  // negated comparison sends a NaN here as well.
  if (!(v.dot(v) >= KX_FLT_EPSILON)) return isHitTriangleSphereContact(tri, s, nullptr, rec);
  // Regions 1 and 3 take edge p0-p1, 4 and 5 edge p1-p2, 2 and 6 edge p2-p0.
  const bool first = region == 1 || region == 3, second = region == 4 || region == 5;
  const KxLineSegment edge = first ? KxLineSegment{tri.p0, tri.p1}
                             : second ? KxLineSegment{tri.p1, tri.p2}
                                      : KxLineSegment{tri.p2, tri.p0};
  const bool on = first ? edge01 : second ? edge12 : edge20;
  if (!on) return getClosestPointSegment(edge, rec->mPos, nullptr) < 0.001f;
  const KxVector3 pos = centre(s);
  const bool result = getHitSegmentCapsule({pos, pos + v}, {edge.p0, edge.p1, s.r}, nullptr, rec, nullptr);
  rec->mPos = rec->mPos + rec->mNormal * s.r;
  return result;
}

bool sweepSphereQuadXZ(const KxSphere& s, const KxQuadXZ& q, const KxVector3& v, KxContactInfo* rec, u32* code,
                       bool oneSided) {
  const KxVector3 corners[4] = {{q.corner[0][0], q.y, q.corner[0][1]},
                                {q.corner[1][0], q.y, q.corner[1][1]},
                                {q.corner[2][0], q.y, q.corner[2][1]},
                                {q.corner[3][0], q.y, q.corner[3][1]}};
  return sweepRect(
      s, {0, 1, 0, -q.y}, corners, [&q](const KxVector3& p) { return getQuadXZRegionCode(q, p); }, v, rec, code,
      oneSided);
}

bool sweepSphereQuad(const KxSphere& s, const KxQuad& q, const KxVector3& v, KxContactInfo* rec, u32* code,
                     bool oneSided) {
  const KxVector3 corners[4] = {q.p0, q.p1, q.p2, q.p3};
  // The sweep plane takes its normal from the stored plane but its distance from p0, so it passes
  // exactly through that corner.
  const KxVector3 n(q.plane.nx, q.plane.ny, q.plane.nz);
  return sweepRect(
      s, {n.x, n.y, n.z, -q.p0.dot(n)}, corners, [&q](const KxVector3& p) { return getQuadRegionCode(q, p); }, v,
      rec, code, oneSided);
}
