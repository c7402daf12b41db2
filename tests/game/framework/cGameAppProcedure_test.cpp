// The program's own procedure with the game's main system: launch creates
// every system, ticks run the frames with the render system's hand-off, the
// first area is entered, and termination lets the last frame finish.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/KxMemoryRoot.h"
#include "engine/framework/iOSAppProcedure.h"
#include "engine/framework/sApp.h"
#include "engine/render/sRender.h"
#include "game/framework/cGameAppProcedure.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/aScrnCheck.h"
#include "tests/support/GameMainFixture.h"
#include "tests/support/KxChildProcess.h"

namespace {

void bootIntoTheFirstArea() {
  ASSERT_NE(kxtest::gameGLView(), nullptr);
  cGameAppProcedure procedure(&sMobileSkeletonMain::DTI, "KW2");
  initMemory();
  procedure.init();
  auto* main = kxCast<sMobileSkeletonMain>(procedure.getApp()->getMainSystem());
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(sRender::get(), main->getRender());
  EXPECT_NE(sApp::get()->findItem("JobThread"), nullptr);
  EXPECT_NE(sApp::get()->findItem("EffectVolume"), nullptr);
  EXPECT_NE(sApp::get()->findItem("TextureDetail"), nullptr);

  std::atomic<bool> done{false};
  std::thread game([&] {
    procedure.run();
    done.store(true);
  });
  // The shell's display tick: each one lets a frame through and executes it.
  sAppArea* area = main->getArea();
  auto entered = [&] {
    const cArea* screen = area->getArea(1);
    return screen && screen->getDTI() == &aScrnCheck::DTI && screen->isInit();
  };
  for (int i = 0; i < 200 && !entered(); ++i) procedure.tick(false);
  EXPECT_TRUE(entered());
  EXPECT_GE(main->getRender()->getExecutedFrames(), 1);

  // Terminating ticks complete the last frame's hand-off until the loop ends.
  EXPECT_TRUE(procedure.willTerminate());
  for (int i = 0; i < 200 && !done.load(); ++i) procedure.tick(true);
  EXPECT_TRUE(done.load());
  game.join();
  procedure.deleteGame();
  EXPECT_EQ(sRender::get(), nullptr);
  EXPECT_EQ(sMain::get(), nullptr);
}

}  // namespace

TEST(cGameAppProcedure, BootsThroughTheGameMainSystemIntoTheFirstArea) {
  if (!kxtest::gameGLView()) GTEST_SKIP() << "no EGL context";
  KX_EXPECT_IN_CHILD(bootIntoTheFirstArea());
}
