// The haze filter: its texture and grid sizes, the noise table, the scroll,
// and what each road records and hands the combined pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/KxRandom.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "engine/render/uHazeFilter.h"
#include "tests/engine/render/FilterTestSupport.h"

namespace {

using kxtest::sceneMember;


TEST(HazeSizes, TextureSidesAndGrids) {
  // With 0 as the second argument a side goes up to a power of two: 1136 to 2048 and 640 to 1024.
  // With 1024 there, both sizes give 1024.
  EXPECT_EQ(uHazeFilter::getTextureSide(1136, 0), 2048u);
  EXPECT_EQ(uHazeFilter::getTextureSide(640, 0), 1024u);
  EXPECT_EQ(uHazeFilter::getTextureSide(1136, 1024), 1024u);
  EXPECT_EQ(uHazeFilter::getTextureSide(640, 1024), 1024u);
  // The next power of two would be 8, so 16 is the smallest side this size can get.
  EXPECT_EQ(uHazeFilter::getTextureSide(5, 0), 16u);
  struct Case {
    // Cells are 32 pixels wide and high with part cells dropped: 1136 / 32 gives 35 and 640 / 32
    // gives 20. A side with no whole cell is refused, and so is 8192, whose 256 cells are one more
    // than the accepted 255.
    u32 w, h, columns, rows;
  } cases[] = {{1136, 640, 35, 20}, {31, 640, 0, 0}, {480, 20, 0, 0}, {8160, 8160, 255, 255}, {8192, 8192, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    // Starting at 9 proves that a refusal writes 0 to both counts, even where only one side is too
    // small, as with 480 by 20.
    u32 columns = 9, rows = 9;
    EXPECT_EQ(uHazeFilter::getGrid(c.w, c.h, &columns, &rows), c.columns != 0);
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(HazeNoise, TheSameTableEachTimeWithWrappingGradients) {
  f32 a[256], b[256];
  uHazeFilter::buildNoise(a);
  uHazeFilter::buildNoise(b);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  // The test repeats the table's own sequence: the same seed, then 64 values in row order for a
  // grid of 8 by 8.
  KxRandom random(1000);
  f32 value[64];
  // Multiplying by 2 to the power -32 brings the 32-bit number into the range 0 to 1.
  for (f32& v : value) v = f32(random.getU32()) * (1.0f / 4294967296.0f);
  EXPECT_EQ(a[2], value[0]);
  // Each cell holds four floats: the x and y differences of its neighbours, its own value, and a
  // 0. Cell 0 has no left or upper neighbour, so column 7 and row 7 stand in, which lets the table
  // repeat without a seam.
  EXPECT_EQ(a[0], value[1] - value[7]) << "dx wraps to column 7";
  EXPECT_EQ(a[1], value[8] - value[56]) << "dy wraps to row 7";
  EXPECT_EQ(a[63 * 4 + 2], value[63]);
  EXPECT_EQ(a[3], 0.0f);
}

class HazeTest : public kxtest::FilterFixture {
 protected:
  void SetUp() override {
    setUpFilter([](kxtest::MfxBuilder& b) {
      b.addTexture("tHazeMap");
      b.addTexture("tHazeTempMap");
      // The ten rotation entries take four floats each from 36 on, so entry n is read at 36 + n *
      // 4.
      b.addConstantBuffer("CBHaze", 80,
                          {sceneMember("fHazeMapScale", 0, 1, 2), sceneMember("fHazeMapOffset", 4, 1, 2),
                           sceneMember("fHazeScale", 8, 1, 2), sceneMember("fHazeBias", 12, 1, 1),
                           sceneMember("fHazeColor", 16), sceneMember("fHazeUVScale", 20, 1, 2),
                           sceneMember("fHazeUVOffset", 24, 1, 2), sceneMember("fAlphaMapOffset", 28, 1, 2),
                           sceneMember("fAlphaMapScale", 32, 1, 2), sceneMember("fHazeRotParam", 36, 1, 1, 10)},
                          std::vector<f32>(80, 9.0f));
      // 64 entries of four floats, the size of the whole noise table.
      b.addConstantBuffer("CBHazeMap", 256, {sceneMember("fHazeNoise", 0, 1, 4, 64)}, std::vector<f32>(256, 9.0f));
      b.addInputLayout("IAHaze", {{"Position", 0, 1, 2, 0}});
    });
  }
};

TEST_F(HazeTest, TheGridOfTheSceneAndTheScroll) {
  // The filter is added to the units because the scroll below is driven by units->update() and not
  // by a direct call.
  uHazeFilter& filter = *add(new uHazeFilter);
  EXPECT_EQ(filter.getPriority(), 20000u);
  EXPECT_EQ(filter.getCombineType(), u32(uFilter::COMBINE_HAZE));
  EXPECT_EQ(filter.getColumns(), u32(primary->getWidth()) / 32);
  EXPECT_EQ(filter.getRows(), u32(primary->getHeight()) / 32);
  ASSERT_NE(filter.getSceneTexture(), nullptr);
  // The side is rounded up, so the texture may be wider than the scene but not narrower.
  EXPECT_GE(filter.getSceneTexture()->getWidth(), u32(primary->getWidth()));
  filter.mHazeSpeed = KxFloat2{{0.3f, 0}};
  filter.mHazeMapOffset = KxFloat2{{0.9f, 0.5f}};
  units->getMoveLine(0)->setDeltaTime(4);  // a move of 4 frames
  units->update();
  // 0.9 + 0.3 * 4 = 2.1, of which only the fraction 0.1 is kept. The other axis has no speed and
  // must stay exactly 0.5.
  EXPECT_NEAR(filter.mHazeMapOffset.v[0], 0.1f, 1e-5f);
  EXPECT_EQ(filter.mHazeMapOffset.v[1], 0.5f);
}

TEST_F(HazeTest, EachRoadRecordsTheGridAndTheTableIsCopied) {
  uHazeFilter filter;
  // The shader gets the reciprocal of the scale. The 2 becomes 0.5, and the 0 becomes about 1000
  // instead of an infinity.
  filter.mAlphaMapScale = KxVector2(0, 2);
  for (bool combined : {true, false}) {
    SCOPED_TRACE(combined);
    restartFrame(combined);
    const u32 from = draw.getTagNum();
    filter.draw(&draw);
    const Count c = count(from);
    EXPECT_EQ(c.draws, 1u);
    // With filters combined the grid is drawn into the filter's own texture; on the other road no
    // clear is recorded.
    EXPECT_EQ(c.clears, combined ? 1u : 0u) << "its own texture is cleared";
    const cDraw::DrawCommand* grid = drawAt(from, 0);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(cDraw::kindOf(grid), u32(cDraw::KIND_DRAW_INDEXED));
    // Two triangles to a cell, so six indices each.
    EXPECT_EQ(grid->count, filter.getColumns() * filter.getRows() * 6);
    EXPECT_EQ(grid->primitive, 3u);
    EXPECT_EQ(programOf(grid), program("THazeFilter", "Default"));
    const f32* b = slot("CBHaze");
    EXPECT_FLOAT_EQ(b[32], 999.99994f);
    EXPECT_EQ(b[33], 0.5f);
    // The work texture can be wider than the scene, so the separate road scales u down to the part
    // in use.
    EXPECT_EQ(b[20], combined ? 1.0f : f32(primary->getWidth()) / f32(render->getWorkBuffer()->getColorTexture()->getWidth()));
    EXPECT_EQ(b[36 + 5 * 4], combined ? -1.0f : -1.0f) << "orientation 1";
    // This last rotation entry changes sign between the two roads.
    EXPECT_EQ(b[36 + 9 * 4], combined ? -1.0f : 1.0f);
    const f32* table = slot("CBHazeMap");
    // A different address with equal bytes: the bound table is a copy, not the filter's own array.
    EXPECT_NE(table, filter.getNoise()) << "the frame's own copy";
    EXPECT_EQ(std::memcmp(table, filter.getNoise(), uHazeFilter::NOISE_BYTES), 0);
  }
  // Here the filter only hands on its parameters, as for the combined pass, so its scene texture
  // must end up bound.
  filter.setShaderParam(&draw);
  EXPECT_EQ(bound("tHazeMap"), filter.getSceneTexture());
}

TEST_F(HazeTest, TheAlphaMapSelectsItsPassAndKeepsOneReference) {
  // The mask is declared before the filters, so it outlives each one that refers to it.
  rTexture mask;
  const s32 refs = mask.getRefCount();
  {
    uHazeFilter filter;
    filter.setAlphaMap(&mask);
    // Setting the same map again must not add a second reference; leaving the block then brings
    // the count back to where it began.
    filter.setAlphaMap(&mask);
    EXPECT_EQ(mask.getRefCount(), refs + 1);
    filter.draw(&draw);  // a texture object without its device texture: the plain pass
    EXPECT_EQ(programOf(drawAt(0, 0)), program("THazeFilter", "Default"));
  }
  EXPECT_EQ(mask.getRefCount(), refs);
  uHazeFilter filter;
  draw.setScene(nullptr);
  const u32 before = draw.getTagNum();
  filter.draw(&draw);
  EXPECT_EQ(draw.getTagNum(), before) << "no scene";
}

}  // namespace
