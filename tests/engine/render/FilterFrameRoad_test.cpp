// The post filters on the whole frame road with the engine's shader
// package: a scene unit draws coloured rectangles, each filter records its
// passes in the same unit pass, the camera's combined pass (or the plain
// copy, with "CombineFilter" off) brings the frame to the screen, the main
// thread's ticks execute it on Mesa, and the back buffer is read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/framework/cUnit.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/rTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"
#include "engine/render/uBloomFilter.h"
#include "engine/render/uBlurFilter.h"
#include "engine/render/uBokehFilter.h"
#include "engine/render/uColorCorrectFilter.h"
#include "engine/render/uDOFFilter.h"
#include "engine/render/uHazeFilter.h"
#include "engine/render/uImagePlaneFilter.h"
#include "engine/render/uProjectionFilter.h"
#include "engine/render/uRadialBlurFilter.h"
#include "engine/render/uTVNoiseFilter.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSGLView.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/engine/render/RenderTestThreads.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/shaders/ShaderPackage.h"

namespace {

using namespace kxtest;

struct Rect {
  f32 l, t, r, b;  // pixels from the top-left
  KxColor colour;
  f32 zl = 0, zr = 0;  // clip depth at the left and right edges, with mDepth
};

// Opaque rectangles drawn into the scene through the colour quad technique;
// with mDepth through the GUI's 3D polygon (positions straight to clip
// space), writing each rectangle's depth ramp.
class uRectangles : public cUnit {
  KX_DECLARE_DTI(uRectangles)
 public:
  void draw(cDraw* d) override {
    sShader* s = sShader::get();
    const KxRect v = d->getViewport();
    const f32 w = f32(v.right - v.left), h = f32(v.bottom - v.top);
    if (!s || w <= 0 || h <= 0) return;
    d->pushState(0);
    const u32 set = s->getHandle(mDepth ? "TGUI" : "TColorFilter");
    d->setTechnique(set, u32(s->getTechniqueIndex(set, mDepth ? "Polygon3D" : "Default")));
    d->setInputLayout(s->getHandle(mDepth ? "IAGUI" : "IAColorFilter"));
    d->setBlendMode(0, KxColor(255, 255, 255, 255));
    d->setDepthStencilMode(mDepth ? 3 : 0, 0);  // 3: always passes, writes
    d->setCullMode(0);
    d->setPrimitiveType(4);
    for (const Rect& q : mRects) {
      const f32 l = 2 * q.l / w - 1, r = 2 * q.r / w - 1, t = 1 - 2 * q.t / h, b = 1 - 2 * q.b / h;
      if (d->beginDraw()) {
        if (mDepth) {
          if (auto* p = static_cast<u8*>(d->allocVertices(4))) {
            const struct {
              f32 x, y, z;
              KxColor c;
              f32 u, v;
            } quad[4] = {{l, t, q.zl, q.colour, 0, 0},
                         {r, t, q.zr, q.colour, 0, 0},
                         {l, b, q.zl, q.colour, 0, 0},
                         {r, b, q.zr, q.colour, 0, 0}};
            std::memcpy(p, quad, sizeof quad);
          }
        } else if (auto* p = static_cast<u8*>(d->allocVertices(4))) {
          const struct {
            f32 x, y;
            KxColor c;
          } quad[4] = {{l, t, q.colour}, {r, t, q.colour}, {l, b, q.colour}, {r, b, q.colour}};
          std::memcpy(p, quad, sizeof quad);
        }
      }
      d->endDraw();
    }
    d->popState(0);
  }
  std::vector<Rect> mRects;
  bool mDepth = false;
};
KX_DEFINE_DTI(uRectangles, cUnit, 0);

const KxColor kRed(255, 0, 0, 255), kBlue(0, 0, 255, 255), kBlack(0, 0, 0, 255), kWhite(255, 255, 255, 255);

class FilterFrameRoadTest : public ShaderPackageFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    native::setDefaultViewSize(glView()->getWidth(), glView()->getHeight());
    main = new sMain;
    render = new sRender;
    std::string error;
    ASSERT_TRUE(kxtools::buildShaderPackage(&b, &error)) << error;
    load(1);
    units = new sUnit;
    camera = new sCamera;
    camera->mBGColor = kBlack;
    scene = new sScene;
    W = f32(glView()->getWidth());
    H = f32(glView()->getHeight());
    picture = add(new uRectangles);
    render->setSceneCombineFilter(GetParam());
  }
  void TearDown() override {
    delete units;  // the filters leave the render scene first
    delete scene;
    delete camera;
    for (rTexture* t : textures) t->release();
    ShaderPackageFixture::TearDown();
    delete render;
    delete main;
    native::setDefaultViewSize(320, 480);
    resetGLState();
  }

  template <class T>
  T* add(T* unit) {
    unit->setDrawView(1);
    unit->setDrawMode(1);
    EXPECT_TRUE(units->addUnit(0, unit, 0));
    return unit;
  }
  // A two-dimensional texture of w x h texels (rows from the bottom).
  rTexture* texture(u32 w, u32 h, const std::vector<u8>& rgba) {
    KxTexBuilder t;
    t.width = w;
    t.height = h;
    t.data = rgba;
    const std::string bytes = t.build();
    auto* r = new rTexture;
    KxMemoryStream stream(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    EXPECT_TRUE(r->load(&stream));
    r->addState(cResource::STATE_LOADED);
    textures.push_back(r);
    return r;
  }
  // The top half red, the bottom half blue.
  void halves() { picture->mRects = {{0, 0, W, H / 2, kRed}, {0, H / 2, W, H, kBlue}}; }

  // A lens at the origin looking down -z (planes 10 and 1000) in viewport 0,
  // and the whole frame one colour over a depth ramp from zl at the left
  // edge to zr at the right.
  void depthRamp(KxColor colour, f32 zl, f32 zr) {
    lens = add(new uFreeCamera);
    lens->mCameraPos = KxVector3(0, 0, 0);
    lens->mTargetPos = KxVector3(0, 0, -100);
    lens->mNearPlane = LENS_NEAR;
    lens->mFarPlane = LENS_FAR;
    lens->mFov = 60;
    camera->setViewportCamera(0, lens);
    picture->mDepth = true;
    picture->mRects = {{0, 0, W, H, colour, zl, zr}};
    rampL = zl;
    rampR = zr;
  }
  // The clip depth of the ramp at column x, and the distance in front of the
  // lens it stands for (depth runs from 0 at the near plane to 1 at the far one).
  f32 rampDepth(f32 x) const { return rampL + (rampR - rampL) * (std::floor(x) + 0.5f) / W; }
  static f32 distanceOf(f32 z) { return LENS_NEAR / (1 - z * (LENS_FAR - LENS_NEAR) / LENS_FAR); }
  static constexpr f32 LENS_NEAR = 10, LENS_FAR = 1000;

  void runFrames(int frames) {
    kxtest::runGameFrames(render, frames, [&] {
      main->signalFrame();
      main->update();
      render->beginFrame();
      units->update();
      units->updateSecond();
      units->updateThird();
      camera->update();
      scene->update();
      render->update();
    });
    pixels = readBackBuffer(render, &backW, &backH);
  }
  // A pixel from the top-left, as the rectangles are placed.
  const u8* at(f32 x, f32 y) const { return pixelFromTop(pixels, backW, backH, s32(x), s32(y)); }
  ::testing::AssertionResult near(f32 x, f32 y, f32 r, f32 g, f32 b, int tolerance = 4) const {
    const int want[3] = {int(std::lround(r)), int(std::lround(g)), int(std::lround(b))};
    return pixelNear(at(x, y), x, y, want, tolerance);
  }
  int brightness(f32 x, f32 y) const {
    const u8* p = at(x, y);
    return std::max({int(p[0]), int(p[1]), int(p[2])});
  }

  sMain* main = nullptr;
  sRender* render = nullptr;
  sUnit* units = nullptr;
  sCamera* camera = nullptr;
  sScene* scene = nullptr;
  uRectangles* picture = nullptr;
  uFreeCamera* lens = nullptr;
  f32 rampL = 0, rampR = 0;
  std::vector<rTexture*> textures;
  std::vector<u8> pixels;
  s32 backW = 0, backH = 0;
  f32 W = 0, H = 0;
};

// Colour correction by per-channel scales (kind 8): each channel of the
// known colours times its factor.
TEST_P(FilterFrameRoadTest, ColourCorrectionScalesTheKnownColours) {
  halves();
  auto* filter = add(new uColorCorrectFilter);
  uColorCorrectFilter::Corrector* c = filter->getCorrector(0);
  c->mType = 8;
  c->mFactor = KxVector3(0.5f, 1.0f, 0.25f);
  runFrames(4);
  EXPECT_TRUE(near(W / 2, H / 4, 127.5f, 0, 0));
  EXPECT_TRUE(near(W / 2, H * 3 / 4, 0, 0, 63.75f));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// An image plane of one colour at alpha 0.5 over the frame: half of each.
TEST_P(FilterFrameRoadTest, AnImagePlaneAtHalfAlphaMixesItsColourIn) {
  halves();
  auto* filter = add(new uImagePlaneFilter);
  filter->setTexture(texture(2, 2, KxTexBuilder::solid(2, 2, 1, {0, 255, 0, 255})));
  filter->mColor = KxVector4(1, 1, 1, 0.5f);
  runFrames(4);
  EXPECT_TRUE(near(W / 2, H / 4, 127.5f, 127.5f, 0));
  EXPECT_TRUE(near(W / 2, H * 3 / 4, 0, 127.5f, 127.5f));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The four-corner colour over the frame: each corner its own colour, the
// middle of the strip's shared edge half of the two corners it joins.
TEST_P(FilterFrameRoadTest, TheColourFilterShadesBetweenItsCorners) {
  halves();
  auto* filter = add(new uColorFilter);
  filter->ColorLt = kRed;
  filter->ColorRt = KxColor(0, 255, 0, 255);
  filter->ColorLb = kBlue;
  filter->ColorRb = kWhite;
  runFrames(4);
  EXPECT_TRUE(near(1, 1, 255, 0, 0, 8));
  EXPECT_TRUE(near(W - 2, 1, 0, 255, 0, 8));
  EXPECT_TRUE(near(1, H - 2, 0, 0, 255, 8));
  EXPECT_TRUE(near(W - 2, H - 2, 255, 255, 255, 8));
  EXPECT_TRUE(near(W / 2, H / 2, 0, 127.5f, 127.5f, 6));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Bokeh at half resolution, tinted: the blurred halves come back where they
// were (red above, blue below), the red halved by the tint.
TEST_P(FilterFrameRoadTest, BokehLaysTheBlurredPictureBackUpright) {
  halves();
  auto* filter = add(new uBokehFilter);
  filter->mBokehMode = 1;
  filter->mColor = KxVector4(0.5f, 1, 1, 1);
  runFrames(4);
  EXPECT_TRUE(near(W / 2, H / 4, 127.5f, 0, 0));
  EXPECT_TRUE(near(W / 4, H / 8, 127.5f, 0, 0));
  EXPECT_TRUE(near(W / 2, H * 3 / 4, 0, 0, 255));
  EXPECT_TRUE(near(W * 3 / 4, H * 7 / 8, 0, 0, 255));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A bokeh at alpha 0 is skipped: the picture is exactly the one without it,
// in every blend mode.
TEST_P(FilterFrameRoadTest, BokehAtAlphaZeroLeavesThePictureExactlyAsItWas) {
  halves();
  picture->mRects.push_back({W / 4, H / 4, W / 2, H / 2, kWhite});
  runFrames(2);
  const std::vector<u8> plain = pixels;
  auto* filter = add(new uBokehFilter);
  filter->mBokehMode = 3;
  filter->mColor = KxVector4(0.5f, 1, 1, 0);
  for (u32 mode = 0; mode <= 2; ++mode) {
    SCOPED_TRACE(mode);
    filter->mBlendMode = mode;
    runFrames(2);
    EXPECT_TRUE(pixels == plain);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A 2D radial blur of a bright square right of the centre streaks it away
// from the centre, along its line; only the combined pass shows it.
TEST_P(FilterFrameRoadTest, ARadialBlurStreaksAPointAwayFromTheCentre) {
  const f32 cx = W / 2 + 80, cy = H / 2, half = 8;
  picture->mRects = {{0, 0, W, H, kBlack}, {cx - half, cy - half, cx + half, cy + half, kWhite}};
  auto* filter = add(new uRadialBlurFilter);
  filter->mBias = KxVector2(0.1f, 0.1f);
  runFrames(4);
  const int outward = brightness(cx + half + 12, cy), inward = brightness(cx - half - 12, cy),
            aside = brightness(cx, cy + half + 20), middle = brightness(cx, cy);
  EXPECT_LE(inward, 4) << "between the square and the centre";
  EXPECT_LE(aside, 4) << "off the square's line to the centre";
  if (GetParam()) {
    EXPECT_GE(outward, 20) << "the streak beyond the square";
    EXPECT_LT(middle, 250) << "the square's own light is spread";
  } else {
    EXPECT_LE(outward, 4) << "no combined pass, no blur";
    EXPECT_GE(middle, 250);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// One white pixel blurred at mixing ratio 1: every pixel around it shows
// one of the kernel's weights (or nothing), the centre's the brightest.
TEST_P(FilterFrameRoadTest, ABlurredPixelShowsTheKernel) {
  const f32 cx = 240, cy = 160;
  picture->mRects = {{0, 0, W, H, kBlack}, {cx, cy, cx + 1, cy + 1, kWhite}};
  auto* filter = add(new uBlurFilter);
  filter->mBlurMixingRatio = 1;
  runFrames(4);
  const f32 kernel[] = {0, uBlurFilter::WEIGHTS[0] * 255, uBlurFilter::WEIGHTS[1] * 255, uBlurFilter::WEIGHTS[4] * 255};
  bool seen[4] = {};
  for (f32 y = cy - 8; y <= cy + 8; ++y)
    for (f32 x = cx - 8; x <= cx + 8; ++x) {
      const u8* p = at(x, y);
      bool matched = false;
      for (u32 k = 0; k < 4; ++k)
        if (std::abs(f32(p[0]) - kernel[k]) <= 2 && p[0] == p[1] && p[1] == p[2]) seen[k] = matched = true;
      EXPECT_TRUE(matched) << "at " << x << "," << y << ": " << int(p[0]);
    }
  EXPECT_TRUE(seen[1] && seen[2] && seen[3]) << "every weight appears";
  EXPECT_TRUE(near(20, 20, 0, 0, 0)) << "far from the pixel";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Bloom at threshold 0.5 over one colour: the red above the threshold is
// extracted (scale 2), each of the four blurred sizes keeps it, the gather
// sums them and twice the sum (k = 2) is added; the channels under the
// threshold stay as they were.
TEST_P(FilterFrameRoadTest, BloomAddsTwiceTheGatheredGlow) {
  const KxColor dim(133, 60, 60, 255);
  picture->mRects = {{0, 0, W, H, dim}};
  auto* filter = add(new uBloomFilter);
  filter->mBloomThreshold = 0.5f;
  runFrames(4);
  const f32 extracted = std::round((133 / 255.0f - 0.5f) * 2 * 255);
  const f32 gathered = 4 * extracted;
  EXPECT_TRUE(near(W / 2, H / 2, 133 + 2 * gathered, 60, 60, 6));
  EXPECT_TRUE(near(10, 10, 133 + 2 * gathered, 60, 60, 6));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// TV noise without noise or scanlines: the picture comes through, and the
// blank band, held still 40 pixels above the bottom, darkens half its size
// of rows above that by its alpha.
TEST_P(FilterFrameRoadTest, TheBlankBandDarkensItsRowsByItsAlpha) {
  const KxColor grey(200, 200, 200, 255);
  picture->mRects = {{0, 0, W, H, grey}};
  auto* filter = add(new uTVNoiseFilter);
  filter->mNoisePower = 0;
  filter->mScanlineAlpha = 0;
  filter->mBlankSpeed = 0;
  filter->setBlankPos(40);
  runFrames(4);
  const f32 dark = 200 * (1 - 32 / 255.0f);
  for (f32 y = 0; y < H; ++y) {
    const bool inBand = y >= H - 40 - 180 && y < H - 40;
    for (f32 x : {2.0f, W / 2, W - 2})
      EXPECT_TRUE(inBand ? near(x, y, dark, dark, dark, 3) : near(x, y, 200, 200, 200, 3)) << "row " << y;
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Haze without distortion gives the scene back where it was, its own
// texture (combined) or the grid over the work buffer's copy (not).
TEST_P(FilterFrameRoadTest, HazeAtScaleZeroGivesTheSceneBack) {
  halves();
  auto* filter = add(new uHazeFilter);
  filter->mHazeScale = KxFloat2{{0, 0}};
  runFrames(4);
  for (f32 x : {2.0f, W / 2, W - 3}) {
    EXPECT_TRUE(near(x, 2, 255, 0, 0));
    EXPECT_TRUE(near(x, H / 2 - 2, 255, 0, 0));
    EXPECT_TRUE(near(x, H / 2 + 2, 0, 0, 255));
    EXPECT_TRUE(near(x, H - 3, 0, 0, 255));
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Depth of field over a depth ramp with a black blur colour: each column
// keeps the share of the scene that its density leaves, 0 at the focus and
// rising linearly to the limit at the near and far depths.
TEST_P(FilterFrameRoadTest, DepthOfFieldFollowsADepthRamp) {
  depthRamp(KxColor(200, 200, 200, 255), 0, 1);
  auto* filter = add(new uDOFFilter);
  const f32 zNear = 0.3f, zFocal = 0.5f, zFar = 0.7f;
  filter->setNear(distanceOf(zNear));
  filter->setFocal(distanceOf(zFocal));
  filter->setFar(distanceOf(zFar));
  filter->mDOFColor = KxVector4(0, 0, 0, 1);
  runFrames(4);
  for (f32 x = 4; x < W - 4; x += W / 24) {
    const f32 z = rampDepth(x);
    const f32 density = z < zFocal ? std::clamp((zFocal - z) / (zFocal - zNear), 0.0f, 1.0f)
                                   : std::clamp((z - zFocal) / (zFar - zFocal), 0.0f, 1.0f);
    const f32 v = 200 * (1 - density);
    EXPECT_TRUE(near(x, H / 2, v, v, v, 5)) << "depth " << z;
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A white texture projected from the lens's own place over a black scene:
// each column shows the fade at the distance its depth stands for, 1 up to
// mStart, 0 from mEnd on.
TEST_P(FilterFrameRoadTest, AProjectedTextureFadesBetweenStartAndEnd) {
  depthRamp(kBlack, 0.88f, 0.995f);
  auto* filter = add(new uProjectionFilter);
  filter->setTexture(texture(2, 2, KxTexBuilder::solid(2, 2, 1, {255, 255, 255, 255})));
  filter->mDir = KxVector3(0, 0, -1);
  filter->mFov = 120;
  filter->mStart = 100;
  filter->mEnd = 500;
  runFrames(4);
  bool faded = false;
  for (f32 x = 4; x < W - 4; x += W / 24) {
    const f32 d = distanceOf(rampDepth(x));
    const f32 fade = std::clamp((filter->mEnd - d) / (filter->mEnd - filter->mStart), 0.0f, 1.0f);
    faded |= fade > 0.1f && fade < 0.9f;
    EXPECT_TRUE(near(x, H / 2, 255 * fade, 255 * fade, 255 * fade, 5)) << "distance " << d;
  }
  EXPECT_TRUE(faded) << "some columns lie inside the fade";
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The projector's picture stands the way the texture does: its upper half
// (white) lands on the upper half of the frame, its lower half (black)
// below, where the scene lies nearer than mStart.
TEST_P(FilterFrameRoadTest, TheProjectedPictureStandsUpright) {
  depthRamp(kBlack, 0.8f, 0.8f);
  std::vector<u8> rgba(2 * 16 * 4, 255);
  for (u32 i = 0; i < 2 * 8; ++i) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 0;  // the lower rows
  auto* filter = add(new uProjectionFilter);
  filter->setTexture(texture(2, 16, rgba));
  filter->mDir = KxVector3(0, 0, -1);
  filter->mFov = 120;
  runFrames(4);
  for (f32 x : {W / 4, W / 2, W * 3 / 4}) {
    EXPECT_TRUE(near(x, H / 4, 255, 255, 255, 5));
    EXPECT_TRUE(near(x, H * 3 / 4, 0, 0, 0, 5));
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(CombineFilter, FilterFrameRoadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
