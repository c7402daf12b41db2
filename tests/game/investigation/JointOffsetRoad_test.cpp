// The puzzle box's dials as the game's main system runs them: the bundle's
// sample figure on move line 18 and four joint offset constraints on line
// 19, made and set up as the box makes them, turned by writing mRot.y.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <string>

#include "engine/constraint/uCnsJointOffsetExt.h"
#include "engine/core/sResource.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "game/framework/sAppUnit.h"
#include "tests/game/framework/BundleRoad.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

constexpr u32 kDials = 4;  // joints 1-4
constexpr f64 kPi = 3.14159265358979323846;

struct D4 {
  f64 m[4][4] = {};
  D4 operator*(const D4& o) const {
    D4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
    return r;
  }
};

D4 d4(const KxMatrix& m) {
  D4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[i][j];
  return r;
}

// The joint's world matrix with the extra turn about its own Y axis: the
// local matrix's rows, normalised, turned, scaled back, under the parent.
D4 turnedAboutY(const KxMatrix& motionLocal, const KxMatrix& parent, f64 degrees) {
  const f64 a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  D4 ry;
  ry.m[0][0] = c, ry.m[0][2] = -s, ry.m[1][1] = 1, ry.m[2][0] = s, ry.m[2][2] = c, ry.m[3][3] = 1;
  D4 n = d4(motionLocal);
  f64 len[3];
  for (int i = 0; i < 3; ++i) {
    len[i] = std::sqrt(n.m[i][0] * n.m[i][0] + n.m[i][1] * n.m[i][1] + n.m[i][2] * n.m[i][2] + n.m[i][3] * n.m[i][3]);
    for (int j = 0; j < 4; ++j) n.m[i][j] /= len[i];
  }
  D4 out = ry * n * d4(parent);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] *= len[i];
  return out;
}

class JointOffsetRoad : public kxtest::BundleRoad {
 protected:
  void SetUp() override {
    BundleRoad::SetUp();
    if (notStarted()) return;
    h.onGame([&] {
      sResource* resources = sResource::get();
      auto* model = static_cast<rModel*>(
          resources->requestResource(&rModel::DTI, "chara\\sample\\figure", sResource::REQUEST_NOW));
      auto* motions = static_cast<rMotionList*>(
          resources->requestResource(&rMotionList::DTI, "chara\\sample\\figure", sResource::REQUEST_NOW));
      ASSERT_TRUE(model && motions);
      auto* unit = new uModel;
      unit->setModel(model);
      unit->setMotionList(motions, 0);
      model->release();
      motions->release();
      ASSERT_TRUE(sUnit::get()->addUnit(18, unit, sAppUnit::MASK_STATIC));
      ASSERT_TRUE(unit->setMotion(0, 0, 0, 0.0f, 0.0f, 1.0f));
      ASSERT_GE(unit->getJointNum(), kDials + 1);
      figure = unit;
    });
    ASSERT_TRUE(makeDials());
    h.frames(2);
  }
  void TearDown() override {
    h.onGame([&] {
      for (auto& d : dials)
        if (d) d->kill();
      if (figure) figure->kill();
    });
    h.frames(3);
  }

  // As the puzzle box makes them: the class's allocator and constructor,
  // line 19, then setupJoint for joints 1-4 with priority 1000.
  bool makeDials() {
    return h.onGameValue([&] {
      for (u32 i = 0; i < kDials; ++i) {
        auto* d = new uCnsJointOffsetExt;
        if (!d || !sUnit::get()->addUnit(19, d, sAppUnit::MASK_STATIC)) return false;
        d->setupJoint(figure, i + 1, 1000);
        dials[i] = d;
      }
      return true;
    });
  }
  void setDials(f32 degrees) {
    h.onGame([&] {
      for (auto& d : dials) d->mRot.y = degrees;
    });
  }
  // On the game thread: the joints' world matrices as they stand, and as
  // the motion alone makes them (a pass without constraints, then the
  // constrained pass again so that the frame is left as it was).
  void poses(std::array<KxMatrix, kDials + 1>* constrained, std::array<KxMatrix, kDials + 1>* motion) {
    uModel* u = figure;
    for (u32 i = 0; i <= kDials; ++i) (*constrained)[i] = u->getJoint(i)->mWorldMatrix;
    u->updateWorldMatrixEx(uModel::UPDATE_NO_CONSTRAINTS);
    for (u32 i = 0; i <= kDials; ++i) (*motion)[i] = u->getJoint(i)->mWorldMatrix;
    u->updateWorldMatrix();
  }
  // Each dial's joint against the turn of `degrees` about its own Y axis,
  // under its parent's constrained matrix: the children follow.
  void expectTurned(f64 degrees) {
    h.onGame([&] {
      std::array<KxMatrix, kDials + 1> with, without;
      poses(&with, &without);
      for (u32 n = 1; n <= kDials; ++n) {
        SCOPED_TRACE(n);
        const u32 parent = figure->getJoint(n)->mParent;
        ASSERT_LT(parent, n);
        KxMatrix inverse;
        inverse.inverse(without[parent]);
        const KxMatrix local = without[n] * inverse;
        const D4 want = turnedAboutY(local, with[parent], degrees);
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 4; ++j) EXPECT_NEAR(with[n].m[i][j], want.m[i][j], 1e-5) << i << "," << j;
      }
    });
  }
  f32 maxDifferenceFromMotion() {
    return h.onGameValue([&] {
      std::array<KxMatrix, kDials + 1> with, without;
      poses(&with, &without);
      f32 most = 0.0f;
      for (u32 n = 0; n <= kDials; ++n)
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 4; ++j) most = std::max(most, std::fabs(with[n].m[i][j] - without[n].m[i][j]));
      return most;
    });
  }

  cUnitRef<uModel> figure;
  std::array<cUnitRef<uCnsJointOffsetExt>, kDials> dials;
};

TEST_F(JointOffsetRoad, DialsTurnTheirJointsFadeOutAndLeaveTheMotionsPoseWhenKilled) {
  for (u32 step = 0; step <= 8; ++step) {
    SCOPED_TRACE(step);
    setDials(15.0f * f32(step));
    h.frame();
    expectTurned(15.0 * step);
  }
  EXPECT_GT(maxDifferenceFromMotion(), 0.1f);

  // mBlend 0 fades the offsets out in 1 / mBlendSpeed frames.
  setDials(90.0f);
  h.frame();
  h.onGame([&] {
    for (auto& d : dials) {
      EXPECT_EQ(d->mBlendWeight, 1.0f);
      d->mBlend = 0.0f;
    }
  });
  const f32 speed = h.onGameValue([&] { return dials[0]->mBlendSpeed; });
  const u32 frames = h.runUntil([&] { return dials[0]->mBlendWeight == 0.0f; }, 200);
  EXPECT_NEAR(f32(frames), 1.0f / speed, 1.0f);
  h.frame();
  EXPECT_LT(maxDifferenceFromMotion(), 1e-5f);

  // Back in at once, then killed: the motion's pose again.
  h.onGame([&] {
    for (auto& d : dials) d->mBlend = d->mBlendWeight = 1.0f;
  });
  h.frame();
  EXPECT_GT(maxDifferenceFromMotion(), 0.1f);
  h.onGame([&] {
    for (auto& d : dials) d->kill();
    for (u32 n = 1; n <= kDials; ++n) EXPECT_EQ(figure->getJoint(n)->mpConstraint, nullptr);
  });
  h.frame();
  EXPECT_LT(maxDifferenceFromMotion(), 1e-5f);
}

TEST_F(JointOffsetRoad, AKilledModelIsDroppedAtTheDialsNextMove) {
  setDials(45.0f);
  h.frame();
  h.onGame([&] { figure->kill(); });
  h.frame();
  h.onGame([&] {
    for (auto& d : dials) {
      ASSERT_TRUE(d.get());
      EXPECT_EQ(d->getModel(), nullptr);
      EXPECT_EQ(d->getParentJnt(), nullptr);
    }
  });
  // The model is deleted; the dials go on moving without it.
  h.frames(4);
  EXPECT_EQ(h.onGameValue([&] { return figure.get(); }), nullptr);
  h.onGame([&] {
    for (auto& d : dials) EXPECT_EQ(d->getModel(), nullptr);
  });
}

}  // namespace
