// The sample story's courtroom on the built bundle, headless: the lobby
// started as the title starts a scene, its pages turned by the advance
// button, then the guard's testimony. The press button is clicked where
// the bar's layout puts it; the present button opens the court record, an
// item of it is chosen and presented with the record's own button. One run
// presses every statement and presents the photo of the clock at the third
// (the objection wins the scene); the other presents wrongly three times
// (the gauge falls by the story's penalty each time, the game over's
// continue plays the courtroom again with the court record it began with).
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObj2D.h"
#include "game/court/cSubPanelButton.h"
#include "game/court/uCourtFileGUI.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/court/uObjectionGUI.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/uGameOverGUI.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/story/KxStoryCompiler.h"

namespace {

using kxtest::ScenarioHarness;
using C = uSubPanelCtrlGUI;

// The story's court record and penalty (data/story/sce01.txt, sce02.txt).
constexpr u32 kPhoto = 20, kReport = 21, kGuard = 5;
constexpr s32 kPenalty = 40;
constexpr u32 kWonFlag = 20;
constexpr u32 kCourtroom = 2;
// The bundle's bar: the press and present buttons; the game over's continue.
constexpr f32 kPressX = 320, kPresentX = 640, kButtonY = 620;
constexpr f32 kContinueX = 480, kContinueY = 280;

class SampleCourtroom : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    if (access((std::string(KX_BUNDLE_FOLDER) + "/nativeIOS").c_str(), F_OK) != 0) GTEST_SKIP() << "no bundle";
    KxStoryList list;
    std::vector<KxStoryScript> scripts;
    std::string error;
    ASSERT_TRUE(kxLoadStory(KX_DATA_FOLDER, &list, &scripts, &error)) << error;
    ASSERT_GT(scripts.size(), kCourtroom);
    court = scripts[kCourtroom];
    ASSERT_EQ(court.name, "sce02");
    ScenarioHarness::Options options;
    options.resourceRoot = KX_BUNDLE_FOLDER;
    ASSERT_TRUE(h.start(options));
    // The lobby, scene 1, which gives the court record and leads in.
    ASSERT_TRUE(h.startStory(sAppSaveData::START_SCENE, 0, 0, 1, 600));
    ASSERT_TRUE(playUntil([&] { return atStatement("post"); }, 3000)) << where();
  }

  static sAppUnit* units() { return sAppUnit::get(); }
  static sScenario* sce() { return sScenario::get(); }
  static C* ctrl() { return units()->getSubPanelCtrlGUI().get(); }
  static uCourtFileGUI* file() { return sAppUnit::findSlot<uCourtFileGUI>(sAppUnit::SLOT_CourtFileGUI); }
  uScriptPlayer* player() const { return sce()->getScriptPlayer(1); }
  u32 label(const char* name) const { return u32(court.findLabel(name)); }
  std::string where() {
    return h.onGameValue([&] {
      const uScriptPlayer* p = player();
      if (!p) return std::string("no player");
      return "script " + std::to_string(p->mScriptIndex) + " label " + std::to_string(p->mLabelNo) + " page " +
             std::to_string(p->mPageNo) + " running " + std::to_string(p->isRunning()) + " typing " +
             std::to_string(p->getScriptObj() ? p->getScriptObj()->getTypingState() : 99) + " clear " +
             std::to_string(p->mPageClearType) + " routine " + std::to_string(p->mRoutineNo) + " extend " +
             std::to_string(p->mExtendRoutine) + " sceflag " + std::to_string(sce()->mSceFlag) + " panel " +
             std::to_string(ctrl() ? ctrl()->mState : -1) + " changing " +
             std::to_string(ctrl() ? ctrl()->isStateChanging() : 0) + " shout " +
             std::to_string(units()->getObjectionGUI() ? units()->getObjectionGUI()->isPlaying() : 0) + " gauge " +
             std::to_string(units()->getMentalGaugeGUI() ? units()->getMentalGaugeGUI()->isMoving() : 0) +
             std::to_string(units()->getMentalGaugeGUI() ? units()->getMentalGaugeGUI()->isDamageAnim() : 0) + " bubble " +
             (units()->getObjectionGUI() && units()->getObjectionGUI()->mpInstBubble
                  ? std::to_string(units()->getObjectionGUI()->mpInstBubble->getSequenceId()) + "@" +
                        std::to_string(units()->getObjectionGUI()->mpInstBubble->getFrame()) +
                        (units()->getObjectionGUI()->isMove() ? " moving" : " still")
                  : std::string("none"));
    });
  }

  // On the game thread: player 1 on label `name` of the courtroom.
  bool onLabel(const char* name) const {
    const uScriptPlayer* p = player();
    return p && p->isRunning() && p->mScriptIndex == kCourtroom && p->mLabelNo == label(name);
  }
  // On the game thread: waiting typed out at a page end, ready for input.
  bool atPageEnd() const {
    const uScriptPlayer* p = player();
    return p && p->isRunning() && p->getScriptObj() &&
           p->getScriptObj()->getTypingState() == cGUIObjText::STATE_PAGE && p->mRoutineNo == 1 && ctrl() &&
           !ctrl()->isStateChanging();
  }
  // On the game thread: the statement `name` waits for the cross-examination.
  bool atStatement(const char* name) const {
    return onLabel(name) && atPageEnd() && (sce()->mSceFlag & sScenario::SCE_FLAG_TESTIMONY);
  }
  // Frames until `done` holds; a page end outside the cross-examination is
  // turned by the advance button.
  bool playUntil(const std::function<bool()>& done, u32 limit) {
    for (u32 i = 0; i < limit; ++i) {
      bool turn = false, ok = false;
      h.onGame([&] {
        ok = done();
        turn = !ok && atPageEnd() && !(sce()->mSceFlag & sScenario::SCE_FLAG_TESTIMONY) &&
               player()->mRoutineTimer > 10;
      });
      if (ok) return true;
      if (turn) h.pressPad(0);
      h.frame();
    }
    return false;
  }

  // The press button; its conversation plays and the next statement waits.
  void press(const char* statement, const char* conversation, const char* next) {
    SCOPED_TRACE(statement);
    ASSERT_TRUE(h.onGameValue([&] { return atStatement(statement); })) << where();
    h.tap(kPressX, kButtonY);
    ASSERT_TRUE(playUntil([&] { return onLabel(conversation); }, 200)) << where();
    ASSERT_TRUE(playUntil([&] { return atStatement(next); }, 2000)) << where();
  }
  // The present button opens the court record; the item is chosen as its
  // thumbnail's touch chooses it and the record's own button presents it.
  void present(s32 kind, u32 id) {
    h.tap(kPresentX, kButtonY);
    ASSERT_TRUE(h.waitUntil([&] { return player()->mRoutineNo == 9 && ctrl()->mState == 3 && !ctrl()->isStateChanging(); },
                            200))
        << where();
    // The list by its tab, the item as its thumbnail's touch picks it.
    bool found = false;
    h.onGame([&] {
      uCourtFileGUI* f = file();
      f->setSelectIOS(true);
      if (f->getList() != kind) f->selectList(kind, false);
      for (s32 i = 0; f->getItemId(kind, i) >= 0; ++i)
        if (u32(f->getItemId(kind, i)) == id) {
          f->selectItem(i);
          found = true;
        }
    });
    ASSERT_TRUE(found) << "item " << id << " in the court record";
    h.frame();
    const auto at = h.onGameValue([&] {
      const auto* inst = ctrl()->getButtonGUI()->getButton(1)->mpInst;
      return std::array<f32, 2>{inst->getPositionX(), inst->getPositionY()};
    });
    h.touchBegan(at[0], at[1]);
    h.frames(2);
    h.touchEnded(at[0], at[1]);
    h.frames(2);
  }
  std::vector<u32> evidence() {
    return h.onGameValue([] {
      std::vector<u32> ids;
      for (u32 i = 0; i < sce()->getEvidenceNum(); ++i) ids.push_back(sce()->getEvidence(i));
      return ids;
    });
  }
  std::vector<u32> profiles() {
    return h.onGameValue([] {
      std::vector<u32> ids;
      for (u32 i = 0; i < sce()->getProfileNum(); ++i) ids.push_back(sce()->getProfile(i));
      return ids;
    });
  }
  // The gauge's segments that are seen full.
  s32 fullSegments() {
    return h.onGameValue([] {
      const uMentalGaugeGUI* g = units()->getMentalGaugeGUI().get();
      s32 full = 0;
      for (s32 i = 0; g && i < uMentalGaugeGUI::SEGMENT_NUM; ++i) {
        const cGUIObjChildAnimationRoot* o = g->getSegment(uMentalGaugeGUI::placement(), i);
        full += o && o->getChildSequenceId() == uMentalGaugeGUI::SEQ_SHOWN;
      }
      return full;
    });
  }
  bool shouted(s32 kind, s32 no) const {
    for (const ScenarioHarness::Page& p : h.pages())
      if (p.played("playSe", kind, no)) return true;
    return false;
  }

  KxStoryScript court;
  ScenarioHarness h;
};

TEST_F(SampleCourtroom, PressingEveryStatementAndPresentingThePhotoWinsTheScene) {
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
