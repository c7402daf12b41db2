#pragma once
// Features of a box named by region codes, the box edges measured against a
// line or a ray, and the barycentric region of a point against a triangle.
// Free functions without state.
//
// A region code is an outcode: bit 1 x < min.x, 2 x > max.x, 4 y < min.y,
// 8 y > max.y, 16 z < min.z, 32 z > max.z. One bit names a face, two bits on
// two axes an edge, three bits a corner.
#include "engine/core/KxShape.h"

// The outcode of a point; a point on a face gets no bit for that axis.
u32 getAABBOutcode(const KxAABB& box, const KxVector3& point);
// The corner of a three-axis code; false (nothing written) for other codes.
bool getAABBCorner(KxVector3& out, const KxAABB& box, u32 code);
// The edge of a two-axis code, from its minimum end to its maximum end along
// the free axis; false (nothing written) for other codes.
bool getAABBEdge(KxLineSegment& out, const KxAABB& box, u32 code);
// The box edges bordering a region: a face's four as a closed loop, an
// edge's one, a corner's three leaving it (along x, y, z). Returns the count
// written, 0 for any other code.
u32 getAABBEdgesFacing(KxLineSegment out[4], const KxAABB& box, u32 code);
// The smallest squared distance between the line (or ray) and the box edges
// that the code selects: each set bit selects the four edges of its face, 0
// selects all twelve. Edges are visited in a fixed order and an earlier edge
// keeps a tie. The parameter of the best edge is written when asked; nothing
// selected gives 3.4028235e38.
f32 getDistSqLineAABBEdges(const KxAABB& box, const KxLine& line, u32 code, f32* lineParam);
f32 getDistSqRayAABBEdges(const KxAABB& box, const KxRay& ray, u32 code, f32* rayParam);
// The twelve box edges by number (0-11), and as a 12-bit set the edges of the
// faces whose bits the code sets (0 selects all twelve). The nearest-edge
// searches visit edges in this numbering.
KxLineSegment getAABBNumberedEdge(const KxAABB& box, u32 index);
u32 getAABBEdgeBits(u32 code);
// The numbered edges that getAABBEdgesFacing lists for a code, as a set.
u32 getAABBEdgeBitsFacing(u32 code);
// The barycentric weights of the point's projection (those asked for) and its
// mask: 1 when the weight of p2 < 0, 2 when that of p1 < 0, 4 when that of
// p0 < 0; 0 inside or on the triangle. A triangle without area gives
// non-finite weights; the distance functions test for it first.
u32 getTriangleRegion(const KxTriangle& tri, const KxVector3& point, f32* w0, f32* w1, f32* w2);

// The names the contact tests use.
inline u32 getAABBRegionCode(const KxAABB& box, const KxVector3& point) { return getAABBOutcode(box, point); }
inline bool getAABBRegionCornerPoint(KxVector3& out, const KxAABB& box, u32 code) {
  return getAABBCorner(out, box, code);
}
inline bool getAABBRegionEdgeSegment(KxLineSegment& out, const KxAABB& box, u32 code) {
  return getAABBEdge(out, box, code);
}
inline u32 getAABBRegionFeature(KxLineSegment out[4], const KxAABB& box, u32 code) {
  return getAABBEdgesFacing(out, box, code);
}
inline f32 getClosestPointsAABBEdgesLine(const KxAABB& box, const KxLine& line, u32 code, f32* lineParam) {
  return getDistSqLineAABBEdges(box, line, code, lineParam);
}
inline f32 getClosestPointsAABBEdgesRay(const KxAABB& box, const KxRay& ray, u32 code, f32* rayParam) {
  return getDistSqRayAABBEdges(box, ray, code, rayParam);
}
inline u32 getTriangleBarycentric(const KxTriangle& tri, const KxVector3& point, f32* w0, f32* w1, f32* w2) {
  return getTriangleRegion(tri, point, w0, w1, w2);
}
