// The mask baked into the evidence model's albedo on the game's main
// system: the blend and its channel rules, the test map's pure white, the
// checks on every texture a primitive names, and textures that two slots or
// two primitives share.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/nDrawMaterialSkinDecalVCExt.h"
#include "engine/render/nDrawTexture.h"
#include "game/investigation/uModelExt.h"
#include "tests/game/framework/GameModelFrameRoad.h"

namespace {

using kxtest::ModBuilder;
using kxtest::MrlBuilder;

constexpr u32 kMask = 8;
constexpr u8 kGrey[3] = {128, 128, 128};
constexpr u32 kTexCoordAt = 24;
constexpr u8 kTarget[4] = {200, 40, 40, 255};
constexpr u8 kSource[4] = {40, 60, 200, 255};
constexpr u8 kTest[4] = {100, 100, 100, 255};
constexpr u8 kWhite[4] = {255, 255, 255, 255};

// A texture of one colour: `levels` levels of `format`, kept on the CPU.
nDraw::Texture* texture(u32 side, const u8 rgba[4], u32 levels = 1, u32 format = 1) {
  nDraw::Texture::Desc d;
  d.width = d.height = side;
  d.levels = levels;
  d.format = format;
  std::vector<u8> data(nDraw::Texture::getDataSize(d));
  for (size_t i = 0; i < data.size(); ++i) data[i] = rgba[i % 4];
  return new nDraw::Texture(side, side, levels, format, nDraw::USAGE_STATIC, data.data());
}

std::vector<u8> pixelOf(nDraw::Texture* t, u32 x, u32 y) {
  nDraw::Texture::LockRecord* lock = t->lock(nDraw::LOCK_READ, 0);
  std::vector<u8> p;
  if (lock->pData) {
    const u8* at = lock->pData + u64(y) * lock->pitch + u64(x) * 4;
    p.assign(at, at + 4);
  }
  t->unlock();
  return p;
}
std::vector<u8> rgba(const u8 c[4]) { return {c[0], c[1], c[2], c[3]}; }

class ModelExtBakeTest : public kxtest::GameModelFrameRoad {
 protected:
  void SetUp() override { startWithEnginePackage(); }
  void TearDown() override {
    if (unit) unit->kill();
    for (nDraw::Texture* t : made) t->release();
    GameModelFrameRoad::TearDown();
  }

  // A decal square whose three albedo slots the test fills; `primitives`
  // shown primitives over the same material.
  uModelExt* bakedModel(u32 primitives = 1) {
    const sShader* shader = sShader::get();
    MrlBuilder f;
    f.setIdentity(shader->getIdentity());
    kxtest::MrlMaterial m =
        MrlBuilder::flatColour("surface", shader->getConstantBufferSize(shader->getHandle("CBMaterial")), kGrey);
    m.className = "nDraw::MaterialNonSkinDecalVCExt";
    for (const char* slot : {"tAlbedoMap", "tAlbedoMap2", "tAlbedoMap3", "tColorMaskMap"}) {
      kxtest::MrlEntry e;
      e.kind = 2;
      e.slot = slot;
      e.texture = 0;
      m.entries.push_back(e);
    }
    f.addMaterial(m);
    const std::vector<u8> mrl = f.build();
    EXPECT_TRUE(root.write("nativeIOS/model/baked.mrl", std::string(mrl.begin(), mrl.end())));
    rModel* model = loadSquare("baked", 10.0f, [primitives](ModBuilder& mod, u32 stride) {
      const f32 uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
      for (u32 i = 0; i < 4; ++i) std::memcpy(&mod.vertexData[i * stride + kTexCoordAt], uv[i], 8);
      for (u32 i = 1; i < primitives; ++i) mod.primitives.push_back(mod.primitives[0]);
    });
    if (!model) return nullptr;
    unit = new uModelExt;
    unit->mMaskOnly = true;
    unit->setMaskMapSize(kMask);
    place(model, 50.0f, 1, unit);
    frame();
    return unit;
  }
  nDraw::MaterialSkinDecalVCExt* decal() {
    return kxCast<nDraw::MaterialSkinDecalVCExt>(unit->getMaterial(0));
  }
  nDraw::Texture* keep(nDraw::Texture* t) {
    made.push_back(t);
    return t;
  }
  void setSlots(nDraw::Texture* target, nDraw::Texture* two, nDraw::Texture* three) {
    const sShader* shader = sShader::get();
    nDraw::MaterialSkinDecalVCExt* d = decal();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->setTexture(shader->getHandle("tAlbedoMap"), target));
    ASSERT_TRUE(d->setTexture(shader->getHandle("tAlbedoMap2"), two));
    ASSERT_TRUE(d->setTexture(shader->getHandle("tAlbedoMap3"), three));
  }
  void fillMask(u8 v) {
    nDraw::Texture* t = unit->getMaskMap();
    nDraw::Texture::LockRecord* lock = t->lock(nDraw::LOCK_WRITE, 0);
    for (u32 y = 0; y < t->getHeight(); ++y) std::memset(lock->pData + u64(y) * lock->pitch, v, t->getWidth());
    t->unlock();
  }

  uModelExt* unit = nullptr;
  std::vector<nDraw::Texture*> made;
};

// The channel rules of one pixel.
TEST(ModelExtBakePixel, ChannelsBlendByPixelSize) {
  struct Case {
    const char* what;
    u32 targetBytes, sourceBytes;
    u8 m;
    std::vector<u8> target, source, want;
  } cases[] = {
      {"four and four, m 255", 4, 4, 255, {10, 20, 30, 40}, {200, 150, 100, 50}, {200, 150, 100, 50}},
      {"four and four, m 0", 4, 4, 0, {10, 20, 30, 40}, {200, 150, 100, 50}, {10, 20, 30, 40}},
      {"four and four, m 51", 4, 4, 51, {0, 100, 250, 50}, {250, 0, 0, 100}, {50, 80, 200, 60}},
      {"three and three", 3, 3, 255, {10, 20, 30}, {1, 2, 3}, {1, 2, 3}},
      {"four under three", 4, 3, 255, {10, 20, 30, 40}, {1, 2, 3}, {255, 1, 2, 3}},
      {"four under three, m 0", 4, 3, 0, {10, 20, 30, 40}, {1, 2, 3}, {255, 20, 30, 40}},
      {"three under four", 3, 4, 255, {10, 20, 30}, {1, 2, 3, 4}, {2, 3, 4}},
  };
  for (Case& c : cases) {
    uModelExt::blendBakePixel(c.target.data(), c.targetBytes, c.source.data(), c.sourceBytes, c.m);
    EXPECT_EQ(c.target, c.want) << c.what;
  }
}

// Which textures a primitive's bake takes, with the mask at 255: the
// target takes the colour source where it is baked and keeps its colour
// where a texture fails a check.
TEST_F(ModelExtBakeTest, EveryTextureIsCheckedBeforeTheWalk) {
  ASSERT_NE(bakedModel(), nullptr);
  struct Case {
    const char* what;
    u32 targetSide, targetLevels, targetFormat;
    u32 testSide, testLevels;
    const u8* testColour;
    u32 sourceSide, sourceLevels, sourceFormat;
    bool baked;
  } cases[] = {
      {"all fit", 8, 1, 1, 8, 1, kTest, 8, 1, 1, true},
      {"format 2 throughout", 8, 1, 2, 8, 1, kTest, 8, 1, 2, true},
      {"a pure white test map", 8, 1, 1, 8, 1, kWhite, 8, 1, 1, false},
      {"a target of two levels", 8, 2, 1, 8, 1, kTest, 8, 1, 1, false},
      {"a target of another format", 8, 1, 5, 8, 1, kTest, 8, 1, 1, false},
      {"a test map of another size", 8, 1, 1, 16, 1, kTest, 8, 1, 1, false},
      {"a test map of two levels", 8, 1, 1, 8, 2, kTest, 8, 1, 1, false},
      {"a smaller colour source", 16, 1, 1, 16, 1, kTest, 8, 1, 1, false},
      {"a colour source of two levels", 8, 1, 1, 8, 1, kTest, 8, 2, 1, false},
      {"a colour source of another format", 8, 1, 1, 8, 1, kTest, 8, 1, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nDraw::Texture* target = keep(texture(c.targetSide, kTarget, c.targetLevels, c.targetFormat));
    nDraw::Texture* test = keep(texture(c.testSide, c.testColour, c.testLevels));
    nDraw::Texture* source = keep(texture(c.sourceSide, kSource, c.sourceLevels, c.sourceFormat));
    // mBakeTarget 1: the test map in slot three; mMaskTarget 0: the colour in slot two.
    setSlots(target, source, test);
    fillMask(255);
    const std::vector<u8> before = c.targetFormat == 1 || c.targetFormat == 2 ? pixelOf(target, 1, 1)
                                                                              : std::vector<u8>{};
    unit->bakeMaskMap();
    if (c.baked) {
      EXPECT_EQ(pixelOf(target, c.targetSide - 1, c.targetSide - 1), rgba(kSource));
    } else if (!before.empty()) {
      EXPECT_EQ(pixelOf(target, 1, 1), before);
    }
  }
}

// The test map and the colour source follow mBakeTarget and mMaskTarget;
// the mask is read at the target's pixels scaled to its size.
TEST_F(ModelExtBakeTest, TheTargetsPickTheMapsAndTheMaskIsScaled) {
  ASSERT_NE(bakedModel(), nullptr);
  const u8 three[4] = {10, 220, 10, 255};
  struct Case {
    u32 bakeTarget, maskTarget;
    const u8 *two, *third;
    const u8* want;
  } cases[] = {
      {1, 0, kSource, kTest, kSource},  // test map three, colour two
      {1, 1, kSource, three, three},    // both three
      {0, 1, kTest, three, three},      // test map two, colour three
      {0, 0, kWhite, three, kTarget},   // test map two is white: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bakeTarget << " " << c.maskTarget);
    // A 16 square target over the 8 square mask: pixel (x, y) reads (x/2, y/2).
    nDraw::Texture* target = keep(texture(16, kTarget));
    setSlots(target, keep(texture(16, c.two)), keep(texture(16, c.third)));
    unit->setBakeTarget(c.bakeTarget);
    unit->setMaskTarget(c.maskTarget);
    fillMask(0);
    {
      nDraw::Texture* mask = unit->getMaskMap();
      nDraw::Texture::LockRecord* lock = mask->lock(nDraw::LOCK_WRITE, 0);
      lock->pData[u64(3) * lock->pitch + 2] = 255;
      mask->unlock();
    }
    unit->bakeMaskMap();
    EXPECT_EQ(pixelOf(target, 5, 7), rgba(c.want));
    EXPECT_EQ(pixelOf(target, 4, 6), rgba(c.want));
    EXPECT_EQ(pixelOf(target, 6, 7), rgba(kTarget)) << "mask (3, 3) is 0";
    EXPECT_EQ(pixelOf(target, 5, 8), rgba(kTarget)) << "mask (2, 4) is 0";
  }
}

// One texture in several slots is locked once and written: the target as
// its own test map bakes, and a second frame's bake still finds it free.
TEST_F(ModelExtBakeTest, ATextureInSeveralSlotsIsLockedOnce) {
  ASSERT_NE(bakedModel(), nullptr);
  nDraw::Texture* target = keep(texture(8, kTarget));
  nDraw::Texture* source = keep(texture(8, kSource));
  setSlots(target, source, target);  // the target is the test map
  fillMask(255);
  unit->bakeMaskMap();
  EXPECT_EQ(pixelOf(target, 3, 3), rgba(kSource));
  // All in one texture: the colour is the target's own.
  nDraw::Texture* alone = keep(texture(8, kTarget));
  setSlots(alone, alone, alone);
  unit->setMaskTarget(1);
  unit->bakeMaskMap();
  EXPECT_EQ(pixelOf(alone, 3, 3), rgba(kTarget));
  frame();
  unit->bakeMaskMap();
  EXPECT_EQ(pixelOf(alone, 3, 3), rgba(kTarget));
}

// Two primitives over one material bake its albedo once a call: half the
// mask blends halfway, not three quarters.
TEST_F(ModelExtBakeTest, ATextureSharedByTwoPrimitivesIsBakedOnce) {
  ASSERT_NE(bakedModel(2), nullptr);
  const u8 black[4] = {0, 0, 0, 255}, bright[4] = {254, 254, 254, 255};
  nDraw::Texture* target = keep(texture(8, black));
  setSlots(target, keep(texture(8, bright)), keep(texture(8, kTest)));
  fillMask(255 / 2 + 1);
  unit->bakeMaskMap();
  const std::vector<u8> once = pixelOf(target, 2, 2);
  ASSERT_EQ(once.size(), 4u);
  EXPECT_NEAR(once[0], 127, 1);
  unit->bakeMaskMap();
  EXPECT_NEAR(pixelOf(target, 2, 2)[0], 190, 1) << "a second call bakes again";
}

// Without a model nothing is baked and nothing breaks.
TEST_F(ModelExtBakeTest, WithoutAModelNothingIsBaked) {
  uModelExt u;
  u.bakeMaskMap();
  SUCCEED();
}

}  // namespace
