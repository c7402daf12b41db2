#include "engine/geometry/KxGeomOverlap.h"

#include "engine/geometry/KxGeomDistance.h"

namespace {
KxVector3 centre(const KxSphere& s) { return {s.x, s.y, s.z}; }
f32 distSq(const KxVector3& a, const KxVector3& b) {
  const KxVector3 d = a - b;
  return d.dot(d);
}
}  // namespace

bool isHitSpherePoint(const KxSphere& s, const KxVector3& p) { return distSq(p, centre(s)) <= s.r * s.r; }

bool isHitSphereSphere(const KxSphere& a, const KxSphere& b) {
  const f32 r = a.r + b.r;
  return distSq(centre(a), centre(b)) <= r * r;
}

bool isHitSphereAABB(const KxAABB& box, const KxSphere& s) {
  KxVector3 closest;
  return getClosestPointAABB(box, centre(s), closest) <= s.r * s.r;
}

bool isHitSphereOBB(const KxOBB& box, const KxSphere& s) {
  KxVector3 closest;
  return getClosestPointOBB(box, centre(s), closest) <= s.r * s.r;
}

bool isHitSphereTriangle(const KxTriangle& tri, const KxSphere& s) {
  return getDistSqTrianglePoint(tri, centre(s)) - s.r * s.r <= 0.001f;
}

bool isHitCapsulePoint(const KxCapsule& c, const KxVector3& p) {
  return getClosestPointSegment({c.p0, c.p1}, p, nullptr) <= c.r * c.r;
}

bool isHitCapsuleSphere(const KxCapsule& c, const KxSphere& s) {
  const f32 r = c.r + s.r;
  return getClosestPointSegment({c.p0, c.p1}, centre(s), nullptr) <= r * r;
}

bool isHitCylinderPoint(const KxCylinder& c, const KxVector3& p) {
  const KxVector3 axis = c.p1 - c.p0;
  const f32 lenSq = axis.dot(axis);
  if (!(lenSq >= KX_FLT_EPSILON)) return false;
  const f32 len = std::sqrt(lenSq);
  const KxLine line{c.p0, {axis.x / len, axis.y / len, axis.z / len}};
  f32 t = 0;
  const f32 q = getClosestPointLine(line, p, &t);
  return q <= c.r * c.r && t >= 0 && t <= len;
}

bool isHitSegmentTriangle(const KxTriangle& tri, const KxLineSegment& seg) {
  const KxVector3 n = (tri.p1 - tri.p0).cross(tri.p2 - tri.p0).normalized();
  const f32 h0 = n.dot(seg.p0 - tri.p0), h1 = n.dot(seg.p1 - tri.p0);
  const KxVector3 d = seg.p1 - seg.p0;
  // Too short for a direction: the point p0 on the plane, inside or by an edge.
  if (d.dot(d) < KX_FLT_EPSILON && std::fabs(h0) < 0.001f &&
      isPointInTriangle(tri.p0, tri.p1, tri.p2, n, seg.p0, 0.01f))
    return true;
  // Ends on both sides, or one on the plane: test the crossing point. Equal
  // heights (a point, or a segment lying in the plane) have no crossing.
  if (h0 != h1 && ((h0 <= 0 && h1 >= 0) || (h0 >= 0 && h1 <= 0))) {
    const f32 t = h0 / (h0 - h1);
    const KxVector3 x = seg.p0 + (seg.p1 - seg.p0) * t;
    return isPointInTriangle(tri.p0, tri.p1, tri.p2, n, x, 0.01f);
  }
  if (!(std::fabs(h0) < 0.001f && std::fabs(h1) < 0.001f)) return false;
  const KxLineSegment edges[3] = {{tri.p0, tri.p1}, {tri.p1, tri.p2}, {tri.p2, tri.p0}};
  for (const KxLineSegment& e : edges)
    if (getClosestPointsSegmentSegment(seg, e, nullptr, nullptr, 0.001f) <= 0.001f) return true;
  return false;
}
