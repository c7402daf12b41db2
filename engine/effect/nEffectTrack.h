#pragma once
// Key-frame tracks of the effect files: a 32-bit header (key count, single
// colour, time source, interpolation mode, loop) followed by keys sorted by
// frame, each a base and a random range. The evaluators turn a track, a
// frame and the caller's random draw into a value; they run for every live
// particle, so they allocate nothing and search linearly.
//
// A track is reached through its address and the bytes left in its block:
// one whose header and keys do not fit, or that has no keys, reads as its
// kind's fixed default, so nothing reads a key outside its file.
#include "engine/core/KxMath.h"

namespace nEffectTrack {

// The header's fields.
constexpr u32 HEADER_SIZE = 4;
constexpr u32 COUNT_MASK = 0xffu;
constexpr u32 SINGLE_COLOR = 1u << 9;
constexpr u32 SOURCE_SHIFT = 24;
constexpr u32 MODE_SHIFT = 27;
constexpr u32 LOOP = 1u << 30;
constexpr u32 GENERATOR_BIT = 1u << 31;
inline u32 keyCount(u32 header) { return header & COUNT_MASK; }
inline u32 timeSource(u32 header) { return (header >> SOURCE_SHIFT) & 7u; }
inline u32 mode(u32 header) { return (header >> MODE_SHIFT) & 7u; }
inline bool isLoop(u32 header) { return (header & LOOP) != 0; }

enum Mode : u32 { MODE_LINEAR = 0, MODE_CUBIC = 1, MODE_FOUR_KEY = 2, MODE_STEP = 3 };
// Key sizes in bytes, the frame included.
enum KeySize : u32 {
  KEY_INT = 8,
  KEY_FLOAT = 12,
  KEY_COLOR = 12,
  KEY_VECTOR2 = 20,
  KEY_VECTOR3 = 28,
  KEY_ANGLE = 28,
};
// What a key search answers.
enum Status : u32 {
  STATUS_BETWEEN = 0,  // between `index` and the key after it, at t
  STATUS_ON_KEY = 1,   // exactly on key `index`
  STATUS_FIRST = 2,    // at or before the first key (or the loop's seam)
  STATUS_LAST = 3,     // at or past the last key of a track that does not loop
};
struct KeySearch {
  u32 index = 0;
  u32 status = STATUS_FIRST;
  f32 t = 0.0f;  // 0 <= t < 1
};
struct KeySearchFixed {
  u32 index = 0;
  u32 status = STATUS_FIRST;
  u32 t = 0;  // in 1/256, 0-255
};

// The key at or before `frame` among `count` keys of `keySize` bytes.
KeySearch findKeyFrame(u32 count, const u8* keys, u32 keySize, bool loop, u32 frame);
KeySearchFixed findKeyFrameFixed(u32 count, const u8* keys, u32 keySize, bool loop, u32 frame);

// `size`: the bytes from `track` to the end of its block.
u32 evalKeyTrackInt(const u8* track, u32 size, u32 frame, u32 draw);
f32 evalKeyTrackFloat(const u8* track, u32 size, u32 frame, f32 draw);
// `draw` 0-256: 256 gives a key's second colour exactly.
u32 evalKeyTrackColor(const u8* track, u32 size, u32 frame, u32 draw);
KxVector2 evalKeyTrackVector2(const u8* track, u32 size, u32 frame, f32 drawX, f32 drawY);
KxVector3 evalKeyTrackVector(const u8* track, u32 size, u32 frame, f32 drawX, f32 drawY, f32 drawZ,
                             u32* status = nullptr);
// Keys of the vector-3 layout with the count, loop and mode given directly;
// `size` is the bytes from `keys` to the end of the block.
KxVector3 evalKeyFrameVector(u32 count, const u8* keys, u32 size, bool loop, u32 mode, u32 frame, f32 drawX,
                             f32 drawY, f32 drawZ, u32* status = nullptr);
// Radians (1/4096 of a turn per unit).
KxVector3 evalKeyTrackAngle(const u8* track, u32 size, u32 frame, u32 drawX, u32 drawY, u32 drawZ);

// A curve over 0-1: times T0, T1, T2, a closed flag (a 32-bit integer,
// non-zero closed) and values V0-V3, as eight 32-bit words.
struct UnitCurve {
  f32 time[3];
  s32 closed;
  f32 value[4];
};
static_assert(sizeof(UnitCurve) == 32);
// In [0, 1].
f32 evalUnitCurve(const UnitCurve& curve, f32 x);

// The primitive layer of a settings layer code.
u32 toPrimLayer(u32 code);

}  // namespace nEffectTrack
