// The collision system on its own (no main system: every caller is on the
// shared thread slot): its set-up, the reservation queues and their flush,
// releases, the world offset, the candidate-list pool and the contact
// preference.
#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionCollider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/core/KxMemoryRoot.h"
#include "tests/engine/collision/SbcTestMesh.h"
#include "tests/support/KxTestAllocator.h"
#include "tests/engine/collision/CollisionTestMatrix.h"

namespace {

using kxtest::translation;

using Sbc = sCollision::Sbc;

// Reads the translation from row 3 and leaves the rotation out, so a test using it checks
// positions alone.
KxVector3 translationOf(const KxMatrix* m) { return {m->m[3][0], m->m[3][1], m->m[3][2]}; }

class CollisionSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    mpSystem = new sCollision();
    ASSERT_NE(mpSystem, nullptr);
    mpMesh = kxtest::makeTestMesh({7, 8, 9});
    ASSERT_NE(mpMesh, nullptr);
    // The tests index parts 0 to 2 directly, so a mesh with fewer must stop them here.
    ASSERT_EQ(mpMesh->getPartNum(), 3u);
  }
  void TearDown() override {
    delete mpSystem;
    // TearDown also runs after a failed assertion in SetUp, when there may be no mesh yet.
    if (mpMesh) mpMesh->release();
  }
  // The true forces a new entry on each call, so the same mesh can fill several slots. Each entry
  // adds its own reference.
  s32 regist() { return mpSystem->registSbc(mpMesh, 0xFFFFFFFF, 1, true); }

  sCollision* mpSystem = nullptr;
  rCollision* mpMesh = nullptr;
};

TEST_F(CollisionSystem, TheDefaultParameterSetsUpTablesTreesQueuesAndTheCollider) {
  EXPECT_EQ(sCollision::get(), mpSystem);
  EXPECT_EQ(sCollision::mpInstance.load(), mpSystem);
  // A separate default parameter, so that the getters below can be checked without the system
  // having been given one.
  const sCollision::cSystemInitializeParam p;
  EXPECT_EQ(mpSystem->getQueryTuning().mSbcNumLimit, 256u);
  EXPECT_EQ(mpSystem->getCollider().getGroupNum(), 8u);
  // Family 0, the tree of entries without a transform, starts with three nodes in each group; the
  // other four families start with none.
  for (u32 g = 0; g < 32; ++g)
    for (u32 f = 0; f < sCollision::kTreeFamilyNum; ++f)
      EXPECT_EQ(mpSystem->getSbcArray().getTree(f, g).getReservedNodeNoUseMax(), f == 0 ? 3u : 0u) << f << " " << g;
  for (u32 group = 0; group < sCollision::RESERVE_GROUP_NUM; ++group) {
    EXPECT_EQ(mpSystem->getPendingNum(group), 0);
    // No buffer exists until the first push, since the default parameter reserves nothing.
    for (u32 slot = 0; slot < sCollision::kThreadSlotNum; ++slot)
      EXPECT_EQ(mpSystem->getReserveCapacity(group, slot), 0u);
  }
  // The expected values are in the order of the five getters called below. Group 31 is the last
  // one; 32 and 1000 must read as 0 and not past the array.
  struct Getter {
    u32 group, expected[5];
  } getters[] = {{0, {3, 0, 0, 0, 0}}, {31, {3, 0, 0, 0, 0}}, {32, {0, 0, 0, 0, 0}}, {1000, {0, 0, 0, 0, 0}}};
  for (const Getter& g : getters) {
    SCOPED_TRACE(g.group);
    EXPECT_EQ(p.getSbcReserveNodeNum(g.group), g.expected[0]);
    EXPECT_EQ(p.getSbcStaticReserveNodeNum(g.group), g.expected[1]);
    EXPECT_EQ(p.getSbcMovingReserveNodeNum(g.group), g.expected[2]);
    EXPECT_EQ(p.getPartsStaticReserveNodeNum(g.group), g.expected[3]);
    EXPECT_EQ(p.getPartsMovingReserveNodeNum(g.group), g.expected[4]);
  }
  // 0.5 is the cosine of 60 degrees.
  EXPECT_FLOAT_EQ(mpSystem->getFloorCos(), 0.5f);
  EXPECT_EQ(mpSystem->getDebugColor(), KxColor(128, 128, 128, 255));
  EXPECT_EQ(mpSystem->getDefaultGroupMask(), 0x3fffffffu);
  // Every thread slot has six levels of each scratch shape, each its own object.
  EXPECT_NE(mpSystem->getScratchOBB(6, 5), mpSystem->getScratchOBB(6, 4));
  EXPECT_EQ(mpSystem->getScratchSphere(3, 5)->getMargin(), 0.04f);
}

TEST_F(CollisionSystem, AGivenParameterSizesTheQueues) {
  sCollision::cSystemInitializeParam p;
  p.mMoveReserveNum = 5;
  p.mReleaseReserveNum = 2;
  p.mReserveNodeNum[3][4] = 6;
  // The fixture's pointer is replaced, so TearDown deletes the new system and the default one is
  // gone before the new one is made.
  delete mpSystem;
  mpSystem = new sCollision(&p);
  for (u32 slot = 0; slot < sCollision::kThreadSlotNum; ++slot) {
    // Each thread slot gets the full number; it is not shared out among them.
    EXPECT_EQ(mpSystem->getReserveCapacity(sCollision::RESERVE_MOVE, slot), 5u);
    EXPECT_EQ(mpSystem->getReserveCapacity(sCollision::RESERVE_RELEASE, slot), 2u);
    // A queue the parameter does not mention stays without a buffer.
    EXPECT_EQ(mpSystem->getReserveCapacity(sCollision::RESERVE_REGIST, slot), 0u);
  }
  EXPECT_EQ(mpSystem->getSbcArray().getTree(3, 4).getReservedNodeNoUseMax(), 6u);
}

TEST_F(CollisionSystem, TheAnglesKeepTheFloorAtOrBelowTheWall) {
  // Setting one angle past the other drags the other along: a floor of 85 takes the wall to 85,
  // and a wall of 50 then pulls the floor down from 85 to 50.
  mpSystem->setFloorAngle(85);
  EXPECT_EQ(mpSystem->getFloorAngle(), 85.0f);
  EXPECT_EQ(mpSystem->getWallAngle(), 85.0f);
  EXPECT_EQ(mpSystem->getWallCos(), mpSystem->getFloorCos());
  mpSystem->setWallAngle(50);
  EXPECT_EQ(mpSystem->getWallAngle(), 50.0f);
  EXPECT_EQ(mpSystem->getFloorAngle(), 50.0f);
  // The floor's cosine has to follow even though only the wall was set: cos 50 degrees is about
  // 0.64279.
  EXPECT_NEAR(mpSystem->getFloorCos(), 0.64279f, 1e-5f);
}

// A registration is applied after every move and release of its frame, so it
// takes the handle a release of the same frame gave back; the moves went to
// the old entry first.
TEST_F(CollisionSystem, TheFlushAppliesGroupByGroupInItsOrder) {
  const s32 a = regist();
  ASSERT_GE(a, 0);
  sCollision::cSbcRegistReserveInfo record;
  record.setResource(mpMesh);
  // -5 is neither a handle nor the -1 of a refusal, so it shows that nothing was written before
  // the flush.
  s32 handleOut = -5;
  record.mpHandleOut = &handleOut;
  EXPECT_EQ(mpSystem->pushReserve(record), 1u);  // pushed first, applied last
  EXPECT_EQ(mpSystem->reserveMoveAll(a, translation(5, 0, 0), 1), 1u);
  // Taken before the release and read after it, which works because the slot is not freed until
  // update(). After that the entry has to be fetched again.
  Sbc* old = mpSystem->getSbc(a);
  EXPECT_EQ(mpSystem->reserveReleaseSbc(a), 1u);
  EXPECT_EQ(old->mActive, 0) << "a release hides the mesh at once";
  EXPECT_EQ(mpSystem->reserveMoveAll(a, translation(9, 0, 0), 1), 0u) << "an inactive mesh moves no more";
  EXPECT_EQ(handleOut, -5);
  mpSystem->update();
  // Pushed as registration, move, release but applied as move, release, registration, so slot a is
  // free again when the new entry looks for one.
  EXPECT_EQ(handleOut, a);
  Sbc* sbc = mpSystem->getSbc(a);
  ASSERT_NE(sbc, nullptr);
  EXPECT_EQ(sbc->mActive, 1);
  // The move by 5 went to the old entry. Had it been applied after the registration, the new one
  // would have a transform here.
  EXPECT_FALSE(sbc->hasTransform()) << "the new entry starts where the mesh lies";
  EXPECT_EQ(sbc->mTreeKind, -1);
  for (u32 g = 0; g < sCollision::RESERVE_GROUP_NUM; ++g) EXPECT_EQ(mpSystem->getPendingNum(g), 0);
}

TEST_F(CollisionSystem, MovesReachTheMatricesAndTheTreeLeaves) {
  const s32 h = regist();
  ASSERT_GE(h, 0);
  Sbc* sbc = mpSystem->getSbc(h);
  // A reference to the tree itself, so the later checks see its current leaves without asking
  // again.
  const cDynamicBVHCollision& entries = mpSystem->getSbcArray().getTree(sCollision::cSbcArrayBP::TREE_SBC, 0);
  EXPECT_EQ(entries.getLeafNum(), 1u);
  EXPECT_EQ(mpSystem->reserveMoveParts(h, 1, translation(0, 100, 0), 1), 1u);
  EXPECT_EQ(mpSystem->reserveMoveParts(h, 3, translation(0, 100, 0), 1), 0u) << "no part 3";
  // The push is checked against the state of the part at that moment and refused, so nothing is
  // queued for it.
  EXPECT_EQ(mpSystem->reserveMoveResetParts(h, 2), 0u) << "part 2 has no transform of its own";
  mpSystem->update();
  EXPECT_EQ(translationOf(sbc->mpParts[1].getWorldMatrix(0)).y, 100.0f);
  const cDynamicBVHCollision& parts = mpSystem->getSbcArray().getTree(sCollision::cSbcArrayBP::TREE_PARTS_STATIC, 0);
  // The leaf is read through a pointer next, so a missing one must end the test here.
  ASSERT_EQ(parts.getLeafNum(), 1u);
  // The part box (x 20-30, y 0-10) one wider on every side, lifted by 100.
  EXPECT_EQ(sbc->mpParts[1].mpTreeLeaf->mAABB.minpos.y, 99.0f);
  EXPECT_EQ(sbc->mpParts[1].mpTreeLeaf->mAABB.maxpos.x, 31.0f);

  // A whole-mesh move takes the parts with it.
  EXPECT_EQ(mpSystem->reserveMoveAll(h, translation(0, 0, 50), 1), 1u);
  mpSystem->update();
  EXPECT_FALSE(sbc->mpParts[1].hasTransform());
  EXPECT_EQ(parts.getLeafNum(), 0u);
  // The entry's leaf has changed trees: it left the plain tree for the static one checked below.
  EXPECT_EQ(entries.getLeafNum(), 0u);
  const cDynamicBVHCollision& placed = mpSystem->getSbcArray().getTree(sCollision::cSbcArrayBP::TREE_SBC_STATIC, 0);
  ASSERT_EQ(placed.getLeafNum(), 1u);
  // The mesh box starts at z 0 and lands at exactly 50. An entry box is not widened, otherwise
  // this would be 49.
  EXPECT_EQ(sbc->mpTreeLeaf->mAABB.minpos.z, 50.0f);
  EXPECT_EQ(mpSystem->reserveMoveResetAll(h), 1u);
  mpSystem->update();
  EXPECT_EQ(entries.getLeafNum(), 1u);
  EXPECT_EQ(placed.getLeafNum(), 0u);
}

TEST_F(CollisionSystem, AGroupChangeRefilesTheLeaves) {
  const s32 h = regist();
  Sbc* sbc = mpSystem->getSbc(h);
  ASSERT_NE(sbc, nullptr);
  // Applied at once, without a flush. It gives part 0 a leaf of its own, so the group change has
  // one leaf to refile in each of two families.
  ASSERT_EQ(mpSystem->applyPartMove(sbc, 0, &KxMatrix::IDENTITY, 1), 1u);
  mpSystem->getSbcArray().setGroup(sbc, 0x6);
  // Of the bits 0x2 and 0x4 in the mask only the lowest is kept, which is group 1.
  EXPECT_EQ(sbc->mFilter.getScrGroup(), 0x2u);
  auto& bp = mpSystem->getSbcArray();
  EXPECT_EQ(bp.getTree(sCollision::cSbcArrayBP::TREE_SBC, 0).getLeafNum(), 0u);
  EXPECT_EQ(bp.getTree(sCollision::cSbcArrayBP::TREE_SBC, 1).getLeafNum(), 1u);
  EXPECT_EQ(bp.getTree(sCollision::cSbcArrayBP::TREE_PARTS_STATIC, 0).getLeafNum(), 0u);
  EXPECT_EQ(bp.getTree(sCollision::cSbcArrayBP::TREE_PARTS_STATIC, 1).getLeafNum(), 1u);
}

TEST_F(CollisionSystem, ImmediatePartMovesRefuseWhatTheyCannotApply) {
  const s32 h = regist();
  Sbc* sbc = mpSystem->getSbc(h);
  // The cases run in order on one entry. A null matrix means a reset: it is refused while part 0
  // has no transform, and accepted once the move before it has given it one.
  struct Case {
    const char* what;
    u32 part;
    const KxMatrix* matrix;
    u32 expected;
  } cases[] = {{"a part out of range", 3, &KxMatrix::IDENTITY, 0},
               {"a reset of a part without a transform", 0, nullptr, 0},
               {"a move", 0, &KxMatrix::IDENTITY, 1},
               {"its reset", 0, nullptr, 1}};
  for (const Case& c : cases) EXPECT_EQ(mpSystem->applyPartMove(sbc, c.part, c.matrix, 1), c.expected) << c.what;
  // The index is valid and the same move worked on part 0, so the flag alone causes the refusal.
  sbc->mpParts[1].mActive = 0;
  EXPECT_EQ(mpSystem->applyPartMove(sbc, 1, &KxMatrix::IDENTITY, 1), 0u) << "an inactive part";
}

TEST_F(CollisionSystem, ReleaseFreesTheMeshWhenItsCountEnds) {
  // With a count of 2 the first release leaves 1 and the entry stays. Counts of 1 and 0 both free
  // it, so a count that is already 0 must not go negative and keep the mesh.
  struct Case {
    s32 count;
    bool stays;
  } cases[] = {{2, true}, {1, false}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const s32 h = regist();
    ASSERT_GE(h, 0);
    // Set by hand, because regist() makes new entries and does not raise the count of an existing
    // one.
    mpSystem->getSbc(h)->mRegistCount = c.count;
    mpSystem->releaseSbc(u32(h));
    EXPECT_EQ(mpSystem->getSbc(h) != nullptr, c.stays);
    if (c.stays) {
      EXPECT_EQ(mpSystem->getSbc(h)->mRegistCount, c.count - 1);
      // Drops the count that is left, so the next case starts with an empty table.
      mpSystem->releaseSbc(u32(h));
    }
    EXPECT_EQ(mpSystem->getSbc(h), nullptr);
  }
  mpSystem->releaseSbc(1000);  // outside the table: nothing
  // Three entries were made and freed. A reference lost or given back twice would show here.
  EXPECT_EQ(mpMesh->getRefCount(), 1);
}

TEST_F(CollisionSystem, TheWorldOffsetPutsEveryMeshAtIt) {
  // One entry for each state the offset has to handle: no transform, at rest, moving, and a moving
  // part in a mesh that has no transform itself.
  const s32 plain = regist(), placed = regist(), moving = regist(), withPart = regist();
  const KxMatrix at123 = translation(1, 2, 3), at1 = translation(1, 0, 0), at4 = translation(4, 0, 0),
                 up7 = translation(0, 7, 0), up9 = translation(0, 9, 0);
  ASSERT_EQ(mpSystem->applyMoveAll(placed, &at123, 1), 1u);
  ASSERT_EQ(mpSystem->applyMoveAll(moving, &at1, 1), 1u);
  ASSERT_EQ(mpSystem->applyMoveAll(moving, &at4, 0), 1u);  // moving: previous 1, current 4
  ASSERT_EQ(mpSystem->applyPartMove(mpSystem->getSbc(withPart), 2, &up7, 1), 1u);
  // Part 2 now has its previous position at y 7 and its current one at y 9, a step of 2.
  ASSERT_EQ(mpSystem->applyPartMove(mpSystem->getSbc(withPart), 2, &up9, 0), 1u);
  // With a zero position the displacement is added to the offset: 10, then 20. A position that is
  // not zero replaces the offset and the displacement is ignored, giving (0, 5, 0). The last step
  // adds again: (0, 5, 0) + (1, 1, 1) = (1, 6, 1).
  struct Step {
    KxVector3 displacement, position, offset;
  } steps[] = {{{10, 0, 0}, {0, 0, 0}, {10, 0, 0}},
               {{10, 0, 0}, {0, 0, 0}, {20, 0, 0}},
               {{10, 0, 0}, {0, 5, 0}, {0, 5, 0}},
               {{1, 1, 1}, {0, 0, 0}, {1, 6, 1}}};
  for (const Step& s : steps) {
    // The sums 10, 20, 5 and 7 differ, so the trace names the step.
    SCOPED_TRACE(s.offset.x + s.offset.y);
    mpSystem->setWorldOffset(s.displacement, s.position);
    EXPECT_EQ(mpSystem->getWorldOffset(), s.offset);
    // The offset is the new position itself and not an addition to the old one: the mesh placed at
    // (1, 2, 3) is at (10, 0, 0) after the first step.
    for (s32 h : {plain, placed, moving, withPart})
      EXPECT_EQ(translationOf(mpSystem->getSbc(h)->getWorldMatrix(0)), s.offset) << h;
    const Sbc* m = mpSystem->getSbc(moving);
    EXPECT_FALSE(m->mMove.isStatic()) << "a moving mesh keeps moving";
    // Matrix 2 is the previous position. The step from 1 to 4 was 3, so with an offset of 10 the
    // previous x is 7.
    EXPECT_EQ(translationOf(m->getWorldMatrix(2)), (s.offset - KxVector3{3, 0, 0})) << "its step is kept";
    const Sbc::Parts& part = mpSystem->getSbc(withPart)->mpParts[2];
    ASSERT_TRUE(part.hasTransform());
    EXPECT_EQ(translationOf(part.getWorldMatrix(0)), s.offset);
    // The part keeps its step of 2 along y, so after the first step its previous position is (10,
    // -2, 0).
    EXPECT_EQ(translationOf(part.getWorldMatrix(2)), (s.offset - KxVector3{0, 2, 0}));
  }
}

TEST_F(CollisionSystem, ReleasingACandidateRunMergesOnlyTheFollowingFreeRun) {
  sCollision::HitListPool& pool = mpSystem->getHitListPool();
  ASSERT_NE(pool.mpTable, nullptr);
  // 113 blocks of 1152 bytes. At the start the table describes them as one free run in record 0.
  EXPECT_EQ(pool.mRegionSize, 130176u);
  EXPECT_EQ(pool.mpTable[0].mBlockNum, 113u);
  // Two neighbouring runs in use, then the rest free.
  pool.mpTable[0] = {10, 1, 0};
  pool.mpTable[10] = {5, 1, 0};
  // A run is described in the record of its first block, so each index is the one before plus that
  // run's length: 0 + 10 = 10, 10 + 5 = 15, and 15 + 98 ends at 113.
  pool.mpTable[15] = {98, 0, 0};
  sCollision::HitList first, second;
  first.mpRecord = pool.mpRegion;
  first.mNum = 3;
  // A list knows its run by the address of the first block, so block 10 leads to record 10.
  second.mpRecord = pool.mpRegion + 10 * pool.mBlockSize;
  sCollision::releaseHitList(&first);
  EXPECT_EQ(first.mpRecord, nullptr);
  EXPECT_EQ(first.mNum, 0u);
  EXPECT_EQ(pool.mpTable[0].mInUse, 0);
  EXPECT_EQ(pool.mpTable[0].mBlockNum, 10u) << "the next run was in use";
  sCollision::releaseHitList(&second);
  // 5 blocks of its own and the 98 free ones behind it.
  EXPECT_EQ(pool.mpTable[10].mBlockNum, 103u);
  // 103 * 1152 is 118656, which does not fit in 16 bits. The expected value is therefore the
  // wrapped one, 118656 - 65536 = 53120.
  EXPECT_EQ(pool.mpTable[10].mFreeBytes, u16(103 * 1152));
  EXPECT_EQ(pool.mpTable[0].mBlockNum, 10u) << "a free run before is not merged";
  sCollision::HitList empty;
  sCollision::releaseHitList(&empty);  // nothing to give back
}

TEST_F(CollisionSystem, TheContactPreferenceFavoursTheFloor) {
  SbcTriangle flat{}, steep{};
  // The faces start out zeroed and get one component each: flat points straight up, steep points
  // along x.
  flat.normal[1] = 1;
  steep.normal[0] = 1;
  sCollision::SbcInfo floor, wall;
  floor.mpFace = &flat;
  wall.mpFace = &steep;
  const KxVector3 down{0, -1, 0}, sideways{1, 0, 0};
  // The first hit is the wall in each case, and it passes for floor only when dir points down. The
  // result is 2 when the first hit is preferred, 1 when the second is, and 0 when neither is.
  struct Case {
    const char* what;
    u32 mode;
    KxVector3 dir;
    const sCollision::SbcInfo* b;
    // How far apart the two contacts are. 0.001 still counts as level in these cases, 0.0011 does
    // not, and then the surface has no say.
    f32 difference;
    u32 floorMask;
    u32 expected;
  } cases[] = {
      {"a falling contact against a wall", 0, down, &wall, 0, 0, 2},
      {"a sideways contact against a floor", 0, sideways, &floor, 0, 0, 1},
      {"both on floor", 0, down, &floor, 0, 0, 0},
      {"too far apart", 0, sideways, &floor, 0.0011f, 0, 0},
      {"mode 1", 1, sideways, &floor, 0.001f, 0, 1},
      {"mode 2", 2, sideways, &floor, 0, 0, 0},
      {"mode 3", 3, down, &wall, 0, 0, 0},
      {"mode 4", 4, sideways, &floor, 0, 0, 0},
      {"mode 4 with the floor mask", 4, sideways, &floor, 0, 1, 0},
  };
  sCollision::Param param;
  for (const Case& c : cases) {
    // The parameter and the mask are shared by the cases, so both are set on each pass.
    param.mSurfaceMode = c.mode;
    mpSystem->mFloorAttrMask = c.floorMask;
    EXPECT_EQ(mpSystem->compareContactSurface(c.dir, wall, *c.b, param, c.difference), c.expected) << c.what;
  }
  // The floor mask forces a hit to floor, whatever the mode; a hit without an
  // attribute (0x3fffffff) shares every class bit.
  SbcAttribute floorAttr{}, otherAttr{};
  // flags 1 shares a bit with the mask 1 set below, flags 2 does not.
  floorAttr.flags = 1;
  otherAttr.flags = 2;
  // Both copies keep the wall's steep face, so the attribute alone makes the difference.
  sCollision::SbcInfo masked = wall, unmasked = wall;
  masked.mpAttribute = &floorAttr;
  unmasked.mpAttribute = &otherAttr;
  mpSystem->mFloorAttrMask = 1;
  // This mode expressed no preference in the table above, so the result of 1 below comes from the
  // mask.
  param.mSurfaceMode = 3;
  EXPECT_EQ(mpSystem->compareContactSurface(sideways, unmasked, masked, param, 0), 1u);
  // A hit without an attribute meets the mask too. Both hits are then floor and neither is
  // preferred.
  EXPECT_EQ(mpSystem->compareContactSurface(sideways, wall, masked, param, 0), 0u);

  // With the mask cleared, directions and faces decide again.
  mpSystem->mFloorAttrMask = 0;
  param.mSurfaceMode = 0;
  sCollision::ScrCollisionInfoCastConvex state;
  state.mpParam = &param;
  // The best hit so far is at 2. Candidates at 1.9995 and 2.0005 are within 0.001 of it, so the
  // surface decides, while one at 1 wins by distance.
  state.mBestTime = 2;
  state.mHit = floor;
  EXPECT_FALSE(mpSystem->isBetterContact(sideways, wall, state, sideways, 0, 0)) << "distance 0";
  EXPECT_FALSE(mpSystem->isBetterContact(sideways, wall, state, sideways, 1.9995f, 0)) << "level, off the floor";
  EXPECT_TRUE(mpSystem->isBetterContact(sideways, wall, state, sideways, 1, 0)) << "clearly nearer";
  EXPECT_FALSE(mpSystem->isBetterContact(down, wall, state, sideways, 2.0005f, 0)) << "level, both on floor";
  state.mHit = wall;
  EXPECT_TRUE(mpSystem->isBetterContact(down, wall, state, sideways, 2.0005f, 0)) << "level, only it on floor";
  // Now a farther hit can win if the fourth argument points against the first. At 3 it is 1 beyond
  // the best time of 2, which a limit of 1 allows and a limit of 0.5 does not.
  state.mOppositeDir = 1;
  EXPECT_TRUE(mpSystem->isBetterContact(sideways, wall, state, {-1, 0, 0}, 3, 1)) << "within the limit";
  EXPECT_FALSE(mpSystem->isBetterContact(sideways, wall, state, {-1, 0, 0}, 3, 0.5f)) << "past the limit";
  EXPECT_FALSE(mpSystem->isBetterContact(sideways, wall, state, sideways, 3, 1)) << "not the opposite way";
  // The candidate is nearer and on floor, and would win without this flag.
  state.mBestOverlap = 1;
  EXPECT_FALSE(mpSystem->isBetterContact(down, wall, state, sideways, 1, 0)) << "an exact hit is kept";
}

TEST_F(CollisionSystem, AnUnreservedQueueTakesTenThousandPushesByDoubling) {
  const s32 h = regist();
  // The parts take turns. The last push has i = 9999, and 9999 % 3 is 0, so part 0 gets the final
  // position checked at the end.
  for (u32 i = 0; i < 10000; ++i) ASSERT_EQ(mpSystem->reserveMoveParts(h, i % 3, translation(f32(i), 0, 0), 0), 1u);
  const u32 slot = sCollision::getThreadSlot();
  EXPECT_EQ(mpSystem->getReserveNum(sCollision::RESERVE_MOVE, slot), 10000u);
  // 8192 is too small for 10000 records, so the next doubling gives 16384.
  EXPECT_EQ(mpSystem->getReserveCapacity(sCollision::RESERVE_MOVE, slot), 16384u);
  EXPECT_EQ(mpSystem->getPendingNum(sCollision::RESERVE_MOVE), 10000);
  mpSystem->update();
  EXPECT_EQ(mpSystem->getReserveNum(sCollision::RESERVE_MOVE, slot), 0u);
  EXPECT_EQ(mpSystem->getReserveCapacity(sCollision::RESERVE_MOVE, slot), 16384u) << "the buffer is kept";
  EXPECT_EQ(mpSystem->getPendingNum(sCollision::RESERVE_MOVE), 0);
  EXPECT_EQ(translationOf(mpSystem->getSbc(h)->mpParts[0].getWorldMatrix(0)).x, 9999.0f);
}

TEST_F(CollisionSystem, ARefusedAllocationRefusesThePush) {
  const s32 h = regist();
  // The queue has no buffer yet, so the first push has to allocate. With a reserved queue the
  // failing allocator would not be reached.
  KxTestAllocator failing;
  failing.fail = true;
  const u32 category = sCollision::DTI.getCategory();
  KxAllocator* saved = gKxMemoryRoot->getCategoryAllocator(category);
  gKxMemoryRoot->setCategoryAllocator(category, &failing);
  const u32 pushed = mpSystem->reserveMoveAll(h, translation(1, 0, 0), 1);
  // Restored right after the one push, before any check, so that no later allocation of this
  // category fails.
  gKxMemoryRoot->setCategoryAllocator(category, saved);
  EXPECT_EQ(pushed, 0u);
  // A refused push must not leave the pending count raised, as no record stands behind it.
  EXPECT_EQ(mpSystem->getPendingNum(sCollision::RESERVE_MOVE_ALL), 0);
  EXPECT_EQ(mpSystem->reserveMoveAll(h, translation(1, 0, 0), 1), 1u);
}

// A thread outside the framework pushes on its slot while the game thread
// flushes: nothing is lost and nothing is applied twice.
TEST_F(CollisionSystem, PushesBesideTheFlushAreAllApplied) {
  // Both threads work on the same shared slot here, so pushes and flushes really meet on one
  // queue.
  const s32 h = regist();
  std::atomic<bool> done{false};
  std::thread pusher([&] {
    // Starts at 1, so that a position of 0 would mean no move was applied. The return value is not
    // checked here; a lost last push shows in the final position.
    for (u32 i = 1; i <= 2000; ++i) mpSystem->reserveMoveAll(h, translation(f32(i), 0, 0), 1);
    done.store(true);
  });
  // Whole frames: each update pass makes the collider's next node list,
  // and only the frame's start takes them back.
  const auto frame = [&] {
    mpSystem->beginFrame();
    mpSystem->update();
    mpSystem->endFrame();
  };
  while (!done.load()) frame();
  pusher.join();
  // Pushes made after the last update() in the loop but before done was set are still queued, so
  // one more frame is needed.
  frame();
  EXPECT_EQ(mpSystem->getPendingNum(sCollision::RESERVE_MOVE_ALL), 0);
  EXPECT_EQ(mpSystem->getReserveNum(sCollision::RESERVE_MOVE_ALL, sCollision::kOtherThreadSlot), 0u);
  // The moves of one thread are applied in the order they were pushed, so the last one, 2000,
  // decides.
  EXPECT_EQ(translationOf(mpSystem->getSbc(h)->getWorldMatrix(0)).x, 2000.0f);
}

TEST_F(CollisionSystem, TheResetEmptiesEverything) {
  const s32 h = regist();
  regist();
  // A count of 3 would survive two releases. The reset has to drop the entry whatever its count.
  mpSystem->getSbc(h)->mRegistCount = 3;
  // Left in the queue on purpose: the reset has to discard it together with the entry it refers
  // to.
  mpSystem->reserveMoveAll(h, translation(1, 0, 0), 1);
  mpSystem->setWorldOffset({1, 2, 3}, {});
  mpSystem->setThreadLock(true);  // the frame steps and the reset take the system mutex
  mpSystem->beginFrame();
  // Called inside an open frame, with no endFrame() before it.
  mpSystem->reset();
  mpSystem->setThreadLock(false);
  EXPECT_EQ(mpSystem->getSbcNum(), 0u);
  EXPECT_EQ(mpSystem->getPendingNum(sCollision::RESERVE_MOVE_ALL), 0);
  // The flush keeps a queue's buffer; the reset gives it back.
  EXPECT_EQ(mpSystem->getReserveCapacity(sCollision::RESERVE_MOVE_ALL, sCollision::getThreadSlot()), 0u);
  EXPECT_EQ(mpSystem->getWorldOffset(), KxVector3::ZERO);
  EXPECT_EQ(mpSystem->getSegmentBoxLimit(), 9000000.0f);
  for (u32 f = 0; f < sCollision::kTreeFamilyNum; ++f)
    EXPECT_EQ(mpSystem->getSbcArray().getTree(f, 0).getLeafNum(), 0u) << f;
  EXPECT_EQ(mpMesh->getRefCount(), 1) << "every entry let its mesh go";
  EXPECT_GE(regist(), 0) << "the system takes meshes again";
}

}  // namespace
