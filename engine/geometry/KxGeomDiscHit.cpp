#include "engine/geometry/KxGeomDiscHit.h"

#include "engine/geometry/KxGeomDistance.h"

namespace {

// The plane tests give FLT_MAX for a parallel path; its point would be from
// + FLT_MAX dir (infinite, or NaN on a zero component), so the start stands in.
bool withinRadius(bool crossed, f32 t, const KxVector3& start, const KxVector3& dir, const KxVector3& centre,
                  f32 radius, KxVector3& point) {
  if (t == KX_FLT_MAX) {
    point = start;
    return false;
  }
  point = start + dir * t;
  if (!crossed) return false;
  const KxVector3 d = point - centre;
  return d.dot(d) < radius * radius;
}

}  // namespace

bool getHitLineDisc(const KxLine& line, const KxPlane& plane, const KxVector3& centre, f32& t, KxVector3& point,
                    f32 radius) {
  const bool crossed = isHitLinePlane(line, plane, &t);
  return withinRadius(crossed, t, line.from, line.dir, centre, radius, point);
}

bool isHitLineDisc(const KxLine& line, const KxPlane& plane, const KxVector3& centre, f32 radius) {
  f32 t;
  KxVector3 point;
  return getHitLineDisc(line, plane, centre, t, point, radius);
}

bool getHitRayDisc(const KxRay& ray, const KxPlane& plane, const KxVector3& centre, f32& t, KxVector3& point,
                   f32 radius) {
  const bool crossed = isHitRayPlane(ray, plane, &t);
  return withinRadius(crossed, t, ray.from, ray.dir, centre, radius, point);
}

bool isHitRayDisc(const KxRay& ray, const KxPlane& plane, const KxVector3& centre, f32 radius) {
  f32 t;
  KxVector3 point;
  return getHitRayDisc(ray, plane, centre, t, point, radius);
}

bool getHitSegmentDisc(const KxLineSegment& seg, const KxPlane& plane, const KxVector3& centre, f32& t,
                       KxVector3& point, f32 radius, f32 tolerance) {
  const bool crossed = isHitSegmentPlane(seg, plane, &t, tolerance);
  // A segment too short for a direction is its point p0 (t 0 on the plane).
  const KxVector3 d = seg.p1 - seg.p0;
  KxVector3 u;
  if (!(d.dot(d) < KX_FLT_EPSILON)) {
    const f32 len = d.length();
    u = {d.x / len, d.y / len, d.z / len};
  }
  return withinRadius(crossed, t, seg.p0, u, centre, radius, point);
}

bool isHitSegmentDisc(const KxLineSegment& seg, const KxPlane& plane, const KxVector3& centre, f32 radius) {
  f32 t;
  KxVector3 point;
  return getHitSegmentDisc(seg, plane, centre, t, point, radius, KX_FLT_EPSILON);
}
