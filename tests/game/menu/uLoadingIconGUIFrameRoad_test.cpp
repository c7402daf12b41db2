// The loading icon on the whole frame road on Mesa: made with the common
// GUIs, requested, drawn in the full-screen view over the back button, and
// gone from the screen at once after a hide without keep.
#include <gtest/gtest.h>

#include <string>

#include "engine/framework/sDevice.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/framework/uScreenFrameGUI.h"
#include "game/menu/uLoadingIconGUI.h"
#include "tests/engine/gui/GUIRoadTestSupport.h"
#include "tests/game/framework/CommonGUITestSupport.h"

namespace {

using namespace kxtest;
using namespace commongui;

constexpr s32 kWidth = 640, kHeight = 1136;
const KxColor kButton(255, 0, 255, 255), kIcon(0, 255, 0, 255);

// The icon as one polygon far larger than any screen, so that wherever the
// view puts it, it covers everything.
KxGuiBuilder coveringIconLayout() {
  KxGuiBuilder b;
  auto& a = b.animation(1, "icon");
  a.sequence(1, "loop", 10).sequence(2, "open", 3).sequence(3, "close", 3);
  a.object(100, "root", "cGUIObjRoot");
  a.object(101, "face", "cGUIObjPolygon", 0)
      .init("PosX", V::f(-2000))
      .init("PosY", V::f(-2000))
      .init("Size", V::v4(6000, 6000, 0, 0))
      .init("VertexColor", colourValue(kIcon));
  b.instance(uLoadingIconGUI::ICON_INSTANCE, "icon", "cGUIInstAnimation")
      .init("AnimationId", V::i(1))
      .init("SequenceId", V::i(1));
  mainFlow(b);
  b.executeTrack(uLoadingIconGUI::ICON_INSTANCE, "Execute", nGUI::VALUE_BOOL).key(0, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  return b;
}

using AppGUIRoadFixture = GUIRoadFixtureOf<sAppUnit, sAppCamera>;

class LoadingIconFrameRoadTest : public AppGUIRoadFixture {
 protected:
  LoadingIconFrameRoadTest() : AppGUIRoadFixture(kWidth, kHeight) {}
  void SetUp() override {
    testStory() = {};
    uScreenFrameGUI::setStoryReader([] { return &testStory(); });
    delegate.setDeviceOrientation(1);  // upright: the GUIs' view is the top 640 x 384
    AppGUIRoadFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    startInput(3);
    sDevice::create();
    auto write = [&](const std::string& path, const std::string& bytes) {
      ASSERT_TRUE(root.write(nativePath(path), bytes)) << path;
    };
    write("UI\\0_system\\03_panel\\ios_sys_panel00.gui", backButtonLayout(4, kButton).build());
    write("msg\\UI_jpn.gmd", messages("UI", "", 4));
    write(std::string(uLoadingIconGUI::LAYOUT_PATH) + ".gui", coveringIconLayout().build());
  }
  void TearDown() override {
    delete units;
    units = nullptr;
    sDevice::destroy();
    AppGUIRoadFixture::TearDown();
    uScreenFrameGUI::setStoryReader(nullptr);
  }
};

TEST_F(LoadingIconFrameRoadTest, TheIconIsDrawnOverTheBackButtonUntilItIsHidden) {
  units->createCommonGUI();
  runFrames(2);
  uBackBtnGUI* back = units->getBackBtnGUI().get();
  uLoadingIconGUI* icon = units->getLoadingIconGUI().get();
  ASSERT_NE(back, nullptr);
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(icon->mpInstLoad, nullptr);
  back->open(false);
  for (int i = 0; i < 600 && back->mRno != uBackBtnGUI::STEP_WAIT; ++i) runFrames(1);
  ASSERT_EQ(back->mRno, u32(uBackBtnGUI::STEP_WAIT));
  runFrames(1);
  readBack();
  EXPECT_TRUE(pixelIs(40, 40, kButton, 6));

  icon->requestShow(false);
  for (int i = 0; i < 600 && icon->getStep() != 2; ++i) runFrames(1);
  ASSERT_EQ(icon->getState(), uLoadingIconGUI::STATE_SHOWING);
  runFrames(1);
  readBack();
  EXPECT_TRUE(pixelIs(40, 40, kIcon, 6));          // over the button
  EXPECT_TRUE(pixelIs(320, kHeight - 40, kIcon, 6));  // and outside the GUIs' view

  icon->requestHide(0);
  runFrames(2);  // a frame is on the screen one frame after it is made
  readBack();
  EXPECT_TRUE(pixelIs(40, 40, kButton, 6));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
