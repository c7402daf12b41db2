// The life gauge in the real main system on Mesa, with the bundle's gauge
// layout: a script shows it, announces a damage of 30 and applies it; the
// two segments at risk blink, break one mCombTime apart with one vibration,
// and after the gauge went out and came in again three segments are full.
// Then the gauge's cases on the hub's own gauge, one after another.
#include <gtest/gtest.h>

#include <array>

#include "engine/gui/cGUIObj2D.h"
#include "engine/sound/NativeAudioDevice.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using G = uMentalGaugeGUI;

class MentalGaugeRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtGaugeFiles()));
  }
  void start(const ScriptFixture& s) {
    const u32 row = h.addScript(s);
    ScenarioHarness::Options options;
    options.openWindow = false;
    ASSERT_TRUE(h.start(options));
    h.onGame([] {
      if (sAppSound* sound = sAppSound::get()) sound->setVibration(true);
    });
    ASSERT_TRUE(h.play(row));
  }
  static G* gauge() { return sAppUnit::findSlot<G>(sAppUnit::SLOT_MentalGaugeGUI); }
  // The child sequence of each segment of the placement that is seen.
  std::array<u32, 5> segments() {
    return h.onGameValue([] {
      std::array<u32, 5> out{};
      const G* g = gauge();
      for (s32 i = 0; i < G::SEGMENT_NUM; ++i) {
        const cGUIObjChildAnimationRoot* o = g ? g->getSegment(G::placement(), i) : nullptr;
        out[size_t(i)] = o ? o->getChildSequenceId() : 0u;
      }
      return out;
    });
  }
  ScenarioHarness h;
};

constexpr u32 F = G::SEQ_SHOWN, E = G::SEQ_OFF, R = G::SEQ_AT_RISK, B = G::SEQ_BREAK;

TEST_F(MentalGaugeRoad, AnnouncedDamageBlinksThenBreaksOneSegmentAtATime) {
  ASSERT_NO_FATAL_FAILURE(start(kxtest::courtGaugeDamageScript()));
  ASSERT_TRUE(h.waitAtPageEnd(0));
  EXPECT_EQ(segments(), (std::array<u32, 5>{R, R, F, F, F}));
  // The blink plays on the two left segments: their child animations run
  // while the full ones stand.
  const f32 blinkFrom = h.onGameValue([] { return gauge()->getSegment(G::placement(), 0)->getChildFrame(); });
  h.frames(4);
  EXPECT_GT(h.onGameValue([] { return gauge()->getSegment(G::placement(), 0)->getChildFrame(); }), blinkFrom);
  EXPECT_EQ(segments(), (std::array<u32, 5>{R, R, F, F, F}));

  const u32 vibrations = native::getVibrationRequestCount();
  ASSERT_TRUE(h.advancePage());
  // Frame by frame through the damage: the first segment breaks at once, the
  // second once mCombTime has passed.
  const f32 delta = h.onGameValue([] { return gauge()->getDeltaTime(); });
  const f32 comb = h.onGameValue([] { return gauge()->mCombTime; });
  s32 frame = 0, first = -1, second = -1;
  while (frame < 120) {
    const std::array<u32, 5> seg = segments();
    if (first < 0 && seg[0] == B) {
      first = frame;
      EXPECT_EQ(seg[1], R) << "the second waits while the first breaks";
    }
    if (second < 0 && seg[1] == B) second = frame;
    if (second >= 0 && !h.onGameValue([] { return gauge()->isDamageAnim(); })) break;
    h.frame();
    ++frame;
  }
  ASSERT_GE(first, 0);
  ASSERT_GT(second, first);
  if (delta > 0) {
    EXPECT_NEAR(f32(second - first), comb / delta, 1.0f);
  }
  EXPECT_EQ(h.onGameValue([] { return sScenario::get()->getLife(); }), 70);
  EXPECT_EQ(native::getVibrationRequestCount() - vibrations, 1u);

  ASSERT_TRUE(h.waitAtPageEnd(1));
  h.frames(2);
  EXPECT_EQ(segments(), (std::array<u32, 5>{E, E, F, F, F}));
  EXPECT_TRUE(h.onGameValue([] { return gauge()->isAppear() && gauge()->getTrans(); }));
}

// One case: the life, what is done to the gauge, then the segments, the
// life and the pending damage a frame later.
struct GaugeCase {
  const char* name;
  s32 life;
  void (*act)(G*);
  std::array<u32, 5> segments;
  s32 lifeAfter;
  u32 damageAfter;
};

TEST_F(MentalGaugeRoad, CasesOnTheHubsGauge) {
  ScriptFixture s("sce01");
  s.label("start").text("A").command(23).page();
  ASSERT_NO_FATAL_FAILURE(start(s));
  ASSERT_TRUE(h.waitAtPageEnd(0));
  const GaugeCase cases[] = {
      {"20 blinks one segment", 100, [](G* g) { g->appear(), g->setDamage(20); }, {R, F, F, F, F}, 100, 20},
      {"30 blinks two", 100, [](G* g) { g->appear(), g->setDamage(30); }, {R, R, F, F, F}, 100, 30},
      {"at 50 the two full ones", 50, [](G* g) { g->appear(), g->setDamage(60); }, {E, E, E, R, R}, 50, 60},
      {"blink off", 100, [](G* g) { g->appear(), g->setDamage(30), g->setDamageBlink(false); }, {F, F, F, F, F}, 100,
       30},
      {"at 10 nothing is full", 10, [](G* g) { g->appear(), g->setDamage(20), g->applyDamage(); }, {E, E, E, E, E}, 0,
       0},
      {"no damage ends at once", 100, [](G* g) { g->appear(), g->applyDamage(); }, {F, F, F, F, F}, 100, 0},
      {"a value alone breaks one", 100, [](G* g) { g->appear(), g->setDamageValue(40), g->applyDamage(); },
       {B, F, F, F, F}, 60, 40},
      {"a life past 100 shows five", 150, [](G* g) { g->appear(); }, {F, F, F, F, F}, 150, 0},
      {"the Life setter keeps 100", 100, [](G* g) { g->appear(), g->setLife(250); }, {F, F, F, F, F}, 100, 0},
  };
  for (const GaugeCase& c : cases) {
    SCOPED_TRACE(c.name);
    h.onGame([&] {
      G* g = gauge();
      g->disappear();
      g->setDamageValue(0);
      sScenario::get()->setLife(c.life);
      c.act(g);
    });
    h.frame();
    EXPECT_EQ(segments(), c.segments);
    EXPECT_EQ(h.onGameValue([] { return sScenario::get()->getLife(); }), c.lifeAfter);
    EXPECT_EQ(h.onGameValue([] { return gauge()->mDamage; }), c.damageAfter);
    h.waitUntil([] { return !gauge()->isDamageAnim(); }, 60);
  }
  // A value alone: the life dropped by the whole amount, so the next appear
  // shows the rest empty.
  h.onGame([] {
    sScenario::get()->setLife(100);
    gauge()->setDamageValue(40);
    gauge()->applyDamage();
  });
  ASSERT_TRUE(h.waitUntil([] { return !gauge()->isDamageAnim(); }, 60));
  h.onGame([] { gauge()->appear(); });
  EXPECT_EQ(segments(), (std::array<u32, 5>{E, E, F, F, F}));

  // In twice: the second does nothing; out while out does nothing.
  h.onGame([] {
    gauge()->disappear();
    gauge()->setForceIn();
  });
  EXPECT_TRUE(h.onGameValue([] { return gauge()->isMoving() && gauge()->isAppear(); }));
  h.frames(3);
  const s32 frameIn = h.onGameValue([] { return s32(gauge()->getGauge(0)->getFrame()); });
  h.onGame([] { gauge()->setForceIn(); });
  EXPECT_EQ(h.onGameValue([] { return s32(gauge()->getGauge(0)->getFrame()); }), frameIn);
  ASSERT_TRUE(h.waitUntil([] { return !gauge()->isMoving(); }, 60));
  EXPECT_EQ(h.onGameValue([] { return gauge()->getGauge(0)->getSequenceId(); }), s32(G::SEQ_SHOWN));
  h.onGame([] { gauge()->playOut(); });
  ASSERT_TRUE(h.waitUntil([] { return !gauge()->isMoving(); }, 60));
  EXPECT_EQ(h.onGameValue([] { return gauge()->getGauge(0)->getSequenceId(); }), s32(G::SEQ_OFF));
  h.onGame([] { gauge()->playOut(); });
  EXPECT_FALSE(h.onGameValue([] { return gauge()->isMoving(); }));
}

}  // namespace
