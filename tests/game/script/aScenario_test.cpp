// The scenario screens inside the game's main system, frame by frame: the
// pre-jump screen's cover, snapshot slot and hand-over, the scenario
// screen's archives, its steps by start kind and its end.
#include "game/script/aScenario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxBytes.h"
#include "engine/framework/sAppPad.h"
#include "game/character/uScene.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/uLoadingIconGUI.h"
#include "game/script/aScenarioPreJump.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/script/ScenarioMainFixture.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioMainTest;
using Steps = std::vector<s32>;

class ScenarioAreaRoad : public ScenarioMainTest {};

// A new game from the title: the pre-jump screen covers the screen, drops
// the snapshot slot and hands over; the scenario screen then starts the
// main script of scenario 0, scene 0, label 0.
TEST_F(ScenarioAreaRoad, ANewGameStartsTheFirstScriptOfTheFirstScenario) {
  onGame([&] {
    kxWrite32(save()->getSlotHeader(sAppSaveData::SLOT_SNAPSHOT), sAppSaveData::SIGNATURE_SLOT);
    scenario()->mScenarioNo = 3;  // left over from an earlier story
    scenario()->mSceneNo = 2;
  });
  requestStart(sAppSaveData::START_NEW_GAME, 4, 100, 1, &aScenarioPreJump::DTI);
  // Made in one frame, started in the next.
  frame();
  frame();
  ASSERT_EQ(current(), &aScenarioPreJump::DTI);
  onGame([&] {
    EXPECT_EQ(mpMain->getAppFade()->mpMasterFader[APP_DISP_M]->mValue.x, 1.0f);
    EXPECT_TRUE(mpMain->getUnit()->getLoadingIconGUI()->isNowLoading());
  });
  // Two calls of the start routine: steps 2, 2, then the story runs.
  EXPECT_EQ(runToStory(), (Steps{0, 1, 2, 2, 3}));
  onGame([&] {
    EXPECT_FALSE(save()->isSlotValid(sAppSaveData::SLOT_SNAPSHOT));
    sScenario* s = scenario();
    EXPECT_EQ(s->mState, 1);
    EXPECT_EQ(s->mPostInitResult, 1);
    EXPECT_EQ(s->mScenarioNo, 0u);
    EXPECT_EQ(s->mChapterNo, 0u);
    EXPECT_EQ(s->mSceneNo, 0u);
    EXPECT_EQ(s->mSceFlag & 0x4, 0u);
    EXPECT_EQ(save()->mStartRequest, 0u);
    const uScriptPlayer* player = s->getScriptPlayer(1);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->isRunning());
    EXPECT_EQ(player->mScriptType, 0);
    EXPECT_EQ(player->mScriptIndex, 0u);
    EXPECT_EQ(player->mLabelNo, 0u);
    EXPECT_FALSE(s->getScriptPlayer(0)->isRunning());
    // The icon's request is withdrawn; it finishes its turn on its own.
    EXPECT_FALSE(mpMain->getUnit()->getLoadingIconGUI()->isNowLoading());
  });
}

// The pre-jump screen deletes an outdated snapshot slot before it hands
// over, which takes it a frame longer; a retry keeps the slot.
TEST_F(ScenarioAreaRoad, OnlyAStartOtherThanARetryDeletesTheSnapshotSlot) {
  struct Case {
    const char* name;
    u32 kind;
    bool slot;
    bool deleted;
  };
  const Case cases[] = {
      {"scene, slot", sAppSaveData::START_SCENE, true, true},
      {"scene, no slot", sAppSaveData::START_SCENE, false, false},
      {"retry, slot", sAppSaveData::START_RETRY, true, false},
  };
  std::vector<int> handOver;
  for (const Case& c : cases) {
    onGame([&] { kxWrite32(save()->getSlotHeader(sAppSaveData::SLOT_SNAPSHOT), c.slot ? sAppSaveData::SIGNATURE_SLOT : 0); });
    requestStart(c.kind, 0, 0, 0, &aScenarioPreJump::DTI);
    frame();
    ASSERT_EQ(current(), &aScenarioPreJump::DTI) << c.name;
    int frames = 0;
    bool slotAtHandOver = false;
    // Bounded far above the hand-over: the delete waits on the storage thread.
    while (frames < 600 && current() != &aScenario::DTI) {
      onGame([&] { slotAtHandOver = save()->isSlotValid(sAppSaveData::SLOT_SNAPSHOT); });
      frame();
      ++frames;
    }
    ASSERT_EQ(current(), &aScenario::DTI) << c.name;
    EXPECT_EQ(slotAtHandOver, c.slot && !c.deleted) << c.name;
    handOver.push_back(frames);
    runToStory();
  }
  EXPECT_GE(handOver[1], aScenarioPreJump::HAND_OVER_FRAMES);
  // The snapshot delete adds the frames its write takes on the storage thread.
  EXPECT_GT(handOver[0], handOver[1]);
  EXPECT_EQ(handOver[2], handOver[1]);
}

// The ready test adds the target scenario's archives to list 2, with the
// message archive of scenarios 9 and 10.
TEST_F(ScenarioAreaRoad, TheReadyTestAddsTheScenarioArchivesAndTheMessagesOfScenarios9And10) {
  std::vector<u32> counts;
  for (s32 scenarioNo : {8, 9, 10}) {
    requestStart(sAppSaveData::START_SCENE, scenarioNo, 0, 0, &aScenario::DTI);
    frame();
    frame();
    ASSERT_EQ(step(), aScenario::STEP_WAIT_SCENE);
    onGame([&] { counts.push_back(mpMain->getResource()->getArchiveCount(sAppResource::LIST_SCENARIO)); });
    runToStory();
  }
  EXPECT_GT(counts[0], 0u);
  EXPECT_EQ(counts[1], counts[0] + 1);
  EXPECT_EQ(counts[2], counts[0] + 1);
}

// Each start kind through the scenario screen: the frames its start takes,
// where the story stands and whether the faders were reset.
TEST_F(ScenarioAreaRoad, EachStartKindTakesItsFramesAndPosition) {
  struct Case {
    const char* name;
    u32 kind;
    s32 scenarioNo, chapterNo, sceneNo;
    Steps steps;
    u32 position[3];
    bool sceneStart;    // mSceFlag bit 0x4
    bool fadersReset;
  };
  const Case cases[] = {
      {"new game", sAppSaveData::START_NEW_GAME, 2, 7, 3, {0, 1, 2, 2, 3}, {0, 0, 0}, false, false},
      {"chapter", sAppSaveData::START_CHAPTER, 2, 300, 3, {0, 1, 2, 3}, {2, 300, 3}, true, false},
      {"scene", sAppSaveData::START_SCENE, 4, 204, 1, {0, 1, 2, 3}, {4, 204, 1}, true, true},
      {"retry", sAppSaveData::START_RETRY, 1, 12, 4, {0, 1, 2, 3}, {1, 12, 4}, true, true},
      {"other value", 0x1234u, 2, 7, 3, {0, 1, 2, 3}, {0, 0, 0}, false, true},
  };
  for (const Case& c : cases) {
    onGame([&] {
      mpMain->getPad()->getTable(0).mEnable = false;
      // A tint the scene and retry starts clear.
      mpMain->getAppFade()->mpBgFader->request(KxVector4(0.5f, 0.5f, 0.5f, 1.0f), KxVector4(0.5f, 0.5f, 0.5f, 1.0f), 0);
    });
    requestStart(c.kind, c.scenarioNo, c.chapterNo, c.sceneNo, &aScenario::DTI);
    EXPECT_EQ(runToStory(), c.steps) << c.name;
    onGame([&] {
      const sScenario* s = scenario();
      EXPECT_EQ(s->mScenarioNo, c.position[0]) << c.name;
      EXPECT_EQ(s->mChapterNo, c.position[1]) << c.name;
      EXPECT_EQ(s->mSceneNo, c.position[2]) << c.name;
      EXPECT_EQ((s->mSceFlag & 0x4) != 0, c.sceneStart) << c.name;
      EXPECT_EQ(save()->mStartRequest, 0u) << c.name;
      EXPECT_TRUE(mpMain->getPad()->getTable(0).mEnable) << c.name;
      EXPECT_EQ(mpMain->getAppFade()->mpBgFader->mValue == KxVector4::ONE, c.fadersReset) << c.name;
      EXPECT_EQ(mpMain->getArea()->getChangeState(), sAppArea::CHANGE_IDLE) << c.name;
    });
  }
}

// A target that names no script of the tables is not started: the story
// leaves for the title through the start-up check, the scenario reset,
// without a fatal report.
TEST_F(ScenarioAreaRoad, AStartAtAPositionWithoutAScriptLeavesForTheTitle) {
  struct Case {
    s32 scenarioNo, sceneNo;
  };
  for (const Case& c : {Case{0, -1}, Case{0, 5}, Case{11, 0}, Case{-1, 0}}) {
    requestStart(sAppSaveData::START_SCENE, c.scenarioNo, 0, c.sceneNo, &aScenario::DTI);
    EXPECT_EQ(runToStory(), (Steps{0, 1, 2, aScenario::STEP_LEAVE})) << c.scenarioNo << " " << c.sceneNo;
    onGame([&] {
      const sScenario* s = scenario();
      EXPECT_EQ(s->mScenarioNo, 0u);
      EXPECT_EQ(s->mSceneNo, 0u);
      EXPECT_EQ(s->mSceFlag, 0u);
      EXPECT_FALSE(s->getScriptPlayer(1)->isRunning());
      EXPECT_EQ(save()->mAreaChange, 1);
      EXPECT_EQ(save()->mpNextArea, &aScrnTitleIOS::DTI);
      EXPECT_NE(mpMain->getArea()->getChangeState(), sAppArea::CHANGE_IDLE);
      EXPECT_EQ(mpMain->getArea()->getNextArea(), &aScrnCheck::DTI);
      save()->mAreaChange = 0;
      save()->mpNextArea = nullptr;
    });
    for (int i = 0; i < 30 && current() != &aScrnCheck::DTI; ++i) frame();
    EXPECT_EQ(current(), &aScrnCheck::DTI);
  }
}

// The scenario screen's end releases the scenario's sound-effect kinds but
// the common ones and empties the scenario's archive list.
TEST_F(ScenarioAreaRoad, TheEndReleasesTheScenarioSoundsAndArchives) {
  requestStart(sAppSaveData::START_NEW_GAME, 0, 0, 0, &aScenario::DTI);
  runToStory();
  onGame([&] {
    EXPECT_TRUE(mpMain->getUnit()->isExistSaveLoadGUI());
    EXPECT_GT(mpMain->getResource()->getArchiveCount(sAppResource::LIST_SCENARIO), 0u);
    mpMain->getArea()->changeArea(&aScrnCheck::DTI);
  });
  frame();
  ASSERT_EQ(current(), &aScrnCheck::DTI);
  onGame([&] {
    const sAppSound* sound = mpMain->getSound();
    for (s32 kind = 0; kind < sAppSound::SE_KIND_NUM; ++kind) {
      const bool kept = kind == 0 || kind == 1 || kind == 2 || kind == 32 || kind == 33 || kind == 35;
      EXPECT_EQ(sound->isSeLoaded(kind), kept) << kind;
    }
    EXPECT_EQ(mpMain->getResource()->getArchiveCount(sAppResource::LIST_SCENARIO), 0u);
    EXPECT_FALSE(mpMain->getUnit()->isExistSaveLoadGUI());
    EXPECT_EQ(scenario()->getScriptPlayer(1), nullptr);
  });
}

// End to end through the page harness: a new game asked for as the title
// asks for it passes the pre-jump screen, and the scenario screen plays the
// first script of scenario 0 from label 0, page by page.
TEST(ScenarioScreensHarness, ANewGamePlaysTheFirstScriptsPages) {
  if (!kxtest::ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  kxtest::ScenarioHarness h;
  ScriptFixture s("sce00");
  s.label("start").text("Hello").command(23).page().text("Bye").command(23).page();
  s.label("other").text("Never").command(23).page();
  ASSERT_EQ(h.addScript(s), 0u);
  ASSERT_TRUE(h.start());
  sMobileSkeletonMain* main = h.getMain();
  // A new game takes no target.
  ASSERT_TRUE(h.startStory(sAppSaveData::START_NEW_GAME, 3, 0, 1));
  h.holdPad(0, true);
  ASSERT_TRUE(h.runPages(2, 400));
  for (u32 i = 0; i < 2; ++i) {
    const kxtest::ScenarioHarness::Page& page = h.pages()[i];
    EXPECT_EQ(page.scriptType, 0) << i;
    EXPECT_EQ(page.index, 0u) << i;
    EXPECT_EQ(page.label, 0u) << i;
    EXPECT_EQ(page.page, i);
  }
  EXPECT_EQ(h.pages()[0].text, "Hello");
  EXPECT_EQ(h.pages()[1].text, "Bye");
  h.onGame([&] {
    const sScenario* scenario = main->getScenario();
    EXPECT_EQ(scenario->mScenarioNo, 0u);
    EXPECT_EQ(scenario->mSceneNo, 0u);
    EXPECT_EQ(scenario->getEvidenceNum(), 0u);
  });
}

// With the bundle's icon layout: the pre-jump screen's request shows the
// icon on the next frame, and the story's start withdraws it with keep, so
// that it lingers, closes and hides by itself.
class ScenarioIconRoad : public ScenarioMainTest {
 protected:
  void SetUp() override {
    const std::string bytes = KxTestFileRoot::readFile(KX_BUNDLE_FOLDER "/nativeIOS/UI/4_menu/40_title/loading_main.gui");
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(mRoot.write("nativeIOS/UI/4_menu/40_title/loading_main.gui", bytes));
    ScenarioMainTest::SetUp();
  }
  void readIcon(bool* visible, s32* sequence, u8* state) {
    onGame([&] {
      const uLoadingIconGUI* icon = mpMain->getUnit()->getLoadingIconGUI().get();
      *visible = icon && icon->isIconVisible();
      *sequence = icon && icon->mpInstLoad ? icon->mpInstLoad->getSequenceId() : -1;
      *state = icon ? icon->getState() : 0;
    });
  }
};

TEST_F(ScenarioIconRoad, ThePreJumpShowsTheIconAndTheStoryLetsItClose) {
  bool visible = true;
  s32 sequence = -1;
  u8 state = 0;
  readIcon(&visible, &sequence, &state);
  EXPECT_FALSE(visible);
  requestStart(sAppSaveData::START_NEW_GAME, 0, 0, 0, &aScenarioPreJump::DTI);
  frame();
  frame();
  ASSERT_EQ(current(), &aScenarioPreJump::DTI);
  frame();
  readIcon(&visible, &sequence, &state);
  EXPECT_TRUE(visible);
  EXPECT_EQ(state, uLoadingIconGUI::STATE_SHOWING);
  ASSERT_EQ(runToStory().back(), aScenario::STEP_RUN);
  readIcon(&visible, &sequence, &state);
  EXPECT_TRUE(visible);  // kept by the withdrawal
  for (int i = 0; i < 60 && state != uLoadingIconGUI::STATE_HIDDEN; ++i) {
    frame();
    readIcon(&visible, &sequence, &state);
  }
  EXPECT_EQ(state, uLoadingIconGUI::STATE_HIDDEN);
  EXPECT_FALSE(visible);
  EXPECT_EQ(sequence, s32(uLoadingIconGUI::SEQ_CLOSE));
}

}  // namespace
