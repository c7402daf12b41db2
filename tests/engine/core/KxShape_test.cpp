#include "engine/core/KxShape.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(KxRect3DCollision, BuiltFromNormalCentreAndSizeItGivesThemBack) {
  const struct {
    KxVector3 normal;
    KxVector3 center;
    f32 sizeU, sizeV;
  } cases[] = {
      {KxVector3(0, 1, 0), KxVector3(1, 2, 3), 4, 6},
      {KxVector3(0, -1, 0), KxVector3(0, 0, 0), 2, 1},
      {KxVector3(1.0f / 3, 2.0f / 3, 2.0f / 3), KxVector3(-5, 0.5f, 8), 3, 7},
      {KxVector3(0, 0, 1), KxVector3(2, 2, 2), 1, 1},
  };
  for (const auto& c : cases) {
    KxRect3DCollision r;
    r.set(c.normal, c.center, c.sizeU, c.sizeV);
    const KxVector3 n = c.normal;
    const KxVector3 center = r.getCenter();
    EXPECT_NEAR(center.x, c.center.x, 1e-5f);
    EXPECT_NEAR(center.y, c.center.y, 1e-5f);
    EXPECT_NEAR(center.z, c.center.z, 1e-5f);
    EXPECT_NEAR(r.getSize().x, c.sizeU, 1e-5f);
    EXPECT_NEAR(r.getSize().y, c.sizeV, 1e-5f);
    // The plane keeps the normal as given.
    EXPECT_EQ(r.plane.nx, n.x);
    EXPECT_EQ(r.plane.ny, n.y);
    EXPECT_EQ(r.plane.nz, n.z);
    // Unit axes across each other and across the normal; corners in the plane.
    EXPECT_NEAR(r.axisU.length(), 1.0f, 1e-6f);
    EXPECT_NEAR(r.axisV.length(), 1.0f, 1e-6f);
    EXPECT_NEAR(r.axisU.dot(r.axisV), 0.0f, 1e-6f);
    EXPECT_NEAR(r.axisU.dot(n), 0.0f, 1e-6f);
    EXPECT_NEAR(r.axisV.dot(n), 0.0f, 1e-6f);
    for (const KxVector3& p : {r.p0, r.p1, r.p2, r.p3})
      EXPECT_NEAR(n.dot(p) + r.plane.dist, 0.0f, 1e-4f);
    EXPECT_EQ(r.p1, r.p0 + r.edgeV);
    EXPECT_EQ(r.p2, r.p0 + r.edgeU);
    EXPECT_NEAR((r.p3 - r.p0).length(), std::sqrt(c.sizeU * c.sizeU + c.sizeV * c.sizeV), 1e-4f);
  }
  // Facing up, the edges run along x and z.
  KxRect3DCollision up;
  up.set(KxVector3(0, 1, 0), KxVector3(0, 0, 0), 2, 2);
  EXPECT_EQ(up.axisU, KxVector3(1, 0, 0));
  EXPECT_EQ(up.axisV, KxVector3(0, 0, 1));
}

TEST(KxRect3DXZ, CentreAndSizeComeFromTheFirstAndTheLastCorner) {
  KxRect3DXZ r;
  const f32 corners[4][2] = {{-1, 2}, {-1, 6}, {3, 2}, {3, 6}};
  std::memcpy(r.corner, corners, sizeof corners);
  EXPECT_EQ(getRect3DXZCenter(r), KxVector2(1, 4));
  EXPECT_EQ(getRect3DXZSize(r), KxVector2(4, 4));
  const KxRect3DXZ empty;
  EXPECT_EQ(getRect3DXZCenter(empty), KxVector2(0, 0));
  EXPECT_EQ(getRect3DXZSize(empty), KxVector2(0, 0));
}
