/*
 * Holds icon names and their character codes in two blocks: an array of entries closed by one with
 * a null name, and one character block the entries point into. load fills both from a stream,
 * setEntries fills both from the caller's arrays, and save writes the form that load reads. The
 * entry count is kept nowhere, so getEntryNum and save rely on the closing entry. Names handed out
 * last until clear runs, which load, a successful setEntries and the destructor all do.
 */
#include "engine/gui/rGUIIconInfo.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"

KX_DEFINE_DTI(rGUIIconInfo, cResource, 0);

rGUIIconInfo::rGUIIconInfo() { addAttr(ATTR_NATIVE); }

rGUIIconInfo::~rGUIIconInfo() { clear(); }

void* rGUIIconInfo::allocate(u64 size) { return kxClassBlockAlloc(DTI, size); }

void rGUIIconInfo::freeBlock(void* block) { kxClassBlockFree(DTI, block); }

void rGUIIconInfo::clear() {
  freeBlock(mpNameBuffer);
  mpNameBuffer = nullptr;
  freeBlock(mpEntry);
  mpEntry = nullptr;
}

u32 rGUIIconInfo::getEntryNum() const {
  u32 n = 0;
  while (mpEntry && mpEntry[n].mpName) ++n;
  return n;
}

bool rGUIIconInfo::load(KxStream* stream) {
  if (!stream || !stream->isReadable()) return false;
  // The old table goes before the header is read, so a load that fails from here on leaves none,
  // while an unreadable stream leaves the old one in place.
  clear();
  u64 remaining = stream->getRemaining();
  KxStreamReader reader(stream, 4096);

  u8 h[12];
  if (remaining < 12 || !reader.readAll(h, 12)) return false;
  remaining -= 12;
  if (kxRead32(h) != MAGIC) return false;
  mVersion = kxRead32(h + 4);
  if (mVersion != VERSION) return false;
  const u32 count = kxRead32(h + 8);
  // An empty table still gets its closing entry, and nothing after the count is read, since save
  // writes neither codes nor a block size for it.
  if (count == 0) {
    mpEntry = static_cast<Entry*>(allocate(sizeof(Entry)));
    if (!mpEntry) return false;
    mpEntry[0] = Entry{nullptr, 0};
    return true;
  }

  // The codes and the block size must be in the stream before the table is made.
  if (u64(count) * 4 + 4 > remaining) return false;
  remaining -= u64(count) * 4 + 4;
  mpEntry = static_cast<Entry*>(allocate((u64(count) + 1) * sizeof(Entry)));
  if (!mpEntry) return false;
  u32* codes = static_cast<u32*>(allocate(u64(count) * 4));
  if (!codes) {
    clear();
    return false;
  }
  bool ok = reader.readAll(codes, u64(count) * 4);
  u8 word[4];
  ok = ok && reader.readAll(word, 4);
  const u32 nameSize = ok ? kxRead32(word) : 0;
  // Each name takes at least its terminator.
  ok = ok && nameSize >= count && nameSize <= remaining;
  if (ok) mpNameBuffer = static_cast<char*>(allocate(nameSize));
  ok = ok && mpNameBuffer && reader.readAll(mpNameBuffer, nameSize);
  u32 at = 0;
  for (u32 i = 0; ok && i < count; ++i) {
    // Every name ends inside the block.
    const void* end = std::memchr(mpNameBuffer + at, 0, nameSize - at);
    // When the block is used up before the names are, the search covers zero bytes, finds nothing
    // and fails here as well.
    if (!end) {
      ok = false;
      break;
    }
    mpEntry[i] = Entry{mpNameBuffer + at, codes[i]};
    // For a block "ab\0c\0" of 5 bytes the first name starts at 0 and ends at 2, so the second
    // starts at 3, and at finishes at 5.
    at = u32(static_cast<const char*>(end) - mpNameBuffer) + 1;
  }
  freeBlock(codes);
  if (!ok) {
    clear();
    return false;
  }
  mpEntry[count] = Entry{nullptr, 0};
  return true;
}

bool rGUIIconInfo::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  KxStreamWriter w(stream, 4096, 1);
  w.writeU32(MAGIC);
  w.writeU32(mVersion);
  const u32 count = getEntryNum();
  w.writeU32(count);
  if (count) {
    u64 nameSize = 0;
    for (u32 i = 0; i < count; ++i) {
      w.writeU32(mpEntry[i].mCode);
      nameSize += std::strlen(mpEntry[i].mpName) + 1;
    }
    w.writeU32(u32(nameSize));
    // The names in table order, each with its terminator.
    for (u32 i = 0; i < count; ++i) w.write(mpEntry[i].mpName, u32(std::strlen(mpEntry[i].mpName) + 1));
  }
  w.flush();
  return !w.isFailed();
}

bool rGUIIconInfo::setEntries(const char* const* names, const u32* codes, u32 count) {
  if (count && (!names || !codes)) return false;
  u64 nameSize = 0;
  for (u32 i = 0; i < count; ++i) {
    if (!names[i]) return false;
    nameSize += std::strlen(names[i]) + 1;
  }
  Entry* entries = static_cast<Entry*>(allocate((u64(count) + 1) * sizeof(Entry)));
  char* block = count ? static_cast<char*>(allocate(nameSize)) : nullptr;
  if (!entries || (count && !block)) {
    freeBlock(entries);
    freeBlock(block);
    return false;
  }
  u64 at = 0;
  for (u32 i = 0; i < count; ++i) {
    const u64 n = std::strlen(names[i]) + 1;
    std::memcpy(block + at, names[i], n);
    entries[i] = Entry{block + at, codes[i]};
    at += n;
  }
  entries[count] = Entry{nullptr, 0};
  // The old table is freed only once the new one is complete, so a failure above keeps it, and the
  // names passed in may point into it.
  clear();
  mpEntry = entries;
  mpNameBuffer = block;
  return true;
}
