// The collation after dusting, end to end on the bundle's sample clock
// (evidence 3, "archive\evidence_clock") through the scenario harness: the
// script starts the fingerprint mode, the guard's print is dusted in, the
// player takes the pointer with the evidence GUI's mode button and decides
// with the collate button, and the collation command opens the screen with
// that print on the left and the clock's candidates in place of the held
// person files. A wrong choice fails and leaves the screen up; the command
// run again takes the guard, succeeds and gives the held files back.
// The dusting hands the model the counts of a revealed print (the strokes
// themselves are FingerprintRoad's); the choice is the middle card's index,
// as the carousel sets it (its touches are InvestigationCheckGUIRoad's).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "engine/gui/rGUI.h"
#include "engine/render/rTexture.h"
#include "game/court/cCourtItemTable.h"
#include "game/court/cSubPanelButton.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/rFinger.h"
#include "game/investigation/uInvestigationCheckGUI.h"
#include "game/investigation/uInvestigationEvidenceGUI.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/investigation/uInvestigationPointGUI.h"
#include "game/investigation/uModelExt.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using Inv = uInvestigationGUI;

enum : s32 { L_FINGER, L_COLLATE, L_NO_PRINT, L_TOO_MUCH, L_NOT_ENOUGH, L_REVEALED };
enum : u32 { kFound = 1, kCollated, kCollatedAgain, kOther };
constexpr s32 kClock = 3;
// The clock's prints: the guard's (hit 0, person 5) and the clerk's (6).
constexpr u32 kGuard = 5, kClerk = 6, kGuardPixels = 620;
constexpr u32 kHeld[] = {1, 2, 3};

ScriptFixture story() {
  ScriptFixture s("sce01");
  s.label("finger").text("P").command(556, {kClock}).command(558, {L_NO_PRINT, L_TOO_MUCH, L_NOT_ENOUGH, L_REVEALED});
  s.command(557, {0}).command(20, {3, kFound}).command(561).command(20, {3, kCollated}).text("p");
  s.label("collate").text("C").command(561).command(20, {3, kCollatedAgain}).text("c");
  for (const char* other : {"no print", "too much", "not enough", "revealed"})
    s.label(other).text("O").command(20, {3, kOther}).text("o");
  return s;
}

sScenario* sce() { return sScenario::get(); }
uSubPanelCtrlGUI* panel() { return sAppUnit::get()->getSubPanelCtrlGUI().get(); }
Inv* inv() { return panel()->getInvestigationGUI(); }
uInvestigationCheckGUI* check() { return inv()->getCheckGUI(); }
uScriptPlayer* player() { return sce()->getScriptPlayer(1); }
uInvestigationEvidenceGUI* evidenceGUI() { return inv()->mpEvidenceGUI.get(); }
cSubPanelButton* collateButton() { return panel()->getButtonGUI()->getButton(28); }
bool isReady(const cSubPanelButton* b) {
  return b && (b->mProc == cSubPanelButton::PROC_SHOW || b->mProc == cSubPanelButton::PROC_READY);
}
using HitTarget = ScenarioHarness::HitTarget;

std::vector<u32> held() {
  std::vector<u32> ids;
  for (u32 i = 0; i < sce()->getProfileNum(); ++i) ids.push_back(sce()->getProfile(i));
  return ids;
}

std::string picturePath(u32 id) {
  std::string path = nCourtItem::getPicturePath(1, s32(id));
  if (size_t at = path.find("_jpn"); at != std::string::npos) path.replace(at, 4, "_eng");
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// The path of the texture in the screen's layout slot; empty without one.
std::string slotPath(u32 slot) {
  const uInvestigationCheckGUI* g = check();
  const nGUI::TextureInfo* t = g && g->getResource() ? g->getResource()->getTexture(slot) : nullptr;
  return t && t->mpTexture ? t->mpTexture->getPath() : "";
}

class CollationRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    // The fingerprint mode's archive, as the bundle ships it.
    ASSERT_TRUE(h.addBundleFiles({"archive/finger_eng.arc"}));
    row = h.addScript(story());
    ASSERT_TRUE(h.addBundleFiles(
        {"UI/0_system/02_common/invest_evidence.gui", "UI/0_system/02_common/invest_cursor.gui",
         "UI/6_scd/61_scd2/scd2_detect.gui", "UI/6_scd/61_scd2/scd2_collate.gui", "UI/8_evi/evidence.gui",
         "UI/0_system/03_panel/sys_panel03.gui", "gui/font/kw2font.gfd", "gui/font/kw2font_00_BM_NOMIP.tex",
         "gui/font/kw2font_01_BM_NOMIP.tex",
         "system/texture/NullWhite.tex", "table/APP_PARAM_INV_EVI.prp", "table/APP_PARAM_INV_EVI_TGT.prp",
         "msg/UI_eng.gmd", "msg/evidence_name_00_eng.gmd", "msg/evidence_caption_00_eng.gmd",
         "archive/evidence_clock.arc", "evidence/sample/tex/clock_albedo.tex", "evidence/sample/tex/powder.tex",
         "evidence/sample/tex/prof_print05.tex", "evidence/sample/tex/prof_print06.tex"}));
    // The two people's pictures as the bundle ships them.
    for (u32 id : {kGuard, kClerk}) ASSERT_TRUE(h.addBundleFiles({picturePath(id) + ".tex"}));
    ASSERT_TRUE(h.addBundleShaders());
    ASSERT_TRUE(h.start());
    h.onGame([] {
      sAppFade::get()->fadeInAll(1);
      // The story has shown the player the mode button.
      sAppFlag::get()->onFlag(uInvestigationEvidenceGUI::SCE01_FLAG_TYPE, uInvestigationEvidenceGUI::SCE01_FLAG_LOOKS);
      sce()->clearProfile();
      for (u32 id : kHeld) sce()->addProfile(id);
      panel()->getButtonGUI()->setButtonKind(1);
    });
  }
  bool reaches(u32 mark, u32 limit = 600) {
    return h.waitUntil([mark] { return sce()->mReg[3] == mark; }, limit);
  }
  bool waitsIn(u32 id, u32 step, s32 state, u32 limit = 300) {
    return h.waitUntil(
        [=] {
          const uScriptPlayer* p = player();
          const uSubPanelCtrlGUI* c = panel();
          return p->mExtendRoutine == id && p->mRoutineNo == step && c->mState == state && !c->isStateChanging();
        },
        limit);
  }
  // The marks' sounds so far.
  u32 markSounds() const {
    u32 n = 0;
    for (const ScenarioHarness::Page& p : h.pages())
      for (const ScenarioHarness::Sound& c : p.sounds) n += c.op == "playSe" && c.args[0] == 15 && c.args[1] == 23;
    return n;
  }
  // The middle card on person file `id` and the collation decided.
  void choose(u32 id) {
    h.onGame([id] {
      uInvestigationCheckGUI* g = check();
      for (u32 i = 0; g && i < sce()->getProfileNum(); ++i)
        if (sce()->getProfile(i) == id) g->mSelectIndex = s32(i);
      panel()->mEventFlag[0] |= 0x40;
    });
  }

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(CollationRoad, TheGuardsPrintFoundByDustingIsMatchedOnTheScreen) {
  ASSERT_TRUE(h.play(row, L_FINGER));
  ASSERT_TRUE(waitsIn(557, 2, 65));
  ASSERT_TRUE(h.onGameValue([] { return inv()->mpFinger != nullptr && inv()->mpEvidenceModel.get() != nullptr; }))
      << "the clock's scene and fingerprint file";
  // The guard's print dusted in; the player takes the pointer with the mode
  // button, waits for the collate button and presses it.
  h.onGame([] {
    uModelExt* model = inv()->mpEvidenceModel.get();
    model->Powder[1] = 0;
    model->Paint[1] = s32(kGuardPixels);
  });
  ASSERT_TRUE(
      h.waitUntil([] { return inv()->mpEvidenceCursor.get()->getFinger() != nullptr && !inv()->mIsPanelLock; }, 200))
      << "the dusting pad is up and the controls take input";
  // One slot of the bar holds the dust button, then the collate button.
  EXPECT_EQ(h.onGameValue([] { return collateButton()->getType(); }), 25);
  h.quickTap(h.pointOn([] { return HitTarget{evidenceGUI(), evidenceGUI()->mpModeBtn}; }));
  ASSERT_TRUE(h.waitUntil(
      [] {
        const cSubPanelButton* b = collateButton();
        return inv()->mIsPointerMode && b->getType() == 28 && isReady(b) && !inv()->mIsPanelLock;
      },
      200));
  const auto collateAt =
      h.pointOn([] { return HitTarget{panel()->getButtonGUI(), collateButton()->mTouch.getTarget()}; });
  ASSERT_GE(collateAt[0], 0.0f) << "the collate button is on the screen";
  h.quickTap(collateAt);
  // The cursor stays on the print (its picks would find nothing here: the
  // test's cursor is not over the face).
  ASSERT_TRUE(h.waitUntil(
      [] {
        inv()->mHitIndex = 0;
        return check() != nullptr;
      },
      300));
  EXPECT_EQ(h.onGameValue([] { return inv()->mExpectedProfile; }), s32(kGuard));

  // The screen: the guard's print on the left, the clock's shown profiles
  // (the clerk's first by the file's order) in place of the held files.
  ASSERT_TRUE(waitsIn(561, 4, 67));
  struct Opened {
    bool made = false, controller = false, ready = false;
    std::string found;
    std::vector<u32> list;
    s32 listNum = 0;
  };
  const Opened opened = h.onGameValue([] {
    const uInvestigationCheckGUI* g = check();
    return g ? Opened{true, g->mpController == inv(), g->isListReady(), slotPath(6), held(), g->mListNum} : Opened{};
  });
  ASSERT_TRUE(opened.made);
  EXPECT_TRUE(opened.controller);
  EXPECT_TRUE(opened.ready);
  EXPECT_NE(opened.found.find("prof_print05"), std::string::npos) << opened.found;
  EXPECT_EQ(opened.list, (std::vector<u32>{kClerk, kGuard}));
  EXPECT_EQ(opened.listNum, 2);

  // The clerk: a miss keeps the screen and the candidates.
  choose(kClerk);
  u32 most = 0;
  ASSERT_TRUE(h.waitUntil(
      [&] {
        if (const uInvestigationCheckGUI* g = check()) most = std::max(most, g->mSuccessCount);
        return sce()->mReg[3] == kCollated;
      },
      900));
  EXPECT_LE(most, 11u);
  const u32 missedMarks = most;
  struct Missed {
    bool up = false, miss = false;
    u8 collating = 0;
    s32 shown = 0;
    std::string candidate;
    std::vector<u32> list;
  };
  const Missed missed = h.onGameValue([] {
    const uInvestigationCheckGUI* g = check();
    return Missed{g != nullptr, g && g->mMiss, inv()->mIsCollating, sce()->mShowId, slotPath(12), held()};
  });
  EXPECT_TRUE(missed.up);
  EXPECT_TRUE(missed.miss);
  EXPECT_EQ(missed.collating, 1);
  EXPECT_EQ(missed.shown, s32(kClerk));
  EXPECT_NE(missed.candidate.find("prof_print06"), std::string::npos) << missed.candidate;
  EXPECT_EQ(missed.list, (std::vector<u32>{kClerk, kGuard}));

  // Again on the same screen: the guard matches with all twelve points and
  // the held files come back in their order.
  ASSERT_TRUE(h.play(row, L_COLLATE));
  ASSERT_TRUE(waitsIn(561, 4, 67));
  EXPECT_EQ(h.onGameValue([] { return held(); }), (std::vector<u32>{kClerk, kGuard})) << "not taken twice";
  choose(kGuard);
  most = 0;
  ASSERT_TRUE(h.waitUntil(
      [&] {
        if (const uInvestigationCheckGUI* g = check()) most = std::max(most, g->mSuccessCount);
        return sce()->mReg[3] == kCollatedAgain;
      },
      900));
  EXPECT_EQ(most, 12u);
  EXPECT_EQ(markSounds(), missedMarks + 12u) << "one sound a counted mark";
  struct Matched {
    bool released = false;
    u8 collating = 1;
    s32 shown = 0;
    std::vector<u32> list;
  };
  const Matched matched = h.onGameValue([] {
    return Matched{check() == nullptr, inv()->mIsCollating, sce()->mShowId, held()};
  });
  EXPECT_TRUE(matched.released);
  EXPECT_EQ(matched.collating, 0);
  EXPECT_EQ(matched.shown, s32(kGuard));
  EXPECT_EQ(matched.list, (std::vector<u32>(std::begin(kHeld), std::end(kHeld))));
}

}  // namespace
