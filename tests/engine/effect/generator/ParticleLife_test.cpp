// Particle life through a 3D effect unit on the game's main system: the
// life values, phases and deaths of billboard particles over the unit's
// steps for every life mode pair, the life-frame volume, the hold and its
// release by the unit's events, and the unit's end once its last particle
// died.
#include "engine/effect/generator/nParticleLife.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/effect/nEffectHelper.h"
#include "tests/engine/effect/generator/ParticleRoadFixture.h"

namespace {

using kxtest::billboard;
using kxtest::EflEmitterBlock;
using kxtest::EflLifeBlock;
using kxtest::KeyTrackWriter;
using kxtest::particleList;
namespace Life = nParticleLife;

constexpr u32 range(u16 base, u16 spread = 0) { return base | u32(spread) << 16; }

// One particle, born on the first step.
EflEmitterBlock single(u32 flags = 0) { return EflEmitterBlock().capacity(4).flags(flags); }

EflLifeBlock phases(u16 in, u16 keep, u16 out) { return EflLifeBlock().phases(in, keep, out); }

// A life block of modes 7-8: the unit curve, its cycle and total frames.
EflLifeBlock curve(const nEffectTrack::UnitCurve& c, u16 cycle, u16 total) {
  EflLifeBlock b;
  for (u32 k = 0; k < 3; ++k) b.f32at(4 * k, c.time[k]);
  b.u32at(12, u32(c.closed));
  for (u32 k = 0; k < 4; ++k) b.f32at(16 + 4 * k, c.value[k]);
  b.u32at(cLifeBlock::CYCLE, cycle).u32at(cLifeBlock::CURVE_TOTAL, total);
  return b;
}

class ParticleLifeTest : public kxtest::ParticleRoadTest {
 protected:
  // The first live particle's record after each frame, while the unit lives
  // and has a particle.
  struct Seen {
    std::vector<f32> values;
    std::vector<u32> flags;
    std::vector<u32> phases;
    u32 framesToDeath = 0;  // the frame (from 1) after which no particle lived
    bool unitEnded = false;
  };
  Seen watch(uEffect* u, u32 frames, const std::function<void(u32 k)>& beforeFrame = nullptr) {
    Seen s;
    cUnitRef<> ref(u);
    for (u32 k = 0; k < frames; ++k) {
      if (beforeFrame) beforeFrame(k);
      frame();
      if (!nEffectHelper::isUnitAlive(ref)) {
        s.unitEnded = true;
        if (!s.framesToDeath) s.framesToDeath = k + 1;
        break;
      }
      cParticleGenerator* g = generatorOf(u);
      const cParticle* p = g->getLiveHead();
      if (!p) {
        if (!s.framesToDeath) s.framesToDeath = k + 1;
        continue;
      }
      const u8* r = g->getLifeRecord(p);
      s.values.push_back(*reinterpret_cast<const f32*>(r));
      s.flags.push_back(p->getFlags());
      const u32 mode = g->getLifeMode();
      s.phases.push_back(mode >= 7 ? reinterpret_cast<const Life::Curve*>(r)->phase
                         : mode >= 3 && mode <= 4 ? reinterpret_cast<const Life::Track*>(r)->phase
                                                  : reinterpret_cast<const Life::Phases*>(r)->phase);
    }
    return s;
  }
};

void expectValues(const std::vector<f32>& got, const std::vector<f32>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-5f) << "frame " << k + 1;
}

TEST_F(ParticleLifeTest, PhasesFadeInKeepAndFadeOut) {
  struct Row {
    const char* name;
    u8 mode;
    EflLifeBlock block;
    u32 emitterFlags;
    std::vector<f32> values;  // after each step; the particle dies on the next
    std::vector<u32> lifeSet;  // frames whose step set flag 0x40, empty for unchecked
  } rows[] = {
      {"mode 1, in 3, keep 2, out 4", 1, phases(3, 2, 4), 0, {0.5f, 0.75f, 1, 1, 1, 0.75f, 0.5f, 0.25f},
       {1, 1, 1, 0, 0, 1, 1, 1}},
      {"mode 2 alike", 2, phases(3, 2, 4), 0, {0.5f, 0.75f, 1, 1, 1, 0.75f, 0.5f, 0.25f}, {}},
      {"squared by the life-rate curve", 1, phases(3, 2, 4), cEmitterBlock::FLAG_LIFE_RATE_CURVE,
       {0.25f, 0.5625f, 1, 1, 1, 0.5625f, 0.25f, 0.0625f}, {}},
      {"all lengths 0", 1, phases(0, 0, 0), 0, {}, {}},
      {"a held keep ends with its loops", 1, phases(0, 10, 2).holdInKeep(true).keepLoops(3), 0, {1, 1, 1, 0.5f},
       {0, 0, 0, 1}},
      // The delay is not part of the phases: its value is 0 and it sets the flag.
      {"mode 5, a delay of 2", 5, static_cast<EflLifeBlock&>(phases(3, 2, 4).u32at(cLifeBlock::DELAY, 2)), 0,
       {0, 0.25f, 0.5f, 0.75f, 1, 1, 1, 0.75f, 0.5f, 0.25f}, {1, 1, 1, 1, 1, 0, 0, 1, 1, 1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    uEffect* u = play(particleList({billboard(single(r.emitterFlags), 1, r.mode, r.block)}));
    const Seen s = watch(u, 16);
    expectValues(s.values, r.values);
    EXPECT_EQ(s.framesToDeath, r.values.size() + 1);
    // The one-particle emitter has ended: its last particle's death ends the unit.
    EXPECT_TRUE(s.unitEnded);
    if (!r.lifeSet.empty()) {
      ASSERT_EQ(s.flags.size(), r.lifeSet.size());
      for (size_t k = 0; k < r.lifeSet.size(); ++k)
        EXPECT_EQ((s.flags[k] & Life::FLAG_LIFE_SET) != 0, r.lifeSet[k] != 0) << "frame " << k + 1;
    }
    endUnit(u);
  }
}

TEST_F(ParticleLifeTest, BirthGivesTheFirstValueAndSquaresIt) {
  struct Row {
    const char* name;
    u8 mode;
    EflLifeBlock block;
    u32 emitterFlags;
    f32 value;
    u32 phase;
  } rows[] = {
      {"fade-in of 3", 1, phases(3, 2, 4), 0, 0.25f, Life::PHASE_FADE_IN},
      {"squared", 1, phases(3, 2, 4), cEmitterBlock::FLAG_LIFE_RATE_CURVE, 0.0625f, Life::PHASE_FADE_IN},
      {"keep only", 2, phases(0, 2, 0), 0, 1.0f, Life::PHASE_KEEP},
      {"all lengths 0", 1, phases(0, 0, 0), 0, 1.0f, Life::PHASE_FADE_OUT},
      {"delayed", 6, phases(3, 2, 4), 0, 0.0f, Life::PHASE_DELAY},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Endless bursts of no particles keep the unit without births of its own.
    uEffect* u = play(particleList({billboard(EflEmitterBlock().capacity(4).flags(r.emitterFlags), 0, r.mode, r.block)}));
    frame();
    cParticleGenerator* g = generatorOf(u);
    cParticle* p = g->allocParticle(0);
    ASSERT_NE(p, nullptr);
    cParticleEmitInfo info;
    ASSERT_TRUE(g->initParticle(p, &info));
    EXPECT_FLOAT_EQ(info.life, r.value);
    const auto* record = reinterpret_cast<const Life::Phases*>(g->getLifeRecord(p));
    EXPECT_EQ(record->phase, r.phase);
    if (r.phase == Life::PHASE_FADE_OUT) {
      EXPECT_EQ(record->counter, 1u);  // one step to its death
    }
    EXPECT_EQ(p->mPos[0], u->getJoint(0)->getTranslation());
    g->freeParticle(p);
    endUnit(u);
  }
}

TEST_F(ParticleLifeTest, TheLifeFrameVolumeShortensEveryCountButTheDelay) {
  struct Row {
    const char* name;
    u32 volume;
    u8 mode;
    u16 in, keep, out, delay;
    u16 wantIn, wantKeep, wantOut, wantDelayLeft;
  } rows[] = {
      {"quarter", 0, 1, 3, 8, 5, 0, 1, 2, 1, 0},
      {"half", 1, 1, 3, 8, 5, 0, 1, 4, 2, 0},
      {"whole", 2, 1, 3, 8, 5, 0, 3, 8, 5, 0},
      {"quarter keeps a zero", 0, 1, 0, 8, 5, 0, 0, 2, 1, 0},
      {"the delay is not reduced", 0, 5, 3, 8, 5, 7, 1, 2, 1, 6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflLifeBlock block = phases(r.in, r.keep, r.out);
    block.u32at(cLifeBlock::DELAY, r.delay);
    uEffect* u = play(particleList({billboard(single(), 1, r.mode, block)}),
                      [&](uEffect* e) { e->setLifeFrameVolume(r.volume); });
    frame();
    cParticleGenerator* g = generatorOf(u);
    ASSERT_NE(g->getLiveHead(), nullptr);
    const auto* record = reinterpret_cast<const Life::Phases*>(g->getLifeRecord(g->getLiveHead()));
    EXPECT_EQ(record->fadeIn, r.wantIn);
    EXPECT_EQ(record->keep, r.wantKeep);
    EXPECT_EQ(record->fadeOut, r.wantOut);
    if (r.mode == 5) {
      EXPECT_EQ(record->counter, r.wantDelayLeft);  // one step of the delay done
    }
    endUnit(u);
  }
}

TEST_F(ParticleLifeTest, TrackLifeFollowsItsTrackAndFadesOnceReleased) {
  // 1.0 at age 0 down to 0.0 at age 10.
  KeyTrackWriter track(KeyTrackWriter::FLOAT);
  track.floatKey(0, 1.0f).floatKey(10, 0.0f);
  EflLifeBlock withTrack;
  withTrack.u32at(cLifeBlock::TOTAL, range(4)).u32at(cLifeBlock::LIFE_TRACK, withTrack.append(track.build()));
  EflLifeBlock withoutTrack;
  withoutTrack.u32at(cLifeBlock::TOTAL, range(4));
  struct Row {
    const char* name;
    EflLifeBlock block;
    s32 releaseBefore;  // KeepHoldOff before this frame (from 0); -1 never
    std::vector<f32> values;
  } rows[] = {
      {"no track", withoutTrack, -1, {}},
      // Held to the track's last key, where the value is 0.
      {"held", withTrack, -1, {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f}},
      // Released: one step in the keep, then 3/4, 2/4, 1/4 of the track.
      {"released after 3 frames", withTrack, 3, {0.9f, 0.8f, 0.7f, 0.6f, 0.75f * 0.5f, 0.5f * 0.4f, 0.25f * 0.3f}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    uEffect* u = play(particleList({billboard(single(), 1, 3, r.block)}));
    const Seen s = watch(u, 16, [&](u32 k) {
      if (s32(k) == r.releaseBefore) u->keepHoldOff();
    });
    expectValues(s.values, r.values);
    EXPECT_EQ(s.framesToDeath, r.values.size() + 1);
    for (u32 f : s.flags) EXPECT_TRUE(f & Life::FLAG_LIFE_SET);
    endUnit(u);
  }
}

TEST_F(ParticleLifeTest, ACurveLoopsOverItsCycleUntilKeepHoldOff) {
  const nEffectTrack::UnitCurve looping = {{0.25f, 0.5f, 0.75f}, 1, {0.2f, 1.0f, 0.5f, 0.0f}};
  uEffect* u = play(particleList({billboard(single(), 1, 7, curve(looping, 10, 4))}));
  const Seen s = watch(u, 40, [&](u32 k) {
    if (k == 30) u->keepHoldOff();
  });
  ASSERT_EQ(s.values.size(), 34u);  // 30 held, one more in the keep, three fading
  for (u32 k = 0; k + 10 < 30; ++k) EXPECT_NEAR(s.values[k + 10], s.values[k], 1e-6f) << "frame " << k + 1;
  EXPECT_NE(s.values[0], s.values[4]);
  // Released: the cycle runs on, scaled down over the four total frames.
  for (u32 k = 30; k < 34; ++k) {
    const f32 d = k == 30 ? 1.0f : f32(34 - k) / 4.0f;
    EXPECT_NEAR(s.values[k], d * s.values[k - 10], 1e-6f) << "frame " << k + 1;
  }
  EXPECT_EQ(s.phases[29], u32(Life::PHASE_KEEP));
  EXPECT_EQ(s.phases[31], u32(Life::PHASE_FADE_OUT));
  EXPECT_TRUE(s.unitEnded);
  endUnit(u);
}

TEST_F(ParticleLifeTest, ACurveThatDoesNotLoopEndsAtZero) {
  const nEffectTrack::UnitCurve open = {{0.25f, 0.5f, 0.75f}, 0, {0.2f, 1.0f, 0.5f, 0.0f}};
  const nEffectTrack::UnitCurve openHigh = {{0.25f, 0.5f, 0.75f}, 0, {0.2f, 1.0f, 0.5f, 0.5f}};
  struct Row {
    const char* name;
    nEffectTrack::UnitCurve c;
    u16 cycle;
    u32 framesToDeath;  // 0: still alive after 20 frames
  } rows[] = {
      {"ends at 0 after its cycle", open, 10, 10},
      {"ends above 0: stays", openHigh, 10, 0},
      // A cycle of no frames counts as one: the curve's end at once.
      {"a cycle of 0", open, 0, 1},
      {"a cycle of 0 that loops", {{0.25f, 0.5f, 0.75f}, 1, {0.2f, 1.0f, 0.5f, 0.0f}}, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    uEffect* u = play(particleList({billboard(single(), 1, 8, curve(r.c, r.cycle, 4))}));
    const Seen s = watch(u, 20);
    EXPECT_EQ(s.framesToDeath, r.framesToDeath);
    for (f32 v : s.values) EXPECT_TRUE(std::isfinite(v));
    endUnit(u);
  }
}

TEST_F(ParticleLifeTest, FinishFadesOrReleasesTheHeldParticlesAndTheUnitEndsAfterTheLast) {
  struct Row {
    const char* name;
    u32 emitterFlags;
    u32 phaseAfterFinish;
    u32 framesToLastDeath;  // after the frame with the finish
  } rows[] = {
      // Every particle leaves its keep at the next update: 3 frames of fade.
      {"fading at finish", cEmitterBlock::FLAG_FADE_AT_FINISH, Life::PHASE_FADE_OUT, 4},
      // The hold is let go: the keep counts down its 5 frames, then the fade.
      {"released", 0, Life::PHASE_KEEP, 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A particle a frame for ever, each held in its keep.
    uEffect* u = play(particleList({billboard(EflEmitterBlock().capacity(16).countRange(1, 0).burstLength(100, 0).flags(r.emitterFlags),
                                              0, 1, phases(0, 5, 3).holdInKeep(true))}));
    cUnitRef<> ref(u);
    for (u32 k = 0; k < 4; ++k) frame();
    cParticleGenerator* g = generatorOf(u);
    ASSERT_EQ(g->getLiveNum(), 4u);
    u->finish();
    frame();
    EXPECT_EQ(g->getEmitState(), u32(cParticleGenerator::EMIT_ENDED));
    EXPECT_EQ(g->getCreateNum(), 4u);  // no births after the finish
    for (const cParticle* p = g->getLiveHead(); p; p = p->mpNext)
      EXPECT_EQ(reinterpret_cast<const Life::Phases*>(g->getLifeRecord(p))->phase, r.phaseAfterFinish);
    u32 frames = 1;
    while (nEffectHelper::isUnitAlive(ref) && g->getLiveHead() && frames < 20) {
      frame();
      ++frames;
    }
    // The emit that saw the last particle die ended the unit.
    EXPECT_EQ(frames, r.framesToLastDeath);
    EXPECT_FALSE(nEffectHelper::isUnitAlive(ref));
    endUnit(u);
  }
}

TEST_F(ParticleLifeTest, TheOneParticleKindFadesItsParticleAtOnceWhenItFinishesWithTheFadeFlag) {
  uEffect* u = play(particleList({billboard(single(cEmitterBlock::FLAG_FADE_AT_FINISH), 1, 1, phases(3, 5, 2))}));
  const Seen s = watch(u, 8);
  // Its own finish at birth sends the particle from the fade-in to the fade-out.
  expectValues(s.values, {0.5f, 0.5f});
  ASSERT_FALSE(s.phases.empty());
  EXPECT_EQ(s.phases[0], u32(Life::PHASE_FADE_OUT));
  EXPECT_EQ(s.framesToDeath, 3u);
  endUnit(u);
}

}  // namespace
