#pragma once
// The expanding polytope: the penetration of two convex shapes once GJK has
// found them overlapping, grown face by face from a tetrahedron around the
// origin of their (grown) difference. Fixed capacities (128 vertices, 128
// faces, 64 horizon edges) and two blocks from the COLLISION allocator per
// expansion, nothing per vertex or face. The cylinder pair is the complete
// solver over it; the box sweeps run the same steps with their own supports.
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
