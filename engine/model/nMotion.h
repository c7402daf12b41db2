#pragma once
// The key decoders of motion tracks and float curves. Keys stay compressed
// in the file image; a cursor remembers the key it used last, so playing
// forward or backward steps only a few keys per call, and a jump back near
// the start restarts from the first key instead of walking back.
//
// Tracks and curves here are the loaders' resolved records: the key run was
// walked once at load to its end inside the image, so a cursor never steps
// past it.
#include "engine/core/KxMath.h"

namespace nMotion {

// Key formats of tracks.
enum : u8 {
  FORMAT_ZERO = 0,
  FORMAT_CONSTANT = 1,
  FORMAT_CONSTANT2 = 2,
  FORMAT_VECTOR3 = 3,
  FORMAT_VECTOR3_16 = 4,
  FORMAT_VECTOR3_8 = 5,
  FORMAT_QUAT_14 = 6,
  FORMAT_QUAT_7 = 7,
  FORMAT_VECTOR3_FRAME = 8,
  FORMAT_QUAT_FRAME = 9,
  FORMAT_ZERO2 = 10,
  FORMAT_QUAT_X = 11,
  FORMAT_QUAT_Y = 12,
  FORMAT_QUAT_Z = 13,
  FORMAT_QUAT_11 = 14,
  FORMAT_QUAT_9 = 15,
  FORMAT_COUNT = 16,
};

// Track usages.
enum : u8 { USAGE_ROTATION = 0, USAGE_TRANSLATION = 1, USAGE_SCALE = 2, USAGE_ROOT_ROTATION = 3, USAGE_ROOT_TRANSLATION = 4 };

struct Track {
  u8 format = 0;
  u8 usage = 0;
  u8 jointNo = 0;
  f32 weight = 0.0f;
  const u8* keys = nullptr;  // inside the list's image; null for formats without keys
  u32 keyNum = 0;            // keys in the run, its length-0 key included; one per frame for 8 and 9
  KxVector4 constant;        // formats 1 and 2
  KxVector4 scale{1, 1, 1, 1};  // dequantisation bounds
  KxVector4 bias;
};

struct TrackCursor {
  const Track* track = nullptr;
  f32 start = 0.0f;  // start frame of the current key
  const u8* key = nullptr;
  f32 weight = 0.0f;
};

// Bytes of one key, 0 for formats without keys.
u32 getKeySize(u32 format);
// Whether the format is one of the sixteen.
inline bool isKnownFormat(u32 format) { return format < FORMAT_COUNT; }
// Whether the format's keys read the dequantisation bounds.
bool usesBounds(u32 format);
// Whether the file carries a bounds record for the format.
bool hasBoundsRecord(u32 format);
// Whether the format stores one key per frame (8 and 9) instead of runs.
bool hasKeyPerFrame(u32 format);

// The track record the motion and camera lists share, and the bounds record
// it points at.
constexpr u32 TRACK_RECORD_SIZE = 48, BOUNDS_RECORD_SIZE = 32;
// Reads a track record's format, weight, constant and bounds, the bounds
// from `image` of `size` bytes. `*keysAt` is the key run's offset for a
// format with keys (non-zero and inside the image), else 0; the run itself is
// the caller's to measure. False for an unknown format, or a bounds record or
// key run that is missing or outside.
bool readTrackRecord(const u8* record, const u8* image, u64 size, Track* track, u64* keysAt);
// The number of frames to the next key stored in a key (formats with lengths).
u32 getKeyLength(u32 format, const u8* key);
// Walks a key run from `keys`, `bytes` of image after it, to its length-0
// key: the number of keys including that one, or 0 when the run leaves the
// bytes. Formats 8 and 9 have `framesFor89` keys, one per frame.
u32 measureTrack(u32 format, const u8* keys, u64 bytes, u32 framesFor89);

void initTrack(TrackCursor* cursor, const Track* track);
// Four floats, a vector or a quaternion by the track's format; moves the cursor.
KxVector4 evalTrack(TrackCursor* cursor, f32 frame);

// The float curves of the camera lists.
enum : u8 { CURVE_ZERO = 0, CURVE_ZERO_KEYS = 1, CURVE_BASE = 2, CURVE_FLOAT = 3, CURVE_16 = 4, CURVE_8 = 5, CURVE_FORMAT_COUNT = 6 };

struct CPARAM_FLOATKEY {
  f32 value;
  u32 frames;
};
struct CPARAM_FLOATKEY_16 {
  u16 value;
  u16 frames;
};
struct CPARAM_FLOATKEY_8 {
  u8 value;
  u8 frames;
};
static_assert(sizeof(CPARAM_FLOATKEY) == 8 && sizeof(CPARAM_FLOATKEY_16) == 4 && sizeof(CPARAM_FLOATKEY_8) == 2);

u32 getFrame_KEY(const CPARAM_FLOATKEY& key);
u32 getFrame_KEY(const CPARAM_FLOATKEY_16& key);
u32 getFrame_KEY(const CPARAM_FLOATKEY_8& key);

struct Curve {
  u8 format = 0;
  f32 base = 0.0f;
  f32 scale = 0.0f;
  const u8* keys = nullptr;
  u32 keyNum = 0;
};

struct CurveCursor {
  const Curve* curve = nullptr;
  f32 start = 0.0f;
  const u8* key = nullptr;
  f32 weight = 0.0f;
};

u32 getCurveKeySize(u32 format);
// As measureTrack for a curve: formats 3-5 end at a key of frame count 0;
// the others read no keys and answer 0. Formats above 5 are not curves.
u32 measureCurve(u32 format, const u8* keys, u64 bytes);

void initCurve(CurveCursor* cursor, const Curve* curve);
f32 evalCurve(CurveCursor* cursor, f32 frame);

// 1 / sqrt(x): a 256-entry table estimate (about 9 bits) refined by one
// Newton step in plain float arithmetic, so the same bits on every machine;
// relative error under 6e-6. Zero answers a large finite factor (zero stays
// zero), +inf answers 0, negatives and NaN answer NaN.
f32 rsqrtEstimate(f32 x);

}  // namespace nMotion
