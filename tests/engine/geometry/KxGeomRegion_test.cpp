// Box features by region code, the nearest-edge searches and the triangle's
// barycentric regions.
#include "engine/geometry/KxGeomRegion.h"

#include <gtest/gtest.h>

namespace {

const KxAABB kBox{{0, 0, 0}, {1, 2, 3}};

TEST(GeomRegion, OutcodesAreStrict) {
  EXPECT_EQ(getAABBOutcode(kBox, {0, 2, 3}), 0u);
  EXPECT_EQ(getAABBOutcode(kBox, {-1, 3, 1}), 1u | 8u);
  EXPECT_EQ(getAABBRegionCode(kBox, {2, -1, 4}), 2u | 4u | 32u);
}

TEST(GeomRegion, CodesNameFacesEdgesAndCorners) {
  KxLineSegment e[4];
  ASSERT_EQ(getAABBEdgesFacing(e, kBox, 5), 1u);
  EXPECT_EQ(e[0].p0, KxVector3(0, 0, 0));
  EXPECT_EQ(e[0].p1, KxVector3(0, 0, 3));
  ASSERT_TRUE(getAABBEdge(e[0], kBox, 20));
  EXPECT_EQ(e[0].p1, KxVector3(1, 0, 0));
  EXPECT_EQ(getAABBRegionFeature(e, kBox, 3), 0u);  // both sides of x: no feature
  EXPECT_EQ(getAABBEdgesFacing(e, kBox, 0), 0u);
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
  EXPECT_EQ(getAABBEdgeBitsFacing(40), 1u << 0);
  EXPECT_EQ(getAABBEdgeBits(63), getAABBEdgeBits(0));
  EXPECT_EQ(getAABBEdgeBits(0), 0xfffu);
}

TEST(GeomRegion, NearestEdgeSearchesKeepTheEarlierEdgeOnATie) {
  // A line along x above the top face: edges 8 and 9 (the top edges of the
  // two x faces) are equally near.
  const KxLine line{{0.5f, 4, 1.5f}, {1, 0, 0}};
  f32 t = -1;
  EXPECT_FLOAT_EQ(getDistSqLineAABBEdges(kBox, line, 3, &t), 4);
  EXPECT_FLOAT_EQ(t, -0.5f);  // edge 8, at x = 0
  // Code 0 selects all twelve, among them the top edges along x.
  EXPECT_FLOAT_EQ(getClosestPointsAABBEdgesLine(kBox, {{0.5f, 4, 1}, {0, 0, 1}}, 0, &t), 4);
  const KxRay ray{{0.5f, 4, 1}, {0, 1, 0}};
  EXPECT_FLOAT_EQ(getDistSqRayAABBEdges(kBox, ray, 8, &t), 4 + 0.25f);
  EXPECT_EQ(t, 0);
}

TEST(GeomRegion, BarycentricRegions) {
  const KxTriangle tri{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  f32 w0 = -1, w1 = -1, w2 = -1;
  EXPECT_EQ(getTriangleRegion(tri, {2, 0, 0}, &w0, &w1, &w2), 0u);
  EXPECT_FLOAT_EQ(w0, 0);
  EXPECT_FLOAT_EQ(w1, 1);
  EXPECT_FLOAT_EQ(w2, 0);
  EXPECT_EQ(getTriangleBarycentric(tri, {1.5f, 1.5f, 5}, nullptr, nullptr, nullptr), 4u);
  EXPECT_EQ(getTriangleRegion(tri, {1, -1, 0}, nullptr, nullptr, nullptr), 1u);
  EXPECT_EQ(getTriangleRegion(tri, {-1, 1, 0}, nullptr, nullptr, nullptr), 2u);
  EXPECT_EQ(getTriangleRegion(tri, {-1, -1, 0}, nullptr, nullptr, nullptr), 3u);
  EXPECT_EQ(getTriangleRegion(tri, {3.5f, -1, 0}, nullptr, nullptr, nullptr), 5u);
  EXPECT_EQ(getTriangleRegion(tri, {-1, 3.5f, 0}, nullptr, nullptr, nullptr), 6u);
}

}  // namespace
