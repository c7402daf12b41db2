// The life gauge drawn on Mesa with the bundle's gauge layout and read back:
// at life 100 with 30 pending the two left segments blink red beside three
// green ones; the damage breaks them and the next appear at life 70 shows
// three green segments beside two grey ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/NativeTime.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "tests/engine/gui/GUIRoadTestSupport.h"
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
