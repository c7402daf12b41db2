// The polygon strip's ribbon history on the game's main system: a strip
// particle pinned to a unit that moves along X every frame remembers the
// cross-sections of its last N updates, newest first, until its freeze
// delay runs out; the unit's chain reset collapses the ribbon.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/NativeFileSystem.h"
#include "engine/effect/generator/cParticleGeneratorPolygonStrip.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/generator/cParticleGeneratorTypes.h"
#include "tests/engine/effect/generator/ParticleRoadFixture.h"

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
EflEntry strip(u32 freeze) {
  EflEntry e = billboard(EflEmitterBlock().capacity(2).baseScale(1, 0).countRange(1, 0).burstLength(1, 0).bursts(1, 0),
                         0, 0);
  e.type = 15;
  EflDrawBlock d;
  d.passMask(1);
  d.path(nEffectList::DRAW_TEXTURE_PATH[0], "effect\\sample\\spark").path(nEffectList::DRAW_ANIM_PATH, "effect\\sample\\spark");
  d.f32at(nDrawParam::SIZE, 1.0f);
  d.u32at(S::D_STRIP_WORD, kN | 4u << 24).u32at(S::D_AXES, 2 | 6u << 8).f32at(S::D_PIVOT, 0.25f);
  d.f32at(S::D_WIDTH, kWidth).u32at(S::D_FREEZE, freeze);
  e.draw = d;
  return e;
}

class PolygonStripTest : public kxtest::ParticleRoadTest {
 protected:
  void SetUp() override {
    mHadRoot = nativeGetResourceRoot(mRoot, sizeof mRoot);
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    kxtest::ParticleRoadTest::SetUp();
  }
  void TearDown() override {
    endUnit(mpUnit);
    kxtest::ParticleRoadTest::TearDown();
    nativeSetResourceRoot(mHadRoot ? mRoot : nullptr);
  }
  char mRoot[512] = {};
  bool mHadRoot = false;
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
  uEffect* mpUnit = nullptr;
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

TEST(PolygonStripWork, TheWorkSizeHoldsPointsLengthsAndStaging) {
  struct Row {
    u32 n, s, e, size;
  } rows[] = {{16, 4, 0, (16 * 40 + 4 * 32 + 47) & ~15u}, {16, 4, 1, ((16 * 40 + 4 * 32 + 47) & ~15u) + 640},
              {1, 0, 0, 80}};
  for (const Row& r : rows) EXPECT_EQ(S::workSize(r.n, r.s, r.e), r.size) << r.n << " " << r.s << " " << r.e;
}

}  // namespace
