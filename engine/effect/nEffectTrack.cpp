#include "engine/effect/nEffectTrack.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/KxBytes.h"
#include "engine/core/KxCurve.h"

namespace nEffectTrack {

namespace {

constexpr f32 ANGLE_UNIT = 0.0015339808f;  // 2 pi / 4096

u32 keyFrame(const u8* keys, u32 keySize, u32 i) { return kxRead32(keys + size_t(i) * keySize); }

// The loop's next key: the last key repeats the first and ends the period.
u32 nextKey(u32 i, u32 n, bool loop) { return loop ? (i + 1 < n - 1 ? i + 1 : 0) : i + 1; }

// The search's two shared steps; `between` takes the index of the key
// before the frame and the two frame differences.
template <class R, class Between>
[[gnu::always_inline]] inline R search(u32 n, const u8* keys, u32 keySize, bool loop, u32 frame, Between between) {
  R r;
  if (n <= 1) return r;
  const u32 first = keyFrame(keys, keySize, 0), last = keyFrame(keys, keySize, n - 1);
  if (loop) {
    const u32 span = last - first;
    // A period of no length does not occur in valid files: key 0.
    if (frame == first || frame == last || last <= first) return r;
    if (frame < first) frame = last - (first - frame) % span;
    else if (frame > last) frame = first + (frame - last) % span;
  } else {
    if (frame <= first) return r;
    if (frame >= last) {
      r.index = n - 1;
      r.status = STATUS_LAST;
      return r;
    }
  }
  for (u32 i = 1; i < n; ++i) {
    const u32 at = keyFrame(keys, keySize, i);
    if (at == frame) {
      r.index = i;
      r.status = STATUS_ON_KEY;
      return r;
    }
    if (at > frame) {
      r.index = i - 1;
      r.status = STATUS_BETWEEN;
      // The first key above the frame: the one before it is at or below it,
      // even among keys out of order, so the blend lies in 0-1.
      const u32 before = keyFrame(keys, keySize, i - 1);
      between(r, frame - before, at - before);
      return r;
    }
  }
  // Not reached: the last key lies above the frame.
  r.index = n - 1;
  r.status = STATUS_LAST;
  return r;
}

// A track's keys when its header and keys fit in `size` bytes; false for an
// absent track (too short, or no keys).
bool trackKeys(const u8* track, u32 size, u32 keySize, u32* header, const u8** keys) {
  if (!track || size < HEADER_SIZE) return false;
  *header = kxRead32(track);
  const u32 n = keyCount(*header);
  if (n == 0 || u64(n) * keySize > u64(size - HEADER_SIZE)) return false;
  *keys = track + HEADER_SIZE;
  return true;
}

// A Hermite segment from a to b with the tangents s and e.
f32 hermite(f32 a, f32 b, f32 s, f32 e, f32 t) {
  return a + s * t + (3 * b - 3 * a - 2 * s - e) * t * t + (2 * a - 2 * b + s + e) * t * t * t;
}

// The four keys and offset of the four-key cubic; false where the track has
// too few keys for one (it falls back to the cubic then).
[[gnu::always_inline]] inline bool fourKeyWindow(u32 i, u32 n, bool loop, u32 p[4], f32* k) {
  if (loop ? n < 3 : n < 4) return false;
  *k = 1;
  if (!loop) {
    if (i == 0) {
      p[0] = 0, p[1] = 1, p[2] = 2, p[3] = 3, *k = 0;
    } else if (i == n - 2) {
      p[0] = n - 4, p[1] = n - 3, p[2] = n - 2, p[3] = n - 1, *k = 2;
    } else {
      p[0] = i - 1, p[1] = i, p[2] = i + 1, p[3] = i + 2;
    }
  } else if (i == 0) {
    p[0] = n - 2, p[1] = 0, p[2] = 1, p[3] = 2;
  } else if (i == n - 3) {
    p[0] = i - 1, p[1] = i, p[2] = i + 1, p[3] = 0;
  } else if (i == n - 2) {
    p[0] = i - 1, p[1] = i, p[2] = 0, p[3] = 1;
  } else {
    p[0] = i - 1, p[1] = i, p[2] = i + 1, p[3] = i + 2;
  }
  return true;
}

// Inlined: the colour tracks run it for every channel of every evaluation.
[[gnu::always_inline]] inline f32 fourKey(const f32 v[4], f32 x) {
  // KxCubicCurve's coefficients and value, without the object.
  f32 c[4];
  nKxCurve::cubicCoefficients(v[0], v[1], v[2], v[3], c);
  return c[0] + x * (c[1] + x * (c[2] + x * c[3]));
}

// The blend of D axes between key i and the keys after it, by the track's
// mode; `value(k, out)` gives key k's values under the caller's draw.
template <u32 D, class Value>
void blend(u32 n, bool loop, u32 mode, u32 i, f32 t, Value value, f32 out[D]) {
  f32 vi[D], vj[D];
  const u32 j = nextKey(i, n, loop);
  value(i, vi);
  switch (mode) {
    case MODE_STEP:
      for (u32 a = 0; a < D; ++a) out[a] = vi[a];
      return;
    case MODE_FOUR_KEY: {
      u32 p[4];
      f32 k;
      if (fourKeyWindow(i, n, loop, p, &k)) {
        f32 pv[4][D];
        for (u32 q = 0; q < 4; ++q) value(p[q], pv[q]);
        for (u32 a = 0; a < D; ++a) {
          const f32 axis[4] = {pv[0][a], pv[1][a], pv[2][a], pv[3][a]};
          out[a] = fourKey(axis, k + t);
        }
        return;
      }
      [[fallthrough]];  // too few keys for four: the cubic
    }
    case MODE_CUBIC: {
      const u32 h = nextKey(j, n, loop);
      value(j, vj);
      if (h < n) {
        f32 vh[D];
        value(h, vh);
        for (u32 a = 0; a < D; ++a) out[a] = hermite(vi[a], vj[a], vj[a] - vi[a], vh[a] - vj[a], t);
        return;
      }
      for (u32 a = 0; a < D; ++a) out[a] = (1 - t) * vi[a] + t * vj[a];
      return;
    }
    default:
      value(j, vj);
      for (u32 a = 0; a < D; ++a) out[a] = (1 - t) * vi[a] + t * vj[a];
      return;
  }
}

// A track of D float axes: false (the fixed default) when it is absent or
// its mode is a fixed one between keys.
template <u32 D, class Value>
bool evalAxes(u32 n, const u8* keys, u32 keySize, bool loop, u32 mode, u32 frame, Value value, f32 out[D],
              u32* status) {
  const KeySearch s = findKeyFrame(n, keys, keySize, loop, frame);
  if (status) *status = s.status;
  if (s.status != STATUS_BETWEEN) {
    value(s.index, out);
    return true;
  }
  if (mode > MODE_STEP) return false;
  blend<D>(n, loop, mode, s.index, s.t, value, out);
  return true;
}

template <u32 D>
auto floatKeys(const u8* keys, u32 keySize, const f32 draw[D]) {
  return [=](u32 k, f32* out) {
    const u8* key = keys + size_t(k) * keySize + 4;
    for (u32 a = 0; a < D; ++a) out[a] = kxReadF32(key + a * 8) + kxReadF32(key + a * 8 + 4) * draw[a];
  };
}

// Four channels in one register.
using Lanes = f32 __attribute__((vector_size(16)));
using IntLanes = s32 __attribute__((vector_size(16)));
using ByteLanes = u8 __attribute__((vector_size(4)));

// Four keys' colours under the draw, channel by channel, one key a register:
// A + (DRAW (Z - A) >> 8) & 0xff a channel.
[[gnu::always_inline]] inline void keyLanes(const u8* const at[4], bool single, u32 draw, Lanes out[4]) {
#if defined(__SSE2__)
  // Only the product's bits 8-15 reach the byte, so 16-bit lanes give the
  // same bytes as the 32-bit sum, two keys a register.
  const __m128i zero = _mm_setzero_si128();
  auto pair = [&](u32 offset, u32 q) {
    const __m128i w = _mm_unpacklo_epi32(_mm_cvtsi32_si128(s32(kxRead32(at[q] + offset))),
                                         _mm_cvtsi32_si128(s32(kxRead32(at[q + 1] + offset))));
    return _mm_unpacklo_epi8(w, zero);
  };
  for (u32 q = 0; q < 4; q += 2) {
    __m128i a = pair(4, q);
    if (!single) {
      const __m128i d = _mm_sub_epi16(pair(8, q), a);
      const __m128i scaled = _mm_srli_epi16(_mm_mullo_epi16(d, _mm_set1_epi16(s16(draw))), 8);
      a = _mm_and_si128(_mm_add_epi16(a, scaled), _mm_set1_epi16(0xff));
    }
    out[q] = Lanes(_mm_cvtepi32_ps(_mm_unpacklo_epi16(a, zero)));
    out[q + 1] = Lanes(_mm_cvtepi32_ps(_mm_unpackhi_epi16(a, zero)));
  }
#else
  auto bytes = [](const u8* p) {
    ByteLanes b;
    std::memcpy(&b, p, sizeof b);
    return __builtin_convertvector(b, IntLanes);
  };
  for (u32 q = 0; q < 4; ++q) {
    const IntLanes a = bytes(at[q] + 4);
    out[q] = __builtin_convertvector(single ? a : (a + ((s32(draw) * (bytes(at[q] + 8) - a)) >> 8)) & 0xff, Lanes);
  }
#endif
}

// A key's colour under the draw, channel by channel.
u32 keyColor(const u8* key, bool single, u32 draw) {
  const u32 c0 = kxRead32(key + 4);
  if (single) return c0;
  const u32 c1 = kxRead32(key + 8);
  u32 out = 0;
#pragma GCC unroll 4
  for (u32 b = 0; b < 32; b += 8) {
    const s32 a = s32((c0 >> b) & 0xff), z = s32((c1 >> b) & 0xff);
    out |= (u32(a + ((s32(draw) * (z - a)) >> 8)) & 0xff) << b;
  }
  return out;
}

// Inlined into the colour track, which runs it for every evaluation.
[[gnu::always_inline]] inline KeySearchFixed searchFixed(u32 count, const u8* keys, u32 keySize, bool loop, u32 frame) {
  return search<KeySearchFixed>(count, keys, keySize, loop, frame, [](KeySearchFixed& r, u32 into, u32 width) {
    // INTO lies below WIDTH: a narrow division serves where 256 INTO fits.
    r.t = width < (1u << 24) ? into * 256u / width : u32((u64(into) * 256u) / width);
  });
}

}  // namespace

KeySearch findKeyFrame(u32 count, const u8* keys, u32 keySize, bool loop, u32 frame) {
  return search<KeySearch>(count, keys, keySize, loop, frame,
                           [](KeySearch& r, u32 into, u32 width) { r.t = f32(into) / f32(width); });
}

KeySearchFixed findKeyFrameFixed(u32 count, const u8* keys, u32 keySize, bool loop, u32 frame) {
  return searchFixed(count, keys, keySize, loop, frame);
}

u32 evalKeyTrackInt(const u8* track, u32 size, u32 frame, u32 draw) {
  u32 header;
  const u8* keys;
  if (!trackKeys(track, size, KEY_INT, &header, &keys)) return 0;
  auto value = [&](u32 k, f32* out) {
    const u32 word = kxRead32(keys + size_t(k) * KEY_INT + 4);
    const u32 base = word & 0xffff, range = word >> 16;
    out[0] = f32(range ? base + draw % (range + 1) : base);
  };
  f32 v[1];
  if (!evalAxes<1>(keyCount(header), keys, KEY_INT, isLoop(header), mode(header), frame, value, v, nullptr)) return 0;
  return kxSaturate<u32>(v[0]);
}

f32 evalKeyTrackFloat(const u8* track, u32 size, u32 frame, f32 draw) {
  u32 header;
  const u8* keys;
  if (!trackKeys(track, size, KEY_FLOAT, &header, &keys)) return 0.0f;
  const f32 d[1] = {draw};
  f32 v[1];
  if (!evalAxes<1>(keyCount(header), keys, KEY_FLOAT, isLoop(header), mode(header), frame,
                   floatKeys<1>(keys, KEY_FLOAT, d), v, nullptr))
    return 0.0f;
  return v[0];
}

u32 evalKeyTrackColor(const u8* track, u32 size, u32 frame, u32 draw) {
  u32 header;
  const u8* keys;
  if (!trackKeys(track, size, KEY_COLOR, &header, &keys)) return 0xffffffffu;
  const u32 n = keyCount(header), m = mode(header);
  const bool loop = isLoop(header), single = (header & SINGLE_COLOR) != 0;
  auto color = [&](u32 k) { return keyColor(keys + size_t(k) * KEY_COLOR, single, draw); };
  const KeySearchFixed s = searchFixed(n, keys, KEY_COLOR, loop, frame);
  if (s.status != STATUS_BETWEEN || m == MODE_STEP) return color(s.index);
  if (m > MODE_STEP) return 0xffffffffu;
  if (m == MODE_LINEAR) {
    const u32 ci = color(s.index), cj = color(nextKey(s.index, n, loop));
    u32 out = 0;
#pragma GCC unroll 4
    for (u32 b = 0; b < 32; b += 8) {
      const s32 a = s32((ci >> b) & 0xff), z = s32((cj >> b) & 0xff);
      out |= (u32(a + ((s32(s.t) * (z - a)) >> 8)) & 0xff) << b;
    }
    return out;
  }
  // The curves blend each channel in float and clamp it.
  auto value = [&](u32 k, f32* out) {
    const u32 c = color(k);
#pragma GCC unroll 4
    for (u32 a = 0; a < 4; ++a) out[a] = f32((c >> (a * 8)) & 0xff);
  };
  f32 v[4];
  u32 p[4];
  f32 k;
  if (m == MODE_FOUR_KEY && fourKeyWindow(s.index, n, loop, p, &k)) {
    // The four channels side by side in one register: each lane runs the
    // channel's own cubic, the same sums and products as the scalar form.
    const u8* at[4];
    for (u32 q = 0; q < 4; ++q) at[q] = keys + size_t(p[q]) * KEY_COLOR;
    Lanes key[4];
    keyLanes(at, single, draw, key);
    // The cubic's coefficients and value as `KxCubicCurve4` has them.
    Lanes c[4];
    nKxCurve::cubicCoefficients(key[0], key[1], key[2], key[3], c);
    const f32 x = k + f32(s.t) / 256.0f;
    const Lanes r = c[0] + (c[1] + (c[2] + c[3] * x) * x) * x;
    for (u32 a = 0; a < 4; ++a) v[a] = r[a];
  } else {
    blend<4>(n, loop, m, s.index, f32(s.t) / 256.0f, value, v);
  }
  u32 out = 0;
  // Truncated and held to 0-255 (NaN 0) without the round trip through a
  // wide integer.
#pragma GCC unroll 4
  for (u32 a = 0; a < 4; ++a) {
    const u32 c = !(v[a] > 0.0f) ? 0u : v[a] >= 255.0f ? 255u : u32(v[a]);
    out |= c << (a * 8);
  }
  return out;
}

KxVector2 evalKeyTrackVector2(const u8* track, u32 size, u32 frame, f32 drawX, f32 drawY) {
  u32 header;
  const u8* keys;
  if (!trackKeys(track, size, KEY_VECTOR2, &header, &keys)) return {0, 0};
  const f32 d[2] = {drawX, drawY};
  f32 v[2];
  if (!evalAxes<2>(keyCount(header), keys, KEY_VECTOR2, isLoop(header), mode(header), frame,
                   floatKeys<2>(keys, KEY_VECTOR2, d), v, nullptr))
    return {0, 0};
  return {v[0], v[1]};
}

KxVector3 evalKeyFrameVector(u32 count, const u8* keys, u32 size, bool loop, u32 m, u32 frame, f32 drawX,
                             f32 drawY, f32 drawZ, u32* status) {
  if (status) *status = STATUS_FIRST;
  if (!keys || count == 0 || u64(count) * KEY_VECTOR3 > size) return KxVector3::ZERO;
  const f32 d[3] = {drawX, drawY, drawZ};
  f32 v[3];
  if (!evalAxes<3>(count, keys, KEY_VECTOR3, loop, m, frame, floatKeys<3>(keys, KEY_VECTOR3, d), v, status))
    return KxVector3::ZERO;
  return {v[0], v[1], v[2]};
}

KxVector3 evalKeyTrackVector(const u8* track, u32 size, u32 frame, f32 drawX, f32 drawY, f32 drawZ, u32* status) {
  u32 header;
  const u8* keys;
  if (!trackKeys(track, size, KEY_VECTOR3, &header, &keys)) {
    if (status) *status = STATUS_FIRST;
    return KxVector3::ZERO;
  }
  return evalKeyFrameVector(keyCount(header), keys, size - HEADER_SIZE, isLoop(header), mode(header), frame, drawX,
                            drawY, drawZ, status);
}

KxVector3 evalKeyTrackAngle(const u8* track, u32 size, u32 frame, u32 drawX, u32 drawY, u32 drawZ) {
  u32 header;
  const u8* keys;
  if (!trackKeys(track, size, KEY_ANGLE, &header, &keys)) return KxVector3::ZERO;
  const u32 d[3] = {drawX, drawY, drawZ};
  auto value = [&](u32 k, f32* out) {
    const u8* key = keys + size_t(k) * KEY_ANGLE + 4;
    for (u32 a = 0; a < 3; ++a) {
      const u32 base = kxRead32(key + a * 8), range = kxRead32(key + a * 8 + 4);
      const u32 spread = range + 1 ? d[a] % (range + 1) : d[a];
      out[a] = f32(s32(base + spread)) * ANGLE_UNIT;
    }
  };
  f32 v[3];
  if (!evalAxes<3>(keyCount(header), keys, KEY_ANGLE, isLoop(header), mode(header), frame, value, v, nullptr))
    return KxVector3::ZERO;
  return {v[0], v[1], v[2]};
}

f32 evalUnitCurve(const UnitCurve& c, f32 x) {
  const f32 *T = c.time, *V = c.value;
  const bool closed = c.closed != 0;
  if (x <= 0) return V[0];
  if (x >= 1) return closed ? V[0] : V[3];
  // Half the sum of two slopes, the second scaled by L over its own length;
  // a slope over a length of 0 makes the tangent 0.
  auto tangent = [](f32 d0, f32 d1, f32 len, f32 over) { return over == 0 ? 0.0f : 0.5f * (d0 + d1 * len / over); };
  const f32 t3 = 1.0f;
  f32 a, b, L, S, E, from;
  if (x <= T[1]) {
    a = V[0], b = V[1], L = T[1] - T[0], from = T[0];
    S = closed ? tangent(V[1] - V[0], V[0] - V[2], L, t3 - T[2]) : V[1] - V[0];
    E = tangent(V[1] - V[0], V[2] - V[1], L, T[2] - T[1]);
  } else if (x <= T[2]) {
    a = V[1], b = V[2], L = T[2] - T[1], from = T[1];
    S = tangent(V[2] - V[1], V[1] - V[0], L, T[1] - T[0]);
    E = closed ? tangent(V[2] - V[1], V[0] - V[2], L, t3 - T[2]) : tangent(V[2] - V[1], V[3] - V[2], L, t3 - T[2]);
  } else {
    a = V[2], b = closed ? V[0] : V[3], L = t3 - T[2], from = T[2];
    S = closed ? tangent(V[0] - V[2], V[2] - V[1], L, T[2] - T[1]) : tangent(V[3] - V[2], V[2] - V[1], L, T[2] - T[1]);
    E = closed ? tangent(V[0] - V[2], V[1] - V[0], L, T[1] - T[0]) : V[3] - V[2];
  }
  // A segment of no length is at its end.
  const f32 r = L == 0 ? b : hermite(a, b, S, E, (x - from) / L);
  return r > 0 ? (r < 1 ? r : 1.0f) : 0.0f;
}

u32 toPrimLayer(u32 code) {
  switch (code) {
    case 1: return 10;
    case 2: return 7;
    case 3: return 4;
    default: return 5;
  }
}

}  // namespace nEffectTrack
