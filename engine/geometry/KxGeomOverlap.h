#pragma once
// Overlap tests without records, for the callers that only need the answer
// and for the contact tests that decide before they fill anything. Free
// functions without state; a capsule or segment whose squared length is
// below FLT_EPSILON is measured at p0.
#include "engine/core/KxShape.h"

bool isHitSpherePoint(const KxSphere& sphere, const KxVector3& point);
bool isHitSphereSphere(const KxSphere& a, const KxSphere& b);
bool isHitSphereAABB(const KxAABB& box, const KxSphere& sphere);
// Measured in the box's frame.
bool isHitSphereOBB(const KxOBB& box, const KxSphere& sphere);
// Within 0.001 (squared distance minus r^2) counts.
bool isHitSphereTriangle(const KxTriangle& tri, const KxSphere& sphere);
bool isHitCapsulePoint(const KxCapsule& capsule, const KxVector3& point);
bool isHitCapsuleSphere(const KxCapsule& capsule, const KxSphere& sphere);
// Both caps inclusive. A cylinder without an axis encloses nothing.
bool isHitCylinderPoint(const KxCylinder& cylinder, const KxVector3& point);
// A crossing inside the triangle (tolerance 0.01), or, for a segment lying in
// the triangle's plane (within 0.001), one coming within a squared distance
// of 0.001 of an edge. A segment too short for a direction is its point p0.
bool isHitSegmentTriangle(const KxTriangle& tri, const KxLineSegment& seg);
