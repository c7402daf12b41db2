/*
 * Casts a moving capsule against several kinds of partner with one shared solver loop. What
 * differs per partner is the support function, which writes the capsule's farthest point along d
 * and the partner's farthest point along -d into the pair. Each entry hands its support function
 * to the cast helper, which resets the simplex and then runs the loop. The pair is therefore
 * scratch space as well as input: its support points change with each query, while the shapes are
 * only read.
 */
#include "engine/geometry/KxGeomCapsuleCast.h"

namespace {

// An exact test: tiny directions still count as directions, and negative zeros count as zero.
bool isZero(const KxVector3& d) { return d.x == 0 && d.y == 0 && d.z == 0; }

// Resets the cast simplex to the solver's vertex tolerance, then runs the loop.
template <class Partner, class Support>
bool cast(const KxCollisionGjk& solver, KxCapsuleCastPair<Partner>& pair, Support&& support, const KxVector3& ray,
          KxGjkSimplex& simplex, KxContactInfo* rec1, KxContactInfo* rec2) {
  simplex.reset(solver.mVertexTolerance);
  return solver.rayCast(pair, support, ray, simplex, rec1, rec2);
}

}  // namespace

KxVector3 getSupportCapsule(const KxCapsule& c, const KxVector3& d) {
  // d is used at its own length, so the push is r only for a unit d: with r = 0.5, d = (0, 2, 0)
  // moves the end point up by 1. A zero d returns p1 itself.
  return (c.p0.dot(d) > c.p1.dot(d) ? c.p0 : c.p1) + d * c.r;
}

void getSupportCapsuleTriangle(KxCapsuleCastPair<KxTriangle>& pair, const KxVector3& d) {
  pair.mSupportA = getSupportCapsule(pair.mCapsule, d);
  const KxTriangle& t = pair.mPartner;
  const KxVector3 e = isZero(d) ? KxVector3(1, 1, 1) : -d;
  const f32 s0 = t.p0.dot(e), s1 = t.p1.dot(e), s2 = t.p2.dot(e);
  // Strict comparisons settle the ties: scores 2, 5, 5 give p1, because p2 does not exceed the
  // best of the first two.
  pair.mSupportB = s2 > (s0 > s1 ? s0 : s1) ? t.p2 : s0 > s1 ? t.p0 : t.p1;
}

void getSupportCapsuleQuad(KxCapsuleCastPair<KxQuad>& pair, const KxVector3& d) {
  pair.mSupportA = getSupportCapsule(pair.mCapsule, d);
  const KxQuad& q = pair.mPartner;
  KxVector3 p = q.p0;
  // The two edges are decided independently, which reaches all four corners. A d pointing against
  // axisU but along axisV gives p0 + edgeU; a d perpendicular to both axes keeps p0.
  if (q.axisU.dot(-d) > 0) p = p + q.edgeU;
  if (q.axisV.dot(-d) > 0) p = p + q.edgeV;
  pair.mSupportB = p;
}

bool castCapsuleSphere(const KxCollisionGjk& solver, KxCapsuleCastPair<KxSphere>& pair, const KxVector3& ray,
                       KxGjkSimplex& simplex, KxContactInfo* rec1, KxContactInfo* rec2) {
  const auto support = [](KxCapsuleCastPair<KxSphere>& p, const KxVector3& d) {
    p.mSupportA = getSupportCapsule(p.mCapsule, d);
    const KxSphere& s = p.mPartner;
    // The subtracted sphere is searched along -d, hence the minus; a zero d gives its centre.
    p.mSupportB = KxVector3(s.x, s.y, s.z) - d * s.r;
  };
  return cast(solver, pair, support, ray, simplex, rec1, rec2);
}

bool castCapsuleAABB(const KxCollisionGjk& solver, KxCapsuleCastPair<KxAABB>& pair, const KxVector3& ray,
                     KxGjkSimplex& simplex, KxContactInfo* rec1, KxContactInfo* rec2) {
  const auto support = [](KxCapsuleCastPair<KxAABB>& p, const KxVector3& d) {
    p.mSupportA = getSupportCapsule(p.mCapsule, d);
    const KxAABB& b = p.mPartner;
    // Each axis picks the side lying against d, and a zero component takes the minimum: d = (-1,
    // 0, 1) gives (max x, min y, min z).
    p.mSupportB = {d.x < 0 ? b.maxpos.x : b.minpos.x, d.y < 0 ? b.maxpos.y : b.minpos.y,
                   d.z < 0 ? b.maxpos.z : b.minpos.z};
  };
  return cast(solver, pair, support, ray, simplex, rec1, rec2);
}

bool gjkRayCastCapsuleCapsule(const KxCollisionGjk& solver, KxCapsuleCastPair<KxCapsule>& pair,
                              const KxVector3& ray, KxGjkSimplex& simplex, KxContactInfo* rec1,
                              KxContactInfo* rec2) {
  const auto support = [](KxCapsuleCastPair<KxCapsule>& p, const KxVector3& d) {
    p.mSupportA = getSupportCapsule(p.mCapsule, d);
    const KxCapsule& b = p.mPartner;
    // Equal to getSupportCapsule(b, -d), including the tie that goes to p1.
    p.mSupportB = (b.p0.dot(-d) > b.p1.dot(-d) ? b.p0 : b.p1) - d * b.r;
  };
  return cast(solver, pair, support, ray, simplex, rec1, rec2);
}

bool castCapsuleOBB(const KxCollisionGjk& solver, KxCapsuleCastPair<KxOBB>& pair, const KxVector3& ray,
                    KxGjkSimplex& simplex, KxContactInfo* rec1, KxContactInfo* rec2) {
  // The same inverse of the same matrix every query would compute.
  KxMatrix inv;
  // Captured by reference below, which holds because the loop finishes before inv leaves scope.
  inv.inverse(pair.mPartner.coord);
  const auto support = [&inv](KxCapsuleCastPair<KxOBB>& p, const KxVector3& d) {
    p.mSupportA = getSupportCapsule(p.mCapsule, d);
    const KxOBB& b = p.mPartner;
    // The direction is turned into the box's frame without translation, where the signs of its
    // components select the corner. A component that is not positive takes the negative extent.
    // The corner then goes back to world space with translation.
    const KxVector3 e = inv.transformNormal(isZero(d) ? KxVector3(1, 1, 1) : -d);
    const KxVector3 corner(e.x > 0 ? b.extent.x : -b.extent.x, e.y > 0 ? b.extent.y : -b.extent.y,
                           e.z > 0 ? b.extent.z : -b.extent.z);
    p.mSupportB = b.coord.transformCoord(corner);
  };
  return cast(solver, pair, support, ray, simplex, rec1, rec2);
}

bool castCapsuleTriangle(const KxCollisionGjk& solver, KxCapsuleCastPair<KxTriangle>& pair, const KxVector3& ray,
                         KxGjkSimplex& simplex, KxContactInfo* rec1, KxContactInfo* rec2) {
  return cast(solver, pair, getSupportCapsuleTriangle, ray, simplex, rec1, rec2);
}

bool castCapsuleQuadXZ(const KxCollisionGjk& solver, KxCapsuleCastPair<KxQuadXZ>& pair, const KxVector3& ray,
                       KxGjkSimplex& simplex, KxContactInfo* rec1, KxContactInfo* rec2) {
  const auto support = [](KxCapsuleCastPair<KxQuadXZ>& p, const KxVector3& d) {
    p.mSupportA = getSupportCapsule(p.mCapsule, d);
    const KxQuadXZ& q = p.mPartner;
    // The rectangle is flat, so y is fixed and d.y has no influence. The choice relies on the
    // corner order: corner 0 must hold the smallest x and z, corner 2 the largest x and corner 3
    // the largest z.
    p.mSupportB = {d.x < 0 ? q.corner[2][0] : q.corner[0][0], q.y, d.z < 0 ? q.corner[3][1] : q.corner[0][1]};
  };
  return cast(solver, pair, support, ray, simplex, rec1, rec2);
}

bool castCapsuleQuad(const KxCollisionGjk& solver, KxCapsuleCastPair<KxQuad>& pair, const KxVector3& ray,
                     KxGjkSimplex& simplex, KxContactInfo* rec1, KxContactInfo* rec2) {
  return cast(solver, pair, getSupportCapsuleQuad, ray, simplex, rec1, rec2);
}
