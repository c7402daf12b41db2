#pragma once
// A sound system on the deterministic road: its threads are not started,
// the output is the manual pump and the millisecond clock is stepped by
// hand. A test runs the update cycle, the load cycle and the pump itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <ostream>
#include <thread>
#include <vector>

#include "engine/core/NativeTime.h"
#include "engine/sound/NativeSystemApple.h"
#include "engine/sound/cAudioSink.h"
#include "engine/sound/cVoice.h"
#include "engine/sound/sSound.h"

// The sound system's process-wide settings a test may change: the output
// choice, whether construction starts the threads, and the stepped clock.
// Whatever the test did, they are as before once this goes.
class SoundGlobals {
 public:
  SoundGlobals() : mKind(cAudioSink::getStartupKind()), mPath(cAudioSink::getStartupPath()) {}
  ~SoundGlobals() {
    cAudioSink::setStartupChoice(mKind, mPath.empty() ? nullptr : mPath.c_str());
    sSound::setStartThreads(true);
    nativeSetManualClock(false);
  }
  SoundGlobals(const SoundGlobals&) = delete;
  SoundGlobals& operator=(const SoundGlobals&) = delete;

 private:
  cAudioSink::Kind mKind;
  std::string mPath;
};

// What the plays' result callbacks were told, in order: pass `collect` and
// word() as a play's result callback and word.
struct Results {
  struct Got {
    s32 requestNo, status;
    bool operator==(const Got& o) const { return requestNo == o.requestNo && status == o.status; }
    friend void PrintTo(const Got& g, std::ostream* os) { *os << "{" << g.requestNo << ", " << g.status << "}"; }
  };
  std::vector<Got> got;
  static void collect(const sSound::PlayResult* r) {
    reinterpret_cast<Results*>(r->word)->got.push_back({r->requestNo, r->status});
  }
  u64 word() { return reinterpret_cast<u64>(this); }
  std::vector<s32> numbers() const {
    std::vector<s32> out;
    for (const Got& g : got) out.push_back(g.requestNo);
    return out;
  }
};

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
    stopRender();
    sound.reset();
    sSound::setStartThreads(true);
    nativeSetManualClock(false);
    Base::TearDown();
  }

  // The system again, with its real threads and the real clock; the update
  // thread runs every `interval` ms. What the test set up on the stepped
  // system goes with it.
  bool restartWithThreads(cAudioSink::Kind sink = cAudioSink::KIND_MANUAL, u32 interval = 1) {
    stopRender();
    sound.reset();
    nativeSetManualClock(false);
    cAudioSink::setStartupChoice(sink);
    sSound::setStartThreads(true);
    sound.reset(new sSound(0, 0, kOptions));
    if (sSound::get() != sound.get()) return false;
    sound->setUpdateThreadInterval(interval);
    return true;
  }
  // A render thread pulling the manual pump every millisecond until the
  // fixture ends (before the system goes).
  void startRender() {
    mRendering.store(true);
    mRender = std::thread([this] {
      f32 left[256], right[256];
      while (mRendering.load()) {
        if (cManualAudioSink* pump = manualPump()) pump->render(256, left, right);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  void stopRender() {
    mRendering.store(false);
    if (mRender.joinable()) mRender.join();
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
  SoundGlobals globals;  // restores what the test changed, after TearDown
  std::unique_ptr<sSound> sound;
  std::atomic<bool> mRendering{false};
  std::thread mRender;
};

using SoundSystemTest = SoundSystemRoad<>;
