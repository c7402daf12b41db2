#include "engine/geometry/KxGeomTriangleContact.h"

#include "engine/geometry/KxGeomDistance.h"

namespace {

constexpr f32 kTouchSq = 0.001f;

// The region of the point's projection from the undivided barycentric
// weights: 0 inside, 1 edge p0-p1, 2 edge p2-p0, 3 vertex p0, 4 edge p1-p2,
// 5 vertex p1, 6 vertex p2. No division, so a triangle without area still
// gives a region.
u32 regionOf(const KxTriangle& t, const KxVector3& p) {
  const KxVector3 e0 = t.p1 - t.p0, e1 = t.p2 - t.p0, q = p - t.p0;
  const f32 a = e0.dot(e0), b = e0.dot(e1), c = e1.dot(e1), k0 = e0.dot(q), k1 = e1.dot(q);
  const f32 det = a * c - b * b, sN = c * k0 - b * k1, tN = a * k1 - b * k0;
  if (sN + tN <= det) return (tN < 0 ? 1u : 0u) + (sN < 0 ? 2u : 0u);
  return sN < 0 ? 6u : tN < 0 ? 5u : 4u;
}

}  // namespace

bool isHitTrianglePointContact(const KxTriangle& tri, const KxVector3& point, KxGeomContact* out) {
  const KxVector3 n = (tri.p1 - tri.p0).cross(tri.p2 - tri.p0).normalized();
  KxVector3 closest, normal = n;
  f32 distance = 0;
  bool hit;
  const u32 region = regionOf(tri, point);
  if (region == 0) {
    const f32 s = n.dot(point) - n.dot(tri.p0);
    hit = std::fabs(s) < 0.001f;
    closest = hit ? point : point - n * s;
    if (!hit) {
      distance = std::fabs(s);
      normal = s >= 0 ? n : -n;
    }
  } else {
    f32 sq;
    if (region == 3 || region == 5 || region == 6) {
      closest = region == 3 ? tri.p0 : region == 5 ? tri.p1 : tri.p2;
      const KxVector3 off = point - closest;
      sq = off.dot(off);
    } else {
      const KxLineSegment edge = region == 1 ? KxLineSegment{tri.p0, tri.p1}
                                 : region == 2 ? KxLineSegment{tri.p2, tri.p0}
                                               : KxLineSegment{tri.p1, tri.p2};
      f32 along = 0;
      sq = getClosestPointSegment(edge, point, &along);
      closest = edge.p0 + (edge.p1 - edge.p0).normalized() * along;
    }
    hit = sq < kTouchSq;
    if (!hit) {
      const KxVector3 off = point - closest;
      distance = off.length();
      normal = off.normalized();
    }
  }
  if (out) *out = {closest + KxVector3(), normal, distance, 0, false};
  return hit;
}
