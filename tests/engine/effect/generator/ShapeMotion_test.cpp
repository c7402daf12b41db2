// Shape-bound particles on the game's main system: billboard particles
// born on strip vertices, moving along a path strip (update mode 3), on a
// key-framed point (5) and along an axis (6), ending their paths, removed
// or released into free flight.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/effect/generator/cParticleShape.h"
#include "engine/effect/rEffectStrip.h"
#include "tests/engine/effect/generator/ParticleRoadFixture.h"
#include "tools/builders/EfsBuilder.h"

namespace {

using kxtest::billboard;
using kxtest::EflBlock;
using kxtest::EflBuilder;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;
using kxtest::EflMotionBlock;
using kxtest::EfsBuilder;
using kxtest::KeyTrackWriter;
using kxtest::particleList;
using M = cMotionBlock;
using S = cParticleShape;

constexpr u32 PATH_END = 0x0400;

void expectNear(const KxVector3& got, const KxVector3& want, f32 eps = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

// A motion block of the shape modes: speed, start, the release word and
// countdown, the work values all 1 (so the shape scales are 1).
EflMotionBlock shapeMotion(f32 speed, u32 release = 0, u16 countdown = 0) {
  EflMotionBlock m;
  m.f32at(M::SPEED, speed).u32at(M::RELEASE_WORD, release).u32at(M::RELEASE_COUNTDOWN, countdown);
  for (u32 k = 0; k < 4; ++k) m.workValue(k, 1, 0);
  return m;
}

EflEntry shapeEntry(u8 mode, EflBlock motion, u16 n = 1, EflEmitterBlock emitter = EflEmitterBlock()) {
  emitter.capacity(16).baseScale(1, 0).countRange(n, 0).burstLength(1, 0).bursts(1, 0);
  EflEntry e = billboard(emitter, 0, 0);
  e.updateMode = mode;
  e.motion = std::move(motion);
  return e;
}

class ShapeMotionTest : public kxtest::ParticleRoadTest {
 protected:
  // A strip loaded under `path`, kept until the test ends.
  void strip(const std::string& path, const EfsBuilder& b) {
    std::vector<u8> file = b.build();
    KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
    auto* s = static_cast<rEffectStrip*>(sResource::get()->loadFromStream(&in, &rEffectStrip::DTI, path.c_str(), 2));
    ASSERT_NE(s, nullptr);
    mStrips.push_back(s);
  }
  void TearDown() override {
    for (rEffectStrip* s : mStrips) s->release();
    kxtest::ParticleRoadTest::TearDown();
  }
  cParticleGenerator* start(const EflBuilder& b) {
    mpUnit = play(b);
    frame();
    cParticleGenerator* g = generatorOf(mpUnit);
    EXPECT_NE(g, nullptr);
    return g;
  }
  KxVector3 emitter() const { return mpUnit->getJoint(0)->getTranslation(); }
  static const KxVector3& now(const cParticle* p) { return p->mPos[p->current()]; }
  static S* shapeOf(cParticleGenerator* g, const cParticle* p) { return reinterpret_cast<S*>(g->getMotionRecord(p)); }
  uEffect* mpUnit = nullptr;
  std::vector<rEffectStrip*> mStrips;
};

// ---------------------------------------------------------------- mode 6

TEST_F(ShapeMotionTest, AlongAnAxisTheEndClampsRemovesOrReleases) {
  struct Row {
    const char* name;
    u32 release;
    std::vector<f32> x;  // after each step
    std::vector<bool> ended;
    bool removed;  // after the last step
  } rows[] = {
      // The birth step is the first: born at 0, the particle is at 1 after it.
      {"never released", 0, {1, 2, 3, 3, 3}, {false, false, false, true, true}, false},
      {"removed at the end", 1u << 9, {1, 2, 3}, {false, false, false}, true},
      // Released: the distance is kept, then it flies on at its step length.
      {"released at the end", 1 | 1u << 8, {1, 2, 3, 4, 5, 6}, {false, false, false, true, false, false}, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflMotionBlock m = shapeMotion(1, r.release, 100);
    m.f32at(M::PATH_WORD, 3);
    cParticleGenerator* g = start(particleList({shapeEntry(6, m)}));
    cParticle* p = g->getLiveHead();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(shapeOf(g, p)->mFlags & S::FLAG_BOUND);
    for (size_t k = 0; k < r.x.size(); ++k) {
      if (k) frame();
      SCOPED_TRACE(k);
      p = g->getLiveHead();
      ASSERT_NE(p, nullptr);
      expectNear(now(p) - emitter(), {r.x[k], 0, 0});
      EXPECT_EQ((p->getFlags() & PATH_END) != 0, r.ended[k]);
    }
    if (r.removed) {
      frame();
      EXPECT_EQ(g->getLiveHead(), nullptr);
    }
    if (std::string(r.name) == "released at the end") {
      EXPECT_FALSE(shapeOf(g, g->getLiveHead())->mFlags & S::FLAG_BOUND);
    }
    endUnit(mpUnit);
  }
}

TEST_F(ShapeMotionTest, AZeroCountdownReleasesAtOnceAndNoKindNever) {
  // Release kind 2 (base plus range, the speed pair) with countdown 0.
  EflMotionBlock m = shapeMotion(0.5f, 2, 0);
  m.f32at(M::PATH_WORD, 100);
  cParticleGenerator* g = start(particleList({shapeEntry(6, m)}));
  cParticle* p = g->getLiveHead();
  ASSERT_NE(p, nullptr);
  frame();
  EXPECT_FALSE(shapeOf(g, p)->mFlags & S::FLAG_BOUND);
  const f32 x = now(p).x;
  frame();
  EXPECT_NEAR(now(p).x - x, 0.5f, 1e-4f);  // flying at the drawn release speed
  endUnit(mpUnit);
}

// ---------------------------------------------------------------- mode 5

TEST_F(ShapeMotionTest, OnAKeyFramedPointTheLastKeyEndsThePath) {
  KeyTrackWriter track(KeyTrackWriter::VECTOR3);
  track.vectorKey(0, {0, 0, 0}).vectorKey(4, {4, 2, 0});
  EflMotionBlock m = shapeMotion(0, 1u << 9);
  m.u32at(M::START, m.append(track.build()));
  cParticleGenerator* g = start(particleList({shapeEntry(5, m)}));
  cParticle* p = g->getLiveHead();
  ASSERT_NE(p, nullptr);
  // Born at age 0, at age 1 after the birth step.
  for (u32 k = 1; k <= 3; ++k) {
    if (k > 1) frame();
    expectNear(now(p) - emitter(), {f32(k), 0.5f * k, 0});
    EXPECT_FALSE(p->getFlags() & PATH_END);
  }
  frame();  // age 4: on the last key, so the path ends and the particle goes
  EXPECT_EQ(g->getLiveHead(), nullptr);
  endUnit(mpUnit);
}

// ---------------------------------------------------------------- mode 3

class StripPathTest : public ShapeMotionTest {
 protected:
  void SetUp() override {
    ShapeMotionTest::SetUp();
    if (!mpMain) return;
    EfsBuilder b;
    b.parts.push_back(EfsBuilder::line({0, 0, 0}, {1, 0, 0}, 5));
    strip("test\\shape\\line", b);
  }
  EflBuilder along(u32 kind, bool closed, f32 speed, u32 release = 0) {
    EflMotionBlock m = shapeMotion(speed, release, 100);
    m.EflBlock::path(nEffectList::MOTION_STRIP_PATH, "test\\shape\\line");
    m.path(kind, closed, false, 0, 2);
    return particleList({shapeEntry(3, m)});
  }
};

TEST_F(StripPathTest, AnOpenPathStopsAtItsLastVertexAndReportsTheEndEveryFrame) {
  cParticleGenerator* g = start(along(1, false, 1.5f));
  u32 count = 0;
  const f32* lengths = g->getPathLengths(&count);
  ASSERT_NE(lengths, nullptr);
  ASSERT_EQ(count, 8u);  // four segments of two subdivisions
  EXPECT_NEAR(lengths[count - 1], 4.0f, 1e-5f);
  cParticle* p = g->getLiveHead();
  ASSERT_NE(p, nullptr);
  // Born at 0, at 1.5 after the birth step.
  const f32 want[] = {1.5f, 3, 4, 4, 4};
  for (u32 k = 0; k < 5; ++k) {
    if (k) frame();
    SCOPED_TRACE(k);
    expectNear(now(p) - emitter(), {want[k], 0, 0});
    EXPECT_EQ((p->getFlags() & PATH_END) != 0, k >= 2);
  }
  endUnit(mpUnit);
}

TEST_F(StripPathTest, AClosedPathWrapsItsDistance) {
  // Closed, the line returns from its last vertex to its first: 8 long.
  for (const u32 kind : {1u, 3u}) {
    SCOPED_TRACE(kind);
    cParticleGenerator* g = start(along(kind, true, 0.0f));
    u32 count = 0;
    const f32* lengths = g->getPathLengths(&count);
    ASSERT_NE(lengths, nullptr);
    ASSERT_EQ(count, 10u);
    const f32 total = lengths[count - 1];
    cParticle* p = g->getLiveHead();
    ASSERT_NE(p, nullptr);
    const KxVector3 birth = now(p);
    // A lap and a bit comes back to where a bit alone goes.
    shapeOf(g, p)->mSpeed = total + 1.0f;
    frame();
    const KxVector3 lap = now(p);
    EXPECT_FALSE(p->getFlags() & PATH_END);
    EXPECT_NEAR(shapeOf(g, p)->mPathDistance[p->current()], 1.0f, 1e-3f);
    shapeOf(g, p)->mSpeed = -(total + 1.0f);
    frame();
    expectNear(now(p), birth, 1e-3f);
    if (kind == 1) expectNear(lap - emitter(), {1, 0, 0}, 1e-3f);
    endUnit(mpUnit);
  }
}

TEST_F(StripPathTest, TheEndRemovesOrReleasesIntoFlight) {
  {
    SCOPED_TRACE("removed");
    cParticleGenerator* g = start(along(1, false, 1.5f, 1u << 9));
    frame();
    ASSERT_NE(g->getLiveHead(), nullptr);
    frame();  // passes the end
    EXPECT_EQ(g->getLiveHead(), nullptr);
    endUnit(mpUnit);
  }
  {
    SCOPED_TRACE("released, keeping its step length");
    cParticleGenerator* g = start(along(1, false, 1.5f, 1 | 1u << 8));
    cParticle* p = g->getLiveHead();
    frame();
    frame();  // 3 to the last vertex at 4: released with a step of 1
    EXPECT_TRUE(p->getFlags() & PATH_END);
    EXPECT_FALSE(shapeOf(g, p)->mFlags & S::FLAG_BOUND);
    frame();
    expectNear(now(p) - emitter(), {5, 0, 0});
    frame();
    expectNear(now(p) - emitter(), {6, 0, 0});
    endUnit(mpUnit);
  }
}

TEST_F(StripPathTest, IndexedSteppingWalksThePathInEasedSteps) {
  // Four steps over the path's length of 4, the ease record a straight line.
  struct Row {
    const char* name;
    u32 release;  // bit 11 forwards, else backwards
    bool closed;
    std::vector<f32> x;
  } rows[] = {
      {"forwards, stopping at the end", 1u << 11, false, {1, 2, 3, 4, 4}},
      {"backwards on a closed path, wrapping to the end", 0, true, {8, 7, 6}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Release word bits 11-12 turn the stepping on; bit 11 steps forwards, bit 12 alone backwards.
    EflMotionBlock m = shapeMotion(0, r.release ? r.release : 1u << 12, 100);
    m.EflBlock::path(nEffectList::MOTION_STRIP_PATH, "test\\shape\\line");
    m.path(1, r.closed, false, 0, 2);
    m.f32at(M::EASE, 1.0f / 3.0f).f32at(M::EASE + 4, 2.0f / 3.0f).u32at(M::STEP_COUNT, r.closed ? 8 : 4);
    cParticleGenerator* g = start(particleList({shapeEntry(3, m)}));
    cParticle* p = g->getLiveHead();
    ASSERT_NE(p, nullptr);
    for (size_t k = 0; k < r.x.size(); ++k) {
      if (k) frame();
      SCOPED_TRACE(k);
      // On the closed path the distance 8 .. 4 lies on the way back from the last vertex.
      const f32 want = r.x[k] <= 4.0f ? r.x[k] : 8.0f - r.x[k];
      EXPECT_NEAR(now(p).x - emitter().x, want, 1e-3f);
    }
    endUnit(mpUnit);
  }
}

// ---------------------------------------------------------------- strip birth

TEST_F(ShapeMotionTest, ParticlesBornOnStripVerticesInReverseOrder) {
  EfsBuilder b;
  b.parts.push_back(EfsBuilder::line({0, 1, 0}, {1, 0, 0}, 5));
  strip("test\\shape\\five", b);
  // Kind 0, flag bit 1: serials 0, 1, 2 take vertices 4, 3, 2.
  EflEmitterBlock e;
  e.u16at(cEmitterBlock::STRIP_PATH, u16(e.appendPath("test\\shape\\five")));
  e.u8at(cEmitterBlock::ATTACH_KIND, 0).u8at(cEmitterBlock::ATTACH_FLAGS, 2);
  e.shapeScale(0, 1, 0).shapeScale(1, 1, 0).shapeScale(2, 1, 0);
  EflEntry entry = shapeEntry(0, EflMotionBlock(), 3, e);
  cParticleGenerator* g = start(particleList({entry}));
  ASSERT_FALSE(mpUnit->getEffectList()->getEntryResource(0)->mLoadFlags & rEffectList::FLAG_EMITTER_STRIP);
  std::vector<f32> xs;
  for (const cParticle* p = g->getLiveHead(); p; p = p->mpNext) xs.push_back((now(p) - emitter()).x);
  EXPECT_EQ(xs, (std::vector<f32>{4, 3, 2}));
  for (const cParticle* p = g->getLiveHead(); p; p = p->mpNext) EXPECT_NEAR((now(p) - emitter()).y, 1.0f, 1e-5f);
  endUnit(mpUnit);
}

}  // namespace
