#pragma once
// The filter generator draws nothing itself: each particle owns one
// radial-blur screen filter, made at its birth and killed with it. Once a
// frame, after the effect unit has stepped, the generator writes every
// particle's centre, colour, strength, depth range, angle culling and
// priority into its filter. All of it runs on the game thread.
#include "engine/effect/generator/cParticleDrawRecord.h"
#include "engine/effect/generator/cParticleGenerator.h"

class uRadialBlurFilter;
struct uRadialBlurFilterParam;

// A filter particle: the common head and the shared draw part, then its
// depth range, blur colour and life value per state and the track colour.
struct cFilterParticle : cDrawParticle {
  f32 depth[2][2];  // per state: start depth, end depth
  f32 blur[2][4];   // per state: red, green, blue, strength
  f32 life[2];
  u32 colour;
  u16 colourSeed;
};

class cParticleGeneratorFilter : public cParticleGenerator {
  KX_DECLARE_DTI(cParticleGeneratorFilter)
 public:
  static constexpr u32 RECORD_SIZE = nDrawParam::recordSize<cFilterParticle>();
  static constexpr u32 VARIANT = 52;
  // Draw-block fields of the type.
  enum : u32 {
    D_KIND = 64,              // u8: 0 radial blur, other values make no filter
    D_SWITCH = 65,            // u8: bit 0 screen attenuation, bit 1 the depth range changes
    D_PRIORITY_BASE = 66,     // u16
    D_COLOR_TRACK = 68,       // u16
    D_ATTENUATE_DIST = 70,    // u16 pixels
    D_ATTENUATE_RATE = 72,    // f32
    D_START_Z = 80, D_END_Z = 84,
    D_START_Z_STEP = 88, D_END_Z_STEP = 92,
    D_MODE_3D = 98,           // u8: 1 the centre follows the particle
    D_CENTER_X = 104, D_CENTER_Y = 108,
    D_BLUR_COLOR = 112,       // f32 x3
    D_BLUR_STRENGTH = 124,
  };
  enum : u32 { SWITCH_ATTENUATE = 1u << 0, SWITCH_DEPTH_STEP = 1u << 1 };
  // Parameter-word bits of the type.
  enum : u32 { PARAM_BLUR_FROM_COLOR = 0x1, PARAM_BLUR_FROM_SHADER = 0x2, PARAM_COLOR_TRACK = 0x20000 };
  // The parameter image's fixed settings.
  static constexpr f32 BIAS = 0.045f, BLEND_RATE = 0.5f;
  static constexpr u32 SAMPLE_COUNT = 3;

  bool setup(uEffect* unit, u32 entry, u32 serial) override;
  void reset() override;
  void translate(const KxVector3& v) override;
  void hook() override;
  void draw(cDraw*, u32, void*) override {}
  bool initParticle(cParticle* p, cParticleEmitInfo* info) override;
  bool updateParticles() override;

  // Red, green, blue and strength of a particle's blur.
  KxVector4 calcBlurColor(const cFilterParticle* p) const;
  // The filter unit of a particle; null once it is gone.
  uRadialBlurFilter* getFilter(cParticle* p) const;
  // The priority the late hook gives a particle's filter.
  u32 getFilterPriority(const cParticle* p) const;
  // True when the late hook writes the filters this frame.
  bool isHookDue() const;

 protected:
  // A new filter unit in the effect system's filter line; false when none
  // could be made or the unit system refused it.
  bool createFilter(cFilterParticle* p, f32 life);
  // The parameter image of this frame without the per-particle fields.
  void buildImage(uRadialBlurFilterParam* image) const;
};
