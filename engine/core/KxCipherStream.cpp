/*
 * Keeps one deciphered block of the inner stream in memory and serves reads and writes from it.
 * Reading loads and deciphers a block when the position enters it; writing fills the block, then
 * enciphers and writes it once it is full or flushed. mBlockStart is the offset of that block, and
 * the inner stream must stand there before a block is loaded or written. Seeking drops or flushes
 * the block first, and the next read or write allocates it again.
 */
#include "engine/core/KxCipherStream.h"

#include <cstring>

#include "engine/core/KxMemoryRoot.h"

KX_DEFINE_DTI(KxCipherStream, KxStream, 0);

namespace {

u32 roundUp8(u32 n) { return (n + KxCipher::BLOCK - 1) & ~(KxCipher::BLOCK - 1); }

}  // namespace

KxCipherStream::KxCipherStream(u32 mode, KxStream* inner, const char* key, u32 blockSize)
    : mMode(mode), mpInner(inner), mPosition(0), mSize(0), mpBlock(nullptr), mBlockStart(0),
      mBlockSize(roundUp8(blockSize < 8 ? 8 : blockSize)) {
  mCipher.setKey(key);
  mCipher.makeKeySchedule();
  if (mpInner) {
    // Writing counts only what passes through this stream, so data already in the inner stream is
    // not part of mSize.
    mSize = mode == MODE_WRITE ? 0 : mpInner->getSize();
    mPosition = mpInner->getPosition();
  }
  mBlockStart = mPosition - mPosition % mBlockSize;
}

KxCipherStream::~KxCipherStream() { close(); }

bool KxCipherStream::allocateBlock() {
  KxAllocator* a = kxGetTemporaryAllocator();
  if (!mpBlock && a) mpBlock = static_cast<u8*>(a->allocate(mBlockSize, 16));
  return mpBlock != nullptr;
}

void KxCipherStream::dropBlock() {
  if (KxAllocator* a = kxGetTemporaryAllocator(); a && mpBlock) a->free(mpBlock);
  mpBlock = nullptr;
}

void KxCipherStream::readBlock() {
  const u32 n = mpInner->read(mpBlock, mBlockSize);
  // After a short read the rest of the buffer is cleared, so no bytes of the previous block
  // remain.
  std::memset(mpBlock + n, 0, mBlockSize - n);
  mCipher.decipher(mpBlock, mpBlock, n);
}

void KxCipherStream::loadExistingBlock() {
  std::memset(mpBlock, 0, mBlockSize);
  // Past mSize nothing has been written yet, so the block starts as zeros.
  if (mBlockStart >= mSize || !mpInner->isReadable() || !mpInner->isSeekable()) return;
  const u32 n = mpInner->read(mpBlock, mBlockSize);
  std::memset(mpBlock + n, 0, mBlockSize - n);
  mCipher.decipher(mpBlock, mpBlock, n);
  // Steps back over what was read, so that the coming write replaces this block and not the one
  // after it.
  if (n) mpInner->seek(-s32(n), ORIGIN_CURRENT);
}

void KxCipherStream::close() {
  if (mpInner) {
    flush();
    mpInner->close();
  }
  dropBlock();
  mPosition = mBlockStart = 0;
}

void KxCipherStream::flush() {
  if (mMode != MODE_WRITE || !mpInner) return;
  if (mpBlock && mBlockStart < mSize) {
    // Stops at the end of the data: with mSize 100 and block start 0, 100 bytes are enciphered and
    // 104 written.
    const u32 n = mSize - mBlockStart < mBlockSize ? mSize - mBlockStart : mBlockSize;
    const u32 padded = mCipher.encipher(mpBlock, mpBlock, n);
    mpInner->write(mpBlock, padded);
  }
  dropBlock();
  mpInner->flush();
  // Taken from the inner stream because padding may have moved it past the old position.
  mPosition = mBlockStart = mpInner->getPosition();
  mCipher.makeKeySchedule();
}

u32 KxCipherStream::read(void* buffer, u32 size) {
  if (!isReadable() || !buffer || mPosition >= mSize) return 0;
  if (!mpBlock) {
    if (!allocateBlock()) return 0;
    readBlock();
  }
  const u32 count = size < mSize - mPosition ? size : mSize - mPosition;
  u8* out = static_cast<u8*>(buffer);
  u32 remaining = count;
  // The test includes equality, so a read ending exactly at a block's end already loads the next
  // block. The copy after the loop then stays inside the buffer.
  while (u64(mPosition) + remaining >= u64(mBlockStart) + mBlockSize) {
    const u32 n = mBlockStart + mBlockSize - mPosition;
    std::memcpy(out, mpBlock + (mPosition - mBlockStart), n);
    out += n;
    remaining -= n;
    mPosition += n;
    mBlockStart += mBlockSize;
    readBlock();
  }
  std::memcpy(out, mpBlock + (mPosition - mBlockStart), remaining);
  mPosition += remaining;
  return count;
}

u32 KxCipherStream::write(const void* buffer, u32 size) {
  if (!isWritable() || !buffer) return 0;
  if (!mpBlock) {
    if (!allocateBlock()) return 0;
    loadExistingBlock();
  }
  // Cuts the size so that the position still fits 32 bits.
  if (u64(mPosition) + size > 0xffffffffu) size = 0xffffffffu - mPosition;
  const u8* in = static_cast<const u8*>(buffer);
  u32 remaining = size;
  while (u64(mPosition) + remaining >= u64(mBlockStart) + mBlockSize) {
    const u32 n = mBlockStart + mBlockSize - mPosition;
    std::memcpy(mpBlock + (mPosition - mBlockStart), in, n);
    // Enciphers in place, so the buffer no longer holds plain data and is refilled below before
    // more is copied in.
    mCipher.encipher(mpBlock, mpBlock, mBlockSize);
    const u32 written = mpInner->write(mpBlock, mBlockSize);
    in += n;
    remaining -= n;
    mPosition += n;
    mBlockStart += mBlockSize;
    if (mPosition > mSize) mSize = mPosition;
    loadExistingBlock();
    if (written != mBlockSize) return size - remaining;  // the inner stream is full
  }
  std::memcpy(mpBlock + (mPosition - mBlockStart), in, remaining);
  mPosition += remaining;
  if (mPosition > mSize) mSize = mPosition;
  return size;
}

void KxCipherStream::setSize(u32 size) {
  // Can only shrink: a larger size leaves mSize alone, and the inner stream is set to mSize.
  if (size < mSize) mSize = size;
  if (mpInner) mpInner->setSize(mSize);
}

void KxCipherStream::changeBlock(u32 target) {
  if (mpBlock && target >= mBlockStart && target - mBlockStart < mBlockSize) return;
  if (mMode == MODE_WRITE)
    flush();
  else
    dropBlock();
  // With blocks of 4096, target 10000 gives block start 8192.
  mBlockStart = target - target % mBlockSize;
}

u32 KxCipherStream::seek(s32 offset, u32 origin) {
  if (!isSeekable()) return 0;
  s64 target;
  switch (origin) {
    case ORIGIN_BEGIN: target = offset; break;
    case ORIGIN_CURRENT: target = s64(mPosition) + offset; break;
    // The offset counts back from the end: size 100 and offset 4 give 96.
    case ORIGIN_END: target = s64(mSize) - offset; break;
    default: target = 0; break;
  }
  if (target < 0) target = 0;
  if (target > 0xffffffff) target = 0xffffffff;
  const u32 t = u32(target);
  // Must be worked out before changeBlock, which frees the buffer and moves mBlockStart.
  const bool moves = !(mpBlock && t >= mBlockStart && t - mBlockStart < mBlockSize);
  changeBlock(t);
  if (moves) mpInner->seek(s32(mBlockStart), ORIGIN_BEGIN);
  mPosition = t;
  return mPosition;
}

void KxCipherStream::skip(s32 count) {
  if (count < 1) return;
  if (!isSeekable()) {
    KxStream::skip(count);  // read and drop: correct whatever the inner stream is
    return;
  }
  const u64 wide = u64(mPosition) + u32(count);
  const u32 t = wide > 0xffffffffu ? 0xffffffffu : u32(wide);
  const bool moves = !(mpBlock && t >= mBlockStart && t - mBlockStart < mBlockSize);
  changeBlock(t);
  if (moves) {
    // Read after changeBlock, since a flush there moves the inner stream.
    const u32 at = mpInner->getPosition();
    if (mBlockStart >= at)
      mpInner->skip(s32(mBlockStart - at));
    else
      mpInner->seek(s32(mBlockStart), ORIGIN_BEGIN);
  }
  mPosition = t;
}
