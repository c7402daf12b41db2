/*
 * Evaluates two stored curves: an ease curve, as a Bezier expanded into powers of t, and an
 * eight-key curve that finds the segment around the position and blends its ends with slopes taken
 * from neighbouring keys.
 */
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
  // Slopes are per segment, so a neighbour's difference is rescaled to length h before averaging.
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
  // The cubic can overshoot its keys.
  return std::clamp(r, 0.0f, 1.0f);
}
