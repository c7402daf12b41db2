// The chapter end's card end to end in the real main system, headless: the
// bundle's card layout, episode wallpapers and system message files, the
// card made through the unit hub, touches through the headless view and the
// frames read back to see which wallpaper the picture shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/uCheckMainGUI.h"
#include "game/script/sScenario.h"
#include "tests/game/menu/TitleGUIRoadSupport.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using C = uCheckMainGUI;

// The wallpapers' colours (data/textures.txt) and the panel's own.
const int kWallpaper[6][3] = {{200, 60, 60}, {60, 200, 60}, {60, 60, 200},
                              {220, 200, 40}, {180, 40, 200}, {40, 200, 200}};
// Expected on screen when there is no picture. It is not one of the wallpapers' colours, so
// shows(kBoard) also requires all six of those to be absent.
const int kBoard[3] = {20, 30, 60};
// A place on the panel's board below the picture, in the layout's units.
constexpr f32 kPanelX = 480, kPanelY = 560;

// Without wallpaper 04 the bundle lacks just that texture, which gives the missing-file test its
// case.
std::vector<std::string> bundleFiles(bool withWallpaper04 = true) {
  std::vector<std::string> files = {
      "UI/4_menu/40_title/check_main.gui", "msg/ios_system_eng.gmd",         "msg/ios_system_jpn.gmd",
      "system/texture/NullWhite.tex",      "gui/font/kw2font.gfd",           "gui/font/kw2font_00_BM_NOMIP.tex",
      "gui/font/kw2font_01_BM_NOMIP.tex",
  };
  for (const char* n : {"00", "01", "02", "03_eng", "04", "05"})
    if (withWallpaper04 || std::string(n) != "04")
      files.push_back(std::string("UI/4_menu/40_title/tex/ios_title_wallpaper") + n + "_NOMIP.tex");
  return files;
}

// Bundle files and the prepare hook come first, then the start, then the card. Once the harness
// runs, the tests reach the card only through onGame, onGameValue, read and runUntil.
class CheckPanelRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, so nothing touches a harness that
    // never started.
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles(bundleFiles(withWallpaper04())));
    ASSERT_TRUE(h.addBundleShaders());
    ASSERT_TRUE(titletest::copyBundleFile(h, "gui/font/kw2font.gfd", "UI/0_system/00_font/font00_eng.gfd"));
    // Before the start, so that a subclass can still change bundle files the main system will
    // read.
    prepare();
    ScenarioHarness::Options options;
    options.scenario = false;
    ASSERT_TRUE(h.start(options));
    main = h.getMain();
    h.onGame([&] { main->getUnit()->createCheckMainGUI(); });
    h.frames(2);
    ASSERT_NE(h.onGameValue([&] { return card(); }), nullptr);
  }
  // Called from SetUp and not from a constructor, so a subclass's override takes effect.
  virtual bool withWallpaper04() const { return true; }
  virtual void prepare() {}

  // The unit hub owns the card. The raw pointer is fetched anew on each call and not stored.
  C* card() const { return main->getUnit()->getCheckMainGUI().get(); }
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  // The numbers are used by the next showEpisodeCard, so call this before it.
  void at(u32 scenario, u32 chapter) {
    h.onGame([&] {
      sScenario::get()->mScenarioNo = scenario;
      sScenario::get()->mChapterNo = chapter;
    });
  }
  // Whether the frame, a few frames on (the screen shows the frames recorded
  // before it), shows `want` and none of the other wallpapers' colours.
  ::testing::AssertionResult shows(const int want[3]) {
    h.frames(3);
    s32 w = 0, hgt = 0;
    const std::vector<u8> px = h.readScreen(&w, &hgt);
    if (px.empty()) return ::testing::AssertionFailure() << "no screen";
    // Four bytes a pixel, the fourth ignored. Each channel may be off by 8, so 200, 60, 60 also
    // accepts 192, 68, 60.
    auto count = [&](const int c[3]) {
      u32 n = 0;
      for (size_t i = 0; i + 3 < px.size(); i += 4)
        if (std::abs(px[i] - c[0]) <= 8 && std::abs(px[i + 1] - c[1]) <= 8 && std::abs(px[i + 2] - c[2]) <= 8) ++n;
      return n;
    };
    // A hundred pixels are asked of the wanted colour so that a few stray ones don't pass for a
    // picture. Of the other colours a single pixel is enough to fail.
    if (count(want) < 100)
      return ::testing::AssertionFailure() << count(want) << " pixels of " << want[0] << " " << want[1] << " "
                                           << want[2];
    // The wanted wallpaper is recognised by address, not by colour. Pass a row of kWallpaper
    // itself: a copy would be counted as another wallpaper and fail.
    for (const auto& c : kWallpaper)
      if (&c[0] != want && count(c) > 0)
        return ::testing::AssertionFailure() << "also " << c[0] << " " << c[1] << " " << c[2];
    return ::testing::AssertionSuccess();
  }
  std::string firstText() {
    return read([&] { return titletest::textOf(card()->mpObjText[0]); });
  }

  ScenarioHarness h;
  // Borrowed from the harness and null until SetUp has started it.
  sMobileSkeletonMain* main = nullptr;
};

TEST_F(CheckPanelRoad, SetUpFindsItsPartsAndHidesThePanel) {
  EXPECT_EQ(read([&] { return card()->getState(); }), C::STATE_SHOWN);
  // -1 stands for a missing panel, so that case fails the comparison instead of reading through
  // null.
  EXPECT_EQ(read([&] { return card()->mpInstPanel ? card()->mpInstPanel->getSequenceId() : -1; }), C::SEQ_HIDDEN);
  EXPECT_TRUE(read([&] {
    return card()->mpInstRoot && card()->mpInstBack && card()->mpObjPicture && card()->mpObjText[0] &&
           card()->mpObjText[1] && card()->mpObjText3 && card()->mpMessage;
  }));
  EXPECT_EQ(read([&] { return card()->mpInstRoot->getDrawPass(); }), C::ROOT_DRAW_PASS);
  EXPECT_EQ(read([&] { return card()->getDrawView(); }), C::DRAW_VIEW);
}

TEST_F(CheckPanelRoad, TheEpisodeCardShowsTheWallpaperOfItsScenarioAndChapter) {
  struct Case {
    u32 scenario, chapter;
    s32 wallpaper;  // -1: no picture
  };
  // The chapter can matter within a scenario: 4 gives wallpaper 3 at chapter 0, 4 at 311 and 0 at
  // 12. Scenario 6 has no picture at 199 and wallpaper 0 at 200. One card goes through them all,
  // so the picture has to come back after being hidden.
  const Case cases[] = {{4, 0, 3},   {4, 311, 4}, {4, 12, 0}, {1, 0, 0},   {2, 0, 1},   {3, 0, 2},
                        {5, 306, 5}, {5, 0, 0},   {6, 10, -1}, {6, 199, -1}, {6, 200, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scenario << ", " << c.chapter);
    at(c.scenario, c.chapter);
    h.onGame([&] { card()->showEpisodeCard(); });
    EXPECT_EQ(read([&] { return card()->getWallpaper(); }), c.wallpaper);
    EXPECT_EQ(read([&] { return card()->mpObjPicture->isVisible(); }), c.wallpaper >= 0);
    EXPECT_EQ(read([&] { return card()->mpInstPanel->getSequenceId(); }), C::SEQ_CARD);
    EXPECT_EQ(read([&] { return card()->getState(); }), C::STATE_SHOWN);
    // Without a picture the board's own colour must show and no wallpaper may remain from the case
    // before.
    EXPECT_TRUE(shows(c.wallpaper >= 0 ? kWallpaper[c.wallpaper] : kBoard));
    EXPECT_EQ(firstText(), "A new episode begins.");
  }
}

TEST_F(CheckPanelRoad, TheTitleCardWaitsForATouchThenThirtyFrames) {
  h.onGame([&] {
    // First, because enableTouch sets a state of its own. showTitleCard then leaves
    // STATE_TITLE_CARD while the panel stays a touch target.
    card()->enableTouch();
    card()->showTitleCard();
  });
  EXPECT_EQ(read([&] { return card()->getState(); }), C::STATE_TITLE_CARD);
  EXPECT_EQ(read([&] { return card()->getWallpaper(); }), 0);
  EXPECT_TRUE(shows(kWallpaper[0]));
  EXPECT_EQ(firstText(), "The chapter is over.");
  // Longer than the thirty-frame wait, so a count begun without a touch would have run out by now.
  h.frames(40);
  EXPECT_EQ(read([&] { return card()->getState(); }), C::STATE_TITLE_CARD) << "no touch yet";

  h.touchBegan(h.viewPointOf(kPanelX, kPanelY));
  // runUntil gives the number of frames it ran, so reaching the limit means the condition was not
  // met in time. The finger stays down until the end of the test: the touch's beginning is what
  // decides.
  ASSERT_LT(h.runUntil([&] { return card()->getStep() == 1; }, 5), 5u);
  // Once decided, the panel stops reacting to touches.
  EXPECT_TRUE(read([&] { return card()->isDecided() && !card()->mpInstPanel->isMouseReaction(); }));
  const u32 wait = h.runUntil([&] { return card()->isTitleCardDone(); }, 60);
  // One frame either way is allowed around thirty, as the step is only looked at between frames.
  EXPECT_GE(wait, 29u);
  EXPECT_LE(wait, 31u);
  h.touchEnded(h.viewPointOf(kPanelX, kPanelY));
}

TEST_F(CheckPanelRoad, ATouchDecidesOnlyWhileThePanelIsATouchTarget) {
  h.onGame([&] { card()->showEpisodeCard(); });
  // The same place as the tap that decides at the end, so only enableTouch makes the difference.
  h.tap(h.viewPointOf(kPanelX, kPanelY));
  EXPECT_FALSE(read([&] { return card()->isDecided(); }));
  h.onGame([&] { card()->enableTouch(); });
  EXPECT_EQ(read([&] { return card()->getState(); }), C::STATE_TOUCH);
  h.tap(h.viewPointOf(960 - 20, 20));  // off the panel
  EXPECT_FALSE(read([&] { return card()->isDecided(); }));
  h.tap(h.viewPointOf(kPanelX, kPanelY));
  EXPECT_TRUE(read([&] { return card()->isDecided(); }));
}

TEST_F(CheckPanelRoad, TheNoticesAndTheCloseAndHideLooks) {
  // Scenario 4, chapter 0 has wallpaper 3, so it is the notice that leaves the picture out, not a
  // lack of one.
  at(4, 0);
  h.onGame([&] { card()->showNotice(); });
  EXPECT_EQ(read([&] { return card()->getWallpaper(); }), -1);
  EXPECT_FALSE(read([&] { return card()->mpObjPicture->isVisible(); }));
  EXPECT_EQ(firstText(), "The chapter is over.");
  EXPECT_TRUE(shows(kBoard));

  h.onGame([&] { card()->showNotice2(); });
  EXPECT_EQ(read([&] { return card()->mpInstPanel->getSequenceId(); }), C::SEQ_NOTICE2);
  // The second notice has a text object of its own, not the one firstText reads.
  EXPECT_EQ(read([&] { return titletest::textOf(card()->mpObjText3); }), "The story goes on.");
  EXPECT_TRUE(read([&] { return card()->mpInstBack->isVisible(); }));
  // Visible as an object, yet still in its hidden sequence: the two are separate, and close() is
  // what moves it on together with the panel.
  EXPECT_EQ(read([&] { return card()->mpInstBack->getSequenceId(); }), C::SEQ_HIDDEN);

  h.onGame([&] { card()->close(); });
  // Both sequences are taken in one read, so they belong to the same moment.
  EXPECT_EQ(read([&] { return std::pair{card()->mpInstPanel->getSequenceId(), card()->mpInstBack->getSequenceId()}; }),
            (std::pair{s32(C::SEQ_CLOSE), s32(C::SEQ_CLOSE)}));
  // Checked before any frame is asked for, then awaited: the close has to play and must end in
  // fewer than 20 frames.
  EXPECT_FALSE(read([&] { return card()->isPanelAnimationEnd(); }));
  EXPECT_LT(h.runUntil([&] { return card()->isPanelAnimationEnd(); }, 20), 20u);
  h.onGame([&] { card()->hide(); });
  EXPECT_EQ(read([&] { return card()->mpInstPanel->getSequenceId(); }), C::SEQ_HIDDEN);
  h.onGame([&] { card()->setPanelVisible(true); });
  // Showing the panel again after hide() puts it in the normal sequence, not back in the one it
  // had before.
  EXPECT_EQ(read([&] { return card()->mpInstPanel->getSequenceId(); }), C::SEQ_NORMAL);
  h.onGame([&] { card()->hideText(); });
  EXPECT_FALSE(read([&] { return card()->mpObjText[0]->isVisible(); }));
}

// A wallpaper that does not load in this language hides the picture.
class CheckPanelMissingWallpaperRoad : public CheckPanelRoad {
 protected:
  bool withWallpaper04() const override { return false; }
};

TEST_F(CheckPanelMissingWallpaperRoad, AMissingTextureHidesThePicture) {
  at(4, 311);
  h.onGame([&] { card()->showEpisodeCard(); });
  // A texture that fails to load looks the same from outside as a chapter without a wallpaper: -1
  // and a hidden picture.
  EXPECT_EQ(read([&] { return card()->getWallpaper(); }), -1);
  EXPECT_FALSE(read([&] { return card()->mpObjPicture->isVisible(); }));
  EXPECT_TRUE(shows(kBoard));
  // The same card then shows wallpaper 3, so one failed load does not keep later pictures away.
  at(4, 0);
  h.onGame([&] { card()->showEpisodeCard(); });
  EXPECT_TRUE(shows(kWallpaper[3]));
}

// A layout without the panel: every operation goes on without it.
class CheckPanelWithoutPanelRoad : public CheckPanelRoad {
 protected:
  void prepare() override {
    // The variant gives the panel's instance the number 18 in place of 8, and the card then finds
    // no panel.
    ASSERT_TRUE(titletest::writeLayoutVariant(h, "UI\\4_menu\\40_title\\check_main", "UI/4_menu/40_title/check_main.gui",
                                              {{"instance 8 panel", "instance 18 panel  cGUIInstAnimation  root"}}));
  }
};

TEST_F(CheckPanelWithoutPanelRoad, EveryOperationIsSkipped) {
  EXPECT_EQ(read([&] { return card()->mpInstPanel; }), nullptr);
  // The picture is lost along with the panel, so both pointers are null in the calls below.
  EXPECT_EQ(read([&] { return card()->mpObjPicture; }), nullptr);
  h.onGame([&] {
    card()->enableTouch();
    card()->showEpisodeCard();
    card()->showNotice();
    card()->showNotice2();
    card()->showTitleCard();
    card()->close();
    card()->hide();
    card()->hideText();
    card()->setPanelVisible(true);
  });
  h.tap(h.viewPointOf(kPanelX, kPanelY));
  // With no panel the animation counts as ended, so a caller waiting for the close is not stuck.
  // The state is the one showTitleCard set; close, hide and the tap leave it alone.
  EXPECT_TRUE(read([&] { return card()->isPanelAnimationEnd() && card()->getState() == C::STATE_TITLE_CARD; }));
}

}  // namespace
