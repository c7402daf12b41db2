// The emotion scope's two panels in the real main system, headless, on the
// bundle's panel layout, driven by touches through the headless view: the
// emotion buttons (a release off the icon takes the press back, a release on
// icon 2 chooses emotion 2, a choice while the scope's screen is busy is
// dropped, outside the ordinary mode only the answer's icon reacts, the
// block) and the touch pad's drag (Y upwards, moved only past 2 pixels in a
// frame, the block).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/special/cKokoroScopeEmotion.h"
#include "game/special/nKokoroScopeTable.h"
#include "game/special/uKokoroScope.h"
#include "game/special/uKokoroScopeMainGUI.h"
#include "game/special/uSubPanelKokoroButtonGUI.h"
#include "game/special/uSubPanelKokoroTouchGUI.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using B = uSubPanelKokoroButtonGUI;
using Icon = uSubPanelKokoroButtonGUI::cIcon;
using P = uSubPanelKokoroTouchGUI;

// Drives the emotion buttons and the touch pad by touches sent through the headless view, then
// reads back the icons' states, the scenario's choice and the gauges on the scope's own screen.
// SetUp builds the control panel and the scope, fills the scope with statements and puts a fresh
// screen in place. The static accessors look each object up again at every call, so no test holds
// a pointer to the screen that SetUp replaced. A press travels from the view to the icon and from
// there to the gauge, and a decision ends in mKokoroSel.
class uSubPanelKokoroRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScenarioHarness::Options o;
    o.scenario = false;
    o.resourceRoot = KX_BUNDLE_FOLDER;
    ASSERT_TRUE(h.start(o));
    h.onGame([&] {
      nScriptScenario::setState(1);
      sAppUnit* units = h.getMain()->getUnit();
      units->createSubPanelCtrlGUI();
      units->createKokoroScope();
    });
    h.frames(3);
    // Yields false as soon as one of the units or panels is absent, so the assertion below ends
    // the set-up before a test could dereference a null pointer.
    const bool ready = h.onGameValue([&] {
      uKokoroScope* s = scope();
      if (!s || !ctrl() || !button() || !pad()) return false;
      s->mScope = 1;
      const nKokoroScopeTable::KOKORO_TESTIMONY* t = nKokoroScopeTable::getTestimony(1, 0);
      // Each statement is inserted under its own index, which lets a later test pick statement 5
      // with setCurrent(5).
      for (u32 i = 0; i < t->statementCount; ++i) s->mPageMgr.insertPage(i, i, &t->statements[i]);
      s->setRoutine(uKokoroScope::SLOT_INPUT_WAIT);
      // The scope's own screen gives way to one made for scope 1.
      if (uKokoroScopeMainGUI* own = s->mpMainGUI.get()) own->kill();
      // The owner is set and the scope pointed at the new screen before the unit is added, so from
      // here on main() finds this screen and not the killed one.
      auto* g = new uKokoroScopeMainGUI;
      g->setOwner(s);
      s->mpMainGUI = g;
      // -1 stands for no choice; the tests compare against it to prove that a touch chose nothing.
      if (sScenario* sce = sScenario::get()) sce->mKokoroSel = -1;
      return h.getMain()->getUnit()->addUnit(sAppUnit::LINE_GUI_01, g, sAppUnit::MASK_PAUSE_GUI);
    });
    ASSERT_TRUE(ready);
    h.frames(2);
    h.onGame([&] { main()->updateLevels(true); });
  }
  static uSubPanelCtrlGUI* ctrl() { return sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI); }
  static uKokoroScope* scope() { return sAppUnit::findSlot<uKokoroScope>(sAppUnit::SLOT_KokoroScope); }
  static B* button() { return ctrl() ? ctrl()->getKokoroButtonGUI() : nullptr; }
  static P* pad() { return ctrl() ? ctrl()->getKokoroTouchGUI() : nullptr; }
  static uKokoroScopeMainGUI* main() { return scope() ? scope()->mpMainGUI.get() : nullptr; }
  // -99 is neither the -1 of no choice nor an icon's index, so a missing scenario fails either
  // kind of expectation and cannot pass for an untouched choice.
  static s32 selected() { return sScenario::get() ? sScenario::get()->mKokoroSel : -99; }

  // Shows the buttons and waits until they are up.
  void showButtons() {
    h.onGame([&] { button()->setMode(B::MODE_APPEAR); });
    // A fatal assertion in a helper only leaves the helper; the calling test goes on with its next
    // line.
    ASSERT_LT(h.runUntil([&] { return button()->getMode() == B::MODE_SHOWN; }, 40), 40u);
  }
  // Asks the harness for a view point at which a touch lands on this icon's instance. A negative x
  // means that there is none, which is why callers check at[0] first.
  std::array<f32, 2> iconAt(u32 i) {
    return h.pointOn([&] { return ScenarioHarness::HitTarget{button(), button()->getIcon(i)->getInstance()}; });
  }
  // The gauge belongs to the scope's screen and not to the button panel, so its sequence shows
  // that a press or a decision has reached the other unit.
  s32 gaugeSequence(u32 i) {
    return h.onGameValue([&] { return main()->getEmotion(i).mpGauge->getSequenceId(); });
  }
  u32 flags(u32 i) { return h.onGameValue([&] { return button()->getIcon(i)->mFlags; }); }
  u32 state(u32 i) { return h.onGameValue([&] { return button()->getIcon(i)->mState; }); }
  // Past the touch's hold and tap windows (500 ms at 30 frames a second).
  void longPress(const std::array<f32, 2>& at) {
    h.touchBegan(at);
    // 20 frames at 30 a second are about 667 ms, clear of the 500 ms window, which would end at
    // frame 15.
    h.frames(20);
    h.touchEnded(at);
    h.frames(2);
  }

  ScenarioHarness h;
};

TEST_F(uSubPanelKokoroRoad, TheButtonsAppearWithTheirIconsAndTheFrame) {
  h.onGame([&] {
    EXPECT_EQ(button()->getMode(), B::MODE_HIDDEN);
    for (u32 i = 0; i < B::ICON_NUM; ++i) {
      ASSERT_NE(button()->getIcon(i)->getInstance(), nullptr);
      EXPECT_EQ(button()->getIcon(i)->getInstance()->getId(), B::ICON_INSTANCE[i]);
      EXPECT_EQ(button()->getIcon(i)->mState, Icon::STATE_HIDDEN);
    }
    button()->setMode(B::MODE_APPEAR);
    // The busy routine is set by setMode itself, before any frame has run; it falls back to 1 once
    // the panel is shown.
    EXPECT_EQ(button()->mRoutineNo, 2) << "appearing: the panel is busy";
  });
  // The icons follow the panel's mode only when the panel is updated, so one frame has to pass
  // before icon 0 can be seen appearing.
  h.frame();
  EXPECT_EQ(state(0), Icon::STATE_APPEAR);
  EXPECT_TRUE(h.onGameValue([&] { return ctrl()->isBusy(); }));
  ASSERT_LT(h.runUntil([&] { return button()->getMode() == B::MODE_SHOWN; }, 40), 40u);
  for (u32 i = 0; i < B::ICON_NUM; ++i) EXPECT_EQ(state(i), Icon::STATE_IDLE) << i;
  EXPECT_EQ(h.onGameValue([&] { return button()->mRoutineNo; }), 1);
  EXPECT_GE(iconAt(2)[0], 0.0f) << "icon 2 takes touches";
}

TEST_F(uSubPanelKokoroRoad, AReleaseOffTheIconTakesThePressBackWithoutAChoice) {
  showButtons();
  const auto at = iconAt(2);
  ASSERT_GE(at[0], 0.0f);
  const cKokoroScopeEmotion::Row* row = cKokoroScopeEmotion::getRow(2);
  // Taken before the touch, as the look the gauge must return to once the press is withdrawn.
  const s32 rest = gaugeSequence(2);
  h.touchBegan(at);
  h.frames(3);
  EXPECT_EQ(flags(2) & Icon::FLAG_PRESSED, Icon::FLAG_PRESSED);
  EXPECT_EQ(gaugeSequence(2), row->hover[1]) << "emotion 2 stands at level 3: its hover look";
  // A point in the view's corner, away from the icon. The flags are checked while the finger is
  // still down: leaving the icon already clears the press, and the release that follows has
  // nothing left to decide.
  h.touchMoved(5.0f, 5.0f);
  h.frames(2);
  EXPECT_EQ(flags(2), 0u);
  EXPECT_EQ(gaugeSequence(2), rest) << "the gauges refreshed";
  h.touchEnded(5.0f, 5.0f);
  // Several frames are run so that a choice made late would still be caught.
  h.frames(6);
  EXPECT_EQ(selected(), -1);
  EXPECT_EQ(state(2), Icon::STATE_IDLE);
  EXPECT_EQ(h.onGameValue([&] { return button()->getMode(); }), B::MODE_SHOWN);
}

TEST_F(uSubPanelKokoroRoad, AReleaseOnIconTwoChoosesEmotionTwo) {
  showButtons();
  const auto at = iconAt(2);
  ASSERT_GE(at[0], 0.0f);
  h.touchBegan(at);
  h.frames(20);
  h.touchEnded(at);
  h.frames(2);
  EXPECT_EQ(selected(), 2);
  // The decision has two stages: the choice is stored at once while the icon is still deciding,
  // and the panel's mode becomes decided only some frames later.
  EXPECT_EQ(state(2), Icon::STATE_DECIDING);
  EXPECT_EQ(gaugeSequence(2), cKokoroScopeEmotion::getRow(2)->decide[1]);
  ASSERT_LT(h.runUntil([&] { return button()->getMode() == B::MODE_DECIDED; }, 30), 30u);
  EXPECT_EQ(state(2), Icon::STATE_DECIDED);
  for (u32 i : {0u, 1u, 3u}) EXPECT_EQ(state(i), Icon::STATE_IDLE) << i;
  // Decided: the panel takes no more touches.
  longPress(iconAt(1));
  EXPECT_EQ(selected(), 2);
}

TEST_F(uSubPanelKokoroRoad, AChoiceWhileTheScopesScreenIsBusyIsDropped) {
  showButtons();
  const auto at = iconAt(2);
  h.touchBegan(at);
  h.frames(20);
  // The screen starts to open only after the press was accepted, so it is the release alone that
  // meets a busy screen.
  h.onGame([&] { main()->open(false); });
  ASSERT_TRUE(h.onGameValue([&] { return main()->isBusy(); }));
  h.touchEnded(at);
  h.frames(2);
  // Checked again after the release; had the opening finished in between, the dropped choice would
  // prove nothing about the busy state.
  EXPECT_TRUE(h.onGameValue([&] { return main()->isBusy(); })) << "still opening";
  EXPECT_EQ(selected(), -1);
  EXPECT_EQ(state(2), Icon::STATE_IDLE);
  EXPECT_EQ(flags(2), 0u);
}

// An icon with the enabled colour takes the decision: a release on another
// icon chooses nothing; on the enabled one it chooses and the colour goes.
TEST_F(uSubPanelKokoroRoad, AnIconWithTheEnabledColourTakesTheDecision) {
  showButtons();
  h.onGame([&] { button()->setIconEnable(1, true); });
  EXPECT_EQ(flags(1) & Icon::FLAG_ENABLE_COLOR, Icon::FLAG_ENABLE_COLOR);
  // The instance's colour control is 0 while the icon has the enabled colour and 2 after the
  // decision has taken it away.
  EXPECT_EQ(h.onGameValue([&] { return button()->getIcon(1)->getInstance()->getColorControl(); }), 0u);
  longPress(iconAt(2));
  EXPECT_EQ(selected(), -1);
  EXPECT_EQ(state(2), Icon::STATE_IDLE);
  longPress(iconAt(1));
  EXPECT_EQ(selected(), 1);
  EXPECT_EQ(flags(1) & Icon::FLAG_ENABLE_COLOR, 0u);
  EXPECT_EQ(h.onGameValue([&] { return button()->getIcon(1)->getInstance()->getColorControl(); }), 2u);
}

// In a scope mode other than 0 only the icon of the statement's answer
// (page 5: emotion 0) reacts, and a quick tap chooses.
TEST_F(uSubPanelKokoroRoad, OutsideTheOrdinaryModeOnlyTheAnswersIconReacts) {
  showButtons();
  h.onGame([&] {
    scope()->mMode = 1;
    scope()->mPageMgr.setCurrent(5);
  });
  // Makes sure of the answer first, so that a failure below points at the icons' filter and not at
  // the page data.
  ASSERT_EQ(h.onGameValue([&] { return scope()->getAnswerEmotion(); }), 0);
  const auto two = iconAt(2);
  h.touchBegan(two);
  // Read with the finger still down: an icon that is not the answer does not even take the press.
  h.frames(2);
  EXPECT_EQ(flags(2), 0u) << "not the answer";
  h.touchEnded(two);
  h.frames(3);
  EXPECT_EQ(selected(), -1);
  h.quickTap(iconAt(0));
  h.frames(2);
  EXPECT_EQ(selected(), 0);
  // Two frames after the tap the icon may be at any stage of its decision, so only leaving the
  // idle state is required.
  EXPECT_NE(state(0), Icon::STATE_IDLE);
}

TEST_F(uSubPanelKokoroRoad, TheButtonsBlockKeepsModeAndChoice) {
  showButtons();
  u8 bytes[B::SAVE_SIZE] = {};
  h.onGame([&] {
    // The choice is planted in the scenario without touching an icon; finding 3 at offset 8 shows
    // that saveState reads it from there.
    sScenario::get()->mKokoroSel = 3;
    cSaveBlock out(bytes, sizeof bytes);
    button()->saveState(out);
  });
  const cSaveBlockView in(bytes, sizeof bytes);
  EXPECT_EQ(in.getS32(0), 1);
  EXPECT_EQ(in.getS32(4), B::MODE_SHOWN);
  EXPECT_EQ(in.getS32(8), 3);
  h.onGame([&] {
    // Choice and mode are both moved away from the saved values, so what is found after loadState
    // can only have come from the block.
    sScenario::get()->mKokoroSel = -1;
    button()->setMode(B::MODE_HIDDEN);
    button()->loadState(in);
    EXPECT_EQ(button()->getMode(), B::MODE_SHOWN);
    EXPECT_EQ(selected(), 3);
    EXPECT_EQ(button()->getIcon(3)->mState, Icon::STATE_SELECTED);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(button()->getIcon(i)->mState, Icon::STATE_IDLE);
  });
}

// The touch pad follows a drag; per frame the drag is (x - previous x,
// previous y - y) and it counts as moved only past 2 pixels in one frame.
TEST_F(uSubPanelKokoroRoad, ADragOfAtMostTwoPixelsAFrameNeverSetsMoved) {
  h.onGame([&] { pad()->setTouchMode(P::MODE_APPEAR); });
  ASSERT_LT(h.runUntil([&] { return pad()->getTouchMode() == P::MODE_TRACKING; }, 40), 40u);
  // The touch buffer's pixels per view point.
  h.touchBegan(100.0f, 100.0f);
  ASSERT_LE(h.runUntil([&] { return pad()->isOn(); }, 3), 3u);
  EXPECT_TRUE(h.onGameValue([&] { return pad()->isTrigger(); })) << "the touch's first frame";
  const KxVector2 p0 = h.onGameValue([&] { return pad()->getTouchPos(); });
  h.touchMoved(110.0f, 100.0f);
  h.frames(2);
  const KxVector2 p1 = h.onGameValue([&] { return pad()->getTouchPos(); });
  // The drag of 10 view points may show on either axis of the touch buffer, so both differences
  // are added. If the pad saw 20 pixels, perPixel would be 0.5 and a step of 2 pixels would be 1
  // view point.
  const f32 scale = std::fabs(p1.x - p0.x) + std::fabs(p1.y - p0.y);
  ASSERT_GT(scale, 0.0f);
  const f32 perPixel = 10.0f / scale;
  h.touchEnded(110.0f, 100.0f);
  h.frames(2);
  EXPECT_FALSE(h.onGameValue([&] { return pad()->isOn() || pad()->isMoved(); }));

  struct Case {
    f32 dx, dy;  // pixels a frame
    u32 frames;
    bool moved;
  };
  // Eight frames of 2 pixels add up to 16 and still do not count, so the steps are not
  // accumulated. (2, 2) counts although neither axis passes 2: its length is about 2.83, so the
  // limit is not applied to each axis alone.
  const Case cases[] = {{1, 0, 8, false}, {2, 0, 8, false}, {0, 2, 8, false}, {-2, 0, 8, false},
                        {0, -2, 8, false}, {3, 0, 1, true},  {2, 2, 1, true},   {0, -3, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
    f32 x = 150.0f, y = 150.0f;
    h.touchBegan(x, y);
    // Two frames let the trigger of the touch's first frame pass, since the loop expects no
    // trigger.
    h.frames(2);
    EXPECT_TRUE(h.onGameValue([&] { return pad()->isOn(); }));
    KxVector2 before = h.onGameValue([&] { return pad()->getTouchPos(); });
    bool moved = false;
    // The touch reaches the pad a frame after the view takes it: one frame
    // more without a move.
    for (u32 f = 0; f <= c.frames; ++f) {
      if (f < c.frames) {
        x += c.dx * perPixel;
        y += c.dy * perPixel;
        h.touchMoved(x, y);
      }
      h.frame();
      struct Seen {
        KxVector2 pos, delta;
        bool trigger, on, moved;
      };
      // All values are fetched in one call, so they belong to the same frame and the difference
      // can be compared with the positions.
      const Seen s = h.onGameValue([&] {
        return Seen{pad()->getTouchPos(), pad()->getDelta(), pad()->isTrigger(), pad()->isOn(), pad()->isMoved()};
      });
      EXPECT_FLOAT_EQ(s.delta.x, s.pos.x - before.x);
      EXPECT_FLOAT_EQ(s.delta.y, before.y - s.pos.y) << "Y upwards";
      EXPECT_FALSE(s.trigger);
      EXPECT_TRUE(s.on);
      // The moved flag may stand for a single frame only, so it is gathered over the whole drag.
      moved = moved || s.moved;
      before = s.pos;
    }
    EXPECT_EQ(moved, c.moved);
    h.touchEnded(x, y);
    h.frames(2);
    EXPECT_FALSE(h.onGameValue([&] { return pad()->isOn() || pad()->isMoved() || pad()->isTrigger(); }));
    EXPECT_EQ(h.onGameValue([&] { return pad()->getDelta().x; }), 0.0f);
  }
}

TEST_F(uSubPanelKokoroRoad, ThePadsBlockKeepsModeAndFlags) {
  h.onGame([&] { pad()->setTouchMode(P::MODE_TRACKING); });
  u8 bytes[P::SAVE_SIZE] = {};
  h.onGame([&] {
    pad()->setEnable(true);
    cSaveBlock out(bytes, sizeof bytes);
    pad()->saveState(out);
  });
  const cSaveBlockView in(bytes, sizeof bytes);
  // The mode lies at offset 4 and the flags at offset 8; setEnable shows up in the flags as the
  // enabled colour.
  EXPECT_EQ(in.getS32(4), P::MODE_TRACKING);
  EXPECT_EQ(in.getU32(8) & P::FLAG_ENABLE_COLOR, P::FLAG_ENABLE_COLOR);
  EXPECT_TRUE(P::checkState(in));
  h.onGame([&] {
    pad()->setTouchMode(P::MODE_OFF);
    pad()->setEnable(false);
    pad()->loadState(in);
    EXPECT_EQ(pad()->getTouchMode(), P::MODE_TRACKING);
    EXPECT_TRUE(pad()->isEnable());
    // A number outside the modes leaves the current mode as it was.
    pad()->setTouchMode(7);  // refused
    EXPECT_EQ(pad()->getTouchMode(), P::MODE_TRACKING);
  });
  u8 bad[P::SAVE_SIZE] = {};
  // Puts 9 into the mode's field. checkState needs no pad, so a block can be refused before
  // anything is loaded from it.
  bad[4] = 9;
  EXPECT_FALSE(P::checkState(cSaveBlockView(bad, sizeof bad)));
}

}  // namespace
