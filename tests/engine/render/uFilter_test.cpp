// The post-filter base: its registration, its unit settings and the
// full-screen quads every filter draws.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/uFilter.h"
#include "tests/engine/render/SceneTestSupport.h"

namespace {

class FilterBaseTest : public kxtest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    if (IsSkipped()) return;
    kxtest::MfxBuilder b;
    addSceneObjects(b);
    b.addTexture("tBaseMap");
    b.addInputLayout("IAFilter", {{"Position", 0, 1, 2, 0}, {"TexCoord", 0, 1, 2, 8}, {"TexCoord", 1, 1, 2, 16}});
    build(b);
    // The quad functions are static and are given no technique, so the fixture selects one on the
    // draw context beforehand.
    const u32 set = shader->getHandle("TFilter");
    draw.setTechnique(set, u32(shader->getTechniqueIndex(set, "Copy")));
  }
  // The four vertices of the last draw: x, y, u, v, u2, v2 each.
  void lastQuad(f32 out[4][6]) {
    // The result goes out through a parameter because ASSERT macros need a function that returns
    // void.
    ASSERT_GT(draw.getTagNum(), 0u);
    const auto* c = static_cast<const cDraw::DrawCommand*>(draw.getTags()[draw.getTagNum() - 1].record);
    ASSERT_EQ(cDraw::kindOf(c), u32(cDraw::KIND_DRAW));
    ASSERT_EQ(c->count, 4u);
    ASSERT_EQ(c->primitive, 4u);
    // The vertex address is the frame's vertex memory, plus the byte offset held above the lowest
    // bit of the input word, plus the first vertex times the vertex size.
    const u8* base = render->getFrameVertexBase() + (c->input->word >> 1) + c->first * uFilter::QUAD_VERTEX_SIZE;
    // Each row of out takes one vertex: six floats, 24 bytes, matching the offsets 0, 8 and 16 of
    // IAFilter.
    std::memcpy(out, base, 4 * uFilter::QUAD_VERTEX_SIZE);
  }
};

// uFilter is registered as abstract, so the tests need a concrete class that adds nothing to the
// base behaviour.
class uPlainFilter : public uFilter {
  KX_DECLARE_DTI(uPlainFilter)
};
KX_DEFINE_DTI(uPlainFilter, uFilter, 0);

TEST_F(FilterBaseTest, AFilterIsAnAbstractSystemFilterDrawnInModeOne) {
  EXPECT_TRUE(uFilter::DTI.isAbstract());
  uPlainFilter f;
  EXPECT_EQ(f.getDrawMode(), 1u);
  EXPECT_EQ(f.getFixedUnitGroup(), 1u);
  EXPECT_EQ(f.getPriority(), uFilter::DEFAULT_PRIORITY);
  EXPECT_EQ(f.getCombineType(), u32(uFilter::COMBINE_NONE));
}

TEST_F(FilterBaseTest, CountAndSequenceReturnToWhereTheyWere) {
  const u32 before = scene->getFilterNum();
  {
    // Construction alone registers a filter with the scene, and leaving this block takes both out
    // again; no call is made for either.
    uPlainFilter a, b;
    EXPECT_EQ(a.getSequence(), 0u);
    EXPECT_EQ(b.getSequence(), 1u);
    EXPECT_EQ(scene->getFilterNum(), before + 2);
  }
  EXPECT_EQ(scene->getFilterNum(), before);
  uPlainFilter c;
  EXPECT_EQ(c.getSequence(), 0u) << "the last filter gone, numbering starts again";
}

TEST_F(FilterBaseTest, QuadsCarryBothRectanglesInStripOrder) {
  // Left, top, right, bottom, with v running upwards: the top-left vertex gets (0, 1) and the
  // bottom-right (1, 0). The second pair of coordinates, which drawQuad() is not given, comes out
  // as the whole range with v running down.
  const f32 whole[4] = {0, 1, 1, 0};
  uFilter::drawQuad(&draw, whole);
  f32 v[4][6];
  lastQuad(v);
  const f32 expected[4][6] = {{-1, 1, 0, 1, 0, 0}, {1, 1, 1, 1, 1, 0}, {-1, -1, 0, 0, 0, 1}, {1, -1, 1, 0, 1, 1}};
  for (u32 i = 0; i < 4; ++i)
    for (u32 k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(v[i][k], expected[i][k]) << i << "," << k;

  // Eight different values, so a mixed-up edge shows. Vertex 1 is top right and carries both right
  // edges, 0.5 and 0.3; vertex 2 is bottom left and carries both bottom edges, 0.125 and 0.4.
  const f32 r[4] = {0.25f, 0.75f, 0.5f, 0.125f}, s[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  uFilter::drawQuad2(&draw, r, s);
  lastQuad(v);
  EXPECT_FLOAT_EQ(v[1][2], 0.5f);
  EXPECT_FLOAT_EQ(v[2][3], 0.125f);
  EXPECT_FLOAT_EQ(v[1][4], 0.3f);
  EXPECT_FLOAT_EQ(v[2][5], 0.4f);
}

TEST_F(FilterBaseTest, ScreenOverTheWholeSceneReadsTheWholeTexture) {
  const nDraw::Scene* primary = render->getPrimaryScene();
  ASSERT_NE(primary, nullptr);
  const s32 w = primary->getWidth(), h = primary->getHeight();
  ASSERT_GT(w, 0);
  // The texture has the scene's size, so viewport pixels and texels match one to one.
  auto* texture = new nDraw::Texture(u32(w), u32(h), 1, 2, 0, nullptr);
  draw.setViewport(KxRect(0, 0, w, h));
  uFilter::drawScreen(&draw, texture);
  f32 v[4][6];
  lastQuad(v);
  EXPECT_FLOAT_EQ(v[0][2], 0.0f);
  EXPECT_FLOAT_EQ(v[0][3], 1.0f);
  EXPECT_FLOAT_EQ(v[3][2], 1.0f);
  EXPECT_FLOAT_EQ(v[3][3], 0.0f);
  draw.setViewport(KxRect(0, 0, w / 2, h / 2));  // the top-left quarter
  uFilter::drawScreen(&draw, texture);
  lastQuad(v);
  // The viewport's bottom-right corner is the middle of the scene: u is 0.5 and v, which falls
  // from 1 at the top, is 1 - 0.5 = 0.5.
  EXPECT_FLOAT_EQ(v[3][2], 0.5f);
  EXPECT_FLOAT_EQ(v[3][3], 0.5f);
  // The test gives up its reference with release(), after the last draw that names the texture.
  texture->release();
}

}  // namespace
