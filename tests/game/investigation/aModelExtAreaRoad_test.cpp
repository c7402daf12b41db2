// The evidence model's test screen on the bundle as shipped, entered through
// the area system: its camera, clear colour and box model, a dusting stroke
// baked by the pad's trigger 0x8 and read back from the albedo and the
// screen, and 0x4000 with 0x8 in one frame clearing before the bake.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/framework/sAppPad.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/render/nDrawMaterialSkinDecalVCExt.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sShader.h"
#include "game/framework/sAppArea.h"
#include "game/investigation/aModelExtArea.h"
#include "game/investigation/uModelExt.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/game/framework/PackagedGameMainFixture.h"

namespace {

// The bundle's box textures (data/textures.txt).
const std::vector<u8> kAlbedo = {200, 40, 40, 255};
const std::vector<u8> kColour = {40, 60, 200, 255};

class ModelExtAreaRoad : public kxtest::PackagedGameMainTest {
 protected:
  void SetUp() override {
    startOnBundle();
    if (IsSkipped() || HasFatalFailure()) return;
    sMobileSkeletonMain* main = mpMain;
    mpGame->run([main] {
      main->getPad()->getPad().Kind = 3;  // fed by the test
      main->getArea()->changeArea(&aModelExtArea::DTI);
    });
    for (int i = 0; i < 4; ++i) frame();
    area = kxCast<aModelExtArea>(mpMain->getArea()->getCurrentArea());
    ASSERT_NE(area, nullptr);
    unit = area->getModel();
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(unit->getModel(), nullptr) << "the box is in the bundle";
    decal = kxCast<nDraw::MaterialSkinDecalVCExt>(unit->getMaterial(0));
    ASSERT_NE(decal, nullptr);
    albedo = decal->getAlbedoMap();
    ASSERT_NE(albedo, nullptr);
  }

  // The pad's buttons for one frame.
  void trigger(u32 bits) {
    sMobileSkeletonMain* main = mpMain;
    mpGame->run([main, bits] { main->getPad()->getPad().mRawBits = bits; });
    frame();
    mpGame->run([main] { main->getPad()->getPad().mRawBits = 0; });
    frame();
  }
  void stroke(f32 u, f32 v) {
    unit->setPaintRequest(0, u, v, uModelExt::MODE_DUST);
    frame();
  }
  std::vector<u8> albedoAt(f32 u, f32 v) {
    const u32 x = u32(u * f32(albedo->getWidth())), y = u32(v * f32(albedo->getHeight()));
    nDraw::Texture::LockRecord* lock = albedo->lock(nDraw::LOCK_READ, 0);
    std::vector<u8> p;
    if (lock->pData) p.assign(lock->pData + u64(y) * lock->pitch + x * 4, lock->pData + u64(y) * lock->pitch + x * 4 + 4);
    albedo->unlock();
    return p;
  }
  u8 maskAt(f32 u, f32 v) {
    nDraw::Texture* mask = unit->getMaskMap();
    nDraw::Texture::LockRecord* lock = mask->lock(nDraw::LOCK_READ, 0);
    const u8 m = lock->pData[u64(v * f32(mask->getHeight())) * lock->pitch + u64(u * f32(mask->getWidth()))];
    mask->unlock();
    return m;
  }
  std::vector<u8> picture(s32* w, s32* h) { return kxtest::readBackBuffer(mpMain->getRender(), w, h); }

  aModelExtArea* area = nullptr;
  uModelExt* unit = nullptr;
  nDraw::MaterialSkinDecalVCExt* decal = nullptr;
  nDraw::Texture* albedo = nullptr;
};

TEST_F(ModelExtAreaRoad, TheScreenShowsTheBoxUnderItsCamera) {
  EXPECT_TRUE(unit->mUseExt);
  EXPECT_TRUE(unit->mAnsDisable);
  EXPECT_EQ(unit->getMaskMapSize(), 64u) << "the albedo's width";
  const sCamera* cameras = sCamera::get();
  EXPECT_EQ(cameras->getClearColor(), aModelExtArea::CLEAR_COLOUR);
  for (u32 viewport : {0u, 1u}) {
    EXPECT_TRUE(cameras->isViewportEnable(viewport));
    const auto* camera = kxCast<uFreeCamera>(cameras->getViewport(viewport)->mpCamera.get());
    ASSERT_NE(camera, nullptr) << viewport;
    EXPECT_EQ(camera->mCameraPos.y, 20.0f);
    EXPECT_EQ(camera->mTargetPos.z, -451.0f);
  }
}

// Trigger 0x2000 switches the colour source; the mask's target follows.
TEST_F(ModelExtAreaRoad, Trigger2000TogglesTheMaskTarget) {
  EXPECT_EQ(unit->getMaskTarget(), 0u);
  trigger(0x2000);
  EXPECT_EQ(unit->getMaskTarget(), 1u);
  trigger(0x2000);
  EXPECT_EQ(unit->getMaskTarget(), 0u);
}

TEST_F(ModelExtAreaRoad, AStrokeBakedByTrigger8TakesTheColourWhereTheMaskIsFull) {
  ASSERT_EQ(albedoAt(0.25f, 0.5f), kAlbedo);
  s32 w = 0, h = 0;
  const std::vector<u8> before = picture(&w, &h);
  ASSERT_GT(w, 0);
  // The test map's left half is grey, its right half pure white.
  stroke(0.25f, 0.5f);
  stroke(0.75f, 0.5f);
  ASSERT_EQ(maskAt(0.25f, 0.5f), 255);
  ASSERT_EQ(maskAt(0.75f, 0.5f), 255);
  ASSERT_EQ(maskAt(0.25f, 0.1f), 0);
  trigger(0x8);
  EXPECT_EQ(albedoAt(0.25f, 0.5f), kColour) << "mask 255 on the grey half";
  EXPECT_EQ(albedoAt(0.25f, 0.1f), kAlbedo) << "mask 0";
  EXPECT_EQ(albedoAt(0.75f, 0.5f), kAlbedo) << "the test map is white";

  // The mask cleared, the baked colour alone shows where the stroke was.
  trigger(0x4000);
  EXPECT_EQ(maskAt(0.25f, 0.5f), 0);
  for (int i = 0; i < 3; ++i) frame();
  const std::vector<u8> after = picture(&w, &h);
  s32 minX = w, minY = h, maxX = -1, maxY = -1;
  u32 changed = 0, turned = 0, coloured = 0;
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) {
      const u8* p0 = kxtest::pixelFromTop(before, w, h, x, y);
      const u8* p1 = kxtest::pixelFromTop(after, w, h, x, y);
      bool same = true;
      for (int k = 0; k < 3; ++k) same = same && std::abs(int(p0[k]) - int(p1[k])) <= 2;
      if (same) continue;
      ++changed;
      // Red albedo before, the blue colour after, whichever order the channels are read in.
      if (std::max_element(p0, p0 + 3) - p0 != std::max_element(p1, p1 + 3) - p1) ++turned;
      // The box is unlit: the disc's core shows the colour itself.
      bool colour = true;
      for (int k = 0; k < 3; ++k) colour = colour && std::abs(int(p1[k]) - int(kColour[k])) <= 2;
      coloured += colour;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  ASSERT_GT(changed, 0u) << "the baked albedo reaches the screen";
  // The disc's rim blends the two; its core turns from red to blue.
  EXPECT_GT(turned, 0u);
  EXPECT_GT(coloured, 0u) << "the baked colour on the screen";
  // One stroke's disc of radius 10 on the 64 square: the white half's stroke baked nothing.
  EXPECT_LT(maxX - minX, w / 3) << minX << "-" << maxX;
  EXPECT_LT(maxY - minY, h / 2) << minY << "-" << maxY;
}

// The albedo as its own test map: the one texture in two slots is locked
// once, for writing, so its bake is uploaded and reaches the screen.
TEST_F(ModelExtAreaRoad, AnAlbedoThatIsItsOwnTestMapIsUploaded) {
  ASSERT_TRUE(decal->setTexture(sShader::get()->getHandle("tAlbedoMap3"), albedo));
  s32 w = 0, h = 0;
  const std::vector<u8> before = picture(&w, &h);
  ASSERT_GT(w, 0);
  stroke(0.75f, 0.5f);  // the bundle's test map would keep this half
  trigger(0x8);
  EXPECT_EQ(albedoAt(0.75f, 0.5f), kColour);
  trigger(0x4000);
  for (int i = 0; i < 3; ++i) frame();
  const std::vector<u8> after = picture(&w, &h);
  u32 coloured = 0;
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) {
      const u8* p0 = kxtest::pixelFromTop(before, w, h, x, y);
      const u8* p1 = kxtest::pixelFromTop(after, w, h, x, y);
      bool colour = true;
      for (int k = 0; k < 3; ++k) colour = colour && std::abs(int(p1[k]) - int(kColour[k])) <= 2;
      coloured += colour && std::abs(int(p0[2]) - int(p1[2])) > 2;
    }
  EXPECT_GT(coloured, 0u) << "the baked colour on the screen";
}

TEST_F(ModelExtAreaRoad, ClearAndBakeInOneFrameLeaveTheAlbedo) {
  stroke(0.25f, 0.5f);
  ASSERT_EQ(maskAt(0.25f, 0.5f), 255);
  trigger(0x4000 | 0x8);
  EXPECT_EQ(maskAt(0.25f, 0.5f), 0);
  EXPECT_EQ(albedoAt(0.25f, 0.5f), kAlbedo);
}

// Without its model the screen's update does nothing.
TEST_F(ModelExtAreaRoad, WithoutTheModelUpdateDoesNothing) {
  unit->kill();
  frame();
  EXPECT_EQ(area->getModel(), nullptr);
  trigger(0x4000 | 0x8 | 0x2000);
  SUCCEED();
}

}  // namespace
