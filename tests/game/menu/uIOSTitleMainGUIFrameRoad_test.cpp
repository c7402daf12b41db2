// The title logo's fade on the whole frame road on Mesa, with the bundle's
// layout: the picture behind the menu is darker once the fade has run; the
// logo shows the game's name on its plate.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "engine/render/sScene.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/uIOSTitleMainGUI.h"
#include "tests/game/menu/AppGUIRoadTestSupport.h"

namespace {

using namespace kxtest;

constexpr s32 kWidth = 640, kHeight = 1136;

const char* const kBundleFiles[] = {
    "UI/4_menu/40_title/title_logo_eng.gui", "msg/title_eng.gmd",          "gui/font/kw2font.gfd",
    "gui/font/kw2font_00_BM_NOMIP.tex",      "gui/font/kw2font_01_BM_NOMIP.tex",
};

class TitleLogoFrameRoadTest : public AppGUIRoadFixture {
 protected:
  TitleLogoFrameRoadTest() : AppGUIRoadFixture(kWidth, kHeight) {}
  void SetUp() override {
    delegate.setDeviceOrientation(1);
    AppGUIRoadFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    useGameGUI(kBundleFiles);
    if (HasFatalFailure()) return;
    // The filters lay their work over the render scene's picture.
    scene = new sScene;
  }
  void TearDown() override {
    delete units;  // the filters leave the render scene first
    units = nullptr;
    delete scene;
    AppGUIRoadFixture::TearDown();
  }
  // The GUI road's frames with the render scene's update.
  void runSceneFrames(int frames) {
    runGameFrames(render, frames, [&] {
      nativeStepClock(frameStep());
      main->signalFrame();
      main->update();
      gui->beginFrame();
      render->beginFrame();
      units->update();
      units->updateSecond();
      units->updateThird();
      camera->update();
      scene->update();
      render->update();
    });
  }
  u32 sum(s32 x, s32 y) const {
    const u8* p = pixelFromTop(pixels, w, h, x, y);
    return u32(p[0]) + p[1] + p[2];
  }
  sScene* scene = nullptr;
};

TEST_F(TitleLogoFrameRoadTest, ThePictureBehindIsDarkerAfterTheFade) {
  units->createIOSTitleMainGUI();
  runSceneFrames(3);
  uIOSTitleMainGUI* logo = units->getIOSTitleMainGUI().get();
  ASSERT_NE(logo, nullptr);
  ASSERT_NE(logo->getColorFilter(), nullptr);
  readBack();
  // Away from the logo: the background the camera clears to.
  const u32 before = sum(20, 300);
  logo->startFade();
  // The fade counts the main system's frame time: frames until it has run.
  for (int i = 0; i < 600 && logo->getStep() != uIOSTitleMainGUI::RNO_FADED; ++i) runSceneFrames(1);
  ASSERT_EQ(logo->getStep(), uIOSTitleMainGUI::RNO_FADED);
  runSceneFrames(2);
  readBack();
  const u32 after = sum(20, 300);
  EXPECT_LT(after, before) << "before " << before << ", after " << after;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TitleLogoFrameRoadTest, TheLogoCarriesTheGamesName) {
  units->createIOSTitleMainGUI();
  runSceneFrames(30);
  readBack();
  // The logo's plate, found by its colour, and the dark name inside it.
  const std::array<s32, 3> plate{230, 200, 80};
  s32 l = w, t = h, r = -1, b = -1;
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) {
      const u8* p = pixelFromTop(pixels, w, h, x, y);
      if (std::abs(p[0] - plate[0]) <= 12 && std::abs(p[1] - plate[1]) <= 12 && std::abs(p[2] - plate[2]) <= 12)
        l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    }
  ASSERT_GE(r, 0) << "no logo";
  u32 name = 0;
  for (s32 y = t; y <= b; ++y)
    for (s32 x = l; x <= r; ++x) name += sum(x, y) < 200;
  EXPECT_GT(name, 40u) << "logo " << l << "," << t << " - " << r << "," << b;
}

}  // namespace
