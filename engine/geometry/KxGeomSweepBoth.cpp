/*
 * Reduces two motions to one: the difference of the motions is swept with one shape held still,
 * giving the fraction of the step at first touch. Each shape is then advanced by its own motion
 * times that fraction, so the recorded points lie where the shapes really are at that time. Sphere
 * pairs solve a quadratic, or use the one-mover sweep when one is at rest; mixed pairs share
 * sweepMixed; capsule pairs use a convex cast. No state is kept between calls.
 */
#include "engine/geometry/KxGeomSweepBoth.h"

#include "engine/geometry/KxCollisionGjk.h"
#include "engine/geometry/KxGeomCapsuleCast.h"
#include "engine/geometry/KxGeomCapsuleContact.h"
#include "engine/geometry/KxGeomCapsuleSweep.h"
#include "engine/geometry/KxGeomSphereContact.h"
#include "engine/geometry/KxGeomSphereSweep.h"

namespace {

// Motions shorter than this (squared) count as standing still.
constexpr f32 kStillSq = 0.001f;

KxVector3 centre(const KxSphere& s) { return {s.x, s.y, s.z}; }
KxSphere moved(const KxSphere& s, const KxVector3& d) { return {s.x + d.x, s.y + d.y, s.z + d.z, s.r}; }
KxCapsule moved(const KxCapsule& k, const KxVector3& d) { return {k.p0 + d, k.p1 + d, k.r}; }

void clearHit(KxContactInfo* rec) {
  if (rec) rec->mHit = false;
}

// The record at the time of touch: the static record's point and normal.
void atTime(KxContactInfo* out, const KxContactInfo& rec, f32 distance, f32 time) {
  fillContact(out, rec.mPos, rec.mNormal, distance, true, time);
}

}  // namespace

bool sweepSphereSphereBoth(const KxSphere& a, const KxSphere& b, const KxVector3& mA, const KxVector3& mB, f32* t,
                           KxContactInfo* recA, KxContactInfo* recB) {
  if (!areFinite(a, b, mA, mB)) return false;
  // The test is on squared length, so a motion of (0.03, 0, 0) gives 0.0009 and counts as still.
  const bool movesA = mA.dot(mA) >= kStillSq, movesB = mB.dot(mB) >= kStillSq;
  if (!movesA && !movesB) {
    if (t) *t = 0;
    return isHitSphereSphereContact(a, b, recA, recB);
  }
  if (!movesA || !movesB) {
    // One sphere swept by its own motion against the other at rest; the
    // travel becomes a fraction of that motion.
    f32 travel = 0;
    // The mover goes first because the sweep's first record is the mover's; the records swap along
    // with the spheres.
    const bool hit = movesA ? sweepSphereSphere(a, b, mA, &travel, recA, recB)
                            : sweepSphereSphere(b, a, mB, &travel, recB, recA);
    if (!hit) return false;
    const f32 f = travel / (movesA ? mA : mB).length();
    if (t) *t = f;
    if (recA) recA->mTravel = f;
    if (recB) recB->mTravel = f;
    return true;
  }
  if (isHitSphereSphereContact(a, b, recA, recB)) return true;
  // Every miss below must leave the hit flags false, whatever the static test wrote.
  clearHit(recA);
  clearHit(recB);
  const KxVector3 c = centre(b) - centre(a), k = mB - mA;
  const f32 g = k.dot(k);
  // Equal motions give g = 0: the gap never changes, and g divides below.
  if (g <= 0.001f) return false;
  const f32 bq = c.dot(k);
  // Motion square to the line of centres: the spheres, apart now, are already about as close as
  // they get.
  if (std::fabs(bq) < 0.001f) return false;
  const f32 s = a.r + b.r;
  const f32 disc = bq * bq - g * (c.dot(c) - s * s);
  if (disc < 0) return false;
  const f32 root = std::sqrt(disc);
  // Centres 10 apart, radii 1, motions 4 and -12 towards each other: g 256, bq -160, root 32, so
  // t1 = 0.5 and t2 = 0.75. At 0.5 the centres are 2 apart, the sum of the radii.
  const f32 t1 = (-bq - root) / g, t2 = (root - bq) / g;
  if (!(t1 >= 0 && t1 <= 1) && !(t2 >= 0 && t2 <= 1)) return false;
  if (t) *t = t1;
  const KxVector3 pA = centre(a) + mA * t1, pB = centre(b) + mB * t1;
  const KxVector3 n = (pB - pA).normalized();
  fillContact(recA, pA + n * a.r, n, 0, true, t1);
  fillContact(recB, pB - n * b.r, -n, 0, true, t1);
  return true;
}

namespace {

// The relative motion swept, then the shapes placed at that fraction.
template <class Sweep>
bool sweepMixed(const KxSphere& s, const KxCapsule& k, const KxVector3& mS, const KxVector3& mK,
                const KxVector3& rel, f32* t, KxContactInfo* recS, KxContactInfo* recK, Sweep&& sweep) {
  f32 e = 0;
  if (!sweep(rel, &e)) {
    clearHit(recS);
    clearHit(recK);
    return false;
  }
  const f32 len = rel.length();
  // The sweep measures distance along rel, the callers want a fraction: 1 along a rel of length 4
  // is 0.25. A zero rel gives 0.
  const f32 f = len > 0 ? e / len : 0;
  if (t) *t = f;
  KxContactInfo tK, tS;
  const bool touching = isHitCapsuleSphereContact(moved(k, mK * f), moved(s, mS * f), &tK, &tS);
  // Rounding can leave the placed shapes just apart; the touch still stands, with distance 0.
  atTime(recS, tS, touching ? tS.mDistance : 0, f);
  atTime(recK, tK, touching ? tK.mDistance : 0, f);
  return true;
}

}  // namespace

bool sweepSphereCapsuleBoth(const KxSphere& s, const KxCapsule& k, const KxVector3& mS, const KxVector3& mK, f32* t,
                            KxContactInfo* recS, KxContactInfo* recK) {
  if (!areFinite(s, k, mS, mK)) return false;
  const KxVector3 rel = mS - mK;
  return sweepMixed(s, k, mS, mK, rel, t, recS, recK, [&](const KxVector3& m, f32* e) {
    // No records are asked for: their points would belong to the frame where the capsule rests.
    return sweepSphereCapsule(s, k, m, e, nullptr, nullptr);
  });
}

bool sweepCapsuleSphereBoth(const KxCapsule& k, const KxSphere& s, const KxVector3& mK, const KxVector3& mS, f32* t,
                            KxContactInfo* recK, KxContactInfo* recS) {
  if (!areFinite(k, s, mK, mS)) return false;
  const KxVector3 rel = mK - mS;
  // The capsule is the mover here, so rel is reversed; sweepMixed only takes its length, so the
  // sign does not matter there.
  return sweepMixed(s, k, mS, mK, rel, t, recS, recK, [&](const KxVector3& m, f32* e) {
    return sweepCapsuleSphere(k, s, m, e, nullptr, nullptr);
  });
}

bool sweepCapsuleCapsuleBoth(const KxCapsule& a, const KxCapsule& b, const KxVector3& mA, const KxVector3& mB,
                             f32* t, KxContactInfo* recA, KxContactInfo* recB) {
  if (!areFinite(a, b, mA, mB)) return false;
  if (mA.dot(mA) < KX_FLT_EPSILON && mB.dot(mB) < KX_FLT_EPSILON) {
    if (t) *t = 0;
    return isHitCapsuleCapsuleContact(a, b, recA, recB);
  }
  if (isHitCapsuleCapsuleContact(a, b, recA, recB)) return true;
  const KxCollisionGjk solver(64, 0.75f, 0.001f, 0.001f);
  KxGjkSimplex simplex;
  KxCapsuleCastPair<KxCapsule> pair{a, b, {}, {}};
  KxContactInfo cast;
  if (!gjkRayCastCapsuleCapsule(solver, pair, mB - mA, simplex, &cast, nullptr)) return false;
  const f32 lambda = cast.mTravel;
  KxContactInfo tA, tB;
  // The answer is ignored: the cast has decided the hit, and only point, normal and distance are
  // taken.
  isHitCapsuleCapsuleContact(moved(a, mA * lambda), moved(b, mB * lambda), &tA, &tB);
  if (lambda < KX_FLT_EPSILON) {
    if (t) *t = 0;
    atTime(recA, tA, tA.mDistance, 0);
    atTime(recB, tB, tB.mDistance, 0);
  } else {
    if (t) *t = lambda;
    atTime(recA, tA, 0, lambda);
    atTime(recB, tB, 0, lambda);
  }
  return true;
}
