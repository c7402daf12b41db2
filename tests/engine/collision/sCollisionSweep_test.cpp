// Sphere and capsule sweeps: landing, the early-contact stop, sliding along
// a wall and the stall rule, the class modes, the slope attribute, start
// overlaps, the return to start, the probe's table switch, candidate lists,
// and the pass cap, the glide's vertical normal and the motion limit's
// far-off hit point.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionCollider.h"
#include "engine/collision/sCollisionSweep.h"
#include "tests/engine/collision/CollisionMeshTest.h"
#include "engine/core/KxStream.h"
#include "engine/geometry/KxGeometry.h"
#include "tools/builders/SbcBuilder.h"
#include "tools/builders/SbchBuilder.h"

namespace {

using kxtest::SbcBuilder;
using Param = sCollision::Param;

using SweepTest = kxtest::CollisionMeshTest;

// A floor at y = 0 over [0, 10]^2.
const char* kFloor = "attr 1\npart 3 0\nquad 0 0 0  0 0 10  10 0 10  10 0 0\n";
// The floor and a wall at x = 8 facing -x.
const char* kFloorAndWall =
    "attr 1\npart 3 0\nquad 0 0 0  0 0 10  10 0 10  10 0 0\nquad 8 0 0  8 0 10  8 10 10  8 10 0\n";
// A 70-degree slope through the origin, its normal (sin 70, cos 70, 0).
const char* kSlope = "attr 1\npart 3 0\nquad 0 0 0  -3 8.2424 0  -3 8.2424 10  0 0 10\n";
// The floor with the slope attribute bit.
const char* kSlopeAttrFloor = "attr 2147483649\npart 3 0\nquad 0 0 0  0 0 10  10 0 10  10 0 0\n";
// A ceiling at y = 3 facing down.
const char* kCeiling = "attr 1\npart 3 0\nquad 0 3 0  10 3 0  10 3 10  0 3 10\n";
// Two walls facing each other 1.02 apart, a floor-less trench for a sphere of 0.5.
const char* kTrench =
    "attr 1\npart 3 0\nquad 4.49 0 0  4.49 10 0  4.49 10 10  4.49 0 10\n"
    "quad 5.51 0 0  5.51 0 10  5.51 10 10  5.51 10 0\n"
    "quad 0 0 0  0 0 10  10 0 10  10 0 0\n";

const KxSphere kBall{0, 0, 0, 0.5f};

TEST_F(SweepTest, SphereCases) {
  struct Case {
    const char* what;
    const char* mesh;
    KxVector3 start, end;
    u32 type;
    u32 result;
    KxVector3 stop;
  } cases[] = {
      {"nothing touched keeps the end", kFloor, {5, 3, 5}, {6, 3, 5}, 0, 0, {6, 3, 5}},
      {"landing keeps 0.01 + margin off the floor", kFloor, {5, 3, 5}, {5, -3, 5}, 0, 1, {5, 0.61f, 5}},
      {"a contact within 6.25 % keeps the pass's start", kFloor, {5, 0.55f, 5}, {5, -3, 5}, 0, 1, {5, 0.55f, 5}},
      {"sliding along a wall", kFloorAndWall, {5, 1, 5}, {9, 1, 7}, 0, 4, {7.391f, 1, 7}},
      {"the stall rule clears x and z", kFloorAndWall, {7.45f, 1, 5}, {8.45f, 1, 5.2f}, 0, 4, {7.3902f, 1, 5.008f}},
      {"no stall stop with the face-normal bit", kFloorAndWall, {7.45f, 1, 5}, {8.45f, 1, 5.2f}, 0x40000000, 4,
       {7.3902f, 1, 5.2f}},
      {"a short move against its motion returns to the start", kFloorAndWall, {7.4f, 1, 5}, {7.7f, 1, 5},
       0x20000000, 4, {7.4f, 1, 5}},
      {"without the return option it stays off the wall", kFloorAndWall, {7.4f, 1, 5}, {7.7f, 1, 5}, 0, 4,
       {7.39f, 1, 5}},
      {"the slope attribute forces 0x102", kSlopeAttrFloor, {5, 3, 5}, {5, -3, 5}, 0, 0x102, {5, 0.61f, 5}},
  };
  for (const Case& c : cases) {
    reset();
    regist(c.mesh);
    Param p;
    p.mSurfaceMode = c.type;
    KxVector3 end = c.end;
    EXPECT_EQ(mpSystem->sweepSphere(&end, c.start, kBall, p), c.result) << c.what;
    EXPECT_NEAR(end.x, c.stop.x, 2e-3f) << c.what;
    EXPECT_NEAR(end.y, c.stop.y, 2e-3f) << c.what;
    EXPECT_NEAR(end.z, c.stop.z, 2e-3f) << c.what;
  }
}

// Modes 1-4 (and 0, 5) on the 70-degree slope and the flat floor.
TEST_F(SweepTest, ClassModes) {
  const u32 slope[6] = {2, 1, 2, 4, 16, 4}, floor[6] = {1, 1, 2, 4, 16, 1};
  for (u32 mode = 0; mode < 6; ++mode) {
    for (const bool onSlope : {true, false}) {
      reset();
      regist(onSlope ? kSlope : kFloor);
      Param p;
      p.mSurfaceMode = mode;
      const KxVector3 start = onSlope ? KxVector3{-1.5f, 10, 5} : KxVector3{5, 3, 5};
      KxVector3 end = start + KxVector3{0, -6, 0};
      EXPECT_EQ(mpSystem->sweepSphere(&end, start, kBall, p), onSlope ? slope[mode] : floor[mode])
          << "mode " << mode << (onSlope ? " slope" : " floor");
    }
  }
}

TEST_F(SweepTest, StartOverlaps) {
  regist(kFloor);
  // Pushed by |d| + 0.001 + margin + 0.1 along the normal on the first pass.
  {
    KxVector3 end{5, 0.3f, 5};
    EXPECT_EQ(mpSystem->sweepSphere(&end, {5, 0.3f, 5}, kBall, Param()), 1u);
    EXPECT_NEAR(end.y, 0.3f + 0.2f + 0.001f + 0.1f + 0.1f, 1e-4f);
  }
  // Deeper than 0.5 with its way back blocked: it stays pushed out and its
  // motion is dropped.
  {
    Param p;
    p.mMaxRetry = 0;
    KxVector3 end{6, 0.3f, 5};
    EXPECT_EQ(mpSystem->sweepSphere(&end, {5, 0.3f, 5}, {0, 0, 0, 1.0f}, p), 1u);
    EXPECT_NEAR(end.x, 5, 1e-4f);
    EXPECT_NEAR(end.y, 0.3f + 0.7f + 0.001f + 0.1f + 0.1f, 1e-4f);
  }
}

// The probe table: the ball falls on the floor at x = 5 with each probe kind.
// A probe's hit kinds come back at bits 20 and 24; a probe that meets nothing
// leaves the table with 0x400. The caller's parameter is only read.
TEST_F(SweepTest, ProbeKinds) {
  constexpr u32 kFloorCodes = 1u | 1u << 20 | 1u << 24;
  struct Case {
    const char* what;
    const char* mesh;
    u32 kind;
    KxVector3 p0, p1;  // the segment, or the sphere's centre and its motion
    f32 radius;
    u32 result;
  } cases[] = {
      {"no probe: one table, no codes", kFloor, Param::PROBE_NONE, {}, {}, 0, 1},
      {"a segment down through the floor", kFloor, Param::PROBE_SEGMENT, {5, 3, 5}, {5, -1, 5}, 0, kFloorCodes},
      {"a segment that ends above the floor", kFloor, Param::PROBE_SEGMENT, {5, 3, 5}, {5, 2, 5}, 0, 0x401},
      {"a segment up through the floor from behind", kFloor, Param::PROBE_SEGMENT, {5, -1, 5}, {5, 3, 5}, 0,
       0x401},
      // The wall lies in the probe's box only: the first pass's box holds it.
      {"a segment into the wall beside the fall", kFloorAndWall, Param::PROBE_SEGMENT, {5, 3, 5}, {9.5f, 3, 5}, 0,
       1u | 4u << 20 | 4u << 24},
      {"a sphere swept down onto the floor", kFloor, Param::PROBE_SPHERE, {5, 3, 5}, {0, -4, 0}, 0.2f, kFloorCodes},
      {"a sphere swept away from the floor", kFloor, Param::PROBE_SPHERE, {5, 3, 5}, {0, 1, 0}, 0.2f, 0x401},
      // No mesh: a height field's one flat cell is the floor.
      {"a segment down through a cell", nullptr, Param::PROBE_SEGMENT, {5, 3, 5}, {5, -1, 5}, 0, kFloorCodes},
      {"a sphere swept down onto a cell", nullptr, Param::PROBE_SPHERE, {5, 3, 5}, {0, -4, 0}, 0.2f, kFloorCodes},
  };
  kxtest::SbchBuilder cell;
  cell.cellNumX = cell.cellNumZ = 1;
  cell.cellSizeX = cell.cellSizeZ = 10;
  cell.heights = {0, 0, 0, 0};
  cell.attributes = {1};
  cell.diagonal = {0};
  cell.cellAttr = {{0, 0}};
  std::vector<u8> bytes = cell.build();
  rCollisionHeightField ground;
  KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(ground.load(&stream));
  for (const Case& c : cases) {
    reset();
    if (c.mesh) regist(c.mesh);
    else ASSERT_EQ(mpSystem->addHeightField(&ground, 0xFFFFFFFF, 1), 0);
    Param p;
    p.mSurfaceMode = 0x80000000;
    p.mShapeKind = c.kind;
    if (c.kind == Param::PROBE_SEGMENT) p.mSegment = {c.p0, c.p1};
    if (c.kind == Param::PROBE_SPHERE) {
      p.mSphere = {c.p0.x, c.p0.y, c.p0.z, c.radius};
      p.mSweep = c.p1;
    }
    const u32 type = p.mSurfaceMode, retries = p.mMaxRetry;
    KxVector3 end{5, -3, 5};
    EXPECT_EQ(mpSystem->sweepSphere(&end, {5, 3, 5}, kBall, p), c.result) << c.what;
    EXPECT_EQ(p.mSurfaceMode, type) << c.what;
    EXPECT_EQ(p.mMaxRetry, retries) << c.what;
    EXPECT_NEAR(end.y, 0.61f, 1e-3f) << c.what;
  }
  reset();
}

// The probe table's node step: the shape's own test keeps its contact, the
// probe records the geometry item it meets, and the kept hit record is the
// shape's again afterwards.
TEST_F(SweepTest, ProbeOnANodeGeometry) {
  KxGeomAABB block;
  block.mAABB = {{-1, -1, -1}, {1, 0, 1}};
  sCollision::Node node;
  struct Case {
    const char* what;
    KxVector3 end;     // the ball's, from (0, 3, 0)
    KxVector3 probe;   // the segment's end, from (0, 3, 0)
    u32 kept;
    s32 kind;
  } cases[] = {
      {"ball and probe both meet the block", {0, -3, 0}, {0, -3, 0}, 1, 1},
      {"the ball moves away, the probe meets it", {0, 6, 0}, {0, -3, 0}, 0, 1},
      {"the probe ends above it", {0, -3, 0}, {0, 2, 0}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Param p;
    p.mShapeKind = Param::PROBE_SEGMENT;
    p.mSegment = {{0, 3, 0}, c.probe};
    KxGeomSphere shape;
    shape.mSphere = kBall;
    sCollision::ScrCollisionInfoAdjustPosition r;
    ASSERT_TRUE(r.begin({0, 3, 0}, c.end, shape, nullptr, p));
    sCollision::TraverseParam walk;
    walk.mpInfo = &r;
    sCollision::SbcInfo candidate;
    candidate.mpNode = &node;
    walk.mpCandidate = &candidate;
    const sCollision::BeginFn beginWorld = sCollision::getProbeCallback(KX_GEOM_SPHERE)->beginWorld;
    ASSERT_NE(beginWorld, nullptr);
    // Through a local: GCC's alignment check misreads a member pointer call on a member.
    sCollision* system = mpSystem;
    (system->*beginWorld)(nullptr, &candidate, &r);
    EXPECT_EQ(mpSystem->testProbeNodeGeometry(&walk, &block, 0), c.kept);
    EXPECT_EQ(r.mProbeKind, c.kind);
    EXPECT_EQ(r.mHit.mpNode, c.kept ? &node : nullptr);
  }
}

TEST_F(SweepTest, CandidateListsSweepLikeTheWorld) {
  regist(kFloorAndWall);
  const KxVector3 start{5, 1, 5}, target{9, 0.2f, 7};
  Param p;
  KxVector3 whole = target;
  const u32 expected = mpSystem->sweepSphere(&whole, start, kBall, p);
  ASSERT_NE(expected, 0u);

  sCollision::HitList overflowed;
  overflowed.mOverflow = 1;
  KxVector3 end = target;
  EXPECT_EQ(mpSystem->sweepSphereList(&end, start, kBall, p, &overflowed), expected);
  EXPECT_EQ(end.x, whole.x);
  EXPECT_EQ(end.y, whole.y);
  EXPECT_EQ(end.z, whole.z);

  sCollision::HitList gathered;
  KxGeomAABB box;
  box.mAABB = {KxVector3{0, -1, 0}, KxVector3{10, 3, 10}};
  mpSystem->collectCandidates(&box, &gathered, p);
  end = target;
  EXPECT_EQ(mpSystem->sweepSphereList(&end, start, kBall, p, &gathered), expected);
  EXPECT_NEAR(end.x, whole.x, 1e-5f);
  EXPECT_NEAR(end.y, whole.y, 1e-5f);
  EXPECT_NEAR(end.z, whole.z, 1e-5f);
}

TEST_F(SweepTest, CapsuleLandsAndShapeDispatches) {
  regist(kFloor);
  KxGeomCapsule capsule;
  capsule.mCapsule = {{0, 0.5f, 0}, {0, 1.5f, 0}, 0.5f};
  KxVector3 end{5, -3, 5};
  EXPECT_EQ(mpSystem->sweepShape(&end, {5, 3, 5}, &capsule, Param()), 1u);
  EXPECT_NEAR(end.y, 0.11f, 1e-3f);
  KxGeomAABB box;
  end = {5, -3, 5};
  EXPECT_EQ(mpSystem->sweepShape(&end, {5, 3, 5}, &box, Param()), 0u);
  EXPECT_EQ(end.y, -3.0f);
}

// A capsule whose axis leans to the floor: the end nearer the floor meets it.
// Both the sweep and the single cast once took the distance along the axis
// for a fraction of it, so a leaning capsule fell through or ignored its
// start overlap.
TEST_F(SweepTest, LeaningCapsulesMeetTheFloorWithTheirLowerEnd) {
  regist(kFloor);
  const KxCapsule leaning{{0, 0, 0}, {0, -0.2f, 2}, 0.5f};
  struct Case {
    const char* what;
    f32 from, to;       // heights of the capsule's first end
    f32 sweep, cast;    // where each leaves it
  } cases[] = {
      {"falling onto the floor", 1.5f, -1.5f, 0.2f + 0.5f + 0.11f, 0.2f + 0.5f + 0.1f},
      {"its lower end starting in the floor", 0.5f, 0.5f, 0.2f + 0.5f + 0.11f, 0.2f + 0.5f + 0.1f},
  };
  for (const Case& c : cases) {
    KxVector3 end{5, c.to, 3};
    EXPECT_EQ(mpSystem->sweepCapsule(&end, {5, c.from, 3}, leaning, Param()), 1u) << c.what;
    EXPECT_GE(end.y, c.sweep - 2e-3f) << c.what;
    EXPECT_LE(end.y, c.sweep + 0.2f) << c.what;
    end = {5, c.to, 3};
    EXPECT_EQ(mpSystem->castCapsule(&end, {5, c.from, 3}, leaning, nullptr), 1u) << c.what;
    EXPECT_GE(end.y, c.cast - 2e-3f) << c.what;
    EXPECT_LE(end.y, c.cast + 0.2f) << c.what;
  }
}

// A budget of 0 is unlimited: the pass cap still ends a sphere wedged in a
// trench it does not fit.
TEST_F(SweepTest, UnlimitedBudgetEndsAtThePassCap) {
  regist(kTrench);
  Param p;
  p.mMaxIteration = 0;
  KxVector3 end{5.3f, -4, 5.1f};
  mpSystem->sweepSphere(&end, {5, 3, 5}, kBall, p);
  EXPECT_LE(mpSystem->getSweepPassCount(), sCollision::kSweepPassCap);
  EXPECT_TRUE(std::isfinite(end.x) && std::isfinite(end.y) && std::isfinite(end.z));
}

// A ceiling handled as a wall glides along a vertical normal: no way down
// along it, so the motion stays as the slide left it.
TEST_F(SweepTest, GlideOnAVerticalNormalKeepsTheSlide) {
  regist(kCeiling);
  Param p;
  p.mSurfaceMode = 0x80000000;
  p.mOptions[Param::OPTION_PROBE_STEP] = 1;
  p.mGlideCos = 2;
  KxVector3 end{6, 3, 5};
  EXPECT_EQ(mpSystem->sweepSphere(&end, {5, 2, 5}, kBall, p), 8u);
  EXPECT_NEAR(end.x, 6, 2e-3f);
  EXPECT_NEAR(end.y, 2.393f, 2e-3f);
  EXPECT_NEAR(end.z, 5, 1e-4f);
}

// Falling onto a slope with the falling bit: the hit point ends farther off
// than the radius, and the motion limit must not turn the sphere back into
// the skin the margin keeps.
TEST_F(SweepTest, MotionLimitNeverPointsIntoTheSurface) {
  regist(kSlope);
  Param p;
  p.mSurfaceMode = 0x10000000;
  p.mOptions[Param::OPTION_GROUND_RECAST] = 0;
  const KxVector3 start{-1.5f, 10, 5};
  KxVector3 end{-1.5f, 4, 5};
  EXPECT_NE(mpSystem->sweepSphere(&end, start, kBall, p), 0u);
  const f32 s = std::sin(70.0f * 3.14159265f / 180.0f), c = std::cos(70.0f * 3.14159265f / 180.0f);
  EXPECT_GE(end.x * s + end.y * c, 0.5f + p.mSkinWidth);
}

}  // namespace

namespace {

struct SweepRun {
  KxVector3 end;
  u32 result;
};

// Random sphere and capsule sweeps through a random scene, fixed seed.
std::vector<SweepRun> randomSweeps(sCollision* system, u32 seed, u32 count, const sCollision::HitList* list) {
  std::mt19937 gen(seed);
  auto uni = [&](f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(gen); };
  std::vector<SweepRun> runs;
  for (u32 i = 0; i < count; ++i) {
    const KxVector3 start{uni(-20, 20), uni(-20, 20), uni(-20, 20)};
    KxVector3 end = start + KxVector3{uni(-15, 15), uni(-15, 15), uni(-15, 15)};
    const f32 r = uni(0.2f, 2.0f);
    Param p;
    p.mSurfaceMode = gen() % 6;
    u32 result;
    if (i % 2) {
      const KxCapsule capsule{{0, 0, 0}, {uni(-2, 2), uni(0, 3), uni(-2, 2)}, r};
      result = list ? system->sweepCapsuleList(&end, start, capsule, p, list)
                    : system->sweepCapsule(&end, start, capsule, p);
    } else {
      result = list ? system->sweepSphereList(&end, start, {0, 0, 0, r}, p, list)
                    : system->sweepSphere(&end, start, {0, 0, 0, r}, p);
    }
    runs.push_back({end, result});
  }
  return runs;
}

}  // namespace

// The tree walk against a walk of every candidate of the scene in list order.
TEST_F(SweepTest, RandomSweepsEqualTheWalkOfEveryCandidate) {
  for (const u32 seed : {3u, 11u, 2027u}) {
    reset();
    const std::vector<u8> bytes = SbcBuilder::randomScene(seed, 400, 6, 25).build();
    auto* mesh = new rCollision;
    KxMemoryStream stream(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    ASSERT_TRUE(mesh->load(&stream));
    mMeshes.push_back(mesh);
    ASSERT_GE(mpSystem->registSbc(mesh, 0xFFFFFFFF, 1, true), 0);
    sCollision::HitList every;
    KxGeomAABB box;
    box.mAABB = {KxVector3{-1000, -1000, -1000}, KxVector3{1000, 1000, 1000}};
    ASSERT_GT(mpSystem->collectCandidates(&box, &every, Param()), 0u);
    ASSERT_EQ(every.mOverflow, 0u);
    const std::vector<SweepRun> tree = randomSweeps(mpSystem, seed, 200, nullptr);
    const std::vector<SweepRun> all = randomSweeps(mpSystem, seed, 200, &every);
    u32 touched = 0;
    for (size_t i = 0; i < tree.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " sweep " << i);
      EXPECT_EQ(tree[i].result, all[i].result);
      EXPECT_NEAR(tree[i].end.x, all[i].end.x, 1e-4f);
      EXPECT_NEAR(tree[i].end.y, all[i].end.y, 1e-4f);
      EXPECT_NEAR(tree[i].end.z, all[i].end.z, 1e-4f);
      touched += tree[i].result != 0;
    }
    EXPECT_GT(touched, 20u);
  }
}

// Sweeps on several threads at once give what each gives alone.
TEST_F(SweepTest, ThreadedSweepsEqualTheSerialOnes) {
  const std::vector<u8> bytes = SbcBuilder::randomScene(5, 400, 6, 25).build();
  auto* mesh = new rCollision;
  KxMemoryStream stream(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(mesh->load(&stream));
  mMeshes.push_back(mesh);
  ASSERT_GE(mpSystem->registSbc(mesh, 0xFFFFFFFF, 1, true), 0);
  std::vector<std::vector<SweepRun>> alone, together(3);
  for (u32 t = 0; t < 3; ++t) alone.push_back(randomSweeps(mpSystem, 100 + t, 100, nullptr));
  std::vector<std::thread> threads;
  for (u32 t = 0; t < 3; ++t)
    threads.emplace_back([&, t] { together[t] = randomSweeps(mpSystem, 100 + t, 100, nullptr); });
  for (std::thread& th : threads) th.join();
  for (u32 t = 0; t < 3; ++t) {
    for (size_t i = 0; i < alone[t].size(); ++i) {
      EXPECT_EQ(alone[t][i].result, together[t][i].result);
      EXPECT_EQ(alone[t][i].end.x, together[t][i].end.x);
      EXPECT_EQ(alone[t][i].end.y, together[t][i].end.y);
      EXPECT_EQ(alone[t][i].end.z, together[t][i].end.z);
    }
  }
}

// A contact after 1 % of the motion keeps the pass's start on a plain mesh
// (within 6.25 %), but lands on a mesh with a transform at rest (0.1 %),
// there without the margin.
TEST_F(SweepTest, EarlyContactLimitOfAMeshAtRest) {
  for (const bool moved : {false, true}) {
    reset();
    const s32 h = regist(kFloor);
    if (moved) {
      KxMatrix m = KxMatrix::IDENTITY;
      m.m[3][1] = 1;
      ASSERT_EQ(mpSystem->applyMoveAll(h, &m, 1), 1u);
    }
    const f32 floor = moved ? 1.0f : 0.0f;
    KxVector3 end{5, floor + 0.55f - 5, 5};
    EXPECT_EQ(mpSystem->sweepSphere(&end, {5, floor + 0.55f, 5}, kBall, Param()), 1u);
    EXPECT_NEAR(end.y, moved ? floor + 0.51f : floor + 0.55f, 1e-4f) << (moved ? "at rest" : "plain");
  }
}
