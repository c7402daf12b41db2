// The bundle's light IK on the game's main system: loaded through the
// resource manager onto a light IK on the sample figure, the head reaches a
// target given from outside, halfway at half weight, and a target below the
// ground is lifted onto a fixed ground level or onto the room's floor mesh.
#include <gtest/gtest.h>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/uScrollCollisionSbc.h"
#include "engine/constraint/rCnsTinyIK.h"
#include "engine/constraint/uCnsTinyIK.h"
#include "engine/core/sResource.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "game/framework/sAppUnit.h"
#include "tests/game/framework/BundleRoad.h"

namespace {

constexpr const char* kFigure = "chara\\sample\\figure";
// The figure stands 0.8 below the floor, so that its hips (0.2 above it)
// reach a head target on the ground: in the world, hips 0.2, spine 0.6 and
// head 1.1 high.
const KxVector3 kStand{0, -0.8f, 0};
const KxVector3 kAnimatedHead{0, 1.1f, 0};

KxVector3 posOf(const KxMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

class TinyIKFrameRoad : public kxtest::BundleRoad {
 protected:
  void SetUp() override {
    BundleRoad::SetUp();
    if (notStarted()) return;
    h.onGame([&] {
      sResource* resources = sResource::get();
      auto* model = static_cast<rModel*>(resources->requestResource(&rModel::DTI, kFigure, sResource::REQUEST_NOW));
      auto* res =
          static_cast<rCnsTinyIK*>(resources->requestResource(&rCnsTinyIK::DTI, kFigure, sResource::REQUEST_NOW));
      ASSERT_NE(model, nullptr);
      ASSERT_NE(res, nullptr) << "no tik at " << kFigure;
      auto* u = new uModel;
      u->setModel(model);
      model->release();
      u->mPos = kStand;
      ASSERT_TRUE(sUnit::get()->addUnit(18, u, sAppUnit::MASK_STATIC));
      auto* unit = new uCnsTinyIK;
      ASSERT_TRUE(sUnit::get()->addUnit(19, unit, sAppUnit::MASK_STATIC));
      unit->setResource(res);
      res->release();  // the unit holds it
      unit->setModel(u);
      figure = u;
      ik = unit;
    });
    h.frames(2);
  }
  void TearDown() override {
    h.onGame([&] {
      if (ik) ik->kill();
      if (figure) figure->kill();
      if (floor) floor->kill();
    });
    h.frames(3);
  }
  // Aims the head at `target` with weight w, then the head after two frames.
  KxVector3 headAfter(const KxVector3& target, f32 w) {
    h.onGame([&] {
      ik->setAttr(ik->getAttr() | uCnsTinyIK::ATTR_EFF_POS);
      ik->mEffPos = target;
      ik->mBlend = ik->mBlendWeight = w;
    });
    h.frames(2);
    return h.onGameValue([&] { return posOf(figure->getJointFromNo(2)->mWorldMatrix); });
  }

  cUnitRef<uModel> figure;
  cUnitRef<uCnsTinyIK> ik;
  cUnitRef<uScrollCollisionSbc> floor;
};

void expectNear(const KxVector3& got, const KxVector3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

TEST_F(TinyIKFrameRoad, TheHeadReachesItsTargetFullyAndHalfway) {
  h.onGame([&] {
    ASSERT_TRUE(ik && figure);
    EXPECT_STREQ(ik->getIKLiteResource()->getPath(), kFigure);
    EXPECT_EQ(ik->getParentJnt(), figure->getJointFromNo(2)) << "linked at the head";
    EXPECT_EQ(ik->getPri(), uConstraint::DEFAULT_PRI);
    expectNear(posOf(figure->getJointFromNo(2)->mWorldMatrix), kAnimatedHead,
               "the head's own place is its target without bit 0");
  });
  const KxVector3 goal{0.3f, 0.4f, 0.1f};
  expectNear(headAfter(goal, 1.0f), goal, "weight 1");
  expectNear(headAfter(goal, 0.5f), (kAnimatedHead + goal) * 0.5f, "weight 0.5 moves the target halfway");
}

TEST_F(TinyIKFrameRoad, ATargetBelowTheGroundIsLiftedOntoIt) {
  const KxVector3 below{0.3f, -0.5f, 0.0f};
  h.onGame([&] {
    ik->setAttr(uCnsTinyIK::ATTR_GROUND);
    ik->mCollisionMode = 1;
    ik->mGroundLevel = 0.05f;
  });
  expectNear(headAfter(below, 1.0f), KxVector3{0.3f, 0.15f, 0}, "a fixed level, plus the offset of 0.1");
  EXPECT_EQ(h.onGameValue([&] { return ik->getGroundState(); }), 2u);

  // The room's floor at y = 0, registered by its scroll-collision unit.
  h.onGame([&] {
    auto* room = static_cast<rCollision*>(
        sResource::get()->requestResource(&rCollision::DTI, "collision\\sample\\room", sResource::REQUEST_NOW));
    ASSERT_NE(room, nullptr);
    auto* unit = new uScrollCollisionSbc;
    ASSERT_TRUE(sUnit::get()->addUnit(sAppUnit::LINE_BG, unit, sAppUnit::MASK_STATIC));
    EXPECT_TRUE(unit->setResource(room));
    room->release();
    floor = unit;
    ik->mCollisionMode = 0;
  });
  h.frames(2);
  expectNear(headAfter(below, 1.0f), KxVector3{0.3f, 0.1f, 0}, "onto the floor mesh");
  h.onGame([&] {
    EXPECT_EQ(ik->getGroundState(), 2u);
    EXPECT_NEAR(ik->getGroundNormal().y, 1.0f, 1e-5f);
  });
}

}  // namespace
