// Emission through a 3D effect unit on the game's main system: the burst
// and one-particle state machines, waits, growth, serials, the pool's end
// and the reduction by the "EffectVolume" setting, read as the particles
// each effect step creates.
#include <gtest/gtest.h>

#include <vector>

#include "engine/framework/sApp.h"
#include "tests/engine/effect/generator/ParticleRoadFixture.h"
#include "tests/support/KxAppScope.h"

namespace {

using kxtest::billboard;
using kxtest::EflEmitterBlock;
using kxtest::particleList;
using E = cParticleGenerator;

// What one frame left behind.
struct Frame {
  u32 born;
  // Read after the frame has run, so a birth and the state it leads to stand in the same entry.
  u32 state;
};

class EmissionTest : public kxtest::ParticleRoadTest {
 public:
  // The particles born in each of `frames` frames (life mode 0 keeps them all).
  std::vector<Frame> run(uEffect* u, u32 frames) {
    std::vector<Frame> out;
    // The create count is a running total, so an entry is its growth since the frame before:
    // totals of 10, 20 and 30 give births of 10, 10 and 10. Starting from 0 puts into the first
    // entry whatever was created before the call.
    u32 before = 0;
    for (u32 k = 0; k < frames; ++k) {
      frame();
      const cParticleGenerator* g = generatorOf(u);
      // A unit without a generator ends the run early. The result is then shorter than asked for,
      // and a comparison with a full list of births fails on its length.
      if (!g) break;
      out.push_back({g->getCreateNum() - before, g->getEmitState()});
      before = g->getCreateNum();
    }
    return out;
  }
  static std::vector<u32> born(const std::vector<Frame>& frames) {
    std::vector<u32> out;
    for (const Frame& f : frames) out.push_back(f.born);
    return out;
  }
};

// The interval is waited out after the last burst too. With interval 2 the last births come in
// frame 8, but the state turns to EMIT_ENDED in frame 10; without an interval it turns in frame 6,
// the very frame of the last births.
TEST_F(EmissionTest, BurstsRunTheirLengthsIntervalsAndLoops) {
  struct Row {
    const char* name;
    EflEmitterBlock emitter;
    std::vector<u32> born;
    u32 endedFrom;  // the first frame (from 1) after which the state is 5; 0 for never
  } rows[] = {
      {"bursts of 3 without interval, 2 loops", EflEmitterBlock().countRange(10, 0).burstLength(3, 0).bursts(2, 0),
       {10, 10, 10, 10, 10, 10, 0, 0}, 6},
      {"interval 2", EflEmitterBlock().countRange(10, 0).burstLength(3, 0).interval(2, 0).bursts(2, 0),
       {10, 10, 10, 0, 0, 10, 10, 10, 0, 0, 0, 0}, 10},
      {"loop 0 bursts for ever", EflEmitterBlock().countRange(1, 0).burstLength(2, 0).interval(1, 0),
       {1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The largest row makes 60 particles and none of them is freed, so a capacity of 200 keeps the
    // end of the pool out of the counts. The emitter is copied because setting the capacity
    // changes the block and the row is const.
    uEffect* u = play(particleList({billboard(EflEmitterBlock(r.emitter).capacity(200), 0, 0)}));
    ASSERT_NE(generatorOf(u), nullptr);
    const std::vector<Frame> frames = run(u, u32(r.born.size()));
    EXPECT_EQ(born(frames), r.born);
    // k counts from 0 and endedFrom from 1, hence k + 1. With endedFrom 0 the expected side is
    // false for every frame, so the state must never be the ended one.
    for (u32 k = 0; k < frames.size(); ++k)
      EXPECT_EQ(frames[k].state == E::EMIT_ENDED, r.endedFrom && k + 1 >= r.endedFrom) << "frame " << k + 1;
    endUnit(u);
  }
}

// A base of 2 and a range of 3 hold the length between 2 and 5. A step of 1 starts at the bottom
// and stays at 5 once there; a step of -1 starts at the top and stays at 2.
TEST_F(EmissionTest, GrowthLengthensOrShortensEachBurstWithinItsRange) {
  // Bursts of one particle a frame with a frame between them: the runs of
  // births are the burst lengths.
  struct Row {
    f32 step;
    std::vector<u32> lengths;
  } rows[] = {{1.0f, {2, 3, 4, 5, 5, 5}}, {-1.0f, {5, 4, 3, 2, 2, 2}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.step);
    uEffect* u = play(particleList(
        {billboard(EflEmitterBlock().capacity(100).countRange(1, 0).burstLength(2, 3).interval(1, 0).growth(r.step, 0),
                   0, 0)}));
    // The six bursts compared take at most 24 frames of births and 6 empty ones, so 40 frames hold
    // them all.
    const std::vector<u32> b = born(run(u, 40));
    std::vector<u32> lengths;
    u32 runLength = 0;
    for (u32 n : b) {
      if (n) {
        ++runLength;
      } else if (runLength) {
        // A run is stored only when an empty frame closes it, so a burst cut off by the last frame
        // is not taken for a short one.
        lengths.push_back(runLength);
        runLength = 0;
      }
    }
    // Drops the bursts beyond those listed. The minimum keeps a result that is too short as it is;
    // growing it would add zeros.
    lengths.resize(std::min<size_t>(lengths.size(), r.lengths.size()));
    EXPECT_EQ(lengths, r.lengths);
    endUnit(u);
  }
}

TEST_F(EmissionTest, OneParticleComesAfterTheWaitAndOnceAgainPerRepeat) {
  struct Row {
    const char* name;
    u32 flags;
    u16 jointWait;
    f32 waitCoef;
    std::vector<u32> born;
    u32 stateAfterBirth;
  } rows[] = {
      {"wait 0", 0, 0, 1.0f, {1, 0, 0, 0, 0}, E::EMIT_ENDED},
      {"repeating after 2 frames", cEmitterBlock::FLAG_REPEAT, 0, 1.0f, {1, 0, 0, 0, 1, 0, 0, 0, 1}, E::EMIT_REPEAT},
      // The joint's 3 frames times the unit's coefficient.
      {"a wait of 3 x 2 frames", 0, 3, 2.0f, {0, 0, 0, 0, 0, 0, 1, 0}, E::EMIT_ENDED},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflEmitterBlock emitter;
    // Every row carries the delay of 2, but only the one with FLAG_REPEAT uses it. Its births are
    // four frames apart, with three empty frames between them.
    emitter.capacity(4).flags(r.flags).u32at(cEmitterBlock::REPEAT_DELAY, 2);
    uEffect* u = play(particleList({billboard(emitter, 1, 0)}, r.jointWait),
                      [&](uEffect* e) { e->setWaitFrameCoef(r.waitCoef); });
    const std::vector<Frame> frames = run(u, u32(r.born.size()));
    EXPECT_EQ(born(frames), r.born);
    // The state is compared only in frames with a birth, since the waiting frames before it are in
    // another state.
    for (const Frame& f : frames) {
      if (f.born) {
        EXPECT_EQ(f.state, r.stateAfterBirth);
      }
    }
    endUnit(u);
  }
}

TEST_F(EmissionTest, SerialsAreTheCreationOrTheEmissionNumber) {
  struct Row {
    bool byEmission;
    std::vector<u32> serials;
  } rows[] = {{false, {0, 1, 2, 3, 4, 5}}, {true, {0, 0, 0, 1, 1, 1}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.byEmission);
    uEffect* u = play(particleList(
        {billboard(EflEmitterBlock().capacity(16).countRange(3, 0).burstLength(100, 0).serialByEmission(r.byEmission), 0, 0)}));
    frame();
    frame();
    std::vector<u32> serials;
    // The list is read from its head and compared in order, so the oldest particle must come first
    // as well as carry the right serial.
    for (const cParticle* p = generatorOf(u)->getLiveHead(); p; p = p->mpNext) serials.push_back(p->getSerial());
    EXPECT_EQ(serials, r.serials);
    endUnit(u);
  }
}

TEST_F(EmissionTest, ACountBeyondThePoolStopsAtItsEnd) {
  // The largest range a file can give, every frame, into a pool of 8.
  uEffect* u = play(particleList({billboard(EflEmitterBlock().capacity(8).countRange(0xffff, 0xffff).burstLength(100, 0), 0, 0)}));
  const cParticleGenerator* g = generatorOf(u);
  ASSERT_NE(g, nullptr);
  frame();
  EXPECT_EQ(g->getLiveNum(), 8u);
  EXPECT_EQ(g->getCreateNum(), 8u);  // only the particles made count
  EXPECT_EQ(g->getEmitNum(), 1u);
  // The pool is already full, so this emission makes nothing, yet it still raises the emission
  // number.
  frame();
  EXPECT_EQ(g->getCreateNum(), 8u);
  EXPECT_EQ(g->getEmitNum(), 2u);  // the frame counts all the same
  EXPECT_EQ(g->getFreeHead(), nullptr);
  endUnit(u);
}

// The settings table exists before the main system, as the application's does.
class EmissionVolumeTest : public EmissionTest {
 protected:
  void SetUp() override {
    mpApp = new kxtest::AppScope;
    EmissionTest::SetUp();
  }
  void TearDown() override {
    // Runs after a failed assertion too, so a row's setting does not leak into later tests. The
    // table must still exist here, which is why the scope is deleted last.
    if (sApp::Item* volume = sApp::get()->findItem("EffectVolume")) volume->setInt(2);
    EmissionTest::TearDown();
    delete mpApp;
  }
  kxtest::AppScope* mpApp = nullptr;
};

// At medium the births average half the count: 5 gives 2 and 3 in turn, 5 made of 10 asked for.
// Low is no plain third: 6 gives 1 and 3, which is a third, but 2 gives 4 births of 16 over the
// eight frames and 5 gives 12 of 40. The order within each pair is part of what is checked.
TEST_F(EmissionVolumeTest, TheEffectVolumeSettingThinsTheCountAndCarriesTheRest) {
  sApp::Item* volume = sApp::get() ? sApp::get()->findItem("EffectVolume") : nullptr;
  ASSERT_NE(volume, nullptr);
  enum : s32 { LOW = 0, MEDIUM = 1 };
  struct Row {
    const char* name;
    s32 volume;
    u16 count;
    u32 flags;
    std::vector<u32> born;
  } rows[] = {
      {"medium, 1", MEDIUM, 1, 0, {1, 0, 1, 0, 1, 0, 1, 0}},
      {"medium, 2", MEDIUM, 2, 0, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"medium, 5", MEDIUM, 5, 0, {2, 3, 2, 3, 2, 3, 2, 3}},
      {"medium, 6", MEDIUM, 6, 0, {3, 3, 3, 3, 3, 3, 3, 3}},
      {"low, 1", LOW, 1, 0, {1, 0, 0, 1, 0, 0, 1, 0}},
      {"low, 2", LOW, 2, 0, {1, 0, 1, 0, 1, 0, 1, 0}},
      {"low, 5", LOW, 5, 0, {1, 2, 1, 2, 1, 2, 1, 2}},
      {"low, 6", LOW, 6, 0, {1, 3, 1, 3, 1, 3, 1, 3}},
      {"low, not reduced", LOW, 5, cEmitterBlock::FLAG_NO_VOLUME_REDUCTION, {5, 5, 5, 5, 5, 5, 5, 5}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Set before the unit is played, because the generator's own volume is compared before run
    // steps the first frame.
    volume->setInt(r.volume);
    uEffect* u = play(particleList(
        {billboard(EflEmitterBlock().capacity(400).countRange(r.count, 0).burstLength(100, 0).flags(r.flags), 0, 0)}));
    ASSERT_EQ(generatorOf(u)->getParticleVolume(), u32(r.volume));
    EXPECT_EQ(born(run(u, u32(r.born.size()))), r.born);
    endUnit(u);
  }
}

}  // namespace
