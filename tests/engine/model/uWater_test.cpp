// The water surface on the unit passes and in a recorded primary pass, with
// a package of the render scene's objects and a test water technique.
#include "engine/model/uWater.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/uCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"
#include "tests/engine/model/ModelDrawTestSupport.h"
#include "tests/engine/render/SceneTestSupport.h"
#include "tools/builders/ModBuilder.h"
#include "tools/shaders/FxCompiler.h"

namespace {

using kxtest::ModBuilder;

// Every wave member starts at 7, so a member the draw leaves alone shows.
const char* const kWaterPackage = R"(
cbuffer CBWorld {
  float4 fWorld[3] = {float4(1, 0, 0, 0), float4(0, 1, 0, 0), float4(0, 0, 1, 0)};
};
cbuffer CBWater {
  float fWaterDetailWorldCoordinate;
  float4 fWaterDetailPhase;
  float4 fWaterDetailScale;
  float4 fWaterDetailHeight;
  float4 fWaterColor;
  float4 fWaterShallowColor;
  float4 fWaterDeepColor;
  float4 fWaterReflectionColor;
  float4 fWaterFresnel;
  bool bWaterOceanWaveEnable;
  float fWaterOceanWavePeakFactor;
  float4 fWaterOcenaWavedDirection[4] = {float4(7, 7, 7, 7), float4(7, 7, 7, 7), float4(7, 7, 7, 7), float4(7, 7, 7, 7)};
  float4 fWaterOceanWaveParam[4] = {float4(7, 7, 7, 7), float4(7, 7, 7, 7), float4(7, 7, 7, 7), float4(7, 7, 7, 7)};
};
TextureCube tCubeMap;
Texture2D tWaterDetailMap;
Texture2D tWaterDetailMap2;
SamplerState SSWater { Filter = MIN_MAG_MIP_POINT; AddressU = WRAP; AddressV = WRAP; };

struct VSWaterOut {
  float4 pos : SV_Position;
};
VSWaterOut VSWater(float3 position : Position) {
  VSWaterOut o;
  float4 p = float4(position, 1);
  o.pos = float4(dot(fWorld[0], p), dot(fWorld[1], p), dot(fWorld[2], p), 1);
  return o;
}
float4 PSWater(VSWaterOut i) : SV_Target {
  float4 detail = tWaterDetailMap.Sample(SSWater, fWaterDetailPhase.xy) * fWaterDetailHeight.x;
  return fWaterColor * fWaterFresnel.z + detail * fWaterOceanWaveParam[0].x + fWaterOcenaWavedDirection[0];
}
technique TWater {
  pass Default { VertexShader = VSWater; PixelShader = PSWater; }
}
)";

constexpr f32 kPi = 3.14159265f;

// Each test gets a package holding the scene's objects and the water technique, and its own
// resource manager. The draw, the shader and the unit list come from the base fixture.
class WaterTest : public kxtest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // A skip raised in the base set-up only leaves that function, so it has to be tested here
    // before anything is built.
    if (IsSkipped()) return;
    kxtest::MfxBuilder b;
    std::string error;
    ASSERT_TRUE(kxtools::FxCompiler::compileText("water.fx", kWaterPackage, &b, &error)) << error;
    // The scene's objects go into the same builder as the compiled water text, so one package
    // serves both. They have to be added before build() turns the builder into the package.
    addSceneObjects(b);
    build(b);
    // A fatal assertion inside build() returns from build() alone. Without this test the set-up
    // would go on with no usable package.
    if (HasFatalFailure()) return;
    resources = new sResource;
  }
  void TearDown() override {
    delete units;  // the water releases its model first
    // The pointer is inherited, so it is cleared to keep the base tear-down from meeting the
    // deleted list.
    units = nullptr;
    // Some tests load no model at all, hence the null test. The fixture's own reference goes
    // before the resource manager that loaded the model.
    if (model) model->release();
    delete resources;
    SceneFixture::TearDown();
  }

  // A triangle of the scene's "IAPos" layout, its bounding sphere given.
  rModel* loadModel(const std::array<f32, 4>& sphere = {0, 0, 0, 1}) {
    // The model is built as bytes in memory, so no file on disk is needed. The result replaces the
    // fixture's single model pointer, and only that one is released at the end, so a test should
    // load at most one.
    ModBuilder m = ModBuilder::triangle({"water"});
    m.sphere = sphere;
    std::vector<u8> bytes = m.build();
    KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    model = static_cast<rModel*>(resources->loadFromStream(&stream, &rModel::DTI, "model\\water", 2));
    EXPECT_NE(model, nullptr);
    return model;
  }
  uWater* water(bool withModel = true) {
    auto* w = add(new uWater);
    // A model the test has loaded beforehand is taken as it is, which is how a test sets its own
    // bounding sphere. Otherwise the default triangle with a sphere of radius 1 is loaded here.
    if (withModel) w->setModel(model ? model : loadModel());
    return w;
  }
  // One primary pass of the unit looking down -Z; its indexed draws.
  std::vector<const cDraw::Tag*> record(uWater* w) {
    kxtest::lookDownZ(draw);
    // Tags of earlier calls stay in the list, so a test that records several times must count from
    // here to see only the draws of this pass.
    const u32 before = draw.getTagNum();
    draw.beginBranch(1, "Primary Scene");
    w->draw(&draw);
    // Layer and blend word are read before the branch ends, so they show the state the unit's draw
    // left behind.
    lastLayer = draw.getLayer();
    lastBlend = draw.getBlendWord();
    draw.endBranch();
    std::vector<const cDraw::Tag*> out;
    kxtest::collectIndexedDraws(draw.getTags() + before, draw.getTagNum() - before, out);
    return out;
  }
  // Floats of a member in a buffer the draw bound.
  const f32* memberOf(const void* buffer, const char* name) {
    // Bits 12 to 21 of the handle hold the member's offset counted in floats, not bytes. A handle
    // with 5 in those bits points 5 floats, or 20 bytes, into the buffer. The same offset fits
    // whichever bound buffer the member belongs to, so the caller must pass the right one.
    const u32 h = shader->getMemberHandle(name);
    EXPECT_NE(h, 0u) << name;
    return static_cast<const f32*>(buffer) + ((h >> 12) & 0x3ff);
  }
  // Compares only as many floats as the list holds, so a caller leaves out trailing components it
  // makes no claim about. The index has already moved on when the message is written, hence the i
  // - 1.
  static void expectRow(const f32* got, std::initializer_list<f32> want, const char* what) {
    u32 i = 0;
    for (f32 v : want) EXPECT_NEAR(got[i++], v, 1e-6f) << what << "[" << i - 1 << "]";
  }

  sResource* resources = nullptr;
  rModel* model = nullptr;
  // Both belong to the latest record() call and are overwritten by the next.
  u32 lastLayer = 0, lastBlend = 0;
};

TEST_F(WaterTest, ItsConstantsAreThoseOfTheTableForAFrame) {
  uWater* w = water();
  // The constant is the reverse of this setting: 0 here is expected as 1 in
  // fWaterDetailWorldCoordinate.
  w->mDetailCoordinate = 0;
  w->mDetailSpeed = KxFloat2{{0.125f, 0.25f}};
  w->mDetailSpeed2 = KxFloat2{{0.5f, -0.25f}};
  // Scales reach the shader as reciprocals: 1 / 50 = 0.02 and 1 / 4 = 0.25. The two detail layers
  // share one vector, the first in x and the second in y.
  w->mDetailScale = 50.0f;
  w->mDetailScale2 = 4.0f;
  w->mDetailHeight = 2.0f;
  w->mDetailHeight2 = 0.5f;
  // Colour bytes arrive divided by 255, so 51 becomes 0.2, 102 becomes 0.4 and 153 becomes 0.6.
  w->mWaterColor = KxColor(255, 0, 51, 255);
  w->mShallowColor = KxColor(0, 255, 102, 255);
  w->mDeepColor = KxColor(51, 102, 0, 153);
  w->mReflectionColor = KxVector4(0.5f, 0.25f, 1, 0.75f);
  w->mFresnelExp = 2, w->mFresnelBias = 0.25f, w->mFresnelFactor = 0.5f;
  w->mOceanWaveEnable = true;
  w->mOceanWaveFactor = -0.5f;
  w->getWave(0)->mDirection = 90.0f;
  w->getWave(0)->mAmplitude = 3.0f;
  w->getWave(0)->mWaveLength = 50.0f;
  w->getWave(1)->mEnable = false;
  w->getWave(2)->mDirection = 180.0f;
  w->getWave(2)->mWaveLength = 0.0f;  // stands still instead of dividing
  // One frame moves the detail phases from 0 by one step of their speeds, which is why the phase
  // row below equals the speeds themselves.
  frame();

  const std::vector<const cDraw::Tag*> draws = record(w);
  ASSERT_EQ(draws.size(), 1u);
  const void* cb = kxtest::boundData(shader, draws[0], "CBWater");
  ASSERT_NE(cb, nullptr);
  expectRow(memberOf(cb, "fWaterDetailWorldCoordinate"), {1}, "world coordinate");
  expectRow(memberOf(cb, "fWaterDetailPhase"), {0.125f, 0.25f, 0.5f, -0.25f}, "phase");
  expectRow(memberOf(cb, "fWaterDetailScale"), {0.02f, 0.25f, 0, 0}, "scale");
  expectRow(memberOf(cb, "fWaterDetailHeight"), {2, 0.5f, 0, 0}, "height");
  expectRow(memberOf(cb, "fWaterColor"), {1, 0, 0.2f, 1}, "colour");
  expectRow(memberOf(cb, "fWaterShallowColor"), {0, 1, 0.4f, 1}, "shallow");
  expectRow(memberOf(cb, "fWaterDeepColor"), {0.2f, 0.4f, 0, 0.6f}, "deep");
  expectRow(memberOf(cb, "fWaterReflectionColor"), {0.5f, 0.25f, 1, 0.75f}, "reflection");
  expectRow(memberOf(cb, "fWaterFresnel"), {2, 0.25f, 0.5f, 0}, "fresnel");
  // A shader bool takes four bytes and holds an integer, so its bits are copied out instead of
  // being read as a float.
  s32 enable = 0;
  std::memcpy(&enable, memberOf(cb, "bWaterOceanWaveEnable"), 4);
  EXPECT_EQ(enable, 1);
  expectRow(memberOf(cb, "fWaterOceanWavePeakFactor"), {-0.5f}, "peak");
  const f32* dir = memberOf(cb, "fWaterOcenaWavedDirection");
  const f32* param = memberOf(cb, "fWaterOceanWaveParam");
  // Directions are set in degrees and come out as (cos, 0, -sin). 90 degrees gives -1 in z, and
  // 180 degrees gives -1 in x.
  expectRow(dir + 0, {std::cos(90 * 0.017453294f), 0, -1}, "direction 0");
  expectRow(dir + 4, {0, 0, 0}, "direction of the disabled wave");
  expectRow(dir + 8, {-1, 0, -std::sin(180 * 0.017453294f)}, "direction 2");
  expectRow(dir + 12, {1, 0, 0}, "direction 3");
  // A parameter row is amplitude, reciprocal of the wave length, and phase, so a length of 50
  // gives 0.02. The phase is read back from the wave because its starting value is not fixed.
  expectRow(param + 0, {3, 0.02f, w->getWave(0)->mPhase}, "wave 0");
  // A disabled wave gets neutral values in place of its own settings: no direction, no amplitude,
  // and 1 as the length factor.
  expectRow(param + 4, {0, 1, 0}, "the disabled wave");
  expectRow(param + 8, {0, 0, w->getWave(2)->mPhase}, "a wave of no length");
  // Wave 3 was never touched, so this row shows the defaults: amplitude 0 and a length of 100,
  // whose reciprocal is 0.01.
  expectRow(param + 12, {0, 0.01f, w->getWave(3)->mPhase}, "wave 3");

  const void* world = kxtest::boundData(shader, draws[0], "CBWorld");
  ASSERT_NE(world, nullptr);
  expectRow(static_cast<const f32*>(world), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, "world");
}

TEST_F(WaterTest, WithoutOceanWavesTheWaveMembersKeepTheBuffersValues) {
  uWater* w = water();
  // This amplitude must not reach the buffer. Ocean waves are off by default, so the whole wave
  // block has to stay at the 7s of the package.
  w->getWave(0)->mAmplitude = 3.0f;
  frame();
  const std::vector<const cDraw::Tag*> draws = record(w);
  ASSERT_EQ(draws.size(), 1u);
  const void* cb = kxtest::boundData(shader, draws[0], "CBWater");
  ASSERT_NE(cb, nullptr);
  expectRow(memberOf(cb, "fWaterOcenaWavedDirection"), {7, 7, 7, 7}, "direction");
  // Twelve floats on is the fourth and last row, so the end of the array is covered as well as its
  // start.
  expectRow(memberOf(cb, "fWaterOceanWaveParam") + 12, {7, 7, 7, 7}, "parameters");
  s32 enable = 1;
  std::memcpy(&enable, memberOf(cb, "bWaterOceanWaveEnable"), 4);
  EXPECT_EQ(enable, 0);
}

TEST_F(WaterTest, TheWaterColoursAlphaChoosesTheLayerAndTheBlending) {
  // The blend words of the two presets, without the word's changed bit.
  cDraw reference;
  reference.setBlendMode(0, KxColor(255, 255, 255, 255));
  const u32 opaque = reference.getBlendWord() & ~1u;
  reference.setBlendMode(1, KxColor(255, 255, 255, 255));
  const u32 blended = reference.getBlendWord() & ~1u;
  struct Case {
    u8 alpha;
    u32 layer;
    u32 blend;
  } cases[] = {{255, 2, opaque}, {254, 5, blended}, {0, 5, blended}};
  // Only a full alpha of 255 counts as opaque and goes to layer 2. 254 is already blended in layer
  // 5, so the border lies between these two cases.
  uWater* w = water();
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.alpha));
    w->mWaterColor.a = c.alpha;
    frame();
    // Even an alpha of 0 still issues the draw; the water is not dropped when it is fully
    // transparent.
    EXPECT_EQ(record(w).size(), 1u);
    EXPECT_EQ(lastLayer, c.layer);
    EXPECT_EQ(lastBlend & ~1u, c.blend);
  }
}

TEST_F(WaterTest, TheDetailPhasesKeepTheFractionWithTheDividendsSign) {
  struct Case {
    f32 speed;
    f32 phases[5];
  } cases[] = {{0.25f, {0.25f, 0.5f, 0.75f, 0, 0.25f}}, {-0.25f, {-0.25f, -0.5f, -0.75f, 0, -0.25f}},
               {1.5f, {0.5f, 0, 0.5f, 0, 0.5f}}};
  // Each frame adds the speed and drops the whole part. With 1.5 the sums are 1.5, kept as 0.5,
  // then 2.0, kept as 0, and so on. With -0.25 the phase runs down to -0.75 and then to 0, never
  // jumping to a positive value. Every number here is exact in binary, so no error builds up.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    uWater* w = water(false);  // the phases run without a model too
    w->mDetailSpeed = KxFloat2{{c.speed, 0}};
    w->mDetailSpeed2 = KxFloat2{{0, c.speed}};
    for (f32 want : c.phases) {
      frame();
      EXPECT_FLOAT_EQ(w->getDetailPhase().v[0], want);
      EXPECT_FLOAT_EQ(w->getDetailPhase2().v[1], want);
    }
    EXPECT_TRUE(record(w).empty());  // nothing to draw without a model
    // The unit leaves the list before it is deleted, so the list keeps no dangling pointer. The
    // next case then starts from a new unit whose phases are 0.
    units->removeUnit(w);
    delete w;
  }
}

TEST_F(WaterTest, TheWorldMatrixScalesThenTurnsAboutZThenXThenY) {
  struct Case {
    const char* name;
    KxVector3 angle, scale, pos, in, out;
  } cases[] = {
      {"x by a right angle: y to z", {kPi / 2, 0, 0}, {1, 1, 1}, {}, {0, 1, 0}, {0, 0, 1}},
      {"z before y", {0, kPi / 2, kPi / 2}, {1, 1, 1}, {}, {1, 0, 0}, {0, 1, 0}},
      {"z before x", {kPi / 2, 0, kPi / 2}, {1, 1, 1}, {}, {1, 0, 0}, {0, 0, 1}},
      {"scale first, then the position", {0, 0, kPi / 2}, {2, 3, 4}, {10, 20, 30}, {1, 0, 0}, {10, 22, 30}},
  };
  // The inputs are picked so that another order gives another result. In "z before y", z takes (1,
  // 0, 0) to (0, 1, 0) and y leaves that alone; y first would end at (0, 0, -1). In the last case
  // the scale gives (2, 0, 0), the turn (0, 2, 0) and the position (10, 22, 30); scaling after the
  // turn would give 23 in y.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uWater* w = water(false);
    w->mAngle = c.angle;
    w->mScale = c.scale;
    w->mPos = c.pos;
    frame();
    const KxVector3 got = w->getWorldMatrix().transformCoord(c.in);
    EXPECT_NEAR(got.x, c.out.x, 1e-5f);
    EXPECT_NEAR(got.y, c.out.y, 1e-5f);
    EXPECT_NEAR(got.z, c.out.z, 1e-5f);
    units->removeUnit(w);
    delete w;
  }
}

TEST_F(WaterTest, TheBoundingSphereFollowsTheWorldAndTheLargestScale) {
  // Loaded before water(), which then takes this model instead of the default one.
  loadModel({1, 2, 3, 2});
  uWater* w = water();
  w->mScale = KxVector3(1, 3, 2);
  w->mPos = KxVector3(10, 0, 0);
  frame();
  // The centre (1, 2, 3) times the scale (1, 3, 2) is (1, 6, 6), and the position adds 10 in x.
  // The radius 2 grows by the largest scale, 3, to 6, so the sphere still encloses the stretched
  // model.
  EXPECT_EQ(w->getSphereCentre(), KxVector3(11, 6, 6));
  EXPECT_EQ(w->getSphereRadius(), 6.0f);
  w->shiftOrigin(KxVector3(0, 5, 0), KxVector3());  // moves the position only
  EXPECT_EQ(w->mPos, KxVector3(10, 5, 0));
  // The sphere still has the values of the last frame, since no frame ran after the shift.
  EXPECT_EQ(w->getSphereCentre(), KxVector3(11, 6, 6));
}

TEST_F(WaterTest, AWavePhaseAdvancesBySecondsAndWrapsAtATurn) {
  sMain main;
  struct Case {
    f32 fps;
    f32 velocity;
    f32 perFrame;
  } cases[] = {{30, uWater::TWO_PI, uWater::TWO_PI / 30}, {60, 3.0f, 0.05f}, {0, 3.0f, 0}};
  // A step is the angular velocity divided by the frame rate: 3 / 60 = 0.05 per frame. A rate of 0
  // must give a step of 0 and not a division by zero.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    main.setFps(c.fps);
    uWater* w = water(false);
    uWater::Wave* wave = w->getWave(0);
    wave->mEnable = false;  // disabled waves advance too
    wave->mAngularVelocity = c.velocity;
    // The starting phase may be anything within one turn, so only its range is checked and the
    // expected value starts from it.
    EXPECT_GE(wave->mPhase, 0.0f);
    EXPECT_LT(wave->mPhase, uWater::TWO_PI);
    f32 want = wave->mPhase;
    // Forty frames at a thirtieth of a turn each pass a full turn, so the first case wraps
    // wherever the phase began.
    for (int i = 0; i < 40; ++i) {
      frame();
      want = std::fmod(want + c.perFrame, uWater::TWO_PI);
      ASSERT_NEAR(wave->mPhase, want, 1e-4f) << i;
      ASSERT_LT(wave->mPhase, uWater::TWO_PI);
    }
    units->removeUnit(w);
    delete w;
  }
}

TEST_F(WaterTest, IsMadeByClassNameAndSetUpThroughItsProperties) {
  const KxDTI* type = KxDTI::findByName("uWater");
  ASSERT_NE(type, nullptr);
  auto* w = kxCast<uWater>(type->newInstance());
  ASSERT_NE(w, nullptr);
  add(w);
  EXPECT_EQ(w->getDrawMode(), 1u);
  w->setPropertyF32("mDetailScale", 0.0f);  // a scale of 0 gives 0, not infinity
  w->setPropertyBool("mOceanWaveEnable", true);
  uWater::Constants c;
  // Called directly, with no model, frame or draw, so the result depends only on the defaults and
  // the two properties just set.
  w->computeConstants(&c);
  EXPECT_EQ(c.detailScale[0], 0.0f);
  EXPECT_EQ(w->mOceanWaveEnable, true);
}

}  // namespace
