/*
 * Packs a texture header low byte first, so the bytes do not depend on the host's own byte order,
 * and makes pixel chains to go behind it.
 */
#include "tests/support/TexBuilder.h"

namespace kxtest {

namespace {
void put32(std::vector<u8>& out, u32 v) {
  for (u32 i = 0; i < 4; ++i) out.push_back(u8(v >> (8 * i)));
}
}  // namespace

std::vector<u8> buildTex(const TexHeader& h, const std::vector<u8>& data) {
  std::vector<u8> out;
  put32(out, h.magic);
  out.push_back(u8(h.version));
  out.push_back(u8(h.version >> 8));
  out.push_back(h.format);
  out.push_back(h.kept);
  put32(out, h.kind & 0xf);
  // Each side has 13 bits: 4 x 2 with one level packs to 0x04004004.
  put32(out, (h.width & 0x1fff) | (h.height & 0x1fff) << 13 | (h.levels & 0xf) << 26);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<u8> rgbaChain(u32 width, u32 height, u32 levels) {
  std::vector<u8> out;
  for (u32 i = 0; i < levels; ++i) {
    // A side never falls below 1: 4 x 1 goes on as 2 x 1, then 1 x 1.
    const u32 w = width >> i ? width >> i : 1, h = height >> i ? height >> i : 1;
    out.insert(out.end(), size_t(w) * h * 4, u8(i + 1));
  }
  return out;
}

}  // namespace kxtest
