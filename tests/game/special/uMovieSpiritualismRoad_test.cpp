// Spirit vision's movie in the real main system, headless on Mesa, playing
// the bundle's movie on the stepped clock: its frame at 30 frames a second,
// pause and resume, a seek onto a chapter start, the end held until the
// stop, the picture in its window read back, and the chapter skip of the
// spirit vision unit with a second skip queued during the first.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/movie/uMovie.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/special/cSpiritChapterMgr.h"
#include "game/special/uMovieSpiritualism.h"
#include "game/special/uSpiritVision.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

// The bundle's "movie\sample": 48 frames at 24 a second, two seconds, 60
// frames of spirit vision.
constexpr u32 kMovieFrames = 60;

class uMovieSpiritualismRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles({"movie/sample.mp4", "movie/hit/sp_00_00.mhd"}));
    ASSERT_TRUE(h.addBundleShaders());
    ScenarioHarness::Options o;
    o.scenario = false;
    ASSERT_TRUE(h.start(o));
    movie = h.onGameValue([&] {
      auto* unit = new uMovieSpiritualism;
      return h.getMain()->getUnit()->addUnit(unit, sAppUnit::LINE_ETC, 0) ? unit : nullptr;
    });
    ASSERT_NE(movie, nullptr);
    h.frames(2);
    ASSERT_TRUE(h.onGameValue([&] { return movie->isSetupDone(); }));
  }
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  s32 status() { return read([&] { return movie->getMovie()->getStatus(); }); }
  bool playing() {
    return h.waitUntil([&] { return movie->getMovie()->getStatus() == uMovie::STATUS_PLAYING; }, 600);
  }

  ScenarioHarness h;
  uMovieSpiritualism* movie = nullptr;
};

TEST_F(uMovieSpiritualismRoad, ItsFrameFollowsThePositionAtThirtyFramesASecond) {
  ASSERT_TRUE(read([&] { return movie->play("sample"); }));
  EXPECT_EQ(read([&] { return std::string(movie->getPath()); }), "movie\\sample");
  EXPECT_FALSE(read([&] { return movie->play("sample"); })) << "refused while a routine runs";
  ASSERT_TRUE(playing());
  EXPECT_TRUE(read([&] { return movie->isStarted() && movie->getMovie()->getTrans(); })) << "drawn once started";
  EXPECT_TRUE(h.waitUntil([&] { return movie->isReallyPlaying(); }, 60));
  // Each frame the stepped clock moves a thirtieth of a second.
  std::vector<std::pair<s32, u32>> seen;
  h.runUntil(
      [&] {
        seen.emplace_back(movie->getMovie()->getTime(), movie->getFrame());
        return seen.back().first >= 1000;
      },
      60);
  ASSERT_GE(seen.size(), 2u);
  for (const auto& [ms, frame] : seen) EXPECT_EQ(frame, uMovieSpiritualism::frameOfTime(ms)) << ms;
  EXPECT_LT(seen.back().first, 1034) << "the step is a thirtieth of a second";
  EXPECT_EQ(seen.back().second, 30u) << "the first position past a second";
  EXPECT_EQ(seen[seen.size() - 2].second, 29u);
  // Held at one second exactly: frame 30.
  h.onGame([&] { movie->pause(); });
  ASSERT_TRUE(h.waitUntil([&] { return movie->getMovie()->getStatus() == uMovie::STATUS_PAUSED; }, 30));
  h.onGame([&] { movie->seek(1000000); });
  ASSERT_TRUE(h.waitUntil([&] { return !movie->isSeeking(); }, 60));
  h.frames(1);
  EXPECT_EQ(read([&] { return movie->getMovie()->getTime(); }), 1000);
  EXPECT_EQ(read([&] { return movie->getFrame(); }), 30u) << "frame 30 at 1,000 ms";
}

TEST_F(uMovieSpiritualismRoad, PauseResumeSeekAndTheEndHeldUntilTheStop) {
  ASSERT_TRUE(read([&] { return movie->play("sample"); }));
  ASSERT_TRUE(playing());
  h.frames(6);
  h.onGame([&] { movie->pause(); });
  ASSERT_TRUE(h.waitUntil([&] { return movie->getMovie()->getStatus() == uMovie::STATUS_PAUSED; }, 30));
  EXPECT_TRUE(read([&] { return movie->isPaused(); }));
  EXPECT_FALSE(read([&] { return movie->isEnd(); })) << "paused by the unit itself";
  const u32 at = read([&] { return movie->getFrame(); });
  h.frames(10);
  EXPECT_EQ(read([&] { return movie->getFrame(); }), at) << "no frame counted while paused";
  h.onGame([&] { movie->resume(); });
  EXPECT_FALSE(read([&] { return movie->isPaused(); }));
  ASSERT_TRUE(playing());
  h.frames(5);
  EXPECT_GT(read([&] { return movie->getFrame(); }), at);

  // A seek onto the start of chapter 3 lands in that chapter.
  cSpiritChapterMgr chapters;
  chapters.init(kMovieFrames);
  h.onGame([&] { movie->seek(chapters.get(3)); });
  ASSERT_TRUE(h.waitUntil([&] { return !movie->isSeeking(); }, 60));
  h.frames(1);
  const u32 landed = read([&] { return movie->getFrame(); });
  EXPECT_EQ(chapters.getChapter(cSpiritChapterMgr::frameToUs(landed)), 3) << landed;
  EXPECT_NEAR(f64(landed), 36.0, 3.0);

  // The end: the routine stays, ended, until the owner asks for the stop.
  ASSERT_TRUE(h.waitUntil([&] { return movie->isEnd(); }, 120));
  EXPECT_EQ(status(), uMovie::STATUS_STOPPED);
  h.frames(10);
  EXPECT_TRUE(read([&] { return movie->isEnd() && movie->isExecute(); }));
  h.onGame([&] { movie->requestStop(); });
  ASSERT_TRUE(h.waitUntil([&] { return !movie->isExecute(); }, 10));
  EXPECT_FALSE(read([&] { return movie->getMovie()->getTrans(); }));
  EXPECT_TRUE(read([&] { return movie->play("sample"); })) << "a new play once it has stopped";
  ASSERT_TRUE(playing());
}

// The window is the layout's (195, 45) by (675, 422) at the screen's scale,
// laid on the game viewport as the movie unit lays a draw rectangle.
TEST_F(uMovieSpiritualismRoad, APictureShowsInsideItsScaledWindowOnly) {
  s32 sw = 0, sh = 0;
  h.onGame([&] { h.getMain()->getScreenSize(&sw, &sh); });
  const f32 sx = f32(sw) / 1066.0f, sy = f32(sh) / 640.0f;
  const std::vector<f32> want = {195.0f * sx, 45.0f * sy, 675.0f * sx, 422.0f * sy};
  const std::vector<f32> rect = read([&] {
    const uMovie* m = movie->getMovie();
    return std::vector<f32>(m->mDrawRect, m->mDrawRect + 4);
  });
  EXPECT_EQ(rect, want);
  EXPECT_TRUE(read([&] { return movie->getMovie()->mUseDrawRect; }));
  // The scene's viewport, as a game screen shows it.
  h.onGame([&] { sAppCamera::get()->setCamera(nullptr); });
  ASSERT_TRUE(read([&] { return movie->play("sample"); }));
  ASSERT_TRUE(playing());
  ASSERT_TRUE(h.waitUntil([&] { return movie->getMovie()->getShownIndex() >= 0; }, 60));
  h.frames(3);
  const KxRect view = read([&] { return sAppCamera::get()->getGameRect(); });
  s32 w = 0, ht = 0;
  const std::vector<u8> px = h.readScreen(&w, &ht);
  ASSERT_EQ(size_t(w) * size_t(ht) * 4, px.size());
  ASSERT_EQ(w, sw);
  ASSERT_EQ(ht, sh);
  // Where the movie's red field (its lower half) lies, rows from the top.
  s32 l = w, r = -1, t = ht, b = -1;
  for (s32 y = 0; y < ht; ++y)
    for (s32 x = 0; x < w; ++x) {
      const u8* p = &px[(size_t(ht - 1 - y) * size_t(w) + size_t(x)) * 4];
      if (std::abs(p[0] - 200) < 40 && std::abs(p[1] - 40) < 40 && std::abs(p[2] - 40) < 40)
        l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    }
  ASSERT_GE(r, l) << "no picture on the screen";
  const f32 vw = f32(view.right - view.left), vh = f32(view.bottom - view.top);
  const f32 left = f32(view.left) + rect[0] / f32(sw) * vw, right = f32(view.left) + (rect[0] + rect[2]) / f32(sw) * vw;
  const f32 mid = f32(view.top) + (rect[1] + rect[3] * 0.5f) / f32(sh) * vh;
  const f32 bottom = f32(view.top) + (rect[1] + rect[3]) / f32(sh) * vh;
  EXPECT_NEAR(f32(l), left, 2.0f);
  EXPECT_NEAR(f32(r + 1), right, 2.0f);
  EXPECT_NEAR(f32(t), mid, 2.0f);
  EXPECT_NEAR(f32(b + 1), bottom, 2.0f);
  // Outside the window the scene shows: the corners of the viewport are no picture.
  for (const auto& [x, y] : {std::pair{view.left + 1, view.top + 1}, std::pair{view.right - 2, view.bottom - 2}}) {
    const u8* p = &px[(size_t(ht - 1 - y) * size_t(w) + size_t(x)) * 4];
    EXPECT_FALSE(std::abs(p[0] - 200) < 40 && std::abs(p[1] - 40) < 40 && std::abs(p[2] - 40) < 40) << x << "," << y;
  }
}

TEST_F(uMovieSpiritualismRoad, AMissingMovieLeavesNothingPlayingAndALongNameIsCut) {
  ASSERT_TRUE(read([&] { return movie->play("nothing_here"); }));
  ASSERT_TRUE(h.waitUntil([&] { return !movie->isExecute(); }, 10));
  EXPECT_FALSE(read([&] { return movie->isStarted(); }));
  const std::string name(80, 'n');
  ASSERT_TRUE(read([&] { return movie->play(name.c_str()); }));
  const std::string path = read([&] { return std::string(movie->getPath()); });
  EXPECT_EQ(path.size(), 63u);
  EXPECT_EQ(path, ("movie\\" + name).substr(0, 63));
  EXPECT_FALSE(read([&] { return movie->play(nullptr); }));
}

// The spirit vision unit skips through the chapters of its movie: the
// next chapter, and a press of "next" during that skip queues one more,
// which runs once the first has settled; then the movie plays on.
TEST_F(uMovieSpiritualismRoad, ASkipQueuedDuringASkipRunsOnceTheFirstHasSettled) {
  uSpiritVision* vision = read([&] {
    auto* v = new uSpiritVision;
    return h.getMain()->getUnit()->addUnit(v, sAppUnit::LINE_ETC, 0) ? v : nullptr;
  });
  ASSERT_NE(vision, nullptr);
  h.frames(2);
  ASSERT_TRUE(read([&] { return movie->play("sample"); }));
  ASSERT_TRUE(playing());
  h.onGame([&] {
    vision->setMovie(movie);
    vision->setPlayMode(uSpiritVision::PLAY_INVESTIGATE);
  });
  // The start sequence ends once the movie plays; without a sub-panel
  // controller the play then waits where it resumes.
  ASSERT_TRUE(h.waitUntil([&] { return !vision->isStartRoutine(); }, 60)) << "the start sequence";
  EXPECT_TRUE(read([&] { return vision->isExecute() && !vision->isMainRoutine(); }));
  h.onGame([&] {
    vision->mTotalFrame = kMovieFrames;
    vision->mChapterMgr.init(kMovieFrames);  // 0, 12, 24, 36, 48
    movie->seek(0);  // back into chapter 0 after the start's frames
  });
  ASSERT_TRUE(h.waitUntil([&] { return !movie->isSeeking(); }, 60));
  h.frames(1);
  // No button, no marker, nothing queued: no skip.
  EXPECT_EQ(read([&] { return vision->getSkipTime(vision->getNow()); }), cSpiritChapterMgr::NO_TIME);
  EXPECT_FALSE(read([&] { return vision->requestSkip(cSpiritChapterMgr::NO_TIME, false); }));
  const s64 next = read([&] { return vision->mChapterMgr.getNextTime(vision->getNow()); });
  ASSERT_EQ(next, vision->mChapterMgr.get(1));
  ASSERT_TRUE(read([&] { return vision->requestSkip(next, false); }));
  EXPECT_TRUE(read([&] { return vision->isChapterSkip() && vision->mSeeking == 1; }));
  EXPECT_EQ(read([&] { return vision->mChapter; }), 1u);
  EXPECT_TRUE(read([&] { return movie->isPaused(); })) << "paused by the skip";
  h.frames(3);
  h.onGame([&] { vision->mSkipRequest = uSpiritVision::SKIP_NEXT; });  // as a press of "next" does
  // The first skip settles, then the queued one runs from where it landed.
  ASSERT_TRUE(h.runUntil([&] { return vision->mChapter == 2; }, 120) < 120);
  EXPECT_TRUE(read([&] { return vision->isChapterSkip(); }));
  EXPECT_EQ(read([&] { return vision->mSkipRequest; }), u32(uSpiritVision::SKIP_NONE)) << "used up";
  EXPECT_EQ(read([&] { return vision->mSeekTime; }), vision->mChapterMgr.get(2));
  ASSERT_TRUE(h.runUntil([&] { return !vision->isChapterSkip(); }, 120) < 120);
  EXPECT_EQ(read([&] { return vision->mSeeking; }), 0u);
  EXPECT_FALSE(read([&] { return movie->isPaused(); })) << "the movie plays on";
  ASSERT_TRUE(playing());
  h.frames(2);
  const u32 frame = read([&] { return movie->getFrame(); });
  EXPECT_EQ(vision->mChapterMgr.getChapter(cSpiritChapterMgr::frameToUs(frame)), 2) << frame;
}

// The play button pauses the movie only once it really plays; a second
// press resumes it.
TEST_F(uMovieSpiritualismRoad, ThePlayButtonPausesOnlyAMovieThatReallyPlays) {
  uSpiritVision* vision = read([&] {
    auto* v = new uSpiritVision;
    return h.getMain()->getUnit()->addUnit(v, sAppUnit::LINE_ETC, 0) ? v : nullptr;
  });
  ASSERT_NE(vision, nullptr);
  h.frames(2);  // its own parts made
  h.onGame([&] { vision->setMovie(movie); });
  EXPECT_FALSE(read([&] { return vision->pressPlayButton(); })) << "no movie plays yet";
  EXPECT_FALSE(read([&] { return vision->mPause; }));
  ASSERT_TRUE(read([&] { return movie->play("sample"); }));
  ASSERT_TRUE(h.waitUntil([&] { return movie->isReallyPlaying(); }, 600));
  EXPECT_TRUE(read([&] { return vision->pressPlayButton(); }));
  EXPECT_TRUE(read([&] { return vision->mPause && movie->isPaused(); }));
  EXPECT_TRUE(read([&] { return vision->pressPlayButton(); }));
  EXPECT_TRUE(read([&] { return !vision->mPause && vision->mPausePrev && !movie->isPaused(); }));
}

}  // namespace
