// The system message window on the whole frame road on Mesa, with the
// bundle's layout and message file: once it waits in its choice, the frame
// shows the darkened back over the background and the window's frame where
// the layout puts them.
#include <gtest/gtest.h>

#include <string>

#include "game/framework/sAppCamera.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/uSysMsgGUI.h"
#include "tests/game/menu/AppGUIRoadTestSupport.h"

namespace {

using namespace kxtest;

constexpr s32 kWidth = 640, kHeight = 1136;
constexpr s32 MSG_SLOT_QUESTION = 109;

const char* const kBundleFiles[] = {
    "UI/4_menu/40_title/check.gui", "msg/ios_system_eng.gmd",          "msg/ios_system_jpn.gmd",
    "gui/font/kw2font.gfd",         "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex",
};

class SysMsgWindowFrameRoadTest : public AppGUIRoadFixture {
 protected:
  SysMsgWindowFrameRoadTest() : AppGUIRoadFixture(kWidth, kHeight) {}
  void SetUp() override {
    delegate.setDeviceOrientation(1);  // upright
    AppGUIRoadFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    // The game's GUI system: it hands the window's tags to the window.
    useGameGUI(kBundleFiles);
    if (HasFatalFailure()) return;
  }
  void TearDown() override {
    delete units;
    units = nullptr;
    AppGUIRoadFixture::TearDown();
  }
};

TEST_F(SysMsgWindowFrameRoadTest, TheDarkenedBackAndTheWindowReachTheScreen) {
  units->createSysMsgGUI();
  runFrames(2);
  uSysMsgGUI* window = units->getSysMsgGUI().get();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->getState(), uSysMsgGUI::STATE_IDLE);
  readBack();
  const KxColor background(kGUIRoadBackground[0], kGUIRoadBackground[1], kGUIRoadBackground[2], 255);
  EXPECT_TRUE(pixelIs(170, 160, background, 3)) << "nothing shown while idle";

  window->open(MSG_SLOT_QUESTION, 0, 2, 1, 0, 0);
  for (int i = 0; i < 200 && !(window->getState() == uSysMsgGUI::STATE_CHOICE && window->getStep() > 20); ++i)
    runFrames(1);
  ASSERT_EQ(window->getState(), uSysMsgGUI::STATE_CHOICE);
  readBack();
  // Upright, the GUIs' view is the top 640 x 384 and the layout is not fitted
  // to a virtual screen: layout units are the view's pixels.
  // The back: black at 160 of 255 over the background, all over the view.
  auto darken = [](u8 c) { return u8((u32(c) * 95 + 127) / 255); };
  const KxColor darkened(darken(background.r), darken(background.g), darken(background.b), 255);
  for (const auto& [x, y] : {std::pair{5, 5}, std::pair{60, 320}, std::pair{630, 100}, std::pair{150, 370}})
    EXPECT_TRUE(pixelIs(x, y, darkened, 4));
  // The window's frame, 640 x 300 around (480, 300), where no text or button lies.
  const KxColor frame(40, 70, 150, 255);
  for (const auto& [x, y] : {std::pair{170, 160}, std::pair{630, 160}, std::pair{170, 370}, std::pair{480, 360}})
    EXPECT_TRUE(pixelIs(x, y, frame, 4));
  // Below the GUIs' view the background stays.
  EXPECT_TRUE(pixelIs(320, 600, background, 3));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
