/*
 * Keeps an id as raw bytes in either the object's own array or a caller's buffer, and swaps
 * numbers between host and network order as they go in and out. The buffer half works with
 * whatever capacity it is given, while the id half does nothing unless 64 bytes are there. Writing
 * an id zeroes the whole image first, and comparison relies on that. The list builds on the id's
 * comparison and copy, and guards its own entries with its lock; the ids themselves are not
 * locked.
 */
#include "engine/network/KxNetUniqueId.h"

#include <cstdio>
#include <cstring>

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(KxNetUniqueId, KxNetObject, 0);

namespace {

// A byte swap undoes itself, so the same helpers serve storing and reading. 0x01020304 is stored
// as the bytes 01 02 03 04.
u32 toNetwork32(u32 v) { return __builtin_bswap32(v); }
u64 toNetwork64(u64 v) { return __builtin_bswap64(v); }

bool isTextKind(u8 kind) { return kind == 9 || kind == 12 || kind == 18 || kind == 22 || kind == 23; }
bool isNumberKind(u8 kind) { return kind == 5 || kind == 14; }

}  // namespace

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the ids swap host numbers to network order");

KxNetUniqueId::KxNetUniqueId() : mpBuffer(mData) {}

void KxNetUniqueId::registerProperties(KxPropertyList* list) {
  KxNetObject::registerProperties(list);
  list->addField<KX_PROP_U32>("mBufferSize", this, &mBufferSize);
  list->addField<KX_PROP_U32>("mDataLength", this, &mDataLength);
  list->addArray<KX_PROP_U8>("mData", this, mData, DATA_SIZE);
}

// ---- the buffer ----

void KxNetUniqueId::setBuffer(u8* bytes, u32 capacity) {
  // The buffer stays the caller's: it is never freed here and must outlive its use. Null gives
  // capacity 0, which makes the later operations refuse.
  mpBuffer = bytes;
  mBufferSize = bytes ? capacity : 0;
  mDataLength = 0;
  if (bytes && capacity) std::memset(bytes, 0, capacity);
}

void KxNetUniqueId::clear() {
  if (mpBuffer && mBufferSize) std::memset(mpBuffer, 0, mBufferSize);
}

// Unlike setBuffer, this keeps the bytes and counts all of them as data, so a filled buffer can be
// read in place. Under 64 bytes the id functions see no id and getKind gives 0.
void KxNetUniqueId::attach(u8* bytes, u32 length) {
  mpBuffer = bytes;
  mBufferSize = mDataLength = bytes ? length : 0;
}

s32 KxNetUniqueId::copyTo(void* destination, u32 capacity) const {
  if (!destination || !mpBuffer || capacity < mDataLength) return -1;
  if (mDataLength == 0) return 0;
  std::memcpy(destination, mpBuffer, mDataLength);
  return s32(mDataLength);
}

s32 KxNetUniqueId::copyFrom(const void* source, u32 length) {
  // Length 0 returns before anything changes, so the old bytes and length remain. The move below
  // also allows overlapping memory, as when an id is assigned to itself.
  if (!source || !mpBuffer || mBufferSize < length) return -1;
  if (length == 0) return 0;
  std::memmove(mpBuffer, source, length);
  mDataLength = length;
  return s32(length);
}

s32 KxNetUniqueId::assign(const KxNetUniqueId& other) {
  if (!other.mpBuffer) return -1;
  return copyFrom(other.mpBuffer, other.mDataLength);
}

// Compares raw bytes and length only; isSameId is the test that knows the rules of each kind. Two
// empty buffers are equal.
bool KxNetUniqueId::equals(const KxNetUniqueId& other) const {
  if (!mpBuffer || !other.mpBuffer || mDataLength != other.mDataLength) return false;
  return mDataLength == 0 || std::memcmp(mpBuffer, other.mpBuffer, mDataLength) == 0;
}

u32 KxNetUniqueId::clipCount(u32 offset, u32 count) const {
  if (!mpBuffer || offset >= mBufferSize) return 0;
  // Comparing with the room left avoids offset + count, which could overflow. Capacity 64, offset
  // 60 and count 10 give 4.
  return count < mBufferSize - offset ? count : mBufferSize - offset;
}

u8 KxNetUniqueId::encodeChain(u8 key, u32 offset, u32 count) {
  count = clipCount(offset, count);
  for (u32 i = 0; i < count; ++i) {
    u8& b = mpBuffer[offset + i];
    // With key 0x10 the bytes 01 02 become 11 13 and 0x13 is returned. Passing the returned key to
    // the next call continues the chain over a further range.
    b = u8(key ^ b);
    key = b;
  }
  return key;
}

u8 KxNetUniqueId::decodeChain(u8 key, u32 offset, u32 count) {
  count = clipCount(offset, count);
  for (u32 i = 0; i < count; ++i) {
    u8& b = mpBuffer[offset + i];
    // The encoded byte must be saved before it is overwritten, because it is the key for the next
    // one: 11 13 with key 0x10 gives back 01 02.
    const u8 was = b;
    b = u8(key ^ b);
    key = was;
  }
  return key;
}

u16 KxNetUniqueId::crc16(u32 count) const {
  count = clipCount(0, count);
  u16 crc = 0xffff;
  for (u32 i = 0; i < count; ++i) {
    crc = u16(crc ^ (u16(mpBuffer[i]) << 8));
    for (int bit = 0; bit < 8; ++bit) crc = u16((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

// ---- the id ----

void KxNetUniqueId::setId(u8 kind, const void* bytes, u32 length) {
  // The id needs its 64 bytes: a smaller buffer given to setBuffer is not written past.
  if (!bytes || length == 0 || length > VALUE_MAX || !idBytes()) return;
  // Clearing all 64 bytes leaves no tail of a longer earlier value, which isSameId needs for its
  // whole-image comparison. The source must therefore not lie inside this buffer.
  std::memset(mpBuffer, 0, DATA_SIZE);
  mpBuffer[0] = kind;
  u8* value = mpBuffer + VALUE_OFFSET;
  if (isNumberKind(kind)) {
    // With another length the kind is still set but the value stays zero, and isSameId never
    // matches such a number id.
    if (length == 16) {
      u64 wide;
      u32 first, second;
      std::memcpy(&wide, bytes, 8);
      std::memcpy(&first, static_cast<const u8*>(bytes) + 8, 4);
      std::memcpy(&second, static_cast<const u8*>(bytes) + 12, 4);
      wide = toNetwork64(wide);
      first = toNetwork32(first);
      second = toNetwork32(second);
      std::memcpy(value, &wide, 8);
      std::memcpy(value + 8, &first, 4);
      std::memcpy(value + 12, &second, 4);
    }
  } else if (kind == 11) {
    if (length == 4) {
      u32 n;
      std::memcpy(&n, bytes, 4);
      n = toNetwork32(n);
      std::memcpy(value, &n, 4);
    }
  } else if (kind != 4) {
    std::memcpy(value, bytes, length);
  }
  // The length is the full capacity, not the value's size, so copies carry the zero padding too
  // and the destination must have room for it all.
  mDataLength = mBufferSize;
}

void KxNetUniqueId::setIdText(u8 kind, const char* text) {
  // Counting up to 61 lets setId refuse a text that is too long instead of cutting it. A text of
  // exactly 60 characters fills the value and has no terminator.
  if (text) setId(kind, text, u32(strnlen(text, VALUE_MAX + 1)));
}

// Does not check the buffer: callers must have tested idBytes() first.
void KxNetUniqueId::getNumbers(u64& wide, u32& first, u32& second) const {
  const u8* value = idBytes() + VALUE_OFFSET;
  std::memcpy(&wide, value, 8);
  std::memcpy(&first, value + 8, 4);
  std::memcpy(&second, value + 12, 4);
  wide = toNetwork64(wide);
  first = toNetwork32(first);
  second = toNetwork32(second);
}

void KxNetUniqueId::getId(void* out, u32 length) const {
  if (!out || length > VALUE_MAX || !idBytes()) return;
  const u8 kind = getKind();
  const u8* value = idBytes() + VALUE_OFFSET;
  auto* to = static_cast<u8*>(out);
  if (isNumberKind(kind)) {
    if (length != 16) return;
    u64 wide;
    u32 first, second;
    getNumbers(wide, first, second);
    std::memcpy(to, &wide, 8);
    std::memcpy(to + 8, &first, 4);
    std::memcpy(to + 12, &second, 4);
  } else if (kind == 11) {
    if (length != 4) return;
    u32 n;
    std::memcpy(&n, value, 4);
    n = toNetwork32(n);
    std::memcpy(to, &n, 4);
  } else if (kind != 4) {
    std::memcpy(to, value, length);
  }
}

void KxNetUniqueId::toText(char* out, u32 capacity, bool enabled) const {
  if (!out || capacity == 0 || !enabled) return;
  out[0] = '\0';
  if (!idBytes()) return;
  const u8 kind = getKind();
  const u8* value = idBytes() + VALUE_OFFSET;
  if (isNumberKind(kind)) {
    u64 wide;
    u32 first, second;
    getNumbers(wide, first, second);
    std::snprintf(out, capacity, "%08X%08X%08X%08X", u32(wide >> 32), u32(wide), first, second);
  } else if (isTextKind(kind)) {
    // Bounded because a 60-character text is stored without a terminator.
    const u32 n = u32(strnlen(reinterpret_cast<const char*>(value), VALUE_MAX));
    const u32 copy = n < capacity - 1 ? n : capacity - 1;
    std::memcpy(out, value, copy);
    out[copy] = '\0';
  } else if (kind == 4) {
    // The kind alone is the id: no value to show.
  } else if (kind == 11) {
    u32 n;
    // Sets n in every case here, since the buffer was checked above and 4 is the length kind 11
    // requires.
    getId(&n, 4);
    std::snprintf(out, capacity, "%08X", n);
  } else {
    // The first eight value bytes are read in host order without a swap, so the bytes 01 02
    // followed by zeros print as 201.
    u64 wide;
    std::memcpy(&wide, value, 8);
    std::snprintf(out, capacity, "%0llX", static_cast<unsigned long long>(wide));
  }
}

bool KxNetUniqueId::isSameId(const KxNetUniqueId* other) const {
  if (!other || !idBytes() || !other->idBytes()) return false;
  const u8 kind = getKind();
  if (kind == 0 || kind > KIND_MAX || kind != other->getKind()) return false;
  switch (kind) {
    case 1: case 4: case 9: case 11: case 12: case 18: case 22: case 23:
      return std::memcmp(idBytes(), other->idBytes(), DATA_SIZE) == 0;
    case 5: case 14: {
      u64 wa, wb;
      u32 fa, fb, sa, sb;
      getNumbers(wa, fa, sa);
      other->getNumbers(wb, fb, sb);
      // Zero means that a number is absent. Equal first numbers settle it; the wide number counts
      // only when neither id has a first number; the second number is the last resort. Wide 7 with
      // first 5 does not match wide 7 with first 0 unless their nonzero second numbers agree.
      if (fa == fb && fa != 0) return true;
      if (fa == 0 && fb == 0 && wa == wb && wa != 0) return true;
      return sa == sb && sa != 0;
    }
    default: return false;
  }
}

void KxNetUniqueId::copyId(KxNetUniqueId* destination, const KxNetUniqueId* source) {
  if (!destination || !source || !destination->mpBuffer || !source->mpBuffer || source->mDataLength == 0) return;
  const u8 kind = source->mpBuffer[0];
  if (kind == 0 || kind > KIND_MAX) return;
  const u32 n = source->mDataLength;
  if (n > destination->mBufferSize) return;
  std::memmove(destination->mpBuffer, source->mpBuffer, n);
  destination->mDataLength = n;
}

// ---- KxNetUniqueIdList ----

KxNetUniqueIdList::KxNetUniqueIdList() { removeAll(); }

void KxNetUniqueIdList::removeAll() {
  Scope scope(this);
  mCount = 0;
  for (KxNetUniqueId& id : mIds) id.clear();
}

bool KxNetUniqueIdList::contains(const KxNetUniqueId& id) const {
  Scope scope(this);
  for (s32 i = 0; i < mCount; ++i)
    if (mIds[i].isSameId(&id)) return true;
  return false;
}

void KxNetUniqueIdList::add(const KxNetUniqueId& id) {
  // The duplicate check and the append share one lock hold, so two threads cannot both add the
  // same id. contains() takes the lock again inside it, which needs a recursive lock.
  Scope scope(this);
  // An id of no valid kind is not copied, so it takes no place either.
  const u8 kind = id.getKind();
  if (mCount >= CAPACITY || kind == 0 || kind > KxNetUniqueId::KIND_MAX || contains(id)) return;
  KxNetUniqueId::copyId(&mIds[mCount], &id);
  ++mCount;
}

s32 KxNetUniqueIdList::copyAll(KxNetUniqueId* destination, s32 capacity) const {
  if (!destination || capacity < 1) return 0;
  Scope scope(this);
  // The copies stay usable after the list changes, unlike a pointer from getAt, which takes no
  // lock.
  const s32 n = mCount < capacity ? mCount : capacity;
  for (s32 i = 0; i < n; ++i) KxNetUniqueId::copyId(&destination[i], &mIds[i]);
  return n;
}
