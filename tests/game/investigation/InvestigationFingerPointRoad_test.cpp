// The fingerprint dusting pad on the real main system on Mesa, headless,
// with the bundle's layouts, sample clock and powder puffs: the fingerprint
// mode started and resumed as the script and its sub-panel state do it, and
// the pad read back from the cursor, its own fields and the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect2D.h"
#include "engine/model/sCamera.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/nGUIUtility.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "engine/framework/sMain.h"
#include "game/investigation/uInvestigationFingerPointGUI.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/script/sScenario.h"
#include "tests/game/investigation/FingerprintPrints.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using Inv = uInvestigationGUI;
using Cursor = uInvestigationPointGUI;
using Pad = uInvestigationFingerPointGUI;

constexpr s32 kClock = 3, kFingerprintState = 65;
constexpr u32 kHide = 44, kPointOnly = 45;
// The pad's colour in the layout.
constexpr int kPadColour[3] = {240, 120, 40};

ScriptFixture story() {
  ScriptFixture s("sce01");
  s.label("wait").text("e").page().text("f").page().text("g").page();
  return s;
}

uSubPanelCtrlGUI* panel() { return sAppUnit::get()->getSubPanelCtrlGUI().get(); }
Inv* inv() { return panel()->getInvestigationGUI(); }
Cursor* cursor() { return inv()->mpEvidenceCursor.get(); }
Pad* pad() { return cursor() ? cursor()->getFinger() : nullptr; }
s32 sequenceOf(const cGUIInstAnimation* i) { return i ? i->getSequenceId() : -1; }
void systemFlag(u32 no, bool on) {
  if (on)
    sAppFlag::get()->onFlag(0, no);
  else
    sAppFlag::get()->offFlag(0, no);
}
u32 liveEffects() {
  u32 n = 0;
  const sUnit::MoveLine* line = sAppUnit::get()->getMoveLine(Pad::EFFECT_LINE);
  for (cUnit* u = line ? line->getHead() : nullptr; u; u = u->getNext())
    if (kxCast<uEffect2D>(u) && u->isAlive()) ++n;
  return n;
}

struct Pos {
  f32 x, y;
};
// Pixels of the main viewport to layout units, its height the long side.
f32 layoutX(f32 px) { return px * 1066.0f / kxCast<sMobileSkeletonMain>(sMain::get())->getViewportHeight(); }
f32 layoutY(f32 px) { return px * 640.0f / kxCast<sMobileSkeletonMain>(sMain::get())->getViewportWidth(); }

std::vector<std::string>* gPrints = nullptr;
void capture(int, const char* text) {
  if (gPrints) gPrints->push_back(text);
}

class InvestigationFingerPointRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    row = h.addScript(story());
    ASSERT_TRUE(h.addBundleFiles(kxtest::clockFingerprintFiles()));
    ASSERT_TRUE(h.addBundleShaders());
    ScenarioHarness::Options options;
    options.landscape = true;
    ASSERT_TRUE(h.start(options));
    ASSERT_TRUE(h.play(row));
    h.frames(4);
  }
  void TearDown() override {
    if (!ScenarioHarness::isAvailable()) return;
    h.onGame([] {
      systemFlag(kHide, false);
      systemFlag(kPointOnly, false);
    });
  }
  // The fingerprint mode started on the sample clock as the script starts
  // it, and resumed by its sub-panel state, which opens the evidence cursor
  // and with it the pad; up to the pad's rest after its appear. In pointer
  // mode the cursor makes the pad closed: the next opening of the cursor,
  // as a resume gives it, opens it.
  void open(bool pointer = false) {
    h.onGame([pointer] {
      inv()->startFingerprint(kClock);
      inv()->mIsPointerMode = pointer;
      sAppUnit::get()->setStateSubPanelCtrlGUI(kFingerprintState);
    });
    if (pointer) {
      ASSERT_LT(h.runUntil([] { return pad() != nullptr && !inv()->isBusy(); }, 120), 120u);
      h.onGame([] { cursor()->open(); });
    }
    ASSERT_LT(h.runUntil([] { return pad() && pad()->getRoutine() == &Pad::stateIdle && !pad()->mSkipShow; }, 120),
              120u);
  }
  // The middle of the pad's pixels in the cursor's pixels; (-1, -1) without any.
  Pos padOnScreen() {
    h.frame();
    const KxPoint corner = h.onGameValue([] { return nGUI::toViewportPosition(KxPoint{0, 0}, 2, 0); });
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readView(&w, &ht);
    f64 sx = 0, sy = 0;
    u32 n = 0;
    for (s32 y = 0; y < ht; ++y)
      for (s32 x = 0; x < w; ++x) {
        const u8* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        if (std::abs(p[0] - kPadColour[0]) <= 8 && std::abs(p[1] - kPadColour[1]) <= 8 &&
            std::abs(p[2] - kPadColour[2]) <= 8) {
          sx += x;
          sy += y;
          ++n;
        }
      }
    return n ? Pos{f32(sx / n) + f32(corner.x), f32(sy / n) + f32(corner.y)} : Pos{-1.0f, -1.0f};
  }

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(InvestigationFingerPointRoad, TheCursorMakesThePadAndThePadFollowsIt) {
  open();
  h.onGame([] {
    const Pad* p = pad();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cursor()->getPriority(), Cursor::PRIORITY_WITH_PAD);
    EXPECT_EQ(p->getPriority(), Pad::PRIORITY);
    for (const cGUIInstAnimation* i : {p->mpBaseInst, p->mpPadInst, p->mpDustInst, p->mpToolInst})
      EXPECT_NE(i, nullptr);
    EXPECT_TRUE(p->isShown());
    EXPECT_TRUE(p->mpPadInst->isVisible());
    EXPECT_FALSE(p->mpDustInst->isVisible());
    EXPECT_TRUE(p->mpBaseInst->isVisible());
    EXPECT_FALSE(cursor()->isReady()) << "ready only after a burst or a close";
  });
  // The tool indicator turns to its dusting look.
  h.frames(8);
  EXPECT_EQ(h.onGameValue([] { return sequenceOf(pad()->mpToolInst); }), Pad::SEQ_TOOL_DUST);

  const Pos before = padOnScreen();
  ASSERT_GE(before.x, 0.0f) << "the pad is drawn";
  h.onGame([] { cursor()->moveBy(60.0f, -40.0f); });
  h.frames(2);
  h.onGame([] {
    EXPECT_NEAR(pad()->mpPadInst->getPositionX(), layoutX(cursor()->getPositionX()), 0.01f);
    EXPECT_NEAR(pad()->mpPadInst->getPositionY(), layoutY(cursor()->getPositionY()), 0.01f);
  });
  const Pos after = padOnScreen();
  EXPECT_NEAR(after.x - before.x, 60.0f, 2.0f);
  EXPECT_NEAR(after.y - before.y, -40.0f, 2.0f);
}

// Opening in pointer mode leaves an indicator that already points alone and
// turns any other look toward pointing; the base picture hides.
TEST_F(InvestigationFingerPointRoad, OpeningInPointerModeTurnsTheToolOnlyWhenItDoesNotPointYet) {
  open(true);
  h.frames(10);
  h.onGame([] {
    EXPECT_EQ(sequenceOf(pad()->mpToolInst), Pad::SEQ_TOOL_POINT);
    EXPECT_FALSE(pad()->mpBaseInst->isVisible());
    EXPECT_FALSE(pad()->mpPadInst->isVisible()) << "the pointer mode points with the cursor";
  });
  struct Case {
    s32 look, expected;
  };
  for (const Case c : {Case{Pad::SEQ_TOOL_POINT, Pad::SEQ_TOOL_POINT}, Case{Pad::SEQ_TOOL_DUST, Pad::SEQ_TOOL_TO_POINT}}) {
    h.onGame([c] {
      pad()->mpToolInst->setSequenceId(c.look);
      pad()->open();
      EXPECT_EQ(sequenceOf(pad()->mpToolInst), c.expected) << c.look;
      EXPECT_FALSE(pad()->mpBaseInst->isVisible());
    });
  }
}

TEST_F(InvestigationFingerPointRoad, SystemFlag44HidesThePadEveryFrame) {
  open();
  h.onGame([] { systemFlag(kHide, true); });
  for (int i = 0; i < 6; ++i) {
    h.onGame([] { pad()->mpPadInst->setVisible(true); });
    h.frame();
    EXPECT_FALSE(h.onGameValue([] { return pad()->mpPadInst->isVisible(); })) << "frame " << i;
  }
  EXPECT_EQ(padOnScreen().x, -1.0f);
  h.onGame([] { systemFlag(kHide, false); });
  h.frames(2);
  EXPECT_TRUE(h.onGameValue([] { return pad()->mpPadInst->isVisible(); }));
}

// The gauge moves toward the powder left: down by 1 % of the maximum per
// frame of delta time, up by 1 % a frame, stopping exactly on it.
TEST_F(InvestigationFingerPointRoad, TheGaugeMovesTowardThePowderLeftAndStopsOnIt) {
  open();
  const u32 max = h.onGameValue([] { return inv()->mPowderMax; });
  ASSERT_GT(max, 0u) << "the clock's powder";
  const f32 step = f32(max) / 100.0f;
  EXPECT_FLOAT_EQ(h.onGameValue([] { return pad()->mGaugeValue; }), f32(max)) << "full at the start";
  struct Case {
    const char* name;
    bool falls;
  };
  // Falling: the player taps the clock; the cursor glides there and the
  // dust decide at its goal spends powder on the clock. Rising: the brush
  // step of the dust button takes some of it off again.
  u32 before = max;
  for (const Case c : {Case{"falls", true}, Case{"rises", false}}) {
    if (c.falls) {
      ASSERT_LT(h.runUntil([] { return !inv()->mIsPanelLock && !inv()->isBusy(); }, 60), 60u) << "input taken";
      h.quickTap(h.viewPointOf(440.0f, 300.0f));
    }
    else
      h.onGame([] { inv()->applyPowder(false, false); });
    // The paint lands on the model's next pass; the powder left follows it.
    ASSERT_LT(h.runUntil(
                  [c, before] { return c.falls ? inv()->mPowderLeft < before : inv()->mPowderLeft > before; }, 30),
              30u)
        << c.name;
    before = h.onGameValue([] { return inv()->mPowderLeft; });
    const u32 left = h.onGameValue([] { return inv()->mPowderLeft; });
    const f32 g0 = h.onGameValue([] { return pad()->mGaugeValue; });
    h.frame();
    const f32 g1 = h.onGameValue([] { return pad()->mGaugeValue; });
    const f32 delta = h.onGameValue([] { return pad()->getDeltaTime(); });
    if (c.falls)
      EXPECT_NEAR(g0 - g1, std::min(step * delta, g0 - f32(left)), 0.01f) << c.name;
    else
      EXPECT_NEAR(g1 - g0, std::min(step, f32(left) - g0), 0.01f) << c.name;
    h.frames(110);
    h.onGame([c, max, left] {
      EXPECT_FLOAT_EQ(pad()->mGaugeValue, f32(left)) << c.name;
      const cGUIObject* gauge = uAppGUI::getObject<cGUIObject>(pad()->mpBaseInst, Pad::OBJ_GAUGE);
      ASSERT_NE(gauge, nullptr);
      EXPECT_NEAR(gauge->getFrame(), f32(left) / f32(max) * 100.0f, 0.01f) << c.name;
    });
  }
}

// A powder count of 0 gives no maximum to share: the gauge shows frame 0.
TEST_F(InvestigationFingerPointRoad, AMaximumOf0ShowsFrame0) {
  open();
  // As a "fng" with no powder gives it.
  h.onGame([] { inv()->mPowderMax = inv()->mPowderLeft = 0; });
  h.frames(3);
  h.onGame([] {
    const cGUIObject* gauge = uAppGUI::getObject<cGUIObject>(pad()->mpBaseInst, Pad::OBJ_GAUGE);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->getFrame(), 0.0f);
    EXPECT_TRUE(std::isfinite(pad()->mGaugeValue));
  });
}

// One live effect per reference: a second call while it lives starts none
// and plays no sound; once the unit is gone the next call makes another.
TEST_F(InvestigationFingerPointRoad, TwoAddEffectCallsMakeOneEffect) {
  open();
  const u32 base = h.onGameValue([] { return liveEffects(); });
  h.onGame([] {
    kxtest::SoundCallLog& log = kxtest::soundCalls(sAppSound::get());
    log.clear();
    cursor()->addFingerEffect(2, true);
    cursor()->addFingerEffect(4, true);
    u32 sounds = 0;
    for (const kxtest::SoundCall& call : log.calls())
      sounds += std::string(call.op) == "playSe" && call.args[0] == Pad::SE_KIND && call.args[1] == Pad::SE_NO;
    EXPECT_EQ(sounds, 1u);
    ASSERT_NE(pad()->mKindEffect.get(), nullptr);
    EXPECT_EQ(pad()->mKindEffect->getGroupFlagBit(1), true) << "kind 2's group";
  });
  h.frame();
  EXPECT_EQ(h.onGameValue([] { return liveEffects(); }), base + 2) << "the puff and its copy in the scope";
  h.onGame([] { pad()->mKindEffect->kill(); });
  h.frames(2);
  h.onGame([] {
    EXPECT_EQ(pad()->mKindEffect.get(), nullptr);
    cursor()->addFingerEffect(8, false);
    EXPECT_NE(pad()->mKindEffect.get(), nullptr);
  });
}

// The dust button's brush step on powder the player's tap put down gives
// the pad its feedback puff with its sound; a second step while that puff
// lives starts none.
TEST_F(InvestigationFingerPointRoad, ABrushStepStartsTheFeedbackOnceWhileItLives) {
  open();
  ASSERT_LT(h.runUntil([] { return !inv()->mIsPanelLock && !inv()->isBusy(); }, 60), 60u);
  h.quickTap(h.viewPointOf(440.0f, 300.0f));
  const u32 max = h.onGameValue([] { return inv()->mPowderMax; });
  ASSERT_LT(h.runUntil([max] { return inv()->mPowderLeft < max; }, 30), 30u) << "the tap dusted the clock";
  struct Step {
    u32 pixels, count, sounds;
    bool effect;
  };
  const auto step = [] {
    kxtest::SoundCallLog& log = kxtest::soundCalls(sAppSound::get());
    log.clear();
    const u32 f = inv()->applyPowder(true, false);
    u32 sounds = 0;
    for (const kxtest::SoundCall& call : log.calls())
      sounds += std::string(call.op) == "playSe" && call.args[0] == Pad::SE_KIND && call.args[1] == Pad::SE_NO;
    return Step{f, inv()->mPowderCount, sounds, pad()->mKindEffect.get() != nullptr};
  };
  const u32 count0 = h.onGameValue([] { return inv()->mPowderCount; });
  const Step first = h.onGameValue(step);
  ASSERT_GT(first.pixels, u32(h.onGameValue([] { return inv()->mPowderMin; }))) << "enough powder for feedback";
  EXPECT_EQ(first.count, count0 + 1);
  EXPECT_TRUE(first.effect);
  EXPECT_EQ(first.sounds, 1u);
  const uEffect2D* puff = h.onGameValue([] { return pad()->mKindEffect.get(); });
  const Step second = h.onGameValue(step);
  EXPECT_EQ(second.sounds, 0u) << "no second puff while the first lives";
  EXPECT_EQ(h.onGameValue([] { return pad()->mKindEffect.get(); }), puff);
}

// The scale and place of the first effect by kind; kind 1 stands in the
// world when viewport 0 has a camera.
TEST_F(InvestigationFingerPointRoad, TheEffectsTakeTheirScaleAndPlaceByKind) {
  open();
  struct Case {
    u32 kind;
    f32 scale, factor;
  };
  for (const Case c : {Case{1, 1.0f, 1.0f}, Case{2, 1.2f, 0.8333333f}, Case{4, 1.2f, 0.8333333f},
                       Case{8, 1.2f, 0.8333333f}, Case{16, 1.0f, 1.0f}}) {
    h.onGame([c] {
      uEffect2D* e = pad()->createEffect(c.kind);
      ASSERT_NE(e, nullptr);
      EXPECT_FLOAT_EQ(e->mEffectScale, c.scale) << c.kind;
      EXPECT_NE(e->getEffect2D(), nullptr) << "the puff loaded";
      const sCamera::Viewport* v = sAppCamera::get()->getViewport(0);
      const bool world = c.kind == 1 && v && v->getCamera();
      EXPECT_EQ(e->getWorldPosMode(), world) << c.kind;
      if (!world) {
        const KxSize size = sEffect::get()->getDefaultScreenSize();
        EXPECT_NEAR(e->getScreenPos().v[0], c.factor * f32(size.width) * 420.0f / 640.0f, 0.01f) << c.kind;
        EXPECT_NEAR(e->getScreenPos().v[1], c.factor * f32(size.height) * 320.0f / 1066.0f, 0.01f) << c.kind;
      }
      e->kill();
    });
  }
}

// The burst hides the pad and freezes its looks and the tool indicator
// until it ends; then the pad is ready and the frozen rules go on.
TEST_F(InvestigationFingerPointRoad, TheDustBurstFreezesTheShowRulesUntilItEnds) {
  open();
  h.frames(8);
  h.onGame([] {
    cursor()->startFingerDust();
    EXPECT_TRUE(pad()->mpDustInst->isVisible());
    EXPECT_FALSE(pad()->mpPadInst->isVisible());
    EXPECT_EQ(sequenceOf(pad()->mpDustInst), Pad::SEQ_DUST_BURST);
    EXPECT_FALSE(cursor()->isReady());
    EXPECT_NEAR(pad()->mpDustInst->getPositionX(), layoutX(cursor()->getPositionX()), 0.01f);
    inv()->mIsPointerMode = 1;
  });
  h.frame();
  h.onGame([] {
    EXPECT_EQ(pad()->getRoutine(), &Pad::stateDustStart);
    EXPECT_EQ(sequenceOf(pad()->mpToolInst), Pad::SEQ_TOOL_DUST) << "frozen";
  });
  ASSERT_LT(h.runUntil([] { return pad()->isReady(); }, 60), 60u);
  h.frame();
  h.onGame([] {
    EXPECT_FALSE(pad()->mpDustInst->isVisible());
    EXPECT_EQ(sequenceOf(pad()->mpDustInst), Pad::SEQ_DUST_REST);
    const s32 tool = sequenceOf(pad()->mpToolInst);
    EXPECT_TRUE(tool == Pad::SEQ_TOOL_FROM_DUST || tool == Pad::SEQ_TOOL_TO_POINT) << tool;
    EXPECT_TRUE(cursor()->isReady());
  });
}

// The cursor's decide plays the pad's decide with its puff and waits for
// it; the kill takes both effects with the pad.
TEST_F(InvestigationFingerPointRoad, TheDecidePlaysOnThePadAndTheKillTakesBothEffects) {
  open();
  h.onGame([] {
    cursor()->decide();
    EXPECT_TRUE(pad()->isDecidePlaying());
    EXPECT_NE(pad()->mDecideEffect.get(), nullptr);
    cursor()->addFingerEffect(2, false);
  });
  ASSERT_LT(h.runUntil([] { return pad()->getRoutine() == &Pad::stateIdle; }, 60), 60u);
  h.onGame([] {
    EXPECT_EQ(sequenceOf(pad()->mpPadInst), Pad::SEQ_NORMAL);
    EXPECT_EQ(cursor()->mState, Cursor::STATE_IDLE);
  });
  const u32 live = h.onGameValue([] { return liveEffects(); });
  h.onGame([] { cursor()->killFinger(); });
  h.frames(2);
  h.onGame([] { EXPECT_EQ(pad(), nullptr) << "the reference empties itself"; });
  EXPECT_EQ(h.onGameValue([] { return liveEffects(); }), live - 2);
}

// A layout without the pad's parts prints the missing ones and leaves the
// gauge and the looks alone.
TEST_F(InvestigationFingerPointRoad, AMissingPartIsPrintedAndSkipped) {
  std::vector<std::string> prints;
  gPrints = &prints;
  nativeSetDebugOutput(capture);
  h.onGame([] {
    auto* p = new Pad(inv(), cursor());
    p->setGUIPath(Cursor::LAYOUT);  // instances 3 and 4, but no gauge, burst or tool
    ASSERT_TRUE(sAppUnit::get()->addUnit(p, sAppUnit::LINE_GUI_01, 0));
    p->mIsOpenRequest = true;
  });
  h.frames(4);
  nativeSetDebugOutput(nullptr);
  gPrints = nullptr;
  const auto has = [&](const std::string& text) { return std::find(prints.begin(), prints.end(), text) != prints.end(); };
  EXPECT_TRUE(has("uAppGUI::getObject() cGUIObject is null.\nid=6\n"));
  EXPECT_TRUE(has("uAppGUI::getObject() Instance is null.\ncGUIInstAnimation:id=10\n"));
}

}  // namespace
