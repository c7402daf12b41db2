/*
 * Checks how a uBaseModel takes over a model, makes its own materials and decides which primitives
 * to draw. The fixture writes a material file next to where the model is named, builder()
 * describes a model in memory, load() passes it through the resource manager, and unit() wraps it
 * in a unit that has moved once. drawCount() then draws the unit into a pass and counts the
 * indexed draws that come out, which is how the parts, level and culling rules are observed. The
 * shared model member must be set before unit() is called, because unit() hands that member to the
 * new unit.
 */
#include "engine/model/uBaseModel.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/model/rModel.h"
#include "engine/model/uCamera.h"
#include "engine/render/nDrawMaterial.h"
#include "engine/render/nDrawMaterialNonSkin.h"
#include "engine/render/rMaterial.h"
#include "tests/engine/render/MaterialTestSupport.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"

namespace {

using kxtest::ModBuilder;
using kxtest::ModPrimitive;

// The default lodMask 7 sets bits 0 to 2, so a primitive belongs to all three levels unless a test
// narrows it; passMask 1 puts it in the pass that drawCount() draws by default.
ModPrimitive primitive(u32 material, u32 partsNo, u32 lodMask = 7, u32 passMask = 1) {
  ModPrimitive p;
  p.material = material;
  p.partsNo = partsNo;
  p.lodMask = lodMask;
  p.passMask = passMask;
  p.vertexFormat = ModBuilder::layoutHandle("IAPos");
  p.indexCount = 3;
  p.topology = 4;
  kxtest::ModBox b;
  b.radius = 1.0f;
  p.boxes = {b};
  return p;
}

class BaseModel : public kxtest::MaterialFixture {
 protected:
  void SetUp() override {
    MaterialFixture::SetUp();
    // A skip or fatal failure in the base set-up does not unwind into this function, so it has to
    // be checked before shader is used below.
    if (IsSkipped() || HasFatalFailure()) return;
    nativeSetResourceRoot(root.path().c_str());
    manager = new sResource();
    kxtest::MrlBuilder f;
    f.setIdentity(shader->getIdentity());
    // These names must match m.materials in builder(): the model finds its materials by name, and
    // a name without an entry ends up as a null material.
    for (const char* name : {"body", "face"}) {
      kxtest::MrlMaterial m;
      m.name = name;
      kxtest::MrlEntry e;
      e.kind = 0;
      e.slot = "CBMaterial";
      e.data = materialData();
      m.entries = {e};
      f.addMaterial(m);
    }
    const std::vector<u8> mrl = f.build();
    // The path pairs with the name "model\\test" that load() gives the model, which is how the
    // model finds this file.
    ASSERT_TRUE(root.write("nativeIOS/model/test.mrl", std::string(mrl.begin(), mrl.end())));
  }
  void TearDown() override {
    // Units go first because they refer to the model, then the model's reference is released, and
    // only then is the manager that loaded it deleted.
    for (uBaseModel* u : units) delete u;
    if (model) model->release();
    delete manager;
    nativeSetResourceRoot(nullptr);
    MaterialFixture::TearDown();
  }

  // Primitives: parts 3, parts 7 at LOD 1, LOD 2 and LOD 3, and a pass-8 one.
  ModBuilder builder() {
    // Masks 1, 2 and 4 give parts 7 one primitive for each level, so a chosen level adds exactly
    // one draw for parts 7, while parts 3 adds one at every level.
    ModBuilder m;
    m.materials = {"body", "face"};
    m.partsNumbers = {3, 7};
    m.primitives = {primitive(0, 3), primitive(0, 7, 1), primitive(1, 7, 2), primitive(1, 7, 4),
                    primitive(1, 7, 7, 8)};
    std::vector<u8> v(36, 0);
    m.vertexData = v;
    m.indices = {0, 1, 2};
    m.sphere = {0, 0, 0, 1};
    return m;
  }
  // Returns a reference that the caller must release; tests that store it in model leave that to
  // TearDown. The bytes and the stream are locals, so the model cannot lean on them after loading.
  rModel* load(ModBuilder m) {
    std::vector<u8> bytes = m.build();
    KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    return static_cast<rModel*>(manager->loadFromStream(&stream, &rModel::DTI, "model\\test", 2));
  }
  // The fixture owns the unit and deletes it in TearDown. The position is set before move(), which
  // brings the world bounds up to date with it.
  uBaseModel* unit(const KxVector3& pos) {
    auto* u = new uBaseModel;
    units.push_back(u);
    u->setModel(model);
    u->mPos = pos;
    u->move();
    return u;
  }
  // Looks from the origin down -Z and records one primary pass of the unit.
  u32 drawCount(uBaseModel* u, u32 pass = 1) {
    uFreeCamera camera;
    camera.mCameraPos = {0, 0, 0};
    camera.mTargetPos = {0, 0, -1};
    // Matches the 480 by 320 viewport below: 480 / 320 = 1.5.
    camera.mAspect = 1.5f;
    camera.mNearPlane = 1.0f;
    camera.mFarPlane = 10000.0f;
    camera.mFov = 45.0f;
    draw.setViewProjection(camera.getViewMatrix(), camera.getProjectionMatrix(), KxRect(0, 0, 480, 320), 1.0f);
    draw.beginBranch(pass, "Primary Scene");
    // Taken after the branch is opened, so that tags left by earlier calls in the same test are
    // not counted again.
    const u32 before = draw.getTagNum();
    u->draw(&draw);
    // Drawing may switch branches on the way, but the unit has to leave the caller's pass current.
    EXPECT_EQ(draw.getBranchMode(), pass);
    draw.endBranch();
    u32 draws = 0;
    for (u32 i = before; i < draw.getTagNum(); ++i) {
      const void* record = draw.getTags()[i].record;
      // Draws sit inside branch records, so the loop skips other top-level tags and looks one
      // level down.
      if (cDraw::kindOf(record) != cDraw::KIND_BRANCH) continue;
      const auto* branch = static_cast<const cDraw::BranchCommand*>(record);
      for (u32 k = 0; k < branch->count; ++k)
        if (cDraw::kindOf(branch->tags[k].record) == cDraw::KIND_DRAW_INDEXED) ++draws;
    }
    return draws;
  }

  KxTestFileRoot root;
  sResource* manager = nullptr;
  rModel* model = nullptr;
  std::vector<uBaseModel*> units;
};

TEST_F(BaseModel, SetModelMakesOneMaterialInstancePerModelMaterial) {
  model = load(builder());
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model->getMaterialResource(), nullptr);
  EXPECT_NE(kxCast<nDraw::MaterialNonSkin>(model->getMaterial(1)), nullptr);
  uBaseModel* u = unit({0, 0, -10});
  ASSERT_EQ(u->getMaterialNum(), 2u);
  EXPECT_NE(u->getMaterial(0), nullptr);
  EXPECT_NE(u->getMaterial(0), model->getMaterial(0));  // an instance of its own
  // Index 2 is one past the last of the two materials and gives null.
  EXPECT_EQ(u->getMaterial(2), nullptr);
  EXPECT_EQ(u->getPartsMaskSize(), 4u);
  nDraw::Material* kept = u->getMaterial(0);
  u->setModel(model);  // the same model keeps the instances
  EXPECT_EQ(u->getMaterial(0), kept);
  // A material file without the model's names gives null materials.
  kxtest::MrlBuilder other;
  other.setIdentity(shader->getIdentity());
  const std::vector<u8> mrl = other.build();
  ASSERT_TRUE(root.write("nativeIOS/model/other.mrl", std::string(mrl.begin(), mrl.end())));
  auto* data = static_cast<rMaterial*>(manager->requestResource(&rMaterial::DTI, "model\\other", sResource::REQUEST_NOW));
  ASSERT_NE(data, nullptr);
  u->setMaterialData(data);
  // The test gives up its own reference before looking at the materials, so the unit has to manage
  // without it.
  data->release();
  EXPECT_NE(kxCast<nDraw::MaterialNull>(u->getMaterial(1)), nullptr);
  // Taking the model away empties what was derived from it: no materials, a mask size of 0 and no
  // bounding sphere to report.
  u->setModel(nullptr);
  EXPECT_EQ(u->getMaterialNum(), 0u);
  EXPECT_EQ(u->getPartsMaskSize(), 0u);
  EXPECT_FALSE(u->getBoundingSphere(nullptr, nullptr));
}

// The size grows in steps of 4 bytes, or 32 parts: 33 needs a second word and gives 8. It never
// falls below 4, even with no parts, and stops at 64 bytes, so 4000 gives the same size as 481.
TEST_F(BaseModel, PartsMaskSizeFollowsTheLargestPartsNumber) {
  struct Case {
    std::vector<u32> parts;
    u32 size;
  } cases[] = {{{}, 4}, {{0}, 4}, {{33}, 8}, {{7, 480}, 60}, {{481}, 64}, {{4000}, 64}};
  for (const Case& c : cases) {
    ModBuilder m = builder();
    m.partsNumbers = c.parts;
    rModel* r = load(m);
    ASSERT_NE(r, nullptr);
    uBaseModel u;
    u.setModel(r);
    EXPECT_EQ(u.getPartsMaskSize(), c.size) << c.parts.size();
    // The unit lets go of the model before the test's reference is released, since u itself lives
    // until the end of the loop body.
    u.setModel(nullptr);
    r->release();
  }
}

TEST_F(BaseModel, DrawPicksPartsLevelOfDetailAndCulling) {
  model = load(builder());
  ASSERT_NE(model, nullptr);
  struct Case {
    const char* name;
    f32 distance;
    std::function<void(uBaseModel&)> change;
    u32 draws;
  };
  // Each count is for pass 1. With LOD mask 7 the three level primitives of parts 7 join parts 3,
  // giving 4; the pass-8 primitive stays out. With flat transparency it comes in as well: parts 3,
  // one level primitive and the pass-8 one make 3.
  const std::vector<Case> cases = {
      // parts 3 (all levels) + the one primitive of the chosen level
      {"distance 100 (not above the first) picks level 1", 100, {}, 2},
      {"distance 150 picks level 2", 150, {}, 2},
      {"distance 250 picks level 3", 250, {}, 2},
      {"parts 3 hidden", 150, [](uBaseModel& u) { u.setPartsDisp(false, 3); }, 1},
      {"all parts off", 150, [](uBaseModel& u) { u.setPartsDispAll(0); }, 0},
      {"fixed LOD mask 7", 150, [](uBaseModel& u) { u.setLODType(7); }, 4},
      {"zero transparency draws nothing", 150, [](uBaseModel& u) { u.mTransparency = 0.0f; }, 0},
      {"flat transparency records the pass-8 primitive first", 150,
       [](uBaseModel& u) {
         u.setFlatTransparency(true);
         u.mTransparency = 0.5f;
       },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uBaseModel* u = unit({0, 0, -c.distance});
    if (c.change) c.change(*u);
    EXPECT_EQ(drawCount(u), c.draws);
  }
  // Behind the camera: culled at level 3, drawn at level 0.
  uBaseModel* behind = unit({0, 0, 50});
  EXPECT_EQ(drawCount(behind), 0u);
  behind->setVFCullLevel(0);
  EXPECT_EQ(drawCount(behind), 2u);
  // Crossing the near plane at level 1: the whole mask.
  uBaseModel* crossing = unit({0, 0, -1});
  crossing->setVFCullLevel(1);
  EXPECT_EQ(crossing->testVisibility(&draw), 63);
}

TEST_F(BaseModel, PartsNumbersOutsideTheMaskAreHidden) {
  ModBuilder m = builder();
  // 511 is the last number that can be shown and 600 lies beyond it. Asking to show 600 has no
  // effect, so just one of the two primitives is drawn.
  m.primitives = {primitive(0, 600), primitive(0, 511)};
  model = load(m);
  ASSERT_NE(model, nullptr);
  uBaseModel* u = unit({0, 0, -50});
  u->setPartsDisp(true, 600);
  EXPECT_FALSE(u->isPartsDisp(600));
  // The model lists only parts 3 and 7, yet 511 is shown: the limit here does not come from the
  // model's own mask size.
  EXPECT_TRUE(u->isPartsDisp(511));
  EXPECT_EQ(drawCount(u), 1u);
}

TEST_F(BaseModel, WorldBoundsFollowTheTransform) {
  model = load(builder());
  ASSERT_NE(model, nullptr);
  uBaseModel* u = unit({1, 2, 3});
  u->mScale = {2, 1, 1};
  u->move();
  // The radius follows the largest scale: 1 x 2 = 2, although y and z keep a scale of 1.
  EXPECT_FLOAT_EQ(u->getWorldSphere().r, 2.0f);
  EXPECT_FLOAT_EQ(u->getWorldSphere().x, 1.0f);
  EXPECT_TRUE(u->isTranslated());
  // No rotation was set; the uneven scale alone is enough to make this true.
  EXPECT_TRUE(u->isRotated());
  EXPECT_FLOAT_EQ(u->getLightReceiver().z, 3.0f);
  EXPECT_STREQ(u->getName(), "test");
  uBaseModel* still = unit({0, 0, 0});
  EXPECT_FALSE(still->isTranslated());
  EXPECT_FALSE(still->isRotated());
}

// Several small fields are written and read back, and each must keep its sign and leave its
// neighbours alone. Light attributes lose bit 4, so 0x1b reads back as 0xb while the light count
// stays 4; debug flags with all their bits set read back as -1, that is ~0u.
TEST_F(BaseModel, FlagFieldsReadBackSignExtended) {
  uBaseModel u;
  EXPECT_EQ(u.getVFCullLevel(), 3);
  EXPECT_EQ(u.getLODType(), -1);
  EXPECT_EQ(u.getLightNum(), 4u);
  u.setVFCullLevel(-2);
  u.setLODType(5);
  u.setLightAttr(0x1b);
  EXPECT_EQ(u.getVFCullLevel(), -2);
  EXPECT_EQ(u.getLODType(), 5);
  EXPECT_EQ(u.getLightAttr(), 0xbu);
  EXPECT_EQ(u.getLightNum(), 4u);
  u.setDebugFlags(0x1ff);
  EXPECT_EQ(u.getDebugFlags(), ~0u);
}

}  // namespace
