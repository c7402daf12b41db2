// The title screen as the game reaches it: the game's own first screen, the
// start-up check and the logo, then the title over the bundle's layouts,
// messages and chapter tables, driven by touches through the headless view
// and the pad, until the story's pre-jump area takes over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxBytes.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/aScrnLogo.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/nSaveData.h"
#include "game/menu/sAppCloudStorage.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uIOSTitleGUI.h"
#include "game/menu/uSaveDataGUI.h"
#include "game/menu/uSaveLoadGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/aScenario.h"
#include "game/script/aScenarioPreJump.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/sScenario.h"
#include "game/script/sScenarioRecord.h"
#include "game/script/uScriptPlayer.h"
#include "platform/ios/NativeAppCloudStorage.h"
#include "platform/ios/NativeCloud.h"
#include "platform/ios/NativeMainQueue.h"
#include "platform/ios/iOSCloudViewController.h"
#include "platform/ios/sCloudStorage.h"
#include "tests/game/menu/SysMsgTestSupport.h"
#include "tests/game/menu/TitleGUIRoadSupport.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using Title = aScrnTitleIOS;
using T = uIOSTitleGUI;

// Centres of the bundle layout's parts, in the view's points.
constexpr f32 kPanelX = 480, kPanelY[3] = {280, 360, 440};
constexpr f32 kSideY = 595, kSideX[3] = {90, 210, 330};
// Below the chapter list's first row, which lies over the arrows' tops.
constexpr f32 kArrowY = 256, kArrowX[2] = {210, 750};
constexpr f32 kItemX = 480, kItemY[2] = {410, 490};
// An episode without chapters shows only its start, item 2, between the two.
constexpr f32 kLoneStartY = 450;
constexpr f32 kYes = 330, kNo = 630, kOk = 480, kButtonY = 410;
// The carousel's step when the picture is where the layout puts it.
constexpr f32 kStep = 924;
const std::string kSaveFolder = "Documents/kw2/Savedata/";

class TitleScreenRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    std::vector<std::string> files = titletest::bundleFiles();
    for (const char* f : {"UI/4_menu/40_title/data.gui", "UI/4_menu/46_option/option.gui", "msg/Option_eng.gmd",
                          "UI/6_i/63_manual/ios_manual.gui", "system/texture/NullWhite.tex"})
      files.push_back(f);
    for (const std::string& f : titletest::backButtonFiles()) files.push_back(f);
    ASSERT_TRUE(h.addBundleFiles(files));
    ASSERT_TRUE(titletest::copyBundleFile(h, "gui/font/kw2font.gfd", "UI/0_system/00_font/font00_eng.gfd"));
    prepareFiles();
    NativeAppCloudStorage::getInstance()->clearAnswers();
    ScenarioHarness::Options options;
    options.ownFirstScreen = true;
    ASSERT_TRUE(h.start(options));
    main = h.getMain();
    // The start-up check makes a new system file; the logo hands over.
    ASSERT_TRUE(run([] { return sAppArea::isCurrentArea(&aScrnLogo::DTI); }, 300));
    prepareSave();
    ASSERT_TRUE(run([] { return sAppArea::isCurrentArea(&aScrnTitleIOS::DTI); }, 400));
  }
  void TearDown() override { NativeAppCloudStorage::getInstance()->clearAnswers(); }
  // Before the start: files beside the bundle's.
  virtual void prepareFiles() {}
  // The bundle's sample story: scenario 0's script table, its scripts and
  // what they show.
  void addStoryFiles() {
    ASSERT_TRUE(h.addBundleFiles({"table/APP_PARAM_ID_SCRIPT_00.prp", "table/APP_PARAM_ID_NAMETAG.prp",
                                  "script/output/_sce00_eng.gmd", "script/output/_sce01_eng.gmd", "msg/name_eng.gmd",
                                  "UI/0_system/01_window/sys_script_eng.gui", "UI/0_system/01_window/sys_window.gui",
                                  "UI/0_system/01_window/sys_nametag_eng.gui", "UI/0_system/01_window/sys_nexticon.gui",
                                  "UI/0_system/04_log/backlog.gui", "font/script.gfd"}));
  }
  // The story's main script runs; `atPageEnd` also asks for a page waiting at
  // its end once its auto-save has run.
  static bool storyRuns(bool atPageEnd) {
    const auto* a = kxCast<aScenario>(sAppArea::get()->getCurrentArea());
    const sScenario* scenario = sScenario::get();
    const uScriptPlayer* p = scenario ? scenario->getScriptPlayer(1) : nullptr;
    if (!a || !a->isInit() || a->getStep() != aScenario::STEP_RUN || !p || !p->isRunning()) return false;
    const cGUIObjScript* text = p->getScriptObj();
    return !atPageEnd || (text && text->getTypingState() == cGUIObjText::STATE_PAGE && p->mPageClearType == 23 &&
                          p->mRoutineNo == 1 && p->mOnce);
  }
  // While the logo shows: the save data the title will find.
  virtual void prepareSave() {}

  static Title* title() { return kxCast<Title>(sAppArea::get()->getCurrentArea()); }
  T* menu() const { return main->getUnit()->getIOSTitleGUI().get(); }
  uSysMsgGUI* window() const { return main->getUnit()->getSysMsgGUI().get(); }
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  u32 state() {
    return read([] {
      const Title* t = title();
      return t ? u32(t->getState()) * 100 + t->getSubState() : ~0u;
    });
  }
  bool run(const std::function<bool()>& done, u32 limit = 600) {
    return h.waitUntil(
               [&] {
                 if (const uSysMsgGUI* w = main->getUnit()->getSysMsgGUI().get();
                     w && w->getState() != uSysMsgGUI::STATE_IDLE && (opened.empty() || opened.back() != w->getMessageNo()))
                   opened.push_back(w->getMessageNo());
                 return done();
               },
               limit);
  }
  // The title in state s.n (written s * 100 + n).
  bool runTo(u32 wanted, u32 limit = 600) {
    const bool ok = run(
        [&] {
          const Title* t = title();
          return t && u32(t->getState()) * 100 + t->getSubState() == wanted;
        },
        limit);
    if (!ok) ADD_FAILURE() << "state " << wanted << " not reached; at " << state();
    return ok;
  }
  void tap(f32 x, f32 y) { h.tap(h.viewPointOf(x, y)); }
  bool answer(s32 message, f32 x) {
    const bool waiting = run([&] { return kxtest::waitsInChoice(window(), message); });
    if (!waiting) {
      ADD_FAILURE() << "no choice on message " << message << " at " << state();
      return false;
    }
    tap(x, kButtonY);
    return true;
  }
  // Past the tap prompt to the menu's input.
  void toMenu() {
    ASSERT_TRUE(runTo(3));
    tap(480, 200);
    ASSERT_TRUE(runTo(7));
  }
  bool toPreJump() { return run([] { return sAppArea::isCurrentArea(&aScenarioPreJump::DTI); }, 400); }
  struct Start {
    u32 kind;
    s32 scenario, chapter;
    s64 slot;
  };
  Start startRequest() {
    return read([] {
      const sAppSaveData* s = sAppSaveData::get();
      return Start{s->mStartRequest, s->mStartScenarioNo, s->mStartChapterNo, s->mCurrentSlot};
    });
  }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
  std::vector<s32> opened;
};

TEST_F(TitleScreenRoad, AFirstStartOffersOnlyANewGameAndStartsIt) {
  ASSERT_TRUE(runTo(3));
  for (u32 e = 0; e < Title::EPISODE_NUM; ++e) EXPECT_EQ(read([&] { return title()->getReachedChapter(e); }), 0u);
  tap(480, 200);
  ASSERT_TRUE(runTo(7));
  EXPECT_EQ(read([&] { return menu()->getNowMode(); }), 0);
  EXPECT_EQ(read([&] { return menu()->getPanel(0).kind; }), T::KIND_NEW_GAME);
  tap(kPanelX, kPanelY[1]);
  ASSERT_TRUE(toPreJump());
  const Start s = startRequest();
  EXPECT_EQ(s.kind, sAppSaveData::START_NEW_GAME);
  EXPECT_EQ(s.slot, sAppSaveData::SLOT_NONE);
}

// Clicks shorter than a frame, on the prompt and on the menu's button.
TEST_F(TitleScreenRoad, QuickClicksPassThePromptAndStartANewGame) {
  ASSERT_TRUE(runTo(3));
  h.quickTap(h.viewPointOf(480, 200));
  ASSERT_TRUE(runTo(7));
  h.quickTap(h.viewPointOf(kPanelX, kPanelY[1]));
  ASSERT_TRUE(toPreJump());
  EXPECT_EQ(startRequest().kind, sAppSaveData::START_NEW_GAME);
}

TEST_F(TitleScreenRoad, TheCancelButtonAtThePromptAsksAndReturnsToIt) {
  ASSERT_TRUE(runTo(3));
  h.pressPad(Title::PAD_CANCEL);
  h.frame();
  ASSERT_TRUE(answer(Title::MSG_CANCEL, kOk));
  ASSERT_TRUE(runTo(3));
  EXPECT_EQ(opened, std::vector<s32>{Title::MSG_CANCEL});
  // The prompt still takes a tap.
  tap(480, 200);
  EXPECT_TRUE(runTo(7));
}

TEST_F(TitleScreenRoad, ATouchAlreadyDownWhenThePromptAppearsIsIgnored) {
  h.touchBegan(h.viewPointOf(480, 200));
  ASSERT_TRUE(runTo(3));
  EXPECT_TRUE(read([] { return title()->isFocusHeld(); }));
  h.frames(3);
  h.touchEnded(h.viewPointOf(480, 200));
  h.frames(10);
  EXPECT_EQ(state(), 3u) << "the lifted touch is not a tap on the prompt";
  tap(480, 200);
  EXPECT_TRUE(runTo(7));
}

TEST_F(TitleScreenRoad, AButtonTakesOnlyATouchThatBeganInTheMenu) {
  ASSERT_TRUE(runTo(3));
  tap(480, 200);
  // Held from before the menu's input: released over the button, nothing.
  h.touchBegan(h.viewPointOf(kPanelX, kPanelY[1]));
  ASSERT_TRUE(runTo(7));
  h.frames(2);
  h.touchEnded(h.viewPointOf(kPanelX, kPanelY[1]));
  h.frames(4);
  EXPECT_EQ(state(), 7u);
  // Moved off the button before the release: the focus goes, nothing is decided.
  h.touchBegan(h.viewPointOf(kPanelX, kPanelY[1]));
  h.frames(2);
  h.touchMoved(h.viewPointOf(kPanelX, 40));
  h.frames(2);
  h.touchEnded(h.viewPointOf(kPanelX, 40));
  h.frames(4);
  EXPECT_EQ(state(), 7u);
}

// A system file with chapters reached: episode 0 up to its third row,
// episode 5 only its first.
class TitleEpisodesRoad : public TitleScreenRoad {
 protected:
  void prepareSave() override {
    h.onGame([] {
      u8* block = sAppSaveData::get()->getSystemBlock();
      nSaveData::setChapterBits(block, 0, 2);
      nSaveData::setChapterBits(block, 1, 1);
      sAppSaveData* save = sAppSaveData::get();
      save->saveSystem();
      save->commitSystemBlock();
    });
  }
  void toEpisodes() {
    toMenu();
    ASSERT_EQ(read([&] { return menu()->getNowMode(); }), 1);
    tap(kPanelX, kPanelY[1]);  // episodes: the first slot in mode 1
    ASSERT_TRUE(runTo(200));
    ASSERT_TRUE(run([&] { return main->getUnit()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_WAIT; }));
  }
  u32 episode() {
    return read([&] { return menu()->getNowSceNum(); });
  }
  // A drag from the carousel's middle by dx, held for some frames.
  void drag(f32 dx, bool release = true) {
    h.touchBegan(h.viewPointOf(480, 150));
    h.frames(2);
    for (int i = 1; i <= 4; ++i) {
      h.touchMoved(h.viewPointOf(480 + dx * f32(i) / 4, 150));
      h.frame();
    }
    // Held still past the flick window, so that the release is no flick.
    h.frames(20);
    if (release) h.touchEnded(h.viewPointOf(480 + dx, 150));
  }
};

TEST_F(TitleEpisodesRoad, TheReachedChaptersAreTheLastSetRows) {
  ASSERT_TRUE(runTo(3));
  const u32 want[Title::EPISODE_NUM] = {20, 110, 0, 0, 0, 0};
  for (u32 e = 0; e < Title::EPISODE_NUM; ++e)
    EXPECT_EQ(read([&] { return title()->getReachedChapter(e); }), want[e]) << e;
}

TEST_F(TitleEpisodesRoad, DragsTurnPastHalfAStepAndFlicksAndArrowsTurnAndWrap) {
  toEpisodes();
  EXPECT_EQ(episode(), 0u);
  // Exactly half a step does not turn; the offset springs back.
  drag(-kStep / 2, false);
  EXPECT_EQ(read([] { return title()->getDragOffset(); }), -kStep / 2);
  h.touchEnded(h.viewPointOf(480 - kStep / 2, 150));
  ASSERT_TRUE(run([] { return title()->getDragOffset() == 0.0f; }, 200));
  EXPECT_EQ(episode(), 0u);
  EXPECT_EQ(state(), 200u);
  // More than half a step to the left turns at once to the next episode.
  drag(-kStep / 2 - 8, false);
  EXPECT_EQ(episode(), 1u);
  h.touchEnded(h.viewPointOf(480 - kStep / 2 - 8, 150));
  ASSERT_TRUE(runTo(200));
  // The left arrow goes back; 0 wraps to 5 and the right arrow 5 to 0.
  for (u32 want : {0u, 5u}) {
    tap(kArrowX[0], kArrowY);
    ASSERT_TRUE(runTo(200));
    EXPECT_EQ(episode(), want);
  }
  tap(kArrowX[1], kArrowY);
  ASSERT_TRUE(runTo(200));
  EXPECT_EQ(episode(), 0u);
  // A quick flick to the left shows the next episode.
  h.touchBegan(h.viewPointOf(560, 150));
  h.frame();
  h.touchMoved(h.viewPointOf(500, 150));
  h.frame();
  h.touchEnded(h.viewPointOf(440, 150));
  ASSERT_TRUE(run([&] { return title()->getSubState() == 10; }, 20)) << "no turn at " << state();
  ASSERT_TRUE(runTo(200));
  EXPECT_EQ(episode(), 1u);
}

TEST_F(TitleEpisodesRoad, ACarouselAtThreeFramesADeltaStillSettles) {
  toEpisodes();
  // Each frame now counts as three: a slow machine's catch-up.
  h.setFrameRate(10);
  drag(-200);
  f32 last = 1e9f;
  bool grew = false;
  const bool settled = run(
      [&] {
        const f32 x = std::fabs(title()->getDragOffset());
        grew = grew || x > last + 0.5f;
        last = x;
        return x == 0.0f;
      },
      200);
  EXPECT_TRUE(settled) << "offset " << last;
  EXPECT_FALSE(grew);
  EXPECT_EQ(episode(), 0u);
}

TEST(TitleSpring, NeverOvershootsAtLongFrames) {
  struct Case {
    f32 k, dt, want;
  };
  const Case cases[] = {
      {0.8f, 1.0f, 20.0f},  // the normal rate: 100 -> 20
      {0.8f, 3.0f, 0.0f},   // a catch-up frame would be -1.4 x
      {0.4f, 1.0f, 60.0f},
      {0.4f, 16.0f, 0.0f},  // the longest frame the main system gives
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(Title::springStep(100.0f, c.k, c.dt), c.want) << c.k << " " << c.dt;
}

TEST_F(TitleEpisodesRoad, AnEpisodeAtItsFirstRowOffersOnlyItsStartAndNoKeepsTheSelection) {
  toEpisodes();
  // Episode 0 reached its third row: the start and the chapter list.
  EXPECT_TRUE(read([&] { return menu()->isChapters(); }));
  tap(kArrowX[0], kArrowY);  // to episode 5: nothing reached
  ASSERT_TRUE(runTo(200));
  EXPECT_FALSE(read([&] { return menu()->isChapters(); }));
  EXPECT_EQ(read([&] { return menu()->getEpisodeItem(2).kind; }), T::ITEM_START);
  tap(kItemX, kLoneStartY);
  ASSERT_TRUE(answer(Title::MSG_EPISODE, kNo));
  ASSERT_TRUE(runTo(200));
  EXPECT_EQ(episode(), 5u);
  EXPECT_EQ(read([&] { return menu()->getNowScenPanel(); }), 2);
  // Yes: the episode's row of the jump table.
  tap(kItemX, kLoneStartY);
  ASSERT_TRUE(answer(Title::MSG_EPISODE, kYes));
  ASSERT_TRUE(toPreJump());
  const Start s = startRequest();
  EXPECT_EQ(s.kind, sAppSaveData::START_SCENE);
  EXPECT_EQ(s.scenario, 5);
  EXPECT_EQ(s.chapter, 0);
  EXPECT_EQ(s.slot, sAppSaveData::SLOT_NONE);
}

TEST_F(TitleEpisodesRoad, AChapterFromTheListStartsWithItsNumbers) {
  toEpisodes();
  tap(kItemX, kItemY[1]);  // the chapter list of episode 0
  ASSERT_TRUE(runTo(303));
  EXPECT_EQ(read([&] { return menu()->getChapterItemNum(); }), 3u);
  // The second chapter's item.
  const f32 y = read([&] {
    const cGUIInstAnimation* i = menu()->getChapterItem(1).inst;
    return i->getPositionY() + 50.0f;
  });
  tap(480, y);
  ASSERT_TRUE(answer(Title::MSG_CHAPTER, kNo));
  ASSERT_TRUE(runTo(303)) << "answer " << read([&] { return window()->getResult(); }) << " flags "
                          << read([&] { return window()->getFlags(); });
  tap(480, y);
  ASSERT_TRUE(answer(Title::MSG_CHAPTER, kYes));
  ASSERT_TRUE(toPreJump());
  const Start s = startRequest();
  EXPECT_EQ(s.kind, sAppSaveData::START_CHAPTER);
  EXPECT_EQ(s.scenario, 0);
  EXPECT_EQ(s.chapter, 10);
}

// Episode 2 reached at its fifth row: its chapter list is longer than the
// screen and scrolls.
class TitleChapterListRoad : public TitleEpisodesRoad {
 protected:
  void prepareSave() override {
    TitleEpisodesRoad::prepareSave();
    h.onGame([] {
      sAppSaveData* save = sAppSaveData::get();
      nSaveData::setChapterBits(save->getSystemBlock(), 2, 4);
      save->saveSystem();
      save->commitSystemBlock();
    });
  }
  // Episode 2 shown at once, as a story return asks, and its list opened.
  void toList() {
    ASSERT_TRUE(runTo(3));
    h.onGame([] {
      sAppArea* area = sAppArea::get();
      area->mTitlePanelRequest = 1;
      area->mTitlePanelNo = 2;
      area->changeArea(&aScrnTitleIOS::DTI);
    });
    ASSERT_TRUE(runTo(200));
    ASSERT_TRUE(run([&] { return main->getUnit()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_WAIT; }));
    tap(kItemX, kItemY[1]);
    ASSERT_TRUE(runTo(303));
    ASSERT_EQ(read([&] { return menu()->getChapterItemNum(); }), 5u);
    h.frames(10);
  }
  f32 scroll() {
    return read([&] { return menu()->getListScroll(); });
  }
  // A touch at y moved by dy in four steps and held still.
  void drag(f32 y, f32 dy) {
    h.touchBegan(h.viewPointOf(kItemX, y));
    h.frames(2);
    for (int i = 1; i <= 4; ++i) {
      h.touchMoved(h.viewPointOf(kItemX, y + dy * f32(i) / 4));
      h.frame();
    }
    h.frames(20);
  }
  bool asked() { return std::find(opened.begin(), opened.end(), Title::MSG_CHAPTER) != opened.end(); }
};

TEST_F(TitleChapterListRoad, TheListStopsAHundredPastAnEndAndSpringsBackTenAFrame) {
  toList();
  ASSERT_EQ(scroll(), 0.0f);
  drag(300, 300);
  EXPECT_EQ(scroll(), Title::LIST_OVERSCROLL) << "held 300 down: stopped 100 past the top";
  h.touchEnded(h.viewPointOf(kItemX, 600));
  h.frame();
  const f32 first = scroll();
  h.frame();
  EXPECT_FLOAT_EQ(first - scroll(), Title::LIST_SPRING);
  ASSERT_TRUE(run([&] { return menu()->getListScroll() == 0.0f; }, 30));
  EXPECT_FALSE(asked()) << "a drag is no tap";
}

TEST_F(TitleChapterListRoad, ItTakesOnlyATapOfLessThanSixteenUnitsOnAStillList) {
  toList();
  // The second chapter's item where the list now has it.
  auto itemY = [&] { return read([&] { return menu()->getChapterItem(1).inst->getPositionY() + 50.0f; }) + scroll(); };
  // Up by 20 units within the list's range, released over the item: no tap.
  f32 y = itemY();
  drag(y, -20);
  h.touchEnded(h.viewPointOf(kItemX, y - 20));
  h.frames(20);
  EXPECT_EQ(scroll(), -20.0f);
  EXPECT_FALSE(asked()) << "a touch that travelled 20 units";
  // Released past the top while the list springs back: a tap then is no tap either.
  drag(300, 300);
  h.touchEnded(h.viewPointOf(kItemX, 600));
  h.frame();
  ASSERT_GT(scroll(), 0.0f);
  tap(kItemX, itemY());
  EXPECT_FALSE(asked()) << "a tap on a moving list";
  ASSERT_TRUE(run([&] { return menu()->getListScroll() == 0.0f; }, 30));
  h.frames(4);
  // Up by 10 on the still list, the item under the touch all along: the chapter's question.
  y = itemY();
  h.touchBegan(h.viewPointOf(kItemX, y));
  h.frames(2);
  h.touchMoved(h.viewPointOf(kItemX, y - 10));
  h.frames(2);
  h.touchEnded(h.viewPointOf(kItemX, y - 10));
  ASSERT_TRUE(run([&] { return kxtest::waitsInChoice(window(), Title::MSG_CHAPTER); })) << "at " << state();
}

TEST_F(TitleEpisodesRoad, AStoryReturnToAnEpisodeShowsItFadingInOverEightFrames) {
  struct Case {
    u8 requested;
    u32 shown;
  };
  for (const Case& c : {Case{1, 1}, Case{9, 0}}) {
    SCOPED_TRACE(int(c.requested));
    h.onGame([&] {
      sAppArea* area = sAppArea::get();
      area->mTitlePanelRequest = 1;
      area->mTitlePanelNo = c.requested;
      area->changeArea(&aScrnTitleIOS::DTI);
    });
    ASSERT_TRUE(runTo(202));
    ASSERT_TRUE(runTo(203));
    // The fade in has started: clear after 8 frames, not before.
    const f32 level = read([] { return sAppFade::get()->mpMasterFader[APP_DISP_M]->mValue.x; });
    EXPECT_GT(level, 0.5f);
    h.frames(8);
    EXPECT_LE(read([] { return sAppFade::get()->mpMasterFader[APP_DISP_M]->mValue.x; }), 0.0f);
    ASSERT_TRUE(runTo(200));
    EXPECT_EQ(episode(), c.shown);
    EXPECT_EQ(read([] { return sAppArea::get()->mTitlePanelRequest + sAppArea::get()->mTitlePanelNo; }), 0);
    EXPECT_EQ(read([&] { return menu()->isChapters(); }), c.shown == 1) << "episode 1 reached its second row";
  }
}

TEST_F(TitleEpisodesRoad, TheBackButtonReturnsToTheMenu) {
  toEpisodes();
  h.pressPad(uBackBtnGUI::PAD_BACK);
  h.frame();
  ASSERT_TRUE(runTo(7));
  EXPECT_EQ(read([&] { return menu()->getNowMode(); }), 1);
}

// A game saved in slot 0 as well: the menu offers to continue it.
class TitleContinueRoad : public TitleEpisodesRoad {
 protected:
  // Scenario 0's script table, which a loaded record's scene must be a row of.
  void prepareFiles() override { addStoryFiles(); }
  void prepareSave() override {
    TitleEpisodesRoad::prepareSave();
    h.onGame([&] {
      // The scenario's own record of a game at episode 0's first chapter.
      sAppSaveData* save = sAppSaveData::get();
      u8* record = save->getGameBlock() + nSaveData::GAME_RECORD;
      main->getScenario()->save(record);
      kxWrite32(record + nSaveData::RECORD_SCENARIO_NO, 0);
      kxWrite32(record + nSaveData::RECORD_CHAPTER_NO, 10);
      // The title has no script players and no event cut: their blocks name
      // the players' numbers and no cut, as a story's save writes them.
      for (u32 n = 0; n < 2; ++n) kxWrite32(record + ScenarioRecord::PLAYER_BLOCK[n].offset, n);
      kxWrite32(record + ScenarioRecord::EVENTCUT.offset, u32(-1));
      save->save(0, 1, 0);
      save->commitSystemBlock();
    });
  }
  // Continue, the load screen's slot 0 by a touch and "yes" to its question.
  void loadSlot0() {
    toMenu();
    tap(kPanelX, kPanelY[0]);
    ASSERT_TRUE(runTo(102));
    ASSERT_TRUE(run([&] { return main->getUnit()->getSaveLoadGUI()->getState() == uSaveLoadGUI::STATE_WAIT; }));
    tap(kSlotX, kSlotY0);
    ASSERT_TRUE(answer(uSaveLoadGUI::MSG_LOAD, kYes));
  }
  static constexpr f32 kSlotX = 480, kSlotY0 = 195;
};

TEST_F(TitleContinueRoad, ALoadByTouchesContinuesTheGameThroughThePreJump) {
  loadSlot0();
  ASSERT_TRUE(toPreJump()) << "at " << state() << " opened " << ::testing::PrintToString(opened);
  const Start s = startRequest();
  EXPECT_EQ(s.kind, sAppSaveData::START_CONTINUE);
  EXPECT_EQ(s.slot, 0);
  EXPECT_EQ(read([] { return kxRead32(sAppSaveData::get()->getGameBlock() + nSaveData::GAME_RECORD +
                                      nSaveData::RECORD_CHAPTER_NO); }),
            10u);
}

// A game file that no longer reads: its notice, and the load screen waits again.
// A game saved at a page end of the bundle's story: back at the title,
// continue and a load by touches start it again where it was saved.
class TitleStoryRoad : public TitleScreenRoad {
 protected:
  void prepareFiles() override { addStoryFiles(); }
};

TEST_F(TitleStoryRoad, AGameSavedInTheStoryContinuesFromTheLoadScreen) {
  toMenu();
  tap(kPanelX, kPanelY[1]);  // the first start's new game
  ASSERT_TRUE(run([] { return storyRuns(true); }, 900)) << "at " << state();
  struct At {
    u32 label, page;
  };
  auto at = [&] {
    return read([] {
      const uScriptPlayer* p = sScenario::get()->getScriptPlayer(1);
      return At{p->mLabelNo, p->mPageNo};
    });
  };
  const At saved = at();
  h.onGame([] {
    // The page end's auto-save has written the story into the game block.
    sAppSaveData* save = sAppSaveData::get();
    ASSERT_EQ(save->save(0, 1, 0), 0u);
    save->commitSystemBlock();
    sAppArea::get()->requestCheckThenTitle();
  });
  ASSERT_TRUE(runTo(3, 900));
  tap(480, 200);
  ASSERT_TRUE(runTo(7));
  ASSERT_EQ(read([&] { return menu()->getPanel(0).kind; }), T::KIND_CONTINUE);
  tap(kPanelX, kPanelY[0]);
  ASSERT_TRUE(runTo(102));
  ASSERT_TRUE(run([&] { return main->getUnit()->getSaveLoadGUI()->getState() == uSaveLoadGUI::STATE_WAIT; }));
  tap(480, 195);
  ASSERT_TRUE(answer(uSaveLoadGUI::MSG_LOAD, kYes));
  ASSERT_TRUE(toPreJump()) << "at " << state() << " opened " << ::testing::PrintToString(opened);
  EXPECT_EQ(startRequest().kind, sAppSaveData::START_CONTINUE);
  ASSERT_TRUE(run([] { return storyRuns(false); }, 900)) << "at " << state();
  const At resumed = at();
  EXPECT_EQ(resumed.label, saved.label);
  EXPECT_EQ(resumed.page, saved.page);
}

TEST_F(TitleContinueRoad, ABrokenGameFileShowsItsNoticeAndTheLoadScreenWaitsAgain) {
  std::string game0 = h.readUserFile(kSaveFolder + "kw2_game0.dat");
  ASSERT_FALSE(game0.empty());
  for (size_t i = 64; i < game0.size(); i += 7) game0[i] = char(game0[i] ^ 0x5A);
  ASSERT_TRUE(h.writeUserFile(kSaveFolder + "kw2_game0.dat", game0));
  loadSlot0();
  ASSERT_TRUE(answer(uSaveDataGUI::MSG_BAD_DATA, kOk));
  ASSERT_TRUE(run([&] { return main->getUnit()->getSaveLoadGUI()->getState() == uSaveLoadGUI::STATE_WAIT; }));
  h.frames(10);
  EXPECT_EQ(state(), 102u) << "the title still waits for the load screen";
}

TEST_F(TitleContinueRoad, BackFromTheLoadScreenRebuildsTheMenu) {
  toMenu();
  tap(kPanelX, kPanelY[0]);
  ASSERT_TRUE(runTo(102));
  ASSERT_TRUE(run([&] { return main->getUnit()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_WAIT; }));
  h.frames(20);
  h.pressPad(uBackBtnGUI::PAD_BACK);
  h.frame();
  ASSERT_TRUE(runTo(7));
  EXPECT_EQ(read([&] { return menu()->getNowMode(); }), 2);
}

TEST_F(TitleScreenRoad, TheCloudButtonWithoutTheStoreShowsItsAlertAndReturns) {
  toMenu();
  NativeAppCloudStorage::getInstance()->takeShown();
  tap(kSideX[2], kSideY);
  ASSERT_TRUE(runTo(7));
  const auto shown = NativeAppCloudStorage::getInstance()->takeShown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].tag, 1);
}

// A cloud store in a folder of the test's own: the cloud button opens the
// choose dialog; a cancelled choice returns to the menu, a receive leaves
// for the start-up check, which runs the transfer.
class TitleCloudRoad : public TitleScreenRoad {
 protected:
  void prepareFiles() override { iOSCloudViewController::setRootSetting(mStore.at("cloud").c_str()); }
  void TearDown() override {
    TitleScreenRoad::TearDown();
    iOSCloudViewController::setRootSetting(nullptr);
  }
  static NativeAppCloudStorage* alerts() { return NativeAppCloudStorage::getInstance(); }
  // Frames in which the store's queued work and the main queue run too.
  bool runWithStore(const std::function<bool()>& done, u32 limit = 300) {
    for (u32 i = 0; i < limit; ++i) {
      native::runMainQueue();
      if (iOSCloudViewController* c = h.onGameValue([] { return native::cloud::controller(); })) c->drain();
      h.frame();
      if (h.onGameValue(done)) return true;
    }
    return false;
  }
  bool storeReady() {
    return runWithStore([] {
      const sAppCloudStorage* cloud = sAppCloudStorage::get();
      return cloud && cloud->isIdle() && cloud->getCloudStorage() && cloud->getCloudStorage()->isAvailable();
    });
  }
  KxTestFileRoot mStore;
};

TEST_F(TitleCloudRoad, ACancelledChoiceReturnsToTheMenuAndAReceiveGoesToTheStartUpCheck) {
  toMenu();
  ASSERT_TRUE(storeReady());
  alerts()->pushAnswer(1);  // "Send data"
  alerts()->pushAnswer(0);  // "No"
  tap(kSideX[2], kSideY);
  ASSERT_TRUE(runWithStore([] {
    const auto* t = kxCast<Title>(sAppArea::get()->getCurrentArea());
    return t && t->getState() == Title::STATE_TOP && t->getSubState() == 7;
  })) << "at " << state();
  EXPECT_EQ(read([] { return sAppCloudStorage::get()->getChoice(); }), sAppCloudStorage::CHOICE_CANCEL);

  alerts()->pushAnswer(2);  // "Receive data"
  alerts()->pushAnswer(1);  // "Yes"
  h.frames(10);
  tap(kSideX[2], kSideY);
  ASSERT_TRUE(runWithStore([] { return sAppArea::isCurrentArea(&aScrnCheck::DTI); })) << "at " << state();
}

TEST_F(TitleScreenRoad, TheManualAndTheOptionsOpenAndReturn) {
  toMenu();
  tap(kSideX[1], kSideY);
  ASSERT_TRUE(runTo(503));
  ASSERT_TRUE(run([&] { return main->getUnit()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_WAIT; }));
  h.pressPad(uBackBtnGUI::PAD_BACK);
  h.frame();
  ASSERT_TRUE(runTo(7));
  tap(kSideX[0], kSideY);
  ASSERT_TRUE(runTo(402));
  ASSERT_TRUE(run([&] { return main->getUnit()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_WAIT; }));
  h.pressPad(uBackBtnGUI::PAD_BACK);
  h.frame();
  ASSERT_TRUE(runTo(7));
}

// The bundle's back button leaves the manual and the options for the menu,
// by a click shorter than a frame on it and by the window's Escape key.
TEST_F(TitleScreenRoad, TheManualAndTheOptionsCloseByAQuickClickOnBackOrByEscape) {
  toMenu();
  struct Screen {
    const char* name;
    f32 x;
    u32 open;
  };
  for (const Screen& s : {Screen{"manual", kSideX[1], 503}, Screen{"options", kSideX[0], 402}}) {
    for (bool escape : {false, true}) {
      SCOPED_TRACE(testing::Message() << s.name << (escape ? ", Escape" : ", a quick click"));
      h.quickTap(h.viewPointOf(s.x, kSideY));
      ASSERT_TRUE(runTo(s.open));
      ASSERT_TRUE(run([&] { return main->getUnit()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_WAIT; }));
      if (escape) {
        h.key(41, true);
        h.key(41, false);
        h.frame();
      } else {
        const auto at = h.pointOn([&] {
          const uBackBtnGUI* back = main->getUnit()->getBackBtnGUI().get();
          return ScenarioHarness::HitTarget{back, back ? back->mpInstBtn : nullptr};
        });
        ASSERT_GE(at[0], 0.0f) << "the back button takes touches somewhere";
        h.quickTap(at);
      }
      ASSERT_TRUE(runTo(7));
    }
  }
}

}  // namespace
