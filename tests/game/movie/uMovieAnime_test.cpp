// The game's movie unit on the real main system, headless, over a movie
// table of the test's own, with short movies of the table's names that
// Mp4Builder encodes here, played by the native player.
#include <gtest/gtest.h>

#include "engine/framework/cUnitRef.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uSkipGUI.h"
#include "game/movie/uMovieAnime.h"
#include "platform/ios/NativeMovie.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/Mp4Builder.h"

namespace {

using kxtest::ScenarioHarness;

class MovieAnimeRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    // Rows 0-7 name "mov00" .. "mov07": 16 frames at 24 a second, 20 game
    // frames; 8 is empty, 9 has no file; 10 and 11 run at 60 frames a second;
    // rows up to 40 exist, past the 33 anime flags.
    AppParamTables::Rows rows;
    for (int i = 0; i < 8; ++i) rows.push_back({{"path", "mov0" + std::to_string(i)}});
    rows[0]["fps"] = "24";
    rows[2]["fps"] = "-3";
    rows[5]["fps"] = "12";
    rows[6]["isDisableSkip"] = "1";
    rows.push_back({});
    rows.push_back({{"path", "mov09"}});
    rows.push_back({{"path", "kw_intro"}});
    rows.push_back({{"path", "Dance00"}});
    while (rows.size() < 41) rows.push_back({{"path", "mov01"}});
    ASSERT_TRUE(AppParamTables::writeFile(h.nativeFolder(), "APP_PARAM_ID_ANIME", rows));
    kxtest::Mp4Builder b;
    b.width = 64;
    b.height = 48;
    b.frames = 16;
    b.sound = false;
    const std::vector<u8> bytes = b.build();
    ASSERT_FALSE(bytes.empty());
    for (const std::string name : {"mov00", "mov01", "mov02", "mov03", "mov04", "mov05", "mov06", "mov07", "kw_intro",
                                   "Dance00"})
      ASSERT_TRUE(h.writeUserFile("nativeIOS/movie/" + name + ".mp4", std::string(bytes.begin(), bytes.end())));
    ScenarioHarness::Options options;
    options.scenario = false;
    ASSERT_TRUE(h.start(options));
    main = h.getMain();
    h.onGame([&] {
      uMovieAnime* unit = new uMovieAnime(useFader());
      ASSERT_TRUE(main->getUnit()->addUnit(unit, sAppUnit::LINE_GUI, 0));
      movie = unit;
    });
    h.frames(2);
    ASSERT_TRUE(h.onGameValue([&] { return movie.get() && movie->isSetup(); }));
  }
  virtual bool useFader() const { return true; }
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  // Frames until the movie's routines have all run, at most `limit`.
  u32 untilIdle(u32 limit) {
    return h.runUntil([&] { return movie->isIdle(); }, limit);
  }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
  cUnitRef<uMovieAnime> movie;
};

TEST_F(MovieAnimeRoad, APlayedMovieEndsByItselfWithItsVolumeFadeAndIsMarkedSeen) {
  ASSERT_TRUE(read([&] { return movie->play(3, 0); }));
  EXPECT_TRUE(read([&] { return movie->isPlaying(); }));
  EXPECT_EQ(read([&] { return std::string(movie->mMoviePath); }), "movie\\mov03");
  EXPECT_FALSE(read([&] { return movie->play(4, 0); })) << "a start while a routine runs";
  EXPECT_EQ(read([&] { return movie->mAnimeNo; }), 3);
  // The decoder thread starts a movie: the bounds on its start allow for a loaded machine.
  ASSERT_TRUE(h.waitUntil([&] { return movie->getMovie()->getStatus() == uMovie::STATUS_PLAYING; }, 600));
  EXPECT_TRUE(read([&] { return movie->getMovie()->getTrans(); })) << "drawn while it plays";
  ASSERT_TRUE(h.waitUntil([&] { return !movie->isPlaying(); }, 40));
  EXPECT_EQ(read([&] { return movie->getMovie()->getStatus(); }), uMovie::STATUS_STOPPED) << "at its end";
  EXPECT_FALSE(read([&] { return movie->isIdle(); })) << "the end routine fades the volume";
  const u32 fade = untilIdle(60);
  EXPECT_GE(fade, 28u);
  EXPECT_LE(fade, 32u);
  EXPECT_TRUE(read([] { return sAppFlag::get()->mAnimeFlag.is(3); }));
  EXPECT_TRUE(read([&] { return bool(movie); })) << "not killed without kill-at-end";
  EXPECT_EQ(read([&] { return movie->getMovie()->getStatus(); }), uMovie::STATUS_NONE) << "closed";
  EXPECT_FALSE(read([&] { return movie->getMovie()->getTrans(); }));
}

// A row whose movie file is missing ends as an ended movie does, without
// marking it seen, so its owner goes on.
TEST_F(MovieAnimeRoad, AMovieThatDoesNotLoadEndsAsAnEndedOne) {
  ASSERT_TRUE(read([&] { return movie->play(9, 0); }));  // "mov09": no file
  ASSERT_TRUE(h.waitUntil([&] { return movie->isIdle(); }, 60));
  EXPECT_FALSE(read([&] { return movie->isPlaying(); }));
  EXPECT_FALSE(read([] { return sAppFlag::get()->mAnimeFlag.is(9); }));
  EXPECT_TRUE(read([&] { return movie->play(2, 0); })) << "a later movie plays";
  ASSERT_TRUE(h.waitUntil([&] { return movie->getMovie()->getStatus() == uMovie::STATUS_PLAYING; }, 600));
}

TEST_F(MovieAnimeRoad, APreparedMovieWaitsAndTheNextStartPlaysItAtOnce) {
  ASSERT_TRUE(read([&] { return movie->prepare(2); }));
  ASSERT_TRUE(h.waitUntil([&] { return movie->isPrepared(); }, 10));
  EXPECT_TRUE(read([&] { return movie->isIdle(); }));
  h.frames(30);
  EXPECT_TRUE(read([&] { return movie->isPrepared(); })) << "it waits";
  ASSERT_TRUE(read([&] { return movie->start(7, false); }));
  EXPECT_EQ(read([&] { return movie->mAnimeNo; }), 2) << "the prepared movie, not the row asked";
  EXPECT_TRUE(read([&] { return movie->isPlaying() && !movie->isPrepared(); }));
  ASSERT_TRUE(h.waitUntil([&] { return !movie->isPlaying(); }, 40));
}

TEST_F(MovieAnimeRoad, HoldAtEndStopsAtTheEndUntilForceEnd) {
  h.onGame([&] {
    movie->mHoldAtEnd = true;
    movie->mFadeFrame = 16;
    movie->play(1, 1);
  });
  ASSERT_TRUE(h.waitUntil([&] { return !movie->isPlaying(); }, 40));
  EXPECT_TRUE(read([&] { return movie->isIdle(); })) << "held: no end routine";
  h.frames(20);
  EXPECT_TRUE(read([&] { return bool(movie); }));
  h.onGame([&] { movie->forceEnd(); });
  EXPECT_FALSE(read([&] { return movie->mHoldAtEnd; }));
  const u32 fade = untilIdle(40);
  EXPECT_GE(fade, 14u);
  EXPECT_LE(fade, 18u);
  // Kill-at-end: the unit is gone within frames.
  ASSERT_TRUE(h.waitUntil([&] { return !movie; }, 10));
}

TEST_F(MovieAnimeRoad, ARowTheTableLacksIsRefusedAndNothingRuns) {
  for (const s32 row : {-1, 8, 33, 40, 41, 1000}) {  // 8: a row without a movie; 33, 40: past the flags
    SCOPED_TRACE(row);
    EXPECT_FALSE(read([&] { return movie->play(row, 0); }));
    EXPECT_TRUE(read([&] { return movie->isRefused() && !movie->isPlaying() && movie->isIdle(); }));
    EXPECT_FALSE(read([&] { return movie->prepare(row); }));
    EXPECT_FALSE(read([&] { return movie->isPrepared(); }));
  }
  // A good row afterwards plays.
  EXPECT_TRUE(read([&] { return movie->play(0, 0); }));
  EXPECT_FALSE(read([&] { return movie->isRefused(); }));
}

TEST_F(MovieAnimeRoad, AnEndRequestedEarlyFadesFromWhereTheMovieIs) {
  h.onGame([&] { movie->play(4, 0); });
  h.frames(5);
  // The movie plays at the music's volume.
  const f32 full = read([] {
    const sAppSound* sound = sAppSound::get();
    return sound->getTotalMasterVolume() * sound->getMasterVolume(sSound::MASTER_BGM);
  });
  EXPECT_FLOAT_EQ(read([] { return native::movie::getVolume(); }), full);
  h.onGame([&] { movie->requestEnd(); });
  EXPECT_EQ(h.runUntil([&] { return !movie->isPlaying(); }, 5), 1u) << "cleared when the end begins";
  h.frames(15);
  const f32 half = read([] { return native::movie::getVolume(); });
  EXPECT_GT(half, 0.0f);
  EXPECT_LT(half, full) << "the volume fades with the end";
  const u32 fade = untilIdle(40) + 16;
  EXPECT_GE(fade, 28u);
  EXPECT_LE(fade, 32u);
  EXPECT_FLOAT_EQ(read([] { return native::movie::getVolume(); }), 0.0f);
}

}  // namespace

namespace {

using kxtest::ScenarioHarness;

TEST_F(MovieAnimeRoad, MoviesOfTheFastNamesRunAt60AndEveryEndGivesBack30) {
  const struct {
    s32 row;
    bool fast;
  } cases[] = {{3, false}, {10, true}, {11, true}};  // "mov03", "kw_intro", "Dance00"
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    ASSERT_TRUE(read([&] { return movie->play(c.row, 0); }));
    ASSERT_TRUE(h.waitUntil([&] { return movie->getMovie()->getStatus() == uMovie::STATUS_PLAYING; }, 600));
    EXPECT_EQ(read([&] { return main->getFps(); }), c.fast ? 60.0f : 30.0f);
    EXPECT_TRUE(read([] { return sAppFlag::isSystemFlag(2); })) << "a movie is shown";
    ASSERT_TRUE(h.waitUntil([&] { return movie->isIdle(); }, 120));
    EXPECT_EQ(read([&] { return main->getFps(); }), 30.0f);
    EXPECT_FALSE(read([] { return sAppFlag::isSystemFlag(2); }));
  }
}

// The frame is the movie time at the row's rate; a rate of 0 or less is 24.
TEST_F(MovieAnimeRoad, TheMovieFrameFollowsTheTimeAtTheRowsRate) {
  const struct {
    s32 row;
    f32 fps;
  } cases[] = {{0, 24.0f}, {1, 24.0f}, {2, 24.0f}, {5, 12.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    ASSERT_TRUE(read([&] { return movie->play(c.row, 0); }));
    ASSERT_TRUE(h.waitUntil([&] { return movie->getMovie()->getTime() > 300; }, 40));
    h.frame();
    const auto [frame, time] = read([&] { return std::pair(movie->mFrame, movie->getMovie()->getTime()); });
    EXPECT_NEAR(f32(frame), f32(time) * c.fps / 1000.0f, 1.5f);
    h.onGame([&] { movie->forceEnd(); });
    ASSERT_TRUE(h.waitUntil([&] { return movie->isIdle(); }, 60));
  }
}

// The hub's immediate movie: no fade, the volume gone at once and the
// clean-up on the frame after the end starts.
TEST_F(MovieAnimeRoad, AnImmediateMovieEndsWithoutAFade) {
  h.onGame([] { sAppUnit::get()->createMovieAnimeAtOnce(1); });
  auto hub = [] {
    sAppUnit* units = sAppUnit::get();
    for (u32 i = 0; i < units->countUnit(sAppUnit::LINE_GUI, &uMovieAnime::DTI); ++i)
      if (auto* m = static_cast<uMovieAnime*>(units->findUnit(sAppUnit::LINE_GUI, &uMovieAnime::DTI, i)); m->mIsImmediate)
        return m;
    return static_cast<uMovieAnime*>(nullptr);
  };
  ASSERT_TRUE(h.waitUntil([&] { return hub() && hub()->getMovie()->getStatus() == uMovie::STATUS_PLAYING; }, 600));
  EXPECT_EQ(read([&] { return hub()->getMovie()->mDrawPass; }), 10);
  EXPECT_EQ(read([&] { return hub()->getMovie()->mDrawPriority; }), 255);
  h.onGame([] { sAppUnit::get()->endMovieAnime(); });
  EXPECT_EQ(read([&] { return hub()->mRno; }), 1u) << "the first end step ran at once";
  h.frame();
  EXPECT_FLOAT_EQ(read([] { return native::movie::getVolume(); }), 0.0f);
  EXPECT_TRUE(read([&] { return hub() == nullptr || hub()->isIdle(); })) << "cleaned up and killed";
}

// The hub's movie of a number the table cannot play goes at once, so that a
// script waiting while it is ready goes on.
TEST_F(MovieAnimeRoad, AHubMovieThatIsRefusedGoesAtOnce) {
  for (const s32 row : {8, 33, -1}) {
    SCOPED_TRACE(row);
    h.onGame([&] { sAppUnit::get()->createMovieAnime(row, false); });
    ASSERT_TRUE(h.waitUntil([] { return !sAppUnit::get()->isReadyMovieAnime(); }, 10));
    EXPECT_FALSE(read([] { return sAppFlag::isSystemFlag(2); }));
  }
}

// The skip is offered only for a skippable movie seen before whose row allows it.
TEST_F(MovieAnimeRoad, TheSkipIsOfferedForASeenSkippableMovieOnly) {
  h.onGame([] {
    if (!sAppUnit::get()->isExistSkipGUI()) sAppUnit::get()->createSkipGUI();
    sAppFlag::get()->mAnimeFlag.on(3);
    sAppFlag::get()->mAnimeFlag.on(6);
  });
  const struct {
    s32 row;
    bool skippable, offered;
  } cases[] = {{3, true, true}, {3, false, false}, {4, true, false}, {6, true, false}};  // 4 not seen, 6 forbids it
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    h.onGame([&] {
      movie->mSkippable = c.skippable;
      movie->play(c.row, 0);
    });
    ASSERT_TRUE(h.waitUntil([&] { return movie->getMovie()->getStatus() == uMovie::STATUS_PLAYING; }, 600));
    h.frames(2);
    EXPECT_EQ(read([] {
                auto* skip = static_cast<uSkipGUI*>(
                    sAppUnit::get()->findUnit(sAppUnit::LINE_GUI_01, &uSkipGUI::DTI, 0));
                return skip && skip->isActive();
              }),
              c.offered);
    h.onGame([&] { movie->forceEnd(); });
    ASSERT_TRUE(h.waitUntil([&] { return movie->isIdle(); }, 60));
    EXPECT_FALSE(read([] {
      auto* skip = static_cast<uSkipGUI*>(sAppUnit::get()->findUnit(sAppUnit::LINE_GUI_01, &uSkipGUI::DTI, 0));
      return skip && skip->isActive();
    })) << "hidden at the end";
  }
}

class MovieAnimeWithoutFaderRoad : public MovieAnimeRoad {
 protected:
  bool useFader() const override { return false; }
};

// The extras' movie has no fader of its own: nothing to wait for at the end.
TEST_F(MovieAnimeWithoutFaderRoad, TheEndCleansUpAtOnce) {
  h.onGame([&] { movie->play(4, 0); });
  ASSERT_TRUE(h.waitUntil([&] { return movie->getMovie()->getStatus() == uMovie::STATUS_PLAYING; }, 600));
  EXPECT_EQ(read([&] { return movie->getFader(); }), nullptr);
  h.onGame([&] { movie->requestEnd(); });
  EXPECT_LE(untilIdle(5), 2u);
  EXPECT_EQ(read([&] { return movie->getMovie()->getStatus(); }), uMovie::STATUS_NONE);
}

}  // namespace
