#pragma once
// Where a sphere moving by v first touches a sphere, a capsule, a box, an
// oriented box or a triangle (the horizontal plane's sweepSpherePlaneXZ is in
// KxGeomPlaneContact.h). Free functions without state, allocating nothing;
// the sphere's contact slots, the capsule sweeps and the collision queries
// call them per candidate.
//
// A sphere already touching its partner gets the pair's static contact
// (each record on its own shape, distance the separation, travel 0). Along
// the motion, both records hold the point on the partner's surface, distance
// 0; t and rec1's travel are the distance the centre moves before the
// contact, 0 to |v|. rec1 is the moving sphere's, its normal into the
// partner; rec2 the partner's. After a false answer the outputs carry no
// meaning.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

// A contact exactly at the end of the motion does not count. rec2's travel
// stays 0.
bool sweepSphereSphere(const KxSphere& s, const KxSphere& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                       KxContactInfo* rec2);
// A contact exactly at the end of the motion counts; rec2's travel is the
// contact's position along the axis.
bool sweepSphereCapsule(const KxSphere& s, const KxCapsule& k, const KxVector3& v, f32* t, KxContactInfo* rec1,
                        KxContactInfo* rec2);
// The box grown by r is entered by the ray set back by 2r; the face, edge or
// corner region it enters by decides the contact. A start that, set back,
// still lies in the grown box misses.
bool sweepSphereAABB(const KxSphere& s, const KxAABB& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                     KxContactInfo* rec2);
// In the box's frame; a scaled frame grows the sphere by its largest scale,
// and t is measured in that frame.
bool sweepSphereOBB(const KxSphere& s, const KxOBB& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                    KxContactInfo* rec2);
// The triangle's plane first; a touch outside the triangle is followed
// against the one edge of its region, grown by r.
bool sweepSphereTriangle(const KxSphere& s, const KxTriangle& tri, const KxVector3& v, f32* t,
                         KxContactInfo* rec1, KxContactInfo* rec2);

// The region of a point in the triangle's plane by its two barycentric
// numerators (no division): 0 inside, 1 beyond edge p0-p1, 2 beyond p2-p0,
// 3 at p0, 4 beyond p1-p2, 5 at p1, 6 at p2. The mesh face sweeps share it.
u32 getSweptTriangleRegion(const KxTriangle& tri, const KxVector3& p);
