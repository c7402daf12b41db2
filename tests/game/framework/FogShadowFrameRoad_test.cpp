// Fog and shadow on the game's main system, through the whole frame road on
// Mesa with the engine's own package, read back from the back buffer: two
// emissive squares at two distances behind a colour fog, which hiding the
// colour fog takes out of the following frames; a square lit by a point and
// by a spot light; and a square lit by an infinite light that a shadow map
// darkens inside the shadow's view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/model/uCamera.h"
#include "engine/model/uColorFog.h"
#include "engine/model/uLight.h"
#include "engine/model/uShadow.h"
#include "engine/render/sScene.h"
#include "engine/render/uFilter.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/sShader.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "tests/engine/model/FrameRoadTestSupport.h"
#include "tests/game/framework/GameModelFrameRoad.h"
#include "tools/shaders/ShaderPackage.h"

namespace {

constexpr u8 kNear[3] = {230, 40, 20};
constexpr u8 kFar[3] = {30, 200, 60};
constexpr u8 kBackground[3] = {20, 40, 160};
constexpr u8 kFog[3] = {255, 255, 255};
constexpr f32 kNearZ = 50, kFarZ = 150, kFogEnd = 200;

class FogShadowFrameRoadTest : public kxtest::GameModelFrameRoad {
 protected:
  void SetUp() override {
    startWithEnginePackage();
  }




  void buildScene() {
    rModel* nearModel = loadFlatSquare("near", kNear, 10.0f);
    rModel* farModel = loadFlatSquare("far", kFar, 45.0f);
    ASSERT_NE(nearModel, nullptr);
    ASSERT_NE(farModel, nullptr);
    place(farModel, kFarZ);
    place(nearModel, kNearZ);
    lookAlongZUnfiltered(kBackground);
    if (HasFatalFailure()) return;

    fog = new uColorFog;
    fog->mStart = 0;
    fog->mEnd = kFogEnd;
    fog->mDensity = 1;
    fog->mColor = KxColor(kFog[0], kFog[1], kFog[2], 255);
    ASSERT_TRUE(sUnit::get()->addUnit(sAppUnit::LINE_BG, fog, 1ull << sAppUnit::GROUP_STATIC));
  }

  std::vector<u8> readBackBuffer(s32* w, s32* h) {
    sRender* render = mpMain->getRender();
    *w = render->getBackBufferWidth();
    *h = render->getBackBufferHeight();
    return kxtest::readFramebuffer(render, render->getBackBuffer().getFrameBuffer(), *w, *h);
  }

  // The colour at a picture point (centre 0, 0; edges +-1 of the half
  // height) on a square at depth z: the shader's fog over the distance to
  // the camera, the colour fog's density x 0.4.
  static void expected(const u8 colour[3], f32 z, f32 ny, f32 fovDegrees, bool fogged, u8 out[3]) {
    const f32 slope = ny * std::tan(fovDegrees * 0.5f * 0.017453294f);
    const f32 distance = z * std::sqrt(1 + slope * slope);
    const f32 amount = fogged ? std::clamp(distance / kFogEnd, 0.0f, 1.0f) * 0.4f : 0.0f;
    for (int i = 0; i < 3; ++i) out[i] = u8(std::lround(colour[i] + (kFog[i] - colour[i]) * amount));
  }

  // Misses of the pixels on the picture's vertical centre line against the
  // colour `want` gives for a height in the picture (-1 to 1); false skips.
  template <class F>
  int centreLineMismatches(F want) {
    s32 w = 0, h = 0;
    const std::vector<u8> px = readBackBuffer(&w, &h);
    if (w <= 0) {
      ADD_FAILURE() << "no back buffer";
      return 1;
    }
    const KxRect r = mpMain->getCamera()->getGameRect();
    const s32 x0 = r.left, y0 = h - r.bottom, pw = r.right - r.left, ph = r.bottom - r.top;
    const s32 x = x0 + pw / 2;
    int bad = 0;
    for (s32 y = y0; y < y0 + ph; ++y) {
      const f32 ny = 2.0f * (f32(y - y0) + 0.5f) / f32(ph) - 1.0f;
      u8 colour[3];
      if (!want(ny, colour)) continue;
      const u8* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      if (std::abs(p[0] - colour[0]) > 3 || std::abs(p[1] - colour[1]) > 3 || std::abs(p[2] - colour[2]) > 3) {
        if (bad < 3)
          ADD_FAILURE() << "(" << x << ", " << y << "): " << int(p[0]) << " " << int(p[1]) << " " << int(p[2])
                        << " instead of " << int(colour[0]) << " " << int(colour[1]) << " " << int(colour[2]);
        ++bad;
      }
    }
    return bad;
  }

  // The near square inside 40 % of the half height, the far one between 62 % and 76 %.
  int mismatches(bool fogged) {
    return centreLineMismatches([&](f32 ny, u8 out[3]) {
      if (std::fabs(ny) < 0.40f)
        expected(kNear, kNearZ, ny, camera->mFov, fogged, out);
      else if (std::fabs(ny) > 0.62f && std::fabs(ny) < 0.76f)
        expected(kFar, kFarZ, ny, camera->mFov, fogged, out);
      else
        return false;
      return true;
    });
  }

  uColorFog* fog = nullptr;
};

TEST_F(FogShadowFrameRoadTest, TheColourFogTintsBothDistancesUntilItIsHidden) {
  buildScene();
  if (HasFatalFailure()) return;
  // Set-up, the second pass's copy, and the two-update delay of the picture.
  for (int i = 0; i < 5; ++i) frame();
  ASSERT_NE(fog->getFog(), nullptr);
  EXPECT_EQ(mismatches(true), 0);

  uColorFog* colour = fog;
  mpGame->run([colour] { colour->setDraw(false); });
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(mismatches(false), 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A grey square at 150 lit by a light 50 in front of its centre: the point
// light by its angle and its linear fall-off over mEnd, the spot light by its
// cone besides.
TEST_F(FogShadowFrameRoadTest, PointAndSpotLightsLightTheSquareByTheirFormulas) {
  const u8 black[3] = {0, 0, 0};
  rModel* planeModel = loadFlatSquare("lit", black, 45.0f, 0.5f);
  ASSERT_NE(planeModel, nullptr);
  place(planeModel, 150.0f);
  lookAlongZUnfiltered(kBackground);
  if (HasFatalFailure()) return;
  const f32 halfHeight = 150 * std::tan(camera->mFov * 0.5f * 0.017453294f);
  for (bool isSpot : {false, true}) {
    SCOPED_TRACE(isSpot ? "spot" : "point");
    uPointLight* light = isSpot ? new uSpotLight : new uPointLight;
    light->mPos = KxVector3(0, 0, 100);
    light->mEnd = 200;
    light->mColor = KxVector3(1, 0.5f, 0.25f);
    ASSERT_TRUE(sUnit::get()->addUnit(20, light, 1ull << sAppUnit::GROUP_STATIC));
    for (int i = 0; i < 5; ++i) frame();
    const f32 deg = 0.017453294f;
    const f32 outer = std::cos(15 * deg), inner = std::cos(10 * deg);
    auto want = [&](f32 ny, u8 out[3]) {
      if (std::fabs(ny) * halfHeight > 40) return false;
      const f32 y = ny * halfHeight, r = std::sqrt(y * y + 50 * 50);
      f32 k = 0.5f * (50 / r) * std::clamp(1 - r / 200, 0.0f, 1.0f);
      if (isSpot) k *= std::clamp((50 / r - outer) / (inner - outer), 0.0f, 1.0f);
      const f32 c[3] = {1, 0.5f, 0.25f};
      for (int i = 0; i < 3; ++i) out[i] = u8(std::lround(std::min(k * c[i], 1.0f) * 255));
      return true;
    };
    EXPECT_EQ(centreLineMismatches(want), 0);
    uPointLight* gone = light;
    mpGame->run([gone] {
      sUnit::get()->removeUnit(gone);
      delete gone;
    });
  }
}

// A directional light given in camera space turns with the camera: +Z of
// the view is towards the camera, so it lights the square head-on, where the
// same direction in world space lights its back.
TEST_F(FogShadowFrameRoadTest, ACameraSpaceDirectionFollowsTheView) {
  const u8 black[3] = {0, 0, 0};
  rModel* planeModel = loadFlatSquare("camera", black, 45.0f, 0.5f);
  ASSERT_NE(planeModel, nullptr);
  place(planeModel, 150.0f);
  lookAlongZUnfiltered(kBackground);
  if (HasFatalFailure()) return;
  auto* light = new uInfiniteLight;
  light->mDir = KxVector3(0, 0, 1);
  ASSERT_TRUE(sUnit::get()->addUnit(20, light, 1ull << sAppUnit::GROUP_STATIC));
  for (bool cameraSpace : {true, false}) {
    SCOPED_TRACE(cameraSpace);
    mpGame->run([light, cameraSpace] { light->setAttr(cameraSpace ? u32(uLight::ATTR_CAMERA_SPACE) : 0u); });
    for (int i = 0; i < 4; ++i) frame();
    const u8 level = cameraSpace ? 128 : 0;
    EXPECT_EQ(centreLineMismatches([&](f32 ny, u8 out[3]) {
                if (std::fabs(ny) > 0.7f) return false;
                out[0] = out[1] = out[2] = level;
                return true;
              }),
              0);
  }
}

// In the cast pass it covers the whole shadow view with white: every caster
// at once, whatever the shadow camera sees.
class uViewCaster : public cUnit {
  KX_DECLARE_DTI(uViewCaster)
 public:
  void draw(cDraw* d) override {
    if (!(d->getBranchMode() & uShadow::CAST_PASS)) return;
    const sShader* shader = sShader::get();
    const u32 set = shader->getHandle("TFilter");
    const s32 copy = set ? shader->getTechniqueIndex(set, "Copy") : -1;
    if (copy < 0) return;
    d->setTechnique(set, u32(copy));
    d->setTexture(shader->getHandle("tBaseMap"), sScene::get()->getWhiteTexture());
    static const f32 kWhole[4] = {0, 0, 1, 1};
    uFilter::drawQuad(d, kWhole);
  }
};
KX_DEFINE_DTI(uViewCaster, cUnit, 0);

// A grey square at 150 lit head-on by an infinite light; the shadow looks
// at it from the light with a view 40 wide, so the square is dark within 20
// of its centre and lit beyond, with the depth map and with the blurred one.
TEST_F(FogShadowFrameRoadTest, AShadowDarkensTheLitSquareInsideTheShadowsView) {
  // The shadow draws before the square: its cast pass must leave the
  // receivers' constants to the draws after it.
  auto* shadow = new uShadow;
  ASSERT_TRUE(sUnit::get()->addUnit(20, shadow, 1ull << sAppUnit::GROUP_STATIC));
  const u8 black[3] = {0, 0, 0};
  rModel* planeModel = loadFlatSquare("plane", black, 45.0f, 0.5f);
  ASSERT_NE(planeModel, nullptr);
  uBaseModel* plane = place(planeModel, 150.0f);
  lookAlongZUnfiltered(kBackground);
  if (HasFatalFailure()) return;
  auto* light = new uInfiniteLight;
  light->mDir = KxVector3(0, 0, -1);  // towards the light: the camera's side
  ASSERT_TRUE(sUnit::get()->addUnit(20, light, 1ull << sAppUnit::GROUP_STATIC));
  auto* caster = new uViewCaster;
  caster->setDrawMode(1);
  ASSERT_TRUE(sUnit::get()->addUnit(20, caster, 1ull << sAppUnit::GROUP_STATIC));
  shadow->setLight(light);
  shadow->setTarget(plane);
  shadow->mViewSize = 40;

  const f32 halfHeight = 150 * std::tan(camera->mFov * 0.5f * 0.017453294f);
  auto want = [&](f32 ny, u8 out[3]) {
    const f32 y = std::fabs(ny) * halfHeight;
    u8 level;
    if (y < 17)
      level = 0;  // in the shadow
    else if (y > 23 && y < 43)
      level = 128;  // lit: grey 0.5 x n.l 1
    else
      return false;
    out[0] = out[1] = out[2] = level;
    return true;
  };
  struct Case {
    const char* name;
    u32 type;
  } cases[] = {{"depth map", 0}, {"blurred RGB map", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uShadow* s = shadow;
    const u32 type = c.type;
    mpGame->run([s, type] { s->setBufferType(type); });
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_NE(shadow->getMapFrameBuffer(), nullptr);
    EXPECT_EQ(shadow->mLightPos, KxVector3(0, 0, 150 - 1000));
    EXPECT_EQ(centreLineMismatches(want), 0);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
