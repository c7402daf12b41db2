// Sphere casts against meshes: the keep rules of the triangle test (start
// overlaps, the one-sided flag, moving contacts), the stopping position and
// class of a single cast, a quad tested as one plane, a triangle marked
// degenerate at load, the thin-triangle rule and node geometries; the
// bundle's ground as height-field cells, against its triangles one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionCollider.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/collision/CollisionMeshTest.h"

namespace {

using TriangleInfo = sCollision::TriangleInfo;

using ShapeCastTest = kxtest::CollisionMeshTest;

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
    reset();
    regist(c.mesh);
    KxVector3 end = c.end;
    TriangleInfo out;
    EXPECT_EQ(mpSystem->castSphere(&end, c.start, {0, 0, 0, c.r}, &out), c.result) << c.what;
    EXPECT_NEAR(end.x, c.stop.x, 1e-4f) << c.what;
    EXPECT_NEAR(end.y, c.stop.y, 1e-4f) << c.what;
    EXPECT_NEAR(end.z, c.stop.z, 1e-4f) << c.what;
    if (c.result) {
      EXPECT_NEAR(out.mHitDir.y, 1.0f, 1e-5f) << c.what;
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
    reset();
    regist(c.mesh);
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
  const s32 h = regist(kFloor);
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
  EXPECT_NEAR(out.mHitPos.y, 4, 1e-4f);
}

// A zero-normal triangle from a file is marked degenerate at load and never
// reaches the pair test, which would take its zero normal as a plane.
TEST_F(ShapeCastTest, TriangleMarkedDegenerateIsSkipped) {
  regist(kFloor);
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

// A quad is one plane to a single sphere cast; the triangle under the contact
// is the one named. A quad whose triangle was marked degenerate at load goes
// triangle by triangle, the marked one skipped.
TEST_F(ShapeCastTest, QuadIsOnePlaneToTheSphere) {
  regist(kFloor);
  rCollision* mesh = mMeshes.back();
  ASSERT_EQ(mesh->getPolygonNum(), 1u);
  ASSERT_NE(mesh->getPolygons()[0].triangle[1], SbcPolygon::kNoTriangle);
  // Whether (x, z) lies over the triangle the output names.
  auto under = [](const TriangleInfo& out, f32 x, f32 z) {
    KxVector3 v[3];
    for (u32 i = 0; i < 3; ++i) {
      const f32* p = out.mpVertices[out.mpFace->vertex[i]].pos;
      v[i] = {p[0], 0, p[2]};
    }
    const KxVector3 q{x, 0, z};
    f32 sign = 0;
    for (u32 i = 0; i < 3; ++i) {
      const f32 s = (v[(i + 1) % 3] - v[i]).cross(q - v[i]).y;
      if (s * sign < 0) return false;
      if (s != 0) sign = s;
    }
    return true;
  };
  for (const KxVector3 at : {KxVector3{2, 0, 7}, KxVector3{7, 0, 2}, KxVector3{8, 0, 9}, KxVector3{1, 0, 1}}) {
    for (const bool resting : {false, true}) {
      SCOPED_TRACE(testing::Message() << at.x << " " << at.z << (resting ? " resting" : " falling"));
      const KxVector3 start{at.x, resting ? 0.4f : 3.0f, at.z};
      KxVector3 end{at.x, resting ? 0.4f : -3.0f, at.z};
      TriangleInfo out;
      ASSERT_EQ(mpSystem->castSphere(&end, start, {0, 0, 0, 0.5f}, &out), 1u);
      EXPECT_NEAR(end.y, resting ? 0.601f : 0.6f, 1e-4f);
      ASSERT_NE(out.mpFace, nullptr);
      EXPECT_TRUE(under(out, at.x, at.z));
      EXPECT_EQ(out.mTriangleIndex, 0u);
    }
  }
  auto* tris = const_cast<SbcTriangle*>(mesh->getTriangles());
  const u32 marked = mesh->getPolygons()[0].triangle[1];
  tris[marked].degenerate = 1;
  u32 stopped = 0;
  for (const KxVector3 at : {KxVector3{2, 0, 7}, KxVector3{7, 0, 2}}) {
    KxVector3 end{at.x, -3, at.z};
    TriangleInfo out;
    if (mpSystem->castSphere(&end, {at.x, 3, at.z}, {0, 0, 0, 0.5f}, &out)) {
      ++stopped;
      EXPECT_EQ(out.mFaceIndex, mesh->getPolygons()[0].triangle[0]);
    }
  }
  // One point lies over each triangle, far enough from the diagonal.
  EXPECT_EQ(stopped, 1u);
}

TEST(ShapeCastThinTriangle, Cases) {
  const f32 nan = std::nanf("");
  struct Case {
    const char* what;
    KxVector3 v[3];
    bool thin;
  } cases[] = {
      {"a sound triangle", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, false},
      {"a zero edge", {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}}, true},
      {"an edge below the bound", {{0, 0, 0}, {0.0002f, 0, 0}, {0, 0, 1}}, true},
      {"corners on one line", {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, true},
      {"a sliver below the area bound", {{0, 0, 0}, {1, 0, 0}, {0.5f, 0.005f, 0}}, true},
      {"a corner that is not a number", {{0, 0, 0}, {1, 0, 0}, {nan, 0, 1}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(sCollision::isThinTriangle(c.v), c.thin) << c.what;
}

// The node test on its own: the shape moves in the slot's scratch primitive
// against one geometry; the walk's node route hands nodes over.
TEST_F(ShapeCastTest, NodeGeometryContacts) {
  KxGeomAABB block, high;
  block.mAABB = {{-1, -1, -1}, {1, 0, 1}};
  high.mAABB = {{-1, 1, -1}, {1, 1.5f, 1}};
  sCollision::Node node;
  struct Case {
    const char* what;
    KxVector3 start, end;
    const KxGeometry* first;
    const KxGeometry* second;
    u32 kept;  // which of the two tests kept a contact, as bits
    KxVector3 stop;
  } cases[] = {
      {"falling onto the block stops 0.1 off it", {0, 3, 0}, {0, -3, 0}, &block, nullptr, 1, {0, 0.6f, 0}},
      {"the nearer of two blocks replaces the farther", {0, 3, 0}, {0, -3, 0}, &block, &high, 3, {0, 2.1f, 0}},
      {"the farther never replaces the nearer", {0, 3, 0}, {0, -3, 0}, &high, &block, 1, {0, 2.1f, 0}},
      {"at rest in the block: the static contact at time 0", {0, 0.3f, 0}, {0, 0.3f, 0}, &block, nullptr, 1,
       {0, 0.6f, 0}},
      {"moving away from both", {0, 3, 0}, {0, 6, 0}, &block, nullptr, 0, {0, 6, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KxGeomSphere shape;
    shape.mSphere = {0, 0, 0, 0.5f};
    sCollision::ScrCollisionInfoCastConvex r;
    ASSERT_TRUE(r.begin(c.start, c.end, shape, nullptr, sCollision::Param::getDefault()));
    sCollision::TraverseParam walk;
    walk.mpInfo = &r;
    sCollision::SbcInfo candidate;
    candidate.mpNode = &node;
    walk.mpCandidate = &candidate;
    u32 kept = mpSystem->testCastNodeGeometry(&walk, c.first, 0);
    if (c.second) kept |= mpSystem->testCastNodeGeometry(&walk, c.second, 1) << 1;
    EXPECT_EQ(kept, c.kept);
    KxVector3 end = c.end;
    const u32 result = mpSystem->endCast(&end, &r);
    EXPECT_EQ(result, c.kept ? 0x21u : 0u);
    EXPECT_NEAR((end - c.stop).length(), 0, 1e-3f) << end.x << " " << end.y << " " << end.z;
    if (c.kept) {
      EXPECT_EQ(r.mHit.mpNode, &node);
      EXPECT_EQ(r.mNodeHit, 1);
    }
  }
}

// The bundle's ground (centimetres): cells 100 wide from (-300, -200), flat
// at 0 for x below -100, a ramp of slope 0.5 from x = -100 to 100, a bent
// mound beyond.
class GroundCastTest : public ShapeCastTest {
 protected:
  void SetUp() override {
    ShapeCastTest::SetUp();
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    mpManager = new sResource();
    mpGround = static_cast<rCollisionHeightField*>(
        mpManager->requestResource(&rCollisionHeightField::DTI, "collision\\sample\\ground", sResource::REQUEST_NOW));
    ASSERT_NE(mpGround, nullptr) << "no collision\\sample\\ground in " KX_BUNDLE_FOLDER;
    ASSERT_TRUE(mpGround->isLoaded());
    ASSERT_EQ(mpSystem->addHeightField(mpGround, 0xFFFFFFFF, 1), 0);
  }
  void TearDown() override {
    ShapeCastTest::TearDown();
    if (mpGround) mpManager->releaseResource(mpGround);
    delete mpManager;
    nativeSetResourceRoot(nullptr);
  }
  // The first time over every cell triangle by the mesh triangles' own pair
  // tests, every edge on; the cell of that time, or -1 when none is met, and
  // every triangle's time by cell.
  f32 bruteForce(const KxVector3& start, const KxVector3& end, const KxGeometry& shape, s32* cell,
                 std::vector<std::vector<f32>>* perCell) const {
    const KxVector3 m = end - start;
    const f32 length = std::sqrt(m.dot(m));
    f32 best = 3.4028235e38f;
    *cell = -1;
    perCell->assign(mpGround->getCellNum(), {});
    for (u32 i = 0; i < mpGround->getCellNum(); ++i) {
      const SbchCell& c = mpGround->getCells()[i];
      rCollisionHeightField::CellGeometry g;
      if (!mpGround->getCellGeometry(i, &g)) continue;
      for (u32 t = 0; t < 2; ++t) {
        if (!(t ? c.present1 : c.present0)) continue;
        const rCollisionHeightField::Triangle& v = g.triangle[t];
        const KxTriangle tri{v.v[0], v.v[1], v.v[2]};
        const KxVector3 n = t ? c.normal1 : c.normal0;
        KxGeomContact contact;
        bool hit;
        if (shape.getType() == KX_GEOM_SPHERE) {
          const KxSphere& s = static_cast<const KxGeomSphere&>(shape).mSphere;
          u8 edge = 0;
          hit = sCollision::sweepSphereTriangle({start.x + s.x, start.y + s.y, start.z + s.z, s.r}, m, tri, n, &edge,
                                                &contact);
        } else {
          const KxCapsule& k = static_cast<const KxGeomCapsule&>(shape).mCapsule;
          f32 fraction = 0;
          u8 face = 0;
          hit = sCollision::sweepCapsuleTriangle({start + k.p0, start + k.p1, k.r}, tri, n, m, &fraction, &contact,
                                                 &face, 3.4028235e38f);
        }
        if (!hit || n.dot(m) > 0) continue;
        const f32 time = contact.mTravel / length;
        (*perCell)[i].push_back(time);
        if (time < best) {
          best = time;
          *cell = s32(i);
        }
      }
    }
    return best;
  }
  sResource* mpManager = nullptr;
  rCollisionHeightField* mpGround = nullptr;
};

TEST_F(GroundCastTest, CellCases) {
  const KxCapsule upright{{0, 20, 0}, {0, 60, 0}, 20};
  // The ramp's up side.
  const KxVector3 up = KxVector3{-0.5f, 1, 0} * (1.0f / std::sqrt(1.25f));
  const KxVector3 inRamp = KxVector3{50, 75, 30} + up * 19;
  struct Case {
    const char* what;
    bool capsule;
    KxVector3 start, end;
    u32 result;
    KxVector3 stop;
  } cases[] = {
      {"a sphere falling on a flat cell stops 0.1 off it", false, {-250, 100, -150}, {-250, -100, -150}, 1,
       {-250, 20.1f, -150}},
      {"a sphere sunk in a flat cell is kept at time 0", false, {-250, 15, -150}, {-250, 15, -150}, 1,
       {-250, 20.1f, -150}},
      {"a sphere sunk in the ramp takes the static test", false, inRamp, inRamp, 1, inRamp + up * 1.1f},
      {"a sphere falling on the ramp stops along its normal", false, {50, 300, 0}, {50, -100, 0}, 1,
       KxVector3{50, 75 + 20 / up.y, 0} + up * 0.1f},
      {"a sweep above the ground keeps its end", false, {-250, 100, -150}, {250, 200, 150}, 0, {250, 200, 150}},
      {"a capsule falling on a flat cell stops 0.1 off it", true, {-250, 100, -150}, {-250, -100, -150}, 1,
       {-250, 0.1f, -150}},
      {"a capsule sunk in a flat cell is kept at time 0", true, {-250, -1, -150}, {-250, -1, -150}, 1,
       {-250, 0.1f, -150}},
  };
  for (const Case& c : cases) {
    KxVector3 end = c.end;
    TriangleInfo out;
    KxGeomSphere sphere;
    sphere.mSphere = {0, 0, 0, 20};
    KxGeomCapsule capsule;
    capsule.mCapsule = upright;
    const KxGeometry& shape = c.capsule ? static_cast<const KxGeometry&>(capsule) : sphere;
    EXPECT_EQ(mpSystem->castShape(&end, c.start, &shape, &out), c.result) << c.what;
    EXPECT_NEAR(end.x, c.stop.x, 1e-3f) << c.what;
    EXPECT_NEAR(end.y, c.stop.y, 1e-3f) << c.what;
    EXPECT_NEAR(end.z, c.stop.z, 1e-3f) << c.what;
    if (c.result) {
      EXPECT_EQ(out.mHeightFieldIndex, 0) << c.what;
      EXPECT_TRUE(std::isfinite(out.mHitRate)) << c.what;
    }
  }
}

// Meshes are walked before height fields: a cell met at the kept time takes
// its place.
TEST_F(GroundCastTest, CellAtTheKeptTimeReplacesTheMesh) {
  regist("attr 1\npart 3 0\nquad -300 0 -200  -300 0 200  -100 0 200  -100 0 -200\n");
  KxVector3 end{-250, -100, -150};
  TriangleInfo out;
  EXPECT_EQ(mpSystem->castSphere(&end, {-250, 100, -150}, {0, 0, 0, 20}, &out), 1u);
  EXPECT_NEAR(end.y, 20.1f, 1e-3f);
  EXPECT_EQ(out.mHeightFieldIndex, 0);
  EXPECT_EQ(out.mSbcIndex, -1);
}

// Random sweeps over the ground from above it: the walk (cells as
// rectangles, the mound's cells triangle by triangle) hits when the
// triangles taken one by one do, at a time one of its cell's triangles
// gives, never before the first and at most the keep margin after it (a
// floor met a little later wins over a slope).
TEST_F(GroundCastTest, RandomCastsMatchTheTrianglesOneByOne) {
  std::mt19937 rng(210);
  std::uniform_real_distribution<f32> x(-350, 350), z(-250, 250), high(200, 300), low(-50, 120);
  KxGeomSphere sphere;
  sphere.mSphere = {0, 0, 0, 20};
  KxGeomCapsule capsule;
  capsule.mCapsule = {{0, 20, 0}, {0, 60, 0}, 20};
  u32 hits = 0;
  for (u32 i = 0; i < 400; ++i) {
    const KxGeometry& shape = i % 2 ? static_cast<const KxGeometry&>(capsule) : sphere;
    const KxVector3 start{x(rng), high(rng), z(rng)}, target{x(rng), low(rng), z(rng)};
    s32 cell = -1;
    std::vector<std::vector<f32>> perCell;
    const f32 expected = bruteForce(start, target, shape, &cell, &perCell);
    KxVector3 end = target;
    TriangleInfo out;
    const u32 result = mpSystem->castShape(&end, start, &shape, &out);
    ASSERT_EQ(result != 0, cell >= 0) << i << " from " << start.x << " " << start.y << " " << start.z << " to "
                                      << target.x << " " << target.y << " " << target.z << " cell " << cell;
    if (!result) continue;
    ++hits;
    EXPECT_GE(out.mHitRate, expected - 1e-4f) << i;
    EXPECT_LE(out.mHitRate, expected + 0.01f) << i;
    ASSERT_EQ(out.mHeightFieldIndex, 0) << i;
    ASSERT_LT(out.mCellRecord, perCell.size()) << i;
    const std::vector<f32>& times = perCell[out.mCellRecord];
    EXPECT_TRUE(std::any_of(times.begin(), times.end(), [&](f32 t) { return std::fabs(t - out.mHitRate) < 1e-4f; }))
        << i << " cell " << out.mCellRecord << " for " << cell;
    const KxVector3 stop = start + (target - start) * out.mHitRate + out.mHitDir * 0.1f;
    EXPECT_NEAR((end - stop).length(), 0, 1e-2f) << i;
  }
  EXPECT_GT(hits, 100u);
}

}  // namespace
