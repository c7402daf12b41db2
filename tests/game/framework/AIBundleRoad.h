// The game's main system with the bundle as resource root, its main system
// registered as the AI's user object named "UserProcess": the road the
// bundle's AI samples run on.
#pragma once

#include "engine/ai/cAISvUserProcess.h"
#include "engine/ai/sAI.h"
#include "tests/support/BundleMainTest.h"

namespace kxtest {

class AIBundleRoadTest : public BundleMainTest {
 protected:
  void TearDown() override {
    if (mpMain)
      mpGame->run([this] {
        if (cAISvUserProcess* up = userProcess()) up->removeUserObject(mpMain);
      });
    BundleMainTest::TearDown();
  }

  static cAISvUserProcess* userProcess() {
    return kxCast<cAISvUserProcess>(sAI::get()->findService(&cAISvUserProcess::DTI, "UserProcess"));
  }
  // On the game thread.
  void registerMain() {
    if (cAISvUserProcess* up = userProcess()) up->addUserObject(&sMain::DTI, mpMain);
  }
};

}  // namespace kxtest
