// The insight mode's pieces: the cursor panel's clamp and hit space as a
// table, the look-at point from a known camera, the bundle's records, the
// sign and model demos, the background timeline, the mirrored text, and the
// mode's routine in the real main system taking its leave road when its
// data lets it down.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/framework/rScheduler.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/nGUIMessageElement.h"
#include "engine/model/uModel.h"
#include "game/character/uBg.h"
#include "game/character/uScene.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/cScriptCommand.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/cGUIObjInsight.h"
#include "game/special/uInsightBgSdl.h"
#include "game/special/uInsightDemoGUI.h"
#include "game/special/uInsightGUI.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using Sub = uInsightGUI::uInsightSubGUI;
using Record = APP_PARAM_INSIGHT::PARAM;

Record record(s32 l, s32 t, s32 r, s32 b, f32 fx, f32 fy) {
  Record p;
  p.hit_l = l, p.hit_t = t, p.hit_r = r, p.hit_b = b;
  p.hit_factor_mobile_x = fx, p.hit_factor_mobile_y = fy;
  return p;
}

// ---- the cursor space

struct CursorCase {
  const char* name;
  Record rec;
  KxVector2 cursor;
  KxVector2 clamped;
  KxPoint hit;
  bool inside;
};

TEST(InsightCursor, ClampsToItsRangeAndMapsIntoTheHitSpace) {
  const CursorCase cases[] = {
      {"the clamp maps to x 320", record(300, 0, 320, 240, 1, 1), {1000, 1000}, {160, 96}, {320, 216}, true},
      {"the far corner", record(0, 0, 0, 24, 1, 1), {-1000, -1000}, {-160, -96}, {0, 24}, true},
      {"a wider range", record(319, 0, 320, 240, 1.5f, 1.25f), {1000, 0}, {240, 0}, {320, 120}, true},
      {"a factor of 0 counts as 1", record(210, 120, 210, 120, 0, 0), {50, 0}, {50, 0}, {210, 120}, true},
      {"a negative factor counts as 1", record(0, 0, 320, 240, -2, -2), {500, 0}, {160, 0}, {320, 120}, true},
      {"bounds are inclusive", record(150, 110, 150, 110, 1, 1), {-10, -10}, {-10, -10}, {150, 110}, true},
      {"one past the right", record(100, 100, 149, 140, 1, 1), {-10, 0}, {-10, 0}, {150, 120}, false},
      {"truncated toward zero", record(160, 120, 160, 120, 1, 1), {0.9f, 0.9f}, {0.9f, 0.9f}, {160, 120}, true},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sub sub;
    sub.setParam(c.rec, nullptr);
    sub.mCursorPos = c.cursor;
    sub.clampCursor();
    EXPECT_FLOAT_EQ(sub.mCursorPos.x, c.clamped.x);
    EXPECT_FLOAT_EQ(sub.mCursorPos.y, c.clamped.y);
    EXPECT_EQ(sub.getHitPoint(), c.hit);
    EXPECT_EQ(sub.isInHitArea(false), c.inside);
  }
}

TEST(InsightCursor, TheSecondAreaIsTheSecondRecordsRectangle) {
  Sub sub;
  const Record first = record(0, 0, 10, 10, 1, 1), second = record(200, 150, 220, 170, 1, 1);
  sub.setParam(first, &second);
  sub.mCursorPos = KxVector2(50, 40);  // (210, 160)
  EXPECT_FALSE(sub.isInHitArea(false));
  EXPECT_TRUE(sub.isInHitArea(true));
}

// ---- the look-at point

class InsightLookAt : public ::testing::Test {
 protected:
  void SetUp() override {
    view.lookAt(KxVector3(0, 100, -500), KxVector3(0, 100, 0), KxVector3(0, 1, 0));
    projection.perspective(1.0f, 10000.0f, 0.5f, 320.0f / 240.0f);
  }
  KxMatrix view, projection;
};

TEST_F(InsightLookAt, TheScreenCentreLooksAtThePointAheadRaisedByTheOffset) {
  KxVector3 look;
  ASSERT_TRUE(Sub::calcLookAt(view, projection, KxVector2(0, 0), 0.0f, 12.0f, &look));
  EXPECT_NEAR(look.x, 0.0f, 1e-2f);
  EXPECT_NEAR(look.y, 112.0f, 1e-2f);
  EXPECT_NEAR(look.z, 0.0f, 1e-2f);
}

TEST_F(InsightLookAt, ACursorAsideMovesThePointOnThePlaneOnly) {
  KxVector3 left, right, up;
  ASSERT_TRUE(Sub::calcLookAt(view, projection, KxVector2(-40, 0), 30.0f, 0.0f, &left));
  ASSERT_TRUE(Sub::calcLookAt(view, projection, KxVector2(40, 0), 30.0f, 0.0f, &right));
  ASSERT_TRUE(Sub::calcLookAt(view, projection, KxVector2(0, -30), 30.0f, 0.0f, &up));
  // Mirror images across the axis, on the plane z = 30, at the eye's height.
  EXPECT_NEAR(left.x, -right.x, 1e-2f);
  EXPECT_GT(std::fabs(left.x), 1.0f);
  EXPECT_NEAR(left.y, 100.0f, 1e-2f);
  EXPECT_NEAR(left.z, 30.0f, 1e-2f);
  EXPECT_NEAR(up.x, 0.0f, 1e-2f);
  EXPECT_GT(up.y, 100.0f);  // screen rows grow downward
}

TEST_F(InsightLookAt, APlaneBehindTheEyeIsNotMet) {
  KxVector3 look(7, 7, 7);
  EXPECT_FALSE(Sub::calcLookAt(view, projection, KxVector2(0, 0), -1000.0f, 0.0f, &look));
  EXPECT_FLOAT_EQ(look.x, 7.0f);
}

// ---- the bundle as shipped

class InsightBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScenarioHarness::Options o;
    o.scenario = false;
    o.resourceRoot = KX_BUNDLE_FOLDER;
    ASSERT_TRUE(h.start(o));
  }
  uInsightDemoGUI* makeDemo() {
    return h.onGameValue([] {
      sAppUnit::get()->createInsightDemoGUI();
      return sAppUnit::findSlot<uInsightDemoGUI>(sAppUnit::SLOT_InsightDemoGUI);
    });
  }
  ScenarioHarness h;
};

TEST_F(InsightBundle, HoldsTheSixRecordsWithRecordThreesSecondArea) {
  h.onGame([] {
    cAppParamHolder<APP_PARAM_INSIGHT> table;
    table.load();
    ASSERT_EQ(table.rowCount(), 6u);
    const Record* three = table.row(3);
    const Record* five = table.row(5);
    ASSERT_TRUE(three && five);
    Sub sub;
    sub.setParam(*three, five);
    // The middle of record 5's rectangle.
    sub.mCursorPos = KxVector2(f32(five->hit_l + five->hit_r) / 2 - 160, f32(five->hit_t + five->hit_b) / 2 - 120);
    EXPECT_TRUE(sub.isInHitArea(true));
    EXPECT_FALSE(sub.isInHitArea(false));
    for (u32 i = 0; i < 6; ++i) {
      EXPECT_GT(table.row(i)->hit_factor_mobile_x, 0.0f) << i;
      EXPECT_GT(table.row(i)->hit_factor_mobile_y, 0.0f) << i;
    }
  });
}

TEST_F(InsightBundle, ADemoKindOutsideZeroToTwoStaysIdle) {
  uInsightDemoGUI* demo = makeDemo();
  ASSERT_NE(demo, nullptr);
  for (s32 kind : {3, -1, 100}) {
    h.onGame([&] { demo->requestDemo(kind); });
    h.frames(2);
    EXPECT_FALSE(h.onGameValue([&] { return demo->isBusy(); })) << kind;
    EXPECT_EQ(h.onGameValue([&] { return demo->mStep; }), 0u) << kind;
  }
}

// The sign runs its 30 frames and the demo is idle again; the model demo
// stops being busy the frame after its model shows and the model plays on.
TEST_F(InsightBundle, TheSignPlaysOutAndTheModelDemoEndsOnceItsModelShows) {
  uInsightDemoGUI* demo = makeDemo();
  ASSERT_NE(demo, nullptr);
  h.onGame([&] { demo->requestDemo(0); });
  h.frames(2);
  EXPECT_TRUE(h.onGameValue([&] { return demo->isBusy(); }));
  EXPECT_EQ(h.onGameValue([&] { return demo->getScheduler()->getFrameNum(); }), 30u);
  const u32 signFrames = h.runUntil([&] { return !demo->isBusy(); }, 120);
  EXPECT_GE(signFrames, 25u);
  EXPECT_LT(signFrames, 60u);

  h.onGame([&] { demo->requestDemo(1); });
  bool modelWhileBusy = false;
  ASSERT_TRUE(h.waitUntil(
      [&] {
        modelWhileBusy = modelWhileBusy || (demo->isBusy() && demo->isModel());
        return !demo->isBusy();
      },
      120));
  EXPECT_TRUE(h.onGameValue([&] { return demo->isModel(); }));
  EXPECT_FALSE(h.onGameValue([&] { return demo->getScheduler()->isPause(); }));
  h.frames(5);
  EXPECT_TRUE(h.onGameValue([&] { return demo->isModel(); }));

  h.onGame([&] { demo->requestDemo(2); });
  EXPECT_TRUE(h.waitUntil([&] { return !demo->isBusy(); }, 120));
  h.onGame([] { sAppUnit::get()->deleteInsightDemoGUI(); });
  h.frames(3);
}

TEST_F(InsightBundle, TheBackgroundPlacesItsModelAndShowsItsUnitInItsViewMode) {
  uInsightBgSdl* bg = h.onGameValue([] {
    return kxCast<uInsightBgSdl>(
        sAppUnit::get()->createUnit(&uInsightBgSdl::DTI, sAppUnit::LINE_SCHEDULER, sAppUnit::MASK_PAUSE));
  });
  ASSERT_NE(bg, nullptr);
  h.frames(4);
  h.onGame([&] {
    EXPECT_TRUE(sAppFlag::isSystemFlag(uInsightBgSdl::SYS_FLAG_INSIGHT_BG));
    EXPECT_EQ(bg->mViewMode, 1u);
    const u32 index = bg->findUnitIndex(&uBg::DTI, "minuku");
    ASSERT_NE(index, uScheduler::NONE);
    auto* model = kxCast<uModel>(bg->getUnit(index));
    ASSERT_NE(model, nullptr);
    EXPECT_FLOAT_EQ(model->mPos.x, 0.0f);
    EXPECT_FLOAT_EQ(model->mPos.y, 50.0f);
    EXPECT_FLOAT_EQ(model->mPos.z, -400.0f);
    EXPECT_NEAR(std::fabs(model->getAngle().y), 3.141593f, 1e-4f);
    EXPECT_EQ(model->getDrawView(), 1u);
    bg->setViewMode(2);
  });
  h.frames(2);
  h.onGame([&] {
    EXPECT_EQ(kxCast<cUnit>(bg->getUnit(0))->getDrawView(), 2u);
    bg->kill();
  });
  h.frames(3);
  EXPECT_FALSE(h.onGameValue([] { return sAppFlag::isSystemFlag(uInsightBgSdl::SYS_FLAG_INSIGHT_BG); }));
}

// ---- a timeline that never shows its model

// The bundle's sign is a timeline without a model: handed to the model
// step, it ends the demo once it has played its frames.
TEST_F(InsightBundle, AModelStepOnATimelineWithoutAModelEndsOnceItHasPlayed) {
  uInsightDemoGUI* demo = makeDemo();
  ASSERT_NE(demo, nullptr);
  h.onGame([&] {
    demo->requestDemo(1);
    cResource* r = sResource::get()->requestResource(&rScheduler::DTI, uInsightDemoGUI::SIGN_PATH,
                                                     sResource::REQUEST_NOW);
    ASSERT_NE(kxCast<rScheduler>(r), nullptr) << "the bundle's sign";
    demo->attach(kxCast<rScheduler>(r), true);
    r->release();
    demo->mStep = 5;
  });
  h.frames(2);
  ASSERT_EQ(h.onGameValue([&] { return demo->getScheduler()->getFrameNum(); }), 30u);
  EXPECT_TRUE(h.onGameValue([&] { return demo->isBusy(); }));
  const u32 frames = h.runUntil([&] { return !demo->isBusy(); }, 100);
  EXPECT_LT(frames, 40u);
  EXPECT_FALSE(h.onGameValue([&] { return demo->isBusy() || demo->isModel(); }));
  // The starting command waiting on the demo goes on.
  EXPECT_TRUE(h.onGameValue([&] { return demo->isReady(); }));
}

// ---- the mirrored text and the mode's routine on a script player

constexpr u32 kLeave = 7, kSuccess = 8, kMiss = 9;

ScriptFixture story() {
  ScriptFixture s("sce01");
  s.label("start").text("ABCDEFGHIJ");
  s.label("leave").text("L").command(20, {3, kLeave}).text("l");
  s.label("success").text("S").command(20, {3, kSuccess}).text("s");
  s.label("miss").text("M").command(20, {3, kMiss}).text("m");
  return s;
}
enum : s32 { L_START, L_LEAVE, L_SUCCESS, L_MISS };

class InsightScript : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    row = h.addScript(story());
    ASSERT_TRUE(h.addBundleFiles({"table/APP_PARAM_INSIGHT.prp"}));
    ASSERT_TRUE(h.start());
  }
  static s32 glyphsShown(const cGUIObjText* text) {
    s32 n = 0;
    for (const nGUI::MessageElement* e = text->getDrawStart(); e; e = e->next)
      if (e->isGlyph() && !e->isFlag(nGUI::ELEMENT_FLAG_HIDDEN)) ++n;
    return n;
  }
  // The text typed up to its n-th character (the position counts elements).
  static bool typeTo(cGUIObjText* text, s32 n) {
    for (s32 elements = 0; elements < 256; ++elements)
      if (text->setTypingPosition(elements, cGUIObjText::STATE_TYPING) && text->getTypedCount() == n) return true;
    return false;
  }
  ScenarioHarness h;
  u32 row = 0;
};

struct MirrorCase {
  const char* name;
  s32 mode;
  bool enable;
  bool ownedByPlayer;
  s32 mirrorShown;  // of the mirror's ten
  s32 scriptShown;  // of the script text's ten
};

// The script text typed to its fifth character; the mirror typed to its third.
TEST_F(InsightScript, TheMirrorShowsAsManyCharactersAsTheOtherHasTyped) {
  const MirrorCase cases[] = {
      {"mode 1 follows the script text", 1, true, true, 5, 10},
      {"mode 2 drives the script text", 2, true, true, 10, 3},
      {"mode 3 does nothing", 3, true, true, 10, 10},
      {"mirroring off", 1, false, true, 10, 10},
      {"an owner that is no script player", 1, true, false, 10, 10},
  };
  for (const MirrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    h.onGame([&] {
      uScriptPlayer* player = h.getPlayer();
      cGUIObjScript* script = player->getScriptObj();
      ASSERT_NE(script, nullptr);
      script->setMessage("ABCDEFGHIJ", 10);
      cGUIObjInsight::showAllGlyphs(script);
      ASSERT_TRUE(typeTo(script, 5));
      cGUIObjInsight mirror;
      mirror.setOwner(player);
      mirror.setMessage("ABCDEFGHIJ", 10);
      ASSERT_TRUE(typeTo(&mirror, 3));
      if (!c.ownedByPlayer) mirror.setOwner(nullptr);
      mirror.setMirrorMode(c.mode);
      mirror.setMirrorEnable(c.enable);
      mirror.update(0.0f);
      EXPECT_EQ(glyphsShown(&mirror), c.mirrorShown);
      EXPECT_EQ(glyphsShown(script), c.scriptShown);
      mirror.setOwner(player);
      cGUIObjInsight::showAllGlyphs(script);
    });
  }
}

TEST_F(InsightScript, ThePauseCommandHoldsATypingMirrorOfModeOneOrTwo) {
  for (s32 mode : {0, 1, 2, 3}) {
    h.onGame([&] {
      cGUIObjInsight mirror;
      mirror.setOwner(h.getPlayer());
      mirror.setMessage("ABCDEFGHIJ", 10);
      ASSERT_TRUE(typeTo(&mirror, 2));
      mirror.setMirrorMode(mode);
      cScriptCommand other{}, pause{};
      other.id = 185;
      pause.id = cGUIObjInsight::PAUSE_COMMAND;
      mirror.onUserElement(&other);
      EXPECT_EQ(mirror.getTypingState(), cGUIObjText::STATE_TYPING) << mode;
      mirror.onUserElement(&pause);
      const bool holds = mode == 1 || mode == 2;
      EXPECT_EQ(mirror.getTypingState(), holds ? cGUIObjText::STATE_STAY : cGUIObjText::STATE_TYPING) << mode;
    });
  }
}

TEST_F(InsightScript, ThePlayersResetTurnsItsMirrorsOff) {
  h.onGame([&] {
    uScriptPlayer* player = h.getPlayer();
    auto* mirror = kxCast<cGUIObjInsight>(player->mpInsightObj[0]);
    ASSERT_NE(mirror, nullptr) << "the player's layout names the mirror class";
    EXPECT_FALSE(mirror->isVisible());
    mirror->setMirrorMode(2);
    mirror->setMirrorEnable(true);
    player->hideInsightText();
    EXPECT_FALSE(mirror->isMirrorEnable());
    EXPECT_FALSE(mirror->isVisible());
  });
}

// The mode without what it needs takes its leave road: the script goes on
// at its leave label and the unit is gone.
struct LeaveCase {
  const char* name;
  s32 type;
};

TEST_F(InsightScript, WithoutItsRecordOrItsBaseTheModeLeavesToTheLeaveLabel) {
  const LeaveCase cases[] = {
      {"a type past the table", 9},
      {"a negative type", -1},
      {"no base character", 0},
  };
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(h.play(row, L_START));
    h.frames(3);
    h.onGame([&] {
      sScenario* s = sScenario::get();
      s->mReg[3] = 0;
      s->mInsightInfo.mStartValue[0] = 77;  // nobody on stage
      s->mInsightInfo.mStartValue[2] = 12;
      s->mInsightInfo.mSelectValue = L_LEAVE;
      s->mInsightInfo.mCommandValue[0] = L_SUCCESS;
      s->mInsightInfo.mCommandValue[2] = L_MISS;
      sAppUnit::get()->createInsightGUI();
      sAppUnit::findSlot<uInsightGUI>(sAppUnit::SLOT_InsightGUI)->mInsightType = c.type;
    });
    const bool left = h.waitUntil([] { return sScenario::get()->mReg[3] == kLeave; }, 300);
    EXPECT_TRUE(left);
    h.frames(3);
    EXPECT_FALSE(h.onGameValue([] { return sAppUnit::get()->isExistSlot(sAppUnit::SLOT_InsightGUI); }));
    EXPECT_FALSE(h.onGameValue([] { return (sScenario::get()->mSceFlag & (1u << 19)) != 0; }));
  }
}

}  // namespace

namespace {

// The player's pad and drag move the cursor on the landed scene's
// characters: the base character on stage, the close-up made for the mode.
class InsightCursorRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScriptFixture s("sce01");
    s.label("start").text("ABCDEFGHIJ").page().text("B");
    row = h.addScript(s);
    ASSERT_TRUE(h.addBundleFiles({"table/APP_PARAM_INSIGHT.prp", "table/APP_PARAM_ID_CHARACTER.prp",
                                  "chara/sample/actor.chr", "chara/sample/actor.mod", "chara/sample/actor.mrl",
                                  "chara/sample/actor.lmt", "chara/sample/actor_000.sdl", "chara/sample/actor_001.sdl",
                                  "UI/3_mg/34_insight/insight_main.gui", "UI/3_mg/34_insight/insight_sub.gui"}));
    ASSERT_TRUE(h.start());
  }
  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(InsightCursorRoad, ThePadAndTheDragMoveTheCursor) {
  ASSERT_TRUE(h.play(row));
  h.frames(3);
  uInsightGUI* gui = h.onGameValue([] {
    sScenario* s = sScenario::get();
    uScene* scene = s->getScene();
    if (!scene) return (uInsightGUI*)nullptr;
    // The speaking character on stage.
    auto* base = new uCharacter(3, 3);
    if (!sAppUnit::get()->addUnit(base, sAppUnit::LINE_CHARACTER, 0) || !scene->setCharacterSlot(0, base))
      return (uInsightGUI*)nullptr;
    base->mPrevAction = base->mAction;
    s->mInsightInfo.mStartValue[0] = 3;
    s->mInsightInfo.mStartValue[2] = 12;
    sAppUnit::get()->createInsightGUI();
    return sAppUnit::findSlot<uInsightGUI>(sAppUnit::SLOT_InsightGUI);
  });
  ASSERT_NE(gui, nullptr);
  ASSERT_TRUE(h.waitUntil(
      [&] {
        const uInsightGUI* g = sAppUnit::findSlot<uInsightGUI>(sAppUnit::SLOT_InsightGUI);
        return g && g->getState() == uInsightGUI::STATE_ANSWERED;
      },
      300));
  h.onGame([&] {
    ASSERT_NE(gui->getSub(), nullptr);
    ASSERT_NE(gui->getSub()->getCursor(), nullptr) << "the bundle's cursor layout";
    ASSERT_NE(gui->getTarget(), nullptr) << "the close-up from the bundle's character";
    EXPECT_FALSE(gui->getBase()->getTrans()) << "the base character stops drawing";
    EXPECT_FLOAT_EQ(gui->getSub()->mCursorPos.x, 0.0f);
  });
  // Pad entries 10-13: up, right, down, left; one unit a frame.
  h.holdPad(11, true);
  h.frames(10);
  h.holdPad(11, false);
  h.frames(2);
  const KxVector2 afterPad = h.onGameValue([&] { return gui->getSub()->mCursorPos; });
  EXPECT_GE(afterPad.x, 9.0f);
  EXPECT_LE(afterPad.x, 11.0f);
  EXPECT_FLOAT_EQ(afterPad.y, 0.0f);
  // A drag upward in the middle of the view.
  h.touchBegan(240, 160);
  h.frame();
  for (s32 i = 1; i <= 5; ++i) {
    h.touchMoved(240, 160 - 4.0f * f32(i));
    h.frame();
  }
  const KxVector2 afterDrag = h.onGameValue([&] { return gui->getSub()->mCursorPos; });
  h.touchEnded(240, 140);
  h.frames(2);
  EXPECT_LT(afterDrag.y, afterPad.y - 5.0f);
  // The look-at follows the cursor on the base character's plane.
  h.onGame([&] {
    const uAppMotionCamera* camera = uInsightGUI::getLayoutCamera();
    if (!camera) return;  // a scene without its layout camera looks nowhere
    KxVector3 expected;
    ASSERT_TRUE(Sub::calcLookAt(camera->getViewMatrix(), camera->getProjectionMatrix(), gui->getSub()->mCursorPos,
                                gui->getBase()->mPos.z, gui->getSub()->mTargetOffsetY, &expected));
    EXPECT_NEAR(camera->mTargetPos.x, expected.x, 1e-2f);
  });
}

}  // namespace

namespace {

// The whole mode as a script runs it and a player plays it: the insight
// commands start record 0 over the bundle's character, the pad and a drag
// bring the cursor onto the tell while the page prints with the tell window
// set, and the panel's buttons answer by the pad.
constexpr u32 kFlowSuccess = 1, kFlowSecond = 2, kFlowMiss = 3, kFlowLeave = 5, kFlowHit = 6;
enum : s32 { F_START, F_SUCCESS, F_SECOND, F_MISS, F_LEAVE, F_CLOSED, F_TWO, F_DEMO };

class InsightFlowRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScriptFixture s("sce01");
    for (bool window : {true, false}) {
      s.label(window ? "start" : "closed").text("A");
      s.command(177, {F_SUCCESS, F_SECOND, F_MISS, F_MISS}).command(182, {F_LEAVE}).command(181, {3, 0, 3, 1});
      if (window) s.command(185);
      s.command(178, {0}).text("The tell shows now.").page().text("B");
      if (window) {
        s.label("success").text("S").command(20, {3, kFlowSuccess}).text("s");
        s.label("second").text("T").command(20, {3, kFlowSecond}).text("t");
        s.label("miss").text("M").command(20, {3, kFlowMiss}).text("m");
        s.label("leave").text("L").command(20, {3, kFlowLeave}).text("l");
      }
    }
    s.label("two tells").text("A");
    s.command(177, {F_SUCCESS, F_SECOND, F_MISS, F_MISS}).command(182, {F_LEAVE}).command(181, {3, 0, 3, 1});
    s.command(185).command(178, {3}).text("The tell shows now.").page().text("B");
    // The scripted variant: the mode shows no cursor until 189 starts the hit.
    s.label("demo").text("A").command(181, {3, 0, 3, 1}).command(185).command(188, {0});
    s.text("Look.").command(189).command(20, {3, kFlowHit}).text("h");
    row = h.addScript(s);
    ASSERT_TRUE(h.addBundleFiles({"table/APP_PARAM_INSIGHT.prp", "table/APP_PARAM_ID_CHARACTER.prp",
                                  "chara/sample/actor.chr", "chara/sample/actor.mod", "chara/sample/actor.mrl",
                                  "chara/sample/actor.lmt", "chara/sample/actor_000.sdl", "chara/sample/actor_001.sdl",
                                  "UI/3_mg/34_insight/insight_main.gui", "UI/3_mg/34_insight/insight_sub.gui",
                                  "UI/3_mg/34_insight/fi_insight_decide.sdl"}));
    ASSERT_TRUE(h.start());
  }
  // The speaking character on stage, then the label.
  bool begin(s32 label) {
    const bool placed = h.onGameValue([] {
      uScene* scene = sScenario::get()->getScene();
      if (!scene) return false;
      auto* base = new uCharacter(3, 3);
      if (!sAppUnit::get()->addUnit(base, sAppUnit::LINE_CHARACTER, 0) || !scene->setCharacterSlot(0, base))
        return false;
      base->mPrevAction = base->mAction;
      sScenario::get()->mReg[3] = 0;
      return true;
    });
    return placed && h.play(row, u32(label));
  }
  uInsightGUI* gui() { return h.onGameValue([] { return sAppUnit::findSlot<uInsightGUI>(sAppUnit::SLOT_InsightGUI); }); }
  bool waitState(s32 state) {
    return h.waitUntil(
        [&] {
          const uInsightGUI* g = sAppUnit::findSlot<uInsightGUI>(sAppUnit::SLOT_InsightGUI);
          return g && g->getState() == state;
        },
        400);
  }
  // The panel's button of `kind` shown and ready as its state's item leaves
  // it, then decided by the pad (entry 2; back and leave take entry 1).
  void decide(s32 kind) {
    h.onGame([&] {
      uSubPanelButtonGUI* buttons = sAppUnit::get()->getSubPanelCtrlGUI()->getButtonGUI();
      for (s32 k : {4, 11, 13, 14})
        if (cSubPanelButton* b = buttons->getButton(k)) b->mProc = cSubPanelButton::PROC_IDLE;
      buttons->setButtonKind(kind);
      cSubPanelButton* b = buttons->getButton(kind);
      ASSERT_NE(b, nullptr);
      b->setState(cSubPanelButton::STATE_NORMAL, false);
      b->mProc = cSubPanelButton::PROC_READY;
    });
    h.pressPad(kind == 4 || kind == 11 ? 1 : 2);
    h.frames(2);
  }
  // Up by the pad, then a drag further up: onto record 0's tell (x 140-180,
  // y 60-110 of the 320 x 240 space: the cursor's y -60 to -10).
  void moveOntoTheTell() {
    h.holdPad(10, true);
    h.frames(20);
    h.holdPad(10, false);
    h.touchBegan(240, 160);
    h.frame();
    for (s32 i = 1; i <= 4; ++i) {
      h.touchMoved(240, 160 - 4.0f * f32(i));
      h.frame();
    }
    h.touchEnded(240, 144);
    h.frames(2);
  }
  u32 marker() { return h.onGameValue([] { return sScenario::get()->mReg[3]; }); }
  bool waitMarker(u32 m) { return h.waitUntil([&] { return sScenario::get()->mReg[3] == m; }, 600); }

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(InsightFlowRoad, TheTellFoundAfterBackingOutJumpsToTheSuccessLabel) {
  ASSERT_TRUE(begin(F_START));
  ASSERT_TRUE(waitState(uInsightGUI::STATE_ANSWERED));
  uInsightGUI* g = gui();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(h.onGameValue([&] { return g->mInsightType; }), 0);
  moveOntoTheTell();
  const KxVector2 cursor = h.onGameValue([&] { return g->getSub()->mCursorPos; });
  EXPECT_LT(cursor.y, -30.0f);
  EXPECT_GT(cursor.y, -60.0f);
  EXPECT_TRUE(h.onGameValue([&] { return g->getSub()->isInHitArea(false); }));
  // The page prints with the tell window set: the tell plays on layer 3.
  ASSERT_TRUE(h.waitUntil([&] { return g->isHit(); }, 120));
  h.frames(2);
  EXPECT_EQ(h.onGameValue([&] { return g->getTarget()->getMotion(uInsightGUI::TARGET_LAYER)->getMotionNo(); }), 1u);

  // Insight, then back: cursor mode again with the characters resumed.
  decide(14);
  ASSERT_TRUE(waitState(6));
  decide(4);
  ASSERT_TRUE(waitState(uInsightGUI::STATE_ANSWERED));
  h.frames(2);
  EXPECT_FALSE(h.onGameValue([&] { return g->getBase()->getActionCtrl()->getMainPlayer().isPause(); }));
  // Insight and confirm: the sign, then the success label.
  decide(14);
  ASSERT_TRUE(waitState(6));
  decide(13);
  ASSERT_TRUE(waitMarker(kFlowSuccess));
  EXPECT_FALSE(h.onGameValue([] { return sAppUnit::get()->isExistSlot(sAppUnit::SLOT_InsightGUI); }));
}

TEST_F(InsightFlowRoad, AConfirmWithTheWindowClosedIsAMiss) {
  ASSERT_TRUE(begin(F_CLOSED));
  ASSERT_TRUE(waitState(uInsightGUI::STATE_ANSWERED));
  moveOntoTheTell();
  decide(14);
  ASSERT_TRUE(waitState(6));
  decide(13);
  EXPECT_TRUE(waitMarker(kFlowMiss));
}

TEST_F(InsightFlowRoad, TheLeaveButtonJumpsToTheLeaveLabel) {
  ASSERT_TRUE(begin(F_START));
  ASSERT_TRUE(waitState(uInsightGUI::STATE_ANSWERED));
  decide(11);
  EXPECT_TRUE(waitMarker(kFlowLeave));
  EXPECT_EQ(marker(), kFlowLeave);
}

// Record 3 with the cursor in record 5's rectangle (x 40-90, y 150-200:
// the cursor's x -120 to -70, y 30 to 80) is its second tell.
TEST_F(InsightFlowRoad, RecordThreeInRecordFivesRectangleIsTheSecondTell) {
  ASSERT_TRUE(begin(F_TWO));
  ASSERT_TRUE(waitState(uInsightGUI::STATE_ANSWERED));
  h.holdPad(13, true);
  h.holdPad(12, true);
  h.frames(55);
  h.holdPad(12, false);
  h.frames(40);
  h.holdPad(13, false);
  h.frames(2);
  uInsightGUI* g = gui();
  EXPECT_TRUE(h.onGameValue([&] { return g->getSub()->isInHitArea(true) && !g->getSub()->isInHitArea(false); }));
  ASSERT_TRUE(h.waitUntil([&] { return g->isSecondHit(); }, 120));
  decide(14);
  ASSERT_TRUE(waitState(6));
  decide(13);
  EXPECT_TRUE(waitMarker(kFlowSecond));
}

// In the scripted variant the cursor stays hidden until 189 starts the hit;
// then the player brings it onto the tell and the script goes on.
TEST_F(InsightFlowRoad, TheDemoShowsTheCursorOnlyFromTheScriptedHit) {
  ASSERT_TRUE(begin(F_DEMO));
  bool shownBefore = false, reachedIdle = false;
  ASSERT_TRUE(h.waitUntil(
      [&] {
        const uInsightGUI* g = sAppUnit::findSlot<uInsightGUI>(sAppUnit::SLOT_InsightGUI);
        const cGUIInstance* cursor = g && g->getSub() ? g->getSub()->getCursor() : nullptr;
        if (g && g->getState() == 17) {
          reachedIdle = true;
          shownBefore = shownBefore || (cursor && cursor->isVisible());
        }
        return g && g->getState() == 19;
      },
      400));
  EXPECT_TRUE(reachedIdle);
  EXPECT_FALSE(shownBefore) << "hidden until the scripted hit";
  h.frames(2);
  uInsightGUI* g = gui();
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(h.onGameValue([&] { return g->getSub()->getCursor()->isVisible(); }));
  moveOntoTheTell();
  EXPECT_TRUE(waitMarker(kFlowHit));
}

}  // namespace

namespace {

// Where the player looks: in the bundle's plain room (layout 0) the layout
// camera looks at the point under the cursor, so the close-up of the
// witness moves across the picture against the cursor.
class InsightPictureRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScriptFixture s("sce01");
    s.label("stage").text("S").command(120, {0}).command(140, {kWitness, 0, 3, 0, 0}).command(144, {kWitness});
    s.command(20, {3, kStaged}).text("s");
    s.label("open").text("A").command(177, {0, 0, 0, 0}).command(182, {0}).command(181, {kWitness, 0, kWitness, 1});
    s.command(178, {0}).text("The tell shows now.").page().text("B");
    row = h.addScript(s);
    ASSERT_TRUE(h.addBundleShaders());
    ASSERT_TRUE(h.addBundleFiles({"table/APP_PARAM_INSIGHT.prp", "table/APP_PARAM_ID_CHARACTER.prp",
                                  "table/APP_PARAM_ID_BG.prp", "table/APP_PARAM_CHARACTER_POS.prp",
                                  "archive/bg010_eng.arc", "archive/chr_court_006.arc",
                                  "UI/3_mg/34_insight/insight_main.gui", "UI/3_mg/34_insight/insight_sub.gui"}));
    ASSERT_TRUE(h.start());
  }
  // The mean column of the witness's orange coat in the picture; -1 without it.
  f64 coatColumn() {
    h.frames(3);
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readScreen(&w, &ht);
    f64 sum = 0;
    u32 n = 0;
    for (s32 y = 0; y < ht; ++y)
      for (s32 x = 0; x < w; ++x) {
        const u8* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        if (std::abs(p[0] - 230) <= 16 && std::abs(p[1] - 130) <= 16 && std::abs(p[2] - 20) <= 16) sum += x, ++n;
      }
    return n ? sum / n : -1.0;
  }
  static constexpr s32 kWitness = 6;
  static constexpr u32 kStaged = 40;
  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(InsightPictureRoad, TheCloseUpMovesAgainstTheCursor) {
  ASSERT_TRUE(h.play(row, 0));
  ASSERT_TRUE(h.waitUntil([] { return sScenario::get()->mReg[3] == kStaged; }, 300));
  ASSERT_TRUE(h.play(row, 1));
  ASSERT_TRUE(h.waitUntil(
      [] {
        const uInsightGUI* g = sAppUnit::findSlot<uInsightGUI>(sAppUnit::SLOT_InsightGUI);
        return g && g->getState() == uInsightGUI::STATE_ANSWERED && g->getTarget() && g->getTarget()->getStep() == 0;
      },
      400));
  const f64 middle = coatColumn();
  ASSERT_GE(middle, 0.0) << "the close-up in the picture";
  h.holdPad(13, true);  // left
  h.frames(60);
  h.holdPad(13, false);
  const f64 left = coatColumn();
  h.holdPad(11, true);  // right
  h.frames(120);
  h.holdPad(11, false);
  const f64 right = coatColumn();
  ASSERT_GE(left, 0.0);
  ASSERT_GE(right, 0.0);
  // Looking left brings the close-up to the right of the picture.
  EXPECT_GT(left, middle + 2.0);
  EXPECT_LT(right, middle - 2.0);
}

}  // namespace
