// The court banner: command 193 shows one of the three titles on instance 4
// or hides the banner, an index outside 0-2 changes nothing, and its save
// block keeps shown, sequence and index, refusing a damaged block.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/KxBytes.h"
#include "game/court/uTestimonyGUI.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/script/sScenario.h"
#include "tests/game/court/CourtGuiFixture.h"
#include "tests/support/ScenarioHarness.h"

namespace {

// Runs command 193 as small script cases against the banner unit and compares the unit's own state
// with the sequence set on its drawn instance. Direct calls to show prepare the state before a
// command or a load, so each check can tell a change from a value left over. The save block is
// tested on its raw words, first intact and then damaged one way at a time.
class CourtBannerTest : public kxtest::CourtGuiFixture {
 protected:
  // The first argument is the title's index and the second shows or hides, so "banner off" is {1,
  // 0}.
  std::vector<Case> makeCases() override {
    return {
        {"banner 0", 193, {0, 1}, nullptr, GOES_ON, nullptr}, {"banner 1", 193, {1, 1}, nullptr, GOES_ON, nullptr},
        {"banner 2", 193, {2, 1}, nullptr, GOES_ON, nullptr}, {"banner 3", 193, {3, 1}, nullptr, GOES_ON, nullptr},
        {"banner -1", 193, {-1, 1}, nullptr, GOES_ON, nullptr}, {"banner off", 193, {1, 0}, nullptr, GOES_ON, nullptr},
    };
  }
  uTestimonyGUI* banner() { return units->getTestimonyGUI().get(); }
  // Gives -1 when the unit or its instance is absent, so a comparison fails instead of reading
  // through null.
  s32 instanceSequence() {
    const uTestimonyGUI* t = banner();
    return t && t->mpInstBanner ? t->mpInstBanner->getSequenceId() : -1;
  }
};

TEST_F(CourtBannerTest, TheBannerStartsHiddenOnItsFirstTitle) {
  if (!render) GTEST_SKIP();
  ASSERT_NE(banner()->mpInstBanner, nullptr);
  EXPECT_FALSE(banner()->isShown());
  EXPECT_FALSE(banner()->isMove());
  EXPECT_FALSE(banner()->isPlay());
  EXPECT_EQ(instanceSequence(), 1000000);
  EXPECT_EQ(banner()->getPriority(), uTestimonyGUI::PRIORITY);
}

TEST_F(CourtBannerTest, CommandShowsTheTitleOfItsIndexOrHidesTheBanner) {
  if (!render) GTEST_SKIP();
  struct Row {
    const char* label;
    bool shownBefore;  // banner 2 shows first
    bool shown;
    // The sequences do not follow the index evenly: 0, 1 and 2 give 1000000, 1000007 and 1000008.
    s32 sequence, index;
  } rows[] = {
      {"banner 0", false, true, 1000000, 0}, {"banner 1", false, true, 1000007, 1},
      {"banner 2", false, true, 1000008, 2}, {"banner 3", true, true, 1000008, 2},
      {"banner -1", false, false, 1000000, 0}, {"banner off", true, false, 1000008, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    resetStory();
    banner()->show(false, 0);
    // Hiding keeps the last title, so title 0 has to be shown once to bring sequence and index
    // back to the start. The "banner off" row relies on the same rule: after title 2, the command
    // {1, 0} hides the banner but leaves 1000008 and 2.
    banner()->show(true, 0);
    banner()->show(r.shownBefore, 2);
    if (!r.shownBefore) banner()->show(false, 0);
    // The script runs on even when the index is out of range.
    EXPECT_EQ(runLabel(caseLabel(r.label)), GOES_ON);
    EXPECT_EQ(banner()->isShown(), r.shown);
    EXPECT_EQ(banner()->isMove(), r.shown);
    EXPECT_EQ(banner()->isPlay(), r.shown);
    EXPECT_EQ(instanceSequence(), r.sequence);
    EXPECT_EQ(banner()->mBanner, r.index);
  }
}

TEST_F(CourtBannerTest, TheSaveBlockRestoresTheBannerAndRefusesADamagedOne) {
  if (!render) GTEST_SKIP();
  banner()->show(true, 1);
  u8 bytes[uTestimonyGUI::SAVE_SIZE] = {};
  cSaveBlock out(bytes, sizeof bytes);
  banner()->saveState(out);
  // Three 32-bit words: shown at 0, sequence at 4, index at 8.
  EXPECT_EQ(kxRead32(bytes), 1u);
  EXPECT_EQ(kxRead32(bytes + 4), 1000007u);
  EXPECT_EQ(kxRead32(bytes + 8), 1u);

  // Hides the banner so that only the load can bring it back.
  banner()->show(false, 0);
  ASSERT_TRUE(banner()->loadState(cSaveBlockView(bytes, sizeof bytes)));
  EXPECT_TRUE(banner()->isShown());
  EXPECT_EQ(instanceSequence(), 1000007);
  EXPECT_EQ(banner()->mBanner, 1);

  struct Damage {
    const char* what;
    // The room is the length given to the view. "short" writes the 1 that is already there, so its
    // only damage is the 8 bytes of room, which cut off the index.
    u32 offset, value, room;
  } damaged[] = {
      {"shown 2", 0, 2, 12}, {"index 3", 8, 3, 12}, {"index -1", 8, 0xffffffffu, 12}, {"short", 0, 1, 8},
  };
  for (const Damage& d : damaged) {
    SCOPED_TRACE(d.what);
    // Starts from the intact block each time, so damage never adds up across rows.
    u8 copy[sizeof bytes];
    std::memcpy(copy, bytes, sizeof bytes);
    kxWrite32(copy + d.offset, d.value);
    banner()->show(false, 0);
    EXPECT_FALSE(uTestimonyGUI::checkState(cSaveBlockView(copy, d.room)));
    EXPECT_FALSE(banner()->loadState(cSaveBlockView(copy, d.room)));
    EXPECT_FALSE(banner()->isShown()) << "a refused block changes nothing";
  }
}

// On screen in the real main system: the banner a command showed is drawn,
// and not while the scenario's backlog bit is set.
TEST(CourtBannerRoad, TheBannerIsNotDrawnWhileTheBacklogBitIsSet) {
  if (!kxtest::ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  kxtest::ScenarioHarness h;
  ScriptFixture s("sce01");
  s.text("A").command(193, {1, 1}).text("B").command(23).page();
  ASSERT_EQ(h.addScript(s), 0u);
  ASSERT_TRUE(h.addBundleShaders());
  ASSERT_TRUE(h.start());
  ASSERT_TRUE(h.play(0));
  ASSERT_TRUE(h.waitAtPageEnd(0));
  auto bannerPixels = [&] {
    // Lets frames pass before reading the screen, so the count follows the bit just changed.
    h.frames(2);
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readScreen(&w, &ht);
    const KxColor c = CourtDemoFiles::kBannerColour;
    u32 n = 0;
    // Four bytes make a pixel. Each colour channel may be off by 6, so a channel of 100 accepts 94
    // to 106.
    for (size_t i = 0; i + 3 < px.size(); i += 4)
      if (std::abs(px[i] - c.r) <= 6 && std::abs(px[i + 1] - c.g) <= 6 && std::abs(px[i + 2] - c.b) <= 6) ++n;
    return n;
  };
  sAppUnit* units = h.getMain()->getUnit();
  EXPECT_TRUE(h.onGameValue([&] { return units->getTestimonyGUI()->isShown(); }));
  EXPECT_GT(bannerPixels(), 0u);
  auto backlogBit = [&](bool on) {
    h.onGame([&] {
      sScenario* sc = sScenario::get();
      // Changes this one bit and keeps the scenario's other flags.
      sc->mSceFlag = on ? sc->mSceFlag | sScenario::SCE_FLAG_BACKLOG : sc->mSceFlag & ~sScenario::SCE_FLAG_BACKLOG;
    });
  };
  backlogBit(true);
  EXPECT_EQ(bannerPixels(), 0u);
  backlogBit(false);
  // No command shows the banner again, so its return means the bit only held back the drawing.
  EXPECT_GT(bannerPixels(), 0u);
}

}  // namespace
