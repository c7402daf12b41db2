/*
 * Packs the fields into a 16-byte header and appends the image bytes unchanged, without checking
 * that they match the declared size. The static helpers only generate pixel bytes that a caller
 * can put in data before build().
 */
#include "tools/builders/KxTexBuilder.h"

#include <cstring>

std::string KxTexBuilder::build() const {
  std::string out(16, '\0');
  const u32 kindWord = kind & 0xf;
  // Width takes bits 0 to 12, height 13 to 25 and levels 26 to 29, so 4 x 2 with one level gives
  // 0x04004004.
  const u32 sizeWord = (width & 0x1fff) | ((height & 0x1fff) << 13) | ((levels & 0xf) << 26);
  std::memcpy(&out[0], &magic, 4);
  std::memcpy(&out[4], &version, 2);
  out[6] = char(format);
  out[7] = char(kept);
  std::memcpy(&out[8], &kindWord, 4);
  std::memcpy(&out[12], &sizeWord, 4);
  out.append(reinterpret_cast<const char*>(data.data()), data.size());
  return out;
}

std::vector<u8> KxTexBuilder::rgbaChain(u32 width, u32 height, u32 levels) {
  std::vector<u8> out;
  for (u32 i = 0; i < levels; ++i) {
    // A side stops halving at 1: a 4 x 1 chain of three levels appends 16, 8 and 4 bytes.
    const u32 w = width >> i ? width >> i : 1, h = height >> i ? height >> i : 1;
    out.insert(out.end(), size_t(w) * h * 4, u8(i + 1));
  }
  return out;
}

std::vector<u8> KxTexBuilder::solid(u32 width, u32 height, u32 faces, const u8 (&rgba)[4]) {
  std::vector<u8> out;
  out.reserve(size_t(width) * height * faces * 4);
  for (size_t i = 0, n = size_t(width) * height * faces; i < n; ++i) out.insert(out.end(), rgba, rgba + 4);
  return out;
}
