// The staff roll as the script drives it (a driver makes the script's
// calls): created through the unit hub, prepared, started, played to its
// held last frame and ended, on the real main system headless over the
// bundle's movie table.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/framework/cUnitRef.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/uStaffRoll.h"
#include "game/movie/uMovieAnime.h"
#include "platform/ios/NativeMovie.h"
#include "tests/game/framework/GameSoundFiles.h"
#include "tests/game/script/ScriptCommandFixture.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/KxSoundWithoutThreads.h"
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

// The ending song on the game's sound road without threads: the hub makes
// the roll, the song of stream row 48 plays a tone whose marker regions
// begin at 6000 and 12000 samples, and the test pumps the sound between
// frames so it knows the region each frame sees.
class StaffRollSongRoad : public kxtest::ScriptCommandFixture {
 protected:
  static constexpr s32 kSong = 48;
  static constexpr u32 kRollLabel = 1;  // after "start"

  Systems systems() const override { return {.sound = true}; }
  void writeFiles() override {
    // The script's road: made and prepared, started, played to its held end,
    // then ended.
    writeCaseScript([](ScriptFixture& s) {
      endCase(s.label("roll").text("A").command(274, {}).command(275, {}).command(254, {}).command(276, {}));
    });
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_ID_ANIME", animeRows()));
    kxtest::Mp4Builder movie;
    movie.width = 64;
    movie.height = 48;
    movie.sound = false;
    movie.frames = 32;
    const std::vector<u8> bytes = movie.build();
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(writeNative("movie/staffroll.mp4", std::string(bytes.begin(), bytes.end())));
    kxtest::GameSoundFiles sounds;
    sounds.bgm = {u16(kSong)};
    ASSERT_TRUE(sounds.write([&](const std::string& path, const std::string& data) { return mRoot.write(path, data); }));
  }
  static AppParamTables::Rows animeRows() {
    AppParamTables::Rows rows(uStaffRoll::MOVIE_ROW + 1, {{"scenario", "330"}});
    rows[uStaffRoll::MOVIE_ROW] = {{"path", "staffroll"}, {"scenario", "330"}};
    return rows;
  }
  // The sound renders about a frame of output with every frame of the
  // script's road, and the movie player's pump runs before the tick as on
  // the display link.
  void step() override {
    pump(6);
    native::movie::update();
    frame();
  }
  void pump(u32 cycles) { kxtest::pumpSound(sound, cycles); }
  // Frames, each after a pump, until `done` holds.
  template <class F>
  bool until(F done, u32 limit) {
    for (u32 i = 0; i < limit; ++i) {
      if (done()) return true;
      pump(1);
      frame();
    }
    return done();
  }
  uStaffRoll* roll() const { return units->getStaffRoll().get(); }
  size_t fades(s32 no) const {
    size_t n = 0;
    for (const kxtest::SoundCall& c : kxtest::soundCalls(sound).calls())
      n += std::strcmp(c.op, "stopStreamFade") == 0 && c.args[0] == 0 && c.args[1] == no && c.args[2] == 400;
    return n;
  }
};

TEST_F(StaffRollSongRoad, TheSongFadesOverFourHundredMillisecondsInTheFirstFrameItsMarkerPassesZero) {
  if (!render) GTEST_SKIP();
  const s32 no = sound->getStreamNo(0, kSong);
  ASSERT_EQ(no, kSong) << "row 48 names the song";
  units->createStaffRoll();
  ASSERT_TRUE(until([&] { return roll() && roll()->prepare(); }, 10));
  ASSERT_TRUE(until([&] { return roll()->isPrepared(); }, 200));
  kxtest::soundCalls(sound).clear();
  roll()->start();
  ASSERT_TRUE(until([&] { return sound->getStreamMarkerNo(0, no) == 0; }, 200)) << "the song plays";
  // Region 0 plays on; the fade comes in the frame that first sees region 1.
  u32 framesInZero = 0;
  s32 seen = 0;
  while (seen == 0 && framesInZero < 200) {
    EXPECT_EQ(fades(no), 0u) << "faded while region 0 plays";
    pump(1);
    seen = sound->getStreamMarkerNo(0, no);
    frame();
    ++framesInZero;
  }
  ASSERT_GT(seen, 0);
  EXPECT_GT(framesInZero, 2u) << "region 0 lasts a few frames";
  EXPECT_EQ(fades(no), 1u) << "faded in the frame that saw region " << seen;
  pump(1);  // the sound takes the request in its next cycle
  EXPECT_TRUE(sound->isStreamFading(0, no));
  // Once, though the song goes on through its regions while it fades.
  for (u32 i = 0; i < 10; ++i) {
    pump(2);
    frame();
  }
  EXPECT_EQ(fades(no), 1u);
  units->endStaffRoll();
  ASSERT_TRUE(until([&] { return !units->getStaffRoll(); }, 60));
}

// The same road through the script's own commands: 274 makes the roll and
// holds the text until its movie is prepared, 275 starts it, 254 holds the
// text until it has played, 276 ends it.
TEST_F(StaffRollSongRoad, TheScriptsCommandsPlayTheRollWithItsSongAndEndIt) {
  if (!render) GTEST_SKIP();
  const s32 no = sound->getStreamNo(0, kSong);
  bool sawRoll = false, sawSong = false;
  const s32 held = runCase(kRollLabel, 600, [&](u32) {
    sawRoll |= units->getStaffRoll() != nullptr;
    sawSong |= sound->getStreamMarkerNo(0, no) == 0;
  });
  ASSERT_GE(held, 0) << "the script reaches its end; held at " << player->mExtendRoutine;
  EXPECT_GT(held, 20) << "the text is held while the roll plays";
  EXPECT_TRUE(sawRoll);
  EXPECT_TRUE(sawSong);
  EXPECT_EQ(fades(no), 1u) << "the song faded once, at its marker";
  ASSERT_TRUE(until([&] { return !units->getStaffRoll(); }, 60)) << "276 ends the roll";
}

}  // namespace
