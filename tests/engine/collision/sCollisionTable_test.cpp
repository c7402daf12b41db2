// The mesh table and its broad-phase trees through the collision frame:
// handles, the registration forms and their refusals, the leaf of each tree
// kind with its box, the part bookkeeping, the node pools, the per-group
// tree object and the collision node's copy.
#include <gtest/gtest.h>

#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionCollider.h"
#include "tests/engine/collision/SbcTestMesh.h"
#include "tests/engine/collision/CollisionTestMatrix.h"

namespace {

using kxtest::translation;

using Sbc = sCollision::Sbc;
using BP = sCollision::cSbcArrayBP;

// The float comparison tolerates a few units in the last place, so corners that went through a
// matrix still match. Failures are reported from inside this helper, so a loop around it needs
// SCOPED_TRACE to tell which case failed.
void expectBox(const KxAABB& box, KxVector3 lo, KxVector3 hi) {
  EXPECT_FLOAT_EQ(box.minpos.x, lo.x);
  EXPECT_FLOAT_EQ(box.minpos.y, lo.y);
  EXPECT_FLOAT_EQ(box.minpos.z, lo.z);
  EXPECT_FLOAT_EQ(box.maxpos.x, hi.x);
  EXPECT_FLOAT_EQ(box.maxpos.y, hi.y);
  EXPECT_FLOAT_EQ(box.maxpos.z, hi.z);
}

// Three parts: boxes x 0-10, 20-30, 40-50, each y and z 0-10.
class CollisionTable : public ::testing::Test {
 protected:
  void SetUp() override { start(nullptr); }
  void TearDown() override {
    // The system goes before the meshes because its entries may still point at them. The reference
    // each mesh was made with belongs to the fixture and keeps it alive until then.
    delete mpSystem;
    for (rCollision* m : mMeshes) m->release();
  }
  // The old system is deleted before the next one is built, so the two never exist together.
  // Handles and Sbc pointers from the old system are dead afterwards, while the meshes stay
  // usable.
  void start(const sCollision::cSystemInitializeParam* param) {
    delete mpSystem;
    mpSystem = new sCollision(param);
  }
  rCollision* mesh(const std::vector<s32>& ids = {7, 8, 9}) {
    rCollision* m = kxtest::makeTestMesh(ids);
    // A failed build is handed back as null but not stored, since TearDown calls release() on each
    // stored pointer.
    if (m) mMeshes.push_back(m);
    return m;
  }
  // Registration files its leaves at once, but unregistSbc gives up the mesh and the slot only in
  // this pass. Tests therefore run a frame between such a call and their look at the trees.
  void frame() {
    mpSystem->beginFrame();
    mpSystem->update();
    mpSystem->endFrame();
  }
  BP& table() { return mpSystem->getSbcArray(); }
  u32 leaves(u32 family, u32 group = 0) { return table().getTree(family, group).getLeafNum(); }

  sCollision* mpSystem = nullptr;
  std::vector<rCollision*> mMeshes;
};

TEST_F(CollisionTable, AHandleIsReusedOnlyAfterTheFrameAppliesItsRelease) {
  rCollision* a = mesh();
  const s32 first = mpSystem->registSbc(a, 0xFFFFFFFF, 1, true);
  const s32 second = mpSystem->registSbc(mesh(), 0xFFFFFFFF, 1, true);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(mpSystem->unregistSbc(first), 1u);
  EXPECT_FALSE(mpSystem->isSbcActive(first)) << "the active flag goes at once";
  // One reference is the fixture's and one the entry's, so the count falls from 2 to 1 when the
  // frame applies the release.
  EXPECT_EQ(a->getRefCount(), 2) << "the mesh is held until the frame";
  frame();
  EXPECT_EQ(a->getRefCount(), 1);
  EXPECT_EQ(leaves(BP::TREE_SBC), 1u);
  EXPECT_EQ(mpSystem->registSbc(mesh(), 0xFFFFFFFF, 1, true), first);
  EXPECT_EQ(mpSystem->getSbcNum(), 2u) << "the free slot was taken, the table did not grow";
  EXPECT_EQ(leaves(BP::TREE_SBC), 2u);
}

TEST_F(CollisionTable, WithoutNewEntryAHeldMeshGivesItsHandleAndKeepsItsCount) {
  rCollision* m = mesh();
  const s32 h = mpSystem->registSbc(m, 0xFFFFFFFF, 1, true);
  // The false asks for the entry that already holds this mesh. Group 3 is then ignored: the entry
  // stays in group 0.
  EXPECT_EQ(table().regist(m, 0, 3, false, 0), h);
  EXPECT_EQ(mpSystem->getSbc(h)->mRegistCount, 1);
  EXPECT_EQ(mpSystem->getSbcGroupNo(h), 0u) << "nothing else changed";
  EXPECT_EQ(mpSystem->getSbcNum(), 1u);
  EXPECT_EQ(table().regist(m, 0, 0, true, 0), 1) << "a forced entry is a second one";
}

TEST_F(CollisionTable, RegistrationsItCannotHoldAreRefused) {
  rCollision* m = mesh();
  // Groups run from 0 to 31. The list takes the values just outside both ends and the largest s32,
  // which would overflow in careless index arithmetic.
  for (s32 group : {-1, 32, 40, 0x7fffffff}) EXPECT_EQ(table().regist(m, 0, group, true, 0), -1) << group;
  EXPECT_EQ(table().regist(nullptr, 0, 0, true, 0), -1);
  EXPECT_EQ(mpSystem->getSbcNum(), 0u);
  EXPECT_EQ(m->getRefCount(), 1);

  // A queued registration with such a group gives -1 at the frame.
  s32 out = 5;
  // One record serves both pushes. That works because the queue keeps a copy: the change to group
  // 31 does not reach the record queued with 33. Each result variable starts at a value other than
  // the one expected, so a missing write shows.
  sCollision::cSbcRegistReserveInfo info;
  info.setResource(m);
  info.mGroupNo = 33;
  info.mpHandleOut = &out;
  ASSERT_EQ(mpSystem->pushReserve(info), 1u);
  info.mGroupNo = 31;
  s32 good = -1;
  info.mpHandleOut = &good;
  ASSERT_EQ(mpSystem->pushReserve(info), 1u);
  frame();
  EXPECT_EQ(out, -1);
  // The refused record before it used up no slot, so the good one still gets handle 0.
  EXPECT_EQ(good, 0);
  EXPECT_EQ(leaves(BP::TREE_SBC, 31), 1u);
}

TEST_F(CollisionTable, TheTableStopsAtItsSlotLimit) {
  sCollision::cSystemInitializeParam param;
  param.mSbcNumLimit = 3;
  start(&param);
  rCollision* m = mesh();
  for (s32 i = 0; i < 3; ++i) EXPECT_EQ(mpSystem->registSbc(m, 0xFFFFFFFF, 1, true), i);
  EXPECT_EQ(mpSystem->registSbc(m, 0xFFFFFFFF, 1, true), -1);
  EXPECT_EQ(mpSystem->getSbcNum(), 3u);
  // One reference from the fixture and three from the entries make 4.
  EXPECT_EQ(m->getRefCount(), 4) << "the refused one holds nothing";
  // Unlike unregistSbc, this call frees the slot without a frame, so the very next registration
  // can take it.
  mpSystem->releaseSbc(1);
  EXPECT_EQ(mpSystem->registSbc(m, 0xFFFFFFFF, 1, true), 1) << "a freed slot is still taken";

  // A new system brings the default limit back. The mesh outlives the old system through the
  // fixture's reference.
  start(nullptr);
  // ASSERT stops at the first wrong handle instead of reporting up to 256 failures.
  for (s32 i = 0; i < 256; ++i) ASSERT_EQ(mpSystem->registSbc(m, 0xFFFFFFFF, 1, true), i);
  EXPECT_EQ(mpSystem->registSbc(m, 0xFFFFFFFF, 1, true), -1) << "the default limit";
}

TEST_F(CollisionTable, AMeshWithoutPartsKeepsItsEntryLeafThroughEveryMove) {
  // The builder is given nothing, so the mesh loads but has no parts. The stream reads from this
  // vector's storage, which has to outlive the load.
  std::vector<u8> bytes = kxtest::SbcBuilder().build();
  auto* bare = new rCollision;
  KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(bare->load(&stream));
  mMeshes.push_back(bare);
  ASSERT_EQ(bare->getPartNum(), 0u);
  // The last argument asks for part leaves at registration. With no parts, "every part has a leaf"
  // holds trivially (0 of 0), and that must not cost the entry its own leaf.
  const s32 h = mpSystem->registSbc(bare, 0xFFFFFFFF, 1, true, 1);
  ASSERT_GE(h, 0);
  Sbc* sbc = mpSystem->getSbc(h);
  EXPECT_EQ(sbc->mPartNum, 0u);
  EXPECT_EQ(sbc->mpParts, nullptr);
  ASSERT_NE(sbc->mpTreeLeaf, nullptr);
  mpSystem->moveSbc(h, translation(1, 0, 0), 1);
  frame();
  EXPECT_NE(sbc->mpTreeLeaf, nullptr);
  // The kind is -1 without a transform, 0 for a placed mesh and 1 for a moving one.
  EXPECT_EQ(sbc->mTreeKind, 0);
  // Part 0 is already out of range here.
  EXPECT_EQ(mpSystem->moveSbcPart(h, 0, translation(1, 0, 0), 1), 0u);
  mpSystem->resetSbc(h);
  frame();
  EXPECT_NE(sbc->mpTreeLeaf, nullptr);
  EXPECT_EQ(sbc->mTreeKind, -1);
}

// One entry through a row of whole-mesh operations: after each frame its
// leaf is in the one tree of its kind, with the box of that kind.
TEST_F(CollisionTable, AnEntryLeafFollowsItsKindThroughMovesResetsAndGroups) {
  const s32 h = mpSystem->registSbc(mesh(), 0xFFFFFFFF, 1, true);
  Sbc* sbc = mpSystem->getSbc(h);
  KxMatrix turn = KxMatrix::IDENTITY;  // a quarter turn about y, then a lift
  // Matrices act on row vectors, with the translation in row 3. This one gives x' = z, y' = y + 5
  // and z' = -x, so the mesh box x 0-50, y 0-10, z 0-10 becomes x 0-10, y 5-15, z -50-0.
  turn.m[0][0] = 0, turn.m[0][2] = -1, turn.m[2][0] = 1, turn.m[2][2] = 0, turn.m[3][1] = 5;
  enum Op { MOVE, RESET, GROUP };
  // The steps build on each other, so their order matters. A move with flag 1 makes the previous
  // position equal to the new one. With flag 0 the old position stays as the previous one and the
  // box spans both: from y 100-110 and 200-210 comes 100-210.
  struct Step {
    const char* what;
    Op op;
    KxMatrix matrix;
    u32 flag;  // reset flag, or the group mask
    s32 kind;
    // The index of the mask's bit: 0x4 gives group 2 and 0x1 gives group 0.
    u32 group;
    KxVector3 lo, hi;
  } steps[] = {
      {"placed", MOVE, translation(0, 100, 0), 1, 0, 0, {0, 100, 0}, {50, 110, 10}},
      {"moved: both positions", MOVE, translation(0, 200, 0), 0, 1, 0, {0, 100, 0}, {50, 210, 10}},
      {"group of a moving entry", GROUP, {}, 0x4, 1, 2, {0, 100, 0}, {50, 210, 10}},
      {"still: at rest again", MOVE, translation(0, 200, 0), 1, 0, 2, {0, 200, 0}, {50, 210, 10}},
      {"turned: the oriented box", MOVE, turn, 1, 0, 2, {0, 5, -50}, {10, 15, 0}},
      {"reset: the mesh box", RESET, {}, 0, -1, 2, {0, 0, 0}, {50, 10, 10}},
      {"group of a plain entry", GROUP, {}, 0x1, -1, 0, {0, 0, 0}, {50, 10, 10}},
  };
  // The order matters: the position in this array less one is the tree kind, which the leaf check
  // below relies on.
  const u32 family[] = {BP::TREE_SBC, BP::TREE_SBC_STATIC, BP::TREE_SBC_MOVING};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.op == MOVE) {
      ASSERT_EQ(mpSystem->moveSbc(h, s.matrix, s.flag), 1u);
    }
    if (s.op == RESET) {
      ASSERT_EQ(mpSystem->resetSbc(h), 1u);
    }
    if (s.op == GROUP) mpSystem->setSbcGroup(s.flag, h);
    frame();
    EXPECT_EQ(sbc->mTreeKind, s.kind);
    EXPECT_EQ(sbc->mFilter.getScrGroupIndex(), s.group);
    // Six trees are looked at and exactly one may hold a leaf, so a leaf left behind in the old
    // kind or group is caught as well.
    for (u32 k = 0; k < 3; ++k)
      for (u32 g : {0u, 2u}) EXPECT_EQ(leaves(family[k], g), s32(k) - 1 == s.kind && g == s.group ? 1u : 0u) << k << g;
    ASSERT_NE(sbc->mpTreeLeaf, nullptr);
    expectBox(sbc->mpTreeLeaf->mAABB, s.lo, s.hi);
    KxAABB box;
    EXPECT_EQ(sbc->getBox(&box), true);
    expectBox(box, s.lo, s.hi);
  }
}

TEST_F(CollisionTable, PartLeavesAreWidenedAndReplaceTheEntryLeafWhenAllHaveOne) {
  const s32 h = mpSystem->registSbc(mesh(), 0xFFFFFFFF, 1, true);
  Sbc* sbc = mpSystem->getSbc(h);
  // Part 1 moves: its box under both matrices, one wider on every side.
  mpSystem->moveSbcPart(h, 1, translation(0, 10, 0), 1);
  frame();
  mpSystem->moveSbcPart(h, 1, translation(0, 30, 0), 0);
  frame();
  Sbc::Parts& p = sbc->mpParts[1];
  EXPECT_EQ(p.mTreeKind, 1);
  EXPECT_EQ(leaves(BP::TREE_PARTS_MOVING), 1u);
  // Part 1 is x 20-30, y 0-10, z 0-10. Lifted by 10 and by 30 it spans y 10-40, and one more on
  // each side gives y 9-41, x 19-31 and z -1-11.
  expectBox(p.mpTreeLeaf->mAABB, {19, 9, -1}, {31, 41, 11});
  KxAABB box;
  ASSERT_TRUE(sbc->getPartBox(1, &box));
  expectBox(box, {19, 9, -1}, {31, 41, 11});
  EXPECT_NE(sbc->mpTreeLeaf, nullptr) << "two parts still follow the entry";

  // A move by zero still gives the part a transform, and with it a leaf of its own.
  mpSystem->moveSbcPart(h, 0, translation(0, 0, 0), 1);
  mpSystem->moveSbcPart(h, 2, translation(0, 0, 0), 1);
  frame();
  EXPECT_EQ(sbc->mPartTreeNum, 3);
  EXPECT_EQ(sbc->mpTreeLeaf, nullptr);
  EXPECT_EQ(leaves(BP::TREE_SBC), 0u);
  EXPECT_EQ(leaves(BP::TREE_PARTS_STATIC), 2u);

  mpSystem->resetSbcPart(h, 2);
  frame();
  EXPECT_EQ(sbc->mPartTreeNum, 2);
  ASSERT_NE(sbc->mpTreeLeaf, nullptr) << "the entry's leaf is back";
  // The parts moved, but the entry itself never did, so its leaf returns to the plain tree with
  // the whole mesh box.
  EXPECT_EQ(sbc->mTreeKind, -1);
  expectBox(sbc->mpTreeLeaf->mAABB, {0, 0, 0}, {50, 10, 10});  // an entry box is not widened

  // A whole-mesh move resets the parts that had a transform.
  mpSystem->moveSbc(h, translation(0, 0, 5), 1);
  frame();
  EXPECT_EQ(sbc->mPartTreeNum, 0);
  for (u32 i = 0; i < 3; ++i) EXPECT_FALSE(sbc->mpParts[i].hasTransform()) << i;
  EXPECT_EQ(leaves(BP::TREE_PARTS_STATIC) + leaves(BP::TREE_PARTS_MOVING), 0u);
  EXPECT_EQ(sbc->mTreeKind, 0);
}

TEST_F(CollisionTable, PlacedPartsGetTheirLeavesAtRegistration) {
  const s32 h = mpSystem->registSbc(mesh(), 0xFFFFFFFF, 1, true, 1);
  Sbc* sbc = mpSystem->getSbc(h);
  EXPECT_EQ(sbc->mPartsPlaced, 1);
  EXPECT_EQ(sbc->mPartTreeNum, 3);
  EXPECT_EQ(leaves(BP::TREE_PARTS_STATIC), 3u);
  EXPECT_EQ(sbc->mpTreeLeaf, nullptr);
  EXPECT_EQ(leaves(BP::TREE_SBC), 0u);
  // Part 2 is x 40-50, widened by one. No frame has run yet: registration filed the leaves itself.
  expectBox(sbc->mpParts[2].mpTreeLeaf->mAABB, {39, -1, -1}, {51, 11, 11});
  mpSystem->unregistSbc(h);
  frame();
  EXPECT_EQ(leaves(BP::TREE_PARTS_STATIC), 0u) << "the release takes the part leaves";
}

TEST_F(CollisionTable, OperationsOnAHandleWithoutALiveEntryDoNothing) {
  const s32 h = mpSystem->registSbc(mesh(), 0xFFFFFFFF, 1, true);
  mpSystem->unregistSbc(h);
  frame();
  // The three cases are a negative handle, a slot inside the table whose entry was released, and a
  // number past the end.
  for (s32 bad : {-1, h, 1000}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(mpSystem->moveSbc(bad, translation(1, 0, 0), 1), 0u);
    EXPECT_EQ(mpSystem->moveSbcPart(bad, 0, translation(1, 0, 0), 1), 0u);
    EXPECT_EQ(mpSystem->resetSbc(bad), 0u);
    EXPECT_EQ(mpSystem->resetSbcPart(bad, 0), 0u);
    EXPECT_EQ(mpSystem->unregistSbc(bad), 0u);
    EXPECT_EQ(mpSystem->applySbcMove(bad, &KxMatrix::IDENTITY, 1), 0u);
    // These setters return nothing, so the getters below and the trees after the next frame have
    // to show that they had no effect.
    mpSystem->setSbcGroup(4, bad);
    mpSystem->setSbcActive(bad, true);
    mpSystem->setSbcPartsActive(bad, 0, false);
    EXPECT_EQ(mpSystem->getSbcGroup(bad), 0u);
    EXPECT_FALSE(mpSystem->isSbcActive(bad));
    EXPECT_EQ(mpSystem->getSbcResource(bad), nullptr);
  }
  // Anything queued by mistake would be applied here and show up in the trees.
  frame();
  for (u32 f = 0; f < sCollision::kTreeFamilyNum; ++f)
    for (u32 g = 0; g < sCollision::kGroupNum; ++g) EXPECT_EQ(leaves(f, g), 0u) << f << g;
}

TEST_F(CollisionTable, PoolsAreReservedPerTreeAndClearedWithTheirTrees) {
  sCollision::cSystemInitializeParam param;
  param.mReserveNodeNum[BP::TREE_SBC_MOVING][5] = 7;
  param.mReserveNodeNum[BP::TREE_PARTS_STATIC][31] = 2;
  // An explicit 0 must stay 0. Group 1 of the same family is left alone and keeps the default of
  // 3.
  param.mReserveNodeNum[BP::TREE_SBC][0] = 0;
  start(&param);
  EXPECT_EQ(table().getTree(BP::TREE_SBC_MOVING, 5).getReservedNodeNoUseMax(), 7u);
  EXPECT_EQ(table().getTree(BP::TREE_PARTS_STATIC, 31).getReservedNodeNoUseMax(), 2u);
  EXPECT_EQ(table().getTree(BP::TREE_SBC, 0).getReservedNodeNoUseMax(), 0u);
  EXPECT_EQ(table().getTree(BP::TREE_SBC, 1).getReservedNodeNoUseMax(), 3u);
  EXPECT_EQ(table().getSbcNumLimit(), 256u);

  // The part leaves make sure that clearAll has something to empty in a part tree too, not just in
  // the entry trees.
  const s32 h = mpSystem->registSbc(mesh(), 0xFFFFFFFF, 1, true, 1);
  ASSERT_GE(h, 0);
  mpSystem->clearAll();
  for (u32 f = 0; f < sCollision::kTreeFamilyNum; ++f) EXPECT_EQ(leaves(f), 0u) << f;
  EXPECT_EQ(mpSystem->registSbc(mesh(), 0xFFFFFFFF, 1, true), 0) << "the table starts again";
}

TEST_F(CollisionTable, TheGroupTreeObjectIsMadeByItsClassRecord) {
  KxObject* made = BP::cDBVTMaster::DTI.newInstance();
  ASSERT_NE(made, nullptr);
  auto* master = kxCast<BP::cDBVTMaster>(made);
  ASSERT_NE(master, nullptr);
  // The default mask 1 is the bit of group 0.
  EXPECT_EQ(master->mFilter.getScrGroup(), 1u);
  for (u32 f = 0; f < sCollision::kTreeFamilyNum; ++f) EXPECT_EQ(master->getTree(f).getLeafNum(), 0u);
  // No table took this object over, so the test has to delete it.
  delete made;
}

// An owner whose member function has the signature of the node's contact callback. It derives from
// KxObject so that a pointer to the member can be cast to the callback type.
class ContactOwner : public KxObject {
 public:
  void onContact(u32, nCollision::cCollisionNodeObject*, u32, KxGeomContact*, sCollision::Node*) {}
};

TEST_F(CollisionTable, ANodeCopiesItsCallbackButNotItsOwnerFromNodesOnly) {
  sCollision::Node a, b;
  // A node's default Group is the low 32 bits of its own address, which tells two nodes apart
  // without any set-up.
  EXPECT_EQ(a.Group, u32(reinterpret_cast<uintptr_t>(&a)));
  EXPECT_NE(a.Group, b.Group);
  ContactOwner first, second;
  const auto callback = static_cast<sCollision::Node::ContactCallback>(&ContactOwner::onContact);
  a.setContactCallback(&first, callback);
  EXPECT_EQ(a.Owner, &first);
  a.Attribute = 0x12;
  // A distinct owner shows that copy() leaves the field alone, where a null one could not be told
  // from a cleared one.
  b.Owner = &second;
  b.copy(&a);
  EXPECT_EQ(b.Owner, &second);
  EXPECT_EQ(b.Attribute, 0x12u);
  EXPECT_TRUE(b.mContactCallback == callback);

  sCollision::Node c;
  // An object of the base type, which copy() accepts as an argument but does not take data from.
  nCollision::cCollisionNodeObject plain;
  plain.Attribute = 0x34;
  c.copy(&plain);
  EXPECT_NE(c.Attribute, 0x34u) << "not a node: nothing copied";
  EXPECT_EQ(c.mContactCallback, nullptr);
  c.callContactCallback(1, nullptr, 0, nullptr);  // no owner, no function: nothing
}

}  // namespace
