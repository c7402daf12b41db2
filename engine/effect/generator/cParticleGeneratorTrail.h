#pragma once
// The trail type: every particle drags a history of up to N points that it
// leaves behind every I frames, drawn as one textured ribbon through them.
// The alpha follows each point's age (fade-in at the head, hold, fade-out
// toward the tail), the width may spread with age and u runs with the
// travelled length, so the texture stays on the trail while its tail slides.
#include "engine/effect/generator/cParticleGeneratorPolyline.h"

struct cTrailParticle : cDrawParticle {
  u32 colour[2];  // per state
  u32 baseColour;  // as evaluated
  u64 drawWord;  // packet state bits, then the generator's draw word in bits 32-63
  u16 capacity;  // N
  u16 trailFlags;  // bits 0-3 the entry's trail bits, then RECORDING and HOLDING
  u16 interval;  // I
  u16 lastAge;  // the age at the last recording step
  u16 spreadStart, recordTime, fadeStart, fadeEnd;
  u16 colourSeed;
  u16 scrollAt;  // offset of the scroll state in the record; 0: none
  f32 spreadSpeed, lengthScale, widthFactor;
  f32 width[2];
  f32 scrolled;  // how far the tail point has travelled
  f32 jitterAmp;
  f32 jitter[3];
  cPatternState pattern;
  f32 frame[2];
  f32 patternRandom;

  enum : u16 { RECORDING = 1u << 4, HOLDING = 1u << 5 };
};

namespace nTrailParam {
constexpr u32 TEXTURE_SWAP = 80;  // u64, bit 12
constexpr u32 CAPACITY = 368, TRAIL = 370, INTERVAL = 372, SCROLL = 374, JITTER = 388, LENGTH_SCALE = 392,
              WIDTH = 400, SPREAD_SPEED = 408, SPREAD_START = 416, RECORD_TIME = 420, HOLD = 424, FADE_OUT = 428;
// The word at TRAIL.
constexpr u32 subdivisions(u32 w) { return w & 0xf; }
constexpr u32 splitBudget(u32 w) { return (w >> 4) & 0xf; }
constexpr u32 flags(u32 w) { return (w >> 8) & 0xf; }
// The trail bits as the particle keeps them (bits 8-11 of the word).
enum : u32 { TIMING = 1u << 0, WIDTH_PROFILE = 1u << 1, UNIFORM_FADE = 1u << 2 };
// The sentinel of a time that never comes.
constexpr u16 NEVER = 65520;
}  // namespace nTrailParam

class cParticleGeneratorTrail : public cParticleGenerator {
  KX_DECLARE_DTI(cParticleGeneratorTrail)
 public:
  static constexpr u32 DATA_AT = nDrawParam::recordSize<cTrailParticle>();
  // The end softening needs two vertices at each end of the ribbon.
  static constexpr u32 MIN_POINTS = 2;
  enum : u32 { VARIANT_PLAIN = 38, VARIANT_FADED = 39 };
  enum : u32 { PARAM_COLOR_TRACK = 0x20000 };
  static constexpr u64 ORIENT_SWAP_TEXTURE = 1ull << 47;

  bool setup(uEffect* unit, u32 entry, u32 serial) override;
  void reset() override;
  bool createWorkBuffer() override;
  void translate(const KxVector3& v) override;
  void update() override;
  void draw(cDraw* draw, u32 alpha, void* work) override;
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;

  u32 capacity() const { return mDraw.u16at(nTrailParam::CAPACITY); }
  u32 subdivisionCount() const { return nTrailParam::subdivisions(mDraw.u16at(nTrailParam::TRAIL)); }
  u32 splitBudget() const { return nTrailParam::splitBudget(mDraw.u16at(nTrailParam::TRAIL)); }
  // The work buffer a draw needs for N points, s inserted a segment and B splits.
  static u32 workSize(u32 n, u32 s, u32 b) { return n ? (s ? n * 16 : 0) + (n + b + (n - 1) * s) * 64 : 0; }

  // The history of a particle: the relative points of state s, and the world points.
  static KxVector3* relativePoints(cTrailParticle* p, u32 s);
  static KxVector3* worldPoints(cTrailParticle* p);
  static const KxVector3* worldPoints(const cTrailParticle* p) { return worldPoints(const_cast<cTrailParticle*>(p)); }
  // The history points a draw takes: min(last recording age / I + 2, N).
  static u32 drawnPointCount(const cTrailParticle* p);

  // The alpha of k ribbon vertices (`stride` bytes apart), tail first, from the particle's age
  // window (h, span) and its timings; `alpha` is the particle's alpha.
  struct cAgeRamp {
    u32 k = 0, alpha = 0, step = 0;
    s64 h = 0, span = 0;
    s64 recordTime = 0, fadeStart = 0, fadeEnd = 0;
  };
  static void alphaRamp(const cAgeRamp& r, u8* out, u32 stride = 1);
  // Both end vertices transparent and their neighbours halved.
  static void softenEnds(u8* alpha, u32 k, u32 stride = 1);
  // Keeps u within 0-255 by inserting at most `budget` copies of vertices;
  // returns the vertex count (the buffer holds k + budget points).
  static u32 wrapCoordinates(cRibbonPoint* pts, u32 k, u32 budget);

 protected:
  void historyStep(cTrailParticle* p);
  void refresh(cTrailParticle* p, bool both);
  void drawJitter(cTrailParticle* p, const KxVector3& d);
  bool stepTrail(cTrailParticle* p);
  void valueHook(cTrailParticle* p, bool both);
  void cellRect(const cTrailParticle* p, f32 (&rect)[4]) const;
  // The drawn points into the work buffer; 0 when the drop leaves none.
  u32 gatherPoints(const cTrailParticle* p, cRibbonPoint* pts, u32 m) const;
};
