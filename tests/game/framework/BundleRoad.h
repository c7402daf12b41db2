#pragma once
// The game's main system on the bundle as shipped, without a scenario or a
// window; skipped without an EGL context or without the bundle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/core/sResource.h"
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

// On the game thread: the bundle's room registered with the collision
// system, which holds the mesh; its handle, -1 (a failure) without it.
inline s32 registerRoom() {
  auto* room = static_cast<rCollision*>(
      sResource::get()->requestResource(&rCollision::DTI, "collision\\sample\\room", sResource::REQUEST_NOW));
  if (!room) {
    ADD_FAILURE() << "the bundle's room did not load";
    return -1;
  }
  const s32 handle = sCollision::get()->registSbc(room, 0xFFFFFFFF, 1, true);
  room->release();
  return handle;
}

}  // namespace kxtest
