#pragma once
// The expanding polytope: the penetration of two convex shapes once GJK has
// found them overlapping, grown face by face from a tetrahedron around the
// origin of their (grown) difference. Fixed capacities (128 vertices, 128
// faces, 64 horizon edges) and two blocks from the COLLISION allocator per
// expansion, nothing per vertex or face. The cylinder pair is the complete
// solver over it; the box sweeps run the same steps with their own supports.
#include <cmath>

#include "engine/core/KxObject.h"
#include "engine/core/KxShape.h"
#include "engine/geometry/KxCollisionGjk.h"
#include "engine/geometry/KxGeomContact.h"

// One face: the plane of its vertices A, B, C with the unit normal
// (B - A) x (C - A) and c = n . A its signed distance from the origin. Edge k
// runs from vertex[k] to vertex[(k + 1) % 3]; adj[k] is the face across it,
// adjEdge[k] that edge's index there.
struct KxEpaFace {
  KxVector3 n;
  f32 negDist = 0;  // -c
  KxVector3 closest;  // n c, the plane's point nearest the origin
  f32 distSq = 0;     // c^2
  u8 obsolete = 0;
  u8 adjEdge[3] = {};
  u16 vertex[3] = {};
  KxEpaFace* adj[3] = {};
  u8 outward = 0;  // c > 0
};

class KxCollisionEpa : public KxObject {
  KX_DECLARE_DTI(KxCollisionEpa)
 public:
  static constexpr u32 MAX_VERTICES = 128;
  static constexpr u32 MAX_FACES = 128;
  static constexpr u32 MAX_HORIZON = 64;
  // The horizon walk's stack: two entries pushed per face it passes, and the
  // three edges it starts from.
  static constexpr u32 MAX_WALK = 2 * MAX_FACES + 3;

  KxCollisionEpa() = default;
  ~KxCollisionEpa() override { releaseBuffers(); }
  KxCollisionEpa(const KxCollisionEpa&) = delete;
  KxCollisionEpa& operator=(const KxCollisionEpa&) = delete;

  // The vertex block (w, then a, then b) and the face pool, from the
  // COLLISION category's allocator. Safe from several threads at once (the
  // allocator is the one shared service). False, with no buffer kept, when
  // either is refused.
  bool allocateBuffers();
  void releaseBuffers();
  bool hasBuffers() const { return mpVertices != nullptr; }

  // Stores (w, a, b) as the next vertex; false when all 128 are taken.
  bool appendVertex(const KxVector3& w, const KxVector3& a, const KxVector3& b);

  struct HorizonEdge {
    KxEpaFace* face;
    u8 edge;
  };

  KxVector3* mpVertices = nullptr;
  KxVector3* mpSupportA = nullptr;
  KxVector3* mpSupportB = nullptr;
  u16 mVertexCount = 0;
  bool mStarted = false;  // the starting polytope was made
  KxEpaFace* mpFacePool = nullptr;
  u32 mPoolUsed = 0;
  KxEpaFace* mpFaces[MAX_FACES] = {};
  u16 mFaceCount = 0;
  KxEpaFace* mpFreeFaces[MAX_FACES] = {};
  u32 mFreeCount = 0;
  HorizonEdge mHorizon[MAX_HORIZON] = {};
  u32 mHorizonCount = 0;
  f32 mTolerance = 0.001f;
};

// The steps every pair's expansion shares.
void epaLinkFaces(KxEpaFace* f, u8 e, KxEpaFace* g, u8 h);
// The triangle of vertices 0-2 with the apexes 3 and 4 on either side; true
// when the origin lies strictly inside and the six faces exist.
bool epaInitDoublePyramid(KxCollisionEpa& epa);
// The four faces of vertices 0-3, linked; false when one cannot be made.
bool epaInitTetrahedron(KxCollisionEpa& epa);
// v of the simplex by its size (zero with the origin inside a tetrahedron).
void gjkRecomputeClosest(KxGjkSimplex& simplex, KxVector3& v);

// The best face as it was when selected: the result is read from it even
// after its record has gone back to the free list.
struct KxEpaBestFace {
  KxVector3 n, closest;
  u16 vertex[3] = {};
  bool valid = false;
};
// The records of the best face: the deepest points, or, for shapes apart by
// less than the margin, the gap. False when the face is too flat to place
// its point.
bool epaWitness(const KxCollisionEpa& epa, const KxEpaBestFace& best, KxGeomContact* recA, KxGeomContact* recB);

// The expansion over any pair: support(pair, d) writes pair.mSupportA (A's
// point farthest along d) and pair.mSupportB (B's farthest along -d). The
// cylinder pair below and the box-triangle sweeps are its instances.
template <class Pair, class Support>
bool epaInitPair(KxCollisionEpa& epa, Pair& pair, Support&& support, const KxGjkSimplex& s);
template <class Pair, class Support>
bool epaSolvePair(KxCollisionEpa& epa, Pair& pair, Support&& support, const KxGjkSimplex& simplex,
                  KxGeomContact* recA, KxGeomContact* recB);

// What the distance-and-penetration test found: the shapes apart, a contact,
// or overlapping shapes whose expansion failed (records preset: zero pos and
// normal, distance FLT_MAX, no hit).
enum KxPenetrationResult : u32 { KX_PENETRATION_APART = 0, KX_PENETRATION_HIT = 1, KX_PENETRATION_FAILED = 2 };
// GJK from the centres cA and cB over the difference grown by 0.08 on the
// solver's own simplex, then the expansion when they overlap and a record
// is asked for (the steps of the cylinder pair below).
template <class Pair, class Support>
KxPenetrationResult gjkPenetrationPair(KxCollisionGjk& solver, Pair& pair, Support&& support, const KxVector3& cA,
                                       const KxVector3& cB, KxGeomContact* recA, KxGeomContact* recB);

// The two cylinders a support query reads and the support points it gave.
struct KxCylinderPair {
  const KxCylinder* mpA = nullptr;
  const KxCylinder* mpB = nullptr;
  KxVector3 mSupportA;
  KxVector3 mSupportB;
};

// A's point farthest along d and B's farthest along -d: the cap end of the
// axis further along (p1 on ties) pushed out by r across the axis.
void getSupportCylinderPair(KxCylinderPair& pair, const KxVector3& d);

// A new face on three vertices, from the pool while it lasts, then from the
// free list (last freed first); null for a face without area (a normal
// shorter than FLT_EPSILON) or when both are empty. adj is the caller's.
KxEpaFace* epaCreateFace(KxCollisionEpa& epa, u32 i0, u32 i1, u32 i2);
// True when the origin lies strictly inside the tetrahedron ABCD (a point on
// a face is outside).
bool epaIsOriginInTetrahedron(const KxCollisionEpa& epa, const KxVector3& a, const KxVector3& b, const KxVector3& c,
                              const KxVector3& d);
// The horizon of w around a removed face: the faces that turn their back to
// w, each with the edge it shares with the faces w sees (marked obsolete on
// the way). False when the horizon (64 edges) or the walk's stack is full;
// the edges found so far stay.
bool epaFindHorizon(KxCollisionEpa& epa, const KxEpaFace* removed, const KxVector3& w);
// The first tetrahedron from a simplex of two, three or four vertices.
// Where it would hold the origin only on a face (cylinders with coplanar
// axes end GJK so), a double pyramid starts instead: over the triangle with
// the supports along both ways of its normal, or over the turned triangle of
// a segment with the segment's ends. False for fewer vertices, a start that
// does not hold the origin strictly, or a face without area.
bool epaInitCylinderPair(KxCollisionEpa& epa, KxCylinderPair& pair, const KxGjkSimplex& simplex);
// The expansion: true with both records written (A's normal towards B, the
// distance minus the depth, hit set) when a penetration was found. Without
// buffers it takes them first and answers false, writing nothing, when they
// are refused; false too when its start fails, a 129th vertex is needed or
// the last face is too flat to place its point. A face that cannot be made,
// a full horizon or a full walk stack ends the expansion with that
// iteration's best face; so do 1,024 iterations.
bool epaSolveCylinderPair(KxCollisionEpa& epa, KxCylinderPair& pair, const KxGjkSimplex& simplex,
                          KxGeomContact* recA, KxGeomContact* recB);

// GJK over the two cylinders' difference grown by 0.08, then, when they
// overlap and a record is asked for, the expansion. Apart: false with the
// closest points, the normals towards each other and the distance. Overlap
// without records: true after GJK alone. With records: the expansion's
// answer, the gap positive for shapes apart by less than the margin; a
// simplex that stops short of the origin, so that no start holds it, touches
// at GJK's closest points (true). When the expansion fails (a GJK that ends
// on one vertex, as with coincident axis midpoints, or a started expansion)
// the answer is false and the records hold zero pos and normal, distance
// FLT_MAX, travel 0 and no hit. maxIterations 0 runs
// no GJK step: the answer is then the midpoints' squared distance against
// the hit tolerance.
bool isHitCylinderCylinderContact(KxCollisionGjk& solver, const KxCylinder& a, const KxCylinder& b,
                                  KxGeomContact* recA, KxGeomContact* recB);

// ---- the loops over any pair ----

template <class Pair>
KxVector3 epaMinkowski(const Pair& pair, const KxVector3& d) {
  return pair.mSupportA - pair.mSupportB + d * 0.08f;
}

template <class Pair, class Support>
bool epaInitPair(KxCollisionEpa& epa, Pair& pair, Support&& support, const KxGjkSimplex& s) {
  if (s.mCount < 2 || s.mCount > 4 || !epa.hasBuffers()) return false;
  auto appendSimplex = [&](u32 i) { return epa.appendVertex(s.mW[i], s.mA[i], s.mB[i]); };
  auto appendSupport = [&](const KxVector3& d) {
    support(pair, d);
    return epa.appendVertex(epaMinkowski(pair, d), pair.mSupportA, pair.mSupportB);
  };
  if (s.mCount == 2) {
    const KxVector3 axis = (s.mW[1] - s.mW[0]).normalized();
    const f32 ax = std::fabs(axis.x), ay = std::fabs(axis.y), az = std::fabs(axis.z);
    const KxVector3 e = ax < ay ? (ax < az ? KxVector3::UNIT_X : KxVector3::UNIT_Z)
                                : (ay < az ? KxVector3::UNIT_Y : KxVector3::UNIT_Z);
    // A third of a turn about the axis.
    const f32 qx = axis.x * 0.866026f, qy = axis.y * 0.866026f, qz = axis.z * 0.866026f, qw = 0.49999988f;
    auto turn = [&](const KxVector3& d) {
      return KxVector3(1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy + qz * qw), 2 * (qx * qz - qy * qw)) * d.x +
             KxVector3(2 * (qx * qy - qz * qw), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz + qx * qw)) * d.y +
             KxVector3(2 * (qx * qz + qy * qw), 2 * (qy * qz - qx * qw), 1 - 2 * (qx * qx + qy * qy)) * d.z;
    };
    const KxVector3 g1 = axis.cross(e), g2 = turn(g1), g3 = turn(g2);
    if (!appendSupport(g1) || !appendSupport(g2) || !appendSupport(g3)) return false;
    const KxVector3* v = epa.mpVertices;
    if (epaIsOriginInTetrahedron(epa, v[0], v[1], v[2], s.mW[0])) {
      if (!appendSimplex(0)) return false;
    } else if (epaIsOriginInTetrahedron(epa, v[0], v[1], v[2], s.mW[1])) {
      if (!appendSimplex(1)) return false;
    } else {
      // The origin on the turned triangle's plane (coplanar axes again): the
      // segment's two ends as apexes on either side of it.
      return appendSimplex(0) && appendSimplex(1) && epaInitDoublePyramid(epa);
    }
  } else if (s.mCount == 3) {
    if (!appendSimplex(0) || !appendSimplex(1) || !appendSimplex(2)) return false;
    const KxVector3 n = (s.mW[1] - s.mW[0]).cross(s.mW[2] - s.mW[0]).normalized();
    const KxVector3 d = n.dot(s.mW[0]) < 0 ? n : -n;
    support(pair, d);
    const KxVector3 w3 = epaMinkowski(pair, d);
    if (!epa.appendVertex(w3, pair.mSupportA, pair.mSupportB)) return false;
    // The origin in the triangle's own plane (cylinders with coplanar axes
    // end GJK there) lies on this tetrahedron's face: a double pyramid over
    // the triangle holds it instead.
    if (!epaIsOriginInTetrahedron(epa, s.mW[0], s.mW[1], s.mW[2], w3)) {
      support(pair, -d);
      return epa.appendVertex(epaMinkowski(pair, -d), pair.mSupportA, pair.mSupportB) && epaInitDoublePyramid(epa);
    }
  } else {
    for (u32 i = 0; i < 4; ++i)
      if (!appendSimplex(i)) return false;
    const KxVector3* v = epa.mpVertices;
    if (!epaIsOriginInTetrahedron(epa, v[0], v[1], v[2], v[3])) return false;
  }
  return epaInitTetrahedron(epa);
}

template <class Pair, class Support>
bool epaSolvePair(KxCollisionEpa& epa, Pair& pair, Support&& support, const KxGjkSimplex& simplex,
                  KxGeomContact* recA, KxGeomContact* recB) {
  constexpr u32 kMaxIterations = 1024;
  if (!epa.allocateBuffers()) return false;
  if (!epaInitPair(epa, pair, support, simplex)) return false;
  epa.mStarted = true;
  KxVector3 prev = KxVector3::MAX;
  KxEpaBestFace best;
  for (u32 iteration = 0; iteration < kMaxIterations; ++iteration) {
    // The best face; obsolete entries go back to the free list on the way.
    KxEpaFace* face = nullptr;
    u32 slot = 0;
    for (u32 i = 0; i < epa.mFaceCount;) {
      KxEpaFace* f = epa.mpFaces[i];
      if (f->obsolete) {
        if (epa.mFreeCount < KxCollisionEpa::MAX_FACES) epa.mpFreeFaces[epa.mFreeCount++] = f;
        epa.mpFaces[i] = epa.mpFaces[--epa.mFaceCount];
        continue;
      }
      if (!face || f->distSq < face->distSq) face = f, slot = i;
      ++i;
    }
    if (!face) break;
    best.n = face->n, best.closest = face->closest, best.valid = true;
    for (u32 k = 0; k < 3; ++k) best.vertex[k] = face->vertex[k];
    const f32 c = -face->negDist;
    const KxVector3 dir = c >= 0 ? face->n : -face->n;
    support(pair, dir);
    const KxVector3 w = epaMinkowski(pair, dir);
    if ((std::fabs(w.x - prev.x) <= KX_FLT_EPSILON && std::fabs(w.y - prev.y) <= KX_FLT_EPSILON &&
         std::fabs(w.z - prev.z) <= KX_FLT_EPSILON) ||
        dir.dot(w) - std::fabs(c) < epa.mTolerance)
      break;
    // Off the list, and its record free for the faces that replace it.
    epa.mpFaces[slot] = epa.mpFaces[--epa.mFaceCount];
    face->obsolete = 1;
    if (epa.mFreeCount < KxCollisionEpa::MAX_FACES) epa.mpFreeFaces[epa.mFreeCount++] = face;
    if (epa.mVertexCount >= KxCollisionEpa::MAX_VERTICES) return false;
    const u32 k = epa.mVertexCount;
    epa.appendVertex(w, pair.mSupportA, pair.mSupportB);

    if (!epaFindHorizon(epa, face, w) || epa.mHorizonCount == 0) break;

    // New faces fanned from w over the horizon, linked to it and in a ring.
    KxEpaFace* first = nullptr;
    KxEpaFace* previous = nullptr;
    bool made = true;
    for (u32 h = 0; h < epa.mHorizonCount; ++h) {
      KxEpaFace* f = epa.mHorizon[h].face;
      const u8 fe = epa.mHorizon[h].edge;
      KxEpaFace* n = epaCreateFace(epa, f->vertex[(fe + 1) % 3], f->vertex[fe], k);
      if (!n) {
        made = false;
        break;
      }
      epaLinkFaces(n, 0, f, fe);
      if (previous) epaLinkFaces(n, 2, previous, 1);
      else first = n;
      previous = n;
    }
    if (!made) break;
    epaLinkFaces(previous, 1, first, 2);
    if (epa.mFaceCount == 0) break;
    prev = w;
  }
  return epaWitness(epa, best, recA, recB);
}

template <class Pair, class Support>
KxPenetrationResult gjkPenetrationPair(KxCollisionGjk& solver, Pair& pair, Support&& support, const KxVector3& cA,
                                       const KxVector3& cB, KxGeomContact* recA, KxGeomContact* recB) {
  KxGjkSimplex& s = solver.mSimplex;
  s.reset(0.001f);
  KxVector3 v = cA - cB;
  KxVector3 d = (cB - cA).normalized();
  support(pair, d);
  KxVector3 w = epaMinkowski(pair, d);
  for (u32 i = 0; i < solver.mMaxIteration; ++i) {
    const f32 vv = v.dot(v);
    if (vv - v.dot(w) <= vv * 0.0001f) {
      if (i == 0) s.addVertex(w, pair.mSupportA, pair.mSupportB);
      break;
    }
    if (!s.addVertex(w, pair.mSupportA, pair.mSupportB)) break;
    gjkRecomputeClosest(s, v);
    const f32 q = v.dot(v);
    if (q < solver.mTolerance) break;
    d = -v * (1 / std::sqrt(q));
    support(pair, d);
    w = epaMinkowski(pair, d);
  }
  // The closest points of the simplex's feature, as records.
  auto closest = [&](bool hit) {
    KxVector3 pA, pB, aToB, bToA;
    s.getClosestPoints(pA, pB, aToB, bToA, {}, {});
    const f32 len = aToB.length();
    fillContact(recA, pA, aToB.normalized(), len, hit);
    fillContact(recB, pB, bToA.normalized(), len, hit);
  };
  if (!(v.dot(v) < solver.mTolerance)) {
    if (recA || recB) closest(false);
    return KX_PENETRATION_APART;
  }
  if (!recA && !recB) return KX_PENETRATION_HIT;
  KxCollisionEpa epa;
  epa.mTolerance = solver.mPenetrationTolerance;
  KxGeomContact ra, rb;  // zero pos and normal, FLT_MAX, no hit: what a failure hands out
  const bool hit = epaSolvePair(epa, pair, support, s, &ra, &rb);
  const bool unstarted = epa.hasBuffers() && !epa.mStarted;
  epa.releaseBuffers();
  if (!hit && unstarted && s.mCount >= 2 && v.dot(v) > 0) {
    // Apart by less than the margin, the grown shapes touch without holding
    // the origin, so no polytope can start: the touch is where GJK ended,
    // as the answer without records already says.
    closest(true);
    return KX_PENETRATION_HIT;
  }
  if (recA) *recA = ra;
  if (recB) *recB = rb;
  return hit ? KX_PENETRATION_HIT : KX_PENETRATION_FAILED;
}
