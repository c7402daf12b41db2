#pragma once
// The sound system's no-repeat memory: the region each bank entry played
// last, so that a bank's region choice can leave it out next time. Sixteen
// records and a cursor naming the record the next one goes to. Used only
// under the sound lock.
#include "engine/core/KxTypes.h"

class rSoundBank;

class cSoundRegionMemory {
 public:
  static constexpr u32 RECORD_NUM = 16;

  struct Record {
    const rSoundBank* pBank;  // null: the record is free
    u16 entryId;
    u16 regionIndex;
    u16 startNumber;
  };

  cSoundRegionMemory() { clear(); }

  // Every record free, the cursor on the first.
  void clear();
  // The region index recorded for the bank's entry, or -1.
  s32 getLastRegion(const rSoundBank* bank, u32 entryId) const;
  // Clears every record of the bank's entry; when the record under the
  // cursor is in use, the cursor moves to a cleared one.
  void forgetLastRegion(const rSoundBank* bank, u32 entryId);
  // Writes the record at the cursor, then moves the cursor to the first free
  // record or, with all in use, to the one with the lowest start number.
  void recordRegion(const rSoundBank* bank, u32 entryId, u32 regionIndex, u32 startNumber);

  u32 getCursor() const { return mCursor; }
  const Record& getRecord(u32 i) const { return mRecords[i < RECORD_NUM ? i : 0]; }

 private:
  Record mRecords[RECORD_NUM];
  u32 mCursor = 0;
};
