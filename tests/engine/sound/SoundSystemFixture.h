#pragma once
// A sound system on the deterministic road: its threads are not started,
// the output is the manual pump and the millisecond clock is stepped by
// hand. A test runs the update cycle, the load cycle and the pump itself.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/NativeTime.h"
#include "engine/sound/NativeSystemApple.h"
#include "engine/sound/cAudioSink.h"
#include "engine/sound/cVoice.h"
#include "engine/sound/sSound.h"

// `Base` lets a fixture with its own set-up (a resource folder) add the road.
template <class Base = ::testing::Test>
class SoundSystemRoad : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    nativeSetManualClock(true, 1000);
    cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
    sSound::setStartThreads(false);
    sound.reset(new sSound(0, 0, kOptions));
    ASSERT_EQ(sSound::get(), sound.get());
  }
  void TearDown() override {
    sound.reset();
    sSound::setStartThreads(true);
    nativeSetManualClock(false);
    Base::TearDown();
  }

  // One pass of the update thread 5 ms later, after the output pulled a block.
  void cycle(u32 ms = 5) {
    nativeStepClock(ms);
    if (cManualAudioSink* pump = manualPump()) {
      f32 left[256], right[256];
      pump->render(256, left, right);
    }
    sound->updateCycle();
  }
  cManualAudioSink* manualPump() const {
    cAudioSink* s = sound->getNativeSystem()->getSink();
    return s && s->getKind() == cAudioSink::KIND_MANUAL ? static_cast<cManualAudioSink*>(s) : nullptr;
  }
  // Gives a voice the identity of a playing request.
  static void play(sSound::cVoice* v, cResource* table, s32 no, u64 owner, s32 state = 1, s32 start = 0) {
    v->mpRequest.store(table);
    v->mRequestNo.store(no);
    v->mOwner.store(owner);
    v->mStartNo.store(start);
    v->mState.store(state);
  }

  static constexpr u8 kOptions[3] = {0, 1, 0};
  std::unique_ptr<sSound> sound;
};

using SoundSystemTest = SoundSystemRoad<>;
