#pragma once
// The game's sound layer and the flag system it reads, on the stepped clock
// with the manual pump and the sound threads not started.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/NativeTime.h"
#include "engine/sound/cAudioSink.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "tests/support/KxSoundWithoutThreads.h"

class AppSoundFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    nativeSetManualClock(true, 1000);
    cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
    flags = std::make_unique<sAppFlag>();
    sound.reset(kxtest::newSoundWithoutThreads());
  }
  void TearDown() override {
    sound.reset();
    flags.reset();
    nativeSetManualClock(false);
  }
  // The operations of the layer's call log, oldest first.
  std::vector<std::string> ops() const {
    std::vector<std::string> out;
    for (const auto& c : sound->getLog()) out.push_back(c.op);
    return out;
  }

  std::unique_ptr<sAppFlag> flags;
  std::unique_ptr<sAppSound> sound;
};
