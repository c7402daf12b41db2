/*
 * Tests points, segments, boxes and convex geometry against an upright prism, moves and streams
 * it, and grades a point's weight between an inner core and the surface. setVertex reruns
 * updateConvexStatus, which stores the convex flag, the split and, for a bow tie, the crossing
 * point; getTriangle turns these into the two triangles that the containment test uses. Rotations
 * and transforms keep the flag and split and refresh only the crossing, so both must be right
 * beforehand. The bottom height is held in mBottom and again in each vertex's y: point tests read
 * the first, bounds and centre the second, so a move has to change both.
 */
#include "engine/collision/ShapeInfoArea.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxCollisionEpa.h"
#include "engine/geometry/KxCollisionGjk.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomPlaneContact.h"
#include "engine/geometry/KxGeomTriangleContact.h"
#include "engine/geometry/KxGeometry.h"

namespace nZone {

namespace {

// Passed to the segment tests that find a bow tie and to the line test that later recomputes its
// crossing, so both work with one tolerance.
constexpr f32 kParallel = 0.001f;

// The split table: the vertex slots of the two triangles, 4 standing for the cross point.
constexpr u32 kSplit[4][2][3] = {
    {{0, 3, 2}, {0, 2, 1}},
    {{1, 3, 2}, {0, 3, 1}},
    {{4, 3, 2}, {0, 1, 4}},
    {{4, 2, 1}, {0, 4, 3}},
};

// The XZ cross product of a-b and a-q: its sign tells the side of the edge q is on, and zero means
// q is on the edge's line. With a at (0, 0), b at x 0, z 1 and q at x 1, z 0 it gives 1.
f32 edgeSide(const KxVector3& a, const KxVector3& b, const KxVector3& q) {
  return (b.z - a.z) * (q.x - a.x) - (b.x - a.x) * (q.z - a.z);
}

// Accepting all signs positive or all negative makes the test independent of winding, and the
// zeros let boundary points in.
bool isInTriangleXZ(const KxVector3& p0, const KxVector3& p1, const KxVector3& p2, const KxVector3& q) {
  const f32 s0 = edgeSide(p0, p1, q), s1 = edgeSide(p1, p2, q), s2 = edgeSide(p2, p0, q);
  return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
}

// The corner of a, a + up, b, b + up, ... farthest along d; ties keep the earlier.
KxVector3 prismSupport(const KxVector3* base, u32 count, f32 height, const KxVector3& d) {
  const KxVector3 up(0, height, 0);
  KxVector3 best = base[0];
  f32 bestDot = best.dot(d);
  for (u32 pass = 0; pass < 2; ++pass)
    for (u32 i = 0; i < count; ++i) {
      const KxVector3 c = pass ? base[i] + up : base[i];
      const f32 t = c.dot(d);
      if (t > bestDot) {
        bestDot = t;
        best = c;
      }
    }
  return best;
}

// The solver's view of one prism and the partner's support points.
struct PrismPair {
  const KxVector3* mpBase;
  u32 mCount;
  f32 mHeight;
  const KxGeomConvex* mpPartner;
  KxVector3 mSupportA;
  KxVector3 mSupportB;
};

// The support of the difference A - B along d is A's farthest corner along d minus B's farthest
// along -d, hence the negated direction for the partner.
void prismPairSupport(PrismPair& p, const KxVector3& d) {
  p.mSupportA = prismSupport(p.mpBase, p.mCount, p.mHeight, d);
  p.mSupportB = p.mpPartner->getSupport(-d);
}

bool isHitPrism(const KxVector3* base, u32 count, f32 height, const KxGeomConvex& partner) {
  // The generic convex pair's settings, as the geometry dispatchers use them.
  KxCollisionGjk solver(64, 0.002f, 0.001f, 0.001f);
  PrismPair pair{base, count, height, &partner, {}, {}};
  KxVector3 center;
  for (u32 i = 0; i < count; ++i) center = center + base[i];
  center = center * (1.0f / f32(count)) + KxVector3(0, height * 0.5f, 0);
  // No records are asked for, so the expansion never runs.
  return gjkPenetrationPair(solver, pair, prismPairSupport, center, partner.getCenter(), nullptr, nullptr) ==
         KX_PENETRATION_HIT;
}

KxVector3 lifted(const KxVector3& v, f32 y) { return {v.x, y, v.z}; }

// The nearest of the four edges at height y strictly below `best` (squared);
// false when none is.
bool nearestEdge(const KxVector3* vertex, f32 y, const KxVector3& q, f32& best, KxVector3& nearest) {
  // best is both input and output: a caller passes KX_FLT_MAX to get the nearest edge whatever its
  // distance, or the squared distance of a face so that an edge counts only when it is nearer.
  // When nothing wins, best and nearest stay untouched.
  bool won = false;
  for (u32 i = 0; i < 4; ++i) {
    const KxLineSegment edge{lifted(vertex[i], y), lifted(vertex[(i + 1) & 3], y)};
    KxVector3 off, closest;
    f32 along = 0;
    const f32 sq = getClosestPointOnSegment(edge, q, off, closest, along);
    if (sq < best) {
      best = sq;
      nearest = closest;
      won = true;
    }
  }
  return won;
}

void planeContact(f32 y, const KxVector3& q, KxGeomContact* r) {
  isHitPlanePointContact(KxPlane{0, 1, 0, -y}, q, r);
}

// Where a ray meets a triangle, if it does.
bool rayExit(const KxRay& ray, const KxVector3& a, const KxVector3& b, const KxVector3& c, KxVector3& exit) {
  // On a miss exit keeps its old value, which lets callers chain several tries into the same
  // variable.
  f32 t = 0;
  if (!isHitTriangleRayContact({a, b, c}, ray, nullptr, &t)) return false;
  exit = ray.from + ray.dir * t;
  return true;
}

}  // namespace

ShapeInfoArea::ShapeInfoArea()
    : mVertex{{50, 0, 50}, {50, 0, -50}, {-50, 0, -50}, {-50, 0, 50}} {}

void ShapeInfoArea::registerProperties(KxPropertyList* list) {
  // The vertices come before the flag, cross point and status in the list. Setting a vertex
  // recomputes those three, so values applied in list order end with the stored ones.
  ShapeInfoBase::registerProperties(list);
  list->addArrayAccessor<KX_PROP_VECTOR3>("mVertex", this, &ShapeInfoArea::getVertex,
                                          &ShapeInfoArea::getVertexNumForProperty, &ShapeInfoArea::setVertex,
                                          &ShapeInfoArea::setDummyU32);
  list->addAccessor<KX_PROP_F32>("mBottom", this, &ShapeInfoArea::getBottom, &ShapeInfoArea::setBottom);
  list->addAccessor<KX_PROP_F32>("mHeight", this, &ShapeInfoArea::getHeight, &ShapeInfoArea::setHeight);
  list->addField<KX_PROP_VECTOR3>("mConcaveCrossPos", this, &mConcaveCrossPos, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_BOOL>("mFlgConvex", this, &mFlgConvex, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_U32>("mConcaveStatus", this, &mConcaveStatus, KX_PROP_NO_TABLE);
}

bool ShapeInfoArea::copy(const ShapeInfoBase* other) {
  // When the base copy refuses, none of the fields below have been changed.
  if (!ShapeInfoBase::copy(other)) return false;
  const auto& o = static_cast<const ShapeInfoArea&>(*other);
  for (u32 i = 0; i < 4; ++i) mVertex[i] = {o.mVertex[i].x, o.mVertex[i].y, o.mVertex[i].z};
  mConcaveCrossPos = o.mConcaveCrossPos;
  mHeight = o.mHeight;
  mBottom = o.mBottom;
  mFlgConvex = o.mFlgConvex;
  mConcaveStatus = o.mConcaveStatus;
  return true;
}

// ---- accessors ----

KxVector3 ShapeInfoArea::getVertex(u32 index) const { return mVertex[index < 4 ? index : 0]; }

void ShapeInfoArea::setVertex(const KxVector3& value, u32 index) {
  // Object files with more elements than four reach here with larger indices.
  if (index > 3) return;
  // The y passed in is dropped for mBottom, so a vertex edited this way stays on the bottom plane.
  mVertex[index] = {value.x, mBottom, value.z};
  updateConvexStatus();
}

void ShapeInfoArea::setBottom(f32 bottom) {
  mBottom = bottom;
  for (KxVector3& v : mVertex) v.y = bottom;
}

// The minimum holds only for this setter. Reading a record, transformTo and the scaled core in
// getDecayRate write mHeight directly and may go below it.
void ShapeInfoArea::setHeight(f32 height) { mHeight = height > MIN_HEIGHT ? height : MIN_HEIGHT; }

// ---- convexity and split ----

void ShapeInfoArea::getVertexWeights(u32 k, f32& u, f32& v, f32& den) const {
  // Solves p = a + (u * e1 + v * e2) / den, where a is the previous vertex, b the next and d the
  // opposite one. Leaving den multiplied in avoids a division, and as den is never negative apart
  // from rounding, comparisons keep their direction. For V0 of the default square u / den is 1 and
  // v / den is -1.
  const KxVector3 &p = mVertex[k], &a = mVertex[(k + 3) & 3], &b = mVertex[(k + 1) & 3], &d = mVertex[(k + 2) & 3];
  const KxVector3 e1 = b - a, e2 = d - a, w = p - a;
  const f32 e11 = e1.dot(e1), e22 = e2.dot(e2), e12 = e1.dot(e2), e1w = e1.dot(w), e2w = e2.dot(w);
  den = e11 * e22 - e12 * e12;
  u = e22 * e1w - e12 * e2w;
  v = e11 * e2w - e12 * e1w;
}

bool ShapeInfoArea::isVertexConvex(u32 k) const {
  f32 u, v, den;
  getVertexWeights(k, u, v, den);
  // v < 0 puts the vertex across the diagonal from the opposite one; the other two conditions keep
  // it between the lines from the opposite vertex through the two neighbours. A vertex exactly on
  // the diagonal has v == 0 and makes the polygon count as concave.
  return u >= 0 && v < 0 && u + v <= den;
}

bool ShapeInfoArea::isConvex() const {
  for (u32 k = 0; k < 4; ++k)
    if (!isVertexConvex(k)) return false;
  return true;
}

void ShapeInfoArea::updateConvexStatus() {
  mFlgConvex = isConvex();
  // Set before the early return so that a convex polygon does not keep an old status. The cross
  // point may stay stale, because getTriangle reads it only for the two CROSS splits.
  mConcaveStatus = SPLIT_V0_V2;
  if (mFlgConvex) return;
  const KxVector3 *v = mVertex;
  f32 t = 0;
  // Neighbouring edges always share a vertex, so only the two pairs of opposite edges can form a
  // bow tie. This has to come before the vertex tests, since a crossing needs the extra point X
  // and not a diagonal.
  if (getDistSqSegmentSegment({v[0], v[3]}, {v[1], v[2]}, &t, nullptr, kParallel) < KX_FLT_EPSILON) {
    mConcaveStatus = CROSS_V3_V0;
    mConcaveCrossPos = v[0] + (v[3] - v[0]).normalized() * t;
    return;
  }
  if (getDistSqSegmentSegment({v[0], v[1]}, {v[2], v[3]}, &t, nullptr, kParallel) < KX_FLT_EPSILON) {
    mConcaveStatus = CROSS_V0_V1;
    mConcaveCrossPos = v[0] + (v[1] - v[0]).normalized() * t;
    return;
  }
  if (isVertexConvex(1) && isVertexConvex(3)) return;
  mConcaveStatus = SPLIT_V1_V3;
  for (u32 k : {0u, 2u}) {
    f32 u, w, den;
    getVertexWeights(k, u, w, den);
    // Here w is the weight of the opposite vertex. Both neighbours having negative weight means
    // that the opposite vertex lies inside the triangle of the other three, so the cut must start
    // there. With V0 (0, 0), V1 (10, 0), V2 (2, 2), V3 (0, 10) in x and z, k = 0 gives u / den =
    // -1/3 and w / den = 5/3, a sum of 4/3, and the cut runs V0-V2.
    if (u < 0 && u + w > den) {
      mConcaveStatus = SPLIT_V0_V2;
      return;
    }
  }
}

void ShapeInfoArea::updateConcaveCrossPos() {
  if (mFlgConvex) return;
  u32 a0, a1, b0, b1;
  if (mConcaveStatus == CROSS_V3_V0) a0 = 0, a1 = 3, b0 = 1, b1 = 2;
  else if (mConcaveStatus == CROSS_V0_V1) a0 = 0, a1 = 1, b0 = 2, b1 = 3;
  else return;
  // The direction has unit length, so t from the line test is a distance from a0. The status is
  // trusted as it stands: it selects the edge pair and is not checked again.
  const KxVector3 da = (mVertex[a1] - mVertex[a0]).normalized();
  const KxLine la{mVertex[a0], da}, lb{mVertex[b0], (mVertex[b1] - mVertex[b0]).normalized()};
  f32 t = 0;
  getDistSqLineLine(la, lb, &t, nullptr, kParallel);
  mConcaveCrossPos = mVertex[a0] + da * t;
}

u32 ShapeInfoArea::getSplit() const {
  // A status above 3 comes only from edited or damaged data: split it as 0.
  return mFlgConvex || mConcaveStatus > CROSS_V0_V1 ? SPLIT_V0_V2 : mConcaveStatus;
}

void ShapeInfoArea::getTriangle(u32 index, KxVector3& p0, KxVector3& p1, KxVector3& p2) const {
  const u32* slot = kSplit[getSplit()][index ? 1 : 0];
  auto corner = [&](u32 s) { return s == 4 ? mConcaveCrossPos : mVertex[s]; };
  p0 = corner(slot[0]);
  p1 = corner(slot[1]);
  p2 = corner(slot[2]);
  // The slot order gives opposite normals for outlines wound in opposite directions; swapping two
  // corners turns the triangle without changing the area it covers.
  if ((p1 - p0).cross(p2 - p0).normalized().y < 0) std::swap(p1, p2);
}

// ---- queries ----

bool ShapeInfoArea::isHitPointXZ(const KxVector3& q) const {
  for (u32 i = 0; i < 2; ++i) {
    KxVector3 p0, p1, p2;
    getTriangle(i, p0, p1, p2);
    if (isInTriangleXZ(p0, p1, p2, q)) return true;
  }
  return false;
}

bool ShapeInfoArea::isHitPoint(const KxVector3& q) const {
  return mBottom <= q.y && q.y <= mBottom + mHeight && isHitPointXZ(q);
}

bool ShapeInfoArea::isHitLineSegment(const KxLineSegment& s) const {
  const f32 top = mBottom + mHeight;
  if (!(mBottom <= s.p0.y && s.p0.y <= top && mBottom <= s.p1.y && s.p1.y <= top)) return false;
  if (isHitPointXZ(s.p0) || isHitPointXZ(s.p1)) return true;
  for (u32 i = 0; i < 4; ++i) {
    const KxVector3 &a = mVertex[i], &b = mVertex[(i + 1) & 3];
    // Each product is negative only when the two points lie strictly on opposite sides, so a mere
    // touch gives zero and does not count. Edge (0, 0) to (0, 10) against segment (-5, 5) to (5,
    // 5), in x and z, gives -50 * 50 and 50 * -50: a crossing.
    if (edgeSide(a, b, s.p0) * edgeSide(a, b, s.p1) < 0 && edgeSide(s.p0, s.p1, a) * edgeSide(s.p0, s.p1, b) < 0)
      return true;
  }
  return false;
}

KxVector3 ShapeInfoArea::getSupport(const KxVector3& dir) const { return prismSupport(mVertex, 4, mHeight, dir); }

KxVector3 ShapeInfoArea::getTrianglePrismSupport(const KxVector3& p0, const KxVector3& p1, const KxVector3& p2,
                                                 f32 height, const KxVector3& dir) {
  const KxVector3 base[3] = {p0, p1, p2};
  return prismSupport(base, 3, height, dir);
}

bool ShapeInfoArea::isHitGeometry(const KxGeometry* geometry) const {
  // Only the convex primitives have a support function; the four-segment
  // shape sits among them without one.
  const KxGeomConvex* partner = kxCast<KxGeomConvex>(const_cast<KxGeometry*>(geometry));
  if (!partner || partner->getType() == KX_GEOM_LINE_SEGMENT4) return false;
  // A support function describes a convex hull, so a concave outline passed whole would have its
  // notch filled in. Such an outline is tested as two triangle prisms, and one hit is enough.
  if (mFlgConvex) return isHitPrism(mVertex, 4, mHeight, *partner);
  for (u32 i = 0; i < 2; ++i) {
    KxVector3 tri[3];
    getTriangle(i, tri[0], tri[1], tri[2]);
    if (isHitPrism(tri, 3, mHeight, *partner)) return true;
  }
  return false;
}

// Compares bounds only: a box inside this shape's bounds but beside its outline is a hit too.
bool ShapeInfoArea::isHitAABB(const KxAABB& box) const { return isBoxOverlap(getAABB(), box); }

bool ShapeInfoArea::isHitContactPoint(const KxVector3& q, KxGeomContact* out) const {
  KxGeomContact local;
  KxGeomContact& r = out ? *out : local;
  const f32 top = mBottom + mHeight;
  const bool inXZ = isHitPointXZ(q);
  // Above or below the prism the contact is sought on the nearer cap: its plane when q is over the
  // polygon, otherwise the cap's outline. This path returns before the sign change at the end, so
  // its distance is not negated.
  if (q.y < mBottom || q.y > top) {
    const f32 face = q.y > top ? top : mBottom;
    if (inXZ) {
      planeContact(face, q, &r);
    } else {
      f32 best = KX_FLT_MAX;
      KxVector3 nearest;
      nearestEdge(mVertex, face, q, best, nearest);
      const KxVector3 d = nearest - q;
      r.mPos = nearest;
      r.mNormal = d.normalized();
      r.mDistance = d.length();
      r.mTravel = 0;
    }
    r.mHit = r.mDistance < KX_FLT_EPSILON;
    return r.mHit;
  }
  f32 best = KX_FLT_MAX;
  if (inXZ) {
    planeContact(mBottom, q, &r);
    KxGeomContact topContact;
    planeContact(top, q, &topContact);
    if (r.mDistance > topContact.mDistance) r = topContact;
    // Squared to match nearestEdge, which then wins only if an edge is nearer than the chosen cap.
    // In the default shape the point (47, 50, 0) is 50 from either cap and 3 from an edge; 9 <
    // 2500, so the edge is reported.
    best = r.mDistance * r.mDistance;
  } else {
    r.mPos = q;
  }
  const f32 faceDistance = r.mDistance;
  KxVector3 nearest;
  bool result;
  if (nearestEdge(mVertex, q.y, q, best, nearest)) {
    const KxVector3 d = nearest - q;
    r.mPos = nearest;
    r.mNormal = d.normalized();
    r.mDistance = d.length();
    r.mTravel = 0;
    result = inXZ;
  } else {
    r.mDistance = faceDistance;
    result = inXZ || faceDistance < KX_FLT_EPSILON;
  }
  r.mHit = result;
  if (result) {
    // A hit is reported as a depth. For an edge the normal then points from the outline to the
    // point and the distance is negative: (47, 50, 0) in the default shape gives normal (-1, 0, 0)
    // and distance -3, so normal times distance still leads from the point to the surface.
    r.mNormal = -r.mNormal;
    r.mDistance = -r.mDistance;
  }
  return result;
}

// ---- record ----

void ShapeInfoArea::foldNegativeHeight() {
  // Bottom 10 with height -4 becomes bottom 6 with height 4, the same space. The vertices are put
  // on the new bottom as well.
  if (!(mHeight < 0)) return;
  mBottom += mHeight;
  mHeight = -mHeight;
  for (KxVector3& v : mVertex) v.y = mBottom;
}

bool ShapeInfoArea::readBinary(KxStreamReader* reader) {
  using namespace record;
  u8 raw[AreaRecord::SIZE];
  // A failed read returns before any of the fields below are assigned.
  if (!readRecord(reader, raw, AreaRecord::SIZE)) return false;
  mHeight = kxReadF32(raw + AreaRecord::HEIGHT);
  mBottom = kxReadF32(raw + AreaRecord::BOTTOM);
  for (u32 i = 0; i < 4; ++i) mVertex[i] = getPoint(raw, AreaRecord::VERTEX + i * ShapeRecord::POINT_SIZE);
  mConcaveCrossPos = getPoint(raw, AreaRecord::CROSS_POS);
  // The flag and status are taken from the record and not recomputed, so a status outside the enum
  // can get in; getSplit copes with it.
  mFlgConvex = raw[AreaRecord::CONVEX] != 0;
  mConcaveStatus = kxRead32(raw + AreaRecord::STATUS);
  foldNegativeHeight();
  return true;
}

void ShapeInfoArea::writeBinary(KxStreamWriter* writer) {
  using namespace record;
  // Folding changes the shape itself and not just the record, which is why writing is not const.
  foldNegativeHeight();
  u8 raw[AreaRecord::SIZE];
  putF32(raw, AreaRecord::HEIGHT, mHeight);
  putF32(raw, AreaRecord::BOTTOM, mBottom);
  for (u32 i = 0; i < 4; ++i) putPoint(raw, AreaRecord::VERTEX + i * ShapeRecord::POINT_SIZE, mVertex[i]);
  putPoint(raw, AreaRecord::CROSS_POS, mConcaveCrossPos);
  raw[AreaRecord::CONVEX] = mFlgConvex ? 1 : 0;
  kxWrite32(raw + AreaRecord::STATUS, mConcaveStatus);
  writeRecord(writer, raw, AreaRecord::SIZE);
}

// ---- bounds and centre ----

KxAABB ShapeInfoArea::getAABB() const {
  // Built from the vertices and not from mBottom, so vertices tilted by rotate are covered. The
  // cross point needs no check, as it lies on the edges.
  KxAABB box{mVertex[0], mVertex[0]};
  for (u32 i = 1; i < 4; ++i) {
    const KxVector3& v = mVertex[i];
    box.minpos = {std::fmin(box.minpos.x, v.x), std::fmin(box.minpos.y, v.y), std::fmin(box.minpos.z, v.z)};
    box.maxpos = {std::fmax(box.maxpos.x, v.x), std::fmax(box.maxpos.y, v.y), std::fmax(box.maxpos.z, v.z)};
  }
  box.maxpos.y += mHeight;
  return box;
}

KxSphere ShapeInfoArea::getBoundingSphere() const {
  const KxVector3 c = getCenterPos();
  f32 r2 = 0;
  // With the vertices on one plane the centre is at half height, so each top corner is as far away
  // as the one below it and the bottom four suffice. The default shape has centre (0, 50, 0) and
  // radius sqrt(7500), about 86.6.
  for (const KxVector3& v : mVertex) r2 = std::fmax(r2, (v - c).dot(v - c));
  return {c.x, c.y, c.z, std::sqrt(r2)};
}

// The average of the vertices, raised by half the height; for an uneven outline this is not the
// centroid of its area.
KxVector3 ShapeInfoArea::getCenterPos() const {
  const KxVector3 avg = (mVertex[0] + mVertex[1] + mVertex[2] + mVertex[3]) * 0.25f;
  return avg + KxVector3(0, mHeight * 0.5f, 0);
}

void ShapeInfoArea::setCenterPos(const KxVector3& center) { offset(center - getCenterPos()); }

// ---- moves ----

void ShapeInfoArea::offset(const KxVector3& move) {
  for (KxVector3& v : mVertex) v = v + move;
  mConcaveCrossPos = mConcaveCrossPos + move;
  mBottom += move.y;
}

void ShapeInfoArea::offsetTo(ShapeInfoBase* target, const KxVector3& move) const {
  // A target of another class is left unchanged. Otherwise only positions are written: height,
  // flag and status stay the target's own, so it should already be a copy of this shape.
  if (!isSameClass(target)) return;
  auto& t = static_cast<ShapeInfoArea&>(*target);
  for (u32 i = 0; i < 4; ++i) t.mVertex[i] = mVertex[i] + move;
  t.mConcaveCrossPos = mConcaveCrossPos + move;
  t.mBottom = mBottom + move.y;
}

void ShapeInfoArea::rotate(const KxMatrix& m) {
  // The pivot is the average of the vertices at their own level, not getCenterPos, which sits half
  // the height above.
  const KxVector3 c = (mVertex[0] + mVertex[1] + mVertex[2] + mVertex[3]) * 0.25f;
  for (KxVector3& v : mVertex) v = c + m.transformNormal(v - c);
  updateConcaveCrossPos();
}

void ShapeInfoArea::rotateTo(ShapeInfoBase* target, const KxMatrix& m) const {
  if (!isSameClass(target)) return;
  auto& t = static_cast<ShapeInfoArea&>(*target);
  const KxVector3 c = (mVertex[0] + mVertex[1] + mVertex[2] + mVertex[3]) * 0.25f;
  // Unlike rotate, this puts the turned vertices back on the bottom plane. The target's mBottom,
  // mHeight, flag and status are not written, and the crossing is recomputed from the target's own
  // flag and status.
  for (u32 i = 0; i < 4; ++i) t.mVertex[i] = lifted(c + m.transformNormal(mVertex[i] - c), mBottom);
  t.updateConcaveCrossPos();
}

namespace {

KxMatrix yawMatrix(f32 yaw) {
  const f32 s = std::sin(yaw), c = std::cos(yaw);
  return KxMatrix(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

KxMatrix yawTransform(const KxVector3& angles, const KxVector3& pos) {
  KxMatrix m;
  m.setRotationXYZ(0, angles.y, 0, pos);
  return m;
}

}  // namespace

void ShapeInfoArea::rotateEuler(const KxVector3& angles) { rotate(yawMatrix(angles.y)); }
void ShapeInfoArea::rotateEulerTo(ShapeInfoBase* target, const KxVector3& angles) const {
  rotateTo(target, yawMatrix(angles.y));
}

void ShapeInfoArea::transformTo(ShapeInfoBase* target, const KxMatrix& m) const {
  if (!isSameClass(target)) return;
  auto& t = static_cast<ShapeInfoArea&>(*target);
  const KxVector3 c = (mVertex[0] + mVertex[1] + mVertex[2] + mVertex[3]) * 0.25f;
  const f32 b = m.transformCoord(c).y;
  // The height becomes the y extent of the transformed upright axis, so scaling changes it and a
  // tilt shortens it: 100 tilted by 60 degrees gives 50. A matrix that turns the axis over leaves
  // it negative until foldNegativeHeight runs.
  const f32 height = m.transformCoord(c + KxVector3(0, mHeight, 0)).y - b;
  KxVector3 v[4];
  // All results are collected before the first write because transform passes this shape as its
  // own target.
  for (u32 i = 0; i < 4; ++i) v[i] = lifted(m.transformCoord(mVertex[i]), b);
  t.mHeight = height;
  t.mBottom = b;
  for (u32 i = 0; i < 4; ++i) t.mVertex[i] = v[i];
  t.updateConcaveCrossPos();
}

void ShapeInfoArea::transform(const KxMatrix& m) { transformTo(this, m); }

void ShapeInfoArea::transformEuler(const KxVector3& angles, const KxVector3& pos) {
  transform(yawTransform(angles, pos));
}
void ShapeInfoArea::transformEulerTo(ShapeInfoBase* target, const KxVector3& angles, const KxVector3& pos) const {
  transformTo(target, yawTransform(angles, pos));
}

// ---- decay weight ----

f32 ShapeInfoArea::getFaceContact(const KxVector3& a0, const KxVector3& a1, const KxVector3& a2,
                                  const KxVector3& b0, const KxVector3& b1, const KxVector3& b2,
                                  const KxVector3& point, KxVector3& nearest) {
  KxGeomContact ra, rb;
  isHitTrianglePointContact({a0, a1, a2}, point, &ra);
  isHitTrianglePointContact({b0, b1, b2}, point, &rb);
  const KxGeomContact& r = rb.mDistance < ra.mDistance ? rb : ra;
  nearest = r.mPos;
  return r.mDistance;
}

f32 ShapeInfoArea::getDecayRate(const KxVector3& p) const {
  // With a decay of 1 or more there is no graded band, and the weight is simply inside or outside.
  if (mDecay >= 1) return isHitPoint(p) ? 1.0f : 0.0f;
  // The core: this shape scaled by mDecay about its centre, on the stack.
  ShapeInfoArea core;
  core.copy(this);
  for (KxVector3& v : core.mVertex) v = v * mDecay;
  core.mHeight *= mDecay;
  core.mBottom *= mDecay;
  // The scaling above works about the origin, so the centre has to be brought back. At decay 0.5
  // the default shape's core has height 50 and its centre at y 25; moving it up by 25 makes it
  // span y 25 to 75.
  core.offset(getCenterPos() - core.getCenterPos());
  if (core.mBottom <= p.y && p.y <= core.mBottom + core.mHeight && core.isHitPointXZ(p)) return 1.0f;

  const KxVector3 up(0, core.mHeight, 0);
  const KxVector3* b = core.mVertex;
  f32 d = KX_FLT_MAX;
  KxVector3 q, nearest;
  for (u32 i = 1; i <= 4; ++i) {
    const KxVector3 &b0 = b[i - 1], &b1 = b[i & 3];
    const f32 f = getFaceContact(b0 + up, b0, b1, b0 + up, b1, b1 + up, p, nearest);
    if (f < d) {
      d = f;
      q = nearest;
    }
  }
  KxVector3 topNearest, bottomNearest;
  const f32 topD = getFaceContact(b[0] + up, b[1] + up, b[2] + up, b[0] + up, b[2] + up, b[3] + up, p, topNearest);
  const f32 bottomD = getFaceContact(b[1], b[0], b[3], b[1], b[3], b[2], p, bottomNearest);
  const bool topWins = bottomD > topD;
  const f32 capD = topWins ? topD : bottomD;
  // A cap replaces the nearest side only when strictly nearer, and on a tie between the caps the
  // bottom is used.
  if (capD < d) {
    d = capD;
    q = topWins ? topNearest : bottomNearest;
  }
  // Within the triangle tests' touch distance of the core counts as its surface.
  if (!(d > 0)) return d == 0 ? 1.0f : 0.0f;

  // Where the way from the core's nearest point through p leaves this shape.
  const KxRay ray{q, (p - q).normalized()};
  const KxVector3 h(0, mHeight, 0);
  const KxVector3* v = mVertex;
  KxVector3 exit, e;
  bool found = false;
  for (u32 i = 1; i <= 4; ++i) {
    const KxVector3 &v0 = v[i - 1], &v1 = v[i & 3];
    if (rayExit(ray, v1 + h, v1, v0, e) || rayExit(ray, v1 + h, v0, v0 + h, e)) {
      exit = e;
      found = true;
    }
  }
  // The caps are tried only when no side was met, since the side loop has already settled the exit
  // otherwise.
  if (!found)
    found = rayExit(ray, v[3] + h, v[2] + h, v[1] + h, exit) || rayExit(ray, v[3] + h, v[1] + h, v[0] + h, exit) ||
            rayExit(ray, v[2], v[3], v[0], exit) || rayExit(ray, v[2], v[0], v[1], exit);
  // No exit (a core poking out of a concave outline) or no room between
  // core and surface: outside the graded band.
  if (!found) return 0.0f;
  const f32 span = (exit - q).length();
  if (!(span > 0)) return 0.0f;
  // Falls from 1 at the core to 0 at the surface. For the default shape at decay 0.5, p (40, 50,
  // 0) has q at x 25 and the exit at x 50: d is 15, span 25, weight 0.4. At x 60 d is 35 and the
  // result -0.4 is clamped to 0.
  const f32 w = 1.0f - d / span;
  return w > 0 ? w : 0.0f;
}

}  // namespace nZone
