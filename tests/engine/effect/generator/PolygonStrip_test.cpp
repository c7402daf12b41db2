// The polygon strip's ribbon history on the game's main system: a strip
// particle pinned to a unit that moves along X every frame remembers the
// cross-sections of its last N updates, newest first, until its freeze
// delay runs out; the unit's chain reset collapses the ribbon.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorPolygonStrip.h"
#include "engine/effect/rEffectList.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"
#include "engine/effect/generator/cParticleGeneratorTypes.h"
#include "tests/engine/effect/generator/PacketProbe.h"

// A unit that keeps the packets its draw in viewport 0 added.
class uStripProbeEffect : public kxtest::PacketProbe<kxtest::ProbedPacket> {
  KX_DECLARE_DTI(uStripProbeEffect)
 public:
  using Packet = kxtest::ProbedPacket;
};
KX_DEFINE_DTI(uStripProbeEffect, uEffect, 0);

namespace {

using S = cParticleGeneratorPolygonStrip;
using kxtest::billboard;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;
using kxtest::particleList;

constexpr u32 kN = 4;
constexpr f32 kStep = 10.0f, kWidth = 6.0f;

// N cross-sections across +Y, a quarter of the width on the B side.
EflEntry strip(u32 freeze, u32 n = kN, u32 pieces = 4, u32 extra = 0) {
  EflEntry e = billboard(EflEmitterBlock().capacity(2).baseScale(1, 0).countRange(1, 0).burstLength(1, 0).bursts(1, 0),
                         0, 0);
  e.type = 15;
  EflDrawBlock d;
  d.passMask(1);
  d.path(nEffectList::DRAW_TEXTURE_PATH[0], "effect\\sample\\spark").path(nEffectList::DRAW_ANIM_PATH, "effect\\sample\\spark");
  d.f32at(nDrawParam::SIZE, 1.0f);
  // Head colour red, tail colour blue.
  d.u32at(nDrawParam::COLOR_A, 0xff0000ff).u32at(nDrawParam::COLOR_B, 0xff0000ff);
  d.u32at(S::D_COLOR_2, 0xffff0000).u32at(S::D_COLOR_2 + 4, 0xffff0000);
  d.u32at(S::D_STRIP_WORD, n | 1u << 8 | extra << 12 | pieces << 24).u32at(S::D_AXES, 2 | 6u << 8).f32at(S::D_PIVOT, 0.25f);
  d.f32at(S::D_WIDTH, kWidth).u32at(S::D_FREEZE, freeze);
  e.draw = d;
  return e;
}

class PolygonStripTest : public kxtest::BundleParticleTest {
 protected:
  cStripParticle* particle() const {
    cParticleGenerator* g = generatorOf(mpUnit);
    return g ? static_cast<cStripParticle*>(g->getLiveHead()) : nullptr;
  }
  S* generator() const { return static_cast<S*>(generatorOf(mpUnit)); }
  // One frame with the unit a step further along X.
  void step() {
    mpUnit->mPos = mpUnit->mPos + KxVector3(kStep, 0, 0);
    frame();
  }
};

TEST_F(PolygonStripTest, TheHistoryKeepsTheLastCrossSectionsNewestFirst) {
  mpUnit = play(particleList({strip(0)}));
  ASSERT_NE(mpUnit, nullptr);
  frame();
  for (u32 i = 0; i < 8; ++i) step();
  cStripParticle* p = particle();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(generator()->getDTI(), &S::DTI);
  EXPECT_EQ(p->count(), kN);
  EXPECT_FALSE(p->mParam & S::PARAM_FROZEN) << "freeze delay 0 never freezes";
  const KxVector3* a = generator()->history(p, 0);
  const KxVector3* b = generator()->history(p, 1);
  for (u32 j = 0; j < kN; ++j) {
    SCOPED_TRACE(j);
    // A lies along +Y by three quarters of the width, B a quarter the other way.
    EXPECT_NEAR(a[j].y - b[j].y, kWidth, 1e-3f);
    EXPECT_NEAR(a[j].y - p->mPos[p->current()].y, kWidth * 0.75f, 1e-3f);
    EXPECT_NEAR(a[j].x, b[j].x, 1e-3f);
    if (j) {
      EXPECT_NEAR(a[j - 1].x - a[j].x, kStep, 0.05f) << "one step apart, the newest first";
    }
  }
  // The newest lies within the last step behind the particle, where the late
  // hook put it between its last two cross-sections.
  const f32 x = p->mPos[p->current()].x;
  EXPECT_GE(a[0].x, x - kStep);
  EXPECT_LE(a[0].x, x);
}

TEST_F(PolygonStripTest, AFrozenRibbonKeepsItsShape) {
  mpUnit = play(particleList({strip(3)}));
  ASSERT_NE(mpUnit, nullptr);
  frame();
  for (u32 i = 0; i < 4; ++i) step();
  cStripParticle* p = particle();
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->mParam & S::PARAM_FROZEN);
  KxVector3 kept[kN];
  for (u32 j = 0; j < kN; ++j) kept[j] = generator()->history(p, 0)[j];
  for (u32 i = 0; i < 4; ++i) step();
  for (u32 j = 0; j < kN; ++j) {
    EXPECT_EQ(generator()->history(p, 0)[j].x, kept[j].x) << j;
    EXPECT_EQ(generator()->history(p, 0)[j].y, kept[j].y) << j;
  }
}

TEST_F(PolygonStripTest, TheChainResetCollapsesTheRibbon) {
  mpUnit = play(particleList({strip(0)}));
  ASSERT_NE(mpUnit, nullptr);
  frame();
  for (u32 i = 0; i < 6; ++i) step();
  cStripParticle* p = particle();
  ASSERT_NE(p, nullptr);
  ASSERT_GT(generator()->history(p, 0)[0].x - generator()->history(p, 0)[kN - 1].x, kStep);
  mpUnit->setChainResetFlag(true);
  frame();
  const KxVector3* a = generator()->history(p, 0);
  for (u32 j = 1; j < kN; ++j) EXPECT_NEAR(a[j].x, a[0].x, 1e-3f) << j;
}

TEST_F(PolygonStripTest, TheBandIsOneStripPacketAPiece) {
  struct Row {
    const char* name;
    u32 n, pieces, extra, steps;
    bool moving;
    u32 packets, vertices;
  } rows[] = {
      {"one cross-section", 1, 4, 0, 6, true, 0, 0},
      {"two entries: one straight quad", 4, 4, 0, 2, true, 1, 4},
      {"three entries: three segments through the two inserted points", 3, 1, 0, 6, true, 3, 4},
      {"four entries: three segments", 4, 1, 0, 6, true, 3, 4},
      {"five entries: four segments of two pieces", 5, 2, 0, 6, true, 8, 4},
      {"one extra column", 4, 1, 1, 6, true, 3, 6},
      {"three extra columns", 4, 1, 3, 6, true, 3, 10},
      {"four extra columns draw nothing", 4, 1, 4, 6, true, 0, 0},
      {"no pieces draw nothing", 4, 0, 0, 6, true, 0, 0},
      {"all at one place", 4, 2, 0, 6, false, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    endUnit(mpUnit);
    auto* u = new uStripProbeEffect;
    mpUnit = play(particleList({strip(0, r.n, r.pieces, r.extra)}), nullptr, u);
    ASSERT_NE(mpUnit, nullptr);
    frame();
    for (u32 i = 0; i < r.steps; ++i) {
      if (r.moving)
        step();
      else
        frame();
    }
    ASSERT_TRUE(u->drawn);
    ASSERT_EQ(u->packets.size(), r.packets);
    for (const auto& p : u->packets) {
      EXPECT_EQ(p.kind, 3u);
      EXPECT_EQ(p.vertices, r.vertices);
      EXPECT_EQ(p.indices, (r.vertices + 3) & ~1u);
    }
  }
}

TEST_F(PolygonStripTest, TwoEntriesRunFromTheHeadColourToTheTailColour) {
  auto* u = new uStripProbeEffect;
  mpUnit = play(particleList({strip(0)}), nullptr, u);
  ASSERT_NE(mpUnit, nullptr);
  frame();
  step();
  step();
  ASSERT_EQ(u->packets.size(), 1u);
  const auto& p = u->packets[0];
  auto colour = [&](u32 k) {
    u32 c;
    std::memcpy(&c, p.bytes.data() + 32 * k + 12, 4);
    return c;
  };
  auto word = [&](u32 k, u32 at) {
    u16 w;
    std::memcpy(&w, p.bytes.data() + 32 * k + at, 2);
    return w;
  };
  // A(head), A(tail), B(head), B(tail): U across the spark's first cell (the
  // sheet's top-left quarter) from the head to the tail, V from A to B.
  EXPECT_EQ(colour(0), 0xff0000ffu);
  EXPECT_EQ(colour(2), 0xff0000ffu);
  EXPECT_EQ(colour(1), 0xffff0000u);
  EXPECT_EQ(colour(3), 0xffff0000u);
  EXPECT_EQ(word(0, 16), 0u);
  EXPECT_EQ(word(1, 16), 2048u);
  EXPECT_EQ(word(0, 18), 0u);
  EXPECT_EQ(word(2, 18), 2048u);
}

TEST_F(PolygonStripTest, AFrozenBandStillDrawsWhereItFroze) {
  auto* u = new uStripProbeEffect;
  mpUnit = play(particleList({strip(4)}), nullptr, u);
  ASSERT_NE(mpUnit, nullptr);
  frame();
  for (u32 i = 0; i < 5; ++i) step();
  ASSERT_NE(particle(), nullptr);
  ASSERT_TRUE(particle()->mParam & S::PARAM_FROZEN);
  ASSERT_FALSE(u->packets.empty());
  const std::vector<uStripProbeEffect::Packet> was = u->packets;
  for (u32 i = 0; i < 3; ++i) step();
  ASSERT_EQ(u->packets.size(), was.size());
  for (u32 k = 0; k < was.size(); ++k) EXPECT_EQ(u->packets[k].bytes, was[k].bytes) << k;
}

TEST(PolygonStripWork, TheWorkSizeHoldsPointsLengthsAndStaging) {
  struct Row {
    u32 n, s, e, size;
  } rows[] = {{16, 4, 0, (16 * 40 + 4 * 32 + 47) & ~15u}, {16, 4, 1, ((16 * 40 + 4 * 32 + 47) & ~15u) + 640},
              {1, 0, 0, 80}};
  for (const Row& r : rows) EXPECT_EQ(S::workSize(r.n, r.s, r.e), r.size) << r.n << " " << r.s << " " << r.e;
}

}  // namespace
