// A layout's animation drawn on the whole frame road: the layout and its
// textures come through the resource manager, a unit builds the animation's
// object tree, advances and places it in the third unit pass and draws it
// through the GUI draw back end into the GUI system's arenas; the main
// thread's ticks execute the frames on Mesa with the engine's shader package
// and the back buffer is read back.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/model/sCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSGLView.h"
#include "tests/engine/gui/GUIRoadTestSupport.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/engine/render/RenderTestThreads.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/KxGuiBuilder.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/shaders/ShaderPackage.h"

namespace {

using namespace kxtest;
using V = KxGuiBuilder::Value;

struct GUIVertex {
  f32 x, y, z;
  KxColor c;
  f32 u, v;
};

// A GUI unit that shows one animation: advanced in the third pass, drawn in
// the draw pass; it keeps copies of chosen objects' arena data.
class uGUIAnimation : public uGUI {
  KX_DECLARE_DTI(uGUIAnimation)
 public:
  ~uGUIAnimation() override {
    delete mpRoot;
    cGUIObjRoot::freeTable(mppTable);
  }
  void moveThird() override {
    if (!mpRoot) return;
    mpRoot->updateObjects(mDelta.load());
    mpRoot->updateMatrices(KxMatrix::IDENTITY, false);
  }
  void draw(cDraw* d) override {
    sShader* s = sShader::get();
    sGUI* gui = sGUI::get();
    if (!mpRoot || !s || !gui) return;
    const KxRect v = d->getViewport();
    // The 2D screen mapping of the GUI unit: GUI pixels to clip space.
    KxMatrix mapping = KxMatrix::IDENTITY;
    mapping.m[0][0] = 2.0f / f32(v.right - v.left);
    mapping.m[1][0] = -2.0f / f32(v.bottom - v.top);
    mapping.m[2][0] = -1.0f;
    mapping.m[3][0] = 1.0f;
    const f32 stereo[4] = {0, 0, 0, 0};
    if (auto* cb = static_cast<f32*>(d->mapConstantBuffer(s->getHandle("CBGUIViewport"), true))) {
      const u32 floats = s->getConstantBufferSize(s->getHandle("CBGUIViewport"));
      cDraw::writeMember(cb, floats, s->getMemberHandle("fGUIViewProjL"), &mapping.m[0][0], 4);
      cDraw::writeMember(cb, floats, s->getMemberHandle("bGUIDrawStereo"), stereo, 1);
      d->unmapConstantBuffer(0);
    }
    nGUI::Draw g(d, false);
    mpRoot->drawObjects(&g);
    mMaskDepthAfter = g.getMaskDepth();
    capture(gui);
    ++mDrawn;
  }

  cGUIObjRoot* mpRoot = nullptr;
  cGUIObject** mppTable = nullptr;
  std::atomic<f32> mDelta{0.0f};
  std::atomic<u32> mDrawn{0};
  u32 mMaskDepthAfter = 0;
  // Objects whose vertices (and indices) are copied after each draw.
  cGUIObjPolygon* mpStretched = nullptr;
  cGUIObjTexture* mpTiled = nullptr;
  std::vector<GUIVertex> mStretched, mTiled;
  std::vector<u16> mTiledIndices;

 private:
  void capture(sGUI* gui) {
    const u8* vb = gui->getVertexWritePointer();
    const u8* ib = gui->getIndexWritePointer();
    if (!vb || !ib) return;
    auto copy = [&](const sGUI::BufferBlock& block, std::vector<GUIVertex>* out) {
      out->resize(block.getSize() / sizeof(GUIVertex));
      if (block.isAllocated()) std::memcpy(out->data(), vb + block.mOffset, out->size() * sizeof(GUIVertex));
    };
    if (mpStretched) copy(mpStretched->getVertexRange(), &mStretched);
    if (mpTiled) {
      copy(mpTiled->getVertexRange(), &mTiled);
      const sGUI::BufferBlock& b = mpTiled->getIndexRange();
      mTiledIndices.resize(b.getSize() / 2);
      if (b.isAllocated()) std::memcpy(mTiledIndices.data(), ib + b.mOffset, mTiledIndices.size() * 2);
    }
  }
};
KX_DEFINE_DTI(uGUIAnimation, uGUI, 0);

// A w x h RGBA texture whose pixels a function gives, rows from the top.
std::string texture(u32 w, u32 h, KxColor (*pixel)(u32 x, u32 y)) {
  KxTexBuilder t;
  t.width = w;
  t.height = h;
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      const KxColor c = pixel(x, y);
      t.data.insert(t.data.end(), {c.r, c.g, c.b, c.a});
    }
  return t.build();
}

V colour(u8 r, u8 g, u8 b) { return V::v4(r, g, b, 255); }

// Every object kind of the layout at a place of its own, in GUI pixels.
KxGuiBuilder screenLayout() {
  KxGuiBuilder b;
  b.texture(0, "quads", "gui\\tex\\quads").textureInverseSize(1.0f / 4, 1.0f / 4);
  b.texture(1, "stripes", "gui\\tex\\stripes").textureInverseSize(1.0f / 32, 1.0f / 32);
  auto& a = b.animation(1, "screen");
  a.sequence(0, "show", 20);
  a.object(1, "root", "cGUIObjRoot");
  auto place = [](KxGuiBuilder::Object& o, f32 x, f32 y, f32 w, f32 h) -> KxGuiBuilder::Object& {
    return o.init("PosX", V::f(x)).init("PosY", V::f(y)).init("Size", V::v4(w, h, 0, 0));
  };
  place(a.object(10, "corners", "cGUIObjPolygon", 0), 10, 10, 60, 40)
      .init("VertexColorLT", colour(255, 0, 0))
      .init("VertexColorRT", colour(0, 255, 0))
      .init("VertexColorLB", colour(0, 0, 255))
      .init("VertexColorRB", colour(255, 255, 255));
  place(a.object(11, "stretched", "cGUIObjTexture", 0), 80, 10, 64, 64)
      .init("Texture", V::i(0))
      .init("SamplerState", V::i(1))
      .init("mTextureRect", V::v4(0, 0, 4, 4));
  place(a.object(12, "tiled", "cGUIObjTexture", 0), 10, 90, 100, 32)
      .init("Texture", V::i(1))
      .init("SamplerState", V::i(1))
      .init("Tiling", V::i(1))
      .init("mTextureRect", V::v4(0, 0, 32, 32));
  place(a.object(13, "mask", "cGUIObjPolygon", 0), 120, 90, 40, 40).init("Mask", V::i(1));
  place(a.object(14, "masked", "cGUIObjPolygon", 4), -20, -10, 100, 80).init("VertexColor", colour(255, 128, 0));
  a.object(15, "scissor", "cGUIObjScissorMask", 0)
      .init("PosX", V::f(10))
      .init("PosY", V::f(140))
      .init("Size", V::v4(30, 30, 0, 0));
  place(a.object(16, "clipped", "cGUIObjPolygon", 6), -10, -10, 60, 60).init("VertexColor", colour(0, 255, 0));
  std::vector<u8> child(8);
  const s32 own = -1, animation = 2;
  std::memcpy(child.data(), &own, 4);
  std::memcpy(child.data() + 4, &animation, 4);
  a.object(17, "child", "cGUIObjChildAnimationRoot", 0)
      .init("PosX", V::f(170))
      .init("PosY", V::f(10))
      .init("ChildSequenceId", V::i(3))
      .extraData(child);
  // Two rectangles of the layout's vertex data, each showing the whole quads texture.
  std::vector<u8> set(8 + 32);
  const u32 count = 2, first = 0;
  const f32 rects[8] = {0, 0, 20, 20, 30, 0, 50, 20};
  std::memcpy(set.data(), &count, 4);
  std::memcpy(set.data() + 4, &first, 4);
  std::memcpy(set.data() + 8, rects, sizeof rects);
  a.object(18, "set", "cGUIObjTextureSet", 0)
      .init("PosX", V::f(80))
      .init("PosY", V::f(140))
      .init("Texture", V::i(0))
      .init("SamplerState", V::i(1))
      .extraData(set);
  // A mask whose texture has nothing to draw: its shape writes no stencil,
  // so its child shows nowhere, and the mask still ends.
  b.textureWithoutFile(2, "blank");
  place(a.object(20, "blank", "cGUIObjTexture", 0), 200, 90, 40, 40).init("Texture", V::i(2)).init("Mask", V::i(1));
  place(a.object(21, "unmasked", "cGUIObjPolygon", 10), 0, 0, 40, 40).init("VertexColor", colour(255, 0, 255));
  auto& fading = place(a.object(19, "fading", "cGUIObjPolygon", 0), 10, 180, 40, 15);
  fading.track(0, "VertexColor", nGUI::VALUE_VECTOR)
      .key(0, nGUI::KEY_LINEAR, colour(255, 0, 0))
      .key(10, nGUI::KEY_LINEAR, colour(0, 0, 255));
  // Colour adjusters: a scale for their subtree, or none with a colour control other than 0.
  a.object(22, "adjust", "cGUIObjColorAdjust", 0).init("ColorScale", V::v4(0.5f, 0.25f, 1, 1));
  place(a.object(23, "adjusted", "cGUIObjPolygon", 13), 250, 10, 20, 20);
  a.object(24, "unadjusted", "cGUIObjColorAdjust", 0)
      .init("ColorScale", V::v4(0.5f, 0.25f, 1, 1))
      .init("ColorControl", V::i(1));
  place(a.object(25, "kept", "cGUIObjPolygon", 15), 280, 10, 20, 20);
  auto& inner = b.animation(2, "inner");
  inner.sequence(3, "still", 1);
  inner.object(1, "root", "cGUIObjRoot");
  inner.object(2, "square", "cGUIObjPolygon", 0).init("Size", V::v4(20, 20, 0, 0)).init("VertexColor", colour(255, 255, 0));
  // The texture set's strip: rectangle 0, the joining repeats, rectangle 1.
  std::vector<GUIVertex> vertices;
  const KxColor white(255, 255, 255, 255);
  auto quad = [&](f32 l, f32 r) {
    vertices.push_back({l, 0, 0, white, 0.5f, 0.5f});
    vertices.push_back({r, 0, 0, white, 3.5f, 0.5f});
    vertices.push_back({l, 20, 0, white, 0.5f, 3.5f});
    vertices.push_back({r, 20, 0, white, 3.5f, 3.5f});
  };
  quad(0, 20);
  const GUIVertex last = vertices.back();
  quad(30, 50);
  const GUIVertex next = vertices[4];
  vertices.insert(vertices.begin() + 4, {last, next});
  std::vector<u8> bytes(vertices.size() * sizeof(GUIVertex));
  std::memcpy(bytes.data(), vertices.data(), bytes.size());
  b.vertexData(bytes);
  return b;
}

class GUIObjectRoadTest : public GUIRoadFixture {
 protected:
  void SetUp() override {
    GUIRoadFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    render->setStencilBuffer(true);  // the masks' stencil

    ASSERT_TRUE(root.write("nativeIOS/gui/tex/quads.tex", texture(4, 4, [](u32 x, u32 y) {
      const KxColor q[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
      return q[(y >= 2 ? 2 : 0) + (x >= 2 ? 1 : 0)];
    })));
    ASSERT_TRUE(root.write("nativeIOS/gui/tex/stripes.tex", texture(32, 32, [](u32 x, u32) {
      return x < 16 ? KxColor(255, 0, 0, 255) : KxColor(0, 0, 255, 255);
    })));
    ASSERT_TRUE(root.write("nativeIOS/gui/screen.gui", screenLayout().build()));
    layout = static_cast<rGUI*>(manager->requestResource(&rGUI::DTI, "gui\\screen", sResource::REQUEST_NOW));
    ASSERT_NE(layout, nullptr);
    ASSERT_TRUE(layout->isSetup());

    unit = new uGUIAnimation;
    unit->setDrawMode(1);
    unit->setDrawView(1);
    unit->mpRoot = cGUIObjRoot::buildTree(layout, layout->getAnimation(1), unit, &unit->mppTable);
    ASSERT_NE(unit->mpRoot, nullptr);
    unit->mpRoot->setInstanceId(1);
    unit->mpRoot->setResolutionAdjust(1);
    unit->mpRoot->setSequence(0);
    unit->mpStretched = kxCast<cGUIObjPolygon>(unit->mpRoot->getObject("stretched"));
    unit->mpTiled = kxCast<cGUIObjTexture>(unit->mpRoot->getObject("tiled"));
    ASSERT_TRUE(units->addUnit(0, unit, 0));
  }
  ::testing::AssertionResult near(s32 x, s32 y, KxColor want, int tolerance = 12) const {
    return pixelIs(x, y, want, tolerance);
  }

  uGUIAnimation* unit = nullptr;
};

const KxColor kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255), kWhite(255, 255, 255, 255);
const KxColor kYellow(255, 255, 0, 255), kOrange(255, 128, 0, 255);
const KxColor kBack(kGUIRoadBackground[0], kGUIRoadBackground[1], kGUIRoadBackground[2], 255);

TEST_F(GUIObjectRoadTest, EveryObjectKindDrawsWhereItsLayoutPutsIt) {
  runFrames(4);
  EXPECT_GE(unit->mDrawn.load(), 4u);
  EXPECT_EQ(unit->mMaskDepthAfter, 0u);  // every mask begun was ended
  readBack();
  struct Probe {
    const char* what;
    s32 x, y;
    KxColor want;
    int tolerance;
  };
  const Probe probes[] = {
      // Corner colours shade across the strip: near each corner its colour,
      // half green and half blue in the middle of the shared edge.
      {"polygon left-top", 12, 12, kRed, 32},
      {"polygon right-top", 67, 12, kGreen, 32},
      {"polygon left-bottom", 12, 47, kBlue, 32},
      {"polygon right-bottom", 67, 47, kWhite, 32},
      {"polygon middle", 40, 30, KxColor(0, 128, 128, 255), 8},
      {"stretched left-top quadrant", 88, 18, kRed, 12},
      {"stretched right-top quadrant", 136, 18, kGreen, 12},
      {"stretched left-bottom quadrant", 88, 66, kBlue, 12},
      {"stretched right-bottom quadrant", 136, 66, kWhite, 12},
      {"tile 0 left half", 16, 106, kRed, 12},
      {"tile 1 left half", 48, 106, kRed, 12},
      {"tile 1 right half", 68, 106, kBlue, 12},
      {"tile 3, 4 wide: only its left texels", 107, 106, kRed, 12},
      {"past the tiles", 113, 106, kBack, 3},
      {"masked child inside the mask", 140, 110, kOrange, 3},
      {"masked child outside the mask", 105, 140, kBack, 3},
      {"masked child outside the mask, right", 180, 150, kBack, 3},
      {"clipped child inside the scissor", 20, 150, kGreen, 3},
      {"clipped child left of the scissor", 5, 150, kBack, 3},
      {"clipped child below the scissor", 20, 175, kBack, 3},
      {"child animation", 180, 20, kYellow, 3},
      {"texture set rectangle 0", 84, 144, kRed, 12},
      {"texture set rectangle 1", 114, 144, kRed, 12},
      {"texture set rectangle 1, right-bottom", 126, 156, kWhite, 12},
      {"between the rectangles", 105, 150, kBack, 3},
      {"the child of a mask that drew nothing", 220, 110, kBack, 3},
      {"a colour adjuster's subtree", 260, 20, KxColor(128, 64, 255, 255), 3},
      {"colour control 1: unchanged", 290, 20, kWhite, 3},
      {"the colour track at frame 0", 30, 187, kRed, 3},
  };
  for (const Probe& p : probes) EXPECT_TRUE(near(p.x, p.y, p.want, p.tolerance)) << p.what;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  // The colour track at its last key.
  unit->mDelta.store(5.0f);
  runFrames(3);
  readBack();
  EXPECT_TRUE(near(30, 187, kBlue, 3));
}

// The stretched and tiled quads' vertex data as the arenas hold it.
TEST_F(GUIObjectRoadTest, TexturedQuadsCarryInsetTexelCoordinates) {
  runFrames(2);
  ASSERT_EQ(unit->mStretched.size(), 4u);
  struct Corner {
    f32 x, y, u, v;
  };
  const Corner stretched[4] = {{80, 10, 0.5f, 0.5f}, {144, 10, 3.5f, 0.5f}, {80, 74, 0.5f, 3.5f}, {144, 74, 3.5f, 3.5f}};
  // Positions are the object's own: the world matrix places them.
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(unit->mStretched[i].x + 80, stretched[i].x);
    EXPECT_FLOAT_EQ(unit->mStretched[i].y + 10, stretched[i].y);
    EXPECT_FLOAT_EQ(unit->mStretched[i].u, stretched[i].u);
    EXPECT_FLOAT_EQ(unit->mStretched[i].v, stretched[i].v);
  }
  // Four columns of one row; the last column is 4 wide and ends at texel 0.5 + 31 x 4 / 32.
  ASSERT_EQ(unit->mTiled.size(), 16u);
  struct Tile {
    f32 left, right, uRight;
  };
  const Tile tiles[4] = {{0, 32, 31.5f}, {32, 64, 31.5f}, {64, 96, 31.5f}, {96, 100, 4.375f}};
  for (u32 k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const GUIVertex* v = &unit->mTiled[k * 4];
    EXPECT_FLOAT_EQ(v[0].x, tiles[k].left);
    EXPECT_FLOAT_EQ(v[3].x, tiles[k].right);
    EXPECT_FLOAT_EQ(v[0].u, 0.5f);
    EXPECT_FLOAT_EQ(v[0].v, 0.5f);
    EXPECT_FLOAT_EQ(v[3].u, tiles[k].uRight);
    EXPECT_FLOAT_EQ(v[3].v, 31.5f);
  }
  EXPECT_EQ(unit->mTiledIndices,
            (std::vector<u16>{0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 7, 8, 8, 9, 10, 11, 11, 12, 12, 13, 14, 15}));
}

}  // namespace
