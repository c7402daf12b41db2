// The bloom filter: its passes and their rectangles, the threshold's
// constants (with the default threshold 1), the Gaussian and the gather
// map's one clear a frame.
#include <gtest/gtest.h>

#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/uBloomFilter.h"
#include "tests/engine/render/FilterTestSupport.h"

namespace {

using kxtest::sceneMember;

// Supplies the textures, samplers, buffers and layouts that the filter uses by name. The buffers
// default to 9, a value the tests don't expect from the filter, so a float that was never written
// stands out.
class BloomTest : public kxtest::FilterFixture {
 protected:
  void SetUp() override {
    setUpFilter([](kxtest::MfxBuilder& b) {
      b.addTexture("tBloomGatherMap");
      b.addSampler("SSFilter");
      b.addSampler("SSPoint");
      b.addSampler("SSLinear");
      b.addConstantBuffer("CBBloom", 12,
                          {sceneMember("fBloomColor", 0), sceneMember("fBloomThreshold", 4, 1, 1),
                           sceneMember("fBloomScale", 8, 1, 1)},
                          std::vector<f32>(12, 9.0f));
      // Four weights, then four rows of four offsets from float 4 on: 4 + 16 = 20 floats.
      b.addConstantBuffer("CBGaussianBlur", 20,
                          {sceneMember("fGaussianBlurWeight", 0), sceneMember("fGaussianBlurOffset", 4, 1, 4, 4)},
                          std::vector<f32>(20, 9.0f));
      b.addConstantBuffer("CBFilter", 8, {sceneMember("fFilterUVMin", 0, 1, 2), sceneMember("fFilterUVMax", 4, 1, 2)},
                          std::vector<f32>(8, 9.0f));
      b.addConstantBuffer("CBBloomGather", 12, {sceneMember("fBloomGatherUVRange", 0, 1, 4, 3)},
                          std::vector<f32>(12, 9.0f));
      addFilterLayout(b);
      std::vector<kxtest::MfxElement> layout = {{"Position", 0, 1, 2, 0}};
      // Two floats of position take 8 bytes, so the coordinates start at 8, 16, 24 and 32. A
      // vertex is 40 bytes, the 10 floats that the scale-down test reads.
      for (u32 i = 0; i < 4; ++i) layout.push_back({"TexCoord", i, 1, 2, 8 + 8 * i});
      b.addInputLayout("IABloomFilter", layout);
    });
  }
};

// Each square is half the size of the one before and starts at its right edge. The UV check
// divides by the atlas size of 512 x 256, so size 1 ends at u = 384 / 512 = 0.75 and v = 128 / 256
// = 0.5.
TEST(BloomAtlas, TheFourSizesSitSideBySide) {
  const KxRect expected[4] = {{0, 0, 256, 256}, {256, 0, 384, 128}, {384, 0, 448, 64}, {448, 0, 480, 32}};
  for (u32 i = 0; i < 4; ++i) {
    const KxRect r = uBloomFilter::getAtlasRect(i);
    EXPECT_EQ(r.left, expected[i].left) << i;
    EXPECT_EQ(r.right, expected[i].right) << i;
    EXPECT_EQ(r.bottom, expected[i].bottom) << i;
    f32 u[4];
    uBloomFilter::getAtlasUV(i, u);
    EXPECT_FLOAT_EQ(u[2], f32(expected[i].right) / 512) << i;
    EXPECT_FLOAT_EQ(u[3], f32(expected[i].bottom) / 256) << i;
  }
}

TEST(BloomGaussian, WeightsOfTheDeviationAndTheCentreAloneWithoutOne) {
  f32 w[4];
  uBloomFilter::getGaussianWeights(2, w);
  // Seven taps at distances 3, 2, 1, 0, 1, 2, 3, of which one half and the centre are stored. For
  // deviation 2 the terms exp(-d * d / 8) are 0.3247, 0.6065, 0.8825 and 1; the sum over seven
  // taps is 4.627, and 1 / 4.627 = 0.2161.
  const f32 expected[4] = {0.0702f, 0.1311f, 0.1907f, 0.2161f};
  for (u32 i = 0; i < 4; ++i) EXPECT_NEAR(w[i], expected[i], 1e-4f) << i;
  uBloomFilter::getGaussianWeights(0, w);  // 0/0 otherwise
  EXPECT_EQ(w[0] + w[1] + w[2], 0.0f);
  EXPECT_EQ(w[3], 1.0f);
}

// Below 1 the scale is 1 / (1 - threshold), so 0.5 gives 2. At 1 that would divide by zero and
// above it turn negative, so the result there is 0.
TEST(BloomScale, NoInfinityAtTheDefaultThreshold) {
  EXPECT_EQ(uBloomFilter::getBloomScale(1.0f), 0.0f);
  EXPECT_EQ(uBloomFilter::getBloomScale(1.5f), 0.0f);
  EXPECT_EQ(uBloomFilter::getBloomScale(0.5f), 2.0f);
}

TEST_F(BloomTest, EveryPassOnceAndTheGatherMapClearedOnceAFrame) {
  uBloomFilter filter;
  EXPECT_EQ(filter.getCombineType(), u32(uFilter::COMBINE_BLOOM));
  for (bool combined : {false, true}) {
    SCOPED_TRACE(combined);
    restartFrame(combined);
    filter.move();
    // Tag position before the pass, so that counts and draw indices cover this call alone.
    u32 from = draw.getTagNum();
    filter.draw(&draw);
    // Extraction, scale-down, 4 horizontal, 4 x 5 vertical, 1 + 4 gather, then the composite.
    Count c = count(from);
    EXPECT_EQ(c.draws, combined ? 31u : 32u);
    EXPECT_EQ(c.clears, 5u);
    // Draw indices follow from the pass sizes: 0 extraction, 1 scale-down, 2 to 5 horizontal, 6 to
    // 25 vertical, 26 to 30 gather, and 31 the composite, which exists only without the combined
    // pass.
    EXPECT_EQ(programOf(drawAt(from, 0)), program("TBloomFilter", "Extraction"));
    EXPECT_EQ(programOf(drawAt(from, 1)), program("TBloomFilter", "ScaleDown"));
    EXPECT_EQ(programOf(drawAt(from, 2)), program("TFilter", "GaussianBlur"));
    EXPECT_EQ(programOf(drawAt(from, 6)), program("TFilter", "GaussianBlurClamp"));
    EXPECT_EQ(programOf(drawAt(from, 26)), program("TBloomFilter", "Gather"));
    EXPECT_EQ(programOf(drawAt(from, 27)), program("TBloomFilter", "GatherClamp"));
    if (!combined) {
      EXPECT_EQ(programOf(drawAt(from, 31)), program("TBloomFilter", "Direct"));
    }
    // The second turn of the loop counts 5 clears again, so the flag has to be reset between
    // frames.
    EXPECT_TRUE(filter.isGatherCleared());
    // A second viewport of the frame gathers into the same map, uncleared.
    from = draw.getTagNum();
    filter.draw(&draw);
    EXPECT_EQ(count(from).clears, 4u);
  }
}

TEST_F(BloomTest, LaterDrawsKeepTheirLayerAndPriority) {
  uBloomFilter filter;
  draw.setLayer(4);
  draw.setPriority(77);
  // The sort word covers the state set above; if the filter left its own behind, whatever the
  // caller records next would sort in the wrong place.
  const u64 sort = draw.getSortWord();
  filter.draw(&draw);
  EXPECT_EQ(draw.getSortWord(), sort);
}

TEST_F(BloomTest, TheScaleDownTapsAndTheLastPassesConstants) {
  uBloomFilter filter;
  filter.draw(&draw);
  const std::vector<f32> v = vertices(drawAt(0, 1), 10);
  // Four taps, at a quarter and three quarters of 1/64 from the base coordinate, in both
  // directions. The first vertex has base (0, 1).
  const f32 a = 0.25f / 64, b = 0.75f / 64;
  const f32 first[10] = {-1, 1, a, 1 + a, b, 1 + a, a, 1 + b, b, 1 + b};
  for (u32 i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(v[i], first[i]) << i;
  EXPECT_FLOAT_EQ(v[30 + 2], 1 + a) << "the last vertex at (1, -1) has base (1, 0)";
  EXPECT_FLOAT_EQ(v[30 + 3], a);
  // The last blur pass: size 3, vertical, over its square of the atlas.
  const f32* k = slot("CBFilter");
  // Size 3 is the rectangle 448, 0, 480, 32. V runs upwards, so its top edge becomes v = 1 and its
  // bottom edge 1 - 32 / 256 = 0.875.
  EXPECT_FLOAT_EQ(k[0], 448.0f / 512);
  EXPECT_FLOAT_EQ(k[1], 1 - 32.0f / 256);
  EXPECT_FLOAT_EQ(k[4], 480.0f / 512);
  EXPECT_FLOAT_EQ(k[5], 1.0f);
  const f32* g = slot("CBGaussianBlur");
  // One atlas texel in v: 0.125 / 32 = 1 / 256.
  const f32 step = (32.0f / 256) / 32;
  EXPECT_FLOAT_EQ(g[4 + 1], -3 * step);  // (e, o-3 + e)
  EXPECT_EQ(g[4], 0.0f);
  // Seven taps fill four rows of two pairs, so the fourth row holds just the tap at +3 and its
  // second pair stays 0.
  EXPECT_FLOAT_EQ(g[4 + 12 + 1], 3 * step);
  EXPECT_EQ(g[4 + 12 + 2], 0.0f) << "the last row's second pair";
  const f32* range = slot("CBBloomGather");
  const f32 h = 0.5f / 256;
  // Row 0 is the rectangle of size 1, drawn in by h on each side so that filtering doesn't pick up
  // its neighbours: u from 0.50195 to 0.74805, v from 0.50195 to 0.99805.
  EXPECT_FLOAT_EQ(range[0], 256.0f / 512 + h);
  EXPECT_FLOAT_EQ(range[1], 1 - 128.0f / 256 + h);
  EXPECT_FLOAT_EQ(range[2], 384.0f / 512 - h);
  EXPECT_FLOAT_EQ(range[3], 1 - h);
}

TEST_F(BloomTest, TheThresholdsConstants) {
  uBloomFilter filter;
  struct Case {
    f32 threshold, scale, colour;
  } cases[] = {{1.0f, 0.0f, 0.0f}, {0.5f, 2.0f, 2.0f}, {0.75f, 4.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold);
    filter.mBloomThreshold = c.threshold;
    filter.draw(&draw);
    EXPECT_EQ(slot("CBBloom")[8], c.scale);
    // draw() writes the scale, while the colour and the gather map for the composite come from
    // this call; the buffer is therefore read again after it.
    filter.setShaderParam(&draw);
    const f32* b = slot("CBBloom");
    EXPECT_EQ(b[0], c.colour);
    EXPECT_EQ(b[2], c.colour);
    EXPECT_EQ(b[3], 0.0f);
    EXPECT_EQ(bound("tBloomGatherMap"), filter.getGatherMap());
  }
}

TEST_F(BloomTest, NothingWithoutTheQualityBitOrASceneAndNoEmptyScissors) {
  uBloomFilter filter;
  auto expectNothing = [&](const char* what) {
    const u32 before = draw.getTagNum();
    filter.draw(&draw);
    // Comparing tag counts also rules out stray clears and state changes, not just draws.
    EXPECT_EQ(draw.getTagNum(), before) << what;
  };
  scene->setVisualQuality(~sScene::QUALITY_BLOOM);
  expectNothing("bloom quality off");
  scene->setVisualQuality(~0u);
  nDraw::Scene* bound = draw.getScene();
  draw.setScene(nullptr);
  expectNothing("no scene");
  draw.setScene(bound);
  // A 16 x 16 viewport gathers into 8 x 12 pixels: no inside, and two of
  // the frame's four strips are inverted.
  draw.setViewport(KxRect(0, 0, 16, 16));
  const u32 from = draw.getTagNum();
  filter.draw(&draw);
  // Of the 5 gather draws the centre and two strips drop out, so 2 remain and 31 becomes 28.
  EXPECT_EQ(count(from).draws, 31u - 3u) << "combined: no composite";
}

}  // namespace
