/*
 * Sorts a pair of boxes by the axes on which their intervals overlap and sends it to one routine
 * for an overlap, a face gap, an edge gap or a corner gap. Each routine finds one point for each
 * box and a normal from the first box towards the second, then fills two records with opposite
 * normals. The edge and corner cases share a last step that measures between the two chosen
 * points.
 */
#include "engine/geometry/KxGeomAABBPairContact.h"

#include <cmath>
#include <initializer_list>

#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomRegion.h"

namespace {

// Holds the bounds as arrays so that the routines can address an axis by index.
struct Box {
  f32 lo[3], hi[3];
};
Box boxOf(const KxAABB& b) { return {{b.minpos.x, b.minpos.y, b.minpos.z}, {b.maxpos.x, b.maxpos.y, b.maxpos.z}}; }

KxVector3 vec(const f32 v[3]) { return {v[0], v[1], v[2]}; }
KxVector3 unitAxis(u32 k, f32 sign) {
  f32 v[3] = {0, 0, 0};
  v[k] = sign;
  return vec(v);
}

void fill(KxContactInfo* rec, const KxVector3& pos, const KxVector3& normal, f32 distance, bool hit) {
  if (!rec) return;
  rec->mPos = pos;
  rec->mNormal = normal;
  rec->mDistance = distance;
  rec->mTravel = 0;
  rec->mHit = hit;
}

// The two free axes of a face on axis k, and the corner order of that face
// as (first free, second free) with 0 the minimum and 1 the maximum.
void freeAxes(u32 k, u32& f0, u32& f1) {
  f0 = k == 0 ? 1 : 0;
  f1 = k == 2 ? 1 : 2;
}
// Neighbouring entries, the last and first included, differ in one coordinate, so corners i and (i
// + 1) & 3 bound an edge of the face. faceApart relies on this, and the order also decides which
// of several valid corners is reported.
constexpr u8 kXYOrder[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
constexpr u8 kZMinOrder[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
constexpr u8 kZMaxOrder[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

// Corner i of the face of `box` on axis k, at its maximum when `high`.
void faceCorner(const Box& box, u32 k, bool high, u32 i, f32 out[3]) {
  u32 f0, f1;
  freeAxes(k, f0, f1);
  const u8(&order)[4][2] = k != 2 ? kXYOrder : high ? kZMaxOrder : kZMinOrder;
  out[k] = high ? box.hi[k] : box.lo[k];
  out[f0] = order[i][0] ? box.hi[f0] : box.lo[f0];
  out[f1] = order[i][1] ? box.hi[f1] : box.lo[f1];
}

bool inside(const Box& box, const f32 p[3]) {
  for (u32 k = 0; k < 3; ++k)
    if (!(p[k] >= box.lo[k] && p[k] <= box.hi[k])) return false;
  return true;
}
// Axis k is ignored because the faces being compared lie a gap apart on it.
bool insideFree(const Box& box, u32 k, const f32 p[3]) {
  u32 f0, f1;
  freeAxes(k, f0, f1);
  return p[f0] >= box.lo[f0] && p[f0] <= box.hi[f0] && p[f1] >= box.lo[f1] && p[f1] <= box.hi[f1];
}

// The point of a segment at a length from p0; a point-like one is its p0.
KxVector3 pointAt(const KxLineSegment& s, f32 t) {
  const KxVector3 d = s.p1 - s.p0;
  if (d.dot(d) < KX_FLT_EPSILON) return s.p0;
  const f32 l = d.length();
  return s.p0 + KxVector3(d.x / l, d.y / l, d.z / l) * t;
}

bool overlapping(const Box& A, const Box& B, const KxAABB& a, const KxAABB& b, KxContactInfo* recA,
                 KxContactInfo* recB) {
  f32 pos[3], neg[3];
  // Both arrays hold depths as values of zero or less, for leaving on A's maximum or minimum side.
  // With A from 0 to 10 and B from 8 to 20, pos is -2 and neg is -20, so the maximum side is the
  // shallower one.
  for (u32 k = 0; k < 3; ++k) pos[k] = B.lo[k] - A.hi[k], neg[k] = A.lo[k] - B.hi[k];
  const u32 y = getLargestAxis(pos[0], pos[1], pos[2]), x = getLargestAxis(neg[0], neg[1], neg[2]);
  const bool plus = pos[y] > neg[x];
  const u32 k = plus ? y : x;
  const f32 s = plus ? pos[y] : neg[x];
  const KxVector3 n = unitAxis(k, plus ? 1.0f : -1.0f);
  if (!recA && !recB) return true;
  KxVector3 pa, pb;
  bool found = false;
  for (u32 i = 0; i < 4 && !found; ++i) {
    f32 c[3];
    faceCorner(A, k, plus, i, c);
    if (inside(B, c)) {
      // s is at most zero, so this steps back against n from A's face to B's.
      pa = vec(c), pb = pa + n * s, found = true;
      break;
    }
    faceCorner(B, k, !plus, i, c);
    if (inside(A, c)) pb = vec(c), pa = pb - n * s, found = true;
  }
  if (!found) {
    // No corner of either face lies in the other box: the intersection's centre.
    const KxVector3 lo{std::fmax(a.minpos.x, b.minpos.x), std::fmax(a.minpos.y, b.minpos.y),
                       std::fmax(a.minpos.z, b.minpos.z)};
    const KxVector3 hi{std::fmin(a.maxpos.x, b.maxpos.x), std::fmin(a.maxpos.y, b.maxpos.y),
                       std::fmin(a.maxpos.z, b.maxpos.z)};
    pa = pb = (lo + hi) * 0.5f;
  }
  fill(recA, pa, n, s, true);
  fill(recB, pb, -n, s, true);
  return true;
}

void faceApart(const Box& A, const Box& B, u32 k, KxContactInfo* recA, KxContactInfo* recB) {
  // The real gap is the smaller value, since the other one also spans both boxes. A from 0 to 2
  // and B from 5 to 9 give g1 = 3 and g0 = 9, so A's maximum side faces B.
  const f32 g1 = std::fabs(A.hi[k] - B.lo[k]), g0 = std::fabs(A.lo[k] - B.hi[k]);
  // Equal gaps only when both boxes are flat on this axis: the side is where B lies.
  const bool plus = g1 < g0 || (g1 == g0 && B.lo[k] > A.hi[k]);
  const f32 gap = plus ? g1 : g0;
  const KxVector3 n = unitAxis(k, plus ? 1.0f : -1.0f);
  if (!recA && !recB) return;
  KxVector3 pa, pb;
  bool found = false;
  f32 ca[4][3], cb[4][3];
  for (u32 i = 0; i < 4; ++i) faceCorner(A, k, plus, i, ca[i]), faceCorner(B, k, !plus, i, cb[i]);
  // Corners of A are tried before those of B, and a corner lying over the other face needs just a
  // step of the gap to reach its partner point.
  for (u32 i = 0; i < 4 && !found; ++i)
    if (insideFree(B, k, ca[i])) pa = vec(ca[i]), pb = pa + n * gap, found = true;
  for (u32 i = 0; i < 4 && !found; ++i)
    if (insideFree(A, k, cb[i])) pb = vec(cb[i]), pa = pb - n * gap, found = true;
  // The faces cross: an edge of each meets the other across the gap.
  for (u32 i = 0; i < 4 && !found; ++i) {
    const KxLineSegment ea{vec(ca[i]), vec(ca[(i + 1) & 3])};
    for (u32 j = 0; j < 4 && !found; ++j) {
      const KxLineSegment eb{vec(cb[j]), vec(cb[(j + 1) & 3])};
      f32 ta = 0, tb = 0;
      const f32 q = getClosestPointsSegmentSegment(ea, eb, &ta, &tb, 0.001f);
      // q is a squared distance, hence gap * gap. Edges that cross when seen along axis k are one
      // gap apart at the crossing.
      if (std::fabs(q - gap * gap) < KX_FLT_EPSILON) pa = pointAt(ea, ta), pb = pointAt(eb, tb), found = true;
    }
  }
  if (!found) {
    u32 f0, f1;
    freeAxes(k, f0, f1);
    f32 c[3];
    c[k] = plus ? A.hi[k] : A.lo[k];
    for (u32 f : {f0, f1}) c[f] = (std::fmax(A.lo[f], B.lo[f]) + std::fmin(A.hi[f], B.hi[f])) * 0.5f;
    pa = vec(c), pb = pa + n * gap;
  }
  fill(recA, pa, n, gap, false);
  fill(recB, pb, -n, gap, false);
}

// The facing feature's points XA and XB give the records.
void pointsApart(const KxVector3& xa, const KxVector3& xb, KxContactInfo* recA, KxContactInfo* recB) {
  const KxVector3 v = xb - xa;
  const f32 d = v.length();
  // Nearly coincident points keep the raw difference as the normal, which avoids dividing by a d
  // close to zero.
  const KxVector3 n = d < KX_FLT_EPSILON ? v : KxVector3(v.x / d, v.y / d, v.z / d);
  fill(recA, xa, n, d, false);
  fill(recB, xb, -n, d, false);
}

void edgeApart(const KxAABB& a, const KxAABB& b, u32 k, const f32 offset[3], KxContactInfo* recA,
               KxContactInfo* recB) {
  if (!recA && !recB) return;
  u32 f0, f1;
  freeAxes(k, f0, f1);
  // Each box's edge along k on the side facing the other (outcode bits).
  u32 codeA = 0, codeB = 0;
  for (u32 f : {f0, f1}) {
    // Axis f owns bits 2f (below) and 2f + 1 (above), and the two codes take opposite bits. For k
    // = 0 with offsets 3 on y and -2 on z, codeA is 8 + 16 = 24 and codeB is 4 + 32 = 36.
    const u32 below = 1u << (2 * f), above = below << 1;
    codeA |= offset[f] >= 0 ? above : below;
    codeB |= offset[f] < 0 ? above : below;
  }
  KxLineSegment ea, eb;
  getAABBRegionEdgeSegment(ea, a, codeA);
  getAABBRegionEdgeSegment(eb, b, codeB);
  f32 ta = 0, tb = 0;
  getClosestPointsSegmentSegment(ea, eb, &ta, &tb, 0.001f);
  pointsApart(pointAt(ea, ta), pointAt(eb, tb), recA, recB);
}

void cornerApart(const Box& A, const Box& B, const f32 offset[3], KxContactInfo* recA, KxContactInfo* recB) {
  f32 ca[3], cb[3];
  for (u32 k = 0; k < 3; ++k) {
    // For boxes apart on x, y and z the closest points are the two corners that face each other,
    // so the sign of the centre offset is enough to pick them.
    ca[k] = offset[k] > 0 ? A.hi[k] : A.lo[k];
    cb[k] = offset[k] < 0 ? B.hi[k] : B.lo[k];
  }
  pointsApart(vec(ca), vec(cb), recA, recB);
}

}  // namespace

bool isHitAABBAABBContact(const KxAABB& a, const KxAABB& b, KxContactInfo* recA, KxContactInfo* recB) {
  const Box A = boxOf(a), B = boxOf(b);
  u32 code = 0;
  // Bit k is set when the intervals on axis k meet; the inclusive comparisons make touching boxes
  // count as overlapping.
  for (u32 k = 0; k < 3; ++k)
    if (A.lo[k] <= B.hi[k] && A.hi[k] >= B.lo[k]) code |= 1u << k;
  if (code == 7) return overlapping(A, B, a, b, recA, recB);
  f32 offset[3];
  for (u32 k = 0; k < 3; ++k) offset[k] = (B.lo[k] + B.hi[k]) * 0.5f - (A.lo[k] + A.hi[k]) * 0.5f;
  // The clear bits name the separating axes: 6 is binary 110, so y and z overlap and the gap is on
  // x, while 1 means x alone overlaps and the nearest edges run along x. Code 7 has already
  // returned, which leaves 0 for the default.
  switch (code) {
    case 6: faceApart(A, B, 0, recA, recB); break;
    case 5: faceApart(A, B, 1, recA, recB); break;
    case 3: faceApart(A, B, 2, recA, recB); break;
    case 1: edgeApart(a, b, 0, offset, recA, recB); break;
    case 2: edgeApart(a, b, 1, offset, recA, recB); break;
    case 4: edgeApart(a, b, 2, offset, recA, recB); break;
    default: cornerApart(A, B, offset, recA, recB); break;
  }
  return false;
}
