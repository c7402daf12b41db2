#pragma once
// A thread that stands for the game thread: it is the main system's main-loop
// thread, so the render system lets it ask the main thread for a drain.
#include <atomic>
#include <functional>
#include <thread>

#include "engine/core/NativeThread.h"
#include "engine/framework/sMain.h"
#include "engine/render/sRender.h"

namespace kxtest {

inline std::thread startGameThread(std::function<void()> body) {
  return std::thread([body = std::move(body)] {
    nativeRegisterMainThread();
    if (sMain* main = sMain::get()) main->setMainLoopThread(s32(nativeGetCurrentThreadId()));
    body();
    if (sMain* main = sMain::get()) main->setMainLoopThread(-1);
    nativeUnregisterMainThread();
  });
}

// `frames` runs of `frame` (which records one frame) on a game thread, each
// waiting for its frame to execute, while this (main) thread executes them.
inline void runGameFrames(sRender* render, int frames, const std::function<void()>& frame) {
  std::atomic<bool> done{false};
  std::thread game = startGameThread([&] {
    for (int i = 0; i < frames; ++i) {
      frame();
      render->waitFrameExecuted();
    }
    done.store(true);
  });
  while (!done.load()) render->executeFrame();
  game.join();
}

}  // namespace kxtest
