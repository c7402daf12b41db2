// The bundle's spring chain on the game's main system: the figure's "ctc"
// comes through the resource manager into a spring-chain unit's resource
// property; while the figure takes its step the spine and head lag behind
// the hips and swing, then hang still under gravity. Two figures started
// together give the same joint matrices, and "Restart" and "Warp" act
// through the property list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/collision/rGeometry2.h"
#include "engine/collision/uGeometry2.h"
#include "engine/collision/uGeometry2Collider.h"
#include "engine/constraint/nConstraintFile.h"
#include "engine/constraint/rChainCol.h"
#include "engine/constraint/rCnsTinyChain.h"
#include "engine/constraint/uCnsTinyChain.h"
#include "engine/core/KxProperty.h"
#include "engine/core/KxPropertyList.h"
#include "tests/game/framework/FigureFrameRoad.h"

namespace {

KxVector3 posOf(const KxMatrix& m) { return KxVector3{m.m[3][0], m.m[3][1], m.m[3][2]}; }

class TinyChainFrameRoad : public kxtest::FigureFrameRoad {
 protected:
  // Where a figure stands for its spine's sphere to lie where the chain of a
  // figure at (0, -0.5, 0) hangs: 0.65 below that figure's hips, 0.05 behind.
  static inline const KxVector3 kBodyAt{0.0f, -1.75f, -0.05f};
  void dropAttached() override {
    for (auto& c : chains)
      if (c) c->kill();
    for (auto& f : others)
      if (f) f->kill();
    for (auto& u : extras)
      if (u) u->kill();
    for (cResource* r : held) r->release();
    held.clear();
  }
  // On the game thread: a spring chain on `m`, its resource given through
  // the "mpResource" property.
  uCnsTinyChain* chainOn(uModel* m) {
    auto* c = new uCnsTinyChain;
    if (!sUnit::get()->addUnit(19, c, sAppUnit::MASK_STATIC)) return nullptr;
    c->setModel(m);
    KxPropertyList list;
    c->registerProperties(&list);
    KxProperty* p = list.findProperty("mpResource");
    if (!p) return nullptr;
    const KxPropertyTextPair pairs[] = {{"rtype", "rCnsTinyChain"}, {"path", kFigure}};
    KxProperty::findCustomHandler("resource")->write(p, pairs, 2);
    chains.emplace_back(c);
    return c;
  }
  static void raise(uCnsTinyChain* c, const char* event) {
    KxPropertyList list;
    c->registerProperties(&list);
    KxProperty* p = list.findProperty(event);
    ASSERT_NE(p, nullptr) << event;
    p->callEvent();
  }

  std::vector<cUnitRef<uCnsTinyChain>> chains;
  std::vector<cUnitRef<uModel>> others;
  std::vector<cUnitRef<cUnit>> extras;
  std::vector<cResource*> held;
};

TEST_F(TinyChainFrameRoad, TheSpineLagsBehindTheStepThenHangsStillTheSameOnBothFigures) {
  h.onGame([&] {
    uModel* a = startFigure();
    ASSERT_NE(a, nullptr);
    cUnitRef<uModel> first = figure;
    // A second figure from the same frame; startFigure keeps the newest.
    uModel* b = startFigure();
    ASSERT_NE(b, nullptr);
    others.emplace_back(first.get());
    ASSERT_NE(chainOn(a), nullptr);
    ASSERT_NE(chainOn(b), nullptr);
  });
  h.frame();
  h.onGame([&] {
    for (auto& c : chains) {
      ASSERT_NE(c->getResource(), nullptr) << "no ctc at " << kFigure;
      ASSERT_EQ(c->getGroupNum(), 1u);
      EXPECT_TRUE(c->chainGroup(0)->isAttached());
      // The hips follow the step; the spine and head are free.
      const u8 attach[] = {1, 0, 0};
      for (u32 i = 0; i < 3; ++i) EXPECT_EQ(c->chainGroup(0)->node(i)->mAttach, attach[i]) << i;
      EXPECT_EQ(c->getPendingResource(), nullptr);
    }
  });
  f32 leastLag = 0.0f;
  for (u32 f = 0; f < 30; ++f) {
    h.frame();
    h.onGame([&] {
      uModel* m = others[0].get();
      const KxVector3 hips = posOf(jointOf(m, kHips)), head = posOf(jointOf(m, kHead));
      leastLag = std::min(leastLag, head.z - hips.z);
    });
  }
  // The hips walk forward in z; the free head falls behind them.
  EXPECT_LT(leastLag, -0.05f);
  h.frames(300);
  h.onGame([&] {
    uModel* a = others[0].get();
    uModel* b = figure.get();
    ASSERT_TRUE(a && b);
    for (u32 i = 0; i < a->getJointNum(); ++i)
      EXPECT_EQ(std::memcmp(&a->getJoint(i)->mWorldMatrix, &b->getJoint(i)->mWorldMatrix, sizeof(KxMatrix)), 0) << i;
    const uCnsTinyChain::cChainNode* head = chains[0]->chainGroup(0)->node(2);
    EXPECT_LT((head->getPos() - head->mOldPos).length(), 1e-3f) << "still swinging";
    EXPECT_LT(head->getPos().y, posOf(jointOf(a, kHips)).y) << "the head hangs below the hips";
  });

  // "Restart": disabled at the next move, enabled at the one after.
  h.onGame([&] { raise(chains[0].get(), "Restart"); });
  h.frame();
  h.onGame([&] { EXPECT_FALSE(chains[0]->mEnable); });
  h.frame();
  h.onGame([&] {
    EXPECT_TRUE(chains[0]->mEnable);
    EXPECT_EQ(chains[0]->mRestartReq, 0u);
  });

  // "Warp": the chain jumps with its figure and keeps its shape.
  KxVector3 shape;
  h.onGame([&] {
    uCnsTinyChain* c = chains[0].get();
    shape = c->chainGroup(0)->node(2)->getPos() - c->chainGroup(0)->node(0)->getPos();
    raise(c, "Warp");
    others[0]->mPos = others[0]->mPos + KxVector3(5, 0, 0);
  });
  h.frame();
  h.onGame([&] {
    uCnsTinyChain* c = chains[0].get();
    EXPECT_EQ(c->mWarpReq, 0u);
    const KxVector3 now = c->chainGroup(0)->node(2)->getPos() - c->chainGroup(0)->node(0)->getPos();
    EXPECT_LT((now - shape).length(), 0.05f);
  });
}

// The chain's collision on the main system: the bundle's "ccl" sphere on the
// spine of a second figure standing below the first, the ground plane and the
// room's floor mesh, each against the same chain with no collision. Nodes stay
// finite and end where their surface holds them. The sphere hangs on another
// figure because on the chain's own figure the chain drives joint 1, so the
// sphere would move with the node it should hold.
TEST_F(TinyChainFrameRoad, TheChainHangsOnItsShapesThePlaneAndTheFloor) {
  struct Row {
    const char* what;
    u32 collision;
    u32 attr;
    bool body = false;  // a second figure carries the shapes
  } rows[] = {
      {"model shapes", 0x4, 0, true},
      {"ground plane", 0x8, uCnsTinyChain::ATTR_GROUND_ONLY},
      {"floor mesh", 0x8, 0},
  };
  s32 handle = -1;
  h.onGame([&] { handle = kxtest::registerRoom(); });
  ASSERT_GE(handle, 0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    h.onGame([&] {
      // The reference first, then the colliding chain, both low enough for
      // the free head to hang through the room's floor at y 0.
      for (u32 i = 0; i < 2; ++i) {
        uModel* m = startFigure();
        ASSERT_NE(m, nullptr);
        m->mPos = KxVector3(i ? 0.0f : 1.5f, -0.5f, 0);
        others.emplace_back(m);
        uCnsTinyChain* c = chainOn(m);
        ASSERT_NE(c, nullptr);
        if (i == 0) continue;
        KxPropertyList list;
        c->registerProperties(&list);
        const KxPropertyTextPair pairs[] = {{"rtype", "rChainCol"}, {"path", kFigure}};
        KxProperty::findCustomHandler("resource")->write(list.findProperty("mpModelColRes"), pairs, 2);
        EXPECT_NE(c->getModelColRes(), nullptr) << "no ccl at " << kFigure;
        if (!r.body) continue;
        uModel* body = startFigure();
        ASSERT_NE(body, nullptr);
        body->mPos = kBodyAt;
        others.emplace_back(body);
        c->setModelCol(body);
      }
    });
    h.frame();
    h.onGame([&] {
      uCnsTinyChain* c = chains.back().get();
      ASSERT_EQ(c->getGroupNum(), 1u);
      // After the hand-over: the file's header sets them.
      c->mAttr |= r.attr;
      c->mSolveMdlColNum = c->mSolveScrColNum = 1;
      c->chainGroup(0)->setAttrCollision(r.collision);
      const f32 hips = c->chainGroup(0)->node(0)->getPos().y;
      c->mGroundLevel = hips - 0.3f;
    });
    h.frames(120);
    h.onGame([&] {
      const uCnsTinyChain* ref = chains[chains.size() - 2].get();
      const uCnsTinyChain* c = chains.back().get();
      const uCnsTinyChain::cChainNode* head = c->chainGroup(0)->node(2);
      const KxVector3 free = ref->chainGroup(0)->node(2)->getPos() - KxVector3(1.5f, 0, 0);
      EXPECT_GT((head->getPos() - free).length(), 0.01f) << "the collision changed nothing";
      for (u32 i = 0; i < 3; ++i) {
        const KxVector3 p = c->chainGroup(0)->node(i)->getPos();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
      }
      if (r.attr) {
        EXPECT_GE(head->getPos().y - head->mR, c->mGroundLevel - 1e-3f);
      }
      if (r.collision == 0x8 && !r.attr) {
        EXPECT_GE(head->getPos().y - head->mR, -0.01f) << "through the floor";
      }
      if (r.body) {
        // Draped: the free nodes rest on the sphere, where the free chain
        // hangs through it.
        const rChainCol* col = kxCast<rChainCol>(c->getModelColRes());
        ASSERT_NE(col, nullptr);
        ASSERT_EQ(col->getRecordNum(), 1u);
        const u8* sphere = col->getRecord(0);
        const u8 joint = sphere[nConstraintFile::CCL_JOINT_AT];
        f32 local[3], radius = 0;
        std::memcpy(local, sphere + nConstraintFile::CCL_POINT_AT, sizeof(local));
        std::memcpy(&radius, sphere + nConstraintFile::CCL_RADIUS_AT, sizeof(radius));
        const KxVector3 centre =
            jointOf(c->getModelCol(), joint).transformCoord(KxVector3(local[0], local[1], local[2]));
        for (u32 i = 0; i < 3; ++i) {
          const uCnsTinyChain::cChainNode* n = c->chainGroup(0)->node(i);
          if (!n->isFree()) continue;
          SCOPED_TRACE(i);
          const f32 reach = radius + n->mR;
          EXPECT_GE((n->getPos() - centre).length(), reach - 0.02f) << "inside the sphere";
          const KxVector3 hung = ref->chainGroup(0)->node(i)->getPos() - KxVector3(1.5f, 0, 0);
          EXPECT_LT((hung - centre).length(), reach) << "the free chain misses the sphere";
        }
      }
    });
    h.onGame([&] { dropAttached(); });
    h.frames(2);
    chains.clear();
    others.clear();
  }
  h.onGame([&] { sCollision::get()->unregistSbc(handle); });
}

// With AttrCollision 0x10 the chain meets a passive geometry collider on a
// second figure standing against the first, and is pushed aside: its head
// ends elsewhere than that of the same chain on a figure standing alone.
TEST_F(TinyChainFrameRoad, APassiveColliderOnASecondFigurePushesTheChainAside) {
  h.onGame([&] {
    auto* geo2 = static_cast<rGeometry2*>(
        sResource::get()->requestResource(&rGeometry2::DTI, kFigure, sResource::REQUEST_NOW));
    ASSERT_NE(geo2, nullptr);
    held.push_back(geo2);
    for (f32 x : {3.0f, 0.0f}) {
      uModel* m = startFigure();
      ASSERT_NE(m, nullptr);
      m->mPos = KxVector3(x, 0, 0);
      others.emplace_back(m);
      ASSERT_NE(chainOn(m), nullptr);
    }
    uModel* wall = startFigure();
    ASSERT_NE(wall, nullptr);
    wall->mPos = KxVector3(0.2f, 0, 0);
    others.emplace_back(wall);
    auto* g = new uGeometry2;
    ASSERT_TRUE(sUnit::get()->addUnit(19, g, sAppUnit::MASK_STATIC));
    extras.emplace_back(g);
    g->setResource(geo2);
    g->getGeometryArray().mFlgEnableSequence = false;
    g->setActive(true);
    g->setOwner(wall);
    auto* c = new uGeometry2Collider;
    c->mFlgForceRegistPassive = true;
    c->mFlgUseResourceType = true;
    c->mDefaultType = 1;  // collision group 0, as the chain's mColType
    c->attach(g);
    c->setOwner(wall);
    ASSERT_TRUE(sUnit::get()->addUnit(20, c, sAppUnit::MASK_STATIC));
    extras.emplace_back(c);
  });
  h.frame();
  h.onGame([&] {
    for (auto& c : chains) {
      uCnsTinyChain::cChainGroup* g = c->chainGroup(0);
      g->mColType = 1, g->mColGroup = 1, g->mColAttribute = 0xFFFFFFFF;
      // The lists are tested once the collision system has updated them:
      // the chains step in the third pass, after it.
      c->mAttr |= uCnsTinyChain::ATTR_THIRD_PASS;
    }
    chains.back()->chainGroup(0)->setAttrCollision(0x10);
  });
  h.frames(60);
  h.onGame([&] {
    const KxVector3 alone = chains[0]->chainGroup(0)->node(2)->getPos() - KxVector3(3.0f, 0, 0);
    const KxVector3 met = chains[1]->chainGroup(0)->node(2)->getPos();
    EXPECT_GT((met - alone).length(), 0.01f) << "the collider did not push the chain";
    EXPECT_TRUE(std::isfinite(met.x) && std::isfinite(met.y) && std::isfinite(met.z));
  });
}

}  // namespace
