#include "engine/gui/rGUIStyle.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxStream.h"

KX_DEFINE_DTI(rGUIStyle, cResource, 0);

namespace {
constexpr u32 kKeptOffset = 12;
constexpr u32 kHeaderValueOffset = 16;
constexpr u32 kCountOffset = 28;
constexpr u32 kTableOffset = 32;
constexpr u32 kPoolOffset = 40;
constexpr u32 kNameWordOffset = 16;  // inside an entry

void putAddress(u8* at, const void* address) {
  const u64 word = reinterpret_cast<u64>(address);
  std::memcpy(at, &word, sizeof word);
}

// Whether [a, a + an) and [b, b + bn) share a byte.
bool overlaps(u64 a, u64 an, u64 b, u64 bn) { return a < b + bn && b < a + an; }
}  // namespace

rGUIStyle::rGUIStyle() { addAttr(ATTR_NATIVE); }

rGUIStyle::~rGUIStyle() { clear(); }

void rGUIStyle::clear() {
  kxClassBlockFree(DTI, mpBlock);
  mpBlock = nullptr;
  mpTable = nullptr;
  mCount = 0;
  mFlags &= ~FLAG_LOADED;
}

bool rGUIStyle::load(KxStream* stream) {
  clear();
  if (!stream) return false;
  // The block is the whole file: a file too short for its header is refused
  // before anything is allocated.
  u32 size = 0;
  mpBlock = readImage(stream, DTI.getAllocator(), &size, HEADER_SIZE);
  if (!mpBlock) return false;
  const bool ok = kxRead32(mpBlock) == MAGIC && kxRead32(mpBlock + 4) == VERSION && resolve(size);
  if (!ok) {
    clear();
    return false;
  }
  mKeptValue = kxRead32(mpBlock + kKeptOffset);
  mFlags |= FLAG_LOADED;
  return true;
}

bool rGUIStyle::resolve(u32 size) {
  const u32 count = kxRead32(mpBlock + kCountOffset);
  const u64 table = kxRead64(mpBlock + kTableOffset);
  const u64 pool = kxRead64(mpBlock + kPoolOffset);
  const u64 tableBytes = table ? u64(count) * ENTRY_SIZE : 0;
  // The table lies inside the block and behind the header, whose offset words
  // are rewritten as addresses below; its entries are read in place, so it
  // starts on an 8-byte boundary like the 64-bit words it holds.
  if (table && (table < HEADER_SIZE || table % 8 || !kxInside(table, tableBytes, size))) return false;
  if (pool && pool >= size) return false;
  // Every name ends inside the block, and neither it nor its NUL lies in the
  // header or the table, whose words are rewritten: a name read after the
  // rewrite is still the name that was checked.
  for (u64 at = table; at < table + tableBytes; at += ENTRY_SIZE) {
    const u64 offset = kxRead64(mpBlock + at + kNameWordOffset);
    if (offset == NO_NAME) continue;
    if (!pool || offset >= size - pool) return false;
    const u64 start = pool + offset;
    const void* nul = std::memchr(mpBlock + start, 0, size - start);
    if (!nul) return false;
    const u64 length = u64(static_cast<const u8*>(nul) - (mpBlock + start)) + 1;
    if (overlaps(start, length, 0, HEADER_SIZE) || overlaps(start, length, table, tableBytes)) return false;
  }
  for (u64 at = table; at < table + tableBytes; at += ENTRY_SIZE) {
    const u64 offset = kxRead64(mpBlock + at + kNameWordOffset);
    putAddress(mpBlock + at + kNameWordOffset, offset == NO_NAME ? nullptr : mpBlock + pool + offset);
  }
  putAddress(mpBlock + kTableOffset, table ? mpBlock + table : nullptr);
  putAddress(mpBlock + kPoolOffset, pool ? mpBlock + pool : nullptr);
  mpTable = table ? reinterpret_cast<const STYLE*>(mpBlock + table) : nullptr;
  mCount = table ? count : 0;
  return true;
}

u64 rGUIStyle::getHeaderValue() const { return mpBlock ? kxRead64(mpBlock + kHeaderValueOffset) : 0; }

const rGUIStyle::STYLE* rGUIStyle::getStyle(u32 id) const {
  if (id == 0 || id >= ID_LIMIT || !mpTable) return nullptr;
  for (u32 i = 0; i < mCount; ++i)
    if (mpTable[i].id == id) return &mpTable[i];
  return nullptr;
}

const rGUIStyle::STYLE* rGUIStyle::getStyleByName(const char* name) const {
  if (!name || !*name || !mpTable) return nullptr;
  const u32 hash = calcCrc32(name, 0xFFFFFFFFu);
  for (u32 i = 0; i < mCount; ++i)
    if (mpTable[i].nameHash == hash) return &mpTable[i];
  return nullptr;
}
