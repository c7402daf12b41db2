// The point-out movie unit on the bundle as shipped: a play reaches its wait
// with the kind's channel count on the panel and the screen.
#include <gtest/gtest.h>

#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/special/uMoviePointOut.h"
#include "game/special/uPointOutMovie.h"
#include "game/special/uPointOutMovieGUI.h"
#include "game/special/uSubPanelMovieCtrlGUI.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

// Plays the movie unit once per kind inside a fresh harness and checks its state at the wait. The
// unit is looked up in its slot on every use, not held by the test. The calls run in a fixed
// order: start, set-up done, execute, wait reached, end.
uPointOutMovie* pom() { return sAppUnit::findSlot<uPointOutMovie>(sAppUnit::SLOT_PointOutMovie); }

TEST(uPointOutMovieRoad, APlayReachesItsWaitWithTheKindsChannels) {
  if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  for (s32 kind : {0, 1}) {
    SCOPED_TRACE(kind);
    ScenarioHarness h;
    ScenarioHarness::Options o;
    o.scenario = false;
    o.resourceRoot = KX_BUNDLE_FOLDER;
    ASSERT_TRUE(h.start(o));
    h.onGame([&] {
      sAppCamera::get()->setCamera(nullptr);
      uPointOutMovie::startPointOutMovie(kind);
    });
    // The slot is tested for null here because it may still be empty; the later lines use the unit
    // unchecked on the strength of this assertion.
    ASSERT_TRUE(h.waitUntil([] { return pom() && pom()->isSetupDone(); }, 10));
    h.onGame([] { pom()->execute(); });
    ASSERT_TRUE(h.waitUntil([] { return pom()->isPlayWait(); }, 600)) << "the movie starts";
    // Kind 0 expects the multi-channel panel, kind 1 the single one.
    const bool multi = kind == 0;
    EXPECT_EQ(h.onGameValue([] { return pom()->getPanel()->mMultiChannel; }), multi);
    EXPECT_TRUE(h.onGameValue([] { return pom()->mControlEnable && pom()->isDecideEnable(); }));
    EXPECT_TRUE(h.onGameValue([] { return pom()->getPlayer()->mStarted; }));
    EXPECT_FALSE(h.onGameValue([] { return pom()->isBusy(); }));
    h.onGame([] { uPointOutMovie::endPointOutMovie(); });
    h.frames(2);
  }
}

}  // namespace
