// The game itself on the sample bundle and a fresh user root, captured on the
// whole frame road, played by touches through the headless view: past the
// start-up check and the logo the title shows its logo at the tap prompt, and
// a tap brings the top menu with the new-game button alone.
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
#include "engine/framework/sAppTouch.h"
#include "engine/framework/sCapture.h"
#include "engine/framework/sMobileSkeletonMain.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppUnit.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/uIOSTitleGUI.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSApplication.h"
#include "platform/ios/iOSView.h"
#include "tests/support/KxCapturedGame.h"
#include "tests/support/KxChildProcess.h"

namespace {

constexpr u32 kFrames = 480;
constexpr u32 NOT_TITLE = ~0u;
// Per frame: the title's state (s * 100 + sub) or NOT_TITLE, and the menu's mode.
std::array<std::atomic<u32>, kFrames> gTitle;
std::array<std::atomic<s32>, kFrames> gMode;
std::atomic<u32> gFrame{0};
std::atomic<u32> gTouchOn{0}, gTaps{0};

class uTitleWatch : public uAppUnit {
  KX_DECLARE_DTI(uTitleWatch)
 public:
  void move() override {
    const u32 frame = gFrame.load();
    if (frame >= kFrames) return;
    u32 state = NOT_TITLE;
    s32 mode = -1;
    if (const auto* t = kxCast<aScrnTitleIOS>(sAppArea::get()->getCurrentArea())) {
      state = u32(t->getState()) * 100 + t->getSubState();
      if (const uIOSTitleGUI* menu = sAppUnit::get()->getIOSTitleGUI().get()) mode = menu->getNowMode();
    }
    gTitle[frame].store(state);
    if (const cTouchBuffer* t = sAppTouch::getCurrentBuffer()) {
      gTouchOn += t->mOn != 0;
      gTaps += t->mTap != 0;
    }
    gMode[frame].store(mode);
    gFrame.store(frame + 1);
  }
};
KX_DEFINE_DTI(uTitleWatch, uAppUnit, 0);

using Bmp = kxtest::CapturedBmp;

bool near(const std::array<u8, 3>& c, std::array<u8, 3> want, int tolerance) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(c[i] - want[i]) > tolerance) return false;
  return true;
}

void titleOnTheBundle() {
  constexpr u64 kTicksPerSecond = kxtest::BundleLaunch::kTicksPerSecond;
  kxtest::BundleLaunch game;
  iOSAppDelegate* d = game.launch(KX_BUNDLE_FOLDER);
  ASSERT_NE(d, nullptr);
  const char* folder = game.folder;
  // Active, as the system makes a launched application: the game takes touches.
  d->applicationDidBecomeActive();
  sAppUnit::get()->addUnit(new uTitleWatch, sAppUnit::LINE_SYSTEM, sAppUnit::MASK_STATIC);
  iOSView* view = d->getView();
  ASSERT_NE(view, nullptr);

  // A tap on the prompt once it waits, held for a few ticks.
  enum { WAIT_PROMPT, WAIT_MENU } step = WAIT_PROMPT;
  u32 releaseAt = 0;
  f32 tx = 0, ty = 0;
  for (u32 i = 0; i < 20000 && gFrame.load() < kFrames; ++i) {
    nativeStepClock(kTicksPerSecond / 30);
    d->updateFrame();
    const u32 f = gFrame.load();
    const u32 now = f ? gTitle[f - 1].load() : NOT_TITLE;
    if (releaseAt && f >= releaseAt) {
      const iOSTouch t{0x5CE, tx, ty, 3};
      view->touchesEnded(&t, 1);
      releaseAt = 0;
    } else if (!releaseAt && step == WAIT_PROMPT && now == 3) {
      tx = 240;
      ty = 160;
      const iOSTouch t{0x5CE, tx, ty, 0};
      view->touchesBegan(&t, 1);
      releaseAt = f + 3;
      step = WAIT_MENU;
    }
  }
  d->applicationWillTerminate();
  delete d;

  u32 prompt = kFrames, menu = kFrames;
  for (u32 f = 0; f < kFrames; ++f) {
    if (prompt == kFrames && gTitle[f].load() == 3) prompt = f;
    if (menu == kFrames && gTitle[f].load() == 7) menu = f;
  }
  ASSERT_LT(prompt, kFrames) << "the tap prompt";
  ASSERT_LT(menu, kFrames) << "the menu after the tap; frames touched " << gTouchOn.load() << " taps " << gTaps.load();
  EXPECT_EQ(gMode[menu].load(), 0) << "a first start offers the new game alone";

  auto image = [&](u32 n) {
    char name[96];
    std::snprintf(name, sizeof name, "%s/capture0000-%05u.bmp", folder, n);
    return std::string(name);
  };
  // The view is 480 x 320 pixels and the title's layouts are drawn in them
  // unfitted: the logo's face (from (180, 140)) shows at the prompt; the
  // prompt and the menu's buttons lie below the view's bottom edge.
  Bmp b;
  ASSERT_TRUE(b.read(image(prompt + 1))) << image(prompt + 1);
  for (const auto& p : {std::array<s32, 2>{200, 150}, {470, 250}, {300, 200}}) {
    const auto c = b.at(p[0], p[1]);
    EXPECT_TRUE(near(c, {230, 200, 80}, 6)) << p[0] << "," << p[1] << ": " << int(c[0]) << " " << int(c[1]) << " "
                                            << int(c[2]);
  }
  EXPECT_TRUE(near(b.at(100, 100), {0, 0, 0}, 3)) << "black beside the logo";
  for (u32 n = 0; n < kFrames + 16; ++n) std::remove(image(n).c_str());
  rmdir(folder);
}

TEST(TitleScreenCapture, TheTitleShowsItsLogoAndATapBringsTheNewGameMenu) {
  KX_EXPECT_IN_CHILD(titleOnTheBundle());
}

}  // namespace
