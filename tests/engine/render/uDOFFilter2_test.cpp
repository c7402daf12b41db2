// The circle-of-confusion depth of field: the passes its blur count gives,
// the setters' bounds from the camera, terms that would divide by 0, and
// what it refuses.
#include <gtest/gtest.h>

#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/uDOFFilter2.h"
#include "tests/engine/render/FilterTestSupport.h"

namespace {

using kxtest::sceneMember;

class DOF2Test : public kxtest::FilterFixture {
 protected:
  void SetUp() override {
    const bool built = setUpFilter([](kxtest::MfxBuilder& b) {
      b.addTexture("tDepthMap");
      b.addTexture("tDOFMap");
      std::vector<kxtest::MfxMember> members;
      // Scalar i starts at float i * 4, one to each group of four, so the tests read the focus at
      // 0, the far depth at 8 and the circle-of-confusion scale and bias at 28 and 32.
      const char* const scalars[] = {"fDOF2Focus",           "fDOF2Near",           "fDOF2Far",     "fDOF2NearLimit",
                                     "fDOF2FarLimit",        "fDOF2CorrectParamNear", "fDOF2CorrectParamFar",
                                     "fDOF2CoCScale",        "fDOF2CoCBias",        "fDOF2RadiusScale"};
      for (u32 i = 0; i < 10; ++i) members.push_back(sceneMember(scalars[i], i * 4, 1, 1));
      members.push_back(sceneMember("fDOF2GradateColor", 40, 1, 3));
      // Eight offsets of four floats fill 44 to 75, the end of the 76-float buffer.
      members.push_back(sceneMember("fDOF2PoissonOffsets", 44, 1, 4, 8));
      b.addConstantBuffer("CBDOFFilter2", 76, members, std::vector<f32>(76, 9.0f));
      b.addConstantBuffer("CBDOF2Blur", 48,
                          {sceneMember("fDOF2BlurUVOffsets", 0, 1, 1, 5), sceneMember("fDOF2BlurWeights", 20, 1, 1, 5),
                           sceneMember("fDOF2BlurUVMin", 40), sceneMember("fDOF2BlurUVMax", 44)},
                          std::vector<f32>(48, 9.0f));
      addFilterLayout(b);
    });
    // Returning here leaves lens null, which TearDown() can still delete.
    if (!built) return;
    lens = new uFreeCamera;
    // These two planes are the outer bounds that the setter test expects: 10 for the near distance
    // and 100000 for the far one.
    lens->mNearPlane = 10;
    lens->mFarPlane = 100000;
    camera->setViewportCamera(0, lens);
  }
  void TearDown() override {
    delete lens;
    FilterFixture::TearDown();
  }
  uFreeCamera* lens = nullptr;
};

TEST_F(DOF2Test, TheBlurCountGivesThePassesAndIsBounded) {
  uDOFFilter2 filter;
  EXPECT_EQ(filter.getPriority(), 27000u);
  struct Case {
    u32 count, stored;
  } cases[] = {{0, 0}, {1, 1}, {3, 3}, {1000, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    filter.setBlurCount(c.count);
    EXPECT_EQ(filter.getBlurCount(), c.stored);
    // Tags pile up over the cases, so each one counts its draws from where the list stood before
    // it.
    const u32 from = draw.getTagNum();
    filter.draw(&draw);
    // One downscale, two draws for each blur and one composite: counts 0, 1, 3 and the capped 16
    // give 2, 4, 8 and 34 draws.
    EXPECT_EQ(count(from).draws, 2 + 2 * c.stored);
    EXPECT_EQ(programOf(drawAt(from, 0)), program("TDOFFilter2", "DownScale"));
    EXPECT_EQ(programOf(drawAt(from, 1 + 2 * c.stored)), program("TDOFFilter2", "Light"));
  }
  // The blur count is still 16 from the last case, so 1 + 32 = 33 draws remain once the composite
  // drops out.
  filter.mType = 3;  // no technique: no composite
  const u32 from = draw.getTagNum();
  filter.draw(&draw);
  EXPECT_EQ(count(from).draws, 1 + 2 * 16u);
}

TEST_F(DOF2Test, TheSettersKeepTheDistancesInsideTheCamerasPlanes) {
  uDOFFilter2 filter;
  // The focus of a new filter is 1000, the upper bound for near and the lower bound for far.
  filter.setNear(5000);
  EXPECT_EQ(filter.getNear(), 1000.0f) << "at most the focus";
  filter.setNear(-3);
  EXPECT_EQ(filter.getNear(), 10.0f) << "the camera's near plane";
  filter.setFar(1e7f);
  EXPECT_EQ(filter.getFar(), 100000.0f);
  filter.setFar(10);
  EXPECT_EQ(filter.getFar(), 1000.0f) << "at least the focus";
  camera->setViewportCamera(0, nullptr);
  // With no camera to ask, the lower bound falls back from 10 to 0.
  filter.setNear(-3);
  EXPECT_EQ(filter.getNear(), 0.0f);
}

TEST_F(DOF2Test, TermsThatWouldDivideByZeroAreZero) {
  // The context has no camera matrices: every depth is 0, so the focus
  // equals the near depth and the camera's near clip is 0.
  uDOFFilter2 filter;
  // Type 0 is chosen because the default type 1 leaves the circle-of-confusion members unwritten,
  // as the end of this test shows.
  filter.mType = 0;
  filter.draw(&draw);
  const f32* b = slot("CBDOFFilter2");
  EXPECT_EQ(b[0], 0.0f);
  EXPECT_FLOAT_EQ(b[8], 0.00001f) << "the far depth just past the near";
  // Focus and near depth are both 0, so the difference under this fraction is 0 and the filter
  // must store 0 in place of an infinity.
  EXPECT_EQ(b[20], 0.0f) << "1 / (F - N)";
  EXPECT_EQ(b[28], 0.0f) << "the scale";
  EXPECT_EQ(b[32], 0.0f) << "the bias";
  EXPECT_EQ(filter.mCoCScale, 0.0f);
  // Offsets are stored in texture units, so the second one's x, at float 44 + 4, is its table
  // value times one texel of the first temporary texture.
  const f32 px = 1.0f / f32(filter.getTempTexture(0)->getWidth());
  EXPECT_FLOAT_EQ(b[44 + 4], 0.527837f * px);
  uDOFFilter2 light;  // type 1 writes no circle-of-confusion members
  light.draw(&draw);
  // The 9 is the buffer's default; the filter before this one had written 0 here.
  EXPECT_EQ(slot("CBDOFFilter2")[32], 9.0f);
}

TEST_F(DOF2Test, WhatRecordsNothing) {
  uDOFFilter2 filter;
  auto expectNothing = [&](const char* what) {
    const u32 before = draw.getTagNum();
    filter.draw(&draw);
    EXPECT_EQ(draw.getTagNum(), before) << what;
  };
  filter.mPass = 9;
  expectNothing("a pass outside the table");
  // Each setting is put back before the next is spoiled, so every refusal has a single cause. Pass
  // 4 is one the filter accepts.
  filter.mPass = 4;
  camera->setViewportCamera(0, nullptr);
  expectNothing("no camera");
  camera->setViewportCamera(0, lens);
  draw.setScene(nullptr);
  expectNothing("no scene");
}

}  // namespace
