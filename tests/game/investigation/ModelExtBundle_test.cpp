// The clock, the sample evidence of the bundle as shipped, dusted on the
// game's main system: its prints stamped from the fingerprint file's images,
// a pick over a print, a dusting and a removing stroke, and the picture read
// back before and after; the joint lift on the bundle's lock, and the
// evidence case's parts switched by its motion's sequence header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/model/rMotionList.h"
#include "engine/model/sCamera.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "game/investigation/rFinger.h"
#include "game/investigation/uModelExt.h"
#include "tests/engine/render/FramePixelsTestSupport.h"
#include "tests/game/framework/GameModelFrameRoad.h"

namespace {

constexpr const char* kClock = "evidence\\sample\\clock";
constexpr u8 kBackground[3] = {20, 140, 60};

class ModelExtBundle : public kxtest::GameModelFrameRoad {
 protected:
  void SetUp() override {
    startOnBundle();
    if (IsSkipped() || HasFatalFailure()) return;
    sResource* resources = sResource::get();
    model = kxCast<rModel>(resources->requestResource(&rModel::DTI, kClock, sResource::REQUEST_NOW));
    finger = kxCast<rFinger>(resources->requestResource(&rFinger::DTI, kClock, sResource::REQUEST_NOW));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(finger, nullptr);
    models.push_back(model);
    lookAlongZUnfiltered(kBackground);
    if (HasFatalFailure()) return;
    unit = new uModelExt;
    unit->mUseExt = true;
    unit->mAnsDisable = true;
    unit->mpFinger = finger;  // no controller here to hand it over
    place(model, 150.0f, 1, unit);
    for (int i = 0; i < 3; ++i) frame();
  }
  void TearDown() override {
    if (unit) unit->kill();
    if (finger) finger->release();
    GameModelFrameRoad::TearDown();
  }

  const u8* cell(u32 x, u32 y) const { return unit->getAnsMap() + (u64(y) * unit->getMaskMapSize() + x) * 2; }
  u8 maskAt(u32 x, u32 y) {
    nDraw::Texture* t = unit->getMaskMap();
    nDraw::Texture::LockRecord* lock = t->lock(nDraw::LOCK_READ, 0);
    const u8 v = lock->pData[u64(y) * lock->pitch + x];
    t->unlock();
    return v;
  }
  // The texture coordinate under a screen point; false on a miss.
  bool pick(f32 x, f32 y, f32 uv[2], s32* prim = nullptr) {
    s32 p = -1;
    const bool hit = unit->pickScreen(s32(std::lround(x)), s32(std::lround(y)), 0, &p, uv);
    if (prim) *prim = p;
    return hit;
  }
  std::vector<u8> picture(s32* w, s32* h) { return kxtest::readBackBuffer(mpMain->getRender(), w, h); }

  rModel* model = nullptr;
  rFinger* finger = nullptr;
  uModelExt* unit = nullptr;
};

TEST_F(ModelExtBundle, TheFingerprintFilesImagesAreStampedOnTheAnswerMap) {
  // The albedo's width, 256, sizes the mask.
  EXPECT_EQ(unit->getMaskMapSize(), 256u);
  ASSERT_NE(unit->getAnsMap(), nullptr);
  const u32 prints = finger->getFingerParamNum();
  ASSERT_EQ(prints, 2u);
  for (u32 i = 0; i < prints; ++i) {
    SCOPED_TRACE(i);
    const rFinger::cFingerParam* p = finger->getFingerParam(i);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(unit->Paint[i + 1], 0);
    EXPECT_EQ(unit->Powder[i + 1], 0);
    auto* tex = kxCast<rTexture>(
        sResource::get()->requestResource(&rTexture::DTI, p->getTexturePath(), sResource::REQUEST_NOW));
    ASSERT_NE(tex, nullptr);
    nDraw::Texture* image = tex->getTexture();
    nDraw::Texture::LockRecord* lock = image->lock(nDraw::LOCK_READ, 0);
    ASSERT_NE(lock->pData, nullptr) << "a print image keeps its pixels for the read";
    const u32 left = u32(p->Point.x), top = u32(p->Point.y);
    u32 stamped = 0;
    for (u32 j = 0; j < image->getHeight(); ++j)
      for (u32 k = 0; k < image->getWidth(); ++k) {
        const u8* px = lock->pData + u64(j) * lock->pitch + k * 4;
        const u8 v = std::max({px[0], px[1], px[2]});
        if (!v) continue;
        ASSERT_EQ(cell(left + k, top + j)[0], v) << k << "," << j;
        ASSERT_EQ(cell(left + k, top + j)[1], i + 1) << k << "," << j;
        ++stamped;
      }
    image->unlock();
    tex->release();
    EXPECT_GT(stamped, 0u);
    // Beside the image nothing is stamped.
    EXPECT_EQ(cell(left + image->getWidth(), top)[1], 0);
  }
}

TEST_F(ModelExtBundle, APickOverAPrintAndTwoStrokesThereShowOnTheDecal) {
  const KxRect r = sCamera::get()->getViewport(0)->mRegion;
  // The point is taken in the device's flipped frame: its axes swap.
  const f32 cx = f32(r.bottom - r.top) / 2, cy = f32(r.right - r.left) / 2;
  f32 c[2], dx[2], dy[2];
  ASSERT_TRUE(pick(cx, cy, c));
  ASSERT_TRUE(pick(cx + 10, cy, dx));
  ASSERT_TRUE(pick(cx, cy + 10, dy));
  // The square faces the camera: its texture coordinate is affine in the
  // screen point. Solve for the point over the centre of print 0.
  const rFinger::cFingerParam* print = finger->getFingerParam(0);
  const u32 mask = unit->getMaskMapSize();
  const f32 want[2] = {(print->Point.x + 16.5f) / f32(mask), (print->Point.y + 16.5f) / f32(mask)};
  const f32 a = (dx[0] - c[0]) / 10, b = (dy[0] - c[0]) / 10, d = (dx[1] - c[1]) / 10, e = (dy[1] - c[1]) / 10;
  const f32 det = a * e - b * d;
  ASSERT_GT(std::fabs(det), 1e-9f);
  const f32 du = want[0] - c[0], dv = want[1] - c[1];
  const f32 sx = cx + (du * e - b * dv) / det, sy = cy + (a * dv - du * d) / det;
  f32 uv[2];
  s32 prim = -1;
  ASSERT_TRUE(pick(sx, sy, uv, &prim));
  EXPECT_EQ(prim, 0);
  const u32 px = u32(uv[0] * f32(mask)), py = u32(uv[1] * f32(mask));
  EXPECT_NEAR(f32(px), print->Point.x + 16, 1.5f);
  EXPECT_NEAR(f32(py), print->Point.y + 16, 1.5f);
  const u8 answer = cell(px, py)[0];
  ASSERT_EQ(cell(px, py)[1], 1) << "the pick is over print 0";
  ASSERT_GT(answer, 0);

  s32 w = 0, h = 0;
  const std::vector<u8> before = picture(&w, &h);
  ASSERT_GT(w, 0);

  // Dusting: the centre goes straight to 255 and counts as covered powder.
  EXPECT_EQ(unit->paintAt(prim, uv[0], uv[1], uModelExt::MODE_DUST), 0u);
  EXPECT_EQ(maskAt(px, py), 255);
  EXPECT_GT(unit->Powder[1], 0);
  EXPECT_EQ(unit->Paint[1], 0);
  EXPECT_GT(unit->mRemainNum, 0u);
  const s32 powder = unit->Powder[1];
  for (int i = 0; i < 3; ++i) frame();
  const std::vector<u8> dusted = picture(&w, &h);

  // The powder shows on the decal: changed pixels lie together, the rest
  // of the picture is as it was.
  s32 minX = w, minY = h, maxX = -1, maxY = -1;
  u32 changed = 0;
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) {
      const u8* p0 = kxtest::pixelFromTop(before, w, h, x, y);
      const u8* p1 = kxtest::pixelFromTop(dusted, w, h, x, y);
      bool same = true;
      for (int k = 0; k < 3; ++k) same = same && std::abs(int(p0[k]) - int(p1[k])) <= 2;
      if (same) continue;
      ++changed;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  ASSERT_GT(changed, 0u) << "the dusted mask shows on the decal";
  // The brush's disc of radius 10 on a 256 mask covers under a tenth of the
  // square's side, whatever the scale of the picture.
  EXPECT_LT(maxX - minX, w / 4) << minX << "-" << maxX;
  EXPECT_LT(maxY - minY, h / 4) << minY << "-" << maxY;

  // Removing uncovers the print: the centre settles at its answer value,
  // revealed, and the stroke counts it.
  EXPECT_GT(unit->paintAt(prim, uv[0], uv[1], uModelExt::MODE_REMOVE), 0u);
  EXPECT_EQ(maskAt(px, py), answer);
  EXPECT_NE(cell(px, py)[1] & uModelExt::ANS_REVEALED, 0);
  EXPECT_GT(unit->Paint[1], 0);
  EXPECT_LT(unit->Powder[1], powder);
  // Again: nothing more is revealed there.
  const s32 paint = unit->Paint[1];
  unit->paintAt(prim, uv[0], uv[1], uModelExt::MODE_REMOVE);
  EXPECT_EQ(maskAt(px, py), answer);
  EXPECT_EQ(unit->Paint[1], paint);
}

// Skeletal models of the bundle on the free camera.
class ModelExtBundleModels : public kxtest::GameModelFrameRoad {
 protected:
  void SetUp() override {
    startOnBundle();
    if (IsSkipped() || HasFatalFailure()) return;
    model = kxCast<rModel>(
        sResource::get()->requestResource(&rModel::DTI, "obj\\etc\\etc008\\etc008", sResource::REQUEST_NOW));
    ASSERT_NE(model, nullptr);
    models.push_back(model);
    lookAlongZ(kBackground);
  }
  rModel* model = nullptr;
};

// The joint lift on the bundle's lock, a model with a joint: each draw
// raises joint 0 by the controller's speed, held out of the motion, until it
// reaches its place and is handed back to the motion.
TEST_F(ModelExtBundleModels, TheJointRisesByItsSpeedEachDrawAndIsThenLeftAtRest) {
  auto* unit = new uModelExt;
  unit->mJointSP = 0;
  unit->mTransYSpd = 0.5f;
  place(model, 150.0f, 1, unit);
  frame();
  ASSERT_GT(unit->getJointNum(), 0u);
  cModelJoint* joint = unit->getJointFromNo(0);
  ASSERT_NE(joint, nullptr);
  // Set-up's step, then one a draw: never more than the speed a frame.
  f32 last = unit->mTransY;
  EXPECT_LT(last, 0.0f);
  EXPECT_GE(last, -9.5f);
  u32 frames = 0;
  while (unit->mTransY < 0.0f && frames < 40) {
    EXPECT_EQ(joint->getAttr(), 1u) << "held out of the motion while rising";
    EXPECT_EQ(joint->getTrans().y, unit->mTransY);
    frame();
    ++frames;
    if (unit->mTransY < 0.0f) {
      EXPECT_NEAR(unit->mTransY - last, 0.5f, 1e-6f);
    }
    last = unit->mTransY;
  }
  EXPECT_EQ(unit->mTransY, 0.0f);
  EXPECT_EQ(unit->mJointAttr, 0u);
  EXPECT_EQ(joint->getAttr(), 0u) << "handed back to the motion";
  EXPECT_NEAR(f32(frames), 19.0f, 1.0f);
  // At rest nothing more is written.
  joint->setAttr(1);
  frame();
  EXPECT_EQ(joint->getAttr(), 1u);
  unit->kill();
}

// The bundle's evidence case plays a motion whose sequence header names the
// parts its event bits switch: bit 28 of word 0 shows part e2 once, bit 29
// hides part e3.
TEST_F(ModelExtBundleModels, TheCasesMotionHeaderNamesThePartsItsBitsSwitch) {
  sResource* resources = sResource::get();
  auto* caseModel =
      kxCast<rModel>(resources->requestResource(&rModel::DTI, "evidence\\sample\\case", sResource::REQUEST_NOW));
  auto* list = kxCast<rMotionList>(
      resources->requestResource(&rMotionList::DTI, "evidence\\sample\\case", sResource::REQUEST_NOW));
  ASSERT_NE(caseModel, nullptr);
  ASSERT_NE(list, nullptr);
  models.push_back(caseModel);
  auto* unit = new uModelExt;
  place(caseModel, 150.0f, 1, unit);
  unit->setMotionList(list, 0);
  list->release();
  frame();
  unit->setPartsDisp(false, 1);
  ASSERT_TRUE(unit->setMainMotion(0, 0, 0.0f, 0.0f, 1.0f));
  u32 shownAt = 0, hiddenAt = 0;
  bool hidAgain = false;
  for (u32 f = 1; f <= 11; ++f) {
    frame();
    if (!shownAt && unit->isPartsDisp(1)) {
      shownAt = f;
      // While the bit stays set it does not fire again.
      unit->setPartsDisp(false, 1);
      hidAgain = true;
    }
    if (!hiddenAt && !unit->isPartsDisp(2)) hiddenAt = f;
  }
  EXPECT_NEAR(f32(shownAt), 4.0f, 1.0f);
  EXPECT_NEAR(f32(hiddenAt), 8.0f, 1.0f);
  EXPECT_TRUE(hidAgain);
  EXPECT_FALSE(unit->isPartsDisp(1)) << "bit 28 fired once";
  EXPECT_TRUE(unit->isPartsDisp(0)) << "parts the header does not name stay";
  unit->kill();
}

}  // namespace
