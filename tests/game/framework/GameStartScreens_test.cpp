// The game's own start on the sample bundle and a fresh user root, captured
// on the whole frame road: the start-up check asks nothing, the logo screen
// shows the bundle's logo between its fades, and the title follows.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/NativeTime.h"
#include "engine/framework/iOSAppProcedure.h"
#include "engine/framework/sCapture.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uAppUnit.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/aScrnLogo.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uSysMsgGUI.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSApplication.h"
#include "tests/support/KxCapturedGame.h"
#include "tests/support/KxChildProcess.h"

namespace {

constexpr u32 kFrames = 240;
enum : u8 { SCREEN_OTHER = 0, SCREEN_CHECK = 1, SCREEN_LOGO = 2, SCREEN_TITLE = 3 };

// What the game thread saw, frame by frame: the screen, and whether a dialog
// was ever opened and the options were the defaults once the title came.
std::array<std::atomic<u8>, kFrames> gScreen;
std::atomic<u32> gFrame{0};
// The logo holds with the master fader clear.
std::array<std::atomic<bool>, kFrames> gShown;
std::atomic<bool> gDialog{false}, gTitleDefaults{false};

// A static unit that reads the game where the game runs.
class uStartWatch : public uAppUnit {
  KX_DECLARE_DTI(uStartWatch)
 public:
  void move() override {
    const u32 frame = gFrame.load();
    if (frame >= kFrames) return;
    u8 screen = SCREEN_OTHER;
    if (sAppArea::isCurrentArea(&aScrnCheck::DTI)) screen = SCREEN_CHECK;
    if (sAppArea::isCurrentArea(&aScrnLogo::DTI)) screen = SCREEN_LOGO;
    if (sAppArea::isCurrentArea(&aScrnTitleIOS::DTI)) screen = SCREEN_TITLE;
    gScreen[frame].store(screen);
    if (const auto* logo = kxCast<aScrnLogo>(sAppArea::get()->getCurrentArea()))
      if (const uMasterFader* m = sAppFade::get()->mpMasterFader[APP_DISP_M].get())
        gShown[frame].store(logo->mRno == aScrnLogo::STATE_HOLD && m->mValue.x <= 0.0f && !m->isRunning());
    sAppUnit* units = sAppUnit::get();
    if (units && units->isExistSysMsgGUI())
      if (const uSysMsgGUI* w = units->getSysMsgGUI().get(); w && w->getState() != uSysMsgGUI::STATE_IDLE)
        gDialog.store(true);
    if (screen == SCREEN_TITLE && (frame == 0 || gScreen[frame - 1].load() != SCREEN_TITLE)) {
      sAppSaveData* save = sAppSaveData::get();
      std::vector<u8> now(save->getSystemBlock(), save->getSystemBlock() + nSaveData::SYSTEM_BLOCK_SIZE);
      save->setDefaultOptions();
      gTitleDefaults.store(std::memcmp(now.data(), save->getSystemBlock(), now.size()) == 0);
      std::memcpy(save->getSystemBlock(), now.data(), now.size());
    }
    gFrame.store(frame + 1);
  }
};
KX_DEFINE_DTI(uStartWatch, uAppUnit, 0);

using Bmp = kxtest::CapturedBmp;

void startScreensOnTheBundle() {
  // A stepped clock, one 30th of a second a display tick: the game's frames
  // measure the time of the frame rate in force as on the device.
  constexpr u64 kTicksPerSecond = kxtest::BundleLaunch::kTicksPerSecond;
  kxtest::BundleLaunch game;
  iOSAppDelegate* d = game.launch(KX_BUNDLE_FOLDER);
  ASSERT_NE(d, nullptr);
  const char* folder = game.folder;
  sAppUnit::get()->addUnit(new uStartWatch, sAppUnit::LINE_SYSTEM, sAppUnit::MASK_STATIC);
  // A slow game thread (sanitizers, a loaded machine) needs more ticks.
  for (u32 i = 0; i < 20000 && gFrame.load() < kFrames; ++i) {
    nativeStepClock(kTicksPerSecond / 30);
    d->updateFrame();
  }
  d->applicationWillTerminate();
  delete d;

  u32 logo = kFrames, title = kFrames;
  for (u32 f = 0; f < kFrames; ++f) {
    if (logo == kFrames && gScreen[f].load() == SCREEN_LOGO) logo = f;
    if (title == kFrames && gScreen[f].load() == SCREEN_TITLE) title = f;
  }
  EXPECT_EQ(gScreen[0].load(), SCREEN_CHECK) << "the game's first screen";
  EXPECT_FALSE(gDialog.load()) << "no dialog at the first start";
  ASSERT_LT(logo, 20u) << "the check goes on to the logo";
  ASSERT_LT(title, kFrames);
  EXPECT_LE(title - logo, 30u + 90u + 30u + 6u) << "the title within the logo's fades and hold";
  EXPECT_TRUE(gTitleDefaults.load()) << "the default options in memory";

  // The images are the frames from the first update on: one in the middle
  // of the hold with the screen clear (a slow machine takes fewer frames for
  // it), one once the closing fade has covered the screen.
  u32 first = kFrames, last = 0;
  for (u32 f = 0; f < kFrames; ++f)
    if (gShown[f].load()) first = std::min(first, f), last = std::max(last, f);
  ASSERT_LT(first, last) << "the logo was never shown clear";
  const u32 shown = (first + last) / 2;
  auto image = [&](u32 n) { return kxtest::captureImagePath(folder, n); };
  Bmp hold, after;
  EXPECT_TRUE(hold.read(image(shown))) << image(shown);
  EXPECT_TRUE(after.read(image(title + 2))) << image(title + 2);
  if (!::testing::Test::HasFailure()) {
    // The layout is drawn in view pixels, not fitted to a virtual screen:
    // the board from (120, 80), its bar from (200, 200) to (760, 280), on black.
    auto is = [](const std::array<u8, 3>& c, std::array<u8, 3> want) {
      return std::abs(c[0] - want[0]) <= 3 && std::abs(c[1] - want[1]) <= 3 && std::abs(c[2] - want[2]) <= 3;
    };
    const std::array<u8, 3> board{30, 160, 90}, bar{230, 130, 20}, black{0, 0, 0};
    struct Point {
      s32 x, y;
      std::array<u8, 3> colour;
    };
    const Point points[] = {{130, 90, board},  {470, 310, board}, {300, 150, board}, {210, 210, bar},
                            {470, 270, bar},   {60, 40, black},   {110, 300, black}, {300, 70, black}};
    for (const Point& p : points) {
      const auto c = hold.at(p.x, p.y);
      EXPECT_TRUE(is(c, p.colour)) << p.x << "," << p.y << ": " << int(c[0]) << " " << int(c[1]) << " " << int(c[2]);
    }
    u32 lit = 0;
    for (s32 y = 0; y < after.h; ++y)
      for (s32 x = 0; x < after.w; ++x) lit += !is(after.at(x, y), black);
    EXPECT_EQ(lit, 0u) << "black after the closing fade";
  }
  for (u32 n = 0; n < kFrames + 16; ++n) std::remove(image(n).c_str());
  rmdir(folder);
}

TEST(GameStartScreens, TheCheckAsksNothingTheLogoShowsBetweenItsFadesAndTheTitleFollows) {
  KX_EXPECT_IN_CHILD(startScreensOnTheBundle());
}

}  // namespace
