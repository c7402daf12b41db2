// The filter generator on the game's main system: an effect list of one
// filter entry played by a unit in the emitter line; each particle is born
// with a radial-blur filter in the effect system's filter line, and after
// each frame the tests read what the late hook wrote into the filters.
#include <gtest/gtest.h>

#include <vector>

#include "engine/effect/generator/cParticleGeneratorFilter.h"
#include "engine/effect/generator/cParticleGeneratorTypes.h"
#include "engine/render/uRadialBlurFilter.h"
#include "tests/engine/effect/generator/ParticleRoadFixture.h"

namespace {

using kxtest::billboard;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;
using kxtest::particleList;
using F = cParticleGeneratorFilter;

const KxVector3 kAt(0, 200, 0);

// A radial blur in 3D mode, blur colour (2, 1, 0) at strength 0.8.
EflDrawBlock blurBlock(u8 kind = 0) {
  // Kind 0 gives each particle a radial-blur filter; OtherKindsMakeNoFilter passes 1 to get
  // particles without one. The priority base of 40 comes back as a term of each filter's priority.
  EflDrawBlock d;
  d.u8at(F::D_KIND, kind).u8at(F::D_MODE_3D, 1).u16at(F::D_PRIORITY_BASE, 40);
  d.f32at(F::D_START_Z, 100.0f).f32at(F::D_END_Z, 900.0f);
  // The largest channel is 2, so dividing by it gives (1, 0.5, 0). BlurColourRule needs that
  // difference to tell a scaled colour from a copied one.
  d.f32at(F::D_BLUR_COLOR, 2.0f).f32at(F::D_BLUR_COLOR + 4, 1.0f).f32at(F::D_BLUR_COLOR + 8, 0.0f);
  d.f32at(F::D_BLUR_STRENGTH, 0.8f);
  d.f32at(nDrawParam::SIZE, 1.0f);
  return d;
}

EflEntry filters(const EflDrawBlock& d, u16 n = 2) {
  // One burst that is not repeated, so n is also the number of particles alive later on. It must
  // not exceed the capacity of 8.
  EflEntry e = billboard(EflEmitterBlock().capacity(8).baseScale(1, 0).countRange(n, 0).burstLength(1, 0).bursts(1, 0),
                         0, 0);
  // The entry starts out as a billboard; the type and the draw block together turn it into a
  // filter entry. With another type the cast in start would not give an F.
  e.type = 9;
  e.draw = d;
  return e;
}

// Killed filters may still be linked in the line, so only living ones are returned. The result is
// empty when the line does not exist.
std::vector<uRadialBlurFilter*> filtersInLine() {
  std::vector<uRadialBlurFilter*> out;
  sUnit::MoveLine* line = sUnit::get()->getMoveLine(sEffect::get()->getFilterMoveLine());
  for (cUnit* u = line ? line->getHead() : nullptr; u; u = u->getNext())
    if (auto* f = kxCast<uRadialBlurFilter>(u); f && f->isAlive()) out.push_back(f);
  return out;
}

class FilterGeneratorTest : public kxtest::ParticleRoadTest {
 protected:
  // Tests that end the unit themselves clear mpUnit afterwards, so it is not ended a second time
  // here.
  void TearDown() override {
    endUnit(mpUnit);
    kxtest::ParticleRoadTest::TearDown();
  }
  F* start(const EflDrawBlock& d, u16 n = 2, f32 transparency = 1.0f) {
    mpUnit = play(particleList({filters(d, n)}), [&](uEffect* unit) {
      unit->mPos = kAt;
      unit->setTransparency(transparency);
    });
    // Frames must run before anything is read: the particles are born in them, and the late hook
    // fills in the filters at the end of a frame.
    frame();
    frame();
    return kxCast<F>(generatorOf(mpUnit));
  }
  uEffect* mpUnit = nullptr;
};

TEST_F(FilterGeneratorTest, EachParticleDrivesItsOwnFilter) {
  F* g = start(blurBlock(), 2, 0.6f);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->getDrawVariant(), F::VARIANT);
  EXPECT_EQ(g->getStride(), F::RECORD_SIZE);
  ASSERT_EQ(g->getLiveNum(), 2u);
  const std::vector<uRadialBlurFilter*> seen = filtersInLine();
  // The line holds one filter per particle and no others, so later counts can be taken from it
  // directly.
  ASSERT_EQ(seen.size(), 2u);
  std::vector<u32> priorities;
  for (cParticle* p = g->getLiveHead(); p; p = p->mpNext) {
    uRadialBlurFilter* f = g->getFilter(p);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getDrawView(), 1u);
    // Tested as a mask, because the filter may belong to other groups as well.
    EXPECT_TRUE(f->getUnitGroup() & sEffect::get()->getFilterUnitGroup());
    EXPECT_TRUE(f->mMode3D);
    EXPECT_FLOAT_EQ(f->mBias.x, 0.045f);
    EXPECT_EQ(f->mSampleCount, 3u);
    // The block's colour as it is, strength x life x 0.5, the view's transparency.
    EXPECT_FLOAT_EQ(f->mBlendColor.x, 2.0f);
    EXPECT_FLOAT_EQ(f->mBlendColor.y, 1.0f);
    EXPECT_FLOAT_EQ(f->mBlendColor.z, 0.0f);
    EXPECT_FLOAT_EQ(f->mBlendRate, 0.8f * 0.5f);
    EXPECT_FLOAT_EQ(f->mBlendAlpha, 0.6f);
    EXPECT_TRUE(f->mBlendFade);
    EXPECT_FLOAT_EQ(f->mStartZ, 100.0f);
    EXPECT_FLOAT_EQ(f->mEndZ, 900.0f);
    // Both stay off because blurBlock has neither a fade record, which brings culling, nor
    // SWITCH_ATTENUATE in its switch byte.
    EXPECT_FALSE(f->mCullingEnable);
    EXPECT_FALSE(f->mScreenAttenuateFlag);
    // The centre follows the particle, which sits on the emitter.
    EXPECT_NEAR(f->mCenterPos.x, kAt.x, 1e-3f);
    EXPECT_NEAR(f->mCenterPos.y, kAt.y, 1e-3f);
    EXPECT_NEAR(f->mCenterPos.z, kAt.z, 1e-3f);
    // The generator's serial picks a band of 256 and the particle's index a place after the
    // block's base of 40. Serial 3 and index 1 give 3 x 256 + 40 + 1 = 809.
    EXPECT_EQ(f->getPriority(), (g->getSerial() & 0xff) * 256 + 40 + (p->getIndex() & 0xff));
    priorities.push_back(f->getPriority());
  }
  const cParticle* a = g->getLiveHead();
  const cParticle* b = a->mpNext;
  // Signed, because the second particle in the list may have the lower index and an unsigned
  // difference would wrap.
  EXPECT_EQ(s32(priorities[1]) - s32(priorities[0]), s32(b->getIndex() & 0xff) - s32(a->getIndex() & 0xff));
  EXPECT_NE(priorities[0], priorities[1]);
}

TEST_F(FilterGeneratorTest, ScreenModeAndAttenuation) {
  EflDrawBlock d = blurBlock();
  // In screen mode the centre comes from the block, with z 0, and not from the particle. The block
  // still holds the depth range of 100 to 900, but it does not reach the filter.
  d.u8at(F::D_MODE_3D, 0).f32at(F::D_CENTER_X, 12.0f).f32at(F::D_CENTER_Y, -7.0f);
  d.u8at(F::D_SWITCH, F::SWITCH_ATTENUATE).u16at(F::D_ATTENUATE_DIST, 48).f32at(F::D_ATTENUATE_RATE, 0.25f);
  F* g = start(d, 1);
  ASSERT_NE(g, nullptr);
  uRadialBlurFilter* f = g->getFilter(g->getLiveHead());
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->mMode3D);
  EXPECT_FLOAT_EQ(f->mCenterPos.x, 12.0f);
  EXPECT_FLOAT_EQ(f->mCenterPos.y, -7.0f);
  EXPECT_FLOAT_EQ(f->mCenterPos.z, 0.0f);
  // The image is zero-filled: no depth range in screen mode.
  EXPECT_FLOAT_EQ(f->mEndZ, 0.0f);
  EXPECT_TRUE(f->mScreenAttenuateFlag);
  // Stored in the block as a 16-bit integer and handed to the filter as a float.
  EXPECT_FLOAT_EQ(f->mScreenAttenuateDist, 48.0f);
  EXPECT_FLOAT_EQ(f->mScreenAttenuateRate, 0.25f);
}

TEST_F(FilterGeneratorTest, AngleCullingFromTheFadeRecord) {
  EflDrawBlock d = blurBlock();
  // Extra records per particle with a fade record facing +Y (axis code 2).
  d.blockFlags(0x84).fadeRecord(2, 0, KxVector3(), (1u << 16) | (1u << 28));
  // Bytes 62 and 63 hold the fade record's offset in the block, low byte first: 0x80 and 0x01
  // would mean 0x180. The record has to be added before this is read, and the culling start, end
  // and rate are then written at 32, 36 and 40 bytes into it.
  const u32 at = u32(d.bytes[62]) | u32(d.bytes[63]) << 8;
  d.f32at(at + 32, 0.5f).f32at(at + 36, 1.25f).f32at(at + 40, 0.2f);
  F* g = start(d, 1);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(g->getExtraRecordSize());
  uRadialBlurFilter* f = g->getFilter(g->getLiveHead());
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->mCullingEnable);
  EXPECT_TRUE(f->mCullingBothDir);
  EXPECT_TRUE(f->mCullingOverlap);
  EXPECT_FLOAT_EQ(f->mCullingAngleStart, 0.5f);
  EXPECT_FLOAT_EQ(f->mCullingAngleEnd, 1.25f);
  EXPECT_FLOAT_EQ(f->mCullingRate, 0.2f);
  EXPECT_NEAR(f->mCullingDir.x, 0.0f, 1e-5f);
  EXPECT_NEAR(f->mCullingDir.y, 1.0f, 1e-5f);
  EXPECT_NEAR(f->mCullingDir.z, 0.0f, 1e-5f);
}

TEST_F(FilterGeneratorTest, UndrawnUnitLeavesTheFiltersAlone) {
  F* g = start(blurBlock(), 1);
  ASSERT_NE(g, nullptr);
  uRadialBlurFilter* f = g->getFilter(g->getLiveHead());
  ASSERT_NE(f, nullptr);
  // Values the hook would not write itself: its rate here is 0.4 and its priority is at least 40.
  // If they survive the frame, the hook left the filter alone.
  f->mBlendRate = 7.0f;
  f->setPriority(3);
  mpUnit->setDraw(false);
  frame();
  EXPECT_FLOAT_EQ(f->mBlendRate, 7.0f);
  EXPECT_EQ(f->getPriority(), 3u);
  mpUnit->setDraw(true);
  // One drawn frame is enough for the hook to overwrite both marks.
  frame();
  EXPECT_FLOAT_EQ(f->mBlendRate, 0.4f);
  EXPECT_NE(f->getPriority(), 3u);
}

// The strength follows the particle's life value: up through the fade-in,
// the block's in the keep phase.
TEST_F(FilterGeneratorTest, StrengthFollowsTheLifeValue) {
  // Played by hand, because start offers no way to give the entry a life block.
  EflEntry e = filters(blurBlock(), 1);
  e.life = 1;
  e.lifeBlock = kxtest::EflLifeBlock().phases(3, 20, 4);
  mpUnit = play(particleList({e}), [](uEffect* unit) { unit->mPos = kAt; });
  std::vector<f32> rates;
  // Eight frames end well inside the keep phase of 20 that follows the fade-in of 3, so the
  // strength has no time to fall again.
  for (u32 i = 0; i < 8; ++i) {
    frame();
    const auto* g = kxCast<F>(generatorOf(mpUnit));
    cParticle* p = g ? g->getLiveHead() : nullptr;
    // Frames without a particle or a filter add no rate, so the list can be shorter than the
    // number of frames.
    if (uRadialBlurFilter* f = p ? g->getFilter(p) : nullptr) rates.push_back(f->mBlendRate);
  }
  ASSERT_GE(rates.size(), 6u);
  EXPECT_LT(rates.front(), 0.4f - 0.05f);
  for (size_t k = 1; k < rates.size(); ++k) EXPECT_GE(rates[k], rates[k - 1] - 1e-6f) << k;
  EXPECT_NEAR(rates.back(), 0.4f, 1e-3f);
}

TEST_F(FilterGeneratorTest, DepthRangeStepsHoldAtZero) {
  EflDrawBlock d = blurBlock();
  d.u8at(F::D_SWITCH, F::SWITCH_DEPTH_STEP).f32at(F::D_START_Z, 5.0f).f32at(F::D_END_Z, 8.0f);
  // Left alone, the range would go from 5..8 to 2..-2 and then to -1..-12. The end passes the
  // start in the first step and the start passes zero in the second, so both limits are put to the
  // test.
  d.f32at(F::D_START_Z_STEP, -3.0f).f32at(F::D_END_Z_STEP, -10.0f);
  F* g = start(d, 1);
  ASSERT_NE(g, nullptr);
  for (u32 i = 0; i < 4; ++i) {
    auto* p = static_cast<cFilterParticle*>(g->getLiveHead());
    ASSERT_NE(p, nullptr);
    // Element 0 is the start depth and element 1 the end. The entry is looked up again in each
    // frame, since current() may have changed.
    const f32* now = p->depth[p->current()];
    EXPECT_GE(now[0], 0.0f);
    EXPECT_GE(now[1], now[0]);
    if (uRadialBlurFilter* f = g->getFilter(p)) {
      EXPECT_GE(f->mStartZ, 0.0f);
      EXPECT_GE(f->mEndZ, f->mStartZ);
    }
    frame();
  }
  auto* p = static_cast<cFilterParticle*>(g->getLiveHead());
  EXPECT_FLOAT_EQ(p->depth[p->current()][0], 0.0f);
  EXPECT_FLOAT_EQ(p->depth[p->current()][1], 0.0f);
}

TEST_F(FilterGeneratorTest, OtherKindsMakeNoFilter) {
  F* g = start(blurBlock(1), 2);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->getLiveNum(), 2u);
  // The particles live on without a filter, so callers of getFilter have to expect null.
  EXPECT_EQ(g->getFilter(g->getLiveHead()), nullptr);
  EXPECT_TRUE(filtersInLine().empty());
}

TEST_F(FilterGeneratorTest, FilterKilledElsewhereIsSimplyGone) {
  F* g = start(blurBlock(), 2);
  ASSERT_NE(g, nullptr);
  uRadialBlurFilter* first = g->getFilter(g->getLiveHead());
  ASSERT_NE(first, nullptr);
  // Only the filter is killed, its particle stays alive. The generator must notice that the filter
  // is gone and not keep a pointer to a deleted unit.
  first->kill();
  frame();
  frame();
  // Deleted by the unit system; the hook keeps writing the other one.
  EXPECT_EQ(g->getFilter(g->getLiveHead()), nullptr);
  EXPECT_EQ(filtersInLine().size(), 1u);
  frame();
  // Ending the effect kills the filter left and forgets the deleted one.
  endUnit(mpUnit);
  mpUnit = nullptr;
  EXPECT_TRUE(filtersInLine().empty());
}

TEST_F(FilterGeneratorTest, KilledEffectTakesItsFilters) {
  start(blurBlock(), 3);
  EXPECT_EQ(filtersInLine().size(), 3u);
  endUnit(mpUnit);
  mpUnit = nullptr;
  EXPECT_TRUE(filtersInLine().empty());
}

// The colour rule's other forms: the particle's colour bytes and its shader value.
TEST_F(FilterGeneratorTest, BlurColourRule) {
  F* g = start(blurBlock(), 1);
  ASSERT_NE(g, nullptr);
  auto* p = static_cast<cFilterParticle*>(g->getLiveHead());
  ASSERT_NE(p, nullptr);
  p->colour = 0x80ff3300;  // a 0.5, b 1, g 0.2, r 0
  // Differs from the block's largest channel of 2, so the expected colours show which of the two
  // factors was used.
  p->draw.shader.value = 3.0f;
  struct Case {
    u32 bits;
    KxVector4 want;
  };
  // With the colour bit the particle's bytes replace the block's colour and its alpha the
  // strength: g 0.2 becomes 0.4 with the block's factor of 2 and 0.6 with the shader's 3. Without
  // that bit the strength stays 0.8.
  const Case cases[] = {
      {0, {2.0f, 1.0f, 0.0f, 0.8f}},
      // m = 2 divides the block's channels, then multiplies them back.
      {F::PARAM_BLUR_FROM_SHADER, {1.0f * 3, 0.5f * 3, 0.0f, 0.8f}},
      {F::PARAM_BLUR_FROM_COLOR, {0.0f, 0.2f * 2, 1.0f * 2, 128.0f / 255}},
      {F::PARAM_BLUR_FROM_COLOR | F::PARAM_BLUR_FROM_SHADER, {0.0f, 0.2f * 3, 1.0f * 3, 128.0f / 255}},
  };
  const u32 kept = p->mParam;
  for (const Case& c : cases) {
    // Each case starts from the word as it was built with the two low bits cleared, so the other
    // parameter bits stay unchanged.
    p->mParam = (kept & ~3u) | c.bits;
    const KxVector4 got = g->calcBlurColor(p);
    EXPECT_NEAR(got.x, c.want.x, 1e-5f) << c.bits;
    EXPECT_NEAR(got.y, c.want.y, 1e-5f) << c.bits;
    EXPECT_NEAR(got.z, c.want.z, 1e-5f) << c.bits;
    EXPECT_NEAR(got.w, c.want.w, 1e-5f) << c.bits;
  }
  // Put back before TearDown ends the unit, which then finds the particle's parameters as they
  // were built.
  p->mParam = kept;
}

}  // namespace
