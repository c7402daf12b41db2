#include "engine/render/nPvrtc.h"

namespace nPvrtc {

namespace {
struct Colour {
  s32 r, g, b, a;  // r, g, b in 5 bits, a in 4 bits
};

u32 blocksOf(u32 pixels) {
  const u32 n = pixels / 4;
  return n < 2 ? 2 : n;
}

// Morton index of block (x, y) in a grid of bx x by blocks (powers of two).
u32 twiddle(u32 bx, u32 by, u32 x, u32 y) {
  const u32 minDim = bx < by ? bx : by;
  u32 index = 0, shift = 0;
  for (u32 bit = 1; bit < minDim; bit <<= 1, ++shift) {
    if (y & bit) index |= 1u << (2 * shift);
    if (x & bit) index |= 1u << (2 * shift + 1);
  }
  // The longer side's remaining bits follow in order.
  const u32 rest = (bx > by ? x : y) >> shift;
  return index | rest << (2 * shift);
}

u32 expand4to5(u32 v) { return (v << 1) | (v >> 3); }

Colour colourA(u32 word) {
  if (word & 0x8000) return {s32((word >> 10) & 0x1f), s32((word >> 5) & 0x1f), s32(expand4to5((word >> 1) & 0xf)), 0xf};
  const u32 b3 = (word >> 1) & 7;
  return {s32(expand4to5((word >> 8) & 0xf)), s32(expand4to5((word >> 4) & 0xf)), s32((b3 << 2) | (b3 >> 1)),
          s32(((word >> 12) & 7) << 1)};
}

Colour colourB(u32 word) {
  if (word & 0x80000000u)
    return {s32((word >> 26) & 0x1f), s32((word >> 21) & 0x1f), s32((word >> 16) & 0x1f), 0xf};
  return {s32(expand4to5((word >> 24) & 0xf)), s32(expand4to5((word >> 20) & 0xf)), s32(expand4to5((word >> 16) & 0xf)),
          s32(((word >> 28) & 7) << 1)};
}

u8 to8(s32 fiveBitsTimes16, s32 bits) {
  // Interpolated values carry 4 extra bits; scale to 8 bits by bit replication.
  const s32 v = fiveBitsTimes16 / 16;
  return bits == 5 ? u8((v << 3) | (v >> 2)) : u8((v << 4) | v);
}
}  // namespace

u32 getSize4(u32 width, u32 height) { return blocksOf(width) * blocksOf(height) * 8; }

void decode4(const u8* src, u32 width, u32 height, u8* rgba) {
  const u32 bx = blocksOf(width), by = blocksOf(height);
  auto word = [&](u32 x, u32 y, u32 half) {
    const u8* p = src + u64(twiddle(bx, by, x % bx, y % by)) * 8 + half * 4;
    return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
  };
  static constexpr s32 kWeight[4] = {0, 3, 5, 8};
  static constexpr s32 kPunchWeight[4] = {0, 4, 4, 8};
  for (u32 py = 0; py < height; ++py) {
    for (u32 px = 0; px < width; ++px) {
      // The four blocks whose centres surround the pixel, wrapping at the edges.
      const u32 sx = px + 4 * bx - 2, sy = py + 4 * by - 2;
      const u32 x0 = sx / 4, y0 = sy / 4;
      const s32 u = s32(sx % 4), v = s32(sy % 4);
      const s32 w[4] = {(4 - u) * (4 - v), u * (4 - v), (4 - u) * v, u * v};
      const u32 cx[4] = {x0, x0 + 1, x0, x0 + 1}, cy[4] = {y0, y0, y0 + 1, y0 + 1};
      s32 a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
      for (u32 i = 0; i < 4; ++i) {
        const u32 c = word(cx[i], cy[i], 1);
        const Colour ca = colourA(c), cb = colourB(c);
        a[0] += ca.r * w[i], a[1] += ca.g * w[i], a[2] += ca.b * w[i], a[3] += ca.a * w[i];
        b[0] += cb.r * w[i], b[1] += cb.g * w[i], b[2] += cb.b * w[i], b[3] += cb.a * w[i];
      }
      const u32 blockX = px / 4, blockY = py / 4;
      const u32 own = word(blockX, blockY, 1);
      const u32 mod = (word(blockX, blockY, 0) >> (2 * ((py % 4) * 4 + px % 4))) & 3;
      const bool punch = own & 1;
      const s32 m = punch ? kPunchWeight[mod] : kWeight[mod];
      u8* out = rgba + (u64(py) * width + px) * 4;
      for (u32 ch = 0; ch < 4; ++ch) {
        const s32 mixed = (a[ch] * (8 - m) + b[ch] * m) / 8;
        out[ch] = to8(mixed, ch == 3 ? 4 : 5);
      }
      if (punch && mod == 2) out[3] = 0;
    }
  }
}

}  // namespace nPvrtc
