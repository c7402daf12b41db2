// Reservations queued by units in their move pass on a parallel line (two job
// workers, each on its own thread slot), applied by the collision update that
// the game's frame runs right after that pass.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/framework/sUnit.h"
#include "tests/engine/collision/SbcTestMesh.h"
#include "tests/engine/framework/UnitSystemFixture.h"
#include "tests/engine/collision/CollisionTestMatrix.h"

namespace {

using kxtest::translation;

// Two units meet when they run on two threads at once; bounded, so a run on
// one thread fails the test instead of hanging it.
bool meet(std::atomic<u32>* arrived) {
  arrived->fetch_add(1);
  for (int i = 0; i < 5000 && arrived->load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return arrived->load() >= 2;
}

// Queues one request in its move pass, once.
class uReserveProbe : public cUnit {
  KX_DECLARE_DTI(uReserveProbe)
 public:
  enum Kind { PART_MOVE, ENTRY_MOVE, RESET, MOVE_AND_REMOVE };
  void move() override {
    if (mDone) return;
    mDone = true;
    sCollision* c = sCollision::get();
    mSlot = sCollision::getThreadSlot();
    if (mpMeet) mMet = meet(mpMeet);
    switch (mKind) {
      case PART_MOVE: mQueued = c->moveSbcPart(mHandle, mPart, translation(mX, 0, 0), 0); break;
      case ENTRY_MOVE: mQueued = c->moveSbc(mHandle, translation(0, mX, 0), 1); break;
      case RESET: mQueued = c->resetSbc(mHandle); break;
      case MOVE_AND_REMOVE:
        mQueued = c->moveSbc(mHandle, translation(0, 0, mX), 1) & c->unregistSbc(mHandle);
        break;
    }
  }
  Kind mKind = PART_MOVE;
  s32 mHandle = -1;
  u32 mPart = 0;
  f32 mX = 0;
  bool mDone = false;
  u32 mQueued = 0;
  u32 mSlot = ~0u;
  std::atomic<u32>* mpMeet = nullptr;
  bool mMet = false;
};
KX_DEFINE_DTI(uReserveProbe, cUnit, 0);

class CollisionReserve : public UnitSystemTest<sUnit> {
 protected:
  void SetUp() override {
    UnitSystemTest::SetUp();
    mpCollision = new sCollision;
    mpMesh = kxtest::makeTestMesh({1, 2, 3, 4});
    ASSERT_NE(mpMesh, nullptr);
  }
  void TearDown() override {
    delete mpCollision;
    if (mpMesh) mpMesh->release();
    UnitSystemTest::TearDown();
  }
  // The game's order: collision frame start, the unit move pass, the
  // collision update (the apply step), the later unit passes, the frame end.
  void gameFrame() {
    frame();
    mpCollision->beginFrame();
    mpUnits->update();
    mpCollision->update();
    mpUnits->updateSecond();
    mpUnits->updateThird();
    mpCollision->endFrame();
  }
  uReserveProbe* probe(uReserveProbe::Kind kind, s32 handle, u32 part, f32 x) {
    auto* u = new uReserveProbe;
    u->mKind = kind;
    u->mHandle = handle;
    u->mPart = part;
    u->mX = x;
    mpUnits->addUnit(3, u, 0);
    return u;
  }
  s32 regist() { return mpCollision->registSbc(mpMesh, 0xFFFFFFFF, 1, true); }

  sCollision* mpCollision = nullptr;
  rCollision* mpMesh = nullptr;
};

TEST_F(CollisionReserve, UnitPassesOnTwoWorkersQueueAndTheNextCollisionUpdateAppliesEverything) {
  if (mpMain->getJobThreadNum() < 2) GTEST_SKIP() << "one logical processor";
  constexpr u32 kMeshes = 16, kParts = 4;
  std::vector<s32> handles;
  std::vector<uReserveProbe*> movers;
  for (u32 i = 0; i < kMeshes; ++i) handles.push_back(regist());
  for (u32 i = 0; i < kMeshes; ++i)
    for (u32 p = 0; p < kParts; ++p) movers.push_back(probe(uReserveProbe::PART_MOVE, handles[i], p, f32(i * 10 + p)));
  const s32 moved = regist(), reset = regist(), removed = regist();
  ASSERT_EQ(mpCollision->applySbcMove(reset, &KxMatrix::IDENTITY, 1), 1u);
  uReserveProbe* entryMove = probe(uReserveProbe::ENTRY_MOVE, moved, 0, 7);
  uReserveProbe* resetter = probe(uReserveProbe::RESET, reset, 0, 0);
  uReserveProbe* remover = probe(uReserveProbe::MOVE_AND_REMOVE, removed, 0, 3);
  const s32 meshRefs = mpMesh->getRefCount();
  // The line's two ends run on the two workers at once (jobs go out in runs
  // of neighbours).
  std::atomic<u32> arrived{0};
  movers.front()->mpMeet = remover->mpMeet = &arrived;
  mpUnits->getMoveLine(3)->setParallel(true);

  gameFrame();

  ASSERT_TRUE(movers.front()->mMet && remover->mMet);
  EXPECT_NE(movers.front()->mSlot, remover->mSlot);
  bool slotSeen[sCollision::kThreadSlotNum] = {};
  for (uReserveProbe* u : movers) {
    ASSERT_EQ(u->mQueued, 1u);
    ASSERT_LT(u->mSlot, sCollision::kThreadSlotNum);
    slotSeen[u->mSlot] = true;
  }
  EXPECT_TRUE(slotSeen[0] && slotSeen[1]) << "both job workers queued moves";
  for (u32 i = 0; i < kMeshes; ++i)
    for (u32 p = 0; p < kParts; ++p) {
      const sCollision::Sbc::Parts* part = mpCollision->getSbc(handles[i])->getParts(p);
      ASSERT_TRUE(part->hasTransform()) << i << " " << p;
      EXPECT_EQ(part->getWorldMatrix(0)->m[3][0], f32(i * 10 + p)) << i << " " << p;
    }
  EXPECT_EQ(entryMove->mQueued, 1u);
  EXPECT_EQ(mpCollision->getSbc(moved)->getWorldMatrix(0)->m[3][1], 7.0f);
  EXPECT_EQ(resetter->mQueued, 1u);
  EXPECT_FALSE(mpCollision->getSbc(reset)->hasTransform());
  EXPECT_EQ(remover->mQueued, 1u);
  EXPECT_EQ(mpCollision->getSbc(removed), nullptr) << "released by the same update";
  EXPECT_EQ(mpMesh->getRefCount(), meshRefs - 1);
  for (u32 g = 0; g < sCollision::RESERVE_GROUP_NUM; ++g) {
    EXPECT_EQ(mpCollision->getPendingNum(g), 0) << g;
    for (u32 s = 0; s < sCollision::kThreadSlotNum; ++s) EXPECT_EQ(mpCollision->getReserveNum(g, s), 0u);
  }
  EXPECT_GT(mpCollision->getReserveCapacity(sCollision::RESERVE_MOVE, 0), 0u) << "the storage is kept";

  // A hit on a moved part, kept and rebuilt: the part's own matrices and the
  // face's attribute word.
  const s32 h = handles[5];
  sCollision::SbcInfo hit;
  ASSERT_TRUE(hit.setSbcPart(h, 2, 0, 2));
  hit.mFaceIndex = 3;
  sCollision::TriangleInfo kept;
  ASSERT_TRUE(kept.setFromHandle(hit));
  const sCollision::Sbc::Parts* part = mpCollision->getSbc(h)->getParts(2);
  EXPECT_EQ(kept.mpMatrix, part->getWorldMatrix(0));
  EXPECT_EQ(kept.mpInvMatrix, part->getInvWorldMatrix(0));
  EXPECT_EQ(kept.mpMatrix->m[3][0], 52.0f);
  EXPECT_EQ(kept.getAttribute(), mpMesh->getAttributes()[kept.mpFace->attr].flags);
}

}  // namespace

namespace {

// A queued registration holds one mesh reference of its own until the
// update registers the mesh; the handle goes out only where asked.
TEST_F(CollisionReserve, AQueuedRegistrationHoldsItsMeshAndWritesTheHandleOnlyWhereAsked) {
  const s32 before = mpMesh->getRefCount();
  s32 handleOut = -5;
  {
    sCollision::cSbcRegistReserveInfo withOut, without;
    withOut.setResource(mpMesh);
    withOut.mpHandleOut = &handleOut;
    without.setResource(mpMesh);
    ASSERT_EQ(mpCollision->pushReserve(withOut), 1u);
    ASSERT_EQ(mpCollision->pushReserve(without), 1u);
  }
  EXPECT_EQ(mpMesh->getRefCount(), before + 2) << "each queued copy holds one reference";
  gameFrame();
  EXPECT_EQ(handleOut, 0);
  ASSERT_EQ(mpCollision->getSbcNum(), 2u) << "the record without a handle pointer registered too";
  EXPECT_NE(mpCollision->getSbc(1), nullptr);
  EXPECT_EQ(mpMesh->getRefCount(), before + 2) << "the queue's references became the entries'";
}

}  // namespace
