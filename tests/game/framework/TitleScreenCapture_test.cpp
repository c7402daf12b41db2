// The game itself on the sample bundle and a fresh user root, captured on the
// whole frame road, played by touches through the headless view: past the
// start-up check and the logo the title shows its logo and the blinking tap
// prompt (half a second shown, half hidden), a tap brings the top menu with
// the new-game button alone under the uncovered logo and the captioned side
// buttons, and a tap on it fades out to the scenario's pre-jump with a
// new-game start.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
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
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uAppUnit.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uIOSTitleGUI.h"
#include "game/script/aScenarioPreJump.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSApplication.h"
#include "platform/ios/iOSView.h"
#include "tests/support/KxCapturedGame.h"
#include "tests/support/KxChildProcess.h"

namespace {

constexpr u32 kFrames = 900;
constexpr u32 NOT_TITLE = ~0u, PRE_JUMP = ~1u;
// Per frame: the title's state (s * 100 + sub), PRE_JUMP or NOT_TITLE, and the menu's mode.
std::array<std::atomic<u32>, kFrames> gTitle;
std::array<std::atomic<s32>, kFrames> gMode;
std::atomic<u32> gFrame{0};
std::atomic<u32> gStart{0};  // the save data's start request at the pre-jump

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
    } else if (sAppArea::isCurrentArea(&aScenarioPreJump::DTI)) {
      state = PRE_JUMP;
      if (const sAppSaveData* save = sAppSaveData::get()) gStart.store(save->mStartRequest);
    }
    gTitle[frame].store(state);
    gMode[frame].store(mode);

    gFrame.store(frame + 1);
  }
};
KX_DEFINE_DTI(uTitleWatch, uAppUnit, 0);

using Bmp = kxtest::CapturedBmp;
using Rgb = std::array<u8, 3>;

bool near(const Rgb& c, Rgb want, int tolerance) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(c[i] - want[i]) > tolerance) return false;
  return true;
}

std::string text(const Rgb& c) {
  return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
}

// Where the title's layouts draw on the 1066 x 640 picture, and in what colour.
constexpr s32 kLogo[2] = {480, 200};
constexpr s32 kPrompt[2] = {480, 472};  // the plate, under its text
constexpr s32 kNewGame[2] = {480, 360};   // the first start's only button
// The faces beside their centred captions: new game's, and where a later
// start's first button, continue, would stand.
constexpr s32 kNewGameFace[2] = {336, 360};
constexpr s32 kContinue[2] = {336, 280};
constexpr s32 kSideButtons[3] = {40, 160, 280};  // options, manual, cloud: their left edges
constexpr Rgb kLogoColour{230, 200, 80}, kPromptColour{60, 70, 120};
// The button's face: normal, selected and focused.
constexpr Rgb kButtonColours[3] = {{50, 60, 130}, {90, 110, 200}, {120, 140, 230}};
// Images kept for the checks: a blink's length from the prompt, and a few
// from the menu's settling; the others are removed as the run goes.
constexpr u32 kBlink = 30, kMenuSettle = 10;

void titleOnTheBundle() {
  constexpr u64 kTicksPerSecond = kxtest::BundleLaunch::kTicksPerSecond;
  kxtest::BundleLaunch game;
  iOSAppDelegate* d = game.launch(KX_BUNDLE_FOLDER);
  ASSERT_NE(d, nullptr);
  // Active, as the system makes a launched application: the game takes touches.
  d->applicationDidBecomeActive();
  sAppUnit::get()->addUnit(new uTitleWatch, sAppUnit::LINE_SYSTEM, sAppUnit::MASK_STATIC);
  iOSView* view = d->getView();
  ASSERT_NE(view, nullptr);
  auto image = [&](u32 n) { return game.image(n); };

  // A tap on the prompt once it waits, then one on the new-game button once
  // the menu has settled, each held for a few ticks.
  enum { WAIT_PROMPT, WAIT_MENU, WAIT_PRE_JUMP } step = WAIT_PROMPT;
  u32 prompt = kFrames, menu = kFrames, removed = 0;
  kxtest::HeldTouch finger{view};
  auto kept = [&](u32 n) { return (n > prompt && n <= prompt + kBlink) || n == menu + kMenuSettle; };
  for (u32 i = 0; i < 30000 && gFrame.load() < kFrames; ++i) {
    nativeStepClock(kTicksPerSecond / 30);
    d->updateFrame();
    const u32 f = gFrame.load();
    const u32 now = f ? gTitle[f - 1].load() : NOT_TITLE;
    if (now == 3 && prompt == kFrames) prompt = f - 1;
    if (now == 7 && menu == kFrames) menu = f - 1;
    if (finger.update(f)) {
    } else if (step == WAIT_PROMPT && prompt + kBlink < f) {
      finger.press(f32(kLogo[0]), f32(kLogo[1]), f);
      step = WAIT_MENU;
    } else if (step == WAIT_MENU && menu + kMenuSettle + 2 < f) {
      finger.press(f32(kNewGame[0]), f32(kNewGame[1]), f);
      step = WAIT_PRE_JUMP;
    }
    if (now == PRE_JUMP) break;
    // Two megabytes an image: the ones no check reads go as the run passes them.
    for (; f > 4 && removed < f - 4; ++removed)
      if (!kept(removed)) std::remove(image(removed).c_str());
  }
  d->applicationWillTerminate();
  delete d;

  const u32 frames = std::min(gFrame.load(), kFrames);
  ASSERT_LT(prompt, kFrames) << "the tap prompt";
  ASSERT_LT(menu, kFrames) << "the menu after the tap; the prompt at " << prompt;
  EXPECT_EQ(gMode[menu].load(), 0) << "a first start offers the new game alone";
  u32 preJump = kFrames;
  for (u32 f = menu; f < frames && preJump == kFrames; ++f)
    if (gTitle[f].load() == PRE_JUMP) preJump = f;
  EXPECT_LT(preJump, kFrames) << "the new game leaves for the pre-jump; the menu at " << menu << ", at the end "
                              << gTitle[frames - 1].load();
  EXPECT_EQ(gStart.load(), u32(sAppSaveData::START_NEW_GAME));

  // At the prompt: the logo, and the prompt in its blink's shown half.
  u32 shown = 0;
  for (u32 n = prompt + 1; n <= prompt + kBlink; ++n) {
    Bmp b;
    if (!b.read(image(n))) continue;
    ASSERT_EQ(b.w, 1066);
    ASSERT_EQ(b.h, 640);
    EXPECT_TRUE(near(b.at(kLogo[0], kLogo[1]), kLogoColour, 6)) << n << ": " << text(b.at(kLogo[0], kLogo[1]));
    shown += near(b.at(kPrompt[0], kPrompt[1]), kPromptColour, 6);
    // The game's name dark on the logo's plate, the prompt's text light
    // whether its plate shows or not.
    u32 name = 0, ask = 0;
    for (s32 y = 145; y < 255; ++y)
      for (s32 x = 185; x < 775; ++x) name += b.at(x, y)[0] < 120;
    for (s32 y = 446; y < 475; ++y)
      for (s32 x = 331; x < 630; ++x) ask += b.at(x, y)[0] > 200 && b.at(x, y)[2] > 200;
    EXPECT_GT(name, 40u) << n << " the logo's name";
    EXPECT_GT(ask, 40u) << n << " the prompt's text";
  }
  EXPECT_GT(shown, 0u) << "the prompt shows";
  EXPECT_LT(shown, kBlink) << "and blinks";

  // The settled menu: the new-game button where the first start puts it, no
  // button where the continue would be.
  Bmp b;
  ASSERT_TRUE(b.read(image(menu + kMenuSettle))) << image(menu + kMenuSettle);
  auto isButton = [](const Rgb& c) {
    for (const Rgb& want : kButtonColours)
      if (near(c, want, 6)) return true;
    return false;
  };
  EXPECT_TRUE(isButton(b.at(kNewGameFace[0], kNewGameFace[1]))) << text(b.at(kNewGameFace[0], kNewGameFace[1]));
  EXPECT_FALSE(isButton(b.at(kContinue[0], kContinue[1]))) << text(b.at(kContinue[0], kContinue[1]));
  // Nothing of the episode carousel or the chapter list covers the logo,
  // and each side button carries its caption.
  u32 logo = 0;
  for (s32 y = 140; y < 260; ++y)
    for (s32 x = 180; x < 780; ++x) logo += near(b.at(x, y), kLogoColour, 6);
  EXPECT_GT(logo, 600u * 120u * 9 / 10) << "the logo uncovered";
  for (const s32 left : kSideButtons) {
    u32 letters = 0;
    for (s32 y = 570; y < 620; ++y)
      for (s32 x = left; x < left + 100; ++x) letters += b.at(x, y)[0] > 180 && b.at(x, y)[2] > 180;
    EXPECT_GT(letters, 20u) << "the side button at " << left;
  }
}

TEST(TitleScreenCapture, TheTitleShowsItsPromptATapBringsTheNewGameMenuAndItStartsANewGame) {
  KX_EXPECT_IN_CHILD(titleOnTheBundle());
}

}  // namespace
