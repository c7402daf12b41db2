// The colour fog on the game's main system, through the whole frame road on
// Mesa: two emissive squares at two distances behind a colour fog on the
// engine's own package, read back from the back buffer; hiding the colour
// fog takes its fog out of the following frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/model/uCamera.h"
#include "engine/model/uColorFog.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/sShader.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "tests/engine/framework/PackagedGameMainFixture.h"
#include "tests/engine/model/FrameRoadTestSupport.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"
#include "tools/shaders/FxCompiler.h"
#include "tools/shaders/ShaderPackage.h"

namespace {

using kxtest::ModBuilder;
using kxtest::ModPrimitive;

// White fog over three darker colours can only raise a channel, so each square's fogged and plain
// pictures differ clearly: near green is 40 plain and about 61 fogged, far red 30 and about 97.
// The background colour differs from both squares.
constexpr u8 kNear[3] = {230, 40, 20};
constexpr u8 kFar[3] = {30, 200, 60};
constexpr u8 kBackground[3] = {20, 40, 160};
constexpr u8 kFog[3] = {255, 255, 255};
constexpr f32 kNearZ = 50, kFarZ = 150, kFogEnd = 200;

// Runs on the packaged game main. buildScene() must come before mismatches(), which reads the
// camera's field of view.
class FogFrameRoadTest : public kxtest::PackagedGameMainTest {
 protected:
  void SetUp() override {
    std::string error;
    kxtest::MfxBuilder b;
    // The source is a single include, so the compiler needs the shader directory, with its
    // trailing slash, to find the package text. A failed compile ends SetUp before the main system
    // starts.
    ASSERT_TRUE(kxtools::FxCompiler::compileText("fog.fx", "#include \"ShaderPackage.fx\"\n", &b, &error,
                                                 kxtools::shaderSourceDirectory() + "/"))
        << error;
    startWithPackage(b.build());
  }
  void TearDown() override {
    // Gives back the references loadSquare() collected while the base fixture's systems still
    // stand.
    for (rModel* m : models) m->release();
    models.clear();
    PackagedGameMainTest::TearDown();
  }

  // A square facing the camera, lit by nothing but its emissive colour.
  rModel* loadSquare(const char* name, const u8 colour[3], f32 half) {
    const sShader* shader = sShader::get();
    const u32 cb = shader->getHandle("CBMaterial");
    // Every float starts at zero, and only float 3 and the colour in floats 4 to 6 are set, so the
    // buffer must hold at least seven. Red 230 becomes about 0.902.
    std::vector<f32> data(shader->getConstantBufferSize(cb), 0.0f);
    data[3] = 1.0f;
    for (int i = 0; i < 3; ++i) data[4 + i] = colour[i] / 255.0f;
    kxtest::MrlBuilder f;
    f.setIdentity(shader->getIdentity());
    kxtest::MrlMaterial m;
    m.name = "surface";
    m.cull = 0;
    kxtest::MrlEntry e;
    e.slot = "CBMaterial";
    e.data = data;
    m.entries = {e};
    f.addMaterial(m);
    const std::vector<u8> mrl = f.build();
    // Written before the model load below and under the same base name; "surface" has to match the
    // name in the model's material list.
    EXPECT_TRUE(root.write(std::string("nativeIOS/model/") + name + ".mrl", std::string(mrl.begin(), mrl.end())));

    const nDraw::InputLayout* layout = shader->getInputLayout(shader->getHandle("IAMaterialNonSkin"));
    EXPECT_NE(layout, nullptr);
    if (!layout) return nullptr;
    const u32 stride = layout->getStride();
    ModBuilder mod;
    mod.materials = {"surface"};
    mod.partsNumbers = {0};
    ModPrimitive p;
    p.vertexFormat = ModBuilder::layoutHandle("IAMaterialNonSkin");
    p.indexCount = 4;
    p.topology = 4;
    kxtest::ModBox box;
    // A corner lies about 1.41 times half from the centre, so a radius of twice half encloses the
    // square.
    box.radius = half * 2.0f;
    p.boxes = {box};
    mod.primitives = {p};
    const f32 corners[4][2] = {{-half, half}, {half, half}, {-half, -half}, {half, -half}};
    mod.vertexData.assign(size_t(stride) * 4, 0);
    for (u32 i = 0; i < 4; ++i) {
      const f32 v[8] = {corners[i][0], corners[i][1], 0, 0, 0, -1, 0, 0};
      // The copy is capped at the stride so a short vertex doesn't spill into the next one; in a
      // longer vertex the remaining bytes stay zero.
      std::memcpy(&mod.vertexData[size_t(i) * stride], v, std::min<size_t>(sizeof v, stride));
    }
    mod.indices = {0, 1, 2, 3};
    mod.sphere = {0, 0, 0, half * 2.0f};
    mod.boxMin = {-half, -half, -1};
    mod.boxMax = {half, half, 1};
    const std::vector<u8> bytes = mod.build();
    KxMemoryStream stream(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    const std::string path = std::string("model\\") + name;
    auto* model = static_cast<rModel*>(sResource::get()->loadFromStream(&stream, &rModel::DTI, path.c_str(), 2));
    if (model) models.push_back(model);
    return model;
  }

  void place(rModel* model, f32 z) {
    auto* u = new uBaseModel;
    u->setModel(model);
    u->mPos = KxVector3(0, 0, z);
    u->setDrawMode(1);
    u->setDrawView(1);
    EXPECT_TRUE(sUnit::get()->addUnit(20, u, 1ull << sAppUnit::GROUP_STATIC));
  }

  // The far square must show around the near one. Seen from the origin, the near edge has slope
  // 10/50 = 0.2 and the far edge 45/150 = 0.3, so the far colour fills the band between them.
  void buildScene() {
    rModel* nearModel = loadSquare("near", kNear, 10.0f);
    rModel* farModel = loadSquare("far", kFar, 45.0f);
    ASSERT_NE(nearModel, nullptr);
    ASSERT_NE(farModel, nullptr);
    place(farModel, kFarZ);
    place(nearModel, kNearZ);
    camera = new uFreeCamera;
    camera->mCameraPos = KxVector3(0, 0, 0);
    camera->mTargetPos = KxVector3(0, 0, 100);
    ASSERT_TRUE(sUnit::get()->addUnit(8, camera, 1ull << sAppUnit::GROUP_STATIC));
    sAppCamera* cameras = mpMain->getCamera();
    cameras->setViewportCamera(0, camera);
    cameras->setViewportEnable(2, false);
    cameras->mBGColor = KxColor(kBackground[0], kBackground[1], kBackground[2], 255);
    sRender* render = mpMain->getRender();
    // Both are switched off because expected() models the fog alone, with no further filtering of
    // the picture.
    render->setSceneCombineFilter(false);
    render->setPropertyBool("mEnableFXAA", false);

    fog = new uColorFog;
    // expected() divides the distance by kFogEnd alone, which relies on a start of 0 and a density
    // of 1.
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
    // The constant turns degrees into radians. With ny 0.7 and 40 degrees the slope is about
    // 0.255, so a point at depth 150 is about 154.8 away and gets a fog amount of about 0.31.
    const f32 slope = ny * std::tan(fovDegrees * 0.5f * 0.017453294f);
    const f32 distance = z * std::sqrt(1 + slope * slope);
    const f32 amount = fogged ? std::clamp(distance / kFogEnd, 0.0f, 1.0f) * 0.4f : 0.0f;
    for (int i = 0; i < 3; ++i) out[i] = u8(std::lround(colour[i] + (kFog[i] - colour[i]) * amount));
  }

  // Misses of the pixels on the picture's vertical centre line: the near
  // square inside 40 % of the half height, the far one between 62 % and 76 %.
  int mismatches(bool fogged) {
    s32 w = 0, h = 0;
    const std::vector<u8> px = readBackBuffer(&w, &h);
    if (w <= 0) {
      ADD_FAILURE() << "no back buffer";
      return 1;
    }
    const KxRect r = mpMain->getCamera()->getGameRect();
    // The rectangle counts from the top and the pixel rows from the bottom, hence h - r.bottom.
    const s32 x0 = r.left, y0 = h - r.bottom, pw = r.right - r.left, ph = r.bottom - r.top;
    const s32 x = x0 + pw / 2;
    int bad = 0;
    for (s32 y = y0; y < y0 + ph; ++y) {
      // Half a pixel is added to sample row centres: with 320 rows, ny runs from -0.997 to 0.997.
      const f32 ny = 2.0f * (f32(y - y0) + 0.5f) / f32(ph) - 1.0f;
      u8 want[3];
      // The gaps between the bands skip the square edges. The bands fit only while the tangent of
      // half the field of view lies between 0.2/0.62 and 0.3/0.76, roughly 36 to 43 degrees in
      // full. Both bands and expected() are symmetric in ny.
      if (std::fabs(ny) < 0.40f)
        expected(kNear, kNearZ, ny, camera->mFov, fogged, want);
      else if (std::fabs(ny) > 0.62f && std::fabs(ny) < 0.76f)
        expected(kFar, kFarZ, ny, camera->mFov, fogged, want);
      else
        continue;
      const u8* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      // A channel may be off by 3; alpha isn't compared.
      if (std::abs(p[0] - want[0]) > 3 || std::abs(p[1] - want[1]) > 3 || std::abs(p[2] - want[2]) > 3) {
        // Only the first three misses are printed, but all are counted.
        if (bad < 3)
          ADD_FAILURE() << "(" << x << ", " << y << "): " << int(p[0]) << " " << int(p[1]) << " " << int(p[2])
                        << " instead of " << int(want[0]) << " " << int(want[1]) << " " << int(want[2]);
        ++bad;
      }
    }
    return bad;
  }

  // One reference per loaded model, released in TearDown.
  std::vector<rModel*> models;
  uFreeCamera* camera = nullptr;
  uColorFog* fog = nullptr;
};

TEST_F(FogFrameRoadTest, TheColourFogTintsBothDistancesUntilItIsHidden) {
  buildScene();
  // A failed ASSERT in buildScene() returns only from that helper, so the test has to stop itself
  // here.
  if (HasFatalFailure()) return;
  // Set-up, the second pass's copy, and the two-update delay of the picture.
  for (int i = 0; i < 5; ++i) frame();
  ASSERT_NE(fog->getFog(), nullptr);
  EXPECT_EQ(mismatches(true), 0);

  // A lambda can't capture a member by name, so the pointer is copied to a local first.
  uColorFog* colour = fog;
  mpGame->run([colour] { colour->setDraw(false); });
  // The picture lags behind the updates, so one frame after hiding would still show fog.
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(mismatches(false), 0);
  // GL keeps an error flag until it is read, so this also catches errors raised in earlier frames.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
