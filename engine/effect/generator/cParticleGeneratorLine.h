#pragma once
// The line type: every live particle is one untextured line strip through
// its list of points, one vertex a point, coloured from its head to its tail.
#include "engine/effect/generator/cParticleGeneratorPolyline.h"

struct cLineParticle : cDrawParticle {
  u32 colour[2][2];  // per state: head, tail
  u32 baseHead, baseTail;
  u64 drawWord;
  u64 lineWord;  // 0-15 head seed, 16-31 tail seed, 32-39 shape, 40-47 n, 48-55 colour mid, 56-59 colour mode

  u32 shape() const { return u32(lineWord >> 32) & 0xff; }
  u32 count() const { return u32(lineWord >> 40) & 0xff; }
  u32 colourMid() const { return u32(lineWord >> 48) & 0xff; }
  u32 colourMode() const { return u32(lineWord >> 56) & 0xf; }
};

namespace nLineTypeParam {
constexpr u32 LINE = 80, TAIL_COLOR_A = 88, TAIL_COLOR_B = 92, SHAPE_PARAMS = 96;
constexpr u32 shape(u64 w) { return u32(w) & 0xff; }
constexpr u32 count(u64 w) { return u32(w >> 8) & 0xff; }
constexpr u32 colourMid(u64 w) { return u32(w >> 16) & 0xff; }
constexpr u32 colourMode(u64 w) { return u32(w >> 24) & 0xf; }
constexpr u32 subdivisions(u64 w) { return u32(w >> 32) & 0xf; }
constexpr u32 tailTrack(u64 w) { return u32(w >> 48) & 0xffff; }
}  // namespace nLineTypeParam

class cParticleGeneratorLine : public cParticleGenerator {
  KX_DECLARE_DTI(cParticleGeneratorLine)
 public:
  // The line data follows the type's own fields.
  static constexpr u32 DATA_AT = nDrawParam::recordSize<cLineParticle>();
  enum : u32 { VARIANT_PLAIN = 4, VARIANT_FADED = 29 };
  enum : u32 { PARAM_HEAD_COLOR_TRACK = 0x20000, PARAM_TAIL_COLOR_TRACK = 0x40000 };

  bool setup(uEffect* unit, u32 entry, u32 serial) override;
  void reset() override;
  bool createWorkBuffer() override;
  void translate(const KxVector3& v) override;
  void update() override;
  void draw(cDraw* draw, u32 alpha, void* work) override;
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;

  cLineShapeParams lineParams() const;
  // The line writer: points (position, colour, shader word, u in `along`, v
  // in `across`) become one 32-byte vertex each, in place, the coordinates
  // in 4.12 fixed point. One packet of kind 1; returns the recorder's result.
  static u32 writeLine(cPrim* prim, cRibbonPoint* pts, u32 count, u64 state, s32 spriteBase, s32 sortKey, u8 group);

 protected:
  bool stepLine(cLineParticle* p);
  void valueHook(cLineParticle* p, bool both);
  void drawLines(cDraw* draw, u32 alpha, void* work, bool faded);
};
