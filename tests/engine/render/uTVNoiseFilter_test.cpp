// The TV noise filter: the frames the global generator gives it, its main
// quad and the blank band by orientation, and a sampler left as found.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/KxRandom.h"
#include "engine/framework/sMain.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/uTVNoiseFilter.h"
#include "tests/engine/render/FilterTestSupport.h"

namespace {

using kxtest::sceneMember;

// Checks the TV noise filter in two ways. The first tests run move alone and compare its random
// values with a second generator of the same seed, turned into fractions by the helper here, so
// the number and order of draws matter as much as the formulas. The fixture tests then call draw
// and decode the recorded vertices, constants and sampler slot. move shifts the blank band and
// draw wraps it, so a band position is final only after both.
f32 rand01(KxRandom& r) { return f32(r.getU32()) * (1.0f / 4294967296.0f); }

// Frames of a filter with shocks on every free frame, against the draws the
// global generator gives in the order they are made.
TEST(TVNoiseFrames, TheGeneratorsDrawsInTheirOrder) {
  uTVNoiseFilter filter;
  // The generator's fractions lie below 1, so a frequency of 1 starts a shock on any frame that
  // has none running.
  filter.mShockNoiseFreq = 1;
  filter.mHSyncNoiseAmplitude = 2;
  filter.mVSyncNoiseAmplitude = 3;
  filter.mShockDetailReduction = 0.5f;
  gKxRandom.setSeed(KxRandom::DEFAULT_SEED);
  // Seeded like the global generator but separate from it. One draw too many or too few in the
  // filter would shift all later values apart.
  KxRandom mirror(KxRandom::DEFAULT_SEED);
  u32 counter = 0;
  f32 amplitude[2] = {}, shock[4] = {};
  for (u32 frame = 0; frame < 40; ++frame) {
    SCOPED_TRACE(frame);
    filter.move();
    // Two draws come first on every frame, shock or not. Separate declarators are evaluated left
    // to right, so u surely takes the earlier one.
    const f32 u = rand01(mirror), v = rand01(mirror);
    EXPECT_EQ(filter.mNoisyUVOffset.x, u);
    EXPECT_EQ(filter.mNoisyUVOffset.y, v);
    // While a shock runs, no frequency draw is made. The amplitudes stay as drawn at its start and
    // are scaled anew per frame: the first by 0 to 1, the other two by 1 to 1.1, so a fraction of
    // 0.5 gives 1.05.
    if (counter) {
      shock[0] = amplitude[0] * rand01(mirror);
      shock[1] = amplitude[1] * (rand01(mirror) / 10 + 1);
      shock[2] = 0.5f * (rand01(mirror) / 10 + 1);
      --counter;
    } else {
      EXPECT_LT(rand01(mirror), 1.0f);
      // The low four bits give 0 to 15 further frames. A 3 means three frames with shock values
      // and then a free one; a 0 makes the very next frame free again.
      counter = mirror.getU32() & 15;
      // Maps a fraction to -1 to 1 before scaling, so 0.75 with an amplitude of 2 gives 1.
      amplitude[0] = 2 * (2 * rand01(mirror) - 1);
      amplitude[1] = 3 * (2 * rand01(mirror) - 1);
      shock[3] = rand01(mirror);
      // The frame that starts a shock shows none of it yet; the first three values stay zero until
      // the next move. The fourth is set here and holds until another shock begins.
      shock[0] = shock[1] = shock[2] = 0;
    }
    EXPECT_EQ(filter.getShockCount(), counter);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(filter.getShock()[i], shock[i]) << i;
  }
  // Forty moves of 144 end at -5760. Nothing is drawn in this test, so the position runs on
  // without wrapping.
  EXPECT_EQ(filter.getBlankPos(), -40 * 144.0f) << "per move, not per delta time";
}

TEST(TVNoiseFrames, NoShocksByDefault) {
  uTVNoiseFilter filter;
  EXPECT_EQ(filter.getPriority(), 32u);
  EXPECT_EQ(filter.getCombineType(), u32(uFilter::COMBINE_NONE));
  for (u32 i = 0; i < 20; ++i) filter.move();
  EXPECT_EQ(filter.getShockCount(), 0u);
  // The sum includes the fourth value, which a shock's start would have set to a random fraction.
  EXPECT_EQ(filter.getShock()[0] + filter.getShock()[1] + filter.getShock()[2] + filter.getShock()[3], 0.0f);
}

class TVNoiseTest : public kxtest::FilterFixture {
 protected:
  void SetUp() override {
    setUpFilter([](kxtest::MfxBuilder& b) {
      b.addTexture("tTVNoiseMap");
      b.addTexture("tTVNoiseMaskMap");
      b.addSampler("SSFilter");
      b.addConstantBuffer("CBFilter", 8, {sceneMember("fFilterUVMin", 0, 1, 2), sceneMember("fFilterUVMax", 4, 1, 2)},
                          std::vector<f32>(8, 9.0f));
      b.addConstantBuffer("CBTVNoiseFilter", 28,
                          {sceneMember("fTVNoiseUVOffset", 0), sceneMember("fTVNoiseScanline", 4),
                           sceneMember("fTVNoisePower", 8), sceneMember("fTVNoiseHVSync", 12),
                           sceneMember("fTVNoiseBlankWidth", 16), sceneMember("fTVNoiseBlankColor", 20),
                           sceneMember("fVNoiseEnableBlankScan", 24, 1, 1)},
                          std::vector<f32>(28, 9.0f));
      // The offsets fix a stride of 28 bytes: three pairs of floats and four colour bytes. The
      // scan layout below has one pair and a colour, 12 bytes. The tests decode with these same
      // numbers, so a layout change must reach them too.
      b.addInputLayout("IATVNoiseFilter", {{"Position", 0, 1, 2, 0},
                                           {"TexCoord", 0, 1, 2, 8},
                                           {"TexCoord", 1, 1, 2, 16},
                                           {"Color", 0, 4, 4, 24}});
      b.addInputLayout("IATVScanFilter", {{"Position", 0, 1, 2, 0}, {"Color", 0, 4, 4, 8}});
    });
  }
  // A vertex's two floats at a byte offset.
  static void at(const u8* v, u32 stride, u32 index, u32 offset, f32 out[2]) {
    std::memcpy(out, v + index * stride + offset, 8);
  }
  const u8* bytes(const cDraw::DrawCommand* c, u32 stride) const {
    // Shifting drops the lowest bit of the word and leaves a byte offset, while first counts
    // vertices and needs the stride. The cast widens it before the multiplication.
    return render->getFrameVertexBase() + (c->input->word >> 1) + size_t(c->first) * stride;
  }
};

TEST_F(TVNoiseTest, TheMainQuadAndItsConstants) {
  uTVNoiseFilter filter;
  // With the band off, the main quad is the one draw expected.
  filter.mEnableBlankScan = false;
  filter.mNoisePower = 0.5f;
  draw.setViewport(KxRect(48, 32, 240, 160));
  const u32 from = draw.getTagNum();
  filter.draw(&draw);
  ASSERT_EQ(count(from).draws, 1u);
  const cDraw::DrawCommand* c = drawAt(from, 0);
  EXPECT_EQ(programOf(c), program("TTVNoiseFilter", "Default"));
  const f32 W = f32(primary->getWidth()), H = f32(primary->getHeight());
  const u8* v = bytes(c, uTVNoiseFilter::VERTEX_SIZE);
  f32 p[2], uv[2], mask[2];
  // Vertex 3 is the right-bottom corner, (240, 160). Its clip y falls as the picture's y grows,
  // and its texture v is stored flipped as 1 - 160 / H.
  at(v, 28, 3, 0, p);
  at(v, 28, 3, 8, uv);
  at(v, 28, 3, 16, mask);
  EXPECT_FLOAT_EQ(p[0], 2 * 240 / W - 1);
  EXPECT_FLOAT_EQ(p[1], 1 - 2 * 160 / H);
  EXPECT_FLOAT_EQ(uv[1], 1 - 160 / H);
  EXPECT_EQ(mask[0], 2.0f) << "no mask texture";
  EXPECT_EQ(mask[1], 2.0f);
  u32 colour;
  std::memcpy(&colour, v + 24, 4);
  EXPECT_EQ(colour, 0xffffffffu);
  const f32* b = slot("CBTVNoiseFilter");
  EXPECT_EQ(b[8], 0.5f);
  EXPECT_EQ(b[9], 0.5f * 0.25f);
  EXPECT_FLOAT_EQ(b[16], 1.2f);
  EXPECT_EQ(sScene::intConstant(0), b[24]) << "the band off, as an integer";
  EXPECT_FLOAT_EQ(slot("CBFilter")[0], 48 / W);
  EXPECT_FLOAT_EQ(slot("CBFilter")[5], 160 / H);
}

TEST_F(TVNoiseTest, TheBandMovesAndWrapsByOrientation) {
  sMain main;
  const f32 H = f32(primary->getHeight()), W = f32(primary->getWidth());
  // Orientations 1 and 2 take 144 off the position per move, 3 and 4 add it. So -300 becomes -444
  // and wraps to H or W, 0 becomes -144 and stays, and H - 100 becomes H + 44 and wraps to -360.
  struct Case {
    u32 orientation;
    f32 before, after;  // band position before the move and after the draw
  } cases[] = {{1, -300, H}, {1, 0, -144}, {4, W - 100, -360}, {3, H - 100, -360}, {2, -300, W}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.orientation);
    SCOPED_TRACE(k.before);
    main.setDeviceOrientation(k.orientation);
    uTVNoiseFilter filter;
    filter.setBlankPos(k.before);
    filter.move();
    const u32 from = draw.getTagNum();
    filter.draw(&draw);
    EXPECT_EQ(filter.getBlankPos(), k.after);
    ASSERT_EQ(count(from).draws, 2u);
    const cDraw::DrawCommand* band = drawAt(from, 1);
    EXPECT_EQ(programOf(band), program("TTVNoiseFilter", "Scan"));
    const u8* v = bytes(band, uTVNoiseFilter::SCAN_VERTEX_SIZE);
    u8 colour[4];
    std::memcpy(colour, v + 8, 4);
    // Black with an alpha of 32 out of 255, so the band darkens the picture by about an eighth.
    EXPECT_EQ(std::vector<u8>(colour, colour + 4), (std::vector<u8>{0, 0, 0, 32}));
    f32 first[2], second[2];
    at(v, 12, 0, 0, first);
    at(v, 12, 1, 0, second);
    const bool sideways = k.orientation == 2 || k.orientation == 4;
    const f32 size = sideways ? W : H;
    const f32 q = sideways ? 0 : H - H;  // the viewport is the whole scene
    // The band is 180 long and cut at the upper end alone. Upright at -144 it spans -144 to 36;
    // wrapped to H, both ends meet at H and it has no height.
    const f32 start = std::min(q + k.after, H), end = std::min(q + k.after + 180, H);
    // Vertex 0 carries the band's end and vertex 1 its start. Upright, position 0 maps to clip -1,
    // so it counts from the bottom, opposite to the main quad's y.
    EXPECT_FLOAT_EQ(sideways ? first[0] : first[1], 2 * end / (sideways ? size : H) - 1);
    EXPECT_FLOAT_EQ(sideways ? second[0] : second[1], 2 * start / (sideways ? size : H) - 1);
  }
}

TEST_F(TVNoiseTest, TheSamplerIsLeftAsFoundAndNoSceneRecordsNothing) {
  uTVNoiseFilter filter;
  const u32 ss = shader->getHandle("SSFilter");
  alignas(16) int marker = 0;  // a sampler slot keeps flags in the low four bits
  // The address belongs to no real sampler, so finding it again after the draw proves that the
  // filter put back what it had replaced.
  draw.setSamplerState(ss, &marker);
  filter.draw(&draw);
  EXPECT_EQ(draw.getSlot(ss).value, &marker);
  draw.setScene(nullptr);
  const u32 before = draw.getTagNum();
  filter.draw(&draw);
  EXPECT_EQ(draw.getTagNum(), before);
}

}  // namespace
