// The camera system on the game's main system: a free camera in viewport 0
// looks at two models through the whole frame road (the game thread records,
// the test thread executes on Mesa), with the combined filter on and off and
// with FXAA, and the back buffer is read back. Viewport 0 covers the game
// picture that the camera system lays out; the rest shows the background.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/sCamera.h"
#include "engine/model/uBaseModel.h"
#include "engine/model/rCameraList.h"
#include "engine/model/uCamera.h"
#include "engine/model/uMotionCamera.h"
#include "engine/render/cGLFrameBuffer.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/sShader.h"
#include "platform/ios/NativeBridge.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "tests/engine/model/FrameRoadTestSupport.h"
#include "tests/game/framework/GameModelFrameRoad.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/LcmBuilder.h"
#include "tools/shaders/FxCompiler.h"
#include "tools/shaders/ShaderPackage.h"

namespace {

using kxtest::ModPrimitive;

// The engine's package with a trivial anti-aliasing pass: it copies with red
// and blue swapped, so that the picture shows it ran.
constexpr const char* kPackageText = R"(
#include "ShaderPackage.fx"
InputLayout IAFxaaFilter { float2 Position; float2 TexCoord; float2 TexCoord1; };
float4 PSFxaaCopy(VSScreenOut i) : SV_Target {
  return tBaseMap.Sample(SSFilter, i.uv).bgra;
}
technique TAntialiasing {
  pass FXAA { VertexShader = VSScreen; PixelShader = PSFxaaCopy; }
}
)";

constexpr u8 kNear[3] = {230, 40, 20};
constexpr u8 kFar[3] = {30, 200, 60};
constexpr u8 kBackground[3] = {20, 40, 160};

// A model with one square facing the camera, of half size `half`, in the
// package's plain mesh layout, lit by nothing but its own emissive colour.
class CameraFrameRoadTest : public kxtest::GameModelFrameRoad {
 protected:
  void SetUp() override {
    std::string error;
    kxtest::MfxBuilder b;
    ASSERT_TRUE(kxtools::FxCompiler::compileText("camera.fx", kPackageText, &b, &error, kxtools::shaderSourceDirectory() + "/"))
        << error;
    startWithPackage(b.build());
  }

  // Two squares ahead of a camera at the origin looking along +Z: the near
  // one's edge at 55 % of the half height, the far one's at 82 %.
  void buildScene() {
    rModel* nearModel = loadFlatSquare("near", kNear, 10.0f);
    rModel* farModel = loadFlatSquare("far", kFar, 45.0f);
    ASSERT_NE(nearModel, nullptr);
    ASSERT_NE(farModel, nullptr);
    // The far one first: the depth test, not the order, must hide it.
    place(farModel, 150.0f);
    place(nearModel, 50.0f);
    lookAlongZ(kBackground);
  }

  // The back buffer, rows from the bottom.
  std::vector<u8> readBackBuffer(s32* w, s32* h) {
    sRender* render = mpMain->getRender();
    *w = render->getBackBufferWidth();
    *h = render->getBackBufferHeight();
    return kxtest::readFramebuffer(render, render->getBackBuffer().getFrameBuffer(), *w, *h);
  }

  // The game picture the camera system laid out, in back-buffer pixels
  // with rows from the bottom.
  void picture(s32 h, s32* x0, s32* y0, s32* pw, s32* ph) const {
    const KxRect r = mpMain->getCamera()->getGameRect();
    *x0 = r.left;
    *y0 = h - r.bottom;
    *pw = r.right - r.left;
    *ph = r.bottom - r.top;
  }

  // Pixels off the colour the picture must have there: the near square's
  // inside 50 %, the far one's between 60 % and 78 % of the picture's half
  // height (and the same share of the half width), the background beyond
  // 86 % and outside the picture. With `swapped` red and blue change places
  // inside the picture.
  int mismatches(const std::vector<u8>& px, s32 w, s32 h, bool anyModel = true, bool swapped = false) {
    s32 x0, y0, pw, ph;
    picture(h, &x0, &y0, &pw, &ph);
    int bad = 0;
    for (s32 y = 0; y < h; ++y)
      for (s32 x = 0; x < w; ++x) {
        const bool inside = x >= x0 && x < x0 + pw && y >= y0 && y < y0 + ph;
        const f32 nx = std::fabs(2.0f * (f32(x - x0) + 0.5f) / f32(pw) - 1.0f);
        const f32 ny = std::fabs(2.0f * (f32(y - y0) + 0.5f) / f32(ph) - 1.0f);
        // The squares are square in the world: in x their share of the half
        // width is their share of the half height over the aspect.
        const f32 sx = nx * f32(pw) / f32(ph);
        const f32 r = std::max(sx, ny);
        const u8* want = nullptr;
        if (!anyModel || !inside)
          want = kBackground;
        else if (r < 0.50f)
          want = kNear;
        else if (r > 0.60f && r < 0.78f)
          want = kFar;
        else if (r > 0.86f)
          want = kBackground;
        if (!want) continue;
        const u8* at = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        // The anti-aliasing pass copies the picture only.
        const bool swap = swapped && inside;
        const u8 p[3] = {swap ? at[2] : at[0], at[1], swap ? at[0] : at[2]};
        if (std::abs(p[0] - want[0]) > 3 || std::abs(p[1] - want[1]) > 3 || std::abs(p[2] - want[2]) > 3) {
          if (bad < 3)
            ADD_FAILURE() << "(" << x << ", " << y << "): " << int(p[0]) << " " << int(p[1]) << " " << int(p[2])
                          << " instead of " << int(want[0]) << " " << int(want[1]) << " " << int(want[2]);
          ++bad;
        }
      }
    return bad;
  }

};

TEST_F(CameraFrameRoadTest, TheNearModelCoversTheFarOneWithAndWithoutTheCombinedFilter) {
  buildScene();
  if (HasFatalFailure()) return;
  sRender* render = mpMain->getRender();
  struct Case {
    const char* name;
    bool combine, fxaa;
    bool swapped;  // through the package's own anti-aliasing pass
  } cases[] = {
      {"combined filter", true, false, false},
      {"combined filter with FXAA", true, true, false},
      {"no combined filter", false, false, false},
      {"no combined filter, FXAA", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    render->setSceneCombineFilter(c.combine);
    render->setPropertyBool("mEnableFXAA", c.fxaa);
    // The frame recorded after the change has the new targets; two updates
    // later it has been executed.
    for (int i = 0; i < 4; ++i) frame();
    ASSERT_EQ(render->getPrimaryScene()->getCombineFilter(), c.combine);
    s32 w = 0, h = 0;
    const std::vector<u8> px = readBackBuffer(&w, &h);
    ASSERT_GT(w, 0);
    EXPECT_EQ(mismatches(px, w, h, true, c.swapped), 0);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Counts its draws: a unit in the models' view.
class uDrawCounter : public cUnit {
  KX_DECLARE_DTI(uDrawCounter)
 public:
  void draw(cDraw*) override { mDraws.fetch_add(1); }
  std::atomic<u32> mDraws{0};
};
KX_DEFINE_DTI(uDrawCounter, cUnit, 0);

TEST_F(CameraFrameRoadTest, AnInvisibleViewportDrawsNoneOfItsUnits) {
  buildScene();
  if (HasFatalFailure()) return;
  auto* counter = new uDrawCounter;
  counter->setDrawMode(1);
  counter->setDrawView(1);
  ASSERT_TRUE(sUnit::get()->addUnit(20, counter, 1ull << sAppUnit::GROUP_STATIC));
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_GT(counter->mDraws.load(), 0u);
  mpMain->getCamera()->setViewportEnable(0, false);
  frame();  // the frame recorded before the change is still to execute
  const u32 before = counter->mDraws.load();
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(counter->mDraws.load(), before);
  s32 w = 0, h = 0;
  const std::vector<u8> px = readBackBuffer(&w, &h);
  ASSERT_GT(w, 0);
  EXPECT_EQ(mismatches(px, w, h, false), 0);
}

}  // namespace

namespace {

// The x of the near colour's pixels on average; -1 without any.
f64 nearCentreX(const std::vector<u8>& px, s32 w, s32 h) {
  f64 sum = 0;
  u64 n = 0;
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) {
      const u8* at = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      if (std::abs(at[0] - kNear[0]) <= 3 && std::abs(at[1] - kNear[1]) <= 3 && std::abs(at[2] - kNear[2]) <= 3)
        sum += x + 0.5, ++n;
    }
  return n ? sum / f64(n) : -1;
}

// Where the point straight ahead at depth `z` lands, in pixels from the left,
// seen from an eye moved by `eyeX` along the world's x axis and looking
// along +Z with a vertical field of view of 40 degrees, on a picture `w` by
// `h` whose left edge is at `x0`.
f64 expectedCentreX(f64 eyeX, f64 z, s32 x0, s32 w, s32 h) {
  // Looking along +Z the camera's right is the world's -X.
  const f64 viewX = -(0.0 - eyeX), viewZ = -z;
  const f64 cot = 1 / std::tan(20 * 0.017453294), aspect = f64(w) / f64(h);
  const f64 ndc = (viewX * cot / aspect) / -viewZ;
  return x0 + (ndc + 1) * 0.5 * w;
}

}  // namespace

// A motion camera in viewport 0 plays a cut through the unit system on the
// game thread: the model it looks at moves on screen as the eye moves, to
// where the eye's positions put it.
TEST_F(CameraFrameRoadTest, AMotionCameraMovesTheModelOnScreen) {
  rModel* nearModel = loadFlatSquare("near", kNear, 10.0f);
  ASSERT_NE(nearModel, nullptr);
  place(nearModel, 50.0f);
  // Ten frames still at the origin, then eight units along x over twenty
  // frames; without repeat the cut stays on its last frame.
  kxtest::LcmCut cut;
  cut.frameCount = 31;
  cut.eye.format = 3;
  cut.eye.keys = {{{0, 0, 0, 0}, 10}, {{0, 0, 0, 0}, 20}, {{8, 0, 0, 0}, 0}};
  cut.target.format = 3;
  cut.target.keys = {{{0, 0, 100, 0}, 10}, {{0, 0, 100, 0}, 20}, {{8, 0, 100, 0}, 0}};
  cut.fov.format = 2;
  cut.fov.base = 40;
  kxtest::LcmBuilder lcm;
  lcm.cuts = {cut};
  const std::vector<u8> bytes = lcm.build();
  KxMemoryStream stream(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  auto* list = static_cast<rCameraList*>(
      sResource::get()->loadFromStream(&stream, &rCameraList::DTI, "camera\\road", 2));
  ASSERT_NE(list, nullptr);
  auto* motion = new uMotionCamera;
  motion->setCameraList(list);
  list->release();  // the camera holds it
  ASSERT_TRUE(sUnit::get()->addUnit(8, motion, 1ull << sAppUnit::GROUP_STATIC));
  sAppCamera* cameras = mpMain->getCamera();
  cameras->setViewportCamera(0, motion);
  cameras->mBGColor = KxColor(kBackground[0], kBackground[1], kBackground[2], 255);

  for (int i = 0; i < 5; ++i) frame();
  s32 w = 0, h = 0;
  std::vector<u8> px = readBackBuffer(&w, &h);
  ASSERT_GT(w, 0);
  s32 x0, y0, pw, ph;
  picture(h, &x0, &y0, &pw, &ph);
  const f64 before = nearCentreX(px, w, h);
  EXPECT_NEAR(before, expectedCentreX(0, 50, x0, pw, ph), 1.0);
  for (int i = 0; i < 40; ++i) frame();
  px = readBackBuffer(&w, &h);
  const f64 after = nearCentreX(px, w, h);
  EXPECT_NEAR(after, expectedCentreX(8, 50, x0, pw, ph), 1.0);
  EXPECT_GT(after - before, 10.0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
