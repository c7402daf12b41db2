/*
 * Drives the reverb faders of chains 0 to 2 and reads back what the chains hold. Here the request
 * itself names the chain, and with it the fader, while the preset table supplies the target values
 * by id. The first frame after a request starts the fade, and later frames send values on a
 * straight line between what the chain held and the preset. Presets give their output level in
 * decibels, whereas the chain receives it as a linear factor.
 */
#include "engine/sound/cReverbFader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/engine/sound/EffectPresetFixture.h"

namespace {

using kxtest::RevrBuilder;
using kxtest::RevrPreset;
using Param = sSound::NativeSystemApple::EffectParam;

constexpr f32 kFps = 50.0f;  // frames of exactly 20 ms

// values[0] is the dry/wet mix, where 100 is fully wet. The other values keep the builder's
// defaults.
RevrPreset preset(u32 id, f32 dryWet, f32 levelDb = 0.0f) {
  RevrPreset p;
  p.id = id;
  p.outputLevel = levelDb;
  p.values[0] = dryWet;
  return p;
}

class ReverbFaderTest : public EffectPresetTest {
 protected:
  rSoundReverb* giveTable(std::vector<RevrPreset> presets, const char* name = "room") {
    RevrBuilder b;
    b.presets = std::move(presets);
    const std::string file = std::string("sound/") + name + ".revr_appl";
    const std::string path = std::string("sound\\") + name;
    rSoundReverb* t = load<rSoundReverb>(file.c_str(), path.c_str(), b.build());
    if (!t) return nullptr;
    setTableProperty("Reverb", t);
    t->release();
    return t;
  }
  // Runs frames until the chain's fader is idle; how many it took.
  u32 runOut(u32 chain, u32 limit = 400) {
    // Gives 0 for a fader that is already idle, and the limit if it never becomes idle; 400 frames
    // are 8 seconds.
    u32 n = 0;
    while (sound->getReverbFader(chain)->getState() != 0 && n < limit) {
      frame(kFps);
      ++n;
    }
    return n;
  }
};

bool sameReverb(const Param& a, const Param& b) {
  if (a.fx.outputLevel != b.fx.outputLevel) return false;
  for (int i = 0; i < 7; ++i)
    if (a.fx.reverb[i] != b.fx.reverb[i]) return false;
  return true;
}

}  // namespace

TEST_F(ReverbFaderTest, APresetTableReachesTheSystemThroughItsProperty) {
  rSoundReverb* t = giveTable({preset(1, 50.0f)});
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(sound->getReverbResource(), t);
  EXPECT_EQ(t->getRefCount(), 1);
  rSoundEQ other;
  setTableProperty("Reverb", &other);
  EXPECT_EQ(sound->getReverbResource(), nullptr);
}

TEST_F(ReverbFaderTest, AFadeFromDryWetHundredToFortyOverTwoSecondsSendsSeventyAtOne) {
  ASSERT_NE(giveTable({preset(2, 40.0f, -6.0f)}), nullptr);
  const Param start = readReverb(1);
  ASSERT_EQ(start.fx.reverb[0], 100.0f);  // a chain's reverb starts fully wet
  sound->setReverbPreset(2, 1, 2000);
  frame(kFps);  // the start
  EXPECT_TRUE(sameReverb(readReverb(1), start));
  // 50 steps of 20 ms make 1000 of the 2000 ms, so the mix is 100 + (40 - 100) * 0.5 = 70.
  for (int i = 0; i < 50; ++i) frame(kFps);
  EXPECT_NEAR(sound->getReverbFader(1)->getElapsed(), 1000.0f, 1e-3f);
  const Param half = readReverb(1);
  EXPECT_NEAR(half.fx.reverb[0], 70.0f, 1e-3f);
  const f32 target = std::pow(10.0f, -6.0f / 20.0f);
  // The level fades between linear factors, not between decibels, so halfway it is the plain
  // average of the start and about 0.501.
  EXPECT_NEAR(half.fx.outputLevel, (start.fx.outputLevel + target) / 2.0f, 1e-4f);
  EXPECT_EQ(half.fx.reverb[2], start.fx.reverb[2]);  // values the preset shares stay put
  EXPECT_EQ(runOut(1), 50u);
  const Param end = readReverb(1);
  EXPECT_EQ(end.fx.reverb[0], 40.0f);
  EXPECT_FLOAT_EQ(end.fx.outputLevel, target);
  EXPECT_EQ(sound->getReverbFader(1)->getDuration(), 0.0f);
  // The other chains were not touched.
  EXPECT_TRUE(sameReverb(readReverb(0), start));
  EXPECT_TRUE(sameReverb(readReverb(2), start));
}

TEST_F(ReverbFaderTest, ADurationOfZeroAppliesThePresetAtTheFrameAfterTheStart) {
  ASSERT_NE(giveTable({preset(1, 10.0f, -20.0f)}), nullptr);
  sound->setReverbPreset(1, 0, 0);
  frame(kFps);
  EXPECT_EQ(readReverb(0).fx.reverb[0], 100.0f);
  EXPECT_EQ(sound->getReverbFader(0)->getState(), 2);
  frame(kFps);
  EXPECT_EQ(readReverb(0).fx.reverb[0], 10.0f);
  EXPECT_FLOAT_EQ(readReverb(0).fx.outputLevel, 0.1f);
  EXPECT_EQ(sound->getReverbFader(0)->getState(), 0);
}

TEST_F(ReverbFaderTest, OutputLevelsFromDecibels) {
  struct Case {
    f32 db;
    f32 linear;
  };
  // At -96 dB and below the factor is exactly 0, while -95 dB still gives about 0.000018. The step
  // at the floor is therefore part of what is checked.
  const Case cases[] = {{-96.0f, 0.0f}, {-120.0f, 0.0f}, {-95.0f, std::pow(10.0f, -95.0f / 20.0f)},
                        {0.0f, 1.0f}, {-20.0f, 0.1f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(sSound::cReverbFader::levelFromDecibel(c.db), c.linear) << c.db;
  }
  // A -96 dB preset as the chain receives it, at the end of a fade.
  ASSERT_NE(giveTable({preset(3, 80.0f, -96.0f)}), nullptr);
  sound->setReverbPreset(3, 0, 100);
  runOut(0);
  EXPECT_EQ(readReverb(0).fx.outputLevel, 0.0f);
  EXPECT_EQ(readReverb(0).fx.reverb[0], 80.0f);
}

TEST_F(ReverbFaderTest, AFadeTowardAnIdTheTableLacksEndsWithoutSending) {
  ASSERT_NE(giveTable({preset(1, 60.0f)}), nullptr);
  // Brings the chain to 60 first, so that a failed fade that sent the starting value of 100 would
  // be noticed.
  sound->setReverbPreset(1, 2, 0);
  runOut(2);
  const Param before = readReverb(2);
  for (u32 duration : {0u, 500u}) {
    sound->setReverbPreset(77, 2, duration);
    // A 500 ms fade would take 25 steps, so fewer than 5 frames show that the missing id ends it
    // early instead of at its full duration.
    EXPECT_LT(runOut(2), 5u) << duration;
    sSound::cReverbFader* f = sound->getReverbFader(2);
    EXPECT_EQ(f->getState(), 0) << duration;
    EXPECT_EQ(f->getChain(), 2u);  // its chain stays its own
    EXPECT_TRUE(sameReverb(readReverb(2), before)) << duration;
  }
  // A later fade still lands on chain 2.
  ASSERT_NE(giveTable({preset(4, 25.0f)}, "hall"), nullptr);
  sound->setReverbPreset(4, 2, 0);
  runOut(2);
  EXPECT_EQ(readReverb(2).fx.reverb[0], 25.0f);
  // Had the failed fades set the fader's chain back to 0, the new preset would have arrived here
  // instead of on chain 2.
  EXPECT_EQ(readReverb(0).fx.reverb[0], 100.0f);
}

TEST_F(ReverbFaderTest, RequestsWithoutATableOrAboveChainTwoDoNothing) {
  sound->setReverbPreset(1, 0, 0);  // no table yet
  EXPECT_EQ(sound->getReverbFader(0)->getState(), 0);
  ASSERT_NE(giveTable({preset(1, 60.0f)}), nullptr);
  // Chain 3 is the first number past the last chain, and the table does hold preset 1, so the
  // chain alone is the reason for the refusal.
  sound->setReverbPreset(1, 3, 0);
  for (u32 i = 0; i < sSound::REVERB_FADER_NUM; ++i) EXPECT_EQ(sound->getReverbFader(i)->getState(), 0) << i;
}

TEST_F(ReverbFaderTest, ReleasingTheTableHoldsTheFadeAndANewRequestStartsWhereTheChainIs) {
  ASSERT_NE(giveTable({preset(2, 0.0f), preset(3, 100.0f)}), nullptr);
  rSoundReverb* t = sound->getReverbResource();
  // The test needs a reference of its own, because releaseReverb gives up the system's and the
  // same table is handed back below.
  t->addRef();
  sound->setReverbPreset(2, 0, 1000);  // from the chain's 100
  for (int i = 0; i < 26; ++i) frame(kFps);  // the start and 25 steps: 500 ms
  const Param held = readReverb(0);
  EXPECT_NEAR(held.fx.reverb[0], 50.0f, 1e-3f);
  sound->releaseReverb();
  for (int i = 0; i < 10; ++i) frame(kFps);
  EXPECT_TRUE(sameReverb(readReverb(0), held));
  // Without a table the fade stays in state 2 and waits; it neither finishes nor returns to idle.
  EXPECT_EQ(sound->getReverbFader(0)->getState(), 2);
  sound->setReverbResource(t);
  t->release();
  // Toward 100 over 1,000 ms from the 50 the chain holds: 51 after one step.
  sound->setReverbPreset(3, 0, 1000);
  frame(kFps);
  frame(kFps);
  EXPECT_NEAR(readReverb(0).fx.reverb[0], 51.0f, 1e-3f);
}
