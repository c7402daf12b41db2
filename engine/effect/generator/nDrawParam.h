#pragma once
// The draw-block fields and the bits the shared draw helpers of the
// generator types read and write, named once for the helpers and the list
// builders.
#include "engine/core/KxTypes.h"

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

// The billboard family's own draw-block fields.
namespace nBillboardParam {
constexpr u32 PIVOT = 96;  // s32 x2, texels from the frame's top left
constexpr u32 ANGLE = 368, SPIN = 376;  // float pairs
constexpr u32 ASPECT = 384, ASPECT_SPEED = 392;  // float pairs
constexpr u32 SPIN_DAMPING = 400, RANDOM_SIGN = 404, ROTATION_TRACK = 408;
// The size billboard's, after the same angle and spin pairs.
constexpr u32 WIDTH = 384, WIDTH_SPEED = 392, HEIGHT = 400, HEIGHT_SPEED = 408, PIVOT_RATIO = 416;
constexpr u32 SIZE_SPIN_DAMPING = 424, SIZE_RANDOM_SIGN = 428, SIZE_ROTATION_TRACK = 436, WIDTH_TRACK = 440,
              HEIGHT_TRACK = 444;
}  // namespace nBillboardParam
