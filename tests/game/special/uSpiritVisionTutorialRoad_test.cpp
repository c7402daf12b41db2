// Spirit vision's tutorial, its positioned movie, its save and resume and
// the start demo, from the script on the bundle's spirit archive on the
// stepped clock: command 550 runs the steps 0-15 with the waits the player
// ends, 548 stops the movie at frame 80 (read back from the screen) and 549
// closes it; a save from the save detour resumes the panel on its selection
// and the movie from the segment's start; the start demo's timeline takes
// the screen at its event and gives it back at its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "engine/effect/uEffect2D.h"
#include "engine/movie/uMovie.h"
#include "engine/render/sRender.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/nSpirit.h"
#include "game/special/uMovieSpiritualism.h"
#include "game/special/uSpiritMainGUI.h"
#include "game/special/uSpiritSensesGUI.h"
#include "game/special/uSpiritVision.h"
#include "game/special/uSpiritVisionStartDemo.h"
#include "game/special/uSubPanelAssertionSelectGUI.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/Mp4Builder.h"

namespace {

using kxtest::Mp4Builder;
using kxtest::ScenarioHarness;
using C = uSubPanelCtrlGUI;

uSpiritVision* vision() { return sAppUnit::findSlot<uSpiritVision>(sAppUnit::SLOT_SpiritVision); }
uSubPanelCtrlGUI* ctrl() { return sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI); }
uSubPanelAssertionSelectGUI* panel() { return vision()->getAssertionPanel(); }
bool showing() { return sAppFlag::isSystemFlag(uSpiritVision::SHOW_SYS_FLAG); }

bool addSpiritFiles(ScenarioHarness& h) {
  return h.addBundleFiles({"archive/spirit_eng.arc", "movie/sp_0000.mp4", "effect/sample/sparkle.efl",
                           "effect/sample/spark.tex", "effect/sample/spark.ean"}) &&
         h.addBundleShaders();
}

// The frame number the sample movie shows on the screen, read from its
// blocks above its yellow field; -1 when no picture shows.
s32 frameOnScreen(ScenarioHarness& h) {
  constexpr s32 pw = 160, ph = 96;  // the sample movie's picture
  s32 w = 0, hh = 0;
  const std::vector<u8> px = h.readScreen(&w, &hh);
  auto at = [&](s32 x, s32 y) { return &px[(size_t(hh - 1 - y) * size_t(w) + size_t(x)) * 4]; };
  s32 left = w, right = -1, top = hh, bottom = -1;
  for (s32 y = 0; y < hh; ++y)
    for (s32 x = 0; x < w; ++x) {
      const u8* p = at(x, y);
      if (std::abs(p[0] - 200) < 40 && std::abs(p[1] - 200) < 40 && std::abs(p[2] - 40) < 40)
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  if (right < left) return -1;  // The field is the picture's lower half; the window may stretch it.
  const f32 sx = f32(right - left + 1) / pw, sy = f32(bottom - top + 1) / (ph / 2);
  const f32 pictureTop = f32(bottom + 1) - sy * ph;
  std::vector<u8> luma(size_t(pw) * ph);
  for (s32 y = 0; y < ph; ++y)
    for (s32 x = 0; x < pw; ++x) {
      const s32 qx = s32(f32(left) + (f32(x) + 0.5f) * sx), qy = s32(pictureTop + (f32(y) + 0.5f) * sy);
      if (qx < 0 || qx >= w || qy < 0 || qy >= hh) continue;
      const u8* c = at(qx, qy);
      u8 cb, cr;
      Mp4Builder::rgbToVideoYCbCr(c[0], c[1], c[2], &luma[size_t(y) * pw + size_t(x)], &cb, &cr);
    }
  return Mp4Builder::readFrameNumber(luma.data(), pw, pw, ph);
}

class SpiritTutorialRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(addSpiritFiles(h));
  }
  // Player 1 waits in command `id`.
  bool waiting(u32 id) { return h.onGameValue([&] { return h.getPlayer()->mExtendRoutine == id; }); }
  // Frames until the script waits in step n of 550.
  bool atStep(s32 n, u32 limit = 200) {
    return h.waitUntil([&] { return vision() && vision()->mTutorialNo == n && h.getPlayer()->mExtendRoutine == 550; },
                       limit);
  }
  void raise(u32 bit) {
    h.onGame([&] { ctrl()->mEventFlag[1] |= bit; });
  }

  ScenarioHarness h;
};

TEST_F(SpiritTutorialRoad, TheStepsFromTheScriptAndThePositionedMovie) {
  ScriptFixture s("sce00");
  s.text("A").command(528, {0}).command(530, {0});
  for (s32 n = 0; n < uSpiritVision::TUTORIAL_NUM; ++n) {
    s.command(550, {n});
    if (n == 4) s.command(550, {4});  // the explanation again after a miss
  }
  s.command(548, {80}).text("P").page();
  ASSERT_EQ(h.addScript(s), 0u);
  // The positioned movie holds the page (the scenario is not operable in
  // play state 2): 549 comes from a script of its own.
  ScriptFixture close("sce01");
  close.command(549).text("B").page();
  ASSERT_EQ(h.addScript(close), 1u);
  ASSERT_TRUE(h.start());
  ASSERT_TRUE(h.play(0));

  // 0: the start sequence in state 46, the movie stopped at frame 80.
  ASSERT_TRUE(atStep(0, 600));
  EXPECT_TRUE(h.onGameValue([] { return vision()->isTutorialExecute(); }));
  // 1 blinks the arrow at once; 2 waits for the third assertion.
  ASSERT_TRUE(atStep(2, 600)) << "the movie reaches frame 80";
  h.onGame([] {
    const uMovieSpiritualism* movie = vision()->getMovie();
    EXPECT_TRUE(vision()->mPause && movie->isPaused());
    EXPECT_GE(movie->getFrame(), u32(uSpiritVision::TUTORIAL_PAUSE_FRAME));
    EXPECT_LT(movie->getFrame(), u32(uSpiritVision::TUTORIAL_PAUSE_FRAME) + 3);
    EXPECT_EQ(ctrl()->getState(), uSpiritVision::PANEL_TUTORIAL0);
    EXPECT_TRUE(panel()->mArrowBlink);
  });
  h.onGame([] { panel()->mScrollPos = 1; });
  h.frames(10);
  EXPECT_TRUE(atStep(2, 1)) << "another selection does not end it";
  h.onGame([] { panel()->mScrollPos = 2; });
  // 3: state 47, then 4 waits for the point-out button.
  ASSERT_TRUE(atStep(4));
  EXPECT_FALSE(h.onGameValue([] { return panel()->mArrowBlink; }));
  EXPECT_EQ(h.onGameValue([] { return ctrl()->mStateNext == 47 || ctrl()->getState() == 47; }), true);
  // Twice: as the bundle's icons show at that frame, then with the icons
  // gone, so that none of icon 0's areas shows.
  for (const bool icons : {true, false}) {
    SCOPED_TRACE(icons ? "the icons" : "no icons");
    ASSERT_TRUE(h.waitUntil([] { return vision()->isTutorialButtonSelect(); }, 10));
    if (!icons) h.onGame([] { vision()->getSensesGUI()->kill(); });
    h.frames(3);
    EXPECT_TRUE(h.onGameValue([] { return vision()->isTutorialButtonSelect() && !vision()->mPause; })) << "resumed";
    raise(C::EVENT1_SPIRIT_22);  // event 39
    h.frames(2);
    EXPECT_TRUE(h.onGameValue([] { return vision()->mPause; })) << "paused on the button";
    bool visible = false;
    h.onGame([&] {
      const uSpiritSensesGUI* senses = vision()->getSensesGUI();
      visible = senses && (senses->isHitVisible(0, 0) || senses->isHitVisible(0, 1));
      ctrl()->mEventFlag[1] |= C::EVENT1_SPIRIT_22_DONE;  // event 43
    });
    EXPECT_EQ(visible, icons) << "the bundle's icon 0 shows at this frame";
    ASSERT_TRUE(h.waitUntil([] { return !vision()->isTutorialButtonSelect(); }, 5));
    EXPECT_EQ(h.onGameValue([] { return vision()->mAnswer; }), visible ? 0 : -1);
    EXPECT_EQ(h.onGameValue([] { return vision()->mHitId; }), -1);
    EXPECT_EQ(h.onGameValue([] { return vision()->mAssertionTag.mData; }),
              h.onGameValue([] { return vision()->getAssertionMgr().getAssertion(2).mTag.mData; }))
        << "the selected assertion";
  }
  // 5: state 49; 6 at once; 7 points at the segment's answer: the
  // objection and the end of that play.
  ASSERT_TRUE(atStep(7, 120));
  h.onGame([] {
    EXPECT_TRUE(ctrl()->getState() == 49 || ctrl()->mStateNext == 49);
    EXPECT_FALSE(panel()->mTutorial) << "6 and 7 clear it";
  });
  h.frames(5);
  EXPECT_TRUE(atStep(7, 1));
  h.onGame([] {
    const nSpirit::cSpiritAnswerInfo& a = nSpirit::getSegmentInfo(0, 0)->mAnswer[0];
    ASSERT_FALSE(a.isEmpty());
    // The state's confirm holds the decision while the unit judges.
    ctrl()->mIsDecided = true;
    vision()->mAssertionTag = a.mAssertion;
    vision()->mSenseTag = a.mSense;
    vision()->mHitId = a.mHitId;
    ctrl()->mEventFlag[1] |= C::EVENT1_SPIRIT_22_DONE;
  });
  ASSERT_TRUE(h.waitUntil([] { return vision()->isObjection(); }, 5));
  EXPECT_EQ(h.onGameValue([] { return vision()->mAnswer; }), 0) << "the match";
  // 8 starts the play again and is done at once; 9 pulses the play button;
  // 10 waits while the play button's routine of 8 runs.
  ASSERT_TRUE(atStep(10, 300));
  ASSERT_TRUE(h.waitUntil([] { return vision()->isTutorialPlayButton(); }, 300));
  EXPECT_TRUE(h.onGameValue([] { return panel()->mPlayPulse; }));
  ASSERT_TRUE(h.waitUntil([] { return !vision()->isStartWait(); }, 300)) << "the start wait of the new play";
  raise(C::EVENT1_SPIRIT_21);  // the bar's play button
  // 11 and 12 at once; 13 picks the chapter; 14 waits for it.
  ASSERT_TRUE(atStep(14, 30));
  h.onGame([] {
    EXPECT_EQ(ctrl()->mAnswer, uSpiritVision::ACK_TAKEN);
    EXPECT_TRUE(vision()->mPause);
    const s32 chapter = panel()->mChapter;
    EXPECT_EQ(vision()->mTutorialChapter, chapter >= 3 ? 1u : 3u) << "from chapter " << chapter;
  });
  h.frames(10);
  EXPECT_TRUE(atStep(14, 1));
  h.onGame([] { vision()->requestSkip(vision()->mChapterMgr.get(vision()->mTutorialChapter), false); });
  // 15: state 0 and the end routine.
  ASSERT_TRUE(h.waitUntil([] { return vision()->mTutorialNo == 15 && vision()->mEnded; }, 200));
  EXPECT_FALSE(h.onGameValue([] { return showing(); }));

  // 548: the movie stands at frame 80, play state 2.
  ASSERT_TRUE(h.waitUntil([&] { return h.getPlayer()->mExtendRoutine != 550 && !vision()->isExecute() &&
                                       vision()->mPlayState == uSpiritVision::RUN_POSITIONED; }, 400));
  h.frames(3);
  h.onGame([] {
    const uMovieSpiritualism* movie = vision()->getMovie();
    EXPECT_TRUE(movie->isPaused());
    // The seek's time is frame 80's less a fraction of a millisecond; the
    // picture the player shows from there is frame 80's (read below).
    EXPECT_GE(movie->getFrame(), 79u);
    EXPECT_LE(movie->getFrame(), 80u);
    EXPECT_TRUE(vision()->getSensesGUI()->isShown());
    EXPECT_TRUE(showing());
    EXPECT_FALSE(vision()->isOperable());
  });
  // The positioned movie leaves display M covered: the script's fade opens
  // it. The sample's GUIs and the panel cover most of the picture: they are
  // hidden for the read-back.
  h.onGame([] {
    uMasterFader* m = sAppFade::get()->mpMasterFader[APP_DISP_M].get();
    m->request(m->getColor(), 1.0f, 0.0f, 0.0f);
    vision()->getMainGUI()->setShown(false);
    vision()->getSensesGUI()->cUnit::setShown(false);
    panel()->cUnit::setShown(false);
  });
  h.frames(2);
  EXPECT_EQ(frameOnScreen(h), 80);
  h.frames(10);
  EXPECT_EQ(frameOnScreen(h), 80) << "it stays there";
  // 549 closes it.
  ASSERT_TRUE(h.play(1));
  ASSERT_TRUE(h.waitUntil([] { return vision()->mPlayState == uSpiritVision::RUN_IDLE && !vision()->isExecute(); }, 60));
  EXPECT_FALSE(h.onGameValue([] { return showing(); }));
  EXPECT_EQ(h.onGameValue([] { return vision()->getSensesGUI(); }), nullptr);
}

// Step 13 by the panel's chapter, and the steps that run no routine.
TEST_F(SpiritTutorialRoad, TheChapterOfStepThirteenAndTheStepsWithoutARoutine) {
  ScriptFixture s("sce00");
  s.text("A").command(528, {0}).text("B").page();
  ASSERT_EQ(h.addScript(s), 0u);
  ASSERT_TRUE(h.start());
  ASSERT_TRUE(h.play(0));
  ASSERT_TRUE(h.waitUntil([] { return vision() && panel(); }, 300));
  struct Case {
    s32 chapter;
    u32 chosen;
  };
  for (const Case c : {Case{0, 3}, Case{1, 3}, Case{2, 3}, Case{3, 1}, Case{4, 1}}) {
    SCOPED_TRACE(c.chapter);
    h.onGame([&] {
      panel()->mChapter = c.chapter;
      vision()->startTutorial(13);
    });
    ASSERT_LT(h.runUntil([] { return !vision()->isTutorialExecute(); }, 5), 5u);
    EXPECT_EQ(h.onGameValue([] { return vision()->mTutorialChapter; }), c.chosen);
  }
  // 7 with a choice that matches no answer: the routine ends, the decision
  // is released and the script explains again.
  h.onGame([] {
    vision()->startTutorial(7);
    vision()->mAssertionTag.mData = cAssertionTag::Data{99, 0};
  });
  h.frames(2);
  h.onGame([] {
    ctrl()->mIsDecided = true;
    ctrl()->mEventFlag[1] |= C::EVENT1_SPIRIT_22_DONE;
  });
  ASSERT_LT(h.runUntil([] { return !vision()->isTutorialExecute(); }, 5), 5u);
  h.onGame([] {
    EXPECT_EQ(vision()->mAnswer, -1);
    EXPECT_FALSE(ctrl()->mIsDecided);
    EXPECT_FALSE(vision()->isObjection());
  });
  struct Plain {
    s32 step;
    bool flag;
  };
  for (const Plain p : {Plain{9, false}, Plain{10, true}, Plain{11, false}, Plain{12, false}, Plain{16, false},
                        Plain{-1, false}}) {
    SCOPED_TRACE(p.step);
    h.onGame([&] {
      vision()->startTutorial(p.step);
      EXPECT_FALSE(vision()->isTutorialExecute()) << "done at once";
      EXPECT_FALSE(vision()->isExecute());
      EXPECT_EQ(vision()->mTutorial, p.flag);
    });
  }
}

// The save detour (state 24) mid-investigation: the record's block, the
// unit made again from it and restored a frame at a time as the scenario's
// restore asks; then a save with no play running.
TEST_F(SpiritTutorialRoad, ASaveFromTheSaveDetourResumesThePlay) {
  ScriptFixture s("sce00");
  s.text("A").command(528, {0}).command(530, {0}).command(529, {1}).text("B").page();
  ASSERT_EQ(h.addScript(s), 0u);
  ASSERT_TRUE(h.start());
  ASSERT_TRUE(h.play(0));
  ASSERT_TRUE(h.waitUntil([] { return vision() && vision()->isMainRoutine() && !vision()->mWatchOnly; }, 600));
  ASSERT_TRUE(h.waitUntil([] { return !vision()->isStartWait(); }, 200));
  u32 listed = 0;
  h.onGame([&] {
    // A change committed before the save, and a selection other than the first.
    vision()->changeAssertion(vision()->getAssertionMgr().mAssertion[0].getNo());
    vision()->commitAssertion();
    listed = vision()->getAssertionMgr().mAssertionNum;
    panel()->mScrollPos = listed > 1 ? 1 : 0;
  });
  ASSERT_GT(listed, 1u);
  raise(C::EVENT1_SPIRIT_MENU);  // event 41
  ASSERT_TRUE(h.waitUntil([] { return ctrl()->getState() == uSpiritVision::PANEL_SAVE; }, 200)) << "the save screen";
  std::vector<u8> record(sScenario::RECORD_SIZE, 0);
  h.onGame([&] { sScenario::get()->save(record.data()); });
  const cSaveBlockView block(record.data() + 12752, 208);
  EXPECT_EQ(block.getU32(0), u32(uSpiritVision::RUN_PLAY));
  EXPECT_EQ(block.getU32(4), 0u);
  EXPECT_EQ(block.getU32(196), 1u) << "the selection";
  EXPECT_EQ(block.getU32(100 + 4), 1u) << "the first assertion's change";

  // Made again as the scenario's store makes it, then restored.
  h.onGame([] {
    uSpiritVision::endSpiritVision();
    sAppUnit::get()->setStateSubPanelCtrlGUI(C::STATE_PLAIN);
  });
  h.frames(5);
  h.onGame([&] {
    uSpiritVision::startSpiritVision(s32(block.getU32(4)));
    ASSERT_TRUE(vision()->loadState(block));
  });
  bool decidedMeanwhile = false;
  u32 calls = 0;
  ASSERT_TRUE(h.waitUntil([&] {
    ++calls;
    const bool busy = vision()->isRestoring(block);
    decidedMeanwhile |= busy && ctrl()->mIsDecided;
    return !busy;
  }, 120));
  EXPECT_TRUE(decidedMeanwhile) << "the play ignores the panel meanwhile";
  EXPECT_GE(calls, 2u);
  h.onGame([&] {
    EXPECT_FALSE(ctrl()->mIsDecided);
    EXPECT_EQ(vision()->getAssertionMgr().mAssertionNum, listed);
    EXPECT_EQ(vision()->getAssertionMgr().mAssertion[0].getChange(), 1) << "the list with its change";
    EXPECT_EQ(panel()->mScrollPos, 1u) << "the panel on the saved selection";
    EXPECT_TRUE(vision()->isStartRoutine());
    EXPECT_FALSE(vision()->mWatchOnly);
  });
  // The movie from the segment's start, the start wait ending at frame 70.
  ASSERT_TRUE(h.waitUntil([] { return vision()->isMainRoutine(); }, 300));
  EXPECT_LT(h.onGameValue([] { return vision()->getMovie()->getFrame(); }), 30u);
  EXPECT_TRUE(h.onGameValue([] { return vision()->isStartWait(); }));
  ASSERT_TRUE(h.waitUntil([] { return !vision()->isStartWait(); }, 200));
  EXPECT_GE(h.onGameValue([] { return vision()->getMovie()->getFrame(); }), 70u);

  // No play running: only the list and the choice come back.
  h.onGame([] { vision()->finishPlay(); });
  ASSERT_TRUE(h.waitUntil([] { return !vision()->isExecute(); }, 30));
  h.onGame([&] {
    vision()->mAnswer = 2;
    vision()->mHitId = 7;
    sScenario::get()->save(record.data());
    uSpiritVision::endSpiritVision();
  });
  EXPECT_EQ(block.getU32(0), u32(uSpiritVision::RUN_IDLE));
  h.frames(3);
  h.onGame([&] {
    uSpiritVision::startSpiritVision(0);
    ASSERT_TRUE(vision()->loadState(block));
    EXPECT_TRUE(vision()->isRestoring(block)) << "before its set-up the list would be overwritten";
  });
  h.frame();
  h.onGame([&] {
    EXPECT_FALSE(vision()->isRestoring(block)) << "one step";
    EXPECT_EQ(vision()->getAssertionMgr().mAssertionNum, listed);
    EXPECT_EQ(vision()->mAnswer, 2);
    EXPECT_EQ(vision()->mHitId, 7);
  });
  h.frames(3);
  EXPECT_FALSE(h.onGameValue([] { return vision()->isExecute() || showing(); })) << "no play started";
}

// The start demo on the bundle's timeline, whose scene control raises event 0
// at frame 10 of 30: the screen is taken there and given back when the demo
// ends at the last frame; without its timeline it ends at once.
TEST(SpiritVisionStartDemoRoad, TheEventTakesTheScreenAndTheLastFrameEndsIt) {
  if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  ScenarioHarness h;
  ScriptFixture s("sce00");
  s.text("A").page();
  ASSERT_EQ(h.addScript(s), 0u);
  ASSERT_TRUE(h.start());
  ASSERT_TRUE(h.play(0));
  auto demo = [] {
    return static_cast<uSpiritVisionStartDemo*>(
        sAppUnit::get()->findUnit(sAppUnit::LINE_GUI, &uSpiritVisionStartDemo::DTI, 0));
  };
  auto msaa = [&] { return h.onGameValue([&] { return h.getMain()->getRender()->getSceneMSAAType(); }); };
  auto create = [] {
    auto* d = kxCast<uSpiritVisionStartDemo>(uSpiritVisionStartDemo::DTI.newInstance());
    ASSERT_NE(d, nullptr) << "made by class";
    ASSERT_TRUE(sAppUnit::get()->addUnit(d, sAppUnit::LINE_GUI, 0));
  };

  // Without the timeline.
  h.onGame(create);
  ASSERT_LT(h.runUntil([&] { return demo() == nullptr; }, 5), 5u);

  ASSERT_TRUE(h.addBundleFiles({"scene/demo/demo012.sdl"}));
  ASSERT_EQ(msaa(), 2u);
  h.onGame(create);
  s32 takenAt = -1;
  u32 frames = 0;
  const u32 ran = h.runUntil([&] {
    ++frames;
    if (takenAt < 0 && showing()) takenAt = s32(frames);
    return demo() == nullptr;
  }, 60);
  EXPECT_LT(ran, 60u);
  EXPECT_GE(takenAt, 8) << "at the event, not before";
  EXPECT_LE(takenAt, 14);
  EXPECT_GE(ran, 29u) << "to its last frame";
  EXPECT_LE(ran, 35u);
  EXPECT_FALSE(h.onGameValue([] { return showing(); }));
  EXPECT_EQ(msaa(), 2u) << "the render mode back";
}

}  // namespace
