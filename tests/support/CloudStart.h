#pragma once
// A harness without a scenario whose app cloud storage has been initialised
// and gone idle. The store's controller is made on the platform's main
// thread (the caller's), so its queue runs between the frames; a loaded
// machine (the sanitizers) may need more than 60 frames, so the clock
// decides too.
#include <chrono>

#include "game/menu/sAppCloudStorage.h"
#include "platform/ios/NativeMainQueue.h"
#include "tests/support/ScenarioHarness.h"

namespace kxtest {

// The app cloud storage once idle; null when the harness, the storage or
// the wait failed.
inline sAppCloudStorage* startIdleCloudStorage(ScenarioHarness& h) {
  ScenarioHarness::Options options;
  options.scenario = false;
  if (!h.start(options)) return nullptr;
  sAppCloudStorage* app = nullptr;
  h.onGame([&] {
    app = sAppCloudStorage::get();
    if (app) app->startInit();
  });
  if (!app) return nullptr;
  bool idle = false;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (u32 i = 0; (i < 60 || std::chrono::steady_clock::now() < giveUp) && !idle; ++i) {
    h.frame();
    native::runMainQueue();
    h.onGame([&] { idle = app->isIdle(); });
  }
  return idle ? app : nullptr;
}

}  // namespace kxtest
