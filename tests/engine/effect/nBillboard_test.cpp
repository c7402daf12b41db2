// The billboard orientations and the scale-keeping look-at on camera
// matrices, their zero-cross branches included.
#include "engine/effect/nBillboard.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace nBillboard;

namespace {

KxVector3 row(const KxMatrix& m, u32 r) { return {m.m[r][0], m.m[r][1], m.m[r][2]}; }

// A camera turned by `yaw` about Y and `pitch` about X, standing at `at`.
KxMatrix camera(f32 yaw, f32 pitch, const KxVector3& at) {
  KxMatrix m;
  m.setRotationXYZ(pitch, yaw, 0, at);
  return m;
}

void expectOrthonormal(const KxMatrix& m) {
  for (u32 r = 0; r < 3; ++r) {
    EXPECT_NEAR(row(m, r).length(), 1.0f, 1e-5f) << "row " << r;
    EXPECT_EQ(m.m[r][3], 0.0f) << "row " << r;
  }
  EXPECT_NEAR(row(m, 0).dot(row(m, 1)), 0.0f, 1e-5f);
  EXPECT_NEAR(row(m, 1).dot(row(m, 2)), 0.0f, 1e-5f);
  EXPECT_NEAR(row(m, 0).dot(row(m, 2)), 0.0f, 1e-5f);
}

void expectNear(const KxVector3& a, const KxVector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

}  // namespace

TEST(Billboard, AxisTypesLockTheirWorldAxisAndKeepTheTranslation) {
  const KxMatrix cam = camera(0.6f, 0.3f, {5, 6, 7});
  struct Case {
    u32 type;
    u32 lockedRow;  // 3: none
    KxVector3 axis;
  };
  const Case cases[] = {{0, 3, {}}, {1, 3, {}}, {5, 3, {}}, {2, 0, KxVector3::UNIT_X}, {6, 0, KxVector3::UNIT_X},
                        {3, 1, KxVector3::UNIT_Y}, {7, 1, KxVector3::UNIT_Y}, {4, 2, KxVector3::UNIT_Z},
                        {8, 2, KxVector3::UNIT_Z}, {9, 3, {}}, {14, 3, {}}, {15, 3, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    KxMatrix m = cam;
    calcBillboardAxisMatrix(&m, c.type);
    if (c.lockedRow == 3) {
      EXPECT_EQ(m, cam) << "unchanged";
      continue;
    }
    expectOrthonormal(m);
    EXPECT_EQ(row(m, c.lockedRow), c.axis);
    EXPECT_EQ(row(m, 3), row(cam, 3));
    EXPECT_EQ(m.m[3][3], cam.m[3][3]);
  }
}

// A camera whose X row is the world Y axis: R0 x Y is zero, and the result
// is built from its Z row.
TEST(Billboard, TypeThreeOnACameraWhoseXRowIsWorldYTakesTheZeroCrossBranch) {
  KxMatrix m = KxMatrix::IDENTITY;
  m.m[0][0] = 0, m.m[0][1] = 1;  // X row = world Y
  m.m[1][0] = -1, m.m[1][1] = 0;
  calcBillboardAxisMatrix(&m, 3);
  expectOrthonormal(m);
  expectNear(row(m, 1), KxVector3::UNIT_Y);
  expectNear(row(m, 0), KxVector3::UNIT_Y.cross(KxVector3::UNIT_Z));  // Y' x R2
}

TEST(Billboard, ViewTypesTurnTowardTheCameraAndFallBackAtTheSeams) {
  const KxVector3 up = KxVector3::UNIT_Y;
  // Type 9 for a particle exactly at the camera keeps the camera's Z row.
  KxMatrix cam = camera(0.4f, 0.2f, {1, 2, 3});
  KxMatrix m = cam;
  calcBillboardViewMatrix(&m, {1, 2, 3}, up, 9);
  expectOrthonormal(m);
  expectNear(row(m, 2), row(cam, 2));
  // Type 9 elsewhere faces the camera.
  m = cam;
  calcBillboardViewMatrix(&m, {1, 2, -7}, up, 9);
  expectNear(row(m, 2), KxVector3::UNIT_Z);
  expectOrthonormal(m);

  // Type 10 with the camera straight along X from the particle (V.y = V.z =
  // 0): W x X is zero, the Z row comes from X x R1.
  cam = camera(0.5f, 0.0f, {10, 0, 0});
  m = cam;
  calcBillboardViewMatrix(&m, {0, 0, 0}, up, 10);
  expectNear(row(m, 0), KxVector3::UNIT_X);
  expectNear(row(m, 2), KxVector3::UNIT_X.cross(row(cam, 1)).normalized());
  // Type 10 otherwise turns about X toward the camera: Y is W x X.
  m = camera(0, 0, {0, 0, 5});
  calcBillboardViewMatrix(&m, {0, 0, 0}, up, 10);
  expectNear(row(m, 1), KxVector3::UNIT_Y);
  expectNear(row(m, 2), KxVector3::UNIT_Z);

  // Type 11 keeps Y and faces the camera's ground direction.
  m = camera(0, 0, {3, 9, 0});
  calcBillboardViewMatrix(&m, {0, 0, 0}, up, 11);
  expectOrthonormal(m);
  expectNear(row(m, 1), KxVector3::UNIT_Y);
  expectNear(row(m, 2), KxVector3::UNIT_X);

  // Type 12 keeps Z; its X row comes from the up vector and the direction.
  m = camera(0, 0, {0, 0, 4});
  calcBillboardViewMatrix(&m, {0, 0, 0}, {1, 0, 0}, 12);
  expectNear(row(m, 2), KxVector3::UNIT_Z);
  // U x V = X x Z = -Y: the X row points down the world Y axis.
  expectNear(row(m, 0), {0, -1, 0});

  // Types outside 9-12 leave the matrix alone.
  for (u32 type : {0u, 8u, 13u, 14u, 15u}) {
    cam = camera(0.4f, 0.2f, {1, 2, 3});
    m = cam;
    calcBillboardViewMatrix(&m, {0, 0, 0}, up, type);
    EXPECT_EQ(m, cam) << type;
  }
}

TEST(Billboard, TheLocalYTypeTurnsAboutTheReferenceFramesYAxis) {
  // The reference frame stands on its side: its Y axis is the world X axis.
  KxMatrix b;
  b.setRotationXYZ(0, 0, -KX_HALF_PI, {0, 0, 0});
  KxMatrix m = camera(0, 0, {0, 0, 6});
  calcBillboardLocalYMatrix(&m, b, {0, 0, 0});
  expectOrthonormal(m);
  // The turn is about the frame's Y axis: the result takes that axis to itself.
  const KxVector3 by = row(b, 1);
  const KxVector3 mapped = row(m, 0) * by.x + row(m, 1) * by.y + row(m, 2) * by.z;
  expectNear(mapped, by);
  EXPECT_EQ(row(m, 3), KxVector3(0, 0, 6));
}

TEST(Billboard, LookAtKeepsEachRowsScale) {
  KxMatrix m = KxMatrix::IDENTITY;
  for (u32 r = 0; r < 3; ++r)
    for (u32 c = 0; c < 3; ++c) m.m[r][c] *= 2;
  m.m[3][0] = 1, m.m[3][1] = 2, m.m[3][2] = 3;
  lookAtKeepScale(&m, {1, 2, -7}, KxVector3::UNIT_Y);
  for (u32 r = 0; r < 3; ++r) EXPECT_NEAR(row(m, r).length(), 2.0f, 1e-5f) << r;
  expectNear(row(m, 2), {0, 0, -2});
  EXPECT_EQ(row(m, 3), KxVector3(1, 2, 3));
  // A target on the matrix's own position keeps its Z row, unscaled.
  KxMatrix same = KxMatrix::IDENTITY;
  lookAtKeepScale(&same, {0, 0, 0}, KxVector3::UNIT_Y);
  expectNear(row(same, 2), KxVector3::UNIT_Z);
  // An up vector along the direction: the zero-cross branch, still orthonormal.
  KxMatrix along = KxMatrix::IDENTITY;
  lookAtKeepScale(&along, {0, 5, 0}, KxVector3::UNIT_Y);
  expectOrthonormal(along);
  expectNear(row(along, 2), KxVector3::UNIT_Y);
}
