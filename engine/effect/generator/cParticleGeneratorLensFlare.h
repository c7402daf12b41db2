#pragma once
// The lens flare: every particle is a light whose screen point draws a row
// of flare sprites along the line from it through the view's centre. The
// row fades as the light leaves the screen, by the view fade of its own
// fade record and by the particle's life, and scales with the screen.
#include "engine/effect/generator/cParticleDrawRecord.h"
#include "engine/effect/generator/cParticleGenerator.h"

class cPrim;

// A flare particle; the elements' colours of both states follow the record.
struct cLensFlareParticle : cDrawParticle {
  KxVector3 local[2];  // direction in emitter space, per state
  KxVector3 world[2];  // the same turned by the joint
  f32 life[2];
  f32 trackRandom[3];  // the direction track's random vector
};

class cParticleGeneratorLensFlare : public cParticleGenerator {
  KX_DECLARE_DTI(cParticleGeneratorLensFlare)
 public:
  // 224 bytes over a head with a plain unit pointer; ours holds a weak reference.
  static constexpr u32 RECORD_SIZE = nDrawParam::recordSize<cLensFlareParticle>();
  static constexpr u32 VARIANT = 7;
  static constexpr u32 MAX_ELEMENTS = 255;
  static constexpr u32 PARAM_DIRECTION_TRACK = 0x00200000;
  static constexpr u32 DEFAULT_FLAG_0x4000 = 0x4000;
  // Draw-block fields.
  enum : u32 {
    D_WORD = 64,              // u8 element count; bits 8-11 axis, 12-15 order, 16-31 edge fade pixels
    D_DIRECTION_TRACK = 68,   // u16
    D_ANGLES = 72,            // three float pairs
    D_FADE = 112,             // 48-byte fade record
    D_ELEMENTS = 288,         // 32 bytes each
  };
  // Element fields.
  enum : u32 {
    E_WORD = 0, E_COLOUR = 4, E_PIVOT = 8, E_SCALE = 16, E_POSITION = 20, E_ANGLE = 24, E_ANGLE_PER_DISTANCE = 28,
    E_SIZE = 32,
  };
  // Fade-record flag that hides the flare.
  static constexpr u32 FADE_HIDDEN = 1u << 1;
  // The vertex's sprite parameter field, parameter 0.
  static constexpr u32 SPRITE_FIELD = 0x8000;
  static constexpr u32 PRIM_KIND = 13;

  u32 getElementNum() const { return mDraw.u8at(D_WORD); }
  u32 getEdgeFade() const { return mDraw.u32at(D_WORD) >> 16; }
  // The elements' colours of one state of a particle.
  u32* elementColours(cParticle* p, u32 state) const {
    return reinterpret_cast<u32*>(reinterpret_cast<u8*>(p) + RECORD_SIZE) + state * getElementNum();
  }

  bool setup(uEffect* unit, u32 entry, u32 serial) override;
  void reset() override;
  void translate(const KxVector3& v) override;
  void draw(cDraw* draw, u32 alpha, void* work) override;
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;

  // The screen point of a projected light by the device orientation kind.
  static KxVector2 orientPoint(f32 x, f32 y, f32 w, f32 h, u32 kind);
  // The draw alpha after the edge fade over r pixels; false skips the light.
  static bool edgeFade(f32 p, f32 q, f32 w, f32 h, u32 r, u32 alpha, u32* out);
  // The screen scale against the effect system's default screen size.
  static f32 screenScale(f32 w, f32 h, f32 defaultW, f32 defaultH);

  // One element's quad as the draw hands it to the writer.
  struct Quad {
    KxVector2 position;
    u32 colour = 0;
    u16 rect[4] = {};   // frame texels: x, y, width, height
    s32 pivot[2] = {};  // texels from the frame's top left
    u32 sizeFixed = 0;  // x 256
    u32 angle = 0;      // 1/4096 turn
    u32 shader = 0;     // 8.8
    u64 state = 0;
  };
  // The four 32-byte vertices in screen pixels, Y downwards.
  static void writeQuad(const Quad& q, u8 out[128]);

 private:
  void valueHook(cParticle* p, u32 state);
  KxVector3 directionAngles(cLensFlareParticle* p, bool birth);
};
