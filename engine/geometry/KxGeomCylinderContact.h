#pragma once
// Static contact tests of a flat-capped cylinder (the axis p0-p1 grown by r
// up to the two cap planes) against a point, a line, a ray, a segment, a
// sphere and a capsule. Free functions without state; the cylinder zone
// shape uses the point test.
//
// The cylinder's record has pos on its surface, the normal from the cylinder
// towards the partner, distance the signed separation (negative inside) and
// travel 0; a partner's record its own surface point and the opposite normal.
// Records and parameters other than the point test's are optional. Points
// within 0.001 of a cap plane (or beyond it) are measured against that cap
// and answer false. A cylinder whose squared length is below FLT_EPSILON has
// no volume: every test answers false, measured from p0 to the partner's
// nearest point.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

// True strictly inside; the record is always written.
bool isHitCylinderPointContact(const KxCylinder& cylinder, const KxVector3& point, KxContactInfo& rec);
bool isHitCylinderLineContact(const KxCylinder& cylinder, const KxLine& line, KxContactInfo* rec, f32* lineParam);
bool isHitCylinderRayContact(const KxCylinder& cylinder, const KxRay& ray, KxContactInfo* rec, f32* rayParam);
// The parameter is a distance from the segment's p0.
bool isHitCylinderSegmentContact(const KxCylinder& cylinder, const KxLineSegment& seg, KxContactInfo* rec,
                                 f32* segParam);
// Touching hits.
bool isHitCylinderSphereContact(const KxCylinder& cylinder, const KxSphere& sphere, KxContactInfo* recCylinder,
                                KxContactInfo* recSphere);
bool isHitCylinderCapsuleContact(const KxCylinder& cylinder, const KxCapsule& capsule, KxContactInfo* recCylinder,
                                 KxContactInfo* recCapsule);
