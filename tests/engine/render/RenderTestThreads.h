#pragma once
// A thread that stands for the game thread: it is the main system's main-loop
// thread, so the render system lets it ask the main thread for a drain.
#include <functional>
#include <thread>

#include "engine/core/NativeThread.h"
#include "engine/framework/sMain.h"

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

}  // namespace kxtest
