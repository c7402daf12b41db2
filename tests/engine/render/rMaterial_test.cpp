#include "engine/render/rMaterial.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/render/nDrawAnimation.h"
#include "engine/render/nDrawMaterialNonSkin.h"
#include "engine/render/nDrawMaterialSkin.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "tests/engine/render/MaterialTestSupport.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/builders/MrlBuilder.h"

namespace {

using kxtest::MrlBuilder;
using kxtest::MrlEntry;
using kxtest::MrlMaterial;
using kxtest::MrlTexture;
namespace mrl = kxtest::mrl;

MrlEntry entry(u32 kind, const char* slot, const char* sampler, u64 texture, std::vector<f32> data = {}) {
  MrlEntry e;
  e.kind = kind;
  e.slot = slot;
  e.sampler = sampler;
  e.texture = texture;
  e.data = std::move(data);
  return e;
}

class MaterialFileFixture : public kxtest::MaterialFixture {
 protected:
  void SetUp() override {
    MaterialFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    nativeSetResourceRoot(root.path().c_str());
    manager = new sResource();
    KxTexBuilder t;
    t.width = t.height = 2;
    t.data.assign(16, 200);
    ASSERT_TRUE(root.write("nativeIOS/model/skin.tex", t.build()));
  }
  void TearDown() override {
    delete manager;
    nativeSetResourceRoot(nullptr);
    MaterialFixture::TearDown();
  }

  // Two textures (the second file is absent) and two materials, the second
  // one animated.
  MrlBuilder goodFile() {
    MrlBuilder f;
    f.setIdentity(shader->getIdentity());
    f.addTexture(MrlTexture{"rTexture", "model\\skin"});
    f.addTexture(MrlTexture{"rTexture", "model\\missing"});
    MrlMaterial body;
    body.name = "body";
    body.entries = {entry(0, "CBMaterial", "", 0, materialData(0.75f)), entry(1, "SSAlbedoMap", "SSLinear", 0),
                    entry(2, "tAlbedoMap", "", 1), entry(2, "tNormalMap", "", 0)};
    body.alphaMask = true;
    body.alphaReference = 100;
    body.layer = 3;
    body.blend = 1;
    body.cull = 3;
    body.depthStencil = 2;
    body.depthBias = 5;
    body.value = 0x7f;
    body.fog = false;
    f.addMaterial(body);

    MrlMaterial glow;
    glow.className = "nDraw::MaterialSkin";
    glow.name = "glow";
    glow.entries = {entry(0, "CBMaterial", "", 0, materialData()), entry(2, "tAlbedoMap", "", 2),
                    entry(1, "SSAlbedoMap", "SSPoint", 0)};
    glow.animated = true;
    kxtest::MrlClip clip;
    clip.name = "pulse";
    clip.length = 20;
    clip.loop = true;
    clip.isDefault = true;
    clip.handles = {mrl::crcWord("CBMaterial"), mrl::crcWord("nothing")};
    kxtest::MrlTrack rotate;
    rotate.target = mrl::crcWord("CBMaterial");
    rotate.member = shader->getMemberHandle("fBaseUVRotate");
    rotate.keys = {mrl::floatKey(0, 0), mrl::floatKey(10, 1)};
    kxtest::MrlTrack textures;
    textures.target = mrl::crcWord("tAlbedoMap");
    textures.kind = nDraw::Animation::TRACK_TEXTURE;
    textures.keys = {mrl::textureKey(0, 1), mrl::textureKey(5, 2), mrl::textureKey(8, 9)};
    kxtest::MrlTrack samplers;
    samplers.target = mrl::crcWord("SSAlbedoMap");
    samplers.kind = nDraw::Animation::TRACK_SAMPLER;
    samplers.keys = {mrl::samplerKey(0, mrl::crcWord("SSPoint")), mrl::samplerKey(4, mrl::crcWord("SSLinear")),
                     mrl::samplerKey(12, mrl::crcWord("SSNone"))};
    clip.tracks = {rotate, textures, samplers};
    glow.clips = {clip};
    f.addMaterial(glow);
    return f;
  }
  bool read(rMaterial& r, const std::vector<u8>& bytes) {
    KxMemoryStream stream(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    return r.load(&stream);
  }

  KxTestFileRoot root;
  sResource* manager = nullptr;
};

TEST_F(MaterialFileFixture, AFileIsReadAndItsMaterialsBuilt) {
  MrlBuilder f = goodFile();
  const std::vector<u8> bytes = f.build();
  rMaterial r;
  ASSERT_TRUE(read(r, bytes));
  ASSERT_TRUE(r.postLoad());
  EXPECT_STREQ(r.getExtension(), "mrl");
  EXPECT_EQ(r.getAttr() & 16, 16u);
  EXPECT_EQ(r.getMaterialCount(), 2u);
  EXPECT_EQ(r.getTextureCount(), 2u);
  ASSERT_NE(r.getTextureResource(0), nullptr);
  EXPECT_EQ(r.getTextureResource(1), nullptr);  // absent file: an empty entry

  nDraw::Material* body = r.getMaterial("body");
  ASSERT_NE(kxCast<nDraw::MaterialNonSkin>(body), nullptr);
  EXPECT_EQ(r.getMaterial(0u), body);
  EXPECT_TRUE(body->getAlphaMask());
  EXPECT_EQ(body->getAlphaReference(), 100u);
  EXPECT_EQ(body->getLayer(), 3u);
  EXPECT_EQ(body->getBlendPreset(), 1u);
  EXPECT_EQ(body->getCullPreset(), 3u);
  EXPECT_EQ(body->getDepthStencilPreset(), 2u);
  EXPECT_EQ(body->getDepthBias(), 5u);
  EXPECT_EQ(body->getFileValue(), 0x7fu);
  EXPECT_FALSE(body->getFog());
  EXPECT_EQ(body->getEntryCount(), 4u);
  EXPECT_FLOAT_EQ(body->getDiffuseColor().w, 0.75f);
  EXPECT_EQ(body->getAlbedoMap(), r.getTextureResource(0)->getTexture());
  // The sampler entry holds the package's sampler object.
  const nDraw::Material::ConstantEntry* e = body->getEntries();
  EXPECT_EQ(e[1].value, shader->getObject(handle("SSLinear"))->value);
  EXPECT_EQ(e[1].getIndex(), handle("SSAlbedoMap") & 0xfff);
  // Index 0: the package's default for the slot.
  EXPECT_EQ(e[3].value, shader->getObject(handle("tNormalMap"))->value);
  // Without an animation block: no animation, empty slots.
  EXPECT_EQ(body->getAnimation(), nullptr);
  EXPECT_EQ(body->getAnimationSlot(0), -1);

  nDraw::Material* glow = r.getMaterial("glow");
  ASSERT_NE(kxCast<nDraw::MaterialSkin>(glow), nullptr);
  EXPECT_EQ(glow->getAlbedoMap(), nullptr);  // its texture is absent
  const nDraw::Animation* a = glow->getAnimation();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->find("pulse"), 0);
  EXPECT_EQ(glow->getAnimationSlot(0), 0);  // a default clip
  const nDraw::Animation::Clip* clip = a->getClip(0);
  EXPECT_EQ(clip->handles[0], handle("CBMaterial"));
  EXPECT_EQ(clip->handles[1], 0u);  // unknown: 0, not a failure
  EXPECT_EQ(clip->tracks[0]->target, handle("CBMaterial"));
  const auto* keys = reinterpret_cast<const nDraw::Animation::TextureKey*>(clip->tracks[1]->getKeys());
  EXPECT_EQ(keys[0].texture, r.getTextureResource(0)->getTexture());
  EXPECT_EQ(keys[1].texture, nullptr);  // absent
  EXPECT_EQ(keys[2].texture, nullptr);  // above the texture count
  glow->update(5);
  glow->update(0);
  EXPECT_FLOAT_EQ(glow->getConstantBuffer(handle("CBMaterial"))[UV_ROTATE], 0.5f);
  EXPECT_EQ(glow->getAlbedoMap(), r.getTextureResource(0)->getTexture());
  EXPECT_EQ(glow->getEntries()[2].value, shader->getObject(handle("SSLinear"))->value);
  // A key naming a sampler the package lacks leaves the entry as it was.
  glow->update(7);
  glow->update(0);
  EXPECT_EQ(glow->getEntries()[2].value, shader->getObject(handle("SSLinear"))->value);

  // Unknown names fall back to the shader system's null material.
  EXPECT_EQ(r.getMaterial("unknown"), shader->getNullMaterial());
  EXPECT_NE(kxCast<nDraw::MaterialNull>(r.getMaterial("unknown")), nullptr);
  EXPECT_EQ(r.getMaterial(2u), nullptr);
  r.clear();
  EXPECT_EQ(r.getMaterialCount(), 0u);
  EXPECT_EQ(r.getMaterial("body"), shader->getNullMaterial());
}

TEST_F(MaterialFileFixture, BadFilesFailTheReadOrTheSetUp) {
  enum Stage { READ, SETUP };
  const std::vector<u8> good = goodFile().build();
  auto patch32 = [](std::vector<u8>& b, u64 at, u32 v) { std::memcpy(b.data() + at, &v, 4); };
  auto patch64 = [](std::vector<u8>& b, u64 at, u64 v) { std::memcpy(b.data() + at, &v, 8); };
  MrlBuilder layout = goodFile();
  layout.build();
  const u64 textures = layout.textureTableOffset(), materials = layout.materialTableOffset();
  const u64 block0 = layout.entryBlockOffset(0), anim1 = layout.animationOffset(1);
  struct Case {
    const char* what;
    Stage fails;
    std::function<void(MrlBuilder&)> edit;      // changes the built file
    std::function<void(std::vector<u8>&)> damage;  // or damages its bytes
  } cases[] = {
      {"magic", READ, [](MrlBuilder& f) { f.setMagic(0x004C5258); }, nullptr},
      {"version", READ, [](MrlBuilder& f) { f.setVersion(49); }, nullptr},
      {"another package", READ, [&](MrlBuilder& f) { f.setIdentity(shader->getIdentity() + 1); }, nullptr},
      {"truncated header", READ, nullptr, [](std::vector<u8>& b) { b.resize(39); }},
      {"texture table offset", READ, nullptr, [&](std::vector<u8>& b) { patch64(b, 24, b.size() - 80); }},
      {"texture count", READ, nullptr, [&](std::vector<u8>& b) { patch32(b, 12, 0x10000000); }},
      {"material table offset", READ, nullptr, [&](std::vector<u8>& b) { patch64(b, 32, 0); }},
      {"material count", READ, nullptr, [&](std::vector<u8>& b) { patch32(b, 8, 1000); }},
      {"path without terminator", READ,
       [](MrlBuilder& f) { f.addTexture(MrlTexture{"rTexture", "", false}); }, nullptr},
      {"unknown texture class", READ, nullptr, [&](std::vector<u8>& b) { patch32(b, textures, 0x1234567); }},
      {"texture class that is no texture", READ, nullptr,
       [&](std::vector<u8>& b) { patch32(b, textures, rMaterial::DTI.getId()); }},
      {"entry block offset", READ, nullptr, [&](std::vector<u8>& b) { patch64(b, materials + 32, b.size() - 8); }},
      {"entry block size", READ, nullptr, [&](std::vector<u8>& b) { patch32(b, materials + 12, 0x7fffffff); }},
      {"entry count", READ, nullptr, [&](std::vector<u8>& b) { patch32(b, materials + 16, 200); }},
      {"data offset", READ, nullptr, [&](std::vector<u8>& b) { patch64(b, block0 + 8, 0x100000); }},
      {"animation offset", READ, nullptr,
       [&](std::vector<u8>& b) { patch64(b, materials + 48 + 40, b.size() - 4); }},
      {"animation clip count", READ, nullptr, [&](std::vector<u8>& b) { patch32(b, anim1, 5000); }},
      {"buffer running past the block", SETUP, nullptr,
       [&](std::vector<u8>& b) { patch64(b, block0 + 8, 4 * 24 + 112); }},
      {"unknown buffer name", SETUP, nullptr, [&](std::vector<u8>& b) { patch32(b, block0 + 16, mrl::crcWord("CBNone")); }},
      {"unknown sampler", SETUP, nullptr,
       [&](std::vector<u8>& b) { patch32(b, block0 + 24 + 8, mrl::crcWord("SSNone")); }},
      {"sampler entry on a texture slot", SETUP, nullptr,
       [&](std::vector<u8>& b) { patch32(b, block0 + 24 + 16, mrl::crcWord("tAlbedoMap")); }},
      {"texture entry on a buffer", SETUP, nullptr,
       [&](std::vector<u8>& b) { patch32(b, block0 + 48 + 16, mrl::crcWord("CBMaterial")); }},
      {"texture index above the count", SETUP, nullptr, [&](std::vector<u8>& b) { patch64(b, block0 + 48 + 8, 3); }},
      {"unknown material class", SETUP, nullptr, [&](std::vector<u8>& b) { patch32(b, materials, 0x7654321); }},
      {"class that is no material", SETUP, nullptr,
       [&](std::vector<u8>& b) { patch32(b, materials, rTexture::DTI.getId()); }},
  };
  for (const Case& c : cases) {
    std::vector<u8> bytes = good;
    if (c.edit) {
      MrlBuilder f = goodFile();
      c.edit(f);
      bytes = f.build();
    }
    if (c.damage) c.damage(bytes);
    rMaterial r;
    const bool readOk = read(r, bytes);
    if (c.fails == READ) {
      EXPECT_FALSE(readOk) << c.what;
      EXPECT_EQ(r.getMaterialCount(), 0u) << c.what;
      EXPECT_FALSE(r.postLoad()) << c.what;
    } else {
      ASSERT_TRUE(readOk) << c.what;
      EXPECT_FALSE(r.postLoad()) << c.what;
    }
  }
}

TEST_F(MaterialFileFixture, TheResourceManagerLoadsAndSetsUpAMaterialFile) {
  ASSERT_TRUE(root.write("nativeIOS/model/body.mrl", [&] {
    const std::vector<u8> b = goodFile().build();
    return std::string(b.begin(), b.end());
  }()));
  auto* r = static_cast<rMaterial*>(manager->requestResource(&rMaterial::DTI, "model\\body", sResource::REQUEST_NOW));
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->isLoaded());
  EXPECT_NE(kxCast<nDraw::MaterialSkin>(r->getMaterial("glow")), nullptr);
  r->release();
}

}  // namespace
