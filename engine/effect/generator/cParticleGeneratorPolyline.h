#pragma once
// The ribbon types: every live particle keeps two lists of points (its trail
// or a shape its line routine lays out) and is drawn as one strip of two
// vertices a point, coloured and widened from its head (point 0) to its
// tail. Both vertices of a point carry its centre; the vertex stage spreads
// them by the signed side offset across the ribbon direction. The lite class
// keeps one width and one colour pair without tracks.
#include <cmath>

#include "engine/effect/generator/cParticleDrawRecord.h"
#include "engine/effect/generator/cParticleGenerator.h"

class cPrim;

// A ribbon particle; its line data follows at DATA_AT, the UV scroll record
// (when the entry scrolls) is the last 32 bytes of the record.
struct cPolylineParticle : cDrawParticle {
  u32 colour[2][2];  // per state: head, tail
  u32 baseHead, baseTail;
  u64 drawWord;
  u64 ribbonWord;  // 0-15 head seed, 16-31 tail seed, 32-39 shape, 40-47 n, 48-55 colour mid, 56-59 colour mode
  cPatternState pattern;
  f32 frame[2];
  f32 repeat;
  u32 widthWord;  // 0-7 width mid, 8-11 width mode
  u16 uvScrollAt;
  f32 headWidth[2], tailWidth[2];
  f32 headFactor, headChange, tailFactor, tailChange;

  u32 shape() const { return u32(ribbonWord >> 32) & 0xff; }
  u32 count() const { return u32(ribbonWord >> 40) & 0xff; }
  u32 colourMid() const { return u32(ribbonWord >> 48) & 0xff; }
  u32 colourMode() const { return u32(ribbonWord >> 56) & 0xf; }
  u32 widthMid() const { return widthWord & 0xff; }
  u32 widthMode() const { return (widthWord >> 8) & 0xf; }
};

// One point of a ribbon or line draw in the work buffer (64 bytes apart).
struct cRibbonPoint {
  f32 x, y, z;
  u32 colour;
  f32 width;
  u16 shader;
  u16 pad;
  f32 along, across;
  u32 spare[8];
};
static_assert(sizeof(cRibbonPoint) == 64);

namespace nPolylineParam {
constexpr u32 TEXTURE_SWAP = 80;  // u32, bit 12
constexpr u32 RIBBON = 368, TAIL_COLOR_A = 376, TAIL_COLOR_B = 380, HEAD_WIDTH = 384, HEAD_CHANGE = 392,
              TAIL_WIDTH = 400, TAIL_CHANGE = 408, REPEAT = 416, TAIL_COLOR_TRACK = 424, HEAD_WIDTH_TRACK = 426,
              TAIL_WIDTH_TRACK = 428, UV_SCROLL = 430, SHAPE_PARAMS = 432;
// The ribbon word at RIBBON.
constexpr u32 shape(u64 w) { return u32(w) & 0xff; }
constexpr u32 count(u64 w) { return u32(w >> 8) & 0xff; }
constexpr u32 colourMid(u64 w) { return u32(w >> 16) & 0xff; }
constexpr u32 widthMid(u64 w) { return u32(w >> 24) & 0xff; }
constexpr u32 colourMode(u64 w) { return u32(w >> 32) & 0xf; }
constexpr u32 widthMode(u64 w) { return u32(w >> 36) & 0xf; }
constexpr u32 subdivisions(u64 w) { return u32(w >> 44) & 0xf; }
}  // namespace nPolylineParam

namespace nRibbon {
// The gradient weight J of point i of `last + 1` points for a mode and a mid point.
f32 gradient(u32 mode, u32 i, u32 last, u32 mid);
// The mid point moved onto m points drawn from n stored ones.
u32 scaledMid(u32 mid, u32 m, u32 n);
// H + K (T - H) / 256 per channel.
u32 mixColour(u32 head, u32 tail, s32 k);
// The colour of each of m points (the head's in mode 0, else mixed toward the
// tail by the mode's gradient about the mid point) and the shader word.
void colourPoints(cRibbonPoint* pts, u32 m, u32 head, u32 tail, u32 mode, u32 mid, u16 shader);
// The shader word between the two states at the weight w (1/256 steps).
inline u16 blendShader(const cParticleShaderParam& sp, u32 prev, u32 cur, s32 w) {
  return u16(s32(sp.state[prev]) + ((s32(sp.state[cur]) - s32(sp.state[prev])) * w >> 8));
}
// The packet's sort key: the recorder's key of the first point when asked
// for, held at the largest; negative drops the line.
s32 sortKeyAt(cPrim* prim, s32 key, const KxVector3& first);
// The draw group every vertex of a particle carries.
inline u8 drawGroup(const cParticle* p) { return u8((u32(p->mState >> 48) & 0xff) - 128); }
// The encoding of a no-pattern coordinate.
inline u16 encodeCoordinate(f32 v) { return u16(s32(v * 256.0f) + 0x8001); }
// The work-buffer need of a line draw of n points with k subdivisions.
inline u32 workSize(u32 n, u32 k) { return n ? (n - 1) * k * 64 + n * (k ? 80 : 64) : 0; }
// Where a line's orientation codes lie in its shape parameters (0: nowhere).
inline u32 modeOffset(u32 shape) { return shape == 1 ? 96 : (shape == 4 || shape == 6) ? 48 : 0; }
// The unit direction of a ribbon at a point from its neighbours (as is when too short).
inline KxVector3 direction(const KxVector3& before, const KxVector3& after) {
  const KxVector3 d = after - before;
  const f32 len = std::sqrt(d.dot(d));
  return len >= 1.1920929e-7f ? d * (1.0f / len) : d;
}
// A ribbon's or line's head and tail colours at the draw alpha a, blended
// between its two states by the weight; false when the particle shows nothing.
template <class P>
bool headTailColours(const P* p, u32 prev, u32 cur, s32 w, u32 a, u32* headOut, u32* tailOut) {
  using G = cParticleGenerator;
  const u32 head = G::withAlpha(G::blendStateColour(p->colour[prev][0], p->colour[cur][0], w), a);
  u32 tail = head;
  if (p->colourMode() == 0) {
    if ((head >> 24) == 0) return false;
  } else {
    tail = G::blendStateColour(p->colour[prev][1], p->colour[cur][1], w);
    const u32 tailAlpha = (tail >> 24) * a;
    if ((head >> 24) == 0 && tailAlpha < 256) return false;
    tail = (tail & 0xffffff) | (tailAlpha >> 8 & 0xff) << 24;
  }
  *headOut = head;
  *tailOut = tail;
  return true;
}
}  // namespace nRibbon

class cParticleGeneratorPolyline : public cParticleGenerator {
  KX_DECLARE_DTI(cParticleGeneratorPolyline)
 public:
  // The line data follows the type's own fields.
  static constexpr u32 DATA_AT = nDrawParam::recordSize<cPolylineParticle>();
  static constexpr u32 UV_SCROLL_SIZE = sizeof(cUvScrollRecord);
  enum : u32 { VARIANT_PATTERN = 1, VARIANT_PLAIN = 12, VARIANT_PATTERN_FADED = 26, VARIANT_PLAIN_FADED = 36 };
  enum : u32 {
    PARAM_HEAD_CHANGE = 0x1,
    PARAM_TAIL_CHANGE = 0x2,
    PARAM_HEAD_COLOR_TRACK = 0x20000,
    PARAM_TAIL_COLOR_TRACK = 0x40000,
    PARAM_HEAD_WIDTH_TRACK = 0x1000000,
    PARAM_TAIL_WIDTH_TRACK = 0x2000000,
  };
  static constexpr u32 DEFAULT_FLAG_FACING = 0x4000;
  static constexpr u64 ORIENT_SWAP_TEXTURE = 1ull << 47;

  bool setup(uEffect* unit, u32 entry, u32 serial) override;
  void reset() override;
  bool createWorkBuffer() override;
  void translate(const KxVector3& v) override;
  void update() override;
  void draw(cDraw* draw, u32 alpha, void* work) override;
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;

  cLineShapeParams lineParams() const;
  u32 pointCount() const { return nPolylineParam::count(mDraw.u64at(nPolylineParam::RIBBON)); }
  // The ribbon writer: points (position, colour, width, shader word, u in
  // `along`, v in `across`) become two 32-byte vertices each, in place, with
  // v = topV on the second; packet-state bit 26 swaps the two v, 27 takes
  // the u in reverse order, 28 exchanges u and v. One packet of kind 2;
  // returns the recorder's result.
  static u32 writeRibbon(cPrim* prim, cRibbonPoint* pts, u32 count, u64 state, s32 spriteBase, s32 sortKey, u8 group,
                         f32 topV);
  u32 subdivisionCount() const { return nPolylineParam::subdivisions(mDraw.u64at(nPolylineParam::RIBBON)); }

 protected:
  void resetRibbon(bool lite);
  bool initRibbon(cPolylineParticle* p, cParticleEmitInfo* info, bool lite);
  bool stepRibbon(cPolylineParticle* p, bool lite);
  void runRibbonUpdates(bool lite);
  void drawRibbons(cDraw* draw, u32 alpha, void* work, bool faded, bool pattern);
  void valueHook(cPolylineParticle* p, bool both);
  void setupExtra(cParticle* p);
};

class cParticleGeneratorLitePolyline : public cParticleGeneratorPolyline {
  KX_DECLARE_DTI(cParticleGeneratorLitePolyline)
 public:
  bool setup(uEffect* unit, u32 entry, u32 serial) override;
  void reset() override;
  bool createWorkBuffer() override;
  void draw(cDraw* draw, u32 alpha, void* work) override;
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;
};
