// Segment casts against the registered geometry: the touch pick of the
// investigation screens and the ground fit of the constraints. The walk picks
// candidates; the tests here keep the hit with the smallest fraction. A cast
// allocates nothing: its records and shapes live on the caller's stack.
#include <cfloat>
#include <cmath>

#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/sCollision.h"
#include "engine/geometry/KxGeomContact.h"
#include "engine/geometry/KxGeomDistance.h"

namespace {

using Info = sCollision::ScrCollisionInfoSegment;

// Casts a world-space segment through a walk over the geometry and reports the nearest hit with
// its surface class. The entry points differ in the walk function they hand to castLineSegment(),
// while setSegmentCallbacks() picks the tests that the walk calls. They share one record on the
// stack, whose mBestFraction shrinks as nearer hits are stored. The begin callbacks point that
// record at a local or world version of the segment and must run before a test, since the tests
// read direction, vector and length through those pointers. After the walk, the stored hit is
// taken to world space, copied out and classified.
constexpr f32 kParallel = 0.0001f;
constexpr f32 kEpsilon = 1.1920929e-7f;

KxVector3 cross(const KxVector3& a, const KxVector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

KxVector3 normalOf(const f32* n) { return {n[0], n[1], n[2]}; }

// Grows the box by one unit on each side, so a segment along an axis still gets a box with volume:
// (0,0,0) to (0,5,0) becomes (-1,-1,-1) to (1,6,1).
KxAABB grownBox(const KxVector3& a, const KxVector3& b) {
  const KxVector3 one{1.0f, 1.0f, 1.0f};
  return {KxVector3{std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)} - one,
          KxVector3{std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)} + one};
}

// The barycentric test of P in triangle q0, q2 (e1), q1 (e2).
bool insideCorners(const KxVector3& q0, const KxVector3& q1, const KxVector3& q2, const KxVector3& p) {
  const KxVector3 e1 = q2 - q0, e2 = q1 - q0, w = p - q0;
  const f32 e11 = e1.dot(e1), e22 = e2.dot(e2), e21 = e2.dot(e1);
  // Both weights are left multiplied by the determinant, which saves a division. With q0 (0,0,0),
  // q1 (1,0,0) and q2 (0,0,1), the point (0.25,0,0.25) gives u = v = 0.25 and a sum of 0.5 <= 1,
  // so it is inside; (0.75,0,0.75) sums to 1.5 and is outside.
  const f32 u = e11 * e2.dot(w) - e21 * e1.dot(w);
  const f32 v = e22 * e1.dot(w) - e21 * e2.dot(w);
  return u >= 0 && v >= 0 && u + v <= e22 * e11 - e21 * e21;
}

// Inside with an absolute tolerance on every edge.
bool insideEdges(const KxVector3* v, const KxVector3& n, const KxVector3& p) {
  for (u32 i = 0; i < 3; ++i) {
    const KxVector3& a = v[i];
    const KxVector3& b = v[(i + 1) % 3];
    // For a unit normal the product is the edge length times the distance from the edge, so the
    // slack in distance shrinks on long edges: 0.1 for an edge of length 1, 0.01 for one of length
    // 10. The corners must wind to match n, or inside points come out negative.
    if (n.dot(cross(a - p, b - a)) < -0.1f) return false;
  }
  return true;
}

// Stores a hit without comparing it, so callers check the fraction first. The candidate is
// assigned as it is now, which means its face, cell or geometry index has to be set before this
// call.
void record(Info* info, const sCollision::SbcInfo& candidate, const KxVector3& pos, const KxVector3& normal, f32 t) {
  info->mHitPos = pos;
  info->mReverseDir = -*info->mpDir;
  info->mHitPlane = {normal.x, normal.y, normal.z, -normal.dot(pos)};
  info->mHitFound = 1;
  info->mHit = candidate;
  info->mBestFraction = t;
}

void recordPlane(Info* info, const sCollision::SbcInfo& candidate, const KxVector3& pos, const KxVector3& normal,
                 const KxVector3& onPlane, f32 t) {
  record(info, candidate, pos, normal, t);
  // Takes the distance from a corner of the geometry, so rounding in the computed hit point does
  // not shift the plane. It must follow record(), which writes a distance of its own.
  info->mHitPlane.dist = -normal.dot(onPlane);
}

}  // namespace

// ---- entry points ----

u32 sCollision::traceLineSegment(const KxLineSegment& segment, bool bothSides, TriangleInfo* out, const Param& param) {
  TraverseParam walk;
  walk.mpSystem = this;
  walk.mpParam = &param;
  setSegmentCallbacks(&walk, param, bothSides);
  return castLineSegment(segment, bothSides, out, &walk, &sCollision::traverseAll);
}

// The same cast, but the candidates come from the given list through traverseList().
u32 sCollision::traceLineSegment(const KxLineSegment& segment, const HitList* list, bool bothSides, TriangleInfo* out,
                                 const Param& param) {
  TraverseParam walk;
  walk.mpSystem = this;
  walk.mpParam = &param;
  walk.mpList = list;
  setSegmentCallbacks(&walk, param, bothSides);
  return castLineSegment(segment, bothSides, out, &walk, &sCollision::traverseList);
}

// The same cast, started from a known candidate through traverseHint().
u32 sCollision::traceLineSegment(const KxLineSegment& segment, const SbcInfo* hint, bool bothSides, TriangleInfo* out,
                                 const Param& param) {
  TraverseParam walk;
  walk.mpSystem = this;
  walk.mpParam = &param;
  walk.mpHint = hint;
  setSegmentCallbacks(&walk, param, bothSides);
  return castLineSegment(segment, bothSides, out, &walk, &sCollision::traverseHint);
}

// The front versions turn down a segment that runs along the surface normal. mCallbackMode selects
// triangle tests that also accept a segment lying in the plane of the triangle; it has no effect
// on the quad test.
void sCollision::setSegmentCallbacks(TraverseParam* walk, const Param& param, bool bothSides) {
  TraverseCallback& cb = walk->mCallback[0];
  walk->mCallbackIndex = 0;
  cb.testPolygon = bothSides ? &sCollision::testSegmentQuad : &sCollision::testSegmentQuadFront;
  if (param.mCallbackMode)
    cb.testTriangle = bothSides ? &sCollision::testSegmentTriangleEdge : &sCollision::testSegmentTriangleEdgeFront;
  else
    cb.testTriangle = bothSides ? &sCollision::testSegmentTriangle : &sCollision::testSegmentTriangleFront;
  cb.beginLocal = &sCollision::beginSegmentLocal;
  cb.beginWorld = &sCollision::beginSegmentWorld;
  cb.testNodeGeometry = &sCollision::testSegmentNode;
  cb.testCell = &sCollision::testSegmentCell;
}

// Returns 0 when nothing was hit or the input cannot be cast, and the fields of out are then not
// filled in here. Otherwise the result is the surface class, with 0x20 added for a collision node.
u32 sCollision::castLineSegment(const KxLineSegment& segment, bool bothSides, TriangleInfo* out, TraverseParam* walk,
                                WalkFn fn) {
  if (!walk || !walk->mpParam || !fn) return 0;
  Info info;
  info.mWorldSegment.mLineSegment = segment;
  // The working copy, which the begin callbacks overwrite for each space; mWorldSegment keeps the
  // original to start from.
  info.mSegment.mLineSegment = segment;
  info.mpWorldShape = &info.mWorldSegment;
  info.mpShape = &info.mSegment;
  info.mpResult = out;
  const KxVector3 d = segment.p1 - segment.p0;
  // Written as a negation so that NaN fails too. The finite check catches a segment so long that
  // its squared length overflows.
  const f32 s = d.dot(d);
  // A zero-length segment has no direction to walk with.
  if (!(s > 0) || !std::isfinite(s)) return 0;
  const f32 length = std::sqrt(s);
  info.mWorldVector = d;
  info.mDir = d * (1.0f / length);
  info.mLength[0] = info.mLength[1] = info.mLength[2] = length;
  info.mBothSides = bothSides ? 1 : 0;

  // Short casts walk with their box, long ones with the segment itself.
  KxGeomAABB box;
  KxGeomLineSegment line;
  const KxGeometry* shape = nullptr;
  // The limit is compared with the squared length, so a limit of 100 would switch over at length
  // 10.
  if (s < mSegmentBoxLimit) {
    box.mAABB = grownBox(segment.p0, segment.p1);
    shape = &box;
  } else {
    line.mLineSegment = segment;
    shape = &line;
  }
  walk->mpInfo = &info;
  const Param& param = *walk->mpParam;
  if (!(this->*fn)(shape, walk) || !info.mHitFound) return 0;

  // Runs before the hit is taken to world space, so the callback sees position and plane in the
  // space of the hit mesh. The normal is read afterwards.
  param.callHitCallback(&info, &info.mHit);
  KxVector3 normal{info.mHitPlane.nx, info.mHitPlane.ny, info.mHitPlane.nz};
  if (info.mHit.mTransformed) {
    const KxMatrix& m = *info.mHit.mpMatrix;
    info.mHitPos = m.transformCoord(info.mHitPos);
    info.mReverseDir = m.transformNormal(info.mReverseDir);
    normal = m.transformNormal(normal);
    // A scaled matrix leaves the normal off unit length; classes and
    // distances want it unit. Rigid matrices keep theirs as moved.
    const f32 n2 = normal.dot(normal);
    // A matrix that scales by 2 gives n2 = 4, and the factor 0.5 brings the normal back to length
    // 1.
    if (n2 > 0 && std::fabs(n2 - 1.0f) > 1e-6f) normal = normal * (1.0f / std::sqrt(n2));
    info.mHitPlane = {normal.x, normal.y, normal.z, -normal.dot(info.mHitPos)};
  }
  if (out) {
    // Assigns just the base part of the result; the lines below fill the fields that TriangleInfo
    // adds.
    static_cast<SbcInfo&>(*out) = info.mHit;
    out->mPlane = info.mHitPlane;
    out->mHitPos = info.mHitPos;
    out->mHitDir = info.mReverseDir;
    // The fraction needs no conversion, because an affine matrix keeps ratios along a line:
    // halfway in mesh space is halfway in the world.
    out->mHitRate = info.mBestFraction;
  }
  u32 result = classifyHit(hitAttribute(info.mHit), normal.y);
  if (info.mHit.isNode()) result |= 0x20;
  return result;
}

// ---- the working segment ----

void sCollision::beginSegmentLocal(KxGeometry* local, SbcInfo* c, ScrCollisionInfo* base) {
  auto* info = static_cast<Info*>(base);
  const KxMatrix& inv = *c->mpInvMatrix;
  const KxLineSegment& w = info->mWorldSegment.mLineSegment;
  KxLineSegment& s = info->mSegment.mLineSegment;
  // Starts from the world segment rather than the last working one, so going from mesh to mesh
  // does not pile up transforms.
  s = {inv.transformCoord(w.p0), inv.transformCoord(w.p1)};
  if (local) {
    // The walk's own query shape has to follow into mesh space as well. It is either the segment
    // or the box chosen in castLineSegment(), and a null shape is skipped.
    if (local->getType() == KX_GEOM_LINE_SEGMENT) static_cast<KxGeomLineSegment*>(local)->mLineSegment = s;
    else if (local->getType() == KX_GEOM_AABB) static_cast<KxGeomAABB*>(local)->mAABB = grownBox(s.p0, s.p1);
  }
  info->mLocalVector = s.p1 - s.p0;
  info->mLocalLength = info->mLocalVector.length();
  // The local length can differ from the world length on a scaled mesh, and a matrix that flattens
  // the segment leaves a zero direction instead of dividing by zero.
  info->mLocalDir = info->mLocalLength > 0 ? info->mLocalVector * (1.0f / info->mLocalLength) : KxVector3{};
  info->mpVector = &info->mLocalVector;
  info->mpDir = &info->mLocalDir;
  info->mpLength = &info->mLocalLength;
  info->mpMatrix = c->mpMatrix;
  info->mpInvMatrix = c->mpInvMatrix;
}

// Undoes beginSegmentLocal(): the segment, the query shape and the pointers go back to world
// values. The identity matrices let code that reads the matrix pointers work without a special
// case.
void sCollision::beginSegmentWorld(KxGeometry* local, SbcInfo*, ScrCollisionInfo* base) {
  auto* info = static_cast<Info*>(base);
  info->mSegment.mLineSegment = info->mWorldSegment.mLineSegment;
  if (local) {
    const KxLineSegment& s = info->mSegment.mLineSegment;
    if (local->getType() == KX_GEOM_LINE_SEGMENT) static_cast<KxGeomLineSegment*>(local)->mLineSegment = s;
    else if (local->getType() == KX_GEOM_AABB) static_cast<KxGeomAABB*>(local)->mAABB = grownBox(s.p0, s.p1);
  }
  info->mpVector = &info->mWorldVector;
  info->mpDir = &info->mDir;
  info->mpLength = &info->mLength[0];
  info->mpMatrix = &KxMatrix::IDENTITY;
  info->mpInvMatrix = &KxMatrix::IDENTITY;
}

// ---- quads ----

namespace {

u32 quadTest(sCollision* system, sCollision::ScrCollisionInfo* base, sCollision::SbcInfo* c, bool front) {
  auto* info = static_cast<Info*>(base);
  const rCollision* res = system->getSbcResource(c->mSbcIndex);
  if (!res || !c->mpPartData || !c->mpFace || !c->mpVertices) return 0;
  // For quads mTriangleIndex counts polygons within the part, so the first polygon of the part is
  // added.
  const SbcPolygon& poly = res->getPolygons()[c->mpPartData->polygonFirst + c->mTriangleIndex];
  const KxVector3 n = normalOf(c->mpFace->normal);
  const KxVector3& dir = *info->mpDir;
  const KxVector3& D = *info->mpVector;
  const KxVector3& p0 = info->mSegment.mLineSegment.p0;
  const f32 b = n.dot(dir);
  if (front && b > 0) return 0;
  // Measured with the unit direction, so the cutoff depends on the angle and not on the length of
  // the segment.
  if (std::fabs(b) < kParallel) return 0;
  auto vertex = [&](u32 i) {
    const f32* p = c->mpVertices[i].pos;
    return KxVector3{p[0], p[1], p[2]};
  };
  const KxVector3 v0 = vertex(c->mpFace->vertex[0]);
  // Divides by the full vector, which makes t a fraction of the segment. From y = 4 down to y = 0
  // over a quad at y = 3, t is -(4 - 3) / -4 = 0.25.
  const f32 t = -(n.dot(p0) - n.dot(v0)) / n.dot(D);
  // An equal fraction passes, so of two hits at the same place the one tested later is kept.
  if (t > info->mBestFraction || t < 0 || t > 1) return 0;
  const KxVector3 P = p0 + D * t;
  const SbcTriangle* tris = res->getTriangles() + c->mpPartData->triangleFirst;
  const SbcTriangle& first = tris[poly.triangle[0]];
  // Q0 Q1 Q2 are corners of the first triangle, Q3 one of the second.
  const bool two = poly.triangle[1] != SbcPolygon::kNoTriangle;
  const KxVector3 q0 = vertex(first.vertex[poly.corner[0] % 3]), q1 = vertex(first.vertex[poly.corner[1] % 3]),
                  q2 = vertex(first.vertex[poly.corner[2] % 3]);
  // The two triangles share the edge Q0 Q1. A polygon with one triangle reuses Q2 here just to
  // have a value, as the second test is skipped then.
  const KxVector3 q3 = two ? vertex(tris[poly.triangle[1]].vertex[poly.corner[3] % 3]) : q2;
  u32 hit = 0;
  if (insideCorners(q0, q1, q2, P)) hit = 0;
  else if (two && insideCorners(q0, q1, q3, P)) hit = 1;
  else return 0;
  // The candidate now names the triangle that was really hit. This has to come before
  // recordPlane(), which stores the candidate.
  c->mFaceIndex = poly.triangle[hit];
  c->mpFace = &tris[poly.triangle[hit]];
  recordPlane(info, *c, P, n, v0, t);
  return 1;
}

}  // namespace

u32 sCollision::testSegmentQuad(ScrCollisionInfo* info, SbcInfo* c) { return quadTest(this, info, c, false); }
u32 sCollision::testSegmentQuadFront(ScrCollisionInfo* info, SbcInfo* c) { return quadTest(this, info, c, true); }

// ---- triangles ----

namespace {

// The triangle and its unit normal; false for a skinned triangle too thin to test.
bool triangleOf(const sCollision* system, const sCollision::SbcInfo& c, KxVector3* v, KxVector3* n) {
  if (!system->getCandidateVertices(c, v)) return false;
  if (c.isSkinned()) {
    // Has to precede the division by the length of the cross product, which a collapsed triangle
    // would make zero.
    if (sCollision::isThinTriangle(v)) return false;
    const KxVector3 x = cross(v[1] - v[0], v[2] - v[1]);
    *n = x * (1.0f / x.length());
    return true;
  }
  *n = system->getCandidateNormal(c);
  return true;
}

// One body for the four triangle callbacks: front rejects hits from behind, edge adds the test for
// segments parallel to the plane. Nothing is recorded unless the hit is at least as near as the
// stored one.
u32 triangleTest(sCollision* system, sCollision::ScrCollisionInfo* base, sCollision::SbcInfo* c, bool front, bool edge) {
  auto* info = static_cast<Info*>(base);
  KxVector3 v[3], n;
  if (!triangleOf(system, *c, v, &n)) return 0;
  const KxVector3& D = *info->mpVector;
  const KxLineSegment& seg = info->mSegment.mLineSegment;
  const f32 h = n.dot(D);
  if (front && h > 0) return 0;
  f32 t = 0;
  // A parallel segment has no single crossing point with the plane, and h would be too small to
  // divide by.
  if (std::fabs(h) < kParallel) {
    if (!edge) return 0;
    const f32 length = *info->mpLength;
    f32 best = FLT_MAX;
    for (u32 i = 0; i < 3; ++i) {
      f32 along = 0, other = 0;
      const f32 d2 = getDistSqSegmentSegment(seg, KxLineSegment{v[i], v[(i + 1) % 3]}, &along, &other, 0.001f);
      // The distance is squared, so 0.001 lets an edge lie about 0.03 units away. Of the edges
      // that are near enough, the one met first along the segment sets t: 2 units along a segment
      // of length 8 gives 0.25.
      if (d2 > 0.001f) continue;
      best = std::fmin(best, length > 0 ? along / length : 0.0f);
    }
    // FLT_MAX is left over when no edge was near enough, which makes it the sign of a miss.
    if (best == FLT_MAX || best > info->mBestFraction) return 0;
    t = best;
  } else {
    t = -(n.dot(seg.p0) - n.dot(v[0])) / h;
    if (t > 1 || t > info->mBestFraction || t < 0) return 0;
  }
  const KxVector3 P = seg.p0 + D * t;
  // Applies to both branches, so a point found through an edge must also pass the corner test with
  // its tolerance.
  if (!insideEdges(v, n, P)) return 0;
  recordPlane(info, *c, P, n, v[0], t);
  return 1;
}

}  // namespace

u32 sCollision::testSegmentTriangle(ScrCollisionInfo* info, SbcInfo* c) {
  return triangleTest(this, info, c, false, false);
}
u32 sCollision::testSegmentTriangleFront(ScrCollisionInfo* info, SbcInfo* c) {
  return triangleTest(this, info, c, true, false);
}
u32 sCollision::testSegmentTriangleEdge(ScrCollisionInfo* info, SbcInfo* c) {
  return triangleTest(this, info, c, false, true);
}
u32 sCollision::testSegmentTriangleEdgeFront(ScrCollisionInfo* info, SbcInfo* c) {
  return triangleTest(this, info, c, true, true);
}

// ---- collision nodes ----

u32 sCollision::testSegmentNode(const KxGeometry*, TraverseParam* param, Node* node) {
  // The query shape is not used; testSegmentGeometry() reads the working segment from the record
  // instead.
  return traverseNodeGeometries(node, param, &sCollision::testSegmentGeometry);
}

u32 sCollision::testSegmentGeometry(TraverseParam* param, const KxGeometry* geometry, u32 index) {
  auto* info = static_cast<Info*>(param->mpInfo);
  if (!geometry || !info || !param->mpCandidate) return 0;
  KxGeomContact contact;
  if (!geometry->getContact(&info->mSegment, KxVector3{}, &contact)) return 0;
  const KxLineSegment& s = info->mSegment.mLineSegment;
  const f32 length = (s.p1 - s.p0).length();
  const f32 t = length > 0 ? contact.mTravel / length : 0.0f;
  // A smaller fraction wins. Once the stored fraction is 0 or less, fractions no longer tell
  // contacts apart, and the smaller mDistance decides: with -0.2 stored, a contact at -0.5
  // replaces it.
  const bool nearer = info->mBestFraction > t || (info->mBestFraction <= 0 && info->mSecondBest > contact.mDistance);
  if (!nearer) return 0;
  SbcInfo* c = param->mpCandidate;
  c->mGeometryItem = index;
  const KxVector3 normal = -contact.mNormal;
  record(info, *c, contact.mPos, normal, t);
  // Overrides the reversed cast direction that record() has just written, so for nodes the
  // reported hit direction is the contact normal.
  info->mReverseDir = normal;
  info->mSecondBest = contact.mDistance;
  info->mContactTravel = contact.mTravel;
  info->mNodeHit = 1;
  return 1;
}

// ---- height-field cells ----

u32 sCollision::testSegmentCell(ScrCollisionInfo* base, SbcInfo* c) {
  auto* info = static_cast<Info*>(base);
  const cSbcHeightField::cHeightField* entry = mSbcHeightField.get(c->mHeightFieldIndex);
  const rCollisionHeightField* field = entry ? entry->getResource() : nullptr;
  rCollisionHeightField::CellGeometry g;
  // The record index is checked against the cell count before it is used, both for the geometry
  // and for the cell array below.
  if (!field || c->mCellRecord >= field->getCellNum() || !field->getCellGeometry(c->mCellRecord, &g)) return 0;
  const SbchCell& cell = field->getCells()[c->mCellRecord];
  const KxVector3& dir = *info->mpDir;
  const KxLineSegment& seg = info->mSegment.mLineSegment;
  KxVector3 n{0, 1.0f, 0};
  if (!cell.flat) n = cell.normal0;
  // Planar cells count front faces only, whatever the cast asked.
  if (n.dot(dir) > 0) return 0;
  const KxPlane plane{n.x, n.y, n.z, -n.dot(g.p00)};
  f32 r = 0;
  if (!isHitSegmentPlane(seg, plane, &r, kEpsilon)) return 0;
  // Here r is a distance along the unit direction, not a fraction as in the other tests; it is
  // divided by the length further down before it is compared.
  const KxVector3 P = seg.p0 + dir * r;
  if (cell.flat) {
    // A flat cell is an upright rectangle in x and z, so two opposite corners are enough. Minimum
    // and maximum are taken because either corner may hold the smaller value.
    const f32 x0 = std::fmin(g.p00.x, g.p11.x), x1 = std::fmax(g.p00.x, g.p11.x);
    const f32 z0 = std::fmin(g.p00.z, g.p11.z), z1 = std::fmax(g.p00.z, g.p11.z);
    if (P.x < x0 || P.x > x1 || P.z < z0 || P.z > z1) return 0;
  } else {
    const KxVector3 a = g.p10 - g.p00, b = g.p01 - g.p00, w = P - g.p00;
    const f32 la = a.length(), lb = b.length();
    if (!(la > 0) || !(lb > 0)) return 0;
    // Projects the point onto the two edges that leave p00 and compares in units of length: along
    // an edge of length 4, 3 is inside and 5 is not. Edges without length were turned away above,
    // before the division.
    const f32 u = w.dot(a * (1.0f / la)), v = w.dot(b * (1.0f / lb));
    if (u < 0 || v < 0 || u > la || v > lb) return 0;
  }
  const f32 length = *info->mpLength;
  const f32 t = length > 0 ? r / length : 0.0f;
  if (t > info->mBestFraction) return 0;
  const rCollisionHeightField::Triangle& first = g.triangle[0];
  // A point outside the first triangle but within the cell belongs to the second, so no further
  // test is needed. The index is set before recordPlane() stores the candidate.
  c->mCell[SbcInfo::CELL_TRIANGLE] = insideCorners(first.v[0], first.v[1], first.v[2], P) ? 0 : 1;
  recordPlane(info, *c, P, n, g.p00, t);
  return 1;
}
