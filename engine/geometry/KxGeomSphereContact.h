#pragma once
// Static contact tests of a sphere against a point, a line, a ray, a segment,
// another sphere and the two plane kinds. Free functions without state.
//
// Every record and parameter is optional (null: not written). A record is
// seen from its own shape: pos on that shape, normal towards the other one,
// distance the signed separation (also when apart), travel 0, hit the result.
// The line, ray and segment parameters are distances from the start point.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

bool isHitSpherePointContact(const KxSphere& sphere, const KxVector3& point, KxContactInfo* rec);
bool isHitSphereLineContact(const KxSphere& sphere, const KxLine& line, KxContactInfo* rec, f32* lineParam);
bool isHitSphereRayContact(const KxSphere& sphere, const KxRay& ray, KxContactInfo* rec, f32* rayParam);
bool isHitSphereSegmentContact(const KxSphere& sphere, const KxLineSegment& seg, KxContactInfo* rec,
                               f32* segParam);
bool isHitSphereSphereContact(const KxSphere& a, const KxSphere& b, KxContactInfo* recA, KxContactInfo* recB);
// Two-sided and strict: a sphere that only touches the plane does not hit.
bool isHitSpherePlaneContact(const KxSphere& sphere, const KxPlane& plane, KxContactInfo* recSphere,
                             KxContactInfo* recPlane);
bool isHitSpherePlaneXZContact(const KxSphere& sphere, const KxPlaneXZ& plane, KxContactInfo* recSphere,
                               KxContactInfo* recPlane);
