/*
 * Moves bytes to and from files, memory buffers and clipboard text through one read, write and
 * seek interface. The base helpers are built on read and seek, and trouble shows as a short or
 * zero count. Growing buffers take their new capacity from grownCapacity. The cached stream holds
 * one block of its file at a time and writes it back before moving to another, while the clipboard
 * stream gathers text and hands it over on flush. Closing flushes first in both, because flushing
 * needs the buffer that close frees.
 */
#include "engine/core/KxStream.h"

#include <cstdio>
#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeClipboard.h"

// The stream records, in their registration order.
KX_DEFINE_DTI(KxStream, KxObject, 0);
KX_DEFINE_DTI(KxFileStream, KxStream, 0);
KX_DEFINE_DTI(KxClipboardStream, KxStream, 0);
KX_DEFINE_DTI(KxMemoryStream, KxStream, 0);
KX_DEFINE_DTI(KxMemoryCachedStream, KxStream, 0);

namespace {

void* allocTemporary(u64 size, u32 alignment) {
  KxAllocator* a = kxGetTemporaryAllocator();
  return a && size ? a->allocate(size, alignment) : nullptr;
}

// Accepts null, so the close methods can pass a buffer that was never allocated.
void freeTemporary(void* p) {
  if (KxAllocator* a = kxGetTemporaryAllocator(); a && p) a->free(p);
}

// Takes 64-bit arguments so that a large file size is compared before it is narrowed.
u32 minU32(u64 a, u64 b) { return u32(a < b ? a : b); }

// The capacity a growing buffer doubles to so that it exceeds `needed`.
u64 grownCapacity(u64 capacity, u64 needed) {
  // Doubling 0 would never end, so an empty buffer starts at needed + 1. The result is strictly
  // above needed: 4096 with 4096 needed gives 8192. The clipboard's terminator relies on that
  // spare byte.
  if (capacity == 0) return needed + 1;
  while (capacity <= needed) capacity *= 2;
  return capacity;
}

}  // namespace

// ---- KxStream ----

bool KxStream::readExact(void* buffer, u32 size) {
  u8* to = static_cast<u8*>(buffer);
  u32 got = 0;
  while (got < size) {
    const u32 n = read(to + got, size - got);
    // A short read is continued, but a zero read means the end; without the break the loop would
    // spin. The bytes already read stay in the buffer and the stream stays advanced.
    if (n == 0) break;
    got += n;
  }
  return got == size;
}

void KxStream::skip(s32 count) {
  // Skips forward only; zero and negative counts do nothing.
  if (count < 1) return;
  if (isSeekable()) {
    seek(count, ORIGIN_CURRENT);
    return;
  }
  // A stream that can't seek reads and discards: 2500 bytes go as 1024, 1024 and 452.
  u8 scratch[1024];
  while (count > 0) {
    const u32 n = read(scratch, count < s32(sizeof scratch) ? u32(count) : u32(sizeof scratch));
    if (n == 0) break;  // the end came first
    count -= s32(n);
  }
}

// ---- KxFileStream ----

void KxFileStream::close() {
  // The file object is closed and let go, not deleted. With the pointer null, a second close does
  // nothing and seek returns 0.
  if (mpFile) mpFile->close();
  mpFile = nullptr;
}

u32 KxFileStream::seek(s32 offset, u32 origin) {
  if (!mpFile || origin > ORIGIN_END) return 0;
  // Indexed by the stream's own origin, so the order must follow those constants; the test above
  // keeps the index in range.
  static constexpr u32 kFileOrigin[] = {KxFile::ORIGIN_BEGIN, KxFile::ORIGIN_CURRENT, KxFile::ORIGIN_END};
  return u32(mpFile->seek(offset, kFileOrigin[origin]));
}

// ---- KxMemoryStream ----

KxMemoryStream::KxMemoryStream() : KxMemoryStream(4096, WRITABLE | OWNED, nullptr) {}

// Wraps a buffer that stays the caller's: OWNED is masked out of the flags, so it is neither grown
// nor freed here. A null buffer gets size 0, whatever was passed.
KxMemoryStream::KxMemoryStream(void* buffer, u32 size, u32 flags)
    : mpBuffer(static_cast<u8*>(buffer)), mPosition(0), mSize(buffer ? size : 0),
      mFlags(flags & (READABLE | WRITABLE)), mpAllocator(nullptr) {}

KxMemoryStream::KxMemoryStream(u32 size, u32 flags, KxAllocator* allocator)
    : mpBuffer(nullptr), mPosition(0), mSize(0), mFlags(flags | OWNED),
      mpAllocator(allocator ? allocator : kxGetTemporaryAllocator()) {
  // A failed allocation leaves size 0, and the first write tries again.
  if (size) reallocate(size);
}

KxMemoryStream::~KxMemoryStream() { close(); }

// Allocates before it frees, so on failure the old buffer and its size stand. mSize is the
// buffer's capacity, not a count of bytes written.
bool KxMemoryStream::reallocate(u64 capacity) {
  if (!mpAllocator || capacity == 0 || capacity > 0xffffffffu) return false;
  auto* bigger = static_cast<u8*>(mpAllocator->allocate(capacity, 16));
  if (!bigger) return false;
  if (mpBuffer) {
    // All of the old buffer, not only what lies below the position: a stream
    // sought back keeps what it wrote after the position too.
    if (mSize) std::memcpy(bigger, mpBuffer, mSize < capacity ? mSize : capacity);
    mpAllocator->free(mpBuffer);
  }
  mpBuffer = bigger;
  mSize = u32(capacity);
  return true;
}

void KxMemoryStream::close() {
  // A borrowed buffer is merely forgotten. The pointer is null afterwards, so the destructor can
  // follow an explicit close.
  if ((mFlags & OWNED) && mpBuffer && mpAllocator) {
    mpAllocator->free(mpBuffer);
    mSize = 0;
  }
  mpBuffer = nullptr;
  mPosition = 0;
}

u32 KxMemoryStream::read(void* buffer, u32 size) {
  if (!isReadable() || !buffer) return 0;
  // write and seek keep mPosition within mSize, so this difference can't wrap.
  const u32 n = minU32(size, mSize - mPosition);
  if (n) std::memcpy(buffer, mpBuffer + mPosition, n);
  mPosition += n;
  return n;
}

u32 KxMemoryStream::write(const void* buffer, u32 size) {
  if (!isWritable() || !buffer || size == 0) return 0;
  u32 n = size;
  if (mFlags & OWNED) {
    const u64 needed = u64(mPosition) + size;
    // Grows even when the data would just fit, so a byte is left over: in 4096 bytes at position
    // 4000, writing 95 stays and writing 96 doubles the buffer.
    if (needed >= mSize) {
      u64 capacity = grownCapacity(mSize, needed);
      // When doubling passes 32 bits the capacity is capped at the largest u32, if that still
      // exceeds needed. Otherwise it becomes 0, which reallocate refuses, and nothing is written.
      if (capacity > 0xffffffffu) capacity = needed < 0xffffffffu ? 0xffffffffu : 0;
      if (!reallocate(capacity)) return 0;
    }
  } else {
    // A borrowed buffer can't grow, so the write is cut: 20 bytes at position 90 of 100 store 10.
    n = minU32(size, mSize - mPosition);
  }
  if (n) std::memcpy(mpBuffer + mPosition, buffer, n);
  mPosition += n;
  return n;
}

void KxMemoryStream::setSize(u32 size) {
  if ((mFlags & OWNED) && size > mSize) reallocate(size);
}

u32 KxMemoryStream::seek(s32 offset, u32 origin) {
  switch (origin) {
    case ORIGIN_BEGIN: mPosition = minU32(u32(offset), mSize); break;
    // Unsigned addition carries negative offsets too: position 100 with offset -30 gives 70.
    case ORIGIN_CURRENT: mPosition = minU32(u32(mPosition + u32(offset)), mSize); break;
    // The offset counts back from the end: size 100 with offset 10 gives 90.
    case ORIGIN_END: {
      // Never past the end: a position beyond the size would let a read run over.
      const s64 target = s64(mSize) - offset;
      mPosition = target < 0 ? 0 : minU32(u64(target), mSize);
      break;
    }
    default: return 0;
  }
  return mPosition;
}

// ---- KxMemoryCachedStream ----

KxMemoryCachedStream::KxMemoryCachedStream()
    : mpCache(nullptr), mPosition(0), mBlockSize(0), mBlockStart(0), mDataEnd(0), mpFile(nullptr) {}

// The default constructor must run first, because setFile starts with close, which looks at the
// cache and file pointers.
KxMemoryCachedStream::KxMemoryCachedStream(const char* path, u32 blockSize) : KxMemoryCachedStream() {
  setFile(path, blockSize);
}

KxMemoryCachedStream::~KxMemoryCachedStream() { close(); }

bool KxMemoryCachedStream::setFile(const char* path, u32 blockSize) {
  // Must precede the changes below: pending bytes belong to the old path, and writing them back
  // uses the old block size and data end.
  close();
  mDataEnd = 0;
  mBlockSize = 0;
  if (!path || std::strlen(path) >= NATIVE_PATH_MAX || blockSize == 0) {
    mPath = nullptr;
    return false;
  }
  mPath = path;
  mBlockSize = blockSize;
  return true;
}

// Opens on first need, so setFile succeeds without touching the disk. Both modes are asked for
// because moveTo also reads blocks back in.
bool KxMemoryCachedStream::openFile() {
  if (mpFile) return true;
  if (mPath.empty()) return false;
  mpFile = new KxFile();
  if (!mpFile) return false;
  if (!mpFile->open(mPath.c_str(), KxFile::READ | KxFile::WRITE)) {
    // Dropping the failed object lets the next call try again.
    delete mpFile;
    mpFile = nullptr;
    return false;
  }
  return true;
}

void KxMemoryCachedStream::writeBack() {
  if (!mpCache || !openFile() || !mpFile->isWritable()) return;
  // Stops at the end of the data so the block's zero fill stays out of the file: a 4096-byte block
  // at 8192 with data up to 9000 writes 808 bytes.
  const u32 n = mDataEnd > mBlockStart ? minU32(mBlockSize, mDataEnd - mBlockStart) : 0;
  if (n == 0) return;
  mpFile->seek(s32(mBlockStart), KxFile::ORIGIN_BEGIN);
  mpFile->write(mpCache, n);
}

bool KxMemoryCachedStream::moveTo(u32 target) {
  // The first comparison guards the second, whose subtraction would wrap for a target before the
  // block. Without a cache only the position moves.
  if (mpCache && (target < mBlockStart || target - mBlockStart >= mBlockSize)) {
    // writeBack returns silently when it can't write, so this is tested first; otherwise loading
    // the next block would overwrite unsaved bytes.
    if (!openFile() || !mpFile->isWritable()) return false;
    writeBack();
    // Blocks start at multiples of their size: with 4096, target 10000 loads from 8192.
    mBlockStart = target - target % mBlockSize;
    const u64 fileSize = mpFile->getSize();
    u32 n = fileSize > mBlockStart ? minU32(mBlockSize, fileSize - mBlockStart) : 0;
    if (n) {
      mpFile->seek(s32(mBlockStart), KxFile::ORIGIN_BEGIN);
      n = mpFile->read(mpCache, n);
    }
    std::memset(mpCache + n, 0, mBlockSize - n);  // no bytes of the previous block
  }
  mPosition = target;
  return true;
}

void KxMemoryCachedStream::close() {
  flush();
  freeTemporary(mpCache);
  mpCache = nullptr;
  delete mpFile;
  mpFile = nullptr;
  mPosition = mBlockStart = 0;
}

void KxMemoryCachedStream::flush() {
  // The current block is the only one that can be pending, since moveTo wrote the others when it
  // left them.
  if (isWritable() && mpCache) writeBack();
}

u32 KxMemoryCachedStream::read(void* buffer, u32 size) {
  // Serves only what was written through this stream: mDataEnd is raised by write alone, so
  // existing file contents don't count.
  if (!mpCache || !buffer || !isReadable() || mPosition >= mDataEnd) return 0;
  u32 remaining = minU32(size, mDataEnd - mPosition);
  u8* out = static_cast<u8*>(buffer);
  while (remaining > 0) {
    if (!moveTo(mPosition)) break;
    // Copies up to the block's end, and the next round loads the following one: with 4096-byte
    // blocks, 200 bytes from 4000 go as 96 and 104.
    const u32 n = minU32(remaining, mBlockStart + mBlockSize - mPosition);
    std::memcpy(out, mpCache + (mPosition - mBlockStart), n);
    out += n;
    mPosition += n;
    remaining -= n;
  }
  return u32(out - static_cast<u8*>(buffer));
}

u32 KxMemoryCachedStream::write(const void* buffer, u32 size) {
  if (!buffer || !isWritable() || mBlockSize == 0) return 0;
  if (!mpCache) {
    mpCache = static_cast<u8*>(allocTemporary(mBlockSize, 16));
    if (!mpCache) return 0;
    std::memset(mpCache, 0, mBlockSize);
    // Places the block around the position, so the moveTo below finds it inside and loads nothing.
    mBlockStart = mPosition - mPosition % mBlockSize;
  }
  // Clips the write so that the position still fits in 32 bits; the caller sees a short count.
  if (u64(mPosition) + size > 0xffffffffu) size = 0xffffffffu - mPosition;
  const u8* in = static_cast<const u8*>(buffer);
  u32 remaining = size;
  while (remaining > 0) {
    if (!moveTo(mPosition)) break;  // a block that cannot be written back: a short count
    const u32 n = minU32(remaining, mBlockStart + mBlockSize - mPosition);
    std::memcpy(mpCache + (mPosition - mBlockStart), in, n);
    in += n;
    mPosition += n;
    remaining -= n;
    // Only ever raised here, so rewriting earlier bytes doesn't shorten the data.
    if (mPosition > mDataEnd) mDataEnd = mPosition;
  }
  return size - remaining;
}

// Can only shorten: a larger size is ignored, and a position beyond the new end is pulled back to
// it.
void KxMemoryCachedStream::setSize(u32 size) {
  if (size < mDataEnd) mDataEnd = size;
  if (mPosition > mDataEnd) mPosition = mDataEnd;
}

u32 KxMemoryCachedStream::seek(s32 offset, u32 origin) {
  if (!isSeekable()) return 0;
  u32 target;
  switch (origin) {
    case ORIGIN_BEGIN: target = u32(offset); break;
    case ORIGIN_CURRENT: target = mPosition + u32(offset); break;
    case ORIGIN_END: target = mDataEnd - u32(offset); break;
    default: target = 0; break;
  }
  // A target past the data is refused and the position stays. This also catches steps before the
  // start, which wrap to huge values: position 10 with offset -20 stays at 10 when the data is
  // small.
  if (target > mDataEnd) return mPosition;
  return moveTo(target) ? mPosition : 0;
}

// ---- KxClipboardStream ----

KxClipboardStream::KxClipboardStream(u32 mode, u32 capacity)
    : mpText(nullptr), mCapacity(0), mPosition(0), mMode(mode) {
  if (capacity && reserve(capacity)) std::memset(mpText, 0, mCapacity);
}

KxClipboardStream::~KxClipboardStream() { close(); }

bool KxClipboardStream::reserve(u64 capacity) {
  if (capacity <= mCapacity) return true;
  if (capacity > 0xffffffffu) return false;
  char* bigger = static_cast<char*>(allocTemporary(capacity, 16));
  if (!bigger) return false;
  if (mpText) {
    // Copies the whole old capacity, not just the part below the position.
    std::memcpy(bigger, mpText, mCapacity);
    freeTemporary(mpText);
  }
  mpText = bigger;
  mCapacity = u32(capacity);
  return true;
}

void KxClipboardStream::close() {
  flush();
  freeTemporary(mpText);
  mpText = nullptr;
  mCapacity = mPosition = 0;
}

void KxClipboardStream::flush() {
  // With nothing written, the clipboard keeps its present text.
  if (!isWritable() || mPosition == 0) return;
  // setText gets no length, so the text must end in a zero. The test keeps a repeated flush from
  // adding another.
  if (mpText[mPosition - 1] != '\0') {
    if (!reserve(grownCapacity(mCapacity, mPosition))) return;
    mpText[mPosition++] = '\0';
  }
  native::clipboard::setText(mpText);
}

u32 KxClipboardStream::read(void* buffer, u32 size) {
  if (!isReadable() || !buffer || mPosition >= mCapacity) return 0;
  const u32 n = minU32(size, mCapacity - mPosition);
  std::memcpy(buffer, mpText + mPosition, n);
  mPosition += n;
  return n;
}

u32 KxClipboardStream::write(const void* buffer, u32 size) {
  if (!isWritable() || !buffer || size == 0) return 0;
  const u64 needed = u64(mPosition) + size;
  // Reserves one byte more than the text needs, for the terminator. A write is stored whole or not
  // at all.
  if (needed >= mCapacity && !reserve(grownCapacity(mCapacity, needed))) return 0;
  std::memcpy(mpText + mPosition, buffer, size);
  mPosition += size;
  return size;
}

void KxClipboardStream::setSize(u32 size) {
  // Only makes room ahead; the position and the text stay as they are.
  if (isWritable() && mCapacity < size) reserve(size);
}
