// The collision system's mesh-handle operations: the accessors' handle rule,
// the moves applied at once and reserved, the quaternion matrix, moves by
// part id, the release and the registration of a resource held already.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "tests/engine/collision/SbcTestMesh.h"

namespace {

using BP = sCollision::cSbcArrayBP;

// Each test gets a fresh system holding one mesh of three parts. The part ids 7, 8 and 8 repeat,
// so id 7 finds part 0 alone while id 8 finds parts 1 and 2.
class MeshHandles : public ::testing::Test {
 protected:
  void SetUp() override {
    mpSystem = new sCollision();
    ASSERT_NE(mpSystem, nullptr);
    mpMesh = kxtest::makeTestMesh({7, 8, 8});
    ASSERT_NE(mpMesh, nullptr);
    mHandle = mpSystem->registSbc(mpMesh, 0xFFFFFFFF, 1);
    ASSERT_GE(mHandle, 0);
  }
  void TearDown() override {
    // The system goes first, while the fixture still holds its reference to the mesh. googletest
    // runs TearDown even after a failed ASSERT in SetUp, so either pointer may be null here:
    // delete accepts that, the release needs the check.
    delete mpSystem;
    if (mpMesh) mpMesh->release();
  }
  sCollision* mpSystem = nullptr;
  rCollision* mpMesh = nullptr;
  s32 mHandle = -1;
};

TEST_F(MeshHandles, BadHandlesDoNothingAndReadAsZero) {
  // Handle 1 is bad as long as the fixture's one mesh has handle 0; a second mesh in SetUp could
  // make that row name a real entry.
  for (s32 bad : {-1, 1, 1000}) {
    SCOPED_TRACE(bad);
    mpSystem->setSbcActive(bad, false);
    mpSystem->setSbcType(bad, 5);
    // Argument order differs between the setters: the type call takes the handle first, the group
    // and owner calls take it last. Mask and handle are both integers, so a swapped call still
    // compiles.
    mpSystem->setSbcGroup(0x4, bad);
    mpSystem->setSbcPartsActive(bad, 0, false);
    EXPECT_FALSE(mpSystem->isSbcActive(bad));
    EXPECT_EQ(mpSystem->getSbcType(bad), 0u);
    EXPECT_EQ(mpSystem->getSbcGroup(bad), 0u);
    EXPECT_EQ(mpSystem->getSbcGroupIndex(bad), 0u);
    EXPECT_EQ(mpSystem->getSbcResource(bad), nullptr);
    EXPECT_EQ(mpSystem->reserveMoveAll(bad, KxMatrix::IDENTITY, 0), 0u);
    EXPECT_EQ(mpSystem->reserveMoveParts(bad, 0, KxMatrix::IDENTITY, 0), 0u);
    EXPECT_EQ(mpSystem->reserveMovePartsByID(bad, 8, KxMatrix::IDENTITY, 0), 0u);
    EXPECT_EQ(mpSystem->reserveReleaseSbc(bad), 0u);
    EXPECT_EQ(mpSystem->applyPartMoveByHandle(bad, 0, &KxMatrix::IDENTITY, 0), 0u);
  }
  // The good handle kept its settings.
  EXPECT_TRUE(mpSystem->isSbcActive(mHandle));
  EXPECT_EQ(mpSystem->getSbcType(mHandle), 0xFFFFFFFFu);
  EXPECT_EQ(mpSystem->getSbcResource(mHandle), mpMesh);
}

TEST_F(MeshHandles, AccessorsSetTheMeshAndItsParts) {
  mpSystem->setSbcType(mHandle, 0x30);
  EXPECT_EQ(mpSystem->getSbcType(mHandle), 0x30u);
  int owner = 0;
  mpSystem->setSbcOwner(&owner, mHandle);
  EXPECT_EQ(mpSystem->getSbc(mHandle)->mpOwner, &owner);
  mpSystem->setSbcActive(false, mHandle);
  EXPECT_FALSE(mpSystem->isSbcActive(mHandle));
  mpSystem->setSbcActive(mHandle, true);
  EXPECT_TRUE(mpSystem->isSbcActive(mHandle));
  mpSystem->setSbcPartsActive(mHandle, 1, false);
  mpSystem->setSbcPartsActive(mHandle, 3, false);  // past the parts: ignored
  EXPECT_EQ(mpSystem->getSbc(mHandle)->getParts(0)->mActive, 1);
  EXPECT_EQ(mpSystem->getSbc(mHandle)->getParts(1)->mActive, 0);
  // An inactive part refuses its move; the others take theirs.
  EXPECT_EQ(mpSystem->reserveMoveParts(mHandle, 1, KxMatrix::IDENTITY, 0), 0u);
  EXPECT_EQ(mpSystem->reserveMoveParts(mHandle, 0, KxMatrix::IDENTITY, 0), 1u);
  // A part without a transform of its own refuses its reset.
  EXPECT_EQ(mpSystem->reserveMoveResetParts(mHandle, 2), 0u);
}

TEST_F(MeshHandles, GroupMasksKeepTheLowestBitAndMoveTheMeshToItsTrees) {
  // Mask 0x6 is binary 110, so its lowest set bit is 0x2 and its index 1. Masks 0 and 1 both give
  // index 0, so the index alone cannot tell a mesh without a group from one in the first group.
  struct Case {
    u32 mask, group, index;
  } cases[] = {{0x4, 0x4, 2}, {0x6, 0x2, 1}, {0x80000000u, 0x80000000u, 31}, {0, 0, 0}, {1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    mpSystem->setSbcGroup(c.mask, mHandle);
    EXPECT_EQ(mpSystem->getSbcGroup(mHandle), c.group);
    EXPECT_EQ(mpSystem->getSbcGroupIndex(mHandle), c.index);
    EXPECT_EQ(mpSystem->getSbcGroupNo(mHandle), c.index);
    // The mesh enters each row from the tree of the row before, so counting the leaves of all
    // trees also shows that the old tree lost its leaf.
    for (u32 g = 0; g < sCollision::kGroupNum; ++g)
      EXPECT_EQ(mpSystem->getSbcArray().getTree(BP::TREE_SBC, g).getLeafNum(), g == c.index ? 1u : 0u) << g;
  }
}

TEST_F(MeshHandles, TheQuaternionMatrixRotatesRowVectorsAndCarriesThePosition) {
  // The root of 0.5 is both sine and cosine of 45 degrees, half the quarter turn, so y and w share
  // it. Row 0 of the expected matrix is the image of +x, row 3 the position.
  const f32 s = std::sqrt(0.5f);
  // A quarter turn about y takes +x to -z in the row-vector convention.
  const KxMatrix m = sCollision::matrixFromQuaternion({1, 2, 3}, {0, s, 0, s});
  const f32 expected[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 2, 3, 1}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], expected[r][c], 1e-6f) << r << " " << c;
  const KxMatrix id = sCollision::matrixFromQuaternion({0, 0, 0}, KxQuaternion(0, 0, 0, 1));
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(id.m[r][c], r == c ? 1.0f : 0.0f);
}

TEST_F(MeshHandles, MovesByIdQueueEveryPartWithTheIdAndAnUnknownIdQueuesNothing) {
  struct Case {
    s32 id;
    u32 result;
    s32 queued;
  } cases[] = {{5, 1, 0}, {7, 1, 1}, {8, 1, 2}};
  s32 total = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(mpSystem->reserveMovePartsByID(mHandle, c.id, {1, 0, 0}, KxQuaternion(0, 0, 0, 1), 0), c.result);
    // Nothing drains the queue between rows, so the expected length grows: 0 after id 5, 1 after
    // id 7, 3 after id 8.
    total += c.queued;
    EXPECT_EQ(mpSystem->getPendingNum(sCollision::RESERVE_MOVE), total);
  }
  // One inactive part with the id makes the whole answer 0; the other is queued.
  mpSystem->setSbcPartsActive(mHandle, 2, false);
  EXPECT_EQ(mpSystem->reserveMovePartsByID(mHandle, 8, KxMatrix::IDENTITY, 0), 0u);
  // An answer of 0 does not mean that nothing was queued: part 2 refused, but part 1's move is the
  // fourth in the queue.
  EXPECT_EQ(mpSystem->getPendingNum(sCollision::RESERVE_MOVE), total + 1);
  mpSystem->update();
  const sCollision::Sbc* sbc = mpSystem->getSbc(mHandle);
  // Applied in push order: part 1's last move was the identity.
  ASSERT_TRUE(sbc->getParts(0)->hasTransform() && sbc->getParts(1)->hasTransform());
  EXPECT_FLOAT_EQ(sbc->getParts(0)->getWorldMatrix(0)->m[3][0], 1.0f);
  EXPECT_FLOAT_EQ(sbc->getParts(1)->getWorldMatrix(0)->m[3][0], 0.0f);
}

TEST_F(MeshHandles, AReleaseHidesTheMeshAtOnceAndFreesItAtTheUpdate) {
  EXPECT_EQ(mpSystem->reserveMoveAll(mHandle, {5, 0, 0}, KxQuaternion(0, 0, 0, 1), 1), 1u);
  EXPECT_EQ(mpSystem->unregistSbc(mHandle), 1u);
  // Walks skip it from now on; the move queued before still stands.
  EXPECT_FALSE(mpSystem->isSbcActive(mHandle));
  // Until the update the handle still resolves, so a non-null entry is no proof that the mesh is
  // active.
  EXPECT_NE(mpSystem->getSbc(mHandle), nullptr);
  EXPECT_EQ(mpSystem->reserveMoveAll(mHandle, KxMatrix::IDENTITY, 0), 0u);
  mpSystem->update();
  EXPECT_EQ(mpSystem->getSbc(mHandle), nullptr);
  EXPECT_EQ(mpSystem->getSbcArray().getTree(BP::TREE_SBC_STATIC, 0).getLeafNum(), 0u);
}

TEST_F(MeshHandles, ARegistrationOfAHeldResourceGivesTheSameHandleAndOneReleaseFreesIt) {
  EXPECT_EQ(mpSystem->registSbc(mpMesh, 0, 2), mHandle);
  // The second registration changed nothing.
  EXPECT_EQ(mpSystem->getSbcType(mHandle), 0xFFFFFFFFu);
  // Unlike unregistSbc, this frees the entry without waiting for an update. Registrations are not
  // counted: two were made, and one release ends both.
  mpSystem->releaseSbc(u32(mHandle));
  EXPECT_EQ(mpSystem->getSbc(mHandle), nullptr);
  // Forcing a new entry gives another handle.
  const s32 a = mpSystem->registSbc(mpMesh, 0, 1, true);
  const s32 b = mpSystem->registSbc(mpMesh, 0, 1, true);
  EXPECT_GE(a, 0);
  EXPECT_NE(a, b);
}

TEST_F(MeshHandles, ImmediateMovesApplyWithoutTheQueue) {
  const KxMatrix m = sCollision::matrixFromQuaternion({0, 4, 0}, KxQuaternion(0, 0, 0, 1));
  EXPECT_EQ(mpSystem->applySbcPartMove(mHandle, 0, &m, 1), 1u);
  EXPECT_EQ(mpSystem->applySbcPartMove(mHandle, 3, &m, 1), 0u);
  EXPECT_EQ(mpSystem->getPendingNum(sCollision::RESERVE_MOVE), 0);
  const sCollision::Sbc* sbc = mpSystem->getSbc(mHandle);
  ASSERT_TRUE(sbc->getParts(0)->hasTransform());
  EXPECT_FLOAT_EQ(sbc->getParts(0)->getWorldMatrix(0)->m[3][1], 4.0f);
  // A null matrix removes the part's own transform and still counts as a successful move.
  EXPECT_EQ(mpSystem->applyPartMoveByHandle(mHandle, 0, nullptr, 0), 1u);
  EXPECT_FALSE(sbc->getParts(0)->hasTransform());
  EXPECT_EQ(mpSystem->applySbcMove(mHandle, &m, 1), 1u);
  EXPECT_TRUE(sbc->hasTransform());
  EXPECT_EQ(mpSystem->applySbcMove(mHandle, nullptr, 0), 1u);
  EXPECT_FALSE(sbc->hasTransform());
}

}  // namespace
