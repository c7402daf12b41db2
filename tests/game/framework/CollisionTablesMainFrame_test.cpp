// The collision system's tables inside the game's main system. Geometry
// units register and go from the game thread, a delay job and a plain thread
// in one unit pass, and the next collision frame files or drops every one.
// Two bundle meshes are registered; one moves every frame and its leaf
// follows it; its handle is taken by the next registration once its release
// is applied. A cast finds only the meshes of the groups its mask selects.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "tests/support/BundleMainTest.h"
#include "tests/engine/collision/CollisionTestMatrix.h"

namespace {

using kxtest::translation;

// In its first pass once armed: sets up (or kills) three geometry units, one
// from each kind of thread.
class uGeometryRegistrar : public cUnit {
  KX_DECLARE_DTI(uGeometryRegistrar)
 public:
  void move() override {
    if (!mArmed) return;
    mArmed = false;
    sMain* main = sMain::get();
    act(0);
    const u64 ticket = main->addDelayJob(this, &uGeometryRegistrar::act, 1u);
    std::thread plain([this] { act(2); });
    main->waitDelayJob(ticket);
    plain.join();
  }
  void act(u32 i) {
    if (mKill) mUnits[i].kill();
    else mUnits[i].setup();
  }
  uScrollCollisionGeometry mUnits[3];
  bool mArmed = false;
  bool mKill = false;
};
KX_DEFINE_DTI(uGeometryRegistrar, cUnit, 0);

class CollisionTablesMainFrameTest : public kxtest::BundleMainTest {
 protected:
  void releaseOnGameThread() override {
    for (rCollision*& m : mpMesh)
      if (m) m->release();
  }
  rCollision* load(const char* path) {
    return static_cast<rCollision*>(sResource::get()->requestResource(&rCollision::DTI, path, sResource::REQUEST_NOW));
  }

  uGeometryRegistrar* mpRegistrar = nullptr;
  rCollision* mpMesh[2] = {};
};

// Registers a mesh in one collision group.
s32 registInGroup(rCollision* mesh, u32 group) { return sCollision::get()->registSbc(mesh, 0xFFFFFFFF, 1u << group, true); }

}  // namespace

TEST_F(CollisionTablesMainFrameTest, GeometryUnitsFromEveryThreadAreFiledAndDropped) {
  if (!mpMain) return;
  mpGame->run([this] {
    mpRegistrar = new uGeometryRegistrar;
    mpRegistrar->mUnits[1].getFilter().setScrGroupIndex(4);
    addTestUnit(mpRegistrar);
  });
  frame();
  mpGame->run([this] { mpRegistrar->mArmed = true; });
  frame();
  mpGame->run([this] {
    sCollision::SbcObject& registry = sCollision::get()->getSbcObject();
    EXPECT_EQ(registry.getRegistNum(), 3u);
    EXPECT_EQ(registry.getRegistPendingNum(), 0);
    EXPECT_EQ(registry.getStaticTree(0).getLeafNum(), 2u);
    EXPECT_EQ(registry.getStaticTree(4).getLeafNum(), 1u);
    for (const uScrollCollisionGeometry& u : mpRegistrar->mUnits) EXPECT_TRUE(sCollision::get()->isRegistered(u.getRegisterInfo()));
    mpRegistrar->mKill = true;
    mpRegistrar->mArmed = true;
  });
  frame();
  mpGame->run([this] {
    sCollision::SbcObject& registry = sCollision::get()->getSbcObject();
    EXPECT_EQ(registry.getRegistNum(), 0u);
    EXPECT_EQ(registry.getRemovePendingNum(), 0);
    EXPECT_EQ(registry.getStaticTree(0).getLeafNum() + registry.getStaticTree(4).getLeafNum(), 0u);
  });
}

TEST_F(CollisionTablesMainFrameTest, AMovedBundleMeshKeepsItsLeafAndItsHandleIsReused) {
  if (!mpMain) return;
  s32 handle[2] = {-1, -1};
  mpGame->run([&] {
    mpMesh[0] = load("collision\\sample\\room");
    mpMesh[1] = load("collision\\sample\\room_grid");
    for (u32 i = 0; i < 2; ++i)
      if (mpMesh[i]) handle[i] = sCollision::get()->registSbc(mpMesh[i], 0xFFFFFFFF, 1, true);
  });
  ASSERT_TRUE(mpMesh[0] && mpMesh[1]) << "no sample collision in " KX_BUNDLE_FOLDER;
  ASSERT_GE(handle[0], 0);
  ASSERT_GE(handle[1], 0);
  const SbcHeader& h = mpMesh[0]->getHeader();
  for (u32 f = 1; f <= 4; ++f) {
    SCOPED_TRACE(f);
    mpGame->run([&] { sCollision::get()->moveSbc(handle[0], translation(0, 0, 10.0f * f32(f)), f == 1); });
    frame();
    mpGame->run([&] {
      sCollision* collision = sCollision::get();
      const sCollision::Sbc* sbc = collision->getSbc(handle[0]);
      ASSERT_NE(sbc, nullptr);
      const s32 kind = f == 1 ? 0 : 1;
      EXPECT_EQ(sbc->mTreeKind, kind);
      const u32 family = kind == 0 ? sCollision::cSbcArrayBP::TREE_SBC_STATIC : sCollision::cSbcArrayBP::TREE_SBC_MOVING;
      EXPECT_EQ(collision->getSbcArray().getTree(family, 0).getLeafNum(), 1u);
      ASSERT_NE(sbc->mpTreeLeaf, nullptr);
      // At rest the box under the matrix; moving, joined with the previous one.
      const f32 from = kind == 0 ? 10.0f : 10.0f * f32(f - 1);
      EXPECT_FLOAT_EQ(sbc->mpTreeLeaf->mAABB.minpos.z, h.boxMin[2] + from);
      EXPECT_FLOAT_EQ(sbc->mpTreeLeaf->mAABB.maxpos.z, h.boxMax[2] + 10.0f * f32(f));
      EXPECT_FLOAT_EQ(sbc->mpTreeLeaf->mAABB.minpos.x, h.boxMin[0]);
      const sCollision::Sbc* other = collision->getSbc(handle[1]);
      ASSERT_NE(other, nullptr);
      EXPECT_EQ(other->mTreeKind, -1);
    });
  }
  mpGame->run([&] { sCollision::get()->unregistSbc(handle[0]); });
  frame();
  mpGame->run([&] {
    sCollision* collision = sCollision::get();
    EXPECT_EQ(collision->getSbc(handle[0]), nullptr);
    EXPECT_EQ(collision->getSbcArray().getTree(sCollision::cSbcArrayBP::TREE_SBC_MOVING, 0).getLeafNum(), 0u);
    EXPECT_EQ(collision->registSbc(mpMesh[1], 0xFFFFFFFF, 1, true), handle[0]);
  });
}

// Three floors stacked in three groups and three tree families: the room
// unmoved in group 0, the grid room at rest 10 up in group 1, the room moving
// to 20 up in group 3. A cast meets the nearest floor of the selected groups.
TEST_F(CollisionTablesMainFrameTest, ACastFindsOnlyTheMeshesItsGroupMaskSelects) {
  if (!mpMain) return;
  s32 plain = -1, atRest = -1, moving = -1;
  mpGame->run([&] {
    mpMesh[0] = load("collision\\sample\\room");
    mpMesh[1] = load("collision\\sample\\room_grid");
    if (!mpMesh[0] || !mpMesh[1]) return;
    sCollision* collision = sCollision::get();
    plain = registInGroup(mpMesh[0], 0);
    atRest = registInGroup(mpMesh[1], 1);
    moving = registInGroup(mpMesh[0], 3);
    collision->moveSbc(atRest, translation(0, 10, 0), 1);
    collision->moveSbc(moving, translation(0, 15, 0), 1);
  });
  ASSERT_TRUE(mpMesh[0] && mpMesh[1]) << "no sample collision in " KX_BUNDLE_FOLDER;
  ASSERT_TRUE(plain >= 0 && atRest >= 0 && moving >= 0);
  frame();
  mpGame->run([&] { sCollision::get()->moveSbc(moving, translation(0, 20, 0), 0); });
  frame();

  // Over a bare stretch of floor, away from the furniture.
  const KxLineSegment down{{-200, 1000, 200}, {-200, -1000, 200}}, up{down.p1, down.p0};
  const struct Row {
    u32 mask;
    const KxLineSegment* segment;
    s32 handle;  // -1: no hit
    f32 y;
  } rows[] = {
      {0x1, &down, plain, 0},   {0x2, &down, atRest, 10}, {0x8, &down, moving, 20}, {0x3, &down, atRest, 10},
      {0xB, &down, moving, 20}, {0xB, &up, plain, 0},     {0xA, &up, atRest, 10},   {0x8, &up, moving, 20},
      {0x4, &down, -1, 0},      {0x0, &down, -1, 0},      {0xFFFFFFF4, &up, -1, 0},
  };
  mpGame->run([&] {
    sCollision* collision = sCollision::get();
    EXPECT_EQ(collision->getSbc(plain)->mTreeKind, -1);
    EXPECT_EQ(collision->getSbc(atRest)->mTreeKind, 0);
    EXPECT_EQ(collision->getSbc(moving)->mTreeKind, 1);
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << row.mask << (row.segment == &up ? " up" : " down"));
      sCollision::Param param;
      param.mGroupMask = row.mask;
      sCollision::TriangleInfo hit;
      const u32 result = collision->traceLineSegment(*row.segment, true, &hit, param);
      ASSERT_EQ(result != 0, row.handle >= 0);
      if (row.handle < 0) continue;
      EXPECT_EQ(hit.mSbcIndex, row.handle);
      EXPECT_NEAR(hit.mHitPos.y, row.y, 0.01f);
      EXPECT_EQ(hit.mPartIndex, 0u) << "the floor";
    }
  });
}
