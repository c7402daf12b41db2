#pragma once
// Static contact tests of a capsule (its axis p0-p1 grown by r) against a
// point, a line, a ray, a segment, a sphere, another capsule and a plane.
// Free functions without state.
//
// Records follow the sphere tests: optional, seen from their own shape, the
// separation also when apart, travel 0, hit the result; parameters are
// distances from the partner's start. A capsule whose squared axis length is
// below FLT_EPSILON is the sphere (p0, r) and answers as the sphere test.
// A partner within sqrt(0.001) of the axis gets the normal perpendicular to
// the axis towards +x (towards +y for an axis along x), except a sphere
// centred on the axis, whose normal stays zero.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

bool isHitCapsulePointContact(const KxCapsule& capsule, const KxVector3& point, KxContactInfo* rec);
bool isHitCapsuleLineContact(const KxCapsule& capsule, const KxLine& line, KxContactInfo* rec, f32* lineParam);
bool isHitCapsuleRayContact(const KxCapsule& capsule, const KxRay& ray, KxContactInfo* rec, f32* rayParam);
bool isHitCapsuleSegmentContact(const KxCapsule& capsule, const KxLineSegment& seg, KxContactInfo* rec,
                                f32* segParam);
bool isHitCapsuleSphereContact(const KxCapsule& capsule, const KxSphere& sphere, KxContactInfo* recCapsule,
                               KxContactInfo* recSphere);
bool isHitCapsuleCapsuleContact(const KxCapsule& a, const KxCapsule& b, KxContactInfo* recA, KxContactInfo* recB);
// The axis's contact with the plane, crossing axes at their end nearer the
// plane (negative distance); an axis closer than r to the plane hits too.
bool isHitCapsulePlaneContact(const KxCapsule& capsule, const KxPlane& plane, KxContactInfo* recCapsule,
                              KxContactInfo* recPlane);
