// The save data's run-time part: the game block, the snapshot blocks and the
// slot test that the screen system and the scenario screens rely on.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/KxBytes.h"
#include "game/framework/sAppFlag.h"
#include "game/menu/sSavedata.h"

TEST(sAppSaveData, ClearingTheGameEmptiesTheBlockAndTheStorySetsButNotTheSystemFlags) {
  sAppFlag flags;
  sAppSaveData save;
  ASSERT_TRUE(flags.onFlag(1, 3));
  ASSERT_TRUE(flags.onFlag(8, 100));
  flags.mReadFlag.mRaw[0] = 5;
  // The first and the last byte are both written, so a clear that starts late or stops one byte
  // short fails one of the two checks below.
  save.getGameBlock()[0] = 1;
  save.getGameBlock()[sAppSaveData::GAME_BLOCK_SIZE - 1] = 2;
  save.clearGameData();
  EXPECT_FALSE(flags.isFlag(1, 3));
  EXPECT_FALSE(flags.isFlag(8, 100));
  EXPECT_EQ(flags.mReadFlag.mRaw[0], 5u) << "read flags belong to the system block";
  EXPECT_EQ(save.getGameBlock()[0], 0);
  EXPECT_EQ(save.getGameBlock()[sAppSaveData::GAME_BLOCK_SIZE - 1], 0);
}

TEST(sAppSaveData, ASnapshotCopiesBothBlocksSignsThemAndMarksTheSnapshotSlot) {
  sAppSaveData save;
  EXPECT_FALSE(save.isSnapshotValid());
  save.getGameBlock()[sAppSaveData::GAME_HEAD_SIZE + 7] = 0x5a;
  save.mSystem.mIsPlaySce0 = 1;
  save.takeSnapshot();
  EXPECT_TRUE(save.isSnapshotValid());
  // This pointer is kept past clearSnapshot(), and a later check reads through it. The snapshot
  // block therefore has to stay at one address, and clearing has to overwrite its bytes: the
  // signature at offset 4 reads 0 afterwards.
  const u8* block = save.getSnapshotGameBlock();
  EXPECT_EQ(kxRead32(block), sAppSaveData::VERSION);
  EXPECT_EQ(kxRead32(block + 4), sAppSaveData::SIGNATURE_GAME);
  EXPECT_EQ(block[sAppSaveData::GAME_HEAD_SIZE + 7], 0x5a);
  const sAppSaveData::SystemBlock& system = save.getSnapshotSystemBlock();
  EXPECT_EQ(system.mIsPlaySce0, 1);
  EXPECT_EQ(kxRead32(system.mSlotHeader[2]), sAppSaveData::SIGNATURE_SLOT);
  EXPECT_EQ(system.mSlotHeader[2][64], 1) << "the snapshot's mark";
  // The snapshot is a copy: later changes stay out of it, and the current
  // system block does not gain a snapshot slot.
  save.getGameBlock()[sAppSaveData::GAME_HEAD_SIZE + 7] = 0;
  EXPECT_EQ(block[sAppSaveData::GAME_HEAD_SIZE + 7], 0x5a);
  EXPECT_FALSE(save.isSlotValid(2));

  save.clearSnapshot();
  EXPECT_FALSE(save.isSnapshotValid());
  EXPECT_EQ(kxRead32(block + 4), 0u);
  EXPECT_EQ(save.getSnapshotSystemBlock().mIsPlaySce0, 0);
}

TEST(sAppSaveData, OnlySlotsZeroToTwoWithAHeaderHoldASave) {
  // Asked before an sAppSaveData exists, so the free function has to answer false without an
  // instance to look at.
  EXPECT_FALSE(nSaveData::isSlotValid(0)) << "no save data system";
  sAppSaveData save;
  struct Case {
    u32 slot;
    bool set, valid;
  };
  // Slots 3 and 0xffffffff are set to true and still test false, so both calls have to cope with
  // an index past the last slot. The loop leaves slots 0 and 2 set, which the checks after it
  // build on: clearing 2 must not touch 0.
  for (const Case& c : {Case{0, true, true}, Case{1, false, false}, Case{2, true, true}, Case{3, true, false},
                        Case{0xffffffffu, true, false}}) {
    save.setSlotValid(c.slot, c.set);
    EXPECT_EQ(nSaveData::isSlotValid(c.slot), c.valid) << c.slot;
  }
  save.setSlotValid(2, false);
  EXPECT_FALSE(nSaveData::isSlotValid(2));
  EXPECT_TRUE(nSaveData::isSlotValid(0));
}
