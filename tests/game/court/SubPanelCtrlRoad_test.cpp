// The sub-panel controller in the real main system, headless, under a story
// waiting at a page end: states asked for by number through the unit hub run
// OUT, IN and WAIT frame by frame, each generic phase held while a panel is
// busy; the controller freezes while the scenario does not run; its panels
// stand on their lines; a save taken inside an IN phase continues there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIObj2D.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "game/court/cSubPanelButtonAnime.h"
#include "game/court/cSubPanelChoiceButton.h"
#include "game/court/uCourtFileGUI.h"
#include "game/court/uCourtFileGUIObject.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "game/script/sScenarioRecord.h"
#include "game/special/uPointOutMovie.h"
#include "game/special/uSpiritVision.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/KxGuiBuilder.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;

// A button bar layout with the two instances that move down once: 21 and 42.
constexpr const char* kBarLayout = "UI\\test\\subpanel_bar";
constexpr f32 kY21 = -648.0f, kY42 = 630.0f;
std::string barLayout() {
  using V = KxGuiBuilder::Value;
  KxGuiBuilder b;
  // Slot 3's look: its texture object 23 and object 25 inside the child
  // animation object 21, which the enable colours paint.
  auto& a = b.animation(1, "slot");
  a.sequence(1, "normal", 1);
  a.object(1, "root", "cGUIObjRoot");
  a.object(23, "texture", "cGUIObjPolygon", 0).init("Size", V::v4(40.0f, 20.0f, 0.0f, 0.0f));
  std::vector<u8> child(8);
  const s32 own = -1, animation = 2;
  std::memcpy(child.data(), &own, 4);
  std::memcpy(child.data() + 4, &animation, 4);
  a.object(21, "child", "cGUIObjChildAnimationRoot", 0).init("ChildSequenceId", V::i(1)).extraData(child);
  auto& inner = b.animation(2, "inner");
  inner.sequence(1, "still", 1);
  inner.object(1, "root", "cGUIObjRoot");
  inner.object(25, "face", "cGUIObjPolygon", 0).init("Size", V::v4(4.0f, 4.0f, 0.0f, 0.0f));
  b.instance(1, "top", "cGUIInstNull");
  b.instance(21, "slot3", "cGUIInstAnimation", 0)
      .init("AnimationId", V::i(1))
      .init("SequenceId", V::i(1))
      .init("PosY", V::f(kY21));
  b.instance(42, "back", "cGUIInstNull", 0).init("PosY", V::f(kY42));
  return b.build();
}

struct Phase {
  s32 state, proc;
  u32 rno;
  bool operator==(const Phase&) const = default;
};
void PrintTo(const Phase& p, std::ostream* os) { *os << "{" << p.state << "," << p.proc << "," << p.rno << "}"; }

class SubPanelCtrlRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_EQ(h.addScript(kxtest::courtTwoPageScript()), 0u);
    const std::filesystem::path file = h.nativeFolder() + "/UI/test/subpanel_bar.gui";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << barLayout();
    ASSERT_TRUE(kxtest::startCourtStory(h, {}, 30));
  }
  sAppUnit* units() const { return h.getMain()->getUnit(); }
  uSubPanelCtrlGUI* ctrl() const { return kxtest::courtCtrl(); }
  Phase phase() {
    return h.onGameValue([&] { return Phase{ctrl()->mState, ctrl()->mStateProc, ctrl()->mLocalRno}; });
  }
  void ask(s32 state) {
    h.onGame([&] { units()->setStateSubPanelCtrlGUI(state); });
  }
  // The phase tests count frames: the bar's buttons, which animate in and
  // out with the states' items, are taken away from the controller.
  void detachBar() {
    h.onGame([&] { ctrl()->mpButtonGUI.setUnit(nullptr); });
  }
  // State 9 opens the detective-part panel, whose buttons take frames to
  // appear: out of the controller's reach only the held panel holds a phase.
  void detachDetec() {
    h.onGame([&] { ctrl()->mpDetecGUI.setUnit(nullptr); });
  }
  void holdChoice(bool busy) {
    h.onGame([&] { ctrl()->getChoiceGUI()->mRoutineNo = busy ? 2 : 0; });
  }
  // The controller's block of a save taken now; game thread.
  static std::vector<u8> block() {
    std::vector<u8> record(sScenario::RECORD_SIZE);
    sScenario::get()->save(record.data());
    const u8* b = record.data() + ScenarioRecord::SUB_PANEL.offset;
    return std::vector<u8>(b, b + uSubPanelCtrlGUI::SAVE_SIZE);
  }

  ScenarioHarness h;
};

TEST_F(SubPanelCtrlRoad, TheTenPanelsStandOnTheirLinesWithTheControllerAsOwner) {
  h.onGame([&] {
    uSubPanelCtrlGUI* c = ctrl();
    struct Case {
      const char* name;
      const cUnit* unit;
      u32 line;
      const uSubPanelBaseGUI* base;
    };
    const Case cases[] = {
        {"page clear", c->getPageClearGUI(), sAppUnit::LINE_ETC, nullptr},
        {"button bar", c->getButtonGUI(), sAppUnit::LINE_GUI_00, nullptr},
        {"choice", c->getChoiceGUI(), sAppUnit::LINE_GUI_00, c->getChoiceGUI()},
        {"topic", c->getTopicGUI(), sAppUnit::LINE_GUI_00, c->getTopicGUI()},
        {"kokoro button", c->getKokoroButtonGUI(), sAppUnit::LINE_GUI_00, c->getKokoroButtonGUI()},
        {"kokoro touch", c->getKokoroTouchGUI(), sAppUnit::LINE_GUI_00, c->getKokoroTouchGUI()},
        {"investigation", c->getInvestigationGUI(), sAppUnit::LINE_GUI_00, nullptr},
        {"detective part", c->getDetecGUI(), sAppUnit::LINE_GUI_00, c->getDetecGUI()},
        {"detective move", c->getDetecMoveGUI(), sAppUnit::LINE_GUI_00, c->getDetecMoveGUI()},
        {"page number", c->getPageNoGUI(), sAppUnit::LINE_GUI_01, nullptr},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(k.name);
      ASSERT_NE(k.unit, nullptr);
      EXPECT_EQ(k.unit->getMoveLine(), k.line);
      if (k.base) {
        EXPECT_EQ(k.base->mpOwner, c);
      }
    }
    EXPECT_EQ(c->mSavedChr[0], -1);
    EXPECT_EQ(c->mSavedChr[1], -1);
  });
}

// OUT hides, waits for the panels, enters the new state; IN shows, waits,
// settles in WAIT. Each step is one frame; a busy panel holds a phase.
TEST_F(SubPanelCtrlRoad, AStateAskedForByNumberRunsOutInAndWaitFrameByFrame) {
  detachBar();
  detachDetec();
  holdChoice(true);
  ask(9);
  EXPECT_EQ(phase(), (Phase{1, 2, 0}));
  const struct {
    bool busy;
    Phase after;
  } steps[] = {
      {true, {1, 2, 1}},   // hide pass
      {true, {1, 2, 1}},   // held by the busy panel
      {false, {9, 1, 0}},  // applied: the new state enters
      {true, {9, 1, 1}},   // show pass
      {true, {9, 1, 1}},   // held
      {false, {9, 0, 0}},  // applied: WAIT
      {false, {9, 0, 0}},
  };
  for (const auto& s : steps) {
    holdChoice(s.busy);
    h.frame();
    EXPECT_EQ(phase(), s.after);
  }
  EXPECT_EQ(h.onGameValue([&] { return ctrl()->mStatePrev; }), 1);
  EXPECT_FALSE(h.onGameValue([&] { return units()->isBusySubPanelCtrlGUI(); }));
}

// States 0 and 4 pass each phase in one frame, with no passes.
TEST_F(SubPanelCtrlRoad, StatesZeroAndFourPassInAndOutInOneFrame) {
  detachBar();
  ask(4);
  // OUT of state 1: hide pass, the page sign's leaving step, then applied.
  h.frames(3);
  EXPECT_EQ(phase(), (Phase{4, 1, 0}));
  h.frame();
  EXPECT_EQ(phase(), (Phase{4, 0, 0}));
  ask(0);
  h.frame();
  EXPECT_EQ(phase(), (Phase{0, 1, 0}));
  h.frame();
  EXPECT_EQ(phase(), (Phase{0, 0, 0}));
  ask(1);
  h.frame();
  EXPECT_EQ(phase(), (Phase{1, 1, 0}));
}

TEST_F(SubPanelCtrlRoad, RequestsFollowTheCurrentStateRules) {
  h.onGame([&] {
    uSubPanelCtrlGUI* c = ctrl();
    c->setState(1);  // the current state: nothing
    EXPECT_EQ(c->mStateProc, 0);
    c->setState(68);  // outside the table: refused
    c->setState(-1);
    EXPECT_EQ(c->mStateProc, 0);
    EXPECT_EQ(c->mStateNext, 1);
    c->mIsDecided = true;
    c->mButtonDecType = 3;
    c->setState(5);
    EXPECT_EQ(c->mStateCFilePrev, 1);
    EXPECT_FALSE(c->mIsDecided);
    EXPECT_EQ(c->mButtonDecType, uSubPanelCtrlGUI::DEC_NONE);
    // A second request restarts the OUT phase of the same state.
    c->mLocalRno = 1;
    c->setState(7);
    EXPECT_EQ(c->mStateNext, 7);
    EXPECT_EQ(c->mLocalRno, 0u);
    EXPECT_EQ(c->mStateCFilePrev, 1);
    c->mState = 6;
    c->mStateCFilePrev = 2;
    c->setState(5);  // back from the court record's own state: kept
    EXPECT_EQ(c->mStateCFilePrev, 2);
    c->mState = 0;
    c->setState(0);  // state 0 asks again
    EXPECT_EQ(c->mStateNext, 0);
  });
}

// The event words live until the controller's next update; nothing of it
// moves while the scenario is not running.
TEST_F(SubPanelCtrlRoad, EventsClearEachFrameAndEverythingFreezesWhileTheScenarioStops) {
  h.onGame([&] {
    ctrl()->mEventFlag[0] = uSubPanelCtrlGUI::EVENT_PRESENT;
    ctrl()->mEventFlag[1] = uSubPanelCtrlGUI::EVENT1_BACK;
  });
  h.frame();
  EXPECT_EQ(h.onGameValue([&] { return ctrl()->mEventFlag[0] | ctrl()->mEventFlag[1]; }), 0u);

  s32 running = 0;
  f32 blink = 0.0f;
  h.onGame([&] {
    running = sScenario::get()->mState;
    sScenario::get()->mState = 2;
    ctrl()->mEventFlag[0] = uSubPanelCtrlGUI::EVENT_ANSWER;
    units()->setStateSubPanelCtrlGUI(9);
    blink = ctrl()->mBlinkTimer;
  });
  h.frames(3);
  h.onGame([&] {
    EXPECT_EQ(ctrl()->mEventFlag[0], uSubPanelCtrlGUI::EVENT_ANSWER);
    EXPECT_EQ(ctrl()->mBlinkTimer, blink);
    EXPECT_EQ(ctrl()->mStateProc, 2);
    EXPECT_EQ(ctrl()->mLocalRno, 0u);
    sScenario::get()->mState = running;
  });
  h.frame();
  EXPECT_EQ(phase(), (Phase{1, 2, 1}));
  EXPECT_EQ(h.onGameValue([&] { return ctrl()->mEventFlag[0]; }), 0u);
}

// A continue from a record saved inside the IN phase of the plain state
// takes that phase and step back; the held panel's routine comes with it.
TEST_F(SubPanelCtrlRoad, ASaveInsideAnInPhaseContinuesThereInAFreshGame) {
  detachBar();
  ask(0);
  h.frames(4);
  ASSERT_EQ(phase(), (Phase{0, 0, 0}));
  holdChoice(true);
  ask(1);
  h.frames(3);
  ASSERT_EQ(phase(), (Phase{1, 1, 1}));
  const std::vector<u8> saved = h.onGameValue([] { return block(); });
  h.onGame([&] {
    u8* record = sAppSaveData::get()->getGameBlock() + sAppSaveData::GAME_HEAD_SIZE;
    sScenario::get()->save(record);
  });

  ASSERT_TRUE(h.startStory(sAppSaveData::START_CONTINUE));
  ASSERT_TRUE(h.waitAtPageEnd(0));
  EXPECT_EQ(phase(), (Phase{1, 1, 1}));
  std::vector<u8> again = h.onGameValue([] { return block(); });
  // Only the phase's frame count has moved on.
  ASSERT_EQ(again.size(), saved.size());
  std::memcpy(again.data() + 0x20, saved.data() + 0x20, 4);
  EXPECT_EQ(again, saved);

  holdChoice(false);
  h.frame();
  EXPECT_EQ(phase(), (Phase{1, 0, 0}));
}

// The blink runs from colour A up to B at 15 frames and back to A at 30.
TEST_F(SubPanelCtrlRoad, TheBlinkColourRisesToBAtFifteenFramesAndFallsBackToA) {
  const struct {
    f32 time;
    u8 grey;
  } cases[] = {{7.5f, 29}, {15.0f, 59}, {22.5f, 29}, {30.0f, 0}, {31.0f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    // The frame adds its delta: start that much before the time wanted.
    h.onGame([&] { ctrl()->mBlinkTimer = c.time - ctrl()->getDeltaTime(); });
    h.frame();
    h.onGame([&] {
      const KxColor k = ctrl()->mBlinkColor;
      EXPECT_EQ(k.r, c.grey);
      EXPECT_EQ(k.g, c.grey);
      EXPECT_EQ(k.b, c.grey);
      EXPECT_EQ(k.a, 0);
      if (c.time > 30.0f) {
        EXPECT_EQ(ctrl()->mBlinkTimer, 0.0f);
      }
    });
  }
}

// The puzzle box's two states are picked again on a restore by the hint
// rule: the consult flag and a second miss.
TEST_F(SubPanelCtrlRoad, ARestoreIntoThePuzzleBoxStatesPicksAgainByTheHint) {
  const struct {
    s32 saved;
    bool consult;
    u32 misses;
    s32 restored;
  } cases[] = {{53, true, 2, 54}, {54, true, 1, 53}, {54, false, 5, 53}, {53, false, 0, 53}, {52, true, 2, 52}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved * 100 + s32(c.misses));
    h.onGame([&] {
      std::vector<u8> b = block();
      cSaveBlock(b.data(), u32(b.size())).putS32(0x08, c.saved);
      sScenario* s = sScenario::get();
      s->mIsConsult = c.consult;
      s->mMissCount = s32(c.misses);
      ASSERT_TRUE(ctrl()->loadState(cSaveBlockView(b.data(), u32(b.size()))));
      EXPECT_EQ(ctrl()->mState, c.restored);
    });
  }
}

// With the scenario's no-sound save bit the kept characters are written as
// none and dropped from the controller too.
TEST_F(SubPanelCtrlRoad, TheNoSoundSaveDropsTheKeptCharacters) {
  for (bool drop : {false, true}) {
    SCOPED_TRACE(drop);
    h.onGame([&] {
      ctrl()->mSavedChr[0] = 3;
      ctrl()->mSavedChr[1] = 4;
      sScenario* s = sScenario::get();
      if (drop)
        s->mSceFlag |= sScenario::SCE_FLAG_SAVE_WITHOUT_SOUND;
      else
        s->mSceFlag &= ~u32(sScenario::SCE_FLAG_SAVE_WITHOUT_SOUND);
      const std::vector<u8> b = block();
      const cSaveBlockView v(b.data(), u32(b.size()));
      EXPECT_EQ(v.getS32(uSubPanelCtrlGUI::OFS_SAVED_CHR), drop ? -1 : 3);
      EXPECT_EQ(v.getS32(uSubPanelCtrlGUI::OFS_SAVED_CHR + 4), drop ? -1 : 4);
      EXPECT_EQ(ctrl()->mSavedChr[0], drop ? -1 : 3);
    });
  }
}

// Every part of the layer that animates holds a generic phase, the hub's
// units only while their slot holds one; once it rests the phase goes on.
TEST_F(SubPanelCtrlRoad, EachBusyPartHoldsThePhaseUntilItRests) {
  detachBar();
  detachDetec();
  auto courtFile = [&](bool busy) {
    if (!units()->isExistCourtFileGUI()) units()->createCourtFileGUI();
    // The memo object waits for its layout, which this test has not.
    uCourtFileGUI::uObject* object = kxtest::courtFile()->getObject();
    ASSERT_NE(object, nullptr);
    if (busy)
      object->request(0);
    else
      object->mRno = uCourtFileGUI::uObject::STATE_IDLE;
  };
  auto spirit = [&](bool busy) {
    if (!units()->isExistSpiritVision()) units()->createSpiritVision();
    sAppUnit::findSlot<uSpiritVision>(sAppUnit::SLOT_SpiritVision)->mBusy = busy;
  };

  const struct {
    const char* name;
    std::function<void(bool)> hold;
  } cases[] = {
      {"court record", courtFile},
      {"investigation", [&](bool busy) { ctrl()->getInvestigationGUI()->mpEvidenceGUI->mBusy = busy; }},
      {"spirit vision", spirit},
      {"kokoro touch", [&](bool busy) { ctrl()->getKokoroTouchGUI()->mRoutineNo = busy ? 2 : 0; }},
  };
  s32 next = 9;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.onGame([&] { c.hold(true); });
    ask(next);
    h.frames(3);
    EXPECT_EQ(phase(), (Phase{next == 9 ? 1 : 9, 2, 1}));
    h.onGame([&] { c.hold(false); });
    h.frame();
    EXPECT_EQ(phase(), (Phase{next, 1, 0}));
    h.frames(3);
    ASSERT_EQ(phase(), (Phase{next, 0, 0}));
    next = next == 9 ? 1 : 9;
  }
  // Slots emptied again: nothing is asked of them.
  h.onGame([&] {
    units()->deleteSpiritVision();
    units()->deletePointOutMovie();
  });
  h.frame();
  EXPECT_FALSE(h.onGameValue([&] { return ctrl()->isBusy(); }));
}

// The colours go to the buttons the modes pick; the modes that take the
// present button away make it appear and disappear with them.
// The modes pick the kinds that take the colours: slot 3 (kind 4) is bound
// to the test layout's instance 21, whose objects show them; the present
// button comes and goes with the modes that take it away.
TEST_F(SubPanelCtrlRoad, TheEnableColoursGoToTheButtonsTheModesPick) {
  const u32 pointOut = sScenario::SCE_FLAG_POINT_OUT, psycho = sScenario::SCE_FLAG_PSYCHO;
  const struct {
    const char* name;
    u32 modes;
    bool early;  // scenario 6 before chapter 200
    s32 state;
    bool backColoured;
    s32 presentProc;  // after a disable, and after an enable
    s32 presentProcAfter;
  } cases[] = {
      {"plain", 0, false, 1, true, 0, 0},
      {"state 13", 0, false, 13, false, 0, 0},
      {"early", 0, true, 13, false, 0, 0},
      {"point-out", pointOut, false, 1, false, 10, 1},
      {"point-out psycho", pointOut | psycho, false, 1, true, 10, 1},
      {"point-out early", pointOut | psycho, true, 1, true, 10, 1},
      {"spirit", sScenario::SCE_FLAG_SPIRIT, false, 1, true, 10, 1},
      {"movie", sScenario::SCE_FLAG_POINT_OUT_MOVIE, false, 1, true, 10, 1},
  };
  h.onGame([&] { ctrl()->getButtonGUI()->loadGUI(kBarLayout, true); });
  h.frames(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.onGame([&] {
      sScenario* s = sScenario::get();
      const u32 flag = s->mSceFlag;
      const u32 scenario = s->mScenarioNo, chapter = s->mChapterNo;
      const s32 state = ctrl()->mState;
      uSubPanelButtonGUI* bar = ctrl()->getButtonGUI();
      auto* instance = kxCast<cGUIInstAnimation>(bar->getInstance(21));
      ASSERT_NE(instance, nullptr);
      bar->getButton(4)->setupNoLabel(bar, instance);
      auto* texture = kxCast<cGUIObjPolygon>(instance->getAnimationRoot()->getObject(23));
      ASSERT_NE(texture, nullptr);
      for (s32 k : {1, 4}) {
        bar->setButtonKind(k);
        bar->getButton(k)->setEnableColor(false);
        bar->getButton(k)->mProc = 0;
      }
      s->mSceFlag = (flag & ~(pointOut | psycho | sScenario::SCE_FLAG_SPIRIT | sScenario::SCE_FLAG_POINT_OUT_MOVIE)) |
                    c.modes;
      s->mScenarioNo = c.early ? 6 : 1;
      s->mChapterNo = c.early ? 100 : 300;
      ctrl()->mState = c.state;
      ctrl()->setButtonEnableColor(false);
      EXPECT_EQ(texture->getVertexColor().a == 64, c.backColoured);
      EXPECT_EQ(bar->getButton(1)->mProc, c.presentProc);
      ctrl()->setButtonEnableColor(true);
      EXPECT_EQ(texture->getVertexColor().a, 255);
      EXPECT_EQ(bar->getButton(1)->mProc, c.presentProcAfter);
      bar->getButton(1)->mProc = 0;
      s->mSceFlag = flag;
      s->mScenarioNo = scenario;
      s->mChapterNo = chapter;
      ctrl()->mState = state;
    });
  }
}

// A restore moves the bar's instances 21 and 42 down by the camera's layout
// offset, taken once; a restore before the bar has its layout waits for it,
// and a second restore moves nothing again.
TEST_F(SubPanelCtrlRoad, ARestoreShiftsInstances21And42OnceByTheLayoutOffset) {
  auto y = [&](u32 id) {
    return h.onGameValue([&] {
      const auto* i = kxCast<cGUIInstNull>(ctrl()->getButtonGUI()->getInstance(id));
      return i ? i->getPositionY() : 0.0f;
    });
  };
  h.onGame([&] {
    sAppCamera::get()->mSafeAreaInset = -34;
    std::vector<u8> b = block();
    ASSERT_TRUE(ctrl()->loadState(cSaveBlockView(b.data(), u32(b.size()))));
    // No layout yet: nothing to move.
    EXPECT_FALSE(ctrl()->mIsShiftDone21);
    ctrl()->getButtonGUI()->loadGUI(kBarLayout, true);
  });
  h.frame();
  EXPECT_EQ(y(21), kY21 - 34.0f);
  EXPECT_EQ(y(42), kY42 - 34.0f);
  h.onGame([&] {
    EXPECT_EQ(ctrl()->mLayoutOffsetY, -34.0f);
    sAppCamera::get()->mSafeAreaInset = -80;
    std::vector<u8> b = block();
    ASSERT_TRUE(ctrl()->loadState(cSaveBlockView(b.data(), u32(b.size()))));
  });
  h.frame();
  EXPECT_EQ(y(21), kY21 - 34.0f);
  EXPECT_EQ(y(42), kY42 - 34.0f);
}

// A button of a bar slot takes the disabled and enabled colours on its
// slot's texture object and on object 25 of its child animation; a button
// on an instance of no slot is left alone.
TEST_F(SubPanelCtrlRoad, TheEnableColoursPaintTheSlotsObjects) {
  h.onGame([&] { ctrl()->getButtonGUI()->loadGUI(kBarLayout, true); });
  h.frames(2);
  h.onGame([&] {
    uSubPanelButtonGUI* bar = ctrl()->getButtonGUI();
    auto* instance = kxCast<cGUIInstAnimation>(bar->getInstance(21));
    ASSERT_NE(instance, nullptr);
    cSubPanelChoiceButton button;
    button.setupNoLabel(bar, instance);
    auto* texture = kxCast<cGUIObjPolygon>(instance->getAnimationRoot()->getObject(23));
    auto* child = kxCast<cGUIObjChildAnimationRoot>(instance->getAnimationRoot()->getObject(21));
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->getChildRoot(), nullptr);
    auto* face = kxCast<cGUIObjPolygon>(child->getChildRoot()->getObject(25));
    ASSERT_NE(face, nullptr);
    const struct {
      bool disabled;
      KxColor texture, face;
    } cases[] = {{true, {255, 255, 255, 64}, {130, 100, 50, 60}}, {false, {255, 255, 255, 255}, {130, 100, 50, 255}}};
    for (const auto& c : cases) {
      button.setEnableColor(c.disabled);
      EXPECT_EQ(texture->getVertexColor(), c.texture) << c.disabled;
      EXPECT_EQ(face->getVertexColor(), c.face) << c.disabled;
    }
    // The top instance is no slot.
    texture->setVertexColor(KxColor(1, 2, 3, 4));
    cSubPanelChoiceButton other;
    other.setupNoLabel(bar, kxCast<cGUIInstAnimation>(bar->getInstance(1)));
    other.setEnableColor(true);
    EXPECT_EQ(texture->getVertexColor(), KxColor(1, 2, 3, 4));
  });
}

}  // namespace
