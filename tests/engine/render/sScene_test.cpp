// The render scene: registration and sorting, the lighting, ambient, fog and
// shadow constants of a draw, the default textures and the environment map.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <thread>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/model/uFog.h"
#include "engine/model/uLight.h"
#include "engine/model/uShadow.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "engine/render/uColorCorrectFilter.h"
#include "engine/render/uBloomFilter.h"
#include "engine/render/uBlurFilter.h"
#include "engine/render/uHazeFilter.h"
#include "engine/render/uBokehFilter.h"
#include "engine/render/uFilter.h"
#include "engine/render/uImagePlaneFilter.h"
#include "tests/engine/render/SceneTestSupport.h"
#include "tools/builders/KxTexBuilder.h"

namespace {

// A light whose record carries its id in float 0 and whose coefficients are
// L[c][k] = 10 (c + 1) + k.
class uProbeLight : public uLight {
  KX_DECLARE_DTI(uProbeLight)
 public:
  void set(u32 type, bool local, u32 priority) {
    // The kind is set with the attributes the light already has; a test that needs others calls
    // setAttr on the light it gets back.
    setKind(type, local, getAttr());
    setPriority(priority);
  }
  void getLightData(f32 r[16], cDraw*) override {
    for (u32 i = 0; i < 16; ++i) r[i] = 0.0f;
    // The id is made from the priority, so a row that reads 109 came from the light of priority 9.
    // Lights of equal priority share an id.
    r[0] = f32(100 + getPriority());
    r[11] = 0.5f;
    // Floats 12 to 14 are the colour and 15 the balance, stored as mBalance + 1: a member value of
    // -0.5 is handed on as 0.5, and 0 as 1. The three colour parts differ, so a swapped channel
    // would show.
    r[12] = 1.0f, r[13] = 0.5f, r[14] = 0.25f, r[15] = mBalance + 1;
  }
  // Adds to the sum instead of assigning, so a second contributing light would double the values.
  // The ambient test relies on this to notice a light that should have been left out.
  void addAmbient(SHCoef& sh, const KxVector3&) override {
    for (u32 c = 0; c < 3; ++c)
      for (u32 k = 0; k < 9; ++k) sh[c][k] += f32(10 * (c + 1) + k);
  }
};
KX_DEFINE_DTI(uProbeLight, uLight, 0);

class uProbeShadow : public uShadow {
  KX_DECLARE_DTI(uProbeShadow)
 public:
  // Only counts and writes no constants. The shadow test can thus tell a scene that hands the work
  // to the unit from one that binds its own defaults.
  void setupReceiver(cDraw*) override { ++mCalls; }
  u32 mCalls = 0;
};
KX_DEFINE_DTI(uProbeShadow, uShadow, 0);

class SceneTest : public kxtest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // A skip in the base SetUp returns from that function alone, so without this check the scene
    // objects would be built for a test that is not going to run.
    if (IsSkipped()) return;
    buildWithSceneObjects();
  }
  uProbeLight* light(u32 type, bool local, u32 priority) {
    auto* l = add(new uProbeLight);
    l->set(type, local, priority);
    return l;
  }
  // Float 0 of each fLightPos row: the ids of the selected lights (1 for an empty record).
  std::vector<f32> selectedIds() {
    // A row is four floats wide, hence the step of 4 between the ids.
    const f32* b = slot("CBLighting");
    return {b[0], b[4], b[8], b[12]};
  }
  // The draw's bounds in the lighting tests: radius 1 around the origin. A light with a bounds
  // sphere must reach it to be selected.
  KxSphere origin{0, 0, 0, 1};
};

TEST_F(SceneTest, UnitsSortByKindThenLightPriority) {
  auto* point5 = light(uLight::TYPE_POINT, true, 5);
  auto* point9 = light(uLight::TYPE_POINT, true, 9);
  auto* infinite = add(new uInfiniteLight);
  auto* ambient = add(new uAmbientLight);
  auto* fog = add(new uFog);
  auto* filter = add(new uBloomFilter);
  auto* shadow = add(new uShadow);
  auto* killed = add(new uInfiniteLight);
  killed->setBeFlag(cUnit::STATE_KILL);
  cUnit* plain = add(new cUnit);
  // The plain unit is registered by hand and so must be taken out by hand at the end of the test.
  scene->registerUnit(plain);
  scene->update();

  ASSERT_EQ(scene->getUnitNum(), 9u);
  // In sorted order: two point lights, then one each of infinite light, ambient light, fog, filter
  // and shadow. The last kind holds two, the killed light and the plain unit, because update()
  // moves a killed unit there instead of dropping it. The sum is the 9 units registered.
  const u32 counts[sScene::KIND_MAX] = {2, 1, 1, 1, 1, 1, 2};
  u32 start = 0;
  for (u32 k = 0; k < sScene::KIND_MAX; ++k) {
    EXPECT_EQ(scene->getKindCount(k), counts[k]) << "kind " << k;
    // Kinds lie back to back, so each one starts at the sum of the counts before it: 0, 2, 3, 4,
    // 5, 6, 7.
    EXPECT_EQ(scene->getKindStart(k), start) << "kind " << k;
    start += counts[k];
  }
  EXPECT_EQ(scene->getUnit(0), point9);  // higher priority first
  EXPECT_EQ(scene->getUnit(1), point5);
  EXPECT_EQ(scene->getUnit(2), infinite);
  EXPECT_EQ(scene->getUnit(3), ambient);
  EXPECT_EQ(scene->getUnit(4), fog);
  EXPECT_EQ(scene->getUnit(5), filter);
  EXPECT_EQ(scene->getUnit(6), shadow);
  scene->unregisterUnit(plain);  // it does not leave by itself
}

TEST_F(SceneTest, RegistrationIgnoresNullStrangersAndOverflowAndResetForgetsAll) {
  auto* a = add(new uFog);
  cUnit stranger;
  scene->registerUnit(nullptr);
  scene->unregisterUnit(&stranger);
  scene->unregisterUnit(nullptr);
  EXPECT_EQ(scene->getUnitNum(), 1u);
  EXPECT_EQ(scene->getUnit(0), a);
  // Forgetting is not deleting: the fog is still alive afterwards and is passed to unregisterUnit
  // below.
  scene->reset();
  EXPECT_EQ(scene->getUnitNum(), 0u);
  scene->unregisterUnit(a);  // already forgotten: nothing happens
  EXPECT_EQ(scene->getUnitNum(), 0u);
}

TEST_F(SceneTest, RegistrationStopsAtHalfTheCapacity) {
  delete scene;
  // With a capacity of 8 the limit is 4 units, so of the five fogs made next the last is refused.
  scene = new sScene(8);
  std::vector<uFog*> fogs;
  for (u32 i = 0; i < 5; ++i) fogs.push_back(add(new uFog));
  EXPECT_EQ(scene->getUnitNum(), 4u);
  scene->update();
  EXPECT_EQ(scene->getKindCount(sScene::KIND_FOG), 4u);
  // The newcomer is the one turned away; the four already registered keep their places.
  for (u32 i = 0; i < 4; ++i) EXPECT_NE(scene->getUnit(i), fogs[4]);
  // Its removal finds nothing to remove.
  units->removeUnit(fogs[4]);
  delete fogs[4];
  EXPECT_EQ(scene->getUnitNum(), 4u);
}

TEST_F(SceneTest, FilterSequenceRestartsWhenTheLastFilterLeaves) {
  // These filters are made without add(): construction alone registers them and hands out the
  // number, and deletion takes them out again.
  auto* first = new uBloomFilter;
  auto* second = new uBlurFilter;
  EXPECT_EQ(first->getSequence(), 0u);
  EXPECT_EQ(second->getSequence(), 1u);
  delete first;
  auto* third = new uHazeFilter;
  // The next number is 2 although number 0 is free again. Numbers are not reused while a filter
  // remains, otherwise a newer filter could rank as older than one still registered.
  EXPECT_EQ(third->getSequence(), 2u);  // one filter still there
  delete second;
  delete third;
  EXPECT_EQ(scene->getFilterNum(), 0u);
  auto* fresh = new uBokehFilter;
  EXPECT_EQ(fresh->getSequence(), 0u);
  delete fresh;
}

TEST_F(SceneTest, FiltersMadeOnManyThreadsGetOneSequenceNumberEach) {
  constexpr u32 kThreads = 4, kEach = 50;
  cSystem::setMultiThread(true);  // as while a job batch runs
  // Sized before the threads start, so the outer vector never reallocates under them, and each
  // thread appends only to its own inner list.
  std::vector<std::vector<uFilter*>> made(kThreads);
  std::vector<std::thread> threads;
  for (u32 t = 0; t < kThreads; ++t)
    threads.emplace_back([&made, t] {
      for (u32 i = 0; i < kEach; ++i) made[t].push_back(new uBlurFilter);
    });
  for (auto& t : threads) t.join();
  // Switched back only after the joins, when no thread can still be registering a filter.
  cSystem::setMultiThread(false);
  std::vector<u32> sequence;
  for (auto& list : made)
    for (uFilter* f : list) sequence.push_back(f->getSequence());
  // Which thread gets which number depends on scheduling, so only the whole set is checked:
  // sorted, it must be 0 to 199, and a duplicate or a gap breaks the match at that index.
  std::sort(sequence.begin(), sequence.end());
  for (u32 i = 0; i < kThreads * kEach; ++i) ASSERT_EQ(sequence[i], i);
  EXPECT_EQ(scene->getUnitNum(), kThreads * kEach);
  for (auto& list : made)
    for (uFilter* f : list) delete f;
  EXPECT_EQ(scene->getUnitNum(), 0u);
}

struct LightCase {
  const char* name;
  struct Light {
    u32 type;
    bool local;
    u32 priority;
  };
  std::vector<Light> lights;
  u32 limit;
  std::vector<f32> ids;  // float 0 of the four rows
};

TEST_F(SceneTest, LightSelectionKeepsTheHighestPrioritiesUpToTheLimit) {
  // In the first case the limit of 4 leaves room for all three lights and one row stays empty. In
  // the second, priorities 3 and 2 fill the limit of 2 and the infinite light with priority 1 is
  // left out. In the third a limit of 9 is cut to the four rows of the buffer, so priority 1 is
  // lost.
  const LightCase cases[] = {
      {"point lights pass the infinite one",
       {{uLight::TYPE_POINT, true, 5}, {uLight::TYPE_INFINITE, false, 7}, {uLight::TYPE_POINT, true, 9}},
       4,
       {109, 107, 105, 1}},
      {"the infinite light drops out at the limit",
       {{uLight::TYPE_INFINITE, false, 1}, {uLight::TYPE_POINT, true, 3}, {uLight::TYPE_POINT, true, 2}},
       2,
       {103, 102, 1, 1}},
      {"no more than four", {{1, false, 1}, {1, false, 2}, {1, false, 3}, {1, false, 4}, {1, false, 5}}, 9,
       {105, 104, 103, 102}},
      {"equal priority keeps the first met", {{1, false, 4}, {2, true, 4}}, 1, {104, 1, 1, 1}},
  };
  for (const LightCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uProbeLight*> made;
    for (const auto& l : c.lights) made.push_back(light(l.type, l.local, l.priority));
    scene->update();
    scene->setupLighting(&draw, 1, c.limit, origin, true);
    EXPECT_EQ(selectedIds(), c.ids);
    // The lights of one case must be gone before the next, or they would compete for its rows.
    for (uProbeLight* l : made) {
      units->removeUnit(l);
      delete l;
    }
  }
}

TEST_F(SceneTest, LightsThatFailTheCommonTestsAreSkipped) {
  light(uLight::TYPE_INFINITE, false, 1);
  light(uLight::TYPE_INFINITE, false, 2)->mGroup = 2;                     // another light group
  light(uLight::TYPE_INFINITE, false, 3)->setDrawView(2);                 // another viewport
  light(uLight::TYPE_INFINITE, false, 4)->setDraw(false);                 // not drawn
  light(uLight::TYPE_HEMISPHERE, false, 5)->setAttr(uLight::ATTR_AMBIENT_ONLY);  // ambient only
  auto* far = light(uLight::TYPE_POINT, true, 6);
  far->mBoundsSphere = {10, 0, 0, 8.5f};  // 8.5 + 1 < 10: misses the draw's sphere
  auto* near = light(uLight::TYPE_POINT, true, 7);
  // 9 + 1 equals the distance of 10, and bare contact counts as a hit, so this light is kept.
  near->mBoundsSphere = {10, 0, 0, 9.0f};  // touches it
  scene->update();
  scene->setupLighting(&draw, 1, 4, origin, true);
  // Only priority 7, which touches the sphere, and priority 1, which fails no test, are left.
  EXPECT_EQ(selectedIds(), (std::vector<f32>{107, 101, 1, 1}));
}

// The five lighting switches: bool members, integers in the buffer.
std::vector<s32> lightingFlags(const f32* b) {
  std::vector<s32> out;
  // The bits are compared as integers: an integer 1 read as a float is a tiny number close to
  // zero, not 1.0f.
  for (u32 at : {48, 52, 56, 60, 64}) out.push_back(std::bit_cast<s32>(b[at]));
  return out;
}

TEST_F(SceneTest, LightingConstantsFollowTheDynamicPrimaryFlag) {
  auto* point = light(uLight::TYPE_POINT, true, 9);
  point->mBalance = -0.5f;  // handed on as 0.5
  // Large enough to reach the draw's sphere, so the point light is selected and, with priority 9
  // against 2, takes the first row.
  point->mBoundsSphere = {0, 0, 0, 100.0f};
  light(uLight::TYPE_INFINITE, false, 2);
  scene->update();
  scene->setupLighting(&draw, 1, 4, origin, true);
  const f32* b = slot("CBLighting");
  EXPECT_EQ(b[16], 0.5f);                                              // colour x balance
  EXPECT_EQ(b[20], 1.0f);                                              // the second light's balance is 1
  EXPECT_EQ((std::vector<f32>(b + 32, b + 36)), (std::vector<f32>{0.5f, 0.5f, 0, 0}));  // distance attenuation
  EXPECT_EQ(b[36], 1.0f * 1.5f);                                       // specular: colour x (2 - balance)
  EXPECT_EQ(lightingFlags(b), (std::vector<s32>{1, 1, 0, 1, 0}));

  scene->setupLighting(&draw, 1, 4, origin, false);
  // The slot is looked up again, since the second call may have bound different memory.
  b = slot("CBLighting");
  EXPECT_EQ(lightingFlags(b), (std::vector<s32>{0, 1, 0, 0, 0}));
  // Without the flag the infinite light's id 102 is gone from row 1: the first light is repeated
  // there and in the rows that were empty.
  for (u32 row = 1; row < 4; ++row) {
    EXPECT_EQ(b[row * 4], 109.0f);       // the first light's position in every row
    EXPECT_EQ(b[16 + row * 4], 0.5f);    // and its colour
    EXPECT_EQ(b[32 + row], 0.5f);
  }
}

TEST_F(SceneTest, NoLightGroupOrNoLightBindsZeros) {
  light(uLight::TYPE_INFINITE, false, 1);
  scene->update();
  // Group 0 asks for no lights at all, while group 8 is a bit that the light in the scene does not
  // have. Both must give the same zeros.
  for (u32 group : {0u, 8u}) {
    SCOPED_TRACE(group);
    scene->setupLighting(&draw, group, 4, origin, true);
    const f32* b = slot("CBLighting");
    // The buffer is larger than the zero block: all of it is zero.
    for (u32 i = 0; i < 68; ++i) ASSERT_EQ(b[i], 0.0f) << i;
  }
}

TEST_F(SceneTest, AmbientTermPacksTheCoefficientsOfAmbientOnlyLights) {
  light(uLight::TYPE_HEMISPHERE, false, 1)->setAttr(uLight::ATTR_AMBIENT_ONLY);
  light(uLight::TYPE_INFINITE, false, 2);  // dynamic only: no coefficients
  scene->update();
  scene->setupAmbient(&draw, 1, origin);
  const f32* b = slot("CBAmbient");
  const f32 a = 0.32573497f, b0 = 0.28209478f, b6 = 0.07884789f, d = 0.2731371f, e = 0.23654369f, g = 0.13656855f;
  for (u32 c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    // The same formula as uProbeLight::addAmbient, for one light. For red, L(3) is 13, so the
    // first float is -0.32573497 x 13, about -4.2346.
    auto L = [&](u32 k) { return f32(10 * (c + 1) + k); };
    EXPECT_FLOAT_EQ(b[c * 4 + 0], -a * L(3));
    EXPECT_FLOAT_EQ(b[c * 4 + 1], -a * L(1));
    // Rows 0 to 2 hold the linear terms and the constant of one colour each, rows 3 to 5 four
    // quadratic terms of one colour each, and row 6 the last term of all three.
    EXPECT_FLOAT_EQ(b[c * 4 + 2], a * L(2));
    EXPECT_FLOAT_EQ(b[c * 4 + 3], b0 * L(0) - b6 * L(6));
    EXPECT_FLOAT_EQ(b[(3 + c) * 4 + 0], d * L(4));
    EXPECT_FLOAT_EQ(b[(3 + c) * 4 + 1], -d * L(5));
    EXPECT_FLOAT_EQ(b[(3 + c) * 4 + 2], e * L(6));
    EXPECT_FLOAT_EQ(b[(3 + c) * 4 + 3], -d * L(7));
    EXPECT_FLOAT_EQ(b[24 + c], g * L(8));
  }
  EXPECT_EQ(b[27], 1.0f);

  // Group 0 clears the whole block, including the last float that was 1 a moment ago.
  scene->setupAmbient(&draw, 0, origin);
  b = slot("CBAmbient");
  for (u32 i = 0; i < 28; ++i) ASSERT_EQ(b[i], 0.0f) << i;
}

TEST_F(SceneTest, TheHemisphereLightGivesTheAverageColourFacingSideways) {
  auto* hemi = add(new uHemiSphereLight);
  // In each channel the two colours add up to 1, so one expected average, about 0.75, serves for
  // all three while red and blue still differ in direction.
  hemi->mColor = KxVector3(1, 0.5f, 0);
  hemi->mRevColor = KxVector3(0, 0.5f, 1);
  scene->update();
  scene->setupAmbient(&draw, 1, origin);
  const f32* b = slot("CBAmbient");
  // The constant band of the average, (sky + ground) / 2 x 5.3173623.
  for (u32 c = 0; c < 3; ++c) EXPECT_NEAR(b[c * 4 + 3], 0.28209478f * 0.5f * 5.3173623f, 1e-5f);
  EXPECT_GT(b[0 * 4 + 1], 0.0f);  // red comes from above
  EXPECT_LT(b[2 * 4 + 1], 0.0f);  // blue from below
}

TEST_F(SceneTest, FogComesFromTheFirstMatchingFogUnit) {
  struct Case {
    const char* name;
    u32 drawMode, fogMask;
    bool enable;
    bool used;
  } cases[] = {
      {"matching fog", 1, 1, true, true},
      {"fog not asked for", 1, 1, false, false},
      {"another fog mask", 1, 2, true, false},
      {"another draw mode", 2, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* fog = add(new uFog);
    fog->setDrawMode(c.drawMode);
    fog->mFogMask = c.fogMask;
    fog->mStart = 10, fog->mEnd = 30, fog->mColor = KxColor(51, 102, 204, 255);
    scene->update();
    scene->setupFog(&draw, c.enable);
    const f32* b = slot("CBFog");
    const std::vector<f32> got(b, b + 8);
    // The third value is 1 / (30 - 10) = 0.05, and the colour bytes are divided by 255: 51, 102
    // and 204 become 0.2, 0.4 and 0.8. Fog that is not used gives eight zeros.
    const std::vector<f32> expected =
        c.used ? std::vector<f32>{1, 10, 0.05f, 0, 0.2f, 0.4f, 0.8f, 0} : std::vector<f32>(8, 0.0f);
    EXPECT_EQ(got, expected);
    // Left in place, this fog would be met before the one of the next case.
    units->removeUnit(fog);
    delete fog;
  }
}

TEST_F(SceneTest, ShadowConstantsDependOnQualityAndShadowUnits) {
  const u32 cb = shader->getHandle("CBMaterialShadow");
  // The bound pointer is kept, not the contents: if it is unchanged after the call, nothing new
  // was bound to the slot.
  const void* before = draw.getSlot(cb).value;
  scene->setVisualQuality(~0u & ~sScene::QUALITY_SHADOW);
  scene->setupShadow(&draw);
  EXPECT_EQ(draw.getSlot(cb).value, before);  // not written at all

  scene->setVisualQuality(~0u);
  scene->setupShadow(&draw);
  const f32* b = slot("CBMaterialShadow");
  // An identity matrix: in 16 floats the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(b[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
  EXPECT_EQ(b[16], 0.0f);
  EXPECT_EQ(b[20], 0.0f);
  EXPECT_EQ(draw.getSlot(shader->getHandle("tShadowColorMap")).value, scene->getBlackTexture());

  auto* shadow = add(new uProbeShadow);
  scene->update();
  const void* written = draw.getSlot(cb).value;
  scene->setupShadow(&draw);
  EXPECT_EQ(shadow->mCalls, 1u);
  // The slot still holds the defaults bound before the unit was added, so the scene did not write
  // them a second time.
  EXPECT_EQ(draw.getSlot(cb).value, written);  // the unit set itself up
}

TEST_F(SceneTest, DefaultTexturesTextureInfosAndTheDebugView) {
  struct Case {
    nDraw::Texture* texture;
    u32 size;
    bool cube;
  } cases[] = {{scene->getWhiteTexture(), 2, false},     {scene->getWhiteTexture2(), 2, false},
               {scene->getFlatNormalTexture(), 2, false}, {scene->getBlackTexture(), 2, false},
               {scene->getBlackCubeTexture(), 2, true},   {scene->getDitherTexture(), 4, false}};
  for (const Case& c : cases) {
    ASSERT_NE(c.texture, nullptr);
    EXPECT_EQ(c.texture->getWidth(), c.size);
    EXPECT_EQ(c.texture->isCube(), c.cube);
    EXPECT_EQ(c.texture->getLevelCount(), 1u);
  }
  ASSERT_EQ(scene->getTextureInfoNum(), 2u);
  EXPECT_STREQ(scene->getTextureInfo(0)->mName, "tShadowColorMap");
  EXPECT_STREQ(scene->getTextureInfo(1)->mName, "tAlbedoMap");
  EXPECT_TRUE(scene->getTextureInfo(1)->mEnable);

  EXPECT_EQ(slot("CBDebugView")[0], 5.0f);
  scene->draw(&draw);
  // Read as a float, the bits of -1 are a NaN, which equals nothing, so the comparison has to be
  // made on the integer.
  EXPECT_EQ(std::bit_cast<s32>(slot("CBDebugView")[0]), -1);  // an int member
}

TEST_F(SceneTest, TheEnvironmentMapComesFromTheFirstDrawnAmbientLight) {
  // No cube map file here: the black cube stands in for it.
  scene->selectEnvironmentMap();
  EXPECT_EQ(scene->getEnvironmentMap(), scene->getBlackCubeTexture());

  KxTexBuilder tex;
  tex.format = 1, tex.kind = 2, tex.width = 4, tex.height = 4;
  // 4 x 4 texels of 4 bytes on 6 faces, 384 bytes in all.
  tex.data.assign(4 * 4 * 4 * 6, 7);
  std::string file = tex.build();
  auto* cube = new rTexture;
  KxMemoryStream stream(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(cube->load(&stream));
  auto* hidden = add(new uAmbientLight);
  hidden->setEnvMap(cube);
  hidden->setDraw(false);
  auto* shown = add(new uAmbientLight);
  shown->setEnvMap(cube);
  // Has to follow both setEnvMap calls: until a light holds the cube, the test's own reference is
  // what keeps it alive.
  cube->release();  // the lights hold it now
  scene->update();
  scene->selectEnvironmentMap();
  EXPECT_EQ(scene->getEnvironmentMap(), cube->getTexture());
  scene->clearEnvironmentMap();
  // Clearing leaves null, not the black cube; that fallback is put in by selectEnvironmentMap.
  EXPECT_EQ(scene->getEnvironmentMap(), nullptr);
}

}  // namespace
