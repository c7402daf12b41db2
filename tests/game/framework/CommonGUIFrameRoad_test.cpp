// The common GUIs on the whole frame road on Mesa: the screen frame of
// layout class 0 on a 640 x 1136 primary scene, made from builder layouts,
// drawn in the full-screen view with its battery gauge and clock, following
// a new layout on the next frame; and the back button deciding from a
// touch on the headless view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/framework/sAppGesture.h"
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sDevice.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sMouse.h"
#include "engine/gui/sGUI.h"
#include "engine/render/sRender.h"
#include "engine/sound/cAudioSink.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/framework/uScreenFrameGUI.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSGLView.h"
#include "platform/ios/iOSView.h"
#include "tests/engine/gui/GUIRoadTestSupport.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/engine/render/RenderTestThreads.h"
#include "tests/game/framework/CommonGUITestSupport.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/KxGfdBuilder.h"
#include "tools/shaders/ShaderPackage.h"
#include "tests/support/KxSoundWithoutThreads.h"
#include "engine/sound/NativeSystemApple.h"
#include "tests/game/framework/GameSoundFiles.h"
#include "tests/support/KxSoundCalls.h"

namespace {

using namespace kxtest;
using namespace commongui;

constexpr s32 kWidth = 640, kHeight = 1136;
const KxColor kBackground(kGUIRoadBackground[0], kGUIRoadBackground[1], kGUIRoadBackground[2], 255);
const KxColor kFrame(200, 40, 40, 255);
const KxColor kFull(0, 255, 0, 255), kLow(255, 255, 0, 255), kCharging(0, 0, 255, 255);
const KxColor kText(255, 255, 255, 255);

// Digits and the colon as solid 8 x 12 blocks; the space blank.
KxGfdBuilder clockFont() {
  KxGfdBuilder b;
  b.name = "gui\\font\\frame";
  b.fontSize = 16;
  b.maxAscent = 12.0f;
  b.maxDescent = 4.0f;
  KxGfdGlyph g;
  g.width = 8;
  g.height = 12;
  g.advanceX = 10;
  g.advanceY = 16;
  for (u32 c = '0'; c <= ':'; ++c) {
    g.code = c;
    b.glyphs.push_back(g);
  }
  KxGfdGlyph space = g;
  space.code = ' ';
  space.blank = true;
  b.glyphs.insert(b.glyphs.begin(), space);
  b.pages = {KxGfdPage::blank(16, 16)};
  for (u32 y = 0; y < 12; ++y)
    for (u32 x = 0; x < 8; ++x) b.pages[0].plot(x, y, 255);
  return b;
}

using AppGUIRoadFixture = GUIRoadFixtureOf<sAppUnit, sAppCamera>;

class CommonGUIFrameRoadTest : public AppGUIRoadFixture {
 protected:
  CommonGUIFrameRoadTest() : AppGUIRoadFixture(kWidth, kHeight) {}
  void SetUp() override {
    testStory() = {};
    testStory().mScenarioNo = 1;
    uScreenFrameGUI::setStoryReader([] { return &testStory(); });
    delegate.setDeviceOrientation(3);  // landscape: the main system's kind 2
    AppGUIRoadFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    writeData();
    startInput(3);
    cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
    // Kind 0's request table, so the decide SE really plays.
    kxtest::GameSoundFiles sounds;
    sounds.seKinds = {0};
    ASSERT_TRUE(sounds.write([&](const std::string& path, const std::string& bytes) { return root.write(path, bytes); }));
    sound = kxtest::newSoundWithoutThreads();
    sound->init();
    device = sDevice::create();
    device->setBatteryLevel(90);
    device->setBatteryCharging(false);
    device->setDateTime({2026, 12, 24, 9, 5, 0});
  }
  void TearDown() override {
    delete units;  // before the sound they play through
    units = nullptr;
    delete sound;
    sDevice::destroy();
    AppGUIRoadFixture::TearDown();
    uScreenFrameGUI::setStoryReader(nullptr);
  }
  void writeData() {
    auto write = [&](const std::string& path, const std::string& bytes) {
      ASSERT_TRUE(root.write(nativePath(path), bytes)) << path;
    };
    const KxGfdBuilder font = clockFont();
    write("gui\\font\\frame.gfd", font.build());
    for (const auto& [path, bytes] : font.buildPages()) write(path + ".tex", bytes);
    FrameLook look;
    look.messageClass = "cGUIObjMessage";
    look.width = 200;
    look.height = 120;
    look.frameColour = kFrame;
    std::vector<KxColor> gauge(14, kLow);
    gauge[0] = gauge[6] = kFull;
    gauge[12] = gauge[13] = kCharging;
    look.gauge = gauge;
    look.font = 0;
    for (s32 kind : {0, 1, 2}) write(std::string(uScreenFrameGUI::getDesignPath(0, kind)) + ".gui", frameLayout(kind, look).build());
    write("msg\\title_jpn.gmd", messages("title", "", 40));
    write("msg\\iOS_UI_jpn.gmd", messages("iOS_UI", "", 40));
    write("UI\\0_system\\03_panel\\ios_sys_panel00.gui", backButtonLayout(4, KxColor(255, 0, 255, 255)).build());
    write("msg\\UI_jpn.gmd", messages("UI", "", 4));
  }
  void runFrames(int frames) {
    runGUIFrames(
        render, main, gui, units, frames,
        [&] {
          updateInput();
          camera->update();  // the layout, which the frame follows
        },
        frameStep());
  }
  ::testing::AssertionResult nearGUI(s32 x, s32 y, KxColor want) const { return near(kWidth - 1 - y, x, want); }
  ::testing::AssertionResult near(s32 x, s32 y, KxColor want, int tolerance = 6) const {
    return pixelIs(x, y, want, tolerance);
  }
  sDevice* device = nullptr;
  sAppSound* sound = nullptr;
};

// Where the kind-0 part of the 640 x 1136 screen stands, in the GUI's own
// landscape space: its 200 x 120 frame at x 70 (H - GH) with the battery
// instance at (4, 60) inside it: the clock's five 10-pixel cells from there,
// the gauge 24 below. Held sideways, GUI point (x, y) is screen pixel
// (639 - y, x).
constexpr s32 kFrameX = 70, kBatteryX = kFrameX + 4, kBatteryY = 60;
constexpr s32 kClockY = kBatteryY + 6, kGaugeY = kBatteryY + 30;
s32 clockCell(s32 n) { return kBatteryX + 10 * n + 4; }

TEST_F(CommonGUIFrameRoadTest, TheFrameDrawsItsStatusAndFollowsTheLayout) {
  units->createCommonGUI();
  runFrames(1);
  uScreenFrameGUI* frame = units->getScreenFrameGUI().get();
  ASSERT_NE(frame, nullptr);
  frame->setFrameType(true);
  for (int i = 0; i < 600 && !frame->isSettled(); ++i) runFrames(1);
  ASSERT_TRUE(frame->isSettled());
  runFrames(2);
  ASSERT_EQ(camera->mLayoutClass, 0);
  ASSERT_EQ(frame->getCurrentType(), frame->mpType[0].get());
  readBack();
  {
    SCOPED_TRACE("90 %, 9:05");
    EXPECT_TRUE(nearGUI(kFrameX + 190, 110, kFrame));
    EXPECT_TRUE(nearGUI(kFrameX - 4, 60, kBackground));
    EXPECT_TRUE(nearGUI(kFrameX + 204, 60, kBackground));
    EXPECT_TRUE(nearGUI(kBatteryX + 12, kGaugeY, kFull));
    EXPECT_TRUE(nearGUI(clockCell(0), kClockY, kFrame));  // the leading space
    for (s32 n = 1; n < 5; ++n) EXPECT_TRUE(nearGUI(clockCell(n), kClockY, kText)) << n;
    EXPECT_TRUE(nearGUI(clockCell(5), kClockY, kFrame));
  }

  device->setBatteryLevel(20);
  device->setDateTime({2026, 12, 24, 12, 30, 0});
  runFrames(2);
  readBack();
  {
    SCOPED_TRACE("20 %, 12:30");
    EXPECT_TRUE(nearGUI(kBatteryX + 12, kGaugeY, kLow));
    for (s32 n = 0; n < 5; ++n) EXPECT_TRUE(nearGUI(clockCell(n), kClockY, kText)) << n;
  }
  device->setBatteryCharging(true);
  device->setDateTime({2026, 12, 24, 25, 0, 0});
  runFrames(2);
  readBack();
  {
    SCOPED_TRACE("charging, no valid time");
    EXPECT_TRUE(nearGUI(kBatteryX + 12, kGaugeY, kCharging));
    EXPECT_TRUE(nearGUI(clockCell(0), kClockY, kFrame));
    for (s32 n = 1; n < 5; ++n) EXPECT_TRUE(nearGUI(clockCell(n), kClockY, kText)) << n;
  }

  // Upright: the next game frame shows the kind-2 part at its portrait
  // place, which the one after it puts on the screen.
  delegate.setDeviceOrientation(1);
  runFrames(1);
  EXPECT_EQ(camera->mLayoutClass, 2);
  EXPECT_EQ(frame->getCurrentType(), frame->mpType[2].get());
  EXPECT_FALSE(frame->mpType[0].get()->mpInstFrame->isVisible());
  EXPECT_TRUE(frame->mpType[2].get()->mpInstFrame->isVisible());
  runFrames(1);
  readBack();
  {
    SCOPED_TRACE("portrait");
    EXPECT_TRUE(nearGUI(kFrameX + 190, 110, kBackground));
    EXPECT_TRUE(nearGUI(clockCell(1), kClockY, kBackground));
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(CommonGUIFrameRoadTest, TheBackButtonDecidesFromATouch) {
  delegate.setDeviceOrientation(1);  // upright: the GUIs' view is the top 640 x 384
  units->createCommonGUI();
  runFrames(2);
  uBackBtnGUI* back = units->getBackBtnGUI().get();
  ASSERT_NE(back, nullptr);
  back->open(false);
  for (int i = 0; i < 600 && back->mRno != uBackBtnGUI::STEP_WAIT; ++i) runFrames(1);
  ASSERT_EQ(back->mRno, u32(uBackBtnGUI::STEP_WAIT));
  runFrames(1);
  readBack();
  EXPECT_TRUE(near(40, 40, KxColor(255, 0, 255, 255)));

  const iOSTouch down{5, 40.0, 40.0, 0}, up{5, 40.0, 40.0, 3};
  view->touchesBegan(&down, 1);
  for (int i = 0; i < 600 && back->mRno != uBackBtnGUI::STEP_PRESSED; ++i) runFrames(1);
  ASSERT_EQ(back->mRno, u32(uBackBtnGUI::STEP_PRESSED));
  view->touchesEnded(&up, 1);
  for (int i = 0; i < 600 && back->mRno == uBackBtnGUI::STEP_PRESSED; ++i) runFrames(1);
  EXPECT_EQ(back->mRno, u32(uBackBtnGUI::STEP_DECIDE));
  // Its SE through the sound layer, once.
  int plays = 0;
  for (const auto& c : kxtest::soundCalls(sound).calls())
    if (std::string(c.op) == "playSe" && c.args[0] == 0 && c.args[1] == 2) ++plays;
  EXPECT_EQ(plays, 1);
  {
    // One cycle of the sound, which has no threads here.
    f32 left[256], right[256];
    if (cAudioSink* sink = sound->getNativeSystem()->getSink(); sink && sink->getKind() == cAudioSink::KIND_MANUAL)
      static_cast<cManualAudioSink*>(sink)->render(256, left, right);
    sound->updateCycle();
  }
  EXPECT_TRUE(sound->isSePlaying(0, 2));
  for (int i = 0; i < 600 && !(back->mBtnFlags & uBackBtnGUI::BTN_DECIDED); ++i) runFrames(1);
  EXPECT_TRUE(back->mBtnFlags & uBackBtnGUI::BTN_DECIDED);
  EXPECT_EQ(back->mRno, u32(uBackBtnGUI::STEP_IDLE));
}

}  // namespace
