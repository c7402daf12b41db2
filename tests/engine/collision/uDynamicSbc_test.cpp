// The skinned collision mesh unit on a real model unit and collision system:
// its defaults and properties, the part nodes, the refused data, the skinning
// rule, the part switches, the owner's death, a second owner, the data found
// by the model's path, and the same bytes with one and two job threads.
#include "engine/collision/uDynamicSbc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/collision/cBVHCollision.h"
#include "engine/collision/rDynamicSbc.h"
#include "engine/core/KxPropertyList.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "tests/engine/model/ModelTestSupport.h"
#include "tools/builders/DscBuilder.h"

namespace {

using kxtest::DscBuilder;
using kxtest::DscVertex;

// Slot 0 is bound as joint number 0 stands; slot 1's matrix moves a point
// 5 along x before joint number 1 carries it, so the two slots always differ.
DscBuilder twoSlots() {
  DscBuilder b;
  b.joints.resize(2);
  // Element 12 is row 3, column 0 of the matrix, the place where jointAt reads the x of a
  // translation.
  b.joints[1].matrix[12] = 5;
  b.jointMap[0] = 0;
  b.jointMap[1] = 1;
  return b;
}

DscVertex vertex(f32 x, f32 y, f32 z, std::array<u8, 4> slots, std::array<f32, 4> weights) {
  DscVertex v;
  v.pos = {x, y, z, 1};
  v.joints = slots;
  v.weights = weights;
  return v;
}

// One part (ID `id`) of `count` triangles over three vertices at x.
void addPart(DscBuilder& b, u32 id, u32 count, f32 x) {
  // Taken before the vertices are added, so that the triangles name this part's own three: a
  // second part starts at 3 and uses 3, 4 and 5.
  const u16 base = u16(b.vertices.size());
  // The corners are (x, 0, 0), (x + 1, 0, 0) and (x + 2, 1, 0), bound wholly to slot 0, so a part
  // follows joint 0 alone.
  for (u32 i = 0; i < 3; ++i) b.vertices.push_back(vertex(x + f32(i), f32(i == 2), 0, {0, 0, 0, 0}, {1, 0, 0, 0}));
  kxtest::DscGroup g;
  g.word = id;
  // All triangles of a part share the same three vertices. The count therefore sets the size of
  // the trees without filling the vertex table, whose indices are only 16 bits wide.
  for (u32 i = 0; i < count; ++i) {
    // The group lists triangles by index, and the size before the push is the index of the
    // triangle added next.
    g.triangles.push_back(u32(b.triangles.size()));
    b.triangles.push_back({{base, u16(base + 1), u16(base + 2)}, 0});
  }
  b.groups.push_back(std::move(g));
}

class DynamicSbcTest : public kxtest::ModelUnitFixture {
 protected:
  void SetUp() override {
    ModelUnitFixture::SetUp();
    collision = new sCollision();
    kxtest::ModBuilder b;
    // With an owner at (10, 0, 0), joint 0 lands at x 10 and joint 1 at y 2. The expected
    // positions further down rest on this.
    b.joints = {kxtest::chainJoint(0, 255, 0), kxtest::chainJoint(1, 0, 2)};
    model = load<rModel>(b, "model\\skin");
    ASSERT_NE(model, nullptr);
  }
  // The units go first: they unregister from the collision system.
  void afterUnits() override {
    delete collision;
    collision = nullptr;
  }
  uModel* addOwner() {
    uModel* m = addModelUnit(0, model);
    // Away from the origin, so that skinned results differ from the stored vertices: a part at x 0
    // must give a box from 9, where an unskinned one would give -1.
    m->mPos = {10, 0, 0};
    return m;
  }
  // Passing null data makes setOwner look for it by the model's path. The unit comes back even if
  // setOwner refused the data, so callers check isBuilt() themselves.
  uDynamicSbc* addMesh(uModel* owner, rDynamicSbc* data) {
    auto* u = new uDynamicSbc;
    units->addUnit(1, u, 0);
    u->setOwner(owner, data);
    return u;
  }
  rDynamicSbc* data(const DscBuilder& b, const char* path = "model\\skin_dsc") { return load<rDynamicSbc>(b, path); }
  // The units' passes, then the collision frame that updates the meshes.
  void step() {
    gameFrame();
    collision->update();
  }
  KxVector3 jointAt(const uModel* m, u32 index) {
    const KxMatrix& w = m->getJoint(index)->getWorldMatrix();
    return {w.m[3][0], w.m[3][1], w.m[3][2]};
  }
  sCollision* collision = nullptr;
  rModel* model = nullptr;
};

TEST_F(DynamicSbcTest, AFreshUnitHasItsDefaultsAndPropertiesInOrder) {
  uDynamicSbc u;
  EXPECT_EQ(u.getOwner(), nullptr);
  EXPECT_EQ(u.getStaticData(), nullptr);
  // The empty box is inside out, with the largest float as its minimum and the lowest as its
  // maximum, so the first point merged into it replaces both.
  EXPECT_EQ(u.getBox().minpos.x, 3.4028235e38f);
  EXPECT_EQ(u.getBox().maxpos.x, -3.4028235e38f);
  EXPECT_EQ(u.getSbcType(), 0xFFFFFFFFu);
  EXPECT_EQ(u.getSbcGroup(), 1u);
  EXPECT_TRUE(u.mFlgMultiThread);
  EXPECT_FALSE(u.isUpdated());
  EXPECT_EQ(u.getPartNodeNum(), 0u);
  for (bool on : u.mFlgPartsActive) EXPECT_TRUE(on);
  EXPECT_STREQ(u.getName(), "uDynamicSbc");
  KxPropertyList list;
  u.registerProperties(&list);
  const char* names[] = {"mSbcType", "mpOwner", "mpStaticData", "mFlgMultiThread", "mFlgPartsActive"};
  KxProperty* p = list.getFirst();
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->getName(), "mSbcType");
  EXPECT_STREQ(list.getProperty(1)->getName(), "mSbcGroup");
  // The table leaves out mSbcGroup, which stands second in the list. Each later name is therefore
  // found one place further on: mpOwner is names[1] but property 2, and mFlgPartsActive is
  // names[4] but property 5.
  for (u32 i = 1; i < 5; ++i) EXPECT_STREQ(list.getProperty(i + 1)->getName(), names[i]) << i;
  EXPECT_TRUE(list.getProperty(5)->isArray());
}

// An index from 0 to 31 becomes the mask with that one bit set, so 5 gives 32. Past that range, 32
// gives an empty mask and 33 gives mask 1, the same as a fresh unit has.
TEST_F(DynamicSbcTest, TheGroupSetterTakesAnIndexAndThePropertyKeepsTheGroup) {
  struct Case {
    u8 index;
    u32 mask;
  } cases[] = {{0, 1}, {5, 32}, {31, 0x80000000u}, {32, 0}, {33, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.index));
    uDynamicSbc u;
    u.setSbcGroup(c.index);
    EXPECT_EQ(u.getSbcGroup(), c.mask);
  }
  uDynamicSbc u;
  u.setSbcGroup(3);
  KxPropertyList list;
  u.registerProperties(&list);
  KxProperty* group = list.findProperty("mSbcGroup");
  ASSERT_NE(group, nullptr);
  // The property reads the index back, not the mask. That makes a read followed by a write
  // harmless: 3 is read, 3 is written and the mask stays 8, whereas writing the mask 8 as an index
  // would give 256.
  const u32 read = u32(group->getInteger());
  EXPECT_EQ(read, 3u);
  group->setU32(read);
  EXPECT_EQ(u.getSbcGroup(), 8u);
}

TEST_F(DynamicSbcTest, PartsOfMoreThanAThousandTrianglesAreSplitInTwoTrees) {
  struct Case {
    u32 triangles;
    u32 subNum;
    // The first tree takes half the triangles, rounded down, and the second the rest, so 1001
    // becomes 500 and 501. There is no third tree: 2001 gives 1000 and 1001, and the second tree
    // may pass a thousand.
    u32 first, second;
  } cases[] = {{1, 1, 1, 0}, {1000, 1, 1000, 0}, {1001, 2, 500, 501}, {2001, 2, 1000, 1001}};
  uModel* owner = addOwner();
  u32 n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.triangles);
    DscBuilder b = twoSlots();
    addPart(b, 7, c.triangles, 0);
    const std::string path = "model\\split" + std::to_string(n++);
    uDynamicSbc* u = addMesh(owner, data(b, path.c_str()));
    ASSERT_TRUE(u->isBuilt());
    const uDynamicSbc::PartNode* part = u->getPartNode(0);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->id, 7u);
    ASSERT_EQ(part->subNum, c.subNum);
    EXPECT_EQ(part->sub[0].triangleNum, c.first);
    EXPECT_EQ(part->sub[0].pTree->getLeafNum(), c.first);
    if (c.subNum == 2) {
      // The second tree starts at the triangle where the first one ends, so the two together cover
      // the part with no gap or overlap.
      EXPECT_EQ(part->sub[1].first, c.first);
      EXPECT_EQ(part->sub[1].triangleNum, c.second);
      EXPECT_EQ(part->sub[1].pTree->getLeafNum(), c.second);
    }
  }
}

TEST_F(DynamicSbcTest, DataWhoseIndicesLeaveItsTablesIsNotBuilt) {
  struct Case {
    const char* name;
    void (*spoil)(DscBuilder&);
  } cases[] = {
      {"part ID 256", [](DscBuilder& b) { b.groups[0].word = 256; }},
      {"part ID 0xffffffff", [](DscBuilder& b) { b.groups[0].word = 0xffffffffu; }},
      {"first joint slot past the slots", [](DscBuilder& b) { b.vertices[0].joints[0] = 2; }},
      {"a weighted later slot past the slots",
       [](DscBuilder& b) {
         // The weights before the third are both nonzero, so the third counts and its slot 9 would
         // be read, although only slots 0 and 1 exist.
         b.vertices[1].joints = {0, 1, 9, 0};
         b.vertices[1].weights = {0.5f, 0.25f, 0.25f, 0};
       }},
      {"65,536 parts", [](DscBuilder& b) { b.groups.resize(0x10000); }},
  };
  uModel* owner = addOwner();
  u32 n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DscBuilder b = twoSlots();
    addPart(b, 1, 2, 0);
    // The data is spoiled after a sound part has been added, because the cases change group 0 and
    // vertices 0 and 1.
    c.spoil(b);
    const std::string path = "model\\bad" + std::to_string(n++);
    rDynamicSbc* bad = data(b, path.c_str());
    ASSERT_NE(bad, nullptr) << "the reader takes it";
    uDynamicSbc* u = addMesh(owner, bad);
    // The reader accepts this data, so the check is the unit's own. A refusal lets go of the owner
    // as well as the data, and the step that follows must pass over the unit.
    EXPECT_FALSE(u->isBuilt());
    EXPECT_EQ(u->getOwner(), nullptr);
    EXPECT_EQ(u->getStaticData(), nullptr);
    step();
    EXPECT_FALSE(u->isUpdated());
  }
  // A later slot whose weight run has ended is never read, whatever it holds.
  DscBuilder b = twoSlots();
  addPart(b, 1, 2, 0);
  b.vertices[0].joints = {0, 200, 200, 200};
  // The zero in second place ends the run, so the two slots numbered 200 behind it do not matter,
  // even with weights of 0.5.
  b.vertices[0].weights = {1, 0, 0.5f, 0.5f};
  EXPECT_TRUE(addMesh(owner, data(b, "model\\unread"))->isBuilt());
  // The sound unit is built but has had no step since, so it is not registered yet. The count also
  // shows that none of the refused units got in.
  EXPECT_EQ(collision->getSbcSkinMesh().getRegisterNum(), 0u);
}

// The first weight may be zero without ending anything: (0, 1, 0, 0) still reaches the second
// slot. From the second place on, the first zero ends the run, and the weights behind it are
// dropped without scaling the others up.
TEST_F(DynamicSbcTest, LaterWeightsCountOnlyWhileNoneBeforeThemIsZero) {
  struct Case {
    const char* name;
    std::array<u8, 4> slots;
    std::array<f32, 4> weights;
    f32 slot0, slot1;  // the expected share of each slot's point
  } cases[] = {
      {"first slot alone", {0, 1, 1, 1}, {1, 0, 0, 0}, 1, 0},
      {"(1, 0, 0.5, 0.5): the first slot alone", {0, 1, 1, 1}, {1, 0, 0.5f, 0.5f}, 1, 0},
      {"second slot alone", {0, 1, 0, 0}, {0, 1, 0, 0}, 0, 1},
      {"half and half", {0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}, 0.5f, 0.5f},
      {"three slots", {0, 1, 1, 0}, {0.5f, 0.25f, 0.25f, 0}, 0.5f, 0.5f},
  };
  DscBuilder b = twoSlots();
  // All vertices lie at the origin, so a skinned position is just the weighted sum of the points
  // its slots carry.
  for (const Case& c : cases) b.vertices.push_back(vertex(0, 0, 0, c.slots, c.weights));
  kxtest::DscGroup g;
  g.word = 0;
  // A strip over the five vertices, (0, 1, 2), (1, 2, 3) and (2, 3, 4), so that each vertex
  // belongs to a triangle.
  for (u16 i = 0; i + 2 < u16(b.vertices.size()); ++i) {
    g.triangles.push_back(u32(b.triangles.size()));
    b.triangles.push_back({{i, u16(i + 1), u16(i + 2)}, 0});
  }
  b.groups.push_back(g);
  uModel* owner = addOwner();
  uDynamicSbc* u = addMesh(owner, data(b));
  ASSERT_TRUE(u->isBuilt());
  step();
  ASSERT_TRUE(u->isUpdated());
  const KxVector3 at0 = jointAt(owner, 0), at1 = jointAt(owner, 1);
  EXPECT_EQ(at0.x, 10.0f);
  EXPECT_EQ(at1.y, 2.0f);
  // Slot 1's matrix adds its 5 before the joint acts, and the owner is not turned, so the shift is
  // still 5 along x in the world.
  const KxVector3 p1{at1.x + 5, at1.y, at1.z};
  for (u32 i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // The skinned positions keep the order of the vertex table, and the table holds the cases'
    // vertices alone, so case i is position i.
    const KxVector4& p = u->getSkinPositions()[i];
    EXPECT_FLOAT_EQ(p.x, c.slot0 * at0.x + c.slot1 * p1.x);
    EXPECT_FLOAT_EQ(p.y, c.slot0 * at0.y + c.slot1 * p1.y);
    EXPECT_FLOAT_EQ(p.z, c.slot0 * at0.z + c.slot1 * p1.z);
    EXPECT_EQ(p.w, 0.0f);
  }
}

// Part switches go by part ID, while getPartNode takes the position in the data: part ID 4 is
// switch 4 but node 1.
TEST_F(DynamicSbcTest, ASwitchedOffPartKeepsItsBoxesAndLeavesTheTotalBox) {
  DscBuilder b = twoSlots();
  addPart(b, 3, 1, 0);
  addPart(b, 4, 1, 100);
  uModel* owner = addOwner();
  uDynamicSbc* u = addMesh(owner, data(b));
  step();
  // Vertices at x 0-2 and 100-102, carried 10 along x, leaves 1 wider.
  EXPECT_EQ(u->getBox().minpos.x, 9.0f);
  EXPECT_EQ(u->getBox().maxpos.x, 113.0f);
  // A copy, not a reference, since it is compared with the same leaf box after the next step.
  const KxAABB before = u->getPartNode(1)->sub[0].pLeafBox[0];
  // The switch is set on the owner. The mesh unit takes it over during the next step, as its own
  // flag shows.
  owner->setPartsDisp(false, 4);
  // The owner moves in the same step so that a stale box can be told from a fresh one. Part 4
  // keeps its leaf from x 109 to 113, while part 3 goes to 20 - 1 = 19 and 20 + 2 + 1 = 23.
  owner->mPos = {20, 0, 0};
  step();
  EXPECT_FALSE(u->mFlgPartsActive[4]);
  EXPECT_TRUE(u->mFlgPartsActive[3]);
  EXPECT_EQ(u->getBox().minpos.x, 19.0f);
  EXPECT_EQ(u->getBox().maxpos.x, 23.0f);
  EXPECT_EQ(std::memcmp(&before, &u->getPartNode(1)->sub[0].pLeafBox[0], sizeof before), 0);
  EXPECT_EQ(u->getPartNode(0)->sub[0].pLeafBox[0].minpos.x, 19.0f);
  // The registry's leaf follows the total box.
  const auto* info = u->getRegistration();
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->mpLeaf, nullptr);
  EXPECT_EQ(info->mpLeaf->mAABB.maxpos.x, 23.0f);
}

TEST_F(DynamicSbcTest, OnlyActiveMovingUnitsAreUpdatedAndTheOthersKeepTheirLeaves) {
  struct Case {
    const char* name;
    void (*stop)(uDynamicSbc*);
  } cases[] = {{"Move flag off", [](uDynamicSbc* u) { u->setMove(false); }},
               {"kill requested", [](uDynamicSbc* u) { u->setBeFlag(cUnit::STATE_KILL); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DscBuilder b = twoSlots();
    addPart(b, 1, 1, 0);
    uModel* owner = addOwner();
    uDynamicSbc* u = addMesh(owner, data(b));
    step();
    ASSERT_TRUE(u->isQueryable());
    const auto* info = u->getRegistration();
    ASSERT_TRUE(info && info->mpLeaf);
    EXPECT_EQ(info->mpLeaf->mAABB.minpos.x, 9.0f);
    // An update would now bring the minimum to 30 - 1 = 29, so a 9 after the collision frame shows
    // that the unit was passed over.
    owner->mPos = {30, 0, 0};
    gameFrame();
    // Stopped between the unit passes and the collision frame.
    c.stop(u);
    EXPECT_FALSE(u->isQueryable());
    collision->update();
    EXPECT_EQ(u->getBox().minpos.x, 9.0f);
    EXPECT_EQ(info->mpLeaf->mAABB.minpos.x, 9.0f);
    // Both units are ended and stepped out, so that the next case starts without them.
    u->kill();
    owner->kill();
    step();
  }
}

// The mesh unit finds out about its owner in its own move, and must do so both while the dead
// owner is still in the unit system and after it has been taken out.
TEST_F(DynamicSbcTest, AKilledOwnerMakesTheUnitLetItsBuildGoAtItsNextMove) {
  struct Case {
    const char* name;
    bool deleteOwner;
  } cases[] = {{"killed", false}, {"killed and gone", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DscBuilder b = twoSlots();
    addPart(b, 1, 1, 0);
    uModel* owner = addOwner();
    uDynamicSbc* u = addMesh(owner, data(b));
    step();
    ASSERT_EQ(collision->getSbcSkinMesh().getRegisterNum(), 1u);
    owner->kill();
    if (c.deleteOwner) gameFrame();  // the unit system takes the dead owner out
    step();
    EXPECT_EQ(u->getOwner(), nullptr);
    EXPECT_FALSE(u->isBuilt());
    EXPECT_EQ(u->getStaticData(), nullptr);
    // The registry is looked at one step after the build was let go, not in the same step.
    step();
    EXPECT_EQ(collision->getSbcSkinMesh().getRegisterNum(), 0u);
    u->kill();
    step();
  }
}

TEST_F(DynamicSbcTest, ASecondOwnerReleasesTheFirstBuildSoOneRegistrationStays) {
  DscBuilder b = twoSlots();
  addPart(b, 1, 1, 0);
  rDynamicSbc* mesh = data(b);
  uModel* first = addOwner();
  uModel* second = addOwner();
  second->mPos = {50, 0, 0};
  uDynamicSbc* u = addMesh(first, mesh);
  step();
  u->setOwner(second, mesh);
  u->setOwner(second, u->getStaticData());  // its own data, held across the release
  step();
  EXPECT_EQ(u->getOwner(), second);
  EXPECT_EQ(collision->getSbcSkinMesh().getRegisterNum(), 1u);
  // The second owner stands at x 50, so the box starts at 49. A build still tied to the first
  // owner would give 9.
  EXPECT_EQ(u->getBox().minpos.x, 49.0f);
  u->kill();
  step();
  EXPECT_EQ(collision->getSbcSkinMesh().getRegisterNum(), 0u);
  EXPECT_FALSE(u->isBuilt());
}

TEST_F(DynamicSbcTest, WithoutDataTheOwnerModelsPathNamesIt) {
  uModel* owner = addOwner();
  // Nothing at the model's path yet: the owner is let go.
  uDynamicSbc* none = addMesh(owner, nullptr);
  EXPECT_EQ(none->getOwner(), nullptr);
  DscBuilder b = twoSlots();
  addPart(b, 1, 1, 0);
  // The mesh data is loaded under the very path of the model. The two resources share it and are
  // told apart by class.
  rDynamicSbc* mesh = data(b, "model\\skin");
  uDynamicSbc* u = addMesh(owner, nullptr);
  EXPECT_EQ(u->getStaticData(), mesh);
  EXPECT_TRUE(u->isBuilt());
  // An owner without a model resource is kept, with nothing built.
  auto* bare = new uModel;
  units->addUnit(0, bare, 0);
  // Without a model there is no path to look under. Unlike the first unit, whose model was there
  // but had no data, this one keeps its owner.
  uDynamicSbc* unbuilt = addMesh(bare, nullptr);
  EXPECT_EQ(unbuilt->getOwner(), bare);
  EXPECT_FALSE(unbuilt->isBuilt());
  // The property takes only the data class.
  unbuilt->setStaticDataProp(model);
  EXPECT_EQ(unbuilt->getStaticData(), nullptr);
}

// The same data on the same pose with one and with two job threads.
TEST_F(DynamicSbcTest, OneAndTwoJobThreadsGiveTheSameBytes) {
  DscBuilder b = twoSlots();
  // Each part has more than a thousand triangles and splits into two trees of 600, which makes
  // eight trees to build.
  for (u32 p = 0; p < 4; ++p) addPart(b, p, 1200, f32(p) * 3);
  // Replaces the single weights with a blend of both slots and spreads the z values from 0 to
  // 1.375, so that the results depend on real floating-point sums.
  for (u32 i = 0; i < b.vertices.size(); ++i) {
    b.vertices[i].joints = {0, 1, 0, 0};
    b.vertices[i].weights = {0.75f, 0.25f, 0, 0};
    b.vertices[i].pos[2] = f32(i) * 0.125f;
  }
  rDynamicSbc* mesh = data(b);
  std::vector<u8> bytes[2];
  // Both threads take jobs of every batch of two or more.
  const bool forced = sMain::isJobShareForced();
  // The setting is static and outlives the test, so both the skip and the normal end put the
  // earlier value back.
  sMain::setJobShareForced(true);
  for (u32 threads : {1u, 2u}) {
    SCOPED_TRACE(threads);
    mpMain->setNextJobThreadNum(threads);
    // The thread number asked for is taken up at a frame, so one must run before the number is
    // checked.
    frame();
    if (mpMain->getJobThreadNum() != threads) {
      sMain::setJobShareForced(forced);
      GTEST_SKIP() << "one processor";
    }
    uModel* owner = addOwner();
    // A turn of 45 degrees about y, since sin 22.5 is 0.3827 and cos 22.5 is 0.9239. It brings
    // rounded factors into the joint matrices.
    owner->mQuat = {0, 0.38268343f, 0, 0.9238795f};
    uDynamicSbc* u = addMesh(owner, mesh);
    step();
    step();
    EXPECT_GT(mpMain->getJobsRun(0, sMain::JOB_MODE_ARG32), 0u);
    if (threads == 2) {
      // Without this check, a run in which the second thread stayed idle would compare equal and
      // prove nothing.
      EXPECT_GT(mpMain->getJobsRun(1, sMain::JOB_MODE_ARG32), 0u) << "the worker ran none";
    }
    std::vector<u8>& out = bytes[threads - 1];
    const u8* pos = reinterpret_cast<const u8*>(u->getSkinPositions());
    // Raw bytes are stricter than comparing floats: 0 and -0 are equal as numbers but differ here.
    out.assign(pos, pos + u->getSkinPositionNum() * sizeof(KxVector4));
    for (u32 p = 0; p < u->getPartNodeNum(); ++p)
      for (u32 s = 0; s < u->getPartNode(p)->subNum; ++s) {
        const uDynamicSbc::SubNode& sub = u->getPartNode(p)->sub[s];
        const u8* box = reinterpret_cast<const u8*>(sub.pLeafBox);
        out.insert(out.end(), box, box + sub.triangleNum * sizeof(KxAABB));
        // Only the header of each tree is compared, not its nodes.
        const u8* root = reinterpret_cast<const u8*>(&sub.pTree->getHeader());
        out.insert(out.end(), root, root + sizeof(BvhcHeader));
      }
    const u8* total = reinterpret_cast<const u8*>(&u->getBox());
    out.insert(out.end(), total, total + sizeof(KxAABB));
    u->kill();
    owner->kill();
    step();
  }
  sMain::setJobShareForced(forced);
  EXPECT_EQ(bytes[0], bytes[1]);
}

}  // namespace
