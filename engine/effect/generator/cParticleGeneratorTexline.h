#pragma once
// The textured-line type: every live particle is one line strip through its
// points (laid out by the line shapes), coloured from a first to a second
// colour by the entry's gradient and textured along one edge of its
// pattern's cell, one packet a particle.
#include "engine/effect/generator/cParticleGeneratorLine.h"

struct cTexlineParticle : cDrawParticle {
  u32 colour[2][2];  // per state: first, second
  u32 baseHead, baseTail;  // the two colours as evaluated
  u64 drawWord;  // packet state bits, then the generator's draw word in bits 32-63
  // 0-15 first seed, 16-31 second seed, 32-39 kind, 40-47 n, 48-55 midpoint,
  // 56-59 gradient mode, 60-63 the bits carried beside it
  u64 lineWord;
  cPatternState pattern;
  f32 frame[2];
  f32 patternRandom;

  u32 shape() const { return u32(lineWord >> 32) & 0xff; }
  u32 count() const { return u32(lineWord >> 40) & 0xff; }
  u32 colourMid() const { return u32(lineWord >> 48) & 0xff; }
  u32 colourMode() const { return u32(lineWord >> 56) & 0xf; }
  u32 carriedBits() const { return u32(lineWord >> 60) & 0xf; }
};

// The type's fields keep the line type's word layout at their own offsets.
namespace nTexlineParam {
constexpr u32 LINE = 368, SECOND_COLOR_A = 376, SECOND_COLOR_B = 380, SHAPE_PARAMS = 384;
using nLineTypeParam::colourMid;
using nLineTypeParam::colourMode;
using nLineTypeParam::count;
using nLineTypeParam::shape;
using nLineTypeParam::subdivisions;
using nLineTypeParam::tailTrack;
constexpr u32 carriedBits(u64 w) { return u32(w >> 28) & 0xf; }
}  // namespace nTexlineParam

class cParticleGeneratorTexline : public cParticleGenerator {
  KX_DECLARE_DTI(cParticleGeneratorTexline)
 public:
  static constexpr u32 DATA_AT = nDrawParam::recordSize<cTexlineParticle>();
  // A line needs two points: fewer make no segment and no gradient.
  static constexpr u32 MIN_POINTS = 2;
  enum : u32 { VARIANT_PLAIN = 3, VARIANT_FADED = 28 };
  enum : u32 {
    PARAM_HEAD_COLOR_TRACK = cParticleGeneratorLine::PARAM_HEAD_COLOR_TRACK,
    PARAM_TAIL_COLOR_TRACK = cParticleGeneratorLine::PARAM_TAIL_COLOR_TRACK
  };
  // Packet-state bits of the pattern's flip-u, flip-v and swap flags.
  static constexpr u64 STATE_FLIP_U = 1ull << 26, STATE_FLIP_V = 1ull << 27, STATE_SWAP = 1ull << 28;

  bool setup(uEffect* unit, u32 entry, u32 serial) override;
  void reset() override;
  bool createWorkBuffer() override;
  void translate(const KxVector3& v) override;
  void update() override;
  void draw(cDraw* draw, u32 alpha, void* work) override;
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;

  cLineShapeParams lineParams() const;
  u32 pointCount() const { return nTexlineParam::count(mDraw.u64at(nTexlineParam::LINE)); }
  u32 subdivisionCount() const { return nTexlineParam::subdivisions(mDraw.u64at(nTexlineParam::LINE)); }
  // The cell rectangle a particle shows at the draw's rate: left u, top v,
  // right u, bottom v (the whole texture without a pattern table).
  void cellRect(const cTexlineParticle* p, f32 (&rect)[4]) const;
  // The texture coordinates of vertex i of m along the cell's edge.
  static void edgeCoordinate(const f32 (&rect)[4], u32 flags, u32 i, u32 m, f32* u, f32* v);

 protected:
  bool stepTexline(cTexlineParticle* p);
  template <bool PerParticle>
  void drawLines(const DrawHead& head, void* work);
};
