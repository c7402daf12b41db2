// lock() and unlock() stay balanced when the multi-thread flag changes
// between them.
#include <gtest/gtest.h>

#include <thread>

#include "engine/framework/cSystem.h"

namespace {

class UnlockSystem : public cSystem {
 public:
  bool isLockedElsewhere() {
    bool taken = false;
    std::thread other([&] {
      taken = !nativeMutexTryLock(&mMutex);
      if (!taken) nativeMutexUnlock(&mMutex);
    });
    other.join();
    return taken;
  }
};

TEST(cSystemUnlock, GivesBackWhatLockTookWhateverTheFlagDoesMeanwhile) {
  UnlockSystem system;
  // Taken under the flag, which is cleared before the unlock: still released.
  cSystem::setMultiThread(true);
  system.lock();
  system.lock();
  cSystem::setMultiThread(false);
  system.unlock();
  EXPECT_TRUE(system.isLockedElsewhere());
  system.unlock();
  EXPECT_FALSE(system.isLockedElsewhere());
  // Not taken, and the flag set before the unlock: nothing to release.
  system.lock();
  cSystem::setMultiThread(true);
  system.unlock();
  EXPECT_FALSE(system.isLockedElsewhere());
  // A scope held by this thread is not released by a stray unlock.
  {
    cSystem::Lock scope(&system);
    system.unlock();
    EXPECT_TRUE(system.isLockedElsewhere());
  }
  cSystem::setMultiThread(false);
  EXPECT_FALSE(system.isLockedElsewhere());
}

}  // namespace
