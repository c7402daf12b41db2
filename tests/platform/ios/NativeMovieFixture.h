// The native movie player on the manual clock, with movies that Mp4Builder
// encodes into a test folder: what the player's own tests and the sound
// back end's movie test share.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/NativeTime.h"
#include "platform/ios/NativeMovie.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/Mp4Builder.h"

namespace kxtest {

class NativeMovieFixture : public ::testing::Test {
 protected:
  static constexpr u32 kWaitMs = 20000;
  static constexpr u64 kTicks = 1000000000u;  // manual clock: nanoseconds

  void SetUp() override {
    nativeSetManualClock(true, kTicks);
    native::movie::init();
    native::movie::setMaxTextureSize(0);
    native::movie::setTapStop(false);
  }
  void TearDown() override {
    native::movie::term();
    native::movie::setMaxTextureSize(0);
    nativeSetManualClock(false);
  }

  std::string writeMovie(const std::string& name, Mp4Builder b = Mp4Builder()) {
    const std::vector<u8> bytes = b.build();
    EXPECT_FALSE(bytes.empty());
    root.write(name, std::string(bytes.begin(), bytes.end()));
    return root.at(name);
  }
  void step(f64 seconds) { nativeStepClock(u64(std::llround(seconds * f64(kTicks)))); }

  // Opens and pumps until the player is ready (3) or back at idle (0).
  s32 openAndSettle(const std::string& path, s32 mode) {
    if (!native::movie::open(path.c_str(), mode)) return -1;
    native::movie::update();  // create
    EXPECT_TRUE(native::movie::waitForReadiness(kWaitMs));
    for (int i = 0; i < 3 && native::movie::getState() == 2; ++i) native::movie::update();
    return native::movie::getState();
  }

  KxTestFileRoot root;
};

}  // namespace kxtest
