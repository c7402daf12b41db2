#pragma once
// Static contact tests of an axis-aligned box against a point, a line, a ray,
// a segment, a sphere, a capsule, a plane and the horizontal plane y + d = 0.
// Free functions without state.
//
// Records follow the sphere tests: optional, seen from their own shape (for a
// point, line, ray or segment the box's surface point nearest to it), the
// separation also when apart, travel 0, hit the result. Parameters are
// distances from the partner's start; a segment whose squared length is
// below FLT_EPSILON is the point test of p0 with length 0.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

// True when the point lies in the box (squared distance below FLT_EPSILON);
// the record is then left as it was. Otherwise it holds the outside contact.
bool isHitAABBPointOutsideContact(const KxAABB& box, const KxVector3& point, KxContactInfo* rec);
// A point inside reports the shallowest face (ties to the later axis, and a
// point on the centre plane of an axis to its maximum face), with the point's
// projection onto it and minus its depth.
bool isHitAABBPointContact(const KxAABB& box, const KxVector3& point, KxContactInfo* rec);
bool isHitAABBLineContact(const KxAABB& box, const KxLine& line, KxContactInfo* rec, f32* lineParam);
bool isHitAABBRayContact(const KxAABB& box, const KxRay& ray, KxContactInfo* rec, f32* rayParam);
// A crossing segment is pushed out along its least penetration (1.1 times the
// depth) and measured from there; the record holds that depth.
bool isHitAABBSegmentContact(const KxAABB& box, const KxLineSegment& seg, KxContactInfo* rec, f32* segParam);
// An axis shorter than sqrt(0.001) is the sphere (p0, r); a capsule that only
// touches does not hit.
bool isHitAABBCapsuleContact(const KxAABB& box, const KxCapsule& capsule, KxContactInfo* recBox,
                             KxContactInfo* recCapsule);
// The centre's point contact grown by the radius; touching hits.
bool isHitSphereAABBContact(const KxSphere& sphere, const KxAABB& box, KxContactInfo* recSphere,
                            KxContactInfo* recBox);
// Two-sided and strict: a face resting on the plane does not hit. A crossing
// box reports its shallower side, a box apart its nearer corner.
bool isHitAABBPlaneContact(const KxAABB& box, const KxPlane& plane, KxContactInfo* recBox,
                           KxContactInfo* recPlane);
bool isHitAABBPlaneXZContact(const KxAABB& box, const KxPlaneXZ& plane, KxContactInfo* recBox,
                             KxContactInfo* recPlane);

// The two-record report of a box-plane test from the box's extreme distances
// a (at the corner hi, farthest along n) and b (at lo, farthest against it);
// both box families' plane tests share it. True when the box crosses the plane.
bool reportBoxPlaneContact(const KxVector3& n, const KxVector3& hi, f32 a, const KxVector3& lo, f32 b,
                           KxContactInfo* recBox, KxContactInfo* recPlane);
