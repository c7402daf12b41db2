// The fade system inside the game's main system on the whole frame road: the
// game thread moves the faders and records the frame, this thread executes it
// on Mesa and reads the screen back; the background tint over the scene's
// fog, and the screen flashes through the master fader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/model/uColorFog.h"
#include "engine/render/sRender.h"
#include "game/character/uAppLayout.h"
#include "game/character/uScene.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uFlashEffect.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/game/framework/PackagedGameMainFixture.h"
#include "tools/shaders/ShaderPackage.h"

namespace {

constexpr int kBackground[3] = {200, 160, 80};

class FadeFrameRoadTest : public kxtest::PackagedGameMainTest {
 protected:
  void SetUp() override {
    std::vector<u8> package;
    std::string error;
    ASSERT_TRUE(kxtools::shaderPackageBytes(&package, &error)) << error;
    startWithPackage(package);
    if (IsSkipped() || HasFatalFailure()) return;
    fade = mpMain->getAppFade();
    ASSERT_NE(fade, nullptr);
    mpGame->run([&] {
      mpMain->getCamera()->mBGColor = KxColor(u8(kBackground[0]), u8(kBackground[1]), u8(kBackground[2]), 255);
    });
    // The first frames set the units up and start the frame clock.
    frame();
    frame();
  }
  // The screen after the frames that record and execute what was set.
  std::vector<u8> screen(s32* w, s32* h) {
    for (int i = 0; i < 4; ++i) frame();
    sRender* render = mpMain->getRender();
    return kxtest::readBackBuffer(render, w, h);
  }
  // Headless, the device is held upright: the cover is the game picture at
  // the top, (w + 8) x (w + 8) x 3 / 5 pixels; below it the camera's clear
  // colour shows.
  void expectScreen(const int want[3], const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(mpMain->getDeviceOrientation(), 1u);
    s32 w = 0, h = 0;
    const std::vector<u8> px = screen(&w, &h);
    ASSERT_GT(w, 0);
    const s32 picture = (w + 8) * 3 / 5;
    ASSERT_LT(picture + 2, h);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{w / 2, picture / 2},
                               std::pair{0, picture - 2}, std::pair{w - 1, picture - 2}})
      EXPECT_TRUE(kxtest::pixelNear(kxtest::pixelFromTop(px, w, h, x, y), x, y, want, 4));
    for (const auto& [x, y] : {std::pair{0, picture + 2}, std::pair{w / 2, h - 1}})
      EXPECT_TRUE(kxtest::pixelNear(kxtest::pixelFromTop(px, w, h, x, y), x, y, kBackground, 4));
  }

  sAppFade* fade = nullptr;
};

TEST_F(FadeFrameRoadTest, TheMasterFaderCoversTheScreenBlackAndHalfDark) {
  expectScreen(kBackground, "clear");
  mpGame->run([&] { fade->fadeOutMaster(0); });
  const int black[3] = {0, 0, 0};
  expectScreen(black, "level 1");
  // At level 0.5 the cover's alpha is 127 of 255.
  mpGame->run([&] { fade->mpMasterFader[APP_DISP_M]->request(KxColor(0, 0, 0, 255), 0.5f, 0.5f, 0); });
  const int half[3] = {kBackground[0] * 128 / 255, kBackground[1] * 128 / 255, kBackground[2] * 128 / 255};
  expectScreen(half, "level 0.5");
  mpGame->run([&] { fade->clearAll(true); });
  expectScreen(kBackground, "cleared");
}

TEST_F(FadeFrameRoadTest, ABackgroundTintReturnsTheFogDensityOverThirtyFrames) {
  uColorFog* fog = nullptr;
  mpGame->run([&] {
    sAppUnit* hub = mpMain->getUnit();
    uScene* scene = hub->createScene(3);
    auto* layout = new uAppLayout;
    ASSERT_TRUE(hub->addUnit(layout, sAppUnit::LINE_LAYOUT, 0));
    fog = new uColorFog;
    ASSERT_TRUE(hub->addUnit(fog, sAppUnit::LINE_BG, 0));
    fog->mDensity = 0.6f;
    layout->mpColorFog = fog;
    scene->setLayout(layout);
  });
  frame();
  uBgFader* bg = fade->mpBgFader;
  mpGame->run([&] {
    bg->request(bg->mValue, KxVector4(0.4f, 0.5f, 0.6f, 1), 0);
    EXPECT_EQ(fog->mDensity, 0.0f);
    EXPECT_FLOAT_EQ(bg->mSavedDensity, 0.6f);
    bg->request(bg->mValue, KxVector4::ONE, 30);
  });
  for (int i = 1; i <= 30; ++i) {
    frame();
    f32 density = 0;
    mpGame->run([&] { density = fog->mDensity; });
    EXPECT_NEAR(density, 0.6f * f32(i) / 30.0f, 1e-5) << "frame " << i;
  }
  mpGame->run([&] {
    EXPECT_LT(bg->mSavedDensity, 0.0f);
    EXPECT_FALSE(fade->isBusy());
  });
}

TEST_F(FadeFrameRoadTest, TwoFlashesOfFourFramesRunBackToBack) {
  uFlashEffect* flash = mpMain->getEffect()->mpFlashEffect[0];
  ASSERT_NE(flash, nullptr);
  mpGame->run([&] { flash->request(2, 4.0f, 0.0f); });
  // The cover each frame: 0.6 falling over four frames, one frame's pause
  // step, the second flash, then the stop.
  const f32 covers[] = {0.6f, 0.45f, 0.3f, 0.15f, 0.15f, 0.6f, 0.45f, 0.3f, 0.15f, 0.0f};
  const u32 steps[] = {1, 1, 1, 2, 1, 1, 1, 1, 2, 0};
  for (size_t i = 0; i < std::size(covers); ++i) {
    frame();
    mpGame->run([&] {
      EXPECT_NEAR(fade->mpMasterFader[APP_DISP_M]->mValue.x, covers[i], 1e-6) << "frame " << i + 1;
      EXPECT_EQ(u32(flash->mRno), steps[i]) << "frame " << i + 1;
    });
  }
}

}  // namespace
