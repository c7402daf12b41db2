// The staff roll as the script drives it (a driver makes the script's
// calls): created through the unit hub, prepared, started, played to its
// held last frame and ended, on the real main system headless over the
// bundle's movie table.
#include <gtest/gtest.h>

#include "engine/framework/cUnitRef.h"
#include "engine/framework/sMobileSkeletonMain.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/uStaffRoll.h"
#include "game/movie/uMovieAnime.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/Mp4Builder.h"

namespace {

using kxtest::ScenarioHarness;

class StaffRollRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles({"table/APP_PARAM_ID_ANIME.prp"}));
    prepareFiles();
    // Row 20's movie, "staffroll": 40 game frames.
    kxtest::Mp4Builder movie;
    movie.width = 64;
    movie.height = 48;
    movie.sound = false;
    movie.frames = 32;
    const std::vector<u8> bytes = movie.build();
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(h.writeUserFile("nativeIOS/movie/staffroll.mp4", std::string(bytes.begin(), bytes.end())));
    ScenarioHarness::Options options;
    options.scenario = false;
    ASSERT_TRUE(h.start(options));
    main = h.getMain();
  }
  virtual void prepareFiles() {}
  uStaffRoll* roll() const { return main->getUnit()->getStaffRoll().get(); }
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  // The script's create-and-wait: prepare until it is taken, then until prepared.
  void createAndPrepare() {
    h.onGame([&] { main->getUnit()->createStaffRoll(); });
    ASSERT_TRUE(h.waitUntil([&] { return roll() && roll()->prepare(); }, 10));
    ASSERT_TRUE(h.waitUntil([&] { return roll()->isPrepared(); }, 10));
    h.onGame([&] { movie = roll()->getMovie(); });
  }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
  cUnitRef<uMovieAnime> movie;
};

TEST_F(StaffRollRoad, ThePreparedMoviePlaysHoldsItsLastFrameAndEndsWithASixteenFrameFade) {
  ASSERT_NO_FATAL_FAILURE(createAndPrepare());
  EXPECT_EQ(read([&] { return movie->getMoveLine(); }), sAppUnit::LINE_GUI);
  EXPECT_EQ(read([&] { return movie->mFadeFrame; }), 16);
  EXPECT_TRUE(read([&] { return movie->mHoldAtEnd && movie->isPrepared(); }));
  h.frames(20);
  EXPECT_TRUE(read([&] { return movie->isPrepared(); })) << "it waits to be started";

  h.onGame([&] { roll()->start(); });
  EXPECT_TRUE(read([&] { return roll()->isBusy(); }));
  EXPECT_TRUE(read([&] { return movie->isPlaying(); }));
  EXPECT_EQ(read([&] { return movie->mAnimeNo; }), uStaffRoll::MOVIE_ROW);
  ASSERT_TRUE(h.waitUntil([&] { return !roll()->isBusy(); }, 60));
  // Held at its end: no end routine, nothing killed.
  h.frames(20);
  EXPECT_TRUE(read([&] { return movie && movie->isIdle() && !movie->isPlaying(); }));
  EXPECT_TRUE(read([&] { return roll() != nullptr; }));

  h.onGame([&] { main->getUnit()->endStaffRoll(); });
  const u32 fade = h.runUntil([&] { return !main->getUnit()->getStaffRoll(); }, 40);
  EXPECT_GE(fade, 15u);
  EXPECT_LE(fade, 19u);
  ASSERT_TRUE(h.waitUntil([&] { return !movie; }, 5)) << "its kill takes the movie unit";
}

// No movie in row 20: the roll counts as prepared and its start ends at once.
class StaffRollWithoutMovieRoad : public StaffRollRoad {
 protected:
  void prepareFiles() override {
    ASSERT_TRUE(AppParamTables::writeFile(h.nativeFolder(), "APP_PARAM_ID_ANIME", {{{"path", "mov00"}}}));
  }
};

TEST_F(StaffRollWithoutMovieRoad, AMissingMovieLetsTheScriptGoOn) {
  ASSERT_NO_FATAL_FAILURE(createAndPrepare());
  EXPECT_TRUE(read([&] { return movie->isRefused(); }));
  h.onGame([&] { roll()->start(); });
  ASSERT_TRUE(h.waitUntil([&] { return !roll()->isBusy(); }, 3));
  h.onGame([&] { main->getUnit()->endStaffRoll(); });
  ASSERT_TRUE(h.waitUntil([&] { return !main->getUnit()->getStaffRoll(); }, 40));
}

}  // namespace
