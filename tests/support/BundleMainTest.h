#pragma once
// The game's main system with the sample bundle as its resource root. What
// a test loaded or made is given back on the game thread, before the main
// system stops, in `releaseOnGameThread`.
#include <vector>

#include "engine/core/NativeFileSystem.h"
#include "engine/framework/cUnitRef.h"
#include "game/framework/sAppUnit.h"
#include "tests/support/GameMainFixture.h"

namespace kxtest {

class BundleMainTest : public GameMainTest {
 protected:
  void SetUp() override {
    mHadRoot = nativeGetResourceRoot(mRoot, sizeof mRoot);
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    GameMainTest::SetUp();
  }
  void TearDown() override {
    if (mpMain)
      mpGame->run([this] {
        releaseOnGameThread();
        for (cUnit* u : mTestUnits)
          if (u) u->kill();
        mTestUnits.clear();
      });
    GameMainTest::TearDown();
    nativeSetResourceRoot(mHadRoot ? mRoot : nullptr);
  }
  virtual void releaseOnGameThread() {}

  // On the game thread: a unit the test drives, killed with the test. The
  // start-up's screen changes kill every unit outside the static group, so
  // it goes there to live as many frames as the test runs.
  void addTestUnit(cUnit* unit, u32 line = 0) {
    mpMain->getUnit()->addUnit(unit, line, sAppUnit::MASK_STATIC);
    mTestUnits.emplace_back(unit);
  }
  // On the game thread: every unit of addTestUnit is still alive, so the
  // test's own pointers to them are sound.
  bool testUnitsAlive() const {
    for (const cUnitRef<>& u : mTestUnits)
      if (!u) return false;
    return true;
  }

 private:
  char mRoot[512] = {};
  bool mHadRoot = false;
  std::vector<cUnitRef<>> mTestUnits;
};

}  // namespace kxtest
