#pragma once
// A moving box (axis-aligned or oriented) against a resting triangle, on
// the difference grown by the solver's margin of 0.08: the motion is cast
// against it as a ray (the loop of KxCollisionGjk::rayCast), so a contact
// is where the box comes within 0.08 of the triangle, its points taken from
// the final simplex. The box classes' triangle slots and the collision
// system's geometry query call them; nothing allocates but the penetration
// pass (two blocks of the expansion, COLLISION memory).
//
// Records follow the box sweeps (KxGeomBoxSweep.h): A's is the box's, B's
// the triangle's, each with its own point and the normal towards the other;
// A's travel is the distance moved (t * |v|). A non-finite input answers
// false, writing nothing.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxCollisionEpa.h"
#include "engine/geometry/KxCollisionGjk.h"
#include "engine/geometry/KxGeomContact.h"

// The box, the triangle and the support points of the last query. The
// oriented box's inverse frame is taken once (the same for every query).
template <class Box>
struct KxBoxTrianglePair {
  Box mBox;
  KxTriangle mTriangle;
  KxVector3 mSupportA;
  KxVector3 mSupportB;
  KxMatrix mInverse;  // the oriented box's coord inverted; unused for KxAABB
};
KxBoxTrianglePair<KxAABB> makeBoxTrianglePair(const KxAABB& box, const KxTriangle& tri);
KxBoxTrianglePair<KxOBB> makeBoxTrianglePair(const KxOBB& box, const KxTriangle& tri);

// The pair's support points for d: the box's corner along d (minpos where d
// is 0; the oriented box searches (1, 1, 1) for a zero d) and the triangle's
// vertex along -d (a zero d searches (1, 1, 1)), p1 over p0 on a tie and p2
// only when strictly farther.
void getSupportAABBTriangle(KxBoxTrianglePair<KxAABB>& pair, const KxVector3& d);
void getSupportOBBTriangle(KxBoxTrianglePair<KxOBB>& pair, const KxVector3& d);

// The static contact first (travel 0, the records whole). Then, for a motion
// of squared length at least FLT_EPSILON, the core on a solver of 64
// iterations with the given tolerances: a contact along the motion gives the
// cast's points with distance 0; shapes already within the margin at the
// start give the static test's closest points with distance 0 and travel 0.
// A miss leaves the records as the caller gave them.
bool sweepAABBTriangle(const KxAABB& a, const KxTriangle& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
                       KxContactInfo* recB, f32 hitTolerance, f32 sweepTolerance);
bool sweepOBBTriangle(const KxOBB& a, const KxTriangle& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
                      KxContactInfo* recB, f32 hitTolerance, f32 sweepTolerance);

// The cast of -v on the caller's solver. A miss answers false with the
// records zeroed, travel 1 and no hit. A hit at lambda > 0 gives the closest
// points of the box moved by lambda * v and the triangle, the normal n from
// the box towards the triangle, travel lambda (a fraction). At lambda 0 the
// records are the cast's own (zero points), or, with penetrate, those of the
// penetration pass; when its expansion fails, the static contact test's
// records (hit set), so a true answer always carries a contact.
bool sweepAABBTriangleCore(KxCollisionGjk& solver, const KxAABB& a, const KxTriangle& b, const KxVector3& v,
                           KxContactInfo* recA, KxContactInfo* recB, bool penetrate);
bool sweepOBBTriangleCore(KxCollisionGjk& solver, const KxOBB& a, const KxTriangle& b, const KxVector3& v,
                          KxContactInfo* recA, KxContactInfo* recB, bool penetrate);

// The cast loop over the pair (the simplex reset with the solver's vertex
// tolerance first).
bool castAABBTriangle(const KxCollisionGjk& solver, KxBoxTrianglePair<KxAABB>& pair, const KxVector3& ray,
                      KxGjkSimplex& simplex, KxContactInfo* rec1, KxContactInfo* rec2);
bool castOBBTriangle(const KxCollisionGjk& solver, KxBoxTrianglePair<KxOBB>& pair, const KxVector3& ray,
                     KxGjkSimplex& simplex, KxContactInfo* rec1, KxContactInfo* rec2);

// GJK from the box's centre and the triangle's reference point, then the
// expansion (gjkPenetrationPair). Apart: false with the closest points.
// Overlapping: true with the deepest points (without records at once).
// When the expansion fails, the static contact test's records with hit set,
// and true.
bool gjkPenetrationAABBTriangle(KxCollisionGjk& solver, const KxAABB& a, const KxTriangle& b, KxContactInfo* recA,
                                KxContactInfo* recB);
bool gjkPenetrationOBBTriangle(KxCollisionGjk& solver, const KxOBB& a, const KxTriangle& b, KxContactInfo* recA,
                               KxContactInfo* recB);

// The expansion's start and run over the pair's supports.
bool epaInitAABBTriangle(KxCollisionEpa& epa, KxBoxTrianglePair<KxAABB>& pair, const KxGjkSimplex& simplex);
bool epaInitOBBTriangle(KxCollisionEpa& epa, KxBoxTrianglePair<KxOBB>& pair, const KxGjkSimplex& simplex);
bool epaSolveAABBTriangle(KxCollisionEpa& epa, KxBoxTrianglePair<KxAABB>& pair, const KxGjkSimplex& simplex,
                          KxContactInfo* recA, KxContactInfo* recB);
bool epaSolveOBBTriangle(KxCollisionEpa& epa, KxBoxTrianglePair<KxOBB>& pair, const KxGjkSimplex& simplex,
                         KxContactInfo* recA, KxContactInfo* recB);
