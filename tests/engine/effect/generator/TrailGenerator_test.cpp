// The trail type on the unit's road: a type-26 entry whose one particle
// flies along +X, stepped one effect step a frame. The tests read its
// history after each step and the ribbon packet its draw adds: two vertices
// a point, their alpha by the age of the point, their u along the length.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorTrail.h"
#include "engine/effect/generator/cParticleGeneratorTypes.h"
#include "tests/engine/effect/generator/PacketProbe.h"

// The fields add up to 32 bytes and sit on their natural alignment, so the struct has no padding.
// Keep the order and the widths, because the probe hands out the packet's vertices as this type.
// The tests below read `side` in sixteenths, with opposite signs on the two vertices of a point,
// and `s` with a bias of 32769 and 256 steps to one unit of u.
struct TrailVertex {
  f32 x, y, z;
  u32 colour;
  u16 s, t;
  u16 sprite, shader;
  s16 side;
  u16 unused;
  s8 dir[3];
  u8 group;
};

class uTrailProbeEffect : public kxtest::PacketProbe<kxtest::ProbedVertices<TrailVertex>> {
  KX_DECLARE_DTI(uTrailProbeEffect)
};
KX_DEFINE_DTI(uTrailProbeEffect, uEffect, 0);

namespace {

namespace P = nDrawParam;
namespace T = nTrailParam;
using G = cParticleGeneratorTrail;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;
using kxtest::EflMotionBlock;
using kxtest::particleList;

constexpr u32 kWhite = 0xffffffffu;
const KxVector3 kAt(0, 200, 0);

// The settings of one trail entry. Tests fill it with designated initialisers, which must follow
// the declaration order, so moving a field breaks those calls.
struct Trail {
  u16 n = 8, interval = 4;
  // Both are packed into four-bit fields of one word, so a value above 15 would run into the bits
  // beside it.
  u32 subdivisions = 0, budget = 0;
  bool timing = false, uniformFade = false;
  u32 recordTime = 0, hold = 0, fadeOut = 0;
  f32 width = 1.0f, lengthScale = 1.0f;
  f32 speed = 10.0f;
  f32 spreadSpeed = 0.0f;
  u32 spreadStart = 0;
};

EflEntry trailEntry(const Trail& t) {
  EflDrawBlock d;
  d.passMask(1);
  d.path(nEffectList::DRAW_TEXTURE_PATH[0], "effect\\sample\\spark");
  d.f32at(P::SIZE, 1.0f).u32at(P::COLOR_A, kWhite).u32at(P::COLOR_B, kWhite);
  const u32 flags = (t.timing ? u32(T::TIMING) : 0u) | (t.uniformFade ? u32(T::UNIFORM_FADE) : 0u);
  // Bits 0 to 3 take the subdivisions, bits 4 to 7 the budget and the high byte the flags: 2
  // subdivisions with a budget of 3 and no flags give 0x32.
  d.u16at(T::CAPACITY, t.n).u16at(T::TRAIL, u16(t.subdivisions | t.budget << 4 | flags << 8));
  d.u16at(T::INTERVAL, t.interval);
  d.f32at(T::LENGTH_SCALE, t.lengthScale).f32at(T::WIDTH, t.width);
  d.u32at(T::RECORD_TIME, t.recordTime).u32at(T::HOLD, t.hold).u32at(T::FADE_OUT, t.fadeOut);
  d.f32at(T::SPREAD_SPEED, t.spreadSpeed).u32at(T::SPREAD_START, t.spreadStart);
  EflEntry e;
  e.type = 26;
  e.emission = 0;
  e.life = 0;
  e.updateMode = 1;
  // Endless bursts into a pool of one: the generator holds until it is told to finish.
  e.emitter = EflEmitterBlock().capacity(1).baseScale(1, 0).countRange(1, 0).burstLength(1, 0).bursts(0, 0);
  EflMotionBlock motion;
  motion.direction(0, 0).f32at(cMotionBlock::SPEED, t.speed);
  e.motion = motion;
  e.draw = d;
  return e;
}

u32 alphaOf(const TrailVertex& v) { return v.colour >> 24; }

class TrailGeneratorTest : public kxtest::BundleParticleTest {
 protected:
  // Ends the unit of the fixture first, so a test may call this again in a loop and begin with a
  // new particle at age 0. The probe is kept apart from mpUnit because the packets are read
  // through its own type.
  void start(const Trail& t) {
    endUnit(mpUnit);
    mpProbe = new uTrailProbeEffect;
    mpUnit = play(particleList({trailEntry(t)}), [&](uEffect* unit) { unit->mPos = kAt; }, mpProbe);
  }
  // The cast is unchecked and holds because these lists have a single entry, of type 26. A null
  // generator stays null.
  cParticleGeneratorTrail* generator() const { return static_cast<cParticleGeneratorTrail*>(generatorOf(mpUnit)); }
  // The pool holds one particle, so the live head is the particle. Fetch it again after a frame:
  // it may have ended, and then this gives null.
  cTrailParticle* particle() const {
    cParticleGeneratorTrail* g = generator();
    return g ? static_cast<cTrailParticle*>(g->getLiveHead()) : nullptr;
  }
  // Steps until the particle has the age; false when it is gone first.
  bool stepTo(u32 age) {
    // The age is tested before a frame is run, so an age already reached costs no step. An age
    // that was jumped over gives false, and 400 frames bound the wait.
    for (u32 i = 0; i < 400; ++i) {
      const cTrailParticle* p = particle();
      if (p && p->mAge >= age) return p->mAge == age;
      frame();
    }
    return false;
  }
  // Gives a copy, which stays valid while later frames replace the packets. The result is empty
  // both for no packet and for more than one, so a test that must tell these apart looks at the
  // packets itself.
  std::vector<TrailVertex> ribbon() const {
    if (!mpProbe || mpProbe->packets.size() != 1) return {};
    return mpProbe->packets[0].vertices;
  }
  uTrailProbeEffect* mpProbe = nullptr;
  // Point 0 as it stood at the last age divisible by 4, from which the slide of the tail is
  // measured.
  KxVector3 mSampleTail;
};

TEST(TrailGeneratorType, TypeTwentySixBuildsTheTrail) {
  EXPECT_EQ(nParticleGeneratorType::getGeneratorClass(26, false), &cParticleGeneratorTrail::DTI);
  // Without subdivisions the work area is 64 bytes a point, here 512. With 2 subdivisions and a
  // budget of 3 it is 8 * 16 + (8 + 3 + 14) * 64 = 1728 bytes.
  EXPECT_EQ(G::workSize(8, 0, 0), 8u * 64);
  EXPECT_EQ(G::workSize(8, 2, 3), 8u * 16 + (8 + 3 + 7 * 2) * 64);
}

TEST_F(TrailGeneratorTest, AHistoryBelowTwoPointsFailsTheSetUp) {
  for (const u16 n : {0, 1, 2}) {
    SCOPED_TRACE(n);
    kxtest::EflBuilder b = particleList({trailEntry(Trail{.n = n})});
    const std::vector<u8> file = b.build();
    KxMemoryStream in(const_cast<u8*>(file.data()), u32(file.size()), KxMemoryStream::READABLE);
    const std::string path = "test\\trail\\points" + std::to_string(n);
    auto* list = static_cast<rEffectList*>(sResource::get()->loadFromStream(&in, &rEffectList::DTI, path.c_str(), 2));
    ASSERT_NE(list, nullptr);
    auto* u = new uEffect;
    u->setEffectList(list, ~0u, ~0u);
    // Two points are the smallest history that builds, since a ribbon needs a tail and a head.
    EXPECT_EQ(u->isBuilt(), n >= 2);
    delete u;
    list->release();
  }
}

TEST_F(TrailGeneratorTest, APointIsLeftEveryIntervalAndAFullHistorySlidesItsTailThenShifts) {
  start(Trail{.n = 8, .interval = 4});
  KxVector3 before[2];  // points 0 and 1 of the step before
  u32 checked = 0;
  for (u32 age = 1; age <= 40; ++age) {
    SCOPED_TRACE(age);
    ASSERT_TRUE(stepTo(age));
    cTrailParticle* p = particle();
    // The count is age / 4 + 2, capped at the capacity of 8: ages 1 to 3 give 2, age 8 gives 4,
    // age 23 gives 7 and age 24 reaches 8.
    const u32 want = age < 4 ? 2 : age < 8 ? 3 : age >= 24 ? 8 : age / 4 + 2;
    EXPECT_EQ(G::drawnPointCount(p), want);
    const KxVector3* world = G::worldPoints(p);
    // The head follows the particle.
    const KxVector3 head = world[G::drawnPointCount(p) - 1];
    EXPECT_NEAR(head.x, p->mPos[p->current()].x, 1e-3f);
    // Past age 28 the history is full and a sample of the tail has been stored, so both the slide
    // and the shift can be checked.
    if (age > 28) {
      const u32 phase = age % 4;
      if (phase == 0) {
        EXPECT_NEAR(world[0].x, before[1].x, 1e-3f) << "shifted by one";
      } else {
        // Points 0 and 1 of the sample at the last multiple of 4.
        const f32 slid = (world[0].x - mSampleTail.x) / (world[1].x - mSampleTail.x);
        EXPECT_NEAR(slid, f32(phase) / 4.0f, 1e-4f);
        ++checked;
      }
    }
    // Stored after the checks of this step: age 28 serves ages 29 to 31, then age 32 replaces it.
    if (age >= 28 && age % 4 == 0) mSampleTail = world[0];
    before[0] = world[0], before[1] = world[1];
  }
  // Ages 29 to 40 are twelve steps, of which 32, 36 and 40 are shifts, leaving nine slides. The
  // count proves that the branch ran.
  EXPECT_EQ(checked, 9u);
}

TEST_F(TrailGeneratorTest, WithTimingOffAFinishedGeneratorStopsGrowingAndItsHeadFollows) {
  start(Trail{.n = 16, .interval = 2});
  ASSERT_TRUE(stepTo(10));
  mpUnit->finish();
  frame();
  const cTrailParticle* p = particle();
  ASSERT_NE(p, nullptr);
  const u32 count = G::drawnPointCount(p);
  const KxVector3 tail = G::worldPoints(p)[0];
  EXPECT_FALSE(p->trailFlags & cTrailParticle::RECORDING);
  // At an interval of 2, eight more frames would leave four more points if recording went on. The
  // capacity of 16 has room for them, so an equal count cannot come from a full history.
  for (u32 i = 0; i < 8; ++i) frame();
  p = particle();
  ASSERT_NE(p, nullptr) << "a trail without timing lives on";
  EXPECT_EQ(G::drawnPointCount(p), count);
  EXPECT_FLOAT_EQ(G::worldPoints(p)[0].x, tail.x);
  EXPECT_NEAR(G::worldPoints(p)[count - 1].x, p->mPos[p->current()].x, 1e-3f);
}

TEST_F(TrailGeneratorTest, TheUniformFadeReachesZeroOverItsSpanAndTheParticleEndsTheFrameAfter) {
  // Fade-out end - record time = 4 + 6 = 10 frames.
  start(Trail{.n = 8, .interval = 2, .timing = true, .uniformFade = true, .recordTime = 4, .hold = 4, .fadeOut = 6});
  ASSERT_TRUE(stepTo(12));
  mpUnit->finish();
  u32 peakAtStop = 0;
  for (u32 i = 0; i < 30; ++i) {
    frame();
    const cTrailParticle* p = particle();
    if (!p) {
      ADD_FAILURE() << "ended before its fade ran out";
      return;
    }
    if (p->trailFlags & cTrailParticle::RECORDING) continue;
    // Frames since recording stopped. The fade is linear over 10 frames: half of the peak is left
    // at 5 and nothing at 10, where the particle still exists for one more frame.
    const u32 q = p->mAge - p->lastAge;
    u32 peak = 0;
    for (const TrailVertex& v : ribbon()) peak = std::max(peak, alphaOf(v));
    // The peak at q 0 is the reference for the later checks. The test that it is above 0 keeps a
    // ribbon that was invisible all along from passing as faded.
    if (q == 0) peakAtStop = peak;
    SCOPED_TRACE(q);
    if (q == 5) {
      EXPECT_NEAR(f64(peak), peakAtStop / 2.0, 1.0);
    }
    if (q == 10) {
      EXPECT_EQ(peak, 0u);
      frame();
      EXPECT_EQ(particle(), nullptr);
      EXPECT_GT(peakAtStop, 0u);
      return;
    }
  }
  ADD_FAILURE() << "the trail never stopped recording";
}

TEST_F(TrailGeneratorTest, TheEndVerticesAreTransparentAndTheirNeighboursHalf) {
  for (const bool timing : {false, true}) {
    SCOPED_TRACE(timing);
    // The ribbon spans about 14 frames, far less than the record time of 100, so with timing on
    // the fade-out does not reach its tail.
    start(Trail{.n = 8, .interval = 2, .timing = timing, .recordTime = 100, .hold = 0, .fadeOut = 100});
    ASSERT_TRUE(stepTo(30));
    frame();
    const std::vector<TrailVertex> v = ribbon();
    ASSERT_EQ(v.size(), 16u);
    EXPECT_EQ(mpProbe->packets[0].state & 0x1f, 2u);
    const u32 last = 7;
    // Point i owns vertices 2 * i and 2 * i + 1, counted from the tail, so point 1 is v[2] and
    // point 6 is v[12].
    const u32 a0 = alphaOf(v[0]), a1 = alphaOf(v[2]), aL = alphaOf(v[2 * last]), aL1 = alphaOf(v[2 * (last - 1)]);
    EXPECT_EQ(a0, 0u);
    EXPECT_EQ(aL, 0u);
    if (!timing) {
      // Half of 255, rounded down. Point 3, at v[6], is far enough from both ends to keep the full
      // value.
      EXPECT_EQ(a1, 127u);
      EXPECT_EQ(aL1, 127u);
      EXPECT_EQ(alphaOf(v[6]), 255u);
    } else {
      // The head fades in: its neighbour is half of its fade-in value.
      EXPECT_GT(a1, 0u);
      EXPECT_LT(aL1, alphaOf(v[2 * (last - 2)]));
    }
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(alphaOf(v[2 * i]), alphaOf(v[2 * i + 1])) << "both sides alike";
  }
}

TEST_F(TrailGeneratorTest, AShiftOfTheOriginMovesBothPositionsAndTheWholeHistory) {
  start(Trail{.n = 8, .interval = 2});
  ASSERT_TRUE(stepTo(10));
  cTrailParticle* p = particle();
  const KxVector3 offset(5, -7, 11);
  // Both copies are taken before the shift, since the pointers lead to live data that the shift
  // changes in place. All eight slots are compared, not just those drawn so far.
  std::vector<KxVector3> world(G::worldPoints(p), G::worldPoints(p) + 8);
  const KxVector3 pos[2] = {p->mPos[0], p->mPos[1]};
  mpUnit->shiftOrigin(offset, KxVector3());
  for (u32 s = 0; s < 2; ++s) EXPECT_FLOAT_EQ(p->mPos[s].y, pos[s].y - 7) << s;
  for (u32 i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(G::worldPoints(p)[i].x, world[i].x + 5) << i;
    EXPECT_FLOAT_EQ(G::worldPoints(p)[i].z, world[i].z + 11) << i;
  }
}

TEST_F(TrailGeneratorTest, TheWidthSpreadsTowardTheTailFromTheSpreadStartAge) {
  // A sample every 2 frames, one point a vertex: each vertex toward the head 2 frames younger.
  start(Trail{.n = 8, .interval = 2, .timing = true, .recordTime = 200, .hold = 0, .fadeOut = 200, .width = 2.0f,
              .spreadSpeed = 0.25f, .spreadStart = 6});
  ASSERT_TRUE(stepTo(30));
  frame();
  const std::vector<TrailVertex> v = ribbon();
  ASSERT_EQ(v.size(), 16u);
  const cTrailParticle* p = particle();
  // The two 16-bit halves of the window add up to the age of the tail vertex.
  const u32 window = nParticleHelper::splitTrailRange(2u | u32(p->lastAge) << 16, 8, 8, 0);
  const s32 tailAge = s32(window & 0xffff) + s32(window >> 16);
  for (u32 i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const s32 age = tailAge - 2 * s32(i);
    // With a tail age of 14, vertex 0 is 8 frames past the start and 2 + 0.25 * 8 = 4 wide, stored
    // as 64 sixteenths. Vertex 4 is 6 frames old and still 2 wide.
    const f32 want = age > 6 ? 2.0f + 0.25f * f32(age - 6) : 2.0f;
    EXPECT_NEAR(f32(v[2 * i + 1].side) / 16.0f, want, 1.0f / 16);
    EXPECT_EQ(v[2 * i].side, -v[2 * i + 1].side);
  }
}

TEST_F(TrailGeneratorTest, ASampleIntervalOfZeroKeepsTwoPointsAndAZeroWidthDrawsNothing) {
  start(Trail{.n = 8, .interval = 0});
  ASSERT_TRUE(stepTo(12));
  frame();
  EXPECT_EQ(G::drawnPointCount(particle()), 2u);
  EXPECT_EQ(ribbon().size(), 4u);
  start(Trail{.n = 8, .interval = 2, .width = 0.0f});
  ASSERT_TRUE(stepTo(12));
  frame();
  // The packet list is checked directly, because ribbon() would also be empty for two packets.
  EXPECT_TRUE(mpProbe->packets.empty());
}

TEST_F(TrailGeneratorTest, SubdivisionInsertsPointsOnceThereAreFour) {
  for (const u32 age : {3u, 5u, 9u, 30u}) {
    SCOPED_TRACE(age);
    start(Trail{.n = 8, .interval = 2, .subdivisions = 2});
    ASSERT_TRUE(stepTo(age));
    frame();
    const u32 m = G::drawnPointCount(particle());
    // Two points go into each gap between neighbours, so 8 points become 8 + 7 * 2 = 22 and the
    // ribbon has 44 vertices. Three points or fewer stay as they are.
    const u32 want = m > 3 ? m + (m - 1) * 2 : m;
    EXPECT_EQ(ribbon().size(), 2u * want);
  }
}

// The age of vertex i is h + span - step * i, from the tail to the head. In the first row age 4 is
// half of the record time of 8, so its alpha is 100 of 200, while age 16 meets the fade-out end
// and gives 0.
TEST(TrailAlongTheRibbon, TheAlphaFollowsTheAgeOfEachVertex) {
  struct Row {
    const char* name;
    G::cAgeRamp ramp;
    std::vector<u8> alpha;
  } rows[] = {
      // Vertex ages 16, 12, 8, 4, 0: past the fade-out, its start, the record time, fading in.
      {"fade-out, hold, fade-in", {.k = 5, .alpha = 200, .step = 4, .h = 0, .span = 16, .recordTime = 8,
                                   .fadeStart = 12, .fadeEnd = 16}, {0, 200, 200, 100, 0}},
      // Ages 20, 16, 12, 8: two past the end, one at it, one at the fade-out start.
      {"older than the fade-out end", {.k = 4, .alpha = 200, .step = 4, .h = 8, .span = 12, .recordTime = 0,
                                       .fadeStart = 8, .fadeEnd = 12}, {0, 0, 0, 200}},
      {"a fade-out of length 0", {.k = 5, .alpha = 200, .step = 4, .h = 0, .span = 16, .recordTime = 8,
                                  .fadeStart = 12, .fadeEnd = 12}, {0, 200, 200, 100, 0}},
      {"no step and no record time", {.k = 3, .alpha = 90, .step = 0, .h = 0, .span = 0, .recordTime = 0,
                                      .fadeStart = 65520, .fadeEnd = 65520}, {90, 90, 90}},
      {"a window of no span past the end", {.k = 3, .alpha = 90, .step = 0, .h = 20, .span = 0, .recordTime = 0,
                                            .fadeStart = 10, .fadeEnd = 10}, {0, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The fill value 0xee is 238, which no row expects, so a vertex left unwritten shows up.
    std::vector<u8> out(r.ramp.k, 0xee);
    G::alphaRamp(r.ramp, out.data());
    EXPECT_EQ(out, r.alpha);
  }
}

TEST(TrailAlongTheRibbon, AUPast255IsSplitWithinTheBudgetAndHeldAt255Beyond) {
  // Eleven vertices 30 apart: u from 0 to 300.
  auto run = [](u32 budget) {
    // The array needs room for one extra point per unit of budget, because the copies are inserted
    // in place.
    std::vector<cRibbonPoint> pts(11 + budget);
    for (u32 i = 0; i < 11; ++i) {
      pts[i].x = f32(i);
      pts[i].along = 30.0f * f32(i) + 0.25f;
    }
    const u32 k = G::wrapCoordinates(pts.data(), 11, budget);
    pts.resize(k);
    return pts;
  };
  const std::vector<cRibbonPoint> none = run(0);
  ASSERT_EQ(none.size(), 11u);
  // Vertex 8 is at 240.25 and still fits, vertex 9 would be at 270.25. With no budget it and the
  // last one are held at 255.
  for (u32 i = 0; i < 11; ++i) EXPECT_FLOAT_EQ(none[i].along, i < 9 ? 30.0f * f32(i) + 0.25f : 255.0f) << i;
  const std::vector<cRibbonPoint> one = run(1);
  ASSERT_EQ(one.size(), 12u);
  // The copy of vertex 8 (u 240.25) starts again at 0.25; the rest follow from there.
  EXPECT_FLOAT_EQ(one[9].x, 8.0f);
  EXPECT_FLOAT_EQ(one[9].along, 0.25f);
  EXPECT_FLOAT_EQ(one[10].along, 30.25f);
  EXPECT_FLOAT_EQ(one[11].along, 60.25f);
  for (u32 i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(one[i].along, 30.0f * f32(i) + 0.25f) << i;
}

TEST(TrailAlongTheRibbon, AStepBeyond255MovesTheOffsetByWholeSpansAndBadCoordinatesHoldAtTheEnd) {
  struct Row {
    const char* name;
    std::vector<f32> u, want;
  } rows[] = {
      {"one step of 600: two spans off, no copy", {0.5f, 600.5f, 610.5f}, {0.5f, 90.5f, 100.5f}},
      {"a huge step: the offset takes it whole", {0.0f, 1e30f, 1e30f}, {0.0f, 0.0f, 0.0f}},
      {"not a number", {0.0f, 1.0f, std::numeric_limits<f32>::infinity()}, {0.0f, 1.0f, 255.0f}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<cRibbonPoint> pts(r.u.size() + 2);
    for (size_t i = 0; i < r.u.size(); ++i) pts[i].along = r.u[i];
    // The budget of 2 is left unused in these rows, so the count stays the same. For 600.5 the
    // offset is 2 * 255 = 510, which leaves 90.5 and turns 610.5 into 100.5.
    ASSERT_EQ(G::wrapCoordinates(pts.data(), u32(r.u.size()), 2), r.u.size());
    for (size_t i = 0; i < r.u.size(); ++i) EXPECT_FLOAT_EQ(pts[i].along, r.want[i]) << i;
  }
}

TEST_F(TrailGeneratorTest, UStepsWithTheTravelledLengthOverTheWidth) {
  // 10 a frame, a sample every 2 frames: 20 between points; u per unit of length 1 / 4.
  start(Trail{.n = 8, .interval = 2, .width = 4.0f});
  ASSERT_TRUE(stepTo(8));
  frame();
  const std::vector<TrailVertex> v = ribbon();
  ASSERT_GE(v.size(), 8u);
  // Undoes the packing of u: the bias is taken off and 256 steps make one unit. The tolerance of 1
  // / 128 below is two such steps.
  auto u = [&](u32 i) { return (f32(v[2 * i].s) - 32769.0f) / 256.0f; };
  const cTrailParticle* p = particle();
  ASSERT_NE(p, nullptr);
  // The last point, at the head, is left out. For the others a distance of 20 at a width of 4
  // moves u by 5.
  for (u32 i = 1; i + 1 < v.size() / 2; ++i) {
    const f32 len = std::fabs(v[2 * i].x - v[2 * (i - 1)].x);
    EXPECT_NEAR(u(i) - u(i - 1), len / 4.0f, 1.0f / 128) << i;
  }
}

}  // namespace

namespace {

TEST_F(TrailGeneratorTest, TheBundlesTrailDragsItsRibbonAndIsBornAgainWhenItsLifeEnds) {
  // The delta time is a divisor below, so a frame is run first if it is not yet positive.
  if (mpMain->getDeltaTime() <= 0.0f) frame();
  auto* list = static_cast<rEffectList*>(
      sResource::get()->requestResource(&rEffectList::DTI, "effect\\sample\\trail", sResource::REQUEST_NOW));
  ASSERT_NE(list, nullptr);
  mpProbe = new uTrailProbeEffect;
  mpUnit = mpProbe;
  mpProbe->mPos = kAt;
  mpProbe->setEffectList(list, ~0u, ~0u);
  list->release();
  ASSERT_TRUE(mpProbe->isBuilt());
  // Scales the unit's time so that one frame advances it by 1.0001 effect steps. The small excess
  // keeps rounding from leaving a frame just short of a whole step.
  mpProbe->setDeltaTimeCoef(1.0001f / (mpMain->getDeltaTime() * 60.0f / sEffect::get()->getEffectFps()));
  ASSERT_TRUE(sUnit::get()->addUnit(sEffect::get()->getEmitterMoveLine(), mpProbe, kxtest::EngineEffectTest::kStaticMask));
  ASSERT_TRUE(stepTo(40));
  frame();
  // 16 points: two vertices each, white, dimmer toward the tail.
  const std::vector<TrailVertex> v = ribbon();
  ASSERT_EQ(v.size(), 32u);
  EXPECT_EQ(mpProbe->packets[0].state & 0x1f, 2u);
  EXPECT_EQ(v[20].colour & 0xffffff, 0xffffffu);
  // Vertices 8 and 24 belong to points 4 and 12, the first being nearer the tail.
  EXPECT_LT(alphaOf(v[8]), alphaOf(v[24]));
  u32 age = particle()->mAge;
  bool reborn = false;
  for (u32 i = 0; i < 100 && !reborn; ++i) {
    frame();
    const cTrailParticle* p = particle();
    // A fall in age marks a new particle. Frames without a particle leave the stored age alone, so
    // a gap between the two lives does no harm.
    if (p && p->mAge < age) reborn = true;
    if (p) age = p->mAge;
  }
  EXPECT_TRUE(reborn);
}

}  // namespace
