// The point-out movie's answers and its save block, on a unit off the hub.
#include "game/special/uPointOutMovie.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "game/framework/sAppUnit.h"

namespace {

// Builds units directly, without the harness, and checks them by their fields and return values.
// The answer slots are the state most tests share: registering fills them, clearing resets them to
// -1, the hit result is judged against them, and the save block carries them. The death tests come
// last and run the start and set-up far enough to reach each report.
std::vector<s32> answers(const uPointOutMovie& m) {
  return std::vector<s32>(m.mAnswer, m.mAnswer + uPointOutMovie::ANSWER_NUM);
}

TEST(uPointOutMovie, AnswersFillTheFirstEmptySlotsAndAreScannedUpToTheFirstEmptyOne) {
  // In the fourth case 4, 8, 9 are registered and slot 1 is emptied, leaving 4, -1, 9, -1. The
  // scan for 9 stops at slot 1, so 9 is not correct although slot 2 holds it.
  const struct {
    const char* what;
    std::vector<s32> registered;
    std::vector<s32> holes;  // slots emptied afterwards
    s32 id;
    bool correct;
    std::vector<s32> kept;
  } cases[] = {
      {"a fifth changes nothing", {1, 2, 3, 4, 5}, {}, 5, false, {1, 2, 3, 4}},
      {"the fourth counts", {1, 2, 3, 4, 5}, {}, 4, true, {1, 2, 3, 4}},
      {"-1 registered is never right", {-1, 7}, {}, -1, false, {7, -1, -1, -1}},
      {"an id past an empty slot", {4, 8, 9}, {1}, 9, false, {4, -1, 9, -1}},
      {"no answers", {}, {}, 0, false, {-1, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uPointOutMovie m;
    // An id of -1 leaves its slot looking empty, so after -1 the 7 lands in slot 0.
    for (s32 id : c.registered) m.registerAnswer(id);
    for (s32 slot : c.holes) m.mAnswer[slot] = -1;
    EXPECT_EQ(answers(m), c.kept);
    EXPECT_EQ(m.isCorrect(c.id), c.correct);
  }
}

TEST(uPointOutMovie, ClearingTheAnswersKeepsTheLastResult) {
  uPointOutMovie m;
  m.registerAnswer(3);
  m.mHitID = 3;
  m.clearAnswer();
  EXPECT_EQ(answers(m), (std::vector<s32>{-1, -1, -1, -1}));
  EXPECT_EQ(m.mHitID, 3);
  // The kept hit id 3 no longer counts, since the scan meets an empty slot at once.
  EXPECT_FALSE(m.isCorrect(m.mHitID));
}

TEST(uPointOutMovie, ANewUnitRunsNoRoutine) {
  uPointOutMovie m;
  EXPECT_FALSE(m.isExecute());
  EXPECT_FALSE(m.isBusy());
  EXPECT_FALSE(m.isPlayWait());
  EXPECT_FALSE(m.isCursorMove());
  EXPECT_FALSE(m.isDecideEnable());
  EXPECT_TRUE(m.isWaitPointing());
  EXPECT_EQ(m.mHitID, -1);
  EXPECT_EQ(m.mSpiritKind, 2);
}

TEST(uPointOutMovie, TheSaveBlockKeepsKindAnswersResultAndChannel) {
  uPointOutMovie m;
  m.mShowGauge = true;
  m.mControlEnable = true;
  // A new unit holds kind 2, which loading refuses, so a kind of 0 or 1 must be set for the round
  // trip.
  m.mSpiritKind = 1;
  m.mHitID = 6;
  m.registerAnswer(6);
  m.registerAnswer(2);
  m.mChannel = 1;
  u8 raw[uPointOutMovie::SAVE_SIZE];
  // The filler shows that bytes 2 and 3, zero in the expected block, were really zeroed and not
  // left over.
  std::memset(raw, 0xAA, sizeof raw);
  cSaveBlock out(raw, sizeof raw);
  out.clear();
  m.saveState(out);
  // Two flag bytes and two zero bytes, then little-endian 32-bit values: the kind at 4, the hit id
  // at 8, four answers from 12 and the channel at 28. Empty answers are stored as FF FF FF FF.
  const u8 expect[uPointOutMovie::SAVE_SIZE] = {1, 1, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 6, 0, 0, 0,
                                                2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(raw, expect, sizeof raw), 0);

  uPointOutMovie back;
  ASSERT_TRUE(back.loadState(cSaveBlockView(raw, sizeof raw)));
  EXPECT_TRUE(back.mShowGauge);
  EXPECT_TRUE(back.mControlEnable);
  EXPECT_EQ(back.mSpiritKind, 1);
  EXPECT_EQ(back.mHitID, 6);
  EXPECT_EQ(answers(back), (std::vector<s32>{6, 2, -1, -1}));
  EXPECT_EQ(back.mChannel, 1u);
  EXPECT_FALSE(back.isExecute()) << "no routine until the next play";
  EXPECT_FALSE(back.isRestoring(cSaveBlockView(raw, sizeof raw)));
}

// A saved kind reaches the start, where 2 or more is a program error.
TEST(uPointOutMovie, ABlockWithAKindOutsideZeroToOneOrTooShortIsRefused) {
  for (s32 kind : {-1, 2, 7}) {
    SCOPED_TRACE(kind);
    u8 raw[uPointOutMovie::SAVE_SIZE] = {};
    // Writes the kind as four little-endian bytes: -1 becomes FF FF FF FF, 2 becomes 02 00 00 00.
    raw[4] = u8(kind), raw[5] = raw[6] = raw[7] = kind < 0 ? 0xFF : 0;
    EXPECT_FALSE(uPointOutMovie::checkState(cSaveBlockView(raw, sizeof raw)));
    uPointOutMovie m;
    // The block holds 0 for the hit id, so a load that wrote before checking the kind would
    // replace this 5.
    m.mHitID = 5;
    EXPECT_FALSE(m.loadState(cSaveBlockView(raw, sizeof raw)));
    EXPECT_EQ(m.mHitID, 5) << "nothing changed";
  }
  u8 raw[uPointOutMovie::SAVE_SIZE] = {};
  EXPECT_TRUE(uPointOutMovie::checkState(cSaveBlockView(raw, sizeof raw)));
  EXPECT_FALSE(uPointOutMovie::checkState(cSaveBlockView(raw, sizeof raw - 1)));
}

// The set-up's reports are program errors, never expected with the game's
// data: a kind past 1 at the start, a part its line refuses, no master fader.
TEST(uPointOutMovieDeathTest, TheSetUpsReportsEndTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto reportToStderr = [] {
    // EXPECT_EXIT matches its pattern against stderr, so the report text has to be sent there.
    // Each statement installs the handler itself, inside the child process.
    setDebugReportHandler(&gKxDebugChannel, [](const char* m, void*) { std::fputs(m, stderr); }, nullptr);
  };
  EXPECT_EXIT(
      {
        reportToStderr();
        uPointOutMovie::startPointOutMovie(2);
      },
      ::testing::ExitedWithCode(1), "startPointOutMovie\\(\\) Invalid mSpiritKind.\nmSpiritKind=2");
  EXPECT_EXIT(
      {
        reportToStderr();
        uPointOutMovie m;
        m.setup();  // no unit hub: no line takes the player
      },
      ::testing::ExitedWithCode(1), "uPointOutMovie::setup\\(\\) Can't created uMoviePointOut unit.");
  EXPECT_EXIT(
      {
        reportToStderr();
        sAppUnit units;
        uPointOutMovie m;
        m.setup();  // no fade system
      },
      ::testing::ExitedWithCode(1), "uPointOutMovie::setup\\(\\) mpMasterFader is nullptr.");
}

}  // namespace
