/*
 * Answers contact questions about an oriented box by turning them into questions about an
 * axis-aligned box centred on the origin. The tests build a Frame, map the partner with it, let
 * the matching axis-aligned test fill the records and map those back with toWorld. The two plane
 * tests stay in world space instead and measure the box's two extreme corners against the plane.
 * Radii and distances are not rescaled between the frames, so coord is expected to turn and move
 * the box without scaling it.
 */
#include "engine/geometry/KxGeomOBBContact.h"

#include <cmath>

#include "engine/geometry/KxGeomAABBContact.h"

namespace {

KxVector3 turn(const KxMatrix& m, const KxVector3& v) { return m.transformNormal(v); }

// The box and its inverse coord, computed once for the call.
struct Frame {
  KxMatrix inv;
  KxAABB local;
  explicit Frame(const KxOBB& box) {
    inv.inverse(box.coord);
    // The extents must not be negative, or -e would no longer be the minimum corner.
    const KxVector3 e(box.extent.x, box.extent.y, box.extent.z);
    local = {-e, e};
  }
  KxVector3 point(const KxVector3& p) const { return inv.transformCoord(p); }
  KxVector3 dir(const KxVector3& d) const { return turn(inv, d); }
};

// Callers run this after a miss too, so the nearest-point data of a miss also ends up in world
// space. Position and normal are converted; the distance stays as the box-frame test wrote it.
void toWorld(const KxOBB& box, KxContactInfo* rec) {
  if (!rec) return;
  rec->mPos = box.coord.transformCoord(rec->mPos);
  rec->mNormal = turn(box.coord, rec->mNormal).normalized();
}


// The plane tests from the corners farthest along and against n.

}  // namespace

KxVector3 getOBBSupportCorner(const KxOBB& box, const KxMatrix& inverse, const KxVector3& dir) {
  const KxVector3 v = dir.x == 0 && dir.y == 0 && dir.z == 0 ? KxVector3(1, 1, 1) : dir;
  const KxVector3 l = turn(inverse, v);
  // Each component picks its side independently: extents (1, 2, 3) with the local direction (1,
  // -1, 0) give the local corner (1, -2, -3).
  const KxVector3 corner(l.x > 0 ? box.extent.x : -box.extent.x, l.y > 0 ? box.extent.y : -box.extent.y,
                         l.z > 0 ? box.extent.z : -box.extent.z);
  return box.coord.transformCoord(corner);
}

bool isHitOBBPointContact(const KxOBB& box, const KxVector3& p, KxContactInfo* rec) {
  const Frame f(box);
  const bool hit = isHitAABBPointContact(f.local, f.point(p), rec);
  toWorld(box, rec);
  return hit;
}

bool isHitOBBLineContact(const KxOBB& box, const KxLine& line, KxContactInfo* rec, f32* lineParam) {
  const Frame f(box);
  const bool hit = isHitAABBLineContact(f.local, {f.point(line.from), f.dir(line.dir).normalized()}, rec, lineParam);
  toWorld(box, rec);
  return hit;
}

bool isHitOBBRayContact(const KxOBB& box, const KxRay& ray, KxContactInfo* rec, f32* rayParam) {
  const Frame f(box);
  // The ray's direction keeps the length it has after the turn, whereas the line's is made unit.
  const bool hit = isHitAABBRayContact(f.local, {f.point(ray.from), f.dir(ray.dir)}, rec, rayParam);
  toWorld(box, rec);
  return hit;
}

bool isHitOBBSegmentContact(const KxOBB& box, const KxLineSegment& seg, KxContactInfo* rec, f32* segParam) {
  const Frame f(box);
  const bool hit = isHitAABBSegmentContact(f.local, {f.point(seg.p0), f.point(seg.p1)}, rec, segParam);
  toWorld(box, rec);
  return hit;
}

bool isHitOBBSphereContact(const KxOBB& box, const KxSphere& sphere, KxContactInfo* recBox,
                           KxContactInfo* recSphere) {
  const Frame f(box);
  const KxVector3 c = f.point({sphere.x, sphere.y, sphere.z});
  // The axis-aligned test takes the sphere first, so the records are passed in the opposite order
  // to this function's own.
  const bool hit = isHitSphereAABBContact({c.x, c.y, c.z, sphere.r}, f.local, recSphere, recBox);
  toWorld(box, recBox);
  toWorld(box, recSphere);
  return hit;
}

bool isHitOBBCapsuleContact(const KxOBB& box, const KxCapsule& cap, KxContactInfo* recBox,
                            KxContactInfo* recCapsule) {
  const Frame f(box);
  const bool hit = isHitAABBCapsuleContact(f.local, {f.point(cap.p0), f.point(cap.p1), cap.r}, recBox, recCapsule);
  toWorld(box, recBox);
  toWorld(box, recCapsule);
  return hit;
}

bool isHitOBBPlaneContact(const KxOBB& box, const KxPlane& plane, KxContactInfo* recBox, KxContactInfo* recPlane) {
  const Frame f(box);
  const KxVector3 n(plane.nx, plane.ny, plane.nz);
  // The signed distances of these two corners bound those of the whole box. A box of half height 1
  // centred at y = 3 gives 4 and 2 over the plane y = 0: both positive, so the box is clear of it.
  const KxVector3 hi = getOBBSupportCorner(box, f.inv, n), lo = getOBBSupportCorner(box, f.inv, -n);
  return reportBoxPlaneContact(n, hi, n.dot(hi) + plane.dist, lo, n.dot(lo) + plane.dist, recBox, recPlane);
}

bool isHitOBBPlaneXZContact(const KxOBB& box, const KxPlaneXZ& plane, KxContactInfo* recBox,
                            KxContactInfo* recPlane) {
  const Frame f(box);
  const KxVector3 hi = getOBBSupportCorner(box, f.inv, KxVector3::UNIT_Y);
  const KxVector3 lo = getOBBSupportCorner(box, f.inv, -KxVector3::UNIT_Y);
  return reportBoxPlaneContact(KxVector3::UNIT_Y, hi, hi.y + plane.d, lo, lo.y + plane.d, recBox, recPlane);
}
