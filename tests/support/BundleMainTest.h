#pragma once
// The game's main system with the sample bundle as its resource root. What
// a test loaded or made is given back on the game thread, before the main
// system stops, in `releaseOnGameThread`.
#include "engine/core/NativeFileSystem.h"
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
    if (mpMain) mpGame->run([this] { releaseOnGameThread(); });
    GameMainTest::TearDown();
    nativeSetResourceRoot(mHadRoot ? mRoot : nullptr);
  }
  virtual void releaseOnGameThread() {}

 private:
  char mRoot[512] = {};
  bool mHadRoot = false;
};

}  // namespace kxtest
