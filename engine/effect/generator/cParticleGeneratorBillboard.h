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
    D_PIVOT = nBillboardParam::PIVOT, D_ANGLE = nBillboardParam::ANGLE, D_SPIN = nBillboardParam::SPIN,
    D_ASPECT = nBillboardParam::ASPECT, D_ASPECT_SPEED = nBillboardParam::ASPECT_SPEED,
    D_SPIN_DAMPING = nBillboardParam::SPIN_DAMPING, D_RANDOM_SIGN = nBillboardParam::RANDOM_SIGN,
    D_ROTATION_TRACK = nBillboardParam::ROTATION_TRACK,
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

  // One particle's quad as the draw hands it to a writer.
  struct Quad {
    KxVector3 position;
    u32 colour = 0;
    u64 state = 0;
    u16 rect[4] = {};    // the frame's texels: x, y, width, height
    s32 pivot[2] = {};   // billboard: texels from the top left; size billboard: world units
    f32 size[2] = {};    // size billboard: width and height in world units
    u32 shader = 0;      // 8.8
    u32 sizeFixed = 0;   // billboard: size x 256
    u32 angle = 0;       // 1/4096 turn
    u32 aspect = 16;     // billboard: aspect x 16
    u32 group = 0;
  };
  // The four 32-byte vertices of a quad; false when it is not drawn (alpha
  // 0 or outside the depth range).
  static bool writeBillboardQuad(const Quad& q, bool pivot, s32 spriteParam, u8 out[128]);
  static bool writeSizeBillboardQuad(const Quad& q, bool pivot, s32 spriteParam, u8 out[128]);
  // Sort key and packet of one quad; the recorder's result (14 for a negative key).
  static u32 addQuad(cPrim* prim, const cDraw* draw, const Quad& q, s32 key, const u8 vertices[128]);

 protected:
  // The base colour from the colour track (with the seed kept) or the first pair.
  u32 initBaseColor(cParticle* p, u16* seed);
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
  // The whole step of the plain and lite billboards; `lite` drops the tracks and extra vectors.
  bool updateBillboards(bool lite);
  // The draw nibble's hook on every live particle of record type `T`.
  template <class T>
  void hookValues();
  bool initBillboard(cBillboardParticle* p, bool lite);
  // The draw of every live particle; `faded` with the view fade.
  void drawBillboards(cDraw* draw, u32 alpha, bool faded);
  // The quad draw of every live particle of record type `T`: the set-up, fade,
  // placement, animation cell (by `frameAt` of a state), shader value and group
  // shared, then `fill` for the type's own fields and `Write` for its layout.
  template <class T, bool (*Write)(const Quad&, bool, s32, u8*), class FrameAt, class Fill>
  void drawQuads(cDraw* draw, u32 alpha, bool faded, FrameAt frameAt, Fill fill);
  // The draw alpha faded from the emitter (once) or from a position and an axis.
  struct Fade {
    cFadeRecord record;
    KxVector3 camera;
    bool perParticle = false;
  };
  bool prepareFade(const cDraw* draw, u32* alpha, Fade* fade) const;
  s32 fadeAt(const Fade& f, const KxVector3& at, const KxVector3& axis, s32 alpha) const;
  // The interpolated colour and the draw alpha on it; false below one step of alpha.
  bool blendColour(u32 previous, u32 current, u32 alpha, u32* out) const;
  // A quad's position and colour between the particle's states (colour: its
  // two state colours), under the fade when `faded`; false when hidden.
  bool placeQuad(const cParticle* p, const u32* colour, u32 alpha, bool faded, const Fade& fade, f32 t, Quad* q) const;
};

class cParticleGeneratorSizeBillboard : public cParticleGeneratorBillboard {
  KX_DECLARE_DTI(cParticleGeneratorSizeBillboard)
 public:
  static constexpr u32 RECORD_SIZE = nDrawParam::recordSize<cSizeBillboardParticle>();
  enum : u32 {
    D_WIDTH = nBillboardParam::WIDTH, D_WIDTH_SPEED = nBillboardParam::WIDTH_SPEED, D_HEIGHT = nBillboardParam::HEIGHT,
    D_HEIGHT_SPEED = nBillboardParam::HEIGHT_SPEED, D_PIVOT_RATIO = nBillboardParam::PIVOT_RATIO,
    D_SIZE_SPIN_DAMPING = nBillboardParam::SIZE_SPIN_DAMPING, D_SIZE_RANDOM_SIGN = nBillboardParam::SIZE_RANDOM_SIGN,
    D_SIZE_ROTATION_TRACK = nBillboardParam::SIZE_ROTATION_TRACK, D_WIDTH_TRACK = nBillboardParam::WIDTH_TRACK,
    D_HEIGHT_TRACK = nBillboardParam::HEIGHT_TRACK,
  };

  bool setup(uEffect* unit, u32 entry, u32 serial) override;
  void reset() override;
  void draw(cDraw* draw, u32 alpha, void* work) override;
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;

 protected:
  // One step of a width or height; false when it falls to 0 or below.
  bool stepExtent(cParticle* p, f32* value, f32 previous, f32 speed, u32 trackAt, u32 trackBit, u32 speedBit);
  bool stepSizeBillboard(cSizeBillboardParticle* p);
  void drawSizeBillboards(cDraw* draw, u32 alpha, bool faded);
};

class cParticleGeneratorLiteBillboard : public cParticleGeneratorBillboard {
  KX_DECLARE_DTI(cParticleGeneratorLiteBillboard)
 public:
  void reset() override;
  void draw(cDraw* draw, u32 alpha, void* work) override;
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;
};
