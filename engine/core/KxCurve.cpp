#include "engine/core/KxCurve.h"

#include <algorithm>

f32 KxEaseCurve::get(f32 t) const {
  return 3 * p1 * t + (3 * p2 - 6 * p1) * t * t + (1 + 3 * p1 - 3 * p2) * t * t * t;
}

f32 KxHermiteCurve::get(f32 at) const {
  if (at <= x[0]) return y[0];
  if (at >= 1) {
    for (int k = 0; k < 8; ++k)
      if (x[k] == 1) return y[k];
  }
  int i = 0;
  for (int k = 0; k < 7; ++k)
    if (at <= x[k + 1]) {
      i = k;
      break;
    }
  const f32 h = x[i + 1] - x[i];
  if (!(h > 0)) return std::clamp(y[i], 0.0f, 1.0f);  // coinciding keys: no segment to walk
  f32 m0 = y[i + 1] - y[i];
  if (i > 0 && x[i] > x[i - 1])
    m0 = (y[i + 1] - (y[i - 1] + (y[i] - y[i - 1]) * (1 - h / (x[i] - x[i - 1])))) / 2;
  f32 m1 = y[i + 1] - y[i];
  // The last segment has no key behind it; keep the plain slope there.
  if (x[i + 1] != 1 && i + 2 < 8 && x[i + 2] > x[i + 1])
    m1 = (y[i + 1] + (y[i + 2] - y[i + 1]) * (h / (x[i + 2] - x[i + 1])) - y[i]) / 2;
  const f32 s = (at - x[i]) / h;
  const f32 r = y[i] + m0 * s + (3 * y[i + 1] - 3 * y[i] - 2 * m0 - m1) * s * s +
                (2 * y[i] - 2 * y[i + 1] + m0 + m1) * s * s * s;
  return std::clamp(r, 0.0f, 1.0f);
}

namespace {
// The interpolating cubic through t = 0, 1, 2, 3.
template <class T>
void cubicCoefficients(const T& p0, const T& p1, const T& p2, const T& p3, T* c) {
  c[0] = p0;
  c[1] = p0 * (-11.0f / 6) + p1 * 3 + p2 * -1.5f + p3 * (1.0f / 3);
  c[2] = p0 + p1 * -2.5f + p2 * 2 + p3 * -0.5f;
  c[3] = p0 * (-1.0f / 6) + p1 * 0.5f + p2 * -0.5f + p3 * (1.0f / 6);
}
}  // namespace

KxCubicCurve::KxCubicCurve(f32 p0, f32 p1, f32 p2, f32 p3) { cubicCoefficients(p0, p1, p2, p3, c); }

KxCubicCurve3::KxCubicCurve3(const KxVector3& p0, const KxVector3& p1, const KxVector3& p2, const KxVector3& p3) {
  cubicCoefficients(p0, p1, p2, p3, c);
}

KxCubicCurve4::KxCubicCurve4(const KxVector4& p0, const KxVector4& p1, const KxVector4& p2, const KxVector4& p3) {
  cubicCoefficients(p0, p1, p2, p3, c);
}
