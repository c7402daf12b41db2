// Sphere casts against meshes: the keep rules of the triangle test (start
// overlaps, the one-sided flag, moving contacts), the stopping position and
// class of a single cast, and a triangle marked degenerate at load.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/core/KxStream.h"
#include "engine/geometry/KxGeometry.h"
#include "tools/builders/SbcBuilder.h"

namespace {

using kxtest::SbcBuilder;
using TriangleInfo = sCollision::TriangleInfo;

SbcBuilder fromSource(const std::string& text) {
  SbcBuilder b;
  std::string error;
  EXPECT_TRUE(b.readSource(text, &error)) << error;
  return b;
}

class ShapeCastTest : public ::testing::Test {
 protected:
  void SetUp() override { mpSystem = new sCollision(); }
  void TearDown() override {
    delete mpSystem;
    for (rCollision* m : mMeshes) m->release();
  }
  s32 regist(const std::vector<u8>& bytes) {
    auto* mesh = new rCollision;
    KxMemoryStream stream(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    EXPECT_TRUE(mesh->load(&stream));
    mMeshes.push_back(mesh);
    return mpSystem->registSbc(mesh, 0xFFFFFFFF, 1, true);
  }
  sCollision* mpSystem = nullptr;
  std::vector<rCollision*> mMeshes;
};

// A floor quad at y = 0 over [0, 10]^2, and a second one at y = -0.2.
const char* kFloor = "attr 1\npart 3 0\nquad 0 0 0  0 0 10  10 0 10  10 0 0\n";
const char* kTwoFloors =
    "attr 1\npart 3 0\nquad 0 0 0  0 0 10  10 0 10  10 0 0\nquad 0 -0.2 0  0 -0.2 10  10 -0.2 10  10 -0.2 0\n";

// A wall quad at x = 8 facing -x, beside the floor.
const char* kFloorAndWall =
    "attr 1\npart 3 0\nquad 0 0 0  0 0 10  10 0 10  10 0 0\nquad 8 0 0  8 10 0  8 10 10  8 0 10\n";

TEST_F(ShapeCastTest, SingleCastCases) {
  struct Case {
    const char* what;
    const char* mesh;
    KxVector3 start, end;
    f32 r;
    u32 result;
    KxVector3 stop;
  } cases[] = {
      {"nothing hit keeps the end", kFloor, {5, 5, 5}, {6, 5, 5}, 0.5f, 0, {6, 5, 5}},
      {"falling stops 0.1 off the floor", kFloor, {5, 3, 5}, {5, -3, 5}, 0.5f, 1, {5, 0.6f, 5}},
      {"resting on the face overlaps at the start", kFloor, {5, 0.5f, 5}, {5, 0.5f, 5}, 0.5f, 1, {5, 0.601f, 5}},
      {"the deeper of two overlaps", kTwoFloors, {5, 0.1f, 5}, {5, 0.1f, 5}, 0.5f, 1, {5, 0.601f, 5}},
      {"floor and wall met at once: the floor wins", kFloorAndWall, {4.5f, 3.5f, 5}, {8.5f, -0.5f, 5}, 0.5f, 1,
       {7.5f, 0.6f, 5}},
      {"centre behind a one-sided face", kFloor, {5, -0.1f, 5}, {5, -0.1f, 5}, 0.5f, 0, {5, -0.1f, 5}},
  };
  for (const Case& c : cases) {
    TearDown();
    mMeshes.clear();
    SetUp();
    regist(fromSource(c.mesh).build());
    KxVector3 end = c.end;
    TriangleInfo out;
    EXPECT_EQ(mpSystem->castSphere(&end, c.start, {0, 0, 0, c.r}, &out), c.result) << c.what;
    EXPECT_NEAR(end.x, c.stop.x, 1e-4f) << c.what;
    EXPECT_NEAR(end.y, c.stop.y, 1e-4f) << c.what;
    EXPECT_NEAR(end.z, c.stop.z, 1e-4f) << c.what;
    if (c.result) {
      EXPECT_NEAR(out.mReverseDir.y, 1.0f, 1e-5f) << c.what;
    }
  }
}

TEST_F(ShapeCastTest, CapsuleCastCases) {
  // An upright capsule, ends 0.5 and 1.5 above its position, radius 0.5.
  const KxCapsule upright{{0, 0.5f, 0}, {0, 1.5f, 0}, 0.5f};
  struct Case {
    const char* what;
    const char* mesh;
    KxVector3 start, end;
    u32 result;
    KxVector3 stop;
  } cases[] = {
      {"falling stops 0.1 off the floor", kFloor, {5, 3, 5}, {5, -3, 5}, 1, {5, 0.1f, 5}},
      {"nothing hit keeps the end", kFloor, {5, 3, 5}, {5, 4, 5}, 0, {5, 4, 5}},
      {"moving parallel while resting is an overlap", kFloor, {5, -0.1f, 5}, {6, -0.1f, 5}, 1, {5, 0.101f, 5}},
      {"moving away from a resting face is not tested", kFloor, {5, -0.1f, 5}, {5, 2, 5}, 0, {5, 2, 5}},
      {"a moving contact never replaces an overlap", kFloorAndWall, {5, -0.1f, 5}, {9, -0.1f, 5}, 1, {5, 0.101f, 5}},
  };
  for (const Case& c : cases) {
    TearDown();
    mMeshes.clear();
    SetUp();
    regist(fromSource(c.mesh).build());
    KxVector3 end = c.end;
    KxGeomCapsule shape;
    shape.mCapsule = upright;
    EXPECT_EQ(mpSystem->castShape(&end, c.start, &shape, nullptr), c.result) << c.what;
    EXPECT_NEAR(end.x, c.stop.x, 1e-4f) << c.what;
    EXPECT_NEAR(end.y, c.stop.y, 1e-4f) << c.what;
    EXPECT_NEAR(end.z, c.stop.z, 1e-4f) << c.what;
  }
}

// A moved mesh is cast against in its own space; the stop and the output
// come back in world space.
TEST_F(ShapeCastTest, MovedMeshStopsInWorldSpace) {
  const s32 h = regist(fromSource(kFloor).build());
  KxMatrix m = KxMatrix::IDENTITY;
  const f32 c = std::cos(0.5f), s = std::sin(0.5f);
  m.m[0][0] = c;
  m.m[0][2] = -s;
  m.m[2][0] = s;
  m.m[2][2] = c;
  m.m[3][1] = 4;
  ASSERT_EQ(mpSystem->applyMoveAll(h, &m, 1), 1u);
  KxVector3 end{2, -10, 2};
  TriangleInfo out;
  EXPECT_EQ(mpSystem->castSphere(&end, {2, 10, 2}, {0, 0, 0, 0.5f}, &out), 1u);
  EXPECT_NEAR(end.x, 2, 1e-4f);
  EXPECT_NEAR(end.y, 4.6f, 1e-4f);
  EXPECT_NEAR(out.mPlane.ny, 1, 1e-5f);
  EXPECT_NEAR(out.mPos.y, 4, 1e-4f);
}

// A zero-normal triangle from a file is marked degenerate at load and never
// reaches the pair test, which would take its zero normal as a plane.
TEST_F(ShapeCastTest, TriangleMarkedDegenerateIsSkipped) {
  regist(fromSource(kFloor).build());
  rCollision* mesh = mMeshes.back();
  auto* tris = const_cast<SbcTriangle*>(mesh->getTriangles());
  for (u32 i = 0; i < mesh->getTriangleNum(); ++i) {
    tris[i].normal[0] = tris[i].normal[1] = tris[i].normal[2] = 0;
    tris[i].degenerate = 1;
  }
  KxVector3 end{5, -3, 5};
  EXPECT_EQ(mpSystem->castSphere(&end, {5, 3, 5}, {0, 0, 0, 0.5f}, nullptr), 0u);
  EXPECT_EQ(end.y, -3.0f);
}

}  // namespace
