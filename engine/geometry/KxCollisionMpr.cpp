#include "engine/geometry/KxCollisionMpr.h"

#include <cmath>
#include <utility>

#include "engine/geometry/KxCollisionGjk.h"
#include "engine/geometry/KxGeomOBBContact.h"

KX_DEFINE_DTI(KxCollisionMpr, KxObject, 0);

KxVector3 getMprSupportAABB(const KxAABB& box, const KxVector3& u) {
  return {u.x > 0 ? box.maxpos.x : box.minpos.x, u.y > 0 ? box.maxpos.y : box.minpos.y,
          u.z > 0 ? box.maxpos.z : box.minpos.z};
}
KxVector3 getMprSupportOBB(const KxOBB& box, const KxMatrix& inverse, const KxVector3& u) {
  return getOBBSupportCorner(box, inverse, u);
}
KxVector3 getMprSupportSphere(const KxSphere& sphere, const KxVector3& u) {
  return KxVector3(sphere.x, sphere.y, sphere.z) + u * sphere.r;
}
KxVector3 getMprSupportCapsule(const KxCapsule& capsule, const KxVector3& u) {
  const KxVector3& end = u.dot(capsule.p0) > u.dot(capsule.p1) ? capsule.p0 : capsule.p1;
  return end + u * capsule.r;
}

namespace {

// Each shape as the sweep sees it: a centre and a support mapping.
struct AABBShape {
  const KxAABB& box;
  KxVector3 centre() const { return (box.minpos + box.maxpos) * 0.5f; }
  KxVector3 support(const KxVector3& u) const { return getMprSupportAABB(box, u); }
};
// The inverse of coord is the same for every query of one sweep (the same
// function on the same matrix), so it is taken once.
struct OBBShape {
  const KxOBB& box;
  KxMatrix inverse;
  explicit OBBShape(const KxOBB& b) : box(b) { inverse.inverse(b.coord); }
  KxVector3 centre() const { return {box.coord.m[3][0], box.coord.m[3][1], box.coord.m[3][2]}; }
  KxVector3 support(const KxVector3& u) const { return getMprSupportOBB(box, inverse, u); }
};
struct SphereShape {
  const KxSphere& sphere;
  KxVector3 centre() const { return {sphere.x, sphere.y, sphere.z}; }
  KxVector3 support(const KxVector3& u) const { return getMprSupportSphere(sphere, u); }
};
struct CapsuleShape {
  const KxCapsule& capsule;
  KxVector3 centre() const { return capsule.p0 + (capsule.p1 - capsule.p0) * 0.5f; }
  KxVector3 support(const KxVector3& u) const { return getMprSupportCapsule(capsule, u); }
};

// A point of the difference with the support points behind it.
struct Vertex {
  KxVector3 w, a, b;
};

// The comparisons of the sweep, all in one place. The misses are written so
// that a NaN takes them: a shape or motion with a NaN answers false.
bool isDegenerate(f32 lengthSq, f32 tolerance) { return lengthSq < tolerance; }
bool isMovingAway(f32 dr) { return !(dr < 0); }                     // d . r >= 0
bool isBeyondMotion(f32 t) { return !(t <= 1); }                    // t' > 1
bool isNoProgress(f32 dt) { return dt < KX_FLT_EPSILON; }           // t' - t
bool isMeeting(f32 lengthSq, f32 tolerance) { return lengthSq < tolerance; }
bool isOnFarSide(f32 qn) { return qn > 0; }                         // q . n: swap
bool isConverged(f32 gain, f32 tolerance) { return gain < tolerance; }  // n . (w4 - w1)
bool isBelow(f32 v) { return v < 0; }                               // m3, m4 against a vertex
bool isAbove(f32 v) { return v > 0; }
bool isOriginBehind(f32 nw) { return nw >= 0; }                     // n . w1
bool isShortAtEnd(f32 v) { return !(v >= 0); }                      // n . (w1 - (1 - t) r) < 0

template <class SA, class SB>
class Sweep {
 public:
  Sweep(const KxCollisionMpr& mpr, const SA& a, const SB& b, const KxVector3& vA, const KxVector3& vB)
      : mA(a), mB(b), mVA(vA), mVB(vB), mR(vA - vB), mTolerance(mpr.mTolerance), mMax(mpr.mMaxIteration) {}

  bool run(KxContactInfo* recA, KxContactInfo* recB) {
    const KxVector3 c0 = mB.centre() - mA.centre();
    f32 t = 0;
    KxVector3 q = c0;
    KxVector3 d = (-q).normalized();
    // With no iteration at all the finish has only the support pair along d.
    if (mMax == 0) {
      mLast = at(d, t);
      mLastDir = d;
      return finish(t, recA, recB);
    }
    for (u32 j = 0;;) {
      Vertex v1 = at(d, t);
      mLast = v1;
      mLastDir = d;
      const KxVector3 m = v1.w.cross(q);
      f32 tNext;
      if (isDegenerate(m.dot(m), mTolerance)) {
        // w1 lies on the line through q and the origin: step along d alone.
        const f32 dr = d.dot(mR);
        if (isMovingAway(dr)) return false;
        tNext = t + d.dot(v1.w) / dr;
        if (isBeyondMotion(tNext)) return false;
        if (isNoProgress(tNext - t)) return finish(tNext, recA, recB);
        const KxVector3 gap = v1.b - v1.a - mR * tNext;
        if (isMeeting(gap.dot(gap), mTolerance)) return direct(v1, d, tNext, recA, recB);
      } else {
        discover(v1, m.normalized(), q, t);
        refine(d, t);
        if (isOriginBehind(mN.dot(mP[0].w))) return finish(t, recA, recB);
        if (isShortAtEnd(mN.dot(mP[0].w - mR * (1 - t)))) return false;
        tNext = t + mN.dot(mP[0].w) / mN.dot(mR);
        if (isBeyondMotion(tNext)) return false;
        if (isNoProgress(tNext - t)) return finish(tNext, recA, recB);
      }
      t = tNext;
      q = c0 - mR * t;
      d = (-q).normalized();
      if (++j >= mMax) return finish(t, recA, recB);
    }
  }

 private:
  // w(n) at time t: B's support along n less A's against it, less t r.
  Vertex at(const KxVector3& n, f32 t) const {
    const KxVector3 a = mA.support(-n), b = mB.support(n);
    return {b - a - mR * t, a, b};
  }

  // A portal (w1, w2, w3) that the ray from q towards the origin crosses.
  void discover(const Vertex& v1, const KxVector3& e, const KxVector3& q, f32 t) {
    Vertex w1 = v1, w2 = at(e, t), w3;
    bool haveW3 = false;
    KxVector3 n;
    for (u32 i = 0; i < mMax; ++i) {
      n = (w2.w - q).cross(w1.w - q).normalized();
      if (isOnFarSide(q.dot(n))) {
        std::swap(w1, w2);
        continue;
      }
      w3 = at(n, t);
      haveW3 = true;
      const KxVector3 m3 = w3.w.cross(q);
      if (isBelow(m3.dot(w2.w))) w1 = w3;
      else if (isAbove(m3.dot(w1.w))) w2 = w3;
      else break;
    }
    // A run that ended on a swap never asked for its third point.
    if (!haveW3) w3 = at(n, t);
    mP[0] = w1;
    mP[1] = w2;
    mP[2] = w3;
    mHavePortal = true;
  }

  // Pushes the portal onto the surface; mN ends as its normal, away from q.
  void refine(const KxVector3& d, f32 t) {
    for (u32 i = 0; i < mMax; ++i) {
      Vertex &w1 = mP[0], &w2 = mP[1], &w3 = mP[2];
      mN = (w3.w - w1.w).cross(w2.w - w1.w).normalized();
      const Vertex w4 = at(mN, t);
      if (isConverged(mN.dot(w4.w - w1.w), mTolerance)) break;
      const KxVector3 m4 = d.cross(w4.w);
      if (isBelow(m4.dot(w1.w))) {
        if (isBelow(m4.dot(w2.w))) w1 = w4;
        else w3 = w4;
      } else {
        if (isBelow(m4.dot(w3.w))) w2 = w4;
        else w1 = w4;
      }
    }
  }

  // The contact at time t from the portal's support triangles; before any
  // portal exists, the direct contact of the last support pair.
  bool finish(f32 t, KxContactInfo* recA, KxContactInfo* recB) const {
    if (!mHavePortal) return direct(mLast, mLastDir, t, recA, recB);
    if (!std::isfinite(t)) return false;
    const KxVector3 moveA = mVA * t, moveB = mVB * t;
    const KxTriangle ta{mP[0].a + moveA, mP[1].a + moveA, mP[2].a + moveA};
    const KxTriangle tb{mP[0].b + moveB, mP[1].b + moveB, mP[2].b + moveB};
    KxContactInfo ra, rb;
    isHitTriangleTriangleContact(ta, tb, &ra, &rb);
    fillContact(recA, ra.mPos, -mN, 0, true, t);
    fillContact(recB, rb.mPos, mN, 0, true, t);
    return true;
  }

  bool direct(const Vertex& v, const KxVector3& d, f32 t, KxContactInfo* recA, KxContactInfo* recB) const {
    if (!std::isfinite(t)) return false;
    fillContact(recA, v.a + mVA * t, -d, 0, true, t);
    fillContact(recB, v.b + mVB * t, d, 0, true, t);
    return true;
  }

  const SA& mA;
  const SB& mB;
  const KxVector3 mVA, mVB, mR;
  const f32 mTolerance;
  const u32 mMax;
  Vertex mP[3];
  KxVector3 mN;
  bool mHavePortal = false;
  Vertex mLast;
  KxVector3 mLastDir;
};

template <class SA, class SB>
bool sweep(const KxCollisionMpr& mpr, const SA& a, const SB& b, const KxVector3& vA, const KxVector3& vB,
           KxContactInfo* recA, KxContactInfo* recB) {
  return Sweep<SA, SB>(mpr, a, b, vA, vB).run(recA, recB);
}

}  // namespace

bool mprSweepAABBSphere(const KxCollisionMpr& mpr, const KxAABB& a, const KxSphere& b, const KxVector3& vA,
                        const KxVector3& vB, KxContactInfo* recA, KxContactInfo* recB) {
  return sweep(mpr, AABBShape{a}, SphereShape{b}, vA, vB, recA, recB);
}
bool mprSweepAABBCapsule(const KxCollisionMpr& mpr, const KxAABB& a, const KxCapsule& b, const KxVector3& vA,
                         const KxVector3& vB, KxContactInfo* recA, KxContactInfo* recB) {
  return sweep(mpr, AABBShape{a}, CapsuleShape{b}, vA, vB, recA, recB);
}
bool mprSweepAABBAABB(const KxCollisionMpr& mpr, const KxAABB& a, const KxAABB& b, const KxVector3& vA,
                      const KxVector3& vB, KxContactInfo* recA, KxContactInfo* recB) {
  return sweep(mpr, AABBShape{a}, AABBShape{b}, vA, vB, recA, recB);
}
bool mprSweepAABBOBB(const KxCollisionMpr& mpr, const KxAABB& a, const KxOBB& b, const KxVector3& vA,
                     const KxVector3& vB, KxContactInfo* recA, KxContactInfo* recB) {
  return sweep(mpr, AABBShape{a}, OBBShape(b), vA, vB, recA, recB);
}
bool mprSweepOBBSphere(const KxCollisionMpr& mpr, const KxOBB& a, const KxSphere& b, const KxVector3& vA,
                       const KxVector3& vB, KxContactInfo* recA, KxContactInfo* recB) {
  return sweep(mpr, OBBShape(a), SphereShape{b}, vA, vB, recA, recB);
}
bool mprSweepOBBCapsule(const KxCollisionMpr& mpr, const KxOBB& a, const KxCapsule& b, const KxVector3& vA,
                        const KxVector3& vB, KxContactInfo* recA, KxContactInfo* recB) {
  return sweep(mpr, OBBShape(a), CapsuleShape{b}, vA, vB, recA, recB);
}
bool mprSweepOBBAABB(const KxCollisionMpr& mpr, const KxOBB& a, const KxAABB& b, const KxVector3& vA,
                     const KxVector3& vB, KxContactInfo* recA, KxContactInfo* recB) {
  return sweep(mpr, OBBShape(a), AABBShape{b}, vA, vB, recA, recB);
}
