#pragma once
// The game's main system on the bundle as shipped, without a scenario or a
// window; skipped without an EGL context or without the bundle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/ScenarioHarness.h"

namespace kxtest {

class BundleRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    if (access((std::string(KX_BUNDLE_FOLDER) + "/nativeIOS").c_str(), F_OK) != 0) GTEST_SKIP() << "no bundle";
    ScenarioHarness::Options options;
    options.scenario = false;
    options.openWindow = false;
    options.resourceRoot = KX_BUNDLE_FOLDER;
    ASSERT_TRUE(h.start(options));
  }
  // After BundleRoad::SetUp: true when it skipped or failed, so a derived
  // set-up stops there.
  static bool notStarted() { return IsSkipped() || HasFatalFailure(); }

  ScenarioHarness h;
};

}  // namespace kxtest
