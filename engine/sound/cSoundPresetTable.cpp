/*
 * Loads a preset table's file image into the owner's sound memory, checks it and builds an index
 * from ids to records. On success the Image holds both blocks until releaseImage; a failed check
 * frees them and empties it. The records pointer leads into the image block, so it is valid only
 * as long as that block.
 */
#include "engine/sound/cSoundPresetTable.h"

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxObject.h"
#include "engine/core/KxStream.h"
#include "engine/sound/SoundBlock.h"

void* cSoundPresetTable::allocBlock(u64 bytes) const { return kxSoundAlloc(mOwner, bytes); }

void cSoundPresetTable::freeBlock(void* p) const { kxSoundFree(mOwner, p); }

void cSoundPresetTable::freeIndex() {
  freeBlock(mpIndex);
  mpIndex = nullptr;
  mIndexNum = 0;
}

void cSoundPresetTable::releaseImage(Image& img) const {
  freeBlock(img.index);
  freeBlock(img.image);
  img = Image{};
}

bool cSoundPresetTable::readImage(KxStream* stream, const Format& format, Image& img) const {
  if (!stream) return false;
  const u32 size = stream->getSize();
  if (size < HEADER_SIZE) return false;
  img.image = static_cast<u8*>(allocBlock(size));
  if (!img.image) return false;
  const u8* image = img.image;
  // The full read is tested first, so the header fields are compared only once they are loaded.
  if (stream->read(img.image, size) != size || kxRead32(image) != format.magic ||
      (kxRead16(image + 4) & format.versionMask) != format.version) {
    releaseImage(img);
    return false;
  }
  const u32 count = kxRead16(image + 6);
  // The records must all be there.
  if (u64(HEADER_SIZE) + u64(count) * format.recordSize > size) {
    releaseImage(img);
    return false;
  }
  const u8* records = image + HEADER_SIZE;

  auto idOf = [&](u32 i) { return kxRead32(records + u64(i) * format.recordSize); };
  u32 slots = kxSoundIdSlots(count, INDEXED_IDS, idOf);
  // An empty table still gets one slot, so the index block has a size.
  if (!slots) slots = 1;
  // Without an index the lookups search.
  u16* index = static_cast<u16*>(allocBlock(u64(slots) * sizeof(u16)));
  if (index) kxSoundFillIdMap(index, slots, count, INDEXED_IDS, idOf);
  img.records = records;
  img.count = count;
  img.index = index;
  img.slots = slots;
  return true;
}
