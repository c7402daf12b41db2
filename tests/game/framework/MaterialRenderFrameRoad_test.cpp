// The material control and the render texture on the game's main system,
// through the whole frame road on Mesa with the engine's own package, read
// back from the back buffer: a striped square whose stripes the control
// scrolls and whose material clip it plays, and a render texture that shows
// a model it renders through its own camera on a square of its own.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/model/uCamera.h"
#include "engine/model/uMaterialControl.h"
#include "engine/model/uRenderTexture.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawAnimation.h"
#include "engine/render/nDrawMaterial.h"
#include "engine/render/cGLFrameBuffer.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"
#include "engine/render/sShader.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "tests/engine/model/FrameRoadTestSupport.h"
#include "tests/game/framework/GameModelFrameRoad.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"

namespace {

using kxtest::ModBuilder;
using kxtest::MrlEntry;
using kxtest::MrlMaterial;
using kxtest::MrlTexture;

constexpr u8 kRed[4] = {230, 30, 20, 255};
constexpr u8 kBlue[4] = {20, 40, 210, 255};
constexpr u8 kBackground[3] = {20, 140, 60};

// Draws a render texture from the primary pass, as its owner does.
class uIconOwner : public cUnit {
 public:
  void draw(cDraw* d) override {
    if (target && (d->getBranchMode() & 1)) target->draw(d);
  }
  uRenderTexture* target = nullptr;
};

// Covers the whole target with one opaque screen rectangle through the
// primitive system, as a fader records its rectangle.
class uRectProbe : public cUnit {
 public:
  void draw(cDraw* d) override {
    sPrimitive* primitives = sPrimitive::get();
    cPrim* prim = primitives ? primitives->getPrimByType(d, 2, 0) : nullptr;
    if (!prim) return;
    struct Vertex {
      f32 x, y, z;
      u8 shown[4];
      u16 uv[4];
      u8 colour[4];
      u8 colour1[4];
    };
    static_assert(sizeof(Vertex) == cPrim::SPRITE_VERTEX_SIZE);
    Vertex v[4] = {};
    const f32 w = f32(primitives->mVirtualScrW), h = f32(primitives->mVirtualScrH);
    const f32 corner[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    for (u32 i = 0; i < 4; ++i) {
      v[i].x = corner[i][0];
      v[i].y = corner[i][1];
      v[i].shown[3] = 1;
      v[i].colour1[3] = 128;  // the bytes are halved: opaque
    }
    constexpr u32 kScreenStrip = 11;
    constexpr u64 kBlendFogOff = (1ull << 5) | (1ull << 3);
    if (prim->addPacket(v, sizeof v, kBlendFogOff, kScreenStrip, 0, 4, 0) == 0) ++recorded;
  }
  int recorded = 0;
};

class MaterialRenderFrameRoadTest : public kxtest::GameModelFrameRoad {
 protected:
  void SetUp() override { startWithEnginePackage(); }

  void writeTexture(const char* name, const std::vector<u8>& texels, u32 w, u32 h) {
    KxTexBuilder t;
    t.width = w;
    t.height = h;
    t.data = texels;
    ASSERT_TRUE(root.write(std::string("nativeIOS/model/") + name + ".tex", t.build()));
  }

  // An unlit decal material showing a texture of the bundle (0: the
  // package's default), with control id `id` and the given clips.
  void writeMaterial(const char* name, const char* texture, u32 id, const std::vector<kxtest::MrlClip>& clips = {}) {
    const sShader* shader = sShader::get();
    std::vector<f32> data(shader->getConstantBufferSize(shader->getHandle("CBMaterial")), 0.0f);
    auto put = [&](const char* member, std::initializer_list<f32> v) {
      u32 at = (shader->getMemberHandle(member) >> 12) & 0x3ff;
      for (f32 x : v) data[at++] = x;
    };
    put("fDiffuseColor", {1, 1, 1});
    put("fTransparency", {1});
    put("fBaseUVScale", {1, 1});
    kxtest::MrlBuilder f;
    f.setIdentity(shader->getIdentity());
    if (texture) f.addTexture(MrlTexture{"rTexture", std::string("model\\") + texture});
    MrlMaterial m;
    m.className = "nDraw::MaterialNonSkinDecal";
    m.name = "surface";
    m.cull = 0;
    m.value = id;
    MrlEntry cb;
    cb.slot = "CBMaterial";
    cb.data = data;
    MrlEntry tex;
    tex.kind = 2;
    tex.slot = "tAlbedoMap";
    tex.texture = texture ? 1 : 0;
    MrlEntry sampler;
    sampler.kind = 1;
    sampler.slot = "SSAlbedoMap";
    sampler.sampler = "SSWrapPoint";
    m.entries = {cb, tex, sampler};
    m.animated = !clips.empty();
    m.clips = clips;
    f.addMaterial(m);
    const std::vector<u8> mrl = f.build();
    ASSERT_TRUE(root.write(std::string("nativeIOS/model/") + name + ".mrl", std::string(mrl.begin(), mrl.end())));
  }

  // A square facing the camera whose texture spans it, u to the right and v downwards.
  rModel* loadTexturedSquare(const char* name, f32 half) {
    return loadSquare(name, half, [](ModBuilder& mod, u32 stride) {
      const f32 uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
      for (u32 i = 0; i < 4; ++i) std::memcpy(&mod.vertexData[size_t(i) * stride + 24], uv[i], 8);
    });
  }

  // The colour on the picture's vertical centre line at a height (-1 to 1).
  std::array<u8, 3> at(const std::vector<u8>& px, s32 w, s32 h, f32 ny) {
    const KxRect r = mpMain->getCamera()->getGameRect();
    const s32 x0 = r.left, y0 = h - r.bottom, pw = r.right - r.left, ph = r.bottom - r.top;
    const s32 x = x0 + pw / 2, y = y0 + s32((ny + 1.0f) * 0.5f * f32(ph));
    const u8* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
  std::vector<u8> readBackBuffer(s32* w, s32* h) {
    sRender* render = mpMain->getRender();
    *w = render->getBackBufferWidth();
    *h = render->getBackBufferHeight();
    return kxtest::readFramebuffer(render, render->getBackBuffer().getFrameBuffer(), *w, *h);
  }
  static bool near(const std::array<u8, 3>& got, const u8* want, f32 scale = 1.0f) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(int(got[i]) - int(std::lround(want[i] * scale))) > 3) return false;
    return true;
  }

};

std::string show(const std::array<u8, 3>& c) {
  return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
}

TEST_F(MaterialRenderFrameRoadTest, TheControlScrollsTheStripesOfItsIdAndPlaysANamedClip) {
  // Two texels, red above blue; the clip darkens the diffuse colour from 1
  // at frame 0 to 0 at frame 60.
  std::vector<u8> stripes(kRed, kRed + 4);
  stripes.insert(stripes.end(), kBlue, kBlue + 4);
  writeTexture("stripes", stripes, 1, 2);
  const sShader* shader = sShader::get();
  kxtest::MrlClip fade;
  fade.name = "fade";
  fade.length = 60;
  fade.loop = true;
  fade.handles = {kxtest::mrl::crcWord("CBMaterial")};
  kxtest::MrlTrack diffuse;
  diffuse.target = kxtest::mrl::crcWord("CBMaterial");
  diffuse.kind = nDraw::Animation::TRACK_VECTOR;
  diffuse.member = shader->getMemberHandle("fDiffuseColor");
  diffuse.keys = {kxtest::mrl::vectorKey(0, 1, 1, 1, 1), kxtest::mrl::vectorKey(60, 0, 0, 0, 1)};
  fade.tracks = {diffuse};
  writeMaterial("stripes", "stripes", 3, {fade});
  rModel* square = loadTexturedSquare("stripes", 20.0f);
  ASSERT_NE(square, nullptr);
  lookAlongZUnfiltered(kBackground);
  if (HasFatalFailure()) return;
  uBaseModel* model = place(square, 50.0f);
  auto* control = new uMaterialControl;
  control->setTarget(model);
  ASSERT_TRUE(sUnit::get()->addUnit(20, control, 1ull << sAppUnit::GROUP_STATIC));
  control->getController(0)->mControlID = 3;

  for (int i = 0; i < 5; ++i) frame();
  s32 w = 0, h = 0;
  std::vector<u8> px = readBackBuffer(&w, &h);
  ASSERT_GT(w, 0);
  const std::array<u8, 3> upper = at(px, w, h, 0.3f), lower = at(px, w, h, -0.3f);
  ASSERT_TRUE((near(upper, kRed) && near(lower, kBlue)) || (near(upper, kBlue) && near(lower, kRed)))
      << show(upper) << " / " << show(lower);
  const u8* first = near(upper, kRed) ? kRed : kBlue;
  const u8* second = first == kRed ? kBlue : kRed;

  // Half a turn of v swaps the stripes.
  mpGame->run([control] { control->getController(0)->setBaseUVOffset(KxVector2(0, 0.5f)); });
  for (int i = 0; i < 4; ++i) frame();
  px = readBackBuffer(&w, &h);
  EXPECT_TRUE(near(at(px, w, h, 0.3f), second)) << show(at(px, w, h, 0.3f));
  EXPECT_TRUE(near(at(px, w, h, -0.3f), first)) << show(at(px, w, h, -0.3f));

  // Frame 75 of the 60-frame clip plays frame 15: a quarter darker.
  mpGame->run([control] {
    uMaterialControl::Controller* c = control->getController(1);
    c->mControlID = 3;
    c->mAnimation = "fade";
    c->setSlot(1);
    c->setFrame(75);
  });
  for (int i = 0; i < 4; ++i) frame();
  px = readBackBuffer(&w, &h);
  EXPECT_TRUE(near(at(px, w, h, 0.3f), second, 0.75f)) << show(at(px, w, h, 0.3f));
  EXPECT_TRUE(near(at(px, w, h, -0.3f), first, 0.75f)) << show(at(px, w, h, -0.3f));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MaterialRenderFrameRoadTest, ARenderTextureShowsWhatItsCameraSeesOnItsSquare) {
  writeTexture("red", std::vector<u8>(kRed, kRed + 4), 1, 1);
  writeMaterial("inner", "red", 0);
  writeMaterial("screen", nullptr, 0);
  rModel* inner = loadTexturedSquare("inner", 10.0f);
  rModel* screen = loadTexturedSquare("screen", 45.0f);
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(screen, nullptr);
  lookAlongZUnfiltered(kBackground);
  if (HasFatalFailure()) return;

  // The inner square is for the render texture alone: no viewport draws it.
  uBaseModel* shown = place(inner, 50.0f, uRenderTexture::DRAW_VIEW);
  auto* eye = new uFreeCamera;
  eye->mCameraPos = KxVector3(0, 0, 0);
  eye->mTargetPos = KxVector3(0, 0, 100);
  eye->mAspect = 1.0f;
  ASSERT_TRUE(sUnit::get()->addUnit(8, eye, 1ull << sAppUnit::GROUP_STATIC));
  uRenderTexture* rt = place(screen, 150.0f, uRenderTexture::DRAW_VIEW, new uRenderTexture);
  rt->addModel(shown);
  rt->setCamera(eye);
  ASSERT_NE(rt->getMaterial(0), nullptr);
  ASSERT_TRUE(rt->getMaterial(0)->setAlbedoMap(rt->getColorTexture()));
  auto* owner = new uIconOwner;
  owner->target = rt;
  owner->setDrawMode(1);
  owner->setDrawView(1);
  ASSERT_TRUE(sUnit::get()->addUnit(21, owner, 1ull << sAppUnit::GROUP_STATIC));

  for (int i = 0; i < 5; ++i) frame();
  s32 w = 0, h = 0;
  const std::vector<u8> px = readBackBuffer(&w, &h);
  ASSERT_GT(w, 0);
  // The screen square spans 72 % of the half height; the inner square
  // fills 48 % of the texture, cleared to black around it.
  const u8 black[3] = {0, 0, 0};
  for (f32 ny : {0.0f, 0.2f, -0.2f}) EXPECT_TRUE(near(at(px, w, h, ny), kRed)) << ny << ": " << show(at(px, w, h, ny));
  for (f32 ny : {0.5f, -0.5f}) EXPECT_TRUE(near(at(px, w, h, ny), black)) << ny << ": " << show(at(px, w, h, ny));
  for (f32 ny : {0.85f, -0.85f})
    EXPECT_TRUE(near(at(px, w, h, ny), kBackground)) << ny << ": " << show(at(px, w, h, ny));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  // The texture's own pixels: the inner square's where it is, clear around
  // it, until a primitive unit covers the target inside the same pass, in
  // the alpha channel alone.
  auto texel = [&](s32 x, s32 y) {
    const auto* object = static_cast<const cGLFrameBuffer*>(rt->getFrameBuffer()->getGLObject());
    EXPECT_NE(object, nullptr);
    if (!object) return std::array<u8, 4>{};
    const std::vector<u8> tex = kxtest::readFramebuffer(mpMain->getRender(), object->getName(), 512, 512);
    const u8* p = &tex[(size_t(y) * 512 + size_t(x)) * 4];
    return std::array<u8, 4>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(texel(256, 256), (std::array<u8, 4>{kRed[0], kRed[1], kRed[2], 255}));
  EXPECT_EQ(texel(20, 20), (std::array<u8, 4>{0, 0, 0, 0}));
  auto* probe = new uRectProbe;
  probe->setDrawMode(1);
  probe->setDrawView(0);  // drawn by the render texture alone, in no view of its own
  ASSERT_TRUE(sUnit::get()->addUnit(21, probe, 1ull << sAppUnit::GROUP_STATIC));
  mpGame->run([rt, probe] { rt->addPrimitive(probe); });
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_GT(probe->recorded, 0);
  EXPECT_EQ(texel(256, 256), (std::array<u8, 4>{kRed[0], kRed[1], kRed[2], 255}));
  EXPECT_EQ(texel(20, 20), (std::array<u8, 4>{0, 0, 0, 255}));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
