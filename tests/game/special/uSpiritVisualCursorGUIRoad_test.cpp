// Spirit vision's pointing cursor in the real main system, headless, on the
// bundle's layout: its home at the middle of the game viewport, its scale
// with the viewport, the icon frame of each look, the in, out and flash
// sequences (an in that replaces an out), and a layout without its
// instances. The two sense sub panels nothing creates are in the registry
// and go when their layout lacks what they need.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIObject.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/special/uSpiritVisualCursorGUI.h"
#include "game/special/uSubPanelChoiceSenseGUI.h"
#include "game/special/uSubPanelSpiritSenseGUI.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using Cursor = uSpiritVisualCursorGUI;

// Each test gets its own harness, started with the cursor's layout, a second layout and the font.
// The tests reach the units through onGame and onGameValue and step frames themselves, so what a
// check sees depends on how many frames ran before it.
class uSpiritVisualCursorGUIRoad : public ::testing::Test {
 protected:
  // A skip or a failed ASSERT here keeps the test body from running, so the tests may count on a
  // started harness.
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles({"UI/3_mg/37_sp/sp_invest_cursor.gui", "UI/3_mg/37_sp/sp_assertion_change.gui",
                                  "gui/font/kw2font.gfd"}));
    ScenarioHarness::Options o;
    o.scenario = false;
    ASSERT_TRUE(h.start(o));
  }
  // Sets the layout before the unit joins its line, and returns null when addUnit refuses it. Two
  // frames run before the return, so a unit that removes itself may be gone by then: a caller that
  // expects this may compare the pointer but not follow it.
  template <class T>
  T* add(T* unit, const char* layout = nullptr) {
    T* u = h.onGameValue([&] {
      if (layout) unit->setGUIPath(layout);
      return h.getMain()->getUnit()->addUnit(unit, sAppUnit::LINE_GUI_01, 0) ? unit : nullptr;
    });
    h.frames(2);
    return u;
  }
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  s32 sequence(Cursor* c) { return read([&] { return c->getCursor()->getSequenceId(); }); }
  // The sequences the cursor shows, frame by frame, until it rests or n frames.
  std::vector<s32> sequences(Cursor* c, u32 n) {
    // Only changes are kept: samples HIDDEN, HIDDEN, IN, IN, IDLE give {HIDDEN, IN, IDLE}. A
    // cursor that never rests gives what n samples saw, with no failure here.
    std::vector<s32> out;
    for (u32 i = 0; i < n; ++i) {
      const s32 s = sequence(c);
      if (out.empty() || out.back() != s) out.push_back(s);
      // Tested after the sample is stored, so the sequence it rests in is in the list too.
      if (read([&] { return c->isIdle(); })) break;
      h.frames(1);
    }
    return out;
  }

  ScenarioHarness h;
};

TEST_F(uSpiritVisualCursorGUIRoad, ItStartsHiddenAtHomeScaledWithTheViewport) {
  Cursor* c = add(new Cursor);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(read([&] { return c->getCursor(); }), nullptr);
  const f32 vw = read([&] { return h.getMain()->getViewportWidth(); });
  const f32 vh = read([&] { return h.getMain()->getViewportHeight(); });
  EXPECT_EQ(read([&] { return c->getHome().x; }), vw * 0.5f);
  EXPECT_EQ(read([&] { return c->getHome().y; }), vh * 0.5f);
  EXPECT_EQ(sequence(c), Cursor::SEQ_HIDDEN);
  EXPECT_TRUE(read([&] { return c->isIdle(); }));
  EXPECT_EQ(read([&] { return c->getPriority(); }), Cursor::PRIORITY);
  // Width and height scale apart: a 2132 by 640 viewport gives 2 and 1. The floats are compared
  // exactly, so another way of computing the quotient could fail in the last bit.
  EXPECT_EQ(read([&] { return c->getCursor()->getScaleX(); }), vw / 1066.0f);
  EXPECT_EQ(read([&] { return c->getCursor()->getScaleY(); }), vh / 640.0f);
  h.onGame([&] {
    c->setPosition(KxVector4(40.0f, 70.0f, 0.0f, 0.0f));
  });
  // x is read from the cursor and y from its position node, so setPosition must reach both.
  EXPECT_EQ(read([&] { return c->getPosition().x; }), 40.0f);
  EXPECT_EQ(read([&] { return c->getPositionNode()->getPositionY(); }), 70.0f);
  h.onGame([&] { c->goHome(); });
  EXPECT_EQ(read([&] { return c->getPosition().x; }), vw * 0.5f);
  EXPECT_EQ(read([&] { return c->getPosition().y; }), vh * 0.5f);
}

TEST_F(uSpiritVisualCursorGUIRoad, EachLookShowsItsIconFrame) {
  Cursor* c = add(new Cursor);
  ASSERT_NE(c, nullptr);
  const struct {
    s32 look, frame;
  } cases[] = {{-1, 0}, {0, 1}, {1, 2}, {2, 4}, {3, 3}, {4, 0}, {100, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.look);
    EXPECT_EQ(Cursor::getLookFrame(k.look), k.frame);
    h.onGame([&] { c->mLook = k.look; });
    h.frames(1);
    for (const s32 id : {Cursor::OBJ_ICON_A, Cursor::OBJ_ICON_B})
      EXPECT_EQ(read([&] { return s32(uAppGUI::getObject<cGUIObject>(c->getCursor(), id)->getFrame()); }), k.frame);
  }
}

TEST_F(uSpiritVisualCursorGUIRoad, InOutAndFlashPlayTheirSequences) {
  Cursor* c = add(new Cursor);
  ASSERT_NE(c, nullptr);
  h.onGame([&] { c->startIn(); });
  // The list starts with SEQ_HIDDEN, so isIdle must already be false right after startIn;
  // otherwise sampling would stop at the first entry.
  EXPECT_EQ(sequences(c, 30), (std::vector<s32>{Cursor::SEQ_HIDDEN, Cursor::SEQ_IN, Cursor::SEQ_IDLE}));
  h.onGame([&] { c->flash(); });
  EXPECT_EQ(sequence(c), Cursor::SEQ_FLASH);
  // runUntil gives the limit back when the condition never came, so a result under 30 means it was
  // met.
  EXPECT_TRUE(h.runUntil([&] { return c->getCursor()->getSequenceId() == Cursor::SEQ_IDLE; }, 30) < 30)
      << "back at rest once the flash has played";
  h.onGame([&] { c->startOut(); });
  h.frames(1);
  // SEQ_HIDDEN shows while the out still runs, so this id does not tell that the out has ended;
  // the wait for isRoutine does.
  EXPECT_EQ(sequence(c), Cursor::SEQ_HIDDEN);
  EXPECT_TRUE(h.runUntil([&] { return !c->isRoutine(); }, 30) < 30) << "no routine once out";
  // An in before the out has ended replaces it.
  h.onGame([&] { c->startOut(); });
  h.frames(2);
  EXPECT_TRUE(read([&] { return !c->getCursor()->isAnimationEnd(); })) << "still going out";
  h.onGame([&] { c->startIn(); });
  EXPECT_EQ(sequences(c, 30), (std::vector<s32>{Cursor::SEQ_HIDDEN, Cursor::SEQ_IN, Cursor::SEQ_IDLE}));
}

TEST_F(uSpiritVisualCursorGUIRoad, ALayoutWithoutItsInstancesLeavesNoCursor) {
  // This layout is among the files SetUp adds, so the cursor goes because of its content, not
  // because a file is absent.
  Cursor* c = add(new Cursor, "UI\\3_mg\\37_sp\\sp_assertion_change");
  ASSERT_NE(c, nullptr);
  // Counts units by class instead of asking c, which may no longer exist.
  EXPECT_TRUE(h.runUntil([&] { return h.getMain()->getUnit()->countUnit(sAppUnit::LINE_GUI_01, &Cursor::DTI) == 0; },
                         10) < 10);
}

TEST_F(uSpiritVisualCursorGUIRoad, TheSensePanelsAreRegisteredAndGoWithoutTheirInstances) {
  for (const char* name : {"uSubPanelChoiceSenseGUI", "uSubPanelSpiritSenseGUI", "cRoutineCtrl< uSubPanelChoiceSenseGUI >",
                           "cRoutineCtrl< uSubPanelSpiritSenseGUI >", "cSenseTag", "cAssertionTag",
                           "cSpiritAssertionMgr", "cSpiritChapterMgr", "rSpiritSenseTiming", "uMovieSpiritualism"})
    EXPECT_NE(KxDTI::findByName(name), nullptr) << name;
  // The cursor's own layout serves as the wrong one for both panels. The first may already be gone
  // when the second is added.
  auto* spirit = add(new uSubPanelSpiritSenseGUI, "UI\\3_mg\\37_sp\\sp_invest_cursor");
  auto* choice = add(new uSubPanelChoiceSenseGUI, "UI\\3_mg\\37_sp\\sp_invest_cursor");
  ASSERT_NE(spirit, nullptr);
  ASSERT_NE(choice, nullptr);
  EXPECT_TRUE(h.runUntil(
                  [&] {
                    sAppUnit* u = h.getMain()->getUnit();
                    return u->countUnit(sAppUnit::LINE_GUI_01, &uSubPanelSpiritSenseGUI::DTI) == 0 &&
                           u->countUnit(sAppUnit::LINE_GUI_01, &uSubPanelChoiceSenseGUI::DTI) == 0;
                  },
                  10) < 10);
}

}  // namespace
