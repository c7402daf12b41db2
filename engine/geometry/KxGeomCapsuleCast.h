#pragma once
// The convex ray cast of a moving capsule against a sphere, a capsule, a box,
// an oriented box, a triangle and the two mesh rectangles: the first fraction
// lambda in [0, 1] of the motion at which the capsule comes within 0.08 of
// the partner. The capsule sweeps and the collision system's mesh queries
// call them per candidate face. Nothing allocates: solver, pair and simplex
// belong to the caller.
//
// ray is the motion negated (the cast runs through the difference capsule -
// partner). True on a hit: each record given gets pos zero, distance 0,
// travel lambda and hit, the first the normal n, the second -n. A pair
// already within the margin gives lambda 0 and a zero normal. Running out of
// iterations is a hit at the lambda reached; a motion away, a contact beyond
// the motion or a non-finite input is a miss, the records untouched. The
// simplex is reset with the solver's vertex tolerance.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxCollisionGjk.h"
#include "engine/geometry/KxGeomQuad.h"

// The capsule A, its partner B and the support points of the last query.
template <class Partner>
struct KxCapsuleCastPair {
  KxCapsule mCapsule;
  Partner mPartner;
  KxVector3 mSupportA;
  KxVector3 mSupportB;
};

bool castCapsuleSphere(const KxCollisionGjk& solver, KxCapsuleCastPair<KxSphere>& pair, const KxVector3& ray,
                       KxGjkSimplex& simplex, KxContactInfo* rec1, KxContactInfo* rec2);
bool castCapsuleAABB(const KxCollisionGjk& solver, KxCapsuleCastPair<KxAABB>& pair, const KxVector3& ray,
                     KxGjkSimplex& simplex, KxContactInfo* rec1, KxContactInfo* rec2);
bool gjkRayCastCapsuleCapsule(const KxCollisionGjk& solver, KxCapsuleCastPair<KxCapsule>& pair,
                              const KxVector3& ray, KxGjkSimplex& simplex, KxContactInfo* rec1,
                              KxContactInfo* rec2);
// The box frame is inverted once per cast.
bool castCapsuleOBB(const KxCollisionGjk& solver, KxCapsuleCastPair<KxOBB>& pair, const KxVector3& ray,
                    KxGjkSimplex& simplex, KxContactInfo* rec1, KxContactInfo* rec2);
bool castCapsuleTriangle(const KxCollisionGjk& solver, KxCapsuleCastPair<KxTriangle>& pair, const KxVector3& ray,
                         KxGjkSimplex& simplex, KxContactInfo* rec1, KxContactInfo* rec2);
bool castCapsuleQuadXZ(const KxCollisionGjk& solver, KxCapsuleCastPair<KxQuadXZ>& pair, const KxVector3& ray,
                       KxGjkSimplex& simplex, KxContactInfo* rec1, KxContactInfo* rec2);
bool castCapsuleQuad(const KxCollisionGjk& solver, KxCapsuleCastPair<KxQuad>& pair, const KxVector3& ray,
                     KxGjkSimplex& simplex, KxContactInfo* rec1, KxContactInfo* rec2);

// The capsule's point farthest along d (the end points equally far: c1),
// pushed out by r * d.
KxVector3 getSupportCapsule(const KxCapsule& capsule, const KxVector3& d);
// Writes both support points of the triangle pair for d: the triangle's
// vertex farthest along -d (a zero d searches along (1, 1, 1)), ties to p1
// over p0 and to either over p2.
void getSupportCapsuleTriangle(KxCapsuleCastPair<KxTriangle>& pair, const KxVector3& d);
// The quad's corner: p0 plus each edge whose axis points along -d (strictly).
void getSupportCapsuleQuad(KxCapsuleCastPair<KxQuad>& pair, const KxVector3& d);
