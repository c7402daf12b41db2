/*
 * Reads a request table, lays Entry structs over its bytes and takes a bank reference for the
 * entries that name one. load empties the object first, checks the whole image, builds the map
 * from request number to entry, and requests the banks last, when nothing can fail the read any
 * more. The references are stored inside the image, so clear has to release them before it frees
 * the memory. findEntry looks a number up through the map.
 */
#include "engine/sound/rSoundRequest.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/core/sResource.h"
#include "engine/sound/rSoundBank.h"
#include "engine/sound/SoundBlock.h"

KX_DEFINE_DTI(rSoundRequest, cResource, 0);

static_assert(sizeof(void*) == 8, "an entry's bank reference fills its 8 bytes");

namespace {

constexpr u32 kBankOffset = 96;  // the entry's bank reference

}  // namespace

rSoundRequest::rSoundRequest() { addAttr(ATTR_SAVABLE); }

rSoundRequest::~rSoundRequest() { clear(); }

void rSoundRequest::clear() {
  for (u32 i = 0; i < mEntryNum; ++i)
    if (mpEntries[i].pBank) {
      mpEntries[i].pBank->release();
      mpEntries[i].pBank = nullptr;
    }
  kxSoundFree(rSoundRequest::DTI, mpIndexMap);
  kxSoundFree(rSoundRequest::DTI, mpImage);
  mpImage = nullptr;
  mpEntries = nullptr;
  mpIndexMap = nullptr;
  mEntryNum = mSlotNum = 0;
}

bool rSoundRequest::load(KxStream* stream) {
  // The old table goes before the stream is read, so after a failed load the object is empty.
  clear();
  u32 size = 0;
  u8* image = readImage(stream, DTI.getAllocator(), &size);
  if (!image) return false;
  auto fail = [image] {
    kxSoundFree(rSoundRequest::DTI, image);
    return false;
  };
  if (size < HEADER_SIZE || kxRead32(image) != MAGIC || kxRead32(image + 4) != VERSION) return fail();
  const u32 entries = kxRead32(image + 8);
  const u64 tableAt = kxRead64(image + 16);
  // Three entries end at 24 + 3 * 112 = 360, the lowest offset allowed for the path table and the
  // paths.
  const u64 entriesEnd = HEADER_SIZE + u64(entries) * ENTRY_SIZE;
  // 0xFFFF marks an empty slot of the index map, so it cannot be an index.
  if (entriesEnd > size || entries >= NO_SLOT) return fail();

  // The bank path table and its paths lie after the entries, whole inside
  // the file; the bank references written into the entries then never touch them.
  s64 highestBank = -1;
  u32 highestNumber = 0;
  for (u32 i = 0; i < entries; ++i) {
    const u8* e = image + HEADER_SIZE + u64(i) * ENTRY_SIZE;
    const s32 bank = s32(kxRead32(e + 88));
    if (bank < -1) return fail();
    if (bank > highestBank) highestBank = bank;
    if (kxRead16(e) > highestNumber) highestNumber = kxRead16(e);
  }
  // Without a bank index the highest stays -1, which gives 0 banks and needs no table. Indices -1,
  // 0 and 4 give 5 banks, and the paths of the unused 1 to 3 are checked too.
  const u64 banks = u64(highestBank + 1);
  if (banks) {
    if (tableAt < entriesEnd || !kxInside(tableAt, banks * 8, size)) return fail();
    for (u64 b = 0; b < banks; ++b) {
      const u64 at = kxRead64(image + tableAt + b * 8);
      // The terminator has to lie inside the file, because the path is later used as a plain C
      // string straight from the image.
      if (at < entriesEnd || at >= size || !std::memchr(image + at, '\0', size - at)) return fail();
    }
  }
  // The map reaches one past the highest number: requests 3 and 10 need 11 slots. An empty table
  // still gets one.
  const u32 slots = entries ? highestNumber + 1 : 1;
  u16* map = static_cast<u16*>(kxSoundAlloc(rSoundRequest::DTI, u64(slots) * sizeof(u16)));
  if (!map) return fail();

  mpImage = image;
  mEntryNum = entries;
  mpEntries = reinterpret_cast<Entry*>(image + HEADER_SIZE);
  mpIndexMap = map;
  mSlotNum = slots;
  kxSoundFillIdMap(map, slots, entries, slots, [&](u32 i) { return u32(mpEntries[i].requestNumber); });

  sResource* manager = sResource::get();
  for (u32 i = 0; i < entries; ++i) {
    Entry& e = mpEntries[i];
    // The file's bytes here are overwritten before any of the skips below; clear would otherwise
    // take them for a bank and release it.
    e.pBank = nullptr;
    e.reserved104 = 0;
    if (e.bankIndex < 0 || !manager) continue;
    const char* path = reinterpret_cast<const char*>(image + kxRead64(image + tableAt + u64(e.bankIndex) * 8));
    // An empty path leaves the entry without a bank and the load still succeeds, which is what
    // lets a table written by save be read again.
    if (!path[0]) continue;
    e.pBank = static_cast<rSoundBank*>(manager->requestResource(&rSoundBank::DTI, path, sResource::REQUEST_NOW));
  }
  return true;
}

bool rSoundRequest::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  s64 highestBank = -1;
  for (u32 i = 0; i < mEntryNum; ++i)
    if (mpEntries[i].bankIndex > highestBank) highestBank = mpEntries[i].bankIndex;
  const u64 banks = u64(highestBank + 1);
  // One entry puts the table at 24 + 112 = 136; with two banks, both offsets are then 136 + 16 =
  // 152.
  const u64 tableAt = HEADER_SIZE + u64(mEntryNum) * ENTRY_SIZE;
  KxStreamWriter w(stream, 4096, 16);
  w.writeU32(MAGIC);
  w.writeU32(VERSION);
  w.writeU32(mEntryNum);
  // Fills bytes 12 to 15, so that the table offset lands at 16, where load reads it.
  w.writeU32(0);
  w.writeU64(tableAt);
  for (u32 i = 0; i < mEntryNum; ++i) {
    u8 raw[ENTRY_SIZE];
    std::memcpy(raw, &mpEntries[i], ENTRY_SIZE);
    // Clears bytes 96 to 111 in the copy, so no memory address reaches the file and the live entry
    // keeps its bank.
    std::memset(raw + kBankOffset, 0, ENTRY_SIZE - kBankOffset);
    w.write(raw, ENTRY_SIZE);
  }
  // Every bank index names the one empty path after the table.
  for (u64 b = 0; b < banks; ++b) w.writeU64(tableAt + banks * 8);
  if (banks) w.writeString("");
  w.flush();
  return !w.isFailed();
}

const rSoundRequest::Entry* rSoundRequest::findEntry(u32 requestNumber) const {
  if (mpIndexMap) {
    if (requestNumber >= mSlotNum || mpIndexMap[requestNumber] == NO_SLOT) return nullptr;
    return &mpEntries[mpIndexMap[requestNumber]];
  }
  // Without a map there are no entries either, so an object that holds no table returns null.
  for (u32 i = 0; i < mEntryNum; ++i)
    if (mpEntries[i].requestNumber == requestNumber) return &mpEntries[i];
  return nullptr;
}
