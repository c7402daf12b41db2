// The 2D emitter played by its unit: the emission states with their delay,
// periods, pauses and progressions, the pool that drops what it cannot hold,
// the seed that repeats a restarted effect, and the birth state of the
// particles (spawn areas, life, motion, colour and the line kinds' points).
#include "engine/effect/cEffect2DEmitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/effect/cEffect2DParticle.h"
#include "tests/engine/effect/Effect2DTestSupport.h"

namespace {

using namespace nEffect2D;
namespace P2 = nEffect2DParticle;
using kxtest::E2dBuilder;
using kxtest::E2dEntry;
using kxtest::EflBlock;
using U = uEffect2D;

// A stream of line particles: pool, particles per frame, periods, period
// length and pause, all fixed unless changed.
E2dEntry stream(u32 pool, u16 perFrame, u16 periods, u16 length, u16 pause) {
  // The word offsets written below belong to the emitter block: 32 holds particles per frame, 36
  // the number of periods, 40 the period length and 44 the pause. A ranged value is a base with an
  // optional range, so one argument fixes it.
  E2dEntry e = kxtest::lineEntry(pool);
  e.emission = 2;
  e.emitter->u32at(32, E2dBuilder::ranged(perFrame)).u32at(36, E2dBuilder::ranged(periods));
  e.emitter->u32at(40, E2dBuilder::ranged(length)).u32at(44, E2dBuilder::ranged(pause));
  return e;
}

// With a single entry the effect has one emitter, which is why the tests read getEmitter(0)
// throughout.
E2dBuilder one(const E2dEntry& e) {
  E2dBuilder b;
  b.entries = {e};
  return b;
}

// The births of each of `steps` updates, the pre-roll (loop frame 1) included.
std::vector<u32> births(U* u, u32 steps) {
  // Each count is the growth of the running total mEmitted over one update, so a second call on
  // the same unit simply carries on from where the first stopped.
  std::vector<u32> out;
  const cEffect2DEmitter* e = u->getEmitter(0);
  for (u32 i = 0; i < steps; ++i) {
    const u32 before = e->mEmitted;
    u->moveThird();
    out.push_back(e->mEmitted - before);
  }
  return out;
}

// Each test shapes an entry, plays it with start(), steps it with births() and then inspects the
// particles through live(). The pointers from live() are only a view of the list at that moment,
// so collect them after the last step.
class Emitter2DTest : public kxtest::Effect2DFixture {
 protected:
  U* start(const E2dEntry& e) {
    E2dBuilder b = one(e);
    return play(b, [](U* u) { u->setLoopFrame(1); });
  }
  std::vector<const cEffect2DParticle*> live(const U* u) const {
    std::vector<const cEffect2DParticle*> out;
    // The list runs from the oldest particle to the newest: the spawn index test expects 0, 1, 2
    // and so on in this order, and the spawn area test relies on it to match particles to their
    // places.
    for (const cEffect2DParticle* p = u->getEmitter(0)->mpLiveHead; p; p = p->mpNext) out.push_back(p);
    return out;
  }
  static const P2::Common& common(const cEffect2DParticle* p) {
    // The cast holds for line particles, so a test that plays another kind must use that kind's
    // own struct, as the sprite test does.
    return reinterpret_cast<const P2::Line*>(p)->common;
  }
};

// Emission 0 gives one birth in all, and the word at 28 is the delay before it.
TEST_F(Emitter2DTest, ASingleParticleAfterItsDelayAndThenFinished) {
  E2dEntry e = kxtest::lineEntry(4);
  e.emission = 0;
  e.emitter->u32at(28, E2dBuilder::ranged(10));
  U* u = start(e);
  const std::vector<u32> got = births(u, 14);
  std::vector<u32> want(14, 0);
  // A delay of 10 uses up updates 0 to 9, so the birth falls in the eleventh, index 10. Of the 14
  // updates that leaves 4 for the frame counter checked below.
  want[10] = 1;
  EXPECT_EQ(got, want);
  EXPECT_TRUE(u->getEmitter(0)->isFinishing());
  EXPECT_EQ(u->getEmitter(0)->mEmissionState, cEffect2DEmitter::EMIT_FINISHED);
  // The frame counter waited for the delay.
  EXPECT_EQ(u->getEmitter(0)->mFrameCounter, 4u);
}

// One period is 5 emitting frames and 4 pausing ones, so three of them fill 27 of the 30 updates.
// The pool of 64 is larger than the 30 births, so no birth is lost to a full pool.
TEST_F(Emitter2DTest, AStreamEmitsItsPeriodsBetweenPausesThenFinishes) {
  U* u = start(stream(64, 2, 3, 5, 4));
  const std::vector<u32> got = births(u, 30);
  std::vector<u32> want;
  for (u32 period = 0; period < 3; ++period) {
    for (u32 i = 0; i < 5; ++i) want.push_back(2);
    for (u32 i = 0; i < 4; ++i) want.push_back(0);
  }
  // Pads the 27 planned frames with three zeros, which show that no fourth period begins.
  want.resize(30, 0);
  EXPECT_EQ(got, want);
  EXPECT_EQ(u->getEmitter(0)->mEmitted, 30u);
  // An event is one emitting frame, however many particles it makes: 3 periods of 5 frames are 15
  // events, and at 2 particles each 30 births.
  EXPECT_EQ(u->getEmitter(0)->mEmissionEvents, 15u);
  EXPECT_TRUE(u->getEmitter(0)->isFinishing());
  // Particles stay alive until their update can end them, so the effect plays on.
  EXPECT_EQ(u->getBeFlag(), u32(cUnit::STATE_ACTIVE));
}

// A period count of 0 means no limit. The pool of 400 is kept well above the 60 births so that it
// cannot be what stops the stream.
TEST_F(Emitter2DTest, NoPeriodCountEmitsUntilTheEndIsRequested) {
  U* u = start(stream(400, 1, 0, 3, 2));
  const std::vector<u32> got = births(u, 100);
  u32 total = 0;
  for (u32 n : got) total += n;
  EXPECT_EQ(total, 60u);  // 3 of every 5 frames
  EXPECT_FALSE(u->getEmitter(0)->isFinishing());
  u->requestEnd();
  // The 100 updates end exactly on a cycle of 5, so without the request these five would give
  // three more births. Zeros here therefore come from the request and not from a pause.
  EXPECT_EQ(births(u, 5), std::vector<u32>(5, 0));
}

TEST_F(Emitter2DTest, PeriodsGrowByTheirStepUpToTheRange) {
  E2dEntry e = stream(400, 1, 0, 5, 1);
  // The period length starts at its base 5 and may grow by 10; the float at 48 is the growth per
  // period. From 5 in steps of 2 it reaches 15 at the sixth period and stays there.
  e.emitter->u32at(40, E2dBuilder::ranged(5, 10)).f32at(48, 2.0f);
  U* u = start(e);
  const std::vector<u32> got = births(u, 100);
  std::vector<u32> lengths;
  u32 run = 0;
  for (u32 n : got) {
    // Recovers the period lengths from the births alone. The pause of 1 frame leaves a zero
    // between runs, and a run is recorded only when that zero arrives, so one cut off by the last
    // update is not counted.
    if (n) {
      ++run;
    } else if (run) {
      lengths.push_back(run);
      run = 0;
    }
  }
  // Seven periods with their pauses take 75 + 7 = 82 frames, which fit in the 100 updates. Later
  // runs are cut off before the comparison.
  ASSERT_GE(lengths.size(), 7u);
  lengths.resize(7);
  EXPECT_EQ(lengths, (std::vector<u32>{5, 7, 9, 11, 13, 15, 15}));
}

TEST_F(Emitter2DTest, AnEmptyPoolEndsTheBirthsButTheStepStillCounts) {
  U* u = start(stream(4, 10, 1, 1, 0));
  // Ten particles are asked for and the pool holds four, so mEmitted counts the four that were
  // really born while the event counter still goes up by one.
  EXPECT_EQ(births(u, 1), std::vector<u32>{4});
  const cEffect2DEmitter* e = u->getEmitter(0);
  EXPECT_EQ(e->getLiveCount(), 4u);
  EXPECT_EQ(e->mEmissionEvents, 1u);
  EXPECT_EQ(e->mpFreeHead, nullptr);
}

TEST_F(Emitter2DTest, TheSpawnIndexCountsParticlesOrEvents) {
  for (bool events : {false, true}) {
    SCOPED_TRACE(events);
    E2dEntry e = stream(16, 2, 0, 1, 0);
    // The byte at 82 picks what the spawn index counts: 0 numbers each particle, 1 numbers each
    // emitting frame. With two particles per frame the second choice gives both the same index.
    e.emitter->u8at(82, events ? 1 : 0);
    U* u = start(e);
    births(u, 3);
    std::vector<u32> got;
    for (const cEffect2DParticle* p : live(u)) got.push_back(p->mSpawnIndex);
    EXPECT_EQ(got, events ? (std::vector<u32>{0, 0, 1, 1, 2, 2}) : (std::vector<u32>{0, 1, 2, 3, 4, 5}));
  }
}

// Ranges and random choices are switched on in the spawn area, life, motion, colours and points
// together, so that a draw taken in a different order after the restart shows up as differing
// bytes.
TEST_F(Emitter2DTest, AFixedSeedRepeatsItsParticlesAfterARestart) {
  E2dEntry e = stream(16, 3, 0, 2, 1);
  // The word at 12 is the seed. It must not be negative here, since a negative one is drawn anew
  // at each build.
  e.emitter->u32at(12, 4000).u8at(80, SPAWN_ELLIPSE).f32at(64, 10.0f).f32at(68, 4.0f).f32at(72, 5.0f);
  e.emitter->u8at(81, DIRECTION_OUT).u32at(104, 0).f32at(108, 1.0f);
  e.lifeMode = 1;
  e.life = EflBlock(16).u32at(0, E2dBuilder::ranged(1, 3)).u32at(4, E2dBuilder::ranged(5, 9));
  e.motionMode = 2;
  e.motion = EflBlock(64).f32at(4, 3.0f).f32at(8, 1.0f).f32at(12, 2.0f);
  e.particle = E2dBuilder::points(KIND_LINE, SHAPE_RAY, 3);
  e.particle->u8at(24, 0x11).u32at(32, 0xff000000u).u32at(36, 0xff00ffffu);
  e.particle->f32at(48, 1.0f).f32at(52, 0.5f).f32at(96 + 16, 8.0f).f32at(96 + 20, 4.0f);
  U* u = start(e);
  // A slot holds the particle with its life, motion and point areas behind it, so comparing the
  // whole slot covers them all.
  const u32 slot = u->getEmitter(0)->getSlotSize();
  auto snapshot = [&] {
    births(u, 4);
    std::vector<std::vector<u8>> out;
    for (const cEffect2DParticle* p : live(u)) {
      const u8* bytes = reinterpret_cast<const u8*>(p);
      // Everything after the links and the slot number.
      out.emplace_back(bytes + 18, bytes + slot);
    }
    return out;
  };
  const auto first = snapshot();
  // The stream emits for two frames and pauses for one, so four updates give 3 + 3 + 0 + 3 = 9
  // particles, and the shortest life in the ranges outlasts them.
  ASSERT_EQ(first.size(), 9u);
  u->restart();
  const auto again = snapshot();
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], again[i]) << "particle " << i;
  // Particles of one run differ among themselves.
  EXPECT_NE(first[0], first[1]);
}

TEST_F(Emitter2DTest, ANegativeSeedIsDrawnAtEveryBuild) {
  E2dEntry e = stream(4, 1, 0, 1, 0);
  e.emitter->u32at(12, u32(-1));
  E2dBuilder b = one(e);
  U* u = play(b);
  std::vector<u32> seeds;
  for (u32 i = 0; i < 4; ++i) {
    u->build();
    seeds.push_back(u->getEmitter(0)->mSeed);
  }
  // Two random draws may be equal by chance, so the test fails only if all four seeds are the
  // same.
  EXPECT_TRUE(seeds[0] != seeds[1] || seeds[1] != seeds[2] || seeds[2] != seeds[3]);
  for (u32 s : seeds) EXPECT_LT(s, 4096u);
}

TEST_F(Emitter2DTest, OrderedSpawnAreasPlaceTheirParticlesInTurn) {
  struct Row {
    const char* name;
    u8 area;
    std::vector<KxVector2> at;
  } rows[] = {
      {"a box along x", SPAWN_BOX_X, {{-10, 0}, {-5, 0}, {0, 0}, {5, 0}, {10, 0}, {-10, 0}}},
      {"a box along y", SPAWN_BOX_Y, {{0, -10}, {0, -5}, {0, 0}, {0, 5}, {0, 10}, {0, -10}}},
      {"an ellipse", SPAWN_ELLIPSE, {{10, 0}, {0, 10}, {-10, 0}, {0, -10}, {10, 0}, {0, 10}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    E2dEntry e = stream(16, 1, 0, 1, 0);
    // Sizes 10 along the ordered axis, 0 across it; the ellipse's ring 0.
    const bool alongX = r.area != SPAWN_BOX_Y;
    // The word at 84 is the ordered count. A box divides its side into that many steps and uses
    // both ends: 4 steps over -10 to 10 give five places, 5 apart, and the sixth particle is back
    // at the start. An ellipse closes on itself, so 4 gives four places a quarter turn apart and
    // the fifth particle starts again.
    e.emitter->u8at(80, r.area).u32at(84, 4).f32at(64, alongX || r.area == SPAWN_ELLIPSE ? 10.0f : 0.0f);
    e.emitter->f32at(72, !alongX || r.area == SPAWN_ELLIPSE ? 10.0f : 0.0f);
    U* u = start(e);
    // A position off the origin, and different in x and y, shows that the spawn offsets are added
    // to the place of the effect.
    u->setScreenPos(100, 200);
    births(u, 6);
    const auto particles = live(u);
    ASSERT_EQ(particles.size(), 6u);
    for (u32 i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      const KxVector2 pos = common(particles[i]).pos[particles[i]->current()];
      EXPECT_NEAR(pos.x, 100 + r.at[i].x, 1e-3f);
      EXPECT_NEAR(pos.y, 200 + r.at[i].y, 1e-3f);
    }
  }
}

TEST_F(Emitter2DTest, TheLargestOrderedCountDoesNotWrapItsDivisor) {
  E2dEntry e = stream(4, 1, 0, 1, 0);
  // A box has one place more than its count, and in 32 bits 0xffffffff + 1 is 0, which cannot
  // divide anything. Held off that, the step is 20 / 4294967295, so the second particle still sits
  // at -10 within the tolerance.
  e.emitter->u8at(80, SPAWN_BOX_X).u32at(84, 0xffffffffu).f32at(64, 10.0f);
  U* u = start(e);
  births(u, 2);
  const auto particles = live(u);
  ASSERT_EQ(particles.size(), 2u);
  EXPECT_NEAR(common(particles[0]).pos[0].x, -10.0f, 1e-3f);
  EXPECT_NEAR(common(particles[1]).pos[0].x, -10.0f, 1e-3f);
}

TEST_F(Emitter2DTest, LifeStatesByMode) {
  // As the step of its birth leaves it: born, then advanced by its first frame.
  struct Row {
    const char* name;
    u8 mode;
    EflBlock block;
    bool alive;
    u8 phase;
    u16 counter;
    // Expected after one frame. A fade-in counts up and weighs (counter + 1) / (length + 1), so 1
    // of 3 gives 2/4. The fade-out counts down and weighs counter / length, so 3 of 4 gives 0.75.
    // Life weighs 1 and the delay 0.
    f32 weight;
  } rows[] = {
      {"mode 1 without phases: its one fade-out frame ends it", 1, EflBlock(16), false, 0, 0, 0.0f},
      {"mode 1 with a fade-in of 3", 1, EflBlock(16).u32at(0, 3), true, P2::PHASE_FADE_IN, 1, 0.5f},
      {"mode 2 with a life of 7", 2, EflBlock(16).u32at(4, 7), true, P2::PHASE_LIFE, 6, 1.0f},
      {"mode 1 with only a fade-out of 4", 1, EflBlock(16).u32at(8, 4), true, P2::PHASE_FADE_OUT, 3, 0.75f},
      {"mode 5 waits out its birth delay unseen", 5, EflBlock(20).u32at(4, 7).u32at(16, 6), true, P2::PHASE_DELAY,
       5, 0.0f},
      {"mode 6 waits one frame at least", 6, EflBlock(20), true, P2::PHASE_FADE_OUT, 1, 1.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    E2dEntry e = stream(4, 1, 1, 1, 0);
    e.lifeMode = r.mode;
    // In the life block the word at 0 is the fade-in, at 4 the life, at 8 the fade-out and at 16
    // the birth delay of modes 5 and 6.
    e.life = r.block;
    U* u = start(e);
    births(u, 1);
    // Checked for the row that dies at once too: a particle ended in the step of its birth still
    // counts as emitted.
    EXPECT_EQ(u->getEmitter(0)->mEmitted, 1u);
    ASSERT_EQ(live(u).size(), r.alive ? 1u : 0u);
    if (!r.alive) continue;
    const cEffect2DParticle* p = live(u).at(0);
    // The life area lies at an offset the emitter works out for its slots. Modes 1, 2, 5 and 6 are
    // all read through LifePhased, so they must keep phase, counter and weight in the same places.
    const auto* area = reinterpret_cast<const P2::LifePhased*>(reinterpret_cast<const u8*>(p) +
                                                               u->getEmitter(0)->mLifeAreaOffset);
    EXPECT_EQ(area->phase, r.phase);
    EXPECT_EQ(area->counter, r.counter);
    EXPECT_FLOAT_EQ(area->weight, r.weight);
    // The weight is held twice, in the life area and in the common part, and both must agree after
    // the step.
    EXPECT_FLOAT_EQ(common(p).lifeWeight, r.weight);
  }
}

TEST_F(Emitter2DTest, ColourModeFiveTakesOneOfThePairNeverAMix) {
  E2dEntry e = stream(64, 8, 1, 4, 0);
  const KxColor a(255, 0, 0, 255), b(0, 0, 255, 128);
  // Colours are stored with red in the lowest byte, so 0xff0000ff is the opaque red of a and
  // 0x80ff0000 the blue of b with alpha 128.
  e.particle->u8at(24, 0x20).u32at(32, 0xff0000ffu).u32at(36, 0x80ff0000u);
  U* u = start(e);
  births(u, 4);
  u32 seenA = 0, seenB = 0;
  for (const cEffect2DParticle* p : live(u)) {
    // The base colour is compared because the life weight is applied to the state colours and not
    // to it, so an exact match is possible.
    const KxColor c = reinterpret_cast<const P2::Line*>(p)->colors.head.base;
    if (c == a)
      ++seenA;
    else if (c == b)
      ++seenB;
    else
      ADD_FAILURE() << "a mix " << u32(c.r) << " " << u32(c.g) << " " << u32(c.b) << " " << u32(c.a);
  }
  EXPECT_GT(seenA, 0u);
  EXPECT_GT(seenB, 0u);
  // Eight particles in each of four frames make 32. Both colours must turn up as well, or a choice
  // stuck on one of them would pass.
  EXPECT_EQ(seenA + seenB, 32u);
}

TEST_F(Emitter2DTest, ColoursFadeByTheLifeWeight) {
  E2dEntry e = stream(4, 1, 1, 1, 0);
  e.particle->u32at(32, 0x80604020u);
  e.lifeMode = 1;
  e.life = EflBlock(16).u32at(0, 3);  // fade-in 3: weight 1/4 at birth, 1/2 a frame on
  U* u = start(e);
  births(u, 1);
  const cEffect2DParticle* p = live(u).at(0);
  const auto* l = reinterpret_cast<const P2::Line*>(p);
  EXPECT_EQ(l->colors.head.base, KxColor(0x20, 0x40, 0x60, 0x80));
  // The previous state is still that of the birth: alpha 0x80 at weight 1/4 is 0x20. One frame
  // later the weight is 1/2 and the alpha 0x40, while red, green and blue keep their values.
  EXPECT_EQ(l->colors.head.state[p->previous()], KxColor(0x20, 0x40, 0x60, 0x20));  // odd mode: the alpha
  EXPECT_EQ(l->colors.head.state[p->current()], KxColor(0x20, 0x40, 0x60, 0x40));
  EXPECT_EQ(l->colors.tail.base, l->colors.head.base);  // no gradient: the tail is the head
}

TEST_F(Emitter2DTest, ARayPlacesItsPointsAlongItsLength) {
  struct Row {
    u8 count;
    std::vector<f32> at;
  } rows[] = {{5, {0, 10, 20, 30, 40}}, {2, {0, 40}}, {1, {0}}};
  // The points are spread from 0 to the full length, so n of them are length / (n - 1) apart: 40 /
  // 4 = 10 for five. A single point has no gap to divide by and stays at 0.
  for (const Row& r : rows) {
    SCOPED_TRACE(u32(r.count));
    E2dEntry e = stream(4, 1, 1, 1, 0);
    e.particle = E2dBuilder::points(KIND_LINE, SHAPE_RAY, r.count);
    e.particle->f32at(48, 1.0f).f32at(96 + 16, 40.0f);  // scale 1, length 40, angle 0
    U* u = start(e);
    births(u, 1);
    const cEffect2DParticle* p = live(u).at(0);
    EXPECT_EQ(common(p).pointShape, SHAPE_RAY);
    const u8* area = reinterpret_cast<const u8*>(p) + u->getEmitter(0)->mPointAreaOffset;
    EXPECT_FLOAT_EQ(reinterpret_cast<const P2::PointsRay*>(area)->length, 40.0f);
    // Behind the PointsRay header come two blocks of offsets, one per state, each as long as the
    // point count. Hence the index state * count + i.
    const auto* offsets = reinterpret_cast<const KxVector2*>(area + sizeof(P2::PointsRay));
    for (u32 i = 0; i < r.count; ++i) {
      for (u32 state = 0; state < 2; ++state) {
        EXPECT_NEAR(offsets[state * r.count + i].x, r.at[i], 1e-4f) << i;
        EXPECT_NEAR(offsets[state * r.count + i].y, 0.0f, 1e-4f) << i;
      }
    }
  }
}

TEST_F(Emitter2DTest, TheStartDirectionIsBlendedByItsWeight) {
  struct Row {
    f32 weight;
    KxVector2 direction;
  } rows[] = {{0.0f, {0, 1}}, {0.25f, {-0.25f, 0.75f}}, {1.0f, {-1, 0}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.weight);
    // The start angle gives (0, 1) and the way outwards (-1, 0). They are mixed by the float at
    // 88: a weight of 0.25 gives 0.25 * (-1, 0) + 0.75 * (0, 1) = (-0.25, 0.75).
    E2dEntry e = stream(4, 1, 1, 1, 0);
    // The first particle of an ordered box of 1 sits at x = -10: outwards is -x.
    e.emitter->u8at(80, SPAWN_BOX_X).u32at(84, 1).f32at(64, 10.0f).u8at(81, DIRECTION_OUT).f32at(88, r.weight);
    e.motionMode = 2;
    // Angle 90 degrees, speed 2, kept by a speed factor of 1.
    e.motion = EflBlock(64).f32at(0, 1.5707964f).f32at(8, 2.0f).f32at(48, 1.0f);
    U* u = start(e);
    births(u, 1);
    const cEffect2DParticle* p = live(u).at(0);
    const auto* m = reinterpret_cast<const P2::MotionFree*>(reinterpret_cast<const u8*>(p) +
                                                           u->getEmitter(0)->mMotionAreaOffset);
    // The mix is not brought back to length 1 before the speed is applied, so at weight 0.25 the
    // velocity is (-0.5, 1.5) and the particle is slower than its speed of 2.
    EXPECT_NEAR(m->velocity.x, 2 * r.direction.x, 1e-3f);
    EXPECT_NEAR(m->velocity.y, 2 * r.direction.y, 1e-3f);
    // Its first frame moved it by that velocity, and it heads that way.
    const KxVector2 moved = common(p).pos[p->current()] - common(p).pos[p->previous()];
    EXPECT_NEAR(moved.x, 2 * r.direction.x, 1e-3f);
    EXPECT_NEAR(moved.y, 2 * r.direction.y, 1e-3f);
    // The stored heading, unlike the velocity, has length 1, so the expected mix is divided by its
    // own length first.
    const f32 l = std::sqrt(r.direction.x * r.direction.x + r.direction.y * r.direction.y);
    EXPECT_NEAR(m->direction.x, r.direction.x / l, 1e-3f);
    EXPECT_NEAR(m->direction.y, r.direction.y / l, 1e-3f);
  }
}

TEST_F(Emitter2DTest, APatternWithoutFramesCountsAsOne) {
  E2dEntry e = stream(4, 1, 1, 1, 0);
  e.kind = KIND_SPRITE;
  e.particle = E2dBuilder::particle("fx\\t0", "fx\\anim");
  e.particle->u8at(80, 7).f32at(88, 2.5f);  // pattern 7: the animation has one
  U* u = start(e);
  births(u, 1);
  const auto* s = reinterpret_cast<const P2::Sprite*>(live(u).at(0));
  EXPECT_EQ(s->anim.pattern, 7u);
  EXPECT_EQ(s->anim.frameCount, 1u);
  EXPECT_EQ(s->anim.lastFrame, 0u);
  // The start value 2.5 is reduced by the frame count, so the count of 1 that stands in for the
  // absent pattern leaves 0.5.
  EXPECT_FLOAT_EQ(s->anim.speed, 0.5f);  // reduced modulo 1

  E2dEntry four = e;
  four.particle->u8at(80, 0);
  U* v = start(four);
  births(v, 1);
  // The same animation with pattern 0, which exists, reports its real four frames, so the 1 above
  // comes from the pattern and not from the file.
  EXPECT_EQ(reinterpret_cast<const P2::Sprite*>(live(v).at(0))->anim.frameCount, 4u);
}

}  // namespace
