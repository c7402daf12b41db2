#pragma once
// Where a vertical ray (from along (0, dir, 0)) first meets a sphere, a
// capsule, a box, an oriented box or the horizontal plane. The same answers
// as the general ray tests of KxGeomLineHit.h for that direction, with the
// terms of the zero x and z components left out; the grid cells run the box
// test per cell. Free functions without state, allocating nothing.
//
// Outputs, records and their travel follow KxGeomLineHit.h: every output may
// be null, rec1 is the ray's (normal into the partner), rec2 the partner's,
// both with distance 0, and after a false result they carry no meaning.
// dir is expected to be 1 or -1; the parameter is then the distance from
// `from`.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

// rec2's travel: 0, the contact's axial position for the capsule, t for the plane.
bool getHitRayYSphere(const KxRayY& ray, const KxSphere& sphere, f32* t, KxContactInfo* rec1,
                      KxContactInfo* rec2);
bool getHitRayYCapsule(const KxRayY& ray, const KxCapsule& capsule, f32* t, KxContactInfo* rec1,
                       KxContactInfo* rec2);
// Only the bottom and top faces can be met; the sides are inclusive.
bool getHitRayYAABB(const KxRayY& ray, const KxAABB& box, f32* t, KxContactInfo* rec1, KxContactInfo* rec2);
bool getHitRayYOBB(const KxRayY& ray, const KxOBB& box, f32* t, KxContactInfo* rec1, KxContactInfo* rec2);
// |dir| below 0.001 never arrives.
bool getHitRayYPlaneXZ(const KxRayY& ray, const KxPlaneXZ& plane, f32* t, KxContactInfo* rec1,
                       KxContactInfo* rec2);
