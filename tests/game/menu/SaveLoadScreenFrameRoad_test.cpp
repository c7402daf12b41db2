// The save and load screen on the whole frame road on Mesa, with the
// bundle's layout and messages: once the load screen waits, the frame shows
// the caption, the empty slot's disabled panel and the saved slot's focused
// panel with its protagonist band where the layout puts them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/KxBytes.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uSaveLoadGUI.h"
#include "tests/game/menu/AppGUIRoadTestSupport.h"

namespace {

using namespace kxtest;

constexpr s32 kWidth = 640, kHeight = 1136;
constexpr s32 kPictureTop = kHeight - 5 * kWidth / 3;

const char* const kBundleFiles[] = {
    "UI/4_menu/40_title/data.gui", "UI/4_menu/40_title/check.gui",     "msg/ios_system_eng.gmd",
    "msg/ios_system_jpn.gmd",      "msg/ios_saveload_eng.gmd",         "msg/title_eng.gmd",
    "gui/font/kw2font.gfd",        "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex",
    "system/texture/NullWhite.tex",
};

class SaveLoadScreenFrameRoadTest : public AppGUIRoadFixture {
 protected:
  SaveLoadScreenFrameRoadTest() : AppGUIRoadFixture(kWidth, kHeight) {}
  void SetUp() override {
    delegate.setDeviceOrientation(3);  // landscape
    AppGUIRoadFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    useGameGUI(kBundleFiles);
    if (HasFatalFailure()) return;
    save = std::make_unique<sAppSaveData>();
    save->init();
  }
  void TearDown() override {
    delete units;
    units = nullptr;
    save.reset();
    AppGUIRoadFixture::TearDown();
  }
  // The game's camera places its picture each frame, as the main system runs it.
  void runFrames(int frames) {
    runGUIFrames(
        render, main, gui, units, frames,
        [&] {
          updateInput();
          camera->update();
        },
        frameStep());
  }
  // Layout units are the picture's pixels, turned with the landscape view:
  // the 640 x 1066 picture lies at the buffer's far end, from row 70.
  ::testing::AssertionResult nearGUI(s32 x, s32 y, KxColor want, int tolerance = 6) const {
    return pixelIs(kWidth - 1 - y, kPictureTop + x, want, tolerance);
  }
  std::unique_ptr<sAppSaveData> save;
};

TEST_F(SaveLoadScreenFrameRoadTest, AnEmptyAndASavedPanelReachTheScreen) {
  // Slot 1 saved with the mark, slot 0 empty.
  u8* header = save->getSlotHeader(1);
  kxWrite32(header + nSaveData::SLOT_MAGIC, nSaveData::SIGNATURE_SLOT);
  kxWrite32(header + nSaveData::SLOT_YEAR, 2027);
  header[nSaveData::SLOT_MARK] = 1;

  units->createSaveLoadGUI();
  runFrames(2);
  uSaveLoadGUI* screen = units->getSaveLoadGUI().get();
  ASSERT_NE(screen, nullptr);
  readBack();
  const KxColor background(kGUIRoadBackground[0], kGUIRoadBackground[1], kGUIRoadBackground[2], 255);
  EXPECT_TRUE(nearGUI(350, 125, background)) << "nothing shown before an opening";

  screen->open(0, 0, true, false, uSaveLoadGUI::SLOT_NONE, false, false, false);
  for (int i = 0; i < 600 && screen->getState() != uSaveLoadGUI::STATE_WAIT; ++i) runFrames(1);
  ASSERT_EQ(screen->getState(), uSaveLoadGUI::STATE_WAIT);
  ASSERT_EQ(screen->getCursorSlot(), 1);
  runFrames(2);
  readBack();
  // The panels: slot 0 (from 80, 120) empty and disabled, slot 1 (from 80,
  // 300) saved, at rest in its normal look while it takes input; away from
  // their texts.
  const KxColor empty(50, 50, 50, 255), saved(40, 60, 120, 255);
  EXPECT_TRUE(nearGUI(350, 125, empty));
  EXPECT_TRUE(nearGUI(90, 200, empty));
  EXPECT_TRUE(nearGUI(350, 305, saved));
  EXPECT_TRUE(nearGUI(90, 380, saved));
  // Slot 1's protagonist band (100-250 by 360-384), white on this texture;
  // none on slot 0.
  EXPECT_TRUE(nearGUI(175, 372, KxColor(255, 255, 255, 255)));
  EXPECT_TRUE(nearGUI(175, 192, empty));
  // The caption (from 160, 30, right of the back button) and the background
  // around the panels.
  EXPECT_TRUE(nearGUI(170, 35, KxColor(30, 30, 30, 255)));
  EXPECT_TRUE(nearGUI(200, 285, background));
  EXPECT_TRUE(nearGUI(40, 200, background));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
