/*
 * Moves the first shape along v against a resting second one and reports how far it gets before
 * contact. Each sweep asks the static test first, and a hit there ends it at the start. Otherwise
 * box against box, sphere or capsule goes to a portal sweep through one shared template, while the
 * plane sweeps solve for the time of contact directly. A box meets a plane as a sphere of matching
 * reach, then takes its contact point from a second static test.
 */
#include "engine/geometry/KxGeomBoxSweep.h"

#include <cmath>

#include "engine/geometry/KxCollisionMpr.h"
#include "engine/geometry/KxGeomAABBContact.h"
#include "engine/geometry/KxGeomAABBPairContact.h"
#include "engine/geometry/KxGeomOBBContact.h"
#include "engine/geometry/KxGeomOBBPairContact.h"
#include "engine/geometry/KxGeomSphereContact.h"

namespace {

void put(f32* out, f32 v) {
  if (out) *out = v;
}

// The shared road of the box tests: the static test has found the shapes
// apart; the portal sweep (a member called as run(mpr, vA, vB, recA, recB))
// looks along the motion.
template <class Run>
bool followMotion(const KxVector3& v, f32* travel, KxContactInfo* recA, KxContactInfo* recB, Run run) {
  // Without a usable motion, NaN included, the static miss is final, and the records keep what the
  // static test wrote.
  if (!(v.dot(v) >= KX_FLT_EPSILON)) return false;
  const KxCollisionMpr mpr(0.001f, 64);
  // Work records keep a failed sweep from overwriting the separation that the static test left in
  // the caller's records.
  KxContactInfo workA, workB;
  if (!run(mpr, v, KxVector3::ZERO, &workA, &workB)) return false;
  // The sweep's travel is scaled by the length of v to become a distance: 0.25 of a motion of
  // length 8 is reported as 2. The resting shape gets 0.
  const f32 travelled = workA.mTravel * v.length();
  fillContact(recA, workA.mPos, workA.mNormal, workA.mDistance, true, travelled);
  fillContact(recB, workB.mPos, workB.mNormal, workB.mDistance, true, 0);
  put(travel, travelled);
  return true;
}

// The static test's contact stands: nothing moved.
bool atStart(f32* travel) {
  put(travel, 0);
  return true;
}

}  // namespace

bool sweepAABBSphere(const KxAABB& a, const KxSphere& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
                     KxContactInfo* recB) {
  // The static test takes the sphere first, so shapes and records are passed crosswise; the sweep
  // below keeps the order of this function.
  if (isHitSphereAABBContact(b, a, recB, recA)) return atStart(travel);
  return followMotion(v, travel, recA, recB, [&](const KxCollisionMpr& m, const KxVector3& vA, const KxVector3& vB,
                                                 KxContactInfo* ra, KxContactInfo* rb) {
    return mprSweepAABBSphere(m, a, b, vA, vB, ra, rb);
  });
}

bool sweepAABBCapsule(const KxAABB& a, const KxCapsule& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
                      KxContactInfo* recB) {
  if (isHitAABBCapsuleContact(a, b, recA, recB)) return atStart(travel);
  return followMotion(v, travel, recA, recB, [&](const KxCollisionMpr& m, const KxVector3& vA, const KxVector3& vB,
                                                 KxContactInfo* ra, KxContactInfo* rb) {
    return mprSweepAABBCapsule(m, a, b, vA, vB, ra, rb);
  });
}

bool sweepAABBAABB(const KxAABB& a, const KxAABB& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
                   KxContactInfo* recB) {
  if (isHitAABBAABBContact(a, b, recA, recB)) return atStart(travel);
  return followMotion(v, travel, recA, recB, [&](const KxCollisionMpr& m, const KxVector3& vA, const KxVector3& vB,
                                                 KxContactInfo* ra, KxContactInfo* rb) {
    return mprSweepAABBAABB(m, a, b, vA, vB, ra, rb);
  });
}

bool sweepAABBOBB(const KxAABB& a, const KxOBB& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
                  KxContactInfo* recB) {
  if (isHitAABBOBBContact(a, b, recA, recB)) return atStart(travel);
  return followMotion(v, travel, recA, recB, [&](const KxCollisionMpr& m, const KxVector3& vA, const KxVector3& vB,
                                                 KxContactInfo* ra, KxContactInfo* rb) {
    return mprSweepAABBOBB(m, a, b, vA, vB, ra, rb);
  });
}

bool sweepOBBSphere(const KxOBB& a, const KxSphere& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
                    KxContactInfo* recB) {
  if (isHitOBBSphereContact(a, b, recA, recB)) return atStart(travel);
  return followMotion(v, travel, recA, recB, [&](const KxCollisionMpr& m, const KxVector3& vA, const KxVector3& vB,
                                                 KxContactInfo* ra, KxContactInfo* rb) {
    return mprSweepOBBSphere(m, a, b, vA, vB, ra, rb);
  });
}

bool sweepOBBCapsule(const KxOBB& a, const KxCapsule& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
                     KxContactInfo* recB) {
  if (isHitOBBCapsuleContact(a, b, recA, recB)) return atStart(travel);
  return followMotion(v, travel, recA, recB, [&](const KxCollisionMpr& m, const KxVector3& vA, const KxVector3& vB,
                                                 KxContactInfo* ra, KxContactInfo* rb) {
    return mprSweepOBBCapsule(m, a, b, vA, vB, ra, rb);
  });
}

bool sweepOBBAABB(const KxOBB& a, const KxAABB& b, const KxVector3& v, f32* travel, KxContactInfo* recA,
                  KxContactInfo* recB) {
  // The static test exists with the axis-aligned box first, so the records are swapped along with
  // the shapes to stay with their owners.
  if (isHitAABBOBBContact(b, a, recB, recA)) return atStart(travel);
  return followMotion(v, travel, recA, recB, [&](const KxCollisionMpr& m, const KxVector3& vA, const KxVector3& vB,
                                                 KxContactInfo* ra, KxContactInfo* rb) {
    return mprSweepOBBAABB(m, a, b, vA, vB, ra, rb);
  });
}

bool sweepSpherePlane(const KxSphere& s, const KxPlane& plane, const KxVector3& v, f32* travel,
                      KxContactInfo* recS, KxContactInfo* recPlane) {
  if (isHitSpherePlaneContact(s, plane, recS, recPlane)) return true;
  const KxVector3 n(plane.nx, plane.ny, plane.nz), c(s.x, s.y, s.z);
  const f32 sv = v.dot(n);
  // Motion almost parallel to the plane cannot close the distance, and dividing by sv would blow
  // up. The records are cleared, replacing what the static test wrote.
  if (std::fabs(sv) < 0.0001f) {
    fillContact(recS, {}, {}, 0, false);
    fillContact(recPlane, {}, {}, 0, false);
    return false;
  }
  // The centre's signed distance decides which side's surface point leads.
  const f32 dist = n.dot(c) + plane.dist;
  f32 t;
  KxVector3 p, m;
  // t is the fraction of v at which the surface reaches the plane. In front, dist = 5, r = 1 and
  // sv = -8 give t = 4 / 8 = 0.5; behind, dist = -5 and sv = 8 give -4 / -8 = 0.5 as well. p is
  // the sphere's point facing the plane at that moment.
  if (dist >= 0) {
    t = -(dist - s.r) / sv;
    p = c + v * t - n * s.r;
    m = n;
  } else {
    t = (dist + s.r) / -sv;
    p = c + v * t + n * s.r;
    m = -n;
  }
  // A negative t means the sphere is moving away, and t above 1 means the plane lies beyond this
  // motion.
  const bool hit = t >= 0 && t <= 1;
  const f32 travelled = v.length() * t;
  // Travel is written before the outcome is returned, so after a miss it may be negative or longer
  // than v.
  put(travel, travelled);
  fillContact(recS, p, -m, 0, hit, travelled);
  fillContact(recPlane, p, m, 0, hit, 0);
  return hit;
}

bool castSpherePlane(const KxSphere& s, const KxPlane& plane, const KxVector3& v, f32* travel, KxContactInfo* recS,
                     KxContactInfo* recPlane) {
  // Both tests write their records on a miss too; they reach the caller on a hit only.
  KxContactInfo workS, workPlane;
  f32 travelled = 0;
  // A start in contact is settled here with travel 0. On a miss the function returns before any
  // output is written, so the caller's travel stays untouched too.
  if (isHitSpherePlaneContact(s, plane, &workS, &workPlane)) {
    travelled = 0;
  } else if (!sweepSpherePlane(s, plane, v, &travelled, &workS, &workPlane)) {
    return false;
  }
  put(travel, travelled);
  if (recS) *recS = workS;
  if (recPlane) *recPlane = workPlane;
  return true;
}

bool sweepAABBPlane(const KxAABB& a, const KxPlane& plane, const KxVector3& v, f32* travel, KxContactInfo* recA,
                    KxContactInfo* recPlane) {
  if (isHitAABBPlaneContact(a, plane, recA, recPlane)) return atStart(travel);
  const KxVector3 c = (a.minpos + a.maxpos) * 0.5f;
  // rho is the box's half-extent along the plane normal, so a sphere of that radius at the box's
  // centre reaches the plane at the same time as the box. Half-extents (1, 2, 3) with normal (0,
  // 1, 0) give 2.
  const f32 rho = (a.maxpos.x - c.x) * std::fabs(plane.nx) + (a.maxpos.y - c.y) * std::fabs(plane.ny) +
                  (a.maxpos.z - c.z) * std::fabs(plane.nz);
  // Needs its zero because sweepSpherePlane can return true at the start without writing travel.
  f32 travelled = 0;
  // No records are passed on, so after a miss the caller still holds the box's own separation and
  // not that of the sphere.
  if (!sweepSpherePlane({c.x, c.y, c.z, rho}, plane, v, &travelled, nullptr, nullptr)) return false;
  // Stopped 0.001 short, the box's static contact gives its nearest point.
  const KxVector3 step = v.normalized() * (travelled - 0.001f);
  const KxAABB moved{a.minpos + step, a.maxpos + step};
  KxContactInfo near;
  isHitAABBPlaneContact(moved, plane, &near, nullptr);
  // Both records share the box's point and take distance 0, since the small separation left by the
  // back-off is not part of the result.
  fillContact(recA, near.mPos, near.mNormal, 0, true, travelled);
  fillContact(recPlane, near.mPos, -near.mNormal, 0, true, 0);
  put(travel, travelled);
  return true;
}

bool sweepAABBPlaneXZ(const KxAABB& a, const KxPlaneXZ& plane, const KxVector3& v, f32* travel,
                      KxContactInfo* recA, KxContactInfo* recPlane) {
  // The horizontal plane y + d = 0 is the general plane with normal (0, 1, 0), so its sweep needs
  // no code of its own.
  return sweepAABBPlane(a, {0, 1, 0, plane.d}, v, travel, recA, recPlane);
}
