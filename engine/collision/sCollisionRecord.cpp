// The records of one scroll-collision query and the probe steps of the
// adjust-position record: the probe that a move carries along, its nearest
// triangle and shape hits with their surface kinds, and their way back to
// world space.
#include <cmath>

#include "engine/collision/sCollision.h"
#include "engine/geometry/KxGeomContact.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomSphereSweep.h"

// Registers runtime type info for the query records, sorts surfaces into kinds by attribute and
// slope, and keeps the nearest hit of a probe that accompanies a move. A probe is a segment or a
// swept sphere, taken into mesh space or used directly from the parameters. The record steps then
// test candidates against it and keep two results side by side: one for the probe itself and one
// for a longer, extended probe. Stored planes stay in the space of the candidate until finish()
// takes them to world space, so it has to run after the last record step and before the results
// are read as world values.
KX_DEFINE_DTI_NAMED(sCollision::ScrCollisionInfoBase, "sCollision::ScrCollisionInfoBase", KxObject, 0);
KX_DEFINE_DTI_NAMED(sCollision::ScrCollisionInfo, "sCollision::ScrCollisionInfo", sCollision::ScrCollisionInfoBase, 0);
KX_DEFINE_DTI_NAMED(sCollision::ScrCollisionInfoFind, "sCollision::ScrCollisionInfoFind", sCollision::ScrCollisionInfo, 0);
// Built on ScrCollisionInfo: a record under the base would get the base's size.
KX_DEFINE_DTI_NAMED(sCollision::ScrCollisionInfoFind4, "sCollision::ScrCollisionInfoFind4", sCollision::ScrCollisionInfo, 0);
KX_DEFINE_DTI_NAMED(sCollision::ScrCollisionInfoCastConvex, "sCollision::ScrCollisionInfoCastConvex",
                    sCollision::ScrCollisionInfoFind, 0);
KX_DEFINE_DTI_NAMED(sCollision::ScrCollisionInfoAdjustPosition, "sCollision::ScrCollisionInfoAdjustPosition",
                    sCollision::ScrCollisionInfoCastConvex, 0);
KX_DEFINE_DTI_NAMED(sCollision::ScrCollisionInfoGetAreaPoly, "sCollision::ScrCollisionInfoGetAreaPoly",
                    sCollision::ScrCollisionInfo, 0);
KX_DEFINE_DTI_NAMED(sCollision::ScrCollisionInfoOriginal, "sCollision::ScrCollisionInfoOriginal",
                    sCollision::ScrCollisionInfo, 0);
KX_DEFINE_DTI_NAMED(sCollision::ScrCollisionInfoPreTraverse, "sCollision::ScrCollisionInfoPreTraverse",
                    sCollision::ScrCollisionInfo, 0);
KX_DEFINE_DTI_NAMED(sCollision::ScrCollisionInfoSegment, "sCollision::ScrCollisionInfoSegment",
                    sCollision::ScrCollisionInfoFind, 0);

namespace {

constexpr f32 kFloatMax = 3.4028235e38f;
constexpr f32 kTiny = 1.1920929e-7f;  // 2^-23

using Info = sCollision::ScrCollisionInfoAdjustPosition;

// Only widens the box and never resets it, so the caller must pass in limits that already mean
// something, such as an earlier box or an inverted empty one.
void growBox(KxAABB* box, const KxVector3& p) {
  box->minpos = {std::fmin(box->minpos.x, p.x), std::fmin(box->minpos.y, p.y), std::fmin(box->minpos.z, p.z)};
  box->maxpos = {std::fmax(box->maxpos.x, p.x), std::fmax(box->maxpos.y, p.y), std::fmax(box->maxpos.z, p.z)};
}

void growBox(KxAABB* box, const KxVector3& c, f32 r) {
  growBox(box, c - KxVector3{r, r, r});
  growBox(box, c + KxVector3{r, r, r});
}

KxVector3 centre(const KxSphere& s) { return {s.x, s.y, s.z}; }

KxVector3 unitOrZero(const KxVector3& v) {
  const f32 l = v.length();
  return l > 0 ? v * (1.0f / l) : KxVector3{};
}

// The plane holds the points x with n.x + dist = 0, hence the minus sign. A normal (0,1,0) through
// (3,5,2) gives dist -5. finishResult() relies on this sign to get a point of the plane back.
KxPlane planeThrough(const KxVector3& n, const KxVector3& p) { return {n.x, n.y, n.z, -n.dot(p)}; }

// Edges too short, the first two parallel, or no area to speak of.
bool isDegenerate(const KxVector3* v) {
  const KxVector3 e0 = v[1] - v[0], e1 = v[2] - v[1], e2 = v[0] - v[2];
  const f32 l0 = e0.dot(e0), l1 = e1.dot(e1), l2 = e2.dot(e2);
  // This comes first because the next test divides by the root of l0 * l1, which must not be zero.
  if (l0 < kTiny || l1 < kTiny || l2 < kTiny) return true;
  if (std::fabs(e0.dot(e1)) / std::sqrt(l0 * l1) >= 0.9999999f) return true;
  const KxVector3 c = e0.cross(e1);
  // The cross product is twice the area, so a squared length under 0.0001 means an area under
  // 0.005.
  return c.dot(c) < 0.0001f;
}

}  // namespace

// ---- surface kinds ----

u32 sCollision::getSurfaceKind(u32 a, f32 ny) const {
  // Attribute bits override the slope of the normal, and the floor mask beats the other two. The
  // low bits of 129, 258 and 516 are 1, 2 and 4, the same values the normal yields below, so a
  // caller can mask them without asking where the kind came from.
  if (a & mFloorAttrMask) return 129;
  if (a & (mSlopeAttrMask | mWallAttrMask)) return (a & mSlopeAttrMask) ? 258 : 516;
  if (ny > mFloorCos) return 1;
  if (ny > mWallCos) return 2;
  // Any upward normal that is not steep enough for the cases above ends here whatever mCeilingSin
  // holds; a negative mCeilingSin also lets slight overhangs in before 8 is returned.
  if (ny > 0 || ny >= mCeilingSin) return 4;
  return 8;
}

// Same order of tests as getSurfaceKind(), but floors give 0 and attribute kinds carry no high
// bits. Since 0 matches neither replacement case in recordSphereHit(), a floor cannot displace an
// equally near hit.
u32 sCollision::getTieKind(u32 a, f32 ny) const {
  if (a & mFloorAttrMask) return 0;
  if (a & (mSlopeAttrMask | mWallAttrMask)) return (a & mSlopeAttrMask) ? 2 : 4;
  if (ny > mFloorCos) return 0;
  if (ny > mWallCos) return 2;
  if (ny > 0 || ny >= mCeilingSin) return 4;
  return 8;
}

// ---- find and cast records ----

KxVector3 sCollision::ScrCollisionInfoFind::getHitDirWorld() const {
  // The stored direction is in the space of the hit, so a transformed hit needs the matrix. The
  // result is rescaled to unit length unless it is too short to divide by.
  if (!mHit.mTransformed) return mReverseDir;
  const KxVector3 d = mHit.mpMatrix->transformNormal(mReverseDir);
  const f32 l = d.length();
  return l < kTiny ? d : d * (1.0f / l);
}

void sCollision::ScrCollisionInfoCastConvex::beginStep() {
  mNodeHit = 0;
  // With the limits at the largest float, any ordinary first candidate counts as nearer than what
  // is stored.
  mBestFraction = mSecondBest = mContactDist2 = kFloatMax;
  mContactKept = 0;
  mFlag[0] = mFlag[2] = 0;
}

// ---- the probe ----

void Info::setProbeSegment(const SbcInfo& hit, KxAABB* box) {
  if (!mpParam) return;
  const KxMatrix& inv = *hit.mpInvMatrix;
  const KxLineSegment& s = mpParam->getSegment();
  mProbeSeg = {inv.transformCoord(s.p0), inv.transformCoord(s.p1)};
  // The pointer refers to this record's own member, so a memberwise copy of the record would still
  // point into the old one.
  mpProbeSeg = &mProbeSeg;
  if (box) {
    growBox(box, mProbeSeg.p0);
    growBox(box, mProbeSeg.p1);
  }
}

void Info::setProbeSegmentDirect(KxAABB* box) {
  if (!mpParam) return;
  // Nothing is copied here: the probe is read straight from the parameters, which must stay alive
  // and unchanged while the record steps run.
  mpProbeSeg = &mpParam->getSegment();
  if (box) {
    growBox(box, mpProbeSeg->p0);
    growBox(box, mpProbeSeg->p1);
  }
}

void Info::setProbeSphere(const SbcInfo& hit, KxAABB* box) {
  if (!mpParam) return;
  const KxMatrix& inv = *hit.mpInvMatrix;
  const KxSphere& s = mpParam->getSphere();
  const KxVector3& v = mpParam->getSweep();
  const KxVector3 c = inv.transformCoord(centre(s));
  mProbeSphere = {c.x, c.y, c.z, s.r};
  // Rotated as a direction and rescaled, so a scaled mesh keeps the length.
  const f32 length = v.length();
  // A sweep shorter than 2^-23 is passed through as it is, which avoids dividing by zero.
  mProbeSweep = length < kTiny ? v : inv.transformNormal(v * (1.0f / length)) * length;
  mpProbeSphere = &mProbeSphere;
  mpProbeSweep = &mProbeSweep;
  if (box) {
    growBox(box, c, s.r);
    // The box takes in the sphere at both ends of the sweep, and so the space between them as
    // well.
    growBox(box, c + mProbeSweep, s.r);
  }
}

void Info::setProbeSphereDirect(KxAABB* box) {
  if (!mpParam) return;
  mpProbeSphere = &mpParam->getSphere();
  mpProbeSweep = &mpParam->getSweep();
  if (box) {
    growBox(box, centre(*mpProbeSphere), mpProbeSphere->r);
    growBox(box, centre(*mpProbeSphere) + *mpProbeSweep, mpProbeSphere->r);
  }
}

// Gives the longer line used for the second result. A segment probe wins if both kinds are set,
// and false means that no probe is set. With length 2 and mpMove->y 3 the segment grows to length
// 3; a falling move has a negative y, so fmax leaves the length at 2.
bool Info::getExtendedProbe(KxLineSegment* out) const {
  if (mpProbeSeg) {
    const KxVector3 d = mpProbeSeg->p1 - mpProbeSeg->p0;
    const f32 length = d.length();
    // A rising movement reaches further than the probe.
    if (!mpMove || length < kTiny) {
      *out = *mpProbeSeg;
      return true;
    }
    *out = {mpProbeSeg->p0, mpProbeSeg->p0 + d * (std::fmax(length, mpMove->y) / length)};
    return true;
  }
  if (mpProbeSphere && mpProbeSweep) {
    const KxVector3 c = centre(*mpProbeSphere);
    const KxVector3& v = *mpProbeSweep;
    const f32 length2 = v.dot(v);
    const KxVector3 u = length2 > kTiny ? v * (1.0f / std::sqrt(length2)) : KxVector3{};
    // The line starts at the centre, so the radius is added to reach the front of the sphere. For
    // radius 0.5, sweep length 2 and mpMove->y 3 it is 3.5 long, and without a move 2.5.
    if (mpMove)
      *out = {c, c + u * (mpProbeSphere->r + std::fmax(std::sqrt(length2), mpMove->y))};
    else
      *out = {c, c + v + u * mpProbeSphere->r};
    return true;
  }
  return false;
}

bool Info::testProbeTriangle(const KxLineSegment& segment, const KxVector3* t, const KxVector3& n, ProbeHit* out) {
  const KxVector3 d = segment.p1 - segment.p0;
  const f32 k = n.dot(d);
  // A positive k means the probe runs along the normal and would meet the back of the triangle.
  // The second check keeps the division below away from zero; as d is not unit length, it also
  // drops extremely short probes.
  if (k > 0 || std::fabs(k) < 0.0001f) return false;
  // Solves the plane equation for the fraction of the segment. From (0,2,0) to (0,-2,0) against a
  // floor at y = 1, k is -4 and r is -(2 - 1) / -4 = 0.25, which gives the point (0,1,0).
  const f32 r = -(n.dot(segment.p0) - n.dot(t[0])) / k;
  if (r < 0 || r > 1) return false;
  const KxVector3 p = segment.p0 + d * r;
  if (!isPointInTriangle(t[0], t[1], t[2], n, p, 0.01f)) return false;
  if (out) {
    out->mPos = p;
    out->mDir = unitOrZero(d);
    out->mRate = r;
  }
  return true;
}

// ---- recording ----

bool Info::readTriangle(const SbcInfo& hit, KxVector3* v, KxVector3* n) const {
  const sCollision* system = sCollision::get();
  if (!system || !system->getCandidateVertices(hit, v)) return false;
  *n = system->getCandidateNormal(hit);
  // Skinned triangles get a further check that others skip. On false the output arrays may already
  // be filled, so callers must not use them.
  if (hit.isSkinned() && (isDegenerate(v) || (hit.mpPartData && mBestOverlap < 0))) return false;
  return true;
}

void Info::storeProbe(s32 kind, const KxPlane& plane, f32 rate, const SbcInfo& hit) {
  mProbeKind = kind;
  mProbePlane = plane;
  mProbeRate = rate;
  // Tells finish() that this plane and kind still have to be taken to world space. The candidate
  // is kept along with them because its matrix and attribute are needed then.
  mProbePending = 1;
  mProbeInfo = hit;
}

void Info::storeExt(s32 kind, const KxPlane& plane, f32 rate, const SbcInfo& hit) {
  mExtKind = kind;
  mExtPlane = plane;
  mExtRate = rate;
  mExtPending = 1;
  mExtInfo = hit;
}

// Returns the kind of a new nearest probe hit, or 0 if the stored one stays. An update of the
// extended result alone does not show in the return value.
u32 Info::recordSegmentHit(const SbcInfo& hit) {
  if (!mpProbeSeg) return 0;
  KxVector3 v[3], n;
  if (!readTriangle(hit, v, &n)) return 0;
  const sCollision* system = sCollision::get();
  u32 result = 0;
  ProbeHit h;
  const bool crossed = testProbeTriangle(*mpProbeSeg, v, n, &h);
  // Strictly smaller, so of two hits at the same fraction the first one recorded is kept.
  if (crossed && h.mRate < mProbeRate) {
    result = system->getSurfaceKind(system->getHitAttribute(hit), n.y);
    storeProbe(s32(result), planeThrough(n, v[0]), h.mRate, hit);
  }
  // The extended probe once (a second test of the same segment cannot be
  // nearer); without a movement it is the probe, whose test is done.
  if (mpMove) {
    recordExtendedTriangle(hit, v, n);
  } else if (crossed && h.mRate < mExtRate) {
    const u32 kind = result ? result : system->getSurfaceKind(system->getHitAttribute(hit), n.y);
    storeExt(s32(kind), planeThrough(n, v[0]), h.mRate, hit);
  }
  return result;
}

u32 Info::recordExtendedHit(const SbcInfo& hit) {
  KxVector3 v[3], n;
  if (!readTriangle(hit, v, &n)) return 0;
  return recordExtendedTriangle(hit, v, n);
}

u32 Info::recordExtendedTriangle(const SbcInfo& hit, const KxVector3* v, const KxVector3& n) {
  KxLineSegment extended;
  if (!getExtendedProbe(&extended)) return 0;
  ProbeHit h;
  if (!testProbeTriangle(extended, v, n, &h) || !(h.mRate < mExtRate)) return 0;
  const sCollision* system = sCollision::get();
  const u32 kind = system->getSurfaceKind(system->getHitAttribute(hit), n.y);
  storeExt(s32(kind), planeThrough(n, v[0]), h.mRate, hit);
  return kind;
}

u32 Info::recordSphereHit(const SbcInfo& hit) {
  if (!mpProbeSphere || !mpProbeSweep) return 0;
  KxVector3 v[3], n;
  if (!readTriangle(hit, v, &n)) return 0;
  const sCollision* system = sCollision::get();
  const KxVector3& sweep = *mpProbeSweep;
  const f32 length = sweep.length();
  u32 result = 0;
  f32 travel = 0;
  // A sweep too short to divide by records no first result.
  if (length >= kTiny) {
    const f32 a = n.dot(sweep * (1.0f / length));
    // A sphere moving away from the face or nearly parallel to it is left out before the costlier
    // sweep test.
    if (!(a > 0 || std::fabs(a) < 0.0001f) &&
        ::sweepSphereTriangle(*mpProbeSphere, KxTriangle{v[0], v[1], v[2]}, sweep, &travel, nullptr, nullptr)) {
      const f32 e = travel / length;
      const u32 attribute = system->getHitAttribute(hit);
      if (e < mProbeRate) {
        result = system->getSurfaceKind(attribute, n.y);
        storeProbe(s32(result), planeThrough(n, v[0]), e, hit);
      } else if (e == mProbeRate) {
        const KxVector3 world = hit.mTransformed ? unitOrZero(hit.mpMatrix->transformNormal(n)) : n;
        const u32 tie = system->getTieKind(attribute, world.y);
        const u32 old = u32(mProbeKind);
        // At equal distance the steeper surface wins. A wall (4) replaces a stored floor or slope,
        // a slope (2) replaces a floor. With 258 stored, 258 & 3 is 2, so a wall takes over; with
        // 516 stored, 516 & 3 is 0 and it stays.
        if ((tie == 4 && (old & 3)) || (tie == 2 && (old & 1))) {
          result = tie;
          storeProbe(s32(tie), planeThrough(n, v[0]), e, hit);
        }
      }
    }
  }
  // Runs even when the sphere missed or its sweep was too short, because the extended line can
  // cross a triangle that the sweep did not record.
  recordExtendedTriangle(hit, v, n);
  return result;
}

// Both results are fractions of their probe (distance over the segment's or
// the sweep's length, the second over the extended segment's length), so they
// order against the triangle steps' rates; a probe shorter than 2^-23 records
// nothing. The second normal is reversed like the first, toward the probe.
u32 Info::recordShapeHit(const KxGeometry* shape) {
  const sCollision* system = sCollision::get();
  if (!system || !shape) return 0;
  KxGeomContact first, second;
  f32 rate1 = 0, rate2 = 0;
  bool hasSecond = false;
  if (mpProbeSeg) {
    const f32 length = (mpProbeSeg->p1 - mpProbeSeg->p0).length();
    if (length < kTiny) return 0;
    KxGeomLineSegment segment;
    segment.mLineSegment = *mpProbeSeg;
    if (!segment.getContact(shape, KxVector3{}, &first)) return 0;
    rate1 = rate2 = first.mTravel / length;
    second = first;
    hasSecond = true;
  } else if (mpProbeSphere && mpProbeSweep) {
    const KxVector3& sweep = *mpProbeSweep;
    const f32 length = sweep.length();
    if (length < kTiny) return 0;
    KxGeomSphere sphere;
    sphere.mSphere = *mpProbeSphere;
    if (!sphere.getContact(shape, sweep, &first)) return 0;
    rate1 = first.mTravel / length;
    const KxVector3 c = centre(*mpProbeSphere);
    KxGeomLineSegment extended;
    // Lengthens the sweep by the radius. With sweep length 2 and radius 0.5 the factor is 0.25 and
    // the line is 2.5 long, which is the length + r that rate2 is divided by.
    extended.mLineSegment = {c, c + sweep + sweep * (mpProbeSphere->r / length)};
    if (extended.getContact(shape, KxVector3{}, &second)) {
      rate2 = second.mTravel / (length + mpProbeSphere->r);
      hasSecond = true;
    }
  } else {
    return 0;
  }
  first.mNormal = -first.mNormal;
  second.mNormal = -second.mNormal;
  const u32 attribute = system->getHitAttribute(mHit);
  // Without a second contact rate2 is still 0 and would beat any stored positive rate, so
  // hasSecond has to be checked first.
  if (hasSecond && rate2 < mExtRate)
    storeExt(s32(system->getSurfaceKind(attribute, second.mNormal.y)), planeThrough(second.mNormal, second.mPos),
             rate2, mHit);
  u32 result = 0;
  if (rate1 < mProbeRate) {
    result = system->getSurfaceKind(attribute, first.mNormal.y);
    storeProbe(s32(result), planeThrough(first.mNormal, first.mPos), rate1, mHit);
  }
  recordExtendedHit(mHit);
  return result;
}

// ---- back to world space ----

void Info::finishResult(const SbcInfo& hit, s32* kind, KxPlane* plane) const {
  const sCollision* system = sCollision::get();
  if (!hit.mTransformed || !system) return;
  const KxMatrix& m = *hit.mpMatrix;
  const KxVector3 old{plane->nx, plane->ny, plane->nz};
  KxVector3 world;
  if (hit.isNode())
    world = unitOrZero(m.transformNormal(old));
  else if (hit.isHeightField() || hit.isSkinned())
    world = system->getCandidateNormal(hit);
  else if (hit.mpFace)
    world = unitOrZero(m.transformNormal(system->getCandidateNormal(hit)));
  *kind = s32(system->getSurfaceKind(system->getHitAttribute(hit), world.y));
  // A point of the mesh-space plane carried by the matrix gives the world d,
  // so a moved mesh keeps its plane where the mesh went.
  const KxVector3 on = m.transformCoord(old * (-plane->dist));
  *plane = planeThrough(world, on);
}

// Clearing the flags makes a second call harmless; without that, a plane would be carried through
// the matrix twice.
void Info::finish() {
  if (mProbePending) {
    finishResult(mProbeInfo, &mProbeKind, &mProbePlane);
    mProbePending = 0;
  }
  if (mExtPending) {
    finishResult(mExtInfo, &mExtKind, &mExtPlane);
    mExtPending = 0;
  }
}
