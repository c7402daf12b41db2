#include "engine/geometry/KxGeomRegion.h"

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

constexpr u32 edgeBitsOf(u32 code) {
  if (code == 0) return 0xfff;
  u32 mask = 0;
  for (u32 f = 0; f < 6; ++f)
    if (code & (1u << f)) mask |= faceEdges(f);
  return mask;
}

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
constexpr Table<AxisSides, axisSidesOf> kSides;
constexpr Table<u32, edgeBitsOf> kEdgeBits;
constexpr Table<u32, facingBitsOf> kFacingBits;

const AxisSides& axisSides(u32 code) {
  static const AxisSides none{{-1, -1, -1}, 0, false};
  return code < 64 ? kSides.v[code] : none;
}
bool valid(const AxisSides& a) { return a.valid; }

}  // namespace

KxLineSegment getAABBNumberedEdge(const KxAABB& b, u32 i) {
  const u8(&e)[2][3] = kEdges[i % 12];
  return {corner(b, e[0][0], e[0][1], e[0][2]), corner(b, e[1][0], e[1][1], e[1][2])};
}

u32 getAABBEdgeBits(u32 code) { return kEdgeBits.v[code & 63]; }

u32 getAABBEdgeBitsFacing(u32 code) { return code < 64 ? kFacingBits.v[code] : 0; }

u32 getAABBOutcode(const KxAABB& box, const KxVector3& p) {
  u32 code = 0;
  if (p.x < box.minpos.x) code |= 1;
  else if (p.x > box.maxpos.x) code |= 2;
  if (p.y < box.minpos.y) code |= 4;
  else if (p.y > box.maxpos.y) code |= 8;
  if (p.z < box.minpos.z) code |= 16;
  else if (p.z > box.maxpos.z) code |= 32;
  return code;
}

bool getAABBCorner(KxVector3& out, const KxAABB& box, u32 code) {
  const AxisSides& a = axisSides(code);
  if (a.count != 3 || !valid(a)) return false;
  out = corner(box, u32(a.side[0]), u32(a.side[1]), u32(a.side[2]));
  return true;
}

bool getAABBEdge(KxLineSegment& out, const KxAABB& box, u32 code) {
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

u32 getAABBEdgesFacing(KxLineSegment out[4], const KxAABB& box, u32 code) {
  const AxisSides& a = axisSides(code);
  if (a.count == 0 || !valid(a)) return 0;
  if (a.count == 2) return getAABBEdge(out[0], box, code) ? 1 : 0;
  if (a.count == 3) {
    const u32 c[3] = {u32(a.side[0]), u32(a.side[1]), u32(a.side[2])};
    const KxVector3 from = corner(box, c[0], c[1], c[2]);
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

f32 getDistSqLineAABBEdges(const KxAABB& box, const KxLine& line, u32 code, f32* lineParam) {
  const u32 mask = getAABBEdgeBits(code);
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

f32 getDistSqRayAABBEdges(const KxAABB& box, const KxRay& ray, u32 code, f32* rayParam) {
  const u32 mask = getAABBEdgeBits(code);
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

u32 getTriangleRegion(const KxTriangle& tri, const KxVector3& point, f32* w0, f32* w1, f32* w2) {
  const KxVector3 e1 = tri.p2 - tri.p0, e2 = tri.p1 - tri.p0, dp = point - tri.p0;
  const f32 h = e1.dot(e1), l = e2.dot(e2), o = e2.dot(e1), m = e2.dot(dp), g = e1.dot(dp);
  const f32 den = l * h - o * o;
  const f32 b1 = (h * m - o * g) / den, b2 = (l * g - o * m) / den, b0 = 1.0f - b1 - b2;
  if (w0) *w0 = b0;
  if (w1) *w1 = b1;
  if (w2) *w2 = b2;
  return (b2 < 0 ? 1u : 0u) | (b1 < 0 ? 2u : 0u) | (b0 < 0 ? 4u : 0u);
}
