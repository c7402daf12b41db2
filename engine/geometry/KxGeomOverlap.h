#pragma once
// Boolean overlap tests between the geometric value types: whether two shapes
// touch or overlap, nothing more (a few triangle tests also give where). The
// primitive classes' boolean slots forward to them; the tree walks, casts and
// zone shapes call them directly. Free functions without state, allocating
// nothing.
//
// Touching counts wherever a test compares with <=; the tests that take a
// tolerance compare a squared distance strictly (d^2 < tolerance; the
// classes pass FLT_EPSILON). Lines and rays have unit directions, parameters
// are distances from the start. A capsule whose squared length is below
// FLT_EPSILON is its sphere (p0, r). An oriented box is tested in its frame
// (the inverse of coord), where a sphere or capsule radius grows by the
// frame's largest row length and a cylinder radius is kept. A cylinder whose
// squared length is below FLT_EPSILON has no direction: every test answers
// false but the point test, which measures such a point from p0.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

// Lines, rays and segments against points and each other.
bool isHitLinePoint(const KxLine& line, const KxVector3& point, f32 tolerance);
bool isHitLineLine(const KxLine& a, const KxLine& b, f32 tolerance);
bool isHitLineRay(const KxLine& line, const KxRay& ray, f32 tolerance);
bool isHitLineSegment(const KxLine& line, const KxLineSegment& seg, f32 tolerance);
bool isHitRayPoint(const KxRay& ray, const KxVector3& point, f32 tolerance);
bool isHitRayLine(const KxRay& ray, const KxLine& line, f32 tolerance);
bool isHitRayRay(const KxRay& a, const KxRay& b, f32 tolerance);
bool isHitRaySegment(const KxRay& ray, const KxLineSegment& seg, f32 tolerance);
bool isHitSegmentPoint(const KxLineSegment& seg, const KxVector3& point, f32 tolerance);
bool isHitSegmentLine(const KxLineSegment& seg, const KxLine& line, f32 tolerance);
// Within FLT_EPSILON (squared).
bool isHitSegmentRay(const KxLineSegment& seg, const KxRay& ray);
bool isHitSegmentSegment(const KxLineSegment& a, const KxLineSegment& b, f32 tolerance);

// Spheres and capsules.
bool isHitSpherePoint(const KxSphere& sphere, const KxVector3& point);
bool isHitSphereLine(const KxSphere& sphere, const KxLine& line);
bool isHitSphereRay(const KxSphere& sphere, const KxRay& ray);
bool isHitSphereSegment(const KxSphere& sphere, const KxLineSegment& seg);
bool isHitSphereSphere(const KxSphere& a, const KxSphere& b);
bool isHitSphereAABB(const KxAABB& box, const KxSphere& sphere);
bool isHitSphereOBB(const KxSphere& sphere, const KxOBB& box);
bool isHitSphereOBB(const KxOBB& box, const KxSphere& sphere);
bool isHitCapsulePoint(const KxCapsule& capsule, const KxVector3& point);
bool isHitCapsuleLine(const KxCapsule& capsule, const KxLine& line);
bool isHitCapsuleRay(const KxCapsule& capsule, const KxRay& ray);
bool isHitCapsuleSegment(const KxCapsule& capsule, const KxLineSegment& seg);
bool isHitCapsuleSphere(const KxCapsule& capsule, const KxSphere& sphere);
bool isHitCapsuleCapsule(const KxCapsule& a, const KxCapsule& b);
bool isHitCapsuleAABB(const KxCapsule& capsule, const KxAABB& box);
bool isHitCapsuleOBB(const KxCapsule& capsule, const KxOBB& box);
bool isHitCapsuleOBB(const KxOBB& box, const KxCapsule& capsule);
// A capsule with length takes the side n . x + d < 0 as solid; one without
// is its sphere against the plane as a thin sheet.
bool isHitCapsulePlane(const KxCapsule& capsule, const KxPlane& plane);

// Planes and boxes.
bool isHitAABBPlane(const KxAABB& box, const KxPlane& plane);
bool isHitOBBPlane(const KxOBB& box, const KxPlane& plane);
bool isHitOBBPoint(const KxOBB& box, const KxVector3& point);
bool isHitLineOBB(const KxOBB& box, const KxLine& line);
bool isHitRayOBB(const KxOBB& box, const KxRay& ray);
bool isHitSegmentOBB(const KxOBB& box, const KxLineSegment& seg);
bool isHitAABBOBB(const KxAABB& box, const KxOBB& obb);
bool isHitOBBAABB(const KxOBB& obb, const KxAABB& box);
bool isHitOBBOBB(const KxOBB& a, const KxOBB& b);

// Triangles. The inside tests allow 0.01 outside an edge (in the edge
// products' units); a triangle without area (normal shorter than
// FLT_EPSILON) has no inside and is met only within a squared distance of
// 0.001 of its edges. With `checkPlane` the point must also lie within
// `tolerance` of the plane (the class passes true and 0.001).
bool isHitTrianglePoint(const KxTriangle& tri, const KxVector3& point, bool checkPlane, f32 tolerance);
// The triangle first; point and t (a distance along the path) are written on
// a hit. A line or segment lying in the plane (within 0.001) hits where it
// comes within a squared distance of 0.001 of an edge; such a segment also
// hits with an end inside (p0 with t 0, else p1 with t its length).
bool isHitLineTriangle(const KxTriangle& tri, const KxLine& line, KxVector3* point = nullptr, f32* t = nullptr);
bool isHitRayTriangle(const KxTriangle& tri, const KxRay& ray, KxVector3* point = nullptr, f32* t = nullptr);
bool isHitSegmentTriangle(const KxTriangle& tri, const KxLineSegment& seg, KxVector3* point = nullptr,
                          f32* t = nullptr);
// Within 0.001 (squared distance minus r^2) counts.
bool isHitTriangleSphere(const KxTriangle& tri, const KxSphere& sphere);
// An axis with a squared length below 0.001 is its point p0.
bool isHitTriangleCapsule(const KxTriangle& tri, const KxCapsule& capsule);
// Separating axes in the box's centre frame; a face touching the box hits.
bool isHitTriangleAABB(const KxTriangle& tri, const KxAABB& box);
bool isHitTriangleOBB(const KxTriangle& tri, const KxOBB& box);
// Coplanar, same-facing triangles meet when an edge of `other` meets `tri`,
// so `tri` lying inside `other` does not hit. Otherwise `other`'s edges
// crossing tri's plane give the points compared with tri.
bool isHitTriangleTriangle(const KxTriangle& tri, const KxTriangle& other);
// t is written once the plane crossing is found, before the projection test;
// on a hit both records hold the point with travel t, rec1's normal against
// the side the ray starts on and rec2's the opposite.
bool isHitRayYTriangle(const KxRayY& ray, const KxTriangle& tri, f32* t = nullptr, KxGeomContact* rec1 = nullptr,
                       KxGeomContact* rec2 = nullptr);

// Cylinders with flat caps; both caps inclusive for points.
bool isHitCylinderPoint(const KxCylinder& cylinder, const KxVector3& point);
bool isHitCylinderLine(const KxCylinder& cylinder, const KxLine& line);
bool isHitCylinderRay(const KxCylinder& cylinder, const KxRay& ray);
bool isHitCylinderSegment(const KxCylinder& cylinder, const KxLineSegment& seg);
// A sphere against the cap disc of radius `radius` at `centre` across the
// unit `axis`: by the disc's radius towards the sphere.
bool isHitCylinderCapSphere(const KxVector3& centre, const KxVector3& axis, const KxSphere& sphere, f32 radius);
bool isHitCylinderSphere(const KxCylinder& cylinder, const KxSphere& sphere);
// The capsule's point nearest the axis as a sphere of its radius, else the
// capsule's smallest distance to the solid.
bool isHitCylinderCapsule(const KxCylinder& cylinder, const KxCapsule& capsule);
bool isHitCylinderAABB(const KxCylinder& cylinder, const KxAABB& box);
bool isHitCylinderOBB(const KxCylinder& cylinder, const KxOBB& box);
bool isHitCylinderPlane(const KxCylinder& cylinder, const KxPlane& plane);
// In the cylinder's frame, where the triangle must also lie between the caps.
bool isHitCylinderTriangle(const KxCylinder& cylinder, const KxTriangle& tri);
// The convex solver on its own stack settings, without records.
bool isHitCylinderCylinder(const KxCylinder& a, const KxCylinder& b);

// The collision code's name for the sphere-triangle test.
inline bool isHitSphereTriangle(const KxTriangle& tri, const KxSphere& sphere) {
  return isHitTriangleSphere(tri, sphere);
}
