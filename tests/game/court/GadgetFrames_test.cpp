// The gadget's sign read back on Mesa through the scenario harness, on the
// bundle's layout: character 87 added through the hub carries it, its owner
// character 4 stands visible, the carrier's actions bring the sign in and
// take it out, and colour state 3 tints it. The layout starts the sign off,
// so a sign that never shows again after that start is seen here.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/gui/nGUIUtility.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/court/uGadgetGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/script/sScenario.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using namespace kxtest;
using G = uGadgetGUI;

constexpr s32 kOwnerSlot = 15;
// The sign's plate in the layout: 160 x 160 about instance 3 at (533, 320).
constexpr f32 kSignX = 533.0f, kSignY = 320.0f, kHalf = 80.0f;

G* gadget() { return sAppUnit::get()->getGadgetGUI().get(); }
uCharacter* carrier() { return kxCast<uCharacter>(gadget()->getParent()); }

class GadgetFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles({"UI/0_system/05_gadget/gadget.gui"}));
    ASSERT_TRUE(h.addBundleShaders());
    const u32 row = h.addScript(courtOnePageScript());
    ScenarioHarness::Options options;
    options.openWindow = false;
    options.landscape = true;
    ASSERT_TRUE(h.start(options));
    ASSERT_TRUE(h.play(row));
    ASSERT_TRUE(h.waitAtPageEnd(0));
    // The stage as a scene leaves it: character 4 in its slot, the carrier
    // through the hub and a motion camera in a cut that faces the sign.
    ASSERT_TRUE(h.onGameValue([] {
      sAppUnit* units = sAppUnit::get();
      auto* owner = new uCharacter(4);
      if (!units->addUnit(owner, sAppUnit::LINE_CHARACTER, sAppUnit::MASK_PAUSE_CHARACTER)) return false;
      if (!sScenario::get()->getScene()->setCharacterSlot(kOwnerSlot, owner)) return false;
      if (!units->addCharacter(87, 87, nullptr) || !units->isExistGadgetGUI()) return false;
      auto* camera = new uAppMotionCamera;
      if (!units->addUnit(camera, sAppUnit::LINE_CAMERA, 0)) return false;
      camera->mCut = 12;
      sAppCamera::get()->setCamera(camera);
      return true;
    }));
    h.frames(2);
    h.onGame([] {
      uCharacter* owner = sScenario::get()->getScene()->getCharacterBySlot(kOwnerSlot);
      carrier()->mpController = owner;
      owner->mFlags |= uCharacter::FLAG_LAYOUT_SHOWN;
      owner->setDraw(true);
      owner->setShown(true);
      owner->mTransparency = 1.0f;
      owner->mAction = 5;  // a plain action that never ends
    });
  }
  // The carrier's action n, as a character's setAction gives it.
  void act(s32 n) {
    h.onGame([n] {
      carrier()->mOldAction = carrier()->mAction;
      carrier()->mAction = n;
    });
  }
  // Frames until the sign plays `sequence`, at most 30.
  bool runUntilSign(s32 sequence) {
    h.runUntil([sequence] { return gadget()->getSignSequence() == sequence; }, 30);
    return h.onGameValue([] { return gadget()->getSignSequence(); }) == sequence;
  }
  // The pixel of the last frame at layout point (x, y) of the sign's view
  // (viewport 0), as the player holds the device.
  std::array<int, 3> at(f32 x, f32 y) {
    const KxPoint corner = h.onGameValue([] { return nGUI::toViewportPosition(KxPoint{0, 0}, 0, 0); });
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readView(&w, &ht);
    const s32 vx = std::clamp(s32(x) - corner.x, 0, w - 1), vy = std::clamp(s32(y) - corner.y, 0, ht - 1);
    const u8* c = &px[(size_t(vy) * size_t(w) + size_t(vx)) * 4];
    return {c[0], c[1], c[2]};
  }
  static bool near(const std::array<int, 3>& a, const std::array<int, 3>& b) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(a[i] - b[i]) > 3) return false;
    return true;
  }
  // A white plate under a colour row, blended by the row's alpha over `bg`.
  static std::array<int, 3> tinted(u32 state, const std::array<int, 3>& bg) {
    const G::ColorRow* row = G::getColorRow(state);
    const f32 scale[3] = {row->scale.x, row->scale.y, row->scale.z};
    const f32 ambient[3] = {row->ambient.r / 255.0f, row->ambient.g / 255.0f, row->ambient.b / 255.0f};
    std::array<int, 3> out{};
    for (int i = 0; i < 3; ++i) {
      const f32 src = std::min(1.0f, scale[i] + ambient[i]);
      out[i] = int(std::lround((src * row->scale.w + bg[i] / 255.0f * (1.0f - row->scale.w)) * 255.0f));
    }
    return out;
  }
  ScenarioHarness h;
};

TEST_F(GadgetFrames, TheSignComesInWithRowThreesColourScaleAndGoesOut) {
  act(1);
  h.frames(2);
  const std::array<int, 3> bg = at(kSignX - 2 * kHalf, kSignY);
  EXPECT_TRUE(near(at(kSignX, kSignY), bg)) << "no sign in action 1";

  act(2);
  ASSERT_TRUE(runUntilSign(G::SEQ_SHOWN)) << "in, then shown";
  h.onGame([] { gadget()->setColor(3); });
  h.frames(2);  // the frame drawn is read back a frame later
  ASSERT_EQ(h.onGameValue([] { return gadget()->mColorIndex; }), 3u);
  const std::array<int, 3> want = tinted(3, bg);
  ASSERT_FALSE(near(want, tinted(0, bg))) << "row 3 is told from row 0";
  // Inside the plate, at its middle and near two corners, row 3; past its edge the background.
  for (const std::array<f32, 2>& p : {std::array<f32, 2>{kSignX, kSignY}, {kSignX - kHalf + 6, kSignY - kHalf + 6},
                                      {kSignX + kHalf - 6, kSignY + kHalf - 6}}) {
    const std::array<int, 3> c = at(p[0], p[1]);
    EXPECT_TRUE(near(c, want)) << p[0] << "," << p[1] << ": " << c[0] << " " << c[1] << " " << c[2] << " for "
                               << want[0] << " " << want[1] << " " << want[2];
  }
  EXPECT_TRUE(near(at(kSignX + kHalf + 6, kSignY), bg)) << "the plate ends at its edge";

  act(0);
  ASSERT_TRUE(runUntilSign(G::SEQ_OFF)) << "out, then off";
  h.frames(2);
  EXPECT_TRUE(near(at(kSignX, kSignY), bg)) << "gone once it went out";
}

}  // namespace
