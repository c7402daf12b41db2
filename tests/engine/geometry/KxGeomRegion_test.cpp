// Box features by region code, the nearest-edge searches, the plane section
// of an oriented box, the triangle's barycentric regions and the separation
// of two intervals.
#include "engine/geometry/KxGeomRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/geometry/KxGeomDistance.h"
#include "tests/engine/geometry/GeomContactSupport.h"

namespace {

// Checks the geometry kernels against small shapes whose answers can be worked out by hand. The
// box tests use this constant box, whose unequal sides 1, 2 and 3 tell the axes apart. A region
// code holds two bits per axis: 1 and 2 stand for below and above in x, 4 and 8 in y, 16 and 32 in
// z. The same bits serve as a point's outcode and as the name of a face, edge or corner. Two
// helpers supply independent references: numberedEdges for the edge numbering and expectSection
// for plane sections.
const KxAABB kBox{{0, 0, 0}, {1, 2, 3}};

TEST(GeomRegion, OutcodesAreStrict) {
  // The point lies exactly on three faces and still gets 0, because a bit is set only strictly
  // outside the bounds.
  EXPECT_EQ(getAABBOutcode(kBox, {0, 2, 3}), 0u);
  EXPECT_EQ(getAABBOutcode(kBox, {-1, 3, 1}), 1u | 8u);
  // x = 2 is above 1 (bit 2), y = -1 is below 0 (bit 4) and z = 4 is above 3 (bit 32).
  EXPECT_EQ(getAABBRegionCode(kBox, {2, -1, 4}), 2u | 4u | 32u);
}

TEST(GeomRegion, CodesNameFacesEdgesAndCorners) {
  // Four entries are enough for the largest answer here, a face's loop; an edge code yields one
  // and a corner three.
  KxLineSegment e[4];
  // Code 5 is 1 | 4, the faces x = 0 and y = 0, which share the edge running along z.
  ASSERT_EQ(getAABBEdgesFacing(e, kBox, 5), 1u);
  EXPECT_EQ(e[0].p0, KxVector3(0, 0, 0));
  EXPECT_EQ(e[0].p1, KxVector3(0, 0, 3));
  ASSERT_TRUE(getAABBEdge(e[0], kBox, 20));
  EXPECT_EQ(e[0].p1, KxVector3(1, 0, 0));
  EXPECT_EQ(getAABBRegionFeature(e, kBox, 3), 0u);  // both sides of x: no feature
  // Code 0 names no feature and gives no edges here, while getAABBEdgeBits below reads 0 as all
  // twelve.
  EXPECT_EQ(getAABBEdgesFacing(e, kBox, 0), 0u);
  // Code 21 is 1 | 4 | 16, which fixes all three axes and so names a corner, not an edge.
  EXPECT_FALSE(getAABBEdge(e[0], kBox, 21));

  // A corner's three edges leave it along x, y and z.
  ASSERT_EQ(getAABBEdgesFacing(e, kBox, 42), 3u);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(e[i].p0, KxVector3(1, 2, 3));
  EXPECT_EQ(e[0].p1, KxVector3(0, 2, 3));
  EXPECT_EQ(e[1].p1, KxVector3(1, 0, 3));
  EXPECT_EQ(e[2].p1, KxVector3(1, 2, 0));
  KxVector3 c;
  ASSERT_TRUE(getAABBRegionCornerPoint(c, kBox, 21));
  EXPECT_EQ(c, KxVector3(0, 0, 0));
  EXPECT_FALSE(getAABBCorner(c, kBox, 5));

  // A face's loop: each edge starts where the last one ended.
  ASSERT_EQ(getAABBEdgesFacing(e, kBox, 32), 4u);
  EXPECT_EQ(e[0].p0, KxVector3(0, 2, 3));
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(e[i].p1, e[(i + 1) % 4].p0);
    EXPECT_EQ(e[i].p0.z, 3);
  }
  // The facing lists as sets of numbered edges.
  EXPECT_EQ(getAABBEdgeBitsFacing(32), 0xfu);
  // Code 40 is 8 | 32. The facing list holds only the edge shared by those two faces, not the
  // union of their edges.
  EXPECT_EQ(getAABBEdgeBitsFacing(40), 1u << 0);
  EXPECT_EQ(getAABBEdgeBits(63), getAABBEdgeBits(0));
  EXPECT_EQ(getAABBEdgeBits(0), 0xfffu);
}

TEST(GeomRegion, NearestEdgeSearchesKeepTheEarlierEdgeOnATie) {
  // A line along x above the top face: edges 8 and 9 (the top edges of the
  // two x faces) are equally near.
  const KxLine line{{0.5f, 4, 1.5f}, {1, 0, 0}};
  // Code 3 selects the edges of both x faces. The line passes 2 above y = 2, hence 4 squared; edge
  // 9 would give t = +0.5, so the sign of t shows which edge won.
  f32 t = -1;
  EXPECT_FLOAT_EQ(getDistSqLineAABBEdges(kBox, line, 3, &t), 4);
  EXPECT_FLOAT_EQ(t, -0.5f);  // edge 8, at x = 0
  // Code 0 selects all twelve, among them the top edges along x.
  EXPECT_FLOAT_EQ(getClosestPointsAABBEdgesLine(kBox, {{0.5f, 4, 1}, {0, 0, 1}}, 0, &t), 4);
  // The ray climbs away from the box, so its nearest point is its origin, t = 0. From there edges
  // 8 and 9 are 2 away in y and 0.5 in x, giving 4.25.
  const KxRay ray{{0.5f, 4, 1}, {0, 1, 0}};
  EXPECT_FLOAT_EQ(getDistSqRayAABBEdges(kBox, ray, 8, &t), 4 + 0.25f);
  EXPECT_EQ(t, 0);
}

TEST(GeomRegion, BarycentricRegions) {
  const KxTriangle tri{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  f32 w0 = -1, w1 = -1, w2 = -1;
  // A point exactly on corner p1 has two zero weights, and zero does not count as outside, so the
  // mask is 0.
  EXPECT_EQ(getTriangleRegion(tri, {2, 0, 0}, &w0, &w1, &w2), 0u);
  EXPECT_FLOAT_EQ(w0, 0);
  EXPECT_FLOAT_EQ(w1, 1);
  EXPECT_FLOAT_EQ(w2, 0);
  // Only a negative weight sets a bit: 4 for w0, 2 for w1, 1 for w2. Here w0 = 1 - 0.75 - 0.75 =
  // -0.5, and the height of 5 above the plane plays no part.
  EXPECT_EQ(getTriangleBarycentric(tri, {1.5f, 1.5f, 5}, nullptr, nullptr, nullptr), 4u);
  EXPECT_EQ(getTriangleRegion(tri, {1, -1, 0}, nullptr, nullptr, nullptr), 1u);
  EXPECT_EQ(getTriangleRegion(tri, {-1, 1, 0}, nullptr, nullptr, nullptr), 2u);
  EXPECT_EQ(getTriangleRegion(tri, {-1, -1, 0}, nullptr, nullptr, nullptr), 3u);
  // w0 = -0.25 and w2 = -0.5 are both negative, so the bits combine to 4 | 1 = 5, the region
  // beyond corner p1.
  EXPECT_EQ(getTriangleRegion(tri, {3.5f, -1, 0}, nullptr, nullptr, nullptr), 5u);
  EXPECT_EQ(getTriangleRegion(tri, {-1, 3.5f, 0}, nullptr, nullptr, nullptr), 6u);
}


// The numbered edges written out from the box's six bounds.
std::vector<KxLineSegment> numberedEdges(const KxAABB& b) {
  const f32 x0 = b.minpos.x, y0 = b.minpos.y, z0 = b.minpos.z, x1 = b.maxpos.x, y1 = b.maxpos.y, z1 = b.maxpos.z;
  // Edges 0 to 3 loop around the z1 face, 4 to 7 repeat that loop at z0, and 8 to 11 run along z
  // from z0 to z1. The order and the end points must match the kernel's numbering exactly.
  return {{{x0, y1, z1}, {x1, y1, z1}}, {{x1, y1, z1}, {x1, y0, z1}}, {{x1, y0, z1}, {x0, y0, z1}},
          {{x0, y0, z1}, {x0, y1, z1}}, {{x0, y1, z0}, {x1, y1, z0}}, {{x1, y1, z0}, {x1, y0, z0}},
          {{x1, y0, z0}, {x0, y0, z0}}, {{x0, y0, z0}, {x0, y1, z0}}, {{x0, y1, z0}, {x0, y1, z1}},
          {{x1, y1, z0}, {x1, y1, z1}}, {{x1, y0, z0}, {x1, y0, z1}}, {{x0, y0, z0}, {x0, y0, z1}}};
}

TEST(GeomRegion, EdgeMasksSelectTheEdgesOfTheNamedFaces) {
  struct Row {
    u32 bits;
    std::vector<u32> edges;
  };
  const std::vector<u32> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // Several bits select the union of the faces' edges: 1 | 8 joins {3, 7, 8, 11} and {0, 4, 8, 9},
  // with edge 8 counted once. Both 0 and 63 mean all edges, while 64 lies above the six face bits
  // and selects none.
  const Row rows[] = {
      {1, {3, 7, 8, 11}},  {2, {1, 5, 9, 10}},  {4, {2, 6, 10, 11}}, {8, {0, 4, 8, 9}},
      {16, {4, 5, 6, 7}},  {32, {0, 1, 2, 3}},  {0, all},            {63, all},
      {1 | 8, {0, 3, 4, 7, 8, 9, 11}},          {64, {}},
  };
  const std::vector<KxLineSegment> want = numberedEdges(kBox);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.bits);
    u8 mask[12];
    // The fill byte is neither 0 nor 1, so a mask entry left unwritten fails the comparison below.
    std::memset(mask, 0xa5, sizeof mask);
    getAABBEdgeMask(r.bits, mask);
    for (u32 i = 0; i < 12; ++i) {
      const bool selected = std::find(r.edges.begin(), r.edges.end(), i) != r.edges.end();
      EXPECT_EQ(mask[i], selected ? 1 : 0) << i;
      KxLineSegment e;
      // An unselected edge must leave the output untouched, which the poison pattern makes
      // visible.
      std::memset(static_cast<void*>(&e), kxgeomtest::kPoison, sizeof e);
      EXPECT_EQ(getAABBEdge(kBox, e, mask, i), selected) << i;
      if (selected) {
        EXPECT_EQ(e.p0, want[i].p0) << i;
        EXPECT_EQ(e.p1, want[i].p1) << i;
      } else {
        EXPECT_TRUE(kxgeomtest::isPoisoned(e)) << i;
      }
    }
    KxLineSegment e;
    // The mask has twelve entries, so index 12 is one past its end and must be refused.
    EXPECT_FALSE(getAABBEdge(kBox, e, mask, 12));
  }
}

TEST(GeomRegion, RegionEdgesAndCornersExistForTheirCodesOnly) {
  const u32 edgeCodes[] = {5, 6, 9, 10, 17, 18, 20, 24, 33, 34, 36, 40};
  const u32 cornerCodes[] = {21, 22, 25, 26, 37, 38, 41, 42};
  const f32 lo[3] = {0, 0, 0}, hi[3] = {1, 2, 3};
  for (u32 code = 0; code < 64; ++code) {
    SCOPED_TRACE(code);
    const bool isEdge = std::find(std::begin(edgeCodes), std::end(edgeCodes), code) != std::end(edgeCodes);
    const bool isCorner = std::find(std::begin(cornerCodes), std::end(cornerCodes), code) != std::end(cornerCodes);
    // 9 lies outside the box on every axis, so no valid answer can be mistaken for an untouched
    // output.
    KxVector3 a = {9, 9, 9}, b = {9, 9, 9}, c = {9, 9, 9};
    ASSERT_EQ(getAABBRegionEdge(kBox, a, b, code), isEdge);
    ASSERT_EQ(getAABBRegionCorner(kBox, c, code), isCorner);
    // Each named face fixes its coordinate; the free axis runs from min to max.
    for (u32 k = 0; k < 3; ++k) {
      // Takes the axis's own two bits. Code 25 gives 1 for x, 2 for y and 1 for z, so its corner
      // is (0, 2, 0).
      const u32 bits = (code >> (2 * k)) & 3;
      const f32 pa = k == 0 ? a.x : k == 1 ? a.y : a.z, pb = k == 0 ? b.x : k == 1 ? b.y : b.z;
      const f32 pc = k == 0 ? c.x : k == 1 ? c.y : c.z;
      if (isEdge) {
        // Edge codes leave exactly one axis with bits 0. On that axis a takes the minimum and b
        // the maximum; on the other two both ends share the named face's coordinate.
        EXPECT_EQ(pa, bits == 1 ? lo[k] : bits == 2 ? hi[k] : lo[k]);
        EXPECT_EQ(pb, bits == 1 ? lo[k] : bits == 2 ? hi[k] : hi[k]);
      }
      if (isCorner) {
        EXPECT_EQ(pc, bits == 1 ? lo[k] : hi[k]);
      }
    }
    if (!isEdge) {
      EXPECT_EQ(a, KxVector3(9, 9, 9));
    }
    if (!isCorner) {
      EXPECT_EQ(c, KxVector3(9, 9, 9));
    }
  }
  KxVector3 a, b;
  ASSERT_TRUE(getAABBRegionEdge(kBox, a, b, 5));
  EXPECT_EQ(a, KxVector3(0, 0, 0));
  EXPECT_EQ(b, KxVector3(0, 0, 3));
  ASSERT_TRUE(getAABBRegionEdge(kBox, a, b, 20));
  EXPECT_EQ(b, KxVector3(1, 0, 0));
}

// The section's segments: on the plane, on the box's surface, and joined end
// to end into one closed polygon.
void expectSection(const KxOBB& box, const KxPlane& plane, const KxLineSegment* seg, u32 n) {
  KxMatrix inv;
  // The inverse takes world points into the box's own frame, where the faces lie at plus and minus
  // the extents.
  inv.inverse(box.coord);
  std::vector<KxVector3> ends;
  for (u32 i = 0; i < n; ++i)
    for (const KxVector3& p : {seg[i].p0, seg[i].p1}) {
      EXPECT_NEAR(plane.nx * p.x + plane.ny * p.y + plane.nz * p.z + plane.dist, 0, 1e-5f);
      const KxVector3 q = inv.transformCoord(p);
      // The largest scaled coordinate is 1 on the surface, below 1 inside and above 1 outside.
      // Dividing by the extents means this helper needs them to be non-zero.
      const f32 m = std::fmax(std::fabs(q.x) / box.extent.x,
                              std::fmax(std::fabs(q.y) / box.extent.y, std::fabs(q.z) / box.extent.z));
      EXPECT_NEAR(m, 1, 1e-5f);
      ends.push_back(p);
    }
  // Every end point meets exactly one other segment's end.
  for (u32 i = 0; i < ends.size(); ++i) {
    // A count of 0 would mean a gap in the outline, and 2 or more a branch or a repeated segment.
    // With n = 0 nothing is checked, so callers must compare the count themselves.
    u32 same = 0;
    for (u32 j = 0; j < ends.size(); ++j)
      if (j != i && (ends[i] - ends[j]).length() < 1e-5f) ++same;
    EXPECT_EQ(same, 1u) << i;
  }
}

TEST(GeomRegion, PlaneSectionsOfOrientedBoxes) {
  KxOBB cube;
  cube.coord = KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1);
  cube.extent = {1, 1, 1};
  KxOBB turned = cube;  // a quarter turn about y, scaled extents
  const f32 c = std::sqrt(0.5f);
  // The sine and cosine of 45 degrees are both sqrt(0.5), so c fills all four rotation entries.
  // The last row holds the centre (1, 2, 3).
  turned.coord = KxMatrix(c, 0, -c, 0, 0, 1, 0, 0, c, 0, c, 0, 1, 2, 3, 1);
  turned.extent = {2, 1, 0.5f};
  // Makes (k, k, k) a unit normal. The centre's coordinates add up to 6, so a plane distance of
  // -6k passes through it, cutting six of the cube's edges.
  const f32 k = 1 / std::sqrt(3.0f);
  struct Row {
    const char* what;
    const KxOBB* box;
    KxPlane plane;
    u32 count;
  };
  const Row rows[] = {
      {"square through the centre", &cube, {0, 1, 0, -2}, 4},
      {"square of the turned box", &turned, {0, 1, 0, -2}, 4},
      {"hexagon across the diagonal", &cube, {k, k, k, -6 * k}, 6},
      {"plane past the box", &cube, {0, 1, 0, -10}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A plane meets each of the six faces in at most one side of the section, so six segments
    // suffice.
    KxLineSegment seg[6];
    const u32 n = getOBBPlaneSection(*r.box, r.plane, seg);
    ASSERT_EQ(n, r.count);
    expectSection(*r.box, r.plane, seg, n);
  }
  // The square's corners are the box's edge midpoints at y = 2.
  KxLineSegment seg[6];
  ASSERT_EQ(getOBBPlaneSection(cube, {0, 1, 0, -2}, seg), 4u);
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(std::fabs(seg[i].p0.x - 1), 1);
    EXPECT_FLOAT_EQ(std::fabs(seg[i].p0.z - 3), 1);
  }
  // A box flat along y lies in the plane: its point-like edges are their own
  // cut points, and nothing divides by their zero length.
  KxOBB flat = cube;
  // The box shrinks to the square at y = 2. expectSection would divide by the zero extent, so only
  // the count and finite coordinates are checked here.
  flat.extent = {1, 0, 1};
  const u32 n = getOBBPlaneSection(flat, {0, 1, 0, -2}, seg);
  EXPECT_EQ(n, 4u);
  for (u32 i = 0; i < n; ++i)
    for (f32 v : {seg[i].p0.x, seg[i].p0.y, seg[i].p0.z, seg[i].p1.x, seg[i].p1.y, seg[i].p1.z})
      EXPECT_TRUE(std::isfinite(v));
}

TEST(GeomRegion, RegionCodesMatchTheBarycentricMasks) {
  const KxTriangle tri{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  f32 w0, w1, w2;
  EXPECT_EQ(getTriangleBarycentric(tri, {1.5f, 1.5f, 0}, &w0, &w1, &w2), 4u);
  EXPECT_FLOAT_EQ(w0, -0.5f);
  EXPECT_FLOAT_EQ(w1, 0.75f);
  EXPECT_FLOAT_EQ(w2, 0.75f);
  // On a grid around a tilted triangle, points off its plane included.
  const KxTriangle tilted{{0, 0, 0}, {3, 1, 0}, {1, 0, 2}};
  for (f32 x = -2; x <= 5; x += 0.5f)
    for (f32 z = -2; z <= 4; z += 0.5f) {
      const KxVector3 p{x, 0.7f, z}, q{z, -1, x};
      // 99 is not a possible mask, so a code that is never written cannot match.
      u32 codes[2] = {99, 99};
      // One call classifies two points, and the codes must come back in the order p, q.
      getTriangleRegionCodes(codes, tilted, p, q);
      EXPECT_EQ(codes[0], getTriangleBarycentric(tilted, p, nullptr, nullptr, nullptr)) << x << " " << z;
      EXPECT_EQ(codes[1], getTriangleBarycentric(tilted, q, nullptr, nullptr, nullptr)) << x << " " << z;
    }
}

TEST(GeomRegion, FlatTrianglesTakeTheNearestPointOfTheLongestEdge) {
  struct Row {
    const char* what;
    KxTriangle tri;
    KxVector3 point;
    u32 mask;
    f32 w0, w1, w2;
  };
  // The mask names the nearest feature: 1, 2 and 4 for the edges p0-p1, p2-p0 and p1-p2, and 3, 5
  // and 6 for the corners p0, p1 and p2. The weights are those of the clamped point, so none is
  // negative. Treated as an ordinary triangle, the sliver would give w2 = 3 / 1e-5 = 300000
  // instead of 0.
  const Row rows[] = {
      {"middle of p0-p1", {{0, 0, 0}, {4, 0, 0}, {1, 0, 0}}, {2, 1, 0}, 1, 0.5f, 0.5f, 0},
      {"before p0", {{0, 0, 0}, {4, 0, 0}, {1, 0, 0}}, {-1, 0, 0}, 3, 1, 0, 0},
      {"beyond p1", {{0, 0, 0}, {4, 0, 0}, {1, 0, 0}}, {5, 0, 2}, 5, 0, 1, 0},
      {"on p2-p0", {{0, 0, 0}, {1, 0, 0}, {4, 0, 0}}, {3, 0, 0}, 2, 0.25f, 0, 0.75f},
      {"on p1-p2", {{1, 0, 0}, {0, 0, 0}, {4, 0, 0}}, {2, 5, 0}, 4, 0, 0.5f, 0.5f},
      {"beyond p2", {{1, 0, 0}, {0, 0, 0}, {4, 0, 0}}, {6, 0, 0}, 6, 0, 0, 1},
      {"all corners alike", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {3, 0, 0}, 3, 1, 0, 0},
      {"a sliver", {{0, 0, 0}, {4, 0, 0}, {2, 1e-5f, 0}}, {1, 3, 0}, 1, 0.75f, 0.25f, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    f32 w0 = -9, w1 = -9, w2 = -9;
    EXPECT_EQ(getTriangleBarycentric(r.tri, r.point, &w0, &w1, &w2), r.mask);
    EXPECT_FLOAT_EQ(w0, r.w0);
    EXPECT_FLOAT_EQ(w1, r.w1);
    EXPECT_FLOAT_EQ(w2, r.w2);
  }
}

TEST(GeomRegion, IntervalSeparation) {
  struct Row {
    const char* what;
    f32 a, b, c, d;
    u32 code;
    f32 separation;
    u8 side;
  };
  // Disjoint or touching intervals give code 0 and the gap, such as 3 - 2 = 1. Overlaps give code
  // 1 and the negated shorter way out: for [0, 3] and [2, 6], down costs 3 - 2 = 1 and up costs 6
  // - 0 = 6, hence -1 and side 1. Side 0 means up and also wins ties.
  const Row rows[] = {
      {"first above", 3, 4, 0, 2, 0, 1, 0},
      {"first below", 0, 1, 2, 5, 0, 1, 1},
      {"touching from above", 2, 3, 0, 2, 0, 0, 0},
      {"overlap, out downwards", 0, 3, 2, 6, 1, -1, 1},
      {"overlap, out upwards", 2, 6, 0, 3, 1, -1, 0},
      {"equal ways out go up", 0, 4, 1, 3, 1, -3, 0},
      {"a point inside", 1, 1, 0, 2, 1, -1, 0},
      {"two points", 1, 1, 2, 2, 2, 0, 0},
      {"the same interval", 0, 2, 0, 2, 2, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    f32 sep = kxgeomtest::poisonedFloat();
    u8 side = 0xa5;
    EXPECT_EQ(getIntervalOverlap(r.a, r.b, r.c, r.d, &sep, &side), r.code);
    // Exact comparison is sound because the rows use small whole numbers, whose differences floats
    // hold exactly.
    EXPECT_EQ(sep, r.separation);
    EXPECT_EQ(side, r.side);
    // Both outputs are optional, and leaving them out must not change the code.
    EXPECT_EQ(getIntervalOverlap(r.a, r.b, r.c, r.d, nullptr, nullptr), r.code);
  }
}

TEST(GeomRegion, RayDistanceKeepsTheFaceOnATieAndTheLineIsCapped) {
  const KxAABB box{{0, 0, 0}, {2, 2, 2}};
  // Above the top face, running along x past the edge (2, 2, z) at height 3:
  // face and edge are both 9 away.
  f32 t = -1;
  // Only edges are searched here, so the answer is the edge x = 2, y = 2, reached at t = 1. The
  // top edges along x are 1 off in z as well, giving 10.
  EXPECT_FLOAT_EQ(getClosestPointsAABBEdgesRay(box, {{1, 5, 1}, {1, 0, 0}}, 8 | 2, &t), 9);
  EXPECT_FLOAT_EQ(t, 1);
  // The full box query already has 9 from the face at the ray's start; an edge that is merely
  // equal must not replace it, so t stays 0.
  EXPECT_FLOAT_EQ(getDistSqRayAABB(box, {{1, 5, 1}, {1, 0, 0}}, &t), 9);
  EXPECT_EQ(t, 0);
  // Edges too far for a float distance: the line's answer stops at FLT_MAX.
  const KxAABB far{{3e38f, 3e38f, 3e38f}, {3.2e38f, 3.2e38f, 3.2e38f}};
  // The line passes 3e38 away in both x and z. The squares exceed the float range, and the result
  // must be the largest finite float, not infinity.
  EXPECT_EQ(getDistSqLineAABB(far, {{0, 0, 0}, {0, 1, 0}}, &t), KX_FLT_MAX);
}

}  // namespace
