// Segment casts: the facing and fraction rules of the triangle, quad and cell
// tests, the hit class, the broad-phase shape by length, the move back to
// world space (also under a scaled mesh), the list and hint forms, and random
// casts against a walk that hands every polygon and cell to the same tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/sCollision.h"
#include "engine/core/KxStream.h"
#include "engine/geometry/KxGeometry.h"
#include "tools/builders/SbcBuilder.h"
#include "tools/builders/SbchBuilder.h"
#include "tests/engine/collision/CollisionTestMatrix.h"

namespace {

using kxtest::turn;

using kxtest::SbcBuilder;
using kxtest::SbchBuilder;
using Param = sCollision::Param;
using SbcInfo = sCollision::SbcInfo;
using TriangleInfo = sCollision::TriangleInfo;
using HitRecord = sCollision::HitRecord;

// A system whose walk can be swapped for one that records the shape.
class ShapeSystem : public sCollision {
 public:
  // Keeps the type and bounds of the shape the cast hands to its walk, then runs the normal
  // traverseAll, so the cast still finds its hits and the test can afterwards read which
  // broad-phase shape was chosen.
  u32 recordShape(const KxGeometry* shape, TraverseParam* param) {
    mType = shape->getType();
    shape->getAABB(&mBox);
    return traverseAll(shape, param);
  }
  u32 mType = 0;
  KxAABB mBox{};
};

// The caller owns the returned reference and must release() it. A failed load releases the
// half-read object here and gives null, so callers test the pointer before use. The const_cast is
// there because the stream takes a plain pointer; it is opened READABLE.
template <class T>
T* load(const std::vector<u8>& bytes) {
  auto* r = new T;
  KxMemoryStream stream(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  if (!r->load(&stream)) {
    r->release();
    return nullptr;
  }
  return r;
}

// A source that does not parse marks the test as failed but does not stop it: EXPECT_TRUE lets the
// builder come back with whatever was read.
SbcBuilder fromSource(const std::string& text) {
  SbcBuilder b;
  std::string error;
  EXPECT_TRUE(b.readSource(text, &error)) << error;
  return b;
}

// One triangle of attribute `flags` through `at` with unit normal n.
SbcBuilder oneTriangle(const KxVector3& at, const KxVector3& n, u32 flags = 1, f32 size = 10) {
  // The helper axis must not run along n, or the cross product below shrinks towards zero and the
  // division by its length blows up. For n = (0, 1, 0) the test fails and the X axis is taken.
  KxVector3 u = std::fabs(n.y) < 0.9f ? KxVector3{0, 1, 0} : KxVector3{1, 0, 0};
  KxVector3 a{n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x};
  a = a * (1.0f / a.length());
  const KxVector3 b{n.y * a.z - n.z * a.y, n.z * a.x - n.x * a.z, n.x * a.y - n.y * a.x};
  SbcBuilder builder;
  // Attribute 0 is left blank and the triangle names index 1, so `flags` reach the hit only if the
  // index is followed. With n = (0, 1, 0), at = 0 and size 10 the corners come out as (10, 0, 10),
  // (10, 0, -10) and (-10, 0, 0).
  builder.attributes = {SbcBuilder::Attribute{}, SbcBuilder::Attribute{flags, {}}};
  SbcBuilder::Part part;
  part.userId = 7;
  // Counter-clockwise seen from the normal's side.
  SbcBuilder::Triangle t{{at - a * size - b * size, at + a * size - b * size, at + b * size}, 1};
  const KxVector3 e1 = t.v[1] - t.v[0], e2 = t.v[2] - t.v[0];
  const KxVector3 c{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
  if (c.dot(n) < 0) std::swap(t.v[1], t.v[2]);
  part.triangles.push_back(t);
  builder.parts.push_back(part);
  return builder;
}

// Uniform scale on the diagonal and the translation in the fourth row, so points multiply from the
// left as row vectors.
KxMatrix scaled(f32 s, const KxVector3& at) {
  KxMatrix m = KxMatrix::IDENTITY;
  m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
  m.m[3][0] = at.x;
  m.m[3][1] = at.y;
  m.m[3][2] = at.z;
  return m;
}

// Owns the system and one reference to each mesh and field loaded through it. The system is
// deleted before those references are dropped, so the resources stay loaded while it is torn down.
class SegmentTest : public ::testing::Test {
 protected:
  void SetUp() override { mpSystem = new ShapeSystem(); }
  void TearDown() override {
    delete mpSystem;
    for (rCollision* m : mMeshes) m->release();
    for (rCollisionHeightField* f : mFields) f->release();
  }
  // Gives back the handle, or -1 with the test marked as failed when the built bytes do not load.
  // The mesh is stored in mMeshes before it is registered, so TearDown releases it even if the
  // registration fails.
  s32 regist(const SbcBuilder& b) {
    rCollision* mesh = load<rCollision>(b.build());
    EXPECT_NE(mesh, nullptr);
    if (!mesh) return -1;
    mMeshes.push_back(mesh);
    return mpSystem->registSbc(mesh, 0xFFFFFFFF, 1, true);
  }
  s32 addField(const SbchBuilder& b) {
    rCollisionHeightField* field = load<rCollisionHeightField>(b.build());
    EXPECT_NE(field, nullptr);
    if (!field) return -1;
    mFields.push_back(field);
    return mpSystem->addHeightField(field, 0xFFFFFFFF, 1);
  }
  // With `both` false a face hit from behind does not count. A null `out` is allowed; the result
  // then carries the class alone.
  u32 cast(const KxVector3& p0, const KxVector3& p1, bool both, TriangleInfo* out = nullptr,
           const Param& param = Param::getDefault()) {
    return mpSystem->traceLineSegment(KxLineSegment{p0, p1}, both, out, param);
  }
  // A new system without meshes.
  void fresh() {
    // The vectors must be emptied after TearDown, or the fixture's own TearDown at the end would
    // release the same resources a second time. Handles taken before this call belong to the
    // deleted system.
    TearDown();
    mMeshes.clear();
    mFields.clear();
    SetUp();
  }
  ShapeSystem* mpSystem = nullptr;
  std::vector<rCollision*> mMeshes;
  std::vector<rCollisionHeightField*> mFields;
};

// A floor quad at y = 0 over [0, 10]^2, attribute flags 1.
const char* kFloor = "attr 1\npart 3 0\nquad 0 0 0  0 0 10  10 0 10  10 0 0\n";

// The quad's first three corners give the edges (0, 0, 10) and (10, 0, 10), whose cross product is
// (0, 100, 0), so the floor faces up. A cast from y = 5 to y = -5 meets it at 5 / 10 = 0.5; one
// from -1 to -5 would need t = -0.25 and must miss. The end t = 1 still counts.
TEST_F(SegmentTest, FacingAndTheFractionRange) {
  regist(fromSource(kFloor));
  struct Case {
    const char* what;
    KxVector3 p0, p1;
    bool both;
    u32 result;
    f32 fraction;
  } cases[] = {
      {"from above", {3, 5, 3}, {3, -5, 3}, false, 1, 0.5f},
      {"from above, the other triangle", {8, 5, 8}, {8, -5, 8}, false, 1, 0.5f},
      {"from behind, front faces only", {3, -5, 3}, {3, 5, 3}, false, 0, 0},
      {"from behind, both sides", {3, -5, 3}, {3, 5, 3}, true, 1, 0.5f},
      {"ending on the face (t = 1)", {3, 5, 3}, {3, 0, 3}, false, 1, 1.0f},
      {"the face before the start (t < 0)", {3, -1, 3}, {3, -5, 3}, true, 0, 0},
      {"stopping short", {3, 5, 3}, {3, 1, 3}, false, 0, 0},
      {"past the quad", {13, 5, 3}, {13, -5, 3}, true, 0, 0},
      {"in the plane", {-5, 0, 5}, {15, 0, 5}, true, 0, 0},
  };
  for (const Case& c : cases) {
    TriangleInfo hit;
    // No fraction in [0, 1] equals -7, so the value survives only if a miss writes nothing.
    hit.mHitRate = -7;
    EXPECT_EQ(cast(c.p0, c.p1, c.both, &hit), c.result) << c.what;
    if (!c.result) {
      EXPECT_EQ(hit.mHitRate, -7) << c.what << ": a miss leaves the record alone";
      continue;
    }
    EXPECT_FLOAT_EQ(hit.mHitRate, c.fraction) << c.what;
    const KxVector3 dir = (c.p1 - c.p0) * (1.0f / (c.p1 - c.p0).length());
    const KxVector3 n{hit.mPlane.nx, hit.mPlane.ny, hit.mPlane.nz};
    EXPECT_NEAR(n.y, 1, 1e-6f) << c.what << ": the stored normal, also from behind";
    // The plane is not flipped towards the start: a cast going up from below has direction (0, 1,
    // 0) and a dot product of 1 with the stored normal.
    EXPECT_EQ(n.dot(dir) > 0, c.p0.y < 0) << c.what;
    EXPECT_NEAR(hit.mHitPos.y, 0, 1e-5f) << c.what;
    // mHitDir is the unit cast direction reversed, so a cast straight down reports +1 in y.
    EXPECT_NEAR(hit.mHitDir.y, -dir.y, 1e-6f) << c.what;
    EXPECT_EQ(hit.mSbcIndex, 0) << c.what;
    // mPartIndex is a position in the mesh's part array, not the id from the source; the id 3 of
    // "part 3 0" is reached through it.
    EXPECT_EQ(mMeshes[0]->getParts()[hit.mPartIndex].userId, 3) << c.what;
  }
}

TEST_F(SegmentTest, AnInPlaneSegmentHitsAnEdgeOnlyWithEdgeHits) {
  regist(oneTriangle({0, 0, 0}, {0, 1, 0}));
  Param edge(0x7fffffff, 0x3fffffff);
  // This mode turns on edge hits; with the default parameters the same in-plane segment finds
  // nothing.
  edge.mCallbackMode = 1;
  EXPECT_EQ(cast({-30, 0, 0}, {30, 0, 0}, true), 0u);
  TriangleInfo hit;
  EXPECT_EQ(cast({-30, 0, 0}, {30, 0, 0}, true, &hit, edge), 1u);
  // The triangle spans x from -10 to 10 on the line z = 0. The segment from -30 to 30 enters it
  // after 20 / 60, about 0.33, and leaves after 40 / 60, about 0.67, so a fraction below 0.5 shows
  // that the nearer crossing won.
  EXPECT_GT(hit.mHitRate, 0);
  EXPECT_LT(hit.mHitRate, 0.5f) << "the first edge crossed";
  EXPECT_EQ(cast({-30, 0, 0}, {30, 0, 0}, false, &hit, edge), 1u) << "parallel is not a back face";
  EXPECT_EQ(cast({-30, 0.02f, -100}, {30, 0.02f, -100}, true, &hit, edge), 0u) << "out of reach";
}

TEST_F(SegmentTest, TheClassFollowsTheNormalAndTheAttribute) {
  struct Case {
    f32 ny;
    u32 flags;
    u32 result;
  } cases[] = {
      {0.6f, 1, 1}, {0.3f, 1, 2}, {0.1f, 1, 4}, {-0.1f, 1, 4}, {-0.5f, 1, 8},
      {1.0f, 0x80000001, 0x102}, {-0.5f, 0x80000001, 0x102},
  };
  for (const Case& c : cases) {
    fresh();
    const KxVector3 n{std::sqrt(1 - c.ny * c.ny), c.ny, 0};
    regist(oneTriangle({0, 0, 0}, n, c.flags));
    TriangleInfo hit;
    // Casting from n * 5 to n * -5 runs straight against the normal through the triangle's origin,
    // so it meets the front face whatever the slope, and `both` can stay false.
    EXPECT_EQ(cast(n * 5, n * -5, false, &hit), c.result) << c.ny << " " << c.flags;
    EXPECT_NEAR(hit.mPlane.ny, c.ny, 1e-5f);
  }
  fresh();
  // Flags 9 are 8 + 1. The floor mask 4 shares no bit with them and the wall mask 8 does, so a
  // level triangle is reported as class 4 with the extra bit 0x200. Below, the wall mask is
  // cleared and the floor mask 1 matches, giving class 1 with 0x80.
  mpSystem->mFloorAttrMask = 4;
  mpSystem->mWallAttrMask = 8;
  regist(oneTriangle({0, 0, 0}, {0, 1, 0}, 9));
  EXPECT_EQ(cast({0, 5, 0}, {0, -5, 0}, false), 0x204u) << "a wall forced by the attribute";
  mpSystem->mWallAttrMask = 0;
  mpSystem->mFloorAttrMask = 1;
  EXPECT_EQ(cast({0, 5, 0}, {0, -5, 0}, false), 0x81u);
}

// Both floors lie in the same place and give 0.5, so the comparison has to accept an equal
// fraction for the second record to replace the first. Running both orders rules out that the mesh
// handle decides.
TEST_F(SegmentTest, TwoHitsAtOneFractionReportTheLaterOne) {
  const s32 a = regist(fromSource(kFloor));
  const s32 b = regist(fromSource(kFloor));
  sCollision::HitList list;
  // The list needs its buffer before the records are copied through mpRecord below.
  ASSERT_TRUE(mpSystem->growHitList(&list, 0));
  auto recordOf = [&](s32 mesh) {
    HitRecord r{};
    r.mSbcIndex = mesh;
    r.mHeightFieldIndex = -1;
    // One index serves both records because the two meshes are built from the same source.
    r.mTriangleIndex = mMeshes[0]->getPolygons()[0].triangle[0];
    return r;
  };
  for (const auto& order : {std::pair{a, b}, std::pair{b, a}}) {
    const HitRecord first = recordOf(order.first), second = recordOf(order.second);
    // Records lie kHitRecordSize bytes apart, and mNum tells the walk how many of them are filled.
    std::memcpy(list.mpRecord, &first, sizeof first);
    std::memcpy(list.mpRecord + sCollision::kHitRecordSize, &second, sizeof second);
    list.mNum = 2;
    TriangleInfo hit;
    EXPECT_EQ(mpSystem->traceLineSegment(KxLineSegment{{3, 5, 3}, {3, -5, 3}}, &list, true, &hit, Param::getDefault()),
              1u);
    EXPECT_EQ(hit.mSbcIndex, order.second);
  }
}

TEST_F(SegmentTest, LongCastsWalkWithTheSegmentShortOnesWithTheirBox) {
  regist(fromSource(kFloor));
  sCollision::TraverseParam walk;
  walk.mpParam = &Param::getDefault();
  // Fills the walk's callbacks; castLineSegment is then called directly, with the recording walk
  // in place of the usual one.
  mpSystem->setSegmentCallbacks(&walk, Param::getDefault(), true);
  // Turning a pointer to a derived member function into one of the base is valid here because
  // mpSystem really is a ShapeSystem.
  const auto fn = static_cast<sCollision::WalkFn>(&ShapeSystem::recordShape);
  TriangleInfo hit;
  // This cast is 400000 units long and walks as a segment; the one of about 2000 below walks as a
  // box.
  EXPECT_EQ(mpSystem->castLineSegment(KxLineSegment{{3, 200000, 3}, {3, -200000, 3}}, true, &hit, &walk, fn), 1u);
  EXPECT_EQ(mpSystem->mType, u32(KX_GEOM_LINE_SEGMENT));
  EXPECT_FLOAT_EQ(hit.mHitRate, 0.5f);
  EXPECT_EQ(mpSystem->castLineSegment(KxLineSegment{{3, 1000, 4}, {5, -1000, 3}}, true, &hit, &walk, fn), 1u);
  EXPECT_EQ(mpSystem->mType, u32(KX_GEOM_AABB));
  // The box is the segment's bounds grown by 1 on each side: x from 3 to 5 becomes 2 to 6, the
  // lowest y of -1000 becomes -1001, and the highest z of 4 becomes 5.
  EXPECT_EQ(mpSystem->mBox.minpos.x, 2.0f);
  EXPECT_EQ(mpSystem->mBox.maxpos.x, 6.0f);
  EXPECT_EQ(mpSystem->mBox.minpos.y, -1001.0f);
  EXPECT_EQ(mpSystem->mBox.maxpos.z, 5.0f);
}

// The point lies exactly on the floor, yet a segment without a direction reports nothing and
// leaves the record as it was.
TEST_F(SegmentTest, AZeroLengthSegmentReturnsNoHit) {
  regist(fromSource(kFloor));
  TriangleInfo hit;
  hit.mHitRate = -7;
  EXPECT_EQ(cast({3, 0, 3}, {3, 0, 3}, true, &hit), 0u);
  EXPECT_EQ(hit.mHitRate, -7);
}

// In the scaled case world (12, 12) is local (4, 4), inside the quad, while the unscaled quad ends
// at 10, so the hit itself shows that the scale is applied. The plane obeys n.dot(p) + dist = 0:
// with the normal up and the floor at y = 4, dist is -4. A normal merely carried through the scale
// would not have length 1.
TEST_F(SegmentTest, MovedMeshesGiveWorldHitsWithUnitNormals) {
  struct Case {
    const char* what;
    KxMatrix matrix;
    KxVector3 p0, p1;
    f32 y;
  } cases[] = {
      {"turned and lifted", turn(0.5f, {0, 4, 0}), {2, 10, 2}, {2, -10, 2}, 4},
      {"scaled by 3 and lifted", scaled(3, {0, 4, 0}), {12, 10, 12}, {12, -10, 12}, 4},
  };
  for (const Case& c : cases) {
    fresh();
    const s32 h = regist(fromSource(kFloor));
    // A scaled mesh inverts its matrix in full.
    mpSystem->getSbc(h)->mMove.mUseFullInverse = 1;
    ASSERT_EQ(mpSystem->applyMoveAll(h, &c.matrix, 1), 1u);
    TriangleInfo hit;
    EXPECT_EQ(cast(c.p0, c.p1, true, &hit), 1u) << c.what;
    const KxVector3 n{hit.mPlane.nx, hit.mPlane.ny, hit.mPlane.nz};
    EXPECT_NEAR(n.length(), 1, 1e-6f) << c.what;
    EXPECT_NEAR(hit.mHitPos.y, c.y, 1e-4f) << c.what;
    EXPECT_NEAR(n.dot(hit.mHitPos) + hit.mPlane.dist, 0, 1e-4f) << c.what;
    EXPECT_NEAR(hit.mPlane.dist, -c.y, 1e-4f) << c.what;
  }
}

TEST_F(SegmentTest, PlanarCellsCountFrontFacesOnly) {
  SbchBuilder flat;
  // 25 heights are the corners of 4 by 4 cells.
  flat.heights.assign(25, 2.0f);
  SbchBuilder sloped;
  sloped.heights.resize(25);
  for (u32 k = 0; k < 5; ++k)
    for (u32 i = 0; i < 5; ++i) sloped.heights[k * 5 + i] = 0.5f * f32(i);
  for (const SbchBuilder* b : {&flat, &sloped}) {
    fresh();
    addField(*b);
    // The slope rises 0.5 for each corner along x, so at x = 1.5 the expected height is 0.75.
    const f32 y = b == &flat ? 2.0f : 0.5f * 1.5f;
    TriangleInfo hit;
    EXPECT_EQ(cast({1.5f, 10, 2.5f}, {1.5f, -10, 2.5f}, true, &hit), 1u);
    EXPECT_NEAR(hit.mHitPos.y, y, 1e-4f);
    EXPECT_EQ(hit.mHeightFieldIndex, 0);
    EXPECT_NEAR(hit.mPlane.nx * hit.mHitPos.x + hit.mPlane.ny * hit.mHitPos.y + hit.mPlane.nz * hit.mHitPos.z + hit.mPlane.dist,
                0, 1e-4f);
    // `both` is true here and the cast still misses, so planar cells do not honour it.
    EXPECT_EQ(cast({1.5f, -10, 2.5f}, {1.5f, 10, 2.5f}, true, &hit), 0u) << "from below";
  }
}

// The owner hears the cast's hit through its member function.
class HitListener : public KxObject {
 public:
  // The callback type is a KxObject member function, so a listener must derive from KxObject.
  // mData starts as `this`, which lets the test tell a null passed by the cast from a call that
  // never came.
  void onHit(SbcInfo* hit, void* data) {
    ++mCalls;
    mMesh = hit->mSbcIndex;
    mData = data;
  }
  u32 mCalls = 0;
  s32 mMesh = -1;
  void* mData = this;
};

TEST_F(SegmentTest, TheHitCallbackHearsTheHit) {
  regist(fromSource(kFloor));
  Param param(0x7fffffff, 0x3fffffff);
  HitListener heard;
  param.mpCallbackOwner = &heard;
  param.mHitCallback = static_cast<Param::HitCallback>(&HitListener::onHit);
  EXPECT_EQ(cast({3, 5, 3}, {3, -5, 3}, true, nullptr, param), 1u);
  EXPECT_EQ(heard.mCalls, 1u);
  EXPECT_EQ(heard.mMesh, 0);
  EXPECT_EQ(heard.mData, nullptr);
}

// The reserved move stays pending, so the first cast still meets the quad at x from 0 to 10. After
// update() it lies at 100 to 110, and both the old and the new place are checked.
TEST_F(SegmentTest, AMoveReservedTakesEffectAfterTheUpdate) {
  const s32 h = regist(fromSource(kFloor));
  ASSERT_EQ(mpSystem->reserveMoveAll(h, scaled(1, {100, 0, 0}), 1), 1u);
  EXPECT_EQ(cast({3, 5, 3}, {3, -5, 3}, true), 1u);
  mpSystem->update();
  EXPECT_EQ(cast({3, 5, 3}, {3, -5, 3}, true), 0u);
  EXPECT_EQ(cast({103, 5, 3}, {103, -5, 3}, true), 1u);
}

// Every polygon of every registered mesh and every cell of every height
// field, as list records: the list walk hands each to the cast's tests.
void listEverything(sCollision& system, const std::vector<rCollision*>& meshes, const std::vector<s32>& handles,
                    const std::vector<rCollisionHeightField*>& fields, sCollision::HitList* list) {
  // Only indices go into the records, so the meshes and fields must already be registered with the
  // system, and the entries of `meshes` and `handles` must match by position.
  std::vector<HitRecord> records;
  for (size_t m = 0; m < meshes.size(); ++m) {
    const rCollision* res = meshes[m];
    for (u32 part = 0; part < res->getPartNum(); ++part) {
      const SbcPart& p = res->getParts()[part];
      for (u32 k = 0; k < p.polygonNum; ++k) {
        HitRecord r{};
        r.mSbcIndex = handles[m];
        r.mPartIndex = part;
        // The polygon index counts within its part, while the resource's polygon array is shared
        // by the parts, hence polygonFirst + k in the lookup.
        r.mPolygonIndex = k;
        r.mTriangleIndex = res->getPolygons()[p.polygonFirst + k].triangle[0];
        r.mHeightFieldIndex = -1;
        records.push_back(r);
      }
    }
  }
  for (size_t f = 0; f < fields.size(); ++f)
    for (u32 cell = 0; cell < fields[f]->getCellNum(); ++cell) {
      HitRecord r{};
      r.mKind = 2;
      r.mHeightFieldIndex = s32(f);
      r.mCell = cell;
      // -1 names neither triangle, so one record stands for the whole cell.
      r.mCellTriangle = -1;
      records.push_back(r);
    }
  sCollision::releaseHitList(list);
  ASSERT_TRUE(system.growHitList(list, u32(records.size() * sCollision::kHitRecordSize)));
  // Copied as one block, which relies on a HitRecord being exactly kHitRecordSize bytes.
  std::memcpy(list->mpRecord, records.data(), records.size() * sizeof(HitRecord));
  list->mNum = u32(records.size());
}

TEST_F(SegmentTest, RandomCastsEqualTheBruteForceWalk) {
  std::vector<s32> handles;
  for (u32 m = 0; m < 4; ++m) {
    SbcBuilder b = SbcBuilder::randomScene(300 + m, 200, 1 + m % 3, 40);
    // The tree kinds alternate between meshes, so the walk is compared over both kinds of root and
    // part trees.
    b.rootKind = m % 2 ? 2 : 1;
    b.partKind = m % 2 ? 2 : 1;
    handles.push_back(regist(b));
  }
  const KxMatrix a = turn(0.7f, {20, 5, -10});
  const KxMatrix c = scaled(1, {-30, 0, 15});
  // Mesh 0 stays where it was built, mesh 1 is turned, mesh 2 is shifted, and mesh 3 has its part
  // moved rather than the whole. With 1 + 3 % 3 = 1 part, index 0 is the one it has.
  ASSERT_EQ(mpSystem->applyMoveAll(handles[1], &a, 1), 1u);
  ASSERT_EQ(mpSystem->applyMoveAll(handles[2], &c, 0), 1u);
  ASSERT_EQ(mpSystem->applyPartMove(mpSystem->getSbc(handles[3]), 0, &a, 1), 1u);
  SbchBuilder ground;
  ground.cellNumX = ground.cellNumZ = 8;
  ground.originX = ground.originZ = -40;
  ground.cellSizeX = ground.cellSizeZ = 10;
  // 8 by 8 cells need 9 by 9 = 81 corners. Cells of 10 starting at -40 cover x and z up to 40.
  ground.heights.resize(81);
  std::mt19937 rng(5);
  std::uniform_real_distribution<f32> h(-45, -35);
  for (u32 i = 0; i < 81; ++i) ground.heights[i] = (i % 3) ? h(rng) : -40;
  addField(ground);
  sCollision::HitList all;
  listEverything(*mpSystem, mMeshes, handles, mFields, &all);

  std::uniform_real_distribution<f32> coord(-60, 60), unit(-1, 1), shortLength(0.5f, 40);
  u32 hits = 0;
  for (u32 i = 0; i < 10000; ++i) {
    const KxVector3 p0{coord(rng), coord(rng), coord(rng)};
    KxVector3 d{unit(rng), unit(rng), unit(rng)};
    if (d.length() < 0.01f) continue;
    d = d * (1.0f / d.length());
    // Odd casts are long enough to walk as a segment, even ones short enough to walk as a box. As
    // `both` changes on a cycle of three, the two lengths meet both facing rules.
    const KxVector3 p1 = p0 + d * (i % 2 ? 400000.0f : shortLength(rng));
    const bool both = i % 3 != 0;
    const KxLineSegment s{p0, p1};
    TriangleInfo walked, brute, hinted;
    const u32 r = mpSystem->traceLineSegment(s, both, &walked);
    const u32 expect = mpSystem->traceLineSegment(s, &all, both, &brute, Param::getDefault());
    ASSERT_EQ(r, expect) << i;
    if (!r) continue;
    ++hits;
    // Compared exactly, without a tolerance, because both forms run the same tests on the
    // candidate.
    ASSERT_EQ(walked.mHitRate, brute.mHitRate) << i;
    // Two candidates may share a fraction, and then the visiting order decides which is reported.
    // The face is therefore compared only when both forms settled on the same triangle.
    if (walked.mHeightFieldIndex == -1 && brute.mHeightFieldIndex == -1 && walked.mSbcIndex == brute.mSbcIndex &&
        walked.mPartIndex == brute.mPartIndex && walked.mTriangleIndex == brute.mTriangleIndex) {
      EXPECT_EQ(walked.mFaceIndex, brute.mFaceIndex) << i;
    }
    if (i % 10 == 0) {
      // The walked result goes back in as a hint, which may speed up the search but must not
      // change the class or the fraction.
      EXPECT_EQ(mpSystem->traceLineSegment(s, &walked, both, &hinted, Param::getDefault()), r) << i;
      EXPECT_EQ(hinted.mHitRate, walked.mHitRate) << i;
    }
  }
  // Guards against a run in which nearly every cast misses and the comparison proves little.
  EXPECT_GT(hits, 1000u);
}

}  // namespace
