#pragma once
// The engine's math value types and the utilities around them. Matrices
// multiply row vectors (p' = p * M) and keep the translation in the fourth
// row; angles are radians.
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "engine/core/KxTypes.h"

constexpr f32 KX_PI = 3.14159265358979f;
constexpr f32 KX_2PI = 6.28318530717959f;
constexpr f32 KX_HALF_PI = 1.57079632679490f;
constexpr f32 KX_FLT_MAX = 3.4028235e38f;
constexpr f32 KX_FLT_EPSILON = 1.1920929e-7f;  // 2^-23

// A float as an integer of type I: truncated toward zero, clamped to I's
// range, NaN giving 0. Data-derived floats become integers only this way.
template <class I>
constexpr I kxSaturate(f32 v) {
  static_assert(std::is_integral_v<I>);
  if (!(v == v)) return 0;
  constexpr f64 lo = f64(std::numeric_limits<I>::min()), hi = f64(std::numeric_limits<I>::max());
  const f64 d = f64(v);
  if (d <= lo) return std::numeric_limits<I>::min();
  if (d >= hi) return std::numeric_limits<I>::max();
  return I(d);
}

struct KxVector2 {
  f32 x = 0, y = 0;

  constexpr KxVector2() = default;
  constexpr KxVector2(f32 ax, f32 ay) : x(ax), y(ay) {}

  constexpr KxVector2 operator+(const KxVector2& o) const { return {x + o.x, y + o.y}; }
  constexpr KxVector2 operator-(const KxVector2& o) const { return {x - o.x, y - o.y}; }
  constexpr KxVector2 operator*(f32 s) const { return {x * s, y * s}; }
  constexpr bool operator==(const KxVector2&) const = default;

  static const KxVector2 ZERO, ONE, UNIT_X, UNIT_Y, MAX, MIN;
};

// Padded to 16 bytes; writers keep the pad at 0.
struct alignas(16) KxVector3 {
  f32 x = 0, y = 0, z = 0, pad = 0;

  constexpr KxVector3() = default;
  constexpr KxVector3(f32 ax, f32 ay, f32 az) : x(ax), y(ay), z(az), pad(0) {}

  constexpr KxVector3 operator+(const KxVector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr KxVector3 operator-(const KxVector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr KxVector3 operator-() const { return {-x, -y, -z}; }
  constexpr KxVector3 operator*(f32 s) const { return {x * s, y * s, z * s}; }
  constexpr bool operator==(const KxVector3&) const = default;

  constexpr f32 dot(const KxVector3& o) const { return x * o.x + y * o.y + z * o.z; }
  constexpr KxVector3 cross(const KxVector3& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  f32 length() const { return std::sqrt(dot(*this)); }
  // Unit length; a vector shorter than 2^-23 is returned as it is.
  KxVector3 normalized() const {
    const f32 l = length();
    return l < KX_FLT_EPSILON ? *this : *this * (1.0f / l);
  }

  static const KxVector3 ZERO, ONE, MINUS_ONE, UNIT_X, UNIT_Y, UNIT_Z, MAX, MIN, EPSILON;
};

struct alignas(16) KxVector4 {
  f32 x = 0, y = 0, z = 0, w = 0;

  constexpr KxVector4() = default;
  constexpr KxVector4(f32 ax, f32 ay, f32 az, f32 aw) : x(ax), y(ay), z(az), w(aw) {}

  constexpr KxVector4 operator+(const KxVector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr KxVector4 operator-(const KxVector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr KxVector4 operator*(f32 s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr bool operator==(const KxVector4&) const = default;

  static const KxVector4 ZERO, ONE, MINUS_ONE, UNIT_X, UNIT_Y, UNIT_Z, UNIT_W, MAX, MIN, EPSILON;
};

struct alignas(16) KxQuaternion {
  f32 x = 0, y = 0, z = 0, w = 0;

  constexpr KxQuaternion() = default;
  constexpr KxQuaternion(f32 ax, f32 ay, f32 az, f32 aw) : x(ax), y(ay), z(az), w(aw) {}
  constexpr bool operator==(const KxQuaternion&) const = default;

  static const KxQuaternion IDENTITY;
};

struct alignas(16) KxMatrix {
  f32 m[4][4] = {};

  constexpr KxMatrix() = default;
  constexpr KxMatrix(f32 m00, f32 m01, f32 m02, f32 m03, f32 m10, f32 m11, f32 m12, f32 m13, f32 m20,
                     f32 m21, f32 m22, f32 m23, f32 m30, f32 m31, f32 m32, f32 m33)
      : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}} {}
  bool operator==(const KxMatrix& o) const { return std::memcmp(m, o.m, sizeof m) == 0; }

  // Inline and row by row (each element still summed in column order), so
  // that the per-particle products of the effects stay in registers.
  KxMatrix operator*(const KxMatrix& o) const {
    KxMatrix r;
    for (int i = 0; i < 4; ++i) {
      f32 row[4];
      for (int j = 0; j < 4; ++j) row[j] = m[i][0] * o.m[0][j];
      for (int j = 0; j < 4; ++j) row[j] = row[j] + m[i][1] * o.m[1][j];
      for (int j = 0; j < 4; ++j) row[j] = row[j] + m[i][2] * o.m[2][j];
      for (int j = 0; j < 4; ++j) r.m[i][j] = row[j] + m[i][3] * o.m[3][j];
    }
    return r;
  }
  // The row vector (p, 1) times this matrix, without the projective divide.
  KxVector3 transformCoord(const KxVector3& p) const;
  // The row vector (v, 0) times this matrix: a direction, without the translation.
  KxVector3 transformNormal(const KxVector3& v) const {
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
  }

  // Rx * Ry * Rz (X applied first) with the translation in row 3.
  void setRotationXYZ(f32 x, f32 y, f32 z, const KxVector3& translation);
  // The angles (x, y, z, 0) of a rotation built as the product in the named order.
  KxVector3 getEulerXYZ() const;
  KxVector3 getEulerXZY() const;
  KxVector3 getEulerYXZ() const;
  KxVector3 getEulerYZX() const;
  KxVector3 getEulerZYX() const;
  KxVector3 getEulerZXY() const;

  // A right-handed view matrix.
  void lookAt(const KxVector3& eye, const KxVector3& target, const KxVector3& up);
  // Projections; clip depth runs from 0 at the near plane to 1 at the far plane.
  void perspective(f32 nearZ, f32 farZ, f32 fovY, f32 aspect);
  void perspectiveWidth(f32 width, f32 height, f32 nearZ, f32 farZ);
  void ortho(f32 width, f32 height, f32 nearZ, f32 farZ);
  // This becomes the inverse of `src`; the identity when `src` is singular.
  void inverse(const KxMatrix& src);

  static const KxMatrix ZERO, IDENTITY, RGB_TO_YCBCR, YCBCR_TO_RGB;
};

// Three 16-byte rows: the 2D transform of the "matrix33" property.
struct KxMatrix33 {
  KxVector3 row[3];
  static const KxMatrix33 ZERO, IDENTITY;
};

// Bytes r, g, b, a; r is the lowest byte.
struct KxColor {
  u8 r = 0, g = 0, b = 0, a = 0;
  constexpr KxColor() = default;
  constexpr KxColor(u8 ar, u8 ag, u8 ab, u8 aa) : r(ar), g(ag), b(ab), a(aa) {}
  constexpr bool operator==(const KxColor&) const = default;
};

struct KxRect {
  s32 left = 0, top = 0, right = 0, bottom = 0;
  constexpr KxRect() = default;
  constexpr KxRect(s32 l, s32 t, s32 r, s32 b) : left(l), top(t), right(r), bottom(b) {}
  constexpr bool operator==(const KxRect&) const = default;
};

struct KxRangeF {
  f32 start = 0, length = 0;
  constexpr bool operator==(const KxRangeF&) const = default;
};

// The smaller value types that properties hold.
struct KxPoint {
  s32 x = 0, y = 0;
  constexpr bool operator==(const KxPoint&) const = default;
};
struct KxSize {
  s32 width = 0, height = 0;
  constexpr bool operator==(const KxSize&) const = default;
};
struct KxRange {
  s32 start = 0, length = 0;
  constexpr bool operator==(const KxRange&) const = default;
};
// Start in the low half, length in the high half.
struct KxRangeU16 {
  u16 start = 0, length = 0;
  constexpr bool operator==(const KxRangeU16&) const = default;
};
struct KxPointF {
  f32 x = 0, y = 0;
  constexpr bool operator==(const KxPointF&) const = default;
};
struct KxSizeF {
  f32 width = 0, height = 0;
  constexpr bool operator==(const KxSizeF&) const = default;
};
struct KxRectF {
  f32 left = 0, top = 0, right = 0, bottom = 0;
  constexpr bool operator==(const KxRectF&) const = default;
};
// Packed floats, no pad.
struct KxFloat2 {
  f32 v[2] = {};
  constexpr bool operator==(const KxFloat2&) const = default;
};
struct KxFloat3 {
  f32 v[3] = {};
  constexpr bool operator==(const KxFloat3&) const = default;
};
struct KxFloat4 {
  f32 v[4] = {};
  constexpr bool operator==(const KxFloat4&) const = default;
};
// A number of one of three kinds: 0 unsigned, 1 signed, 2 float.
struct KxVariable {
  s32 kind = 0;
  u32 bits = 0;

  u32 getU32() const { return bits; }
  s32 getS32() const { return s32(bits); }
  f32 getF32() const {
    f32 f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  constexpr bool operator==(const KxVariable&) const = default;
};

static_assert(sizeof(KxVector2) == 8);
static_assert(sizeof(KxVector3) == 16 && alignof(KxVector3) == 16);
static_assert(sizeof(KxVector4) == 16 && sizeof(KxQuaternion) == 16);
static_assert(sizeof(KxMatrix) == 64 && sizeof(KxMatrix33) == 48);
static_assert(sizeof(KxColor) == 4 && sizeof(KxRect) == 16 && sizeof(KxRangeF) == 8);
static_assert(sizeof(KxRangeU16) == 4 && sizeof(KxFloat3) == 12 && sizeof(KxVariable) == 8);

inline constexpr KxVector2 KxVector2::ZERO{0, 0};
inline constexpr KxVector2 KxVector2::ONE{1, 1};
inline constexpr KxVector2 KxVector2::UNIT_X{1, 0};
inline constexpr KxVector2 KxVector2::UNIT_Y{0, 1};
inline constexpr KxVector2 KxVector2::MAX{KX_FLT_MAX, KX_FLT_MAX};
inline constexpr KxVector2 KxVector2::MIN{-KX_FLT_MAX, -KX_FLT_MAX};

inline constexpr KxVector3 KxVector3::ZERO{0, 0, 0};
inline constexpr KxVector3 KxVector3::ONE{1, 1, 1};
inline constexpr KxVector3 KxVector3::MINUS_ONE{-1, -1, -1};
inline constexpr KxVector3 KxVector3::UNIT_X{1, 0, 0};
inline constexpr KxVector3 KxVector3::UNIT_Y{0, 1, 0};
inline constexpr KxVector3 KxVector3::UNIT_Z{0, 0, 1};
inline constexpr KxVector3 KxVector3::MAX{KX_FLT_MAX, KX_FLT_MAX, KX_FLT_MAX};
inline constexpr KxVector3 KxVector3::MIN{-KX_FLT_MAX, -KX_FLT_MAX, -KX_FLT_MAX};
inline constexpr KxVector3 KxVector3::EPSILON{KX_FLT_EPSILON, KX_FLT_EPSILON, KX_FLT_EPSILON};

inline constexpr KxVector4 KxVector4::ZERO{0, 0, 0, 0};
inline constexpr KxVector4 KxVector4::ONE{1, 1, 1, 1};
inline constexpr KxVector4 KxVector4::MINUS_ONE{-1, -1, -1, -1};
inline constexpr KxVector4 KxVector4::UNIT_X{1, 0, 0, 0};
inline constexpr KxVector4 KxVector4::UNIT_Y{0, 1, 0, 0};
inline constexpr KxVector4 KxVector4::UNIT_Z{0, 0, 1, 0};
inline constexpr KxVector4 KxVector4::UNIT_W{0, 0, 0, 1};
inline constexpr KxVector4 KxVector4::MAX{KX_FLT_MAX, KX_FLT_MAX, KX_FLT_MAX, KX_FLT_MAX};
inline constexpr KxVector4 KxVector4::MIN{-KX_FLT_MAX, -KX_FLT_MAX, -KX_FLT_MAX, -KX_FLT_MAX};
inline constexpr KxVector4 KxVector4::EPSILON{KX_FLT_EPSILON, KX_FLT_EPSILON, KX_FLT_EPSILON, KX_FLT_EPSILON};

inline constexpr KxQuaternion KxQuaternion::IDENTITY{0, 0, 0, 1};

inline constexpr KxMatrix KxMatrix::ZERO{};
inline constexpr KxMatrix KxMatrix::IDENTITY{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Row vector (r, g, b, 1) times the matrix gives (y, cb, cr, 1), and back.
inline constexpr KxMatrix KxMatrix::RGB_TO_YCBCR{0.29891f, -0.16874f, 0.5f,      0, 0.58661f, -0.33126f,
                                                 -0.41869f, 0,        0.11448f, 0.5f, -0.08131f, 0,
                                                 0,         0,        0,        1};
inline constexpr KxMatrix KxMatrix::YCBCR_TO_RGB{1, 1, 1, 0, 0, -0.34414f, 1.772f, 0, 1.402f, -0.71414f, 0, 0,
                                                 0, 0, 0, 1};

inline constexpr KxMatrix33 KxMatrix33::ZERO{};
inline constexpr KxMatrix33 KxMatrix33::IDENTITY{{KxVector3(1, 0, 0), KxVector3(0, 1, 0), KxVector3(0, 0, 1)}};

// ---- fast sine and cosine ----

constexpr u32 KX_SIN_TABLE_SIZE = 4096;
// Entry i is sin(i * 2pi / 4096).
extern f32 gKxSinTable[KX_SIN_TABLE_SIZE];

// round(a * 4096 / 2pi) modulo 4096: adding 1.5 * 2^23 leaves the rounded
// integer in the low mantissa bits (two's complement for negative angles).
// Exact for |a| below about 6,400 radians. Needs strict float arithmetic.
inline u32 kxSinIndex(f32 angle) {
  const f32 f = angle * (4096.0f / KX_2PI) + 12582912.0f;
  u32 bits;
  std::memcpy(&bits, &f, 4);
  return bits & (KX_SIN_TABLE_SIZE - 1);
}
inline f32 kxSin(f32 angle) { return gKxSinTable[kxSinIndex(angle)]; }
inline f32 kxCos(f32 angle) { return gKxSinTable[(kxSinIndex(angle) + 1024) & (KX_SIN_TABLE_SIZE - 1)]; }

// ---- colour ----

// Hue in sector units (0-6, one per 60 degrees); hue -65535 means no hue.
constexpr f32 KX_HUE_NONE = -65535.0f;
KxVector4 hsvToRgb(f32 h, f32 s, f32 v, f32 a);
KxVector4 hlsToRgb(f32 h, f32 l, f32 s, f32 a);

// ---- spherical harmonics (second order, nine coefficients per channel) ----

void calcShDirectional(const KxVector3& direction, const KxVector3& color, f32* outR, f32* outG, f32* outB);
void calcShHemisphere(const KxVector3& direction, const KxVector3& first, const KxVector3& second, f32* outR,
                      f32* outG, f32* outB);

// ---- logistic-map noise ----

struct KxChaosNoise {
  f32 value = 0;
  f32 rate = 0;  // growth rate r
  f32 phase = 0;
  f32 speed = 0;

  // Advances the phase by speed * step; each wrap of the phase out of [0, 1]
  // takes one logistic-map step of the value. Returns value * sin(2pi phase)
  // from the sine table at round(phase * 4096).
  f32 update(f32 step);
};
