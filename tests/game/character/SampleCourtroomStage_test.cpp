// The bundle's courtroom on the game's main system, through the script as the
// story sets it: layout 5 loads from its archive, the defence and the witness
// come on from theirs to their stage positions, and the frames read back on
// Mesa show each coat's colour inside the rectangle its placement projects
// to under the camera the script chose. The witness's talk action and the
// defence's talk layer follow the script; her second costume is drawn from
// its own row in green.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "game/character/CharacterId.h"
#include "game/character/uAppLayout.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/framework/sAppCamera.h"
#include "game/script/sScenario.h"
#include "tests/game/character/CourtroomStage.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
namespace court = kxtest::court;

struct Rect {
  f32 left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  bool empty() const { return right <= left || bottom <= top; }
};

// What one character shows: where it stands and the rectangle of its coat
// (the spine's box, the one part no motion turns) on the view read back.
struct Standing {
  bool present = false;
  s32 position = -1, mResId = -1, action = -1, mainEntry = -1, blendEntry = -1;
  u32 motionNo = 0;
  Rect coat;
};

// A row vector (x, y, z, 1) through a matrix, divided by its w.
KxVector3 project(const KxVector3& p, const KxMatrix& m) {
  f32 v[4];
  for (int k = 0; k < 4; ++k) v[k] = p.x * m.m[0][k] + p.y * m.m[1][k] + p.z * m.m[2][k] + m.m[3][k];
  return KxVector3(v[0] / v[3], v[1] / v[3], v[2] / v[3]);
}

Standing readStanding(s32 id) {
  Standing out;
  const uScene* scene = sScenario::get()->getScene();
  const uCharacter* c = scene ? scene->getCharacter(id, 0) : nullptr;
  if (!c || !c->isAlive()) return out;
  out.present = true;
  out.position = c->mStagePos;
  out.mResId = c->mResId;
  out.action = c->mAction;
  out.mainEntry = c->mActionCtrl.getActionNo();
  out.blendEntry = c->mActionCtrl.getBlendEntry1();
  out.motionNo = c->mMotionCtrl.getMotionNo();
  const sAppCamera* cameras = sAppCamera::get();
  const uCamera* camera = cameras ? cameras->getCurrentCamera() : nullptr;
  const sCamera::Viewport* viewport = sCamera::get() ? sCamera::get()->getViewport(0) : nullptr;
  if (!camera || !viewport) return out;
  // The region is the held-landscape buffer's: its rows run across the view.
  const KxRect& r = viewport->mRegion;
  const f32 x0 = f32(r.top), w = f32(r.bottom - r.top), y0 = f32(r.left), h = f32(r.right - r.left);
  const KxMatrix toScreen = c->getWorldMatrix() * camera->getViewMatrix() * camera->getProjectionMatrix();
  // The coat box of data/models: centre (0, 140, 0), half sizes 22, 30, 12.
  for (f32 x : {-22.0f, 22.0f})
    for (f32 y : {110.0f, 170.0f})
      for (f32 z : {-12.0f, 12.0f}) {
        const KxVector3 p = project(KxVector3(x, y, z), toScreen);
        const f32 sx = x0 + (p.x + 1.0f) * 0.5f * w, sy = y0 + (1.0f - p.y) * 0.5f * h;
        out.coat.left = std::min(out.coat.left, sx);
        out.coat.right = std::max(out.coat.right, sx);
        out.coat.top = std::min(out.coat.top, sy);
        out.coat.bottom = std::max(out.coat.bottom, sy);
      }
  return out;
}

bool near(const u8* px, const u8 (&colour)[3]) {
  for (u32 c = 0; c < 3; ++c)
    if (std::abs(s32(px[c]) - s32(colour[c])) > 12) return false;
  return true;
}

// The share of the rectangle's pixels (its middle half, clear of the edges
// the projection rounds) that show the colour.
f32 shareOf(const std::vector<u8>& view, s32 w, s32 h, const Rect& r, const u8 (&colour)[3]) {
  const f32 mx = (r.right - r.left) * 0.25f, my = (r.bottom - r.top) * 0.25f;
  const s32 x0 = std::max(0, s32(r.left + mx)), x1 = std::min(w, s32(r.right - mx));
  const s32 y0 = std::max(0, s32(r.top + my)), y1 = std::min(h, s32(r.bottom - my));
  u32 hits = 0, all = 0;
  for (s32 y = y0; y < y1; ++y)
    for (s32 x = x0; x < x1; ++x, ++all)
      if (near(&view[(size_t(y) * size_t(w) + size_t(x)) * 4], colour)) ++hits;
  return all ? f32(hits) / f32(all) : 0.0f;
}

// Pixels of the colour anywhere on the view.
u32 countOf(const std::vector<u8>& view, const u8 (&colour)[3]) {
  u32 n = 0;
  for (size_t i = 0; i + 3 < view.size(); i += 4)
    if (near(&view[i], colour)) ++n;
  return n;
}

class SampleCourtroomStage : public ::testing::Test {
 protected:
  void start(u8 defenceCostume) {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(court::addCourtroomFiles(h)) << "the bundle lacks the courtroom";
    row = h.addScript(court::courtroomScript());
    ScenarioHarness::Options options;
    options.landscape = true;
    ASSERT_TRUE(h.start(options));
    // The costume byte of the save data, as the costume screen leaves it.
    h.onGame([&] { setCostumeNo(court::kDefence, defenceCostume); });
    ASSERT_TRUE(h.play(row));
  }

  // At the end of page n: both characters and the frame of that moment.
  struct Shot {
    Standing defence, witness;
    s32 cameraIndex = -1, layoutNo = -1;
    std::vector<u8> view;
    s32 w = 0, hgt = 0;
  };
  Shot atPageEnd(u32 page) {
    Shot s;
    EXPECT_TRUE(h.waitAtPageEnd(page)) << "page " << page;
    // One more frame, so that the frame read shows the state read.
    h.frame();
    s.view = h.readView(&s.w, &s.hgt);
    h.onGame([&] {
      s.defence = readStanding(court::kDefence);
      s.witness = readStanding(court::kWitness);
      const uScene* scene = sScenario::get()->getScene();
      s.layoutNo = scene ? scene->mLayoutNo : -1;
      if (const uAppLayout* layout = scene ? scene->getLayout() : nullptr) s.cameraIndex = layout->mCameraIndex;
    });
    EXPECT_TRUE(h.advancePage()) << "page " << page;
    return s;
  }

  ScenarioHarness h;
  u32 row = 0;
};

TEST_F(SampleCourtroomStage, TheScriptSetsTheStageAndEachShotShowsItsCharacterWhereItStands) {
  start(0);
  if (IsSkipped() || HasFatalFailure()) return;

  // Page 0: the wide shot; both stand idle at their positions.
  const Shot wide = atPageEnd(0);
  EXPECT_EQ(wide.layoutNo, court::kLayout);
  EXPECT_EQ(wide.cameraIndex, court::kWide);
  ASSERT_TRUE(wide.defence.present);
  ASSERT_TRUE(wide.witness.present);
  EXPECT_EQ(wide.defence.position, court::kBench);
  EXPECT_EQ(wide.witness.position, court::kStand);
  EXPECT_EQ(wide.defence.mResId, court::kDefence) << "costume 0 is the base row";
  EXPECT_EQ(wide.defence.mainEntry, court::kIdle);
  EXPECT_EQ(wide.witness.mainEntry, court::kIdle);
  ASSERT_FALSE(wide.defence.coat.empty());
  ASSERT_FALSE(wide.witness.coat.empty());
  EXPECT_LT(wide.defence.coat.right, wide.witness.coat.left) << "the bench stands left of the stand";
  EXPECT_GT(shareOf(wide.view, wide.w, wide.hgt, wide.defence.coat, court::kBlueCoat), 0.6f);
  EXPECT_GT(shareOf(wide.view, wide.w, wide.hgt, wide.witness.coat, court::kOrangeCoat), 0.6f);
  EXPECT_EQ(shareOf(wide.view, wide.w, wide.hgt, wide.defence.coat, court::kOrangeCoat), 0.0f);

  // Page 1: the witness's close shot while he talks; his coat fills more of
  // the picture and the defence is out of it.
  const Shot witness = atPageEnd(1);
  EXPECT_EQ(witness.cameraIndex, court::kWitnessShot);
  EXPECT_EQ(witness.witness.action, court::kTalk);
  EXPECT_EQ(witness.witness.mainEntry, court::kTalk);
  EXPECT_EQ(witness.witness.motionNo, u32(court::kTalk)) << "the talk entry keys the talk motion";
  EXPECT_GT(shareOf(witness.view, witness.w, witness.hgt, witness.witness.coat, court::kOrangeCoat), 0.6f);
  EXPECT_GT(countOf(witness.view, court::kOrangeCoat), 2 * countOf(wide.view, court::kOrangeCoat));
  EXPECT_EQ(countOf(witness.view, court::kBlueCoat), 0u);

  // Page 2: the defence's shot. While her line types her talk plays on the
  // first blend layer over the standing entry.
  s32 blendWhileTyping = -1;
  h.runUntil(
      [&] {
        const uCharacter* c = sScenario::get()->getScene()->getCharacter(court::kDefence, 0);
        if (c) blendWhileTyping = c->mActionCtrl.getBlendEntry1();
        return blendWhileTyping == court::kTalkEntry;
      },
      200);
  EXPECT_EQ(blendWhileTyping, court::kTalkEntry);
  const Shot defence = atPageEnd(2);
  EXPECT_EQ(defence.cameraIndex, court::kDefenceShot);
  EXPECT_EQ(defence.defence.mainEntry, court::kIdle);
  EXPECT_EQ(defence.defence.blendEntry, -1) << "the talk layer ends with the line";
  EXPECT_EQ(defence.witness.action, court::kIdle);
  EXPECT_GT(shareOf(defence.view, defence.w, defence.hgt, defence.defence.coat, court::kBlueCoat), 0.6f);
  EXPECT_EQ(countOf(defence.view, court::kOrangeCoat), 0u);
}

TEST_F(SampleCourtroomStage, TheDefencesSecondCostumeComesFromItsOwnRowInItsOwnColour) {
  start(1);
  if (IsSkipped() || HasFatalFailure()) return;
  const Shot wide = atPageEnd(0);
  ASSERT_TRUE(wide.defence.present);
  EXPECT_EQ(wide.defence.mResId, court::kDefenceCostumeRow);
  EXPECT_EQ(wide.defence.position, court::kBench) << "the costume stands where character 2 stands";
  EXPECT_GT(shareOf(wide.view, wide.w, wide.hgt, wide.defence.coat, court::kGreenCoat), 0.6f);
  EXPECT_EQ(countOf(wide.view, court::kBlueCoat), 0u);
}

}  // namespace
