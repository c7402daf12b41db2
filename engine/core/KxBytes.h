#pragma once
// Reading fields out of a file image: the engine's files are little-endian
// (a few containers are big-endian), fields may lie unaligned, and every
// offset from a file goes through the range check below.
#include <cstring>

#include "engine/core/KxTypes.h"

inline u16 kxRead16(const u8* p) { return u16(p[0] | p[1] << 8); }

inline u32 kxRead32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

inline u64 kxRead64(const u8* p) { return u64(kxRead32(p)) | u64(kxRead32(p + 4)) << 32; }

// Big-endian fields, for the few container formats that store them so.
inline u32 kxRead32BE(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]); }

inline u64 kxRead64BE(const u8* p) { return u64(kxRead32BE(p)) << 32 | kxRead32BE(p + 4); }

inline f32 kxReadF32(const u8* p) {
  const u32 bits = kxRead32(p);
  f32 v;
  std::memcpy(&v, &bits, 4);
  return v;
}

inline void kxWrite32(u8* p, u32 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
  p[2] = u8(v >> 16);
  p[3] = u8(v >> 24);
}

inline void kxWrite64(u8* p, u64 v) {
  kxWrite32(p, u32(v));
  kxWrite32(p + 4, u32(v >> 32));
}

// Whether `bytes` bytes at `offset` lie inside a block of `size` bytes,
// without the sum overflowing.
inline bool kxInside(u64 offset, u64 bytes, u64 size) { return offset <= size && bytes <= size - offset; }
