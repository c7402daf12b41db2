#pragma once
// The values a drawing particle carries besides its position: the shader
// parameter and the size every drawing type keeps right after the common
// head, the texture-pattern state, the UV scroll, rotation and 3D scale
// records the types place in their part of the record, and the particle
// layouts of the billboard family. The draw-block fields the helpers read
// are named in nDrawParam.h.
#include "engine/core/KxMath.h"
#include "engine/effect/generator/cParticleGenerator.h"
#include "engine/effect/generator/nDrawParam.h"


// What initPattern draws for a new particle.
struct cPatternStart {
  u16 flags = 0;
  u16 set = 0;
  f32 frame = 0.0f;
  f32 speed = 0.0f;
  f32 trackRandom = 0.0f;
};

// A particle's texture-pattern state: bits 0-15 flags, 16-31 set, 32-47
// frame count, 48-63 last frame index.
struct cPatternState {
  u64 word;
  f32 frame;
  f32 speed;
  u32 getFlags() const { return u32(word & 0xffff); }
  u32 getSet() const { return u32(word >> 16) & 0xffff; }
  u32 getCount() const { return u32(word >> 32) & 0xffff; }
  u32 getLast() const { return u32(word >> 48); }
};
static_assert(sizeof(cPatternState) == 16);

// The shader parameter: its value, its two states in 24.8 fixed point and
// the random its track is read with.
struct cParticleShaderParam {
  f32 value;
  u32 state[2];
  f32 trackRandom;
};
// The size of both states and its rate (the track's random while a
// per-frame track drives it).
struct cParticleSize {
  f32 size[2];
  f32 rate;
  u32 pad;
};
// The shared part right after the common head of every drawing type.
struct cParticleDrawHead {
  cParticleShaderParam shader;
  cParticleSize size;
};
static_assert(sizeof(cParticleDrawHead) == 32);

// The UV scroll record of a particle (32 bytes).
struct cUvScrollRecord {
  f32 uv[2][2];  // (U, V) per state
  f32 rate[2];   // U and V rates, or their track randoms
  f32 pad;
  f32 factor;
};
static_assert(sizeof(cUvScrollRecord) == 32);

// A rotation record: the angles of both states and the angular velocity
// (the track's random vector while a per-frame track drives it).
struct cParticleRotation {
  KxVector3 angle[2];
  KxVector3 spin;
};

// The common head and the shared part as one record.
struct cDrawParticle : cParticle {
  cParticleDrawHead draw;
};

// A billboard particle (also the light billboard's: aspect 1, no speed).
struct cBillboardParticle : cDrawParticle {
  enum { SIZE = 0, ANGLE = 1, ASPECT = 2, FRAME = 3 };
  cPatternState pattern;
  f32 shape[2][4];  // per state: size x scale, angle, aspect, pattern frame
  u32 colour[2];
  u32 baseColour;
  u16 colourSeed;
  f32 patternRandom;
  f32 spin;
  f32 aspectSpeed;
};

// A size-billboard particle.
struct cSizeBillboardParticle : cDrawParticle {
  enum { PIVOT_X = 0, PIVOT_Y = 1, WIDTH = 2, HEIGHT = 3 };
  cPatternState pattern;
  f32 extent[2][4];  // per state: pivot X, pivot Y, width, height
  f32 frame[2];
  u32 colour[2];
  f32 angle[2];
  u32 baseColour;
  u16 colourSeed;
  f32 patternRandom;
  f32 spin;
  f32 widthSpeed;
  f32 heightSpeed;
};

namespace nDrawParam {
// Every drawing type's record derives from cDrawParticle.
inline cParticleDrawHead* drawHead(cParticle* p) { return &static_cast<cDrawParticle*>(p)->draw; }
// A type's record size: its layout rounded to 16.
template <class T>
constexpr u32 recordSize() {
  return u32(sizeof(T) + 15) & ~15u;
}
}  // namespace nDrawParam

// The culling shapes a generator hands to the model units of its particles.
struct cVolumeRecord {
  enum : u32 { POINT_VALID = 1u << 0, SEGMENT_VALID = 1u << 8, VALUE_VALID = 1u << 16 };
  KxVector3 point;
  KxVector3 segment[2];
  f32 radius = 0.0f;
  f32 value = 0.0f;
  u32 flags = 0;  // bytes 0-2 the shapes above, bits 24-27 the unit's boundary type
};
