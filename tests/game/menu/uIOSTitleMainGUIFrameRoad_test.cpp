// The title logo's fade on the whole frame road on Mesa, with the bundle's
// layout: the picture behind the menu is darker once the fade has run.
#include <gtest/gtest.h>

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
  for (int i = 0; i < 120 && logo->getStep() != uIOSTitleMainGUI::RNO_FADED; ++i) runSceneFrames(1);
  ASSERT_EQ(logo->getStep(), uIOSTitleMainGUI::RNO_FADED);
  runSceneFrames(2);
  readBack();
  const u32 after = sum(20, 300);
  EXPECT_LT(after, before) << "before " << before << ", after " << after;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
