#pragma once
// The billboard types: every live particle is one camera-facing quad turned
// in the view plane, coloured by its own colour and the unit's alpha, and
// showing one frame of a texture pattern. The billboard has one size with an
// aspect, the size billboard a width and a height with a pivot ratio, and
// the light billboard is the billboard without tracks, aspect or fade.
#include "engine/effect/generator/cParticleDrawRecord.h"
#include "engine/effect/generator/cParticleGenerator.h"

class cPrim;

class cParticleGeneratorBillboard : public cParticleGenerator {
  KX_DECLARE_DTI(cParticleGeneratorBillboard)
 public:
  // 208 bytes over a head with a plain unit pointer; ours holds a weak reference.
  static constexpr u32 RECORD_SIZE = nDrawParam::recordSize<cBillboardParticle>();
  // Draw variants (mode-word bits 48-55).
  enum : u32 { VARIANT_PLAIN = 0, VARIANT_FADED = 25, VARIANT_SIZE_PLAIN = 10, VARIANT_SIZE_FADED = 34 };
  // Parameter-word bits of the family.
  enum : u32 {
    PARAM_SPIN_ON = 0x1,
    PARAM_WIDTH_SPEED = 0x2,
    PARAM_HEIGHT_SPEED = 0x4,
    PARAM_ASPECT_SPEED = 0x8,
    PARAM_COLOR_TRACK = 0x20000,
    PARAM_ANGLE_TRACK = 0x01000000,
    PARAM_WIDTH_TRACK = 0x02000000,
    PARAM_HEIGHT_TRACK = 0x04000000,
  };
  // Draw-block fields of the billboard and the light billboard.
  enum : u32 {
    D_PIVOT = 96, D_ANGLE = 368, D_SPIN = 376, D_ASPECT = 384, D_ASPECT_SPEED = 392, D_SPIN_DAMPING = 400,
    D_RANDOM_SIGN = 404, D_ROTATION_TRACK = 408,
  };
  static constexpr f32 ASPECT_MAX = 15.9375f;

  bool setup(uEffect* unit, u32 entry, u32 serial) override;
  void reset() override;
  void translate(const KxVector3& v) override;
  void draw(cDraw* draw, u32 alpha, void* work) override;
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;

  // The particle's draw-state word: draw-block bits 24-31 in bits 5-12, the
  // pattern's mirror and rotate bits in 26-28, the generator's draw state on top.
  u64 getParticleDrawWord(const cPatternState& pattern) const;
  // The recorder, sort key, LOD mask and bound textures of one draw; false
  // when nothing can be drawn.
  struct DrawSetup {
    cPrim* prim = nullptr;
    s32 key = 0;
    u32 lodMask = 0;
  };
  bool beginDraw(cDraw* draw, DrawSetup* out);

 protected:
  // Colour of birth and of each step, by the life mode.
  u32 lifeScaled(u32 colour, const cParticle* p) const;
  // The base colour from the colour track (with the seed kept) or the first pair.
  u32 initBaseColor(cParticle* p, u16* seed);
  u32 trackColor(const cParticle* p, u16 seed) const;
  // Angle and spin of birth: angle, spin and random-sign fields, rotation
  // track field (0: none).
  void initAngle(cParticle* p, u32 angleAt, u32 spinAt, u32 signAt, u32 signMask, u32 trackAt, f32* angle,
                 f32* spin);
  // One step of the angle; spin damping and rotation track fields.
  void stepAngle(cParticle* p, f32* angle, f32* spin, u32 dampingAt, u32 trackAt);
  // The hook of the draw nibble with a colour and a shader value.
  void valueHook(cParticle* p, u32* colour);
  void finishBirth(cParticle* p, u32* colours);
  bool stepBillboard(cBillboardParticle* p, bool lite);
  bool initBillboard(cBillboardParticle* p, bool lite);
};

class cParticleGeneratorSizeBillboard : public cParticleGeneratorBillboard {
  KX_DECLARE_DTI(cParticleGeneratorSizeBillboard)
 public:
  static constexpr u32 RECORD_SIZE = nDrawParam::recordSize<cSizeBillboardParticle>();
  enum : u32 {
    D_WIDTH = 384, D_WIDTH_SPEED = 392, D_HEIGHT = 400, D_HEIGHT_SPEED = 408, D_PIVOT_RATIO = 416,
    D_SIZE_SPIN_DAMPING = 424, D_SIZE_RANDOM_SIGN = 428, D_SIZE_ROTATION_TRACK = 436, D_WIDTH_TRACK = 440,
    D_HEIGHT_TRACK = 444,
  };

  bool setup(uEffect* unit, u32 entry, u32 serial) override;
  void reset() override;
  void draw(cDraw* draw, u32 alpha, void* work) override;
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;

 protected:
  // Width or height of birth: its track, base and speed fields.
  f32 initExtent(cParticle* p, u32 trackAt, u32 baseAt, u32 speedAt, u32 trackBit, u32 speedBit, f32* speed);
  // One step of it; false when it falls to 0 or below.
  bool stepExtent(cParticle* p, f32* value, f32 previous, f32 speed, u32 trackAt, u32 trackBit, u32 speedBit);
  bool stepSizeBillboard(cSizeBillboardParticle* p);
};

class cParticleGeneratorLiteBillboard : public cParticleGeneratorBillboard {
  KX_DECLARE_DTI(cParticleGeneratorLiteBillboard)
 public:
  void reset() override;
  void draw(cDraw* draw, u32 alpha, void* work) override;
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;
};
