// The game-over panel end to end in the real main system, headless: a story
// running on the scenario screen, the bundle's game-over layout and system
// message files, the panel made through the unit hub and driven frame by
// frame as the scenario's game-over command drives it, touches through the
// headless view and pad buttons through the pad record.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/gui/cGUIObjMessage.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uGameOverGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/aScenario.h"
#include "game/script/aScenarioPreJump.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/menu/SysMsgTestSupport.h"
#include "tests/game/menu/TitleGUIRoadSupport.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using G = uGameOverGUI;

// Touch positions in the layout's units: the two buttons, and a place on
// neither.
constexpr f32 kButtonX = 480, kContinueY = 280, kTitleY = 420;
constexpr f32 kNowhereX = 120, kNowhereY = 80;
// The system message window's buttons.
constexpr f32 kYes = 330, kNo = 630, kAnswerY = 410;

ScriptFixture story() {
  ScriptFixture s("sce00");
  s.label("start").text("One").command(23).page();
  s.text("Two").command(23).page();
  return s;
}

// What the scenario's game-over command does, a step each frame on the game
// thread: the sub panels away, the faders set, the panel opened, and the
// choice carried out.
struct GameOverDriver {
  enum Step : s32 {
    HIDE_PANELS,
    WAIT_PANELS,
    WAIT_CHOICE,
    CONTINUE_FADE,
    ASK_TITLE,
    TITLE_FADE,
    CONTINUED,
    TO_TITLE,
  };
  s32 step = HIDE_PANELS;
  u32 questions = 0;
  bool panelsGoneAtOpen = false;

  void run() {
    sAppUnit* units = sAppUnit::get();
    sAppFade* fade = sAppFade::get();
    G* menu = units->getGameOverGUI().get();
    uSysMsgGUI* window = units->getSysMsgGUI().get();
    uScriptPlayer* player = sScenario::get()->getScriptPlayer(1);
    if (!menu || !fade || !player) return;
    switch (step) {
      case HIDE_PANELS:
        units->setStateSubPanelCtrlGUI(0);
        step = WAIT_PANELS;
        break;
      case WAIT_PANELS: {
        if (units->isBusySubPanelCtrlGUI()) break;
        panelsGoneAtOpen = units->getStateSubPanelCtrlGUI() == 0;
        uMasterFader* master = fade->mpMasterFader[0].get();
        master->request(master->getColor(), 1.0f, 0.0f, 0.0f);
        fade->mpScrnFader[0]->request(KxColor(0, 0, 0, 255), 0.0f, 1.0f, 0.0f);
        fade->mpColorEffectFader[0]->request(0, 0.0f, 0.0f, 0.0f);
        menu->open();
        step = WAIT_CHOICE;
        break;
      }
      case WAIT_CHOICE:
        if (menu->isBusy() || !menu->mDecided) break;
        if (menu->mChoice == G::BUTTON_CONTINUE) {
          menu->close();
          fade->fadeOutMaster(8.0f);
          step = CONTINUE_FADE;
        } else {
          window->open(28, -1, 2, 1, 2, 0);
          ++questions;
          menu->close();
          step = ASK_TITLE;
        }
        break;
      case CONTINUE_FADE:
        if (menu->isBusy() || fade->isBusy()) break;
        sScenario::get()->keepRetryData();
        player->storeFlag(player->loadFlag() | uScriptPlayer::FLAG_REQ_RESTART_4);
        step = CONTINUED;
        break;
      case ASK_TITLE:
        if (!window->isIdle()) break;
        if (window->getResult() == 1) {
          window->forceClose(true);
          menu->open();
          step = WAIT_CHOICE;
        } else if (window->getResult() == 0) {
          fade->fadeOutMaster(8.0f);
          step = TITLE_FADE;
        }
        break;
      case TITLE_FADE:
        if (fade->isBusy()) break;
        player->storeFlag(player->loadFlag() | uScriptPlayer::FLAG_REQ_TITLE);
        step = TO_TITLE;
        break;
      default: break;
    }
  }
};

class GameOverRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    std::vector<std::string> files = titletest::bundleFiles();
    files.push_back("UI/4_menu/40_title/title_gameover.gui");
    ASSERT_TRUE(h.addBundleFiles(files));
    ASSERT_TRUE(titletest::copyBundleFile(h, "gui/font/kw2font.gfd", "UI/0_system/00_font/font00_eng.gfd"));
    prepare();
    h.addScript(story());
    ASSERT_TRUE(h.start());
    main = h.getMain();
    ASSERT_TRUE(h.startStory(sAppSaveData::START_NEW_GAME));
    ASSERT_TRUE(h.waitAtPageEnd(0));
    h.onGame([&] {
      sScenario* s = sScenario::get();
      where = {s32(s->mScenarioNo), s32(s->mChapterNo), s32(s->mSceneNo)};
      main->getUnit()->createGameOverGUI();
    });
    h.frames(2);
    ASSERT_NE(h.onGameValue([&] { return menu(); }), nullptr);
    resetSounds();
  }
  virtual void prepare() {}

  G* menu() const { return main->getUnit()->getGameOverGUI().get(); }
  uSysMsgGUI* window() const { return main->getUnit()->getSysMsgGUI().get(); }
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  // Frames with the driver's step after each, until `done` holds.
  bool drive(const std::function<bool()>& done, u32 limit = 300) {
    return h.waitUntil(
        [&] {
          driver.run();
          return done();
        },
        limit);
  }
  // The panel opened by the driver and waiting for the player.
  bool toSelect() {
    return drive([&] { return menu()->isSelecting(); });
  }
  std::pair<s32, s32> looks() {
    return read([&] { return std::pair{menu()->mpButton[0]->getSequenceId(), menu()->mpButton[1]->getSequenceId()}; });
  }
  static std::pair<s32, s32> focusOn(s32 button) {
    return button == 0 ? std::pair{s32(cTitleCommonPanel::SEQ_FOCUSED), s32(cTitleCommonPanel::SEQ_NORMAL)}
                       : std::pair{s32(cTitleCommonPanel::SEQ_NORMAL), s32(cTitleCommonPanel::SEQ_FOCUSED)};
  }
  // The sound layer's calls `op` with these first arguments since `since`
  // (the harness records them with the story's pages).
  u32 countCalls(const std::string& op, s32 a0, s32 a1) const {
    u32 n = 0;
    for (const ScenarioHarness::Page& p : h.pages())
      for (const ScenarioHarness::Sound& c : p.sounds) n += c.op == op && c.args[0] == a0 && (a1 < 0 || c.args[1] == a1);
    return n - std::min(n, since[op + std::to_string(a0) + "/" + std::to_string(a1)]);
  }
  u32 countSe(s32 kind, s32 no) const { return countCalls("playSe", kind, no); }
  void resetSounds() {
    since.clear();
    for (const char* op : {"playSe"})
      for (s32 no : {s32(G::SE_CURSOR), s32(G::SE_DECIDE)})
        since[std::string(op) + "0/" + std::to_string(no)] = countCalls(op, 0, no);
  }
  bool answer(f32 x) {
    if (!drive([&] { return kxtest::waitsInChoice(window(), 28); })) return false;
    h.tap(h.viewPointOf(x, kAnswerY));
    return true;
  }
  const KxDTI* current() {
    return read([] {
      const cArea* a = sAppArea::get()->getCurrentArea();
      return a ? a->getDTI() : static_cast<const KxDTI*>(nullptr);
    });
  }

  struct Where {
    s32 scenario = -1, chapter = -1, scene = -1;
  };
  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
  GameOverDriver driver;
  Where where;
  mutable std::map<std::string, u32> since;
};

TEST_F(GameOverRoad, ContinueStartsTheSceneAgainThroughThePreJump) {
  ASSERT_TRUE(toSelect());
  EXPECT_TRUE(read([&] { return driver.panelsGoneAtOpen; }));
  // The faders as the panel opened over them: the picture clear, the scene
  // covered in black.
  EXPECT_EQ(read([] { return sAppFade::get()->mpMasterFader[0]->mValue.x; }), 0.0f);
  EXPECT_EQ(read([] { return sAppFade::get()->mpScrnFader[0]->mValue.x; }), 1.0f);
  EXPECT_EQ(read([] { return sAppFade::get()->mpColorEffectFader[0]->mValue.x; }), 0.0f);
  EXPECT_EQ(looks(), focusOn(0)) << "a first opening focuses continue";
  EXPECT_TRUE(read([&] { return menu()->mpButton[0]->mpText != nullptr; }));

  h.tap(h.viewPointOf(kButtonX, kContinueY));
  ASSERT_TRUE(drive([&] { return driver.step == GameOverDriver::CONTINUED; }));
  EXPECT_EQ(read([&] { return menu()->mChoice; }), 0);
  EXPECT_EQ(countSe(0, G::SE_DECIDE), 1u);
  ASSERT_TRUE(drive([] { return sAppArea::isCurrentArea(&aScenarioPreJump::DTI); }, 60));
  const auto start = read([] {
    const sAppSaveData* s = sAppSaveData::get();
    return std::array<s64, 4>{s->mStartRequest, s->mStartScenarioNo, s->mStartChapterNo, s->mStartSceneNo};
  });
  EXPECT_EQ(start[0], s64(sAppSaveData::START_RETRY));
  EXPECT_EQ(start[1], where.scenario);
  EXPECT_EQ(start[2], where.chapter);
  EXPECT_EQ(start[3], where.scene);
  EXPECT_TRUE(h.runStory(300)) << "the story runs again";
}

TEST_F(GameOverRoad, TitleAsksFirstNoReopensOnTheTitleButtonYesGoesToTheTitle) {
  ASSERT_TRUE(toSelect());
  h.tap(h.viewPointOf(kButtonX, kTitleY));
  ASSERT_TRUE(answer(kNo));
  ASSERT_TRUE(toSelect()) << "the panel opens again after no";
  EXPECT_EQ(read([&] { return menu()->mCursor; }), 1);
  EXPECT_EQ(looks(), focusOn(1)) << "the focus stays on the title button";
  EXPECT_EQ(driver.questions, 1u);

  // With the pad this time: the decision goes to the focused button.
  resetSounds();
  h.pressPad(G::PAD_DECIDE);
  ASSERT_TRUE(answer(kYes));
  ASSERT_TRUE(drive([&] { return driver.step == GameOverDriver::TO_TITLE; }));
  EXPECT_EQ(driver.questions, 2u);
  EXPECT_TRUE(read([] { return sAppFade::get()->mpMasterFader[0]->isCover(); })) << "faded out to black";
  ASSERT_TRUE(drive([] { return sAppArea::isCurrentArea(&aScrnCheck::DTI); }, 60));
  EXPECT_EQ(countCalls("stopAllStreamFade", 125, -1), 1u);
  EXPECT_TRUE(drive([] { return sAppArea::isCurrentArea(&aScrnTitleIOS::DTI); }, 900)) << "through the start-up check";
}

TEST_F(GameOverRoad, UpAndDownEachMoveToTheOtherButtonWithTheCursorSound) {
  ASSERT_TRUE(toSelect());
  struct Case {
    u32 pad;
    s32 cursor;
  };
  const Case cases[] = {{G::PAD_DOWN, 1}, {G::PAD_DOWN, 0}, {G::PAD_UP, 1}, {G::PAD_UP, 0}};
  u32 sounds = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pad);
    h.pressPad(c.pad);
    h.frames(2);
    EXPECT_EQ(read([&] { return menu()->mCursor; }), c.cursor);
    EXPECT_EQ(looks(), focusOn(c.cursor));
    EXPECT_EQ(countSe(0, G::SE_CURSOR), ++sounds);
    h.frames(10);  // past the pad's repeat
  }
  EXPECT_TRUE(read([&] { return menu()->isSelecting(); }));
}

TEST_F(GameOverRoad, OnlyTheFirstFrameOfATouchOnAButtonDecides) {
  ASSERT_TRUE(toSelect());
  // A touch on no button in the frame of the pad's decide: nothing. The
  // touch system takes a touch after the units have moved, so the panel sees
  // it in the frame after it began, the frame the pad's press is seen in.
  h.touchBegan(h.viewPointOf(kNowhereX, kNowhereY));
  h.frame();
  h.pressPad(G::PAD_DECIDE);
  h.frames(2);
  EXPECT_TRUE(read([&] { return menu()->isSelecting(); }));
  // That touch slides onto a button and lets go there: nothing.
  for (f32 y = kNowhereY; y <= kContinueY; y += 50) {
    h.touchMoved(h.viewPointOf(kButtonX, y));
    h.frame();
  }
  h.touchMoved(h.viewPointOf(kButtonX, kContinueY));
  h.frames(2);
  h.touchEnded(h.viewPointOf(kButtonX, kContinueY));
  h.frames(2);
  EXPECT_TRUE(read([&] { return menu()->isSelecting(); }));
  EXPECT_EQ(countSe(0, G::SE_DECIDE), 0u);

  // The choice is set in the frame of the decision; busy until the look ends.
  h.onGame([&] { menu()->mChoice = -1; });
  h.touchBegan(h.viewPointOf(kButtonX, kTitleY));
  const u32 frames = h.runUntil([&] { return menu()->mChoice != -1; }, 10);
  ASSERT_LT(frames, 10u);
  EXPECT_EQ(read([&] { return menu()->mChoice; }), 1);
  EXPECT_TRUE(read([&] { return menu()->isBusy() && menu()->mDecided == 0; }));
  h.frame();
  EXPECT_EQ(read([&] { return menu()->mpButton[1]->getSequenceId(); }), s32(cTitleCommonPanel::SEQ_DECIDED));
  const u32 look = h.runUntil([&] { return !menu()->isBusy(); }, 30);
  EXPECT_GE(look, 6u) << "busy while the decided look plays";
  EXPECT_EQ(read([&] { return menu()->mDecided; }), 1);
  h.touchEnded(h.viewPointOf(kButtonX, kTitleY));
}

// A panel bound to the layout's continue button in English: text 7 is its
// text, 4 is hidden; its looks by kind, state and flag.
TEST_F(GameOverRoad, ACommonPanelBindsItsLanguagesTextAndPlaysItsLooks) {
  h.onGame([&] {
    cTitleCommonPanel panel;
    EXPECT_TRUE(panel.isAnimationEnd()) << "without an instance";
    EXPECT_FALSE(panel.isInstance(59));
    panel.playLook(1);  // nothing without an instance
    cGUIInstance* inst = menu()->getInstance(59u);
    panel.bind(inst);
    EXPECT_TRUE(panel.isInstance(59));
    EXPECT_EQ(panel.mKind, cTitleCommonPanel::KIND_PLAIN);
    ASSERT_NE(panel.mpText, nullptr);
    ASSERT_NE(panel.mpTextOther, nullptr);
    EXPECT_EQ(panel.mpText->getId(), 7);
    EXPECT_FALSE(panel.mpTextOther->isVisible());
    panel.setText("Again");
    EXPECT_EQ(titletest::textOf(panel.mpText), "Again");
    panel.setText(nullptr);
    EXPECT_EQ(titletest::textOf(panel.mpText), "");
    panel.playLook(1);
    EXPECT_EQ(panel.getSequenceId(), s32(cTitleCommonPanel::SEQ_FOCUSED));
    panel.playDecided();
    EXPECT_EQ(panel.getSequenceId(), s32(cTitleCommonPanel::SEQ_DECIDED));
  });
  struct Case {
    u8 kind;
    bool flag;
    s32 look0, look1, decided;
  };
  const Case cases[] = {
      {0, false, 1, 5, 10009},           {1, false, 1000005, 1000006, 1000007}, {2, false, 10012, 10012, 1000007},
      {3, false, 10012, 7, 1000007},     {4, false, 7, 7, 1000007},             {0, true, 7, 1000009, 10009},
      {1, true, 7, 1000009, 1000007},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind) * 10 + c.flag);
    EXPECT_EQ(cTitleCommonPanel::lookOf(c.kind, 0, c.flag), c.look0);
    EXPECT_EQ(cTitleCommonPanel::lookOf(c.kind, 1, c.flag), c.look1);
    EXPECT_EQ(cTitleCommonPanel::decidedLookOf(c.kind), c.decided);
  }
}

// A layout without the title button: it is never focused or hit, the pad's
// up and down stay on continue, and with neither button the pad still decides.
class GameOverMissingButtonRoad : public GameOverRoad {
 protected:
  void prepare() override {
    ASSERT_TRUE(titletest::writeLayoutVariant(h, "UI\\4_menu\\40_title\\title_gameover",
                                              "UI/4_menu/40_title/title_gameover.gui",
                                              {{"instance 60 title", "instance 61 title  cGUIInstAnimation  top"}}));
  }
};

TEST_F(GameOverMissingButtonRoad, AMissingButtonIsInert) {
  h.onGame([&] { menu()->mCursor = 1; });  // left there by an earlier opening
  ASSERT_TRUE(toSelect());
  EXPECT_EQ(read([&] { return menu()->mCursor; }), 0) << "the focus goes to the button there is";
  for (u32 pad : {u32(G::PAD_DOWN), u32(G::PAD_UP)}) {
    h.pressPad(pad);
    h.frames(12);
    EXPECT_EQ(read([&] { return menu()->mCursor; }), 0);
  }
  EXPECT_EQ(countSe(0, G::SE_CURSOR), 0u);
  h.tap(h.viewPointOf(kButtonX, kTitleY));
  EXPECT_TRUE(read([&] { return menu()->isSelecting(); })) << "no hit where the button is missing";
  h.pressPad(G::PAD_DECIDE);
  ASSERT_TRUE(drive([&] { return driver.step == GameOverDriver::CONTINUED; }));
  EXPECT_EQ(read([&] { return menu()->mChoice; }), 0);
}

class GameOverNoButtonRoad : public GameOverRoad {
 protected:
  void prepare() override {
    ASSERT_TRUE(titletest::writeLayoutVariant(
        h, "UI\\4_menu\\40_title\\title_gameover", "UI/4_menu/40_title/title_gameover.gui",
        {{"instance 59 continue", "instance 58 continue  cGUIInstAnimation  top"}, {"instance 60 title", "instance 61 title  cGUIInstAnimation  top"}}));
  }
};

TEST_F(GameOverNoButtonRoad, ThePadStillDecidesTheCursor) {
  ASSERT_TRUE(toSelect());
  h.tap(h.viewPointOf(kButtonX, kContinueY));
  EXPECT_TRUE(read([&] { return menu()->isSelecting(); }));
  h.pressPad(G::PAD_DECIDE);
  ASSERT_TRUE(drive([&] { return driver.step == GameOverDriver::CONTINUED; }));
  EXPECT_EQ(read([&] { return menu()->mChoice; }), 0);
  EXPECT_EQ(read([&] { return menu()->mDecided; }), 1);
}

}  // namespace
