// The options screen's music slider on the whole frame road: the real main
// system headless and held sideways, the bundle's options layout and shader
// package, touches through the headless view, the frames read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/framework/sDevice.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/uIOSOptionGUI.h"
#include "platform/ios/iOSAppDelegate.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

const std::vector<std::string> kBundleFiles = {
    "UI/4_menu/46_option/option.gui", "msg/Option_eng.gmd",     "UI/4_menu/40_title/check.gui",
    "msg/ios_system_eng.gmd",         "msg/iOS_UI_eng.gmd",     "gui/font/kw2font.gfd",
    "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex", "system/texture/NullWhite.tex",
};

// The music slider of the bundle's layout: its track from x 90 to 390 at
// y 130, the knob at the level the test gives, 0.7. Held sideways the view's 480 x 320
// points give a 480 x 288 picture, a pixel a layout unit.
constexpr f32 kTrackLeft = 90, kTrackRight = 390, kBgmY = 130;
constexpr f32 kLong = 320;
constexpr int kHeld[3] = {255, 233, 86}, kFace[3] = {255, 255, 255}, kTrack[3] = {120, 120, 140};

class OptionScreenFrameRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles(kBundleFiles));
    ASSERT_TRUE(h.addBundleShaders());
    iOSAppDelegate::setFrameworkAppDelegate(&delegate);
    delegate.setDeviceOrientation(3);  // as the game is played
    ScenarioHarness::Options options;
    options.scenario = false;
    ASSERT_TRUE(h.start(options));
    main = h.getMain();
    h.onGame([&] {
      sAppSound* sound = main->getSound();
      sound->mOptionBgmVolume = sound->mRememberedBgmVolume = 0.7f;
      main->getUnit()->createIOSOptionGUI();
    });
    h.frames(2);
    h.onGame([&] { screen()->open(false); });
    const u32 limit = 60;
    ASSERT_LT(h.runUntil(
                  [&] {
                    const uIOSOptionGUI* s = screen();
                    return s->getFlow() && s->getFlow() == s->getSequence(uIOSOptionGUI::SEQ_FIRST_PAGE);
                  },
                  limit),
              limit);
  }
  void TearDown() override {
    if (main) h.onGame([] {
        if (sDevice* d = sDevice::get()) d->clearIPhone();
      });
    iOSAppDelegate::setFrameworkAppDelegate(nullptr);
  }
  uIOSOptionGUI* screen() const { return main->getUnit()->getIOSOptionGUI().get(); }

  // Held sideways a point of the picture (x, y) is the view's (320 - y, x),
  // and the upright buffer's pixel (319 - y, x).
  void touchBegan(f32 x, f32 y) { h.touchBegan(kLong - y, x); }
  void touchMoved(f32 x, f32 y) { h.touchMoved(kLong - y, x); }
  void touchEnded(f32 x, f32 y) { h.touchEnded(kLong - y, x); }
  // The picture at (x, y) a few frames on (the screen shows the frames
  // recorded before it).
  ::testing::AssertionResult shows(f32 x, f32 y, const int want[3]) {
    h.frames(3);
    s32 w = 0, hgt = 0;
    const std::vector<u8> px = h.readScreen(&w, &hgt);
    if (px.empty()) return ::testing::AssertionFailure() << "no screen";
    const s32 bx = s32(kLong) - 1 - s32(y), by = s32(x);
    return kxtest::pixelNear(kxtest::pixelFromTop(px, w, hgt, bx, by), x, y, want, 6);
  }

  iOSAppDelegate delegate;
  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
};

TEST_F(OptionScreenFrameRoad, TheDraggedMusicKnobShowsTheHeldColourWhereItStands) {
  const f32 rest = kTrackLeft + (kTrackRight - kTrackLeft) * 0.7f;
  EXPECT_TRUE(shows(rest, kBgmY, kFace));
  touchBegan(rest, kBgmY);
  h.frames(2);
  // A quarter of the track rounds to 3 frames of 10, the knob at 0.3; past
  // the left end it stands at the track's end.
  struct Step {
    f32 to, knob;
  };
  const Step steps[] = {{kTrackLeft + (kTrackRight - kTrackLeft) * 0.25f, kTrackLeft + (kTrackRight - kTrackLeft) * 0.3f},
                        {kTrackLeft - 100, kTrackLeft}};
  for (const Step& s : steps) {
    touchMoved(s.to, kBgmY);
    EXPECT_TRUE(shows(s.knob, kBgmY, kHeld)) << s.to;
    EXPECT_TRUE(shows(rest, kBgmY, kTrack)) << "the knob left its place";
  }
  touchEnded(kTrackLeft - 100, kBgmY);
  EXPECT_TRUE(shows(kTrackLeft, kBgmY, kFace)) << "let go";
}

}  // namespace
