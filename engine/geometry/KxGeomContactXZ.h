#pragma once
// Horizontal push-out contacts: a sphere or capsule against a sphere, a
// capsule, a box or an oriented box, answered as the shortest push along a
// horizontal direction (y = 0) that separates them, for shapes the
// collision layer may only move sideways (characters on the ground). One
// shape is moved well outside along that direction and swept back with the
// sweeps of KxGeomSphereSweep.h and KxGeomCapsuleSweep.h; the distance it
// travels before touching gives the push.
//
// Shapes apart answer the plain contact test (its records and false); a
// capsule whose plain normal is already horizontal (y exactly 0) too. An
// overlap gives both records with distance minus the push's length, travel
// 0, hit, each normal towards the other shape along the push. A direction
// that comes out without length (a vertical normal whose fallback is
// vertical as well), or a sweep back that misses, leaves the plain test's
// records and answer as they are: no push. A capsule whose squared axis
// length is below FLT_EPSILON is its sphere (p0, r). A non-finite input
// answers false, writing nothing.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

bool isHitSphereSphereContactXZ(const KxSphere& a, const KxSphere& b, KxContactInfo* recA, KxContactInfo* recB);
bool isHitCapsuleSphereContactXZ(const KxCapsule& k, const KxSphere& s, KxContactInfo* recK, KxContactInfo* recS);
bool isHitCapsuleCapsuleContactXZ(const KxCapsule& a, const KxCapsule& b, KxContactInfo* recA, KxContactInfo* recB);
bool isHitCapsuleAABBContactXZ(const KxCapsule& k, const KxAABB& box, KxContactInfo* recK, KxContactInfo* recBox);
bool isHitCapsuleOBBContactXZ(const KxCapsule& k, const KxOBB& box, KxContactInfo* recK, KxContactInfo* recBox);
// The sphere's centre leaves the box grown by r through its nearest side
// face (x or z).
bool isHitAABBSphereContactXZ(const KxAABB& box, const KxSphere& s, KxContactInfo* recBox, KxContactInfo* recS);
// The sphere leaves by the nearest point of the box's section by the
// horizontal plane through its centre (away from it for a centre outside the
// box); without a section, the plain test.
bool isHitOBBSphereContactXZ(const KxOBB& box, const KxSphere& s, KxContactInfo* recBox, KxContactInfo* recS);

// The horizontal unit direction across the capsule's axis a (p1 - p0) away
// from the line between Q and the axis; for Q on the axis line, the part of
// y (an axis along x) or x across the axis. Zero when even that has no
// horizontal part.
KxVector3 getCapsuleSideDirXZ(const KxCapsule& k, const KxVector3& a, const KxVector3& q);
// True when P lies in the box (within the point test's tolerance): rec then
// holds the side face (x or z, the z face on a tie) nearest P, its outward
// normal, the distance (at most 0) and P's foot on it. Outside, false with
// the point test's outside contact in rec.
bool getPushOutAABBPointXZ(const KxAABB& box, const KxVector3& p, KxContactInfo* rec);
