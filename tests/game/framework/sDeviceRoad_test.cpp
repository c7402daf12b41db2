// The device system in the real main system, headless: its date follows a
// pinned clock only when its countdown runs out across frames, its store
// page goes to the main thread, and its alert is answered through the
// launched delegate's window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/iOSAppProcedure.h"
#include "engine/framework/sDevice.h"
#include "game/framework/cGameAppProcedure.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/NativeDevice.h"
#include "platform/ios/NativeMainQueue.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSApplication.h"
#include "platform/ios/iOSWindow.h"
#include "tests/support/KxChildProcess.h"
#include "tests/support/KxTestMainSystem.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

class DeviceRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScenarioHarness::Options options;
    options.openWindow = false;
    ASSERT_TRUE(h.start(options));
  }
  void TearDown() override {
    sDevice::setStoreURL(nullptr);
    if (h.getMain())
      h.onGame([] {
        if (sDevice* d = sDevice::get()) d->clearDateTime();
      });
  }
  // The device's "jump URL" action, as a timeline or the debug menu calls it.
  void jump() {
    h.onGame([] {
      KxPropertyList list;
      sDevice::get()->registerProperties(&list);
      list.findProperty("jump URL")->callEvent();
    });
    native::runMainQueue();
  }
  ScenarioHarness h;
};

TEST_F(DeviceRoad, TheDateFollowsThePinnedClockOnceASecondOfFrames) {
  EXPECT_EQ(h.onGameValue([&] { return h.getMain()->getDevice(); }), sDevice::get());
  // The clock moves on every frame; the date shows it only at a refresh.
  std::vector<u32> refreshes;
  s32 shown = -1;
  for (u32 frame = 0; frame < 130; ++frame) {
    h.onGame([frame] { sDevice::get()->pinClock({2031, 5, 6, 7, s32(frame / 60), s32(frame % 60)}); });
    h.frame();
    const s32 now = h.onGameValue([] {
      const sDevice::DateTime at = sDevice::get()->getDate();
      return at.minute * 60 + at.second;
    });
    if (now != shown) refreshes.push_back(frame);
    shown = now;
  }
  // Until the main system has measured its frame rate every frame refreshes;
  // at 30 frames a second a refresh comes once in 30 frames (31 where the
  // countdown lands just above 0), never twice within a second.
  ASSERT_GE(refreshes.size(), 4u);
  const u32 last = refreshes.size() - 1;
  for (u32 i = last - 2; i < last; ++i) {
    const u32 gap = refreshes[i + 1] - refreshes[i];
    EXPECT_GE(gap, 30u) << "refreshes at frames " << refreshes[i] << " and " << refreshes[i + 1];
    EXPECT_LE(gap, 31u) << "refreshes at frames " << refreshes[i] << " and " << refreshes[i + 1];
  }
}

TEST_F(DeviceRoad, TheStorePageOpensOnlyAConfiguredHttpsAddress) {
  struct Case {
    const char* setting;
    const char* opened;
  };
  const Case cases[] = {
      {"https://store.example/kw2", "https://store.example/kw2"},
      {"", ""},
      {"http://store.example/kw2", ""},
      {"file:///etc/passwd", ""},
      {"https://", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    iOSWindow::takeOpenedURL();
    sDevice::setStoreURL(c.setting);
    jump();
    EXPECT_EQ(iOSWindow::takeOpenedURL(), c.opened);
  }
  // Without a setting of the program's the environment's counts: none in a
  // test run (the game's threads run here, so nothing writes the environment).
  sDevice::setStoreURL(nullptr);
  if (std::getenv("KX_STORE_URL")) return;
  jump();
  EXPECT_EQ(iOSWindow::takeOpenedURL(), "");
}

// The launched delegate's window shows the alert on the main thread; the
// headless answer presses "Button1".
void alertThroughTheWindow() {
  KxTestMainSystem::reset();
  cGameAppProcedure procedure(&KxTestMainSystem::DTI, "KW2");
  native::setAppProcedure(&procedure);
  initMemory();
  iOSAppDelegate* d = iOSCreateDelegate("SkeletonAppDelegate");
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->didFinishLaunching());
  static std::string shown;
  iOSWindow::setAlertAnswer([](const iOSAlert& a) {
    shown = std::string(a.caption) + "/" + a.message + ":";
    for (u32 i = 0; i < a.buttonCount; ++i) shown += std::string(a.buttons[i].title) + " ";
    return s32(1);
  });
  NativeDevice* device = NativeDevice::getInstance();
  device->callAlertView();
  EXPECT_FALSE(device->isSelected());
  d->updateFrame();
  EXPECT_EQ(shown, "タイトル/実行しますか？:Cancel Button1 ");
  EXPECT_TRUE(device->isSelected());
  EXPECT_EQ(device->getSelectButtonIndex(), 1);
  iOSWindow::setAlertAnswer(nullptr);
  d->applicationWillTerminate();
  delete d;
}

}  // namespace

TEST(DeviceAlert, TheWindowsAnswerSetsTheIndexAndTheFlag) { KX_EXPECT_IN_CHILD(alertThroughTheWindow()); }
