// The geometry units on the game's main system with the bundle's figure:
// "geo2" units follow the figure's joints and end with it; an active and a
// passive collider on two figures record their contacts, found by the
// collider on two job threads, in the active one's list of the pass and of
// the job thread's slot; a "geo3" unit mirrors its group into a node; the
// "zon" sample's layout keeps a moving zone in its tree every frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/collision/cCollisionNodeObject.h"
#include "engine/collision/cDynamicBVHMaster.h"
#include "engine/collision/cLayoutElement.h"
#include "engine/collision/rZone.h"
#include "engine/collision/sZone.h"
#include "engine/collision/uGeometry2Collider.h"
#include "engine/collision/uGeometry3.h"
#include "engine/framework/sMain.h"
#include "engine/geometry/KxGeometry.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "tests/game/framework/FigureFrameRoad.h"

namespace {

// Each test sets up units inside h.onGame, lets the main system run some frames, then reads the
// result in another h.onGame block. The fixture keeps what the tests create: add records units as
// references, request records resources, and dropAttached kills the former and releases the
// latter. Expected values are worked out a second way, from joint matrices, a direct node pair
// test or the source shapes, and compared with what the units hold.
constexpr u32 kGeometryLine = 19, kColliderLine = 20;

class GeometryUnitRoad : public kxtest::FigureFrameRoad {
 protected:
  void dropAttached() override {
    // A unit that ended during the test, for example with its figure, leaves an empty reference
    // here, so each one is looked up before the kill.
    for (auto& u : units)
      if (cUnit* unit = u.get()) unit->kill();
    // Gives back the one reference each successful request took; clearing the list keeps a second
    // call from releasing it again.
    for (cResource* r : held) r->release();
    held.clear();
  }
  template <class R>
  R* request() {
    // The cast holds because the request names R's own DTI. A null result is not recorded, so
    // callers must check it themselves.
    auto* r = static_cast<R*>(sResource::get()->requestResource(&R::DTI, kFigure, sResource::REQUEST_NOW));
    if (r) held.push_back(r);
    return r;
  }
  template <class U>
  U* add(U* unit, u32 line) {
    // EXPECT rather than ASSERT, since a gtest ASSERT needs a function that returns void.
    EXPECT_TRUE(sUnit::get()->addUnit(line, unit, sAppUnit::MASK_STATIC));
    units.emplace_back(unit);
    return unit;
  }
  // A geometry unit of the sample on a figure, its array always on.
  uGeometry2* geometryOn(uModel* m, rGeometry2* geo2) {
    auto* g = add(new uGeometry2, kGeometryLine);
    g->setResource(geo2);
    g->getGeometryArray().mFlgEnableSequence = false;
    g->setActive(true);
    g->setOwner(m);
    return g;
  }

  std::vector<cUnitRef<cUnit>> units;
  std::vector<cResource*> held;
};

TEST_F(GeometryUnitRoad, TheSampleShapesFollowTheFigureAndEndWithIt) {
  cUnitRef<uGeometry2> unit;
  rGeometry2* geo2 = nullptr;
  h.onGame([&] {
    geo2 = request<rGeometry2>();
    ASSERT_TRUE(geo2);
    uModel* m = startFigure();
    ASSERT_TRUE(m);
    unit = geometryOn(m, geo2);
  });
  // A failed ASSERT in the block above returns from the lambda alone, so the body has to stop here
  // itself when unit was left empty.
  ASSERT_TRUE(unit.get());
  for (int f = 0; f < 12; ++f) {
    h.frame();
    h.onGame([&] {
      uModel* m = figure.get();
      uGeometry2* g = unit.get();
      ASSERT_TRUE(m && g);
      const std::string at = "frame " + std::to_string(f);
      ASSERT_EQ(g->getGeometryNum(), geo2->getGeometryNum());
      for (u32 i = 0; i < 2; ++i) {
        const rGeometry2::cGeometry* e = geo2->getGeometryArray()->getGeometryElement(i);
        // The cast takes the sample's first two elements for capsules. Both ends go through the
        // matrix of mJointNo0, so each capsule moves rigidly with one joint.
        const KxCapsule& local = static_cast<const KxGeomCapsule*>(e->getGeometry())->mCapsule;
        const auto* w = static_cast<const KxGeomCapsule*>(g->getGeometryArray().getElementAttachGeometry(i));
        ASSERT_TRUE(w);
        const KxMatrix& joint = jointOf(m, e->mJointNo0);
        expectNear(w->mCapsule.p0, joint.transformCoord(local.p0), at + " capsule start");
        expectNear(w->mCapsule.p1, joint.transformCoord(local.p1), at + " capsule end");
      }
    });
  }
  h.onGame([&] { figure->kill(); });
  h.frames(2);
  EXPECT_EQ(unit.get(), nullptr) << "the unit ended itself with its owner";
}

TEST_F(GeometryUnitRoad, CollidersOnTwoFiguresRecordContactsInTheJobThreadsSlots) {
  // Saved here and put back on the last line, as the setting is static and outlives the test. The
  // ASSERTs all sit in lambdas, so a failed one does not skip the restore.
  const bool forced = sMain::isJobShareForced();
  sMain::setJobShareForced(true);  // the worker takes jobs of every batch
  // The count is set for a later frame, so one frame runs before getJobThreadNum is checked.
  h.onGame([&] { sMain::get()->setNextJobThreadNum(2); });
  h.frame();
  cUnitRef<uGeometry2Collider> active, passive;
  cUnitRef<uModel> other;
  h.onGame([&] {
    ASSERT_EQ(sMain::get()->getJobThreadNum(), 2u);
    sCollision::get()->getCollider().init(8);  // with the job threads
    rGeometry2* geo2 = request<rGeometry2>();
    ASSERT_TRUE(geo2);
    uModel* a = startFigure();
    ASSERT_TRUE(a);
    auto* b = new uModel;
    b->setModel(a->getModel());
    b->setMotionList(a->getMotionListProp(0), 0);
    // A small shift along x, so that the two figures, which share model and motion, still overlap.
    b->mPos = KxVector3(0.2f, 0, 0);
    ASSERT_TRUE(sUnit::get()->addUnit(18, b, sAppUnit::MASK_STATIC));
    ASSERT_TRUE(b->setMotion(0, kStepMotion, 0, 0.0f, 0.0f, 1.0f));
    other = b;
    units.emplace_back(b);
    uGeometry2* ga = geometryOn(a, geo2);
    uGeometry2* gb = geometryOn(b, geo2);
    for (auto [c, g, isActive] : {std::tuple{new uGeometry2Collider, ga, true},
                                  std::tuple{new uGeometry2Collider, gb, false}}) {
      // Each collider gets exactly one of the two flags, so contacts can be recorded on one side
      // only; the zero counts expected of the passive collider rest on this.
      c->mFlgForceRegistActive = isActive;
      c->mFlgForceRegistPassive = !isActive;
      c->mFlgUseResourceType = true;
      c->mDefaultType = 1;  // collision group 0 only
      c->attach(g);
      c->setOwner(g == ga ? static_cast<cUnit*>(a) : b);
      add(c, kColliderLine);
      (isActive ? active : passive) = c;
    }
  });
  h.frames(3);
  h.onGame([&] {
    uGeometry2Collider* a = active.get();
    uGeometry2Collider* p = passive.get();
    ASSERT_TRUE(a && p);
    ASSERT_GE(a->getPassNum(), 1u);
    // Counts the hits of a direct test between the two nodes, as a reference that does not depend
    // on job threads or slots.
    struct Count : KxObject {
      u32 hits = 0;
      void onHit(nCollision::cCollisionNodeObject*, nCollision::cCollisionNodeObject*, u32, u32, KxGeomContact*,
                 void*) {
        ++hits;
      }
    } count;
    a->getColliderNode().testNodePair(
        &p->getColliderNode(), 1, &count,
        static_cast<nCollision::cCollisionNodeObject::HitCallback>(&Count::onHit), nullptr, nullptr, nullptr);
    // Without this, two figures that miss each other would pass the final comparison as 0 equal to
    // 0.
    ASSERT_GT(count.hits, 0u) << "the figures touch";
    u32 recorded = 0;
    for (u32 s = 0; s < sCollision::kThreadSlotNum; ++s) {
      // How the contacts are split between slots 0 and 1 depends on which thread took which job,
      // so only the sum is checked: 3 in one and 2 in the other must match 5 direct hits.
      const u32 n = a->getContactNum(0, s);
      if (s > 1) {
        EXPECT_EQ(n, 0u) << "only the two job threads' slots, not " << s;
      }
      for (u32 k = 0; k < n; ++k) {
        const uGeometry2Collider::cContactInfo* c = a->getContact(0, s, k);
        EXPECT_EQ(c->mpHitActiveNode, &a->getColliderNode());
        EXPECT_EQ(c->mpHitPassiveNode, &p->getColliderNode());
        EXPECT_LT(u32(c->mHitActiveNodeGeometryIndex), a->getColliderNode().getGeometryNum());
      }
      recorded += n;
      EXPECT_EQ(p->getContactNum(0, s), 0u);
    }
    // Equality shows that no contact was lost and none was recorded twice across the threads.
    EXPECT_EQ(recorded, count.hits);
  });
  // The passive figure goes: its collider ends with it.
  h.onGame([&] { other->kill(); });
  h.frames(2);
  EXPECT_EQ(passive.get(), nullptr);
  sMain::setJobShareForced(forced);
}

TEST_F(GeometryUnitRoad, AGeometryThreeUnitMirrorsItsGroupIntoANode) {
  cUnitRef<uGeometry3> unit;
  h.onGame([&] {
    auto* geo3 = request<rGeometry3>();
    ASSERT_TRUE(geo3);
    uModel* m = startFigure();
    ASSERT_TRUE(m);
    auto* u = add(new uGeometry3, kGeometryLine);
    u->setResource(geo3);
    u->setUseGroupID(1);
    u->setAttachModel(m);
    u->setColliderNode(new nCollision::cCollisionNodeObject);
    unit = u;
  });
  h.frames(2);
  h.onGame([&] {
    uGeometry3* u = unit.get();
    ASSERT_TRUE(u);
    nCollision::cGeometryJointGroup& group = u->getGeometryGroup();
    nCollision::cCollisionNodeObject* node = u->getColliderNode();
    ASSERT_GT(group.getGeometryNum(), 0u);
    // The node's shapes pair with the group's elements by index, which the loop below relies on,
    // so the counts must match first.
    ASSERT_EQ(node->getGeometryNum(), group.getGeometryNum());
    EXPECT_EQ(node->Owner, &group);
    for (u32 i = 0; i < group.getGeometryNum(); ++i) {
      const KxGeometry* world = group.getElementAttachGeometry(i);
      ASSERT_TRUE(world);
      KxAABB mirrored, expected;
      node->getGeometry(i)->getAABB(&mirrored);
      world->getAABB(&expected);
      expectNear(mirrored.minpos, expected.minpos, "shape " + std::to_string(i));
    }
  });
}

TEST_F(GeometryUnitRoad, TheRoomLayoutKeepsAMovingZoneInItsTree) {
  cZoneLayout* layout = nullptr;
  h.onGame([&] {
    auto* res = static_cast<rZone*>(
        sResource::get()->requestResource(&rZone::DTI, "zone\\sample\\room", sResource::REQUEST_NOW));
    ASSERT_TRUE(res);
    layout = new cZoneLayout(res);
    res->release();
    ASSERT_TRUE(sZone::get()->mZoneLayoutArray.push(layout));
    ASSERT_NE(layout->getDynamicBvhMaster(), nullptr) << "a layout of kind 2";
    // Only this element is marked, which is why the tree is expected to hold a single leaf.
    layout->getElement(3)->mIsDynamic = true;  // the chest moves
  });
  for (int f = 0; f < 3; ++f) {
    h.frame();
    h.onGame([&] {
      const nZone::cLayoutElement* chest = layout->getElement(3);
      const cDynamicBVHCollision::Node* leaf = layout->getLeaf(3);
      ASSERT_TRUE(leaf);
      // The chest is moved after the check, so each round sees the previous round's move: no shift
      // at f = 0, 10 along x at f = 1, 20 at f = 2. The exact comparison means the leaf takes the
      // shape's box without a margin.
      EXPECT_EQ(leaf->mAABB.minpos.x, chest->mpShapeInfo->getAABB().minpos.x);
      EXPECT_EQ(layout->getLeafNum(), 1u);
      layout->getElement(3)->mpShapeInfo->offset({10, 0, 0});
    });
  }
  h.onGame([&] { h.getMain()->shiftOrigin({1, 0, 0}, {}); });
  h.onGame([&] {
    EXPECT_EQ(layout->mWorldOffset.x, 1);
    sZone::get()->reset();
  });
}

}  // namespace
