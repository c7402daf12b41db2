// The game's model units with real materials of the engine's package on the
// game's main system: the actor model's base colour into toon and other
// materials and its depth-sorted priority; the background model's material
// colour with its alpha, the kept colours and the background fader's tint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawMaterial.h"
#include "engine/render/nDrawMaterialToon.h"
#include "engine/render/sShader.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppModel.h"
#include "tests/game/framework/PackagedGameMainFixture.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"
#include "tools/shaders/ShaderPackage.h"

namespace {

// Builds small models with material files through the builders, puts units of the game and engine
// model classes on them, and reads back what reached the materials or the draw's sort word. A test
// calls model() to get an rModel and place() to make a unit on it, then works on that unit's own
// nDraw::Material objects. The shader system must be up before model() runs, because buffer sizes
// and handles come from sShader, so SetUp starts the engine package first. The models stay
// referenced in held until TearDown.
class AppModelMaterialTest : public kxtest::PackagedGameMainTest {
 protected:
  void SetUp() override {
    startWithEnginePackage();
  }
  // The models are released before the base class takes the main system down, since release()
  // still needs the resource system that loaded them.
  void TearDown() override {
    for (cResource* r : held) r->release();
    held.clear();
    PackagedGameMainTest::TearDown();
  }

  // One material to build. With clips left at 0 the material is written as not animated.
  struct Mat {
    const char* name;
    const char* className;
    KxVector4 diffuse;
    u32 clips = 0;  // animation clips
  };
  // A model of two joints (number 1 standing 20 ahead of the unit along -Z)
  // and one depth-sorted primitive per material, on the material file of
  // the same name.
  rModel* model(const std::string& name, const std::vector<Mat>& mats) {
    // Sizes and handles are asked of the running shader system, and its identity goes into the
    // material file, so the built file matches the shaders it is used with.
    const sShader* shader = sShader::get();
    const u32 cb = shader->getHandle("CBMaterial");
    kxtest::MrlBuilder f;
    f.setIdentity(shader->getIdentity());
    kxtest::ModBuilder mod;
    for (const Mat& m : mats) {
      // The buffer is zero except for its first four floats, which hold the diffuse colour as x,
      // y, z, w.
      std::vector<f32> data(shader->getConstantBufferSize(cb), 0.0f);
      data[0] = m.diffuse.x, data[1] = m.diffuse.y, data[2] = m.diffuse.z, data[3] = m.diffuse.w;
      kxtest::MrlMaterial mm;
      mm.className = m.className;
      mm.name = m.name;
      kxtest::MrlEntry e;
      e.slot = "CBMaterial";
      e.data = data;
      mm.entries = {e};
      if (std::string(m.className).find("Toon") != std::string::npos) {
        // The toon constants: the fresnel curve and the toon colour.
        kxtest::MrlEntry toon;
        toon.slot = "CBMaterialToon";
        toon.data.assign(shader->getConstantBufferSize(shader->getHandle("CBMaterialToon")), 1.0f);
        mm.entries.push_back(toon);
      }
      mm.animated = m.clips > 0;
      for (u32 i = 0; i < m.clips; ++i) {
        kxtest::MrlClip clip;
        clip.name = "clip" + std::to_string(i);
        clip.length = 10;
        mm.clips.push_back(clip);
      }
      f.addMaterial(mm);
      mod.materials.push_back(m.name);
      kxtest::ModPrimitive p;
      // Taken before the push_back below, so the first primitive gets material 0, the second 1,
      // and so on, in step with mod.materials.
      p.material = u32(mod.primitives.size());
      p.vertexFormat = kxtest::ModBuilder::layoutHandle("IAMaterialNonSkin");
      p.depthSorted = true;
      p.priority = 3;
      // The box hangs on joint 1, not on the unit's root, so a depth worked out from the unit's
      // position alone would come out as 10 instead of 30.
      kxtest::ModBox box;
      box.joint = 1;
      box.centre = {0, 0, -10};
      p.boxes = {box};
      mod.primitives.push_back(p);
    }
    // The material file is written before the model is loaded, so it can already be found under
    // the model's name.
    const std::vector<u8> mrl = f.build();
    EXPECT_TRUE(root.write("nativeIOS/model/" + name + ".mrl", std::string(mrl.begin(), mrl.end())));
    kxtest::ModJoint j0, j1;
    j1.number = 1;
    j1.parent = 0;
    // The joint's offset and the translation in its local matrix (element 14 is z) must say the
    // same, or the joint's place would depend on which of them is read.
    j1.offset = {0, 0, -20};
    j1.local[14] = -20;
    mod.joints = {j0, j1};
    mod.partsNumbers = {0};
    const std::vector<u8> bytes = mod.build();
    // The stream takes a non-const pointer, hence the cast; it is opened for reading only, and
    // bytes outlives it.
    KxMemoryStream in(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    const std::string path = "model\\" + name;
    auto* r = kxCast<rModel>(sResource::get()->loadFromStream(&in, &rModel::DTI, path.c_str(), 2));
    EXPECT_NE(r, nullptr);
    // held takes over the reference from the load. After a failed load null is returned, so
    // callers have to assert on the result before they use it.
    if (r) held.push_back(r);
    return r;
  }
  // The model and draw settings are in place before addUnit, which takes its group as a bit mask
  // and so gets GROUP_STATIC shifted. The tests don't delete the unit after handing it over.
  template <class T>
  T* place(rModel* m, u32 line) {
    auto* u = new T;
    u->setModel(m);
    u->setDrawMode(1);
    u->setDrawView(1);
    EXPECT_TRUE(mpMain->getUnit()->addUnit(u, line, 1ull << sAppUnit::GROUP_STATIC));
    return u;
  }
  // Reads the base colour straight out of the toon constant buffer. Bits 12 to 21 of the member
  // handle give the member's index in floats: a field of 4 would mean b[4] to b[7]. A missing
  // buffer or handle gives -1 in every component, which no colour used here equals, so the
  // comparison fails instead of reading through null.
  static KxVector4 toonBase(nDraw::Material* m) {
    const sShader* shader = sShader::get();
    const f32* b = m->getConstantBuffer(shader->getHandle("CBMaterialToon"));
    const u32 member = shader->getMemberHandle("fMaterialToonBase");
    if (!b || !member) return KxVector4(-1, -1, -1, -1);
    const u32 at = (member >> 12) & 0x3ff;
    return KxVector4(b[at], b[at + 1], b[at + 2], b[at + 3]);
  }

  std::vector<cResource*> held;
};

TEST_F(AppModelMaterialTest, TheBaseColourGoesIntoTheToonConstantsAndThroughEveryOtherMaterialsSetColour) {
  // Four different components, so that a swapped or dropped channel shows up in the comparison.
  const KxVector4 white(1, 1, 1, 1), colour(0.2f, 0.4f, 0.6f, 0.8f);
  rModel* m = model("mixed", {{"skin", "nDraw::MaterialToon", white}, {"cloth", "nDraw::MaterialNonSkin", white}});
  ASSERT_NE(m, nullptr);
  auto* u = place<uAppModel>(m, sAppUnit::LINE_CHARACTER);
  nDraw::Material* toon = u->getMaterial(0);
  nDraw::Material* plain = u->getMaterial(1);
  // Makes sure that one material is of the toon class and the other is not, as the two take the
  // colour by different ways.
  ASSERT_TRUE(toon && toon->getDTI()->isKindOf(&nDraw::MaterialToon::DTI));
  ASSERT_TRUE(plain && !plain->getDTI()->isKindOf(&nDraw::MaterialToon::DTI));
  u->setBaseColor(colour);
  EXPECT_EQ(toonBase(toon), colour);
  EXPECT_EQ(toon->getDiffuseColor(), white) << "the toon material's own colour is left alone";
  EXPECT_EQ(plain->getDiffuseColor(), colour);
  EXPECT_EQ(u->getBaseColor(), colour);
}

// Characters draw with flat transparency on; their depth-sorted primitives
// still sort by the view depth of their box's joint in the transparent pass.
TEST_F(AppModelMaterialTest, DepthSortedPrimitivesSortByTheirJointsDepthEvenWithFlatTransparency) {
  rModel* m = model("sorted", {{"cloth", "nDraw::MaterialNonSkin", KxVector4(1, 1, 1, 1)}});
  ASSERT_NE(m, nullptr);
  // Both units share one model and both end up with flat transparency on, so a difference in
  // priority comes from their classes alone. The game's unit has it on without being told.
  auto* app = place<uAppModel>(m, sAppUnit::LINE_CHARACTER);
  auto* engine = place<uModel>(m, sAppUnit::LINE_CHARACTER);
  engine->setFlatTransparency(true);
  ASSERT_TRUE(app->isFlatTransparency());
  frame();

  cDraw draw;
  KxMatrix view;
  // The eye is at the origin looking along -Z, so a distance along -Z is the view depth itself.
  view.lookAt(KxVector3(0, 0, 0), KxVector3(0, 0, -1), KxVector3(0, 1, 0));
  KxMatrix projection;
  projection.perspective(1.0f, 1000.0f, 0.8f, 1.5f);
  draw.setViewProjection(view, projection, KxRect(0, 0, 480, 320), 1.0f);
  // The expected depth rests on this view, so the matrix kept by the draw is checked before any
  // priority is.
  const KxMatrix kept = draw.getViewMatrix();
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) ASSERT_NEAR(kept.m[r][k], view.m[r][k], 1e-6f) << r << "," << k;
  const rModel::Primitive* p = m->getPrimitives();
  constexpr u32 kOpaque = 0x1234, kBase = 0x200000;
  // The box centre: 10 ahead of joint 1, which stands 20 ahead: depth 30.
  const u32 sorted = 3 - 4096u * 30 + 0x3FFF000u;
  // The sorted value is 0x3FFF000 less 4096 for each unit of depth, plus the primitive's priority:
  // 0x3FFF000 - 0x1E000 + 3 = 0x3FE1003, so farther primitives get smaller values. Without depth
  // sorting the priority is added to the base: 0x200003. The engine's unit with flat transparency
  // gives the opaque value in all three cases.
  const struct {
    const char* name;
    u32 layer;
    bool depthSorted;
    u32 app, engine;
  } cases[] = {
      {"transparent pass", 4, true, sorted, kOpaque},
      {"transparent pass, not depth sorted", 4, false, kBase + 3, kOpaque},
      {"opaque pass", 2, true, kOpaque, kOpaque},
  };
  // The cases change a flag in the primitive, so they work on a copy and leave the shared model as
  // it is.
  rModel::Primitive copy = p[0];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The bit of value 4 in word1 marks a primitive as depth sorted.
    copy.word1 = c.depthSorted ? (copy.word1 | 4u) : (copy.word1 & ~4u);
    draw.setLayer(c.layer);
    app->setupDrawPriority(&draw, &copy, kOpaque, kBase);
    // The priority is the 27 bits above the lowest 5 of the sort word.
    EXPECT_EQ(u32(draw.getSortWord() >> 5) & 0x7ffffff, c.app);
    engine->setupDrawPriority(&draw, &copy, kOpaque, kBase);
    EXPECT_EQ(u32(draw.getSortWord() >> 5) & 0x7ffffff, c.engine);
  }
}

TEST_F(AppModelMaterialTest, TheBackgroundModelsColourCarriesItsAlphaOrKeepsTheMaterialsOwn) {
  const KxVector4 own(0.9f, 0.5f, 0.1f, 0.5f), colour(0.3f, 0.6f, 0.9f, 0.8f);
  rModel* m = model("wall", {{"paint", "nDraw::MaterialNonSkinDecal", own}});
  ASSERT_NE(m, nullptr);
  auto* u = place<uAppCameraModel>(m, 20);
  nDraw::Material* mat = u->getMaterial(0);
  ASSERT_NE(mat, nullptr);
  {
    // The model's material file is listed first.
    KxPropertyList list;
    u->registerProperties(&list);
    ASSERT_NE(list.getFirst(), nullptr);
    EXPECT_STREQ(list.getFirst()->getName(), "mpMtrl");
  }
  sAppFlag* flags = mpMain->getAppFlag();
  const struct {
    const char* name;
    bool keep, flag41;
    f32 alpha;
    KxVector4 want;
  } cases[] = {
      // The source's alpha times the colour's, the model's and the fade's.
      {"base colour", false, false, 0.5f, KxVector4(0.3f, 0.6f, 0.9f, 0.5f * 0.8f * 0.5f)},
      {"kept colours", true, false, 0.5f, own},
      {"kept, but flag 41 on", true, true, 1.0f, KxVector4(0.3f, 0.6f, 0.9f, 0.5f * 0.8f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag is set or cleared in every case, so none depends on what the case before left
    // behind.
    if (c.flag41)
      flags->onFlag(0, uAppCameraModel::KEEP_COLOR_OVERRIDE_FLAG);
    else
      flags->offFlag(0, uAppCameraModel::KEEP_COLOR_OVERRIDE_FLAG);
    // The keep switch and the alpha are set before the colour, so both are in place when the
    // colour is applied.
    u->setDisableBaseColor(c.keep);
    u->setAlpha(c.alpha);
    u->setMaterialColor(colour);
    const KxVector4 got = mat->getDiffuseColor();
    EXPECT_NEAR(got.x, c.want.x, 1e-5f);
    EXPECT_NEAR(got.y, c.want.y, 1e-5f);
    EXPECT_NEAR(got.z, c.want.z, 1e-5f);
    EXPECT_NEAR(got.w, c.want.w, 1e-5f);
    // The unit remembers its alpha and base colour even when the material keeps its own colour.
    EXPECT_EQ(u->mTransparency, c.alpha);
    EXPECT_EQ(u->getBaseColorProp(), colour);
  }
  flags->offFlag(0, uAppCameraModel::KEEP_COLOR_OVERRIDE_FLAG);

  // The negative mode off rebuilds the materials from the model.
  u->setNega(false);
  // The material is fetched again, because the pointer taken before the rebuild may no longer be
  // valid. Its colour is the file's own, not the 0.3, 0.6, 0.9 of the last case.
  EXPECT_NE(u->getMaterial(0), nullptr);
  EXPECT_EQ(u->getMaterial(0)->getDiffuseColor(), own);
}

TEST_F(AppModelMaterialTest, AnAnimationSlotStopsAtTheFirstMaterialWithTooFewClips) {
  const KxVector4 white(1, 1, 1, 1);
  rModel* m = model("animated", {{"a", "nDraw::MaterialNonSkin", white, 4},
                                 {"b", "nDraw::MaterialNonSkin", white, 1},
                                 {"c", "nDraw::MaterialNonSkin", white, 4}});
  ASSERT_NE(m, nullptr);
  auto* u = place<uAppCameraModel>(m, 20);
  for (u32 i = 0; i < 3; ++i) ASSERT_NE(u->getMaterial(i), nullptr);
  ASSERT_NE(u->getMaterial(0)->getAnimation(), nullptr);
  // One clip is enough to go on to the next material (which refuses clip 1
  // of its one).
  u->setAnimationSlot(1);
  // Material 1 has only clip 0, so it stays at -1, while material 2 behind it is still reached.
  EXPECT_EQ(u->getMaterial(0)->getAnimationSlot(0), 1);
  EXPECT_EQ(u->getMaterial(1)->getAnimationSlot(0), -1);
  EXPECT_EQ(u->getMaterial(2)->getAnimationSlot(0), 1);
  // For slot 2 the single clip of material 1 is too few, so the walk ends there and material 2
  // keeps slot 1.
  u->setAnimationSlot(2);
  EXPECT_EQ(u->getMaterial(0)->getAnimationSlot(0), 2);
  EXPECT_EQ(u->getMaterial(2)->getAnimationSlot(0), 1) << "the materials after one with too few clips are not reached";
}

TEST_F(AppModelMaterialTest, OnTheBackgroundLineTheBackgroundFaderTintsTheModel) {
  rModel* m = model("bg", {{"paint", "nDraw::MaterialNonSkinDecal", KxVector4(1, 1, 1, 1)}});
  ASSERT_NE(m, nullptr);
  // Two units on the same model that differ only in their line; the white material makes the tint
  // readable as the colour itself.
  auto* bg = place<uAppCameraModel>(m, sAppUnit::LINE_BG);
  auto* other = place<uAppCameraModel>(m, 20);
  uBgFader* fader = mpMain->getAppFade()->mpBgFader.get();
  ASSERT_NE(fader, nullptr);
  const KxVector4 dark(0.25f, 0.5f, 0.75f, 1.0f);
  // The same colour is given twice with a time of zero, so the result doesn't hang on how far a
  // fade has got.
  mpGame->run([&] { fader->request(dark, dark, 0.0f); });
  for (int i = 0; i < 3; ++i) frame();
  const KxVector4 got = bg->getMaterial(0)->getDiffuseColor();
  EXPECT_NEAR(got.x, 0.25f, 1e-5f);
  EXPECT_NEAR(got.z, 0.75f, 1e-5f);
  // The unit on the other line stays white, which also shows that the tint isn't written into
  // something both units share.
  EXPECT_EQ(other->getMaterial(0)->getDiffuseColor(), KxVector4(1, 1, 1, 1));
}

}  // namespace
