// The query walk over registered meshes and height fields with its filters,
// list and hint walks (also over stale records), candidate gathering and the
// pool's runs, the sphere-triangle test, the scratch shapes and the walk over
// a collision node's geometries; the whole walk over meshes, geometry units
// and a skinned mesh at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/rDynamicSbc.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionCollider.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/core/KxStream.h"
#include "engine/geometry/KxGeometry.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "tools/builders/DscBuilder.h"
#include "tools/builders/SbcBuilder.h"
#include "tools/builders/SbchBuilder.h"
#include "tests/engine/collision/CollisionTestMatrix.h"
#include "tests/engine/model/ModelTestSupport.h"

namespace {

using kxtest::translation;
using kxtest::turn;

using kxtest::SbcBuilder;
using kxtest::SbchBuilder;
using Param = sCollision::Param;
using SbcInfo = sCollision::SbcInfo;
using TraverseParam = sCollision::TraverseParam;

// (kind, mesh or height field, part or cell, polygon, triangle); a skinned
// triangle's part is its part node and its polygon the sub-mesh.
using Key = std::tuple<int, s32, u32, u32, s32>;

// The first number separates the three sources, so equal indices from different sources do not
// clash. The height field index is tested first, with -1 meaning none, then the skinned mesh's
// flag, and what is left is a registered mesh. A skinned key carries 0 for its mesh, which is
// enough while a test has one skinned mesh. The registered mesh's key ends in mFaceIndex, the
// height field's in the cell triangle, so the halves of a quad or a cell stay apart.
Key keyOf(const SbcInfo& c) {
  if (c.mHeightFieldIndex != -1)
    return {2, c.mHeightFieldIndex, c.mCellRecord, 0, s32(c.mCell[SbcInfo::CELL_TRIANGLE])};
  if (c.mMeshValid) return {3, 0, c.mPartIndex, c.mMeshSubIndex, s32(c.mTriangleIndex)};
  return {0, c.mSbcIndex, c.mPartIndex, c.mTriangleIndex, s32(c.mFaceIndex)};
}

// A collision system whose callbacks record what the walk offers.
class RecordingSystem : public sCollision {
 public:
  // Appending to a vector keeps repeats, which the walks below turn into a set; a test compares
  // the two sizes to prove that a triangle came once. The 1 reports a hit and does not end a full
  // walk.
  u32 recordTriangle(ScrCollisionInfo*, SbcInfo* c) {
    visits.push_back(keyOf(*c));
    return 1;
  }
  u32 recordPolygon(ScrCollisionInfo*, SbcInfo* c) {
    polygons.push_back(keyOf(*c));
    return 1;
  }
  TraverseParam walkRecord(const Param& param, bool polygons = false) {
    TraverseParam p;
    // The walk parameter keeps the address of `param`, so the caller's Param has to live until the
    // walk is done, and a filter set on it later still takes effect.
    p.mpParam = &param;
    p.mCallback[0].testTriangle = static_cast<TestFn>(&RecordingSystem::recordTriangle);
    // With the polygon slot empty a quad arrives as two triangles. With it filled a quad whose two
    // halves pass the filters arrives there once instead.
    if (polygons) p.mCallback[0].testPolygon = static_cast<TestFn>(&RecordingSystem::recordPolygon);
    return p;
  }
  std::set<Key> walk(const KxAABB& box, const Param& param) {
    visits.clear();
    TraverseParam p = walkRecord(param);
    traverseAll(box, &p);
    return {visits.begin(), visits.end()};
  }
  u32 recordGeometry(TraverseParam*, const KxGeometry*, u32 index) {
    geometries.push_back(index);
    return 1;
  }
  void recordBegin(KxGeometry*, SbcInfo* c, ScrCollisionInfo*) { begins.push_back(c->mpNode); }
  std::vector<u32> walkNode(Node* node, const KxAABB& box, const Param& param) {
    geometries.clear();
    begins.clear();
    TraverseParam p = walkRecord(param);
    p.mCallback[0].beginWorld = static_cast<BeginFn>(&RecordingSystem::recordBegin);
    KxGeomAABB shape;
    shape.mAABB = box;
    // walk() hands traverseAll just the box. This direct call to traverseNodeGeometries enters
    // below that, so the system, the shape and the query box have to be filled in by hand.
    p.mpSystem = this;
    p.mpShape = &shape;
    p.mQueryBox.mAABB = box;
    traverseNodeGeometries(node, &p, static_cast<NodeGeometryFn>(&RecordingSystem::recordGeometry));
    return geometries;
  }
  // Node geometries offered by a whole walk, keyed by the unit's place in `units`.
  u32 recordNodeGeometry(TraverseParam* p, const KxGeometry*, u32 index) {
    const auto* owner = p->mpCandidate ? p->mpCandidate->mpGeometry : nullptr;
    // The place stays -1 for a geometry whose owner is not in `units`. No expected key has that
    // number, so such a visit shows up as a difference.
    s32 at = -1;
    for (size_t i = 0; i < units.size(); ++i)
      if (units[i] == owner) at = s32(i);
    visits.push_back({1, at, index, 0, 0});
    return 1;
  }
  // The walk calls this when it reaches a node, and it starts the geometry walk with a different
  // callback. Control thus runs from traverseAll through recordNode to recordNodeGeometry, which
  // still sees the outer walk's candidate through `p`.
  u32 recordNode(const KxGeometry*, TraverseParam* p, Node* node) {
    return traverseNodeGeometries(node, p, static_cast<NodeGeometryFn>(&RecordingSystem::recordNodeGeometry));
  }
  std::set<Key> walkWithNodes(const KxAABB& box, const Param& param) {
    visits.clear();
    TraverseParam p = walkRecord(param);
    p.mCallback[0].testNodeGeometry = static_cast<NodeFn>(&RecordingSystem::recordNode);
    traverseAll(box, &p);
    return {visits.begin(), visits.end()};
  }
  std::vector<Key> visits, polygons;
  std::vector<const uScrollCollisionGeometry*> units;
  std::vector<u32> geometries;
  std::vector<const Node*> begins;
};

// Builds the file's bytes in memory and loads them through a read-only stream. The caller gets the
// new mesh's reference and gives it back with release(); a failed load releases it here and
// returns null.
rCollision* loadMesh(const SbcBuilder& b) {
  std::vector<u8> bytes = b.build();
  auto* mesh = new rCollision;
  KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  if (!mesh->load(&stream)) {
    mesh->release();
    return nullptr;
  }
  return mesh;
}

rCollisionHeightField* loadField(const SbchBuilder& b) {
  std::vector<u8> bytes = b.build();
  auto* field = new rCollisionHeightField;
  KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  if (!field->load(&stream)) {
    field->release();
    return nullptr;
  }
  return field;
}

SbcBuilder fromSource(const std::string& text) {
  SbcBuilder b;
  std::string error;
  EXPECT_TRUE(b.readSource(text, &error)) << error;
  return b;
}

KxAABB cube(const KxVector3& c, f32 h) { return {c - KxVector3{h, h, h}, c + KxVector3{h, h, h}}; }

// The mesh is held in `held`, to be released after the system.
s32 registMesh(sCollision* system, std::vector<rCollision*>* held, const SbcBuilder& b, u32 type = 0xFFFFFFFF,
               u32 group = 1) {
  rCollision* mesh = loadMesh(b);
  EXPECT_NE(mesh, nullptr);
  if (!mesh) return -1;
  held->push_back(mesh);
  return system->registSbc(mesh, type, group, true);
}

class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override { mpSystem = new RecordingSystem(); }
  void TearDown() override {
    // The system goes first because it still refers to the registered meshes and fields; the
    // fixture's own references keep them alive until it is gone.
    delete mpSystem;
    for (rCollision* m : mMeshes) m->release();
    for (rCollisionHeightField* f : mFields) f->release();
  }
  s32 regist(const SbcBuilder& b, u32 type = 0xFFFFFFFF, u32 group = 1) {
    return registMesh(mpSystem, &mMeshes, b, type, group);
  }
  s32 addField(const SbchBuilder& b, u32 type = 0xFFFFFFFF, u32 group = 1) {
    rCollisionHeightField* field = loadField(b);
    EXPECT_NE(field, nullptr);
    if (!field) return -1;
    mFields.push_back(field);
    return mpSystem->addHeightField(field, type, group);
  }
  RecordingSystem* mpSystem = nullptr;
  std::vector<rCollision*> mMeshes;
  std::vector<rCollisionHeightField*> mFields;
};

// A floor quad of attribute `attr` (index 1) at y = 0 over [0, 10]^2.
SbcBuilder floorQuad(u32 attr) {
  // The first attr line takes index 0, so the value under test gets index 1, the number the part
  // line names. The four corners become one polygon of two triangles.
  SbcBuilder b = fromSource("attr 1\nattr " + std::to_string(attr) + "\npart 0 1\nquad 0 0 0  0 0 10  10 0 10  10 0 0\n");
  return b;
}

TEST(QueryAttribute, TheFilterMatchesClassesAndTheInvertBit) {
  sCollision system;
  // The rows follow one rule: two words pass when they share a class below bit 30, and the answer
  // is reversed when exactly one of them has bit 30. For 0x40000003 against 0x00000004 nothing is
  // shared and one word is inverted, so they pass; against 0x00000001 bit 0 is shared, so they
  // fail.
  struct Case {
    u32 filter, attribute;
    bool passes;
  } cases[] = {
      {0x3fffffff, 0, false},                    // no class at all
      {0x3fffffff, 1, true},                     //
      {0x3fffffff, 0x40000000, true},            // inverted without a class
      {0x3fffffff, 0x40000001, false},           // inverted with a shared class
      {0x40000003, 0x40000002, true},            // both inverted, sharing bit 1
      {0x40000003, 0x40000004, false},           // both inverted, nothing shared
      {0x40000003, 0x00000004, true},            // filter inverted, plain attribute sharing nothing
      {0x40000003, 0x00000001, false},           // filter inverted, plain attribute sharing bit 0
      {0x00000002, 0x3fffffff, true},            // an attribute-less hit
  };
  for (const Case& c : cases)
    EXPECT_EQ(system.checkAttribute(c.filter, &c.attribute), c.passes) << std::hex << c.filter << " " << c.attribute;
  EXPECT_TRUE(system.checkAttribute(0x3fffffff, nullptr)) << "no record reads as 0x3fffffff";
}

TEST_F(QueryTest, AttributeFiltersDecideWhichPolygonsAreOffered) {
  const s32 zero = regist(floorQuad(0));
  const s32 one = regist(floorQuad(1));
  const s32 inverted = regist(floorQuad(0x40000002));
  Param def;
  std::set<Key> seen = mpSystem->walk(cube({5, 0, 5}, 1), def);
  auto meshes = [&](const std::set<Key>& keys) {
    std::set<s32> out;
    for (const Key& k : keys) out.insert(std::get<1>(k));
    return out;
  };
  EXPECT_EQ(meshes(seen), (std::set<s32>{one})) << "attribute 0 never passes the default filter";
  Param bit30;
  // Attribute 0 shares nothing with this mask and passes by the reversed answer; 0x40000002 is
  // inverted like the mask and shares bit 1. Attribute 1 shares bit 0 with an inverted mask, so it
  // fails.
  bit30.mAttributeMask = 0x40000003;
  EXPECT_EQ(meshes(mpSystem->walk(cube({5, 0, 5}, 1), bit30)), (std::set<s32>{zero, inverted}));
  EXPECT_EQ(seen.size(), 2u) << "both triangles of the quad";
}

TEST_F(QueryTest, GroupMasksQueryFlagsAndExclusionsSkipTheirObjects) {
  const SbcBuilder quad = floorQuad(1);
  const s32 whole = regist(quad);                 // untransformed: the whole-mesh tree
  const s32 placed = regist(quad);                // transformed, at rest
  const s32 moving = regist(quad);                // transformed, moving
  const s32 other = regist(quad, 0xFFFFFFFF, 2);  // group 1
  const s32 parted = regist(quad);                // its part moves on its own
  // A translation by zero moves nothing, but it gives the mesh a transform and so takes it out of
  // the whole-mesh tree. The meshes end up in the same place and differ in their route through the
  // walk.
  const KxMatrix at = translation(0, 0, 0);
  const KxMatrix away = translation(0, 0.5f, 0);
  ASSERT_EQ(mpSystem->applyMoveAll(placed, &at, 1), 1u);
  // A last argument of 1 sets the mesh down at rest. It takes a second move with 0, here from y
  // 0.5 back to 0, to make the mesh count as moving, which the assertion on mTreeKind confirms.
  ASSERT_EQ(mpSystem->applyMoveAll(moving, &away, 1), 1u);
  ASSERT_EQ(mpSystem->applyMoveAll(moving, &at, 0), 1u);
  ASSERT_EQ(mpSystem->getSbc(moving)->mTreeKind, 1);
  ASSERT_EQ(mpSystem->applyPartMove(mpSystem->getSbc(parted), 0, &at, 1), 1u);
  SbchBuilder field = SbchBuilder::randomField(4, 4, 3);
  field.originX = 0;
  field.originZ = 0;
  const s32 hf = addField(field, 0xFFFFFFFF, 4);
  ASSERT_GE(hf, 0);
  KxAABB box = cube({1.5f, 0, 1.5f}, 1);
  box.minpos.y = -100;
  box.maxpos.y = 100;

  // Reduces a walk to the objects it met. The field joins the same set under -100 - hf, which is
  // -100 for handle 0 and cannot equal a mesh handle or the -1 of a failed registration.
  auto visited = [&](const Param& param) {
    std::set<s32> meshes;
    bool field = false;
    for (const Key& k : mpSystem->walk(box, param)) {
      if (std::get<0>(k) == 2)
        field = true;
      else
        meshes.insert(std::get<1>(k));
    }
    if (field) meshes.insert(-100 - hf);
    return meshes;
  };
  const s32 fieldKey = -100 - hf;
  const Param def;
  EXPECT_EQ(visited(def), (std::set<s32>{whole, placed, moving, parted, fieldKey}))
      << "group mask 1: group 1's mesh is skipped, the height field in group 2 is not";
  Param all = def;
  all.mGroupMask = 3;
  EXPECT_EQ(visited(all), (std::set<s32>{whole, placed, moving, other, parted, fieldKey}));

  Param noMoving = def;
  // The flag for moving objects also governs the tree of untransformed meshes, so `whole` vanishes
  // together with `moving`. A placed mesh and a part set down by itself count as static.
  noMoving.mTargetFlags = 15 & ~Param::QUERY_MOVING;
  EXPECT_EQ(visited(noMoving), (std::set<s32>{placed, parted, fieldKey}))
      << "without flag 2: no whole-mesh tree and no moving mesh";
  Param noStatic = def;
  noStatic.mTargetFlags = 15 & ~Param::QUERY_STATIC;
  EXPECT_EQ(visited(noStatic), (std::set<s32>{whole, moving, fieldKey}));
  Param noMeshes = def;
  // Both state flags are set here and yet no mesh is visited, so a mesh needs a further bit of 15
  // besides the flag for its state. The field needs none of the missing bits.
  noMeshes.mTargetFlags = Param::QUERY_STATIC | Param::QUERY_MOVING;
  EXPECT_EQ(visited(noMeshes), (std::set<s32>{fieldKey}));

  for (const s32 excluded : {whole, placed, parted}) {
    Param ex = def;
    ex.mExcludeKind = Param::EXCLUDE_SBC;
    ex.mpExclude = mpSystem->getSbc(excluded);
    std::set<s32> expected{whole, placed, moving, parted, fieldKey};
    expected.erase(excluded);
    EXPECT_EQ(visited(ex), expected) << "excluded mesh " << excluded;
  }
  Param exPart = def;
  exPart.mExcludeKind = Param::EXCLUDE_SBC;
  exPart.mpExcludePart = mpSystem->getSbc(parted)->getParts(0);
  EXPECT_EQ(visited(exPart), (std::set<s32>{whole, placed, moving, fieldKey})) << "the part route skips the part";
  Param exWholePart = def;
  exWholePart.mExcludeKind = Param::EXCLUDE_SBC;
  exWholePart.mpExcludePart = mpSystem->getSbc(whole)->getParts(0);
  EXPECT_EQ(visited(exWholePart), (std::set<s32>{placed, moving, parted, fieldKey})) << "and so does onSbcPart";
  Param exField = def;
  exField.mExcludeKind = Param::EXCLUDE_HEIGHT_FIELD;
  exField.mpExclude = mpSystem->getHeightField(hf);
  EXPECT_EQ(visited(exField), (std::set<s32>{whole, placed, moving, parted}));
  Param owner = def;
  // An owner is compared by address, so a local int can serve as one. Unlike the cases above, this
  // one and the next change the system itself and not just the query, so a case added after them
  // would meet those changes.
  int token = 0;
  mpSystem->setSbcOwner(&token, placed);
  owner.mpIgnoreOwner = &token;
  EXPECT_EQ(visited(owner), (std::set<s32>{whole, moving, parted, fieldKey}));
  Param type = def;
  mpSystem->setSbcType(moving, 2);
  type.mTypeMask = 1;
  EXPECT_EQ(visited(type), (std::set<s32>{whole, placed, parted, fieldKey}));
}

TEST_F(QueryTest, ATriangleFilterSplitsAQuadAndAPolygonSlotTakesWholeQuads) {
  regist(floorQuad(1));
  Param param;
  TraverseParam p = mpSystem->walkRecord(param, true);
  mpSystem->traverseAll(cube({5, 0, 5}, 1), &p);
  EXPECT_EQ(mpSystem->polygons.size(), 1u);
  EXPECT_TRUE(mpSystem->visits.empty());
  struct Case {
    u32 keep;  // bit 0 the first triangle, bit 1 the second
    size_t polygons, triangles;
  } cases[] = {{3, 1, 0}, {1, 0, 1}, {2, 0, 1}, {0, 0, 0}};
  for (const Case& c : cases) {
    mpSystem->polygons.clear();
    mpSystem->visits.clear();
    u32 keep = c.keep;
    param.setTriangleFilter(
        &keep,
        [](void* object, const SbcInfo& candidate, void*, const GridStamp*, bool) {
          // The candidate's mFaceIndex is 0 or 1 here. With keep = 2 the first triangle gives (2
          // >> 0) & 1 = 0 and the second (2 >> 1) & 1 = 1, so the quad is split and the second
          // half reaches the triangle slot alone. With keep = 3 both pass and the quad goes whole
          // to the polygon slot.
          return ((*static_cast<u32*>(object) >> candidate.mFaceIndex) & 1) != 0;
        },
        nullptr);
    TraverseParam q = mpSystem->walkRecord(param, true);
    mpSystem->traverseAll(cube({5, 0, 5}, 1), &q);
    EXPECT_EQ(mpSystem->polygons.size(), c.polygons) << c.keep;
    EXPECT_EQ(mpSystem->visits.size(), c.triangles) << c.keep;
  }
}

// ---- list and hint walks ----

TEST_F(QueryTest, ListAndHintWalksRetestTheirRecords) {
  const s32 a = regist(floorQuad(1));
  const s32 b = regist(fromSource("attr 1\npart 0 0\nquad 20 0 0  20 0 10  30 0 10  30 0 0\n"));
  const Param param;
  KxGeomAABB query;
  query.mAABB = {{-1, -1, -1}, {31, 1, 11}};
  sCollision::HitList list;
  // The list stores polygons, not triangles: two records here stand for the four triangles that
  // the full walk offers.
  ASSERT_EQ(mpSystem->collectCandidates(&query, &list, param), 2u) << "one record per quad";
  const std::set<Key> full = mpSystem->walk(query.mAABB, param);
  EXPECT_EQ(full.size(), 4u);

  TraverseParam p = mpSystem->walkRecord(param);
  p.mpList = &list;
  mpSystem->visits.clear();
  EXPECT_NE(mpSystem->traverseList(&query, &p), 0u);
  EXPECT_EQ(std::set<Key>(mpSystem->visits.begin(), mpSystem->visits.end()), full);

  // An overflowed list walks everything.
  sCollision::HitList empty;
  empty.mOverflow = 1;
  p.mpList = &empty;
  mpSystem->visits.clear();
  mpSystem->traverseList(&query, &p);
  EXPECT_EQ(std::set<Key>(mpSystem->visits.begin(), mpSystem->visits.end()), full);

  // A hint that is hit returns at once.
  SbcInfo hint;
  const auto* records = reinterpret_cast<const sCollision::HitRecord*>(list.mpRecord);
  ASSERT_TRUE(mpSystem->setCandidate(records[records[0].mSbcIndex == a ? 0 : 1], &hint, 0));
  EXPECT_EQ(hint.mSbcIndex, a);
  TraverseParam h = mpSystem->walkRecord(param);
  h.mpHint = &hint;
  mpSystem->visits.clear();
  EXPECT_NE(mpSystem->traverseHint(&query, &h), 0u);
  EXPECT_EQ(mpSystem->visits.size(), 2u) << "only the hinted quad";
  // A hint the shape misses walks everything.
  KxGeomAABB elsewhere;
  // The box covers the quad of b alone, while the hint still names a. The hinted polygon fails its
  // test and the full walk finds the two triangles of b.
  elsewhere.mAABB = {{21, -1, 1}, {29, 1, 9}};
  mpSystem->visits.clear();
  mpSystem->traverseHint(&elsewhere, &h);
  EXPECT_EQ(mpSystem->visits.size(), 2u);
  for (const Key& k : mpSystem->visits) EXPECT_EQ(std::get<1>(k), b);
}

TEST_F(QueryTest, StaleListAndHintRecordsAreSkipped) {
  const s32 a = regist(fromSource("attr 1\npart 0 0\nquad 0 0 0  0 0 10  10 0 10  10 0 0\n"
                                  "part 1 0\nquad 0 1 0  0 1 10  10 1 10  10 1 0\n"));
  const Param param;
  KxGeomAABB query;
  query.mAABB = {{-1, -1, -1}, {11, 2, 11}};
  sCollision::HitList list;
  ASSERT_EQ(mpSystem->collectCandidates(&query, &list, param), 2u);
  SbcInfo hint;
  // The second record is read at one record size past the first. The check below makes sure it
  // names part 1, which the smaller mesh registered later lacks.
  ASSERT_TRUE(mpSystem->setCandidate(
      *reinterpret_cast<const sCollision::HitRecord*>(list.mpRecord + sCollision::kHitRecordSize), &hint, 0));
  EXPECT_EQ(hint.mPartIndex, 1u);

  mpSystem->releaseSbc(u32(a));
  ASSERT_EQ(mpSystem->getSbc(a), nullptr);
  TraverseParam p = mpSystem->walkRecord(param);
  p.mpList = &list;
  mpSystem->visits.clear();
  // The records still name the released handle, so the list walk finds no mesh behind them. The
  // hint walk falls back to a full walk, but the system is now empty, so both return 0.
  EXPECT_EQ(mpSystem->traverseList(&query, &p), 0u);
  TraverseParam h = mpSystem->walkRecord(param);
  h.mpHint = &hint;
  EXPECT_EQ(mpSystem->traverseHint(&query, &h), 0u);
  EXPECT_TRUE(mpSystem->visits.empty());

  // A smaller mesh takes the handle: the second part's record points past it.
  const s32 b = regist(floorQuad(1));
  // The handle has to be the same, or the old records would not point at the new mesh. The record
  // of part 0 fits it and gives the two triangles of its quad; the record of part 1 is out of
  // range and skipped.
  ASSERT_EQ(b, a);
  mpSystem->visits.clear();
  mpSystem->traverseList(&query, &p);
  for (const Key& k : mpSystem->visits) EXPECT_EQ(std::get<2>(k), 0u) << "part 1 is gone";
  EXPECT_EQ(mpSystem->visits.size(), 2u);
  mpSystem->visits.clear();
  EXPECT_NE(mpSystem->traverseHint(&query, &h), 0u) << "the stale hint walks everything";
  EXPECT_EQ(mpSystem->visits.size(), 2u);

  // A record past the table.
  sCollision::HitRecord past{};
  past.mSbcIndex = s32(mpSystem->getSbcNum());
  EXPECT_FALSE(mpSystem->setCandidate(past, &hint, 0));
  past.mSbcIndex = -5;
  EXPECT_FALSE(mpSystem->setCandidate(past, &hint, 0));
}

// ---- the pool ----

u32 runBlocks(sCollision& system, const u8* run) {
  // A run starts on a block boundary, so its distance from the region's start divided by the block
  // size is its table index. The entry of the first block holds the run's length in blocks.
  const sCollision::HitListPool& pool = system.getHitListPool();
  return pool.mpTable[(run - pool.mpRegion) / pool.mBlockSize].mBlockNum;
}

TEST_F(QueryTest, PoolRunsTakeOneBlockMoreOnAnExactMultiple) {
  // The block count is bytes / 1152 + 1 with the fraction dropped: 1151 gives 1, 1152 gives 2 and
  // 2304 gives 3.
  struct Case {
    u32 bytes, blocks;
  } cases[] = {{72, 1}, {1151, 1}, {1152, 2}, {1153, 2}, {2304, 3}};
  for (const Case& c : cases) {
    u8* run = mpSystem->allocHitListRun(c.bytes);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(runBlocks(*mpSystem, run), c.blocks) << c.bytes;
    // The list takes the run over and gives it back when it goes out of scope at the end of this
    // pass, so the cases do not use up the pool.
    sCollision::HitList list;
    list.mpRecord = run;
  }
  // Freed runs merge again: the whole region is one run.
  u8* all = mpSystem->allocHitListRun(sCollision::HitListPool::kRegionSize - 1);
  // One byte less than the region takes its whole number of blocks; the exact size would ask for
  // one block more than there is. The call succeeds only if the freed runs form one piece again,
  // and the next request then finds nothing left.
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(mpSystem->allocHitListRun(1), nullptr);
  sCollision::HitList list;
  list.mpRecord = all;
}

TEST_F(QueryTest, TwoListsGrownAlternatelyStayValid) {
  sCollision::HitList a, b;
  for (u32 i = 0; i < 100; ++i) {
    for (sCollision::HitList* list : {&a, &b}) {
      // The offset passed is the end of the used bytes, and the call makes room for one more
      // record there. With both lists growing in turn, a list's next block may belong to the other
      // one, so its records may have to move. 100 records need seven blocks at 16 a block.
      ASSERT_TRUE(mpSystem->growHitList(list, list->mNum * sCollision::kHitRecordSize));
      const u32 tag = (list == &a ? 0x10000 : 0x20000) + i;
      std::memcpy(list->mpRecord + list->mNum * sCollision::kHitRecordSize, &tag, 4);
      ++list->mNum;
    }
  }
  for (sCollision::HitList* list : {&a, &b})
    for (u32 i = 0; i < list->mNum; ++i) {
      u32 tag = 0;
      std::memcpy(&tag, list->mpRecord + i * sCollision::kHitRecordSize, 4);
      EXPECT_EQ(tag, (list == &a ? 0x10000u : 0x20000u) + i);
    }
  EXPECT_NE(a.mpRecord, b.mpRecord);
}

TEST_F(QueryTest, AFullPoolOverflowsTheListAndTheListWalkFallsBack) {
  // Take every block but one.
  u8* most = mpSystem->allocHitListRun((sCollision::HitListPool::kBlockNum - 1) * sCollision::HitListPool::kBlockSize - 1);
  // The size ends in - 1 because an exact multiple would take one block more and leave none for
  // the list.
  ASSERT_NE(most, nullptr);
  SbcBuilder b;
  b.parts.resize(1);
  for (u32 i = 0; i < 40; ++i) {
    const f32 x = f32(i) * 2;
    // The triangles are one unit wide with a gap of one between them, so no two join into a quad
    // and the mesh has 40 polygons for a pool with room for 16 records.
    b.parts[0].triangles.push_back({{{x, 0, 0}, {x + 1, 0, 0}, {x, 0, 1}}, 0});
  }
  regist(b);
  const Param param;
  KxGeomAABB query;
  query.mAABB = {{-1, -1, -1}, {100, 1, 2}};
  sCollision::HitList list;
  EXPECT_EQ(mpSystem->collectCandidates(&query, &list, param), 16u) << "one block holds 16 records";
  EXPECT_EQ(list.mOverflow, 1u);
  TraverseParam p = mpSystem->walkRecord(param);
  p.mpList = &list;
  mpSystem->visits.clear();
  mpSystem->traverseList(&query, &p);
  EXPECT_EQ(mpSystem->visits.size(), 40u);
  sCollision::HitList hold;
  hold.mpRecord = most;
}

// ---- sphere against triangle ----

TEST(QuerySphereTriangle, RestingMovingAndRecedingSpheres) {
  const KxTriangle tri{{0, 0, 0}, {0, 0, 10}, {10, 0, 0}};
  const KxVector3 up{0, 1, 0};
  struct Case {
    const char* what;
    KxSphere sphere;
    KxVector3 motion;
    bool hit;
    u8 edge;
  } cases[] = {
      {"resting on the face", {2, 0.5f, 2, 0.5f}, {0, 0.01f, 0}, true, 0},
      {"resting apart", {2, 2, 2, 0.5f}, {0, 0, 0}, false, 0},
      {"moving onto the face", {2, 3, 2, 0.5f}, {0, -5, 0}, true, 0},
      {"moving away from the face", {2, 0.4f, 2, 0.5f}, {0, 5, 0}, false, 0},
      {"wholly behind", {2, -2, 2, 0.5f}, {0, 5, 0}, false, 0},
      {"onto an edge", {-0.3f, 3, 5, 0.5f}, {0, -5, 0}, true, 1},
  };
  // The triangle faces +y, like `up`. The sphere that falls from y 3 has a gap of 2.5 to close and
  // 5 to travel, so it lands half way. The edge row's centre lies 0.3 outside the side x = 0,
  // within the radius 0.5. The first row's motion of 0.01 away from the face still counts as
  // touching, while the motion of 5 in the fourth row does not.
  for (const Case& c : cases) {
    KxGeomContact contact;
    u8 edge = 9;
    EXPECT_EQ(sCollision::sweepSphereTriangle(c.sphere, c.motion, tri, up, &edge, &contact), c.hit) << c.what;
    if (c.hit) {
      EXPECT_EQ(edge, c.edge) << c.what;
    }
  }
}

TEST(QueryCapsuleTriangle, TouchingFallingRecedingAndTooFarCapsules) {
  const KxTriangle tri{{0, 0, 0}, {0, 0, 10}, {10, 0, 0}};
  const KxVector3 up{0, 1, 0};
  struct Case {
    const char* what;
    KxCapsule capsule;
    KxVector3 motion;
    // The fraction already reached by another contact; a later one is refused. The fall in the
    // table closes a gap of 2.5 with a motion of 5, so it lands at 0.5: taken with 1 as the best,
    // refused with 0.25.
    f32 best;
    bool hit;
    f32 distance;  // negative: not checked
  } cases[] = {
      {"touching at rest", {{2, 0.2f, 2}, {3, 0.2f, 2}, 0.5f}, {0, 0, 0}, 1, true, 0},
      {"falling onto the face", {{2, 3, 2}, {3, 3, 2}, 0.5f}, {0, -5, 0}, 1, true, 0.5f},
      {"falling but past the best fraction", {{2, 3, 2}, {3, 3, 2}, 0.5f}, {0, -5, 0}, 0.25f, false, -1},
      {"receding", {{2, 3, 2}, {3, 3, 2}, 0.5f}, {0, 5, 0}, 1, false, -1},
      {"apart and still", {{2, 3, 2}, {3, 3, 2}, 0.5f}, {0, 0, 0}, 1, false, -1},
      {"passing beside", {{20, 3, 20}, {21, 3, 20}, 0.5f}, {0, -5, 0}, 1, false, -1},
  };
  for (const Case& c : cases) {
    f32 distance = -9;
    u8 flag = 9;
    KxGeomContact contact;
    EXPECT_EQ(sCollision::sweepCapsuleTriangle(c.capsule, tri, up, c.motion, &distance, &contact, &flag, c.best),
              c.hit)
        << c.what;
    if (c.hit && c.distance >= 0) {
      EXPECT_NEAR(distance, c.distance, 0.01f) << c.what;
    }
    // The flag is checked for a contact made in flight; what it holds for the touching row, at
    // distance 0, is left open.
    if (c.hit && c.distance > 0) {
      EXPECT_EQ(flag, 1) << c.what << ": the face's reversed normal";
    }
  }
}

TEST_F(QueryTest, SpheresAgainstAMeshQuad) {
  regist(floorQuad(1));
  const Param param;
  KxGeomAABB all;
  all.mAABB = {{-1, -1, -1}, {11, 1, 11}};
  sCollision::HitList list;
  ASSERT_EQ(mpSystem->collectCandidates(&all, &list, param), 1u);
  SbcInfo quad;
  ASSERT_TRUE(mpSystem->setCandidate(*reinterpret_cast<const sCollision::HitRecord*>(list.mpRecord), &quad, 0));
  const KxVector3 n = mpSystem->getCandidateNormal(quad);
  ASSERT_NEAR(std::fabs(n.y), 1, 1e-5f);
  // The height is measured along the quad's own normal, whose sign the test does not assume, so
  // falling is a motion against n whichever way it points.
  auto at = [&](f32 x, f32 h, f32 z) { return KxVector3{x, 0, z} + n * h; };
  struct Case {
    const char* what;
    KxVector3 centre, motion;
    bool hit;
    u8 flag;
  } cases[] = {
      {"falling inside", at(3, 3, 3), n * -5, true, 0},
      {"falling inside the other half", at(8, 3, 8), n * -5, true, 0},
      {"moving away", at(3, 0.2f, 3), n * 5, false, 0},
      {"behind the plane", at(3, -2, 3), n * 1, false, 0},
      {"resting on the face", at(3, 0.4f, 3), {}, true, 0},
      {"resting apart", at(3, 2, 3), {}, false, 0},
      {"falling onto the outer edge", at(-0.3f, 3, 5), n * -5, true, 0},
      {"falling past the quad", at(-3, 3, 5), n * -5, false, 0},
  };
  for (const Case& c : cases) {
    // The sweep takes the candidate by pointer and leaves it naming the triangle that was hit, so
    // each case starts from a fresh copy of the quad. The vertices read back below belong to that
    // triangle.
    SbcInfo candidate = quad;
    KxGeomContact contact;
    u8 flag = 9;
    KxTriangle hit;
    f32 distance = 0;
    const KxSphere sphere{c.centre.x, c.centre.y, c.centre.z, 0.5f};
    EXPECT_EQ(mpSystem->sweepSpherePolygon(&candidate, {}, c.motion, sphere, &param, &contact, &flag, &hit, &distance),
              c.hit)
        << c.what;
    if (!c.hit) continue;
    EXPECT_EQ(flag, c.flag) << c.what;
    KxVector3 v[3];
    ASSERT_TRUE(mpSystem->getCandidateVertices(candidate, v)) << c.what;
    EXPECT_EQ(hit.p0.x, v[0].x) << c.what << ": the hit triangle is the candidate's";
  }
}

TEST(QueryNearer, ASmallerFractionOrAShallowerOverlapIsNearer) {
  // The first pair is the contact held so far, the second the contender. Fractions decide before
  // depths: 0.25 beats 0.5 in spite of its depth of 9. Depths count when the fractions tie, as at
  // 0, and the smaller one wins.
  EXPECT_TRUE(sCollision::isNearerContact(0.5f, 1, 0.25f, 9));
  EXPECT_FALSE(sCollision::isNearerContact(0.25f, 1, 0.5f, 0));
  EXPECT_TRUE(sCollision::isNearerContact(0, 2, 0, 1));
  EXPECT_FALSE(sCollision::isNearerContact(0, 1, 0, 2));
}

TEST_F(QueryTest, ScratchShapesMoveByTheOffsetAndStopAtTheSixthLevel) {
  KxGeomSphere sphere;
  sphere.mSphere = {1, 2, 3, 4};
  // Level 5 is the last of the six, 0 to 5. The copy's centre moves by the offset, from 1 to 2 in
  // x, and its radius stays 4.
  auto* moved = static_cast<KxGeomSphere*>(mpSystem->getScratchShape(&sphere, 5, {1, 1, 1}));
  ASSERT_NE(moved, nullptr);
  EXPECT_FLOAT_EQ(moved->mSphere.x, 2);
  EXPECT_FLOAT_EQ(moved->mSphere.r, 4);
  EXPECT_EQ(mpSystem->getScratchShape(&sphere, 6, {}), nullptr);
  EXPECT_EQ(mpSystem->getScratchShape(&sphere, 100, {}), nullptr);
  KxGeomCylinder cylinder;
  EXPECT_EQ(mpSystem->getScratchShape(&cylinder, 0, {}), nullptr);

  sCollision::ScrCollisionInfo sweep;
  sweep.mpWorldShape = &sphere;
  // The box covers the sphere at both ends of its motion: 1 - 4 - 0.01 = -3.01 at the start and 1
  // + 10 + 4 + 0.01 = 15.01 at the end.
  sweep.mWorldVector = {10, 0, 0};
  KxGeomAABB* box = mpSystem->getSweepBox(&sweep, 0, false);
  ASSERT_NE(box, nullptr);
  EXPECT_FLOAT_EQ(box->mAABB.minpos.x, -3.01f);  // radius + 0.01
  EXPECT_FLOAT_EQ(box->mAABB.maxpos.x, 15.01f);
  EXPECT_EQ(mpSystem->getSweepBox(&sweep, 6, false), nullptr);

  // A probe segment widens the box to its two ends, and to nothing else.
  Param probe;
  probe.mShapeKind = Param::PROBE_SEGMENT;
  // The segment's ends join the box without the 0.01 margin. In y the sphere alone spans -2.01 to
  // 6.01 and the upper end stretches that to exactly 25; in z the box goes from -1.01 to 40. The x
  // values 5 and 6 already lie inside.
  probe.mSegment = {{5, 20, 30}, {6, 25, 40}};
  sweep.mpParam = &probe;
  box = mpSystem->getSweepBox(&sweep, 0, true);
  ASSERT_NE(box, nullptr);
  EXPECT_FLOAT_EQ(box->mAABB.minpos.x, -3.01f);
  EXPECT_FLOAT_EQ(box->mAABB.minpos.y, -2.01f);
  EXPECT_FLOAT_EQ(box->mAABB.maxpos.y, 25);
  EXPECT_FLOAT_EQ(box->mAABB.minpos.z, -1.01f);
  EXPECT_FLOAT_EQ(box->mAABB.maxpos.z, 40);
}

// ---- randomised against brute force ----

struct Scene {
  // builders[i] describes the mesh registered as handles[i]. bruteWalk relies on it, so both lists
  // have to grow together.
  std::vector<SbcBuilder> builders;
  std::vector<s32> handles;
};

// The brute-force walk: every registered triangle after the same filters and
// box tests as the walk (with the recording table's own local boxes).
std::set<Key> bruteWalk(sCollision& system, const Scene& scene, const KxAABB& box, const Param& param) {
  std::set<Key> out;
  auto overlaps = [](const KxAABB& a, const KxAABB& b) {
    return a.minpos.x <= b.maxpos.x && a.maxpos.x >= b.minpos.x && a.minpos.y <= b.maxpos.y &&
           a.maxpos.y >= b.minpos.y && a.minpos.z <= b.maxpos.z && a.maxpos.z >= b.minpos.z;
  };
  // Turns the eight corners and boxes them again. The bits of i choose the corner: i = 5 takes max
  // x, min y and max z. The result can be larger than the turned box itself, and since the
  // comparison with the walk is exact, the walk has to widen its query in the same way.
  auto turned = [](const KxAABB& b, const KxMatrix& m) {
    KxVector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (u32 i = 0; i < 8; ++i) {
      const KxVector3 p = m.transformCoord(
          {i & 1 ? b.maxpos.x : b.minpos.x, i & 2 ? b.maxpos.y : b.minpos.y, i & 4 ? b.maxpos.z : b.minpos.z});
      lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
      hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    return KxAABB{lo, hi};
  };
  for (size_t i = 0; i < scene.handles.size(); ++i) {
    const sCollision::Sbc* sbc = system.getSbc(scene.handles[i]);
    if (!sbc || !(param.mGroupMask & sbc->mFilter.getScrGroup())) continue;
    const SbcBuilder& b = scene.builders[i];
    const rCollision* res = sbc->mpResource;
    for (u32 part = 0; part < b.parts.size(); ++part) {
      const sCollision::Sbc::Parts* rec = sbc->getParts(part);
      // A part takes one of three routes: its own transform, its mesh's transform, or the
      // whole-mesh tree when there is neither. The last one answers to QUERY_MOVING, the others to
      // the flag for their state.
      const bool own = rec && rec->hasTransform();
      const bool moving = own ? rec->mTreeKind == 1 : sbc->mTreeKind == 1;
      const bool whole = !own && !sbc->hasTransform();
      if (whole ? !(param.mTargetFlags & Param::QUERY_MOVING)
                : !(param.mTargetFlags & (moving ? Param::QUERY_MOVING : Param::QUERY_STATIC)))
        continue;
      KxAABB leaf;
      if (own ? !sbc->getPartBox(part, &leaf) : !sbc->getBox(&leaf)) continue;
      if (!overlaps(leaf, box)) continue;
      const KxMatrix* inv = own ? rec->getInvWorldMatrix(0) : sbc->getInvWorldMatrix(0);
      // Polygon boxes are in the mesh's local space, so a transformed mesh gets the query box
      // brought back through the inverse matrix. The box of a part that moves by itself was
      // already tested in world space as its leaf, so the next test leaves it out.
      const KxAABB local = (own || sbc->hasTransform()) ? turned(box, *inv) : box;
      if (!own && !overlaps(b.partBox(part), local)) continue;
      const std::vector<SbcBuilder::Polygon> polys = b.polygonsOf(b.parts[part]);
      const std::vector<KxAABB> boxes = b.polygonBoxes(part);
      for (u32 k = 0; k < polys.size(); ++k) {
        if (!overlaps(boxes[k], local)) continue;
        // The attribute of the polygon's first triangle speaks for both halves, so a quad is kept
        // or dropped whole.
        const u32 attr = b.attributes[b.parts[part].triangles[polys[k].first].attr].flags;
        if (!system.checkAttribute(param.mAttributeMask, &attr)) continue;
        // Polygon k of the builder is taken to be polygon k of the part in the loaded file,
        // counted from polygonFirst. The second triangle slot holds kNoTriangle when the polygon
        // is a lone triangle.
        const SbcPolygon& poly = res->getPolygons()[res->getParts()[part].polygonFirst + k];
        out.insert({0, scene.handles[i], part, k, s32(poly.triangle[0])});
        if (poly.triangle[1] != SbcPolygon::kNoTriangle) out.insert({0, scene.handles[i], part, k, s32(poly.triangle[1])});
      }
    }
  }
  return out;
}

TEST_F(QueryTest, RandomWalksOfferExactlyTheBruteForceCandidates) {
  size_t offered = 0;
  for (u32 seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    for (rCollision* m : mMeshes) m->release();
    mMeshes.clear();
    delete mpSystem;
    mpSystem = new RecordingSystem();
    Scene scene;
    std::mt19937 gen(seed);
    for (u32 m = 0; m < 6; ++m) {
      SbcBuilder b = SbcBuilder::randomScene(seed * 10 + m, 300, 1 + m % 4, 50);
      // A transformed grid part offers every polygon its grid cells list, so
      // the transformed meshes below keep BVHs.
      b.rootKind = b.partKind = m >= 1 && m <= 3 ? 1 : 2;
      const s32 h = regist(b, 0xFFFFFFFF, m == 5 ? 2 : 1);
      ASSERT_GE(h, 0);
      scene.builders.push_back(b);
      scene.handles.push_back(h);
    }
    // Mesh 1 placed, mesh 2 moving, mesh 3's part 0 moving on its own.
    const KxMatrix a = turn(0.7f, {5, -3, 2}), b = turn(0.9f, {6, -2, 2}), c = turn(-0.4f, {-8, 1, 3});
    ASSERT_EQ(mpSystem->applyMoveAll(scene.handles[1], &a, 1), 1u);
    ASSERT_EQ(mpSystem->applyMoveAll(scene.handles[2], &a, 1), 1u);
    ASSERT_EQ(mpSystem->applyMoveAll(scene.handles[2], &b, 0), 1u);
    ASSERT_EQ(mpSystem->applyPartMove(mpSystem->getSbc(scene.handles[3]), 0, &c, 1), 1u);
    for (u32 q = 0; q < 40; ++q) {
      std::uniform_real_distribution<f32> pos(-60, 60), size(1, 25);
      const KxAABB box = cube({pos(gen), pos(gen), pos(gen)}, size(gen));
      Param param;
      // The queries rotate through the default, an attribute mask, no moving objects, and both
      // groups; only the last lets mesh 5, registered in group 2, be offered.
      if (q % 4 == 1) param.mAttributeMask = 0x5;
      if (q % 4 == 2) param.mTargetFlags = 15 & ~Param::QUERY_MOVING;
      if (q % 4 == 3) param.mGroupMask = 3;
      const std::set<Key> walked = mpSystem->walk(box, param);
      EXPECT_EQ(walked.size(), mpSystem->visits.size()) << "each triangle once";
      EXPECT_EQ(walked, bruteWalk(*mpSystem, scene, box, param)) << q;
      offered += walked.size();
    }
  }
  // Two empty sets would also be equal; the sum over the four seeds makes sure that enough
  // triangles were compared.
  EXPECT_GT(offered, 400u);
}

TEST_F(QueryTest, RandomGathersEqualTheBruteForceTouches) {
  Scene scene;
  for (u32 m = 0; m < 4; ++m) {
    SbcBuilder b = SbcBuilder::randomScene(70 + m, 400, 1 + m, 40);
    b.rootKind = b.partKind = m % 2 ? 1 : 2;
    scene.builders.push_back(b);
    scene.handles.push_back(regist(b));
  }
  const KxMatrix a = turn(0.3f, {2, 4, -1});
  ASSERT_EQ(mpSystem->applyMoveAll(scene.handles[1], &a, 1), 1u);
  SbchBuilder field = SbchBuilder::randomField(16, 16, 5);
  field.originX = -40;
  field.originZ = -40;
  field.cellSizeX = field.cellSizeZ = 5;
  const s32 hf = addField(field);
  ASSERT_GE(hf, 0);
  std::mt19937 gen(11);
  std::uniform_real_distribution<f32> pos(-45, 45), size(0.5f, 12);
  size_t meshRecords = 0, fieldRecords = 0;
  for (u32 q = 0; q < 60; ++q) {
    KxGeomSphere sphere;
    KxGeomAABB box;
    KxGeomLineSegment segment;
    KxGeomCapsule capsule;
    const KxVector3 c{pos(gen), pos(gen) * 0.3f, pos(gen)};
    const f32 r = size(gen);
    sphere.mSphere = {c.x, c.y, c.z, r};
    box.mAABB = cube(c, r);
    segment.mLineSegment = {c, c + KxVector3{r * 2, -r, r}};
    capsule.mCapsule = {c, c + KxVector3{r, r, -r}, r * 0.3f};
    const KxGeometry* shapes[] = {&sphere, &box, &segment, &capsule};
    const KxGeometry* shape = shapes[q % 4];
    const Param param;
    sCollision::HitList list;
    mpSystem->collectCandidates(shape, &list, param);
    ASSERT_EQ(list.mOverflow, 0u);
    // Unlike the walk's box tests, a gather keeps a polygon when the shape itself touches it. The
    // key ends at the polygon, or at the cell's triangle for a field, and a quad touched on both
    // halves counts once.
    std::set<std::tuple<int, s32, u32, u32>> got, want;
    for (u32 i = 0; i < list.mNum; ++i) {
      const auto* rec = reinterpret_cast<const sCollision::HitRecord*>(list.mpRecord + i * sCollision::kHitRecordSize);
      if (rec->mKind == 2)
        got.insert({2, rec->mHeightFieldIndex, rec->mCell, u32(rec->mCellTriangle)});
      else
        got.insert({0, rec->mSbcIndex, rec->mPartIndex, rec->mPolygonIndex});
    }
    EXPECT_EQ(got.size(), list.mNum) << "no record twice";
    for (size_t i = 0; i < scene.handles.size(); ++i) {
      const sCollision::Sbc* sbc = mpSystem->getSbc(scene.handles[i]);
      const rCollision* res = sbc->mpResource;
      for (u32 part = 0; part < res->getPartNum(); ++part) {
        const SbcPart& sp = res->getParts()[part];
        for (u32 k = 0; k < sp.polygonNum; ++k) {
          const SbcPolygon& poly = res->getPolygons()[sp.polygonFirst + k];
          for (u32 t = 0; t < 2; ++t) {
            if (poly.triangle[t] == SbcPolygon::kNoTriangle) continue;
            const SbcTriangle& tri = res->getTriangles()[sp.triangleFirst + poly.triangle[t]];
            KxVector3 v[3];
            for (u32 j = 0; j < 3; ++j) {
              const f32* p = res->getVertices()[sp.vertexFirst + tri.vertex[j]].pos;
              v[j] = {p[0], p[1], p[2]};
              if (sbc->hasTransform()) v[j] = sbc->getWorldMatrix(0)->transformCoord(v[j]);
            }
            if (shape->isHit(KxTriangle{v[0], v[1], v[2]})) want.insert({0, scene.handles[i], part, k});
          }
        }
      }
    }
    const rCollisionHeightField* f = mpSystem->getHeightField(hf)->getResource();
    for (u32 cell = 0; cell < f->getCellNum(); ++cell)
      for (u32 t = 0; t < 2; ++t) {
        const SbchCell& sc = f->getCells()[cell];
        // A cell holds up to two triangles with a flag for each; t picks the flag as well as the
        // triangle, and a hole gives no key.
        if (!(t ? sc.present1 : sc.present0)) continue;
        rCollisionHeightField::Triangle tri;
        if (f->getCellTriangle(cell, t, &tri) && shape->isHit(KxTriangle{tri.v[0], tri.v[1], tri.v[2]}))
          want.insert({2, hf, cell, t});
      }
    EXPECT_EQ(got, want) << q << " shape type " << shape->getType();
    for (const auto& k : got) ++(std::get<0>(k) == 2 ? fieldRecords : meshRecords);
  }
  EXPECT_GT(meshRecords, 100u);
  EXPECT_GT(fieldRecords, 20u);
}

// Two threads gathering at once share the pool and, without slots of their
// own, take turns on the shared slot; both get what one thread alone gets.
TEST_F(QueryTest, TwoThreadsGatherAtOnce) {
  for (u32 m = 0; m < 3; ++m) {
    SbcBuilder b = SbcBuilder::randomScene(90 + m, 500, 2, 40);
    b.rootKind = b.partKind = m % 2 ? 1 : 2;
    regist(b);
  }
  const Param param;
  auto gather = [&](u32 seed, std::vector<std::vector<u8>>* out) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<f32> pos(-40, 40), size(1, 10);
    for (u32 q = 0; q < 60; ++q) {
      KxGeomSphere sphere;
      sphere.mSphere = {pos(gen), pos(gen), pos(gen), size(gen)};
      sCollision::HitList list;
      mpSystem->collectCandidates(&sphere, &list, param);
      // The raw bytes are copied before the list dies and frees its run. Comparing them later
      // checks the order and the content of the records, not just their number.
      out->emplace_back(list.mpRecord, list.mpRecord + list.mNum * sCollision::kHitRecordSize);
    }
  };
  std::vector<std::vector<u8>> alone[2], together[2];
  gather(1, &alone[0]);
  gather(2, &alone[1]);
  // Each thread has its own generator, lists and output slot, and shares just the query parameter,
  // the system and its pool. The join has to come before the comparison, which reads what the
  // worker wrote.
  std::thread worker([&] { gather(1, &together[0]); });
  gather(2, &together[1]);
  worker.join();
  size_t records = 0;
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(together[i], alone[i]);
    for (const auto& r : alone[i]) records += r.size() / sCollision::kHitRecordSize;
  }
  EXPECT_GT(records, 50u);
}

}  // namespace

namespace {

// Three spheres on the x axis; the last is switched off.
void fillNode(sCollision::Node* node) {
  const u32 attributes[] = {1, 2, 1};
  for (u32 i = 0; i < 3; ++i) {
    KxGeomSphere sphere;
    sphere.mSphere = KxSphere{f32(i) * 5.0f, 0, 0, 1.0f};
    node->addGeometryEx(&sphere, attributes[i], 0, nullptr, nCollision::cGeometry::SET_COPY, false);
  }
  node->getElement(2)->setActive(false);
  // The box is refreshed once the spheres are in. It also takes in the inactive one, as the case
  // with a query around x = 10 shows: the node is entered and offers nothing.
  node->updateBoundingAABB();
}

}  // namespace

TEST_F(QueryTest, NodeWalksOfferTheActiveGeometriesTheShapeTouches) {
  sCollision::Node node;
  fillNode(&node);
  sCollision::Node other;
  struct Case {
    const char* name;
    KxAABB box;
    u32 filter;
    u32 excludeKind;
    const void* exclude;
    std::vector<u32> geometries;
    bool entered;  // the node passed its own tests
  };
  // The wide box spans -1.5 to 6.5 in x, which meets the spheres around 0 and 5 and stops short of
  // the third, starting at 9. Mask 1 shares nothing with the second sphere's attribute 2. An
  // exclusion works when kind and address both match, so the last case, with the node's address
  // under EXCLUDE_SBC, changes nothing.
  const Case cases[] = {
      {"both active spheres", cube({2.5f, 0, 0}, 4), 0x3fffffff, 0, nullptr, {0, 1}, true},
      {"the attribute filter", cube({2.5f, 0, 0}, 4), 1, 0, nullptr, {0}, true},
      {"one sphere's box", cube({0, 0, 0}, 0.5f), 0x3fffffff, 0, nullptr, {0}, true},
      {"only the inactive sphere", cube({10, 0, 0}, 0.5f), 0x3fffffff, 0, nullptr, {}, true},
      {"outside the node", cube({0, 20, 0}, 1), 0x3fffffff, 0, nullptr, {}, false},
      {"the node excluded", cube({2.5f, 0, 0}, 4), 0x3fffffff, Param::EXCLUDE_NODE, &node, {}, false},
      {"another node excluded", cube({2.5f, 0, 0}, 4), 0x3fffffff, Param::EXCLUDE_NODE, &other, {0, 1}, true},
      {"a mesh exclusion of the same object", cube({2.5f, 0, 0}, 4), 0x3fffffff, Param::EXCLUDE_SBC, &node, {0, 1}, true},
  };
  for (const Case& c : cases) {
    Param param;
    param.mAttributeMask = c.filter;
    param.mExcludeKind = c.excludeKind;
    param.mpExclude = const_cast<void*>(c.exclude);
    EXPECT_EQ(mpSystem->walkNode(&node, c.box, param), c.geometries) << c.name;
    // The node is entered once, as a world object, when it is entered at all.
    EXPECT_EQ(mpSystem->begins, c.entered ? std::vector<const sCollision::Node*>{&node}
                                          : std::vector<const sCollision::Node*>{})
        << c.name;
  }
}

TEST_F(QueryTest, ARandomNodeWalkOffersTheBruteForceGeometries) {
  std::mt19937 rng(208);
  std::uniform_real_distribution<f32> at(-20, 20), size(0.2f, 3);
  sCollision::Node node;
  std::vector<KxAABB> boxes;
  for (u32 i = 0; i < 40; ++i) {
    KxGeomAABB box;
    const KxVector3 c{at(rng), at(rng) * 0.25f, at(rng)};
    const f32 h = size(rng);
    box.mAABB = cube(c, h);
    node.addGeometryEx(&box, 1, 0, nullptr, nCollision::cGeometry::SET_COPY, false);
  }
  node.updateBoundingAABB();
  for (u32 i = 0; i < 40; ++i) boxes.push_back(node.getElement(i)->GeometryAABB);
  const Param param;
  for (u32 round = 0; round < 200; ++round) {
    const KxAABB query = cube({at(rng), at(rng) * 0.25f, at(rng)}, size(rng) * 2);
    std::vector<u32> expected;
    for (u32 i = 0; i < boxes.size(); ++i) {
      const KxAABB& b = boxes[i];
      if (b.minpos.x <= query.maxpos.x && b.maxpos.x >= query.minpos.x && b.minpos.y <= query.maxpos.y &&
          b.maxpos.y >= query.minpos.y && b.minpos.z <= query.maxpos.z && b.maxpos.z >= query.minpos.z)
        expected.push_back(i);
    }
    EXPECT_EQ(mpSystem->walkNode(&node, query, param), expected) << "round " << round;
  }
}

namespace {

// A main system with units, so that a skinned mesh rides on a model unit.
class WholeWalkTest : public kxtest::ModelUnitFixture {
 protected:
  void SetUp() override {
    ModelUnitFixture::SetUp();
    mpSystem = new RecordingSystem();
  }
  // The skinned mesh leaves the system with the units; the meshes outlast it.
  void afterUnits() override {
    delete mpSystem;
    mpSystem = nullptr;
    for (rCollision* m : mMeshes) m->release();
  }
  void collisionFrame() {
    mpSystem->beginFrame();
    mpSystem->update();
    mpSystem->endFrame();
  }
  RecordingSystem* mpSystem = nullptr;
  std::vector<rCollision*> mMeshes;
};

// Six one-slot parts of five random triangles each, bound to joint 0.
kxtest::DscBuilder randomSkin(std::mt19937& gen) {
  kxtest::DscBuilder b;
  b.joints.resize(1);
  b.jointMap[0] = 0;
  std::uniform_real_distribution<f32> at(-25, 25), edge(-4, 4);
  for (u32 part = 0; part < 6; ++part) {
    kxtest::DscGroup g;
    g.word = part + 1;
    for (u32 t = 0; t < 5; ++t) {
      const u16 base = u16(b.vertices.size());
      const KxVector3 c{at(gen), at(gen) * 0.3f, at(gen)};
      for (u32 k = 0; k < 3; ++k) {
        kxtest::DscVertex v;
        v.pos = {c.x + edge(gen), c.y + edge(gen), c.z + edge(gen), 1};
        v.joints = {0, 0, 0, 0};
        v.weights = {1, 0, 0, 0};
        b.vertices.push_back(v);
      }
      g.triangles.push_back(u32(b.triangles.size()));
      b.triangles.push_back({{base, u16(base + 1), u16(base + 2)}, 0});
    }
    b.groups.push_back(std::move(g));
  }
  b.records.resize(1);
  return b;
}

// The comparisons include equality, so boxes that just touch overlap. The expected sets are
// compared exactly with the walk's, so this rule has to be the walk's too.
bool boxesOverlap(const KxAABB& a, const KxAABB& b) {
  return a.minpos.x <= b.maxpos.x && a.maxpos.x >= b.minpos.x && a.minpos.y <= b.maxpos.y &&
         a.maxpos.y >= b.minpos.y && a.minpos.z <= b.maxpos.z && a.maxpos.z >= b.minpos.z;
}

}  // namespace

// Meshes, geometry units (one moving, two sharing an owner) and a skinned
// mesh of the same owner together: the whole walk offers the brute-force
// triangles, every active unit geometry whose world box the query touches
// and every skinned triangle whose leaf box it touches.
TEST_F(WholeWalkTest, RandomWholeWalksWithGeometryUnitsOfferTheBruteForceCandidates) {
  Scene scene;
  for (u32 m = 0; m < 3; ++m) {
    SbcBuilder b = SbcBuilder::randomScene(90 + m, 300, 1 + m, 50);
    // Mesh 1 is given a transform below. It gets kind 1, a BVH, since a transformed grid part
    // offers every polygon its cells list, which the brute force does not model.
    b.rootKind = b.partKind = m == 1 ? 1 : 2;
    scene.builders.push_back(b);
    scene.handles.push_back(registMesh(mpSystem, &mMeshes, b));
  }
  const KxMatrix a = turn(0.5f, {4, -2, 1});
  ASSERT_EQ(mpSystem->applyMoveAll(scene.handles[1], &a, 1), 1u);
  std::mt19937 gen(2080);
  kxtest::ModBuilder bones;
  bones.joints = {kxtest::chainJoint(0, 255, 0)};
  rModel* model = load<rModel>(bones, "model\\wholewalk");
  ASSERT_NE(model, nullptr);
  uModel* owner = addModelUnit(0, model);
  owner->mPos = {5, 0, -5};
  auto* skin = new uDynamicSbc;
  units->addUnit(1, skin, 0);
  skin->setOwner(owner, load<rDynamicSbc>(randomSkin(gen), "model\\wholewalk_dsc"));

  std::uniform_real_distribution<f32> pos(-60, 60), extent(1, 8), angle(-3.1f, 3.1f);
  // From here on this name hides the fixture's `units`, which the addUnit call above still
  // reached. The objects are owned here, while the system gets bare pointers in the same order for
  // its keys.
  std::vector<std::unique_ptr<uScrollCollisionGeometry>> units;
  for (u32 u = 0; u < 5; ++u) {
    auto unit = std::make_unique<uScrollCollisionGeometry>();
    ASSERT_TRUE(unit->setGeometryInfoNum(4));
    for (u32 k = 0; k < 4; ++k) {
      const KxVector3 c{pos(gen) * 0.2f, pos(gen) * 0.2f, pos(gen) * 0.2f};
      const f32 e = extent(gen);
      KxGeomAABB box;
      box.mAABB = cube(c, e);
      KxGeomSphere ball;
      ball.mSphere = {c.x, c.y, c.z, e};
      KxGeomCapsule capsule;
      capsule.mCapsule = {c, c + KxVector3{0, 2 * e, e}, e * 0.5f};
      const KxGeometry* shapes[] = {&box, &ball, &capsule};
      unit->editGeometryInfo(k)->setGeometry(shapes[(u + k) % 3]);
      unit->editGeometryInfo(k)->mAttribute.Attribute = k % 2 ? 0x5 : 0x2;
    }
    // One record off in every other unit, one unit in group 2 only, unit 1
    // moving, units 0 and 2 owned by the skinned mesh's owner.
    unit->editGeometryInfo(3)->setActive(u % 2 == 0);
    if (u == 4) unit->getFilter().setScrGroupIndex(1);
    if (u == 0 || u == 2) unit->setOwner(owner);
    // The transform is reserved before setup(), and the flag is false for unit 1 alone, which
    // leaves that unit moving in this frame.
    unit->reserveMatrix(turn(angle(gen), {pos(gen), pos(gen), pos(gen)}), u != 1);
    unit->setup();
    mpSystem->units.push_back(unit.get());
    units.push_back(std::move(unit));
  }
  gameFrame();
  collisionFrame();
  ASSERT_TRUE(skin->isQueryable());
  ASSERT_TRUE(units[1]->isMatrixSet() && !units[1]->isMatrixReset()) << "unit 1 moves";

  size_t nodeVisits = 0, skinVisits = 0;
  for (u32 q = 0; q < 180; ++q) {
    SCOPED_TRACE(q);
    const KxAABB box = cube({pos(gen) * 0.5f, pos(gen) * 0.5f, pos(gen) * 0.5f}, extent(gen) * 3);
    Param param;
    // Each variant gets 30 of the 180 queries. The mask for group 2 leaves unit 4 of the five
    // units, and ignoring the owner drops units 0 and 2 and the skinned mesh at once.
    if (q % 6 == 1) param.mAttributeMask = 0x4;
    if (q % 6 == 2) param.mGroupMask = 2;
    if (q % 6 == 3) param.mOptions[Param::OPTION_GEOMETRY] = 0;
    if (q % 6 == 4) param.mTargetFlags = 15 & ~Param::QUERY_MOVING;
    if (q % 6 == 5) param.mpIgnoreOwner = owner;
    std::set<Key> expected = bruteWalk(*mpSystem, scene, box, param);
    for (size_t u = 0; u < units.size() && param.mOptions[Param::OPTION_GEOMETRY]; ++u) {
      const uScrollCollisionGeometry& unit = *units[u];
      const sCollision::Node* node = unit.getNode();
      const bool moving = unit.isMatrixSet() && !unit.isMatrixReset();
      if (!(param.mTargetFlags & (moving ? Param::QUERY_MOVING : Param::QUERY_STATIC))) continue;
      // Units 1, 3 and 4 are given no owner, so without the first half of this test a query that
      // ignores nobody could drop them.
      if (param.mpIgnoreOwner && unit.getOwner() == param.mpIgnoreOwner) continue;
      if (!node || !unit.isFilterHit(param.mTypeMask, param.mGroupMask) ||
          !boxesOverlap(node->getBoundingAABB(), box))
        continue;
      for (u32 i = 0; i < node->getGeometryNum(); ++i) {
        const nCollision::cGeometry* element = node->getElement(i);
        const u32 attribute = unit.getGeometryAttribute(i)->Attribute;
        if (!element || !element->isActive() || !boxesOverlap(element->GeometryAABB, box)) continue;
        if (!mpSystem->checkAttribute(param.mAttributeMask, &attribute)) continue;
        expected.insert({1, s32(u), i, 0, 0});
      }
    }
    // A skinned triangle has no attribute record: it counts as one without.
    const bool skinPasses = param.mpIgnoreOwner != owner && (param.mGroupMask & skin->getSbcGroup()) &&
                            (param.mTypeMask & skin->getSbcType()) && mpSystem->checkAttribute(param.mAttributeMask, nullptr);
    // The filters apply to the skinned mesh as a whole, and mTargetFlags is not among them.
    // Without an attribute it reads as 0x3fffffff, which shares a class with both masks in use.
    for (u32 i = 0; skinPasses && i < skin->getPartNodeNum(); ++i) {
      const uDynamicSbc::PartNode* part = skin->getPartNode(i);
      for (u32 s = 0; s < part->subNum && s < 2; ++s) {
        const uDynamicSbc::SubNode& sub = part->sub[s];
        const rDynamicSbc::Group* group = skin->getStaticData()->getGroup(sub.partIndex);
        // A sub-node's leaf box k belongs to entry first + k of the group's list, and pTriangle
        // turns that into the mesh-wide number that the walk reports. The test is on the box, not
        // on the triangle.
        for (u32 k = 0; sub.built && k < sub.triangleNum; ++k)
          if (boxesOverlap(sub.pLeafBox[k], box)) expected.insert({3, 0, i, s, s32(group->pTriangle[sub.first + k])});
      }
    }
    const std::set<Key> walked = mpSystem->walkWithNodes(box, param);
    EXPECT_EQ(walked.size(), mpSystem->visits.size()) << "each candidate once";
    EXPECT_EQ(walked, expected);
    for (const Key& k : walked) {
      nodeVisits += std::get<0>(k) == 1;
      skinVisits += std::get<0>(k) == 3;
    }
  }
  // The equality would also hold if no geometry unit or skinned triangle were ever met, so both
  // kinds have to turn up often enough.
  EXPECT_GT(nodeVisits, 30u);
  EXPECT_GT(skinVisits, 10u);
  // The units are destroyed while the collision system still exists, and the bare pointers it kept
  // for the keys are dropped with them.
  units.clear();
  mpSystem->units.clear();
}
