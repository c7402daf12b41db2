// The query walk's skinned-mesh route on a real model unit, skinned mesh and
// collision system: a segment cast reaches a skinned mesh's current
// triangles through the registry's tree, and each filter of the query
// parameter turns the mesh away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/collision/rDynamicSbc.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "tests/engine/model/ModelTestSupport.h"
#include "tools/builders/DscBuilder.h"

namespace {

using kxtest::DscBuilder;

// One slot bound to joint number 0, so the vertices ride on the owner.
DscBuilder oneSlot() {
  DscBuilder b;
  b.joints.resize(1);
  b.jointMap[0] = 0;
  return b;
}

// A part of one triangle at x, x + 1 and x + 2 in the plane z = 0 (scaled
// by `size`), naming the 32-byte record `record`.
void addPart(DscBuilder& b, u32 id, f32 x, u16 record = 0, f32 size = 1) {
  // The index of this part's first vertex has to be taken before the loop appends, because the
  // triangle below names its corners by position in the whole vertex array: the second part gets
  // base 3 and corners 3, 4 and 5.
  const u16 base = u16(b.vertices.size());
  for (u32 i = 0; i < 3; ++i) {
    kxtest::DscVertex v;
    // With x = 0 and size 1 the corners are (0, 0), (1, 0) and (2, 1). At y = 0.25, the height
    // castAt uses, the triangle covers x 0.5 to 1.25, so a cast at x + 1 falls inside it.
    v.pos = {x + f32(i) * size, f32(i == 2) * size, 0, 1};
    v.joints = {0, 0, 0, 0};
    v.weights = {1, 0, 0, 0};
    b.vertices.push_back(v);
  }
  kxtest::DscGroup g;
  g.word = id;
  g.triangles.push_back(u32(b.triangles.size()));
  b.triangles.push_back({{base, u16(base + 1), u16(base + 2)}, record});
  b.groups.push_back(std::move(g));
}

// A collision system that records the triangles a walk offers.
class SkinRecorder : public sCollision {
 public:
  // Returning 1 reports a hit. That ends a hint walk whose hinted triangle still matches, but a
  // full walk goes on to its next triangle, as the expected lists of the hint test show.
  u32 record(ScrCollisionInfo*, SbcInfo* c) {
    seen.push_back({c->mPartIndex, c->mTriangleIndex});
    return 1;
  }
  std::vector<std::pair<u32, u32>> hintWalk(const SbcInfo& hint, const KxAABB& box) {
    seen.clear();
    const Param& q = Param::getDefault();
    TraverseParam p;
    p.mpParam = &q;
    p.mpHint = &hint;
    p.mCallback[0].testTriangle = static_cast<TestFn>(&SkinRecorder::record);
    KxGeomAABB shape;
    shape.mAABB = box;
    traverseHint(&shape, &p);
    return seen;
  }
  std::vector<std::pair<u32, u32>> seen;
};

class SkinQueryTest : public kxtest::ModelUnitFixture {
 protected:
  // The collision system is created before the units are added, and the closing step() runs one
  // frame, so each test starts with the mesh already skinned at x 10 and queryable. A failed
  // ASSERT here makes GoogleTest skip the test body, so the tests can use the pointers without
  // checking them.
  void SetUp() override {
    ModelUnitFixture::SetUp();
    collision = new SkinRecorder();
    kxtest::ModBuilder b;
    b.joints = {kxtest::chainJoint(0, 255, 0)};
    model = load<rModel>(b, "model\\skinq");
    ASSERT_NE(model, nullptr);
    owner = new uModel;
    units->addUnit(0, owner, 0);
    owner->setModel(model);
    owner->mPos = {10, 0, 0};
    DscBuilder d = oneSlot();
    addPart(d, 3, 0);
    addPart(d, 4, 100);
    // Far away: a triangle too small to carry a unit normal, whose record
    // number lies past the mesh's records.
    addPart(d, 5, 200, 9, 1e-4f);
    d.records.resize(1);
    d.records[0] = {0x05, 0x00, 0x00, 0x40};
    mesh = new uDynamicSbc;
    units->addUnit(1, mesh, 0);
    mesh->setOwner(owner, load<rDynamicSbc>(d, "model\\skinq_dsc"));
    step();
    ASSERT_TRUE(mesh->isQueryable());
  }
  void afterUnits() override {
    delete collision;
    collision = nullptr;
  }
  void step() {
    // The units go first: the collision update then works with the positions this frame gave them.
    // A test that moves the owner has to call this again before a cast can see the move.
    gameFrame();
    collision->update();
  }
  // A cast along z through the point (x, 0.25) of the plane z = 0.
  u32 castAt(f32 x, const sCollision::Param& q, sCollision::TriangleInfo* out) {
    return collision->traceLineSegment(KxLineSegment{{x, 0.25f, -5}, {x, 0.25f, 5}}, true, out, q);
  }

 public:
  SkinRecorder* collision = nullptr;
  rModel* model = nullptr;
  uModel* owner = nullptr;
  uDynamicSbc* mesh = nullptr;
};

TEST_F(SkinQueryTest, ACastHitsTheSkinnedTriangleWhereItsOwnerCarriesIt) {
  sCollision::TriangleInfo hit;
  // The first part's triangle is carried to x 10-12.
  ASSERT_NE(castAt(11, sCollision::Param::getDefault(), &hit), 0u);
  EXPECT_TRUE(hit.isSkinned());
  EXPECT_FALSE(hit.isMesh());
  EXPECT_EQ(hit.mpMesh, mesh);
  EXPECT_EQ(hit.mPartIndex, 0u);
  EXPECT_EQ(hit.mTriangleIndex, 0u);
  // The cast runs from z = -5 to z = 5 and meets the plane z = 0 after 5 of its 10 units, which
  // gives the rate 0.5.
  EXPECT_NEAR(hit.mHitRate, 0.5f, 1e-5f);
  EXPECT_NEAR(hit.mHitPos.x, 11, 1e-4f);
  EXPECT_NEAR(hit.mHitPos.z, 0, 1e-4f);
  EXPECT_NEAR(std::fabs(hit.mPlane.nz), 1, 1e-5f);
  // The second part's triangle, at x 110-112.
  ASSERT_NE(castAt(111, sCollision::Param::getDefault(), &hit), 0u);
  // mPartIndex is the part's place in the mesh, not its id 4, and mTriangleIndex counts through
  // the whole mesh. mFaceIndex, checked in a later test, counts within the part's sub-list.
  EXPECT_EQ(hit.mPartIndex, 1u);
  EXPECT_EQ(hit.mTriangleIndex, 1u);
  // Where the triangle was before the owner moved: nothing.
  EXPECT_EQ(castAt(1, sCollision::Param::getDefault(), &hit), 0u);
}

TEST_F(SkinQueryTest, TheHitFollowsTheOwnerAfterTheNextFrame) {
  sCollision::TriangleInfo hit;
  owner->mPos = {30, 0, 0};
  step();
  EXPECT_EQ(castAt(11, sCollision::Param::getDefault(), &hit), 0u);
  ASSERT_NE(castAt(31, sCollision::Param::getDefault(), &hit), 0u);
  EXPECT_NEAR(hit.mHitPos.x, 31, 1e-4f);
}

TEST_F(SkinQueryTest, EachFilterOfTheQueryTurnsTheMeshAway) {
  struct Case {
    const char* name;
    // A lambda without captures converts to this plain function pointer, so a case gets the
    // fixture as an argument when it has to reach the mesh or its owner.
    void (*set)(sCollision::Param&, SkinQueryTest&);
    bool hits;
  };
  const Case cases[] = {
      {"default", [](sCollision::Param&, SkinQueryTest&) {}, true},
      {"skinned meshes off",
       [](sCollision::Param& q, SkinQueryTest&) { q.mOptions[sCollision::Param::OPTION_DEFORMABLE] = 0; }, false},
      {"the mesh excluded",
       [](sCollision::Param& q, SkinQueryTest& t) {
         q.mExcludeKind = sCollision::Param::EXCLUDE_SKIN;
         q.mpExclude = t.mesh;
       },
       false},
      {"another skinned mesh excluded",
       [](sCollision::Param& q, SkinQueryTest& t) {
         q.mExcludeKind = sCollision::Param::EXCLUDE_SKIN;
         // The kind and the pointer have to match together: here the kind fits but the owner's
         // address is not the mesh's, and in the next case the address fits but the kind is
         // EXCLUDE_SBC. Both casts still hit.
         q.mpExclude = t.owner;
       },
       true},
      {"a mesh of another kind excluded",
       [](sCollision::Param& q, SkinQueryTest& t) {
         q.mExcludeKind = sCollision::Param::EXCLUDE_SBC;
         q.mpExclude = t.mesh;
       },
       true},
      {"the owner skipped", [](sCollision::Param& q, SkinQueryTest& t) { q.mpIgnoreOwner = t.owner; }, false},
      {"another group", [](sCollision::Param& q, SkinQueryTest&) { q.mGroupMask = 2; }, false},
      {"no type in common",
       [](sCollision::Param& q, SkinQueryTest& t) {
         t.mesh->setSbcType(2);
         q.mTypeMask = 1;
       },
       false},
      {"a bit-30 filter refuses a hit without attribute",
       [](sCollision::Param& q, SkinQueryTest&) { q.mAttributeMask = 0x7fffffff; }, false},
      {"a filter sharing a class with a hit without attribute",
       [](sCollision::Param& q, SkinQueryTest&) { q.mAttributeMask = 1; }, true},
      {"its part switched off", [](sCollision::Param&, SkinQueryTest& t) { t.mesh->mFlgPartsActive[3] = false; },
       false},
      {"the other part switched off", [](sCollision::Param&, SkinQueryTest& t) { t.mesh->mFlgPartsActive[4] = false; },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sCollision::Param q = sCollision::Param::getDefault();
    // The cases share one mesh, so the type and the part flags that an earlier case changed are
    // restored before the next one is applied. The flags are indexed by part id, 3 and 4, not by
    // position.
    mesh->setSbcType(0xffffffff);
    mesh->mFlgPartsActive[3] = mesh->mFlgPartsActive[4] = true;
    c.set(q, *this);
    sCollision::TriangleInfo hit;
    EXPECT_EQ(castAt(11, q, &hit) != 0, c.hits);
  }
}

TEST_F(SkinQueryTest, ATriangleFilterSeesTheSkinnedCandidate) {
  struct Seen {
    u32 calls = 0;
    bool skinned = false;
  } seen;
  sCollision::Param q = sCollision::Param::getDefault();
  q.setTriangleFilter(
      &seen,
      [](void* object, const sCollision::SbcInfo& c, void*, const GridStamp*, bool) {
        auto* s = static_cast<Seen*>(object);
        ++s->calls;
        s->skinned = c.isSkinned();
        // Refusing the candidate makes the cast return 0, so the call count is what shows that the
        // filter was asked once and that the mesh was not simply missed.
        return false;
      },
      nullptr);
  sCollision::TriangleInfo hit;
  EXPECT_EQ(castAt(11, q, &hit), 0u);
  EXPECT_EQ(seen.calls, 1u);
  EXPECT_TRUE(seen.skinned);
}

TEST_F(SkinQueryTest, ACandidateListKeepsNoSkinnedTriangle) {
  // The list's records have no form for a skinned triangle, so none is gathered.
  KxGeomAABB query;
  query.mAABB = {{9, -1, -1}, {13, 2, 1}};
  sCollision::HitList list;
  EXPECT_EQ(collision->collectCandidates(&query, &list, sCollision::Param::getDefault()), 0u);
  EXPECT_EQ(list.mNum, 0u);
}

TEST_F(SkinQueryTest, AMeshTriangleReadsItsVerticesInTheWordsOrderAndItsRecordsAttribute) {
  sCollision::SbcInfo hit;
  ASSERT_TRUE(hit.setMeshTriangle(mesh, 0, 0, 0));
  EXPECT_TRUE(hit.hasMeshTriangle());
  EXPECT_EQ(hit.mTransformed, 1);
  EXPECT_EQ(hit.mStatic, 0);
  KxVector3 v[3];
  ASSERT_TRUE(hit.getMeshVertices(&v[0], &v[1], &v[2]));
  // The file's vertices 0, 1, 2 carried to x 10: the word gives them as first, third, second.
  EXPECT_EQ(v[0], KxVector3(10, 0, 0));
  EXPECT_EQ(v[1], KxVector3(12, 1, 0));
  EXPECT_EQ(v[2], KxVector3(11, 0, 0));
  // The edges from the first corner are (2, 1, 0) and (1, 0, 0), and their cross product is (0, 0,
  // -1). The swapped order of the second and third corner is what turns it to -z.
  EXPECT_EQ(hit.getMeshNormal(), KxVector3(0, 0, -1));
  EXPECT_EQ(hit.getMeshAttribute(), 0x40000005u);
  EXPECT_EQ(hit.getAttribute(), 0x40000005u) << "a mesh triangle is the fourth source of the word";
  // The default filter turns a bit-30 attribute away; a bit-30 filter takes it.
  const u32 word = hit.getAttribute();
  EXPECT_FALSE(collision->testAttribute(0x3fffffff, &word));
  EXPECT_TRUE(collision->testAttribute(0x40000001, &word));

  // The skinned hit of a cast names the same triangle.
  sCollision::TriangleInfo cast;
  // The default mask refuses 0x40000005, as the lines above show, yet the cast hits: a walk
  // filters a skinned triangle as one without an attribute. The record's word can still be read
  // from the hit.
  ASSERT_NE(castAt(11, sCollision::Param::getDefault(), &cast), 0u);
  EXPECT_TRUE(cast.hasMeshTriangle());
  EXPECT_EQ(cast.mFaceIndex, 0u);
  EXPECT_EQ(cast.getMeshAttribute(), 0x40000005u);
}

TEST_F(SkinQueryTest, AMeshTriangleOutsideItsMeshLeavesTheRecordReset) {
  struct Case {
    const char* what;
    u32 part;
    u16 sub;
    u32 triangle;
  };
  const Case cases[] = {
      {"part past the count", 3, 0, 0},
      {"sub-list past the part's", 0, 1, 0},
      {"sub-list past the two a part may have", 0, 2, 0},
      {"triangle past the sub-list", 0, 0, 1},
      {"triangle far past", 1, 0, 0xffffffff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sCollision::SbcInfo hit;
    EXPECT_FALSE(hit.setMeshTriangle(mesh, c.part, c.sub, c.triangle));
    EXPECT_FALSE(hit.hasMeshTriangle());
    EXPECT_EQ(hit.getAttribute(), 0x3fffffffu);
    // The same numbers read straight from a record give nothing either.
    sCollision::SbcInfo raw;
    raw.mpMesh = mesh;
    raw.mMeshValid = 1;
    raw.mPartIndex = c.part;
    raw.mMeshSubIndex = c.sub;
    raw.mFaceIndex = c.triangle;
    // The corners start at 1, so the zeros checked below prove that a failed read clears its
    // outputs and does not just leave them alone.
    KxVector3 v[3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    EXPECT_FALSE(raw.getMeshVertices(&v[0], &v[1], &v[2]));
    for (const KxVector3& x : v) EXPECT_EQ(x, KxVector3());
    EXPECT_EQ(raw.getMeshNormal(), KxVector3());
    EXPECT_EQ(raw.getMeshAttribute(), 0x3fffffffu);
  }
  sCollision::SbcInfo none;
  EXPECT_FALSE(none.setMeshTriangle(nullptr, 0, 0, 0));
  EXPECT_FALSE(none.hasMeshTriangle());
}

TEST_F(SkinQueryTest, ADegenerateMeshTriangleGivesItsRawCrossProduct) {
  sCollision::SbcInfo hit;
  ASSERT_TRUE(hit.setMeshTriangle(mesh, 2, 0, 0));
  KxVector3 v[3];
  ASSERT_TRUE(hit.getMeshVertices(&v[0], &v[1], &v[2]));
  const KxVector3 raw = (v[1] - v[0]).cross(v[2] - v[0]);
  // The part's edges are about 1e-4 long, which makes the cross product's length about 1e-8. The
  // two bounds make sure the triangle is neither collapsed to nothing nor large enough for the
  // normal to be scaled to length 1.
  ASSERT_GT(raw.length(), 0.0f);
  ASSERT_LT(raw.length(), 1.1920929e-7f);
  EXPECT_EQ(hit.getMeshNormal(), raw);
  EXPECT_EQ(hit.getMeshAttribute(), 0x3fffffffu) << "its record number is past the records";
}

TEST_F(SkinQueryTest, ASkinnedHintIsRetestedAndAStaleOneWalksEverything) {
  const KxAABB both{{9, -1, -1}, {113, 2, 1}};
  const std::vector<std::pair<u32, u32>> all{{0, 0}, {1, 1}};
  struct Case {
    const char* name;
    void* unit;
    u32 subMesh;
    u32 triangle;
    std::vector<std::pair<u32, u32>> seen;
  };
  const Case cases[] = {
      {"a hint hit returns at once", mesh, 0, 0, {{0, 0}}},
      {"the second part's triangle", mesh, 1, 1, {{1, 1}}},
      {"a triangle of another part", mesh, 0, 1, all},
      {"a sub-mesh past the last", mesh, 5, 0, all},
      {"a unit not registered", owner, 0, 0, all},
  };
  for (const Case& c : cases) {
    sCollision::SbcInfo hint;
    hint.reset();
    hint.mpMesh = static_cast<const uDynamicSbc*>(c.unit);
    hint.mMeshValid = 1;
    // A hint holds when its part really lists its triangle. The pair (0, 1) names a part and a
    // triangle that both exist, but triangle 1 belongs to part 1, so the walk goes over the whole
    // box instead.
    hint.mPartIndex = c.subMesh;
    hint.mTriangleIndex = c.triangle;
    auto seen = collision->hintWalk(hint, both);
    // The order in which a full walk reaches the two parts is left open, so the visits are sorted
    // before they are compared.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, c.seen) << c.name;
  }
}

}  // namespace
