// The objection combo played by a script in the headless game: its archive
// of three timelines is loaded by 463, the route stands on the marks the
// commands wait for, the cards come after 35 frames, a backward turn asks
// for rotation 220, a right answer shows
// level 5 and steps down, and the end takes every unit and the archive
// away. A combo saved while resting and at its objection comes back there.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/framework/rScheduler.h"
#include "game/court/uObjectionComboController.h"
#include "game/court/uSubPanelChoiceGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "tests/game/script/SceneLayoutFiles.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/ScriptFixture.h"
#include "tools/builders/SdlBuilder.h"

namespace {

using kxtest::ScenarioHarness;
using kxtest::SceneLayoutFiles;
using Combo = uObjectionComboController;
using MainGUI = uObjectionComboMainGUI;

constexpr s32 kAnswer = 11;
constexpr u32 kRouteFrames = 1140;

std::string timeline(u32 frames) {
  kxtest::SdlBuilder b;
  b.setFrameCount(frames);
  return b.build();
}
Combo* combo() { return sScenario::get()->mObjectionComboCtrl.get(); }
f32 routeFrame() {
  const Combo* c = combo();
  return c && c->getRouteScheduler() ? c->getRouteScheduler()->getFrameF() : -1.0f;
}

class ObjectionComboRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    KxArchiveBuilder arc;
    arc.add(Combo::ROUTE_TIMELINE, rScheduler::DTI.getId(), timeline(kRouteFrames));
    arc.add(Combo::STAGE_TIMELINE, rScheduler::DTI.getId(), timeline(2100));
    arc.add(Combo::ROTATE_TIMELINE, rScheduler::DTI.getId(), timeline(1200));
    ASSERT_TRUE(SceneLayoutFiles::writeFile(h.nativeFolder() + "/archive/kangaeroot.arc", arc.build()));
    ScriptFixture s("sce01");
    s.label("start").command(463).command(465).command(484, {2}).command(468).text("Intro").command(23).page();
    s.command(466).command(468).text("Open").command(23).page();
    s.command(469, {kAnswer}).text("Ask").command(23).page();
    s.command(467).command(468).text("Objection").command(23).page();
    s.command(485).command(511).text("End").command(23).page();
    row = h.addScript(s);
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.play(row));
  }

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(ObjectionComboRoad, AComboRunsFromItsArchiveToItsEnd) {
  ASSERT_TRUE(h.waitAtPageEnd(0));
  h.onGame([] {
    ASSERT_NE(combo(), nullptr);
    EXPECT_EQ(routeFrame(), 369.0f);
    EXPECT_NE(combo()->getRotateScheduler(), nullptr);
  });
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(1));
  h.onGame([] {
    EXPECT_EQ(routeFrame(), 449.0f);
    EXPECT_TRUE(sAppFlag::isSystemFlag(Combo::SYS_FLAG_COMBO));
    ASSERT_NE(combo()->getStageScheduler(), nullptr);
    EXPECT_EQ(combo()->getStageScheduler()->getFrameF(), 2050.0f) << "stage 0 rests at 2050";
    sScenario* s = sScenario::get();
    s->clearChoice();
    for (s32 id : {10, kAnswer, 12}) s->addChoice(id, id);
  });
  ASSERT_TRUE(h.advancePage());
  // The cards come 35 frames after the answer is given.
  const u32 cards = h.runUntil([] { return combo()->getMainGUI()->mState == 3; }, 100);
  EXPECT_GE(cards, 34u);
  EXPECT_LT(cards, 45u);
  ASSERT_TRUE(h.waitUntil([] { return !combo()->isCardWait(); }, 60));

  // A turn from 0 to 2 among three choices counts as backward.
  bool turned = false;
  h.onGame([] {
    sScenario* s = sScenario::get();
    s->mSceFlag |= sScenario::SCE_FLAG_DECISION;
    s->mChoiceNo = 2;
  });
  h.frames(2);
  h.onGame([&] {
    turned = combo()->mRotateRequest == f32(Combo::ROTATE_TURN_BACK) ||
             combo()->getRotateScheduler()->getFrameF() >= 220.0f;
  });
  EXPECT_TRUE(turned);
  ASSERT_TRUE(h.waitUntil([] { return combo()->mRotateRequest == 0.0f; }, 30));

  // The right answer decided on the choice panel.
  h.onGame([] {
    sScenario::get()->mChoiceNo = 1;
    uSubPanelChoiceGUI* choice = sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI)->getChoiceGUI();
    ASSERT_NE(choice, nullptr);
    choice->mMode = uSubPanelChoiceGUI::MODE_DECIDED;
  });
  ASSERT_TRUE(h.waitUntil([] { return combo()->mLevelNow == Combo::LEVEL_MAX; }, 150)) << "level 5 after a right answer";
  h.onGame([] {
    sScenario::get()->mSceFlag &= ~u32(sScenario::SCE_FLAG_DECISION);
    EXPECT_EQ(combo()->mLevel, 2);
  });
  // The route advances first and stands on 619; the steps come after.
  ASSERT_TRUE(h.waitUntil([] { return !combo()->isRoutine(); }, 200));
  EXPECT_EQ(h.onGameValue(routeFrame), 619.0f);
  u32 stepFrames[2] = {0, 0};
  for (u32& f : stepFrames) {
    const s32 before = h.onGameValue([] { return combo()->mLevelNow; });
    f = h.runUntil([before] { return combo()->mLevelNow != before; }, 30);
  }
  EXPECT_EQ(stepFrames[1], 10u) << "one step each 10 frames";
  ASSERT_TRUE(h.waitUntil([] { return combo()->mLevelNow == 2; }, 60));

  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(3));
  h.onGame([] {
    EXPECT_GE(routeFrame(), 999.0f);
    EXPECT_TRUE(combo()->getMainGUI()->isObjectionRest());
  });
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(4));
  h.onGame([] {
    const Combo* c = combo();
    EXPECT_EQ(c->getRouteScheduler(), nullptr);
    EXPECT_EQ(c->getStageScheduler(), nullptr);
    EXPECT_EQ(c->getRotateScheduler(), nullptr);
    EXPECT_EQ(c->getMainGUI(), nullptr);
    EXPECT_FALSE(sAppResource::get()->isLoadedArchive(Combo::ARCHIVE));
    EXPECT_FALSE(sAppFlag::isSystemFlag(Combo::SYS_FLAG_COMBO));
  });
}

// A block taken while the stage rests and one taken at the objection,
// given to a fresh controller.
TEST_F(ObjectionComboRoad, ASavedComboComesBackRestingOrAtItsObjection) {
  ASSERT_TRUE(h.waitAtPageEnd(0));
  ASSERT_TRUE(h.advancePage());
  ASSERT_TRUE(h.waitAtPageEnd(1));
  struct Row {
    const char* what;
    bool objection;
    f32 route;
  };
  for (const Row& r : {Row{"resting", false, 449.0f}, Row{"objection", true, 1000.0f}}) {
    SCOPED_TRACE(r.what);
    std::array<u8, Combo::SAVE_SIZE> block{};
    h.onGame([&] {
      Combo* c = combo();
      c->mLevel = 3;
      c->mLevelNow = 3;
      c->mShowValue = 4;
      c->mAnswer = kAnswer;
      if (r.objection) c->getRouteScheduler()->setFrame(1000);
      cSaveBlock out(block.data(), Combo::SAVE_SIZE);
      c->saveState(out);
      EXPECT_EQ(block[0], r.objection ? 3 : 2);
      EXPECT_EQ(block[1], 0) << "the stage rests";
      c->kill();
      sScenario::get()->mObjectionComboCtrl = nullptr;
    });
    h.frames(2);
    h.onGame([&] {
      Combo* c = sScenario::get()->getObjectionComboController();
      ASSERT_TRUE(c->loadState(cSaveBlockView(block.data(), Combo::SAVE_SIZE)));
      EXPECT_EQ(routeFrame(), r.route);
      EXPECT_EQ(c->mLevel, 3);
      EXPECT_EQ(c->mLevelNow, 3);
      EXPECT_EQ(c->mShowValue, 4);
      EXPECT_EQ(c->mAnswer, kAnswer);
      if (r.objection) {
        EXPECT_TRUE(c->getMainGUI()->isObjectionRest()) << "the banner at rest";
      }
    });
    h.frames(3);
    h.onGame([&] {
      EXPECT_EQ(routeFrame(), r.route) << "the route does not advance by itself";
      EXPECT_EQ(combo()->mIsRest, 1);
    });
  }
}

}  // namespace
