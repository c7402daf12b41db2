#pragma once
// Sweeps of two moving spheres or capsules over one time step: each shape
// has its own motion, and the first touch is reported as a fraction of the
// step (t in [0, 1]) with a record for each shape at that time. The
// geometry classes' two-motion slots call them; nothing allocates.
//
// Shapes touching at the start answer the static contact test. A touch
// along the motions gives both records with the point, the normal towards
// the other shape, travel the fraction and hit. Without a touch the answer
// is false; the records then carry no meaning (the both-moving forms write
// only their hit flags). A non-finite input answers false, writing nothing.
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

// Both motions shorter than sqrt(0.001): the static test, t 0. One of them:
// that sphere swept against the other at rest. Both: the root of the
// relative motion's quadratic (distance 0 in the records); t is not written
// when they touch at the start.
bool sweepSphereSphereBoth(const KxSphere& a, const KxSphere& b, const KxVector3& mA, const KxVector3& mB, f32* t,
                           KxContactInfo* recA, KxContactInfo* recB);
// The relative motion swept, then the static contact at that time: each
// record's distance is the static separation there when it touches, else 0.
bool sweepSphereCapsuleBoth(const KxSphere& s, const KxCapsule& k, const KxVector3& mS, const KxVector3& mK, f32* t,
                            KxContactInfo* recS, KxContactInfo* recK);
bool sweepCapsuleSphereBoth(const KxCapsule& k, const KxSphere& s, const KxVector3& mK, const KxVector3& mS, f32* t,
                            KxContactInfo* recK, KxContactInfo* recS);
// Both motions shorter than sqrt(FLT_EPSILON): the static test, t 0. A start
// that touches answers the static test (t not written). Otherwise the convex
// cast of the relative motion on the solver (64, 0.75, 0.001, 0.001) gives
// the fraction, and the static contact of the two moved capsules the
// records (distance 0 unless the fraction is 0).
bool sweepCapsuleCapsuleBoth(const KxCapsule& a, const KxCapsule& b, const KxVector3& mA, const KxVector3& mB,
                             f32* t, KxContactInfo* recA, KxContactInfo* recB);
