#pragma once
// The game's main system as the platform shell runs it: built on the test
// thread (the platform's main thread, with Mesa's headless context current),
// its frames run on a game thread of their own while the test thread ticks
// the render system's frame execution. Every call the main system makes to
// its systems is recorded as "Class:call".
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/NativeThread.h"
#include "engine/core/NativeTime.h"
#include "engine/core/sResource.h"
#include "engine/render/sRender.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "platform/ios/NativeMovie.h"
#include "platform/ios/iOSGLView.h"
#include "tests/support/GameThread.h"
#include "tests/support/KxWaitForLoads.h"

namespace kxtest {

// What the main system's trace hook saw, per phase.
class TraceLog {
 public:
  static TraceLog& get() {
    static TraceLog log;
    return log;
  }
  static void hook(u32 phase, const KxObject* system, const char* call) {
    const char* name = system ? system->getDTI()->getName() : "-";
    get().add(phase, std::string(name) + ":" + call);
  }
  void add(u32 phase, std::string entry) {
    std::lock_guard<std::mutex> lock(mMutex);
    mEntries.push_back({phase, std::move(entry)});
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mEntries.clear();
  }
  // The entries of the given phases, in order.
  std::vector<std::string> take(std::initializer_list<u32> phases) {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::string> out;
    for (const auto& e : mEntries)
      for (u32 p : phases)
        if (e.first == p) out.push_back(e.second);
    return out;
  }

 private:
  std::mutex mMutex;
  std::vector<std::pair<u32, std::string>> mEntries;
};

// The main system started and stepped as the shell runs it, for the fixture
// below and for the harnesses built on it. One frame: the game thread runs
// slot 7 (with `inFrame` after it, in the same job) while this thread ticks
// until the render system executed the frame.
constexpr u64 kGameTicksPerSecond = 1000000000u;

inline void startGameMain(sMobileSkeletonMain*& main, GameThread*& game) {
  nativeSetManualClock(true, kGameTicksPerSecond);
  nativeStepClock(kGameTicksPerSecond);  // a counter of 0 means "no previous frame"
  game = new GameThread;
  main = new sMobileSkeletonMain;
  sMobileSkeletonMain* m = main;
  game->run([m] { m->setMainLoopThread(s32(nativeGetCurrentThreadId())); });
}

// Deletes the main system on this thread, as the shell deletes the game, then the game thread.
inline void stopGameMain(sMobileSkeletonMain*& main, GameThread*& game) {
  delete main;
  main = nullptr;
  native::movie::term();  // as the native shut-down closes a movie left open
  delete game;
  game = nullptr;
  nativeSetManualClock(false);
}

inline void runGameFrame(sMobileSkeletonMain* main, GameThread* game, u64 ticks,
                         const std::function<void()>& inFrame = nullptr) {
  nativeStepClock(ticks);
  native::movie::update();  // the movie player's pump runs before the tick, as on the display link
  sRender* render = main->getRender();
  const s32 executed = render->getExecutedFrames();
  const u64 ticket = game->post([main, &inFrame] {
    main->update();
    if (inFrame) inFrame();
  });
  main->signalFrame();
  while (render->getExecutedFrames() == executed) render->executeFrame();
  game->waitFor(ticket);
}

class GameMainTest : public ::testing::Test {
 public:
  static constexpr u64 kTicksPerSecond = kGameTicksPerSecond;
  static constexpr u64 kFrame30 = kTicksPerSecond / 30;

 protected:
  void SetUp() override {
    if (!gameGLView()) GTEST_SKIP() << "no EGL context";
    TraceLog::get().clear();
    sMobileSkeletonMain::setTraceHook(&TraceLog::hook);
    startGameMain(mpMain, mpGame);
  }

  void TearDown() override {
    stopGameMain(mpMain, mpGame);
    sMobileSkeletonMain::setTraceHook(nullptr);
  }

  // Deletes the main system on this thread, as the shell deletes the game.
  void deleteMain() {
    delete mpMain;
    mpMain = nullptr;
  }

  // One frame: the game thread runs slot 7 while this thread ticks until the
  // render system executed the frame.
  void frame(u64 ticks = kFrame30) { runGameFrame(mpMain, mpGame, ticks); }

  sMobileSkeletonMain* mpMain = nullptr;
  GameThread* mpGame = nullptr;
};

}  // namespace kxtest
