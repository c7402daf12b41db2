#pragma once
// Closest distances in double precision, solved directly rather than by the
// engine's branches: pairs of lines, rays and segments from the stationary
// point and the clamped feet at every bound; boxes and triangles by clamping
// the shape's points, minimised along the path (the squared distance to a
// convex set is convex along a line). Shared by the randomised tests and the
// distance benchmark.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/KxShape.h"

namespace kxgeomref {

struct V {
  double x = 0, y = 0, z = 0;
};
inline V v(const KxVector3& a) { return {a.x, a.y, a.z}; }
inline V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V operator*(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double distSq(V a, V b) { return dot(a - b, a - b); }

constexpr double kInf = std::numeric_limits<double>::infinity();

// The points o + d t for t in [lo, hi]; the bounds may be infinite.
struct Path {
  V o, d;
  double lo, hi;
  V at(double t) const { return o + d * t; }
};
inline Path line(const KxLine& l) { return {v(l.from), v(l.dir), -kInf, kInf}; }
inline Path ray(const KxRay& r) { return {v(r.from), v(r.dir), 0, kInf}; }
// A segment by its fraction; a point-like one is its p0.
inline Path segment(const KxLineSegment& s) { return {v(s.p0), v(s.p1) - v(s.p0), 0, 1}; }
inline Path point(V p) { return {p, {}, 0, 0}; }

inline double clampedParam(const Path& p, V q) {
  const double dd = dot(p.d, p.d);
  const double t = dd > 0 ? dot(q - p.o, p.d) / dd : 0;
  return std::clamp(t, p.lo, p.hi);
}
inline double pointPath(V q, const Path& p) { return distSq(q, p.at(clampedParam(p, q))); }

// The smallest squared distance between two paths.
inline double pathPath(const Path& a, const Path& b) {
  double best = pointPath(a.o, b);
  const double aa = dot(a.d, a.d), bb = dot(b.d, b.d), ab = dot(a.d, b.d);
  const double den = aa * bb - ab * ab;
  if (den > 1e-18 * aa * bb) {
    const V r = a.o - b.o;
    const double s = (ab * dot(r, b.d) - bb * dot(r, a.d)) / den, t = (aa * dot(r, b.d) - ab * dot(r, a.d)) / den;
    if (s >= a.lo && s <= a.hi && t >= b.lo && t <= b.hi) best = std::min(best, distSq(a.at(s), b.at(t)));
  }
  for (double t : {a.lo, a.hi})
    if (std::isfinite(t)) best = std::min(best, pointPath(a.at(t), b));
  for (double t : {b.lo, b.hi})
    if (std::isfinite(t)) best = std::min(best, pointPath(b.at(t), a));
  return best;
}

inline double pointBox(V q, const KxAABB& b, double margin = 0) {
  const double lo[3] = {b.minpos.x + margin, b.minpos.y + margin, b.minpos.z + margin};
  const double hi[3] = {b.maxpos.x - margin, b.maxpos.y - margin, b.maxpos.z - margin};
  const double c[3] = {q.x, q.y, q.z};
  double d = 0;
  for (int k = 0; k < 3; ++k) {
    const double e = c[k] < lo[k] ? lo[k] - c[k] : c[k] > hi[k] ? c[k] - hi[k] : 0;
    d += e * e;
  }
  return d;
}

inline double pointTriangle(V q, const KxTriangle& t) {
  const V a = v(t.p0), b = v(t.p1), c = v(t.p2);
  const V n = cross(b - a, c - a);
  const double nn = dot(n, n);
  if (nn > 0) {
    // The projection inside all three edges: the plane distance.
    const V p = q - n * (dot(q - a, n) / nn);
    if (dot(cross(b - a, p - a), n) >= 0 && dot(cross(c - b, p - b), n) >= 0 && dot(cross(a - c, p - c), n) >= 0)
      return distSq(q, p);
  }
  return std::min({pointPath(q, {a, b - a, 0, 1}), pointPath(q, {b, c - b, 0, 1}), pointPath(q, {c, a - c, 0, 1})});
}

// The minimum of a convex function of the path parameter by golden-section
// search; infinite bounds are cut at +-range.
template <class F>
double minimiseAlong(const Path& p, F f, double range = 200) {
  double lo = std::isfinite(p.lo) ? p.lo : -range, hi = std::isfinite(p.hi) ? p.hi : range;
  const double g = 0.6180339887498949;
  double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  double f1 = f(p.at(x1)), f2 = f(p.at(x2));
  for (int i = 0; i < 90 && hi - lo > 1e-13; ++i) {
    if (f1 < f2) {
      hi = x2, x2 = x1, f2 = f1;
      x1 = hi - g * (hi - lo), f1 = f(p.at(x1));
    } else {
      lo = x1, x1 = x2, f1 = f2;
      x2 = lo + g * (hi - lo), f2 = f(p.at(x2));
    }
  }
  return std::min({f1, f2, f(p.at(lo)), f(p.at(hi))});
}

// `margin` shrinks the box, for telling a clear crossing from a touch.
inline double pathBox(const Path& p, const KxAABB& b, double margin = 0) {
  return minimiseAlong(p, [&](V q) { return pointBox(q, b, margin); });
}
inline double pathTriangle(const Path& p, const KxTriangle& t) {
  return minimiseAlong(p, [&](V q) { return pointTriangle(q, t); });
}

// The oriented box: the point taken into the box frame by the inverse of
// the coord rows, clamped there, measured in local units.
inline double pointOBB(V q, const KxOBB& box) {
  const KxMatrix& m = box.coord;
  const V r0{m.m[0][0], m.m[0][1], m.m[0][2]}, r1{m.m[1][0], m.m[1][1], m.m[1][2]}, r2{m.m[2][0], m.m[2][1], m.m[2][2]};
  const V c{m.m[3][0], m.m[3][1], m.m[3][2]};
  // world = local.x r0 + local.y r1 + local.z r2 + c: solve by Cramer's rule.
  const V w = q - c;
  const double det = dot(r0, cross(r1, r2));
  const double lx = dot(w, cross(r1, r2)) / det, ly = dot(r0, cross(w, r2)) / det, lz = dot(r0, cross(r1, w)) / det;
  const double l[3] = {lx, ly, lz}, e[3] = {box.extent.x, box.extent.y, box.extent.z};
  double d = 0;
  for (int k = 0; k < 3; ++k) {
    const double x = std::clamp(l[k], -e[k], e[k]) - l[k];
    d += x * x;
  }
  return d;
}

}  // namespace kxgeomref
