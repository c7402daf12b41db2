// The game's main system with the bundle as resource root, its main system
// registered as the AI's user object named "UserProcess": the road the
// bundle's AI samples run on.
#pragma once

#include "engine/ai/cAISvUserProcess.h"
#include "engine/ai/sAI.h"
#include "engine/core/NativeFileSystem.h"
#include "tests/support/GameMainFixture.h"

namespace kxtest {

class AIBundleRoadTest : public GameMainTest {
 protected:
  void SetUp() override {
    mHadRoot = nativeGetResourceRoot(mRoot, sizeof mRoot);
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    GameMainTest::SetUp();
  }
  void TearDown() override {
    if (mpMain)
      mpGame->run([this] {
        if (cAISvUserProcess* up = userProcess()) up->removeUserObject(mpMain);
        releaseOnGameThread();
      });
    GameMainTest::TearDown();
    nativeSetResourceRoot(mHadRoot ? mRoot : nullptr);
  }
  // What the test loaded, given back before the main system stops.
  virtual void releaseOnGameThread() {}

  static cAISvUserProcess* userProcess() {
    return kxCast<cAISvUserProcess>(sAI::get()->findService(&cAISvUserProcess::DTI, "UserProcess"));
  }
  // On the game thread.
  void registerMain() {
    if (cAISvUserProcess* up = userProcess()) up->addUserObject(&sMain::DTI, mpMain);
  }

 private:
  char mRoot[512] = {};
  bool mHadRoot = false;
};

}  // namespace kxtest
