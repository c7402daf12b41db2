// The life gauge's arithmetic and its save block, on a gauge of its own
// (no layout, no scenario): the segments a life fills and a damage puts at
// risk, a life past 100 included, and the block's check and load.
#include <gtest/gtest.h>

#include <array>

#include "game/court/uMentalGaugeGUI.h"

namespace {

using G = uMentalGaugeGUI;

TEST(MentalGauge, SegmentsOfALifeAndADamage) {
  struct Case {
    s32 life;
    u32 damage;
    s32 full, atRisk;
  };
  const Case cases[] = {
      {100, 0, 5, 0},  {100, 20, 5, 1},  {100, 30, 5, 2},          {99, 20, 4, 1}, {50, 30, 2, 2},
      {50, 100, 2, 2}, {10, 20, 0, 0},   {0, 20, 0, 0},            {20, 1, 1, 1},  {100, 0xFFFFFFFFu, 5, 5},
      {150, 20, 5, 1}, {-40, 20, 0, 0},  {0x7FFFFFFF, 40, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "life " << c.life << " damage " << c.damage);
    EXPECT_EQ(G::fullSegments(c.life), c.full);
    EXPECT_EQ(G::atRiskSegments(c.life, c.damage), c.atRisk);
  }
}

TEST(MentalGauge, SaveBlockKeepsTheDamageAndWhetherItIsIn) {
  std::array<u8, G::SAVE_SIZE> bytes{};
  {
    G gauge;
    gauge.setDamageValue(30);
    gauge.appear();
    cSaveBlock out(bytes.data(), u32(bytes.size()));
    gauge.saveState(out);
  }
  G loaded;
  ASSERT_TRUE(loaded.loadState(cSaveBlockView(bytes.data(), u32(bytes.size()))));
  EXPECT_EQ(loaded.mDamage, 30u);
  EXPECT_TRUE(loaded.isAppear());
  EXPECT_TRUE(loaded.getTrans());

  bytes[4] = 0;
  ASSERT_TRUE(loaded.loadState(cSaveBlockView(bytes.data(), u32(bytes.size()))));
  EXPECT_FALSE(loaded.isAppear());
  EXPECT_FALSE(loaded.getTrans());

  // A short block, and an in byte other than 0 and 1, change nothing.
  struct Bad {
    const char* name;
    u32 room;
    u8 in;
  };
  for (const Bad& b : {Bad{"short", G::SAVE_SIZE - 1, 1}, Bad{"in byte 2", G::SAVE_SIZE, 2},
                       Bad{"in byte 255", G::SAVE_SIZE, 255}}) {
    SCOPED_TRACE(b.name);
    bytes[0] = 99;
    bytes[4] = b.in;
    EXPECT_FALSE(G::checkState(cSaveBlockView(bytes.data(), b.room)));
    EXPECT_FALSE(loaded.loadState(cSaveBlockView(bytes.data(), b.room)));
    EXPECT_EQ(loaded.mDamage, 30u);
  }
}

}  // namespace
