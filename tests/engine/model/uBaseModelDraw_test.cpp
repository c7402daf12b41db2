// What the model unit's draw leaves in the recorded commands: the lighting
// of the model or of each primitive, the dissolve constants around the
// draw, the sort keys of the transparent layers, and two job slices
// recording units of one model at once.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/model/uCamera.h"
#include "engine/model/uLight.h"
#include "engine/render/nDrawProgram.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rMaterial.h"
#include "tests/engine/model/ModelDrawTestSupport.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/SceneTestSupport.h"
#include "tools/builders/ModBuilder.h"

namespace {

using namespace kxtest;
using namespace kxtest::mfx;

// The buffers the model unit writes, all read by the material's technique,
// so that every draw command carries them; the technique set's index.
// Programs are numbered in package order: the first technique's is 0.
u32 addModelObjects(MfxBuilder& b) {
  const u32 cbWorld = addWorldBuffer(b);
  const u32 cbView = addSceneViewBuffer(b);
  const u32 cbLighting = b.addConstantBuffer("CBLighting", 16, {sceneMember("fLightPos", 0, 4, 4)});
  const u32 cbDissolve = b.addConstantBuffer("CBDissolve", 4, {sceneMember("bDissolveEnable", 0, 1, 1)});
  const u32 cbShadow = b.addConstantBuffer("CBMaterialShadowReceive", 4, {sceneMember("bShadowReceive", 0, 1, 1)});
  const u32 cbColour = b.addConstantBuffer("CBMaterialVertexColor", 4, {sceneMember("bVertexColor", 0, 1, 1)});
  const u32 cbMaterial = addMaterialBuffers(b);
  const u32 noise = b.addTexture("tNoise");
  b.addInputLayout("IAPos", {{"Position", 0, 1, 3, 0}});
  MfxFunction v = passThroughVertex("VSModel", "Position");
  v.dependencies = {cbWorld, cbView, cbLighting, cbDissolve, cbShadow, cbColour};
  MfxFunction f = whiteFragment("FSModel");
  f.dependencies = {cbMaterial, noise};
  MfxTechnique t = technique("Default", b.addFunction(v), b.addFunction(f));
  return b.addTechniqueSet("TMaterialNonSkin", {t});
}

// One primitive: its box centre and radius, parts 0, every LOD level.
ModPrimitive primitive(std::array<f32, 3> centre, u32 priority = 0, bool depthSorted = false) {
  ModPrimitive p;
  p.vertexFormat = ModBuilder::layoutHandle("IAPos");
  p.indexCount = 3;
  p.topology = 3;
  p.priority = priority;
  p.depthSorted = depthSorted;
  ModBox b;
  b.centre = centre;
  b.radius = 1.0f;
  p.boxes = {b};
  return p;
}

ModBuilder model(std::vector<ModPrimitive> primitives) {
  ModBuilder m;
  m.materials = {"body"};
  m.primitives = std::move(primitives);
  m.vertexData = std::vector<u8>(36, 0);
  m.indices = {0, 1, 2};
  m.sphere = {0, 0, 0, 1};
  return m;
}

// A local light whose record carries its id in float 0.
class uIdLight : public uLight {
  KX_DECLARE_DTI(uIdLight)
 public:
  void place(u32 id, const KxVector3& position) {
    setKind(TYPE_POINT, true, 0x40);
    setPriority(id);
    mId = id;
    mBoundsSphere = {position.x, position.y, position.z, 2.0f};
  }
  void addAmbient(SHCoef&, const KxVector3&) override {}
  void getLightData(f32 r[16], cDraw*) override {
    for (u32 i = 0; i < 16; ++i) r[i] = 0.0f;
    r[0] = f32(mId);
    r[15] = 1.0f;
  }
  u32 mId = 0;
};
KX_DEFINE_DTI(uIdLight, uLight, 0);

class ModelDrawTest : public ModelDrawFixture {
 protected:
  ModelDrawTest() : ModelDrawFixture(addModelObjects, "model\\draw") {}
  rModel* load(ModBuilder m) { return loadModel(std::move(m), "model\\draw"); }
  uBaseModel* unit(rModel* m, const KxVector3& position) {
    auto* u = add(new uBaseModel);
    u->setModel(m);
    u->mPos = position;
    u->move();
    return u;
  }
  // One primary pass of the unit, looking from the origin down -Z; its draw commands.
  std::vector<const cDraw::Tag*> record(uBaseModel* u) { return recordPass(u, 1, "Primary Scene"); }
  // Float 0 of each of the four light rows a draw was given.
  std::vector<f32> lightIds(const cDraw::Tag* tag) const {
    const auto* b = static_cast<const f32*>(boundData(shader, tag, "CBLighting"));
    if (!b) return {};
    return {b[0], b[4], b[8], b[12]};
  }
};

// Two primitives 20 apart with a light beside each: the model's sphere
// meets both lights, each primitive's box sphere only its own.
TEST_F(ModelDrawTest, LightingIsChosenForTheModelOrForEachPrimitive) {
  ModBuilder b = model({primitive({-10, 0, 0}), primitive({10, 0, 0})});
  b.sphere = {0, 0, 0, 15};
  rModel* m = load(b);
  ASSERT_NE(m, nullptr);
  add(new uIdLight)->place(7, {-10, 0, -30});
  add(new uIdLight)->place(5, {10, 0, -30});
  scene->update();
  struct Case {
    const char* name;
    u32 attr;
    std::vector<f32> first, second;  // the light rows of each primitive's draw
  };
  const Case cases[] = {
      {"once for the model: both lights for both", 0, {7, 5, 1, 1}, {7, 5, 1, 1}},
      {"per primitive: each its own light", 1, {7, 1, 1, 1}, {5, 1, 1, 1}},
      {"no dynamic lighting: the first light in every row", 8, {7, 7, 7, 7}, {7, 7, 7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uBaseModel* u = unit(m, {0, 0, -30});
    u->setLightAttr(c.attr);
    const auto draws = record(u);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(lightIds(draws[0]), c.first);
    EXPECT_EQ(lightIds(draws[1]), c.second);
    u->kill();
  }
}

// The noise texture and "bDissolveEnable" reach the model's draws, and are
// taken back after them.
TEST_F(ModelDrawTest, DissolveConstantsHoldOnlyWhileTheModelDraws) {
  rModel* m = load(model({primitive({0, 0, 0}), primitive({0, 0, 0})}));
  ASSERT_NE(m, nullptr);
  const u8 grey[4] = {128, 128, 128, 255};
  auto* noise = new nDraw::Texture(1, 1, 1, 1, 0, grey);
  scene->setNoiseTexture(noise);
  noise->release();
  const f32 on = sScene::intConstant(1), off = sScene::intConstant(0);
  for (bool dissolve : {true, false}) {
    SCOPED_TRACE(dissolve);
    uBaseModel* u = unit(m, {0, 0, -10});
    u->setDissolveEnable(dissolve);
    const auto draws = record(u);
    ASSERT_EQ(draws.size(), 2u);
    for (const cDraw::Tag* t : draws) {
      const auto* cb = static_cast<const f32*>(boundData(shader, t, "CBDissolve"));
      ASSERT_NE(cb, nullptr);
      EXPECT_EQ(std::bit_cast<u32>(cb[0]), std::bit_cast<u32>(dissolve ? on : off));
      EXPECT_EQ(boundData(shader, t, "tNoise"), dissolve ? noise : nullptr);
    }
    const auto* after = static_cast<const f32*>(draw.getSlot(shader->getHandle("CBDissolve")).value);
    if (dissolve) {
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(std::bit_cast<u32>(after[0]), std::bit_cast<u32>(off));
    }
    EXPECT_EQ(draw.getSlot(shader->getHandle("tNoise")).value, nullptr);
    u->kill();
  }
}

// Each draw sees its primitive's vertex-colour bit, also when consecutive
// primitives share it and when a material change comes between.
TEST_F(ModelDrawTest, EveryDrawCarriesItsPrimitivesVertexColourBit) {
  ModBuilder b = model({primitive({0, 0, 0}), primitive({0, 0, 0}), primitive({0, 0, 0}), primitive({0, 0, 0})});
  const bool colours[4] = {false, true, true, true};
  for (u32 i = 0; i < 4; ++i) b.primitives[i].vertexColor = colours[i];
  b.materials = {"body", "body"};
  b.primitives[3].material = 1;
  rModel* m = load(b);
  ASSERT_NE(m, nullptr);
  const auto draws = record(unit(m, {0, 0, -10}));
  ASSERT_EQ(draws.size(), 4u);
  for (u32 i = 0; i < 4; ++i) {
    const auto* cb = static_cast<const f32*>(boundData(shader, draws[i], "CBMaterialVertexColor"));
    ASSERT_NE(cb, nullptr) << i;
    EXPECT_EQ(std::bit_cast<u32>(cb[0]), std::bit_cast<u32>(sScene::intConstant(colours[i] ? 1 : 0))) << i;
  }
}

// The priorities of the recorded draws: the opaque key from the draw
// priority and the view depth, the transparent keys from the depth of the
// model or of a depth-sorted primitive's first box, each clamped.
TEST_F(ModelDrawTest, SortKeysOfOpaqueAndTransparentDraws) {
  // A plain primitive with bias 7 and a depth-sorted one whose box lies 2 nearer.
  rModel* m = load(model({primitive({0, 0, 0}, 7), primitive({0, 0, 2}, 3, true)}));
  ASSERT_NE(m, nullptr);
  struct Case {
    const char* name;
    f32 z;
    f32 transparency;
    s32 depthOffset;
    u32 plain, sorted;  // the two draws' priorities
    u32 layer;
  };
  constexpr u32 kTop = 0x3fff000, kStep = 4096;
  const Case cases[] = {
      {"opaque: priority 3 over radius minus depth", -10, 1, 0, (3u << 24) | 11, (3u << 24) | 11, 2},
      {"opaque behind the camera clamps to 0", 50, 1, 0, 3u << 24, 3u << 24, 2},
      {"opaque far away clamps to 0xffffff", -2.0e7f, 1, 0, (3u << 24) | 0xffffff, (3u << 24) | 0xffffff, 2},
      {"transparent: model depth, box depth", -10, 0.5f, 0, kTop - 11 * kStep + 7, kTop - 8 * kStep + 3, 5},
      {"transparent with a depth offset", -10, 0.5f, 100, kTop - 111 * kStep + 7, kTop - 108 * kStep + 3, 5},
      {"transparent behind the camera clamps to 0", 50, 0.5f, 0, kTop + 7, kTop + 3, 5},
      {"transparent far away clamps to 0x3fff", -2.0e7f, 0.5f, 0, 7, 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uBaseModel* u = unit(m, {0, 0, c.z});
    u->setVFCullLevel(0);
    u->mTransparency = c.transparency;
    u->setDepthOffset(c.depthOffset);
    const auto draws = record(u);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->key & 0x3ffffff, c.plain);
    EXPECT_EQ(draws[1]->key & 0x3ffffff, c.sorted);
    EXPECT_EQ(draws[0]->key >> 28, c.layer);
    u->kill();
  }
}

// Units of one model drawn by the unit system's parallel pass: both job
// slices record at once, and each unit's draws carry its own world rows.
class ModelSliceTest : public ModelSliceFixture {
 protected:
  ModelSliceTest() : ModelSliceFixture(addModelObjects, "model\\draw") {}
  ModBuilder sharedModel() const override {
    return model({primitive({0, 0, 0}), primitive({0, 0, 0}), primitive({0, 0, 0})});
  }
};

class uSliceModel : public SliceWaiting<uBaseModel> {
  KX_DECLARE_DTI(uSliceModel)
};
KX_DEFINE_DTI(uSliceModel, uBaseModel, 0);

TEST_F(ModelSliceTest, TwoSlicesRecordUnitsOfOneModelAtOnce) {
  if (mpMain->getJobThreadNum() < 2) GTEST_SKIP() << "one job thread: the pass draws serially";
  uSliceModel::resetSlices();
  constexpr u32 kUnits = 8;
  std::vector<uSliceModel*> models;
  for (u32 i = 0; i < kUnits; ++i) {
    auto* u = new uSliceModel;
    u->setModel(shared);
    u->mPos = {f32(i), 0, -20};
    u->setDrawMode(1);
    ASSERT_TRUE(units->addUnit(i % 2, u, 0));
    models.push_back(u);
  }
  frame();
  units->update();  // set-up and the first move
  std::vector<cDraw::Tag> tags(4096);
  cDraw draw;
  const std::vector<const cDraw::Tag*> draws = drawUnits(draw, tags);
  ASSERT_EQ(draws.size(), kUnits * 3);
  // The world rows' translation column names the unit that drew.
  std::vector<u32> perUnit(kUnits, 0);
  for (const cDraw::Tag* t : draws) {
    const auto* world = static_cast<const f32*>(boundData(shader, t, "CBWorld"));
    ASSERT_NE(world, nullptr);
    const u32 i = u32(world[3]);
    ASSERT_LT(i, kUnits);
    ++perUnit[i];
  }
  for (u32 n : perUnit) EXPECT_EQ(n, 3u);
  bool both[2] = {false, false};
  for (const uSliceModel* u : models)
    if (u->mSlice < 2) both[u->mSlice] = true;
  EXPECT_TRUE(both[0]);
  EXPECT_TRUE(both[1]);
}

}  // namespace
