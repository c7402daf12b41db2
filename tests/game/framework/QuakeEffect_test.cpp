// The screen quake on the stepped main system: the offsets it writes frame
// by frame against its own generator, the close-up and layout scaling, the
// player's option, endless quakes, the power refusals and the state block.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxRandom.h"
#include "game/character/uAppLayout.h"
#include "game/character/uQuakeEffect.h"
#include "game/character/uScene.h"
#include "game/script/sScenario.h"
#include "tests/game/framework/AppEffectFixture.h"

namespace {

// Drives the first quake of mpEffect through gameFrame and reads back the two offsets each frame
// writes: the raw one and the camera one, which a layout may scale. Requests, stops and loads
// change the quake at once, but the offsets follow only at the next gameFrame. Index 1 is the
// other display's quake, used to show that the two stay separate and share one saved block.
class QuakeTest : public AppEffectSystemsTest {
 protected:
  uQuakeEffect* quake() { return mpEffect->mpQuakeEffect[0]; }
  const KxVector3& raw() const { return mpEffect->mRawQuakeOffset[0]; }
  const KxVector3& cam() const { return mpEffect->mCameraQuakeOffset[0]; }
  static bool isZero(const KxVector3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }
  static void expectScaled(const KxVector3& got, const KxVector3& v, f32 k) {
    EXPECT_FLOAT_EQ(got.x, v.x * k);
    EXPECT_FLOAT_EQ(got.y, v.y * k);
    EXPECT_FLOAT_EQ(got.z, v.z * k);
  }
  // A scene with a layout of the type on the camera index (with a camera
  // unless told otherwise).
  uAppLayout* addLayout(s32 layoutNo, u32 type, s32 cameraIndex, bool camera = true) {
    uScene* scene = mpUnits->createScene(5);
    scene->mLayoutNo = layoutNo;
    auto* layout = new uAppLayout;
    // EXPECT and not ASSERT, since a function that returns a value cannot use the ASSERT macros.
    EXPECT_TRUE(mpUnits->addUnit(layout, sAppUnit::LINE_LAYOUT, 0));
    scene->setLayout(layout);
    layout->mType = type;
    layout->mCameraIndex = cameraIndex;
    if (camera) {
      auto* c = new uMotionCamera;
      EXPECT_TRUE(mpUnits->addUnit(c, sAppUnit::LINE_LAYOUT, 0));
      layout->mpCamera = c;
    }
    return layout;
  }
  sScenario mScenario;  // the option on, as a new scenario has it
};

TEST_F(QuakeTest, APowerOneQuakeShakesByItsOwnGeneratorForItsFramesThenStops) {
  KxRandom reference;  // the quake's generator starts from the default seed too
  quake()->request(1, 10);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    gameFrame();
    // One point is drawn per frame to keep the reference in step with the quake's generator; a
    // draw more or less would shift all later comparisons. Power 1 scales by 1.5, so a point of
    // (0.4, 0, -0.2) gives (0.6, 0, -0.3).
    const KxVector3 v = reference.getPointInBall();
    expectScaled(raw(), v, 1.5f);
    expectScaled(cam(), v, 1.5f);  // no scene: no layout factor
    EXPECT_TRUE(isZero(mpEffect->mRawQuakeOffset[1])) << "the other display's quake is idle";
  }
  // The tenth frame still shook and also ended the quake, so its offsets stay until one more frame
  // zeroes them.
  EXPECT_EQ(quake()->mFrame, 10.0f);
  EXPECT_FALSE(quake()->isRunning());
  gameFrame();
  EXPECT_TRUE(isZero(raw()));
  EXPECT_TRUE(isZero(cam()));
}

TEST_F(QuakeTest, TheLayoutScalesTheCameraOffsetAndLeavesThePlainOne) {
  const struct {
    const char* name;
    s32 layoutNo;
    u32 type;
    s32 cameraIndex;
    bool camera;
    f32 factor;
  } cases[] = {
      {"close-up 47 of a type-0 layout", 0, 0, 47, true, 1.0f / 3.0f},
      {"close-up 48", 3, 0, 48, true, 1.0f / 3.0f},
      {"index 47 without a camera", 0, 0, 47, false, 1.0f},
      {"index 47 in a type-1 layout", 0, 1, 47, true, 1.0f},
      {"layout 0 camera 3", 0, 0, 3, true, 0.7f},
      {"layout 4 camera 130", 4, 0, 130, true, 0.5f},
      {"layout 20 camera 8", 20, 0, 8, true, 3.0f},
      {"layout 20 camera 21 is past its list", 20, 0, 21, true, 1.0f},
      {"layout 26 camera 1", 26, 0, 1, true, 0.7f},
  };
  uAppLayout* layout = addLayout(0, 0, 0);
  // The row without a camera clears the layout's pointer; this reference keeps the unit at hand so
  // that the next row can put it back.
  const cUnitRef<uMotionCamera> camera(layout->mpCamera.get());
  uScene* scene = static_cast<uScene*>(mpUnits->findUnit(sAppUnit::LINE_LAYOUT, &uScene::DTI, 0));
  ASSERT_NE(scene, nullptr);
  // One quake of 1000 frames outlasts all the rows. Only the ratio of the two offsets is checked,
  // so the scale of power 2 does not matter: with a factor of 0.7 a raw x of 1.0 must give a
  // camera x of 0.7.
  quake()->request(2, 1000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scene->mLayoutNo = c.layoutNo;
    layout->mType = c.type;
    layout->mCameraIndex = c.cameraIndex;
    layout->mpCamera = c.camera ? camera.get() : nullptr;
    gameFrame();
    // A zero raw offset would match any factor and prove nothing.
    ASSERT_FALSE(isZero(raw()));
    EXPECT_NEAR(cam().x, raw().x * c.factor, 1e-5f);
    EXPECT_NEAR(cam().y, raw().y * c.factor, 1e-5f);
    EXPECT_NEAR(cam().z, raw().z * c.factor, 1e-5f);
  }
}

TEST_F(QuakeTest, WithTheOptionOffBothOffsetsStayZeroWhileTheFrameAdvances) {
  addLayout(0, 0, 47);
  mScenario.mScreenQuake = false;
  // Four frames are asked for and three run, so the zeros come from the option and not from the
  // quake's end.
  quake()->request(2, 4);
  for (int i = 1; i <= 3; ++i) {
    gameFrame();
    EXPECT_TRUE(isZero(raw()));
    EXPECT_TRUE(isZero(cam()));
    EXPECT_EQ(quake()->mFrame, f32(i));
  }
}

TEST_F(QuakeTest, AnEndlessQuakeIgnoresRequestsAndStopZeroesTheNextFrame) {
  quake()->requestLoop(3);
  // Ignored while the endless quake runs: the power stays 3 and mFrameMax stays 0 instead of
  // becoming 10.
  quake()->request(1, 10);
  EXPECT_EQ(quake()->getPower(), 3);
  EXPECT_EQ(quake()->mFrameMax, 0.0f);
  for (int i = 0; i < 3; ++i) gameFrame();
  EXPECT_FALSE(isZero(raw()));
  EXPECT_EQ(quake()->mFrame, 3.0f) << "an endless quake counts on";
  quake()->stop();
  gameFrame();
  EXPECT_TRUE(isZero(raw()));
  EXPECT_TRUE(isZero(cam()));
}

TEST_F(QuakeTest, APowerOutsideTheTableIsRefusedByEveryRoad) {
  KxPropertyList list;
  quake()->registerProperties(&list);
  KxProperty* power = list.findProperty("mPower");
  ASSERT_NE(power, nullptr);
  EXPECT_STREQ(list.getProperty(0)->getName(), "mFrame");
  // The powers taken are 0 to 3; these are the nearest values outside on either side.
  for (s32 bad : {4, -1}) {
    SCOPED_TRACE(bad);
    // Each pass starts again from power 2 for 10 frames, because the pass before left the power at
    // 0.
    quake()->stop();
    quake()->request(2, 10);
    quake()->request(bad, 20);
    EXPECT_EQ(quake()->getPower(), 2);
    EXPECT_EQ(quake()->mFrameMax, 10.0f) << "the refused request changed nothing";
    quake()->requestLoop(bad);
    // Had the refused power still set mEndless, later requests would be ignored.
    EXPECT_FALSE(quake()->mEndless);
    power->setInteger(bad);
    EXPECT_EQ(quake()->getPower(), 2);
    // The lowest power is taken, so the property does refuse by value and not every write.
    power->setInteger(0);
    EXPECT_EQ(quake()->getPower(), 0);
  }
}

TEST_F(QuakeTest, TheStateBlockRoundTripsAndADamagedOneIsRefusedWhole) {
  quake()->request(1, 10);
  // At half speed one frame moves mFrame to 0.5, which tells it apart from a count of whole
  // frames.
  quake()->mSpeed = 0.5f;
  gameFrame();
  mpEffect->mpQuakeEffect[1]->requestLoop(3);
  u8 block[2 * uQuakeEffect::STATE_SIZE];
  // A filler that is neither 0 nor 1 shows up any checked byte that saveQuake leaves unwritten.
  std::memset(block, 0xAB, sizeof block);
  mpEffect->saveQuake(block);
  // Two records lie back to back, one per quake. In each, byte 0 is the pause byte, byte 1
  // endless, then index at 4, power at 8, frame at 12, frame limit at 16, speed at 20 and the
  // offset's x at 32.
  const u8* b1 = block + uQuakeEffect::STATE_SIZE;
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[1], 0);
  EXPECT_EQ(b1[1], 1) << "endless";
  EXPECT_EQ(kxRead32(b1 + 4), 1u) << "index";
  EXPECT_EQ(kxRead32(block + 8), 1u);
  EXPECT_EQ(kxReadF32(block + 12), 0.5f);
  EXPECT_EQ(kxReadF32(block + 16), 10.0f);
  EXPECT_EQ(kxReadF32(block + 20), 0.5f);
  EXPECT_EQ(kxReadF32(block + 32), quake()->mQuakeOffset.x);
  EXPECT_EQ(kxRead32(block + 44), 0u);
  const KxVector3 offset = quake()->mQuakeOffset;

  // The live state is changed first, so the values checked after the load can only come from the
  // block.
  quake()->stop();
  quake()->mSpeed = 1.0f;
  mpEffect->mpQuakeEffect[1]->stop();
  ASSERT_TRUE(mpEffect->loadQuake(block));
  EXPECT_EQ(quake()->getPower(), 1);
  EXPECT_EQ(quake()->mFrame, 0.5f);
  EXPECT_EQ(quake()->mFrameMax, 10.0f);
  EXPECT_EQ(quake()->mSpeed, 0.5f);
  EXPECT_EQ(quake()->mQuakeOffset.x, offset.x);
  EXPECT_EQ(quake()->mQuakeOffset.z, offset.z);
  EXPECT_TRUE(mpEffect->mpQuakeEffect[1]->mEndless);
  EXPECT_EQ(mpEffect->mpQuakeEffect[1]->getDrawView(), 2u);

  // A block of index 1 loaded into the first quake makes it display S's.
  u8 swapped[sizeof block];
  std::memcpy(swapped, b1, uQuakeEffect::STATE_SIZE);
  std::memcpy(swapped + uQuakeEffect::STATE_SIZE, block, uQuakeEffect::STATE_SIZE);
  ASSERT_TRUE(mpEffect->loadQuake(swapped));
  EXPECT_EQ(quake()->getIndex(), 1);
  EXPECT_EQ(quake()->getDrawView(), 2u);
  ASSERT_TRUE(mpEffect->loadQuake(block));

  // Offsets count from the start of the whole block: with records of 48 bytes, 52 is the second
  // one's index (48 + 4) and 56 its power (48 + 8).
  const struct {
    const char* name;
    u32 offset;
    u32 value;
  } bad[] = {{"index 2", 4, 2},          {"index -1", 4, 0xffffffffu}, {"power 4", 8, 4},
             {"power -1", 8, 0xffffffffu}, {"second block index 2", 52, 2}, {"pause byte 2", 0, 2},
             {"infinite speed", 20, 0x7f800000u}, {"second block power 9", 56, 9},
             {"not-a-number frame", 12, 0x7fc00000u}};
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    u8 b[sizeof block];
    std::memcpy(b, block, sizeof b);
    kxWrite32(b + c.offset, c.value);
    quake()->stop();
    EXPECT_FALSE(mpEffect->loadQuake(b));
    // This holds for the rows that damage the second record too, so both records must be checked
    // before the first is loaded.
    EXPECT_FALSE(quake()->isRunning()) << "nothing of a refused record is loaded";
  }
  EXPECT_FALSE(uQuakeEffect::check(nullptr));
}

}  // namespace
