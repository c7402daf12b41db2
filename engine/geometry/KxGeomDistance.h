#pragma once
// Closest points and squared distances between the geometric value types, and
// the crossing tests of lines, rays and segments against planes and boxes.
// Free functions without state, all in f32.
//
// Line and ray directions are unit vectors and are not normalised here; every
// parameter is a distance from the start point (a segment's from p0, between 0
// and its length), never a fraction. Distances are squared. Functions that
// take two directions treat them as parallel when 1 - (u.v)^2 <= tolerance
// (the engine passes 0.001). A segment whose squared length is below
// FLT_EPSILON is measured as its point p0 with parameter 0. Optional outputs
// are pointers that may be null.
#include "engine/core/KxShape.h"

// Point against line, ray and segment.
f32 getDistSqLinePoint(const KxLine& line, const KxVector3& point, f32* lineParam);
f32 getDistSqRayPoint(const KxRay& ray, const KxVector3& point, f32* rayParam);
f32 getClosestPointSegment(const KxLineSegment& seg, const KxVector3& point, f32* segParam);
// offset = point - closest.
f32 getClosestPointOnSegment(const KxLineSegment& seg, const KxVector3& point, KxVector3& offset,
                             KxVector3& closest, f32& segParam);

// Pairs of lines, rays and segments.
f32 getDistSqLineLine(const KxLine& a, const KxLine& b, f32* paramA, f32* paramB, f32 tolerance);
f32 getDistSqRayLine(const KxRay& ray, const KxLine& line, f32* rayParam, f32* lineParam, f32 tolerance);
f32 getDistSqRayRay(const KxRay& a, const KxRay& b, f32* paramA, f32* paramB, f32 tolerance);
f32 getDistSqRaySegment(const KxRay& ray, const KxLineSegment& seg, f32* rayParam, f32* segParam, f32 tolerance);
f32 getDistSqSegmentLine(const KxLineSegment& seg, const KxLine& line, f32* segParam, f32* lineParam,
                         f32 tolerance);
f32 getDistSqSegmentSegment(const KxLineSegment& a, const KxLineSegment& b, f32* paramA, f32* paramB,
                            f32 tolerance);

// Boxes. The oriented box measures in its own frame (a scaled coord gives
// scaled distances). Lines, rays and segments that cross the box give 0 and
// the entry parameter of the slab test.
f32 getClosestPointAABB(const KxAABB& box, const KxVector3& point, KxVector3& closest);
f32 getClosestPointOBB(const KxOBB& box, const KxVector3& point, KxVector3& closest);
f32 getDistSqLineAABB(const KxAABB& box, const KxLine& line, f32* lineParam);
f32 getDistSqRayAABB(const KxAABB& box, const KxRay& ray, f32* rayParam);
f32 getDistSqSegmentAABB(const KxAABB& box, const KxLineSegment& seg, f32* segParam);

// Triangles.
f32 getDistSqTrianglePoint(const KxTriangle& tri, const KxVector3& point);
f32 getDistSqTriangleSegment(const KxTriangle& tri, const KxLineSegment& seg, f32* segParam);
// Inside unless the point lies more than `tolerance` outside an edge, in units
// of length squared times |normal| (the edge products are not normalised).
// The point the triangle tests aim from: the meeting point of the lines
// through the midpoints of p0-p1 and p0-p2 along those edges' feet, or that
// first midpoint when either foot sits on it.
KxVector3 getTriangleReferencePoint(const KxVector3& p0, const KxVector3& p1, const KxVector3& p2);
bool isPointInTriangle(const KxVector3& p0, const KxVector3& p1, const KxVector3& p2, const KxVector3& normal,
                       const KxVector3& point, f32 tolerance);

// Crossing tests. A plane is normal . x + dist = 0 with a unit normal; a
// direction whose component along the normal is below 1e-5 is parallel.
bool isHitLinePlane(const KxLine& line, const KxPlane& plane);
// As isHitLinePlane; the parameter is 3.4028235e38 when parallel.
bool intersectLinePlane(const KxLine& line, const KxPlane& plane, f32* param);
bool isHitRayPlane(const KxRay& ray, const KxPlane& plane, f32* param);
bool isHitRayYPlane(const KxRayY& ray, const KxPlane& plane);
// Crosses when the crossing lies at or after p0 and t^2 <= length^2 + tolerance.
bool isHitSegmentPlane(const KxLineSegment& seg, const KxPlane& plane, f32* param, f32 tolerance);
// Slab tests. The entry parameter is where the line through the shape enters
// the box: negative when the ray or segment starts inside.
bool isHitLineAABB(const KxAABB& box, const KxLine& line, f32* entry);
bool isHitRayAABB(const KxAABB& box, const KxRay& ray, f32* entry);
bool isHitSegmentAABB(const KxAABB& box, const KxLineSegment& seg, f32* entry);

// The names the contact tests use.
inline f32 getClosestPointLine(const KxLine& line, const KxVector3& point, f32* lineParam) {
  return getDistSqLinePoint(line, point, lineParam);
}
inline f32 getClosestPointRay(const KxRay& ray, const KxVector3& point, f32* rayParam) {
  return getDistSqRayPoint(ray, point, rayParam);
}
inline f32 getClosestPointSegmentVector(const KxLineSegment& seg, const KxVector3& point, KxVector3& offset,
                                        KxVector3& closest, f32& segParam) {
  return getClosestPointOnSegment(seg, point, offset, closest, segParam);
}
inline f32 getClosestPointSegmentDistance(const KxLineSegment& seg, const KxVector3& point) {
  f32 s = 0;
  getClosestPointSegment(seg, point, &s);
  return s;
}
// The pair tests' name for it.
inline f32 getSegmentParam(const KxLineSegment& seg, const KxVector3& point) {
  return getClosestPointSegmentDistance(seg, point);
}
inline f32 getClosestPointsLineLine(const KxLine& a, const KxLine& b, f32* paramA, f32* paramB, f32 tolerance) {
  return getDistSqLineLine(a, b, paramA, paramB, tolerance);
}
inline f32 getClosestPointsSegmentLine(const KxLineSegment& seg, const KxLine& line, f32* segParam, f32* lineParam,
                                       f32 tolerance) {
  return getDistSqSegmentLine(seg, line, segParam, lineParam, tolerance);
}
inline f32 getClosestPointsRaySegment(const KxRay& ray, const KxLineSegment& seg, f32* rayParam, f32* segParam,
                                      f32 tolerance) {
  return getDistSqRaySegment(ray, seg, rayParam, segParam, tolerance);
}
inline f32 getClosestPointsSegmentSegment(const KxLineSegment& a, const KxLineSegment& b, f32* paramA,
                                          f32* paramB, f32 tolerance) {
  return getDistSqSegmentSegment(a, b, paramA, paramB, tolerance);
}
inline f32 getClosestPointsAABBLine(const KxAABB& box, const KxLine& line, f32* lineParam) {
  return getDistSqLineAABB(box, line, lineParam);
}
inline f32 getClosestPointsAABBRay(const KxAABB& box, const KxRay& ray, f32* rayParam) {
  return getDistSqRayAABB(box, ray, rayParam);
}
inline f32 getClosestPointsAABBSegment(const KxAABB& box, const KxLineSegment& seg, f32* segParam) {
  return getDistSqSegmentAABB(box, seg, segParam);
}
inline bool isHitLinePlane(const KxLine& line, const KxPlane& plane, f32* param) {
  return intersectLinePlane(line, plane, param);
}
inline bool getEntrySegmentAABB(const KxAABB& box, const KxLineSegment& seg, f32* entry) {
  return isHitSegmentAABB(box, seg, entry);
}
