#pragma once
// The values a drawing particle carries besides its position: the shader
// parameter and the size every drawing type keeps right after the common
// head, the texture-pattern state, the UV scroll, rotation and 3D scale
// records the types place in their part of the record, and the particle
// layouts of the billboard family. The draw-block fields the helpers read
// are named here too, once, for the helpers and the list builders.
#include "engine/core/KxMath.h"
#include "engine/effect/generator/cParticleGenerator.h"

namespace nDrawParam {
// Draw-block fields shared by every drawing type.
constexpr u32 SHADER_TRACK = 28;   // u16 track offset (0 none)
constexpr u32 SIZE_TRACK = 30;     // u16 track offset
constexpr u32 SHADER_PARAM = 32;   // float pair: base (the generator's draw value) and range
constexpr u32 SIZE = 40;           // float pair
constexpr u32 SIZE_RATE = 48;      // float pair
constexpr u32 SIZE_RATE_FACTOR = 56;  // f32, below the fade-record offset's 16 bits
// The drawing types' common fields.
constexpr u32 COLOR_MODE = 64;      // u8: colour mix mode, bits 0-5
constexpr u32 PATTERN_SWITCH = 65;  // u8: bit 0 the pattern track gives the speed (else the frame)
constexpr u32 COLOR_TRACK = 66;     // u16
constexpr u32 PATTERN_TRACK = 68;   // u16
constexpr u32 COLOR_A = 72, COLOR_B = 76;
constexpr u32 PATTERN_WORD = 80;    // u64
constexpr u32 PATTERN_SPEED = 88;   // f32 frames per update
constexpr u32 PATTERN_LARGEST = 92; // f32 the largest frame a frame track gives
static_assert(SIZE_RATE_FACTOR + 4 <= 62 && PATTERN_LARGEST + 4 <= 96);

// UV scroll parameters, a record of the draw block; its track offsets count
// from the draw block's start.
constexpr u32 UV_U = 0, UV_V = 8, UV_U_RATE = 16, UV_V_RATE = 24, UV_RATE_FACTOR = 32, UV_U_TRACK = 36,
              UV_V_TRACK = 38, UV_U_RELATIVE = 40, UV_V_RELATIVE = 41, UV_PARAMS_SIZE = 44;

// Parameter-word bits of the shared helpers.
enum : u32 {
  PARAM_SIZE_RATE = 1u << 8,
  PARAM_SPIN = 1u << 10,
  PARAM_U_RATE = 1u << 11,
  PARAM_V_RATE = 1u << 12,
  PARAM_SHADER_TRACK = 1u << 16,
  PARAM_PATTERN_TRACK = 1u << 19,
  PARAM_SIZE_TRACK = 1u << 20,
  PARAM_ROTATION_TRACK = 1u << 21,
  PARAM_SCALE_TRACK = 1u << 23,
  PARAM_U_TRACK = 1u << 29,
  PARAM_V_TRACK = 1u << 30,
  PARAM_MIRRORED = 0x4000,
};
// Particle flags the helpers read (set by the collision responses).
enum : u32 { FLAG_STOP_PATTERN = 0x0004, FLAG_STOP_ROTATION = 0x0008, FLAG_RESTITUTION = 0x2000 };
// Texture-pattern flags (of the draw block's word and of the state word).
enum : u32 {
  PATTERN_ANIMATE = 1u << 0,
  PATTERN_LOOP = 1u << 1,
  PATTERN_BACKWARDS = 1u << 2,
  PATTERN_REMOVE_AT_END = 1u << 3,
  PATTERN_MIRROR_U = 1u << 8,
  PATTERN_MIRROR_V = 1u << 9,
  PATTERN_RANDOM_MIRROR_U = 1u << 10,
  PATTERN_RANDOM_MIRROR_V = 1u << 11,
  PATTERN_ROTATE = 1u << 12,
  PATTERN_NO_BLEND = 1u << 13,
  PATTERN_ALWAYS_BLEND = 1u << 15,
};
// State-word bit of a particle whose pattern runs.
constexpr u64 STATE_PATTERN_ACTIVE = 1ull << 59;
// The frame a non-looping pattern stops at, past its last index.
constexpr f32 PATTERN_END_FRACTION = 0.99999f;
}  // namespace nDrawParam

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
