#pragma once
// Writes texture files ("tex", version 9) as the texture resource reads them:
// the 16-byte header, then the image data as given (every level from the
// largest down, a cube's faces one after the other). Tests that need a bad
// file change a field or cut the bytes that build() returns.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

struct KxTexBuilder {
  u32 magic = 0x20584554;  // "TEX "
  u16 version = 9;
  u8 format = 1;           // a row of the pixel-format table
  u8 kept = 0;             // the byte at offset 7
  u32 kind = 1;            // 2 cube, any other value two-dimensional
  u32 width = 1;
  u32 height = 1;
  u32 levels = 1;
  std::vector<u8> data;    // every level (and face) in order

  std::string build() const;

  // Level i of a w x h RGBA8 chain filled with the byte value i + 1.
  static std::vector<u8> rgbaChain(u32 width, u32 height, u32 levels);
  // One w x h RGBA8 level of one colour for each of `faces` faces.
  static std::vector<u8> solid(u32 width, u32 height, u32 faces, const u8 (&rgba)[4]);
};
