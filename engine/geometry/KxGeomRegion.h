#pragma once
// Features of a box named by region codes, the box edges measured against a
// line or a ray, the section of an oriented box by a plane, the barycentric
// region of a point against a triangle and the separation of two intervals.
// Free functions without state.
//
// A region code is an outcode: bit 1 x < min.x, 2 x > max.x, 4 y < min.y,
// 8 y > max.y, 16 z < min.z, 32 z > max.z. One bit names a face, two bits on
// two axes an edge, three bits a corner.
//
// The twelve box edges are numbered: 0-3 the loop of the z maximum face
// starting at (x0, y1, z1), 4-7 the same loop on the z minimum face, 8-11
// the edges along z at (x0, y1), (x1, y1), (x1, y0), (x0, y0).
#include "engine/core/KxShape.h"

// The outcode of a point; a point on a face gets no bit for that axis.
u32 getAABBRegionCode(const KxAABB& box, const KxVector3& point);
// One byte per numbered edge, 1 when selected: each set bit selects the four
// edges of its face, 0 selects all twelve.
void getAABBEdgeMask(u32 bits, u8 mask[12]);
// The numbered edge when the mask selects it; false (nothing written) when
// it does not or the index is past 11.
bool getAABBEdge(const KxAABB& box, KxLineSegment& out, const u8 mask[12], u32 index);
// The smallest squared distance between the line (or ray) and the box edges
// that the bits select (as getAABBEdgeMask). Edges are visited in number
// order and an earlier edge keeps a tie. The parameter of the best edge is
// written when asked; nothing selected gives 3.4028235e38.
f32 getClosestPointsAABBEdgesLine(const KxAABB& box, const KxLine& line, u32 bits, f32* lineParam);
f32 getClosestPointsAABBEdgesRay(const KxAABB& box, const KxRay& ray, u32 bits, f32* rayParam);
// The edge of a two-axis code, from its minimum end to its maximum end along
// the free axis; false (nothing written) for other codes.
bool getAABBRegionEdgeSegment(KxLineSegment& out, const KxAABB& box, u32 code);
// The corner of a three-axis code; false (nothing written) for other codes.
bool getAABBRegionCorner(const KxAABB& box, KxVector3& out, u32 code);
// The box edges bordering a region: a face's four as a closed loop, an
// edge's one, a corner's three leaving it (along x, y, z). Returns the count
// written, 0 for any other code.
u32 getAABBRegionFeature(KxLineSegment out[4], const KxAABB& box, u32 code);

// The numbered edges, and as a 12-bit set the edges that the bits select
// (0 selects all twelve). The nearest-edge searches visit edges in this
// numbering.
KxLineSegment getAABBNumberedEdge(const KxAABB& box, u32 index);
u32 getAABBEdgeBits(u32 bits);
// The numbered edges that getAABBRegionFeature lists for a code, as a set.
u32 getAABBEdgeBitsFacing(u32 code);

// The polygon where the plane cuts the oriented box, as segments: at most
// one per box face (y-, y+, z-, z+, x-, x+), so at most six. An edge lying
// in the plane is not cut; a point-like edge of a flat box on the plane is
// its own cut point. Returns the count written.
u32 getOBBPlaneSection(const KxOBB& box, const KxPlane& plane, KxLineSegment out[6]);

// The barycentric weights of the point's projection (those asked for) and its
// mask: 1 when the weight of p2 < 0, 2 when that of p1 < 0, 4 when that of
// p0 < 0; 0 inside or on the triangle. A triangle without area (l h - o^2
// not above FLT_EPSILON l h, for the squared edge lengths l and h from p0)
// has no inside: the weights are those of the nearest point of its longest
// edge (of p0 when every edge is a point), and the mask names that point's
// feature as the regions do: 1 edge p0-p1, 2 edge p2-p0, 4 edge p1-p2, 3, 5
// and 6 the vertices p0, p1 and p2.
u32 getTriangleBarycentric(const KxTriangle& tri, const KxVector3& point, f32* w0, f32* w1, f32* w2);
// The region codes of P and Q (0 inside, 1 edge p0-p1, 2 edge p2-p0, 3 vertex
// p0, 4 edge p1-p2, 5 vertex p1, 6 vertex p2) from the weights' numerators,
// without a division.
void getTriangleRegionCodes(u32 out[2], const KxTriangle& tri, const KxVector3& p, const KxVector3& q);

// The first interval [a, b] against the second [c, d] on one axis: 0 apart
// (separation the gap, side 0 when the first lies above, 1 below), 1
// overlapping (separation minus the smaller overlap, side the shorter way
// out), 2 degenerate (both intervals points, or the same interval), which
// writes separation 0 and side 0 so that a caller skipping the axis never
// reads an unset value. Outputs are optional.
u32 getIntervalOverlap(f32 a, f32 b, f32 c, f32 d, f32* separation, u8* side);

// The collision classes' names.
inline u32 getAABBOutcode(const KxAABB& box, const KxVector3& point) { return getAABBRegionCode(box, point); }
inline bool getAABBCorner(KxVector3& out, const KxAABB& box, u32 code) { return getAABBRegionCorner(box, out, code); }
inline bool getAABBEdge(KxLineSegment& out, const KxAABB& box, u32 code) {
  return getAABBRegionEdgeSegment(out, box, code);
}
inline u32 getAABBEdgesFacing(KxLineSegment out[4], const KxAABB& box, u32 code) {
  return getAABBRegionFeature(out, box, code);
}
inline f32 getDistSqLineAABBEdges(const KxAABB& box, const KxLine& line, u32 bits, f32* lineParam) {
  return getClosestPointsAABBEdgesLine(box, line, bits, lineParam);
}
inline f32 getDistSqRayAABBEdges(const KxAABB& box, const KxRay& ray, u32 bits, f32* rayParam) {
  return getClosestPointsAABBEdgesRay(box, ray, bits, rayParam);
}
inline u32 getTriangleRegion(const KxTriangle& tri, const KxVector3& point, f32* w0, f32* w1, f32* w2) {
  return getTriangleBarycentric(tri, point, w0, w1, w2);
}

// The two-point and output-first forms of the region edge and corner.
inline bool getAABBRegionEdge(const KxAABB& box, KxVector3& first, KxVector3& second, u32 code) {
  KxLineSegment s;
  if (!getAABBRegionEdgeSegment(s, box, code)) return false;
  first = s.p0;
  second = s.p1;
  return true;
}
inline bool getAABBRegionCornerPoint(KxVector3& out, const KxAABB& box, u32 code) {
  return getAABBRegionCorner(box, out, code);
}
