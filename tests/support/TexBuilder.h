#pragma once
// Writes texture files ("tex", version 9): the 16-byte header, then the image
// data as the caller gives it (every level from the largest down).
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct TexHeader {
  u32 magic = 0x20584554;  // "TEX "
  u16 version = 9;
  u8 format = 0;
  u8 kept = 0;
  u32 kind = 1;  // 2 cube
  u32 width = 1;
  u32 height = 1;
  u32 levels = 1;
};

std::vector<u8> buildTex(const TexHeader& header, const std::vector<u8>& data);
// Level i of a w x h RGBA8 chain filled with the byte value i + 1.
std::vector<u8> rgbaChain(u32 width, u32 height, u32 levels);

}  // namespace kxtest
