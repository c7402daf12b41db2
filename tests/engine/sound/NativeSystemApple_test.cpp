/*
 * Tests the sound back end by connecting synthetic signals to its voices, rendering by hand and
 * checking the samples that come out, along with unit parameters and the graph's flags. Most tests
 * build a new BackEnd, take voices with addVoice() or allocVoice(), and read the left and right
 * buffers. Order matters: a connection is taken up after one render and heard from the next, so
 * measurements call settle() first or skip the first 512 frames. The output choice and the silence
 * hint belong to the process, so the tests that change them put them back.
 */
#include "engine/sound/NativeSystemApple.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/KxPropertyList.h"
#include "engine/sound/NativeAudioDevice.h"
#include "engine/sound/cAudioReverb.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "engine/sound/NativeLockOrder.h"
#include "tests/engine/sound/BackEndFixture.h"
#include "tests/engine/sound/SoundSystemFixture.h"

namespace {

// A signal gets a frame number and a channel and returns a sample. With a constant 1.0, the
// rendered value can be read directly as the gain of the path.
f32 constantOne(u64, u32) { return 1.0f; }

// Two renders: the graph takes the connection after the first and the
// voices start before the second.
void settle(BackEnd& b) {
  b.render(512);
  b.render(512);
  b.clearOutput();
}

// Root mean square from an index on, which lets a caller leave out the start-up part. The index
// must lie below the size, or the mean is taken over nothing and divides by zero.
f64 rms(const std::vector<f32>& v, size_t from) {
  f64 sum = 0;
  for (size_t i = from; i < v.size(); ++i) sum += f64(v[i]) * v[i];
  return std::sqrt(sum / f64(v.size() - from));
}

}  // namespace

TEST(NativeSystemApple, BuildsTheGraphOfItsOptions) {
  struct Case {
    NSA::Options options;
    u32 connections;
    u32 busesPerMixer;
    bool hasChainTwo;
  };
  const Case cases[] = {
      // Each with the external input's callback on the master mixer.
      {{0, 1, 0}, 21, 32, true},   // the game's: three effect chains
      {{0, 0, 0}, 11, 32, false},  // two plain chains
      {{1, 1, 0}, 21, 32, true},   // per-voice buses
  };
  for (const Case& c : cases) {
    BackEnd b(c.options);
    ASSERT_TRUE(b.started);
    EXPECT_EQ(b.graph->graph->getInteractionCount(), c.connections);
    EXPECT_EQ(b.graph->interactionCount.load(), c.connections);
    EXPECT_EQ(b.graph->busesPerMixer, c.busesPerMixer);
    EXPECT_TRUE(b.graph->ready.load());
    EXPECT_TRUE(b.back->isGraphRunning());
    for (s32 m = 0; m <= NSA::UNIT_MASTER; ++m) EXPECT_NE(b.back->getUnit(m), nullptr) << m;
    EXPECT_EQ(b.back->getUnit(NSA::UNIT_EQ + 2) != nullptr, c.hasChainTwo);
    EXPECT_EQ(b.back->getUnit(NSA::UNIT_REVERB + 2) != nullptr, c.hasChainTwo);
    EXPECT_EQ(b.back->getUnit(NSA::UNIT_SPARE + 5) != nullptr, c.hasChainTwo);
    // Mixers 4-7 and the spare converters are there and hear nothing.
    for (s32 unit : {4, 5, 6, 7, 24, 25, 26, 27, 28, 29}) {
      cAudioNode* n = b.back->getUnit(unit);
      // Units that an option set leaves out are null, so there is nothing to look at.
      if (!n) continue;
      for (u32 e = 0; e < n->getInputCount(); ++e) {
        EXPECT_LT(n->getInput(e)->node, 0) << unit;
        EXPECT_EQ(n->getInput(e)->proc, nullptr) << unit;
      }
    }
    auto* mixer = static_cast<cAudioMixer*>(b.back->getUnit(1));
    // Mono buses come first and stereo buses follow, so this is both the number of mono buses and
    // the index of the first stereo one: with 16, bus 15 is the last mono bus and bus 16 the first
    // stereo bus.
    const u32 mono = c.options.perVoiceBuses ? 24 : 16;
    EXPECT_EQ(mixer->getBusChannels(0), 1u);
    EXPECT_EQ(mixer->getBusChannels(mono - 1), 1u);
    EXPECT_EQ(mixer->getBusChannels(mono), 2u);
    EXPECT_EQ(mixer->getBusSpatialization(0), cAudioMixer::SPATIAL_EQUAL_POWER);
    EXPECT_EQ(mixer->getBusSpatialization(mono), cAudioMixer::SPATIAL_STEREO_PASS_THROUGH);
  }
}

TEST(NativeSystemApple, SessionRecordAndConstantSlots) {
  BackEnd b;
  EXPECT_EQ(b.graph->category, 0u);
  EXPECT_EQ(b.graph->sampleRate, 44100.0);
  EXPECT_NEAR(b.graph->preferredBufferDuration, 0.0116f, 0.0001f);
  EXPECT_EQ(b.graph->voiceCount, 16u);
  EXPECT_EQ(b.back->getUpdateInterval(), 5u);
  EXPECT_EQ(b.back->query10(), 0);
  EXPECT_EQ(b.back->query15(), 300);
  EXPECT_EQ(b.back->query19(), -1);
  EXPECT_EQ(b.back->query20(), 64);
  EXPECT_FALSE(b.back->isInterrupted());
  EXPECT_FLOAT_EQ(b.back->getCategoryVolume(2), 0.5f);
  // Setting the third option moves the session from category 0 to 1. The silence hint test uses
  // the same options for a session that ignores the hint.
  BackEnd solo({0, 1, 1});
  EXPECT_EQ(solo.graph->category, 1u);
}

TEST(NativeSystemApple, ThreadStepsCallTheSoundSystem) {
  BackEnd b;
  b.back->processStep();
  EXPECT_EQ(b.owner.processed.load(), 1u);
  b.back->updateThreadStep();
  EXPECT_EQ(b.owner.updated.load(), 1u);
  b.back->loadThreadStep();
  // One load step leaves this counter at 4, where the process and update steps each count 1.
  EXPECT_EQ(b.owner.loaded.load(), 4u);
  // A change waiting for the graph holds request processing back.
  TestSignal s{constantOne};
  ASSERT_NE(b.addVoice(2, -1, &s), nullptr);
  b.back->processStep();
  EXPECT_EQ(b.owner.processed.load(), 1u);
  // These two renders take the connection and start the voice. Nothing is waiting after that, so
  // the next processStep() gets through and the count goes from 1 to 2.
  settle(b);
  b.back->processStep();
  EXPECT_EQ(b.owner.processed.load(), 2u);
  // Without a graph the update does not run.
  b.back->stopGraph();
  b.back->updateThreadStep();
  EXPECT_EQ(b.owner.updated.load(), 1u);
}

// Follows updateState through one change: 1 when addVoice() asks for the connection, 2 once a
// render has taken it, and 0 when the voices have started. The signal is not pulled before that
// last step, so the voice loses none of its beginning.
TEST(NativeSystemApple, AConnectionIsHeardFromTheRenderAfterTheGraphTakesIt) {
  BackEnd b;
  b.render(512);
  TestSignal s{constantOne};
  NSA::Voice* v = b.addVoice(2, -1, &s);
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(b.graph->ready.load());
  EXPECT_EQ(b.graph->updateState.load(), 1);
  EXPECT_EQ(v->mState.load(), NSA::Voice::STATE_DISCONNECTED);
  b.clearOutput();
  b.render(512);  // the change is taken after this render
  EXPECT_EQ(b.graph->updateState.load(), 2);
  EXPECT_EQ(b.left[0], 0.0f);
  EXPECT_EQ(s.pulled, 0u);
  b.clearOutput();
  b.render(512);  // the voices start before this one
  EXPECT_TRUE(b.graph->ready.load());
  EXPECT_EQ(b.graph->updateState.load(), 0);
  EXPECT_EQ(v->mState.load(), NSA::Voice::STATE_PLAYING);
  EXPECT_EQ(b.left[0], 1.0f);
  EXPECT_EQ(b.right[511], 1.0f);

  // Released, the voice is silent from the next render and settles idle.
  const s32 bus = v->mBus;
  b.back->releaseVoice(v);
  EXPECT_EQ(v->mPendingBus.load(), bus);
  b.clearOutput();
  b.render(512);
  b.render(512);
  // Frame 512 is the first one of the second render after the release.
  EXPECT_EQ(b.left[512], 0.0f);
  EXPECT_EQ(v->mState.load(), NSA::Voice::STATE_IDLE);
  EXPECT_EQ(v->mPendingBus.load(), -1);
  EXPECT_TRUE(v->mFree.load());
  // Back at the 21 connections the graph has without any voice, so the released one has left
  // nothing behind.
  EXPECT_EQ(b.graph->graph->getInteractionCount(), 21u);
}

TEST(NativeSystemApple, ReleasingAnUnconnectedVoiceKeepsAPendingChange) {
  BackEnd b;
  TestSignal s{constantOne};
  NSA::Voice* playing = b.addVoice(2, -1, &s);
  ASSERT_NE(playing, nullptr);
  NSA::Voice* unused = b.back->allocVoice(1);
  ASSERT_NE(unused, nullptr);
  // This voice was never connected, so its release has no change of its own to wait for. It must
  // still not mark the graph ready, because the connection of the playing voice has not been taken
  // yet.
  b.back->releaseVoice(unused);
  EXPECT_FALSE(b.graph->ready.load());
  b.render(512);
  b.render(512);
  EXPECT_EQ(playing->mState.load(), NSA::Voice::STATE_PLAYING);
  EXPECT_EQ(b.left[512], 1.0f);
  // With nothing pending, a release marks the graph ready.
  NSA::Voice* other = b.back->allocVoice(1);
  // Cleared by hand so that only the release below can have set it again.
  b.graph->ready.store(false);
  b.back->releaseVoice(other);
  EXPECT_TRUE(b.graph->ready.load());
}

// A voice goes to the mixer one above its chain, so chain 2 plays on mixer 3, but only if that
// chain exists with the given options. Chain -1 and chains out of range fall back to mixer 0. With
// two plain chains, chain 1 still gets mixer 2 while chain 2 already falls back.
TEST(NativeSystemApple, MixerOfEachChain) {
  struct Case {
    NSA::Options options;
    s32 chain;
    s32 mixer;
  };
  const Case cases[] = {
      {{0, 1, 0}, -1, 0}, {{0, 1, 0}, 0, 1}, {{0, 1, 0}, 2, 3},
      {{0, 1, 0}, 3, 0},  // would be the unconnected mixer 4: plays dry
      {{0, 0, 0}, 1, 2},  {{0, 0, 0}, 2, 0}, {{0, 0, 0}, -1, 0},
  };
  for (const Case& c : cases) {
    // The choice of mixer depends on the options alone, so a bare Graph that was never started is
    // enough here.
    NSA::Graph g;
    NSA back(&g, nullptr, 12, c.options);
    EXPECT_EQ(back.mixerOfVoice(c.chain), c.mixer) << c.chain;
  }
  // A voice of chain 3 is heard.
  BackEnd b;
  TestSignal s{constantOne};
  ASSERT_NE(b.addVoice(2, 3, &s), nullptr);
  b.render(1024);
  EXPECT_EQ(b.left[1023], 1.0f);
}

// The azimuth is clamped to -45 to 45 degrees and spread over a quarter circle: left is the cosine
// and right the sine of (azimuth + 45) / 90 * pi / 2. For 22.5 that is 0.75 * pi / 2 = 0.375 pi,
// giving about 0.383 left and 0.924 right. The squares add up to 1 at every position.
TEST(NativeSystemApple, MonoBusesPanByAzimuthWithEqualPower) {
  struct Case {
    f32 azimuth;
    f32 left, right;
  };
  const f32 h = std::sqrt(0.5f);
  const Case cases[] = {
      {0.0f, h, h},
      {-45.0f, 1.0f, 0.0f},
      {45.0f, 0.0f, 1.0f},
      {-90.0f, 1.0f, 0.0f},  // beyond the range: clamped
      {22.5f, std::cos(0.375f * 3.14159265f), std::sin(0.375f * 3.14159265f)},
  };
  for (const Case& c : cases) {
    BackEnd b;
    TestSignal s{constantOne};
    NSA::Voice* v = b.addVoice(1, -1, &s);
    ASSERT_NE(v, nullptr);
    b.back->setVoiceAzimuth(v, c.azimuth);
    settle(b);
    b.render(512);
    EXPECT_NEAR(b.left[100], c.left, 1e-6) << c.azimuth;
    EXPECT_NEAR(b.right[100], c.right, 1e-6) << c.azimuth;
  }
}

// The mixer gets 20 * log10(gain), held between -96 and 6 dB. A gain of 0.5 becomes -6.02 dB,
// while 2.0 would be 6.02 dB and is cut to 6, which is heard as 1.99526. Zero has no logarithm and
// is sent as the -96 dB floor. As a plain factor that floor would be about 1.6e-5, more than the
// tolerance below, so the mixer has to treat it as silence.
TEST(NativeSystemApple, VoiceGainIsSentInDecibelsAndClamped) {
  struct Case {
    f32 gain;
    f32 sentDb;
    f32 heard;
  };
  const Case cases[] = {
      {1.0f, 0.0f, 1.0f},
      {0.5f, -6.0206f, 0.5f},
      {2.0f, 6.0f, 1.99526f},
      {10.0f, 6.0f, 1.99526f},
      {0.0f, -96.0f, 0.0f},
      {NSA::SILENCED_GAIN, -96.0f, 0.0f},
  };
  for (const Case& c : cases) {
    BackEnd b;
    TestSignal s{constantOne};
    NSA::Voice* v = b.addVoice(2, -1, &s);
    ASSERT_NE(v, nullptr);
    b.back->setVoiceGain(v, c.gain);
    auto* mixer = static_cast<cAudioMixer*>(b.back->getUnit(0));
    EXPECT_NEAR(mixer->getBusParameter(u32(v->mBus), cAudioMixer::PARAM_GAIN), c.sentDb, 1e-3) << c.gain;
    // The voice keeps the gain it was asked for, not the clamped one: 10.0 stays 10.0 here
    // although only 6 dB were sent.
    EXPECT_EQ(v->mGain, c.gain);
    settle(b);
    b.render(512);
    EXPECT_NEAR(b.left[7], c.heard, 1e-5) << c.gain;
  }
}

TEST(NativeSystemApple, AStereoBusAtGainOnePassesExactlyThroughEveryChain) {
  for (s32 chain : {-1, 0, 1, 2}) {
    BackEnd b;
    // All three chains are made dry, so the same setup serves each pass and no reverb is added to
    // samples that must match bit for bit.
    for (u32 j = 0; j < 3; ++j) b.dryChain(j);
    // The channels have different amplitudes, so swapped or mixed channels would show, and the
    // small n % 7 staircase makes a shift by a single frame visible.
    TestSignal s{[](u64 n, u32 c) { return std::sin(0.01f * f32(n)) * (c ? 0.3f : 0.9f) + 0.001f * f32(n % 7); }};
    ASSERT_NE(b.addVoice(2, chain, &s), nullptr);
    b.render(512);
    b.render(512);  // starts with this render, at the signal's first sample
    b.render(4096);
    // A second signal with the same function supplies the expected samples without touching the
    // one being played. Its sample 0 belongs at output frame 512, where the voice starts; the loop
    // covers the rest of that render and the 4096 frames after it.
    TestSignal expect{s.sample};
    for (size_t i = 0; i < 4096 + 512; ++i) {
      ASSERT_EQ(b.left[512 + i], expect.sample(i, 0)) << "chain " << chain << " frame " << i;
      ASSERT_EQ(b.right[512 + i], expect.sample(i, 1)) << "chain " << chain << " frame " << i;
    }
  }
}

// The rate is held between 0.25 and 4 and then multiplied by the source rate over 44100. Rate 8
// therefore steps by 4 and rate 0.1 by 0.25, while rate 1.5 on a 32000 Hz source steps by about
// 1.088 input frames per output frame.
TEST(NativeSystemApple, RatesAndSourceRatesResampleALinearRampExactly) {
  struct Case {
    f32 rate;
    f64 sourceRate;
    f64 step;  // input frames per output frame
  };
  const Case cases[] = {
      {1.0f, 44100, 1.0},   {2.0f, 44100, 2.0},  {0.5f, 44100, 0.5},        {8.0f, 44100, 4.0},
      {0.1f, 44100, 0.25},  {1.0f, 22050, 0.5},  {1.0f, 48000, 48000 / 44100.0}, {4.0f, 48000, 4 * 48000 / 44100.0},
      {1.5f, 32000, 1.5 * 32000 / 44100.0},
  };
  for (const Case& c : cases) {
    BackEnd b;
    TestSignal s{[](u64 n, u32 c2) { return 0.0001f * f32(n) * (c2 ? -1.0f : 1.0f); }};
    // The voice is set up by hand instead of through addVoice(), so that its source rate and
    // playing rate are in place before it is connected.
    NSA::Voice* v = b.back->allocVoice(2);
    ASSERT_NE(v, nullptr);
    v->mSampleRate = c.sourceRate;
    b.back->setVoiceRate(v, c.rate);
    ASSERT_TRUE(b.back->connectVoice(v, -1));
    ASSERT_TRUE(b.graph->graph->setInputCallback(b.back->getNode(v->mMixer), u32(v->mBus), &TestSignal::render, &s));
    settle(b);
    b.render(2048);
    // The cubic interpolator follows a straight line exactly: the output
    // climbs by the step per frame.
    for (size_t i = 1; i < b.left.size(); ++i) {
      ASSERT_NEAR(b.left[i] - b.left[i - 1], 0.0001 * c.step, 2e-6) << c.rate << " " << c.sourceRate << " " << i;
      ASSERT_NEAR(b.right[i] + b.left[i], 0.0f, 1e-6);
    }
    // It reads what it plays, plus its look-ahead.
    EXPECT_NEAR(f64(s.pulled), (2048 + 512) * c.step, 8.0) << c.rate;
  }
}

TEST(NativeSystemApple, AFlatEqualiserAndADryReverbPassSamplesUnchanged) {
  BackEnd b;
  b.dryChain(0);
  EXPECT_EQ(b.back->getUnit(NSA::UNIT_REVERB)->getParameter(cAudioReverb::PARAM_DRY_WET_MIX), 0.0f);
  // Multiplying by 7919 makes the samples jump about between -1.0 and 0.999 (frame 0 gives -1.0,
  // frame 1 gives 0.919), so any smoothing by a filter would change them.
  TestSignal s{[](u64 n, u32) { return f32((n * 7919) % 2000) / 1000.0f - 1.0f; }};
  ASSERT_NE(b.addVoice(2, 0, &s), nullptr);
  b.render(1024 + 8192);
  // The voice starts at output frame 512, so output frame 1024 holds sample 512.
  for (size_t i = 0; i < 8192; ++i) ASSERT_EQ(b.left[1024 + i], s.sample(i + 512, 0)) << i;
}

TEST(NativeSystemApple, APeakMeasuresItsGainAtItsCentre) {
  struct Case {
    u32 freq;
    f32 gain;
    f32 q;
  };
  const Case cases[] = {{1000, 12.0f, 1.0f}, {250, -9.0f, 2.0f}, {5000, 6.0f, 0.7f}, {2000, 20.0f, 4.0f}};
  for (const Case& c : cases) {
    BackEnd b;
    b.dryChain(0);
    NSA::EffectParam p;
    p.kind = 1;
    p.index = 0;
    p.eq = {1, 1, c.freq, c.gain, c.q};
    ASSERT_TRUE(b.back->setEffectParam(p));
    NSA::Filter filter;
    // A setting reaches the unit in two steps: applyEqSetting() copies it into a filter and marks
    // that pending, and sendFilter() passes it to the chain's unit and clears the mark.
    b.back->applyEqSetting(0, &filter);
    EXPECT_TRUE(filter.on && filter.pending);
    b.back->sendFilter(0, &filter);
    EXPECT_FALSE(filter.pending);
    const f64 w = 2 * 3.14159265358979 * c.freq / 44100.0;
    // An amplitude of 0.1 leaves headroom: the 20 dB case multiplies it by 10 and peaks at about
    // 1.0.
    TestSignal s{[w](u64 n, u32) { return f32(0.1 * std::sin(w * f64(n))); }};
    ASSERT_NE(b.addVoice(2, 0, &s), nullptr);
    b.render(44100);
    // Only the second half of the second is measured, after the filter has settled. The divisor is
    // the RMS of the input sine, so the ratio is the filter's gain alone.
    const f64 db = 20.0 * std::log10(rms(b.left, 22050) / (0.1 / std::sqrt(2.0)));
    EXPECT_NEAR(db, c.gain, 0.2) << c.freq;
  }
}

TEST(NativeSystemApple, MasterEqualiserFollowsSettingThree) {
  BackEnd b;
  cAudioNode* master = b.back->getUnit(NSA::UNIT_EQ + 3);
  NSA::EffectParam p;
  p.kind = 1;
  p.index = 3;
  p.eq = {1, 1, 800, 4.0f, 2.0f};
  b.back->setEffectParam(p);
  // Chain -1 means the master: setting 3 goes straight to its unit, without a voice's filter in
  // between, which is why null is passed.
  b.back->applyEqSetting(-1, nullptr);
  EXPECT_EQ(master->getParameter(cAudioEqualizer::PARAM_FREQUENCY), 800.0f);
  EXPECT_EQ(master->getParameter(cAudioEqualizer::PARAM_GAIN), 4.0f);
  // Another type, or disabled: flat.
  p.eq.type = 2;
  b.back->setEffectParam(p);
  b.back->applyEqSetting(-1, nullptr);
  EXPECT_EQ(master->getParameter(cAudioEqualizer::PARAM_GAIN), 0.0f);
  // Flat does not just mean gain 0: frequency and Q return to their resting values too, so nothing
  // of the 800 Hz setting stays in the unit.
  EXPECT_EQ(master->getParameter(cAudioEqualizer::PARAM_FREQUENCY), 2000.0f);
  EXPECT_FLOAT_EQ(master->getParameter(cAudioEqualizer::PARAM_Q), 0.1f);
  // A disabled chain setting switches a voice's filter off, and the voice
  // then sets its chain's unit flat.
  NSA::Filter filter{true, 1, 500, 3.0f, 1.0f, true};
  b.back->applyEqSetting(1, &filter);
  EXPECT_FALSE(filter.on);
  // The unit is first given 3 dB, so that flattening it can be seen. Note the argument order:
  // setEq() takes Q before gain, while the eq record holds gain before Q.
  b.back->setEq(1, 500, 1.0f, 3.0f);
  b.back->sendFilter(1, &filter);
  EXPECT_EQ(b.back->getUnit(NSA::UNIT_EQ + 1)->getParameter(cAudioEqualizer::PARAM_GAIN), 0.0f);
}

// One value out of range drops the whole call: in the 15 Hz case the valid Q of 2.0 is not sent
// either, and the unit keeps 2000 Hz and Q 0.1. The upper edges 22050 Hz, Q 20 and 20 dB are still
// accepted. NaN is refused as well.
TEST(NativeSystemApple, EqualiserValuesOutsideTheUnitsRangesAreNotSent) {
  struct Case {
    const char* what;
    u32 unit;
    f32 freq, q, gain;
    bool sent;
  };
  const Case cases[] = {
      {"in range", 0, 440, 2.0f, -6.0f, true},   {"15 Hz", 0, 15, 2.0f, -6.0f, false},
      {"Q 0.05", 1, 440, 0.05f, -6.0f, false},   {"25 dB", 2, 440, 2.0f, 25.0f, false},
      {"edges", 3, 22050, 20.0f, 20.0f, true},   {"above Nyquist", 0, 22051, 1.0f, 0.0f, false},
      {"NaN gain", 1, 440, 1.0f, NAN, false},    {"no such unit", 4, 440, 1.0f, 1.0f, false},
  };
  for (const Case& c : cases) {
    BackEnd b;
    b.back->setEq(c.unit, c.freq, c.q, c.gain);
    // Index 4 has no equaliser to inspect; that case only makes sure the call returns.
    cAudioNode* eq = c.unit <= 3 ? b.back->getUnit(NSA::UNIT_EQ + s32(c.unit)) : nullptr;
    if (!eq) {
      EXPECT_FALSE(c.sent) << c.what;
      continue;
    }
    EXPECT_EQ(eq->getParameter(cAudioEqualizer::PARAM_FREQUENCY), c.sent ? c.freq : 2000.0f) << c.what;
    EXPECT_EQ(eq->getParameter(cAudioEqualizer::PARAM_Q), c.sent ? c.q : 0.1f) << c.what;
  }
  // Without effect chains, units 2 and 3 and the reverbs do not exist.
  BackEnd plain({0, 0, 0});
  // These calls have no unit to reach and must simply return.
  plain.back->setEq(2, 440, 2.0f, 3.0f);
  plain.back->setEq(3, 440, 2.0f, 3.0f);
  const f32 values[7] = {50, 0, 0.01f, 0.02f, 1, 1, 1};
  plain.back->setReverb(0, values);
  EXPECT_EQ(plain.back->getUnit(NSA::UNIT_EQ + 2), nullptr);
  EXPECT_EQ(plain.back->getUnit(NSA::UNIT_REVERB), nullptr);
}

TEST(NativeSystemApple, AReverbGivenTheValuesItHasSendsNothing) {
  BackEnd b;
  cAudioNode* reverb = b.back->getUnit(NSA::UNIT_REVERB + 1);
  const f32 a[7] = {40, -3, 0.01f, 0.08f, 2.0f, 1.0f, 10.0f};
  b.back->setReverb(1, a);
  EXPECT_EQ(reverb->getParameter(cAudioReverb::PARAM_DRY_WET_MIX), 40.0f);
  // Changed behind the cache's back: the same values again send nothing.
  reverb->setParameter(cAudioReverb::PARAM_DRY_WET_MIX, 70.0f);
  b.back->setReverb(1, a);
  EXPECT_EQ(reverb->getParameter(cAudioReverb::PARAM_DRY_WET_MIX), 70.0f);
  // Only the last of the seven values differs, yet the whole set is sent again, which is why the
  // dry/wet mix goes back from 70 to 40.
  f32 other[7] = {40, -3, 0.01f, 0.08f, 2.0f, 1.0f, 11.0f};
  b.back->setReverb(1, other);
  EXPECT_EQ(reverb->getParameter(cAudioReverb::PARAM_DRY_WET_MIX), 40.0f);
  EXPECT_EQ(reverb->getParameter(cAudioReverb::PARAM_RANDOMIZE_REFLECTIONS), 11.0f);
  // A disabled effect sends its values with dry/wet 0.
  b.setChainReverb(2, a, false);
  EXPECT_EQ(b.back->getUnit(NSA::UNIT_REVERB + 2)->getParameter(cAudioReverb::PARAM_DRY_WET_MIX), 0.0f);
  EXPECT_EQ(b.back->getUnit(NSA::UNIT_REVERB + 2)->getParameter(cAudioReverb::PARAM_DECAY_AT_0HZ), 2.0f);
}

TEST(NativeSystemApple, AReverbImpulseFallsSixtyDecibelsInItsDecayTime) {
  struct Case {
    f32 decay;
    f32 maxDelay;
    f32 reflections;
  };
  const Case cases[] = {{0.5f, 0.05f, 1}, {1.0f, 0.05f, 100}, {2.0f, 0.1f, 1000}, {1.0f, 0.03f, 10}};
  for (const Case& c : cases) {
    BackEnd b;
    // A mix of 100 leaves only the reverb's own output. The two decay times are equal, which
    // switches damping off, so a single decay time can be measured over the whole signal.
    const f32 values[7] = {100, 0, 0.008f, c.maxDelay, c.decay, c.decay, c.reflections};
    b.setChainReverb(0, values);
    TestSignal s{[](u64 n, u32) { return n == 0 ? 1.0f : 0.0f; }};
    ASSERT_NE(b.addVoice(2, 0, &s), nullptr);
    b.render(1024);
    // Drops the first frames after the impulse along with the start-up. Only the slope of the fall
    // is measured, so its exact starting point does not matter.
    b.clearOutput();
    // One and a half decay times carry the tail down to about -90 dB, so ending the render there
    // hardly bends the summed curve near -25 dB.
    b.render(u32(44100 * (1.5f * c.decay + 0.3f)));
    // Schroeder's backward integration, and the fall from -5 to -25 dB
    // extrapolated to 60.
    std::vector<f64> edc(b.left.size());
    f64 sum = 0;
    for (size_t i = b.left.size(); i-- > 0;) {
      sum += f64(b.left[i]) * b.left[i] + f64(b.right[i]) * b.right[i];
      edc[i] = sum;
    }
    // Zero stands for "not found yet". Index 0 can never be a real result, because the curve is 0
    // dB there by definition.
    size_t at5 = 0, at25 = 0;
    for (size_t i = 0; i < edc.size(); ++i) {
      const f64 db = 10 * std::log10(edc[i] / edc[0]);
      if (!at5 && db <= -5) at5 = i;
      if (!at25 && db <= -25) at25 = i;
    }
    ASSERT_GT(at25, at5);
    // The span covers 20 dB, a third of 60. With a decay of 1 second it is about 14700 frames, and
    // 3 * 14700 / 44100 gives 1.0 again.
    const f64 t60 = 3.0 * f64(at25 - at5) / 44100.0;
    EXPECT_NEAR(t60, c.decay, 0.1 * c.decay) << c.decay << " " << c.maxDelay;
  }
}

// The longest comb is the larger of the two delays in frames: 0.05 s gives 2205, and 5 s is held
// at 1 s, giving 44100. The mix splits into wet and dry parts, so 25 becomes 0.25 and 0.75.
// Damping is on only when the sixth value, a decay time, is below the fifth. Taps grow slowly with
// the last value: 1 gives 1, 10 gives 6, and both 1000 and 5000 give 16.
TEST(NativeSystemApple, ReverbMappingOfItsValues) {
  struct Case {
    f32 values[7];
    u32 taps;
    u32 longestComb;
    f32 dry, wet;
    bool damped;
  };
  const Case cases[] = {
      {{100, 0, 0.008f, 0.05f, 1.0f, 0.5f, 1}, 1, 2205, 0.0f, 1.0f, true},
      {{25, 0, 0.008f, 0.05f, 1.0f, 1.0f, 10}, 6, 2205, 0.75f, 0.25f, false},
      {{0, 0, 0.1f, 0.02f, 1.0f, 2.0f, 1000}, 16, 4410, 1.0f, 0.0f, false},  // the delays swap
      {{50, 0, 0.001f, 5.0f, 30.0f, 0.0f, 5000}, 16, 44100, 0.5f, 0.5f, true},  // clamped
  };
  for (const Case& c : cases) {
    cAudioReverb r;
    for (u32 i = 0; i < 7; ++i) r.setParameter(i, c.values[i]);
    cAudioReverb::Shape s;
    r.computeShape(&s);
    EXPECT_EQ(s.taps, c.taps);
    EXPECT_EQ(s.combLength[0][cAudioReverb::COMBS - 1], c.longestComb);
    // The second channel's comb is 23 frames longer, so the two channels do not repeat in step.
    EXPECT_EQ(s.combLength[1][cAudioReverb::COMBS - 1], c.longestComb + 23);
    EXPECT_FLOAT_EQ(s.dry, c.dry);
    EXPECT_FLOAT_EQ(s.wet, c.wet);
    EXPECT_EQ(s.damping[0][0] > 0.0f, c.damped);
    for (u32 k = 0; k < cAudioReverb::COMBS; ++k) {
      // A comb that feeds back its full output or more would never die away.
      EXPECT_LT(s.feedback[0][k], 1.0f);
      EXPECT_GE(s.tapDelay[0][0], s.preDelay);
    }
  }
}

TEST(NativeSystemApple, SilenceHintQuietsMusicAndClearsTheNextRender) {
  BackEnd b;
  TestSignal music{constantOne}, effect{constantOne};
  // The last argument separates music (1) from sound effects (0); the hint lowers music only.
  NSA::Voice* m = b.addVoice(2, -1, &music, 1);
  NSA::Voice* e = b.addVoice(2, 1, &effect, 0);
  ASSERT_TRUE(m && e);
  b.dryChain(0);
  b.dryChain(1);
  settle(b);
  native::setSecondaryAudioSilenced(true);
  // The hint is first read from the system and then applied to the voices, so the order of these
  // two calls matters.
  b.back->refreshSilenceHint();
  b.back->applySilenceHint();
  // Put back at once, before any check: the hint belongs to the process, and the voices have
  // already been changed by it.
  native::setSecondaryAudioSilenced(false);
  EXPECT_EQ(m->mGain, NSA::SILENCED_GAIN);
  EXPECT_EQ(e->mGain, 1.0f);
  b.render(512);
  EXPECT_EQ(b.left[10], 0.0f);  // cleared once
  b.render(512);
  // Frame 600 lies in the second render. With the music still audible, the two constant signals
  // would add up to 2.0.
  EXPECT_EQ(b.left[600], 1.0f);  // only the sound effect
  // Solo ambient takes no hint.
  BackEnd solo({0, 1, 1});
  TestSignal m2{constantOne};
  NSA::Voice* sm = solo.addVoice(2, -1, &m2, 1);
  native::setSecondaryAudioSilenced(true);
  solo.back->refreshSilenceHint();
  solo.back->applySilenceHint();
  native::setSecondaryAudioSilenced(false);
  EXPECT_EQ(sm->mGain, 1.0f);
}

TEST(NativeSystemApple, RouteChangesReachTheFlagsThroughTheProcedureTable) {
  // Held by pointer so that it can be destroyed before the last check, which needs the back end
  // gone.
  auto b = std::make_unique<BackEnd>();
  EXPECT_EQ(native::getSoundProcedure(), b->back->getProcedure());
  iOSAppDelegate delegate;
  struct Case {
    s32 reason;
    bool previousHeadphones;
    u32 currentHeadphones;
    bool before, after;
  };
  // Reason 1 sets the flag when the current output is headphones, and reason 2 clears it only when
  // the previous one was. With reason 3 the flag stays off even though headphones are reported on
  // both sides.
  const Case cases[] = {
      {1, false, 1, false, true},  // plugged in
      {2, true, 0, true, false},   // pulled out
      {2, false, 0, true, true},   // another output went: unchanged
      {3, true, 1, false, false},  // another reason
  };
  for (const Case& c : cases) {
    b->graph->headphones.store(c.before);
    delegate.audioRouteChangeNotification(c.reason, c.previousHeadphones, c.currentHeadphones);
    EXPECT_EQ(b->back->isHeadphones(), c.after) << c.reason;
  }
  // Entry 4: the update thread restarts the graph.
  delegate.userTookScreenshot();
  EXPECT_TRUE(b->graph->graphRestart.load());
  b->back->updateThreadStep();
  EXPECT_FALSE(b->graph->graphRestart.load());
  EXPECT_TRUE(b->back->isGraphRunning());
  // Gone with its back end.
  b.reset();
  EXPECT_EQ(native::getSoundProcedure(), nullptr);
}

TEST(NativeSystemApple, ActivationRetriesUntilTheGraphRuns) {
  SoundGlobals globals;  // the output choice is put back on every path
  // A WAV file that cannot be made: no sink, no graph.
  BackEnd b({0, 1, 0}, cAudioSink::KIND_WAV, "/nonexistent-folder/out.wav");
  EXPECT_FALSE(b.started);
  EXPECT_FALSE(b.back->isGraphRunning());
  EXPECT_FALSE(b.graph->graphCreated.load());
  cAudioSink::setStartupChoice(cAudioSink::KIND_WAV, "/nonexistent-folder/out.wav");
  // The choice is still an output that cannot open, so this has to fail again. After the switch to
  // the manual output the same call succeeds, so a failed attempt does not block a later one.
  EXPECT_FALSE(b.back->activate());
  cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
  EXPECT_TRUE(b.back->activate());
  EXPECT_TRUE(b.graph->graphCreated.load());
  b.back->deactivate();
  EXPECT_FALSE(b.back->isGraphRunning());
  EXPECT_FALSE(b.pump()->isStarted());
  // False means the interruption is over and starts the graph, here even after a plain
  // deactivate(); true means one has begun and stops it.
  b.back->interruption(false);
  EXPECT_TRUE(b.back->isGraphRunning());
  b.back->interruption(true);
  EXPECT_FALSE(b.back->isGraphRunning());
}

TEST(NativeSystemApple, EffectObjectsAndParameterRecords) {
  BackEnd b;
  NSA::Effect* e = b.back->getEffect(0);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(kxCast<NSA::ReverbEffect>(e), nullptr);
  EXPECT_EQ(e->mType, 1u);
  EXPECT_FALSE(e->getEnable());
  EXPECT_FALSE(e->mChanged);
  EXPECT_EQ(e->mParam.fx.reverb[0], 100.0f);
  EXPECT_EQ(e->mParam.fx.reverb[3], 0.05f);
  // Enabling through the property list applies the block's output level.
  e->mParam.fx.outputLevel = 0.75f;
  e->setPropertyBool("mEnable", true);
  EXPECT_TRUE(e->getEnable());
  EXPECT_EQ(e->getOutputLevel(), 0.75f);
  EXPECT_FALSE(e->mChanged);
  e->setPropertyF32("mOutputLevel", 0.5f);
  EXPECT_EQ(e->getOutputLevel(), 0.5f);
  e->stop();
  EXPECT_FALSE(e->getEnable());

  struct Case {
    u32 kind, index;
    bool taken;
  };
  // Kind 0 addresses the three reverbs, indexes 0 to 2, and kind 1 the four equaliser settings, 0
  // to 3. Anything else is refused, by the getter as well as the setter.
  const Case cases[] = {{0, 0, true}, {0, 2, true}, {0, 3, false}, {1, 3, true}, {1, 4, false}, {2, 0, false}};
  for (const Case& c : cases) {
    NSA::EffectParam p;
    p.kind = c.kind;
    p.index = c.index;
    if (c.kind == 1) p.eq = {1, 1, 300, 2.5f, 1.5f};
    else {
      p.fx.outputLevel = 0.25f;
      p.fx.reverb[4] = 3.0f;
    }
    EXPECT_EQ(b.back->setEffectParam(p), c.taken) << c.kind << " " << c.index;
    NSA::EffectParam q;
    q.kind = c.kind;
    q.index = c.index;
    EXPECT_EQ(b.back->getEffectParam(&q), c.taken);
    if (!c.taken) continue;
    if (c.kind == 1) {
      EXPECT_EQ(q.eq.freq, 300u);
      EXPECT_EQ(b.back->getEqSetting(c.index).mGain, 2.5f);
    } else {
      EXPECT_EQ(q.fx.reverb[4], 3.0f);
      EXPECT_EQ(b.back->getEffect(c.index)->getOutputLevel(), 0.25f);
    }
  }
  // A locked effect is left alone.
  b.back->getEffect(1)->mLock = 1;
  NSA::EffectParam p;
  p.kind = 0;
  p.index = 1;
  EXPECT_FALSE(b.back->setEffectParam(p));
  b.back->getEffect(1)->mLock = 0;
  // Another kind empties the slot.
  b.back->createEffect(2, 1);
  EXPECT_EQ(b.back->getEffect(2), nullptr);
  b.back->setEqEnable(2, true);
  EXPECT_TRUE(b.back->getEqSetting(2).mEnable);
  // Stopping the graph also empties the effect slots, so pointers obtained from getEffect() must
  // not be used past this point.
  b.back->stopGraph();
  EXPECT_EQ(b.back->getEffect(0), nullptr);
}

TEST(NativeSystemApple, EqualiserSettingRegistersItsFiveProperties) {
  NSA::EQ eq;
  EXPECT_FALSE(eq.mEnable);
  EXPECT_EQ(eq.mType, 1u);
  EXPECT_EQ(eq.mFreq, 2000u);
  EXPECT_EQ(eq.mGain, 0.0f);
  EXPECT_EQ(eq.mQ, 0.7f);
  KxPropertyList list;
  eq.registerProperties(&list);
  const char* names[] = {"mEnable", "mType", "mFreq", "mGain", "mQ"};
  u32 i = 0;
  // The list is walked from its first entry with getNewer(), so the order of registration is
  // checked along with the names.
  for (KxProperty* p = list.getFirst(); p; p = p->getNewer(), ++i) {
    // Stops before names[] would be read past its end if a sixth property were registered.
    ASSERT_LT(i, 5u);
    EXPECT_STREQ(p->getName(), names[i]);
  }
  EXPECT_EQ(i, 5u);
}

// In the shared pool the same 16 voices serve either class, so each class alone can take all 16.
// With per-voice buses the pools are separate: 24 mono and 4 stereo voices, the stereo ones
// starting at bus 24.
TEST(NativeSystemApple, VoicesAreTakenByClassAndBus) {
  struct Case {
    NSA::Options options;
    u32 channels;
    s32 firstBus;
    u32 available;
  };
  const Case cases[] = {
      {{0, 1, 0}, 1, 0, 16},  {{0, 1, 0}, 2, 16, 16},  // shared pool; stereo buses after the mono ones
      {{1, 1, 0}, 1, 0, 24},  {{1, 1, 0}, 2, 24, 4},
  };
  for (const Case& c : cases) {
    BackEnd b(c.options);
    NSA::Voice* first = b.back->allocVoice(c.channels);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mBus, c.firstBus);
    // Starts at 1 to count the first voice, then voices are taken until allocVoice() returns null.
    // None is released, so the pool really runs dry.
    u32 taken = 1;
    while (b.back->allocVoice(c.channels)) ++taken;
    EXPECT_EQ(taken, c.available);
  }
  BackEnd b;
  EXPECT_EQ(b.back->allocVoice(3), nullptr);
  EXPECT_EQ(b.back->allocVoice(0), nullptr);
}

TEST(NativeSystemApple, VibrationRequestsAreCounted) {
  // The counter runs for the whole process, so only the difference is checked. The second sound is
  // not a vibration and must not add to it.
  const u32 before = native::getVibrationRequestCount();
  native::playSystemSound(native::SYSTEM_SOUND_VIBRATE);
  native::playSystemSound(1000);
  EXPECT_EQ(native::getVibrationRequestCount(), before + 1);
}

namespace {
// A sound device that can be unplugged.
class UnpluggableDevice : public cManualAudioSink {
 public:
  // Rendered by hand like its base class, but reporting itself as a device, whose loss a test can
  // set through the flag.
  Kind getKind() const override { return KIND_DEVICE; }
  bool isLost() const override { return lost; }
  bool lost = false;
};
}  // namespace

TEST(NativeSystemApple, ALostDeviceIsAnInterruptionUntilItOpensAgain) {
  SoundGlobals globals;  // the output choice is put back on every path
  BackEnd b;
  {
    // The sink is swapped by hand: the old one is closed and deleted, and the new one is opened on
    // the same render callback and started before it goes into the graph. The test does not delete
    // the device itself; after the loss it expects the graph's pointer to be null.
    cAudioSink* manual = b.graph->sink;
    manual->close();
    delete manual;
    auto* device = new UnpluggableDevice;
    ASSERT_TRUE(device->open(&NSA::renderOutput, b.back.get()));
    ASSERT_TRUE(device->start());
    b.graph->sink = device;
    b.back->updateThreadStep();
    EXPECT_TRUE(b.back->isGraphRunning()) << "still plugged in";
    device->lost = true;
  }
  cAudioSink::setStartupChoice(cAudioSink::KIND_DEVICE);
  b.back->updateThreadStep();
  EXPECT_TRUE(b.graph->interrupted.load());
  EXPECT_FALSE(b.back->isGraphRunning());
  EXPECT_EQ(b.graph->sink, nullptr);
  EXPECT_FALSE(b.graph->sessionActive.load());
  // Retried about once a second; a device that does not open keeps it
  // interrupted rather than putting a silent thread in its place.
  b.graph->reopenCountdown = 1;
  b.back->updateThreadStep();
  // Whether a real device opens depends on the machine, so both outcomes are accepted; only a
  // failed attempt has a state to check.
  if (!b.back->isGraphRunning()) {
    EXPECT_TRUE(b.graph->interrupted.load());
    EXPECT_EQ(b.graph->sink, nullptr);
  }
  b.back->stopGraph();
  // An output that opens ends the interruption.
  BackEnd c;
  // The flag is set and the graph stopped by hand, so only the retry in updateThreadStep() can
  // bring the graph back and clear the flag.
  c.graph->interrupted.store(true);
  c.back->deactivate();
  c.graph->reopenCountdown = 1;
  c.back->updateThreadStep();
  EXPECT_TRUE(c.back->isGraphRunning());
  EXPECT_FALSE(c.graph->interrupted.load());
  cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
}

// The back end's lock order holds in debug builds: the same lock again and
// a higher rank pass, a lower rank stops the program.
TEST(NativeLockOrder, ALockTakenAgainstTheOrderStopsADebugBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "the order is checked in debug builds";
#else
  // The threadsafe style runs the test program afresh for the child process instead of going on
  // from a plain fork, which is unreliable once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  NativeMutex voice, render;
  nativeMutexInit(&voice);
  nativeMutexInit(&render);
  {
    // VOICE has rank 3 and RENDER rank 4, so this order climbs. The block ends before the next
    // check, which releases all three locks.
    NativeRankedLock a(&voice, NativeLockRank::VOICE);
    NativeRankedLock again(&voice, NativeLockRank::VOICE);
    NativeRankedLock b(&render, NativeLockRank::RENDER);
  }
  // The statement runs in a child process, so the parent holds neither lock afterwards and can
  // still destroy both mutexes below.
  EXPECT_DEATH(
      {
        NativeRankedLock b(&render, NativeLockRank::RENDER);
        NativeRankedLock a(&voice, NativeLockRank::VOICE);
      },
      "rank 3 lock taken while holding rank 4");
  nativeMutexTerm(&render);
  nativeMutexTerm(&voice);
#endif
}
