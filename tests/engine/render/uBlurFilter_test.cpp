// The blur filter: its two passes, the kernel it writes for the scene's
// size, and what the combined pass gets.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/uBlurFilter.h"
#include "tests/engine/render/FilterTestSupport.h"

namespace {

using kxtest::sceneMember;

// The 9s used as buffer defaults show which floats the filter leaves alone.
class BlurTest : public kxtest::FilterFixture {
 protected:
  void SetUp() override {
    setUpFilter([](kxtest::MfxBuilder& b) {
      b.addTexture("tBlurFilterMap");
      // 84 floats: three rows for the ratio and the UV range, nine rows of offsets from 12 and
      // nine rows of weights from 48. A weight uses the first float of its row.
      b.addConstantBuffer("CBBlurFilter", 84,
                          {sceneMember("fBlurMixingRatio", 0, 1, 1), sceneMember("fBlurUVMin", 4, 1, 2),
                           sceneMember("fBlurUVMax", 8, 1, 2), sceneMember("fBlurUVOffsets", 12, 1, 4, 9),
                           sceneMember("fBlurWeights", 48, 1, 1, 9)},
                          std::vector<f32>(84, 9.0f));
      b.addInputLayout("IABlurFilter", {{"Position", 0, 1, 2, 0}, {"TexCoord", 0, 1, 2, 8}});
      addFilterLayout(b);
    });
  }
};

TEST(BlurKernel, TheWeightsAreTheNormalisedUnitGaussian) {
  f32 gauss[9], total = 0, sum = 0;
  // Subtracting 1.0 makes the maths floating point; with a plain 1 the unsigned index 0 would wrap
  // around. The terms add up to 4.8976, so the centre weighs 0.2042, an edge 0.1238 and a corner
  // 0.0751.
  for (u32 j = 0; j < 3; ++j)
    for (u32 i = 0; i < 3; ++i) total += gauss[j * 3 + i] = std::exp(-f32((i - 1.0) * (i - 1.0) + (j - 1.0) * (j - 1.0)) / 2);
  for (u32 i = 0; i < 9; ++i) {
    EXPECT_NEAR(uBlurFilter::WEIGHTS[i], gauss[i] / total, 2e-6f) << i;
    sum += uBlurFilter::WEIGHTS[i];
  }
  EXPECT_NEAR(sum, 1.0f, 1e-6f);
}

// Taps run left to right from the row at +dy to the one at -dy, with tap 4 in the centre. One step
// is a pixel of the given size times the range.
TEST(BlurKernel, TheOffsetsFollowTheScenesSize) {
  f32 o[uBlurFilter::TAP_COUNT][2];
  uBlurFilter::getOffsets(1, 1024, 768, o);
  const f32 dx = 1.0f / 1024, dy = 1.0f / 768;
  const f32 expected[9][2] = {{-dx, dy}, {0, dy}, {dx, dy}, {-dx, 0}, {0, 0}, {dx, 0}, {-dx, -dy}, {0, -dy}, {dx, -dy}};
  for (u32 i = 0; i < 9; ++i) {
    EXPECT_FLOAT_EQ(o[i][0], expected[i][0]) << i;
    EXPECT_FLOAT_EQ(o[i][1], expected[i][1]) << i;
  }
  uBlurFilter::getOffsets(0, 1024, 768, o);  // every tap on the centre
  for (u32 i = 0; i < 9; ++i) EXPECT_EQ(o[i][0] + o[i][1], 0.0f);
}

TEST_F(BlurTest, OwnCompositeOnlyWithoutTheCombinedPass) {
  uBlurFilter filter;
  EXPECT_EQ(filter.getCombineType(), u32(uFilter::COMBINE_BLUR));
  EXPECT_EQ(filter.getPriority(), uFilter::DEFAULT_PRIORITY);
  ASSERT_NE(filter.getSceneTexture(), nullptr);
  EXPECT_EQ(filter.getSceneTexture()->getWidth(), 256u);
  for (bool combined : {false, true}) {
    SCOPED_TRACE(combined);
    restartFrame(combined);
    const u32 from = draw.getTagNum();
    filter.draw(&draw);
    const Count c = count(from);
    EXPECT_EQ(c.clears, 1u);
    // The blur itself is drawn in both cases; with the combined pass the filter leaves out its own
    // composite.
    EXPECT_EQ(c.draws, combined ? 1u : 2u);
    EXPECT_EQ(programOf(drawAt(from, 0)), program("TBlurFilter", "BlurClamp"));
    if (!combined) {
      EXPECT_EQ(programOf(drawAt(from, 1)), program("TBlurFilter", "Direct"));
    }
    // The blur pass's strip: position and coordinate, top row at v 0.
    const std::vector<f32> v = vertices(drawAt(from, 0), 4);
    const std::vector<f32> quad = {-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};
    EXPECT_EQ(v, quad);
  }
  draw.setScene(nullptr);
  const u32 before = draw.getTagNum();
  filter.draw(&draw);
  EXPECT_EQ(draw.getTagNum(), before) << "no scene";
}

TEST_F(BlurTest, TheKernelAndTheClampRangeFollowTheSource) {
  uBlurFilter filter;
  // Two pixels per step, so that an ignored range would show up in the offsets.
  filter.mBlurDeltaRange = 2;
  filter.mBlurMixingRatio = 0.5f;
  filter.draw(&draw);
  // Expected values come from the texture the filter reads, whose size need not match that of its
  // own map.
  const nDraw::Texture* source = primary->getFrameBuffer(6)->getColorTexture();
  const f32 w = f32(source->getWidth()), h = f32(source->getHeight());
  const f32* b = slot("CBBlurFilter");
  EXPECT_EQ(b[0], 9.0f) << "the ratio is the combined pass's to write";
  // The range ends at the centres of the border texels, half a texel inside, so clamped bilinear
  // reads don't reach past the source.
  EXPECT_FLOAT_EQ(b[4], 0.5f / w);
  EXPECT_FLOAT_EQ(b[5], 0.5f / h);
  EXPECT_FLOAT_EQ(b[8], (w - 0.5f) / w);
  EXPECT_FLOAT_EQ(b[9], (h - 0.5f) / h);
  EXPECT_FLOAT_EQ(b[12], -2 / w);  // tap 0: (-dx, +dy)
  EXPECT_FLOAT_EQ(b[13], 2 / h);
  EXPECT_EQ(b[14], 0.0f);
  // Tap i starts at float 12 + 4 * i, so tap 8 starts at 44.
  EXPECT_FLOAT_EQ(b[12 + 8 * 4], 2 / w);  // tap 8: (+dx, -dy)
  EXPECT_FLOAT_EQ(b[13 + 8 * 4], -2 / h);
  for (u32 i = 0; i < 9; ++i) EXPECT_EQ(b[48 + i * 4], uBlurFilter::WEIGHTS[i]) << i;
  EXPECT_EQ(b[49], 9.0f) << "one float a row";

  // Hands the combined pass what draw() left out: the mixing ratio and the blurred map.
  filter.setShaderParam(&draw);
  EXPECT_EQ(slot("CBBlurFilter")[0], 0.5f);
  EXPECT_EQ(bound("tBlurFilterMap"), filter.getSceneTexture());
}

}  // namespace
