#pragma once
// Static contact tests of an oriented box against a point, a line, a ray, a
// segment, a sphere, a capsule, a plane and the horizontal plane. Free
// functions without state.
//
// All but the plane tests carry the partner into the box's frame (the inverse
// of coord, taken once per call), run the axis-aligned test on the box
// -extent..+extent there and bring every record back: pos as a point, normal
// as a direction made unit again (unless shorter than FLT_EPSILON). A coord
// without an inverse stands for the identity: the answers are then wrong but
// finite. Records and parameters follow the axis-aligned tests; the line
// direction is made unit in the frame, so its parameter stays a world length.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

bool isHitOBBPointContact(const KxOBB& box, const KxVector3& point, KxContactInfo* rec);
bool isHitOBBLineContact(const KxOBB& box, const KxLine& line, KxContactInfo* rec, f32* lineParam);
bool isHitOBBRayContact(const KxOBB& box, const KxRay& ray, KxContactInfo* rec, f32* rayParam);
bool isHitOBBSegmentContact(const KxOBB& box, const KxLineSegment& seg, KxContactInfo* rec, f32* segParam);
bool isHitOBBSphereContact(const KxOBB& box, const KxSphere& sphere, KxContactInfo* recBox,
                           KxContactInfo* recSphere);
bool isHitOBBCapsuleContact(const KxOBB& box, const KxCapsule& capsule, KxContactInfo* recBox,
                            KxContactInfo* recCapsule);
// Two-sided and strict over the box's support corners along n and -n.
bool isHitOBBPlaneContact(const KxOBB& box, const KxPlane& plane, KxContactInfo* recBox, KxContactInfo* recPlane);
bool isHitOBBPlaneXZContact(const KxOBB& box, const KxPlaneXZ& plane, KxContactInfo* recBox,
                            KxContactInfo* recPlane);

// The box's corner farthest along a world direction, with `inverse` the
// inverse of its coord; a zero direction stands for (1, 1, 1) and a zero
// local component takes the minus side.
KxVector3 getOBBSupportCorner(const KxOBB& box, const KxMatrix& inverse, const KxVector3& dir);
