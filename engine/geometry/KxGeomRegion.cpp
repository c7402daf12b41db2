/*
 * Names the parts of boxes and triangles that lie nearest a point and searches or cuts box edges.
 * For an axis-aligned box, a six-bit region code with two bits per axis leads through lookup
 * tables to a corner, an edge, a face loop or a mask of numbered edges, and the line and ray
 * searches walk such a mask. Triangles use three bits, one for each negative barycentric weight.
 * The oriented box section has its own edge numbering, which must not be mixed with that of
 * kEdges.
 */
#include "engine/geometry/KxGeomRegion.h"

#include <cmath>

#include "engine/geometry/KxGeomDistance.h"

namespace {

// The two corners' coordinates per axis: 0 the minimum, 1 the maximum.
KxVector3 corner(const KxAABB& b, u32 ix, u32 iy, u32 iz) {
  return {ix ? b.maxpos.x : b.minpos.x, iy ? b.maxpos.y : b.minpos.y, iz ? b.maxpos.z : b.minpos.z};
}

// The twelve edges as corner index triples (from, to); the numbering fixes
// which edge keeps a tie in the nearest-edge searches.
constexpr u8 kEdges[12][2][3] = {
    {{0, 1, 1}, {1, 1, 1}}, {{1, 1, 1}, {1, 0, 1}}, {{1, 0, 1}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 1}},
    {{0, 1, 0}, {1, 1, 0}}, {{1, 1, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 1, 0}},
    {{0, 1, 0}, {0, 1, 1}}, {{1, 1, 0}, {1, 1, 1}}, {{1, 0, 0}, {1, 0, 1}}, {{0, 0, 0}, {0, 0, 1}},
};
// The edges of each face, by the face's code bit (x min, x max, y min, y max, z min, z max).
constexpr u8 kFaceEdges[6][4] = {{3, 7, 8, 11}, {1, 5, 9, 10}, {2, 6, 10, 11},
                                 {0, 4, 8, 9},  {4, 5, 6, 7},  {0, 1, 2, 3}};

constexpr u32 faceEdges(u32 face) {
  u32 mask = 0;
  for (u8 e : kFaceEdges[face]) mask |= 1u << e;
  return mask;
}

// Per axis: -1 no bit, 0 below, 1 above, 2 both (no feature).
struct AxisSides {
  s32 side[3];
  u32 count;
  bool valid;
};
// Splits a code into its three bit pairs: 9 is x below (1) and y above (8), giving sides 0, 1, -1
// and count 2. A pair with both bits set still counts but makes the whole code invalid.
constexpr AxisSides axisSidesOf(u32 code) {
  AxisSides a{{-1, -1, -1}, 0, true};
  for (u32 k = 0; k < 3; ++k) {
    const u32 bits = (code >> (2 * k)) & 3;
    if (bits == 0) continue;
    a.side[k] = bits == 1 ? 0 : bits == 2 ? 1 : 2;
    a.valid = a.valid && bits != 3;
    ++a.count;
  }
  return a;
}

// The union of the named faces' edges; no face at all selects all twelve.
constexpr u32 edgeBitsOf(u32 code) {
  if (code == 0) return 0xfff;
  u32 mask = 0;
  for (u32 f = 0; f < 6; ++f)
    if (code & (1u << f)) mask |= faceEdges(f);
  return mask;
}

// Keeps the edges of the feature the code names, not the whole faces: code 9 meets x min {3, 7, 8,
// 11} with y max {0, 4, 8, 9} in edge 8 alone. Refusing invalid codes first also bounds n to 3,
// one face per axis, so the array cannot overflow.
constexpr u32 facingBitsOf(u32 code) {
  const AxisSides a = axisSidesOf(code);
  if (a.count == 0 || !a.valid) return 0;
  u32 faces[3] = {}, n = 0;
  for (u32 f = 0; f < 6; ++f)
    if (code & (1u << f)) faces[n++] = faceEdges(f);
  if (n == 1) return faces[0];
  if (n == 2) return faces[0] & faces[1];
  // A corner's three edges: those shared by two of its faces.
  return (faces[0] & faces[1]) | (faces[1] & faces[2]) | (faces[0] & faces[2]);
}

// The region lookups run in the inner loops of the box distances: tables.
template <class T, T (*F)(u32)>
struct Table {
  T v[64];
  constexpr Table() : v() {
    for (u32 c = 0; c < 64; ++c) v[c] = F(c);
  }
};
// The tables are filled at compile time, so the functions behind them have to stay constexpr.
constexpr Table<AxisSides, axisSidesOf> kSides;
constexpr Table<u32, edgeBitsOf> kEdgeBits;
constexpr Table<u32, facingBitsOf> kFacingBits;

// Codes beyond the table share one invalid entry, which the feature lookups below refuse.
const AxisSides& axisSides(u32 code) {
  static const AxisSides none{{-1, -1, -1}, 0, false};
  return code < 64 ? kSides.v[code] : none;
}
bool valid(const AxisSides& a) { return a.valid; }

}  // namespace

// Indices past 11 wrap around, so 12 is edge 0 again.
KxLineSegment getAABBNumberedEdge(const KxAABB& b, u32 i) {
  const u8(&e)[2][3] = kEdges[i % 12];
  return {corner(b, e[0][0], e[0][1], e[0][2]), corner(b, e[1][0], e[1][1], e[1][2])};
}

// Bits past the six faces name no face.
u32 getAABBEdgeBits(u32 bits) { return bits < 64 ? kEdgeBits.v[bits] : edgeBitsOf(bits); }

// Code 0 gives no edge here, whereas getAABBEdgeBits answers it with all twelve.
u32 getAABBEdgeBitsFacing(u32 code) { return code < 64 ? kFacingBits.v[code] : 0; }

// Each axis sets at most one bit, so the code stays valid for the lookups, and a point on a face
// counts as inside. For a box from 0 to 1 on each axis, (-1, 2, 0.5) gives 1 + 8 = 9.
u32 getAABBRegionCode(const KxAABB& box, const KxVector3& p) {
  u32 code = 0;
  if (p.x < box.minpos.x) code |= 1;
  else if (p.x > box.maxpos.x) code |= 2;
  if (p.y < box.minpos.y) code |= 4;
  else if (p.y > box.maxpos.y) code |= 8;
  if (p.z < box.minpos.z) code |= 16;
  else if (p.z > box.maxpos.z) code |= 32;
  return code;
}

bool getAABBRegionCorner(const KxAABB& box, KxVector3& out, u32 code) {
  const AxisSides& a = axisSides(code);
  if (a.count != 3 || !valid(a)) return false;
  out = corner(box, u32(a.side[0]), u32(a.side[1]), u32(a.side[2]));
  return true;
}

// Needs exactly two axes outside. They fix the edge's position, and the remaining axis, marked -1,
// runs from minimum to maximum.
bool getAABBRegionEdgeSegment(KxLineSegment& out, const KxAABB& box, u32 code) {
  const AxisSides& a = axisSides(code);
  if (a.count != 2 || !valid(a)) return false;
  u32 from[3], to[3];
  for (u32 k = 0; k < 3; ++k) {
    from[k] = a.side[k] < 0 ? 0 : u32(a.side[k]);
    to[k] = a.side[k] < 0 ? 1 : u32(a.side[k]);
  }
  out = {corner(box, from[0], from[1], from[2]), corner(box, to[0], to[1], to[2])};
  return true;
}

// Returns how many segments were written: 1 for an edge region, 3 for a corner (the edges leaving
// it), 4 for a face, and 0 inside the box or for an invalid code. Slots past the count are left as
// they were.
u32 getAABBRegionFeature(KxLineSegment out[4], const KxAABB& box, u32 code) {
  const AxisSides& a = axisSides(code);
  if (a.count == 0 || !valid(a)) return 0;
  if (a.count == 2) return getAABBRegionEdgeSegment(out[0], box, code) ? 1 : 0;
  if (a.count == 3) {
    const u32 c[3] = {u32(a.side[0]), u32(a.side[1]), u32(a.side[2])};
    const KxVector3 from = corner(box, c[0], c[1], c[2]);
    // Flipping one index with ^ 1 steps to the opposite corner along that axis.
    out[0] = {from, corner(box, c[0] ^ 1, c[1], c[2])};
    out[1] = {from, corner(box, c[0], c[1] ^ 1, c[2])};
    out[2] = {from, corner(box, c[0], c[1], c[2] ^ 1)};
    return 3;
  }
  // One face: its loop of four corners, each joined to the next.
  KxVector3 loop[4];
  if (a.side[0] >= 0) {
    const u32 x = u32(a.side[0]);
    loop[0] = corner(box, x, 0, 0), loop[1] = corner(box, x, 0, 1);
    loop[2] = corner(box, x, 1, 1), loop[3] = corner(box, x, 1, 0);
  } else if (a.side[1] >= 0) {
    const u32 y = u32(a.side[1]);
    loop[0] = corner(box, 0, y, 0), loop[1] = corner(box, 0, y, 1);
    loop[2] = corner(box, 1, y, 1), loop[3] = corner(box, 1, y, 0);
  } else if (a.side[2] == 0) {
    loop[0] = corner(box, 0, 0, 0), loop[1] = corner(box, 1, 0, 0);
    loop[2] = corner(box, 1, 1, 0), loop[3] = corner(box, 0, 1, 0);
  } else {
    loop[0] = corner(box, 0, 1, 1), loop[1] = corner(box, 1, 1, 1);
    loop[2] = corner(box, 1, 0, 1), loop[3] = corner(box, 0, 0, 1);
  }
  for (u32 i = 0; i < 4; ++i) out[i] = {loop[i], loop[(i + 1) & 3]};
  return 4;
}

// Bits 0 search all twelve edges, otherwise just those of the named faces. The strict comparison
// lets the lowest-numbered edge keep a tie. If the mask is empty the result is KX_FLT_MAX and
// lineParam is not written.
f32 getClosestPointsAABBEdgesLine(const KxAABB& box, const KxLine& line, u32 bits, f32* lineParam) {
  const u32 mask = getAABBEdgeBits(bits);
  f32 best = KX_FLT_MAX;
  for (u32 i = 0; i < 12; ++i) {
    if (!(mask & (1u << i))) continue;
    f32 t = 0;
    const f32 q = getDistSqSegmentLine(getAABBNumberedEdge(box, i), line, nullptr, &t, 0.001f);
    if (q < best) {
      best = q;
      if (lineParam) *lineParam = t;
    }
  }
  return best;
}

f32 getClosestPointsAABBEdgesRay(const KxAABB& box, const KxRay& ray, u32 bits, f32* rayParam) {
  const u32 mask = getAABBEdgeBits(bits);
  f32 best = KX_FLT_MAX;
  for (u32 i = 0; i < 12; ++i) {
    if (!(mask & (1u << i))) continue;
    f32 t = 0;
    const f32 q = getDistSqRaySegment(ray, getAABBNumberedEdge(box, i), &t, nullptr, 0.001f);
    if (q < best) {
      best = q;
      if (rayParam) *rayParam = t;
    }
  }
  return best;
}


// Unpacks the edge set into one byte per edge, the form getAABBEdge reads.
void getAABBEdgeMask(u32 bits, u8 mask[12]) {
  const u32 set = getAABBEdgeBits(bits);
  for (u32 i = 0; i < 12; ++i) mask[i] = (set >> i) & 1;
}

bool getAABBEdge(const KxAABB& box, KxLineSegment& out, const u8 mask[12], u32 index) {
  // The range check has to come first, as it guards the read of mask.
  if (index >= 12 || !mask[index]) return false;
  out = getAABBNumberedEdge(box, index);
  return true;
}

namespace {

// The eight corners by sign triple (bit 0 x, 1 y, 2 z; a set bit is +).
void obbCorners(const KxOBB& b, KxVector3 out[8]) {
  const KxVector3 axes[3] = {{b.coord.m[0][0], b.coord.m[0][1], b.coord.m[0][2]},
                             {b.coord.m[1][0], b.coord.m[1][1], b.coord.m[1][2]},
                             {b.coord.m[2][0], b.coord.m[2][1], b.coord.m[2][2]}};
  const KxVector3 centre{b.coord.m[3][0], b.coord.m[3][1], b.coord.m[3][2]};
  const f32 e[3] = {b.extent.x, b.extent.y, b.extent.z};
  for (u32 s = 0; s < 8; ++s) {
    KxVector3 p = centre;
    // Each bit of s picks the sign on one axis: s 5 is +x, -y, +z.
    for (u32 k = 0; k < 3; ++k) p = p + axes[k] * ((s >> k & 1) ? e[k] : -e[k]);
    out[s] = p;
  }
}

// The section's edges as corner sign triples (from, to), and each face's
// four edges; the orders decide which cut points join on a face.
constexpr u8 kObbEdges[12][2] = {{0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5},
                                 {3, 7}, {2, 6}, {0, 1}, {2, 3}, {4, 5}, {6, 7}};
constexpr u8 kObbFaces[6][4] = {{8, 5, 10, 4}, {9, 6, 11, 7}, {8, 1, 9, 0},
                                {10, 3, 11, 2}, {0, 7, 2, 4},  {1, 6, 3, 5}};
constexpr u8 kPairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};

}  // namespace

// Cuts the twelve edges with the plane, then joins two cut points on each face that has them, so
// six segments are enough. A plane halfway up an upright cube marks edges 0 to 3 and yields four
// segments, one per side face. They come in face order, not end to end around the outline.
u32 getOBBPlaneSection(const KxOBB& box, const KxPlane& plane, KxLineSegment out[6]) {
  KxVector3 corners[8];
  obbCorners(box, corners);
  KxVector3 cut[12];
  bool marked[12];
  for (u32 i = 0; i < 12; ++i) {
    const KxLineSegment edge{corners[kObbEdges[i][0]], corners[kObbEdges[i][1]]};
    f32 len = 0;
    marked[i] = isHitSegmentPlane(edge, plane, &len, KX_FLT_EPSILON);
    if (!marked[i]) continue;
    // A flat box's edge is a point: it is its own cut point.
    const KxVector3 d = edge.p1 - edge.p0;
    const f32 l = d.length();
    cut[i] = d.dot(d) < KX_FLT_EPSILON ? edge.p0 : edge.p0 + KxVector3(d.x / l, d.y / l, d.z / l) * len;
  }
  u32 n = 0;
  for (const auto& face : kObbFaces) {
    for (const auto& pr : kPairs) {
      const u32 k = face[pr[0]], l = face[pr[1]];
      // cut is filled for marked edges only, so both marks are checked before it is read. The
      // first pair in table order wins, which limits a face to one segment.
      if (!marked[k] || !marked[l]) continue;
      out[n++] = {cut[k], cut[l]};
      break;
    }
  }
  return n;
}

namespace {

// A triangle without area: the nearest point of its longest edge (p0 when
// every edge is a point), named by the feature it falls on.
u32 flatTriangleRegion(const KxTriangle& t, const KxVector3& p, f32 w[3]) {
  struct Edge {
    const KxVector3 *a, *b;
    u32 ia, ib, edgeMask, maskA, maskB;
  };
  // Each row holds the end points, their weight indices, the region of the edge itself and those
  // of its two ends. The masks follow getTriangleBarycentric: p0 is 3, p1 is 5 and p2 is 6.
  const Edge edges[3] = {{&t.p0, &t.p1, 0, 1, 1, 3, 5}, {&t.p1, &t.p2, 1, 2, 4, 5, 6}, {&t.p2, &t.p0, 2, 0, 2, 6, 3}};
  const Edge* best = &edges[0];
  f32 bestLen = (t.p1 - t.p0).dot(t.p1 - t.p0);
  for (const Edge* e = edges + 1; e != edges + 3; ++e) {
    const f32 q = (*e->b - *e->a).dot(*e->b - *e->a);
    if (q > bestLen) best = e, bestLen = q;
  }
  w[0] = w[1] = w[2] = 0;
  if (!(bestLen >= KX_FLT_EPSILON)) {
    w[0] = 1;
    return 3;
  }
  // For p0 (0, 0, 0), p1 (4, 0, 0), p2 (2, 0, 0) and p (1, 5, 0) the longest edge is p0-p1 with
  // squared length 16, so s is 4 / 16 = 0.25, the weights are 0.75, 0.25, 0 and the region is 1.
  const f32 s = (p - *best->a).dot(*best->b - *best->a) / bestLen;
  if (!(s > 0)) {
    w[best->ia] = 1;
    return best->maskA;
  }
  if (s >= 1) {
    w[best->ib] = 1;
    return best->maskB;
  }
  w[best->ia] = 1 - s;
  w[best->ib] = s;
  return best->edgeMask;
}

}  // namespace

// e1 runs to p2 and e2 to p1, so w[1] belongs to p1 and w[2] to p2. With corners (0, 0, 0), (4, 0,
// 0), (0, 4, 0) and the point (3, 3, 0), den is 256, w1 and w2 are 0.75 and w0 is -0.5, so the
// mask is 4, beyond the edge p1-p2.
u32 getTriangleBarycentric(const KxTriangle& tri, const KxVector3& point, f32* w0, f32* w1, f32* w2) {
  const KxVector3 e1 = tri.p2 - tri.p0, e2 = tri.p1 - tri.p0, dp = point - tri.p0;
  const f32 h = e1.dot(e1), l = e2.dot(e2), o = e2.dot(e1), m = e2.dot(dp), g = e1.dot(dp);
  const f32 den = l * h - o * o;
  f32 w[3];
  u32 mask;
  // den / (l * h) is the squared sine of the angle at p0, which makes the test independent of the
  // triangle's size. The negated form sends NaN and zero-length edges to the flat case as well,
  // before any division.
  if (!(den > KX_FLT_EPSILON * l * h)) {
    mask = flatTriangleRegion(tri, point, w);
  } else {
    w[1] = (h * m - o * g) / den;
    w[2] = (l * g - o * m) / den;
    w[0] = 1.0f - w[1] - w[2];
    mask = (w[2] < 0 ? 1u : 0u) | (w[1] < 0 ? 2u : 0u) | (w[0] < 0 ? 4u : 0u);
  }
  if (w0) *w0 = w[0];
  if (w1) *w1 = w[1];
  if (w2) *w2 = w[2];
  return mask;
}

// Gives two points the same bits as getTriangleBarycentric, but compares numerators with den and
// so never divides. nu + nv > den means a negative w0: the example there has 192 + 192 > 256, code
// 4. In that branch nu and nv cannot both be negative, so 7 does not arise.
void getTriangleRegionCodes(u32 out[2], const KxTriangle& tri, const KxVector3& p, const KxVector3& q) {
  const KxVector3 e1 = tri.p2 - tri.p0, e2 = tri.p1 - tri.p0;
  const f32 h = e1.dot(e1), l = e2.dot(e2), o = e2.dot(e1);
  const f32 den = l * h - o * o;
  const KxVector3* pts[2] = {&p, &q};
  for (u32 i = 0; i < 2; ++i) {
    const KxVector3 dp = *pts[i] - tri.p0;
    const f32 m = e2.dot(dp), g = e1.dot(dp);
    const f32 nu = h * m - o * g, nv = l * g - o * m;
    if (nu + nv <= den) out[i] = (nv < 0 ? 1u : 0u) + (nu < 0 ? 2u : 0u);
    else out[i] = nu < 0 ? 6u : 4u + (nv < 0 ? 1u : 0u);
  }
}

// Compares [a, b] with [c, d]. Code 0 means apart or touching, with the gap as separation: [0, 2]
// and [5, 9] give 3. Code 1 means overlapping, with the smaller push-out as a negative value: [0,
// 5] and [3, 9] weigh -9 against -2 and give -2. Side 1 says the first interval lies on the lower
// side. Equal intervals get code 2 and separation 0.
u32 getIntervalOverlap(f32 a, f32 b, f32 c, f32 d, f32* separation, u8* side) {
  f32 sep;
  u8 s;
  u32 code;
  if ((a == b && c == d) || (a == c && b == d)) {
    sep = 0, s = 0, code = 2;
  } else if (a >= d) {
    sep = a - d, s = 0, code = 0;
  } else if (b <= c) {
    sep = c - b, s = 1, code = 0;
  } else if (a - d < c - b) {
    sep = c - b, s = 1, code = 1;
  } else {
    sep = a - d, s = 0, code = 1;
  }
  if (separation) *separation = sep;
  if (side) *side = s;
  return code;
}
