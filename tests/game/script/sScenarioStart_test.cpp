// The scenario's start routine inside the game's main system: the opening
// rule of the screen frame at a start, and a continue with one job thread,
// the master fader at the back and its 16-frame fade-in.
#include <gtest/gtest.h>

#include <vector>

#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uScreenFrameGUI.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/script/aScenario.h"
#include "game/script/aScenarioPreJump.h"
#include "game/script/sScenarioRecord.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/script/ScenarioMainFixture.h"

namespace {

using kxtest::ScenarioMainTest;

class ScenarioStartRoad : public ScenarioMainTest {
 protected:
  uMasterFader* master() const { return mpMain->getAppFade()->mpMasterFader[APP_DISP_M].get(); }
  // A new game runs; its record goes into the game block as the in-game
  // save writes it.
  void saveRunningStory() {
    requestStart(sAppSaveData::START_NEW_GAME, 0, 0, 0, &aScenario::DTI);
    ASSERT_EQ(runToStory().back(), aScenario::STEP_RUN);
    onGame([&] {
      u8* record = save()->getGameBlock() + sAppSaveData::GAME_HEAD_SIZE;
      scenario()->save(record);
      EXPECT_EQ(scenario()->findRecordFault(record), nullptr);
    });
  }
};

// The row of the fixture's script tables whose scene value is v.
u32 rowOf(u32 v) {
  for (u32 i = 0; i < 5; ++i)
    if (ScenarioMainTest::kSceneValues[i] == v) return i;
  return 0;
}

// At an opening position a start keeps the frame the screen shows (and
// marks it kept); a continue keeps it only when the loaded slot allows it.
TEST_F(ScenarioStartRoad, TheOpeningRuleKeepsTheFrameAtAnEpisodesOpening) {
  struct Case {
    u32 scenarioNo, chapterNo, value;
    bool continued, loadedKeeps;
    bool keep;    // mFrameKeep
    bool switched;  // the frame GUI's switch ran
  };
  const Case cases[] = {
      // Chapter 300 of scenario 1 with table value 0.
      {1, 300, 0, false, false, true, false},
      {1, 300, 0, true, false, false, true},
      {1, 300, 0, true, true, true, false},
      // Multiples of 100 only with value 0; the value's low byte counts.
      {1, 100, 140, false, false, false, true},
      {1, 200, 256, false, false, true, false},
      {1, 301, 0, false, false, false, true},
      // The listed chapters, each in its own scenario.
      {2, 303, 0, false, false, true, false},
      {1, 303, 0, false, false, false, true},
      {4, 204, 0, false, false, true, false},
      {4, 206, 0, false, false, true, false},
      {4, 204, 140, false, false, false, true},
      {3, 5, 0, false, false, true, false},
      {5, 302, 140, false, false, true, false},
      {5, 302, 0, false, false, false, true},
      {4, 303, 170, false, false, true, false},
      {4, 307, 150, false, false, true, false},
      {4, 307, 170, false, false, false, true},
      // Past scenario 5 the frame always switches.
      {6, 100, 0, false, false, false, true},
      // The very start of the story: an opening with no frame to keep.
      {0, 0, 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    onGame([&] {
      sScenario* s = scenario();
      uScreenFrameGUI* frameGUI = mpMain->getUnit()->getScreenFrameGUI().get();
      ASSERT_NE(frameGUI, nullptr);
      frameGUI->mRno = 0;
      save()->mLoadedUnmarked = c.loadedKeeps;
      master()->setBackPriority(true);
      s->mFrameKeep = 1;
      s->mScenarioNo = c.scenarioNo;
      s->mChapterNo = c.chapterNo;
      s->mSceneNo = rowOf(c.value);
      s->setupScreenFrame(c.continued);
      const auto name = ::testing::Message() << c.scenarioNo << "/" << c.chapterNo << "/" << c.value << " "
                                             << c.continued << c.loadedKeeps;
      EXPECT_EQ(s->mFrameKeep, c.keep ? 1 : 0) << name;
      EXPECT_EQ(frameGUI->mRno != 0, c.switched) << name;
      // Only a continue leaves the master fader at the back.
      EXPECT_EQ(master()->mBackPriority, c.continued) << name;
    });
  }
}

// A continue: one job thread and the master fader at the back while the
// record is stored and the units restore, then a fade-in of 16 frames
// before the story runs.
TEST_F(ScenarioStartRoad, AContinueRestoresOnOneJobThreadAndFadesInOver16Frames) {
  saveRunningStory();
  u32 jobThreads = 0;
  onGame([&] {
    mpMain->setNextJobThreadNum(2);
    jobThreads = mpMain->getNextJobThreadNum();
    save()->mLoadedUnmarked = 0;
  });
  requestStart(sAppSaveData::START_CONTINUE, 0, 0, 0, &aScenario::DTI);
  struct Seen {
    s32 step, rno;
    u32 jobThreads;
    bool back;
    f32 cover;
  };
  std::vector<Seen> seen;
  for (int i = 0; i < 60; ++i) {
    frame();
    const s32 st = step();
    onGame([&] {
      if (st >= 0)
        seen.push_back({st, scenario()->mPostInitRno, mpMain->getNextJobThreadNum(), master()->mBackPriority,
                        master()->mValue.x});
    });
    if (st == aScenario::STEP_RUN) break;
  }
  ASSERT_FALSE(seen.empty());
  ASSERT_EQ(seen.back().step, aScenario::STEP_RUN);
  int storing = 0, fading = 0;
  for (const Seen& s : seen) {
    if (s.step != aScenario::STEP_START) continue;
    if (s.rno == 1) {
      ++storing;
      EXPECT_EQ(s.jobThreads, 1u);
      EXPECT_TRUE(s.back);
    } else if (s.rno == 2) {
      ++fading;
      EXPECT_EQ(s.jobThreads, jobThreads);
      EXPECT_TRUE(s.back);
    }
  }
  EXPECT_GE(storing, 1);
  // The story runs only once the fade-in has ended.
  EXPECT_GE(fading, 16);
  EXPECT_EQ(seen.back().cover, 0.0f);
  EXPECT_FALSE(seen.back().back);
  EXPECT_EQ(seen.back().jobThreads, jobThreads);
  onGame([&] {
    sScenario* s = scenario();
    EXPECT_EQ(s->mPostInitResult, 1);
    EXPECT_EQ(s->mState, 1);
    EXPECT_EQ(save()->mStartRequest, 0u);
    EXPECT_EQ(mpMain->getUnit()->getSubPanelCtrlGUI()->mBackLogButtonUpdates, 1u);
  });
}

// A loaded record the store refuses: the continue leaves for the title
// through the start-up check, the scenario reset, without a fatal report.
TEST_F(ScenarioStartRoad, AContinueFromARefusedRecordLeavesForTheTitle) {
  saveRunningStory();
  u32 jobThreads = 0;
  onGame([&] {
    mpMain->setNextJobThreadNum(2);
    jobThreads = mpMain->getNextJobThreadNum();
    save()->getGameBlock()[sAppSaveData::GAME_HEAD_SIZE + ScenarioRecord::SCENARIO_NO] = 11;  // past the last scenario
  });
  requestStart(sAppSaveData::START_CONTINUE, 0, 0, 0, &aScenario::DTI);
  runToStory();
  onGame([&] {
    const sScenario* s = scenario();
    EXPECT_EQ(s->mScenarioNo, 0u);
    EXPECT_FALSE(s->getScriptPlayer(1)->isRunning());
    EXPECT_FALSE(master()->mBackPriority);
    EXPECT_EQ(mpMain->getNextJobThreadNum(), jobThreads);
    EXPECT_EQ(save()->mpNextArea, &aScrnTitleIOS::DTI);
    EXPECT_EQ(mpMain->getArea()->getNextArea(), &aScrnCheck::DTI);
  });
  for (int i = 0; i < 30 && current() != &aScrnCheck::DTI; ++i) frame();
  EXPECT_EQ(current(), &aScrnCheck::DTI);
}

// A retry brings back the court record of the scene's start, not the one
// held at the game over.
TEST_F(ScenarioStartRoad, ARetryRestoresTheEvidenceHeldAtTheSceneStart) {
  requestStart(sAppSaveData::START_SCENE, 1, 12, 4, &aScenarioPreJump::DTI);
  runToStory();
  onGame([&] {
    sScenario* s = scenario();
    // Held at the scene's start, as a scene-jump command takes it.
    s->addEvidence(5);
    s->addProfile(3);
    s->takeListSnapshot();
    // Then the story goes on to its game over.
    s->addEvidence(7);
    s->removeProfile(3);
    s->keepRetryData();
    mpMain->getArea()->restartScenarioKeep();
  });
  runToStory();
  onGame([&] {
    const sScenario* s = scenario();
    EXPECT_EQ(s->mScenarioNo, 1u);
    EXPECT_EQ(s->mSceneNo, 4u);
    ASSERT_EQ(s->getEvidenceNum(), 1u);
    EXPECT_EQ(s->getEvidence(0), 5u);
    ASSERT_EQ(s->getProfileNum(), 1u);
    EXPECT_EQ(s->getProfile(0), 3u);
  });
}

// A scene start runs the scenario's preset before it takes the court
// record's snapshot; a new game runs none.
TEST_F(ScenarioStartRoad, AStartAtAChosenSceneRunsThePresetAndANewGameDoesNot) {
  // Any position after the very start holds evidence 9. The condition the
  // first run leaves set would let a second run add evidence 8 before its
  // own test: a new game that ran the preset would hold it.
  ScriptFixture preset("sce00_preset");
  preset.label("start").command(751, {0, 8}).command(750, {0, 0, 0}).command(751, {0, 9});
  ASSERT_TRUE(preset.writeScript(mRoot.path() + "/nativeIOS", "eng"));
  struct Case {
    u32 kind;
    s32 chapterNo, sceneNo;
    bool held;
  };
  for (const Case& c : {Case{sAppSaveData::START_SCENE, 5, 1, true}, Case{sAppSaveData::START_NEW_GAME, 5, 1, false}}) {
    requestStart(c.kind, 0, c.chapterNo, c.sceneNo, &aScenarioPreJump::DTI);
    runToStory();
    onGame([&] {
      const sScenario* s = scenario();
      EXPECT_EQ(s->hasEvidence(9), c.held) << c.kind;
      EXPECT_FALSE(s->hasEvidence(8)) << c.kind;
      EXPECT_EQ(s->mEvidenceSnapshot[0], c.held ? 9u : 0u) << c.kind;
    });
  }
}

}  // namespace
