#pragma once
// Where a line or a ray first meets a shape's surface. Free functions without
// state, allocating nothing; the grid traversal and the casts call them per
// candidate.
//
// Every output (parameter, rec1, rec2) may be null. rec1 is seen from the
// line or ray (normal into the partner), rec2 from the partner (its outward
// normal); both have distance 0. The parameter is (P - from) . dir. After a
// false result the outputs carry no meaning: they may be written in part.
// Directions are taken as unit vectors and not normalised; a longer one is
// used as it is.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

// rec2's travel: 0, except for the capsule tests (the contact's axial
// position from p0) and the ray's plane, XZ plane and triangle tests (t).
bool getHitLineSphere(const KxLine& line, const KxSphere& sphere, f32* t, KxContactInfo* rec1,
                      KxContactInfo* rec2);
bool getHitLineCapsule(const KxLine& line, const KxCapsule& capsule, f32* t, KxContactInfo* rec1,
                       KxContactInfo* rec2);
// The box tests leave t unwritten; rec1's travel is the signed distance from
// `from` (for the oriented box, in its frame).
bool getHitLineAABB(const KxLine& line, const KxAABB& box, f32* t, KxContactInfo* rec1, KxContactInfo* rec2);
bool getHitLineOBB(const KxLine& line, const KxOBB& box, f32* t, KxContactInfo* rec1, KxContactInfo* rec2);
// Both sides of the plane and negative parameters; parallel misses.
bool getHitLinePlane(const KxLine& line, const KxPlane& plane, f32* t, KxContactInfo* rec1, KxContactInfo* rec2);
bool getHitLineTriangle(const KxLine& line, const KxTriangle& tri, f32* t, KxContactInfo* rec1,
                        KxContactInfo* rec2);

// A ray that starts inside a sphere, capsule or box reports its exit point.
bool getHitRaySphere(const KxRay& ray, const KxSphere& sphere, f32* t, KxContactInfo* rec1, KxContactInfo* rec2);
bool getHitRayCapsule(const KxRay& ray, const KxCapsule& capsule, f32* t, KxContactInfo* rec1,
                      KxContactInfo* rec2);
// Faces are inclusive: a start on a face is inside, a grazing ray hits.
bool getHitRayAABB(const KxRay& ray, const KxAABB& box, f32* t, KxContactInfo* rec1, KxContactInfo* rec2);
bool getHitRayOBB(const KxRay& ray, const KxOBB& box, f32* t, KxContactInfo* rec1, KxContactInfo* rec2);
bool getHitRayPlane(const KxRay& ray, const KxPlane& plane, f32* t, KxContactInfo* rec1, KxContactInfo* rec2);
bool getHitRayPlaneXZ(const KxRay& ray, const KxPlaneXZ& plane, f32* t, KxContactInfo* rec1,
                      KxContactInfo* rec2);
// Inside up to 0.01 outside an edge, in the edge products' squared units.
bool getHitRayTriangle(const KxRay& ray, const KxTriangle& tri, f32* t, KxContactInfo* rec1,
                       KxContactInfo* rec2);

// The capsule tests' end-cap step: the near (or, with `far`, the far)
// crossing of the ray's line, of any sign. Here rec1 carries the sphere's
// outward normal and rec2 the inward one.
bool getHitRayCapSphere(const KxRay& ray, const KxSphere& sphere, bool far, f32* t, KxContactInfo* rec1,
                        KxContactInfo* rec2);

// The infinite cylinder around a capsule's axis for the line from + t dir: the
// near root t0 (0 when its numerator is exactly 0) and the far root t1; false
// without a crossing. The segment tests share it.
bool getCapsuleCylinderRoots(const KxVector3& from, const KxVector3& dir, const KxCapsule& capsule, f32& t0,
                             f32& t1);
