// The depth-of-field filter: the mask technique each setting picks, the
// depths and offsets it writes, one clear a frame, and what it refuses.
#include <gtest/gtest.h>

#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/uDOFFilter.h"
#include "tests/engine/render/FilterTestSupport.h"

namespace {

using kxtest::sceneMember;

// Both constant buffers are filled with 9, so a value the filter leaves out cannot pass for a
// written 0 or 1.
class DOFTest : public kxtest::FilterFixture {
 protected:
  void SetUp() override {
    setUpFilter([](kxtest::MfxBuilder& b) {
      b.addTexture("tDepthMap");
      b.addTexture("tDOFMaskMap");
      b.addTexture("tBokeTempMap");
      b.addConstantBuffer("CBDOFFilter", 12,
                          {sceneMember("fDOFDistance", 0), sceneMember("fDOFFocal", 4, 1, 1), sceneMember("fDOFColor", 8)},
                          std::vector<f32>(12, 9.0f));
      b.addConstantBuffer("CBBokehFilter", 4, {sceneMember("fBokehPixelOffset", 0)}, std::vector<f32>(4, 9.0f));
      addFilterLayout(b);
    });
  }
};

TEST_F(DOFTest, TheMaskTechniqueAndTheDistancesOfEachSetting) {
  struct Case {
    // A new filter focuses at 1000 with its far distance at 3000. A near distance of 100 lies
    // before the focus and gives near blur, while 1000 meets the focus and gives none; a far limit
    // of 0 turns the far blur off.
    f32 nearDistance, farLimit;
    const char* technique;
    bool nearDepth, farDepth;  // written as depths, else 1 and 0
  } cases[] = {{100, 1, "Density", true, true}, {1000, 1, "DensityFar", false, true}, {100, 0, "DensityNear", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.technique);
    // A new filter for each case also starts with its clears still to do, hence the 3 clears every
    // time.
    uDOFFilter filter;
    EXPECT_EQ(filter.getPriority(), 27000u);
    filter.setNear(c.nearDistance);
    filter.setFarLimit(c.farLimit);
    const u32 from = draw.getTagNum();
    filter.draw(&draw);
    const Count n = count(from);
    // The mask is draw 0, the blur takes draws 1 and 2, and the masked composite comes last as
    // draw 3.
    EXPECT_EQ(n.draws, 4u);
    EXPECT_EQ(n.clears, 3u);
    EXPECT_EQ(programOf(drawAt(from, 0)), program("TDOFFilter", c.technique));
    EXPECT_EQ(programOf(drawAt(from, 1)), program("TBokehFilter", "Blur"));
    EXPECT_EQ(programOf(drawAt(from, 3)), program("TDOFFilter", "MaskedComposite"));
    const f32* b = slot("CBDOFFilter");
    // Exact equality holds because the expected depth comes from the same function with the same
    // draw context. A blur that is off gets the constant instead.
    EXPECT_EQ(b[0], c.nearDepth ? uDOFFilter::getDepth(&draw, c.nearDistance) : 1.0f);
    EXPECT_EQ(b[1], c.farDepth ? uDOFFilter::getDepth(&draw, 3000) : 0.0f);
    EXPECT_EQ(b[3], c.farLimit);
    EXPECT_EQ(b[4], uDOFFilter::getDepth(&draw, 1000));
  }
}

TEST_F(DOFTest, OneClearAFrameAndTheQuarterSizeOffsets) {
  uDOFFilter filter;
  filter.move();
  filter.draw(&draw);
  // The division is done in whole pixels before the cast, so a remainder is dropped just as for
  // the blur map's width.
  const f32 w = f32(primary->getWidth() / 4), h = f32(primary->getHeight() / 4);
  EXPECT_EQ(filter.getBlurMap(0)->getWidth(), u32(w));
  const f32* o = slot("CBBokehFilter");
  // Half a texel of the quarter-size map. The slot shows only the last write, so the sideways pass
  // before it is not seen here.
  EXPECT_FLOAT_EQ(o[3], 0.5f / h) << "the last pass's, down";
  u32 from = draw.getTagNum();
  filter.draw(&draw);  // a second viewport of the frame
  EXPECT_EQ(count(from).clears, 0u);
  // move() marks the next frame, which makes the three clears due again.
  filter.move();
  from = draw.getTagNum();
  filter.draw(&draw);
  EXPECT_EQ(count(from).clears, 3u);
}

TEST_F(DOFTest, WhatRecordsNothing) {
  uDOFFilter filter;
  auto expectNothing = [&](const char* what) {
    const u32 before = draw.getTagNum();
    filter.draw(&draw);
    EXPECT_EQ(draw.getTagNum(), before) << what;
  };
  filter.mPass = 9;
  expectNothing("a pass outside the table");
  filter.mPass = 4;
  // A quarter of 3 pixels is 0 in whole numbers, which would leave the blur map no width.
  draw.setViewport(KxRect(0, 0, 3, 64));
  expectNothing("a viewport under 4 pixels");
  draw.setViewport(KxRect(0, 0, 64, 64));
  // With the focus at 1000, near at 2000 and far at 500 each lie on the wrong side of it, so
  // neither blur has a range.
  filter.setNear(2000);
  filter.setFar(500);
  expectNothing("neither blur");
  // Working distances are put back so that the null scene alone can stop the draw below.
  filter.setNear(100);
  filter.setFar(3000);
  draw.setScene(nullptr);
  expectNothing("no scene");
}

}  // namespace
