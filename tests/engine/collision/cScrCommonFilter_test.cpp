// The collision-group filter: the lowest-bit rule, the index rule and the
// properties it lists.
#include "engine/collision/cScrCommonFilter.h"

#include <gtest/gtest.h>

#include "engine/core/KxPropertyList.h"

using nCollision::cScrCommonFilter;

// Checks that setting a filter's group by mask or by index updates both values, and that the
// registered properties follow the same rules as the setters. Copying is the exception: it takes
// over the type and group and leaves the target's index as it was.
TEST(ScrCommonFilter, AMaskKeepsItsLowestBit) {
  struct Row {
    u32 mask, group;
    u8 index;
  };
  // 0x0C is binary 1100, whose lowest set bit is 4, at index 2. An empty mask also gives index 0,
  // so the index alone cannot tell it from mask 1.
  for (const Row& r : {Row{0x0C, 4, 2}, Row{1, 1, 0}, Row{0x80000000u, 0x80000000u, 31}, Row{0, 0, 0},
                       Row{0xFFFFFFFFu, 1, 0}}) {
    SCOPED_TRACE(r.mask);
    cScrCommonFilter f;
    f.setScrGroup(r.mask);
    EXPECT_EQ(f.getScrGroup(), r.group);
    EXPECT_EQ(f.getScrGroupIndex(), r.index);
  }
}

TEST(ScrCommonFilter, AnIndexGivesItsBitUpTo31ThenZeroThenOne) {
  struct Row {
    u32 index, group;
    u8 stored;
  };
  // The stored index is a u8, so 300 wraps to 300 - 256 = 44.
  for (const Row& r : {Row{0, 1, 0}, Row{5, 32, 5}, Row{31, 0x80000000u, 31}, Row{32, 0, 32}, Row{33, 1, 33},
                       Row{300, 1, 44}}) {
    SCOPED_TRACE(r.index);
    cScrCommonFilter f;
    f.setScrGroupIndex(r.index);
    EXPECT_EQ(f.getScrGroup(), r.group);
    EXPECT_EQ(f.getScrGroupIndex(), r.stored);
  }
}

TEST(ScrCommonFilter, CopyTakesTheTypeAndGroupButNotTheIndex) {
  cScrCommonFilter a, b;
  a.mScrType = 7;
  a.setScrGroupIndex(3);
  b.copyFilter(a);
  EXPECT_EQ(b.mScrType, 7u);
  EXPECT_EQ(b.getScrGroup(), 8u);
  EXPECT_EQ(b.getScrGroupIndex(), 0);
}

TEST(ScrCommonFilter, PropertiesSetTheGroupThroughItsRules) {
  cScrCommonFilter f;
  KxPropertyList list;
  f.registerProperties(&list);
  ASSERT_NE(list.findProperty("mScrType"), nullptr);
  // 0x30 has bits 4 and 5 set; the lower one wins, hence index 4.
  list.findProperty("ScrGroup")->setU32(0x30);
  EXPECT_EQ(f.getScrGroupIndex(), 4);
  list.findProperty("ScrGroup(Index)")->setU32(32);
  EXPECT_EQ(f.getScrGroup(), 0u);
  KxPropertyList as;
  f.registerPropertiesAs(&as, "Type", "Group", "GroupIndex");
  KxProperty* index = as.findProperty("GroupIndex");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->getType(), KX_PROP_U8);
  index->setU8(2);
  EXPECT_EQ(f.getScrGroup(), 4u);
}
