// The puzzle box as the script runs it: command 570 loads the bundle's box
// archive and makes the unit, the first 571 presents the box, the second
// plays. Without the panels' layouts the sub panel's input codes and the
// controller's event bits are set as the panels set them; with the bundle's
// layouts the box is played by touches, the pad and the bar's buttons. All on
// the stepped clock of the scenario harness.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/gui/rGUI.h"
#include "game/court/cSubPanelButton.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uPuzzleBox.h"
#include "game/investigation/uPuzzleBoxCutGUI.h"
#include "game/script/sScenario.h"
#include "game/script/sScenarioRecord.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using Panel = uSubPanelPuzzleBoxGUI;

uPuzzleBox* box() { return sAppUnit::findSlot<uPuzzleBox>(sAppUnit::SLOT_PuzzleBox); }
uSubPanelCtrlGUI* ctrl() { return sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI); }

// Labels of the script.
enum : u32 { LABEL_START, LABEL_RIGHT, LABEL_WRONG };

class PuzzleBoxRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    if (access((std::string(KX_BUNDLE_FOLDER) + "/nativeIOS").c_str(), F_OK) != 0) GTEST_SKIP() << "no bundle";
    ASSERT_TRUE(h.addBundleFiles(bundleFiles()));
    ASSERT_TRUE(h.addBundleShaders());
    ScriptFixture s("sce00");
    s.text("A").command(570).command(571).text("B").command(571).command(573, {LABEL_RIGHT});
    s.command(574, {LABEL_WRONG}).text("N").page();
    s.label("right").text("C").command(575).text("D").page();
    s.label("wrong").text("W").command(571).command(573, {LABEL_RIGHT}).command(574, {LABEL_WRONG});
    s.text("Q").page();
    ASSERT_EQ(h.addScript(s), 0u);
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(h.play(0));
  }

  virtual std::vector<std::string> bundleFiles() const { return {"archive/puzzlebox_eng.arc"}; }
  // Frames until player 1's last page shows `c`, at most `limit`.
  bool untilText(char c, u32 limit) {
    for (u32 i = 0; i <= limit; ++i) {
      if (!h.pages().empty() && h.pages().back().text.find(c) != std::string::npos) return true;
      h.frame();
    }
    return false;
  }
  template <class F>
  auto game(F f) {
    return h.onGameValue(f);
  }
  u32 label() { return game([&] { return h.getPlayer()->mLabelNo; }); }
  // The second 571's input wait, after the first one's presentation.
  void untilWait() {
    ASSERT_TRUE(h.waitUntil([] { return box() && box()->isWaitRoutine() && box()->mIsInputWait; }, 400));
  }
  void setCode(u32 code) {
    h.onGame([&] { box()->getSubPanel()->mInputCode = code; });
  }
  void raise(u32 bit) {
    h.onGame([&] { ctrl()->mEventFlag[1] |= bit; });
  }
  s32 pos(u32 dial) { return game([&] { return box()->getBox()->getDialPos(dial); }); }
  // Holds a turn code until the dial shows `to`, then lets go and waits for
  // the wait; answers the frames between position changes.
  std::vector<u32> turnTo(u32 code, s32 to) {
    const u32 dial = game([] { return box()->mDialNo; });
    std::vector<u32> gaps;
    setCode(code);
    s32 last = pos(dial);
    u32 frames = 0;
    for (u32 i = 0; i < 200 && last != to; ++i) {
      h.frame();
      ++frames;
      if (const s32 now = pos(dial); now != last) {
        gaps.push_back(frames);
        frames = 0;
        last = now;
      }
    }
    setCode(Panel::INPUT_NONE);
    EXPECT_EQ(last, to);
    EXPECT_TRUE(h.runUntil([] { return box()->isWaitRoutine() && !box()->getBox()->isBusy(); }, 40));
    return gaps;
  }
  void nextDial() {
    const u32 was = game([] { return box()->mDialNo; });
    setCode(Panel::INPUT_NEXT_FLICK);
    EXPECT_TRUE(h.runUntil([&] { return box()->mDialNo == was + 1 && box()->isWaitRoutine(); }, 40));
    EXPECT_EQ(game([] { return box()->getSubPanel()->mInputCode; }), u32(Panel::INPUT_NONE)) << "a flick is reset";
    EXPECT_TRUE(h.runUntil([] { return !box()->getMainGUI()->isBusy(); }, 20));
  }
  // The pixels that differ from `other` by more than a little.
  static u32 differing(const std::vector<u8>& a, const std::vector<u8>& b) {
    u32 n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
      n += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24;
    return n;
  }
  std::vector<u8> screen() {
    s32 w = 0, ht = 0;
    return h.readScreen(&w, &ht);
  }
  // The sound layer's calls `op` with these first arguments (a1 below 0:
  // any) that the harness saw from page `from` on.
  u32 soundCalls(const char* op, s32 a0, s32 a1, size_t from = 0) const {
    u32 n = 0;
    for (size_t p = from; p < h.pages().size(); ++p)
      for (const ScenarioHarness::Sound& c : h.pages()[p].sounds)
        n += c.op == op && c.args[0] == a0 && (a1 < 0 || c.args[1] == a1);
    return n;
  }

  ScenarioHarness h;
};

TEST_F(PuzzleBoxRoad, TheRightCombinationOpensTheBoxAndTheScriptJumps) {
  const std::vector<u8> before = screen();
  // The first 571 presents the box and ends: the text goes on to "B".
  ASSERT_TRUE(h.waitUntil([] { return box() && box()->mIsIntroDone; }, 400)) << "570 loads the archive";
  EXPECT_TRUE(game([] { return box()->getCamera() != nullptr && box()->getBox()->getJointNum() >= 5; }));
  EXPECT_TRUE(game([] { return (sScenario::get()->mSceFlag & sScenario::SCE_FLAG_PUZZLE_BOX) != 0; }));
  EXPECT_TRUE(game([] { return sCamera::get()->getViewport(0)->mpCamera.get() == box()->getCamera(); }));
  ASSERT_NO_FATAL_FAILURE(untilWait());
  EXPECT_TRUE(game([] { return sAppFlag::isSystemFlag(uPuzzleBox::SYS_FLAG_SHOWN); }));
  EXPECT_FALSE(game([] { return sAppFlag::isSystemFlag(uPuzzleBox::SYS_FLAG_BOX); }));
  EXPECT_EQ(game([] { return ctrl()->mState; }), uPuzzleBox::STATE_PLAY);
  EXPECT_TRUE(game([] { return box()->isOperable() && box()->isInputReady(); }));
  // The box under its camera.
  h.frames(2);
  const std::vector<u8> shown = screen();
  EXPECT_GT(differing(before, shown), 300u) << "the box on display M";

  // A held turn turns a notch every 8 frames (twice the turn time).
  const std::vector<u32> gaps = turnTo(Panel::INPUT_FORWARD, 8);
  ASSERT_EQ(gaps.size(), 4u);
  for (size_t i = 1; i < gaps.size(); ++i) EXPECT_NEAR(f32(gaps[i]), 8.0f, 1.0f) << i;
  h.frames(2);
  EXPECT_GT(differing(shown, screen()), 20u) << "the dial turned";
  ASSERT_NO_FATAL_FAILURE(nextDial());
  turnTo(Panel::INPUT_FORWARD, 4);
  ASSERT_NO_FATAL_FAILURE(nextDial());
  turnTo(Panel::INPUT_BACKWARD, 18);  // 0, 22, 20, 18
  ASSERT_NO_FATAL_FAILURE(nextDial());
  turnTo(Panel::INPUT_FORWARD, 12);
  // Dial 3 is the last one.
  setCode(Panel::INPUT_NEXT_FLICK);
  h.frames(3);
  EXPECT_EQ(game([] { return box()->mDialNo; }), 3u);
  setCode(Panel::INPUT_NONE);
  EXPECT_TRUE(game([] { return box()->getBox()->isCorrect(); }));

  const size_t page = h.pages().size() - 1;
  raise(uPuzzleBox::EVENT_CHECK);
  ASSERT_TRUE(h.runUntil([&] { return h.getPlayer()->mLabelNo == LABEL_RIGHT; }, 200)) << "573 jumps";
  EXPECT_TRUE(game([] { return box()->mIsCorrect && !box()->mIsWrong; }));
  EXPECT_EQ(soundCalls("playSe", uPuzzleBox::SE_KIND, uPuzzleBox::SE_TRY, page), 1u);
  EXPECT_EQ(soundCalls("playSe", uPuzzleBox::SE_KIND, uPuzzleBox::SE_CORRECT, page), 1u);
  EXPECT_GE(soundCalls("stopStream", 0, -1, page), 1u) << "the music stops";
  EXPECT_EQ(game([] { return box()->mMissCount; }), 0u);

  // 575 opens the lid, the parts swap and the text goes on.
  ASSERT_TRUE(h.runUntil([] { return box()->getBox()->isPartsDisp(8); }, 200));
  EXPECT_FALSE(game([] { return box()->getBox()->isPartsDisp(1); }));
  EXPECT_EQ(soundCalls("playSe", uPuzzleBox::SE_KIND, uPuzzleBox::SE_LID, page), 1u);
  ASSERT_TRUE(h.runUntil([] { return box()->mIsEnd; }, 200));
  EXPECT_TRUE(untilText('D', 60));
}

// Wrong checks count up to 2; once consulting is on with two misses the
// wait swaps panel state 53 for 54 behind a fade of display M.
TEST_F(PuzzleBoxRoad, TwoWrongChecksWithConsultingBringTheHintPanelThroughAFadeOfDisplayM) {
  h.onGame([] { sScenario::get()->mIsConsult = false; });
  ASSERT_NO_FATAL_FAILURE(untilWait());
  for (u32 miss = 1; miss <= 3; ++miss) {
    SCOPED_TRACE(miss);
    raise(uPuzzleBox::EVENT_CHECK);
    ASSERT_TRUE(h.runUntil([] { return box()->mIsEnd; }, 300));
    EXPECT_TRUE(game([] { return box()->mIsWrong && !box()->mIsCorrect; }));
    EXPECT_EQ(game([] { return box()->mMissCount; }), miss < 2 ? miss : 2u) << "saturates at 2";
    ASSERT_NO_FATAL_FAILURE(untilWait());
    EXPECT_EQ(label(), LABEL_WRONG) << "574 jumps";
    EXPECT_EQ(game([] { return ctrl()->mState; }), uPuzzleBox::STATE_PLAY) << "consulting is off";
  }

  // The player turns consulting on during the wait.
  h.onGame([] { sScenario::get()->mIsConsult = true; });
  bool covered = false;
  ASSERT_TRUE(h.runUntil([&] {
    const uMasterFader* m = sAppFade::get()->mpMasterFader[APP_DISP_M].get();
    covered |= ctrl()->mState == uPuzzleBox::STATE_PLAY && m->isCover() && !box()->mIsInputWait;
    return box()->isWaitRoutine() && box()->mIsInputWait && ctrl()->mState == uPuzzleBox::STATE_PLAY_HINT &&
           !m->isBusy();
  }, 300));
  EXPECT_TRUE(covered) << "the swap happens behind a fade of display M";
  EXPECT_TRUE(game([] { return sScenario::get()->mIsConsult && box()->isHint(); }));

  // A consult decision ends the play with neither result: both branches fall through.
  raise(uPuzzleBox::EVENT_CONSULT);
  ASSERT_TRUE(h.runUntil([] { return box()->mIsEnd; }, 200));
  EXPECT_FALSE(game([] { return box()->mIsWrong || box()->mIsCorrect; }));
  EXPECT_TRUE(untilText('Q', 60));
}

TEST_F(PuzzleBoxRoad, InputCodesOfTheWaitAsATable) {
  ASSERT_NO_FATAL_FAILURE(untilWait());
  struct Case {
    const char* what;
    u32 viewMode, dial, code;
    u32 viewAfter, dialAfter;
  };
  const Case cases[] = {
      {"a pinch in over the whole box does nothing", 0, 1, Panel::INPUT_PINCH_IN, 0, 1},
      {"a pinch out zooms in", 0, 1, Panel::INPUT_PINCH_OUT, 1, 1},
      {"a pinch out in the close-up does nothing", 1, 1, Panel::INPUT_PINCH_OUT, 1, 1},
      {"a pinch in zooms out", 1, 1, Panel::INPUT_PINCH_IN, 0, 1},
      {"no dial before 0", 0, 0, Panel::INPUT_PREV_FLICK, 0, 0},
      {"no dial after 3", 0, 3, Panel::INPUT_NEXT_FLICK, 0, 3},
      {"a flick back in the close-up", 1, 2, Panel::INPUT_PREV_FLICK, 1, 1},
      {"a flick on in the close-up", 1, 1, Panel::INPUT_NEXT_FLICK, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts at rest in its view on its dial.
    h.onGame([&] {
      uPuzzleBox* b = box();
      b->mViewMode = c.viewMode;
      b->mDialNo = c.dial;
      b->getMainGUI()->setDialNo(c.dial);
      b->getSubPanel()->setZoom(c.viewMode != 0);
    });
    setCode(c.code);
    h.frame();
    setCode(Panel::INPUT_NONE);
    ASSERT_TRUE(h.runUntil([] {
      const uPuzzleBox* b = box();
      return b->isWaitRoutine() && b->getCamera()->isEnd() && !b->getMainGUI()->isBusy();
    }, 60));
    EXPECT_EQ(game([] { return box()->mViewMode; }), c.viewAfter);
    EXPECT_EQ(game([] { return box()->mDialNo; }), c.dialAfter);
    EXPECT_EQ(game([] { return box()->getSubPanel()->mIsZoom; }), c.viewAfter != 0);
  }
}

// A check decided while the marker moves to another dial waits for it.
TEST_F(PuzzleBoxRoad, ACheckDecidedDuringADialSelectionRunsAfterIt) {
  ASSERT_NO_FATAL_FAILURE(untilWait());
  h.onGame([] { box()->setDialNo(2); });
  raise(uPuzzleBox::EVENT_CHECK);
  h.frame();
  EXPECT_TRUE(game([] { return box()->getMainGUI()->isBusy(); }));
  EXPECT_FALSE(game([] { return box()->isWaitRoutine(); }));
  ASSERT_TRUE(h.runUntil([] { return box()->mIsEnd; }, 300)) << "the check ran once the marker arrived";
  EXPECT_TRUE(game([] { return box()->mIsWrong; }));
  // Outside the play states a selection is ignored.
  ASSERT_NO_FATAL_FAILURE(untilWait());
  h.onGame([] {
    ctrl()->mState = 1;
    box()->setDialNo(0);
    ctrl()->mState = uPuzzleBox::STATE_PLAY;
  });
  EXPECT_EQ(game([] { return box()->mDialNo; }), 2u);
}

// A save in the close-up of dial 3, through the scenario's record.
TEST_F(PuzzleBoxRoad, ALoadInTheCloseUpOfDialThreeShowsTheLastFrameOfMotionFour) {
  ASSERT_NO_FATAL_FAILURE(untilWait());
  h.onGame([] {
    uPuzzleBox* b = box();
    b->mDialNo = 3;
    b->getBox()->mDialPos = {8, 4, 18, 12};
    b->mMissCount = 1;
  });
  setCode(Panel::INPUT_PINCH_OUT);
  h.frame();
  setCode(Panel::INPUT_NONE);
  ASSERT_TRUE(h.runUntil([] { return box()->isWaitRoutine() && box()->mViewMode == 1; }, 60));
  std::vector<u8> record(sScenario::RECORD_SIZE);
  // The box goes and the load brings a new one before the script's wait
  // could see it gone.
  ASSERT_TRUE(game([&] {
    sScenario::get()->save(record.data());
    uPuzzleBox::destroy();
    return sScenario::get()->store(record.data());
  }));
  // The scenario's start asks for the units' restore every frame until done.
  EXPECT_TRUE(game([] { return sScenario::get()->restoreUnit(); })) << "the model is made at the set-up";
  ASSERT_TRUE(h.runUntil([] { return !sScenario::get()->restoreUnit(); }, 30));
  ASSERT_TRUE(h.waitUntil([] { return box() && box()->isWaitRoutine() && box()->mIsInputWait; }, 200));
  h.onGame([] {
    const uPuzzleBox* b = box();
    EXPECT_EQ(b->mDialNo, 3u);
    EXPECT_EQ(b->mViewMode, 1u);
    EXPECT_EQ(b->mMissCount, 1u);
    EXPECT_TRUE(b->mIsIntroDone);
    EXPECT_EQ(b->getBox()->mDialPos, (std::array<s32, 4>{8, 4, 18, 12}));
    const uPuzzleBoxCamera* camera = b->getCamera();
    EXPECT_EQ(camera->mCut, 4u);
    EXPECT_EQ(camera->mFrame, camera->getCutFrameNum() - 1.0f);
    EXPECT_EQ(sCamera::get()->getViewport(0)->mpCamera.get(), camera);
    EXPECT_TRUE(b->getSubPanel()->mIsZoom);
    EXPECT_EQ(ctrl()->mState, uPuzzleBox::STATE_PLAY);
  });
}

// ---- the record ----

TEST(PuzzleBoxRecord, TheCheckRefusesWhatWouldIndexPastTheTables) {
  struct Case {
    const char* what;
    u32 offset, value;
    bool ok;
  };
  const Case cases[] = {
      {"a good record", 0, 0, true},
      {"position 22", 0, 22, true},
      {"position 24", 4, 24, false},
      {"an odd position", 8, 7, false},
      {"a negative position", 12, 0xFFFFFFFEu, false},
      {"dial 3", uPuzzleBox::OFS_DIAL_NO, 3, true},
      {"dial 4", uPuzzleBox::OFS_DIAL_NO, 4, false},
      {"two misses", uPuzzleBox::OFS_MISS, 2, true},
      {"three misses", uPuzzleBox::OFS_MISS, 3, false},
      {"view 1", uPuzzleBox::OFS_VIEW, 1, true},
      {"view 2", uPuzzleBox::OFS_VIEW, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    u8 bytes[uPuzzleBox::SAVE_SIZE] = {};
    cSaveBlock block(bytes, sizeof bytes);
    block.putU32(c.offset, c.value);
    EXPECT_EQ(uPuzzleBox::checkState(block), c.ok);
    uPuzzleBox b;
    b.mMissCount = 1;
    EXPECT_EQ(b.restore(block), c.ok);
    if (!c.ok) {
      EXPECT_EQ(b.mMissCount, 1u) << "a refused block changes nothing";
    }
  }
  u8 shortBlock[uPuzzleBox::SAVE_SIZE - 1] = {};
  EXPECT_FALSE(uPuzzleBox::checkState(cSaveBlockView(shortBlock, sizeof shortBlock)));
}

TEST(PuzzleBoxRecord, AStoreWithoutAModelWritesZeroPositions) {
  uPuzzleBox b;
  b.mDialNo = 2, b.mMissCount = 1, b.mViewMode = 1, b.mIsWrong = true, b.mIsIntroDone = true;
  u8 bytes[uPuzzleBox::SAVE_SIZE];
  std::fill(std::begin(bytes), std::end(bytes), u8(0xAA));
  cSaveBlock block(bytes, sizeof bytes);
  b.store(block);
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(block.getU32(uPuzzleBox::OFS_DIAL_NO), 2u);
  EXPECT_EQ(block.getU32(uPuzzleBox::OFS_MISS), 1u);
  EXPECT_EQ(block.getU32(uPuzzleBox::OFS_VIEW), 1u);
  EXPECT_EQ(bytes[uPuzzleBox::OFS_CORRECT], 0);
  EXPECT_EQ(bytes[uPuzzleBox::OFS_WRONG], 1);
  EXPECT_EQ(bytes[uPuzzleBox::OFS_INTRO], 1);
  EXPECT_EQ(bytes[31], 0xAA) << "not written";
  EXPECT_TRUE(uPuzzleBox::checkState(block));
}

// ---- played by touches ----

class PuzzleBoxTouchRoad : public PuzzleBoxRoad {
 protected:
  std::vector<std::string> bundleFiles() const override {
    std::vector<std::string> files = kxtest::courtBarFiles();
    for (const char* f : {"archive/puzzlebox_eng.arc", "UI/6_scd/62_scd3/scd3_main.gui", "UI/6_scd/62_scd3/scd3_sub.gui",
                          "UI/2_doc/22_evtcut/evtcut.gui", "UI/2_doc/22_evtcut/tex/event4_02_0_eng_BM_HQ_NOMIP.tex", "system/texture/NullWhite.tex"})
      files.push_back(f);
    return files;
  }
  static Panel* panel() { return box()->getSubPanel(); }
  std::array<f32, 2> on(s32 instance) {
    return h.pointOn([&] { return ScenarioHarness::HitTarget{panel(), panel()->getInstance(u32(instance))}; });
  }
  // Holds a pad button until `done` or `limit` frames; answers the frames.
  u32 holdPadUntil(u32 button, const std::function<bool()>& done, u32 limit) {
    h.holdPad(button, true);
    const u32 frames = h.runUntil(done, limit);
    h.holdPad(button, false);
    return frames;
  }
  // The view point on dial `dial` of the box (where the overlay's marker
  // stands on it).
  std::array<f32, 2> onDial(u32 dial) {
    const auto p = game([dial] {
      const KxVector3 v = box()->getMainGUI()->mDialPos[dial];
      return std::array<f32, 2>{v.x, v.y};
    });
    return h.viewPointOf(p[0], p[1]);
  }
  // A touch on the selected dial dragged by (dx, dy) view points over some
  // frames; another dial's target would select that dial first.
  void drag(f32 dx, f32 dy) {
    const auto at = onDial(game([] { return box()->mDialNo; }));
    h.touchBegan(at);
    h.frames(2);
    EXPECT_EQ(game([] { return panel()->mTouchState; }), u32(Panel::TOUCH_DRAG)) << "the drag area took the touch";
    for (u32 i = 1; i <= 4; ++i) {
      h.touchMoved({at[0] + dx * f32(i) / 4.0f, at[1] + dy * f32(i) / 4.0f});
      h.frame();
    }
    h.frames(3);
    h.touchEnded({at[0] + dx, at[1] + dy});
  }
  bool atRest() {
    return h.runUntil(
               [] {
                 return box()->isWaitRoutine() && !box()->getBox()->isBusy() && !box()->getMainGUI()->isBusy() &&
                        panel()->isBusy() && !ctrl()->isBusy();
               },
               120) < 120;
  }
};

TEST_F(PuzzleBoxTouchRoad, TheLayoutsPartsAreTakenAndTheWaitTakesInput) {
  ASSERT_NO_FATAL_FAILURE(untilWait());
  h.onGame([] {
    for (u32 a = 0; a < Panel::ARROW_NUM; ++a) EXPECT_NE(panel()->getArrow(a), nullptr) << a;
    const uPuzzleBoxMainGUI* overlay = box()->getMainGUI();
    EXPECT_NE(overlay->getMarker(), nullptr);
    EXPECT_EQ(overlay->mDialPos[1].x - overlay->mDialPos[0].x, 100.0f);
    // The selected dial's target takes no touch.
    EXPECT_FALSE(overlay->getTarget(0)->isMouseReaction());
    EXPECT_TRUE(overlay->getTarget(1)->isMouseReaction());
    EXPECT_EQ(overlay->getTarget(2)->getScaleX(), 1.8f);
  });
  EXPECT_TRUE(atRest());
}

// In the whole-box view a touch on another dial's target moves the marker
// there; the selected dial's own target takes no touch.
TEST_F(PuzzleBoxTouchRoad, ATouchOnAnotherDialSelectsItAndTheSelectedOneIsLeft) {
  ASSERT_NO_FATAL_FAILURE(untilWait());
  ASSERT_TRUE(atRest());
  const auto at = onDial(2);
  h.tap(at);
  EXPECT_EQ(game([] { return box()->mDialNo; }), 2u);
  EXPECT_TRUE(game([] { return box()->getMainGUI()->isBusy(); })) << "the marker travels";
  ASSERT_TRUE(atRest());
  EXPECT_EQ(game([] { return box()->getMainGUI()->getMarker()->getPositionX(); }), 583.0f);
  EXPECT_EQ(game([] { return panel()->mDialNo; }), 2u);
  h.tap(at);
  EXPECT_FALSE(game([] { return box()->getMainGUI()->isBusy(); }));
  EXPECT_EQ(game([] { return box()->mDialNo; }), 2u);
}

// The pad's turn key and a finger held on the overlay's turn button.
TEST_F(PuzzleBoxTouchRoad, AHeldTurnTurnsNotchAfterNotch) {
  ASSERT_NO_FATAL_FAILURE(untilWait());
  ASSERT_TRUE(atRest());
  const auto button = h.pointOn([] {
    const uPuzzleBoxMainGUI* overlay = box()->getMainGUI();
    return ScenarioHarness::HitTarget{overlay, overlay->getTurnButton(0)};
  });
  ASSERT_GE(button[0], 0.0f) << "the forward button takes touches";
  for (const bool byTouch : {false, true}) {
    SCOPED_TRACE(byTouch ? "touch" : "pad");
    std::vector<s32> seen;
    if (byTouch)
      h.touchBegan(button);
    else
      h.holdPad(Panel::ARROW_PAD[2], true);
    for (u32 i = 0; i < 40; ++i) {
      h.frame();
      const s32 p = pos(0);
      if (seen.empty() || seen.back() != p) seen.push_back(p);
    }
    if (byTouch)
      h.touchEnded(button);
    else
      h.holdPad(Panel::ARROW_PAD[2], false);
    EXPECT_GE(seen.size(), 4u) << "notch after notch while held";
    ASSERT_TRUE(atRest());
    const s32 stopped = pos(0);
    h.frames(20);
    EXPECT_EQ(pos(0), stopped) << "released: no more turns";
    EXPECT_EQ(game([] { return panel()->mInputCode; }), u32(Panel::INPUT_NONE));
  }
}

TEST_F(PuzzleBoxTouchRoad, AHeldDialArrowMovesOnUntilTheLastDial) {
  ASSERT_NO_FATAL_FAILURE(untilWait());
  ASSERT_TRUE(atRest());
  std::vector<u32> seen;
  h.holdPad(Panel::ARROW_PAD[1], true);
  for (u32 i = 0; i < 80; ++i) {
    h.frame();
    const u32 dial = game([] { return box()->mDialNo; });
    if (dial != 0 && (seen.empty() || seen.back() != dial)) seen.push_back(dial);
  }
  h.holdPad(Panel::ARROW_PAD[1], false);
  EXPECT_EQ(seen, (std::vector<u32>{1, 2, 3}));
  ASSERT_TRUE(atRest());
  EXPECT_LT(holdPadUntil(Panel::ARROW_PAD[0], [] { return box()->mDialNo == 0; }, 80), 80u);
}

TEST_F(PuzzleBoxTouchRoad, AHorizontalDragTurnsAndSnapsAndFlicksStopAtTheEndDials) {
  ASSERT_NO_FATAL_FAILURE(untilWait());
  ASSERT_TRUE(atRest());
  const s32 before = pos(0);
  drag(120.0f, 0.0f);
  ASSERT_TRUE(atRest());
  const s32 after = pos(0);
  EXPECT_NE(after, before) << "the drag turned the dial";
  EXPECT_EQ(after % 2, 0) << "and it snapped to a notch";
  // Down on dial 0: no previous dial.
  drag(0.0f, 160.0f);
  ASSERT_TRUE(atRest());
  EXPECT_EQ(game([] { return box()->mDialNo; }), 0u);
  EXPECT_EQ(pos(0), after);
  // A drag too short to start a turn.
  drag(1.0f, 0.0f);
  ASSERT_TRUE(atRest());
  EXPECT_EQ(pos(0), after);
  // Upward flicks go on to the last dial and no further.
  for (u32 dial : {1u, 2u, 3u, 3u}) {
    drag(0.0f, -160.0f);
    ASSERT_TRUE(atRest());
    EXPECT_EQ(game([] { return box()->mDialNo; }), dial);
  }
}

// Two fingers spread apart: a small spread does nothing, a wide one zooms
// into the close-up of the selected dial, where the arrows show.
TEST_F(PuzzleBoxTouchRoad, APinchOutZoomsToTheCloseUp) {
  ASSERT_NO_FATAL_FAILURE(untilWait());
  ASSERT_TRUE(atRest());
  const auto at = onDial(0);
  auto spread = [&](f32 from, f32 to) {
    h.fingersBegan({at[0] - from, at[1]}, {at[0] + from, at[1]});
    h.frames(2);
    for (u32 i = 1; i <= 4; ++i) {
      const f32 d = from + (to - from) * f32(i) / 4.0f;
      h.fingersMoved({at[0] - d, at[1]}, {at[0] + d, at[1]});
      h.frame();
    }
    h.frames(2);
    h.fingersEnded({at[0] - to, at[1]}, {at[0] + to, at[1]});
    h.frames(2);
  };
  spread(40.0f, 44.0f);
  ASSERT_TRUE(atRest());
  EXPECT_EQ(game([] { return box()->mViewMode; }), 0u) << "too small a spread";
  spread(40.0f, 160.0f);
  ASSERT_TRUE(h.runUntil([] { return box()->mViewMode == 1 && box()->isWaitRoutine(); }, 200) < 200);
  ASSERT_TRUE(atRest());
  EXPECT_TRUE(game([] { return panel()->mIsZoom && panel()->isArrowVisible(2); }));
}

// The picture button calls up the cut with its illustration in the
// layout's texture 19; back closes it and the box waits again.
TEST_F(PuzzleBoxTouchRoad, ThePictureButtonShowsTheCutAndBackClosesIt) {
  ASSERT_NO_FATAL_FAILURE(untilWait());
  ASSERT_TRUE(atRest());
  kxtest::tapBarButton(h, 32);
  ASSERT_TRUE(kxtest::waitCtrlState(h, uPuzzleBox::STATE_CUT, 200));
  h.onGame([] {
    const uPuzzleBoxCutGUI* cut = box()->getCutGUI();
    ASSERT_NE(cut, nullptr);
    ASSERT_NE(cut->getResource(), nullptr);
    const auto* entry = cut->getResource()->getTexture(uPuzzleBoxCutGUI::TEXTURE_ENTRY);
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->mpTexture, nullptr) << "the illustration is in";
  });
  ASSERT_LT(h.runUntil([] { return ctrl()->getButtonGUI()->getButton(4)->mProc == cSubPanelButton::PROC_READY; }, 120),
            120u);
  kxtest::tapBarButton(h, 4);
  ASSERT_TRUE(kxtest::waitCtrlState(h, uPuzzleBox::STATE_PLAY, 200));
  EXPECT_EQ(game([] { return box()->getCutGUI(); }), nullptr);
  EXPECT_TRUE(atRest());
}

TEST_F(PuzzleBoxTouchRoad, TheCheckButtonChecksTheRightCombinationThenTheBoxOpens) {
  ASSERT_NO_FATAL_FAILURE(untilWait());
  ASSERT_TRUE(atRest());
  h.onGame([] {
    u8 record[16] = {};
    for (u32 i = 0; i < 4; ++i) record[i * 4] = u8(uPuzzleBoxModel::ANSWER[i]);
    box()->getBox()->restore(record);
  });
  ASSERT_LT(h.runUntil([] {
    const cSubPanelButton* b = ctrl()->getButtonGUI()->getButton(13);
    return b && (b->mProc == cSubPanelButton::PROC_SHOW || b->mProc == cSubPanelButton::PROC_READY);
  }, 120), 120u) << "the check button is up";
  const auto layout = game([] {
    const auto* inst = ctrl()->getButtonGUI()->getButton(13)->mpInst;
    return std::array<f32, 2>{inst->getPositionX(), inst->getPositionY()};
  });
  const auto at = h.viewPointOf(layout[0], layout[1]);
  h.touchBegan(at);
  h.frames(2);
  h.touchEnded(at);
  ASSERT_TRUE(h.runUntil([&] { return h.getPlayer()->mLabelNo == LABEL_RIGHT; }, 300)) << "573 jumps";
  ASSERT_TRUE(h.runUntil([] { return box()->getBox()->isPartsDisp(8); }, 300)) << "575 opens";
  ASSERT_TRUE(h.runUntil([] { return box()->mIsEnd; }, 200));
  EXPECT_TRUE(untilText('D', 60));
}

}  // namespace
