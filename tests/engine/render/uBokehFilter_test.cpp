// The bokeh filter: which passes each mode records, what it rejects, the
// constants of its composite and the alpha map's one reference.
#include <gtest/gtest.h>

#include "engine/render/nDrawScene.h"
#include "engine/render/rTexture.h"
#include "engine/render/uBokehFilter.h"
#include "tests/engine/render/SceneTestSupport.h"

namespace {

// Opens up protected state for the resize test. pretendSize falsifies the recorded target size, so
// the next move() finds a mismatch and makes its maps again without a real resize.
class uResizedBokeh : public uBokehFilter {
  KX_DECLARE_DTI(uResizedBokeh)
 public:
  void pretendSize(s32 w, s32 h) {
    mTargetSize[0] = w;
    mTargetSize[1] = h;
  }
  nDraw::Texture* halfMap() const { return mpHalfMap[1]; }
};
KX_DEFINE_DTI(uResizedBokeh, uBokehFilter, 0);

class BokehTest : public kxtest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // A skip inside the base SetUp only returns from that function, so without this check the
    // set-up would go on in a skipped test.
    if (IsSkipped()) return;
    kxtest::MfxBuilder b;
    addSceneObjects(b);
    b.addTexture("tBaseMap");
    b.addTexture("tBokeTempMap");
    // Three rows of four floats: the pixel offset from 0, the colour from 4 and the bias at 8.
    b.addConstantBuffer("CBBokehFilter", 12,
                        {kxtest::sceneMember("fBokehPixelOffset", 0), kxtest::sceneMember("fBokehColor", 4),
                         kxtest::sceneMember("fBokehBias", 8, 1, 1)},
                        std::vector<f32>(12, 9.0f));
    b.addInputLayout("IAFilter", {{"Position", 0, 1, 2, 0}, {"TexCoord", 0, 1, 2, 8}, {"TexCoord", 1, 1, 2, 16}});
    build(b);
    primary = render->getPrimaryScene();
    draw.setScene(primary);
    draw.setViewport(KxRect(0, 0, primary->getWidth(), primary->getHeight()));
  }
  // Counts the draws since the context began and passes over other kinds of tags, so callers
  // compare two readings.
  u32 draws() const {
    u32 n = 0;
    for (u32 i = 0; i < draw.getTagNum(); ++i)
      if (cDraw::kindOf(draw.getTags()[i].record) == cDraw::KIND_DRAW) ++n;
    return n;
  }
  nDraw::Scene* primary = nullptr;
};

TEST_F(BokehTest, EachModeRecordsItsPassesAndTheComposite) {
  uBokehFilter filter;
  EXPECT_EQ(filter.getPriority(), 20000u);
  EXPECT_EQ(filter.getCombineType(), u32(uFilter::COMBINE_BOKEH));
  struct Case {
    // Modes 1 and 2 take three draws each and mode 3 takes six, the sum of both; mode 0 records
    // none.
    u32 mode, passes;
  } cases[] = {{0, 0}, {1, 3}, {2, 3}, {3, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    filter.mBokehMode = c.mode;
    const u32 before = draws();
    filter.draw(&draw);
    EXPECT_EQ(draws() - before, c.passes);
  }
  // Mode 3 ran last, so the final tag is its composite. The count guards the index against an
  // empty list.
  EXPECT_EQ(draws() > 0 ? static_cast<const cDraw::DrawCommand*>(draw.getTags()[draw.getTagNum() - 1].record)->program->program
                        : nullptr,
            program("TBokehFilter", "Composite"));
}

TEST_F(BokehTest, ValuesOutsideTheTablesAndTinyViewportsRecordNothing) {
  uBokehFilter filter;
  auto expectNothing = [&](const char* what) {
    const u32 before = draw.getTagNum();
    filter.draw(&draw);
    EXPECT_EQ(draw.getTagNum(), before) << what;
  };
  filter.mPass = 9;
  expectNothing("pass 9");
  // Each bad value is put back before the next is tried, so a rejection has one possible cause.
  filter.mPass = 4;
  filter.mBlendMode = 3;
  expectNothing("blend mode 3");
  filter.mBlendMode = 0;
  filter.mColorBias = 3;
  expectNothing("colour bias 3");
  filter.mColorBias = 0;
  filter.mColor.w = 0;  // the composite would leave every pixel as it is
  expectNothing("alpha 0");
  filter.mColor.w = 1;
  // 3 / 4 is 0 in whole pixels.
  draw.setViewport(KxRect(0, 0, 3, 3));  // no quarter-resolution pixel
  expectNothing("a viewport under 4 pixels");
  draw.setScene(nullptr);
  // Back to a usable size, so that the missing scene alone explains the result.
  draw.setViewport(KxRect(0, 0, 64, 64));
  expectNothing("no scene");
}

TEST_F(BokehTest, TheCompositeGetsTheColourTheBiasAndTheMaskOffset) {
  uBokehFilter filter;
  filter.mColor = KxVector4(1, 0.5f, 0.25f, 0.5f);
  filter.mColorBias = 2;
  filter.mAlphaMapOffset = KxVector2(0.125f, 0.25f);
  filter.draw(&draw);
  const f32* b = slot("CBBokehFilter");
  // The mask offset lands in the third and fourth floats of the first row, the colour fills the
  // second, and bias setting 2 becomes 0.5.
  const f32 expected[9] = {0, 0, 0.125f, 0.25f, 1, 0.5f, 0.25f, 0.5f, 0.5f};
  for (u32 i = 0; i < 9; ++i) EXPECT_EQ(b[i], expected[i]) << i;
}

TEST_F(BokehTest, TheAlphaMapKeepsOneReferenceAcrossAResize) {
  rTexture mask;
  const s32 refs = mask.getRefCount();
  {
    uResizedBokeh filter;
    filter.setAlphaMap(&mask);
    // Setting the same map again must not add a second reference, nor drop the one held.
    filter.setAlphaMap(&mask);
    EXPECT_EQ(mask.getRefCount(), refs + 1);
    nDraw::Texture* before = filter.halfMap();
    ASSERT_NE(before, nullptr);
    filter.move();  // the same size: nothing is made again
    EXPECT_EQ(filter.halfMap(), before);
    filter.pretendSize(2, 2);
    filter.move();
    // Checks for a map, not for a different address, since an allocator may hand out the freed one
    // again.
    EXPECT_NE(filter.halfMap(), nullptr);
    EXPECT_EQ(filter.getAlphaMap(), &mask);
    EXPECT_EQ(mask.getRefCount(), refs + 1);
  }
  // The filter's destructor has given its reference back by now.
  EXPECT_EQ(mask.getRefCount(), refs);
}

}  // namespace
