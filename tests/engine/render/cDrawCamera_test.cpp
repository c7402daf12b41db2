// The draw context's camera buffers, frame pools and the smaller setters.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/cDraw.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rShader.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/engine/render/SceneTestSupport.h"
#include "tools/builders/MfxBuilder.h"

namespace {

using kxtest::sceneMember;

// Builds a small shader package and records draw state against it, then checks what the draw
// context stored: the values in its constant buffer and sampler slots, and the command records
// behind its tags. Tests that draw go through commit(), which picks a layout and the technique and
// opens a draw, so the test itself must call endDraw(). Records are found by their position in the
// tag list, so adding a draw to a test shifts the indices after it.
class CameraFixture : public kxtest::RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    // A skip in the base SetUp only returns from that function, so without this check the setup
    // would go on without what the base had left undone.
    if (IsSkipped()) return;
    // Sizes and offsets count floats, not bytes: six 4x4 matrices fill 0 to 95, and the camera
    // vectors and scalars follow from 96.
    b.addConstantBuffer("CBViewProjection", 112,
                        {sceneMember("fViewProj", 0, 4, 4), sceneMember("fView", 16, 4, 4), sceneMember("fViewI", 32, 4, 4),
                         sceneMember("fProj", 48, 4, 4), sceneMember("fProjI", 64, 4, 4), sceneMember("fViewProjI", 80, 4, 4),
                         sceneMember("fCameraPos", 96, 1, 4), sceneMember("fCameraDir", 100, 1, 4),
                         sceneMember("fCameraTargetDist", 104, 1, 1), sceneMember("fCameraNearClip", 108, 1, 1)});
    b.addConstantBuffer("CBViewFrustum", 24, {sceneMember("fViewFrustum", 0, 1, 4, 6)});
    b.addConstantBuffer("CBTransparency", 4, {sceneMember("fGlobalTransparency", 0, 1, 1)}, {1.0f});
    const u32 alphaTest = b.addConstantBuffer("CBAlphaTest", 4, {sceneMember("fAlphaRef", 0, 1, 1)}, {0.5f});
    b.addSampler("SSPoint");
    // The offsets give strides of 12 bytes for IAPos and 20 for IAPosUV (three floats, then two at
    // byte 12); the pool tests compute with both numbers.
    b.addInputLayout("IAPos", {{"Position", 0, 1, 3, 0}});
    b.addInputLayout("IAPosUV", {{"Position", 0, 1, 3, 0}, {"TexCoord", 0, 1, 2, 12}});
    kxtest::MfxFunction v = kxtest::passThroughVertex("VS", "Position");
    v.dependencies = {alphaTest};
    const u32 vs = b.addFunction(v);
    kxtest::MfxTechnique t;
    t.name = "T";
    t.vertexShader = vs;
    t.fragmentShader = b.addFunction(kxtest::whiteFragment("FS"));
    b.addTechniqueSet("TSet", {t});
    b.setDefaultRange(1, 5);
    startRecording(4096);
  }
  // A failed ASSERT here leaves only this helper, and the calling test carries on.
  void commit(const char* layout) {
    draw.setInputLayout(shader->getHandle(layout));
    draw.setTechnique(shader->getHandle("TSet"), 0);
    ASSERT_TRUE(draw.beginDraw());
  }
  // The cast is unchecked, so `i` must name a tag that holds a draw, not a copy.
  const cDraw::DrawCommand* command(u32 i) { return static_cast<const cDraw::DrawCommand*>(draw.getTags()[i].record); }
};

TEST_F(CameraFixture, TheCameraBuffersAreWrittenAndReadBack) {
  KxMatrix view, projection;
  view.lookAt(KxVector3{3, 4, 10}, KxVector3{3, 4, 0}, KxVector3{0, 1, 0});
  projection.perspective(1.0f, 100.0f, 1.0f, 1.5f);
  // The target distance 7.5 differs on purpose from the real distance of 10 between eye and
  // target, so reading it back shows that it is stored and not derived.
  draw.setViewProjection(view, projection, KxRect(0, 0, 320, 240), 7.5f);
  EXPECT_EQ(draw.getViewMatrix(), view);
  EXPECT_EQ(draw.getProjMatrix(), projection);
  const KxMatrix vp = draw.getViewProjMatrix();
  const KxMatrix expected = view * projection;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(vp.m[r][c], expected.m[r][c]);
  // Vectors are rows here, so the inverse view holds the camera position in row 3.
  const KxMatrix vi = draw.getViewInverseMatrix();
  EXPECT_NEAR(vi.m[3][0], 3.0f, 1e-5f);
  EXPECT_NEAR(vi.m[3][1], 4.0f, 1e-5f);
  EXPECT_NEAR(vi.m[3][2], 10.0f, 1e-5f);
  const KxVector4 dir = draw.getCameraDir();
  EXPECT_NEAR(dir.z, -1.0f, 1e-5f);  // looking down -z
  // signbit also accepts -0.0, which a test for less than zero would miss.
  EXPECT_TRUE(std::signbit(dir.w));
  EXPECT_EQ(draw.getCameraTargetDist(), 7.5f);
  EXPECT_FLOAT_EQ(draw.getCameraNearClip(), projection.m[3][2] / projection.m[2][2]);
  // The frustum planes reach their buffer.
  const f32* frustum = static_cast<const f32*>(draw.getSlot(shader->getHandle("CBViewFrustum")).value);
  ASSERT_NE(frustum, nullptr);
  // Float 5 * 4 + 3 = 23 is the last of the buffer's 24, so the final plane is checked to its end.
  EXPECT_EQ(frustum[5 * 4 + 3], draw.getFrustumPlanes()[5].w);
  // The target's centre projects to the viewport's centre, at depth between 0 and 1.
  const KxVector4 s = draw.projectToScreen(KxVector3{3, 4, 0});
  EXPECT_NEAR(s.x, 160.0f, 1e-3f);
  EXPECT_NEAR(s.y, 120.0f, 1e-3f);
  EXPECT_GT(s.z, 0.0f);
  EXPECT_LT(s.z, 1.0f);
  // w keeps the distance along the view direction, 10 - 0 = 10, and is not divided out.
  EXPECT_NEAR(s.w, 10.0f, 1e-4f);
}

TEST_F(CameraFixture, PoolDrawsShareAStreamBlockUntilTheLayoutOrRunChanges) {
  commit("IAPos");
  // Each allocation also records its draw, which is why two calls leave two tags.
  auto* v0 = static_cast<f32*>(draw.allocVertices(3));
  auto* v1 = static_cast<f32*>(draw.allocVertices(4));
  ASSERT_NE(v0, nullptr);
  ASSERT_EQ(reinterpret_cast<u8*>(v1), reinterpret_cast<u8*>(v0) + 3 * 12);
  ASSERT_EQ(draw.getTagNum(), 2u);
  EXPECT_EQ(command(0)->input, command(1)->input);
  EXPECT_EQ(command(0)->first, 0u);
  EXPECT_EQ(command(1)->first, 3u);
  EXPECT_EQ(command(0)->input->vertexBuffer, render->getFrameVertexBuffer());
  // The stream's byte offset sits above the lowest bit of the word.
  const u64 firstOffset = command(0)->input->word >> 1;
  EXPECT_EQ(firstOffset, u64(reinterpret_cast<u8*>(v0) - render->getFrameVertexBase()));
  draw.endDraw();

  commit("IAPosUV");  // another layout: a new stream block at the current pool position
  auto* v2 = static_cast<u8*>(draw.allocVertices(2));
  ASSERT_NE(v2, nullptr);
  EXPECT_NE(command(2)->input, command(1)->input);
  EXPECT_EQ(command(2)->first, 0u);
  EXPECT_EQ(command(2)->input->word >> 1, u64(v2 - render->getFrameVertexBase()));
  // Beyond the run's 8 KiB: a new run.
  auto* big = static_cast<u8*>(draw.allocVertices(8192 / 20 + 10));
  ASSERT_NE(big, nullptr);
  EXPECT_NE(command(3)->input, command(2)->input);
  EXPECT_EQ((big - render->getFrameVertexBase()) % 8192, 0);

  u16* indices = nullptr;
  void* iv = draw.allocIndexedVertices(2, 4, 6, &indices);
  ASSERT_NE(iv, nullptr);
  ASSERT_NE(indices, nullptr);
  const auto* indexed = command(4);
  EXPECT_EQ(cDraw::kindOf(indexed), u32(cDraw::KIND_DRAW_INDEXED));
  EXPECT_EQ(indexed->count, 6u);
  // `first` counts 16-bit indices from the start of the frame's index pool, not bytes.
  EXPECT_EQ(indexed->first, u32(indices - reinterpret_cast<u16*>(render->getFrameIndexBase())));
  // The base is in bytes: 20 * (2 + 419) = 8420.
  EXPECT_EQ(indexed->baseVertex, 20u * (2 + (8192 / 20 + 10)));
  draw.endDraw();
}

TEST_F(CameraFixture, AnExhaustedPoolGivesNull) {
  commit("IAPos");
  const u32 budget = render->getVertexBudget();
  // One vertex more than the whole budget holds. The refused request must not use up the pool, as
  // the next allocation shows.
  EXPECT_EQ(draw.allocVertices(budget / 12 + 1), nullptr);
  EXPECT_NE(draw.allocVertices(10), nullptr);
  // A non-null start value, never dereferenced, proves that the failing call itself clears the
  // pointer.
  u16* indices = reinterpret_cast<u16*>(1);
  EXPECT_EQ(draw.allocIndexedVertices(0, 3, render->getIndexBudget(), &indices), nullptr);
  EXPECT_EQ(indices, nullptr);
  draw.endDraw();
  // A draw whose state failed gets no vertices.
  draw.setInputLayout(0);
  EXPECT_FALSE(draw.beginDraw());
  EXPECT_EQ(draw.allocVertices(3), nullptr);
  draw.endDraw();
}

TEST_F(CameraFixture, TransparencyAlphaTestAndSamplerFlags) {
  const u32 transparency = shader->getHandle("CBTransparency");
  draw.setTransparency(1.0f);  // unchanged: nothing mapped
  // Compares addresses: the slot still points at the shader object's own default value, 1.0.
  EXPECT_EQ(draw.getSlot(transparency).value, shader->getObject(transparency)->value);
  draw.setTransparency(0.25f);
  EXPECT_EQ(static_cast<const f32*>(draw.getSlot(transparency).value)[0], 0.25f);

  draw.setAlphaTest(true, 51);
  commit("IAPos");
  const f32* alpha = static_cast<const f32*>(draw.getSlot(shader->getHandle("CBAlphaTest")).value);
  ASSERT_NE(alpha, nullptr);
  // The reference is scaled from 0..255: 51 / 255 = 0.2, in place of the default 0.5.
  EXPECT_FLOAT_EQ(alpha[0], 0.2f);
  draw.endDraw();

  const u32 sampler = shader->getHandle("SSPoint");
  // 16-byte alignment leaves the low four address bits zero, so flags such as 5 can be told apart
  // from the pointer.
  alignas(16) static u8 samplerA[16], samplerB[16];
  draw.setSamplerStateFlags(sampler, samplerA, 5);
  EXPECT_EQ(draw.getSlot(sampler).value, samplerA);  // without its flag bits
  draw.setSamplerStateFlags(sampler, samplerA, 3);   // flags alone are not stored
  draw.setSamplerStateFlags(sampler, samplerB, 2);
  EXPECT_EQ(draw.getSlot(sampler).value, samplerB);
}

TEST_F(CameraFixture, ACopyCommandCarriesItsTarget) {
  auto* target = new nDraw::FrameBuffer(nullptr, nullptr, 0, 0);
  ASSERT_TRUE(draw.copyFrameBuffer(1, target));
  const auto* copy = static_cast<const cDraw::CopyCommand*>(draw.getTags()[0].record);
  EXPECT_EQ(cDraw::kindOf(copy), u32(cDraw::KIND_COPY));
  EXPECT_EQ(copy->target, target);
  EXPECT_EQ(copy->flags, 1u);
  // Recording the copy stamps the target with the frame being recorded.
  EXPECT_EQ(target->getRefFrame(), u32(sRender::getRecordingFrameNumber()));
  target->release();
}

TEST_F(CameraFixture, AFrameBufferWithoutColourTakesItsSizeForTheViewport) {
  nDraw::Texture::Desc d;
  d.width = 64;
  d.height = 32;
  d.format = 8;
  auto* depth = new nDraw::Texture(d, nullptr);
  auto* fb = new nDraw::FrameBuffer(nullptr, depth, 0, 0);
  draw.setFrameBuffer(fb);
  commit("IAPos");
  draw.draw(3, 0);
  draw.endDraw();
  // Width is in the low 13 bits and height in the next 13: 64 + 32 * 8192 = 262208.
  const u32 size = command(0)->viewport->targetSize;
  EXPECT_EQ(size & 0x1fff, 64u);
  EXPECT_EQ((size >> 13) & 0x1fff, 32u);
  EXPECT_EQ(command(0)->viewport->frameBuffer, fb);
  depth->release();
  fb->release();
}

}  // namespace
