// The image plane and the four-corner colour filter: the plane's texture
// transform and constants, when each records its pass, and what the colour
// filter leaves behind.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "engine/core/KxStream.h"
#include "engine/framework/sMain.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/rTexture.h"
#include "engine/render/uImagePlaneFilter.h"
#include "tests/engine/render/SceneTestSupport.h"
#include "tools/builders/KxTexBuilder.h"

namespace {

// (u, v, 0, 1) through the transform.
std::pair<f32, f32> uv(const KxMatrix& m, f32 u, f32 v) {
  // Row 2 is left out because the third component is 0, and row 3 is the shift.
  return {u * m.m[0][0] + v * m.m[1][0] + m.m[3][0], u * m.m[0][1] + v * m.m[1][1] + m.m[3][1]};
}

class ImagePlaneTest : public kxtest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    if (IsSkipped()) return;
    kxtest::MfxBuilder b;
    addSceneObjects(b);
    b.addTexture("tBaseMap");
    b.addTexture("tBlendMap");
    b.addSampler("SSLinear");
    // Colour at 0 to 3, two transform rows at 4 to 11 and the blend type at 12.
    b.addConstantBuffer("CBImagePlane", 16,
                        {kxtest::sceneMember("fImagePlaneColor", 0), kxtest::sceneMember("fImagePlaneUVTransform", 4, 1, 4, 2),
                         kxtest::sceneMember("iImagePlaneBlendType", 12, 1, 1)},
                        std::vector<f32>(16, 9.0f));
    b.addConstantBuffer("CBColorFilter", 8, {kxtest::sceneMember("fColorFilterDeviceRotateMatrix", 0, 1, 4, 2)},
                        std::vector<f32>(8, 9.0f));
    b.addInputLayout("IAFilter", {{"Position", 0, 1, 2, 0}, {"TexCoord", 0, 1, 2, 8}, {"TexCoord", 1, 1, 2, 16}});
    // A vertex is two floats and a four-byte colour, 12 bytes in all.
    b.addInputLayout("IAColorFilter", {{"Position", 0, 1, 2, 0}, {"Color", 0, 10, 4, 8}});
    build(b);
    // The device orientation that the tests set lives here. On a skip this line is not reached and
    // TearDown() deletes a null pointer.
    main = new sMain;
  }
  void TearDown() override {
    delete main;
    SceneFixture::TearDown();
  }
  // A loaded two-dimensional texture of w x h texels.
  void load(rTexture* t, u32 w, u32 h) {
    KxTexBuilder tex;
    tex.width = w;
    tex.height = h;
    // One factor is widened first, so the whole product is worked out in size_t.
    tex.data.assign(size_t(w) * h * 4, 255);
    const std::string bytes = tex.build();
    // The stream takes a non-const pointer but is opened for reading only; bytes stays alive until
    // the load is over.
    KxMemoryStream stream(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    ASSERT_TRUE(t->load(&stream));
    // The helper sets the loaded state itself after reading the stream directly.
    t->addState(cResource::STATE_LOADED);
  }
  void restartFrame(bool combine) {
    render->setSceneCombineFilter(combine);  // takes effect at the next frame
    render->beginFrame();
    // begin() empties the tag list, which is why a caller can compare with 0 straight afterwards.
    draw.begin(tags.data(), u32(tags.size()));
    draw.setViewMask(1);
    draw.setScene(render->getPrimaryScene());
    draw.setViewport(KxRect(0, 0, render->getPrimaryScene()->getWidth(), render->getPrimaryScene()->getHeight()));
  }
  const cDraw::DrawCommand* lastCommand() const {
    // At least one tag must have been recorded, since the index would wrap at 0; callers check the
    // count first.
    return static_cast<const cDraw::DrawCommand*>(draw.getTags()[draw.getTagNum() - 1].record);
  }
  sMain* main = nullptr;
};

TEST_F(ImagePlaneTest, TheTransformTurnsAboutTheCentreInSquareTexels) {
  rTexture texture;
  // Twice as wide as high, so a turn that ignored the texel shape would give a wrong v.
  load(&texture, 256, 128);
  uImagePlaneFilter plane;
  plane.setTexture(&texture);
  auto [u0, v0] = uv(plane.getUVTransform(), 0.5f, 0.5f);
  EXPECT_NEAR(u0, 0.5f, 1e-6f);
  EXPECT_NEAR(v0, 0.5f, 1e-6f);
  plane.mAngle = 90;
  // The point lies 0.5 * 256 = 128 texels from the centre. After a quarter turn those 128 texels
  // run down the 128-texel height, one whole v, so 0.5 + 1 = 1.5.
  auto [u1, v1] = uv(plane.getUVTransform(), 1.0f, 0.5f);
  EXPECT_NEAR(u1, 0.5f, 1e-5f);
  EXPECT_NEAR(v1, 1.5f, 1e-5f);
  plane.mAngle = 0;
  main->setDeviceOrientation(3);  // half a turn
  // Half a turn mirrors both coordinates about 0.5: 1 goes to 0 and 0.75 to 0.25.
  auto [u2, v2] = uv(plane.getUVTransform(), 1.0f, 0.75f);
  EXPECT_NEAR(u2, 0.0f, 1e-5f);
  EXPECT_NEAR(v2, 0.25f, 1e-5f);
  main->setDeviceOrientation(1);
  plane.mScale = KxFloat2{{0, 2}};  // a zero scale samples one column
  plane.mPos = KxFloat2{{0.25f, 0}};
  const KxMatrix m = plane.getUVTransform();
  // The scale divides, so the 0 could put an infinity into the matrix; every element has to stay
  // finite.
  for (u32 i = 0; i < 4; ++i)
    for (u32 j = 0; j < 4; ++j) ASSERT_TRUE(std::isfinite(m.m[i][j]));
  EXPECT_NEAR(uv(m, 0.0f, 0.5f).first, uv(m, 1.0f, 0.5f).first, 1e-6f);
  // The vertical scale of 2 halves the distance from the centre: 0.5 + 0.5 / 2 = 0.75.
  EXPECT_NEAR(uv(m, 0.5f, 1.0f).second, 0.75f, 1e-6f);
  plane.setTexture(nullptr);
}

TEST_F(ImagePlaneTest, ItsConstantsAreTheColourTheTransformRowsAndTheType) {
  rTexture texture;
  load(&texture, 4, 4);
  uImagePlaneFilter plane;
  plane.mColor = KxVector4(1, 0.5f, 0.25f, 0.5f);
  plane.mBlendType = 4;
  plane.mPos = KxFloat2{{0.25f, 0.125f}};
  plane.setShaderParam(&draw);
  EXPECT_EQ(slot("CBImagePlane")[0], 9.0f) << "nothing without a texture";
  plane.setTexture(&texture);
  plane.setShaderParam(&draw);
  const f32* b = slot("CBImagePlane");
  EXPECT_EQ(b[1], 0.5f);
  EXPECT_EQ(b[3], 0.5f);
  // These are the first two matrix columns, with the shift last. The shift has the opposite sign
  // to mPos, because moving the picture right means sampling further left.
  const f32 rows[8] = {1, 0, 0, -0.25f, 0, 1, 0, -0.125f};
  for (u32 i = 0; i < 8; ++i) EXPECT_NEAR(b[4 + i], rows[i], 1e-6f) << i;
  // The type is stored as an integer in a float buffer, so its bits are read back without
  // conversion.
  EXPECT_EQ(std::bit_cast<s32>(b[12]), 4);
  plane.setTexture(nullptr);
}

TEST_F(ImagePlaneTest, ThePlaneDrawsItselfOnlyWithALoadedTextureAndSeparateFilters) {
  rTexture texture;
  auto* plane = add(new uImagePlaneFilter);
  plane->setTexture(&texture);
  // First the combined road with an unloaded texture, then the separate road with the same one;
  // only after load() may a pass appear.
  restartFrame(true);
  u32 before = draw.getTagNum();
  plane->draw(&draw);
  EXPECT_EQ(draw.getTagNum(), before);
  restartFrame(false);
  plane->draw(&draw);
  EXPECT_EQ(draw.getTagNum(), 0u) << "the texture has not loaded: no size to read";
  load(&texture, 2, 2);
  plane->mColor.w = 0;  // still drawn on its own
  // Each of these types must record at least one pass, and the last must end in a quad of four
  // vertices.
  for (s32 type : {0, 1, 4, 5}) {
    SCOPED_TRACE(type);
    plane->mBlendType = type;
    before = draw.getTagNum();
    plane->draw(&draw);
    ASSERT_GT(draw.getTagNum(), before);
    ASSERT_EQ(cDraw::kindOf(lastCommand()), u32(cDraw::KIND_DRAW));
    EXPECT_EQ(lastCommand()->count, 4u);
  }
  // Taken out of the unit list before it is deleted, so the list keeps no dangling pointer, and
  // while the texture on the stack is still alive.
  units->removeUnit(plane);
  delete plane;
}

TEST_F(ImagePlaneTest, TheColourFilterDrawsItsCornersAndLeavesTheStateAsItFoundIt) {
  uColorFilter filter;
  filter.ColorLt = KxColor(255, 0, 0, 255);
  filter.ColorRb = KxColor(0, 0, 255, 128);
  EXPECT_EQ(filter.getPriority(), 30000u);
  EXPECT_EQ(filter.getCombineType(), u32(uFilter::COMBINE_NONE));
  // 200 stands for a value well outside the others; it must still draw and put the state back.
  for (u32 mode : {0u, 3u, 4u, 200u}) {
    SCOPED_TRACE(mode);
    filter.mBlendMode = mode;
    // Known values that differ from the filter's own layer 9 and priority 30000, so failing to
    // restore them would show.
    draw.setLayer(2);
    draw.setPriority(5);
    const u32 blend = draw.getBlendWord();
    const u32 before = draw.getTagNum();
    filter.draw(&draw);
    EXPECT_EQ(draw.getBlendWord(), blend) << "later units do not inherit the blending";
    EXPECT_EQ(draw.getLayer(), 2u) << "nor the layer";
    // The priority is read from the sort word as the 27 bits that start at bit 5.
    EXPECT_EQ(u32(draw.getSortWord() >> 5) & 0x7ffffff, 5u) << "nor the priority";
    ASSERT_EQ(draw.getTagNum(), before + 1);
    // Set only to rebuild the expected key; the next round puts layer 2 and priority 5 back.
    draw.setLayer(9);
    draw.setPriority(30000);
    EXPECT_EQ(draw.getTags()[before].key, draw.makeSortKey()) << "its quad sorts on layer 9 by its priority";
    const cDraw::DrawCommand* c = lastCommand();
    ASSERT_EQ(c->count, 4u);
    EXPECT_EQ(c->program->program, program("TColorFilter", "Default"));
    // Vertex 0 is the top-left corner, found in the frame's vertex memory by the input offset and
    // the first vertex.
    const u8* v = render->getFrameVertexBase() + (c->input->word >> 1) + c->first * uColorFilter::VERTEX_SIZE;
    f32 x, y;
    KxColor colour;
    std::memcpy(&x, v, 4);
    std::memcpy(&y, v + 4, 4);
    std::memcpy(&colour, v + 8, 4);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(colour, filter.ColorLt);
    // The fourth vertex starts at byte 36 and its colour 8 bytes later; it is the bottom-right
    // corner.
    std::memcpy(&colour, v + 3 * 12 + 8, 4);
    EXPECT_EQ(colour, filter.ColorRb);
  }
  main->setDeviceOrientation(2);
  filter.draw(&draw);
  const f32* rows = slot("CBColorFilter");
  // Orientation 2 is a quarter turn, so the weight moves off the diagonal: -1 in the first row's
  // second place and 1 at the start of the second row.
  EXPECT_NEAR(rows[1], -1.0f, 1e-6f);
  EXPECT_NEAR(rows[4], 1.0f, 1e-6f);
}

}  // namespace
