// The camera-attached effect on the game's main system: its frame follows the
// camera of the first viewport its mask selects, heading only or heading and
// tilt, and its particles wrap into the emitter's box around the camera.
#include "engine/effect/uCameraEffect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppCameraEffect.h"
#include "tests/engine/effect/generator/ParticleRoadFixture.h"
#include "tests/support/GameMainFixture.h"

namespace {

using kxtest::billboard;
using kxtest::EflBuilder;
using kxtest::EflEntry;
using kxtest::EflEmitterBlock;
using kxtest::particleList;

constexpr f32 kTol = 1e-4f;

void expectRow(const KxMatrix& m, u32 r, const KxVector3& v) {
  EXPECT_NEAR(m.m[r][0], v.x, kTol) << "row " << r;
  EXPECT_NEAR(m.m[r][1], v.y, kTol) << "row " << r;
  EXPECT_NEAR(m.m[r][2], v.z, kTol) << "row " << r;
}

class CameraEffectTest : public kxtest::ParticleRoadOn<kxtest::GameMainTest> {
 protected:
  // The tests place their own cameras; the system's are given back after.
  void SetUp() override {
    ParticleRoadOn::SetUp();
    for (u32 i = 0; i < sCamera::VIEWPORT_MAX; ++i) {
      mSaved[i] = sCamera::get()->getViewport(i)->getCamera();
      sCamera::get()->setViewportCamera(i, nullptr);
    }
  }
  void TearDown() override {
    for (u32 i = 0; i < sCamera::VIEWPORT_MAX; ++i) sCamera::get()->setViewportCamera(i, mSaved[i].get());
    ParticleRoadOn::TearDown();
  }
  cUnitRef<uCamera> mSaved[sCamera::VIEWPORT_MAX];
  uFreeCamera* camera(u32 viewport, const KxVector3& eye, const KxVector3& target,
                      const KxVector3& up = KxVector3(0, 1, 0)) {
    auto* c = new uFreeCamera;
    c->mCameraPos = eye;
    c->mTargetPos = target;
    c->mCameraUp = up;
    EXPECT_TRUE(sUnit::get()->addUnit(1, c, sAppUnit::MASK_STATIC));
    sCamera::get()->setViewportCamera(viewport, c);
    return c;
  }
  uCameraEffect* effect(u32 mask, bool tilt, const EflBuilder& list = particleList({billboard(EflEmitterBlock().capacity(4), 0, 0)})) {
    auto* e = new uCameraEffect;
    uEffect* u = play(list, [&](uEffect* x) {
      x->setDrawView(mask);
      static_cast<uCameraEffect*>(x)->mYAngleFlag = tilt;
    }, e);
    return static_cast<uCameraEffect*>(u);
  }
};

TEST_F(CameraEffectTest, TheConstructorAndThePropertiesComeBeforeTheEffects) {
  uCameraEffect e;
  EXPECT_FALSE(e.mRepeatFlag);
  EXPECT_FALSE(e.mYAngleFlag);
  EXPECT_TRUE(e.getConstUpdateMode());
  KxPropertyList list;
  e.registerProperties(&list);
  ASSERT_GE(list.getCount(), 3u);
  EXPECT_STREQ(list.getProperty(0)->getName(), "mRepeatFlag");
  EXPECT_STREQ(list.getProperty(1)->getName(), "mYAngleFlag");
  // The game's unit still builds on it and adds its own first.
  uAppCameraEffect app;
  KxPropertyList appList;
  app.registerProperties(&appList);
  EXPECT_STREQ(appList.getProperty(0)->getName(), "mViewKakiwari");
  EXPECT_STREQ(appList.getProperty(1)->getName(), "mRepeatFlag");
}

TEST_F(CameraEffectTest, TheFrameFollowsAFreeCameraThatMovesAndTurns) {
  uFreeCamera* c = camera(1, KxVector3(100, 0, 0), KxVector3(100, 0, 50));
  camera(2, KxVector3(-500, 0, 0), KxVector3(-500, 0, -50));
  uCameraEffect* u = effect(0x6, false);  // viewports 1 and 2: 1 is taken
  u->setOfs(KxVector3(0, 0, 10));
  frame();
  frame();
  expectRow(u->getWorldMatrix(), 0, KxVector3(1, 0, 0));
  expectRow(u->getWorldMatrix(), 2, KxVector3(0, 0, 1));
  expectRow(u->getWorldMatrix(), 3, KxVector3(100, 0, 10));
  EXPECT_NEAR(u->mPos.z, 10.0f, kTol);
  // Moved and turned to look along +X: the offset now points along +X.
  c->mCameraPos = KxVector3(0, 20, 0);
  c->mTargetPos = KxVector3(50, 20, 0);
  frame();
  frame();
  expectRow(u->getWorldMatrix(), 2, KxVector3(1, 0, 0));
  expectRow(u->getWorldMatrix(), 3, KxVector3(10, 20, 0));
  // Scale multiplies the rows of the world matrix.
  u->mScale = KxVector3(2, 3, 4);
  frame();
  expectRow(u->getWorldMatrix(), 2, KxVector3(4, 0, 0));
  endUnit(u);
}

TEST_F(CameraEffectTest, ALookStraightDownTurnsOnlyWithTheTiltFlag) {
  camera(0, KxVector3(0, 100, 0), KxVector3(0, 0, 0), KxVector3(0, 0, 1));
  struct Row {
    bool tilt;
    KxVector3 z, y;
  } rows[] = {{false, {0, 0, 1}, {0, 1, 0}}, {true, {0, -1, 0}, {0, 0, 1}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tilt);
    uCameraEffect* u = effect(1, r.tilt);
    frame();
    frame();
    expectRow(u->getWorldMatrix(), 2, r.z);
    expectRow(u->getWorldMatrix(), 1, r.y);
    expectRow(u->getWorldMatrix(), 3, KxVector3(0, 100, 0));
    endUnit(u);
  }
}

TEST_F(CameraEffectTest, WithoutACameraTheFrameIsTheIdentity) {
  for (u32 mask : {0u, 3u}) {  // none, and viewports without a camera
    SCOPED_TRACE(mask);
    uCameraEffect* u = effect(mask, true);
    u->setOfs(KxVector3(1, 2, 3));
    u->mQuat = KxQuaternion(0, 0.70710678f, 0, 0.70710678f);  // a quarter turn about Y
    u->mScale = KxVector3(2, 2, 2);
    frame();
    frame();
    expectRow(u->getWorldMatrix(), 0, KxVector3(0, 0, -2));
    expectRow(u->getWorldMatrix(), 3, KxVector3(1, 2, 3));
    endUnit(u);
  }
}

TEST_F(CameraEffectTest, AParticleBeyondTheBoxMovesBackOneWidthAFrame) {
  // Box half sizes 10, 20, 30; one particle that never moves on its own.
  EflEmitterBlock emitter = EflEmitterBlock().capacity(4).countRange(1, 0).burstLength(1, 0).bursts(1, 0);
  emitter.f32at(cEmitterBlock::SHAPE_PARAMS, 10.0f).f32at(cEmitterBlock::SHAPE_PARAMS + 8, 20.0f).f32at(
      cEmitterBlock::SHAPE_PARAMS + 16, 30.0f);
  camera(0, KxVector3(0, 0, 0), KxVector3(0, 0, 50));
  for (bool repeat : {true, false}) {
    SCOPED_TRACE(repeat);
    // Flight without speed: the particle stays where it is put.
    EflEntry still = billboard(emitter, 0, 0);
    still.updateMode = 2;
    uCameraEffect* u = effect(1, false, particleList({still}));
    u->mRepeatFlag = repeat;
    frame();
    frame();
    cParticleGenerator* g = generatorOf(u);
    ASSERT_NE(g, nullptr);
    cParticle* p = g->getLiveHead();
    ASSERT_NE(p, nullptr);
    // 1.5 box widths beyond the +X face, and inside on Y and Z.
    const KxVector3 far(10.0f + 30.0f, 5.0f, -5.0f);
    p->mPos[0] = p->mPos[1] = far;
    frame();
    const f32 x1 = repeat ? 20.0f : 40.0f;
    EXPECT_NEAR(p->mPos[p->current()].x, x1, kTol);
    EXPECT_NEAR(p->mPos[p->previous()].x, x1, kTol);
    EXPECT_NEAR(p->mPos[p->current()].y, 5.0f, kTol);
    frame();
    EXPECT_NEAR(p->mPos[p->current()].x, repeat ? 0.0f : 40.0f, kTol);
    endUnit(u);
  }
}

}  // namespace
