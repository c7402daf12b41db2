/*
 * Decodes little-endian values from a window of bytes read ahead of the caller. The stream stands
 * at the end of that window, so mEnd - mPosition bytes are loaded but not consumed, and
 * getPosition(), seek() and the destructor correct for them. Fixed values go through take() and
 * hasBytes(), which refill with fill(); block reads bypass the buffer once it is drained. While a
 * reader is in use, moving its stream directly breaks this bookkeeping.
 */
#include "engine/core/KxStreamReader.h"

#include <bit>
#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxObject.h"

static_assert(std::endian::native == std::endian::little, "the file formats are little-endian");

KxStreamReader::KxStreamReader(KxStream* stream, u32 capacity)
    : mpStream(stream), mpBuffer(nullptr), mPosition(0), mEnd(0), mCapacity(capacity) {
  // Without a buffer the capacity drops to 0: fixed values then read as 0, while read() still
  // works straight from the stream.
  if (KxAllocator* a = kxGetCategoryAllocator(KX_CATEGORY_TEMPORARY); a && capacity)
    mpBuffer = static_cast<u8*>(a->allocate(capacity, 128));
  if (!mpBuffer) mCapacity = 0;
}

KxStreamReader::~KxStreamReader() {
  if (KxAllocator* a = kxGetCategoryAllocator(KX_CATEGORY_TEMPORARY); a && mpBuffer) a->free(mpBuffer);
  // Undoes the read-ahead, so the stream must outlive the reader and be seekable: with 4,096 bytes
  // loaded and 4,000 consumed it steps back 96.
  if (mpStream && mEnd != mPosition) mpStream->seek(-s32(mEnd - mPosition), KxStream::ORIGIN_CURRENT);
}

bool KxStreamReader::fill() {
  if (!mpStream || !mpBuffer) return false;
  const u32 kept = mEnd - mPosition;
  // memmove, because the old and new places of the kept bytes can overlap.
  if (kept && mPosition) std::memmove(mpBuffer, mpBuffer + mPosition, kept);
  // Top the whole buffer up: a short read must not shrink the window for good.
  const u32 got = kept < mCapacity ? mpStream->read(mpBuffer + kept, mCapacity - kept) : 0;
  mPosition = 0;
  mEnd = kept + got;
  // Also true when nothing new arrived but kept bytes remain, which is why hasBytes() compares
  // counts as well.
  return mEnd != 0;
}

bool KxStreamReader::hasBytes(u32 n) {
  // A stream may hand out less than asked: keep topping up while it gives.
  while (mEnd - mPosition < n) {
    const u32 before = mEnd - mPosition;
    // No growth means the stream has ended or the buffer is full, so a request larger than the
    // capacity fails here instead of looping.
    if (!fill() || mEnd - mPosition == before) return false;
  }
  return true;
}

const KxDTI* KxStreamReader::readDTI() { return KxDTI::findById(readU32()); }

const KxDTI* KxStreamReader::readDTI(const KxDTI& base) {
  const KxDTI* record = readDTI();
  return record && record->isCreatableAs(base) && record->canCreate() ? record : nullptr;
}

const u8* KxStreamReader::take(u32 n) {
  if (!hasBytes(n)) return nullptr;
  const u8* p = mpBuffer + mPosition;
  mPosition += n;
  return p;
}

namespace {
template <class T>
T valueAt(const u8* p) {
  // A null pointer from take() leaves the zero value; memcpy copes with unaligned positions.
  T v{};
  if (p) std::memcpy(&v, p, sizeof v);
  return v;
}
}  // namespace

u16 KxStreamReader::readU16() { return valueAt<u16>(take(2)); }
u32 KxStreamReader::readU32() { return valueAt<u32>(take(4)); }
u64 KxStreamReader::readU64() { return valueAt<u64>(take(8)); }
s16 KxStreamReader::readS16() { return valueAt<s16>(take(2)); }
s32 KxStreamReader::readS32() { return valueAt<s32>(take(4)); }
s64 KxStreamReader::readS64() { return valueAt<s64>(take(8)); }
f32 KxStreamReader::readF32() { return valueAt<f32>(take(4)); }
f64 KxStreamReader::readF64() { return valueAt<f64>(take(8)); }

KxVector2 KxStreamReader::readFloat2() {
  KxVector2 v;
  if (const u8* p = take(8)) v = {valueAt<f32>(p), valueAt<f32>(p + 4)};
  return v;
}

KxVector3 KxStreamReader::readFloat3() {
  KxVector3 v;
  if (const u8* p = take(12)) {
    v.x = valueAt<f32>(p);
    v.y = valueAt<f32>(p + 4);
    v.z = valueAt<f32>(p + 8);
  }
  return v;
}

KxVector4 KxStreamReader::readFloat4() {
  KxVector4 v;
  if (const u8* p = take(16)) v = {valueAt<f32>(p), valueAt<f32>(p + 4), valueAt<f32>(p + 8), valueAt<f32>(p + 12)};
  return v;
}

u32 KxStreamReader::read(void* buffer, u32 size) {
  if (!buffer || !mpStream) return 0;
  u8* out = static_cast<u8*>(buffer);
  // Strictly less: a read that empties the buffer exactly takes the path below and refills it at
  // once.
  if (u64(mPosition) + size < mEnd) {
    std::memcpy(out, mpBuffer + mPosition, size);
    mPosition += size;
    return size;
  }
  const u32 buffered = mEnd - mPosition;
  if (buffered) std::memcpy(out, mpBuffer + mPosition, buffered);
  const u32 rest = size - buffered;
  const u32 straight = rest ? mpStream->read(out + buffered, rest) : 0;
  mPosition = 0;
  mEnd = mpBuffer ? mpStream->read(mpBuffer, mCapacity) : 0;
  return buffered + straight;
}

bool KxStreamReader::readAll(void* buffer, u64 size) {
  u8* out = static_cast<u8*>(buffer);
  while (size) {
    // read() takes a 32-bit size, so larger blocks go in pieces of at most 1 GB.
    const u32 got = read(out, size > 0x40000000u ? 0x40000000u : u32(size));
    if (!got) return false;
    out += got;
    size -= got;
  }
  return true;
}

u32 KxStreamReader::readString(char* buffer, u32 size) {
  if (!buffer) size = 0;
  u32 stored = 0;
  for (;;) {
    if (mPosition >= mEnd && !fill()) break;  // the end of the stream ends the string
    const char c = char(mpBuffer[mPosition++]);
    if (c == '\0') break;
    // Characters that do not fit are still consumed: with size 4, "abcdef" stores "abc", returns 3
    // and moves 7 bytes on.
    if (stored + 1 < size) buffer[stored++] = c;
  }
  if (buffer && size) buffer[stored] = '\0';
  return stored;
}

u32 KxStreamReader::getPosition() const { return mpStream ? mpStream->getPosition() - mEnd + mPosition : 0; }

void KxStreamReader::skip(u32 count) {
  while (count > 0) {
    if (mPosition >= mEnd && !fill()) break;
    const u32 n = count < mEnd - mPosition ? count : mEnd - mPosition;
    mPosition += n;
    count -= n;
  }
}

u32 KxStreamReader::seek(s32 offset, u32 origin) {
  if (!mpStream) return 0;
  u32 result;
  // The stream is ahead of the caller, so a relative move is made absolute first: stream at 4,096,
  // 10 bytes consumed of 4,096 loaded, offset 6 gives 16.
  if (origin == KxStream::ORIGIN_CURRENT)
    result = mpStream->seek(s32(getPosition() + u32(offset)), KxStream::ORIGIN_BEGIN);
  else
    result = mpStream->seek(offset, origin);
  mPosition = mEnd = 0;
  return result;
}

void KxStreamReader::flush() {
  if (mpStream) mpStream->flush();
}
