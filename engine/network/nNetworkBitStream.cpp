/*
 * Packs and unpacks message fields on a stream. The whole-byte and varint calls of each class end
 * in its writeBytes or readBytes, where a failure sets a flag that stays set; callers can
 * therefore run through a whole message and test the flag once at the end. Bit fields collect in a
 * separate byte that reaches the stream when it is full or flushed.
 */
#include "engine/network/nNetworkBitStream.h"

#include <cstring>

#include "engine/core/KxStream.h"

namespace nNetwork {

// ---- BitWriter ----

BitWriter::~BitWriter() { flush(); }

void BitWriter::writeBytes(const void* data, u32 n) {
  if (n == 0) return;
  // Summed in 64 bits, so a large n cannot wrap past the check. A write that does not fit is
  // dropped whole, but a smaller one after it may still go in.
  if (!mpStream || !data || u64(mpStream->getPosition()) + n > mpStream->getSize()) {
    mOverflow = true;
    return;
  }
  if (mpStream->write(data, n) != n) mOverflow = true;
}

void BitWriter::writeU16(u16 value) {
  const u8 bytes[2] = {u8(value >> 8), u8(value)};
  writeBytes(bytes, 2);
}

void BitWriter::writeU32(u32 value) {
  const u8 bytes[4] = {u8(value >> 24), u8(value >> 16), u8(value >> 8), u8(value)};
  writeBytes(bytes, 4);
}

void BitWriter::writeVarint(u32 value) {
  u8 bytes[VARINT_MAX_BYTES];
  u32 n = 0;
  // Tested at the end, so that 0 still writes one byte. 300 gives 0xAC (its low seven bits 0x2C
  // plus the continuation bit) and then 0x02.
  do {
    u8 group = value & 0x7f;
    value >>= 7;
    if (value) group |= 0x80;
    bytes[n++] = group;
  } while (value);
  writeBytes(bytes, n);
}

void BitWriter::writeBits64(u64 value, u32 n) {
  if (n > 64) n = 64;
  for (u32 i = 0; i < n; ++i) {
    // Writing 5 in three bits and then 1 in one bit fills bits 0 to 3 with 0x0D.
    mAccumulator = u8(mAccumulator | (((value >> i) & 1) << mBitCount));
    if (++mBitCount == 8) {
      const u8 byte = mAccumulator;
      mAccumulator = 0;
      mBitCount = 0;
      writeBytes(&byte, 1);
    }
  }
}

void BitWriter::writeBits(u32 value, u32 n) { writeBits64(value, n > 32 ? 32 : n); }

void BitWriter::flush() {
  if (mBitCount == 0) return;
  const u8 byte = mAccumulator;
  mAccumulator = 0;
  mBitCount = 0;
  writeBytes(&byte, 1);
}

// ---- BitReader ----

void BitReader::readBytes(void* dest, u32 n) {
  if (n == 0) return;
  u32 got = 0;
  if (mpStream && dest) got = mpStream->read(dest, n);
  if (got < n) {
    mError = true;
    if (dest) std::memset(static_cast<u8*>(dest) + got, 0, n - got);
  }
}

void BitReader::skipBytes(u32 n) {
  u8 scratch[64];
  while (n) {
    const u32 piece = n < sizeof scratch ? n : u32(sizeof scratch);
    // Reading instead of seeking makes a skip past the end set the error flag like any other short
    // read.
    readBytes(scratch, piece);
    n -= piece;
  }
}

u8 BitReader::readU8() {
  u8 value = 0;
  readBytes(&value, 1);
  return value;
}

u16 BitReader::readU16() {
  // Needs no initial value: readBytes puts 0 in the bytes it could not get.
  u8 b[2];
  readBytes(b, 2);
  return u16((b[0] << 8) | b[1]);
}

u32 BitReader::readU32() {
  u8 b[4];
  readBytes(b, 4);
  return (u32(b[0]) << 24) | (u32(b[1]) << 16) | (u32(b[2]) << 8) | b[3];
}

u32 BitReader::readVarint() {
  u32 value = 0;
  for (u32 i = 0; i < BitWriter::VARINT_MAX_BYTES; ++i) {
    const u8 byte = readU8();
    // The fifth byte supplies bits 28 to 31, so only its low four bits may be set.
    if (i == BitWriter::VARINT_MAX_BYTES - 1 && (byte & 0xf0)) {
      // A sixth byte would follow, or the value passes 32 bits.
      mError = true;
      return 0;
    }
    value |= u32(byte & 0x7f) << (7 * i);
    // A byte missing at the end of the stream reads as 0 and so ends the loop here, with the error
    // flag set.
    if (!(byte & 0x80)) return value;
  }
  return value;
}

u32 BitReader::readBit() {
  // A new byte is loaded only when a bit is needed. Byte reads in between leave the cursor alone,
  // so the next bit field goes on with the rest of the byte loaded earlier.
  if (mBitCursor >= 8) {
    mCurrent = readU8();
    mBitCursor = 0;
  }
  return (mCurrent >> mBitCursor++) & 1;
}

u64 BitReader::readBits64(u32 n) {
  if (n > 64) n = 64;
  u64 value = 0;
  for (u32 i = 0; i < n; ++i) value |= u64(readBit()) << i;
  return value;
}

u32 BitReader::readBits(u32 n) { return u32(readBits64(n > 32 ? 32 : n)); }

}  // namespace nNetwork
