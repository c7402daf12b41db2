/*
 * Sweeps a moving box against a resting triangle by casting the reversed motion as a ray through
 * the difference of the two shapes. The public functions are thin entries for the two box types.
 * The work sits in templates that choose the right static test, centre and support through
 * overloads. A full sweep asks the static contact first, then runs the core cast on its own solver
 * and turns the hit fraction into a distance. The core can instead run on a caller's solver and,
 * at fraction 0, hand over to the penetration pass. Static tests put the triangle first, sweeps
 * put the box first, so the records swap places between them.
 */
#include "engine/geometry/KxGeomBoxTriangleSweep.h"

#include "engine/geometry/KxCollisionMpr.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomTriangleContact.h"

namespace {

// Settings of the solver that sweep builds for itself; the core functions use the caller's solver
// with its own settings.
constexpr u32 kIterations = 64;
constexpr f32 kPenetrationTolerance = 0.001f;

bool isZero(const KxVector3& d) { return d.x == 0 && d.y == 0 && d.z == 0; }

// The search runs along -d because the triangle is the subtracted shape of the difference. With d
// = (0, -1, 0) the scores are the heights, so the highest vertex wins.
KxVector3 triangleSupport(const KxTriangle& t, const KxVector3& d) {
  // A zero d would score each vertex 0 and say nothing about direction; the diagonal gives the
  // search a real one.
  const KxVector3 u = isZero(d) ? KxVector3(1, 1, 1) : -d;
  const f32 s0 = u.dot(t.p0), s1 = u.dot(t.p1), s2 = u.dot(t.p2);
  const KxVector3& first = s0 > s1 ? t.p0 : t.p1;
  return s2 > (s0 > s1 ? s0 : s1) ? t.p2 : first;
}

KxVector3 centreOf(const KxAABB& b) { return (b.minpos + b.maxpos) * 0.5f; }
// The oriented box's centre is the translation, held in the fourth row of its matrix.
KxVector3 centreOf(const KxOBB& b) { return {b.coord.m[3][0], b.coord.m[3][1], b.coord.m[3][2]}; }

bool staticContact(const KxTriangle& tri, const KxAABB& box, KxContactInfo* recT, KxContactInfo* recB) {
  return isHitTriangleAABBContact(tri, box, recT, recB);
}
bool staticContact(const KxTriangle& tri, const KxOBB& box, KxContactInfo* recT, KxContactInfo* recB) {
  return isHitTriangleOBBContact(tri, box, recT, recB);
}

// These overloads let the templates below serve both box types: the pair's type selects the
// support.
void support(KxBoxTrianglePair<KxAABB>& pair, const KxVector3& d) { getSupportAABBTriangle(pair, d); }
void support(KxBoxTrianglePair<KxOBB>& pair, const KxVector3& d) { getSupportOBBTriangle(pair, d); }

template <class Box>
bool cast(const KxCollisionGjk& solver, KxBoxTrianglePair<Box>& pair, const KxVector3& ray, KxGjkSimplex& simplex,
          KxContactInfo* rec1, KxContactInfo* rec2) {
  simplex.reset(solver.mVertexTolerance);
  // The lambda settles which overload of support is meant, since an overloaded name alone does not
  // tell a template which function to take.
  return solver.rayCast(
      pair, [](KxBoxTrianglePair<Box>& p, const KxVector3& d) { support(p, d); }, ray, simplex, rec1, rec2);
}

template <class Box>
bool penetration(KxCollisionGjk& solver, const Box& a, const KxTriangle& b, KxContactInfo* recA,
                 KxContactInfo* recB) {
  if (!areFinite(a, b)) return false;
  KxBoxTrianglePair<Box> pair = makeBoxTrianglePair(a, b);
  const KxPenetrationResult result =
      gjkPenetrationPair(solver, pair, [](KxBoxTrianglePair<Box>& p, const KxVector3& d) { support(p, d); },
                         centreOf(a), getTriangleReferencePoint(b.p0, b.p1, b.p2), recA, recB);
  // Both clear outcomes end here, a hit as true and separated shapes as false; only a failed
  // expansion goes on to the fallback.
  if (result != KX_PENETRATION_FAILED) return result == KX_PENETRATION_HIT;
  // The expansion could not say (a refused block, a start without the
  // origin, a full polytope): the static contact still knows where they
  // touch, so the overlap the solver found keeps a contact.
  KxContactInfo triRec, boxRec;
  // Local records are filled so that both exist even if the caller wants one or none. The static
  // answer is not used: the flags are set by hand below because the solver has already found an
  // overlap.
  staticContact(b, a, &triRec, &boxRec);
  boxRec.mHit = triRec.mHit = true;
  if (recA) *recA = boxRec;
  if (recB) *recB = triRec;
  return true;
}

template <class Box>
bool sweepCore(KxCollisionGjk& solver, const Box& a, const KxTriangle& b, const KxVector3& v, KxContactInfo* recA,
               KxContactInfo* recB, bool penetrate) {
  if (!areFinite(a, b, v)) return false;
  KxContactInfo c1, c2;
  KxBoxTrianglePair<Box> pair = makeBoxTrianglePair(a, b);
  KxGjkSimplex simplex;
  // The ray is -v because a box point a moved by lambda * v meets a triangle point b where a - b =
  // -lambda * v.
  if (!cast(solver, pair, -v, simplex, &c1, &c2)) {
    fillContact(recA, KxVector3(), KxVector3(), 0, false, 1);
    fillContact(recB, KxVector3(), KxVector3(), 0, false, 1);
    return false;
  }
  const f32 lambda = c1.mTravel;
  if (lambda != 0) {
    KxVector3 pA, pB, aToB, bToA;
    // The simplex was gathered with the box at its start, so the offset v * lambda carries the
    // box's point to the moment of contact. The triangle rests and gets a zero offset. The normals
    // are taken from the cast's records.
    gjkGetClosestPoints(simplex, pA, pB, aToB, bToA, v * lambda, KxVector3());
    fillContact(recA, pA, c1.mNormal, 0, true, lambda);
    fillContact(recB, pB, c2.mNormal, 0, true, lambda);
  } else if (penetrate) {
    penetration(solver, a, b, recA, recB);
  } else {
    if (recA) *recA = c1;
    if (recB) *recB = c2;
  }
  return true;
}

template <class Box>
bool sweep(const Box& a, const KxTriangle& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
           KxContactInfo* recB, f32 hitTolerance, f32 sweepTolerance) {
  if (!areFinite(a, b, v, hitTolerance, sweepTolerance)) return false;
  KxContactInfo triRec, boxRec;
  // Overlapping shapes must be answered before the cast, which gives only a zero normal and zero
  // points at fraction 0. The filled records are also kept for the case at the end where the
  // motion starts within the margin.
  if (staticContact(b, a, &triRec, &boxRec)) {
    if (travel) *travel = 0;
    if (recA) *recA = boxRec;
    if (recB) *recB = triRec;
    return true;
  }
  // Rejects a zero motion and those shorter than about 0.000345, the root of FLT_EPSILON, with
  // nothing written.
  if (v.dot(v) < KX_FLT_EPSILON) return false;
  // The core zeroes its records on a miss; working copies keep that away from the caller's.
  KxContactInfo workA, workB;
  KxCollisionGjk solver(kIterations, hitTolerance, kPenetrationTolerance, sweepTolerance);
  // No penetration pass is asked for, as the static test has just found the shapes apart.
  if (!sweepCore(solver, a, b, v, &workA, &workB, false)) return false;
  // A hit at fraction 0 comes back with travel, distance and position all zero, and that is how it
  // is recognised. A contact at the world origin still passes, since its travel is not zero.
  if (workA.mTravel != 0 || workA.mDistance != 0 || !isZero(workA.mPos)) {
    // Fraction to distance: a fraction of 0.25 on a motion of length 8 gives 2.
    const f32 moved = workA.mTravel * v.length();
    if (travel) *travel = moved;
    fillContact(recA, workA.mPos, workA.mNormal, workA.mDistance, true, moved);
    fillContact(recB, workB.mPos, workB.mNormal, workB.mDistance, true, 0);
  } else {
    // Within the margin at the start: the static test's closest points.
    if (travel) *travel = 0;
    // Although the static test answered false, its records hold the closest points; the distance
    // is set to 0 rather than the remaining gap.
    fillContact(recA, boxRec.mPos, boxRec.mNormal, 0, true, 0);
    fillContact(recB, triRec.mPos, triRec.mNormal, 0, true, 0);
  }
  return true;
}

}  // namespace

KxBoxTrianglePair<KxAABB> makeBoxTrianglePair(const KxAABB& box, const KxTriangle& tri) {
  KxBoxTrianglePair<KxAABB> pair{box, tri, {}, {}, {}};
  return pair;
}
KxBoxTrianglePair<KxOBB> makeBoxTrianglePair(const KxOBB& box, const KxTriangle& tri) {
  KxBoxTrianglePair<KxOBB> pair{box, tri, {}, {}, {}};
  // Support queries read this stored inverse, so changing the pair's box frame afterwards requires
  // inverting it again.
  pair.mInverse.inverse(box.coord);
  return pair;
}

void getSupportAABBTriangle(KxBoxTrianglePair<KxAABB>& pair, const KxVector3& d) {
  pair.mSupportA = getMprSupportAABB(pair.mBox, d);
  pair.mSupportB = triangleSupport(pair.mTriangle, d);
}
void getSupportOBBTriangle(KxBoxTrianglePair<KxOBB>& pair, const KxVector3& d) {
  pair.mSupportA = getMprSupportOBB(pair.mBox, pair.mInverse, d);
  pair.mSupportB = triangleSupport(pair.mTriangle, d);
}

bool sweepAABBTriangle(const KxAABB& a, const KxTriangle& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
                       KxContactInfo* recB, f32 hitTolerance, f32 sweepTolerance) {
  return sweep(a, b, v, travel, recA, recB, hitTolerance, sweepTolerance);
}
bool sweepOBBTriangle(const KxOBB& a, const KxTriangle& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
                      KxContactInfo* recB, f32 hitTolerance, f32 sweepTolerance) {
  return sweep(a, b, v, travel, recA, recB, hitTolerance, sweepTolerance);
}

// Goes straight to the cast without the static test, so shapes that already touch show up as a hit
// at fraction 0.
bool sweepAABBTriangleCore(KxCollisionGjk& solver, const KxAABB& a, const KxTriangle& b, const KxVector3& v,
                           KxContactInfo* recA, KxContactInfo* recB, bool penetrate) {
  return sweepCore(solver, a, b, v, recA, recB, penetrate);
}
bool sweepOBBTriangleCore(KxCollisionGjk& solver, const KxOBB& a, const KxTriangle& b, const KxVector3& v,
                          KxContactInfo* recA, KxContactInfo* recB, bool penetrate) {
  return sweepCore(solver, a, b, v, recA, recB, penetrate);
}

bool castAABBTriangle(const KxCollisionGjk& solver, KxBoxTrianglePair<KxAABB>& pair, const KxVector3& ray,
                      KxGjkSimplex& simplex, KxContactInfo* rec1, KxContactInfo* rec2) {
  return cast(solver, pair, ray, simplex, rec1, rec2);
}
bool castOBBTriangle(const KxCollisionGjk& solver, KxBoxTrianglePair<KxOBB>& pair, const KxVector3& ray,
                     KxGjkSimplex& simplex, KxContactInfo* rec1, KxContactInfo* rec2) {
  return cast(solver, pair, ray, simplex, rec1, rec2);
}

bool gjkPenetrationAABBTriangle(KxCollisionGjk& solver, const KxAABB& a, const KxTriangle& b, KxContactInfo* recA,
                                KxContactInfo* recB) {
  return penetration(solver, a, b, recA, recB);
}
bool gjkPenetrationOBBTriangle(KxCollisionGjk& solver, const KxOBB& a, const KxTriangle& b, KxContactInfo* recA,
                               KxContactInfo* recB) {
  return penetration(solver, a, b, recA, recB);
}

bool epaInitAABBTriangle(KxCollisionEpa& epa, KxBoxTrianglePair<KxAABB>& pair, const KxGjkSimplex& simplex) {
  // The support function has a single meaning by name here, so it is passed directly without a
  // lambda.
  return epaInitPair(epa, pair, getSupportAABBTriangle, simplex);
}
bool epaInitOBBTriangle(KxCollisionEpa& epa, KxBoxTrianglePair<KxOBB>& pair, const KxGjkSimplex& simplex) {
  return epaInitPair(epa, pair, getSupportOBBTriangle, simplex);
}
bool epaSolveAABBTriangle(KxCollisionEpa& epa, KxBoxTrianglePair<KxAABB>& pair, const KxGjkSimplex& simplex,
                          KxContactInfo* recA, KxContactInfo* recB) {
  return epaSolvePair(epa, pair, getSupportAABBTriangle, simplex, recA, recB);
}
bool epaSolveOBBTriangle(KxCollisionEpa& epa, KxBoxTrianglePair<KxOBB>& pair, const KxGjkSimplex& simplex,
                         KxContactInfo* recA, KxContactInfo* recB) {
  return epaSolvePair(epa, pair, getSupportOBBTriangle, simplex, recA, recB);
}
