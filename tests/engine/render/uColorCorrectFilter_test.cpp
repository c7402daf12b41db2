// Colour correction: each corrector kind's matrix on known colours, the
// product's order, the constants handed on and the filter's own pass.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/nDrawScene.h"
#include "engine/render/uColorCorrectFilter.h"
#include "tests/engine/render/SceneTestSupport.h"

namespace {

using Corrector = uColorCorrectFilter::Corrector;

// (r, g, b, 1) times the matrix.
KxVector3 apply(const KxMatrix& m, const KxVector3& c) {
  f32 o[3];
  // Column k feeds output channel k, so row 3 holds the constants a corrector adds; they come
  // through unscaled because the fourth input is 1. Column 3 is not read.
  for (u32 k = 0; k < 3; ++k) o[k] = c.x * m.m[0][k] + c.y * m.m[1][k] + c.z * m.m[2][k] + m.m[3][k];
  return KxVector3(o[0], o[1], o[2]);
}

// The three weights sum to 1, so a grey is its own luma; the rows that expect a grey back
// unchanged rest on that.
constexpr f32 kW[3] = {0.29891f, 0.58661f, 0.11448f};
f32 luma(const KxVector3& c) { return kW[0] * c.x + kW[1] * c.y + kW[2] * c.z; }

TEST(ColorCorrectorTest, EachKindGivesItsColour) {
  // Three different channels, so a swapped row or column shows in the result. With the weights
  // above, y comes to about 0.5447.
  const KxVector3 c(0.3f, 0.6f, 0.9f);
  const f32 y = luma(c);
  // Two thirds. Half a turn about the grey axis takes red to twice its mean less itself: 2/3 - 1 =
  // -1/3 in red and 2/3 in the other two channels.
  const f32 third = 2.0f / 3.0f;
  struct Case {
    const char* name;
    u32 type;
    // f, g and h go to mFactor, mFactor2 and mFactor3. The levels kinds take a low point from f
    // and a high one from g: input levels 0.2 and 0.6 turn 0.4 into (0.4 - 0.2) / 0.4 = 0.5, and
    // output levels turn 0.5 into 0.2 + 0.5 * 0.4 = 0.4. Where the input points meet, that
    // division would be by 0, and the colour is expected back unchanged.
    KxVector3 f, g, h, in, out;
    // The 2e-3 rows let a luma kind land near its neutral or grey result; the other rows are held
    // to 1e-5 or 1e-6.
    f32 tolerance;
  } cases[] = {
      {"none", 0, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, c, c, 1e-6f},
      {"past the table", 24, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, c, c, 1e-6f},
      {"hue, neutral", 1, {0.5f, 0, 0}, {1, 1, 1}, {1, 1, 1}, c, c, 1e-6f},
      {"hue, half turn", 1, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {1, 0, 0}, {-1.0f / 3, third, third}, 1e-5f},
      {"hue keeps grey", 1, {1, 0, 0}, {1, 1, 1}, {1, 1, 1}, {0.4f, 0.4f, 0.4f}, {0.4f, 0.4f, 0.4f}, 1e-5f},
      {"contrast", 2, {1, 0.5f, 0}, {1, 1, 1}, {1, 1, 1}, {0.75f, 0.75f, 0.75f}, {1, 0.75f, 0.5f}, 1e-6f},
      {"luma contrast, neutral", 3, {0.5f, 0, 0}, {1, 1, 1}, {1, 1, 1}, c, c, 2e-3f},
      {"saturation to mean, none", 4, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, c,
       {0.33333f * 1.8f, 0.33333f * 1.8f, 0.33333f * 1.8f}, 1e-5f},
      {"saturation to luma, none", 5, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, c, {y, y, y}, 1e-5f},
      {"brightness", 6, {1, 0.25f, 0.5f}, {1, 1, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, {1, 0.25f, 0.5f}, 1e-6f},
      {"luma brightness, neutral", 7, {0.5f, 0, 0}, {1, 1, 1}, {1, 1, 1}, c, c, 2e-3f},
      {"gain", 8, {0.5f, 1, 2}, {1, 1, 1}, {1, 1, 1}, {0.4f, 0.4f, 0.4f}, {0.2f, 0.4f, 0.8f}, 1e-6f},
      {"luma gain, neutral", 9, {1, 0, 0}, {1, 1, 1}, {1, 1, 1}, c, c, 2e-3f},
      {"input levels", 10, {0.2f, 0, 0}, {0.6f, 1, 1}, {1, 1, 1}, {0.4f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, 1e-5f},
      {"input levels, points meet", 10, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}, c, c, 1e-6f},
      {"luma input levels, points meet", 11, {0.5f, 0, 0}, {0.5f, 1, 1}, {1, 1, 1}, c, c, 1e-6f},
      {"luma input levels, grey", 11, {0.25f, 0, 0}, {0.75f, 1, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f},
       {0.5f, 0.5f, 0.5f}, 2e-3f},
      {"output levels", 12, {0.2f, 0, 0}, {0.6f, 1, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, {0.4f, 0.5f, 0.5f}, 1e-6f},
      {"luma output levels, grey", 13, {0.25f, 0, 0}, {0.75f, 1, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f},
       {0.5f, 0.5f, 0.5f}, 2e-3f},
      {"tinted monochrome, neutral", 14, {0.5f, 0, 0}, {1, 1, 1}, {1, 1, 1}, c, c, 1e-6f},
      {"tinted monochrome", 14, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, c,
       {y * 0.94117647f, y * 0.78431374f, y * 0.5686275f}, 1e-5f},
      {"sepia", 15, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, c, {y + 40.0f / 255, y, y - 20.0f / 255}, 1e-5f},
      {"negative", 16, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, c, {0.7f, 0.4f, 0.1f}, 1e-6f},
      {"luma negative, grey", 17, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {0.25f, 0.25f, 0.25f}, {0.75f, 0.75f, 0.75f},
       2e-3f},
      {"grey by weights", 18, {1, 1, 2}, {1, 1, 1}, {1, 1, 1}, c, {0.675f, 0.675f, 0.675f}, 1e-6f},
      {"grey by weights, no sum", 18, {-1, 0, 0}, {1, 1, 1}, {1, 1, 1}, c, {-0.3f, -0.3f, -0.3f}, 1e-6f},
      {"mix into red", 19, {0, 1, 0}, {1, 1, 1}, {1, 1, 1}, c, {0.6f, 0.6f, 0.9f}, 1e-6f},
      {"mix into green", 20, {0, 0, 1}, {1, 1, 1}, {1, 1, 1}, c, {0.3f, 0.9f, 0.9f}, 1e-6f},
      {"mix into blue", 21, {1, 0, 0}, {1, 1, 1}, {1, 1, 1}, c, {0.3f, 0.6f, 0.3f}, 1e-6f},
      {"add", 22, {0.1f, 0.2f, 0.3f}, {1, 1, 1}, {1, 1, 1}, c, {0.4f, 0.8f, 1.2f}, 1e-6f},
      {"subtract", 23, {0.1f, 0.2f, 0.3f}, {1, 1, 1}, {1, 1, 1}, c, {0.2f, 0.4f, 0.6f}, 1e-6f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A new corrector for each case keeps the last case's factors out of this one.
    Corrector corrector;
    corrector.mType = k.type;
    // Kind 18 divides by the sum of its weights: (0.3 + 0.6 + 2 * 0.9) / 4 = 0.675. With weights
    // (-1, 0, 0) the expected -0.3 is the plain weighted sum; dividing by -1 would give 0.3.
    corrector.mFactor = k.f;
    corrector.mFactor2 = k.g;
    corrector.mFactor3 = k.h;
    const KxMatrix m = corrector.getMatrix();
    // All 16 elements are checked, since apply() leaves out column 3 and an infinity there would
    // get past the colour checks.
    for (u32 i = 0; i < 4; ++i)
      for (u32 j = 0; j < 4; ++j) ASSERT_TRUE(std::isfinite(m.m[i][j]));
    const KxVector3 out = apply(m, k.in);
    // Nothing is clamped: the half hue turn expects -1/3 in red and the add row expects 1.2 in
    // blue.
    EXPECT_NEAR(out.x, k.out.x, k.tolerance);
    EXPECT_NEAR(out.y, k.out.y, k.tolerance);
    EXPECT_NEAR(out.z, k.out.z, k.tolerance);
  }
}

TEST(ColorCorrectorTest, CorrectorsApplyInIndexOrderAndOnlyWhenEnabled) {
  uColorCorrectFilter filter;
  filter.getCorrector(0)->mType = 16;  // negative
  filter.getCorrector(1)->mType = 8;   // gain 0.5
  filter.getCorrector(1)->mFactor = KxVector3(0.5f, 0.5f, 0.5f);
  // The corrector settings are plain field writes, so each round runs move() before it reads the
  // product.
  filter.move();
  const KxVector3 c(0.2f, 0.4f, 0.6f);
  KxVector3 out = apply(filter.getColorMatrix(), c);
  // Index 0 acts first: 1 - 0.2 = 0.8, then 0.8 * 0.5 = 0.4. The other order would give 0.9, which
  // is what the swapped pair below expects.
  EXPECT_NEAR(out.x, 0.4f, 1e-6f);  // (1 - in) * 0.5
  EXPECT_NEAR(out.z, 0.2f, 1e-6f);
  filter.getCorrector(0)->mType = 8;
  filter.getCorrector(0)->mFactor = KxVector3(0.5f, 0.5f, 0.5f);
  filter.getCorrector(1)->mType = 16;
  filter.move();
  out = apply(filter.getColorMatrix(), c);
  EXPECT_NEAR(out.x, 0.9f, 1e-6f);  // 1 - in * 0.5
  // With the negative off only the gain is left: 0.2 * 0.5 = 0.1. Its type stays set, so mEnable
  // alone takes a corrector out of the product.
  filter.getCorrector(1)->mEnable = false;
  filter.move();
  out = apply(filter.getColorMatrix(), c);
  EXPECT_NEAR(out.x, 0.1f, 1e-6f);
  // An index past the last corrector gives null, so a caller with a computed index must check
  // before writing through it.
  EXPECT_EQ(filter.getCorrector(16), nullptr);
  filter.disableAllCorrectors();
  filter.move();
  // Compared with no tolerance: when nothing is enabled the product must be the identity itself,
  // not a rounded one.
  EXPECT_EQ(filter.getColorMatrix(), KxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
}

TEST(ColorCorrectorTest, AttenuationIsOnWhileEitherDistanceIsSet) {
  uColorCorrectFilter filter;
  EXPECT_EQ(filter.getPriority(), 26000u);
  EXPECT_EQ(filter.getCombineType(), u32(uFilter::COMBINE_COLOR_CORRECT));
  filter.setAttenuationEndZ(2);
  filter.setAttenuationStartZ(0);
  EXPECT_EQ(filter.getAttenuationEnable(), 1u);
  filter.setAttenuationEndZ(0);
  EXPECT_EQ(filter.getAttenuationEnable(), 0u);
  // -0.0f equals 0 in a float comparison, so a result of 1 shows that the flag follows the stored
  // bits and not the value.
  filter.setAttenuationStartZ(-0.0f);  // a set bit pattern
  EXPECT_EQ(filter.getAttenuationEnable(), 1u);
}

class ColorCorrectDrawTest : public kxtest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // A skip in the base SetUp() only returns from that function, so the derived one has to stop
    // by itself.
    if (IsSkipped()) return;
    kxtest::MfxBuilder b;
    addSceneObjects(b);
    b.addTexture("tBaseMap");
    b.addSampler("SSPoint");
    // Three rows of four floats. The default of 9 marks whatever the filter did not write.
    b.addConstantBuffer("CBColorCorrectFilter", 12, {kxtest::sceneMember("fColorCorrectMatrix", 0, 1, 4, 3)},
                        std::vector<f32>(12, 9.0f));
    b.addInputLayout("IAFilter", {{"Position", 0, 1, 2, 0}, {"TexCoord", 0, 1, 2, 8}, {"TexCoord", 1, 1, 2, 16}});
    b.addInputLayout("IASystemCopy", {{"Position", 0, 1, 2, 0}, {"TexCoord", 0, 1, 2, 8}});
    build(b);
  }
};

TEST_F(ColorCorrectDrawTest, TheRowsAreTheMatrixColumns) {
  uColorCorrectFilter filter;
  filter.getCorrector(0)->mType = 22;
  filter.getCorrector(0)->mFactor = KxVector3(0.1f, 0.2f, 0.3f);
  filter.getCorrector(1)->mType = 8;
  filter.getCorrector(1)->mFactor = KxVector3(2, 3, 4);
  filter.move();
  filter.setShaderParam(&draw);
  const f32* rows = slot("CBColorCorrectFilter");
  ASSERT_NE(rows, nullptr);
  // Each row is one matrix column with its constant last. The add runs first, so the gain scales
  // it too: 0.1 * 2 = 0.2, 0.2 * 3 = 0.6, 0.3 * 4 = 1.2. In the other order the constants would
  // stay 0.1, 0.2 and 0.3.
  const f32 expected[12] = {2, 0, 0, 0.2f, 0, 3, 0, 0.6f, 0, 0, 4, 1.2f};
  for (u32 i = 0; i < 12; ++i) EXPECT_NEAR(rows[i], expected[i], 1e-6f) << i;
}

TEST_F(ColorCorrectDrawTest, ItsOwnPassIsRecordedOnlyWhileFiltersAreNotCombined) {
  auto* filter = add(new uColorCorrectFilter);
  draw.setScene(render->getPrimaryScene());
  draw.setViewport(KxRect(0, 0, render->getPrimaryScene()->getWidth(), render->getPrimaryScene()->getHeight()));
  // Combining is on at the start, so draw() must leave the tag count as it was.
  ASSERT_TRUE(render->getSceneCombineFilter());
  u32 before = draw.getTagNum();
  filter->draw(&draw);
  EXPECT_EQ(draw.getTagNum(), before);

  render->setSceneCombineFilter(false);  // takes effect at the next frame
  render->beginFrame();
  draw.begin(tags.data(), u32(tags.size()));
  draw.setViewMask(1);
  draw.setScene(render->getPrimaryScene());
  draw.setViewport(KxRect(0, 0, render->getPrimaryScene()->getWidth(), render->getPrimaryScene()->getHeight()));
  // Both targets are checked first, so that an absent one fails here and not as a pass that was
  // never recorded.
  ASSERT_NE(render->getWorkBuffer(), nullptr);
  ASSERT_NE(render->getPrimaryScene()->getFrameBuffer(9), nullptr);
  before = draw.getTagNum();
  filter->draw(&draw);
  EXPECT_GT(draw.getTagNum(), before);
  const auto* c = static_cast<const cDraw::DrawCommand*>(draw.getTags()[draw.getTagNum() - 1].record);
  // The kind is checked before other fields are read, because the cast above holds only for a
  // plain draw.
  ASSERT_EQ(cDraw::kindOf(c), u32(cDraw::KIND_DRAW));
  ASSERT_NE(c->program, nullptr);
  EXPECT_EQ(c->program->program, program("TColorCorrectFilter", "Default"));
  // Saved now, since the lines below change the layer and priority of the draw context.
  const u32 key = draw.getTags()[draw.getTagNum() - 1].key;
  EXPECT_NE(draw.getLayer(), 9u) << "the layer is the caller's again";
  // The context rebuilds the expected key itself, from the layer and priority the pass should have
  // used.
  draw.setLayer(9);
  draw.setPriority(filter->getPriority());
  EXPECT_EQ(key, draw.makeSortKey()) << "its pass sorts on layer 9 by its priority";

  draw.setScene(nullptr);
  before = draw.getTagNum();
  filter->draw(&draw);
  EXPECT_EQ(draw.getTagNum(), before) << "no bound scene";
}

}  // namespace
