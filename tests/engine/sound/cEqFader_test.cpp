/*
 * Drives the equaliser faders of the sound system frame by frame and reads back what the units
 * hold. A preset table goes in through the "EQ" property; setEqPreset looks an id up in it, and
 * the preset's category picks the fader and the unit of the same index. A fader's state runs from
 * 0 (idle) to 1 (requested) and 2 (fading), then back to 0. The first frame after a request starts
 * the fade without sending anything, so a test must run one frame more than the fade has steps.
 */
#include "engine/sound/cEqFader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/sound/VoiceHandle.h"
#include "engine/sound/cAudioGraph.h"
#include "engine/sound/cVoice.h"
#include "tests/engine/sound/EffectPresetFixture.h"

namespace {

using kxtest::EqurBuilder;
using kxtest::EqurPreset;
using Param = sSound::NativeSystemApple::EffectParam;

constexpr f32 kFps = 30.0f;

class EqFaderTest : public EffectPresetTest {
 protected:
  // A table of these presets, loaded by the manager and handed over through "EQ".
  rSoundEQ* giveTable(std::vector<EqurPreset> presets, const char* name = "eq") {
    EqurBuilder b;
    b.presets = std::move(presets);
    const std::string file = std::string("sound/") + name + ".equr";
    const std::string path = std::string("sound\\") + name;
    rSoundEQ* t = load<rSoundEQ>(file.c_str(), path.c_str(), b.build());
    // gtest's ASSERT macros need a function that returns void, so a failed load comes back as null
    // and the callers assert on it.
    if (!t) return nullptr;
    setTableProperty("EQ", t);
    t->release();  // the system holds it now
    // The caller gets no reference of its own. A test that takes the table away from the system
    // and still needs it must call addRef first.
    return t;
  }
  s32 busyFaders() const {
    s32 n = 0;
    for (u32 i = 0; i < sSound::EQ_FADER_NUM; ++i) n += sound->getEqFader(i)->getState() != 0;
    return n;
  }
};

// Compares floats exactly, since the tests use it to show that a unit was left alone and even a
// tiny step has to count.
bool sameEq(const Param& a, const Param& b) {
  return a.eq.enable == b.eq.enable && a.eq.type == b.eq.type && a.eq.freq == b.eq.freq && a.eq.gain == b.eq.gain &&
         a.eq.q == b.eq.q;
}

// Needs n above zero, as an empty range would divide 0 by 0. A full sine of amplitude 0.1 gives
// about 0.0707.
f64 rmsOf(const f32* v, size_t n) {
  f64 sum = 0;
  for (size_t i = 0; i < n; ++i) sum += f64(v[i]) * v[i];
  return std::sqrt(sum / f64(n));
}

}  // namespace

TEST_F(EqFaderTest, APresetTableReachesTheSystemThroughItsProperty) {
  // The values are id, category, enable, type, frequency, gain and q, so this is preset 4 for unit
  // 2.
  rSoundEQ* t = giveTable({{4, 2, 1, 1, 700, 3.0f, 1.5f}});
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(sound->getEQ(), t);
  EXPECT_EQ(t->getRefCount(), 1);
  // The property takes only an equaliser table.
  rSoundReverb other;
  setTableProperty("EQ", &other);
  // A resource of the wrong type clears the property instead of leaving the earlier table in
  // place. t is not read from here on, because the system had held its one reference.
  EXPECT_EQ(sound->getEQ(), nullptr);
}

TEST_F(EqFaderTest, AOneSecondFadeAtThirtyFramesReachesThePresetAfterThirtyFrames) {
  ASSERT_NE(giveTable({{7, 1, 1, 1, 500, 9.0f, 2.0f}}), nullptr);
  const Param before = readEq(1);
  ASSERT_EQ(before.eq.freq, 2000u);
  sound->setEqPreset(7, 1000);
  sSound::cEqFader* f = sound->getEqFader(1);
  EXPECT_EQ(f->getState(), 1);
  frame(kFps);  // the start: enable and type at once, nothing sent yet
  EXPECT_EQ(f->getState(), 2);
  EXPECT_TRUE(sameEq(readEq(1), before));
  u32 frames = 1, lastFreq = 2000;
  f32 lastGain = 0.0f;
  // The cap of 40 ends the loop if the fader never goes idle; the frame count checked below then
  // fails.
  while (f->getState() != 0 && frames < 40) {
    frame(kFps);
    ++frames;
    const Param p = readEq(1);
    EXPECT_EQ(p.eq.enable, 1);
    EXPECT_LE(p.eq.freq, lastFreq);
    EXPECT_GE(p.eq.freq, 500u);
    EXPECT_GE(p.eq.gain, lastGain);
    lastFreq = p.eq.freq;
    lastGain = p.eq.gain;
  }
  // One frame of slack, because 1000/30 ms has no exact float value and the summed steps may land
  // just short of 1000.
  EXPECT_NEAR(f32(frames), 31.0f, 1.0f);  // the start plus about 30 steps
  const Param end = readEq(1);
  EXPECT_EQ(end.eq.freq, 500u);
  EXPECT_EQ(end.eq.gain, 9.0f);
  EXPECT_EQ(end.eq.q, 2.0f);
  // The other units were not touched.
  for (u32 unit : {0u, 2u, 3u}) EXPECT_EQ(readEq(unit).eq.freq, 2000u) << unit;
}

TEST_F(EqFaderTest, AToneThroughTheChainFollowsTheFade) {
  ASSERT_NE(giveTable({{1, 0, 1, 1, 1000, 12.0f, 1.0f}}), nullptr);
  sSound::NativeSystemApple* back = sound->getNativeSystem();
  sSound::cVoice voice;
  voice.mChannels = 2;
  voice.mChain4 = 0;
  voice.mChannelGain[0] = voice.mChannelGain[1] = 1.0f;
  auto* h = back->acquireVoiceHandle(0, 0, &voice);
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(h->attach(&voice));
  ASSERT_TRUE(h->connect());
  sSound::NativeSystemApple::Voice* n = h->getNative();
  // Keeps its position between callbacks so that the phase runs on from block to block; a jump
  // would disturb the measured level.
  struct Tone {
    u64 position = 0;
    static void render(void* self, u32 frames, f32* const* buffers, u32 channels) {
      Tone* t = static_cast<Tone*>(self);
      const f64 w = 2 * 3.14159265358979 * 1000.0 / 44100.0;
      for (u32 i = 0; i < frames; ++i)
        for (u32 c = 0; c < channels; ++c) buffers[c][i] = f32(0.1 * std::sin(w * f64(t->position + i)));
      t->position += frames;
    }
  } tone;
  // Replaces the input of the voice's mixer bus with the tone, so the rest of the path is the real
  // one. The bus is known only after the handle has connected.
  ASSERT_TRUE(back->getGraph()->graph->setInputCallback(back->getNode(n->mMixer), u32(n->mBus), &Tone::render, &tone));
  cManualAudioSink* pump = manualPump();
  ASSERT_NE(pump, nullptr);
  // What one game frame of output holds; the level is taken from its second half.
  constexpr u32 kBlock = 1470;
  // A frame at 30 fps is 44100 / 30 = 1470 samples. The measured half, 735 samples, holds 16.67
  // periods of 1 kHz, so readings waver slightly with the phase and the checks need a tolerance.
  std::vector<f32> left(kBlock), right(kBlock);
  auto levelDb = [&] {
    // The setting has to be sent before the render, or the block would still sound with the
    // previous one. The result is relative to a sine of amplitude 0.1, so 0 dB means unchanged.
    h->updateParameters();  // as a voice's update sends its chain's setting
    h->sendFilter();
    pump->render(kBlock, left.data(), right.data());
    return 20.0 * std::log10(rmsOf(left.data() + kBlock / 2, kBlock / 2) / (0.1 / std::sqrt(2.0)));
  };
  for (int i = 0; i < 4; ++i) levelDb();  // connected and playing
  EXPECT_NEAR(levelDb(), 0.0, 0.1);  // the unit is flat before the fade

  sound->setEqPreset(1, 1000);
  std::vector<f64> levels;
  for (int i = 0; i < 40 && (levels.empty() || sound->getEqFader(0)->getState() != 0); ++i) {
    frame(kFps);
    levels.push_back(levelDb());
  }
  EXPECT_EQ(sound->getEqFader(0)->getState(), 0);
  EXPECT_EQ(readEq(0).eq.freq, 1000u);
  // Louder step by step as the peak moves onto the tone and grows.
  for (size_t i = 1; i < levels.size(); ++i) EXPECT_GE(levels[i], levels[i - 1] - 0.05) << i;
  // Halfway the gain must lie clearly between the ends, which rules out both a jump to the target
  // and a fade that stalls.
  EXPECT_GT(levels[levels.size() / 2], 1.0);
  EXPECT_LT(levels[levels.size() / 2], 11.0);
  for (int i = 0; i < 15; ++i) levelDb();
  EXPECT_NEAR(levelDb(), 12.0, 0.2);
  // Given back while voice and tone are still in scope, as the handle is attached to one and the
  // bus callback points to the other.
  h->release();
}

TEST_F(EqFaderTest, RequestsThatNameNoFaderDoNothing) {
  struct Case {
    const char* what;
    bool table;
    s32 id;
  };
  const Case cases[] = {
      {"no table", false, 1},
      {"an id the table lacks", true, 9},
      {"a preset of category 7", true, 2},
  };
  for (const Case& c : cases) {
    if (c.table) {
      ASSERT_NE(giveTable({{1, 0, 1, 1, 800, 2.0f, 1.0f}, {2, 7, 1, 1, 800, 2.0f, 1.0f}}), nullptr);
    } else {
      setTableProperty("EQ", nullptr);
    }
    // With a fade time of 0 a wrongly accepted request would show in the unit by the second frame,
    // so the three frames below are enough.
    sound->setEqPreset(c.id, 0);
    EXPECT_EQ(busyFaders(), 0) << c.what;
    for (int i = 0; i < 3; ++i) frame(kFps);
    for (u32 unit = 0; unit < 4; ++unit) EXPECT_EQ(readEq(unit).eq.freq, 2000u) << c.what;
  }
}

TEST_F(EqFaderTest, AFadeTimeOfZeroAppliesThePresetAtTheNextFrame) {
  ASSERT_NE(giveTable({{3, 3, 1, 2, 300, -4.0f, 0.5f}}), nullptr);
  sound->setEqPreset(3, 0);
  frame(kFps);
  EXPECT_EQ(readEq(3).eq.freq, 2000u);
  frame(kFps);
  const Param p = readEq(3);
  EXPECT_EQ(p.eq.enable, 1);
  EXPECT_EQ(p.eq.type, 2u);
  EXPECT_EQ(p.eq.freq, 300u);
  EXPECT_EQ(p.eq.gain, -4.0f);
  EXPECT_EQ(sound->getEqFader(3)->getState(), 0);
}

TEST_F(EqFaderTest, APresetGoneByFadeTimeReturnsTheFaderToItsDefaultsWithoutSending) {
  ASSERT_NE(giveTable({{5, 2, 1, 1, 400, 6.0f, 3.0f}}, "first"), nullptr);
  sound->setEqPreset(5, 100);
  frame(20.0f);  // frames of exactly 50 ms
  frame(20.0f);
  // One step of 50 ms out of 100 has been sent, so the frequency is about 1200, halfway from 2000
  // to 400.
  const Param midway = readEq(2);
  EXPECT_NE(midway.eq.freq, 2000u);
  // Another table without id 5 takes over before the fade ends.
  ASSERT_NE(giveTable({{6, 2, 1, 1, 900, 1.0f, 1.0f}}, "second"), nullptr);
  frame(20.0f);
  sSound::cEqFader* f = sound->getEqFader(2);
  EXPECT_EQ(f->getState(), 0);
  EXPECT_EQ(f->getTarget(), -1);
  EXPECT_EQ(f->getParam().eq.freq, 2000u);
  EXPECT_EQ(f->getParam().eq.q, 0.7f);
  EXPECT_TRUE(sameEq(readEq(2), midway));  // nothing more was sent
}

TEST_F(EqFaderTest, WithoutATableFadesWaitAndANewRequestStartsWhereTheUnitIs) {
  // Both presets have category 0, so the second request takes over the fader that the first one
  // left waiting.
  ASSERT_NE(giveTable({{1, 0, 1, 1, 1000, 10.0f, 1.0f}, {2, 0, 1, 1, 3000, -10.0f, 1.0f}}), nullptr);
  rSoundEQ* t = sound->getEQ();
  // Keeps the table alive while the system lets go of it; released again once setEQ has handed it
  // back.
  t->addRef();
  sound->setEqPreset(1, 1000);
  for (int i = 0; i < 10; ++i) frame(kFps);
  const Param held = readEq(0);
  sound->setEQ(nullptr);
  for (int i = 0; i < 10; ++i) frame(kFps);
  EXPECT_TRUE(sameEq(readEq(0), held));
  EXPECT_EQ(sound->getEqFader(0)->getState(), 2);
  // Back with a table, a new request fades on from what the unit holds.
  sound->setEQ(t);
  t->release();
  sound->setEqPreset(2, 1000);
  frame(kFps);
  frame(kFps);
  const Param next = readEq(0);
  // The first frame takes the held value as the start and the second moves a thirtieth of the way.
  // From about 1700 Hz that is 1700 + 1300 / 30, or about 1743.
  EXPECT_NEAR(f32(next.eq.freq), f32(held.eq.freq) + (3000.0f - f32(held.eq.freq)) / 30.0f, 1.0f);
  EXPECT_NEAR(next.eq.gain, held.eq.gain + (-10.0f - held.eq.gain) / 30.0f, 1e-3f);
}
