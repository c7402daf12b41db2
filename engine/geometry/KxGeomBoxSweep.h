#pragma once
// Contact tests of a moving box against a resting partner, and the sphere
// swept against a plane that the box-plane test builds on. Free functions
// without state; nothing allocates.
//
// Each test asks the pair's static contact test first: shapes that touch at
// the start answer true with that test's records (distance its separation)
// and travel 0. Only shapes apart are followed along the motion v of A.
// Records are optional and seen from their own shape: pos on it, normal its
// outward normal facing the other; a sweep contact has distance 0, A's
// travel the distance A moves before the contact (the fraction times |v|),
// B's travel 0. The travel output gets that distance on every contact. A
// false answer leaves the records as the static test wrote them (bFind
// false), except where a test says otherwise.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

// The box against a sphere, capsule or box, by the portal sweep. A motion
// whose squared length is below FLT_EPSILON never reaches a contact.
bool sweepAABBSphere(const KxAABB& a, const KxSphere& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
                     KxContactInfo* recB);
bool sweepAABBCapsule(const KxAABB& a, const KxCapsule& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
                      KxContactInfo* recB);
bool sweepAABBAABB(const KxAABB& a, const KxAABB& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
                   KxContactInfo* recB);
bool sweepAABBOBB(const KxAABB& a, const KxOBB& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
                  KxContactInfo* recB);
bool sweepOBBSphere(const KxOBB& a, const KxSphere& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
                    KxContactInfo* recB);
bool sweepOBBCapsule(const KxOBB& a, const KxCapsule& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
                     KxContactInfo* recB);
bool sweepOBBAABB(const KxOBB& a, const KxAABB& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
                  KxContactInfo* recB);

// The box's enclosing sphere along the plane normal is swept first; the box
// is then placed 0.001 short of the plane and its static contact gives the
// records (distance 0). Two-sided; a motion within 0.0001 of parallel to the
// plane never arrives.
bool sweepAABBPlane(const KxAABB& a, const KxPlane& plane, const KxVector3& v, f32* travel, KxContactInfo* recA,
                    KxContactInfo* recPlane);
// The plane y + d = 0 through sweepAABBPlane.
bool sweepAABBPlaneXZ(const KxAABB& a, const KxPlaneXZ& plane, const KxVector3& v, f32* travel,
                      KxContactInfo* recA, KxContactInfo* recPlane);

// A sphere already within its radius of the plane answers the static contact
// (travel not written). Otherwise the centre's travel to the first touch is
// written whether or not it lies within the motion (it may be negative or
// beyond |v|), and both records hold the touching point with bFind the
// answer. A motion within 0.0001 of parallel answers false with the records
// zeroed.
bool sweepSpherePlane(const KxSphere& s, const KxPlane& plane, const KxVector3& v, f32* travel,
                      KxContactInfo* recS, KxContactInfo* recPlane);
// The same contact kept to the motion: a sphere already touching answers
// true with travel 0; a touch within the motion writes the centre's travel
// and both records; a touch behind the start or past the end of the motion is
// a miss that leaves travel and both records as the caller prepared them.
bool castSpherePlane(const KxSphere& s, const KxPlane& plane, const KxVector3& v, f32* travel, KxContactInfo* recS,
                     KxContactInfo* recPlane);
