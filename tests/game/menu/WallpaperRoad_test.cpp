// The full-screen pictures end to end in the real main system, headless, over
// the bundle's layouts: the menus' wallpaper and its choice, the picture
// between episodes by scenario number, and the episode's title card with the
// five steps of the script command that shows it.
#include <gtest/gtest.h>

#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/framework/sAppPad.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/uIOSWallpaperGUI.h"
#include "game/menu/uIntervalWallpaperGUI.h"
#include "game/menu/uOpTitleGUI.h"
#include "game/script/sScenario.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

// Handed to the harness before it starts: a layout for each of the six wallpaper choices, one for
// the interval picture and one for the title card.
const std::vector<std::string> kFiles = {
    "UI/4_menu/40_title/common_bg.gui",
    "UI/0_system/02_common/sys_wallpaper.gui",
    "UI/0_system/02_common/sys_wallpaper_crt01.gui",
    "UI/0_system/02_common/sys_wallpaper_dtc00.gui",
    "UI/0_system/02_common/sys_wallpaper_dtc01.gui",
    "UI/0_system/02_common/sys_wallpaper_dtc02.gui",
    "UI/0_system/02_common/sys_wallpaper_interval_eng.gui",
    "UI/0_system/02_common/opening_title_eng.gui",
};
// The plate colours of the bundle's layouts.
const KxColor kWallpaper[] = {{30, 60, 120, 255},  {120, 30, 30, 255},  {30, 120, 30, 255},
                              {120, 120, 30, 255}, {120, 30, 120, 255}, {30, 120, 120, 255}};
// Indexed by card number, so it needs an entry for every card below uOpTitleGUI::CARD_NUM.
const KxColor kCard[] = {{240, 60, 60, 255},   {60, 240, 60, 255},  {60, 60, 240, 255},
                         {240, 240, 60, 255}, {240, 60, 240, 255}, {60, 240, 240, 255}};
// The bit of the scenario's mState that the command holds from making the card until deleting it.
constexpr u32 kTitleCardBit = 0x20;

// The debug output takes a plain function, which can hold no state of its own, so the prints are
// kept in globals. The lock is there because the game may print on another thread than the one
// that counts.
std::mutex gPrintLock;
std::vector<std::string> gPrints;
void keepPrint(int, const char* text) {
  std::lock_guard<std::mutex> lock(gPrintLock);
  gPrints.emplace_back(text);
}

// The plate (object 2) of a GUI's instance.
KxColor plateOf(cGUIInstance* instance) {
  // A missing plate gives alpha 0. The expected colours all have alpha 255, so the comparison
  // fails with a readable value instead of the test reading through null.
  const auto* plate = uAppGUI::getObject<cGUIObjPolygon>(instance, 2);
  return plate ? plate->getVertexColor() : KxColor(0, 0, 0, 0);
}

// Starts a harness per test with the story left out, and keeps the game's debug prints so that a
// refusal can be counted. The accessors read live game objects, so the tests call them inside
// onGame or onGameValue.
class WallpaperRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    {
      std::lock_guard<std::mutex> lock(gPrintLock);
      gPrints.clear();
    }
    // Set before the start, with the list already emptied, so that prints made during the start
    // belong to this test alone.
    nativeSetDebugOutput(keepPrint);
    ASSERT_TRUE(h.addBundleFiles(kFiles));
    ScenarioHarness::Options options;
    options.scenario = false;
    ASSERT_TRUE(h.start(options));
    main = h.getMain();
  }
  // Runs before the harness member is destroyed, so prints of its shutdown are not kept. It also
  // runs after a skipped SetUp, where clearing the output does no harm.
  void TearDown() override { nativeSetDebugOutput(nullptr); }

  sAppUnit* units() const { return main->getUnit(); }
  uIOSWallpaperGUI* wallpaper() const { return units()->getIOSWallpaperGUI().get(); }
  std::string layoutOf(const uAppGUI* gui) const {
    const rGUI* r = gui ? gui->getResource() : nullptr;
    return r ? r->getPath() : "";
  }
  // Counts prints, not occurrences: one that holds the text twice adds 1. The list grows through
  // the whole test, so callers compare a count from before with one from after.
  size_t printCount(const std::string& part) const {
    std::lock_guard<std::mutex> lock(gPrintLock);
    size_t n = 0;
    for (const std::string& p : gPrints) n += p.find(part) != std::string::npos;
    return n;
  }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
};

// The rows build on each other: each starts from the wallpaper the row above left. The second 3
// therefore reloads nothing, and the four refused indices at the end must all leave 4 in place.
TEST_F(WallpaperRoad, TheWallpaperLoadsTheChosenLayoutOnceAndRefusesIndicesOutsideTheTable) {
  h.onGame([&] { units()->createIOSWallpaperGUI(); });
  h.frames(3);
  ASSERT_TRUE(h.onGameValue([&] { return wallpaper() != nullptr; }));
  EXPECT_FALSE(h.onGameValue([&] { return wallpaper()->isShown(); })) << "hidden until a menu shows it";
  EXPECT_EQ(h.onGameValue([&] { return wallpaper()->getWallpaper(); }), 0);
  EXPECT_EQ(h.onGameValue([&] { return layoutOf(wallpaper()); }), uIOSWallpaperGUI::getLayoutPath(0));

  struct Row {
    s32 index;
    s32 current;  // afterwards
    bool reload;
  };
  const Row rows[] = {{0, 0, false}, {3, 3, true}, {3, 3, false}, {5, 5, true}, {1, 1, true}, {2, 2, true},
                      {4, 4, true},  {-1, 4, false}, {6, 4, false}, {INT_MAX, 4, false}, {INT_MIN, 4, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.index);
    const rGUI* before = h.onGameValue([&] { return wallpaper()->getResource(); });
    const f32 clock = h.onGameValue([&] { return wallpaper()->getSequenceFrame(); });
    // At 0 a restarted sequence would look the same as one that plays on, and the clock comparison
    // below would prove nothing.
    ASSERT_GT(clock, 0.0f);
    const size_t refused = printCount("out of range");
    h.onGame([&] { wallpaper()->setWallpaper(r.index); });
    EXPECT_EQ(h.onGameValue([&] { return wallpaper()->getWallpaper(); }), r.current);
    EXPECT_EQ(h.onGameValue([&] { return layoutOf(wallpaper()); }), uIOSWallpaperGUI::getLayoutPath(r.current));
    // The condition adds 1 when true: one print is expected for -1, 6, INT_MAX and INT_MIN, and
    // none for 0 to 5, even when the index is already the current one.
    EXPECT_EQ(printCount("out of range"), refused + (r.index < 0 || r.index > 5));
    if (r.reload) {
      EXPECT_NE(h.onGameValue([&] { return wallpaper()->getResource(); }), before);
    } else {
      // The same layout plays on, not restarted.
      EXPECT_EQ(h.onGameValue([&] { return wallpaper()->getResource(); }), before);
      // No frame is run between the two readings, so the clock must match exactly.
      EXPECT_EQ(h.onGameValue([&] { return wallpaper()->getSequenceFrame(); }), clock);
    }
    h.frames(2);
    EXPECT_EQ(h.onGameValue([&] { return plateOf(wallpaper()->getInstance(2u)); }), kWallpaper[r.current]);
  }
}

// The wallpaper goes one priority below the menu, 260 giving 259. For 0x200000 one less would be
// 0x1FFFFF, but 0xFFFFF is expected.
TEST_F(WallpaperRoad, AMenuOverTheTitleShowsTheTitleWallpaperJustBelowIt) {
  struct Row {
    u32 menu, wallpaper;
  };
  // The second: the same limit as the priority itself.
  for (const Row& r : {Row{260, 259}, Row{0x200000, 0xFFFFF}}) {
    SCOPED_TRACE(r.menu);
    h.onGame([&] {
      units()->createIOSWallpaperGUI();
      // A choice other than 0, so that reading 0 below shows that showBelowMenu itself went back
      // to the title's wallpaper.
      if (uIOSWallpaperGUI* w = wallpaper()) w->setWallpaper(3);
    });
    h.frames(2);
    const uIOSWallpaperGUI* shown = h.onGameValue([&] { return uIOSWallpaperGUI::showBelowMenu(r.menu); });
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(h.onGameValue([&] { return wallpaper(); }), shown) << "the hub's one";
    EXPECT_EQ(h.onGameValue([&] { return wallpaper()->getPriority(); }), r.wallpaper);
    EXPECT_EQ(h.onGameValue([&] { return wallpaper()->getWallpaper(); }), 0);
    EXPECT_TRUE(h.onGameValue([&] { return wallpaper()->isShown(); }));
    // Leaves no wallpaper for the next row, and after the last row none for the case where
    // showBelowMenu has to make it.
    h.onGame([&] { units()->deleteIOSWallpaperGUI(); });
    h.frames(2);
  }
  // Made when missing.
  ASSERT_NE(h.onGameValue([&] { return uIOSWallpaperGUI::showBelowMenu(300); }), nullptr);
  h.frames(2);
  EXPECT_EQ(h.onGameValue([&] { return layoutOf(wallpaper()); }), uIOSWallpaperGUI::getLayoutPath(0));
  EXPECT_EQ(h.onGameValue([&] { return wallpaper()->getPriority(); }), 299u);
}

// Scenarios 1 to 5 expect sequence 1000002 plus their number, so 3 gives 1000005. Scenario 0
// stands apart with 1000000, which is also what numbers out of range get.
TEST_F(WallpaperRoad, TheIntervalPictureFollowsTheScenarioNumber) {
  struct Row {
    u32 scenarioNo, sequence;
  };
  // Numbers outside 0-5 give scenario 0's picture.
  const Row rows[] = {{0, 1000000}, {1, 1000003}, {2, 1000004}, {3, 1000005}, {4, 1000006},
                      {5, 1000007}, {6, 1000000}, {0x7FFFFFFF, 1000000}, {0xFFFFFFFF, 1000000}};
  const KxColor colours[] = {{200, 80, 40, 255}, {40, 200, 80, 255},  {80, 40, 200, 255},
                             {200, 200, 40, 255}, {200, 40, 200, 255}, {40, 200, 200, 255}};
  // Looks the unit up by type on each call, because every row deletes it and makes another. It
  // gives null once the unit has gone, which the end of each row checks.
  auto interval = [&] {
    return static_cast<uIntervalWallpaperGUI*>(
        units()->findUnit(sAppUnit::LINE_GUI, &uIntervalWallpaperGUI::DTI, 0));
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.scenarioNo);
    h.onGame([&] {
      // The number is set in the same game call as the creation and ahead of it, so no frame can
      // run with the new unit and the previous row's number.
      main->getScenario()->mScenarioNo = r.scenarioNo;
      units()->createIntervalWallpaperGUI();
    });
    h.frames(2);
    ASSERT_NE(h.onGameValue(interval), nullptr);
    EXPECT_EQ(h.onGameValue([&] { return layoutOf(interval()); }),
              "UI\\0_system\\02_common\\sys_wallpaper_interval_eng");
    EXPECT_FALSE(h.onGameValue([&] { return interval()->isShown(); })) << "the caller shows it";
    EXPECT_EQ(h.onGameValue([&] { return interval()->getPriority(); }), uIntervalWallpaperGUI::PRIORITY);
    // 99 stands for an instance that is missing or of another type, so the check reports a
    // mismatch instead of reading through null.
    EXPECT_EQ(h.onGameValue([&] {
                auto* pass = kxCast<cGUIInstNull>(interval()->getInstance(u32(uIntervalWallpaperGUI::PASS_INSTANCE)));
                return pass ? pass->getDrawPass() : 99u;
              }),
              uIntervalWallpaperGUI::DRAW_PASS);
    cGUIInstAnimation* picture = h.onGameValue([&] {
      return kxCast<cGUIInstAnimation>(interval()->getInstance(u32(uIntervalWallpaperGUI::PICTURE_INSTANCE)));
    });
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(h.onGameValue([&] { return picture->getSequenceId(); }), s32(r.sequence));
    // The number is unsigned, so 0xFFFFFFFF is a large value and not -1; it falls back to colour 0
    // just as 6 does.
    const u32 scenario = r.scenarioNo < 6 ? r.scenarioNo : 0;
    EXPECT_EQ(h.onGameValue([&] { return plateOf(picture); }), colours[scenario]);
    h.onGame([&] { units()->deleteIntervalWallpaperGUI(); });
    h.frames(2);
    EXPECT_EQ(h.onGameValue(interval), nullptr);
  }
}

TEST_F(WallpaperRoad, TheTitleCardShowsItsCardFromItsFirstFrame) {
  for (u32 card = 0; card < uOpTitleGUI::CARD_NUM; ++card) {
    SCOPED_TRACE(card);
    h.onGame([&] {
      units()->createOpTitleGUI();
      units()->getOpTitleGUI()->setCardNo(card);
    });
    // One frame only: a card that took its sequence or colour a frame late would fail here.
    h.frame();
    uOpTitleGUI* gui = h.onGameValue([&] { return units()->getOpTitleGUI().get(); });
    ASSERT_NE(gui, nullptr);
    ASSERT_NE(gui->mpInstCard, nullptr);
    EXPECT_EQ(h.onGameValue([&] { return gui->mpInstCard->getSequenceId(); }), s32(uOpTitleGUI::SEQ_CARD + card));
    EXPECT_EQ(h.onGameValue([&] { return plateOf(gui->mpInstCard); }), kCard[card]);
    h.onGame([&] { units()->deleteOpTitleGUI(); });
    h.frames(2);
  }
}

// The script command's wait routine, step by step on the game thread, as the
// command will run it: the card is made and faded in, waits for 50 frames or
// a touch or the pad's touch button, is faded out and deleted.
class TitleCardCommand {
 public:
  explicit TitleCardCommand(sMobileSkeletonMain* main, u32 card) : mpMain(main), mCard(card) {}
  // One frame; true once the command has ended.
  bool step() {
    // mStep goes 0, 2, 3, 5, 6. Each call does one frame's work and returns at once, so the caller
    // must run a frame between calls for the fades and the input to move on.
    sAppUnit* units = mpMain->getUnit();
    sScenario* scenario = mpMain->getScenario();
    sAppFade* fade = sAppFade::get();
    uMasterFader* fader = fade->mpMasterFader[0].get();
    switch (mStep) {
      case 0:
        units->createOpTitleGUI();
        units->getOpTitleGUI()->setCardNo(mCard);
        scenario->mState |= s32(kTitleCardBit);
        // The two values are the cover's start and end: 1 to 0 uncovers the screen, and the
        // request in step 3 covers it again with 0 to 1. Passing the fader's own colour keeps the
        // cover from changing colour as it lifts.
        fader->request(fader->getColor(), 1.0f, 0.0f, 50.0f);
        mStep = 2;
        return false;
      case 2:
        if (fade->isBusy()) return false;
        mStep = 3;
        mCounter = 0;
        // The frame that finds the fade finished is already the first frame of the wait, so
        // mCounter is 1 when the call returns.
        [[fallthrough]];
      case 3: {
        const cTouchBuffer* touch = sAppTouch::get()->getCurrent();
        const sAppPad::cPad* pad = sAppPad::getPlayerTable();
        // The count goes up before the test, so the frame that ends the wait is included. Without
        // input, counts 1 to 50 return here and the 51st goes on, leaving mWaited at 51. Touch and
        // pad may each be null.
        if (++mCounter <= 50 && !(touch && touch->mTrigger == 1) && !(pad && pad->isTrigger(14))) return false;
        mWaited = mCounter;
        fader->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, 50.0f);
        mStep = 5;
        return false;
      }
      case 5:
        // The card stays until the cover is complete, so it is not seen to vanish. The bit is
        // cleared only after the deletion.
        if (fade->isBusy()) return false;
        units->deleteOpTitleGUI();
        scenario->mState &= ~s32(kTitleCardBit);
        mStep = 6;
        return true;
      default:
        return true;
    }
  }
  u32 getStep() const { return mStep; }
  u32 getWaited() const { return mWaited; }

 private:
  sMobileSkeletonMain* mpMain;
  u32 mCard;
  u32 mStep = 0, mCounter = 0, mWaited = 0;
};

TEST_F(WallpaperRoad, TheTitleCardCommandFadesInWaitsAndFadesOut) {
  enum Input { NONE, TOUCH, PAD };
  struct Row {
    Input input;
    u32 card;
  };
  for (const Row& r : {Row{NONE, 2}, Row{TOUCH, 5}, Row{PAD, 0}}) {
    SCOPED_TRACE(r.input);
    TitleCardCommand command(main, r.card);
    bool ended = false;
    // Frames with the command stepped after each, until it reaches `step` or ends.
    auto runTo = [&](u32 step, u32 limit) {
      // The limit turns a command that hangs into a failed assertion. An ended command counts as
      // reached, whatever step was asked for.
      for (u32 i = 0; i < limit && !ended && command.getStep() != step; ++i) {
        h.frame();
        ended = h.onGameValue([&] { return command.step(); });
      }
      return ended || command.getStep() == step;
    };
    // Faded in, with the bit set and the card shown.
    ASSERT_TRUE(runTo(3, 200));
    EXPECT_TRUE(h.onGameValue([&] { return (main->getScenario()->mState & kTitleCardBit) != 0; }));
    EXPECT_EQ(h.onGameValue([&] { return plateOf(units()->getOpTitleGUI()->mpInstCard); }), kCard[r.card]);
    if (r.input != NONE) {
      // The count is 1 on arrival in step 3 and 6 after these five frames. An input seen on the
      // next frame gives 7, within the 8 allowed below.
      for (u32 i = 0; i < 5; ++i) {
        h.frame();
        h.onGame([&] { command.step(); });
      }
      if (r.input == TOUCH)
        h.touchBegan(h.viewPointOf(200, 100));
      else
        h.pressPad(14);
    }
    ASSERT_TRUE(runTo(5, 200));
    // The finger is lifted only after the wait has ended, so that no held touch reaches the next
    // row.
    if (r.input == TOUCH) h.touchEnded(h.viewPointOf(200, 100));
    if (r.input == NONE) {
      EXPECT_EQ(command.getWaited(), 51u) << "past 50 frames";
    } else {
      EXPECT_LE(command.getWaited(), 8u) << "the input ends the wait";
    }
    EXPECT_TRUE(h.onGameValue([&] { return units()->isExistOpTitleGUI(); })) << "shown while it fades out";
    ASSERT_TRUE(runTo(6, 200));
    EXPECT_TRUE(ended);
    h.frame();
    EXPECT_FALSE(h.onGameValue([&] { return units()->isExistOpTitleGUI(); }));
    EXPECT_FALSE(h.onGameValue([&] { return (main->getScenario()->mState & kTitleCardBit) != 0; }));
    EXPECT_TRUE(h.onGameValue([&] { return sAppFade::get()->mpMasterFader[0]->isCover(); }));
    // The command ends with the screen covered in black; this clears the cover before the next row
    // starts.
    h.onGame([&] { sAppFade::get()->clearAll(true); });
    h.frames(2);
  }
}

}  // namespace
