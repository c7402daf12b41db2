// The life gauge drawn on Mesa with the bundle's gauge layout and read back:
// at life 100 with 30 pending the two left segments blink red beside three
// green ones; the damage breaks them and the next appear at life 70 shows
// three green segments beside two grey ones. Then the same through the
// scenario harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/NativeTime.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "tests/engine/gui/GUIRoadTestSupport.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/bundle/KxSampleLayouts.h"

namespace {

using namespace kxtest;
using G = uMentalGaugeGUI;

constexpr s32 kWidth = 480, kHeight = 320;
// The layout's colours of a segment: full, the red half of the blink, empty.
constexpr std::array<int, 3> kFull = {0, 200, 0}, kRisk = {230, 0, 0}, kEmpty = {60, 60, 60};

struct Colours {
  u32 full = 0, risk = 0, empty = 0;
  f64 fullX = 0, riskX = 0;  // mean x of each
};

class MentalGaugeFrames : public GUIRoadFixtureOf<sAppUnit, sCamera> {
 protected:
  MentalGaugeFrames() : GUIRoadFixtureOf(kWidth, kHeight) {}
  static constexpr u64 kTicksPerSecond = 1000000000u;
  void SetUp() override {
    nativeSetManualClock(true, kTicksPerSecond);
    nativeStepClock(kTicksPerSecond);
    GUIRoadFixtureOf::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    camera->setViewportEnable(0, false);
    camera->setViewportEnable(2, true);
    camera->getViewport(2)->mRegion = KxRect(0, 0, kWidth, kHeight);
    flags = new sAppFlag;
    scenario = std::make_unique<sScenario>();
    std::vector<KxSampleLayout> layouts;
    std::string error;
    ASSERT_TRUE(kxParseLayoutSource(KxTestFileRoot::readFile(KX_DATA_FOLDER "/gui/layouts.txt"), &layouts, &error))
        << error;
    bool found = false;
    for (const KxSampleLayout& l : layouts)
      if (l.path == G::LAYOUT_PATH) {
        ASSERT_TRUE(root.write("nativeIOS/UI/1_ig/11_crt/gauge.gui", l.layout.build()));
        found = true;
      }
    ASSERT_TRUE(found);
    KxTexBuilder t;
    t.width = t.height = 4;
    const u8 white[4] = {255, 255, 255, 255};
    t.data = KxTexBuilder::solid(4, 4, 1, white);
    ASSERT_TRUE(root.write("nativeIOS/system/texture/NullWhite.tex", t.build()));
  }
  void TearDown() override {
    delete units;
    units = nullptr;
    scenario.reset();
    delete flags;
    GUIRoadFixtureOf::TearDown();
    nativeSetManualClock(false);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      nativeStepClock(kTicksPerSecond / 30);
      GUIRoadFixtureOf::runFrames(1);
    }
  }
  Colours colours() {
    readBack();
    Colours c;
    auto near = [&](const u8* p, const std::array<int, 3>& want) {
      return std::abs(p[0] - want[0]) <= 6 && std::abs(p[1] - want[1]) <= 6 && std::abs(p[2] - want[2]) <= 6;
    };
    for (s32 y = 0; y < h; ++y)
      for (s32 x = 0; x < w; ++x) {
        const u8* p = pixelFromTop(pixels, w, h, x, y);
        if (near(p, kFull)) {
          ++c.full;
          c.fullX += x;
        } else if (near(p, kRisk)) {
          ++c.risk;
          c.riskX += x;
        } else if (near(p, kEmpty)) {
          ++c.empty;
        }
      }
    if (c.full) c.fullX /= c.full;
    if (c.risk) c.riskX /= c.risk;
    return c;
  }

  sAppFlag* flags = nullptr;
  std::unique_ptr<sScenario> scenario;
};

TEST_F(MentalGaugeFrames, RiskBlinksOnTheLeftAndTheNextAppearShowsWhatIsLeft) {
  units->createMentalGaugeGUI();
  frames(1);
  G* g = units->getMentalGaugeGUI().get();
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->getSegment(0, 0), nullptr);
  // Only the lower half of this small view is drawn into: the gauge, at the
  // top of its layout, is brought down into it.
  g->mPos.y = 160;
  scenario->setLife(100);
  g->appear();
  g->setDamage(30);
  // Over a blink period the two left segments show red half the time.
  u32 riskFrames = 0, fullMost = 0;
  f64 riskX = 0, fullX = 0;
  for (int i = 0; i < 10; ++i) {
    frames(1);
    const Colours c = colours();
    fullMost = std::max(fullMost, c.full);
    if (c.risk) {
      ++riskFrames;
      riskX = c.riskX;
      fullX = c.fullX;
      EXPECT_NEAR(f64(c.risk) / f64(c.full), 2.0 / 3.0, 0.15) << "two segments red beside three green";
    }
  }
  EXPECT_GT(riskFrames, 0u);
  EXPECT_LT(riskFrames, 10u) << "the red half of the blink alternates with green";
  EXPECT_LT(riskX, fullX) << "the segments at risk are the left ones";
  const u32 segment = fullMost / 5;
  ASSERT_GT(segment, 20u);

  g->applyDamage();
  for (int i = 0; i < 60 && g->isDamageAnim(); ++i) frames(1);
  EXPECT_FALSE(g->isDamageAnim());
  EXPECT_EQ(scenario->getLife(), 70);
  g->appear();
  frames(2);
  const Colours after = colours();
  EXPECT_EQ(after.risk, 0u);
  EXPECT_NEAR(f64(after.full) / f64(segment), 3.0, 0.3) << "three full segments";
  EXPECT_NEAR(f64(after.empty) / f64(segment), 2.0, 0.3) << "two empty ones";
}

}  // namespace

// The same gauge in the real main system, its frames read back through the
// scenario harness held landscape: a script shows it (280), announces 30
// (279) and applies it (283). Each frame the five segments are told apart
// along the bar from the left and each takes the colour most of it shows.
namespace {

enum Look : char { kNone = '.', kGreen = 'F', kRed = 'R', kGrey = 'E', kOther = 'x' };

class MentalGaugeHarnessFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtGaugeFiles()));
    ASSERT_TRUE(h.addBundleShaders());
    const u32 row = h.addScript(kxtest::courtGaugeDamageScript());
    ScenarioHarness::Options options;
    options.openWindow = false;
    options.landscape = true;
    ASSERT_TRUE(h.start(options));
    ASSERT_TRUE(h.play(row));
  }
  static bool near(const u8* p, const std::array<int, 3>& want) {
    return std::abs(p[0] - want[0]) <= 6 && std::abs(p[1] - want[1]) <= 6 && std::abs(p[2] - want[2]) <= 6;
  }
  // Pixels of a segment: anything but the background and the bar's plate.
  static bool lit(const u8* p) { return (p[0] | p[1] | p[2]) && !near(p, {20, 20, 20}); }
  // The looks of the five segments, left to right, from the frame just drawn.
  // The bar's span is taken from the first frame that shows all five.
  std::string looks() {
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readView(&w, &ht);
    if (span[1] <= span[0]) {
      span = {w, -1};
      for (s32 y = 0; y < ht; ++y)
        for (s32 x = 0; x < w; ++x)
          if (lit(&px[(size_t(y) * size_t(w) + size_t(x)) * 4])) span = {std::min(span[0], x), std::max(span[1], x)};
    }
    std::string out;
    const s32 width = span[1] - span[0] + 1;
    for (s32 i = 0; i < G::SEGMENT_NUM; ++i) {
      std::array<u32, 4> n{};  // green, red, grey, other
      for (s32 y = 0; y < ht; ++y)
        for (s32 x = span[0] + i * width / 5; x < span[0] + (i + 1) * width / 5; ++x) {
          const u8* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
          if (!lit(p)) continue;
          ++n[near(p, kFull) ? 0 : near(p, kRisk) ? 1 : near(p, kEmpty) ? 2 : 3];
        }
      const auto most = std::max_element(n.begin(), n.end());
      out += *most == 0 ? char(kNone) : "FREx"[most - n.begin()];
    }
    return out;
  }
  ScenarioHarness h;
  std::array<s32, 2> span{0, -1};
};

TEST_F(MentalGaugeHarnessFrames, TheLeftTwoBlinkBreakOneCombTimeApartAndThreeStayFull) {
  ASSERT_TRUE(h.waitAtPageEnd(0));
  h.frames(2);
  // At life 100 with 30 announced: segments 0 and 1 blink red and green,
  // 2-4 stay green.
  std::set<std::string> seen;
  for (int i = 0; i < 12; ++i) {
    h.frame();
    seen.insert(looks());
  }
  EXPECT_EQ(seen, (std::set<std::string>{"RRFFF", "FFFFF"}));

  // The damage: segment 0 leaves red and green at once, segment 1 one
  // mCombTime later.
  const f32 delta = h.onGameValue([] { return sAppUnit::findSlot<G>(sAppUnit::SLOT_MentalGaugeGUI)->getDeltaTime(); });
  const f32 comb = h.onGameValue([] { return sAppUnit::findSlot<G>(sAppUnit::SLOT_MentalGaugeGUI)->mCombTime; });
  ASSERT_TRUE(h.advancePage());
  auto blinking = [](char c) { return c == kRed || c == kGreen; };
  s32 first = -1, second = -1;
  for (s32 f = 0; f < 120 && second < 0; ++f) {
    const std::string l = looks();
    if (first < 0 && !blinking(l[0])) {
      first = f;
      EXPECT_TRUE(blinking(l[1])) << l << ": the second waits while the first breaks";
    }
    if (second < 0 && !blinking(l[1])) second = f;
    EXPECT_EQ(l.substr(2), "FFF") << f;
    h.frame();
  }
  ASSERT_GE(first, 0);
  ASSERT_GT(second, first);
  if (delta > 0) {
    EXPECT_NEAR(f32(second - first), comb / delta, 1.0f);
  }

  // Out and in again at life 70: two grey segments, then three green.
  ASSERT_TRUE(h.waitAtPageEnd(1));
  h.frames(12);
  EXPECT_EQ(h.onGameValue([] { return sScenario::get()->getLife(); }), 70);
  EXPECT_EQ(looks(), "EEFFF");
}

}  // namespace
