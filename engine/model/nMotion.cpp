/*
 * Turns the compressed keys of motion tracks and float curves into values at any frame. A track
 * record is first checked by readTrackRecord and its key run measured by measureTrack, so that
 * evalTrack can rely on the run ending inside the image. evalTrack moves the cursor to the key
 * interval around the frame, decodes one key or two, and blends them; rotations are then
 * normalised through rsqrtEstimate. Curves take the same path through measureCurve and evalCurve,
 * without the normalising. Evaluation changes only the cursor, so several cursors can play one
 * track.
 */
#include "engine/model/nMotion.h"

#include <bit>
#include <limits>

#include "engine/core/KxBytes.h"

namespace nMotion {

namespace {

// Reads exactly six bytes, so a six-byte key at the very end of the image is not overrun.
u64 read48(const u8* p) { return u64(kxRead32(p)) | u64(kxRead16(p + 4)) << 32; }

KxVector4 readVector4(const u8* p) { return {kxReadF32(p), kxReadF32(p + 4), kxReadF32(p + 8), kxReadF32(p + 12)}; }

// A stored quantised field c of D + 16 steps becomes (c - 8) / D.
f32 dequant(u32 c, f32 d) { return (f32(c) - 8.0f) / d; }

// Shifting left by 18 drops the neighbouring fields' bits and puts bit 13 at the sign; shifting
// back extends it. A field of 0x3000 becomes -4096, so -1.0; the range is -2 to just under 2.
f32 signed14(u64 word, u32 shift) {
  const s32 v = s32(u32(word >> shift) << 18) >> 18;
  return f32(v) / 4096.0f;
}

// Decided by the key format, not by the track's usage. It selects the sign flip in blend and the
// normalising in blend and single, so a new quaternion format must be listed here.
bool isRotation(u32 format) {
  switch (format) {
    case FORMAT_QUAT_14:
    case FORMAT_QUAT_7:
    case FORMAT_QUAT_FRAME:
    case FORMAT_QUAT_X:
    case FORMAT_QUAT_Y:
    case FORMAT_QUAT_Z:
    case FORMAT_QUAT_11:
    case FORMAT_QUAT_9: return true;
    default: return false;
  }
}

// Maps 0 to bias and 1 to bias + scale. Stored fields overshoot both ends a little: a byte of 0
// dequantises to -8/240 and 255 to 247/240. Vector formats pass w as 0 and drop the resulting
// bias.w.
KxVector4 bounded(const Track& t, f32 x, f32 y, f32 z, f32 w) {
  return {t.bias.x + t.scale.x * x, t.bias.y + t.scale.y * y, t.bias.z + t.scale.z * z, t.bias.w + t.scale.w * w};
}

// The key's components before interpolation.
KxVector4 decode(const Track& t, const u8* k) {
  switch (t.format) {
    case FORMAT_VECTOR3:
    case FORMAT_VECTOR3_FRAME: return {kxReadF32(k), kxReadF32(k + 4), kxReadF32(k + 8), 0.0f};
    case FORMAT_QUAT_FRAME: return {kxReadF32(k), kxReadF32(k + 4), kxReadF32(k + 8), kxReadF32(k + 12)};
    case FORMAT_VECTOR3_16: {
      const KxVector4 v = bounded(t, dequant(kxRead16(k), 65520.0f), dequant(kxRead16(k + 2), 65520.0f),
                                  dequant(kxRead16(k + 4), 65520.0f), 0.0f);
      return {v.x, v.y, v.z, 0.0f};
    }
    case FORMAT_VECTOR3_8: {
      const KxVector4 v = bounded(t, dequant(k[0], 240.0f), dequant(k[1], 240.0f), dequant(k[2], 240.0f), 0.0f);
      return {v.x, v.y, v.z, 0.0f};
    }
    case FORMAT_QUAT_14: {
      // The four 14-bit fields take bits 0 to 55, x highest; the eighth byte is left for the key
      // length.
      const u64 w = kxRead64(k);
      return {signed14(w, 42), signed14(w, 28), signed14(w, 14), signed14(w, 0)};
    }
    case FORMAT_QUAT_7: {
      const u32 w = kxRead32(k);
      return bounded(t, dequant((w >> 21) & 0x7f, 112.0f), dequant((w >> 14) & 0x7f, 112.0f),
                     dequant((w >> 7) & 0x7f, 112.0f), dequant(w & 0x7f, 112.0f));
    }
    case FORMAT_QUAT_X:
    case FORMAT_QUAT_Y:
    case FORMAT_QUAT_Z: {
      // Only one axis component and w are stored, 14 bits each; the other two components come
      // straight from the bias. The top four bits are the key length.
      const u32 w = kxRead32(k);
      const f32 a = dequant(w & 0x3fff, 16368.0f), b = dequant((w >> 14) & 0x3fff, 16368.0f);
      KxVector4 v{t.bias.x, t.bias.y, t.bias.z, t.bias.w + t.scale.w * b};
      if (t.format == FORMAT_QUAT_X) v.x += t.scale.x * a;
      if (t.format == FORMAT_QUAT_Y) v.y += t.scale.y * a;
      if (t.format == FORMAT_QUAT_Z) v.z += t.scale.z * a;
      return v;
    }
    case FORMAT_QUAT_11: {
      const u64 v = read48(k);
      const u32 x = u32(v & 0x7ff);
      // y is split: its upper five bits sit at bits 11-15 and its lower six at 16-21, so parts 3
      // and 5 give 3 * 64 + 5 = 197. z likewise has its lowest bit apart, at bit 32.
      const u32 y = u32((v >> 11) & 0x1f) * 64 + u32((v >> 16) & 0x3f);
      const u32 z = u32((v >> 22) & 0x3ff) * 2 + u32((v >> 32) & 1);
      const u32 w = u32((v >> 33) & 0x7ff);
      return bounded(t, dequant(x, 2032.0f), dequant(y, 2032.0f), dequant(z, 2032.0f), dequant(w, 2032.0f));
    }
    case FORMAT_QUAT_9: {
      // Each component's low bits are held in the low end of the following byte. With k[0] = 0x80
      // and bit 0 of k[1] set, x is 257, which dequantises to 249/496.
      const u32 x = u32(k[0]) * 2 + (k[1] & 1);
      const u32 y = u32(k[1] >> 1) * 4 + (k[2] & 3);
      const u32 z = u32(k[2] >> 2) * 8 + (k[3] & 7);
      const u32 w = u32(k[3] >> 3) * 16 + (k[4] & 15);
      return bounded(t, dequant(x, 496.0f), dequant(y, 496.0f), dequant(z, 496.0f), dequant(w, 496.0f));
    }
    default: return {};
  }
}

KxVector4 normalise(const KxVector4& q) {
  const f32 r = rsqrtEstimate(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return {q.x * r, q.y * r, q.z * r, q.w * r};
}

// Used where no following key may be read: at the end of a run or before its first key.
KxVector4 single(const Track& t, const u8* k) {
  const KxVector4 v = decode(t, k);
  return isRotation(t.format) ? normalise(v) : v;
}

// Reads the key after k as well, so the caller must not pass the last key of a run.
KxVector4 blend(const Track& t, const u8* k, f32 f) {
  const KxVector4 a = decode(t, k);
  KxVector4 b = decode(t, k + getKeySize(t.format));
  const f32 g = 1.0f - f;
  if (!isRotation(t.format)) return {a.x * g + b.x * f, a.y * g + b.y * f, a.z * g + b.z * f, a.w * g + b.w * f};
  // The short way round.
  if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  // A linear blend of unit quaternions comes out shorter than 1, so it needs normalising again.
  return normalise({a.x * g + b.x * f, a.y * g + b.y * f, a.z * g + b.z * f, a.w * g + b.w * f});
}

// The square root for building the table below at compile time: Newton's
// iteration from above stops when it no longer falls.
constexpr f64 ctSqrt(f64 v) {
  // Starting from v is at or above the root only for v of at least 1, which the table's interval
  // ends in [1, 4] meet. A smaller v would end the loop at once with v itself.
  f64 s = v;
  for (;;) {
    const f64 n = 0.5 * (s + v / s);
    if (n >= s) return s;
    s = n;
  }
}

// The estimate of 1 / sqrt(m) for m in [1, 4), split into 256 equal-width
// intervals: index bit 7 clear is [1, 2) (even exponent), set is [2, 4) (odd
// exponent), bits 0-6 are the top seven mantissa bits. Each entry is the
// constant 2 / (sqrt(a) + sqrt(b)) for its interval [a, b], which balances the
// relative error at both ends (at most 2^-9), rounded to a float in (0.5, 1)
// and kept as its 23 mantissa bits. The Newton step squares that error to
// under 6e-6.
struct RsqrtTable {
  u32 mantissa[256];
};

constexpr RsqrtTable buildRsqrtTable() {
  RsqrtTable t{};
  for (u32 i = 0; i < 256; ++i) {
    const f64 octave = (i & 128) ? 2.0 : 1.0;
    const f64 a = octave * (1.0 + f64(i & 127) / 128.0);
    const f64 b = octave * (1.0 + f64((i & 127) + 1) / 128.0);
    // All entries lie in (0.5, 1) and share one exponent, so masking it off loses nothing. Entry 0
    // covers [1, 1.0078] and holds about 0.99805.
    t.mantissa[i] = std::bit_cast<u32>(f32(2.0 / (ctSqrt(a) + ctSqrt(b)))) & 0x7fffffu;
  }
  return t;
}

constexpr RsqrtTable kRsqrt = buildRsqrtTable();

// x positive and normal, bits its pattern.
f32 rsqrtNormal(f32 x, u32 bits) {
  const u32 e = bits >> 23;  // biased exponent, 1..254
  // x = 2^(e - 127) * m: an even unbiased exponent (odd e) reads m in [1, 2),
  // an odd one folds a factor 2 into m. The answer's exponent is
  // 126 - floor((e - 127) / 2), as every table value lies in (0.5, 1).
  const u32 index = (e & 1 ? 0u : 128u) | ((bits >> 16) & 127);
  // For x = 4, e is 129 and the index 0; the exponent field becomes 190 - 65 = 125, which halves
  // the entry to about 0.49903. The Newton step then gives about 0.499997.
  const f32 y = std::bit_cast<f32>((190 - ((e + 1) >> 1)) << 23 | kRsqrt.mantissa[index]);
  const f32 h = 0.5f * x;
  return y * (1.5f - h * y * y);
}

}  // namespace

f32 rsqrtEstimate(f32 x) {
  const u32 bits = std::bit_cast<u32>(x);
  // One unsigned compare picks the positive normal numbers: zero and denormals wrap round to huge
  // values, while infinity, NaN and negatives stay at or above the limit.
  if (bits - 0x00800000u < 0x7f000000u) return rsqrtNormal(x, bits);
  // A zero length answers a large finite factor, so a zero quaternion stays
  // zero instead of turning into NaN.
  if ((bits & 0x7fffffffu) == 0) return 0x1.1307c8p+64f;
  // Minus zero has already been answered, so patterns above this one are NaN or truly negative.
  if (bits == 0x7f800000u) return 0.0f;                                   // +inf
  if (bits > 0x7f800000u) return std::numeric_limits<f32>::quiet_NaN();  // NaN or negative
  // Denormals are scaled into the normal range (both scalings exact).
  const f32 scaled = x * 0x1p24f;
  // Scaling x by 2^24 shrinks the result by 2^12, which is multiplied back here. Even the smallest
  // denormal, 2^-149, becomes normal at 2^-125.
  return rsqrtNormal(scaled, std::bit_cast<u32>(scaled)) * 0x1p12f;
}

u32 getKeySize(u32 format) {
  // Indexed by format, so the order must follow the enum. Sizes include the length: format 3 has
  // three floats and a four-byte length, while format 8, one key per frame, has only the floats.
  static constexpr u8 kSize[FORMAT_COUNT] = {0, 0, 0, 16, 8, 4, 8, 4, 12, 16, 0, 4, 4, 4, 6, 5};
  return format < FORMAT_COUNT ? kSize[format] : 0;
}

bool usesBounds(u32 format) {
  return format == FORMAT_VECTOR3_16 || format == FORMAT_VECTOR3_8 || format == FORMAT_QUAT_7 ||
         (format >= FORMAT_QUAT_X && format <= FORMAT_QUAT_9);
}

bool hasBoundsRecord(u32 format) { return usesBounds(format) || format == FORMAT_ZERO2; }

bool hasKeyPerFrame(u32 format) { return format == FORMAT_VECTOR3_FRAME || format == FORMAT_QUAT_FRAME; }

// Leaves usage, jointNo, keys and keyNum for the caller to fill. On failure the track may already
// be partly written.
bool readTrackRecord(const u8* record, const u8* image, u64 size, Track* track, u64* keysAt) {
  constexpr u32 kFormatAt = 0, kWeightAt = 4, kKeysAt = 16, kConstantAt = 24, kBoundsAt = 40;
  *keysAt = 0;
  track->format = record[kFormatAt];
  track->weight = kxReadF32(record + kWeightAt);
  track->constant = readVector4(record + kConstantAt);
  if (!isKnownFormat(track->format)) return false;
  const u64 boundsAt = kxRead64(record + kBoundsAt);
  if (usesBounds(track->format) && !boundsAt) return false;
  // FORMAT_ZERO2 may carry a bounds record but decodes no keys, so a zero offset is accepted for
  // it and only a record that is present gets checked.
  if (hasBoundsRecord(track->format) && boundsAt) {
    if (!kxInside(boundsAt, BOUNDS_RECORD_SIZE, size)) return false;
    track->scale = readVector4(image + boundsAt);
    track->bias = readVector4(image + boundsAt + 16);
  }
  if (!getKeySize(track->format)) return true;
  const u64 at = kxRead64(record + kKeysAt);
  // Checks only where the run starts; measureTrack has to prove that the rest of it fits.
  if (!at || at >= size) return false;
  *keysAt = at;
  return true;
}

u32 getKeyLength(u32 format, const u8* k) {
  switch (format) {
    case FORMAT_VECTOR3: return kxRead32(k + 12);
    case FORMAT_VECTOR3_16: return kxRead16(k + 6);
    case FORMAT_VECTOR3_8: return k[3];
    case FORMAT_QUAT_14: return k[7];
    case FORMAT_QUAT_7:
    case FORMAT_QUAT_X:
    case FORMAT_QUAT_Y:
    // The length shares its byte with value bits, so these formats span at most 15 frames per key.
    case FORMAT_QUAT_Z: return k[3] >> 4;
    case FORMAT_QUAT_11: return k[5] >> 4;
    case FORMAT_QUAT_9: return k[4] >> 4;
    case FORMAT_VECTOR3_FRAME:
    case FORMAT_QUAT_FRAME: return 1;
    default: return 0;
  }
}

u32 measureTrack(u32 format, const u8* keys, u64 bytes, u32 framesFor89) {
  const u32 size = getKeySize(format);
  if (!size || !keys) return 0;
  if (hasKeyPerFrame(format)) {
    // The product is taken in 64 bits, so a huge frame count cannot wrap and pass the check.
    if (!framesFor89 || u64(framesFor89) * size > bytes) return 0;
    return framesFor89;
  }
  u64 at = 0;
  for (u32 n = 1;; ++n, at += size) {
    // Testing at first keeps the subtraction from wrapping, and the key is read only once all of
    // it is known to fit.
    if (at > bytes || size > bytes - at) return 0;
    // The closing key counts too: lengths 10, 5, 0 give 3.
    if (getKeyLength(format, keys + at) == 0) return n;
    if (n == ~0u) return 0;
  }
}

void initTrack(TrackCursor* cursor, const Track* track) {
  cursor->track = track;
  cursor->start = 0.0f;
  cursor->key = track ? track->keys : nullptr;
  cursor->weight = track ? track->weight : 0.0f;
}

KxVector4 evalTrack(TrackCursor* c, f32 frame) {
  const Track* t = c->track;
  // The identity rotation, whatever the track was meant to drive.
  if (!t) return {0.0f, 0.0f, 0.0f, 1.0f};
  if (t->format == FORMAT_CONSTANT || t->format == FORMAT_CONSTANT2) return t->constant;
  const u32 size = getKeySize(t->format);
  if (!size || !t->keys || !t->keyNum) return {};
  const u8* first = t->keys;
  if (!c->key) c->key = first, c->start = 0.0f;
  // Nearer to 0 than to the current key: start again from the first key.
  if (c->start > frame && c->start - frame > frame) {
    // From start 40, frame 10 restarts, being 30 back but only 10 from the beginning, while frame
    // 30 steps back. A negative frame restarts too.
    c->key = first;
    c->start = 0.0f;
  }
  if (hasKeyPerFrame(t->format)) {
    // These keys store no length and no end marker, so keyNum is the only bound on the walk. It is
    // at least 1 here, so the subtraction cannot wrap.
    const u8* last = first + u64(t->keyNum - 1) * size;
    if (frame >= c->start) {
      while (frame >= c->start + 1.0f && c->key < last) c->key += size, c->start += 1.0f;
    } else {
      while (c->start > frame && c->key > first) c->key -= size, c->start -= 1.0f;
    }
    // The last key has no key after it; before the first there is none either.
    if (c->key == last || frame < c->start) return single(*t, c->key);
    return blend(*t, c->key, frame - c->start);
  }
  u32 length = getKeyLength(t->format, c->key);
  if (frame >= c->start) {
    for (;;) {
      // The length-0 key ends the run; frames at or past it hold its value.
      if (length == 0) return single(*t, c->key);
      // With lengths 10, 5, 0 and frame 12, the first key ends at 10 and is passed; the second
      // reaches 15, so the blend factor is (12 - 10) / 5 = 0.4.
      if (c->start + f32(length) > frame) break;
      c->start += f32(length);
      c->key += size;
      length = getKeyLength(t->format, c->key);
    }
  } else {
    while (c->start > frame) {
      // The frame lies before the first key, whose value is held.
      if (c->key == first) return single(*t, first);
      c->key -= size;
      // A length belongs to the key that opens the interval, so it must be read after stepping
      // back and before start is reduced.
      length = getKeyLength(t->format, c->key);
      c->start -= f32(length);
    }
    if (length == 0) return single(*t, c->key);
  }
  return blend(*t, c->key, (frame - c->start) / f32(length));
}

// ------------------------------------------------------------------ float curves

u32 getFrame_KEY(const CPARAM_FLOATKEY& key) { return key.frames; }
u32 getFrame_KEY(const CPARAM_FLOATKEY_16& key) { return key.frames; }
u32 getFrame_KEY(const CPARAM_FLOATKEY_8& key) { return key.frames; }

u32 getCurveKeySize(u32 format) {
  static constexpr u8 kSize[CURVE_FORMAT_COUNT] = {0, 4, 0, 8, 4, 2};
  return format < CURVE_FORMAT_COUNT ? kSize[format] : 0;
}

namespace {

u32 curveFrames(u32 format, const u8* k) {
  switch (format) {
    case CURVE_FLOAT: return getFrame_KEY(CPARAM_FLOATKEY{kxReadF32(k), kxRead32(k + 4)});
    case CURVE_16: return getFrame_KEY(CPARAM_FLOATKEY_16{kxRead16(k), kxRead16(k + 2)});
    case CURVE_8: return getFrame_KEY(CPARAM_FLOATKEY_8{k[0], k[1]});
    default: return 0;
  }
}

// Quantised values use the same eight-step offset as track keys: base 1, scale 2 and a byte of 128
// give 1 + 2 * 120 / 240 = 2.
f32 curveValue(const Curve& c, const u8* k) {
  switch (c.format) {
    case CURVE_FLOAT: return kxReadF32(k);
    case CURVE_16: return c.base + c.scale * (f32(kxRead16(k)) - 8.0f) / 65520.0f;
    case CURVE_8: return c.base + c.scale * (f32(k[0]) - 8.0f) / 240.0f;
    default: return 0.0f;
  }
}

f32 curveAt(const Curve& c, const u8* k, f32 t) {
  const f32 v = curveValue(c, k);
  if (t == 0.0f) return v;  // the next key is not read
  return (1.0f - t) * v + t * curveValue(c, k + getCurveKeySize(c.format));
}

}  // namespace

u32 measureCurve(u32 format, const u8* keys, u64 bytes) {
  if (format < CURVE_FLOAT || format >= CURVE_FORMAT_COUNT || !keys) return 0;
  const u32 size = getCurveKeySize(format);
  u64 at = 0;
  for (u32 n = 1;; ++n, at += size) {
    if (at > bytes || size > bytes - at) return 0;
    if (curveFrames(format, keys + at) == 0) return n;
    if (n == ~0u) return 0;
  }
}

void initCurve(CurveCursor* cursor, const Curve* curve) {
  cursor->curve = curve;
  cursor->start = 0.0f;
  cursor->key = curve ? curve->keys : nullptr;
  // A curve has no weight of its own to copy, unlike a track.
  cursor->weight = 0.0f;
}

f32 evalCurve(CurveCursor* c, f32 frame) {
  const Curve* curve = c->curve;
  if (!curve) return 0.0f;
  if (curve->format == CURVE_BASE) return curve->base;
  // Formats 0 and 1 are 0 at every frame; format 1's keys never end the
  // search, so they are not walked.
  if (curve->format < CURVE_FLOAT || curve->format >= CURVE_FORMAT_COUNT || !curve->keys || !curve->keyNum)
    return 0.0f;
  const u32 size = getCurveKeySize(curve->format);
  const u8* first = curve->keys;
  if (!c->key) c->key = first, c->start = 0.0f;
  if (c->start > frame && c->start - frame > frame) {
    c->key = first;
    c->start = 0.0f;
  }
  f32 t = 0.0f;
  if (frame >= c->start) {
    for (;;) {
      const u32 count = curveFrames(curve->format, c->key);
      // At the closing key t stays 0, so curveAt holds its value and reads nothing after it.
      if (count == 0) break;
      if (c->start + f32(count) > frame) {
        t = (frame - c->start) / f32(count);
        break;
      }
      c->start += f32(count);
      c->key += size;
    }
  } else {
    while (c->key != first) {
      c->key -= size;
      const u32 count = curveFrames(curve->format, c->key);
      c->start -= f32(count);
      if (c->start <= frame) {
        // Frame counts 10, 5, 0 with start 15 and frame 12 step back one key to start 10, giving t
        // = 2 / 5. The test on count avoids a division by zero.
        t = count ? (frame - c->start) / f32(count) : 0.0f;
        break;
      }
    }
    if (c->start > frame) t = 0.0f;  // before the first key
  }
  return curveAt(*curve, c->key, t);
}

}  // namespace nMotion
