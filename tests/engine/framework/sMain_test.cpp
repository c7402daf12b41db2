// The main system's frame wait and its quit request.
#include "engine/framework/sMain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/KxChildProcess.h"

namespace {

TEST(sMain, RequestQuitEndsAFrameWaitAtOnce) {
  sMain main;
  std::atomic<bool> returned{false};
  // The update blocks until a frame signal or a quit request, so it needs its own thread.
  std::thread game([&] {
    main.update();
    returned.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(returned.load()) << "the frame wait returned without a signal";
  main.requestQuit();
  EXPECT_TRUE(main.isQuit());
  EXPECT_TRUE(kxWaitUntil([&] { return returned.load(); }));
  // If the quit didn't wake the wait, this signal does, so a failing test still reaches the end of
  // the join.
  if (!returned.load()) main.signalFrame();
  game.join();
}

TEST(sMain, TakesItsOwnLock) {
  sMain main;
  EXPECT_TRUE(main.getOwnLock());
  EXPECT_TRUE(main.needsLock());
}

}  // namespace
