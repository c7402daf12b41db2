/*
 * Supplies the steps from which the header's templates compute the penetration of two convex
 * shapes by expanding a polytope. epaSolvePair takes the buffers, starts from a tetrahedron or
 * double pyramid, then repeatedly adds a support point, removes the faces that see it and closes
 * the hole with new ones. A vertex and its two support points share one index in three parallel
 * arrays, and faces name their vertices by that index. At the end epaWitness turns the best face
 * into contact records. The cylinder functions plug their support query into these templates.
 */
#include "engine/geometry/KxCollisionEpa.h"

#include <cmath>
#include <initializer_list>

#include "engine/core/NativeThread.h"

KX_DEFINE_DTI(KxCollisionEpa, KxObject, 0);

namespace {

// The solvers grow the shapes' difference by this much along the search direction.
constexpr f32 kMargin = 0.08f;

// Collision queries run on the job threads and the COLLISION heap may not
// lock on its own: the expansion's two allocations and frees take this lock.
struct BufferLock {
  NativeMutex mutex;
  BufferLock() { nativeMutexInit(&mutex); }
};
NativeMutex* bufferLock() {
  // A local static is constructed once even when several threads arrive together, so the mutex is
  // initialised before anyone locks it.
  static BufferLock lock;
  return &lock.mutex;
}

KxVector3 cylinderSupport(const KxCylinder& c, const KxVector3& d) {
  const KxVector3& end = d.dot(c.p0) > d.dot(c.p1) ? c.p0 : c.p1;
  const KxVector3 u = (c.p1 - c.p0).normalized();
  // Taking away the part along the axis leaves the radial direction. With the axis along z, d =
  // (3, 0, 4) loses its 4 and becomes (1, 0, 0).
  const KxVector3 q = (d - u * d.dot(u)).normalized();
  return KxVector3(end.x, end.y, end.z) + q * c.r;
}

}  // namespace

// Records the link on both sides, since the horizon walk may cross the edge from either one.
void epaLinkFaces(KxEpaFace* f, u8 e, KxEpaFace* g, u8 h) {
  f->adj[e] = g;
  f->adjEdge[e] = h;
  g->adj[h] = f;
  g->adjEdge[h] = e;
}

void gjkRecomputeClosest(KxGjkSimplex& s, KxVector3& v) {
  switch (s.mCount) {
    case 1: v = s.mW[0]; break;
    case 2: s.solveSegment(v); break;
    case 3: s.solveTriangle(v, s.mW[0], s.mW[1], s.mW[2]); break;
    case 4:
      // A refusal is taken as the origin lying inside, and a zero v then ends the GJK loop as an
      // overlap.
      if (!s.solveTetrahedron(v, s.mW[0], s.mW[1], s.mW[2], s.mW[3])) v = KxVector3();
      break;
    default: break;
  }
  s.mNeedsUpdate = false;
}

bool epaWitness(const KxCollisionEpa& epa, const KxEpaBestFace& s, KxGeomContact* recA, KxGeomContact* recB) {
  if (!s.valid) return false;
  const u32 i0 = s.vertex[0], i1 = s.vertex[1], i2 = s.vertex[2];
  const KxVector3 &a = epa.mpVertices[i0], &b = epa.mpVertices[i1], &c = epa.mpVertices[i2];
  // nc is perpendicular to AC within the face, so a dot product with it cancels the AC share and
  // leaves the weight of B; nb does the same for C. The weights then place the point on both
  // shapes, through the support points stored for those vertices.
  const KxVector3 nc = s.n.cross(c - a), nb = s.n.cross(b - a);
  const f32 dAB = (b - a).dot(nc), dAC = (c - a).dot(nb);
  // Written as a negated >= so that NaN is refused along with a flat face.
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
  // In real penetration the step from pA to pB runs against the direction from A to B, so the
  // signs flip and the distance becomes the negative depth.
  fillContact(recA, pA, -unit, -len, true);
  fillContact(recB, pB, unit, -len, true);
  return true;
}

// ---- the polytope ----

bool KxCollisionEpa::allocateBuffers() {
  if (hasBuffers()) return true;
  void* vertices = nullptr;
  void* faces = nullptr;
  {
    NativeScopedLock lock(bufferLock());
    vertices = kxClassBlockAlloc(DTI, 3 * MAX_VERTICES * sizeof(KxVector3));
    faces = vertices ? kxClassBlockAlloc(DTI, MAX_FACES * sizeof(KxEpaFace)) : nullptr;
    // Both blocks or neither: hasBuffers looks only at the vertex pointer, so a vertex block
    // without faces must not be kept.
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

// Counts and face lists are not reset, so an expansion cannot be restarted on the same object;
// gjkPenetrationPair makes a new one each time.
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
  // Using up the pool first leaves freed records unchanged for as long as it lasts.
  if (epa.mPoolUsed < KxCollisionEpa::MAX_FACES) f = &epa.mpFacePool[epa.mPoolUsed++];
  else if (epa.mFreeCount > 0) f = epa.mpFreeFaces[--epa.mFreeCount];
  else return nullptr;
  // Signed by the winding. A plane at z = 2 facing +z gives 2; wound the other way it gives -2,
  // yet closest is (0, 0, 2) in both cases. outward keeps the sign for the horizon test.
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
    // The product is positive only when the origin and the opposite vertex lie on the same side of
    // the plane; a flat face yields no positive product and so fails.
    return (u.dot(-q)) * (u.dot(opposite - q)) > 0;
  };
  return sameSide(a, (b - a).cross(c - a), d) && sameSide(a, (c - a).cross(d - a), b) &&
         sameSide(a, (d - a).cross(b - a), c) && sameSide(b, (c - b).cross(d - b), a);
}

// Floods outwards from the three neighbours of the removed face with an explicit stack. The
// removed face may already be on the free list; its links can still be read because no face is
// created before the walk ends.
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
      // Normals may point either way, so outward decides which sign means that w is behind the
      // face. Such a face stays and its edge joins the horizon.
      if (f->outward ? s < 0 : s > 0) {
        if (epa.mHorizonCount >= KxCollisionEpa::MAX_HORIZON) return false;
        epa.mHorizon[epa.mHorizonCount++] = {f, entry.edge};
        continue;
      }
      // Marked before its neighbours are pushed, so a face reached again over another edge is
      // skipped.
      f->obsolete = 1;
      if (top + 2 > KxCollisionEpa::MAX_WALK) return false;
      // The edge after the entry edge is pushed last and so walked first. This yields the horizon
      // edges in ring order, which epaSolvePair needs when it links each new face to the previous
      // one.
      const u32 e2 = (entry.edge + 2) % 3, e1 = (entry.edge + 1) % 3;
      stack[top++] = {f->adj[e2], f->adjEdge[e2]};
      stack[top++] = {f->adj[e1], f->adjEdge[e1]};
    }
  }
  return true;
}

bool epaInitDoublePyramid(KxCollisionEpa& epa) {
  if (epa.mVertexCount != 5) return false;
  static constexpr u16 kFaces[6][3] = {{0, 1, 3}, {1, 2, 3}, {2, 0, 3}, {1, 0, 4}, {2, 1, 4}, {0, 2, 4}};
  const KxVector3* v = epa.mpVertices;
  // The mean of the five vertices serves as an inner point: the origin must lie strictly on its
  // side of all six planes. This is checked before any face is created.
  const KxVector3 centre = (v[0] + v[1] + v[2] + v[3] + v[4]) * 0.2f;
  for (const auto& f : kFaces) {
    const KxVector3 n = (v[f[1]] - v[f[0]]).cross(v[f[2]] - v[f[0]]).normalized();
    if (!(n.dot(-v[f[0]]) * n.dot(centre - v[f[0]]) > 0)) return false;
  }
  KxEpaFace* face[6];
  for (u32 i = 0; i < 6; ++i)
    if (!(face[i] = epaCreateFace(epa, kFaces[i][0], kFaces[i][1], kFaces[i][2]))) return false;
  // Neighbours run along a shared edge in opposite directions: face 0 (0, 1, 3) goes from 0 to 1
  // and face 3 (1, 0, 4) from 1 to 0, so edge 0 meets edge 0.
  for (u32 i = 0; i < 3; ++i) {
    epaLinkFaces(face[i], 0, face[3 + i], 0);                // the triangle's edges
    epaLinkFaces(face[i], 1, face[(i + 1) % 3], 2);          // up to the top apex
    epaLinkFaces(face[3 + (i + 1) % 3], 1, face[3 + i], 2);  // down to the bottom apex
  }
  return true;
}

bool epaInitTetrahedron(KxCollisionEpa& epa) {
  KxEpaFace* f0 = epaCreateFace(epa, 0, 1, 2);
  KxEpaFace* f1 = f0 ? epaCreateFace(epa, 0, 3, 1) : nullptr;
  KxEpaFace* f2 = f1 ? epaCreateFace(epa, 0, 2, 3) : nullptr;
  KxEpaFace* f3 = f2 ? epaCreateFace(epa, 1, 3, 2) : nullptr;
  if (!f3) return false;
  // The six edges are linked once each; edge 0 of f0 runs from 0 to 1 and meets edge 2 of f1, from
  // 1 to 0.
  epaLinkFaces(f0, 0, f1, 2);
  epaLinkFaces(f0, 1, f3, 2);
  epaLinkFaces(f0, 2, f2, 0);
  epaLinkFaces(f1, 0, f2, 2);
  epaLinkFaces(f1, 1, f3, 0);
  epaLinkFaces(f2, 1, f3, 1);
  return true;
}

// ---- the cylinder pair ----

void getSupportCylinderPair(KxCylinderPair& pair, const KxVector3& d) {
  pair.mSupportA = cylinderSupport(*pair.mpA, d);
  // B is subtracted in the difference, so its farthest point is sought along the opposite
  // direction.
  pair.mSupportB = cylinderSupport(*pair.mpB, -d);
}

bool epaInitCylinderPair(KxCollisionEpa& epa, KxCylinderPair& pair, const KxGjkSimplex& s) {
  return epaInitPair(epa, pair, getSupportCylinderPair, s);
}

bool epaSolveCylinderPair(KxCollisionEpa& epa, KxCylinderPair& pair, const KxGjkSimplex& simplex,
                          KxGeomContact* recA, KxGeomContact* recB) {
  return epaSolvePair(epa, pair, getSupportCylinderPair, simplex, recA, recB);
}

bool isHitCylinderCylinderContact(KxCollisionGjk& solver, const KxCylinder& a, const KxCylinder& b,
                                  KxGeomContact* recA, KxGeomContact* recB) {
  KxCylinderPair pair{&a, &b, {}, {}};
  // The axis midpoints give GJK its first search direction.
  const KxVector3 cA = a.p0 + (a.p1 - a.p0) * 0.5f, cB = b.p0 + (b.p1 - b.p0) * 0.5f;
  // A failed expansion also answers false, so false alone does not prove the cylinders apart.
  return gjkPenetrationPair(solver, pair, getSupportCylinderPair, cA, cB, recA, recB) == KX_PENETRATION_HIT;
}
