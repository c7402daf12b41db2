// The button bar's dim rule as the frames show it: the main system on Mesa
// with the bundle's bar layout, read back through the scenario harness held
// landscape. A ready court-record button turns to the dim colour while the
// scenario is not operable, stays dim for three frames after it is operable
// again, then moves 40 % of the way back each frame.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <set>
#include <vector>

#include "engine/gui/cGUIInstAnimation.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/script/sScenario.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using B = uSubPanelButtonGUI;

// The command slots' plate colour in the layout.
constexpr f32 kPlate[3] = {70, 110, 170};

class SubPanelDimFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_EQ(h.addScript(kxtest::courtOnePageScript()), 0u);
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtFiles({kxtest::courtBarFiles(), {"system/texture/NullWhite.tex"}})));
    ASSERT_TRUE(h.addBundleShaders());
    ScenarioHarness::Options options;
    options.landscape = true;
    ASSERT_TRUE(h.start(options));
    ASSERT_TRUE(h.play(0));
    ASSERT_TRUE(h.waitAtPageEnd(0));
    ASSERT_TRUE(h.onGameValue([&] { return bar() && bar()->getResource() != nullptr; }));
  }
  uSubPanelButtonGUI* bar() const { return kxtest::courtBar(); }
  void operable(bool on) {
    h.onGame([&] {
      sScenario* s = sScenario::get();
      s->mSceFlag2 = on ? s->mSceFlag2 & ~u32(sScenario::SCE_FLAG2_LOCKED) : s->mSceFlag2 | sScenario::SCE_FLAG2_LOCKED;
      s->mSceFlag = on ? s->mSceFlag | sScenario::SCE_FLAG_DECISION : s->mSceFlag & ~u32(sScenario::SCE_FLAG_DECISION);
    });
  }
  static bool isPlate(const u8* p) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(f32(p[i]) - kPlate[i]) > 3) return false;
    return true;
  }
  // The indices of the pixels showing a plate in the frame just drawn.
  std::set<size_t> platePixels() {
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readView(&w, &ht);
    std::set<size_t> out;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
      if (isPlate(&px[i])) out.insert(i);
    return out;
  }
  // The mean colour of the given pixels in the frame just drawn.
  std::array<f32, 3> meanOf(const std::set<size_t>& at) {
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readView(&w, &ht);
    std::array<f32, 3> sum{};
    for (size_t i : at)
      for (int c = 0; c < 3; ++c) sum[size_t(c)] += px[i + size_t(c)];
    for (f32& v : sum) v /= f32(at.size());
    return sum;
  }
  ScenarioHarness h;
};

TEST_F(SubPanelDimFrames, AReadyButtonDimsHoldsThreeFramesThenFadesBack) {
  operable(true);
  // The court-record button leaves slot 2, then appears; its plate is what
  // the frame shows then and did not before.
  h.onGame([&] {
    bar()->setButtonKind(3);
    bar()->getButton(3)->mProc = cSubPanelButton::PROC_DISAPPEAR;
  });
  ASSERT_TRUE(h.waitUntil([&] { return bar()->getButton(3)->mProc == cSubPanelButton::PROC_IDLE; }, 60));
  h.frames(2);
  const std::set<size_t> before = platePixels();
  h.onGame([&] {
    bar()->setButtonKind(3);
    bar()->getButton(3)->mProc = cSubPanelButton::PROC_APPEAR;
  });
  ASSERT_TRUE(h.waitUntil([&] { return bar()->getButton(3)->mProc == cSubPanelButton::PROC_READY; }, 60));
  h.frames(20);
  std::set<size_t> plate;
  for (size_t i : platePixels())
    if (!before.count(i)) plate.insert(i);
  ASSERT_GT(plate.size(), 500u) << "the button's plate is on screen";

  operable(false);
  h.frames(20);
  const std::array<f32, 3> dim = meanOf(plate);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(dim[size_t(c)], kPlate[c] * B::DIM_COLOUR[c], 2.0f) << c;

  // Operable again: frame by frame, the blue of the plate and the button's
  // colour scale that the draw pass set.
  operable(true);
  std::vector<f32> blue, scale;
  for (u32 i = 0; i < 10; ++i) {
    h.frame();
    blue.push_back(meanOf(plate)[2]);
    scale.push_back(h.onGameValue([&] { return bar()->getButton(3)->mpInst->getColorScaleForProperty().z; }));
  }
  const f32 dimBlue = kPlate[2] * B::DIM_COLOUR[2];
  for (u32 i = 0; i < 3; ++i) EXPECT_NEAR(blue[i], dimBlue, 2.0f) << "frame " << i << " still dim";
  EXPECT_GT(blue[3], dimBlue + 10.0f) << "the fourth frame moves back";
  // From then on the gap to the full colour shrinks by 40 % a frame.
  for (u32 i = 4; i < blue.size(); ++i)
    EXPECT_NEAR(kPlate[2] - blue[i], (kPlate[2] - blue[i - 1]) * (1.0f - B::DIM_BLEND), 2.5f) << "frame " << i;
  EXPECT_GT(blue.back(), kPlate[2] - 3.0f);
  // What a frame shows is the scale the draw pass left on the instance the
  // step before: the picture executed is a frame behind the one recorded.
  for (u32 i = 1; i < blue.size(); ++i) EXPECT_NEAR(blue[i], kPlate[2] * scale[i - 1], 2.5f) << "frame " << i;
}

}  // namespace
