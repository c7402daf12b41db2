// The radial blur: its work size, the chain it records, the taps of its
// quads and what it hands the combined pass, frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/KxStream.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "engine/render/uRadialBlurFilter.h"
#include "tests/engine/render/SceneTestSupport.h"
#include "tools/builders/KxTexBuilder.h"

namespace {

using kxtest::sceneMember;

class uProbedRadialBlur : public uRadialBlurFilter {
  KX_DECLARE_DTI(uProbedRadialBlur)
 public:
  using uRadialBlurFilter::createObjects;
  nDraw::Texture* work(u32 i) const { return mpWorkTexture[i]; }
  nDraw::FrameBuffer* workBuffer(u32 i) const { return mpWorkFrameBuffer[i]; }
  nDraw::Texture* fallback() const { return mpFallbackTexture; }
};
KX_DEFINE_DTI(uProbedRadialBlur, uRadialBlurFilter, 0);

class RadialBlurTest : public kxtest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    if (IsSkipped()) return;
    kxtest::MfxBuilder b;
    addSceneObjects(b);
    b.addTexture("tBaseMap");
    b.addTexture("tRadialBlurMap");
    b.addTexture("tRadialBlurAlphaMask");
    b.addConstantBuffer("CBRadialBlur", 12,
                        {sceneMember("fRBBlendColor", 0), sceneMember("fRBFixColor", 4),
                         sceneMember("fRBBlendAlpha", 8, 1, 1)},
                        std::vector<f32>(12, 9.0f));
    std::vector<kxtest::MfxElement> layout = {{"Position", 0, 1, 2, 0}};
    for (u32 i = 0; i < 5; ++i) layout.push_back({"TexCoord", i, 1, 2, 8 + 8 * i});
    b.addInputLayout("IARBFilter", layout);
    build(b);
    primary = render->getPrimaryScene();
    ASSERT_NE(primary, nullptr);
    draw.setScene(primary);
    draw.setViewport(KxRect(0, 0, primary->getWidth(), primary->getHeight()));
  }

  struct Count {
    u32 clears = 0, draws = 0;
  };
  Count count(u32 from) const {
    Count c;
    for (u32 i = from; i < draw.getTagNum(); ++i) {
      const u32 kind = cDraw::kindOf(draw.getTags()[i].record);
      c.clears += kind == cDraw::KIND_CLEAR;
      c.draws += kind == cDraw::KIND_DRAW;
    }
    return c;
  }
  const cDraw::DrawCommand* drawAt(u32 from, u32 nth) const {
    for (u32 i = from; i < draw.getTagNum(); ++i)
      if (cDraw::kindOf(draw.getTags()[i].record) == cDraw::KIND_DRAW && nth-- == 0)
        return static_cast<const cDraw::DrawCommand*>(draw.getTags()[i].record);
    return nullptr;
  }
  // The 12 floats of each of a draw's four vertices.
  void vertices(const cDraw::DrawCommand* c, f32 out[4][12]) const {
    const u8* base =
        render->getFrameVertexBase() + (c->input->word >> 1) + c->first * uRadialBlurFilter::VERTEX_SIZE;
    std::memcpy(out, base, 4 * uRadialBlurFilter::VERTEX_SIZE);
  }
  nDraw::Texture* boundRadialMap() const {
    return static_cast<nDraw::Texture*>(draw.getSlot(shader->getHandle("tRadialBlurMap")).value);
  }
  // A frame on the filter's road: its move, then its draw.
  u32 frame(uRadialBlurFilter& f) {
    const u32 from = draw.getTagNum();
    f.move();
    f.draw(&draw);
    return from;
  }

  nDraw::Scene* primary = nullptr;
};

TEST(RadialBlurWorkSize, FollowsTheSceneAndTheDevicesLimit) {
  struct Case {
    s32 w, h, max, size;
  } cases[] = {{1136, 640, 4096, 512}, {2048, 1536, 16384, 1024}, {2048, 1536, 1024, 512}, {480, 320, 4096, 256},
               {1, 100, 4096, 256},    {0, 0, 0, 256},            {640, 1136, 0, 512}};
  for (const Case& c : cases)
    EXPECT_EQ(uRadialBlurFilter::getWorkSize(c.w, c.h, c.max), c.size) << c.w << "x" << c.h << " max " << c.max;
}

TEST_F(RadialBlurTest, ObjectsComeWithTheFirstMoveThatSeesAPrimaryScene) {
  uProbedRadialBlur f;
  EXPECT_EQ(f.getPriority(), 20000u);
  EXPECT_EQ(f.getCombineType(), u32(uFilter::COMBINE_RADIAL_BLUR));
  EXPECT_EQ(f.work(0), nullptr);
  f.draw(&draw);
  EXPECT_EQ(count(0).draws + count(0).clears, 0u) << "nothing to draw into yet";
  f.move();
  ASSERT_NE(f.work(0), nullptr);
  ASSERT_NE(f.fallback(), nullptr);
  EXPECT_EQ(s32(f.work(1)->getWidth()), f.getWorkSize());
  EXPECT_EQ(f.fallback()->getWidth(), 2u);
  nDraw::Texture* made = f.work(0);
  f.move();
  EXPECT_EQ(f.work(0), made) << "made once";
  f.createObjects(2048, 1536, 1024);  // as a device with small textures would
  EXPECT_EQ(f.getWorkSize(), 512);
  EXPECT_EQ(f.work(0)->getWidth(), 512u);
}

TEST_F(RadialBlurTest, TheChainHasNPlusFourPassesOnlyWithCombinedFilters) {
  struct Case {
    u32 samples, passes;
    f32 rate;
  } cases[] = {{3, 7, 0.5f}, {0, 4, 0.25f}, {1000, uRadialBlurFilter::SAMPLE_COUNT_MAX + 4, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    uRadialBlurFilter f;
    f.mSampleCount = c.samples;
    f.mBlendRate = c.rate;
    const u32 from = frame(f);
    EXPECT_EQ(count(from).clears, 2u);
    EXPECT_EQ(count(from).draws, c.passes);
    const f32* cb = slot("CBRadialBlur");
    const u32 n = std::min(c.samples, uRadialBlurFilter::SAMPLE_COUNT_MAX);
    const f32 a = std::pow((1 - c.rate) * (1 - c.rate), f32(n + 1));
    EXPECT_FLOAT_EQ(cb[0], c.rate);
    EXPECT_FLOAT_EQ(cb[3], 1.0f);
    EXPECT_FLOAT_EQ(cb[7], 1.0f - a);
    EXPECT_FLOAT_EQ(cb[8], 1.0f);
    // The chain's first pass reads the scene; later ones the other buffer.
    EXPECT_EQ(drawAt(from, 0)->program->program, program("TRadialBlurFilter", "Default"));
    f.draw(&draw);  // a second viewport of the frame clears nothing
    EXPECT_EQ(count(from).clears, 2u);
  }
  render->setSceneCombineFilter(false);
  uRadialBlurFilter off;
  const u32 from = frame(off);
  EXPECT_EQ(count(from).clears + count(from).draws, 0u);
  render->setSceneCombineFilter(true);
  scene->setVisualQuality(~sScene::QUALITY_RADIAL_BLUR);
  frame(off);
  EXPECT_EQ(count(from).clears + count(from).draws, 0u);
}

TEST_F(RadialBlurTest, DefaultTapsLieOnTheLineToTheCentre) {
  uRadialBlurFilter f;
  const u32 from = frame(f);
  ASSERT_EQ(count(from).draws, 7u);
  const nDraw::Texture* source = primary->getFrameBuffer(6)->getColorTexture();
  const f32 W = f32(primary->getWidth()), H = f32(primary->getHeight());
  const f32 tw = f32(source->getWidth()), th = f32(source->getHeight());
  f32 v[4][12];
  vertices(drawAt(from, 0), v);
  // Vertex 0 is the left-bottom corner: its taps move right and up towards
  // the centre by (1/8 + k) of 0.045 of half the picture.
  const f32 du = 0.045f * W / tw / 2, dv = 0.045f * H / th / 2;
  EXPECT_FLOAT_EQ(v[0][0], 2 * (0 - 1) / W - 1);
  EXPECT_FLOAT_EQ(v[0][1], 2 * (H + 1) / H - 1);
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_NEAR(v[0][2 + 2 * k], 1 / tw + (0.125f + f32(k)) * du, 1e-6f) << k;
    EXPECT_NEAR(v[0][3 + 2 * k], (H - H - 1) / th + (0.125f + f32(k)) * dv, 1e-6f) << k;
  }
  // Vertex 3, the right-top corner, moves left and down.
  EXPECT_NEAR(v[3][2], (W - 1) / tw - 0.125f * du, 1e-6f);
  EXPECT_NEAR(v[3][3], (H + 1) / th - 0.125f * dv, 1e-6f);
  // The last chained pass: left-top first, tap 1 at o = 7/8, v stored flipped.
  vertices(drawAt(from, 6), v);
  EXPECT_FLOAT_EQ(v[0][1], 2 * (0 - 1) / H - 1);
  EXPECT_NEAR(v[0][2], 1 / tw, 1e-6f);
  EXPECT_NEAR(v[0][3], 1 - (H + 1) / th, 1e-6f);
  EXPECT_NEAR(v[0][4], 0 + 0.875f * du, 1e-6f);
  EXPECT_NEAR(v[0][5], 1 - (H / th - 0.875f * dv), 1e-6f);
  EXPECT_NEAR(v[0][8], 1 / tw + 2 * du, 1e-6f);
}

TEST_F(RadialBlurTest, CentresAreClampedAndFadeWithDistanceIn3D) {
  uRadialBlurFilter f;
  const KxRect rect(0, 0, 200, 100);
  f32 cx, cy, rate;
  f.mCenterPos = KxVector3(50, -25, 0);
  f.getCenter(&draw, rect, &cx, &cy, &rate);
  EXPECT_FLOAT_EQ(cx, 0.5f);
  EXPECT_FLOAT_EQ(cy, -0.5f);
  f.mCenterPos = KxVector3(5000, 900, 0);  // far off screen
  f.getCenter(&draw, rect, &cx, &cy, &rate);
  EXPECT_FLOAT_EQ(cx, 1.0f);
  EXPECT_FLOAT_EQ(cy, 1.0f);

  // In 3D the distance from the camera at the origin fades the strength.
  draw.setViewProjection(KxMatrix::IDENTITY, KxMatrix::IDENTITY, rect, 1.0f);
  f.mMode3D = true;
  f.mStartZ = 0;
  f.mEndZ = 100;
  struct Case {
    f32 z, rate;
  } cases[] = {{75, 0.125f}, {0, 0.5f}, {150, 0.0f}};
  for (const Case& c : cases) {
    f.mCenterPos = KxVector3(0, 0, c.z);
    f.getCenter(&draw, rect, &cx, &cy, &rate);
    EXPECT_FLOAT_EQ(rate, c.rate) << c.z;
  }
  f.mStartZ = 200;  // the fade's end before its start: gone once past the start
  f.mEndZ = 100;
  f.mCenterPos = KxVector3(0, 0, 90);
  f.getCenter(&draw, rect, &cx, &cy, &rate);
  EXPECT_FLOAT_EQ(rate, 0.5f);
}

TEST_F(RadialBlurTest, TheCombinedPassGetsTheLastResultOrNothing) {
  uProbedRadialBlur f;
  f.move();
  f.setShaderParam(&draw);  // before any chain
  const f32* cb = slot("CBRadialBlur");
  for (u32 i = 0; i < 9; ++i) EXPECT_EQ(cb[i], 0.0f) << i;
  EXPECT_EQ(boundRadialMap(), f.fallback());

  frame(f);
  f.setShaderParam(&draw);
  cb = slot("CBRadialBlur");
  EXPECT_FLOAT_EQ(cb[0], 0.5f);
  EXPECT_FLOAT_EQ(cb[7], 1.0f - std::pow(0.25f, 4.0f));
  EXPECT_EQ(boundRadialMap(), f.work((3 + 3) % 2));

  // A frame whose 3D centre lies past the end clears the buffers and runs
  // no chain: the combined pass gets no strength, not the last one.
  f.mMode3D = true;
  f.mCenterPos = KxVector3(0, 0, 20000);
  const u32 from = frame(f);
  EXPECT_EQ(count(from).clears, 2u);
  EXPECT_EQ(count(from).draws, 0u);
  f.setShaderParam(&draw);
  cb = slot("CBRadialBlur");
  for (u32 i = 0; i < 9; ++i) EXPECT_EQ(cb[i], 0.0f) << i;

  // An empty custom rectangle records nothing and hands on nothing either.
  f.mMode3D = false;
  frame(f);
  f.setShaderParam(&draw);
  EXPECT_FLOAT_EQ(slot("CBRadialBlur")[0], 0.5f);
  f.mUseCustomDrawRect = true;
  f.mCustomDrawRect = KxRect(10, 10, 10, 40);
  const u32 empty = frame(f);
  EXPECT_EQ(count(empty).clears + count(empty).draws, 0u);
  f.setShaderParam(&draw);
  EXPECT_EQ(slot("CBRadialBlur")[7], 0.0f);
}

TEST_F(RadialBlurTest, AnAlphaMapAddsAMaskPassAndKeepsOneReference) {
  rTexture mask;
  const s32 refs = mask.getRefCount();
  {
    uProbedRadialBlur f;
    f.setAlphaMap(&mask);
    f.setAlphaMap(&mask);
    EXPECT_EQ(mask.getRefCount(), refs + 1);
    uRadialBlurFilter::Param p;
    p.mBlendRate = 0.75f;
    p.mSampleCount = 2;
    p.mpAlphaMap = nullptr;  // the filter keeps its own
    f.setParam(p);
    EXPECT_EQ(f.getAlphaMap(), &mask);
    EXPECT_EQ(f.mBlendRate, 0.75f);
    // Without a device texture the mask pass is left out.
    u32 from = frame(f);
    EXPECT_EQ(count(from).draws, 6u);
    f.setShaderParam(&draw);
    EXPECT_EQ(boundRadialMap(), f.work((2 + 3) % 2));
    KxTexBuilder t;
    t.data = {255, 255, 255, 255};
    const std::string bytes = t.build();
    KxMemoryStream stream(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    ASSERT_TRUE(mask.load(&stream));
    from = frame(f);
    EXPECT_EQ(count(from).draws, 7u);
    EXPECT_EQ(count(from).clears, 3u) << "the mask's target is cleared again";
    EXPECT_EQ(drawAt(from, 6)->program->program, program("TRadialBlurFilter", "AlphaMap"));
    f32 v[4][12];
    vertices(drawAt(from, 6), v);
    // Portrait: the mask's rectangle turned, the centre in the middle.
    EXPECT_FLOAT_EQ(v[0][10], 1.0f);
    EXPECT_FLOAT_EQ(v[0][11], 1.0f);
    EXPECT_FLOAT_EQ(v[3][10], 0.0f);
    EXPECT_FLOAT_EQ(v[3][11], 0.0f);
    f.setShaderParam(&draw);
    EXPECT_EQ(boundRadialMap(), f.work(2 % 2));
    // A mask of usage kind 5 takes the other mask pass.
    rTexture intensity;
    t.kind = 5;
    const std::string kind5 = t.build();
    KxMemoryStream stream5(const_cast<char*>(kind5.data()), u32(kind5.size()), KxMemoryStream::READABLE);
    ASSERT_TRUE(intensity.load(&stream5));
    f.setAlphaMap(&intensity);
    from = frame(f);
    ASSERT_EQ(count(from).draws, 7u);
    EXPECT_EQ(drawAt(from, 6)->program->program, program("TRadialBlurFilter", "AlphaMapAM"));
    f.setAlphaMap(&mask);
  }
  EXPECT_EQ(mask.getRefCount(), refs);
}

}  // namespace
