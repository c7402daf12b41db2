#pragma once
// The Minkowski-portal sweep: the first moment a moving box touches a
// partner (sphere, capsule or box) on its own motion. The settings object is
// built on the caller's stack with these two values; the sweep only reads it.
//
// The sweep works on the difference B - A of the two shapes at time t (a
// fraction of the motion): it finds a portal of three support points that the
// ray from the centres' difference towards the origin crosses, refines it
// onto the surface and moves t on to where the portal plane reaches the
// origin, until no time is gained or the origin lies behind the portal. It
// never measures a penetration: callers ask only for shapes apart at t = 0.
// Everything lives on the caller's stack; every loop stops at mMaxIteration.
#include "engine/core/KxObject.h"
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

class KxCollisionMpr : public KxObject {
  KX_DECLARE_DTI(KxCollisionMpr)
 public:
  KxCollisionMpr() : KxCollisionMpr(0.001f, 64) {}
  KxCollisionMpr(f32 tolerance, u32 maxIteration) : mTolerance(tolerance), mMaxIteration(maxIteration) {}

  // Squared lengths for the degenerate-direction and support-meeting tests,
  // a distance for the refinement's convergence.
  f32 mTolerance;
  u32 mMaxIteration;
};

// A moves by vA, B by vB. True when they meet within the motion: recA (A's
// point, A's outward normal facing B) and recB (B's point and normal) get
// distance 0, travel the fraction of the motion and hit. False, with the
// records untouched, when the motion does not carry A onto B, the contact
// lies beyond the motion or a value is NaN. Running out of iterations in the
// outer loop is a contact at the latest time reached. The oriented box's
// support inverts coord once per sweep; a coord without an inverse stands for
// the identity. Records are optional.
bool mprSweepAABBSphere(const KxCollisionMpr& mpr, const KxAABB& a, const KxSphere& b, const KxVector3& vA,
                        const KxVector3& vB, KxContactInfo* recA, KxContactInfo* recB);
bool mprSweepAABBCapsule(const KxCollisionMpr& mpr, const KxAABB& a, const KxCapsule& b, const KxVector3& vA,
                         const KxVector3& vB, KxContactInfo* recA, KxContactInfo* recB);
bool mprSweepAABBAABB(const KxCollisionMpr& mpr, const KxAABB& a, const KxAABB& b, const KxVector3& vA,
                      const KxVector3& vB, KxContactInfo* recA, KxContactInfo* recB);
bool mprSweepAABBOBB(const KxCollisionMpr& mpr, const KxAABB& a, const KxOBB& b, const KxVector3& vA,
                     const KxVector3& vB, KxContactInfo* recA, KxContactInfo* recB);
bool mprSweepOBBSphere(const KxCollisionMpr& mpr, const KxOBB& a, const KxSphere& b, const KxVector3& vA,
                       const KxVector3& vB, KxContactInfo* recA, KxContactInfo* recB);
bool mprSweepOBBCapsule(const KxCollisionMpr& mpr, const KxOBB& a, const KxCapsule& b, const KxVector3& vA,
                        const KxVector3& vB, KxContactInfo* recA, KxContactInfo* recB);
bool mprSweepOBBAABB(const KxCollisionMpr& mpr, const KxOBB& a, const KxAABB& b, const KxVector3& vA,
                     const KxVector3& vB, KxContactInfo* recA, KxContactInfo* recB);

// The support points the sweep uses, farthest along u. The axis-aligned box
// takes minpos on an axis where u is 0; the oriented box, given the inverse
// of its coord, takes (1, 1, 1) for a zero u and the minus side for a zero
// local component; the sphere and capsule add r * u as given (not made unit),
// the capsule from p1 on a tie.
KxVector3 getMprSupportAABB(const KxAABB& box, const KxVector3& u);
KxVector3 getMprSupportOBB(const KxOBB& box, const KxMatrix& inverse, const KxVector3& u);
KxVector3 getMprSupportSphere(const KxSphere& sphere, const KxVector3& u);
KxVector3 getMprSupportCapsule(const KxCapsule& capsule, const KxVector3& u);
