// The decals with two further albedo maps: the map choice each writes into
// its own buffer, also when the base declines, and the mask slot.
#include <gtest/gtest.h>

#include <bit>

#include "engine/render/nDrawMaterialSkinDecalVCExt.h"
#include "engine/render/nDrawTexture.h"
#include "tests/engine/render/MaterialTestSupport.h"

namespace {

using kxtest::MaterialFixture;

// The choice is stored as integer bits in a float buffer, so the bits are reinterpreted;
// converting the float would give another number. The buffer must already be mapped.
s32 flagIn(const cDraw& draw, u32 buffer) {
  return std::bit_cast<s32>(static_cast<const f32*>(draw.getSlot(buffer).value)[0]);
}

TEST_F(MaterialFixture, EachDecalWritesItsChoiceIntoItsOwnBuffer) {
  const u32 skinBuffer = handle("CBMaterialSkinDecalVCExt"), rigidBuffer = handle("CBMaterialNonSkinDecalVCExt");
  struct Case {
    // Only the value 1 selects map three. 0, 2 and all bits set each write 0.
    u32 use;
    s32 written;
  } cases[] = {{0, 0}, {1, 1}, {2, 0}, {~0u, 0}};
  draw.beginBranch(1, "Primary Scene");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.use);
    nDraw::MaterialSkinDecalVCExt skin;
    nDraw::MaterialNonSkinDecalVCExt rigid;
    EXPECT_EQ(skin.mUseAlbedoMapThree, 0u) << "map two at first";
    for (nDraw::MaterialSkinDecalVCExt* m : {&skin, static_cast<nDraw::MaterialSkinDecalVCExt*>(&rigid)}) {
      // The block ends with each turn of the loop, before setupDraw, so the materials have to work
      // from their own copy of the constants.
      auto block = entryBlock(materialData());
      load(*m, block, 1);
      m->mUseAlbedoMapThree = c.use;
    }
    // The slot's address is compared, so even mapping the same values again would be noticed.
    const void* rigidBefore = draw.getSlot(rigidBuffer).value;
    EXPECT_TRUE(skin.setupDraw(&draw));
    EXPECT_EQ(flagIn(draw, skinBuffer), c.written);
    EXPECT_EQ(draw.getSlot(rigidBuffer).value, rigidBefore) << "the skinned decal maps only its own";
    const void* skinBefore = draw.getSlot(skinBuffer).value;
    EXPECT_TRUE(rigid.setupDraw(&draw));
    EXPECT_EQ(flagIn(draw, rigidBuffer), c.written);
    EXPECT_EQ(draw.getSlot(skinBuffer).value, skinBefore) << "nor the rigid one the skinned one's";
  }
  draw.endBranch();
}

TEST_F(MaterialFixture, TheChoiceIsWrittenWhenTheBaseDeclines) {
  nDraw::MaterialNonSkinDecalVCExt m;
  auto block = entryBlock(materialData(0.0f));  // transparent: declined
  load(m, block, 1);
  m.mUseAlbedoMapThree = 1;
  draw.beginBranch(1, "Primary Scene");
  EXPECT_FALSE(m.setupDraw(&draw));
  // The return value is false, yet the choice is there: it must be written whatever the base class
  // answers.
  EXPECT_EQ(flagIn(draw, handle("CBMaterialNonSkinDecalVCExt")), 1);
  draw.endBranch();
}

TEST_F(MaterialFixture, TheMapsAndTheColourMask) {
  auto* two = new nDraw::Texture(2, 2, 1, 1, 0u, nullptr);
  auto* three = new nDraw::Texture(2, 2, 1, 1, 0u, nullptr);
  auto* mask = new nDraw::Texture(2, 2, 1, 1, 0u, nullptr);
  {
    // The inner scope destroys the material, and with it its texture references, before the last
    // count is checked.
    nDraw::MaterialSkinDecalVCExt m;
    EXPECT_EQ(m.getAlbedoMap2(), nullptr);
    EXPECT_FALSE(m.setColorMaskMap(mask)) << "no slots before the material file";
    // The mask entry has no texture but still makes a slot, which is what lets setColorMaskMap
    // succeed later. One constant entry and three texture entries make the 4 passed to load.
    auto block = entryBlock(materialData(), {{"tAlbedoMap2", two}, {"tAlbedoMap3", three}, {"tColorMaskMap", nullptr}});
    load(m, block, 4);
    EXPECT_EQ(m.getAlbedoMap2(), two);
    EXPECT_EQ(m.getAlbedoMap3(), three);
    EXPECT_TRUE(m.setColorMaskMap(mask));
    EXPECT_EQ(mask->getRefCount(), 2);
    EXPECT_TRUE(m.setColorMaskMap(mask)) << "the same texture again";
    EXPECT_EQ(mask->getRefCount(), 2);
  }
  EXPECT_EQ(mask->getRefCount(), 1);
  for (nDraw::Texture* t : {two, three, mask}) t->release();
}

}  // namespace
