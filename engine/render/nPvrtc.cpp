#include "engine/render/nPvrtc.h"

#include "engine/core/KxBytes.h"

namespace nPvrtc {

namespace {
struct Colour {
  s32 r, g, b, a;  // r, g, b in 5 bits, a in 4 bits
};

constexpr s32 kWeight[4] = {0, 3, 5, 8};
constexpr s32 kPunchWeight[4] = {0, 4, 4, 8};

u32 wordsOf(u32 pixels, u32 block) {
  const u32 n = pixels / block;
  return n < 2 ? 2 : n;
}

// Spreads the low 16 bits of v to the even bits.
u32 spread(u32 v) {
  v &= 0xffff;
  v = (v | v << 8) & 0x00ff00ff;
  v = (v | v << 4) & 0x0f0f0f0f;
  v = (v | v << 2) & 0x33333333;
  return (v | v << 1) & 0x55555555;
}

// Bits of the shorter side's word coordinates: those interleave in Morton order.
u32 interleavedBits(u32 gx, u32 gy) {
  const u32 minDim = gx < gy ? gx : gy;
  u32 bits = 0;
  while (bits < 16 && (1u << bits) < minDim) ++bits;
  return bits;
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

// The words of one image: blocks of BW x 4 pixels, BW 4 or 8.
template <u32 BW>
struct Image {
  const u8* src;
  u32 size;
  u32 gx, gy;        // words across and down
  u32 fullW, fullH;  // pixels the words cover
  u32 bits;          // interleavedBits(gx, gy)

  // Morton index of word (x, y) (sides are powers of two): y takes the
  // lower bit of each pair, the longer side's remaining bits follow.
  u64 index(u32 x, u32 y) const {
    const u32 mask = (1u << bits) - 1;
    return spread(y & mask) | spread(x & mask) << 1 | u64((x | y) >> bits) << (2 * bits);
  }
  // Half 0 is the modulation data, half 1 the colours and mode flag.
  u32 word(u32 x, u32 y, u32 half) const {
    const u64 at = index(x, y) * 8 + half * 4;
    if (at + 4 > size) return 0;
    return kxRead32(src + at);
  }
  u32 modulation(u32 x, u32 y) const { return word(x / BW, y / 4, 0); }
  u32 colours(u32 x, u32 y) const { return word(x / BW, y / 4, 1); }
};

// The 2 bpp weight stored for pixel (x, y). A word with mode 0 has a bit per
// pixel (A or B); one with mode 1 has 2 bits for each pixel with x + y even,
// where bit 0 and, in the one-direction modes, bit 20 are flags: their
// pixels keep only their high bit, as 0 or 3.
s32 storedWeight2(const Image<8>& img, u32 x, u32 y) {
  const u32 mod = img.modulation(x, y), ox = x % 8, oy = y % 4;
  if (!(img.colours(x, y) & 1)) return (mod >> (oy * 8 + ox)) & 1 ? 8 : 0;
  const u32 bit = (oy * 4 + ox / 2) * 2;
  u32 v = (mod >> bit) & 3;
  if (bit == 0 || (bit == 20 && (mod & 1))) v = v & 2 ? 3 : 0;
  return kWeight[v];
}

// Pixels without a stored weight in an interpolated word take the rounded
// mean of their four neighbours (bit 0 clear), of the two above and below
// (bit 0 and bit 20 set) or of the two beside them (bit 0 set, bit 20
// clear). Neighbours come from the next word where needed, wrapping at the
// edges; the checkerboard runs on across words since blocks are even.
s32 weight2(const Image<8>& img, u32 x, u32 y) {
  if (!(img.colours(x, y) & 1) || ((x + y) & 1) == 0) return storedWeight2(img, x, y);
  const u32 mod = img.modulation(x, y);
  const u32 left = (x ? x : img.fullW) - 1, right = x + 1 < img.fullW ? x + 1 : 0;
  const u32 up = (y ? y : img.fullH) - 1, down = y + 1 < img.fullH ? y + 1 : 0;
  if (!(mod & 1))
    return (storedWeight2(img, left, y) + storedWeight2(img, right, y) + storedWeight2(img, x, up) +
            storedWeight2(img, x, down) + 2) / 4;
  if (mod & (1u << 20)) return (storedWeight2(img, x, up) + storedWeight2(img, x, down) + 1) / 2;
  return (storedWeight2(img, left, y) + storedWeight2(img, right, y) + 1) / 2;
}

// The 4 bpp weight of pixel (x, y); mode 1 is punch-through, where the
// value 2 blends half and half and clears alpha.
s32 weight4(const Image<4>& img, u32 x, u32 y, bool& punch) {
  const u32 v = (img.modulation(x, y) >> (2 * ((y % 4) * 4 + x % 4))) & 3;
  if (img.colours(x, y) & 1) {
    punch = v == 2;
    return kPunchWeight[v];
  }
  return kWeight[v];
}

template <u32 BW>
void decode(const Image<BW>& img, u32 width, u32 height, u8* rgba) {
  constexpr u32 bw = BW;
  // Sums over a block's area: 5.4 (4 bpp) or 5.5 (2 bpp) bits for colour,
  // 4.4 or 4.5 for alpha; turned into 8 bits by bit replication.
  constexpr u32 shift = BW == 8 ? 5 : 4;
  Colour a[4], b[4];
  u32 cachedX = ~0u, cachedY = ~0u;
  for (u32 py = 0; py < height; ++py) {
    for (u32 px = 0; px < width; ++px) {
      // The colours are centred in their blocks: the four words whose centres
      // surround the pixel, wrapping at the edges.
      const u32 sx = px + img.fullW - bw / 2, sy = py + img.fullH - 2;
      u32 x0 = sx / bw, y0 = sy / 4;
      if (x0 >= img.gx) x0 -= img.gx;
      if (y0 >= img.gy) y0 -= img.gy;
      if (x0 != cachedX || y0 != cachedY) {
        const u32 x1 = x0 + 1 < img.gx ? x0 + 1 : 0, y1 = y0 + 1 < img.gy ? y0 + 1 : 0;
        const u32 cx[4] = {x0, x1, x0, x1}, cy[4] = {y0, y0, y1, y1};
        for (u32 i = 0; i < 4; ++i) {
          const u32 c = img.word(cx[i], cy[i], 1);
          a[i] = colourA(c);
          b[i] = colourB(c);
        }
        cachedX = x0;
        cachedY = y0;
      }
      const s32 u = s32(sx % bw), v = s32(sy % 4), full = s32(bw);
      const s32 w[4] = {(full - u) * (4 - v), u * (4 - v), (full - u) * v, u * v};
      s32 sumA[4] = {}, sumB[4] = {};
      for (u32 i = 0; i < 4; ++i) {
        sumA[0] += a[i].r * w[i], sumA[1] += a[i].g * w[i], sumA[2] += a[i].b * w[i], sumA[3] += a[i].a * w[i];
        sumB[0] += b[i].r * w[i], sumB[1] += b[i].g * w[i], sumB[2] += b[i].b * w[i], sumB[3] += b[i].a * w[i];
      }
      bool punch = false;
      s32 m;
      if constexpr (BW == 8)
        m = weight2(img, px, py);
      else
        m = weight4(img, px, py, punch);
      u8* out = rgba + (u64(py) * width + px) * 4;
      for (u32 ch = 0; ch < 4; ++ch) {
        const u32 colourShift = ch == 3 ? shift - 4 : shift - 3, lowShift = ch == 3 ? shift : shift + 2;
        const s32 ca = (sumA[ch] >> colourShift) + (sumA[ch] >> lowShift);
        const s32 cb = (sumB[ch] >> colourShift) + (sumB[ch] >> lowShift);
        out[ch] = u8((ca * (8 - m) + cb * m) / 8);
      }
      if (punch) out[3] = 0;
    }
  }
}
}  // namespace

u32 getSize4(u32 width, u32 height) { return wordsOf(width, 4) * wordsOf(height, 4) * 8; }
u32 getSize2(u32 width, u32 height) { return wordsOf(width, 8) * wordsOf(height, 4) * 8; }

void decode4(const u8* src, u32 size, u32 width, u32 height, u8* rgba) {
  const u32 gx = wordsOf(width, 4), gy = wordsOf(height, 4);
  decode(Image<4>{src, size, gx, gy, gx * 4, gy * 4, interleavedBits(gx, gy)}, width, height, rgba);
}

void decode2(const u8* src, u32 size, u32 width, u32 height, u8* rgba) {
  const u32 gx = wordsOf(width, 8), gy = wordsOf(height, 4);
  decode(Image<8>{src, size, gx, gy, gx * 8, gy * 4, interleavedBits(gx, gy)}, width, height, rgba);
}

}  // namespace nPvrtc
