// The store page jump on the real main system, headless: the alert's
// answers come from the alert layer's queue, the opened address from the
// window layer's record.
#include <gtest/gtest.h>

#include <string>

#include "engine/framework/cUnitRef.h"
#include "engine/framework/sDevice.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/uStoreJump.h"
#include "platform/ios/NativeAppCloudStorage.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/NativeMainQueue.h"
#include "platform/ios/iOSWindow.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

class StoreJumpRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    NativeAppCloudStorage::getInstance()->clearAnswers();
    NativeAppCloudStorage::getInstance()->takeShown();
    iOSWindow::takeOpenedURL();
    sDevice::setStoreURL("https://store.example/maker");
    ScenarioHarness::Options options;
    options.openWindow = false;
    options.scenario = false;
    ASSERT_TRUE(h.start(options));
  }
  void TearDown() override {
    sDevice::setStoreURL(nullptr);
    NativeAppCloudStorage::getInstance()->clearAnswers();
  }
  // A new unit on move line 17, then frames until it is no longer busy;
  // answers the frames that took.
  u32 runJump() {
    h.onGame([&] {
      uStoreJump* unit = new uStoreJump;
      EXPECT_TRUE(h.getMain()->getUnit()->addUnit(unit, sAppUnit::LINE_GUI, 0));
      jump = unit;
    });
    const u32 frames = h.runUntil([&] { return jump && !jump->isBusy(); }, 30);
    native::runMainQueue();
    h.onGame([&] {
      if (jump) jump->kill();
      jump = nullptr;
    });
    return frames;
  }

  ScenarioHarness h;
  cUnitRef<uStoreJump> jump;
};

TEST_F(StoreJumpRoad, YesOpensTheDeveloperPageOnceAndNoOpensNothing) {
  struct Case {
    const char* what;
    s32 answer;
    const char* opened;
  };
  const Case cases[] = {
      {"yes", 1, "https://store.example/maker"},
      {"no", 0, ""},
      // A button the alert does not have counts as its cancel button, as
      // an alert that cannot be shown does.
      {"not shown", 7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NativeAppCloudStorage::getInstance()->pushAnswer(c.answer);
    // The alert is asked in the first frame and its answer seen in the next.
    EXPECT_LE(runJump(), 3u);
    EXPECT_EQ(iOSWindow::takeOpenedURL(), c.opened);
    const std::vector<NativeAppCloudStorage::Shown> shown = NativeAppCloudStorage::getInstance()->takeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].tag, uStoreJump::ALERT_TAG);
    ASSERT_EQ(shown[0].buttons.size(), 2u);
    EXPECT_EQ(shown[0].buttons[0], "No");
    EXPECT_EQ(shown[0].buttons[1], "Yes");
  }
}

}  // namespace
