/*
 * Regions are kept by bank and the low 16 bits of the entry id, so ids 5 and 65541 count as one
 * entry.
 */
#include "engine/sound/cSoundRegionMemory.h"

void cSoundRegionMemory::clear() {
  for (Record& r : mRecords) r = Record{nullptr, 0, 0, 0};
  mCursor = 0;
}

s32 cSoundRegionMemory::getLastRegion(const rSoundBank* bank, u32 entryId) const {
  if (!bank) return -1;
  for (const Record& r : mRecords)
    if (r.pBank == bank && r.entryId == u16(entryId)) return r.regionIndex;
  return -1;
}

void cSoundRegionMemory::forgetLastRegion(const rSoundBank* bank, u32 entryId) {
  if (!bank) return;
  for (u32 i = 0; i < RECORD_NUM; ++i) {
    Record& r = mRecords[i];
    if (r.pBank != bank || r.entryId != u16(entryId)) continue;
    r = Record{nullptr, 0, 0, 0};
    if (mRecords[mCursor].pBank) mCursor = i;
  }
}

void cSoundRegionMemory::recordRegion(const rSoundBank* bank, u32 entryId, u32 regionIndex, u32 startNumber) {
  if (!bank) return;
  // Older records of the same entry stay, and getLastRegion takes the first match by position, so
  // forgetLastRegion has to run first to keep one record per entry.
  mRecords[mCursor] = Record{bank, u16(entryId), u16(regionIndex), u16(startNumber)};
  u32 oldest = 0;
  for (u32 i = 0; i < RECORD_NUM; ++i) {
    if (!mRecords[i].pBank) {
      mCursor = i;
      return;
    }
    if (mRecords[i].startNumber < mRecords[oldest].startNumber) oldest = i;
  }
  mCursor = oldest;
}
