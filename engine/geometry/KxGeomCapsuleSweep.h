#pragma once
// Where a capsule K = (p0, p1, r) moving by v first touches a sphere, a
// capsule, a box, an oriented box, a triangle or a collision mesh's
// rectangle. The capsule's class and the collision system's mesh queries
// call them per candidate; solver, simplex and records live on the stack.
//
// Three stages: the pair's static contact (a capsule already touching
// answers it with travel 0); the convex cast of KxGeomCapsuleCast.h with the
// solver (64, 0.75, 0.001, 0.001), which only says where along the motion
// the capsule comes near; then the sphere of radius r at the axial position
// of the moved axis nearest the partner, placed on the axis at its start and
// swept by v with the exact sphere sweep, which gives the answer, the travel
// and the records (KxGeomSphereSweep.h, KxGeomMeshSweep.h). A motion shorter
// than sqrt(0.001) never leaves the static test. rec1 is the capsule's, rec2
// the partner's; after a false answer they carry no meaning. A non-finite
// input answers false, writing nothing.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"
#include "engine/geometry/KxGeomQuad.h"

// A capsule whose squared axis length is below FLT_EPSILON is the sphere
// (p0, r) and answers as that sphere's sweep; a capsule partner with such an
// axis is the sphere (p0, r) too.
bool sweepCapsuleSphere(const KxCapsule& k, const KxSphere& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                        KxContactInfo* rec2);
bool sweepCapsuleCapsule(const KxCapsule& k, const KxCapsule& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                         KxContactInfo* rec2);
bool sweepCapsuleAABB(const KxCapsule& k, const KxAABB& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                      KxContactInfo* rec2);
bool sweepCapsuleOBB(const KxCapsule& k, const KxOBB& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                     KxContactInfo* rec2);
bool sweepCapsuleTriangle(const KxCapsule& k, const KxTriangle& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                          KxContactInfo* rec2);

// The three stages for a capsule with an axis; the forms above pick them.
bool sweepCapsuleSphereCore(const KxCapsule& k, const KxSphere& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                            KxContactInfo* rec2);
bool sweepCapsuleCapsuleCore(const KxCapsule& k, const KxCapsule& b, const KxVector3& v, f32* t,
                             KxContactInfo* rec1, KxContactInfo* rec2);
bool sweepCapsuleAABBCore(const KxCapsule& k, const KxAABB& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                          KxContactInfo* rec2);
bool sweepCapsuleOBBCore(const KxCapsule& k, const KxOBB& b, const KxVector3& v, f32* t, KxContactInfo* rec1,
                         KxContactInfo* rec2);
bool sweepCapsuleTriangleCore(const KxCapsule& k, const KxTriangle& b, const KxVector3& v, f32* t,
                              KxContactInfo* rec1, KxContactInfo* rec2);

// The rectangles: one record (optional), the region code of the final
// sphere sweep, and oneSided, which misses a motion away from the face's up
// side ((0, 1, 0) for the cell, the plane normal for the quad) before any
// test. A capsule already touching gets the axis's segment contact with the
// normal turned towards the face and the distance less r (code not
// written): the cell counts an axis within r even where the segment test
// says apart, the quad needs the segment test's contact as well. The quad's
// moved axis is pushed one radius further along the motion before its
// nearest point is taken.
bool sweepCapsuleQuadXZ(const KxCapsule& k, const KxQuadXZ& q, const KxVector3& v, KxContactInfo* rec, u32* code,
                        bool oneSided);
bool sweepCapsuleQuad(const KxCapsule& k, const KxQuad& q, const KxVector3& v, KxContactInfo* rec, u32* code,
                      bool oneSided);
