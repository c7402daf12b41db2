#include "engine/sound/cSoundRegionMemory.h"

#include <gtest/gtest.h>

namespace {

const rSoundBank* bankAt(uintptr_t n) { return reinterpret_cast<const rSoundBank*>(n * 64); }

TEST(SoundRegionMemory, TheCursorTakesTheFirstFreeRecordThenTheOldest) {
  cSoundRegionMemory m;
  EXPECT_EQ(m.getLastRegion(bankAt(1), 3), -1);
  for (u32 i = 0; i < cSoundRegionMemory::RECORD_NUM; ++i) {
    EXPECT_EQ(m.getCursor(), i);
    m.recordRegion(bankAt(1), i, 100 + i, 50 + i);
  }
  // All in use: the next record replaces the one started first.
  EXPECT_EQ(m.getCursor(), 0u);
  m.recordRegion(bankAt(2), 7, 9, 80);
  EXPECT_EQ(m.getLastRegion(bankAt(1), 0), -1);
  EXPECT_EQ(m.getLastRegion(bankAt(2), 7), 9);
  EXPECT_EQ(m.getCursor(), 1u);
  EXPECT_EQ(m.getLastRegion(bankAt(1), 5), 105);
  // Same id, another bank: a record of its own.
  EXPECT_EQ(m.getLastRegion(bankAt(2), 5), -1);
}

TEST(SoundRegionMemory, ForgettingMovesABusyCursorToTheClearedRecord) {
  cSoundRegionMemory m;
  m.recordRegion(bankAt(1), 1, 4, 1);
  m.recordRegion(bankAt(1), 2, 5, 99);
  EXPECT_EQ(m.getCursor(), 2u);
  // The cursor's record is free: it stays.
  m.forgetLastRegion(bankAt(1), 1);
  EXPECT_EQ(m.getCursor(), 2u);
  EXPECT_EQ(m.getLastRegion(bankAt(1), 1), -1);
  for (u32 i = 0; i < cSoundRegionMemory::RECORD_NUM - 1; ++i) m.recordRegion(bankAt(3), i, i, 10 + i);
  // Full: the cursor is on the oldest, the first of bank 3.
  ASSERT_EQ(m.getCursor(), 2u);
  ASSERT_NE(m.getRecord(2).pBank, nullptr);
  m.forgetLastRegion(bankAt(1), 2);
  EXPECT_EQ(m.getCursor(), 1u);
  EXPECT_EQ(m.getRecord(1).pBank, nullptr);
  m.clear();
  EXPECT_EQ(m.getCursor(), 0u);
  EXPECT_EQ(m.getLastRegion(bankAt(3), 0), -1);
}

}  // namespace
