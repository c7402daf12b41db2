// The sample story's courtroom on the built bundle, headless: the lobby
// started as the title starts a scene, its pages turned by the advance
// button, then the guard's testimony. The press button is clicked where
// the bar's layout puts it; the present button opens the court record, an
// item of it is chosen by a tap on its thumbnail and presented with the
// record's own button. One run
// presses every statement and presents the photo of the clock at the third
// (the objection wins the scene, whose chapter end saves the game through
// its card, question and save screen, so that the title offers to continue
// it); the other presents wrongly three times
// (the gauge falls by the story's penalty each time, the game over's
// continue plays the courtroom again with the court record it began with).
#include "tests/game/court/SampleCourtroomFixture.h"

#include "game/framework/sAppArea.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/nSaveData.h"
#include "game/menu/uCheckMainGUI.h"
#include "game/menu/uIOSTitleGUI.h"
#include "game/menu/uSaveLoadGUI.h"
#include "game/menu/uSysMsgGUI.h"
#include "tests/game/menu/SysMsgTestSupport.h"

namespace {

using namespace sample_courtroom;
using SampleCourtroom = SampleCourtroomFixture;

// The chapter end (data/story/sce02.txt) and where its screens take taps, in
// the layouts' points: the card's board below its picture, the window's yes,
// the save screen's first slot and the common back button; the title's tap
// prompt.
constexpr u32 kChapterEnd = 397;
constexpr s32 kSaveQuestion = 40, kSaveIntoEmpty = 25;
constexpr f32 kCardX = 480, kCardY = 560;
constexpr f32 kYesX = 330, kButtonY = 410;
constexpr f32 kSlot0X = 480, kSlot0Y = 240;
constexpr f32 kBackX = 76, kBackY = 38;
constexpr f32 kTapX = 480, kTapY = 460;
// The title's states (state * 100 + sub-state): the tap prompt, the top
// menu's input; its menu with the continue button.
constexpr u32 kTitleTapPrompt = 3, kTitleTopMenu = 7;
constexpr s32 kMenuContinue = 2;

sAppUnit* hub() { return sAppUnit::get(); }
uCheckMainGUI* card() { return hub()->isExistCheckMainGUI() ? hub()->getCheckMainGUI().get() : nullptr; }
uSysMsgGUI* window() { return hub()->isExistSysMsgGUI() ? hub()->getSysMsgGUI().get() : nullptr; }
uSaveLoadGUI* saveScreen() { return hub()->isExistSaveLoadGUI() ? hub()->getSaveLoadGUI().get() : nullptr; }
u32 titleState() {
  const auto* t = kxCast<aScrnTitleIOS>(sAppArea::get()->getCurrentArea());
  return t ? u32(t->getState()) * 100 + t->getSubState() : ~0u;
}

TEST_F(SampleCourtroom, PressingEveryStatementAndPresentingThePhotoWinsTheSceneAndItsChapterEndSavesTheGame) {
  // The lobby's court record; the testimony of three statements and its
  // closing entry, the gauge full.
  EXPECT_EQ(evidence(), (std::vector<u32>{kPhoto, kReport}));
  EXPECT_TRUE(profiles().empty());
  h.onGame([&] {
    EXPECT_EQ(sce()->mSceneNo, kCourtroom);
    EXPECT_EQ(sce()->mStatementNum, 4);
    EXPECT_EQ(sce()->mStatementTitleNo, 3);
    EXPECT_EQ(sce()->mStatementNo, 0);
    EXPECT_EQ(sce()->getLife(), 100);
    EXPECT_EQ(ctrl()->mState, 2) << "the testimony panel";
  });

  // Each press plays its conversation and goes on at the next statement;
  // the first gives the guard's profile. After the last the testimony
  // starts over.
  const u32 shouts = h.onGameValue([] { return units()->getObjectionGUI()->mRequestCount; });
  ASSERT_NO_FATAL_FAILURE(press("post", "press_post", "glass"));
  EXPECT_EQ(profiles(), std::vector<u32>{kGuard});
  ASSERT_NO_FATAL_FAILURE(press("glass", "press_glass", "clock"));
  ASSERT_NO_FATAL_FAILURE(press("clock", "press_clock", "post"));
  EXPECT_EQ(h.onGameValue([] { return units()->getObjectionGUI()->mRequestCount; }), shouts + 3) << "a hold-it each";
  EXPECT_TRUE(shouted(32, 1));
  ASSERT_NO_FATAL_FAILURE(press("post", "press_post", "glass"));
  ASSERT_NO_FATAL_FAILURE(press("glass", "press_glass", "clock"));
  EXPECT_EQ(profiles(), std::vector<u32>{kGuard}) << "held once";

  // The photo at the clock: the objection, its voice, and the scene is won.
  ASSERT_NO_FATAL_FAILURE(present(0, kPhoto));
  ASSERT_TRUE(playUntil([&] { return onLabel("objection"); }, 300)) << where();
  EXPECT_EQ(h.onGameValue([] { return units()->getObjectionGUI()->mKind; }), 0);
  EXPECT_TRUE(shouted(32, 0));
  EXPECT_EQ(h.onGameValue([] { return sce()->getLife(); }), 100) << "a right item costs nothing";
  bool won = false;
  ASSERT_TRUE(playUntil(
      [&] {
        won = sAppFlag::get()->isFlag(1, kWonFlag);
        return won;
      },
      2000))
      << where();
  EXPECT_EQ(evidence(), (std::vector<u32>{kPhoto, kReport}));
  EXPECT_EQ(profiles(), std::vector<u32>{kGuard});

  // The chapter end: its card asks to be touched, the window whether to
  // save; the save screen takes the game into slot 0, its back ends it.
  ASSERT_TRUE(playUntil(
      [&] {
        const uScriptPlayer* p = player();
        const uCheckMainGUI* c = card();
        return p->mExtendRoutine == kChapterEnd && p->mRoutineNo == 6 && c && c->isPanelAnimationEnd();
      },
      600))
      << where();
  touchAt(kCardX, kCardY);
  ASSERT_TRUE(h.waitUntil([] { return kxtest::waitsInChoice(window(), kSaveQuestion); }, 300)) << where();
  touchAt(kYesX, kButtonY);
  ASSERT_TRUE(h.waitUntil([] { return saveScreen() && saveScreen()->getState() == uSaveLoadGUI::STATE_WAIT; }, 300))
      << where();
  h.onGame([] {
    EXPECT_EQ(ctrl()->mState, C::STATE_SAVE);
    EXPECT_EQ(saveScreen()->getMode(), uSaveLoadGUI::MODE_SAVE);
  });
  touchAt(kSlot0X, kSlot0Y);
  ASSERT_TRUE(h.waitUntil([] { return kxtest::waitsInChoice(window(), kSaveIntoEmpty); }, 300)) << where();
  touchAt(kYesX, kButtonY);
  // The file is written on the storage thread; the screen then waits again.
  ASSERT_TRUE(h.waitUntil(
      [] {
        return nSaveData::isSlotValid(0) && saveScreen()->getState() == uSaveLoadGUI::STATE_WAIT && window()->isIdle();
      },
      600))
      << where();
  ASSERT_TRUE(h.waitUntil([] { return hub()->getBackBtnGUI()->mRno == uBackBtnGUI::STEP_WAIT; }, 300));
  touchAt(kBackX, kBackY);

  // The story ends and the title, through the start-up check, finds the
  // saved game in the system file: its menu offers to continue.
  ASSERT_TRUE(h.waitUntil([] { return sAppArea::isCurrentArea(&aScrnTitleIOS::DTI); }, 900)) << where();
  h.onGame([] {
    EXPECT_TRUE(nSaveData::isSystemDataValid());
    EXPECT_TRUE(nSaveData::isSlotValid(0));
  });
  ASSERT_TRUE(h.waitUntil(
      [] {
        const uIOSTitleGUI* menu = hub()->getIOSTitleGUI().get();
        return menu && menu->isSetupDone() && titleState() == kTitleTapPrompt;
      },
      600));
  touchAt(kTapX, kTapY);
  ASSERT_TRUE(h.waitUntil([] { return titleState() == kTitleTopMenu; }, 300));
  EXPECT_EQ(h.onGameValue([] { return hub()->getIOSTitleGUI()->getNowMode(); }), kMenuContinue);
}

// A player turns the conversations' pages by touching the screen: quick
// clicks (down and up within one frame), taps of two frames and presses held
// half a second. The touch that turns a conversation's last page is spent on
// it: the statement it leads to waits for the player.
TEST_F(SampleCourtroom, TouchesTurningAConversationsPagesLeaveTheNextStatementWaiting) {
  const auto turnPagesUntil = [&](const char* next, u32 held) {
    const auto at = h.viewPointOf(480, 300);
    for (u32 i = 0; i < 3000; ++i) {
      bool there = false, turn = false;
      h.onGame([&] {
        there = atStatement(next);
        turn = !there && atPageEnd() && !(sce()->mSceFlag & sScenario::SCE_FLAG_TESTIMONY) &&
               player()->mRoutineTimer > 10;
      });
      if (there) return true;
      if (turn) {
        h.touchBegan(at);
        h.frames(held);
        h.touchEnded(at);
      }
      h.frame();
    }
    return false;
  };
  const struct {
    const char* statement;
    const char* next;
    u32 held;  // frames the touch is held
  } rows[] = {{"post", "glass", 0}, {"glass", "clock", 2}, {"clock", "post", 15}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.statement);
    ASSERT_TRUE(h.onGameValue([&] { return atStatement(r.statement); })) << where();
    ASSERT_NO_FATAL_FAILURE(tapExtra(cSubPanelButtonIOS::TYPE_PRESS));
    ASSERT_TRUE(turnPagesUntil(r.next, r.held)) << where();
    h.frames(90);
    EXPECT_TRUE(h.onGameValue([&] { return atStatement(r.next); })) << "still waiting after three seconds; " << where();
  }
}

TEST_F(SampleCourtroom, ThreeWrongItemsEmptyTheGaugeAndTheRetryRestoresTheSceneStartsCourtRecord) {
  // The first press gives the profile: held at the game over, not at the
  // scene's start.
  ASSERT_NO_FATAL_FAILURE(press("post", "press_post", "glass"));
  ASSERT_EQ(profiles(), std::vector<u32>{kGuard});
  EXPECT_EQ(fullSegments(), 5);

  const struct {
    s32 kind;
    u32 id;
  } wrong[] = {{0, kReport}, {1, kGuard}, {0, kPhoto}};  // the photo is right only at the clock
  for (u32 n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    ASSERT_NO_FATAL_FAILURE(present(wrong[n - 1].kind, wrong[n - 1].id));
    ASSERT_TRUE(playUntil([&] { return onLabel("wrong"); }, 300)) << where();
    if (n < 3) {
      ASSERT_TRUE(playUntil([&] { return atStatement("glass"); }, 2000)) << where();
      // The gauge shows the loss: two segments of 20 a penalty.
      EXPECT_EQ(fullSegments(), 5 - 2 * s32(n));
    } else {
      ASSERT_TRUE(playUntil([&] { return onLabel("lost"); }, 2000)) << where();
    }
    EXPECT_EQ(h.onGameValue([] { return sce()->getLife(); }), 100 - kPenalty * s32(n) > 0 ? 100 - kPenalty * s32(n) : 0);
    EXPECT_EQ(h.onGameValue([] { return units()->getObjectionGUI()->mKind; }), 0) << "a wrong item is shouted too";
  }
  EXPECT_TRUE(shouted(0, 16)) << "the damage's sound";
  EXPECT_FALSE(h.onGameValue([] { return sAppFlag::get()->isFlag(1, kWonFlag); }));

  // The game over's continue: the courtroom again, with the court record it
  // began with and the life full.
  ASSERT_TRUE(h.waitUntil(
      [&] {
        const uGameOverGUI* menu = units()->getGameOverGUI().get();
        return menu && menu->isSelecting();
      },
      300));
  h.tap(kContinueX, kContinueY);
  ASSERT_TRUE(h.waitUntil(
      [] {
        const sAppSaveData* save = sAppSaveData::get();
        return save && save->mStartRequest == sAppSaveData::START_RETRY;
      },
      300));
  ASSERT_TRUE(h.runStory(300));
  h.onGame([] { EXPECT_EQ(sce()->mSceneNo, kCourtroom); });
  EXPECT_EQ(evidence(), (std::vector<u32>{kPhoto, kReport}));
  EXPECT_TRUE(profiles().empty()) << "the profile came after the scene's start";
  ASSERT_TRUE(playUntil([&] { return atStatement("post"); }, 3000)) << where();
  EXPECT_EQ(h.onGameValue([] { return sce()->getLife(); }), 100);
}

}  // namespace
