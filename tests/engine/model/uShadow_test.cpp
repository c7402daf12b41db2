// The shadow map unit: its buffers by type and size, the shadow camera of the
// third pass, the border and blur figures, the receivers' constants, and
// values that would divide by zero or name units of the wrong class.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "engine/framework/uCoord.h"
#include "engine/model/uBaseModel.h"
#include "engine/model/uLight.h"
#include "engine/model/uShadow.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawTexture.h"
#include "tests/engine/render/SceneTestSupport.h"

namespace {

// A model that answers a fixed bounding sphere.
class uSphereModel : public uBaseModel {
  // This class is registered under uBaseModel and uSphereUnit below under cUnit. The target test
  // depends on that difference, as both answer getBoundingSphere.
  KX_DECLARE_DTI(uSphereModel)
 public:
  bool getBoundingSphere(KxVector3* centre, f32* radius) override {
    if (centre) *centre = mCentre;
    if (radius) *radius = mRadius;
    return true;
  }
  KxVector3 mCentre;
  // The target test's figures follow from this radius: 1000 - 50 = 950 for the near distance and
  // 50 * 2.2 = 110 for the view size.
  f32 mRadius = 50;
};
KX_DEFINE_DTI(uSphereModel, uBaseModel, 0);

// Not a model, though it answers a sphere: its sphere must not be read.
class uSphereUnit : public cUnit {
  KX_DECLARE_DTI(uSphereUnit)
 public:
  bool getBoundingSphere(KxVector3* centre, f32* radius) override {
    if (centre) *centre = KxVector3(7, 7, 7);
    if (radius) *radius = 3;
    return true;
  }
};
KX_DEFINE_DTI(uSphereUnit, cUnit, 0);

class ShadowTest : public kxtest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    if (IsSkipped()) return;
    buildWithSceneObjects();
    mpPreviousDevice = cGLDevice::get();
  }
  void TearDown() override {
    // The map size test leaves the current device pointing at a local that is gone by now, so the
    // earlier device is put back before the base class tears down the scene.
    cGLDevice::setCurrent(mpPreviousDevice);
    SceneFixture::TearDown();
  }
  // A shadow that went through its set-up.
  uShadow* shadow(u32 type = 0, bool blur = true) {
    auto* s = new uShadow;
    s->setBufferType(type);
    s->mBlur = blur;
    units->addUnit(0, s, 0);
    frame();
    return s;
  }
  cGLDevice* mpPreviousDevice = nullptr;
};

// The wide border of 8 needs both type 1 and the blur; a depth map ignores the blur flag. The cast
// viewport is inset by half the border on a 256 map, so 8 gives 4 to 252, and the scale is (1 - 8
// / 256) * 0.5 = 0.484375.
TEST_F(ShadowTest, BorderScaleAndCastViewportFollowTheBufferType) {
  struct Case {
    const char* name;
    u32 type;
    bool blur;
    u32 border;
    KxRect viewport;
    bool blurred;
  } cases[] = {
      {"depth map", 0, true, 2, KxRect(1, 1, 255, 255), false},
      {"RGB map blurred", 1, true, 8, KxRect(4, 4, 252, 252), true},
      {"RGB map unblurred", 1, false, 2, KxRect(1, 1, 255, 255), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uShadow* s = shadow(c.type, c.blur);
    ASSERT_TRUE(s->isSetup());
    ASSERT_NE(s->getMapFrameBuffer(), nullptr);
    EXPECT_EQ(s->getBorder(), c.border);
    EXPECT_EQ(s->getScale(), (1.0f - f32(c.border) / 256) * 0.5f);
    EXPECT_EQ(s->getCastViewport(), c.viewport);
    EXPECT_EQ(s->isBlurred(), c.blurred);
    EXPECT_EQ(s->getColorBuffer()->getFormat(), c.type ? 5u : 1u);
    // The blur texture depends on the type alone: the unblurred RGB map has one too.
    EXPECT_EQ(s->getBlurTexture() != nullptr, c.type == 1);
    EXPECT_EQ(s->getDepthTexture()->getFormat(), 8u);
    units->removeUnit(s);
    delete s;
  }
  EXPECT_EQ((1.0f - 2.0f / 256) * 0.5f, 0.49609375f);
}

// The kernel has seven taps but returns four weights, as it is symmetric: w[0] belongs to the
// outermost tap and w[3] to the centre. The sum runs over all seven, giving about 0.070 for w[0]
// and 0.216 for w[3]. The expected curve has a standard deviation of 2. No set-up is needed, since
// the figures use no buffer.
TEST_F(ShadowTest, TheBlurKernelIsANormalisedGaussian) {
  uShadow s;
  f32 w[4], offsets[7];
  ASSERT_TRUE(s.getBlurKernel(w, offsets));
  f32 raw[7], sum = 0;
  for (int i = 0; i < 7; ++i) {
    const f32 x = f32(i - 3);
    sum += raw[i] = std::exp(-x * x / 8) / std::sqrt(8 * 3.1415927f);
    // Offsets are whole texels as a fraction of the 256 map, from -3 / 256 to 3 / 256.
    EXPECT_FLOAT_EQ(offsets[i], x / 256);
  }
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(w[i], raw[i] / sum);
  // A dispersion of 0 or less would make every weight 0 / 0: no blur.
  for (f32 sigma : {0.0f, -1.0f, NAN}) {
    SCOPED_TRACE(sigma);
    s.mBlurDispersion = sigma;
    EXPECT_FALSE(s.getBlurKernel(w, offsets));
  }
}

TEST_F(ShadowTest, MapSizeIsClampedToEightAndTheDeviceLimit) {
  cGLDevice device;
  cGLDevice::ProbeInput in;
  in.maxTextureSize = 512;
  device.probe(in);
  // The limit of 512 has to be current before the shadow is made, so that its set-up and the later
  // size changes both see it.
  cGLDevice::setCurrent(&device);
  uShadow* s = shadow();
  struct Case {
    u32 asked, got;
  } cases[] = {{0, 8}, {3, 8}, {100, 100}, {512, 512}, {513, 512}, {0xffffffffu, 512}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    s->setMapSize(c.asked);
    EXPECT_EQ(s->getMapSize(), c.got);
    u32 w = 0, h = 0;
    // The frame buffer is asked as well as the unit, which shows that the buffers were really
    // rebuilt and not just the stored number changed.
    s->getMapFrameBuffer()->getSize(&w, &h);
    EXPECT_EQ(w, c.got);
    EXPECT_TRUE(std::isfinite(s->getScale()));
    EXPECT_GT(s->getScale(), 0.0f);
  }
  units->removeUnit(s);
  delete s;
}

TEST_F(ShadowTest, ASizeOrTypeChangeAfterSetUpRebuildsTheBuffers) {
  uShadow before;
  before.setMapSize(128);
  EXPECT_EQ(before.getMapFrameBuffer(), nullptr);  // nothing before set-up

  uShadow* s = shadow();
  nDraw::Texture* first = s->getColorBuffer();
  s->setMapSize(256);  // unchanged: kept
  // The same pointer proves that nothing was rebuilt. After a real change the width is compared
  // instead, as a new texture could land at the old one's address.
  EXPECT_EQ(s->getColorBuffer(), first);
  s->setMapSize(128);
  ASSERT_NE(s->getColorBuffer(), nullptr);
  EXPECT_EQ(s->getColorBuffer()->getWidth(), 128u);
  EXPECT_EQ(s->getDepthTexture()->getWidth(), 128u);
  // The new type's buffers take the size set earlier, 128, and going back to type 0 drops the blur
  // texture again.
  s->setBufferType(1);
  EXPECT_EQ(s->getColorBuffer()->getFormat(), 5u);
  ASSERT_NE(s->getBlurTexture(), nullptr);
  EXPECT_EQ(s->getBlurTexture()->getWidth(), 128u);
  s->setBufferType(0);
  EXPECT_EQ(s->getBlurTexture(), nullptr);
  units->removeUnit(s);
  delete s;
}

TEST_F(ShadowTest, TheLightsClassPlacesTheShadowCamera) {
  uShadow* s = shadow();
  s->mTargetPos = KxVector3(10, 0, 0);
  auto* infinite = add(new uInfiniteLight);
  // The length of 2 is deliberate: the light lands at target + (0, 1, 0) * 500, so the direction
  // is normalised first. Unnormalised it would be at y = 1000.
  infinite->mDir = KxVector3(0, 2, 0);
  s->setLight(infinite);
  s->mDistanceToTarget = 500;
  frame();
  EXPECT_EQ(s->mLightPos, KxVector3(10, 500, 0));

  auto* spot = add(new uSpotLight);  // a point light by its class record
  spot->mPos = KxVector3(10, 0, 30);
  s->setLight(spot);
  frame();
  EXPECT_EQ(s->mLightPos, KxVector3(10, 0, 30));
  // For an infinite light the distance is an input; for a point light it is a result, here from
  // (10, 0, 30) to (10, 0, 0).
  EXPECT_EQ(s->mDistanceToTarget, 30.0f);
  // A light exactly on its target would give a distance of 0, so the minimum takes its place.
  spot->mPos = s->mTargetPos;
  frame();
  EXPECT_EQ(s->mDistanceToTarget, uShadow::MIN_DISTANCE);

  auto* sky = add(new uHemiSphereLight);  // neither: nothing changes
  s->setLight(sky);
  s->mLightPos = KxVector3(1, 2, 3);
  s->mDistanceToTarget = 77;
  frame();
  EXPECT_EQ(s->mLightPos, KxVector3(1, 2, 3));
  EXPECT_EQ(s->mDistanceToTarget, 77.0f);

  // A deleted light is forgotten; without a light the distance is measured.
  units->removeUnit(sky);
  delete sky;
  // Nobody called setLight(nullptr): the deletion alone empties the reference.
  EXPECT_EQ(s->getLight(), nullptr);
  frame();
  // The light position stays where it was left, and the distance is sqrt(81 + 4 + 9), about 9.7.
  EXPECT_NEAR(s->mDistanceToTarget, (KxVector3(10, 0, 0) - KxVector3(1, 2, 3)).length(), 1e-4f);
  units->removeUnit(s);
  delete s;
}

TEST_F(ShadowTest, TheTargetsClassDecidesWhatIsRead) {
  uShadow* s = shadow();
  s->mLightPos = KxVector3(0, 1000, 0);
  s->mConvexHullTarget = true;
  auto* model = add(new uSphereModel);
  s->setTarget(model);
  frame();
  EXPECT_EQ(s->mTargetPos, KxVector3(0, 0, 0));
  EXPECT_EQ(s->mNearClipDistance, 950.0f);
  EXPECT_FLOAT_EQ(s->mViewSize, 110.0f);
  s->mProjectionType = 1;
  frame();
  // With projection type 1 the size of 110 at the target's distance of 1000 is brought forward to
  // the near distance of 950: 110 * 950 / 1000 = 104.5.
  EXPECT_FLOAT_EQ(s->mViewSize, 50 * 950 * 2.2f / 1000);
  s->mProjectionType = 0;

  auto* coord = add(new uCoord);  // a position, no sphere
  coord->mPos = KxVector3(5, 0, 0);
  s->setTarget(coord);
  // A value that no sphere here would produce, so a view size that is still 300 shows that none
  // was read. The convex hull switch stays on, which leaves the target's class as the reason.
  s->mViewSize = 300;
  frame();
  EXPECT_EQ(s->mTargetPos, KxVector3(5, 0, 0));
  EXPECT_EQ(s->mViewSize, 300.0f);

  // If its sphere were read, the target would move to (7, 7, 7) and the view size would become 3 *
  // 2.2 = 6.6.
  auto* other = add(new uSphereUnit);  // neither a model nor a transform unit
  s->setTarget(other);
  frame();
  EXPECT_EQ(s->mTargetPos, KxVector3(5, 0, 0));
  EXPECT_EQ(s->mViewSize, 300.0f);

  // The unit is already out of the unit system when it becomes the target, so it is the deletion
  // that has to clear the reference.
  units->removeUnit(coord);
  s->setTarget(coord);
  delete coord;
  EXPECT_EQ(s->getTarget(), nullptr);
  frame();
  EXPECT_EQ(s->mTargetPos, KxVector3(5, 0, 0));  // the last position stays
  units->removeUnit(s);
  delete s;
}

// The up vector changes with the light: looking straight down, the Y axis would be parallel to the
// view direction and span no right axis, so X is used there.
TEST_F(ShadowTest, TheShadowMatrixMapsTheTargetToTheMapCentre) {
  struct Case {
    const char* name;
    KxVector3 lightPos;
    KxVector3 up;
  } cases[] = {
      {"from above", KxVector3(0, 1000, 0), KxVector3(1, 0, 0)},
      {"along the X axis", KxVector3(1000, 0, 0), KxVector3(0, 1, 0)},
      {"along -X", KxVector3(-1000, 0, 0), KxVector3(0, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uShadow* s = shadow();
    s->mLightPos = c.lightPos;
    frame();
    KxMatrix view;
    view.lookAt(c.lightPos, KxVector3(), c.up);
    EXPECT_EQ(s->getShadowView(), view);
    EXPECT_EQ(s->getShadowProjection().m[0][0], 2.0f / 1000);  // orthographic, view size 1000
    // Stored transposed: each row dotted with the point gives a coordinate.
    const KxMatrix& m = s->getShadowMatrix();
    // There is no division by w, which an orthographic projection leaves at 1.
    auto coordOf = [&](const KxVector3& p, u32 row) {
      return m.m[row][0] * p.x + m.m[row][1] * p.y + m.m[row][2] * p.z + m.m[row][3];
    };
    EXPECT_NEAR(coordOf(KxVector3(), 0), 0.5f, 1e-5f);
    EXPECT_NEAR(coordOf(KxVector3(), 1), 0.5f, 1e-5f);
    // Half the view size off the centre lands at the border: 0.5 +- k.
    const KxVector3 side = c.up.cross((KxVector3() - c.lightPos).normalized()) * 500.0f;
    // 500 units are 500 * 2 / 1000 = 1 in clip space, which the scale turns into 0.49609375. The
    // point thus lies 1 / 256 from the map's edge, one texel in, just where the cast viewport
    // ends. The sign depends on the side, hence the absolute value.
    EXPECT_NEAR(std::fabs(coordOf(side, 0) - 0.5f), s->getScale(), 1e-4f);
    units->removeUnit(s);
    delete s;
  }
}

TEST_F(ShadowTest, TheChosenShadowWritesTheReceiversConstants) {
  uShadow* s = shadow();
  s->setBeFlag(cUnit::STATE_ACTIVE);
  s->setFading(true);
  frame();
  scene->setupShadow(&draw);
  EXPECT_EQ(draw.getSlot(shader->getHandle("tShadowColorMap")).value, s->getColorBuffer());
  const f32* b = slot("CBMaterialShadow");
  EXPECT_EQ((std::vector<f32>(b, b + 16)), (std::vector<f32>(&s->getShadowMatrix().m[0][0],
                                                             &s->getShadowMatrix().m[0][0] + 16)));
  // The constants are integers kept in a float buffer. Read as a float, the integer 1 would be a
  // tiny denormal number, so the bits are reinterpreted, not converted.
  EXPECT_EQ(std::bit_cast<s32>(b[16]), 1);  // depth comparison with type 0
  EXPECT_EQ(std::bit_cast<s32>(b[20]), 1);  // fading
  s->setBufferType(1);
  s->setFading(false);
  scene->setupShadow(&draw);
  // The slot is fetched again because the second set-up may have put the constants at another
  // address.
  b = slot("CBMaterialShadow");
  EXPECT_EQ(std::bit_cast<s32>(b[16]), 0);
  EXPECT_EQ(std::bit_cast<s32>(b[20]), 0);
  units->removeUnit(s);
  delete s;
}

}  // namespace

namespace {

// Records the pass, viewport and target of each of its draws.
class uCasterProbe : public cUnit {
  KX_DECLARE_DTI(uCasterProbe)
 public:
  // The state is copied at the moment of the draw, as the pass, viewport and target change between
  // the two draws of one frame.
  void draw(cDraw* d) override {
    passes.push_back(d->getBranchMode());
    viewports.push_back(d->getViewport());
    targets.push_back(d->getFrameBuffer());
  }
  std::vector<u32> passes;
  std::vector<KxRect> viewports;
  std::vector<nDraw::FrameBuffer*> targets;
};
KX_DEFINE_DTI(uCasterProbe, cUnit, 0);

TEST_F(ShadowTest, TheCastPassDrawsTheCastersIntoTheMapInPassFour) {
  auto* caster = add(new uCasterProbe);
  // The records are cleared first, so they hold one scene at a time. The surrounding branch makes
  // an ordinary draw report pass 1.
  auto drawScene = [&] {
    caster->passes.clear();
    caster->viewports.clear();
    caster->targets.clear();
    draw.beginBranch(1, "Primary Scene");
    units->draw(&draw);
    draw.endBranch();
  };
  drawScene();
  EXPECT_EQ(caster->passes, std::vector<u32>{1});  // no shadow yet

  auto* unset = add(new uShadow);  // active without its set-up: no buffers, nothing cast
  drawScene();
  EXPECT_EQ(caster->passes, std::vector<u32>{1});
  units->removeUnit(unset);
  delete unset;

  for (u32 type : {0u, 1u}) {
    SCOPED_TRACE(type);
    uShadow* s = shadow(type);
    drawScene();
    // The shadow's own draw in the cast pass casts nothing again.
    ASSERT_EQ(caster->passes.size(), 2u);
    // The order in which the unit system reaches the shadow and the caster is not assumed, so the
    // cast draw is looked up by its pass.
    const size_t cast = caster->passes[0] == uShadow::CAST_PASS ? 0 : 1;
    EXPECT_EQ(caster->passes[cast], uShadow::CAST_PASS);
    EXPECT_EQ(caster->passes[1 - cast], 1u);
    EXPECT_EQ(caster->viewports[cast], s->getCastViewport());
    EXPECT_EQ(caster->targets[cast], s->getMapFrameBuffer());

    scene->setVisualQuality(~0u & ~sScene::QUALITY_SHADOW);  // the scene's shadow switch
    drawScene();
    EXPECT_EQ(caster->passes, std::vector<u32>{1});
    // All quality bits go back on before the next type, which would otherwise cast nothing.
    scene->setVisualQuality(~0u);
    units->removeUnit(s);
    delete s;
  }
}

}  // namespace
