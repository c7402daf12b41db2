// The spirit vision unit's own rules: its play modes, the segment a script
// may pick, the 70-frame start wait and when the movie may be skipped.
#include "game/special/uSpiritVision.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/KxBytes.h"
#include "engine/core/KxDebugReport.h"
#include "game/framework/sAppFlag.h"
#include "game/menu/sAppSaveData.h"

namespace {

TEST(SpiritVisionPlayMode, EachModeSetsItsFlagsAndStartsAPlay) {
  struct Case {
    s32 mode;
    u8 watchOnly;
    bool playOnce;
  };
  const Case cases[] = {{uSpiritVision::PLAY_WATCH, 1, false},
                        {uSpiritVision::PLAY_INVESTIGATE, 0, false},
                        {uSpiritVision::PLAY_ONCE, 1, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    uSpiritVision v;
    EXPECT_EQ(v.mEnded, 1) << "no play yet";
    v.mTutorialNo = 3;
    v.mStartWait = false;
    v.setPlayMode(c.mode);
    EXPECT_EQ(v.mWatchOnly, c.watchOnly);
    EXPECT_EQ(v.mPlayOnce, c.playOnce);
    EXPECT_EQ(v.mEnded, 0);
    EXPECT_EQ(v.mTutorialNo, -1);
    EXPECT_TRUE(v.isStartWait());
    EXPECT_TRUE(v.isExecute());
  }
}

// The panel takes input from frame 70 on, not 69; a seek back does not
// bring the wait back.
TEST(SpiritVisionStartWait, EndsAtFrameSeventy) {
  struct Case {
    f32 frame;
    bool wait;
  };
  const Case cases[] = {{0.0f, true}, {69.0f, true}, {69.9f, true}, {70.0f, false}, {71.0f, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.frame);
    uSpiritVision v;
    v.updateStartWait(c.frame);
    EXPECT_EQ(v.isStartWait(), c.wait);
  }
  uSpiritVision v;
  v.updateStartWait(80.0f);
  v.updateStartWait(10.0f);
  EXPECT_FALSE(v.isStartWait());
}

// A segment outside the kind's table changes nothing: not the segment, the
// list nor the panel's selection.
TEST(SpiritVisionSegment, OnlyTheKindsSegmentsAreTaken) {
  uSpiritVision v;
  v.mKind = 2;  // three segments
  v.setSegment(1);
  ASSERT_EQ(v.mSegment, 1);
  const u32 listed = v.getAssertionMgr().mAssertionNum;
  ASSERT_GT(listed, 0u);
  EXPECT_EQ(v.getAssertionMgr().mPhase, 1u);
  v.mPanelSelect = 4;
  for (s32 bad : {3, 4, -1}) {
    SCOPED_TRACE(bad);
    v.setSegment(bad);
    EXPECT_EQ(v.mSegment, 1);
    EXPECT_EQ(v.getAssertionMgr().mAssertionNum, listed);
    EXPECT_EQ(v.mPanelSelect, 4u);
  }
  v.setSegment(2);
  EXPECT_EQ(v.mSegment, 2);
  EXPECT_EQ(v.mPanelSelect, 0u) << "a new segment selects its first assertion";

  uSpiritVision none;
  none.mKind = 5;  // no segment table
  none.setSegment(0);
  EXPECT_EQ(none.getAssertionMgr().mAssertionNum, 0u);
  EXPECT_EQ(uSpiritVision::getSegmentNum(5), 0u);
  EXPECT_EQ(uSpiritVision::getSegmentNum(7), 0u);
}

// A movie seen to its end may be skipped the next time; the skip setting 2
// makes every kind skippable.
TEST(SpiritVisionSkip, TheSeenBitOrTheSkipSettingOffersTheSkip) {
  sAppSaveData save;
  uSpiritVision v;
  v.mKind = 3;
  EXPECT_FALSE(v.isSkippable());
  v.mStartWait = false;
  v.finishMovie();
  EXPECT_TRUE(v.isStartWait());
  EXPECT_EQ(save.getSpiritSeenBits(), 1u << 3);
  EXPECT_TRUE(v.isSkippable());

  uSpiritVision other;
  other.mKind = 4;
  EXPECT_FALSE(other.isSkippable());
  kxWrite32(save.getSystemBlock() + nSaveData::SYS_SKIP_MODE, 2);
  EXPECT_TRUE(other.isSkippable());
  kxWrite32(save.getSystemBlock() + nSaveData::SYS_SKIP_MODE, 1);
  EXPECT_FALSE(other.isSkippable());
}

TEST(SpiritVisionQueries, PausedWithoutAUnit) { EXPECT_TRUE(uSpiritVision::isMoviePaused()); }

}  // namespace

namespace {

// A press while the movie is not yet really playing does nothing; a paused
// movie always resumes.
TEST(SpiritVisionPlayButton, APressBeforeTheMovieReallyPlaysIsIgnored) {
  struct Case {
    const char* what;
    bool paused;
    bool taken;
    bool pausedAfter;
  };
  const Case cases[] = {{"playing, no movie yet", false, false, false}, {"paused", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uSpiritVision v;
    v.mPause = c.paused;
    EXPECT_EQ(v.pressPlayButton(), c.taken);
    EXPECT_EQ(v.mPause, c.pausedAfter);
    EXPECT_EQ(v.mPausePrev, c.taken ? c.paused : false);
  }
}

}  // namespace

namespace {

// The start command filters the kind; one past 6 reaching the unit is a
// program error.
TEST(SpiritVisionStartDeathTest, AKindPastSixIsAProgramError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setDebugReportHandler(&gKxDebugChannel, [](const char* m, void*) { std::fputs(m, stderr); }, nullptr);
        uSpiritVision::startSpiritVision(7);
      },
      ::testing::ExitedWithCode(1), "Invalid mSpiritKind.\nmSpiritKind=7");
}

}  // namespace

namespace {

// System flag 1 is on from a play's start to its end, and a unit that goes
// mid-play takes it off.
TEST(SpiritVisionShow, SystemFlagOneSpansThePlay) {
  sAppFlag flags;
  {
    uSpiritVision v;
    EXPECT_FALSE(sAppFlag::isSystemFlag(uSpiritVision::SHOW_SYS_FLAG));
    // The start sequence covers the screen first, then makes the play ready.
    auto start = [&](s32 mode) {
      v.setPlayMode(mode);
      v.move();
      EXPECT_FALSE(sAppFlag::isSystemFlag(uSpiritVision::SHOW_SYS_FLAG)) << "the cover's frame";
      v.move();
      EXPECT_TRUE(sAppFlag::isSystemFlag(uSpiritVision::SHOW_SYS_FLAG));
    };
    start(uSpiritVision::PLAY_INVESTIGATE);
    v.finishPlay();
    EXPECT_FALSE(sAppFlag::isSystemFlag(uSpiritVision::SHOW_SYS_FLAG));
    EXPECT_EQ(v.mEnded, 1);
    start(uSpiritVision::PLAY_WATCH);
  }
  EXPECT_FALSE(sAppFlag::isSystemFlag(uSpiritVision::SHOW_SYS_FLAG)) << "cleared by the destructor";
}

}  // namespace

namespace {

// The sub-panel controller holds its decisions only while a skip or a
// replay runs, not through the whole play.
TEST(SpiritVisionQueries, PlayingMeansASkipOrAReplay) {
  uSpiritVision v;
  EXPECT_FALSE(v.isPlaying());
  v.setPlayMode(uSpiritVision::PLAY_INVESTIGATE);
  EXPECT_FALSE(v.isPlaying()) << "the play itself";
  ASSERT_TRUE(v.requestSkip(0, false));
  EXPECT_TRUE(v.isPlaying()) << "a chapter skip";
}

}  // namespace

namespace {

std::string gPrinted;

// The tutorial routines that answer the controller print its absence and
// end, leaving the script's wait free to end; nothing else changes.
TEST(SpiritVisionTutorial, ARoutineWithoutTheControllerEndsPrinted) {
  struct Case {
    s32 step;
    const char* routine;
    bool started;  // the start sequence ran first (it clears the answer)
  };
  const Case cases[] = {{4, "moveTutorialButtonSelect", false},
                        {7, "moveTutorialSenseSelect", false},
                        {8, "moveTutorialButtonSelect", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.step);
    uSpiritVision v;
    v.mKind = 5;  // no movie: the start sequence of step 8 needs none
    v.mAnswer = 2;
    gPrinted.clear();
    nativeSetDebugOutput([](int, const char* text) { gPrinted += text; });
    v.startTutorial(c.step);
    for (u32 i = 0; i < 10 && v.isExecute(); ++i) v.move();
    nativeSetDebugOutput(nullptr);
    const std::string printed = gPrinted;
    EXPECT_FALSE(v.isExecute()) << "the routine ends";
    EXPECT_FALSE(v.isTutorialExecute());
    EXPECT_NE(printed.find(std::string("uSpiritVision::") + c.routine + "()"), std::string::npos) << printed;
    EXPECT_EQ(v.mAnswer, c.started ? -1 : 2) << "no judgement";
  }
}

// A positioned movie keeps play state 2, where nothing may operate, until
// it is closed; the close gives the flag back.
TEST(SpiritVisionTutorial, APositionedMovieIsNotOperable) {
  sAppFlag flags;
  uSpiritVision v;
  v.positionMovie(80);
  EXPECT_EQ(v.mTutorialFrame, 80u);
  EXPECT_EQ(v.mPlayState, uSpiritVision::RUN_POSITIONED);
  EXPECT_FALSE(v.isOperable());
  v.move();
  EXPECT_TRUE(sAppFlag::isSystemFlag(uSpiritVision::SHOW_SYS_FLAG));
  v.closePositionedMovie();
  v.move();
  EXPECT_FALSE(v.isExecute());
  EXPECT_EQ(v.mPlayState, uSpiritVision::RUN_IDLE);
  EXPECT_EQ(v.mEnded, 1);
  EXPECT_FALSE(sAppFlag::isSystemFlag(uSpiritVision::SHOW_SYS_FLAG));
}

}  // namespace
