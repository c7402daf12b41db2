#pragma once
// The bit-stream writer and reader that every network message is serialised
// with: big-endian u16 and u32, 7-bit varints (least significant group
// first, at most five bytes), bit fields packed least significant bit first
// from bit 0 of a byte, raw bytes. Byte writes do not wait for a partly
// filled bit byte, so messages put their bit fields last.
#include "engine/core/KxTypes.h"

class KxStream;

namespace nNetwork {

class BitWriter {
 public:
  static constexpr u32 VARINT_MAX_BYTES = 5;

  explicit BitWriter(KxStream* stream) : mpStream(stream) {}
  // Writes a partly filled bit byte.
  virtual ~BitWriter();
  BitWriter(const BitWriter&) = delete;
  BitWriter& operator=(const BitWriter&) = delete;

  // A write past the stream's capacity is not made and sets the overflow flag.
  void writeBytes(const void* data, u32 n);
  void writeU8(u8 value) { writeBytes(&value, 1); }
  void writeU16(u16 value);
  void writeU32(u32 value);
  void writeVarint(u32 value);
  // The n low bits of value (n at most 32, or 64 for the wide form).
  void writeBits(u32 value, u32 n);
  void writeBits64(u64 value, u32 n);
  // Sends a partly filled bit byte now (unused high bits 0).
  void flush();

  bool isOverflow() const { return mOverflow; }
  KxStream* getStream() const { return mpStream; }

 private:
  KxStream* mpStream;
  u32 mBitCount = 0;
  u8 mAccumulator = 0;
  bool mOverflow = false;
};

class BitReader {
 public:
  explicit BitReader(KxStream* stream) : mpStream(stream) {}
  virtual ~BitReader() = default;
  BitReader(const BitReader&) = delete;
  BitReader& operator=(const BitReader&) = delete;

  // A short read sets the error flag; the missing bytes read as 0.
  void readBytes(void* dest, u32 n);
  u8 readU8();
  u16 readU16();
  u32 readU32();
  // More than five bytes, or a fifth byte above four value bits, sets the
  // error flag and reads as 0.
  u32 readVarint();
  u32 readBits(u32 n);
  u64 readBits64(u32 n);
  // Drops n bytes (read as readBytes would).
  void skipBytes(u32 n);

  bool isError() const { return mError; }
  KxStream* getStream() const { return mpStream; }

 private:
  u32 readBit();

  KxStream* mpStream;
  u32 mBitCursor = 8;  // 8: no byte loaded
  u8 mCurrent = 0;
  bool mError = false;
};

}  // namespace nNetwork
