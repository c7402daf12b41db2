// The chapter end and the check screen commands on the script player's road
// over the game's script systems: the card and the system message window
// are the hub's units without their layouts (their parts inert, their
// animations ended), the sub panel the scenario's. Each kind is run to its
// end with the test answering the card and standing in for the panels the
// controller cannot open yet; the messages the window opened, the panel
// states asked for and the flag words are read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uCheckMainGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/script/ScriptCommandFixture.h"
#include "tools/builders/ScriptFixture.h"

namespace {

constexpr u32 kLoadedHere = 1u << 30, kChapterEnded = 1u << 31, kChapterEndRuns = 1u << 3;
// Labels: the chapter end of kinds 0 to 4, then the card commands.
constexpr u32 kChapterEndLabel = 1, kCardLabel = 6, kCardEndLabel = 9;

class ChapterEndTest : public kxtest::ScriptCommandFixture {
 protected:
  Systems systems() const override { return {}; }
  void writeFiles() override {
    writeCaseScript([](ScriptFixture& s) {
      for (s32 kind = 0; kind <= 4; ++kind) addCase(s, "end " + std::to_string(kind), 397, {kind});
      for (s32 kind = 0; kind <= 2; ++kind) addCase(s, "card " + std::to_string(kind), 395, {kind});
      addCase(s, "card end", 396, {});
    });
  }
  void SetUp() override {
    ScriptCommandFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    save = new sAppSaveData;
    // As the scenario screen renews it when the story starts.
    units->createSysMsgGUI();
    step();
  }
  void releaseOwn() override {
    delete save;
    save = nullptr;
  }

  struct Run {
    bool ended = false;
    std::vector<s32> messages;  // the window's messages in the order opened
    std::vector<s32> panels;    // the panel states asked for, in order
    bool sawChapterEndBit = false;
  };
  // Label `label` to its marker, at most `limit` frames: the card answered
  // when it waits for it, the save panels (30, 32) and the next-chapter
  // panel (31) closed once the chapter end waits for them to close.
  Run run(u32 label, u32 limit = 400) {
    Run out;
    s32 lastPanel = -1;
    bool opening = false;
    out.ended = runCase(label, limit, [&](u32) {
      if (scenario->mSceFlag2 & kChapterEndRuns) out.sawChapterEndBit = true;
      // A window opened this frame (its state goes on from opening the next).
      if (uSysMsgGUI* w = window(); w && w->getState() == uSysMsgGUI::STATE_OPENING && !opening) {
        out.messages.push_back(w->getMessageNo());
      }
      opening = window() && window()->getState() == uSysMsgGUI::STATE_OPENING;
      uSubPanelCtrlGUI* p = units->getSubPanelCtrlGUI().get();
      if (p && p->mState != lastPanel) {
        lastPanel = p->mState;
        if (lastPanel >= 30) out.panels.push_back(lastPanel);
      }
      // The chapter end waits at these steps for the panel to close.
      const u32 step = player->mRoutineNo;
      if (p && p->mState >= 30 && p->mState <= 32 && p->mStateNext != 1 && (step == 28 || step == 30 || step == 39))
        p->setState(1);
      if (uCheckMainGUI* c = card()) c->mDecided = 1;
    }) >= 0;
    return out;
  }
  uCheckMainGUI* card() const { return units->isExistCheckMainGUI() ? units->getCheckMainGUI().get() : nullptr; }
  uSysMsgGUI* window() const { return units->isExistSysMsgGUI() ? units->getSysMsgGUI().get() : nullptr; }
  void expectGUIsGone() {
    EXPECT_FALSE(units->isExistCheckMainGUI());
    EXPECT_FALSE(units->isExistIntervalGUI());
    EXPECT_FALSE(units->isExistIntervalWallpaperGUI());
  }

  sAppSaveData* save = nullptr;
};

// Each kind runs its own road: the messages it opens, the panels it asks
// for, and the notice shown only on the first chapter end.
TEST_F(ChapterEndTest, EachKindToItsEnd) {
  if (!render) GTEST_SKIP() << "no GL";
  struct Kind {
    s32 kind;
    bool noticeShown;  // the notice byte is clear before
    std::vector<s32> messages;
    std::vector<s32> panels;
  };
  const Kind kinds[] = {
      {0, true, {102}, {31}},
      {0, false, {}, {31}},
      {1, true, {102}, {32}},
      {1, false, {}, {32}},
      {2, false, {40}, {}},  // no answer yet: the window's result is none, no save panel
      {3, false, {131}, {31}},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(testing::Message() << "kind " << k.kind << (k.noticeShown ? " first" : ""));
    save->setNotice(sAppSaveData::NOTICE_SP, k.noticeShown ? 0 : 1);
    scenario->mSceFlag &= ~kChapterEnded;
    const Run r = run(kChapterEndLabel + u32(k.kind), k.kind == 3 ? 600 : 400);
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.messages, k.messages);
    EXPECT_EQ(r.panels, k.panels);
    EXPECT_TRUE(r.sawChapterEndBit);
    EXPECT_EQ(scenario->mSceFlag2 & (kChapterEndRuns | 1u << 4), 0u);
    EXPECT_EQ(scenario->mSceFlag & kLoadedHere, 0u);
    EXPECT_EQ(save->getNotice(sAppSaveData::NOTICE_SP), 1) << "shown once";
    if (k.kind != 2) {
      EXPECT_TRUE(scenario->mSceFlag & kChapterEnded);
    }
    expectGUIsGone();
  }
}

// The save taken at the start carries bit 30: a game stored from it passes
// the command at once, without showing anything.
TEST_F(ChapterEndTest, TheSaveItTookPassesItAtOnce) {
  if (!render) GTEST_SKIP() << "no GL";
  scenario->mReg[3] = 0;
  ASSERT_TRUE(player->setScript(0, 0, kChapterEndLabel + 0, true));
  for (u32 i = 0; i < 10 && player->mRoutineNo < 1; ++i) step();
  ASSERT_EQ(player->mExtendRoutine, 397u);
  const u8* record = save->getGameBlock() + sAppSaveData::GAME_HEAD_SIZE;
  std::vector<u8> saved(record, record + sScenario::RECORD_SIZE);
  EXPECT_EQ(scenario->mSceFlag & kLoadedHere, 0u) << "set only around the save";
  player->stop();
  step();
  ASSERT_TRUE(scenario->store(saved.data()));
  EXPECT_TRUE(scenario->mSceFlag & kLoadedHere);
  EXPECT_EQ(player->mExtendRoutine, 397u) << "back in the chapter end";
  u32 frames = 0;
  for (; frames < 30 && scenario->mReg[3] != u32(kEndMarker); ++frames) {
    step();
    EXPECT_FALSE(window() && !window()->isIdle());
  }
  EXPECT_EQ(scenario->mReg[3], u32(kEndMarker));
  EXPECT_LT(frames, 6u);
  EXPECT_EQ(scenario->mSceFlag & kLoadedHere, 0u);
  expectGUIsGone();
}

// A kind outside 0-3 has no road: printed, the routine ends at once.
TEST_F(ChapterEndTest, AnUnknownKindEndsAtOncePrinted) {
  if (!render) GTEST_SKIP() << "no GL";
  static std::string printed;
  printed.clear();
  nativeSetDebugOutput([](int, const char* text) { printed += text; });
  const Run r = run(kChapterEndLabel + 4, 20);
  nativeSetDebugOutput(nullptr);
  EXPECT_TRUE(r.ended);
  EXPECT_NE(printed.find("chapter end of kind 4"), std::string::npos);
  EXPECT_TRUE(r.messages.empty());
  expectGUIsGone();
}

// 395 makes the card and shows it the next frame; 396 takes it down and
// deletes it.
TEST_F(ChapterEndTest, TheCardCommands) {
  if (!render) GTEST_SKIP() << "no GL";
  ASSERT_TRUE(run(kCardLabel + 1).ended);
  ASSERT_NE(card(), nullptr);
  EXPECT_EQ(card()->getState(), uCheckMainGUI::STATE_SHOWN);
  ASSERT_TRUE(run(kCardEndLabel).ended);
  EXPECT_EQ(card(), nullptr);
  EXPECT_TRUE(run(kCardEndLabel).ended) << "without a card it goes on";
}

}  // namespace
