#include "engine/core/KxInflateStream.h"

#include <algorithm>

KxInflateStream::~KxInflateStream() { endInflater(); }

bool KxInflateStream::beginMember(u32 size) {
  endInflater();
  mZ = z_stream{};
  mInflating = inflateInit(&mZ) == Z_OK;
  mSize = size;
  mPosition = 0;
  mStarted = mEnded = false;
  mBroken = !mInflating;
  return mInflating;
}

void KxInflateStream::endInflater() {
  if (mInflating) inflateEnd(&mZ);
  mInflating = false;
}

u32 KxInflateStream::read(void* buffer, u32 size) {
  if (!mInflating || mBroken || !buffer || size == 0 || mPosition >= mSize) return 0;
  if (!mStarted) {
    mStarted = true;
    if (!startInput()) {
      mBroken = true;
      return 0;
    }
  }
  const u32 count = std::min(size, mSize - mPosition);
  mZ.next_out = static_cast<Bytef*>(buffer);
  mZ.avail_out = count;
  while (mZ.avail_out > 0 && !mEnded) {
    if (mZ.avail_in == 0 && !nextInput()) break;
    const int r = inflate(&mZ, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      mEnded = true;
    } else if (r != Z_OK) {
      mBroken = true;
      return 0;
    }
  }
  if (mBroken) return 0;  // the input was cut off (an aborted batch)
  const u32 produced = count - mZ.avail_out;
  mPosition += produced;
  return produced;
}

bool KxInflateStream::finish() {
  if (!mInflating) return false;
  u8 scratch[4096];
  while (!mBroken && mPosition < mSize)
    if (read(scratch, std::min<u32>(sizeof scratch, mSize - mPosition)) == 0) break;
  if (mBroken || mPosition != mSize) return false;
  // The zlib stream must end exactly here: one more byte of output, a corrupt
  // tail or input that runs out before the end marker are false.
  Bytef spare;
  while (!mEnded) {
    mZ.next_out = &spare;
    mZ.avail_out = 1;
    if (mZ.avail_in == 0 && !nextInput()) return false;
    const int r = inflate(&mZ, Z_NO_FLUSH);
    if (mZ.avail_out == 0 || (r != Z_OK && r != Z_STREAM_END)) return false;
    mEnded = r == Z_STREAM_END;
  }
  return true;
}
