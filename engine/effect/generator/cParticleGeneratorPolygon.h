#pragma once
// The polygon types: every live particle is one textured quad lying in a
// plane of its own frame, turned by its angles, scaled, optionally turned
// toward the camera, and handed to the recorder's sprite path. The axis
// polygon scales each local axis apart; the lite polygon keeps only the
// quad, its pattern and its colour pair.
#include "engine/effect/generator/cParticleDrawRecord.h"
#include "engine/effect/generator/cParticleGenerator.h"

class cPrim;
struct cPrimSpriteVertex;

// A polygon particle. The UV scroll record, when the entry scrolls, follows
// the record at the end of the stride.
struct cPolygonParticle : cDrawParticle {
  u64 drawWord;
  cParticleRotation rotation;
  KxVector3 direction[2];
  cPatternState pattern;
  f32 width[2], height[2];
  u32 colour[2];
  f32 frame[2];
  f32 mirrorSign;
  u16 mirrorCode;
  u16 uvScrollAt;  // offset of the scroll record in the particle (0: none)
  u16 colourSeed;
  u32 baseColour;
  f32 widthChange, heightChange;
  f32 patternRandom;
};

struct cAxisPolygonParticle : cPolygonParticle {
  KxVector3 axisScale[2];
  KxVector3 axisChange;
};

// The draw-block fields of the family.
namespace nPolygonParam {
constexpr u32 PIVOT = 96, ANGLE = 368, SPIN = 392, MODE = 416, SPIN_FACTOR = 420, UV_SCROLL = 424,
              ROTATION_TRACK = 428, WIDTH_TRACK = 432, HEIGHT_TRACK = 436, SUBDIVIDE_DISTANCE = 440,
              SCALE_TRACK = 444, WIDTH = 448, HEIGHT = 456, WIDTH_CHANGE = 464, HEIGHT_CHANGE = 472,
              CORNER_FACTORS = 480, SCALE = 496, SCALE_CHANGE = 520;
// The mode word at MODE.
constexpr u32 planeCode(u32 m) { return m & 0xf; }
constexpr u32 rotationOrder(u32 m) { return m >> 4 & 0xf; }
constexpr u32 facingAxis(u32 m) { return m >> 8 & 0xf; }
constexpr u32 anchorMode(u32 m) { return m >> 16 & 0xf; }
constexpr u32 cameraFacing(u32 m) { return m >> 20 & 0xf; }
constexpr u32 subdivisions(u32 m) { return m >> 24 & 0xf; }
constexpr u32 MODE_FACING_FIRST = 1u << 28, MODE_FACING_PER_PARTICLE = 1u << 29;
}  // namespace nPolygonParam

class cParticleGeneratorPolygon : public cParticleGenerator {
  KX_DECLARE_DTI(cParticleGeneratorPolygon)
 public:
  static constexpr u32 RECORD_SIZE = nDrawParam::recordSize<cPolygonParticle>();
  static constexpr u32 UV_SCROLL_SIZE = sizeof(cUvScrollRecord);
  enum : u32 { VARIANT_PLAIN = 2, VARIANT_FADED = 27, VARIANT_AXIS_PLAIN = 11, VARIANT_AXIS_FADED = 35 };
  enum : u32 {
    PARAM_WIDTH_CHANGE = 0x2,
    PARAM_HEIGHT_CHANGE = 0x4,
    PARAM_COLOR_TRACK = 0x20000,
    PARAM_WIDTH_TRACK = 0x02000000,
    PARAM_HEIGHT_TRACK = 0x04000000,
  };
  // Particle flag of a particle whose values changed this step.
  static constexpr u32 FLAG_CHANGED = 0x1000;
  // The default particle flag of a generator whose quads face an axis.
  static constexpr u32 DEFAULT_FLAG_FACING = 0x4000;

  bool setup(uEffect* unit, u32 entry, u32 serial) override;
  void reset() override;
  void translate(const KxVector3& v) override;
  void update() override;
  void draw(cDraw* draw, u32 alpha, void* work) override;
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;

  // Wraps one scroll component into [-1, 1].
  static f32 wrapScroll(f32 s);
  // Cell (row, column) of the (n + 1)^2 cells of a quad whose vertices run
  // top-left, top-right, bottom-left, bottom-right; the last step of each
  // run takes the exact corner values.
  static void subdivisionCell(const cPrimSpriteVertex in[4], u32 n, u32 row, u32 column, cPrimSpriteVertex out[4]);

 protected:
  u32 recordSize(u32 base) const;
  void resetPolygon(u32 plain, u32 faded);
  bool initPolygon(cPolygonParticle* p, cParticleEmitInfo* info, bool lite, u32 ownSize);
  bool stepPolygon(cPolygonParticle* p, bool lite);
  // The per-particle update of the class; false removes the particle.
  virtual bool stepParticle(cParticle* p) { return stepPolygon(static_cast<cPolygonParticle*>(p), false); }
  // The particle matrix of one blend of the states (r 0: previous, 1: current).
  virtual KxMatrix particleMatrix(const cPolygonParticle* p, f32 r) const;
  void valueHook(cParticle* p, u32* colour);
  void runPolygonUpdates(bool lite);
  void drawPolygons(cDraw* draw, u32 alpha, bool faded, bool lite);
};

class cParticleGeneratorAxisPolygon : public cParticleGeneratorPolygon {
  KX_DECLARE_DTI(cParticleGeneratorAxisPolygon)
 public:
  static constexpr u32 RECORD_SIZE = nDrawParam::recordSize<cAxisPolygonParticle>();
  bool setup(uEffect* unit, u32 entry, u32 serial) override;
  void reset() override;
  void draw(cDraw* draw, u32 alpha, void* work) override;
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;

 protected:
  bool stepParticle(cParticle* p) override;
  KxMatrix particleMatrix(const cPolygonParticle* p, f32 r) const override;
};

class cParticleGeneratorLitePolygon : public cParticleGeneratorPolygon {
  KX_DECLARE_DTI(cParticleGeneratorLitePolygon)
 public:
  bool setup(uEffect* unit, u32 entry, u32 serial) override;
  void reset() override;
  void draw(cDraw* draw, u32 alpha, void* work) override;
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;

 protected:
  bool stepParticle(cParticle* p) override { return stepPolygon(static_cast<cPolygonParticle*>(p), true); }
};
