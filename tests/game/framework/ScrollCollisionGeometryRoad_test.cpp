// The geometry collision units on the game's main system with the bundle's
// figure: a unit with a box and a capsule follows the stepping figure by
// auto sync, moving between its group's moving and static trees with its
// bounds on the figure, and a sphere cast and a segment cast stop on its
// capsule naming the unit and the item; the group model turns the bundle's
// "geog" sample into one geometry-model unit per geometry and drives them in
// its passes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/collision/rGeometry2Group.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/collision/uScrollCollisionGeometryGroupModel.h"
#include "engine/geometry/KxGeometry.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "tests/game/framework/FigureFrameRoad.h"

namespace {

constexpr u32 kUnitLine = 20;

class ScrollCollisionGeometryRoad : public kxtest::FigureFrameRoad {
 protected:
  void dropAttached() override {
    if (cUnit* u = unit.get()) u->kill();
    if (cUnit* u = group.get()) u->kill();
    if (held) held->release();
    held = nullptr;
  }

  cUnitRef<uScrollCollisionGeometry> unit;
  cUnitRef<uScrollCollisionGeometryGroupModel> group;
  cResource* held = nullptr;
};

TEST_F(ScrollCollisionGeometryRoad, AUnitFollowsTheSteppingFigureAndACastStopsOnItsCapsule) {
  const KxAABB box{{-0.2f, 0, -0.2f}, {0.2f, 0.4f, 0.2f}};
  h.onGame([&] {
    uModel* m = startFigure();
    ASSERT_TRUE(m);
    auto* u = new uScrollCollisionGeometry;
    ASSERT_TRUE(u->setGeometryInfoNum(2));
    KxGeomAABB b;
    b.mAABB = box;
    u->editGeometryInfo(0)->setGeometry(&b);
    KxGeomCapsule c;
    c.mCapsule = {{0, 0.8f, 0}, {0, 1.4f, 0}, 0.3f};
    u->editGeometryInfo(1)->setGeometry(&c);
    u->editGeometryInfo(1)->mAttribute.Attribute = 0x9;
    u->setOwner(m);
    u->setAutoSync(true);
    u->mFlgAutoSyncEnableMove = true;
    ASSERT_TRUE(sUnit::get()->addUnit(kUnitLine, u, sAppUnit::MASK_STATIC));
    unit = u;
  });
  std::set<s32> kinds;
  bool castDone = false;
  for (int f = 0; f < 45; ++f) {
    h.frame();
    h.onGame([&] {
      uScrollCollisionGeometry* u = unit.get();
      uModel* m = figure.get();
      ASSERT_TRUE(u && m);
      const std::string at = "frame " + std::to_string(f);
      const sCollision::SbcObject::cRegisterInfo* info = u->getRegisterInfo();
      ASSERT_TRUE(info && sCollision::get()->isRegistered(info)) << at;
      if (!u->isMatrixSet()) return;
      kinds.insert(info->mTreeKind);
      EXPECT_EQ(info->mTreeKind, u->isMatrixReset() ? 0 : 1) << at;
      // The bounds: the records' union carried by the current matrix.
      const KxMatrix& w = *u->getMoveMatrix().getMatrix(0);
      const KxVector3 t{w.m[3][0], w.m[3][1], w.m[3][2]};
      EXPECT_NEAR(t.z, m->mPos.z, 1e-4f) << at << ": synced to the figure";
      const KxAABB& bounds = *u->getBounds();
      EXPECT_NEAR(bounds.minpos.y, t.y + box.minpos.y, 1e-3f) << at;
      EXPECT_NEAR(bounds.maxpos.y, t.y + 1.7f, 1e-3f) << at << ": the capsule's top";
      EXPECT_NEAR(bounds.minpos.z, t.z - 0.3f, 1e-3f) << at;
      EXPECT_EQ(info->mpTreeLeaf->mAABB.minpos.z, bounds.minpos.z) << at << ": the leaf carries them";
      if (castDone || t.z < 0.2f) return;
      // Mid-step: a sphere cast across the capsule.
      const KxVector3 start{t.x - 2, t.y + 1.1f, t.z};
      KxVector3 end{t.x + 2, t.y + 1.1f, t.z};
      sCollision::TriangleInfo hit;
      ASSERT_NE(sCollision::get()->castSphere(&end, start, {0, 0, 0, 0.1f}, &hit), 0u) << at;
      EXPECT_LT(end.x, t.x - 0.3f) << at;
      EXPECT_EQ(hit.mpGeometry, u) << at;
      EXPECT_EQ(hit.mGeometryItem, 1u) << at;
      EXPECT_EQ(hit.getAttribute(), 0x9u) << at;
      // And the touch pick's segment cast, from above onto the capsule's top.
      sCollision::TriangleInfo pick;
      ASSERT_NE(sCollision::get()->traceLineSegment(KxLineSegment{{t.x, t.y + 5, t.z}, {t.x, t.y - 1, t.z}}, false,
                                                    &pick, sCollision::Param::getDefault()),
                0u)
          << at;
      EXPECT_NEAR(pick.mHitPos.y, t.y + 1.7f, 1e-3f) << at;
      EXPECT_EQ(pick.mpGeometry, u) << at;
      EXPECT_EQ(pick.mGeometryItem, 1u) << at;
      castDone = true;
    });
  }
  EXPECT_TRUE(castDone);
  EXPECT_EQ(kinds, (std::set<s32>{0, 1})) << "moving while stepping, at rest once still";
  h.onGame([&] {
    uScrollCollisionGeometry* u = unit.get();
    ASSERT_TRUE(u);
    EXPECT_TRUE(u->isMatrixReset()) << "the step is over";
    figure->kill();
  });
  h.frames(3);
  EXPECT_EQ(unit.get(), nullptr) << "the unit ended with its owner";
}

TEST_F(ScrollCollisionGeometryRoad, TheGroupModelBuildsAndDrivesOneModelPerGeometry) {
  h.onGame([&] {
    auto* r = static_cast<rGeometry2Group*>(
        sResource::get()->requestResource(&rGeometry2Group::DTI, kFigure, sResource::REQUEST_NOW));
    ASSERT_TRUE(r);
    held = r;
    uModel* m = startFigure();
    ASSERT_TRUE(m);
    auto* g = new uScrollCollisionGeometryGroupModel;
    ASSERT_TRUE(sUnit::get()->addUnit(kUnitLine, g, sAppUnit::MASK_STATIC));
    g->setResource(r);
    g->setOwner(m);
    group = g;
  });
  u32 picked = 0;
  for (int f = 0; f < 6; ++f) {
    h.frame();
    h.onGame([&] {
      uScrollCollisionGeometryGroupModel* g = group.get();
      ASSERT_TRUE(g);
      const std::string at = "frame " + std::to_string(f);
      const auto* r = static_cast<const rGeometry2Group*>(held);
      ASSERT_EQ(g->getModelNum(), r->getGeometryResourceNum()) << at;
      ASSERT_EQ(g->getModelNum(), 2u);
      for (u32 i = 0; i < g->getModelNum(); ++i) {
        uScrollCollisionGeometryModel* e = g->getModel(i);
        ASSERT_TRUE(e) << at;
        uScrollCollisionGeometry* scr = e->getScrUnit();
        ASSERT_TRUE(scr) << at;
        uGeometry2* geometry = g->getGroupUnit()->getGeometry(i);
        ASSERT_EQ(scr->getGeometryInfoNum(), geometry->getGeometryNum()) << at;
        ASSERT_TRUE(sCollision::get()->isRegistered(scr->getRegisterInfo())) << at;
        if (!geometry->isActive()) continue;
        // Driven this frame: the records hold the shapes on the joints.
        const KxGeometry* world = geometry->getGeometryArray().getElementAttachGeometry(0);
        ASSERT_TRUE(world) << at;
        KxAABB want, got;
        world->getAABB(&want);
        scr->getGeometry(0)->getAABB(&got);
        EXPECT_NEAR(got.minpos.z, want.minpos.z, 1e-5f) << at << " model " << i;
        EXPECT_NEAR(got.maxpos.y, want.maxpos.y, 1e-5f) << at << " model " << i;
        // And the queries meet the shapes there: a touch pick from above
        // down through the middle of the first one.
        const KxVector3 mid = (got.minpos + got.maxpos) * 0.5f;
        sCollision::TriangleInfo pick;
        ASSERT_NE(sCollision::get()->traceLineSegment(
                      KxLineSegment{{mid.x, got.maxpos.y + 2, mid.z}, {mid.x, got.minpos.y - 0.01f, mid.z}}, false,
                      &pick, sCollision::Param::getDefault()),
                  0u)
            << at << " model " << i;
        bool ours = false;
        for (u32 k = 0; k < g->getModelNum(); ++k) ours |= pick.mpGeometry == g->getModel(k)->getScrUnit();
        EXPECT_TRUE(ours) << at << " model " << i << ": the pick names a unit of the group";
        EXPECT_GE(pick.mHitPos.y, got.minpos.y - 1e-3f) << at << " model " << i;
        EXPECT_LE(pick.mHitPos.y, got.maxpos.y + 2 + 1e-3f) << at << " model " << i;
        ++picked;
      }
    });
  }
  EXPECT_GT(picked, 0u) << "some geometry was active to be picked";
  h.onGame([&] { figure->kill(); });
  h.frames(3);
  EXPECT_EQ(group.get(), nullptr) << "the group model ended with its owner";
}

}  // namespace
