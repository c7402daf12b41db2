#pragma once
// Curves stored as properties (the ease curve and the eight-key Hermite
// curve) and the cubic curves through four points used for effect paths.
#include "engine/core/KxMath.h"

// The one-dimensional cubic Bezier with control values 0, p1, p2, 1.
struct KxEaseCurve {
  f32 p1 = 0, p2 = 0;
  f32 get(f32 t) const;
};

// Eight keys: positions rising from 0, then their values. The curve ends at
// the first key positioned at 1.
struct KxHermiteCurve {
  f32 x[8] = {};
  f32 y[8] = {};
  // The value at x, clamped to 0-1.
  f32 get(f32 at) const;
};

namespace nKxCurve {
// The interpolating cubic through t = 0, 1, 2, 3; inline, as the effect
// tracks build one per channel and evaluation.
template <class T>
[[gnu::always_inline]] inline void cubicCoefficients(const T& p0, const T& p1, const T& p2, const T& p3, T* c) {
  c[0] = p0;
  c[1] = p0 * (-11.0f / 6) + p1 * 3 + p2 * -1.5f + p3 * (1.0f / 3);
  c[2] = p0 + p1 * -2.5f + p2 * 2 + p3 * -0.5f;
  c[3] = p0 * (-1.0f / 6) + p1 * 0.5f + p2 * -0.5f + p3 * (1.0f / 6);
}
}  // namespace nKxCurve

// value(t) = c0 + c1 t + c2 t^2 + c3 t^3, through the points at t = 0, 1, 2, 3.
class KxCubicCurve {
 public:
  KxCubicCurve(f32 p0, f32 p1, f32 p2, f32 p3) { nKxCurve::cubicCoefficients(p0, p1, p2, p3, c); }
  virtual ~KxCubicCurve() {}
  f32 get(f32 t) const { return c[0] + t * (c[1] + t * (c[2] + t * c[3])); }
  f32 c[4];
};

class KxCubicCurve3 {
 public:
  KxCubicCurve3(const KxVector3& p0, const KxVector3& p1, const KxVector3& p2, const KxVector3& p3) {
    nKxCurve::cubicCoefficients(p0, p1, p2, p3, c);
  }
  virtual ~KxCubicCurve3() {}
  KxVector3 get(f32 t) const { return c[0] + (c[1] + (c[2] + c[3] * t) * t) * t; }
  KxVector3 c[4];
};

class KxCubicCurve4 {
 public:
  KxCubicCurve4(const KxVector4& p0, const KxVector4& p1, const KxVector4& p2, const KxVector4& p3) {
    nKxCurve::cubicCoefficients(p0, p1, p2, p3, c);
  }
  virtual ~KxCubicCurve4() {}
  KxVector4 get(f32 t) const { return c[0] + (c[1] + (c[2] + c[3] * t) * t) * t; }
  KxVector4 c[4];
};

static_assert(sizeof(KxEaseCurve) == 8 && sizeof(KxHermiteCurve) == 64);
