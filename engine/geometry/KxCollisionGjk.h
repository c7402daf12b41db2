#pragma once
// The GJK solver core: the settings object built on the caller's stack per
// query, the simplex it works on, the convex cast along a relative motion and
// the closest points a simplex implies. Everything lives on the caller's
// stack and allocates nothing, so queries run on any thread.
#include <cmath>

#include "engine/core/KxObject.h"
#include "engine/core/KxShape.h"
#include "engine/geometry/KxGeomContact.h"

class KxGeomConvex;

// The simplex of one query: up to four Minkowski points W = a - b with the
// support points a of shape A and b of shape B behind each. Six slots, at
// most four used: addVertex refuses a fifth.
struct KxGjkSimplex {
  static constexpr u32 SLOTS = 6;

  u32 mCount = 0;
  KxVector3 mW[SLOTS];
  KxVector3 mA[SLOTS];
  KxVector3 mB[SLOTS];
  KxVector3 mV;  // the simplex's point nearest the origin
  KxVector3 mLast = KxVector3::MAX;
  bool mClosestValid = false;
  bool mNeedsUpdate = true;
  f32 mVertexThreshold = 0.001f;

  // No vertices, v zero, the last vertex the largest float, v to be worked out.
  void reset();
  void reset(f32 vertexThreshold);

  // Appends (w, a, b) unless w adds nothing within the threshold t: with one
  // vertex w is within t of it on every axis, with two its squared distance
  // to their segment is below t, with three its distance to their plane is
  // below t; a simplex of four takes no more. w becomes the last vertex and
  // v needs working out either way.
  bool addVertex(const KxVector3& w, const KxVector3& a, const KxVector3& b);

  // The point nearest the origin of two, three or four vertices; the simplex
  // keeps only the vertices of the feature it lies on (the order of the kept
  // vertices is not significant). solveTriangle takes the three vertices by
  // value and answers the region of getClosestPointTriangleOrigin;
  // solveTetrahedron answers false, changing nothing, when the origin lies
  // inside (the caller takes v = 0).
  void solveSegment(KxVector3& v);
  u32 solveTriangle(KxVector3& v, KxVector3 a, KxVector3 b, KxVector3 c);
  bool solveTetrahedron(KxVector3& v, const KxVector3& w0, const KxVector3& w1, const KxVector3& w2,
                        const KxVector3& w3);

  // The two shapes' closest points from their support points (each moved by
  // its shape's offset), and the vectors B - A and A - B between them. No
  // vertices give zero points; segments and triangles are measured as such,
  // a tetrahedron by its best pair of faces.
  void getClosestPoints(KxVector3& pA, KxVector3& pB, KxVector3& aToB, KxVector3& bToA, const KxVector3& offsetA,
                        const KxVector3& offsetB) const;

 private:
  // Keeps the vertices at the given slots, in that order.
  void keep(const u32* slots, u32 count);
};

// The cast's view of its two shapes and the support points it used last.
struct KxGjkPair {
  const KxGeomConvex* mpA = nullptr;
  const KxGeomConvex* mpB = nullptr;
  KxVector3 mSupportA;
  KxVector3 mSupportB;
};

class KxCollisionGjk : public KxObject {
  KX_DECLARE_DTI(KxCollisionGjk)
 public:
  // The values the geometry dispatchers and the registry factory use.
  KxCollisionGjk() : KxCollisionGjk(64, 0.002f, 0.001f, 0.001f) {}
  KxCollisionGjk(u32 maxIteration, f32 tolerance, f32 penetrationTolerance, f32 vertexTolerance)
      : mMaxIteration(maxIteration),
        mTolerance(tolerance),
        mPenetrationTolerance(penetrationTolerance),
        mVertexTolerance(vertexTolerance) {}

  // B moves by `motion` against A at rest (pass A's own motion negated). The
  // shapes' difference is grown by 0.08 in every direction, so a gap below
  // 0.08 is a hit at once. A motion shorter than sqrt(mTolerance) becomes the
  // unit x axis. True on a hit: both records (when given) get pos zero,
  // distance 0, travel the fraction of the motion and hit, A's normal
  // towards B and B's the opposite; a pair already overlapping at the start
  // gives fraction 0 and a zero normal, for the penetration query to take
  // over. False when the motion points away, the contact lies beyond the
  // motion or the simplex empties; records are then untouched. Running out
  // of iterations is a hit at the fraction reached. The fraction never passes
  // the contact and stops within sqrt(mTolerance) of it. The caller resets
  // the simplex with mVertexTolerance first.
  bool castConvex(KxGjkPair& pair, const KxVector3& motion, KxGjkSimplex& simplex, KxGeomContact* outA,
                  KxGeomContact* outB) const;

  // The cast loop itself, over a pair of any shapes: support(pair, d) writes
  // pair.mSupportA (A's point farthest along d) and pair.mSupportB (B's
  // farthest along -d). A ray, a search vector or a Minkowski point that is
  // not finite ends it with false; at most mMaxIteration support queries
  // follow the first two. The simplex keeps its vertex threshold.
  template <class Pair, class Support>
  bool rayCast(Pair& pair, Support&& support, const KxVector3& ray, KxGjkSimplex& simplex, KxGeomContact* outA,
               KxGeomContact* outB) const;

  // The generic convex pair: both shapes grown by 0.08 in all, seen only
  // through getSupport and getCenter (their own margins unused).
  // Overlap: true, and with a record asked for the expansion's contact (a
  // failed or refused expansion: false with zero points and normals,
  // distance FLT_MAX, no hit). Apart: false, records with the closest
  // points, the unit separation and its length.
  bool calcPenetration(const KxGeomConvex* a, const KxGeomConvex* b, KxGeomContact* recA, KxGeomContact* recB);
  // A moves by `motion` against B at rest. A miss gives records with travel 1
  // and no hit; a contact the closest points at the fraction t of the motion
  // (travel t). A pair touching at the start answers true with travel 0 and,
  // with `penetration`, the penetration contact.
  bool castGeometry(const KxGeomConvex* a, const KxGeomConvex* b, const KxVector3& motion, KxGeomContact* recA,
                    KxGeomContact* recB, bool penetration);
  // Both move; a pair touching at the start answers as calcPenetration.
  bool sweepGeometry(const KxGeomConvex* a, const KxGeomConvex* b, const KxVector3& motionA,
                     const KxVector3& motionB, KxGeomContact* recA, KxGeomContact* recB);

  // Called after each vertex the solvers add; a point to watch them from.
  const KxCollisionGjk* onSimplexUpdate(KxGjkSimplex&) const { return this; }

  KxGjkSimplex mSimplex;  // for the penetration query and the cylinder pair
  u32 mMaxIteration;
  f32 mTolerance;             // squared distance at which v counts as the origin
  f32 mPenetrationTolerance;  // handed to the expanding polytope
  f32 mVertexTolerance;       // the threshold of a simplex reset for a cast
};

template <class Pair, class Support>
bool KxCollisionGjk::rayCast(Pair& pair, Support&& support, const KxVector3& ray, KxGjkSimplex& s,
                             KxGeomContact* outA, KxGeomContact* outB) const {
  constexpr f32 kMargin = 0.08f;  // the difference is grown by this much
  const auto finite = [](const KxVector3& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); };
  // The grown difference's point along d; the pair keeps the shapes' own.
  const auto point = [&](const KxVector3& d) {
    support(pair, d);
    return pair.mSupportA - pair.mSupportB + d * kMargin;
  };
  if (!finite(ray)) return false;
  s.reset(s.mVertexThreshold);
  KxVector3 r = ray, n;
  if (r.dot(r) >= mTolerance) n = r * (1 / r.length());
  else n = r = KxVector3(1, 0, 0);

  KxVector3 v = -point(n);
  KxVector3 vn = v.normalized();
  KxVector3 x, m, w = -point(vn);
  if (!finite(v) || !finite(w)) return false;
  f32 lambda = 0, dist2 = v.dot(v);
  if (dist2 > mTolerance && mMaxIteration != 0) {
    for (u32 i = 0;;) {
      const f32 vw = v.dot(w);
      if (vw > 0) {
        const f32 vr = v.dot(r);
        if (vr >= 0) return false;  // moving away
        lambda -= vw / vr;
        s.reset(s.mVertexThreshold);
        x = r * lambda;
        w = x - (pair.mSupportA - pair.mSupportB + vn * kMargin);
        if (lambda > 1) return false;  // the contact lies beyond the motion
        if (!finite(w)) return false;
        m = v;
      }
      if (!s.addVertex(w, pair.mSupportA, pair.mSupportB)) break;
      onSimplexUpdate(s);
      if (s.mNeedsUpdate) {
        s.mNeedsUpdate = false;
        switch (s.mCount) {
          case 0: s.mClosestValid = false; return false;
          case 1:
            v = s.mW[0];
            s.mClosestValid = true;
            break;
          case 2: s.solveSegment(v); break;
          case 3: s.solveTriangle(v, s.mW[0], s.mW[1], s.mW[2]); break;
          case 4:
            if (!s.solveTetrahedron(v, s.mW[0], s.mW[1], s.mW[2], s.mW[3])) v = KxVector3();
            break;
          default: return false;
        }
      } else if (!s.mClosestValid) {
        return false;
      }
      if (!finite(v)) return false;
      dist2 = v.dot(v);
      vn = v.normalized();
      if (dist2 <= mTolerance) break;
      w = x - point(vn);
      if (!finite(w)) return false;
      if (++i >= mMaxIteration) break;
    }
  }
  const KxVector3 normal = m.normalized();
  if (outA) *outA = {KxVector3(), normal, 0, lambda, true};
  if (outB) *outB = {KxVector3(), -normal, 0, lambda, true};
  return true;
}

// The point of triangle abc nearest the origin and its region: 0 inside the
// face, 1 edge ab, 2 edge ac, 4 edge bc, 3 vertex a, 5 vertex b, 6 vertex c.
// A zero denominator gives the weight 0, so a triangle without area still
// answers a point of it.
u32 getClosestPointTriangleOrigin(KxVector3& out, const KxVector3& a, const KxVector3& b, const KxVector3& c);

// The faults of a triangle as flags, tested in this order: 1 an edge of
// 500000 or more (or NaN), 2 an edge shorter than FLT_EPSILON, 8 edges p0-p1
// and p1-p2 parallel (|cos| >= 0.99999988), 4 a twice-area squared below
// 0.0001, 16 the Gram determinant exactly 0. With stopAtFirst the first flag
// found is answered alone.
u32 getTriangleDegeneracy(const KxTriangle& tri, bool stopAtFirst);

// The closest points of two triangles over their edge pairs and, for a
// triangle with no fault, the other's vertices against its face. Each
// record gets its own triangle's point, the unit direction towards the
// other (B's negated), the distance (not squared), travel 0 and hit when
// the distance is below FLT_EPSILON, which is the answer. A vertex within
// squared distance 0.001 of a face counts as touching it. Faces whose insides
// cross are measured by their edges, not as touching.
bool getClosestPointsTriangleTriangle(const KxTriangle& a, const KxTriangle& b, KxGeomContact* outA,
                                      KxGeomContact* outB);

// The names the contact tests use.
inline KxCollisionGjk* gjkInit(KxCollisionGjk* solver, u32 maxIterations, f32 hitTolerance, f32 epaTolerance,
                               f32 sweepTolerance) {
  return new (solver) KxCollisionGjk(maxIterations, hitTolerance, epaTolerance, sweepTolerance);
}
inline bool gjkAddVertex(KxGjkSimplex& simplex, const KxVector3& w, const KxVector3& a, const KxVector3& b) {
  return simplex.addVertex(w, a, b);
}
inline void gjkClosestSegment(KxGjkSimplex& simplex, KxVector3& v) { simplex.solveSegment(v); }
inline u32 gjkClosestTriangle(KxGjkSimplex& simplex, KxVector3& v, const KxVector3& a, const KxVector3& b,
                              const KxVector3& c) {
  return simplex.solveTriangle(v, a, b, c);
}
inline bool gjkClosestTetrahedron(KxGjkSimplex& simplex, KxVector3& v, const KxVector3& w0, const KxVector3& w1,
                                  const KxVector3& w2, const KxVector3& w3) {
  return simplex.solveTetrahedron(v, w0, w1, w2, w3);
}
inline void gjkGetClosestPoints(const KxGjkSimplex& simplex, KxVector3& pA, KxVector3& pB, KxVector3& aToB,
                                KxVector3& bToA, const KxVector3& offsetA, const KxVector3& offsetB) {
  simplex.getClosestPoints(pA, pB, aToB, bToA, offsetA, offsetB);
}
inline bool isHitTriangleTriangleContact(const KxTriangle& a, const KxTriangle& b, KxGeomContact* outA,
                                         KxGeomContact* outB) {
  return getClosestPointsTriangleTriangle(a, b, outA, outB);
}
