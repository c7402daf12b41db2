// The emotion scope unit: judging, the cursor's move and the save block as
// tables; then the real main system, headless, on the bundle's archives: a
// script starts scope 1, turns its pages by the page-clear panel and
// presses an emotion on statement 5, and jumps by the result; the edge
// cases of the page requests, the one-page insert testimony, the modes and
// the backlog; a save and its restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/court/uSubPanelCtrlGUI.h"
#include "game/court/uSubPanelPageClearGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/script/sScenario.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/cKokoroScopeCursor.h"
#include "game/special/cKokoroScopePiece.h"
#include "game/special/uKokoroScopeImageGUI.h"
#include "game/special/nKokoroScopeTable.h"
#include "game/special/uKokoroScope.h"
#include "game/special/uKokoroScopeMainGUI.h"
#include "game/special/uSubPanelKokoroButtonGUI.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using K = uKokoroScope;
using ST = nKokoroScopeTable::KOKORO_STATEMENT;

// ------------------------------------------------------------------ tables

ST statement(s32 answerEmotion, s32 answerPiece, s32 altEmotion, s32 altPiece) {
  return ST{0, 0, 0, 0, {0, 0, 0, 0}, answerEmotion, answerPiece, altEmotion, altPiece};
}

TEST(KokoroScopeJudging, EmotionsAndPiecesAgainstTheStatement) {
  const ST withAlt = statement(0, 32, 2, 33);
  const ST plain = statement(3, 40, -1, -1);
  cKokoroScopePiece p32, p33, p40, p7;
  p32.mId = 32;
  p33.mId = 33;
  p40.mId = 40;
  p7.mId = 7;
  struct EmotionCase {
    const ST* st;
    s32 emotion;
    u32 result;
  };
  const EmotionCase emotions[] = {
      {&withAlt, 0, K::RESULT_SUCCESS}, {&withAlt, 2, K::RESULT_ALTERNATIVE}, {&withAlt, 1, K::RESULT_FAILURE},
      {&plain, 3, K::RESULT_SUCCESS},   {&plain, -1, K::RESULT_FAILURE},      {nullptr, 0, K::RESULT_FAILURE},
  };
  for (const EmotionCase& c : emotions) EXPECT_EQ(K::judgeEmotion(c.st, c.emotion), c.result) << c.emotion;
  struct PieceCase {
    const ST* st;
    const cKokoroScopePiece* piece;
    u32 result;
  };
  const PieceCase pieces[] = {
      {&withAlt, &p32, K::RESULT_SUCCESS}, {&withAlt, &p33, K::RESULT_ALTERNATIVE}, {&withAlt, &p7, K::RESULT_FAILURE},
      {&withAlt, nullptr, K::RESULT_FAILURE}, {&plain, &p40, K::RESULT_SUCCESS},
      // Without a statement pointing counts as found.
      {nullptr, nullptr, K::RESULT_SUCCESS},
  };
  for (const PieceCase& c : pieces)
    EXPECT_EQ(K::judgePiece(c.st, c.piece), c.result) << (c.piece ? c.piece->mId : -1);
}

TEST(KokoroScopeCursorMove, DragsScaleByTheViewportAndThePadMovesThreeADelta) {
  struct Case {
    const char* what;
    u32 input;
    KxVector2 drag;
    f32 w, h, delta;
    KxVector2 move;
  };
  const f32 d = 3.0f / std::sqrt(2.0f);
  const Case cases[] = {
      {"a drag on a 640 x 1136 view", K::INPUT_DRAG, {10, 20}, 640, 1136, 1, {10 * 540.0f / 1136, 20 * 320.0f / 640}},
      {"a drag before the viewport is known", K::INPUT_DRAG, {10, 20}, 0, 1136, 1, {0, 0}},
      {"a drag with no height", K::INPUT_DRAG, {10, 20}, 640, 0, 1, {0, 0}},
      {"up", K::INPUT_UP, {99, 99}, 640, 1136, 1, {0, 3}},
      {"down over two frames", K::INPUT_DOWN, {}, 640, 1136, 2, {0, -6}},
      {"left and up, normalised", K::INPUT_LEFT | K::INPUT_UP, {}, 0, 0, 1, {-d, d}},
      {"right", K::INPUT_RIGHT, {}, 640, 1136, 1, {3, 0}},
      {"nothing", 0, {5, 5}, 640, 1136, 1, {0, 0}},
      {"the decide alone", K::INPUT_DECIDE, {}, 640, 1136, 1, {0, 0}},
  };
  for (const Case& c : cases) {
    const KxVector2 m = K::getCursorMove(c.input, c.drag, c.w, c.h, c.delta);
    EXPECT_NEAR(m.x, c.move.x, 1e-4f) << c.what;
    EXPECT_NEAR(m.y, c.move.y, 1e-4f) << c.what;
  }
}

// ------------------------------------------------------------------ the road

enum : u32 { L_START, L_ANSWER, L_SECOND, L_ALT, L_SCOPE, L_END, L_POINTING };
constexpr u32 kEnd = 99;

ScriptFixture story() {
  ScriptFixture s("sce01");
  s.label("start").text("S");
  s.label("answer").text("A").command(20, {3, 1}).text("a");
  s.label("second").text("B").command(20, {3, 2}).text("b");
  s.label("alternative").text("C").command(20, {3, 3}).text("c");
  s.label("scope").text("K").command(516, {1}).command(519, {0}).command(521, {L_ANSWER, L_SECOND, L_ALT});
  s.command(520).command(20, {3, kEnd}).text("k");
  s.label("end").text("E").command(517).command(20, {3, kEnd}).text("e");
  s.label("pointing").text("P").command(516, {2}).command(519, {3}).command(521, {L_ANSWER, L_SECOND, L_ALT});
  s.command(520).command(20, {3, kEnd}).text("p");
  return s;
}

sScenario* sce() { return sScenario::get(); }
K* scope() { return sAppUnit::findSlot<K>(sAppUnit::SLOT_KokoroScope); }
uSubPanelCtrlGUI* ctrl() { return sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI); }

class uKokoroScopeRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    row = h.addScript(story());
    ASSERT_TRUE(h.addBundleFiles({"archive/kokoro_cmn_eng.arc", "archive/snd_se_kokoro_eng.arc",
                                  "archive/kokoro_0100_eng.arc", "archive/kokoro_0300_eng.arc",
                                  "UI/0_system/03_panel/sys_panel00.gui",
                                  "UI/0_system/03_panel/sys_panel01.gui", "UI/0_system/03_panel/sys_panel03.gui",
                                  // The controller makes the emotion buttons before the archives load.
                                  "UI/3_mg/32_kokoro/kokoro_panel.gui",
                                  "msg/UI_eng.gmd", "gui/font/kw2font.gfd", "gui/font/kw2font_00_BM_NOMIP.tex",
                                  "gui/font/kw2font_01_BM_NOMIP.tex"}));
    ASSERT_TRUE(h.start());
    // The two-sign panel of the testimonies, as the touch layout leaves it.
    h.setPanel(1, 0);
  }
  // The scope started on testimony 0 of scope 1, waiting for input on page 0.
  void startScope() {
    ASSERT_TRUE(h.play(row, L_SCOPE));
    ASSERT_TRUE(h.waitUntil([] { return scope() && scope()->isWaitInput(); }, 300));
  }
  // The page-clear panel's forward sign, tapped where the panel takes it.
  void nextPage(u32 page) {
    ASSERT_TRUE(h.waitUntil([] { return ctrl()->getPageClearGUI()->mRno == 3; }, 120)) << page;
    h.tap(h.panelButton(1));
    ASSERT_TRUE(h.waitUntil([&] { return scope()->mPageMgr.getCurrent() == page && scope()->isWaitInput(); }, 200))
        << page;
  }
  std::array<f32, 2> emotionButton(u32 i) {
    return h.pointOn([i] {
      uSubPanelKokoroButtonGUI* b = ctrl()->getKokoroButtonGUI();
      return ScenarioHarness::HitTarget{b, b->getIcon(i)->getInstance()};
    });
  }
  // Presses emotion i and waits for the script's marker.
  // Presses emotion i past the touch's tap and hold windows (a tap is
  // not a choice) and waits for the script's marker.
  u32 pressEmotion(u32 i) {
    EXPECT_TRUE(h.waitUntil(
        [] { return ctrl()->getKokoroButtonGUI()->getMode() == uSubPanelKokoroButtonGUI::MODE_SHOWN; }, 60));
    const std::array<f32, 2> at = emotionButton(i);
    EXPECT_GE(at[0], 0.0f);
    h.touchBegan(at);
    h.frames(20);
    h.touchEnded(at);
    h.waitUntil([] { const u32 m = sce()->mReg[3]; return m == 1 || m == 2 || m == 3 || m == kEnd; }, 400);
    return h.onGameValue([] { return sce()->mReg[3]; });
  }

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(uKokoroScopeRoad, TheAnswerOnStatementFiveJumpsToTheFirstLabel) {
  ASSERT_NO_FATAL_FAILURE(startScope());
  EXPECT_TRUE(h.onGameValue([] {
    return scope()->getPageCount() == 6 && ctrl()->getState() == K::PANEL_EMOTIONS &&
           sAppFlag::isSystemFlag(K::SYS_FLAG_SCOPE);
  }));
  for (u32 page = 1; page <= 5; ++page) ASSERT_NO_FATAL_FAILURE(nextPage(page));
  EXPECT_EQ(h.onGameValue([] { return scope()->getAnswerEmotion(); }), 0);
  EXPECT_EQ(pressEmotion(0), 1u);
  EXPECT_TRUE(h.onGameValue([] {
    return scope()->mResult == K::RESULT_SUCCESS && scope()->isIdle() && !sAppFlag::isSystemFlag(K::SYS_FLAG_SCOPE) &&
           ctrl()->getState() == K::PANEL_PLAIN;
  }));
  // 517 takes the unit and its three units away.
  ASSERT_TRUE(h.play(row, L_END));
  ASSERT_TRUE(h.waitUntil([] { return sce()->mReg[3] == kEnd && !scope(); }, 120));
  h.frames(3);
  EXPECT_EQ(h.onGameValue([] { return sAppUnit::get()->countUnit(sAppUnit::LINE_GUI_00, &uKokoroScopeMainGUI::DTI); }),
            0u);
}

TEST_F(uKokoroScopeRoad, AnotherEmotionJumpsToTheSecondLabel) {
  ASSERT_NO_FATAL_FAILURE(startScope());
  for (u32 page = 1; page <= 5; ++page) ASSERT_NO_FATAL_FAILURE(nextPage(page));
  EXPECT_EQ(pressEmotion(2), 2u);
}

// Previous on the first page does nothing; next on the last closes with
// result 0 and the script takes no jump.
TEST_F(uKokoroScopeRoad, ThePageRequestsAtTheEnds) {
  ASSERT_NO_FATAL_FAILURE(startScope());
  h.onGame([] { scope()->requestPrevPage(1); });
  h.frames(2);
  EXPECT_TRUE(h.onGameValue([] { return scope()->isWaitInput() && scope()->mPageMgr.getCurrent() == 0; }));
  h.onGame([] { scope()->mPageMgr.setCurrent(5); });
  h.onGame([] { scope()->requestNextPage(); });
  EXPECT_EQ(h.onGameValue([] { return scope()->getSlot(); }), K::SLOT_CLOSE);
  ASSERT_TRUE(h.waitUntil([] { return sce()->mReg[3] == kEnd; }, 200)) << "no jump: the text goes on";
  EXPECT_TRUE(h.onGameValue([] {
    return scope()->mResult == K::RESULT_NONE && scope()->mPageMgr.getCurrent() == 0 && !scope()->mShown;
  }));
}

// Testimony 2 of scope 1 is one insert statement: state 44, the caption
// hidden, and a delta-time count of 1 after the insert before input.
TEST_F(uKokoroScopeRoad, TheOnePageInsertTestimonyWaitsOneCountBeforeInput) {
  ASSERT_NO_FATAL_FAILURE(startScope());
  h.onGame([] {
    scope()->closeNow();
    scope()->setTestimony(2);
    scope()->start();
  });
  ASSERT_TRUE(h.waitUntil([] { return scope()->getSlot() == K::SLOT_INSERT && scope()->mRno == 3; }, 300));
  EXPECT_TRUE(h.onGameValue([] {
    const cGUIInstAnimation* caption = scope()->mpMainGUI->getCaption().getInstance();
    return (ctrl()->mStateNext == K::PANEL_PAGE || ctrl()->getState() == K::PANEL_PAGE) && caption &&
           !caption->isVisible();
  }));
  EXPECT_FLOAT_EQ(h.onGameValue([] { return scope()->mWaitTimer; }), 1.0f);
  h.frame();
  EXPECT_TRUE(h.onGameValue([] { return scope()->isWaitInput(); })) << "one frame of the stepped clock";
  EXPECT_EQ(h.onGameValue([] { return scope()->mPageMgr.getVisitCount(0); }), 1u);
}

TEST_F(uKokoroScopeRoad, ModesSetTheGaugesAndEightIsIgnored) {
  ASSERT_NO_FATAL_FAILURE(startScope());
  auto levels = [&] {
    return h.onGameValue([] {
      std::vector<s32> out;
      for (u32 i = 0; i < 4; ++i) out.push_back(scope()->mpMainGUI->getEmotion(i).mLevel);
      return out;
    });
  };
  struct Case {
    u32 mode;
    std::vector<s32> levels;
  };
  const Case cases[] = {{2, {2, 0, 0, 0}}, {3, {0, 2, 0, 0}}, {4, {0, 0, 2, 0}}, {5, {0, 0, 0, 2}}, {6, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    h.onGame([&] {
      for (u32 i = 0; i < 4; ++i) scope()->mpMainGUI->setGaugeLevel(i, 5);
      scope()->setMode(c.mode);
    });
    EXPECT_EQ(levels(), c.levels) << c.mode;
    EXPECT_EQ(h.onGameValue([] { return scope()->mMode; }), c.mode);
  }
  h.onGame([] { scope()->setMode(8); });
  EXPECT_EQ(levels(), (std::vector<s32>{0, 0, 0, 0}));
  EXPECT_EQ(h.onGameValue([] { return scope()->mMode; }), 6u) << "mode 8 changes nothing";
  EXPECT_TRUE(h.onGameValue([] { return scope()->isWaitInput(); }));
}

// Forward-only turns write each page to the backlog; a statement message
// above 31 never goes there.
TEST_F(uKokoroScopeRoad, TheBacklogTakesMessagesZeroToThirtyOneOnly) {
  ASSERT_NO_FATAL_FAILURE(startScope());
  static const ST high[2] = {ST{0, 32, 0, 0, {0, 0, 0, 0}, -1, -1, -1, -1}, ST{0, 31, 0, 0, {0, 0, 0, 0}, -1, -1, -1, -1}};
  const u32 before = h.onGameValue([] { return sAppUnit::findSlot<uBackLogGUI>(sAppUnit::SLOT_BackLogGUI)->mLogNum; });
  h.onGame([] {
    K* s = scope();
    s->mForwardOnly = true;
    s->mPageMgr.clear();
    s->mPageMgr.insertPage(0, 0, &high[0]);
    s->mPageMgr.insertPage(1, 1, &high[1]);
    s->mPageMgr.insertPage(2, 2, &high[1]);
    s->requestNextPage();  // message 32: nothing
  });
  const u32 afterHigh = h.onGameValue([] { return sAppUnit::findSlot<uBackLogGUI>(sAppUnit::SLOT_BackLogGUI)->mLogNum; });
  h.onGame([] {
    scope()->mPageMgr.setCurrent(1);
    scope()->requestNextPage();  // message 31: one entry
  });
  const u32 afterLow = h.onGameValue([] { return sAppUnit::findSlot<uBackLogGUI>(sAppUnit::SLOT_BackLogGUI)->mLogNum; });
  EXPECT_EQ(afterHigh, before);
  EXPECT_EQ(afterLow, before + 1);
  EXPECT_FALSE(nKokoroScopeTable::isRead(1, 32));
}

// The block at its offsets; a load takes scope, testimony, pages, slot and
// step; refused blocks change nothing; a restore comes back in its routine.
TEST_F(uKokoroScopeRoad, TheSaveBlockAndItsRestore) {
  ASSERT_NO_FATAL_FAILURE(startScope());
  ASSERT_NO_FATAL_FAILURE(nextPage(1));
  std::vector<u8> block(K::SAVE_SIZE, 0xcd);
  h.onGame([&] {
    cSaveBlock out(block.data(), u32(block.size()));
    scope()->save(out);
  });
  const cSaveBlockView in(block.data(), u32(block.size()));
  EXPECT_EQ(in.getU32(K::SAVE_SCOPE), 1u);
  EXPECT_EQ(in.getU32(K::SAVE_TESTIMONY), 0u);
  EXPECT_EQ(in.getS32(K::SAVE_SLOT), K::SLOT_INPUT_WAIT);
  EXPECT_EQ(in.getU32(K::SAVE_PAGES + cKokoroScopePageMgr::COUNT_OFFSET), 6u);
  EXPECT_EQ(in.getU32(K::SAVE_PAGES + cKokoroScopePageMgr::CURRENT_OFFSET), 1u);
  EXPECT_EQ(in.getS32(K::SAVE_LABELS), s32(L_ANSWER));
  EXPECT_EQ(in.getU8(K::SAVE_FLAGS + 2), 0u) << "zero-filled first";
  EXPECT_EQ(in.getU32(12), 0u);
  EXPECT_TRUE(K::checkState(in));

  // Refused: a scope outside 1-4, a testimony past the scope's, a page block
  // naming more pages than the testimony has, a short block.
  struct Bad {
    const char* what;
    u32 offset, value;
  };
  const Bad bad[] = {{"scope 0", K::SAVE_SCOPE, 0},
                     {"scope 5", K::SAVE_SCOPE, 5},
                     {"testimony 4 of scope 1", K::SAVE_TESTIMONY, 4},
                     {"seven pages", K::SAVE_PAGES + cKokoroScopePageMgr::COUNT_OFFSET, 7},
                     {"a step past the input wait's", K::SAVE_STEP, 1}};
  for (const Bad& b : bad) {
    std::vector<u8> copy = block;
    cSaveBlock(copy.data(), u32(copy.size())).putU32(b.offset, b.value);
    EXPECT_FALSE(K::checkState(cSaveBlockView(copy.data(), u32(copy.size())))) << b.what;
  }
  EXPECT_FALSE(K::checkState(cSaveBlockView(block.data(), K::SAVE_SIZE - 1)));

  // A slot outside the table is no routine.
  std::vector<u8> noSlot = block;
  cSaveBlock(noSlot.data(), u32(noSlot.size())).putS32(K::SAVE_SLOT, 15);
  h.onGame([&] {
    scope()->setRoutine(K::SLOT_NONE);
    EXPECT_TRUE(scope()->load(cSaveBlockView(noSlot.data(), u32(noSlot.size()))));
  });
  ASSERT_TRUE(h.waitUntil([&] { return !scope()->restoreStep(cSaveBlockView(noSlot.data(), u32(noSlot.size()))); }, 60));
  EXPECT_EQ(h.onGameValue([] { return scope()->getSlot(); }), K::SLOT_NONE);

  h.onGame([&] { EXPECT_TRUE(scope()->load(in)); });
  ASSERT_TRUE(h.waitUntil([&] { return !scope()->restoreStep(in); }, 60));
  EXPECT_TRUE(h.onGameValue([] {
    return scope()->isWaitInput() && scope()->mPageMgr.getCurrent() == 1 && scope()->getPageCount() == 6 &&
           scope()->mResultLabel[0] == s32(L_ANSWER);
  }));
}

// Scope 2's testimony 3 is played in pointing: state 39, then the touch pad
// up (state 41, as its touch button leads there) puts the scope in pointing
// with the cursor shown and nothing selected; a drag on the pad moves the
// cursor; a save made there comes back in pointing. (The decide comes from
// the touch state's decide button, which the controller does not lay out
// yet; judging is the table's.)
TEST_F(uKokoroScopeRoad, APointingTestimonyPointsAndASaveComesBackInPointing) {
  ASSERT_TRUE(h.play(row, L_POINTING));
  ASSERT_TRUE(h.waitUntil([] { return scope() && scope()->isWaitInput(); }, 300));
  EXPECT_EQ(h.onGameValue([] { return scope()->mPhase; }), K::PHASE_POINTING);
  EXPECT_EQ(h.onGameValue([] { return ctrl()->mStateNext; }), K::PANEL_POINTING);
  EXPECT_EQ(h.onGameValue([] { return scope()->getPageCount(); }), 7u);
  // The controller's touch button 15 is not laid out yet: its state is asked for.
  h.onGame([] { ctrl()->setState(41); });
  auto cursorShown = [] {
    const cGUIInstAnimation* c = scope()->mpMainGUI->getCursor().getInstance();
    return c && c->isVisible();
  };
  ASSERT_TRUE(h.waitUntil([&] { return scope()->getSlot() == K::SLOT_POINTING && scope()->mRno == 2; }, 120));
  EXPECT_TRUE(h.onGameValue([&] { return cursorShown() && scope()->mpSelectPiece == nullptr; }));

  // A drag across the touch pad moves the cursor, right and down.
  auto cursorAt = [&] { return h.onGameValue([] { return scope()->mpMainGUI->getCursor().getPosition(); }); };
  const KxVector2 before = cursorAt();
  std::array<f32, 2> finger = h.viewPointOf(533, 540);
  h.touchBegan(finger);
  h.frames(2);
  for (u32 i = 0; i < 4; ++i) {
    finger = {finger[0] + 6.0f, finger[1] + 6.0f};
    h.touchMoved(finger);
    h.frame();
  }
  h.touchEnded(finger);
  h.frames(2);
  const KxVector2 after = cursorAt();
  EXPECT_NE(after.x, before.x) << "the drag moved the cursor";
  EXPECT_NE(after.y, before.y);

  std::vector<u8> block(K::SAVE_SIZE, 0);
  h.onGame([&] {
    cSaveBlock out(block.data(), u32(block.size()));
    scope()->save(out);
  });
  const cSaveBlockView in(block.data(), u32(block.size()));
  EXPECT_EQ(in.getS32(K::SAVE_SLOT), K::SLOT_POINTING);
  EXPECT_EQ(in.getU32(K::SAVE_PHASE), K::PHASE_POINTING);
  h.onGame([&] { EXPECT_TRUE(scope()->load(in)); });
  ASSERT_TRUE(h.waitUntil([&] { return !scope()->restoreStep(in); }, 60));
  EXPECT_TRUE(h.onGameValue([&] {
    return scope()->getSlot() == K::SLOT_POINTING && cursorShown() && scope()->mpSelectPiece == nullptr &&
           scope()->mPhase == K::PHASE_POINTING;
  }));
}

// A scope from a script argument outside 1-4 loads nothing and has no pages.
TEST_F(uKokoroScopeRoad, AScopeOutsideTheTableHasNoPages) {
  ASSERT_NO_FATAL_FAILURE(startScope());
  for (s32 bad : {0, 5, -1, 1000}) {
    h.onGame([&] {
      scope()->setScope(bad);
      scope()->setTestimony(0);
      EXPECT_EQ(scope()->mScope, 0u) << bad;
      EXPECT_EQ(scope()->getPageCount(), 0u) << bad;
      EXPECT_EQ(scope()->mpMsgStatement, nullptr) << bad;
      EXPECT_EQ(scope()->getAnswerEmotion(), -1);
    });
  }
}

}  // namespace
