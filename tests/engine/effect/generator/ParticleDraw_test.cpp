// The draw values of billboard particles on the game's main system: a list
// naming the bundle's spark texture and animation, played by an effect unit
// one step a frame; after each frame the tests read the particles' pattern
// states, sizes, angles, colours, shader parameters and draw groups. Then
// the view fade, the pattern set-up and the trail split as tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <vector>

#include "engine/core/NativeFileSystem.h"
#include "engine/effect/generator/cParticleGeneratorBillboard.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/rEffectAnim.h"
#include "tests/engine/effect/generator/ParticleRoadFixture.h"
#include "tools/builders/EanBuilder.h"

namespace {

namespace P = nDrawParam;
namespace H = nParticleHelper;
using B = cParticleGeneratorBillboard;
using kxtest::billboard;
using kxtest::EflBuilder;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;
using kxtest::KeyTrackWriter;
using kxtest::particleList;

// One path serves as texture and animation, since the loader is given the kind by the draw block's
// field. It is relative, so it resolves against the resource root that the fixture's SetUp
// installs.
constexpr const char* kSpark = "effect\\sample\\spark";

// The billboard's draw block naming the sample's texture and animation.
EflDrawBlock sparkBlock(const char* anim = kSpark) {
  // The texture is the sample's in every case and the caller may replace the animation alone. A
  // test that passes another path has to load an animation under that name first, as loadAnim
  // does.
  EflDrawBlock d;
  d.passMask(1);
  d.path(nEffectList::DRAW_TEXTURE_PATH[0], kSpark);
  d.path(nEffectList::DRAW_ANIM_PATH, anim);
  return d;
}

// The pattern word: flags, set, start frame.
u64 patternWord(u32 flags, u32 set = 0, u32 start = 0) { return u64(flags) | u64(set) << 16 | u64(start) << 32; }

// The block takes 32-bit writes, so the 64-bit word goes in as two halves, low half first: set 7
// lands in bits 16 and up of the first half, while the second half, the start frame, stays 0. The
// block is changed in place and returned so that the call can be nested.
EflDrawBlock& pattern(EflDrawBlock& d, u32 flags, f32 speed, u32 set = 0) {
  const u64 w = patternWord(flags, set);
  d.u32at(P::PATTERN_WORD, u32(w)).u32at(P::PATTERN_WORD + 4, u32(w >> 32)).f32at(P::PATTERN_SPEED, speed);
  return d;
}

// `n` billboards born on the first step that live for ever.
EflEntry sparks(const EflDrawBlock& d, u16 n = 1) {
  // The capacity of 32 leaves room for the largest count the tests ask for, 24. A larger `n` needs
  // a larger capacity here too.
  EflEntry e = billboard(EflEmitterBlock().capacity(32).baseScale(1, 0).countRange(n, 0).burstLength(1, 0).bursts(1, 0),
                         0, 0);
  e.draw = d;
  return e;
}

// Shared set-up for the tests that play a real unit. It swaps the resource root for the length of
// one test and holds the animations the test loads; start() and first() give the generator and the
// particle to look at.
class ParticleDrawTest : public kxtest::ParticleRoadTest {
 protected:
  void SetUp() override {
    // The old root is read before it is overwritten, and the new one is in place before the base
    // set-up runs, so whatever that loads already sees the bundle's folder.
    mHadRoot = nativeGetResourceRoot(mRoot, sizeof mRoot);
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    kxtest::ParticleRoadTest::SetUp();
  }
  void TearDown() override {
    // Gives back the references taken by loadAnim while the base fixture is still set up; the base
    // tear-down comes after.
    for (cResource* r : mHeld) r->release();
    mHeld.clear();
    kxtest::ParticleRoadTest::TearDown();
    // With no root before the test, mRoot holds nothing to restore, and null is passed instead.
    nativeSetResourceRoot(mHadRoot ? mRoot : nullptr);
  }
  // Plays one entry and runs the step its particles are born in.
  cParticleGenerator* start(const EflEntry& e) {
    // Tests call this once per table row, so the unit of the row before is ended first; on the
    // first call mpUnit is still null. The check on the generator is an EXPECT because a fatal
    // ASSERT cannot be used in a function that returns a value. Callers therefore have to handle
    // null themselves, usually by asserting on first().
    endUnit(mpUnit);
    mpUnit = play(particleList({e}));
    frame();
    cParticleGenerator* g = generatorOf(mpUnit);
    EXPECT_NE(g, nullptr);
    return g;
  }
  // Passes a null generator through as a null particle, so one ASSERT in the test covers both
  // failures. The cast is unchecked and holds because the entries played here are billboards.
  static cBillboardParticle* first(cParticleGenerator* g) {
    return g ? static_cast<cBillboardParticle*>(g->getLiveHead()) : nullptr;
  }
  // An animation of the given frame counts, loaded under `path`.
  void loadAnim(const char* path, std::vector<u32> counts) {
    // Each count becomes one set, in order: {8, 0} gives set 0 eight frames and set 1 none. The
    // stream reads from `file`, which must outlive it. A failed ASSERT leaves this helper but not
    // the calling test. The reference is kept until TearDown so that entries started later can
    // name the path.
    kxtest::EanBuilder b;
    for (u32 n : counts) {
      kxtest::EanAnimation a;
      a.frames.resize(n);
      b.animations.push_back(a);
    }
    std::vector<u8> file = b.build();
    KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
    cResource* r = sResource::get()->loadFromStream(&in, &rEffectAnim::DTI, path, 2);
    ASSERT_NE(r, nullptr);
    mHeld.push_back(r);
  }
  uEffect* mpUnit = nullptr;
  std::vector<cResource*> mHeld;
  char mRoot[512] = {};
  // Tells whether mRoot was filled by SetUp; TearDown restores from it on that basis.
  bool mHadRoot = false;
};

// The set has four frames, 0 to 3, and a pattern starts at 0. Looping at 1.5 gives 1.5, 3.0, then
// 4.5 - 4 = 0.5. Backwards it gives 0 - 1.5 + 4 = 2.5, 1.0, then -0.5 + 4 = 3.5. Without looping,
// 4.5 is past the end, so the frame is held at kEnd or the particle is removed.
TEST_F(ParticleDrawTest, PatternFramesAdvanceByTheSpeedOfTheSamplesFourFrames) {
  constexpr f32 kEnd = 3 + P::PATTERN_END_FRACTION;
  constexpr f32 kGone = -1;
  struct Row {
    const char* name;
    u32 flags;
    f32 speed;
    std::vector<f32> frames;  // after each update; kGone once removed
    bool speedTrack = false;  // the speed from a per-frame track, not reduced by the count
  } rows[] = {
      {"loop", P::PATTERN_ANIMATE | P::PATTERN_LOOP, 1.5f, {1.5f, 3.0f, 0.5f, 2.0f}},
      // Past the count by more than one count: one wrap an update.
      {"loop faster than the count", P::PATTERN_ANIMATE | P::PATTERN_LOOP, 9.0f, {5.0f, 10.0f}, true},
      {"backwards", P::PATTERN_ANIMATE | P::PATTERN_LOOP | P::PATTERN_BACKWARDS, 1.5f, {2.5f, 1.0f, 3.5f}},
      {"stops at the last frame", P::PATTERN_ANIMATE, 1.5f, {1.5f, 3.0f, kEnd, kEnd}},
      {"ends the particle", P::PATTERN_ANIMATE | P::PATTERN_REMOVE_AT_END, 1.5f, {1.5f, 3.0f, kGone}},
      {"still", 0, 1.5f, {0.0f, 0.0f}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflDrawBlock d = sparkBlock();
    pattern(d, r.flags, r.speed);
    if (r.speedTrack) {
      // The track's bytes are appended to the block and the field stores their offset in 16 bits.
      // The track is what lets a speed of 9 survive: a plain speed would be reduced by the count
      // of 4 to 1. With 9, one wrap an update gives 9 - 4 = 5, then 14 - 4 = 10, which is still
      // past the count.
      const u32 at = d.append(KeyTrackWriter(KeyTrackWriter::FLOAT).floatKey(0, r.speed).build());
      d.u16at(P::PATTERN_TRACK, u16(at)).u8at(P::PATTERN_SWITCH, 1);
    }
    cParticleGenerator* g = start(sparks(d));
    cBillboardParticle* p = first(g);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pattern.getCount(), 4u);
    EXPECT_EQ(p->pattern.getLast(), 3u);
    EXPECT_TRUE(p->mState & P::STATE_PATTERN_ACTIVE);
    for (size_t i = 0; i < r.frames.size(); ++i) {
      SCOPED_TRACE(i);
      // start() has already run the first update, so element 0 is compared before another frame is
      // run. The other tables of per-update values use the same pattern.
      if (i) frame();
      // The entry has a single particle, so an empty live list means it was removed. The loop
      // stops here because `p` must not be read as a live particle any more.
      if (r.frames[i] == kGone) {
        EXPECT_EQ(g->getLiveHead(), nullptr);
        break;
      }
      // Being the same record proves the particle lived on and was not replaced by a new one at
      // the head.
      ASSERT_EQ(g->getLiveHead(), p);
      EXPECT_FLOAT_EQ(p->pattern.frame, r.frames[i]);
      EXPECT_FLOAT_EQ(p->shape[p->current()][cBillboardParticle::FRAME], r.frames[i]);
    }
  }
}

// A speed is stored as its remainder by the frame count, so that one wrap an update is enough to
// keep the frame in range: 10.5 with 8 frames is kept as 2.5, and 10.5 with one frame as 0.5.
TEST_F(ParticleDrawTest, PatternSpeedIsReducedByTheSetsFrameCount) {
  // Has to come before start(), as the draw block finds this animation by the same path. It has
  // sets 0 and 1, which leaves 7 as a set that does not exist.
  loadAnim("test\\particle\\sets", {8, 0});
  struct Row {
    const char* name;
    u32 set;
    f32 speed, stored;
    u32 count;
  } rows[] = {
      {"8 frames", 0, 10.5f, 2.5f, 8},
      // A set of no frames counts as one: no division by zero, no NaN frames.
      {"no frames", 1, 10.5f, 0.5f, 1},
      // A set the animation does not have is no table: one frame as well.
      {"no such set", 7, 2.25f, 0.25f, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflDrawBlock d = sparkBlock("test\\particle\\sets");
    cParticleGenerator* g = start(sparks(pattern(d, P::PATTERN_ANIMATE | P::PATTERN_LOOP, r.speed, r.set)));
    cBillboardParticle* p = first(g);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->pattern.speed, r.stored);
    EXPECT_EQ(p->pattern.getCount(), r.count);
    // Unsigned arithmetic: a count of 0 would make the last frame wrap to a huge value, which is
    // why a missing or empty set has to count as one.
    EXPECT_EQ(p->pattern.getLast(), r.count - 1);
    frame();
    EXPECT_TRUE(std::isfinite(p->pattern.frame));
    EXPECT_LT(p->pattern.frame, f32(r.count));
  }
}

// The rate is added first and damped afterwards. From size 2 with rate -1, factor 1 gives 1, 0,
// then -1, which ends the particle; a size of exactly 0 still lives. Factor 0.5 gives 2 - 1 = 1, 1
// - 0.5 = 0.5, 0.5 - 0.25 = 0.25 and never reaches the minimum in these updates.
TEST_F(ParticleDrawTest, ShrinkingSizesEndTheParticleInTheUpdateTheyFallBelowTheMinimum) {
  struct Row {
    const char* name;
    f32 factor;
    std::vector<f32> sizes;  // after each update; -1 once removed
  } rows[] = {
      {"constant rate", 1.0f, {1.0f, 0.0f, -1.0f}},
      {"damped rate", 0.5f, {1.0f, 0.5f, 0.25f}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflDrawBlock d = sparkBlock();
    d.f32at(P::SIZE, 2.0f).f32at(P::SIZE_RATE, -1.0f).f32at(P::SIZE_RATE_FACTOR, r.factor);
    cParticleGenerator* g = start(sparks(d));
    cBillboardParticle* p = first(g);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->mParam & P::PARAM_SIZE_RATE);
    for (size_t i = 0; i < r.sizes.size(); ++i) {
      SCOPED_TRACE(i);
      if (i) frame();
      if (r.sizes[i] < 0) {
        EXPECT_EQ(g->getLiveHead(), nullptr);
        break;
      }
      ASSERT_EQ(g->getLiveHead(), p);
      // The size state stays unscaled, and the generator's scale enters just in the shape value,
      // so the scale does not build up from update to update.
      EXPECT_FLOAT_EQ(p->draw.size.size[p->current()], r.sizes[i]);
      EXPECT_FLOAT_EQ(p->shape[p->current()][cBillboardParticle::SIZE], r.sizes[i] * g->getScale());
    }
  }
}

// The spin is added and then halved: 0.5 + 0.2 = 0.7, + 0.1 = 0.8, + 0.05 = 0.85. The shape keeps
// two states, and the previous one must hold the angle of the update before, or the birth angle of
// 0.5 after the first.
TEST_F(ParticleDrawTest, SpinIsDampedEveryUpdate) {
  EflDrawBlock d = sparkBlock();
  d.f32at(B::D_ANGLE, 0.5f).f32at(B::D_SPIN, 0.2f).f32at(B::D_SPIN_DAMPING, 0.5f);
  cParticleGenerator* g = start(sparks(d));
  cBillboardParticle* p = first(g);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->mParam & B::PARAM_SPIN_ON);
  const f32 want[] = {0.7f, 0.8f, 0.85f};
  for (u32 i = 0; i < 3; ++i) {
    if (i) frame();
    EXPECT_NEAR(p->shape[p->current()][cBillboardParticle::ANGLE], want[i], 1e-6f) << i;
    EXPECT_NEAR(p->shape[p->previous()][cBillboardParticle::ANGLE], i ? want[i - 1] : 0.5f, 1e-6f) << i;
  }
}

// Whether one weight r in 0-255 mixes `c` from a and b in every byte.
bool oneWeight(u32 a, u32 b, u32 c) {
  // Tries every weight, since the one used is not known. The product is shifted down by 8, which
  // rounds towards minus infinity when b is below a: from 255 to 16 at weight 128 the step is
  // -30592 >> 8 = -120, giving 135. Dividing by 256 would give -119 and reject a valid mix.
  for (s32 r = 0; r < 256; ++r) {
    bool all = true;
    for (u32 i = 0; i < 4 && all; ++i) {
      const s32 ca = s32(a >> 8 * i & 0xff), cb = s32(b >> 8 * i & 0xff);
      all = s32(c >> 8 * i & 0xff) == ca + (((cb - ca) * r) >> 8);
    }
    if (all) return true;
  }
  return false;
}

// Weight 0 yields A exactly, so mode 0 passes as shared. B does not: at weight 255 the lowest byte
// goes from 16 to 16 + (48 * 255 >> 8) = 63, one short of B's 64. That is how picking B is told
// from mixing.
TEST_F(ParticleDrawTest, ColoursArePickedOrMixedByTheColourMode) {
  constexpr u32 kA = 0x20ff4010, kB = 0xe0108040;
  struct Row {
    const char* name;
    u8 mode;
    bool onlyAB, shared;
  } rows[] = {
      {"colour A", 0x00, true, true},
      // B lies beyond every weight below 256.
      {"A or B", 0x20, true, false},
      {"one shared weight", 0x01, false, true},
      {"a weight a channel", 0x11, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflDrawBlock d = sparkBlock();
    d.u8at(P::COLOR_MODE, r.mode).u32at(P::COLOR_A, kA).u32at(P::COLOR_B, kB);
    // The modes are random per particle, so 24 are born to make more than one colour, and at least
    // one mix without a shared weight, as good as certain to appear.
    cParticleGenerator* g = start(sparks(d, 24));
    std::set<u32> seen;
    bool allShared = true;
    for (cParticle* q = g->getLiveHead(); q; q = q->mpNext) {
      const u32 c = static_cast<cBillboardParticle*>(q)->colour[q->current()];
      seen.insert(c);
      if (r.onlyAB) {
        EXPECT_TRUE(c == kA || c == kB) << std::hex << c;
      }
      allShared = allShared && oneWeight(kA, kB, c);
    }
    EXPECT_EQ(allShared, r.shared);
    EXPECT_EQ(seen.size() > 1, r.mode != 0);
  }
}

// The group is the byte at bits 48 to 55 of the particle's state. The sum wraps in that byte: base
// 250 with count 10 allows 250 to 255 and then 0 to 3. A count of 0 acts like 1 and leaves just
// the base.
TEST_F(ParticleDrawTest, DrawGroupsAreTheBasePlusARandomBelowTheCount) {
  struct Row {
    u8 base, count;
  } rows[] = {{3, 0}, {3, 4}, {250, 10}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.count);
    EflDrawBlock d = sparkBlock();
    d.drawGroup(r.base, r.count);
    cParticleGenerator* g = start(sparks(d, 24));
    std::set<u32> groups;
    for (cParticle* q = g->getLiveHead(); q; q = q->mpNext) groups.insert(u32(q->mState >> 48) & 0xff);
    std::set<u32> allowed;
    for (u32 k = 0; k < std::max<u32>(r.count, 1); ++k) allowed.insert((r.base + k) & 0xff);
    for (u32 v : groups) EXPECT_TRUE(allowed.count(v)) << v;
    EXPECT_EQ(groups.size() > 1, r.count > 1);
  }
}

// The value is also kept as fixed point with eight fraction bits, the same in both states at
// birth: 127 becomes 32512, and an unclamped 200 becomes 51200.
TEST_F(ParticleDrawTest, AShaderParameterIsClampedFromATrackAndNotFromARange) {
  struct Row {
    const char* name;
    bool track;
    f32 value, want;
  } rows[] = {
      {"track above 127", true, 200.0f, 127.0f},
      {"track below 0", true, -5.0f, 0.0f},
      {"range above 127", false, 200.0f, 200.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflDrawBlock d = sparkBlock();
    if (r.track) {
      const u32 at = d.append(KeyTrackWriter(KeyTrackWriter::FLOAT).floatKey(0, r.value).build());
      d.u16at(P::SHADER_TRACK, u16(at));
    } else {
      d.f32at(P::SHADER_PARAM, r.value);
    }
    cParticleGenerator* g = start(sparks(d));
    cBillboardParticle* p = first(g);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->draw.shader.value, r.want);
    EXPECT_EQ(p->draw.shader.state[0], u32(r.want * 256));
    EXPECT_EQ(p->draw.shader.state[1], u32(r.want * 256));
    // A per-frame track is read again every update.
    EXPECT_EQ((p->mParam & P::PARAM_SHADER_TRACK) != 0, r.track);
  }
}

// Size and shader parameter both point at one track holding 100, next to plain values of 2 and 3.
// Reading back the plain values shows that the tracks were passed over, not merely absent.
TEST_F(ParticleDrawTest, TheLiteFlagTurnsEveryTrackOff) {
  EflDrawBlock d = sparkBlock();
  const u32 at = d.append(KeyTrackWriter(KeyTrackWriter::FLOAT).floatKey(0, 100.0f).build());
  d.u16at(P::SHADER_TRACK, u16(at)).u16at(P::SIZE_TRACK, u16(at)).f32at(P::SHADER_PARAM, 3.0f).f32at(P::SIZE, 2.0f);
  EflEntry e = sparks(d);
  e.lite = 1;
  cParticleGenerator* g = start(e);
  // The lite generator is a class of its own and does not cast to the full one, yet its live
  // particles are still read as cBillboardParticle.
  ASSERT_NE(kxCast<cParticleGeneratorLiteBillboard>(g), nullptr);
  EXPECT_EQ(kxCast<cParticleGeneratorBillboard>(g), nullptr);
  cBillboardParticle* p = first(g);
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->draw.shader.value, 3.0f);
  EXPECT_FLOAT_EQ(p->draw.size.size[0], 2.0f);
  EXPECT_FLOAT_EQ(p->shape[0][cBillboardParticle::ASPECT], 1.0f);
}

// Covers both directions of the tie between particle and unit: killing the unit makes the particle
// let go of it, and releasing the particle kills the unit.
TEST_F(ParticleDrawTest, AParticlesUnitIsAliveUntilItEndsAndReleasingKillsIt) {
  EflDrawBlock d = sparkBlock();
  d.ownership(1);
  cParticleGenerator* g = start(sparks(d, 2));
  ASSERT_TRUE(g && g->getLiveHead() && g->getLiveHead()->mpNext);
  cParticle* ended = g->getLiveHead();
  cParticle* kept = ended->mpNext;
  // The units are handed over to sUnit by addUnit, and the test never deletes them.
  auto* a = new uCoord;
  auto* c = new uCoord;
  ASSERT_TRUE(sUnit::get()->addUnit(8, a, kxtest::EngineEffectTest::kStaticMask));
  ASSERT_TRUE(sUnit::get()->addUnit(8, c, kxtest::EngineEffectTest::kStaticMask));
  g->setOwnedUnit(ended, a);
  g->setOwnedUnit(kept, c);
  EXPECT_TRUE(H::isParticleUnitAlive(ended));
  // The unit is killed directly, without telling the particle. The alive check that follows is
  // what clears the reference, so it must run before ownedRef() is looked at.
  a->kill();
  // Killed is no longer alive, and the reference is dropped at once.
  EXPECT_FALSE(H::isParticleUnitAlive(ended));
  EXPECT_EQ(ended->ownedRef(), nullptr);
  EXPECT_TRUE(H::isParticleUnitAlive(kept));
  H::releaseParticle(kept);
  EXPECT_FALSE(kept->inUse());
  EXPECT_FALSE(c->isAlive());
  EXPECT_EQ(kept->ownedRef(), nullptr);
  // Nothing is checked after these frames; they run the generator on with one particle released
  // and the other left without its unit.
  frame();
  frame();
}

// ------------------------------------------------------------------ tables

cFadeRecord fadeRecord(u32 flags, const std::vector<f32>& values) {
  // Copies the values in the order given to the start of the record's floats, so they must fit in
  // `rest`. The empty case is skipped because an empty vector may have a null data pointer, which
  // memcpy must not be given.
  cFadeRecord r;
  r.flags = flags;
  if (!values.empty()) std::memcpy(r.rest, values.data(), values.size() * sizeof(f32));
  return r;
}

// The factor runs from the minimum to 1 along a ramp and is applied as a weight of 256. Distance
// 150 is half way from 100 to 200: 0.25 + 0.75 * 0.5 = 0.625, weight 160, and 160 * 200 >> 8 =
// 125. At the minimum the weight is 64 and the alpha 50. The angle rows pass distance 0, which has
// no effect without FADE_DISTANCE.
TEST(ParticleDrawFade, DistanceAndAngleFactorsDimTheAlpha) {
  const KxVector3 z(0, 0, 1), x(1, 0, 0);
  const f32 half = std::numbers::pi_v<f32> / 2;
  // near start, near full, far start, far end, angle start, angle end, minimum.
  const std::vector<f32> ramps = {100, 200, 1000, 2000, 0, half, 0.25f};
  struct Row {
    const char* name;
    u32 flags;
    std::vector<f32> values;
    KxVector3 dir;
    f32 distance;
    s32 want;
  } rows[] = {
      {"flags 0 keep the alpha", 0, {}, x, 1e9f, 200},
      {"inside the near ramp", H::FADE_DISTANCE, ramps, z, 150, (s32(0.625f * 256) * 200) >> 8},
      {"at the near start", H::FADE_DISTANCE, ramps, z, 100, (64 * 200) >> 8},
      {"at the far end", H::FADE_DISTANCE, ramps, z, 2000, (64 * 200) >> 8},
      {"full between the ramps", H::FADE_DISTANCE, ramps, z, 500, 200},
      {"no fade-in ramp", H::FADE_DISTANCE | H::FADE_NO_RAMP_IN, ramps, z, 150, (64 * 200) >> 8},
      {"inside the far ramp", H::FADE_DISTANCE, ramps, z, 1500, (s32(0.625f * 256) * 200) >> 8},
      {"along the axis", H::FADE_ANGLE, ramps, z, 0, 200},
      {"across the axis", H::FADE_ANGLE, ramps, x, 0, (64 * 200) >> 8},
      {"opposite, one-sided", H::FADE_ANGLE, ramps, KxVector3(0, 0, -1), 0, (64 * 200) >> 8},
      {"opposite, two-sided", H::FADE_ANGLE | H::FADE_TWO_SIDED, ramps, KxVector3(0, 0, -1), 0, 200},
      {"opposite, two-sided smaller", H::FADE_ANGLE | H::FADE_TWO_SIDED | H::FADE_KEEP_SMALLER, ramps,
       KxVector3(0, 0, -1), 0, (64 * 200) >> 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const cFadeRecord f = fadeRecord(r.flags, r.values);
    // The axis need not be of unit length.
    EXPECT_EQ(H::calcViewFade(f, r.dir, KxVector3(0, 0, 3), 200, r.distance), r.want);
  }
}

// The distances lie on both sides of each bound and exactly on it, where a division by the ramp's
// zero width would show. With an alpha of 256 the result is the weight itself, so it has to stay
// within 0 to 256.
TEST(ParticleDrawFade, EqualBoundsMakeEmptyRampsWithoutDividing) {
  const cFadeRecord f = fadeRecord(H::FADE_DISTANCE | H::FADE_ANGLE, {100, 100, 300, 300, 0.5f, 0.5f, 0});
  for (f32 d : {50.0f, 100.0f, 200.0f, 300.0f, 400.0f}) {
    const s32 a = H::calcViewFade(f, KxVector3(0, 0, 1), KxVector3(0, 0, 1), 256, d);
    EXPECT_GE(a, 0);
    EXPECT_LE(a, 256);
  }
}

// In a pattern state, bits 32 to 47 hold the frame count and the bits from 48 the last frame,
// unlike the draw block's word, which has the start frame at bit 32.
TEST(ParticleDrawPattern, FramesBetweenTwoStatesFollowTheBlendFlags) {
  auto state = [](u32 flags) {
    cPatternState s{};
    s.word = u64(flags) | u64(4) << 32 | u64(3) << 48;
    return s;
  };
  struct Row {
    const char* name;
    u32 flags;
    f32 f0, f1, t;
    u32 want;
  } rows[] = {
      {"3.6 of 4 looping", P::PATTERN_ANIMATE | P::PATTERN_LOOP | P::PATTERN_ALWAYS_BLEND, 3.6f, 3.6f, 0.5f, 0},
      {"3.6 of 4 not looping", P::PATTERN_ANIMATE | P::PATTERN_ALWAYS_BLEND, 3.6f, 3.6f, 0.5f, 3},
      {"blended forwards", P::PATTERN_ANIMATE, 1.0f, 2.0f, 0.75f, 2},
      {"a wrap is not blended", P::PATTERN_ANIMATE | P::PATTERN_LOOP, 3.5f, 0.5f, 0.25f, 0},
      {"no blending", P::PATTERN_ANIMATE | P::PATTERN_NO_BLEND, 1.9f, 2.9f, 0.9f, 1},
      {"not animated", 0, 2.2f, 3.0f, 0.9f, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(H::selectPatternFrame(state(r.flags), r.f0, r.f1, r.t), r.want);
  }
}

// The sheet has two frames side by side, so frame 1 lies at u = 0.5, v = 0; that is the pattern
// offset in all rows.
TEST(ParticleDrawModel, TextureOffsetsFollowThePatternAndTheScrolls) {
  kxtest::EanBuilder b;
  b.animations = {kxtest::EanBuilder::sheet(2, 1, 64, 32)};
  std::vector<u8> file = b.build();
  KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  rEffectAnim anim;
  ASSERT_TRUE(anim.load(&in));
  // A particle whose current state is 0, with two scroll records at 128.
  alignas(16) u8 record[256] = {};
  // No constructor runs: the particle is zeroed, aligned memory in which the state word and the
  // scroll records are filled in by hand. The buffer has to stay large enough for both records
  // behind offset 128.
  auto* p = reinterpret_cast<cParticle*>(record);
  p->mState = cParticle::PREVIOUS_1;
  // Each record holds the offsets of state 0 and then of state 1. Half way between them the first
  // gives (0.5, 0.2), and with the pattern's 0.5 it becomes (1.0, 0.2). The second gives 1.2 + 0.5
  // = 1.7, which comes out 2 lower as -0.3, whereas exactly 1.0 is left alone.
  const cUvScrollRecord scrolls[2] = {{{{0.75f, 0.3f}, {0.25f, 0.1f}}, {}, 0, 0}, {{{1.2f, -0.5f}, {1.2f, -0.5f}}, {}, 0, 0}};
  std::memcpy(record + 128, scrolls, sizeof scrolls);
  cPatternState st{};
  st.word = u64(2) << 32 | u64(1) << 48;
  struct Row {
    const char* name;
    u8 mask;
    u64 scroll;
    std::vector<f32> want;  // u, v per layer written
  } rows[] = {
      {"pattern on layers 0 and 2", 0x5, 0, {0.5f, 0, 0, 0, 0.5f, 0, 0, 0}},
      {"no pattern layers", 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      // Two scrolled layers, the second taking layer 0's pattern offset; wrapped past 1.
      {"scrolled", 0x1, 1 | 128ull << 16 | 1ull << 40 | 2ull << 42, {1.0f, 0.2f, -0.3f, -0.5f}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    nParticleHelper::cModelTextureInput input;
    input.pattern = &st;
    input.frame[0] = input.frame[1] = 1.0f;
    input.layerMask = r.mask;
    input.scrollWord = r.scroll;
    f32 out[4][2] = {};
    const u32 n = nParticleHelper::writeModelTextureOffsets(p, input, out, 4, &anim, 0.5f);
    // Without scrolls all four layers are written, with them just the two scrolled ones. The count
    // is asserted first because the loop indexes `want` by it.
    ASSERT_EQ(n * 2, r.want.size());
    for (u32 i = 0; i < n; ++i) {
      EXPECT_NEAR(out[i][0], r.want[2 * i], 1e-6f) << i;
      EXPECT_NEAR(out[i][1], r.want[2 * i + 1], 1e-6f) << i;
    }
  }
}

// Step and total are packed into one word, 16 bits each, and so is the result. In the second row
// 10 * 6 / 7 is 8 in integer arithmetic, leaving 2 for the upper half, so the two parts add up to
// the total again. In the third, 20 exceeds the limit and 4 is all that remains.
TEST(ParticleDrawTrail, TheRangeSplitsIntoStartAndLength) {
  struct Row {
    u32 step, total;
    u16 limit;
    u32 a, b, want;
  } rows[] = {
      {0, 10, 4, 0, 0, 10u},
      {2, 10, 8, 1, 0, 10u * 6 / 7 | (10u - 10u * 6 / 7) << 16},
      // More segments than the limit: the oldest steps are dropped.
      {2, 20, 4, 0, 0, 4u},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.total);
    EXPECT_EQ(H::splitTrailRange(r.step | r.total << 16, r.limit, r.a, r.b), r.want);
  }
}

}  // namespace
