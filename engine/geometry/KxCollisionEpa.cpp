#include "engine/geometry/KxCollisionEpa.h"

#include <cmath>
#include <initializer_list>

#include "engine/core/NativeThread.h"

KX_DEFINE_DTI(KxCollisionEpa, KxObject, 0);

namespace {

// The solvers grow the shapes' difference by this much along the search direction.
constexpr f32 kMargin = 0.08f;
constexpr u32 kMaxIterations = 1024;

// Collision queries run on the job threads and the COLLISION heap may not
// lock on its own: the expansion's two allocations and frees take this lock.
struct BufferLock {
  NativeMutex mutex;
  BufferLock() { nativeMutexInit(&mutex); }
};
NativeMutex* bufferLock() {
  static BufferLock lock;
  return &lock.mutex;
}

KxVector3 minkowski(const KxCylinderPair& pair, const KxVector3& d) {
  return pair.mSupportA - pair.mSupportB + d * kMargin;
}

KxVector3 cylinderSupport(const KxCylinder& c, const KxVector3& d) {
  const KxVector3& end = d.dot(c.p0) > d.dot(c.p1) ? c.p0 : c.p1;
  const KxVector3 u = (c.p1 - c.p0).normalized();
  const KxVector3 q = (d - u * d.dot(u)).normalized();
  return KxVector3(end.x, end.y, end.z) + q * c.r;
}

void link(KxEpaFace* f, u8 e, KxEpaFace* g, u8 h) {
  f->adj[e] = g;
  f->adjEdge[e] = h;
  g->adj[h] = f;
  g->adjEdge[h] = e;
}

// v for the simplex by its size; false when the simplex cannot say.
void recompute(KxGjkSimplex& s, KxVector3& v) {
  switch (s.mCount) {
    case 1: v = s.mW[0]; break;
    case 2: s.solveSegment(v); break;
    case 3: s.solveTriangle(v, s.mW[0], s.mW[1], s.mW[2]); break;
    case 4:
      if (!s.solveTetrahedron(v, s.mW[0], s.mW[1], s.mW[2], s.mW[3])) v = KxVector3();
      break;
    default: break;
  }
  s.mNeedsUpdate = false;
}

// The best face as it was when selected: the result is read from it even
// after its record has gone back to the free list.
struct Selected {
  KxVector3 n, closest;
  u16 vertex[3] = {};
  bool valid = false;
};

bool witness(const KxCollisionEpa& epa, const Selected& s, KxGeomContact* recA, KxGeomContact* recB) {
  if (!s.valid) return false;
  const u32 i0 = s.vertex[0], i1 = s.vertex[1], i2 = s.vertex[2];
  const KxVector3 &a = epa.mpVertices[i0], &b = epa.mpVertices[i1], &c = epa.mpVertices[i2];
  const KxVector3 nc = s.n.cross(c - a), nb = s.n.cross(b - a);
  const f32 dAB = (b - a).dot(nc), dAC = (c - a).dot(nb);
  if (!(std::fabs(dAB) >= KX_FLT_EPSILON) || !(std::fabs(dAC) >= KX_FLT_EPSILON)) return false;
  const f32 u = (s.closest - a).dot(nc) / dAB, t = (s.closest - a).dot(nb) / dAC;
  const KxVector3* sa = epa.mpSupportA;
  const KxVector3* sb = epa.mpSupportB;
  const KxVector3 pA = sa[i0] + (sa[i1] - sa[i0]) * u + (sa[i2] - sa[i0]) * t;
  const KxVector3 pB = sb[i0] + (sb[i1] - sb[i0]) * u + (sb[i2] - sb[i0]) * t;
  const KxVector3 d = pB - pA;
  const f32 len = d.length();
  const KxVector3 unit = d.normalized();
  // The grown difference holds the origin also for shapes apart by less than
  // the margin: there the witness points are apart, the gap is positive and
  // each normal points towards the other shape, as for shapes further apart.
  if (s.closest.length() < kMargin) {
    fillContact(recA, pA, unit, len, true);
    fillContact(recB, pB, -unit, len, true);
    return true;
  }
  fillContact(recA, pA, -unit, -len, true);
  fillContact(recB, pB, unit, -len, true);
  return true;
}

}  // namespace

// ---- the polytope ----

bool KxCollisionEpa::allocateBuffers() {
  if (hasBuffers()) return true;
  void* vertices = nullptr;
  void* faces = nullptr;
  {
    NativeScopedLock lock(bufferLock());
    vertices = kxClassBlockAlloc(DTI, 3 * MAX_VERTICES * sizeof(KxVector3));
    faces = vertices ? kxClassBlockAlloc(DTI, MAX_FACES * sizeof(KxEpaFace)) : nullptr;
    if (!faces && vertices) {
      kxClassBlockFree(DTI, vertices);
      vertices = nullptr;
    }
  }
  if (!vertices) return false;
  mpVertices = static_cast<KxVector3*>(vertices);
  mpSupportA = mpVertices + MAX_VERTICES;
  mpSupportB = mpSupportA + MAX_VERTICES;
  mpFacePool = static_cast<KxEpaFace*>(faces);
  return true;
}

void KxCollisionEpa::releaseBuffers() {
  if (!mpVertices && !mpFacePool) return;
  {
    NativeScopedLock lock(bufferLock());
    kxClassBlockFree(DTI, mpVertices);
    kxClassBlockFree(DTI, mpFacePool);
  }
  mpVertices = mpSupportA = mpSupportB = nullptr;
  mpFacePool = nullptr;
}

bool KxCollisionEpa::appendVertex(const KxVector3& w, const KxVector3& a, const KxVector3& b) {
  if (!hasBuffers() || mVertexCount >= MAX_VERTICES) return false;
  mpVertices[mVertexCount] = {w.x, w.y, w.z};
  mpSupportA[mVertexCount] = {a.x, a.y, a.z};
  mpSupportB[mVertexCount] = {b.x, b.y, b.z};
  ++mVertexCount;
  return true;
}

KxEpaFace* epaCreateFace(KxCollisionEpa& epa, u32 i0, u32 i1, u32 i2) {
  if (!epa.hasBuffers() || i0 >= epa.mVertexCount || i1 >= epa.mVertexCount || i2 >= epa.mVertexCount)
    return nullptr;
  const KxVector3 &a = epa.mpVertices[i0], &b = epa.mpVertices[i1], &c = epa.mpVertices[i2];
  const KxVector3 n = (b - a).cross(c - a).normalized();
  if (!(n.dot(n) >= KX_FLT_EPSILON)) return nullptr;
  if (epa.mFaceCount >= KxCollisionEpa::MAX_FACES) return nullptr;
  KxEpaFace* f;
  if (epa.mPoolUsed < KxCollisionEpa::MAX_FACES) f = &epa.mpFacePool[epa.mPoolUsed++];
  else if (epa.mFreeCount > 0) f = epa.mpFreeFaces[--epa.mFreeCount];
  else return nullptr;
  const f32 dist = a.dot(n);
  *f = KxEpaFace();
  f->n = n;
  f->negDist = -dist;
  f->closest = n * dist;
  f->distSq = dist * dist;
  f->outward = dist > 0;
  f->vertex[0] = u16(i0), f->vertex[1] = u16(i1), f->vertex[2] = u16(i2);
  epa.mpFaces[epa.mFaceCount++] = f;
  return f;
}

bool epaIsOriginInTetrahedron(const KxCollisionEpa&, const KxVector3& a, const KxVector3& b, const KxVector3& c,
                              const KxVector3& d) {
  auto sameSide = [](const KxVector3& q, const KxVector3& n, const KxVector3& opposite) {
    const KxVector3 u = n.normalized();
    return (u.dot(-q)) * (u.dot(opposite - q)) > 0;
  };
  return sameSide(a, (b - a).cross(c - a), d) && sameSide(a, (c - a).cross(d - a), b) &&
         sameSide(a, (d - a).cross(b - a), c) && sameSide(b, (c - b).cross(d - b), a);
}

bool epaFindHorizon(KxCollisionEpa& epa, const KxEpaFace* removed, const KxVector3& w) {
  struct WalkEntry {
    KxEpaFace* face;
    u8 edge;
  };
  WalkEntry stack[KxCollisionEpa::MAX_WALK];
  epa.mHorizonCount = 0;
  for (u32 e = 0; e < 3; ++e) {
    u32 top = 0;
    stack[top++] = {removed->adj[e], removed->adjEdge[e]};
    while (top > 0) {
      const WalkEntry entry = stack[--top];
      KxEpaFace* f = entry.face;
      if (!f || f->obsolete) continue;
      const f32 s = f->n.dot(w) + f->negDist;
      if (f->outward ? s < 0 : s > 0) {
        if (epa.mHorizonCount >= KxCollisionEpa::MAX_HORIZON) return false;
        epa.mHorizon[epa.mHorizonCount++] = {f, entry.edge};
        continue;
      }
      f->obsolete = 1;
      if (top + 2 > KxCollisionEpa::MAX_WALK) return false;
      const u32 e2 = (entry.edge + 2) % 3, e1 = (entry.edge + 1) % 3;
      stack[top++] = {f->adj[e2], f->adjEdge[e2]};
      stack[top++] = {f->adj[e1], f->adjEdge[e1]};
    }
  }
  return true;
}

namespace {

// The triangle of vertices 0-2 with the apexes 3 and 4 on either side; true
// when the origin lies strictly inside and the six faces exist.
bool initDoublePyramid(KxCollisionEpa& epa) {
  if (epa.mVertexCount != 5) return false;
  static constexpr u16 kFaces[6][3] = {{0, 1, 3}, {1, 2, 3}, {2, 0, 3}, {1, 0, 4}, {2, 1, 4}, {0, 2, 4}};
  const KxVector3* v = epa.mpVertices;
  const KxVector3 centre = (v[0] + v[1] + v[2] + v[3] + v[4]) * 0.2f;
  for (const auto& f : kFaces) {
    const KxVector3 n = (v[f[1]] - v[f[0]]).cross(v[f[2]] - v[f[0]]).normalized();
    if (!(n.dot(-v[f[0]]) * n.dot(centre - v[f[0]]) > 0)) return false;
  }
  KxEpaFace* face[6];
  for (u32 i = 0; i < 6; ++i)
    if (!(face[i] = epaCreateFace(epa, kFaces[i][0], kFaces[i][1], kFaces[i][2]))) return false;
  for (u32 i = 0; i < 3; ++i) {
    link(face[i], 0, face[3 + i], 0);                // the triangle's edges
    link(face[i], 1, face[(i + 1) % 3], 2);          // up to the top apex
    link(face[3 + (i + 1) % 3], 1, face[3 + i], 2);  // down to the bottom apex
  }
  return true;
}

}  // namespace

// ---- the cylinder pair ----

void getSupportCylinderPair(KxCylinderPair& pair, const KxVector3& d) {
  pair.mSupportA = cylinderSupport(*pair.mpA, d);
  pair.mSupportB = cylinderSupport(*pair.mpB, -d);
}

bool epaInitCylinderPair(KxCollisionEpa& epa, KxCylinderPair& pair, const KxGjkSimplex& s) {
  if (s.mCount < 2 || s.mCount > 4 || !epa.hasBuffers()) return false;
  auto appendSimplex = [&](u32 i) { return epa.appendVertex(s.mW[i], s.mA[i], s.mB[i]); };
  auto appendSupport = [&](const KxVector3& d) {
    getSupportCylinderPair(pair, d);
    return epa.appendVertex(minkowski(pair, d), pair.mSupportA, pair.mSupportB);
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
    const KxVector3 *v = epa.mpVertices;
    if (epaIsOriginInTetrahedron(epa, v[0], v[1], v[2], s.mW[0])) {
      if (!appendSimplex(0)) return false;
    } else if (epaIsOriginInTetrahedron(epa, v[0], v[1], v[2], s.mW[1])) {
      if (!appendSimplex(1)) return false;
    } else {
      // The origin on the turned triangle's plane (coplanar axes again): the
      // segment's two ends as apexes on either side of it.
      return appendSimplex(0) && appendSimplex(1) && initDoublePyramid(epa);
    }
  } else if (s.mCount == 3) {
    if (!appendSimplex(0) || !appendSimplex(1) || !appendSimplex(2)) return false;
    const KxVector3 n = (s.mW[1] - s.mW[0]).cross(s.mW[2] - s.mW[0]).normalized();
    const KxVector3 d = n.dot(s.mW[0]) < 0 ? n : -n;
    getSupportCylinderPair(pair, d);
    const KxVector3 w3 = minkowski(pair, d);
    if (!epa.appendVertex(w3, pair.mSupportA, pair.mSupportB)) return false;
    // The origin in the triangle's own plane (cylinders with coplanar axes
    // end GJK there) lies on this tetrahedron's face: a double pyramid over
    // the triangle holds it instead.
    if (!epaIsOriginInTetrahedron(epa, s.mW[0], s.mW[1], s.mW[2], w3)) {
      getSupportCylinderPair(pair, -d);
      return epa.appendVertex(minkowski(pair, -d), pair.mSupportA, pair.mSupportB) && initDoublePyramid(epa);
    }
  } else {
    for (u32 i = 0; i < 4; ++i)
      if (!appendSimplex(i)) return false;
    const KxVector3* v = epa.mpVertices;
    if (!epaIsOriginInTetrahedron(epa, v[0], v[1], v[2], v[3])) return false;
  }
  KxEpaFace* f0 = epaCreateFace(epa, 0, 1, 2);
  KxEpaFace* f1 = f0 ? epaCreateFace(epa, 0, 3, 1) : nullptr;
  KxEpaFace* f2 = f1 ? epaCreateFace(epa, 0, 2, 3) : nullptr;
  KxEpaFace* f3 = f2 ? epaCreateFace(epa, 1, 3, 2) : nullptr;
  if (!f3) return false;
  link(f0, 0, f1, 2);
  link(f0, 1, f3, 2);
  link(f0, 2, f2, 0);
  link(f1, 0, f2, 2);
  link(f1, 1, f3, 0);
  link(f2, 1, f3, 1);
  return true;
}

bool epaSolveCylinderPair(KxCollisionEpa& epa, KxCylinderPair& pair, const KxGjkSimplex& simplex,
                          KxGeomContact* recA, KxGeomContact* recB) {
  if (!epa.allocateBuffers()) return false;
  if (!epaInitCylinderPair(epa, pair, simplex)) return false;
  epa.mStarted = true;
  KxVector3 prev = KxVector3::MAX;
  Selected best;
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
    getSupportCylinderPair(pair, dir);
    const KxVector3 w = minkowski(pair, dir);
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
      link(n, 0, f, fe);
      if (previous) link(n, 2, previous, 1);
      else first = n;
      previous = n;
    }
    if (!made) break;
    link(previous, 1, first, 2);
    if (epa.mFaceCount == 0) break;
    prev = w;
  }
  return witness(epa, best, recA, recB);
}

bool isHitCylinderCylinderContact(KxCollisionGjk& solver, const KxCylinder& a, const KxCylinder& b,
                                  KxGeomContact* recA, KxGeomContact* recB) {
  KxGjkSimplex& s = solver.mSimplex;
  s.reset(0.001f);
  KxCylinderPair pair{&a, &b, {}, {}};
  const KxVector3 cA = a.p0 + (a.p1 - a.p0) * 0.5f, cB = b.p0 + (b.p1 - b.p0) * 0.5f;
  KxVector3 v = cA - cB;
  KxVector3 d = (cB - cA).normalized();
  getSupportCylinderPair(pair, d);
  KxVector3 w = minkowski(pair, d);
  for (u32 i = 0; i < solver.mMaxIteration; ++i) {
    const f32 vv = v.dot(v);
    if (vv - v.dot(w) <= vv * 0.0001f) {
      if (i == 0) s.addVertex(w, pair.mSupportA, pair.mSupportB);
      break;
    }
    if (!s.addVertex(w, pair.mSupportA, pair.mSupportB)) break;
    recompute(s, v);
    const f32 q = v.dot(v);
    if (q < solver.mTolerance) break;
    d = -v * (1 / std::sqrt(q));
    getSupportCylinderPair(pair, d);
    w = minkowski(pair, d);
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
    return false;
  }
  if (!recA && !recB) return true;
  KxCollisionEpa epa;
  epa.mTolerance = solver.mPenetrationTolerance;
  KxGeomContact ra, rb;  // zero pos and normal, FLT_MAX, no hit: what a failure hands out
  bool hit = epaSolveCylinderPair(epa, pair, s, &ra, &rb);
  const bool unstarted = epa.hasBuffers() && !epa.mStarted;
  epa.releaseBuffers();
  if (!hit && unstarted && s.mCount >= 2 && v.dot(v) > 0) {
    // Apart by less than the margin, the grown shapes touch without holding
    // the origin, so no polytope can start: the touch is where GJK ended,
    // as the answer without records already says.
    closest(true);
    return true;
  }
  if (recA) *recA = ra;
  if (recB) *recB = rb;
  return hit;
}
