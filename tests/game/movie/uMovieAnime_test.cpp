// The game's movie unit on the real main system, headless, over the
// bundle's movie table, with short movies of the table's names that
// Mp4Builder encodes here, played by the native player.
#include <gtest/gtest.h>

#include "engine/framework/cUnitRef.h"
#include "engine/framework/sMobileSkeletonMain.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/movie/uMovieAnime.h"
#include "platform/ios/NativeMovie.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/Mp4Builder.h"

namespace {

using kxtest::ScenarioHarness;

class MovieAnimeRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles({"table/APP_PARAM_ID_ANIME.prp"}));
    // Rows 0-7 name "mov00" .. "mov07": 16 frames at 24 a second, 20 game frames.
    kxtest::Mp4Builder b;
    b.width = 64;
    b.height = 48;
    b.frames = 16;
    b.sound = false;
    const std::vector<u8> bytes = b.build();
    ASSERT_FALSE(bytes.empty());
    for (int i = 0; i < 8; ++i)
      ASSERT_TRUE(h.writeUserFile("nativeIOS/movie/mov0" + std::to_string(i) + ".mp4",
                                  std::string(bytes.begin(), bytes.end())));
    ScenarioHarness::Options options;
    options.scenario = false;
    ASSERT_TRUE(h.start(options));
    main = h.getMain();
    h.onGame([&] {
      uMovieAnime* unit = new uMovieAnime(false);
      ASSERT_TRUE(main->getUnit()->addUnit(unit, sAppUnit::LINE_GUI, 0));
      movie = unit;
    });
    h.frames(2);
    ASSERT_TRUE(h.onGameValue([&] { return movie.get() && movie->isSetup(); }));
  }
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
  ASSERT_TRUE(h.waitUntil([&] { return movie->getMovie()->getStatus() == uMovie::STATUS_PLAYING; }, 40));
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
  ASSERT_TRUE(h.waitUntil([&] { return movie->getMovie()->getStatus() == uMovie::STATUS_PLAYING; }, 40));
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
  for (const s32 row : {-1, 14, 21, 1000}) {  // 14: a row without a movie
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
  h.onGame([&] { movie->play(0, 0); });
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
