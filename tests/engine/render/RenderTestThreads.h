#pragma once
// A thread that stands for the game thread: the render system lets it ask the
// main thread for a drain.
#include <functional>
#include <thread>

#include "engine/core/NativeThread.h"

namespace kxtest {

inline std::thread startGameThread(std::function<void()> body) {
  return std::thread([body = std::move(body)] {
    nativeRegisterMainThread();
    body();
    nativeUnregisterMainThread();
  });
}

}  // namespace kxtest
