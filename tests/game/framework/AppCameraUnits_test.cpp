// The game's camera units on the stepped main system and the unit passes:
// the quake on the free camera's look-at point, the sub-scene camera's
// distance-scaled quake and the motion camera's play control.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/model/rCameraList.h"
#include "game/character/uQuakeEffect.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppCamera.h"
#include "game/framework/uAppSubSceneCamera.h"
#include "game/framework/uMotionCameraExt.h"
#include "tests/engine/framework/MainSystemFixture.h"
#include "tools/builders/LcmBuilder.h"

namespace {

// Puts camera units into a real unit system and checks the view matrices and play state they
// report after stepped frames. The fixture builds the systems the quake needs, and gameFrame()
// advances the main system and then the unit passes, in which quakes and cameras move on. Expected
// views are built by hand with lookAt() from the camera's own eye, target and up vectors, with the
// quake offset added to the target.
class AppCameraUnitTest : public MainSystemTest {
 protected:
  void SetUp() override {
    MainSystemTest::SetUp();
    mpResources = new sResource;
    mpUnits = new sAppUnit;
    mpFilters = new sAppFilter;
    mpFilters->createFilters();
    mpFade = new sAppFade;
    mpFade->setup();
    mpEffect = new sAppEffect;
    mpEffect->createEffectUnits();
    // Gives the new effect units one pass before a test requests a quake from them.
    gameFrame();
  }
  void TearDown() override {
    delete mpEffect;
    delete mpFade;
    delete mpFilters;
    delete mpUnits;
    // The list goes after the unit system, whose cameras may have been given it, and before the
    // resource system that loaded it. It is null in tests that load none.
    if (mpList) mpList->release();
    delete mpResources;
    MainSystemTest::TearDown();
  }
  void gameFrame() {
    frame();
    // Cleared ahead of the unit passes, so the offsets a test reads after gameFrame() come from
    // this frame.
    mpEffect->clearCameraQuakeOffsets();
    mpUnits->update();
    mpUnits->updateSecond();
    mpUnits->updateThird();
  }
  template <class T>
  T* add(T* unit) {
    EXPECT_TRUE(mpUnits->addUnit(unit, sAppUnit::LINE_CAMERA, 0));
    return unit;
  }
  // A list whose cut 0 has `frames` frames.
  rCameraList* cameraList(u32 frames) {
    kxtest::LcmCut cut;
    cut.frameCount = frames;
    kxtest::LcmBuilder b;
    b.cuts = {cut};
    const std::vector<u8> bytes = b.build();
    KxMemoryStream in(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    // mpList holds a single list for TearDown to release, so call this at most once per test. It
    // is null if the load or the cast fails.
    mpList = kxCast<rCameraList>(mpResources->loadFromStream(&in, &rCameraList::DTI, "camera\\ext", 2));
    return mpList;
  }
  static KxMatrix lookAt(const KxVector3& eye, const KxVector3& target, const KxVector3& up) {
    KxMatrix m;
    m.lookAt(eye, target, up);
    return m;
  }
  static void expectNear(const KxMatrix& a, const KxMatrix& b) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-4f) << r << "," << c;
  }

  sResource* mpResources = nullptr;
  sAppUnit* mpUnits = nullptr;
  sAppFilter* mpFilters = nullptr;
  sAppFade* mpFade = nullptr;
  sAppEffect* mpEffect = nullptr;
  rCameraList* mpList = nullptr;
};

TEST_F(AppCameraUnitTest, TheFreeCameraLooksAtThePointShakenByTheQuakeOfItsView) {
  uAppCamera* view0 = add(new uAppCamera);
  view0->setDrawView(1u << 0);
  uAppCamera* view1 = add(new uAppCamera);
  view1->setDrawView(1u << 1);
  // Taken before any quake is requested. It also serves as the expected view of view1, which
  // relies on both cameras starting with the same pose.
  const KxMatrix still = lookAt(view0->mCameraPos, view0->mTargetPos, view0->mCameraUp);
  expectNear(view0->getViewMatrix(), still);

  uQuakeEffect* quake = mpEffect->mpQuakeEffect[0];
  quake->request(2, 3);
  gameFrame();
  ASSERT_LT(quake->mFrame, quake->mFrameMax);
  const KxVector3 q = quake->mQuakeOffset;
  // With a zero offset the shaken and the still view would be equal, and the next check would
  // prove nothing.
  ASSERT_GT(std::fabs(q.x) + std::fabs(q.y) + std::fabs(q.z), 0.0f);
  expectNear(view0->getViewMatrix(), lookAt(view0->mCameraPos, view0->mTargetPos + q, view0->mCameraUp));
  // Quake unit 1 stands still: the other view does not shake.
  expectNear(view1->getViewMatrix(), still);

  // With the frame above this makes five since the request, by which time the quake must have run
  // out and the view be back at rest.
  for (int i = 0; i < 4; ++i) gameFrame();
  EXPECT_GE(quake->mFrame, quake->mFrameMax);
  expectNear(view0->getViewMatrix(), still);
}

TEST_F(AppCameraUnitTest, TheSubSceneQuakeScaleFollowsTheViewingDistance) {
  uAppSubSceneCamera* camera = add(new uAppSubSceneCamera);
  // The scale runs linearly from 1 at the near distance to 10 at the far one and is held at those
  // ends: 1000 in 500-1500 is half way, so 1 + 0.5 * 9 = 5.5.
  struct Case {
    f32 distance, nearDist, farDist, scale;
  } cases[] = {
      {100.0f, 500.0f, 1500.0f, 1.0f},    // below the near distance
      {1000.0f, 500.0f, 1500.0f, 5.5f},   // half way
      {5000.0f, 500.0f, 1500.0f, 10.0f},  // beyond the far distance
      {700.0f, 800.0f, 800.0f, 1.0f},     // no range: the near scale, not a division by zero
      {900.0f, 800.0f, 800.0f, 1.0f},
  };
  for (const Case& c : cases) {
    camera->mQuakeNearDist = c.nearDist;
    camera->mQuakeFarDist = c.farDist;
    EXPECT_FLOAT_EQ(camera->getQuakeScale(c.distance), c.scale) << c.distance << " in " << c.nearDist << "-" << c.farDist;
  }
}

TEST_F(AppCameraUnitTest, TheSubSceneCameraMovesItsLookAtPointAlongItsOwnAxes) {
  uAppSubSceneCamera* camera = add(new uAppSubSceneCamera);
  camera->mCameraPos = KxVector3(0, 200, -1000);
  camera->mTargetPos = KxVector3(0, 200, 0);  // 1000 away: scale 5.5
  mpEffect->mpQuakeEffect[0]->request(2, 3);
  gameFrame();
  // This offset is in the camera's axes, not the world's. With right at -X and back at -Z, its x
  // and z change sign in world space while y stays. The distances are left at the camera's
  // defaults, which must give 5.5 here.
  const KxVector3 q = mpEffect->mCameraQuakeOffset[0];
  ASSERT_GT(std::fabs(q.x) + std::fabs(q.y) + std::fabs(q.z), 0.0f);
  // Looking along +Z the view's rows are its right (-X), up and back (-Z) axes.
  const KxVector3 moved = camera->mTargetPos + KxVector3(-q.x, q.y, -q.z) * 5.5f;
  expectNear(camera->getViewMatrix(), lookAt(camera->mCameraPos, moved, camera->mCameraUp));

  // With both distances set equal the view stays finite.
  camera->mQuakeNearDist = camera->mQuakeFarDist = 1000.0f;
  // No frame runs after the distances change, so q is still the current offset and the view must
  // follow the new distances at once. The scale is now 1, so q is applied unscaled.
  const KxMatrix v = camera->getViewMatrix();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(v.m[r][c]));
  expectNear(v, lookAt(camera->mCameraPos, camera->mTargetPos + KxVector3(-q.x, q.y, -q.z), camera->mCameraUp));
}

TEST_F(AppCameraUnitTest, TheMotionCameraPlaysForwardAndBackAndKnowsWhenItHasEnded) {
  uMotionCameraExt* camera = add(new uMotionCameraExt);
  ASSERT_NE(cameraList(11), nullptr);  // frames 0-10
  camera->setCameraList(mpList);
  gameFrame();  // the camera's first pass sets it up

  // The cases share one camera, so each start must set cut, frame and speed whatever the previous
  // case left. Forward, 0 to 10 at speed 1 takes 10 frames; in reverse, 10 to 0 at speed -2 takes
  // 5.
  struct Case {
    const char* name;
    void (*start)(uMotionCameraExt*);
    f32 frame, speed;
    int framesToEnd;  // 0: ended at once
  } cases[] = {
      {"play", [](uMotionCameraExt* c) { c->play(0, 1.0f); }, 0.0f, 1.0f, 10},
      {"play reverse", [](uMotionCameraExt* c) { c->playReverse(0, 2.0f); }, 10.0f, -2.0f, 5},
      {"stop", [](uMotionCameraExt* c) { c->setMotionStop(0); }, 0.0f, -1.0f, 0},
      {"end", [](uMotionCameraExt* c) { c->setMotionEnd(0); }, 10.0f, 1.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.start(camera);
    EXPECT_EQ(camera->mCut, 0u);
    EXPECT_EQ(camera->mFrame, c.frame);
    EXPECT_EQ(camera->mSpeed, c.speed);
    int frames = 0;
    // The limit of 40 turns a play that never ends into a wrong count instead of a hang.
    while (!camera->isEnd() && frames < 40) {
      gameFrame();
      ++frames;
    }
    EXPECT_EQ(frames, c.framesToEnd);
  }

  camera->play(0, 1.0f);
  EXPECT_TRUE(camera->isPlayingForward(0));
  EXPECT_FALSE(camera->isPlayingForward(1));
  // A camera at speed 0 counts as ended even on frame 0 of its cut, and playing forward needs a
  // speed above 0.
  camera->mSpeed = 0.0f;
  EXPECT_TRUE(camera->isEnd());
  EXPECT_FALSE(camera->isPlayingForward(0));
  camera->playReverse(0, 1.0f);
  EXPECT_FALSE(camera->isPlayingForward(0));

  // A cut the list does not have has no frames: played forward it has ended.
  camera->play(7, 1.0f);
  EXPECT_TRUE(camera->isEnd());
}

}  // namespace
