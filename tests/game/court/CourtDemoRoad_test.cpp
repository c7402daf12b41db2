// The court demos, the shout and the banner in the real main system under a
// running story: the testimony demo's wait holds until its timeline's event
// 0; the examination start adds its archive, asks the panel for state 20
// and back for 1, clears the gauge's pending damage and, on its page end,
// goes with its archive; the court entrance starts its timeline only after
// the fade; a shout of kind 2 shows its look and logs label 1; the banner a
// command showed comes back from a save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/framework/rScheduler.h"
#include "game/character/uSceneCtrl.h"
#include "game/court/uCourtInDemoGUI.h"
#include "game/court/uExamStart.h"
#include "game/court/uExamineDemoGUI.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/court/uNotGuiltyDemoGUI.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/court/uTestimonyDemoGUI.h"
#include "game/court/uTestimonyGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uFader.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/CourtDemoFiles.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;

class CourtDemoRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScriptFixture s("sce00");
    s.label("start").text("A").command(195).text("B").command(23).page();
    s.text("C").command(205, {0, 0}).text("D").command(206).page();
    s.command(197, {1}).command(198).text("E").command(190, {2, 10}).command(191).command(193, {1, 1});
    s.text("F").command(23).page().text("G").command(23).page();
    s.label("verdict").text("V").command(201).command(202).text("W").command(23).page();
    ASSERT_EQ(h.addScript(s), 0u);
    const std::string native = h.nativeFolder();
    const u32 ctrlClass = uSceneCtrl::DTI.getId();
    // Each demo's timeline under the names of both backgrounds (0 and another).
    const std::string testimony = CourtDemoFiles::demoTimeline(ctrlClass, 40, {{20, 0}}, sAppUnit::LINE_LAYOUT);
    const std::string entrance = CourtDemoFiles::demoTimeline(ctrlClass, 12, {{3, 0}}, sAppUnit::LINE_LAYOUT);
    for (const char* path : {"/scene/demo/demo002_eng.sdl", "/scene/event/event9210/event9210_eng.sdl"})
      ASSERT_TRUE(write(native + path, testimony));
    for (const char* path : {"/scene/demo/demo003.sdl", "/scene/demo/demo013.sdl"}) ASSERT_TRUE(write(native + path, entrance));
    // The examine demo's timeline comes in the examination's archive.
    const std::string examine = CourtDemoFiles::demoTimeline(ctrlClass, 30, {{15, 0}}, sAppUnit::LINE_LAYOUT);
    KxArchiveBuilder archive;
    for (const char* path : {"scene\\demo\\demo007_eng", "scene\\event\\event9220\\event9220_eng"})
      archive.add(path, rScheduler::DTI.getId(), examine);
    ASSERT_TRUE(write(native + "/archive/event9220_eng.arc", archive.build()));
    // The not-guilty demo's timeline exists only in its archive.
    const std::string verdict = CourtDemoFiles::demoTimeline(ctrlClass, 20, {{5, 0}, {12, 1}}, sAppUnit::LINE_LAYOUT);
    KxArchiveBuilder verdictArchive;
    for (const char* path : {"scene\\demo\\demo005_eng", "scene\\event\\event9000\\event9000_eng"})
      verdictArchive.add(path, rScheduler::DTI.getId(), verdict);
    for (const char* name : {"/archive/demo005_eng.arc", "/archive/event9000_eng.arc"})
      ASSERT_TRUE(write(native + name, verdictArchive.build()));
    for (const char* lang : {"jpn", "eng"})
      ASSERT_TRUE(ScriptFixture::writeLayout(native, std::string("UI\\1_ig\\16_court_in\\court_in_") + lang,
                                             CourtDemoFiles::courtInLayout()));
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.startStory(sAppSaveData::START_NEW_GAME));
  }
  static bool write(const std::string& file, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    return !bytes.empty() && bool(out);
  }
  sAppUnit* units() const { return h.getMain()->getUnit(); }
  uSubPanelCtrlGUI* ctrl() const { return kxtest::courtCtrl(); }
  u32 waitingIn() const { return h.getPlayer()->mExtendRoutine; }
  u32 archives() const { return sAppResource::get()->getArchiveCount(1); }

  ScenarioHarness h;
};

TEST_F(CourtDemoRoad, TheDemosTheShoutAndTheBannerRunThroughTheStory) {
  // 195: the wait holds until the timeline's event 0.
  ASSERT_LT(h.runUntil([&] { return units()->getTestimonyDemoGUI().get() != nullptr; }, 60), 60u);
  const std::string path = h.onGameValue([&] { return std::string(units()->getTestimonyDemoGUI()->getTimelinePath()); });
  const u32 held = h.runUntil([&] { return waitingIn() != 195; }, 120);
  EXPECT_GE(held, 17u) << path;
  EXPECT_LT(held, 30u);
  EXPECT_TRUE(h.onGameValue([&] { return units()->getTestimonyDemoGUI()->mFinished; }));
  ASSERT_TRUE(h.waitAtPageEnd(0));
  ASSERT_TRUE(h.advancePage());

  // 205: the archive, state 20 and the gauge while it runs; state 1 after.
  h.onGame([&] { units()->getMentalGaugeGUI()->setDamage(40); });
  ASSERT_TRUE(h.waitUntil([&] { return units()->getExamineDemoGUI().get() != nullptr; }, 120));
  EXPECT_GE(h.onGameValue([&] { return archives(); }), 1u);
  EXPECT_EQ(h.onGameValue([&] { return units()->getMentalGaugeGUI()->mDamage; }), 0u);
  EXPECT_TRUE(h.onGameValue([&] { return units()->getExamineDemoGUI()->hasTimeline(); }))
      << "the timeline came from the archive";
  bool asked20 = false;
  h.runUntil(
      [&] {
        asked20 = asked20 || ctrl()->mState == 20 || ctrl()->mStateNext == 20;
        return waitingIn() != 205;
      },
      120);
  EXPECT_TRUE(asked20);
  EXPECT_TRUE(h.onGameValue([&] { return units()->getExamineDemoGUI()->mFinished; }));
  EXPECT_LT(h.runUntil([&] { return ctrl()->mState == 1 && !ctrl()->isStateChanging(); }, 60), 60u);
  // The examine page end waits for the timeline, then takes the demo, the
  // examination start and the archive away.
  EXPECT_LT(h.runUntil([&] { return !units()->isExistSlot(sAppUnit::SLOT_ExamineDemoGUI); }, 60), 60u);
  EXPECT_EQ(h.onGameValue([&] { return archives(); }), 0u);
  EXPECT_EQ(h.onGameValue([&] { return units()->findUnit(sAppUnit::LINE_GUI, &uExamStart::DTI, 0) != nullptr; }),
            false);
  h.onGame([&] {
    if (uMasterFader* m = sAppFade::get()->mpMasterFader[0].get()) m->request(KxColor(0, 0, 0, 255), 1.0f, 0.0f, 40.0f);
  });
  ASSERT_TRUE(h.advancePage());

  // 197: the entrance's timeline holds at frame 0 while the fade runs.
  ASSERT_LT(h.runUntil([&] { return units()->isExistCourtInDemoGUI(); }, 60), 60u);
  bool heldAtZero = true, ranAfter = false;
  h.runUntil(
      [&] {
        const sAppFade* fade = sAppFade::get();
        auto* demo = static_cast<uCourtInDemoGUI*>(units()->getSlot(sAppUnit::SLOT_CourtInDemoGUI));
        if (!demo) return true;
        const u32 frame = demo->getScheduler() ? demo->getScheduler()->getFrame() : 0;
        if (fade->mpMasterFader[0]->isBusy() && demo->getSubStep() == 0) heldAtZero = heldAtZero && frame == 0;
        ranAfter = ranAfter || frame > 0;
        return false;
      },
      120);
  EXPECT_TRUE(heldAtZero);
  EXPECT_TRUE(ranAfter);

  // 190 and 193, then the page waits.
  ASSERT_TRUE(h.waitAtPageEnd(2));
  EXPECT_EQ(h.onGameValue([&] { return units()->getObjectionGUI()->mpInstBubble->getSequenceId(); }), 1000001);
  bool logged = false;
  for (const ScenarioHarness::Page& p : h.pages())
    for (const ScenarioHarness::BackLogEntry& e : p.logged)
      logged = logged || (e.scriptType == uObjectionGUI::BACKLOG_SCRIPT_TYPE && e.labelNo == 1 && e.nameTag == 10);
  EXPECT_TRUE(logged) << "the shout's backlog record, label 1";
  EXPECT_TRUE(h.onGameValue([&] { return units()->getTestimonyGUI()->isShown(); }));

  // A save, the banner hidden, and a continue brings banner 1 back.
  h.onGame([&] {
    sScenario::get()->save(sAppSaveData::get()->getGameBlock() + sAppSaveData::GAME_HEAD_SIZE);
    units()->getTestimonyGUI()->show(false, 0);
  });
  ASSERT_TRUE(h.startStory(sAppSaveData::START_CONTINUE));
  h.onGame([&] {
    const uTestimonyGUI* t = units()->getTestimonyGUI().get();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isShown());
    EXPECT_EQ(t->mBanner, 1);
    EXPECT_EQ(t->mSequence, 1000007);
  });
}

// The not-guilty demo starts its timeline only once its archive has loaded:
// the timeline is found, played to its end, and the demo goes with its
// archive.
TEST_F(CourtDemoRoad, TheNotGuiltyDemoPlaysTheTimelineOfItsArchive) {
  ASSERT_TRUE(h.play(0, 1));
  ASSERT_TRUE(h.waitUntil(
      [&] {
        const uNotGuiltyDemoGUI* d = units()->getNotGuiltyDemoGUI().get();
        return d && d->getStep() == 2;
      },
      120));
  EXPECT_TRUE(h.onGameValue([&] { return units()->getNotGuiltyDemoGUI()->hasTimeline(); }));
  EXPECT_GE(h.onGameValue([&] { return archives(); }), 1u);
  EXPECT_LT(h.runUntil([&] { return waitingIn() != 202; }, 120), 120u);
  EXPECT_EQ(h.onGameValue([&] { return units()->getNotGuiltyDemoGUI().get(); }), nullptr);
  h.frames(2);
  EXPECT_EQ(h.onGameValue([&] { return archives(); }), 0u) << "the archive went with the demo";
}

}  // namespace
