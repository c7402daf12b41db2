/*
 * Checks how materials take over constants and textures, choose a technique and bind themselves
 * for a draw. Most tests build an entry block, load it into a material, change some state, and
 * call setupDraw inside a branch. They then inspect what the draw recorded: slots, layer, blend
 * word, tags and program. The first argument of beginBranch decides the kind of pass, and
 * setupDraw returns false when the material has nothing to draw in it. The fixture supplies the
 * draw, the shader package and the handle lookup.
 */
#include "engine/render/nDrawMaterial.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "engine/core/KxPropertyList.h"
#include "engine/render/nDrawMaterialConstantVC.h"
#include "engine/render/nDrawMaterialNonSkin.h"
#include "engine/render/nDrawMaterialSkin.h"
#include "engine/render/nDrawMaterialToon.h"
#include "engine/render/nDrawProgram.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sScene.h"
#include "tests/engine/render/MaterialTestSupport.h"

namespace {

using kxtest::MaterialFixture;

TEST_F(MaterialFixture, ANewMaterialStartsFromTheDefaults) {
  nDraw::MaterialNonSkin m;
  EXPECT_EQ(m.getTechniqueSet(), handle("TMaterialNonSkin"));
  // The low 16 bits of the state word hold the handle of the material's constant buffer.
  EXPECT_EQ(m.getStateWord() & 0xffff, handle("CBMaterial") & 0xffff);
  EXPECT_EQ(m.getLayer(), 2u);
  EXPECT_TRUE(m.getFog());
  EXPECT_FALSE(m.getAlphaMask());
  EXPECT_EQ(m.getRenderStateWord(), 0x220u);
  EXPECT_EQ(m.getCullPreset(), 1u);
  EXPECT_EQ(m.getDepthStencilPreset(), 1u);
  // Bits 0 and 2 are already set, so a new material asks for work before any setter is called.
  EXPECT_EQ(m.getDirty(), 5u);
  for (u32 s = 0; s < 4; ++s) EXPECT_EQ(m.getAnimationSlot(s), -1);
  EXPECT_EQ(m.getAnimationSpeed(), 1.0f);
  EXPECT_EQ(m.getTechniqueProgram(), nullptr);
}

TEST_F(MaterialFixture, NamedSettersAndGettersWorkOnCBMaterial) {
  nDraw::MaterialNonSkin m;
  // Without "CBMaterial": defaults, and the setters still ask for an upload.
  EXPECT_EQ(m.getDiffuseColor().x, 1.0f);
  EXPECT_EQ(m.getEmissiveColor().w, 1.0f);
  EXPECT_EQ(m.getBaseUVScale().x, 0.0f);
  EXPECT_EQ(m.getBaseUVOffset().y, 0.0f);
  m.update(1);  // moves the construction requests
  m.setEmissiveColor(KxVector4(1, 2, 3, 4));
  // The update above took the construction requests out of the way, so this bit can only come from
  // the setter.
  EXPECT_EQ(m.getDirty() & 1, 1u);

  auto block = entryBlock(materialData());
  load(m, block, 1);
  // The colour is split on writing: x, y and z go to the diffuse colour and w goes to the
  // transparency, and the getter puts them together again.
  m.setDiffuseColor(KxVector4(0.1f, 0.2f, 0.3f, 0.4f));
  const KxVector4 d = m.getDiffuseColor();
  EXPECT_FLOAT_EQ(d.x, 0.1f);
  EXPECT_FLOAT_EQ(d.z, 0.3f);
  EXPECT_FLOAT_EQ(d.w, 0.4f);  // from "fTransparency"
  const f32* data = m.getConstantBuffer(handle("CBMaterial"));
  ASSERT_NE(data, nullptr);
  EXPECT_NE(data, reinterpret_cast<const f32*>(block.data() + 32));  // the material's own copy
  EXPECT_FLOAT_EQ(data[TRANSPARENCY], 0.4f);
  // The emissive colour has three stored components. The 8 is dropped, and the getter reports 1 as
  // the fourth.
  m.setEmissiveColor(KxVector4(5, 6, 7, 8));
  EXPECT_EQ(data[EMISSIVE + 3], 0.0f);  // three columns written, no more
  EXPECT_EQ(m.getEmissiveColor().w, 1.0f);
  m.setBaseUVScale(KxVector2{2, 3});
  EXPECT_EQ(m.getBaseUVScale().y, 3.0f);
  // Slots 22-25 leave the dirty word alone.
  m.update(1);
  // It takes two updates to empty the word, because the first only moves the requests on.
  m.update(1);
  EXPECT_EQ(m.getDirty(), 0u);
  m.setConstantFloat(handle("CBMaterial"), shader->getMemberHandle("fBaseUVRotate"), 0.5f);
  // The pointer was fetched before the setter ran, so the write went into the same storage and did
  // not replace it.
  EXPECT_EQ(data[UV_ROTATE], 0.5f);
  EXPECT_EQ(m.getDirty(), 0u);
}

// A name the package does not have gives member handle 0: no setter may
// take it for the member at offset 0.
TEST_F(MaterialFixture, SettersWithAnUnknownMemberWriteNothing) {
  // Sixteen values, enough for the matrix setter, which takes the most. None may turn up in the
  // material's constants.
  const f32 rows[16] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  const u32 cb = handle("CBMaterial"), unknown = shader->getMemberHandle("fNoSuchMember");
  // If the package did have this member, the setters would rightly write and the test would prove
  // nothing.
  ASSERT_EQ(unknown, 0u);
  const std::function<void(nDraw::Material&)> setters[] = {
      [&](nDraw::Material& m) { m.setConstantInt(cb, unknown, 7); },
      [&](nDraw::Material& m) { m.setConstantFloat(cb, unknown, 7.0f); },
      [&](nDraw::Material& m) { m.setConstantVector(cb, unknown, rows); },
      [&](nDraw::Material& m) { m.setConstantMatrix(cb, unknown, rows); },
  };
  for (u32 i = 0; i < std::size(setters); ++i) {
    // Each setter gets a new material, so a stray write is blamed on the setter that made it.
    nDraw::MaterialNonSkin m;
    auto block = entryBlock(materialData());
    load(m, block, 1);
    setters[i](m);
    const f32* data = m.getConstantBuffer(cb);
    // The whole buffer is compared, so a write at an offset other than 0 is caught as well.
    EXPECT_EQ((std::vector<f32>(data, data + MATERIAL_FLOATS)), materialData()) << "setter " << i;
  }
}

TEST_F(MaterialFixture, SwitchingATextureKeepsTheReferencesRight) {
  auto* a = new nDraw::Texture(2, 2, 1, 1, 0u, nullptr);
  auto* c = new nDraw::Texture(2, 2, 1, 1, 0u, nullptr);
  {
    nDraw::MaterialNonSkin m;
    auto block = entryBlock(materialData(), {{"tAlbedoMap", a}});
    // The 2 counts one constant entry and one texture entry.
    load(m, block, 2);
    EXPECT_EQ(a->getRefCount(), 2);
    EXPECT_EQ(m.getAlbedoMap(), a);
    // No entry for the handle: refused, nothing changes.
    EXPECT_FALSE(m.setTexture(handle("tNormalMap"), c));
    EXPECT_EQ(c->getRefCount(), 1);
    // Setting the texture that is already there must leave the count at 2, or repeated calls would
    // leak a reference.
    EXPECT_TRUE(m.setTexture(handle("tAlbedoMap"), a));
    EXPECT_EQ(a->getRefCount(), 2);
    EXPECT_TRUE(m.setAlbedoMap(c));
    // The switch gives back the reference on the old texture and takes one on the new. The end of
    // the scope then returns the count of c to 1.
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(c->getRefCount(), 2);
    EXPECT_EQ(m.getTexture(handle("tAlbedoMap")), c);
  }
  EXPECT_EQ(c->getRefCount(), 1);
  a->release();
  c->release();
}

TEST_F(MaterialFixture, TheTechniqueComesFromTheAlphaMaskBitAndTheSet) {
  struct Case {
    const char* set;
    bool alphaMask;
    const char* expect;  // null: none
  } cases[] = {
      {"TMaterialNonSkin", false, "Default"},
      {"TMaterialNonSkin", true, "AlphaMask"},
      {"TMaterialSkin", true, "Default"},  // no "AlphaMask" in the set
      {"TNoDefault", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    // The base class is built straight from the set's handle, so the choice of technique is tested
    // without any derived class.
    nDraw::Material m(handle(c.set));
    m.setAlphaMask(c.alphaMask);
    // The technique is chosen in the update, so the alpha mask bit must be set before it.
    m.update(1);
    nDraw::Program* p = m.getTechniqueProgram();
    if (!c.expect) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(p, nullptr);
    // The index is looked up by name and not written as a number, so the order of techniques
    // within a set does not matter here.
    EXPECT_EQ(p, shader->getProgram(handle(c.set), u32(shader->getTechniqueIndex(handle(c.set), c.expect))));
  }
}

// The limit is 0.001 and belongs to the drawing side: 0.0005 declines, exactly 0.001 still draws.
TEST_F(MaterialFixture, SetupDrawDeclinesAnAlmostTransparentMaterial) {
  struct Case {
    f32 transparency;
    bool draws;
  } cases[] = {{0.0005f, false}, {0.001f, true}, {1.0f, true}};
  draw.beginBranch(1, "Primary Scene");
  for (const Case& c : cases) {
    nDraw::MaterialNonSkin m;
    auto block = entryBlock(materialData(c.transparency));
    load(m, block, 1);
    EXPECT_EQ(m.setupDraw(&draw), c.draws) << c.transparency;
  }
  draw.endBranch();
}

TEST_F(MaterialFixture, SetupDrawBindsTheMaterialsStateAndACopyOfItsConstants) {
  nDraw::MaterialNonSkin m;
  auto block = entryBlock(materialData());
  load(m, block, 1);
  m.setBlendPreset(2);
  m.setDepthBias(7);
  m.setAlphaMask(true);
  m.setAlphaReference(128);
  // Lets the new alpha mask bit reach the choice of technique before the material is bound.
  m.update(1);
  draw.beginBranch(1, "Primary Scene");
  ASSERT_TRUE(m.setupDraw(&draw));
  const cDraw::Slot s = draw.getSlot(handle("CBMaterial"));
  ASSERT_NE(s.value, nullptr);
  // The draw gets a copy, so changing the material later in the frame cannot alter a draw that is
  // already recorded.
  EXPECT_NE(s.value, m.getConstantBuffer(handle("CBMaterial")));
  EXPECT_EQ(static_cast<const f32*>(s.value)[DIFFUSE + 1], 0.5f);
  // The depth bias travels in a small buffer of its own, as a float.
  EXPECT_EQ(static_cast<const f32*>(draw.getSlot(handle("CBMaterialDepthBias")).value)[0], 7.0f);
  EXPECT_EQ(draw.getBlendWord() & 2, 2u);
  EXPECT_EQ(draw.getLayer(), 2u);
  // Program 1 of the set is the one that the alpha mask bit picks.
  EXPECT_EQ(drawnProgram(), shader->getProgram(handle("TMaterialNonSkin"), 1));
  draw.endBranch();
}

// The scene's quality word, set through its property, switches the
// environment-map materials to the plain techniques: bit 1 the non-skinned
// ones, bit 3 the skinned ones.
TEST_F(MaterialFixture, TheSceneQualityWordSwitchesEnvironmentMapMaterials) {
  // Each mask clears a single quality bit and leaves the rest set, so a changed program can be put
  // down to that bit.
  constexpr u32 ALL = ~0u, NO_ENV = ~0u & ~sScene::QUALITY_ENV_MAP, NO_SKINNED = ~0u & ~sScene::QUALITY_ENV_MAP_SKINNED;
  struct Case {
    const char* type;
    u32 quality;
    bool alphaMask;
    const char* set;
    const char* technique;
  } cases[] = {
      {"nDraw::MaterialNonSkinEnvMap", ALL, false, "TMaterialNonSkinEnvMap", "Default"},
      {"nDraw::MaterialNonSkinEnvMap", NO_ENV, false, "TMaterialNonSkin", "Default"},
      {"nDraw::MaterialNonSkinEnvMap", NO_ENV, true, "TMaterialNonSkin", "AlphaMask"},
      {"nDraw::MaterialNonSkinEnvMap", NO_SKINNED, true, "TMaterialNonSkinEnvMap", "AlphaMask"},
      {"nDraw::MaterialSkinEnvMap", ALL, false, "TMaterialSkinEnvMap", "Default"},
      {"nDraw::MaterialSkinEnvMap", NO_SKINNED, false, "TMaterialSkin", "Default"},
      {"nDraw::MaterialSkinEnvMap", NO_ENV, false, "TMaterialSkinEnvMap", "Default"},
      {"nDraw::MaterialNonSkin", 0, false, "TMaterialNonSkin", "Default"},
  };
  sScene scene;
  KxPropertyList properties;
  scene.registerProperties(&properties);
  KxProperty* quality = properties.findProperty("mVisualQuality");
  ASSERT_NE(quality, nullptr);
  draw.beginBranch(1, "Primary Scene");
  auto block = entryBlock(materialData());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " quality " << std::hex << c.quality);
    // The word is set before the update and setupDraw, so it is in force whichever of the two
    // reads it. The next line confirms that the property reached the scene.
    quality->setU32(c.quality);
    ASSERT_EQ(scene.getVisualQuality(), c.quality);
    // The instance is made by its registered name, which lets one table mix classes. It is owned
    // here and released at the end of the turn.
    auto* m = kxCast<nDraw::Material>(KxDTI::findByName(c.type)->newInstance());
    ASSERT_NE(m, nullptr);
    load(*m, block, 1);
    m->setAlphaMask(c.alphaMask);
    m->update(0);
    ASSERT_TRUE(m->setupDraw(&draw));
    const u32 set = handle(c.set);
    EXPECT_EQ(drawnProgram(), shader->getProgram(set, u32(shader->getTechniqueIndex(set, c.technique))));
    m->release();
  }
  draw.endBranch();
}

// A material section runs the material's set-up; a material that declines
// drops every draw until its section ends, and the draws after it record again.
TEST_F(MaterialFixture, AMaterialSectionThatDeclinesDropsItsDraws) {
  struct Case {
    const char* name;
    f32 transparency;  // below 0.001 the material declines
    bool null;
    bool draws;
  } cases[] = {{"drawing", 1.0f, false, true}, {"declining", 0.0005f, false, false}, {"no material", 1.0f, true, false}};
  draw.beginBranch(1, "Primary Scene");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nDraw::MaterialNonSkin m;
    auto block = entryBlock(materialData(c.transparency));
    load(m, block, 1);
    m.update(0);
    // A null material opens a section too. It is handled like one that declines: its draws are
    // dropped.
    nDraw::Material* material = c.null ? nullptr : &m;
    EXPECT_EQ(draw.setMaterial(material), c.draws);
    EXPECT_EQ(draw.getMaterial(), material);
    // Of these two bits, 0x20 marks a section whose material draws and 0x40 one whose draws are
    // dropped. Exactly one is set inside a section, and endMaterial clears both.
    EXPECT_EQ(draw.getDrawFlags() & 0x60, c.draws ? 0x20u : 0x40u);
    draw.setInputLayout(handle("IAPos"));
    const u32 before = draw.getTagNum();
    EXPECT_EQ(draw.beginDraw(), c.draws);
    EXPECT_EQ(draw.draw(3, 0), c.draws);
    draw.endDraw();
    // A recorded draw adds one tag and a dropped one adds none. The calls are the same in both
    // cases, endDraw included, so callers need no branch of their own.
    EXPECT_EQ(draw.getTagNum(), before + (c.draws ? 1 : 0));
    draw.endMaterial();
    EXPECT_EQ(draw.getDrawFlags() & 0x60, 0u);
    if (c.draws) {
      EXPECT_EQ(draw.getMaterial(), nullptr);
    }
    // The first case's state is still bound: the draw after the section records.
    ASSERT_TRUE(draw.beginDraw());
    // A drop flag left over from a declining section would make this draw fail.
    EXPECT_TRUE(draw.draw(3, 0));
    draw.endDraw();
  }
  draw.endBranch();
}

TEST_F(MaterialFixture, GlobalTransparencyMovesLayersTwoAndThreeToBlending) {
  struct Case {
    u32 layer;
    u32 expectLayer;
    bool blends;
  } cases[] = {{3, 5, true}, {2, 5, true}, {4, 4, false}};
  draw.beginBranch(1, "Primary Scene");
  // A global transparency of 0.5 has to be blended, so opaque materials cannot stay in their usual
  // layers. Layers 2 and 3 move to 5, while layer 4 keeps its place and its blend state.
  draw.setTransparency(0.5f);
  for (const Case& c : cases) {
    nDraw::MaterialNonSkin m;
    auto block = entryBlock(materialData());
    load(m, block, 1);
    m.setLayer(c.layer);
    // Clears the blending that the case before may have switched on. Without it the layer 4 case
    // would see a bit left by the layer 2 case.
    draw.disableBlend();
    ASSERT_TRUE(m.setupDraw(&draw));
    EXPECT_EQ(draw.getLayer(), c.expectLayer) << c.layer;
    EXPECT_EQ((draw.getBlendWord() >> 1) & 1, c.blends ? 1u : 0u) << c.layer;
  }
  draw.endBranch();
}

TEST_F(MaterialFixture, AShadowCastPassUsesTheShadowTechniques) {
  draw.beginBranch(4, "Shadow Cast");
  nDraw::MaterialNonSkin m;
  auto block = entryBlock(materialData());
  load(m, block, 1);
  m.setAlphaMask(true);
  ASSERT_TRUE(m.setupDraw(&draw));
  // The material's own layer is 2 by default; in this pass the draw goes to layer 3 instead.
  EXPECT_EQ(draw.getLayer(), 3u);
  // The non-skinned material takes its shadow program from the skinned set's shadow techniques,
  // and the alpha mask bit still selects program 1.
  EXPECT_EQ(drawnProgram(), shader->getProgram(handle("TMaterialSkinShadowCast"), 1));
  draw.endBranch();
  // Neither a scene nor a shadow pass: nothing to draw.
  draw.beginBranch(0, "Other");
  EXPECT_FALSE(m.setupDraw(&draw));
  draw.endBranch();
}

TEST_F(MaterialFixture, ACloneHasItsOwnCopyOfTheSameState) {
  auto* t = new nDraw::Texture(2, 2, 1, 1, 0u, nullptr);
  nDraw::MaterialNonSkin m;
  auto block = entryBlock(materialData(), {{"tAlbedoMap", t}});
  load(m, block, 2);
  m.setLayer(4);
  m.setCullPreset(3);
  m.setFileValue(0x5a);
  m.setAnimationSpeed(2.0f);
  nDraw::Material* c = m.clone();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->getDTI(), &nDraw::MaterialNonSkin::DTI);
  EXPECT_EQ(c->getStateWord(), m.getStateWord());
  EXPECT_EQ(c->getRenderStateWord(), m.getRenderStateWord());
  EXPECT_EQ(c->getAnimationSpeed(), 2.0f);
  // One reference each for the test, the original and the clone.
  EXPECT_EQ(t->getRefCount(), 3);
  // No update has run on the clone, so it must come with a technique program already chosen.
  EXPECT_NE(c->getTechniqueProgram(), nullptr);
  c->setDiffuseColor(KxVector4(0, 0, 0, 0));
  // The clone's w was set to 0. The original still reading 1 shows that the two do not share their
  // constants.
  EXPECT_EQ(m.getDiffuseColor().w, 1.0f);
  EXPECT_EQ(c->getTexture(handle("tAlbedoMap")), t);
  c->release();
  t->release();
}

TEST_F(MaterialFixture, DecalVCAndConstantVCKeepTheirOwnDiffuseColour) {
  nDraw::MaterialNonSkinDecalVC decal;
  auto block = entryBlock(materialData(0.25f));
  load(decal, block, 1);
  decal.setDiffuseColor(KxVector4(0.5f, 0.5f, 0.5f, 0.9f));
  // "fTransparency" is not written; the fourth component is "fDiffuseColor"'s.
  EXPECT_FLOAT_EQ(decal.getConstantBuffer(handle("CBMaterial"))[TRANSPARENCY], 0.25f);
  EXPECT_FLOAT_EQ(decal.getDiffuseColor().w, 0.9f);
  // Without "CBMaterialConstant" the constant material has nothing to write.
  nDraw::MaterialConstantVC constant;
  constant.setDiffuseColor(KxVector4(0, 0, 0, 0));
  // The setter had no buffer to write to, so the getter falls back to its default of 1 and not to
  // the 0 just passed.
  EXPECT_EQ(constant.getDiffuseColor().x, 1.0f);
}

TEST_F(MaterialFixture, TheToonRampIsBakedFromTheFresnelCurve) {
  struct Case {
    f32 value;
    u8 texel;
  } cases[] = {{0.5f, 127}, {1.5f, 255}, {-0.5f, 0}};
  // Values are clamped to 0 to 1, scaled by 255 and cut to whole numbers: 0.5 gives 127.5 and so
  // 127, 1.5 gives 255, -0.5 gives 0.
  for (const Case& c : cases) {
    nDraw::MaterialToon m;
    // Eight (position, value) pairs: a flat curve ending at position 1.
    std::vector<f32> curve;
    // Positions run in sevenths, and the last is set to exactly 1 so that rounding cannot end the
    // curve short of it. Eight pairs of floats make the 64 bytes copied below.
    for (u32 i = 0; i < 8; ++i) curve.push_back(i == 7 ? 1.0f : f32(i) / 7.0f), curve.push_back(c.value);
    const u32 count = 1;
    const u32 dataAt = 32;
    std::vector<u8> block(dataAt + 64, 0);
    auto* e = reinterpret_cast<nDraw::Material::ConstantEntry*>(block.data());
    // The buffer's number sits above the low 20 bits of the entry word, and the value points at
    // the data further on in the same block.
    e->word = cbToon << 20;
    e->value = block.data() + dataAt;
    std::memcpy(block.data() + dataAt, curve.data(), 64);
    // Loading the constants is what bakes the ramp, so the texture can be read directly
    // afterwards.
    load(m, block, count);
    nDraw::Texture::LockRecord* lock = m.getRamp()->lock(nDraw::LOCK_READ, 0);
    ASSERT_NE(lock->pData, nullptr);
    for (u32 x : {0u, 100u, 255u}) {
      EXPECT_EQ(lock->pData[x * 4], c.texel) << c.value << " at " << x;
      // The pitch steps to the second row and the 3 to the fourth byte of the texel, so another
      // row and another channel are covered as well.
      EXPECT_EQ(lock->pData[lock->pitch + x * 4 + 3], c.texel) << c.value << " at " << x;
    }
    m.getRamp()->unlock();
  }
}

TEST_F(MaterialFixture, EveryMaterialClassIsMadeThroughItsRegistryRecord) {
  struct Case {
    const char* name;
    const char* set;  // the package's set, or null when it has none
  } cases[] = {
      {"nDraw::MaterialNonSkin", "TMaterialNonSkin"}, {"nDraw::MaterialNonSkinEnvMap", "TMaterialNonSkinEnvMap"},
      {"nDraw::MaterialNonSkinDecal", nullptr},        {"nDraw::MaterialNonSkinDecalVC", nullptr},
      {"nDraw::MaterialNonSkinDecalFog", nullptr},     {"nDraw::MaterialNonSkinRM", nullptr},
      {"nDraw::MaterialSkin", "TMaterialSkin"},        {"nDraw::MaterialSkinEnvMap", "TMaterialSkinEnvMap"},
      {"nDraw::MaterialSkinDecal", nullptr},           {"nDraw::MaterialSkinDecalVC", nullptr},
      {"nDraw::MaterialSkinRM", nullptr},              {"nDraw::MaterialNull", "TMaterialNull"},
      {"nDraw::MaterialToon", "TMaterialToon"},        {"nDraw::MaterialToonAL", "TMaterialToon"},
      {"nDraw::MaterialConstantVC", nullptr},          {"nDraw::MaterialConstantVCFog", nullptr},
  };
  for (const Case& c : cases) {
    const KxDTI* type = KxDTI::findByName(c.name);
    ASSERT_NE(type, nullptr) << c.name;
    nDraw::Material* m = kxCast<nDraw::Material>(type->newInstance());
    ASSERT_NE(m, nullptr) << c.name;
    // The instance must report the very record it was made from. A class that lacked its own
    // record would report that of its base.
    EXPECT_EQ(m->getDTI(), type);
    // A class whose set is not in the package gets a technique set of 0 and can still be created.
    EXPECT_EQ(m->getTechniqueSet(), c.set ? handle(c.set) : 0u) << c.name;
    m->release();
  }
}

TEST_F(MaterialFixture, ASceneCopyMaterialCopiesTheSceneBeforeItsDraw) {
  auto* scene = new nDraw::Scene({64, 64, 0, KxColor(0, 0, 0, 255), 1, 0});
  nDraw::MaterialSkinRM m;
  auto block = entryBlock(materialData());
  load(m, block, 1);
  draw.beginBranch(1, "Primary Scene");
  draw.setScene(scene);
  // Taken after setScene, so that the difference covers what setupDraw itself records.
  const u32 before = draw.getTagNum();
  ASSERT_TRUE(m.setupDraw(&draw));
  EXPECT_EQ(draw.getTagNum(), before + 2);  // the clear and the copy
  // The clear is at index before, so the copy is the tag after it.
  const auto* copy = static_cast<const cDraw::DrawCommand*>(draw.getTags()[before + 1].record);
  EXPECT_EQ(copy->count, 4u);
  EXPECT_EQ(copy->primitive, 4u);
  // The material samples the copy and not the scene itself, as reading a texture that is being
  // rendered to is undefined in GL.
  EXPECT_EQ(draw.getSlot(handle("tDistortionMap")).value, m.getCopyTarget().getTexture());
  EXPECT_EQ(draw.getLayer(), 8u);
  draw.endBranch();
  scene->release();
}

TEST_F(MaterialFixture, ASceneCopyMaterialWithoutASceneRecordsNoCopy) {
  nDraw::MaterialNonSkinRM m;
  auto block = entryBlock(materialData());
  load(m, block, 1);
  EXPECT_EQ(m.getLayer(), 8u);  // set when the constants are loaded
  draw.beginBranch(1, "Primary Scene");
  const u32 before = draw.getTagNum();
  // With no scene set there is nothing to copy, but the material still draws, and setupDraw by
  // itself adds no tag.
  ASSERT_TRUE(m.setupDraw(&draw));
  EXPECT_EQ(draw.getTagNum(), before);
  draw.endBranch();
}

}  // namespace
