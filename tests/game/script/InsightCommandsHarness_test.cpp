// The special modes' commands in the real main system, headless: a script
// of the fixture runs an insight start to its answer label, an insight hit,
// a psycho display with three locks, an emotion scope from its archives to
// its second label and an objection combo that takes three items and
// keeps its level. The player's taps are given where the panels read them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/framework/cTouchBuffer.h"
#include "game/character/uQuakeEffect.h"
#include "game/court/uObjectionComboController.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uFlashEffect.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/uInsightDemoGUI.h"
#include "game/special/uInsightGUI.h"
#include "game/special/uKokoroScope.h"
#include "game/special/uPsychoGUI.h"
#include "tests/support/KxTestResource.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/KxArchiveBuilder.h"

namespace {

using kxtest::ScenarioHarness;

enum : u32 { L_START, L_ANSWER, L_SECOND, L_INSIGHT, L_HIT, L_PSYCHO, L_SCOPE, L_COMBO, L_LOAD, L_UNLOAD, L_SCOPE_END };
// Registers the marker command leaves: the label's end, and the answer labels'.
constexpr u32 kEnd = 99, kAnswer = 1, kSecond = 2;

ScriptFixture story() {
  ScriptFixture s("sce01");
  s.label("start").text("S");
  s.label("answer").text("A").command(20, {3, kAnswer}).text("a");
  s.label("second").text("B").command(20, {3, kSecond}).text("b");
  s.label("insight").text("I").command(179, {L_ANSWER}).command(174, {1}).text("i");
  s.label("hit").text("H").command(186, {0, 0}).command(20, {3, kEnd}).text("h");
  s.label("psycho").text("P").command(235, {3}).command(232).command(230).command(233).command(20, {3, kEnd}).text("p");
  s.label("scope").text("K").command(516, {2}).command(521, {L_ANSWER, L_SECOND, L_ANSWER}).command(520).text("k");
  s.label("combo").text("C").command(463).command(465);
  s.command(487, {0, 1}).command(487, {1, 2}).command(460, {0, 3, 3}).command(487, {0, 4});
  s.command(484, {1}).command(466).command(481).command(481).command(20, {3, kEnd}).text("c");
  s.label("load").text("L").command(173).command(227).command(173).command(20, {3, kEnd}).text("l");
  s.label("unload").text("U").command(172).command(246).command(20, {3, kEnd}).text("u");
  s.label("scope end").text("E").command(517).command(20, {3, kEnd}).text("e");
  return s;
}

sScenario* sce() { return sScenario::get(); }
sAppUnit* hub() { return sAppUnit::get(); }
template <class T>
T* slot(sAppUnit::Slot n) {
  return sAppUnit::findSlot<T>(n);
}

class InsightCommandsHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    for (const char* name :
         {"kokoro_cmn_eng", "snd_se_kokoro_eng", "kokoro_0300_eng", "kangaeroot", "insight_eng", "psycho_eng"})
      ASSERT_TRUE(h.writeUserFile(std::string("nativeIOS/archive/") + name + ".arc",
                                  KxArchiveBuilder().add(name, rTestBlob::DTI.getId(), name).build()));
    row = h.addScript(story());
    // The bundle's bar layout: the insight button takes the tap where it stands.
    ASSERT_TRUE(h.addBundleFiles({"UI/0_system/03_panel/sys_panel03.gui", "msg/UI_eng.gmd", "gui/font/kw2font.gfd",
                                  "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex"}));
    // The combo's screen and the pictures its slots take.
    ASSERT_TRUE(h.addBundleFiles({"UI/3_mg/33_combo/combo_main_eng.gui", "UI/8_evi/tex/item0_01_0_p_NOMIP.tex",
                                  "UI/8_evi/tex/cast308_0_p_NOMIP.tex", "UI/8_evi/tex/item0_03_0_p_eng_NOMIP.tex"}));
    ASSERT_TRUE(h.start());
  }
  // Frames until the label has left its marker, at most `limit` (then the clock).
  bool runTo(u32 label, u32 marker, const std::function<void()>& each = {}, u32 limit = 600) {
    if (!h.play(row, label)) return false;
    return h.waitUntil(
        [&] {
          if (each) each();
          return sce()->mReg[3] == marker;
        },
        limit);
  }

  ScenarioHarness h;
  u32 row = 0;
};

// The panel asks for its insight state, the player taps the insight button,
// the demo plays behind the white cover and the GUI's answer jumps to the
// history's label.
TEST_F(InsightCommandsHarness, AnInsightStartRunsThroughItsStepsToTheAnswerLabel) {
  // Slot 9 of the bar layout (instance 29), where kind 9 stands.
  constexpr f32 kButtonX = 160, kButtonY = 200;
  h.onGame([] { hub()->getSubPanelCtrlGUI()->getButtonGUI()->setButtonKind(9); });
  ASSERT_TRUE(h.play(row, L_INSIGHT));
  // The panel in its insight state, the routine waiting for the button.
  ASSERT_TRUE(h.waitUntil(
      [] {
        const uSubPanelCtrlGUI* ctrl = hub()->getSubPanelCtrlGUI().get();
        return ctrl->mState == 28 && !ctrl->isStateChanging() && sce()->getScriptPlayer(1)->mRoutineNo == 2;
      },
      120));
  // Shown and ready, as the insight state's item would leave it.
  h.onGame([] {
    cSubPanelButton* b = hub()->getSubPanelCtrlGUI()->getButtonGUI()->getButton(9);
    b->mProc = cSubPanelButton::PROC_APPEAR;
  });
  ASSERT_TRUE(h.waitUntil(
      [] { return hub()->getSubPanelCtrlGUI()->getButtonGUI()->getButton(9)->mProc == cSubPanelButton::PROC_READY; },
      60));
  h.tap(h.viewPointOf(kButtonX, kButtonY));
  bool demoSeen = false, guiSeen = false;
  ASSERT_TRUE(h.waitUntil(
      [&] {
        if (const uInsightDemoGUI* d = slot<uInsightDemoGUI>(sAppUnit::SLOT_InsightDemoGUI))
          demoSeen = demoSeen || d->mDemoKind == 1;
        if (uInsightGUI* gui = slot<uInsightGUI>(sAppUnit::SLOT_InsightGUI)) {
          guiSeen = true;
          gui->requestState(uInsightGUI::STATE_ANSWERED);
        }
        return sce()->mReg[3] == kAnswer;
      },
      600));
  EXPECT_TRUE(demoSeen);
  EXPECT_TRUE(guiSeen);
}

TEST_F(InsightCommandsHarness, AnInsightHitFlashesAndQuakes) {
  bool flashed = false, quaked = false, hitDemo = false;
  ASSERT_TRUE(runTo(L_HIT, kEnd, [&] {
    const sAppEffect* e = sAppEffect::get();
    flashed = flashed || e->mpFlashEffect[0]->mRno != uFlashEffect::RNO_IDLE;
    quaked = quaked || e->mpQuakeEffect[0]->isRunning();
    if (const uInsightDemoGUI* d = slot<uInsightDemoGUI>(sAppUnit::SLOT_InsightDemoGUI)) hitDemo = d->mDemoKind == 2;
  }));
  EXPECT_TRUE(flashed);
  EXPECT_TRUE(quaked);
  EXPECT_TRUE(hitDemo);
  EXPECT_FALSE(h.onGameValue([] { return hub()->isExistSlot(sAppUnit::SLOT_InsightDemoGUI); }));
}

TEST_F(InsightCommandsHarness, APsychoDisplayStartsWithThreeLocksAndCloses) {
  s32 locks = -1;
  bool shownWithFlag = false;
  ASSERT_TRUE(runTo(L_PSYCHO, kEnd, [&] {
    if (const uPsychoGUI* gui = slot<uPsychoGUI>(sAppUnit::SLOT_PsychoGUI)) {
      locks = gui->mRockType;
      shownWithFlag = (sce()->mSceFlag & sScenario::SCE_FLAG_PSYCHO) != 0;
    }
  }));
  EXPECT_EQ(locks, 3);
  EXPECT_TRUE(shownWithFlag);
  EXPECT_TRUE(h.onGameValue([] {
    return !hub()->isExistSlot(sAppUnit::SLOT_PsychoGUI) && !(sce()->mSceFlag & sScenario::SCE_FLAG_PSYCHO);
  }));
}

// The scope's archives load in the background; the scope opens on page 0
// and a failure jumps to its second label.
TEST_F(InsightCommandsHarness, AnEmotionScopeLoadsShowsPageZeroAndJumpsByTheAnswer) {
  s32 firstPage = -1;
  bool loadedWhenMade = false;
  ASSERT_TRUE(runTo(L_SCOPE, kSecond, [&] {
    uKokoroScope* scope = slot<uKokoroScope>(sAppUnit::SLOT_KokoroScope);
    if (!scope) return;
    if (firstPage < 0) loadedWhenMade = sAppResource::get()->isLoadedAllArchive();
    if (firstPage < 0 && scope->isWaitInput()) firstPage = s32(scope->mPageMgr.getCurrent());
    if (scope->isWaitInput()) {
      scope->mResult = uKokoroScope::RESULT_FAILURE;
      scope->setRoutine(uKokoroScope::SLOT_RESULT);
    }
  }));
  EXPECT_EQ(firstPage, 0);
  EXPECT_TRUE(loadedWhenMade);
  EXPECT_TRUE(h.onGameValue([] {
    sAppResource* r = sAppResource::get();
    return r->isLoadedArchive("archive\\kokoro_cmn_jpn") && r->isLoadedArchive("archive\\kokoro_0300_jpn") &&
           sce()->isKokoroMode();
  }));

  // 517: the scope is idle, the mode ends and the kind's archives go.
  ASSERT_TRUE(runTo(L_SCOPE_END, kEnd));
  EXPECT_TRUE(h.onGameValue([] {
    return sAppResource::get()->getArchiveCount(sAppResource::LIST_MODE) == 0 && !sce()->isKokoroMode() &&
           !hub()->isExistSlot(sAppUnit::SLOT_KokoroScope);
  }));
}

// The modes' archives load in the background, and each sound kind follows
// once they are in, again for a mode already loaded; the unload commands
// let both go.
TEST_F(InsightCommandsHarness, TheModesArchivesAndSoundKindsComeAndGo) {
  // The sound layer's calls as the harness recorded them page by page.
  auto count = [&](const char* op, s32 kind) {
    u32 n = 0;
    for (const ScenarioHarness::Page& page : h.pages())
      for (const ScenarioHarness::Sound& c : page.sounds) n += c.op == op && c.args[0] == kind;
    return n;
  };
  ASSERT_TRUE(runTo(L_LOAD, kEnd));
  struct Loaded {
    bool insight = false, psycho = false;
    u32 seInsight = 0, sePsycho = 0, listed = 0;
  };
  Loaded in = h.onGameValue([&] {
    sAppResource* r = sAppResource::get();
    return Loaded{r->isLoadedArchive("archive\\insight_jpn") && sce()->mInsightInfo.isLoadResource,
                  r->isLoadedArchive("archive\\psycho_jpn") && sce()->mPsychoInfo.isLoadResource, 0, 0,
                  r->getArchiveCount(sAppResource::LIST_MODE)};
  });
  in.seInsight = count("loadSe", sScenario::SE_KIND_INSIGHT);
  in.sePsycho = count("loadSe", sScenario::SE_KIND_PSYCHO);
  EXPECT_TRUE(in.insight);
  EXPECT_TRUE(in.psycho);
  EXPECT_EQ(in.seInsight, 2u);
  EXPECT_EQ(in.sePsycho, 1u);
  EXPECT_EQ(in.listed, 2u);

  ASSERT_TRUE(runTo(L_UNLOAD, kEnd));
  Loaded out = h.onGameValue([&] {
    return Loaded{sce()->mInsightInfo.isLoadResource != 0, sce()->mPsychoInfo.isLoadResource, 0, 0,
                  sAppResource::get()->getArchiveCount(sAppResource::LIST_MODE)};
  });
  out.seInsight = count("releaseSe", sScenario::SE_KIND_INSIGHT);
  out.sePsycho = count("releaseSe", sScenario::SE_KIND_PSYCHO);
  EXPECT_FALSE(out.insight);
  EXPECT_FALSE(out.psycho);
  EXPECT_EQ(out.seInsight, 1u);
  EXPECT_EQ(out.sePsycho, 1u);
  EXPECT_EQ(out.listed, 0u);
}

TEST_F(InsightCommandsHarness, AnObjectionComboTakesThreeItemsAndKeepsItsLevel) {
  ASSERT_TRUE(runTo(L_COMBO, kEnd));
  struct Seen {
    u32 items = 0;
    s32 level = -1;
    s32 lastIndex = -1;
  };
  const Seen seen = h.onGameValue([] {
    Seen s;
    const uObjectionComboController* c = sce()->mObjectionComboCtrl.get();
    if (!c || !c->getMainGUI()) return s;
    s.items = c->getMainGUI()->countSlots();
    s.level = c->mLevel;
    s.lastIndex = s32(c->getMainGUI()->mSlotWord[2] & uObjectionComboMainGUI::WORD_INDEX);
    return s;
  });
  EXPECT_EQ(seen.items, 3u);
  EXPECT_EQ(seen.lastIndex, 3);
  EXPECT_EQ(seen.level, 1) << "the rests keep the level 484 gave";
}

}  // namespace
