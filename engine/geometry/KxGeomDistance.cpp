/*
 * Measures squared distances among points, lines, rays, segments, boxes and triangles, and tests
 * paths against planes and boxes. The functions for two paths solve for the closest pair of the
 * infinite lines, then pull a parameter that falls off a ray or segment back to an end and project
 * again from there. Those for a path against a box or triangle look for an intersection first,
 * which gives 0, and otherwise compare face and edge distances. Parameters are lengths along unit
 * directions, and put skips a null output pointer. The functions share no state.
 */
#include "engine/geometry/KxGeomDistance.h"

#include <initializer_list>

#include "engine/geometry/KxGeomRegion.h"

namespace {

// Component division: the unit directions divide by the length rather than
// multiply by its reciprocal, which rounds differently.
KxVector3 div(const KxVector3& v, f32 s) { return {v.x / s, v.y / s, v.z / s}; }
f32 distSq(const KxVector3& a, const KxVector3& b) {
  const KxVector3 d = a - b;
  return d.dot(d);
}
// A segment with a squared length below FLT_EPSILON has no usable direction;
// every function measures it as its point p0.
bool isPointLike(const KxLineSegment& s) { return distSq(s.p1, s.p0) < KX_FLT_EPSILON; }
void put(f32* out, f32 v) {
  if (out) *out = v;
}

// The closest pair of two lines through a and b with unit directions u and
// v, for den = 1 - (u.v)^2 above the parallel tolerance.
void linePair(const KxVector3& a, const KxVector3& u, const KxVector3& b, const KxVector3& v, f32 w, f32 den,
              f32& ta, f32& tb) {
  // g and h are the offsets between the two starts along v and u. For a (0, 0, 0) along x and b
  // (3, 4, 0) along y, w is 0, den 1, h 3 and g -4, so ta is 3 and tb -4, both reaching (3, 0, 0).
  const f32 g = (a - b).dot(v), h = (b - a).dot(u);
  ta = (h + g * w) / den;
  tb = (g + h * w) / den;
}

// The clamped foot of q on the segment from p0 along unit u for len, with the
// arithmetic of getClosestPointSegment, for callers that hold u and len.
f32 footOn(const KxVector3& p0, const KxVector3& u, f32 len, const KxVector3& q, f32& s) {
  f32 t = (q - p0).dot(u);
  if (t > len) t = len;
  // The negated test sends NaN to 0 along with the negative values.
  if (!(t > 0)) t = 0;
  s = t;
  return distSq(q, p0 + u * t);
}

// Distance of a point beyond the face of a one-bit code.
f32 faceDistance(const KxAABB& b, const KxVector3& p, u32 code) {
  // The bits come in pairs per axis, below the minimum and then above the maximum, and the result
  // is positive for a point beyond that face.
  switch (code) {
    case 1: return b.minpos.x - p.x;
    case 2: return p.x - b.maxpos.x;
    case 4: return b.minpos.y - p.y;
    case 8: return p.y - b.maxpos.y;
    case 16: return b.minpos.z - p.z;
    case 32: return p.z - b.maxpos.z;
  }
  // With no bit or several there is no single face to measure from.
  return KX_FLT_MAX;
}
// Clearing the lowest set bit leaves nothing of a single one: 8 & 7 is 0, while 10 & 9 leaves 8.
bool isOneBit(u32 code) { return code != 0 && (code & (code - 1)) == 0; }
u32 bitCount(u32 code) { return u32(__builtin_popcount(code)); }

f32 axis(const KxVector3& v, u32 k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

// One slab of the slab tests; false when the shape misses it. `len` is the
// segment length, or a negative value for lines and rays.
enum class Kind { Line, Ray, Segment };
bool slab(f32 o, f32 u, f32 lo, f32 hi, Kind kind, f32 len, f32& tmin, f32& tmax) {
  // A path nearly parallel to the slab is not divided by its tiny component; its start coordinate
  // has to lie between the faces, which count as inside.
  if (std::fabs(u) < 0.001f) return o >= lo && o <= hi;
  // With o -1, u 0.5 and the slab 0..1 the crossings lie at 4 and 2, so this slab narrows
  // tmin..tmax to 2..4.
  const f32 t1 = (hi - o) / u, t2 = (lo - o) / u;
  // Both faces lie behind the start, or in the next test beyond the segment's end: the infinite
  // line meets the slab but the path does not.
  if (kind != Kind::Line && t1 < 0 && t2 < 0) return false;
  if (kind == Kind::Segment && t1 > len && t2 > len) return false;
  const f32 near = t1 < t2 ? t1 : t2, far = t1 < t2 ? t2 : t1;
  if (near > tmin) tmin = near;
  if (far < tmax) tmax = far;
  return tmin <= tmax;
}

bool slabs(const KxAABB& box, const KxVector3& o, const KxVector3& u, Kind kind, f32 len, const u32 (&order)[3],
           f32* entry) {
  // The slabs narrow one common interval, so the order of the axes changes only how soon a miss
  // shows. tmin ends as the latest entry, negative for a start strictly inside the box. On a miss
  // entry is left unwritten.
  f32 tmin = -KX_FLT_MAX, tmax = KX_FLT_MAX;
  for (u32 k : order)
    if (!slab(axis(o, k), axis(u, k), axis(box.minpos, k), axis(box.maxpos, k), kind, len, tmin, tmax)) return false;
  put(entry, tmin);
  return true;
}

bool insideClosed(const KxAABB& b, const KxVector3& p) {
  return p.x >= b.minpos.x && p.x <= b.maxpos.x && p.y >= b.minpos.y && p.y <= b.maxpos.y && p.z >= b.minpos.z &&
         p.z <= b.maxpos.z;
}

KxVector3 triangleNormal(const KxTriangle& t) { return (t.p1 - t.p0).cross(t.p2 - t.p0).normalized(); }
// Without area the regions are undefined: such a triangle is measured by its edges.
bool hasNoArea(const KxTriangle& t) {
  // The cross product's length is twice the area; comparing squares avoids the root. The callers
  // check this before triangleNormal, which needs a cross product with a usable direction.
  const KxVector3 c = (t.p1 - t.p0).cross(t.p2 - t.p0);
  return c.dot(c) < KX_FLT_EPSILON * KX_FLT_EPSILON;
}

// The vertex distance unless one of the vertex's two edges is strictly nearer.
f32 nearestOf(f32 vertex, const KxLineSegment& a, const KxLineSegment& b, const KxVector3& q) {
  // The comparisons are strict, so the vertex distance stands on a tie.
  const f32 da = getClosestPointSegment(a, q, nullptr), db = getClosestPointSegment(b, q, nullptr);
  f32 best = vertex;
  if (da < best) best = da;
  if (db < best) best = db;
  return best;
}
}  // namespace

f32 getDistSqLinePoint(const KxLine& line, const KxVector3& q, f32* lineParam) {
  // The direction must have unit length, because the dot product is taken as a distance without
  // dividing. A negative t is kept.
  const f32 t = (q - line.from).dot(line.dir);
  put(lineParam, t);
  return distSq(q, line.from + line.dir * t);
}

f32 getDistSqRayPoint(const KxRay& ray, const KxVector3& q, f32* rayParam) {
  f32 t = (q - ray.from).dot(ray.dir);
  if (t <= 0) t = 0;
  put(rayParam, t);
  return distSq(q, ray.from + ray.dir * t);
}

f32 getClosestPointSegment(const KxLineSegment& seg, const KxVector3& q, f32* segParam) {
  KxVector3 offset, closest;
  f32 s = 0;
  const f32 d = getClosestPointOnSegment(seg, q, offset, closest, s);
  put(segParam, s);
  return d;
}

f32 getClosestPointOnSegment(const KxLineSegment& seg, const KxVector3& q, KxVector3& offset, KxVector3& closest,
                             f32& segParam) {
  // Without this branch a zero-length segment would be divided by 0.
  if (isPointLike(seg)) {
    segParam = 0;
    closest = seg.p0;
  } else {
    const KxVector3 d = seg.p1 - seg.p0;
    const f32 len = d.length();
    const KxVector3 u = div(d, len);
    f32 s = (q - seg.p0).dot(u);
    // Segment (0, 0, 0)-(4, 0, 0) and q (6, 3, 0): s is cut from 6 to 4, the offset becomes (2, 3,
    // 0) and the result 13.
    if (s > len) s = len;
    if (!(s > 0)) s = 0;
    segParam = s;
    closest = seg.p0 + u * s;
  }
  offset = q - closest;
  return offset.dot(offset);
}

f32 getDistSqLineLine(const KxLine& a, const KxLine& b, f32* paramA, f32* paramB, f32 tolerance) {
  // den is the squared sine of the angle between the lines. A tolerance of 0.001 treats lines
  // within about 1.8 degrees as parallel, where dividing by den would inflate rounding errors.
  const f32 w = a.dir.dot(b.dir), den = 1.0f - w * w;
  if (den <= tolerance) {
    // Parallel lines keep one distance, so a.from can stand for the whole of a.
    put(paramA, 0);
    return getDistSqLinePoint(b, a.from, paramB);
  }
  f32 ta, tb;
  linePair(a.from, a.dir, b.from, b.dir, w, den, ta, tb);
  put(paramA, ta);
  put(paramB, tb);
  return distSq(a.from + a.dir * ta, b.from + b.dir * tb);
}

f32 getDistSqRayLine(const KxRay& ray, const KxLine& line, f32* rayParam, f32* lineParam, f32 tolerance) {
  const f32 w = ray.dir.dot(line.dir), den = 1.0f - w * w;
  f32 r = 0, t = 0;
  if (den > tolerance) linePair(ray.from, ray.dir, line.from, line.dir, w, den, r, t);
  // When the closest pair lies behind the ray's start, the start is the ray's nearest point and
  // its foot on the line gives t. The parallel case uses the same pair.
  if (den <= tolerance || r < 0) {
    r = 0;
    getDistSqLinePoint(line, ray.from, &t);
  }
  put(rayParam, r);
  put(lineParam, t);
  return distSq(ray.from + ray.dir * r, line.from + line.dir * t);
}

f32 getDistSqRayRay(const KxRay& a, const KxRay& b, f32* paramA, f32* paramB, f32 tolerance) {
  const f32 w = a.dir.dot(b.dir), den = 1.0f - w * w;
  f32 s = 0, t = 0;
  if (den <= tolerance) {
    // Of two parallel rays, the start lying further along a's direction is projected onto the
    // other ray. With a from x 5 and b from x 0, both along +x, t is 5.
    if (a.from.dot(a.dir) > b.from.dot(a.dir)) getDistSqRayPoint(b, a.from, &t);
    else getDistSqRayPoint(a, b.from, &s);
  } else {
    linePair(a.from, a.dir, b.from, b.dir, w, den, s, t);
    if (s < 0 && t < 0) {
      // The ray whose parameter is further behind is held at its start and the other is measured
      // again from there: s -3 and t -1 give s 0 and a fresh t, clamped at 0.
      if (t > s) {
        s = 0;
        getDistSqRayPoint(b, a.from, &t);
      } else {
        t = 0;
        getDistSqRayPoint(a, b.from, &s);
      }
    } else if (s < 0) {
      s = 0;
      getDistSqRayPoint(b, a.from, &t);
    } else if (t < 0) {
      t = 0;
      getDistSqRayPoint(a, b.from, &s);
    }
  }
  put(paramA, s);
  put(paramB, t);
  return distSq(a.from + a.dir * s, b.from + b.dir * t);
}

f32 getDistSqRaySegment(const KxRay& ray, const KxLineSegment& seg, f32* rayParam, f32* segParam, f32 tolerance) {
  f32 r = 0, s = 0;
  if (isPointLike(seg)) {
    put(segParam, 0);
    return getDistSqRayPoint(ray, seg.p0, rayParam);
  }
  const KxVector3 d = seg.p1 - seg.p0;
  const f32 len = d.length();
  const KxVector3 v = div(d, len);
  const f32 w = ray.dir.dot(v), den = 1.0f - w * w;
  if (den <= tolerance) {
    // The ray is endless ahead, so it comes level with the end lying further along it, or has that
    // end nearest its start if both lie behind. From x 0 along +x, ends at -2 and 3 give the end
    // at 3 with r 3.
    if (seg.p0.dot(ray.dir) > seg.p1.dot(ray.dir)) {
      s = 0;
      getDistSqRayPoint(ray, seg.p0, &r);
    } else {
      s = len;
      getDistSqRayPoint(ray, seg.p1, &r);
    }
  } else {
    linePair(ray.from, ray.dir, seg.p0, v, w, den, r, s);
    if (s > len) {
      // If p1 lies behind the ray's start, the start is the ray's point and the segment is
      // searched again for its foot, which may fall short of p1. Otherwise p1 is projected onto
      // the ray.
      if ((seg.p1 - ray.from).dot(ray.dir) < 0) {
        r = 0;
        footOn(seg.p0, v, len, ray.from, s);
      } else {
        getDistSqRayPoint(ray, seg.p1, &r);
        s = len;
      }
    } else if (s < 0) {
      if ((seg.p0 - ray.from).dot(ray.dir) < 0) {
        r = 0;
        footOn(seg.p0, v, len, ray.from, s);
      } else {
        getDistSqRayPoint(ray, seg.p0, &r);
        s = 0;
      }
    } else if (r < 0) {
      r = 0;
      footOn(seg.p0, v, len, ray.from, s);
    }
  }
  put(rayParam, r);
  put(segParam, s);
  return distSq(ray.from + ray.dir * r, seg.p0 + v * s);
}

f32 getDistSqSegmentLine(const KxLineSegment& seg, const KxLine& line, f32* segParam, f32* lineParam,
                         f32 tolerance) {
  if (isPointLike(seg)) {
    put(segParam, 0);
    return getDistSqLinePoint(line, seg.p0, lineParam);
  }
  const KxVector3 d = seg.p1 - seg.p0;
  const f32 len = d.length();
  const KxVector3 u = div(d, len);
  const f32 w = u.dot(line.dir), den = 1.0f - w * w;
  f32 s = 0, t = 0;
  if (den > tolerance) linePair(seg.p0, u, line.from, line.dir, w, den, s, t);
  // The line has no ends, so one clamp is enough: the held end and its foot on the line are the
  // closest pair. Nearly parallel paths are measured from p0.
  if (den <= tolerance || s < 0) {
    s = 0;
    getDistSqLinePoint(line, seg.p0, &t);
  } else if (s > len) {
    s = len;
    getDistSqLinePoint(line, seg.p1, &t);
  }
  put(segParam, s);
  put(lineParam, t);
  return distSq(seg.p0 + u * s, line.from + line.dir * t);
}

f32 getDistSqSegmentSegment(const KxLineSegment& a, const KxLineSegment& b, f32* paramA, f32* paramB,
                            f32 tolerance) {
  const bool shortA = isPointLike(a), shortB = isPointLike(b);
  if (shortA || shortB) {
    // The parameter of a point-like segment stays 0.
    f32 ja = 0, lb = 0;
    f32 d;
    if (shortA && shortB) d = distSq(a.p0, b.p0);
    else if (shortA) d = getClosestPointSegment(b, a.p0, &lb);
    else d = getClosestPointSegment(a, b.p0, &ja);
    put(paramA, ja);
    put(paramB, lb);
    return d;
  }
  const KxVector3 dA = a.p1 - a.p0, dB = b.p1 - b.p0;
  const f32 la = dA.length(), lb = dB.length();
  const KxVector3 uA = div(dA, la), uB = div(dB, lb);
  const f32 H = uA.dot(uB), den = 1.0f - H * H;
  f32 J = 0, L = 0, dist = -1.0f;  // dist >= 0 once a foot computation gave it
  if (den <= tolerance) {
    // B taken the same way as A; the projections onto A's direction decide.
    const bool reversed = H < 0;
    // Swapping B's ends makes both run the same way, so that S <= X and U <= V in the tests below.
    const KxLineSegment bs = reversed ? KxLineSegment{b.p1, b.p0} : b;
    const KxVector3 us = reversed ? -uB : uB;
    // S..X is A's extent and U..V is B's, both along uA. With A at 0..4 and B at 3..9 the second
    // test holds: A's end lies over B, so J is 4 and W is 1.
    const f32 S = a.p0.dot(uA), X = a.p1.dot(uA), U = bs.p0.dot(uA), V = bs.p1.dot(uA);
    f32 W = 0;
    if (U <= S && S <= V) {
      J = 0;
      dist = footOn(bs.p0, us, lb, a.p0, W);
    } else if (U <= X && X <= V) {
      J = la;
      dist = footOn(bs.p0, us, lb, a.p1, W);
    } else if (S <= U && V <= X) {
      W = 0;
      dist = footOn(a.p0, uA, la, bs.p0, J);
    } else if (S > V) {
      // Without overlap the facing ends are the closest pair: here A's start and B's end, in the
      // last case A's end and B's start.
      J = 0, W = lb;
      dist = distSq(a.p0, bs.p1);
    } else {
      J = la, W = 0;
      dist = distSq(a.p1, bs.p0);
    }
    put(paramA, J);
    // W counts from the swapped start, and lb - W counts from b.p0 again: with lb 6, a W of 1
    // becomes 5.
    put(paramB, reversed ? lb - W : W);
    return dist;
  }
  const f32 P = (b.p0 - a.p0).dot(uA), Q = (a.p0 - b.p0).dot(uB);
  const f32 R = (P + Q * H) / den;
  const f32 dBsq = dB.dot(dB);
  // The closest pair of the lines lies off A, so A's end is projected onto B; if that foot falls
  // off B too, B's end is held and A searched again. A (0, 0, 0)-(4, 0, 0) and B (6, 1, 0)-(6, 5,
  // 0): R is 6 and f -0.25, so L is 0, J is 4 and the result 5.
  if (R > la || R < 0) {
    const KxVector3& end = R > la ? a.p1 : a.p0;
    const f32 f = (end - b.p0).dot(dB) / dBsq;
    if (f > 1) {
      L = lb;
      dist = footOn(a.p0, uA, la, b.p1, J);
    } else if (f < 0) {
      L = 0;
      dist = footOn(a.p0, uA, la, b.p0, J);
    } else {
      J = R > la ? la : 0;
      dist = footOn(b.p0, uB, lb, end, L);
    }
  } else {
    J = R;
    L = (Q + P * H) / den;
  }
  // This acts only when R was within A, since the branch above leaves L inside 0..lb.
  if (L > lb) {
    L = lb;
    dist = footOn(a.p0, uA, la, b.p1, J);
  } else if (L < 0) {
    L = 0;
    dist = footOn(a.p0, uA, la, b.p0, J);
  }
  if (dist < 0) dist = distSq(a.p0 + uA * J, b.p0 + uB * L);
  put(paramA, J);
  put(paramB, L);
  return dist;
}

f32 getClosestPointAABB(const KxAABB& box, const KxVector3& p, KxVector3& closest) {
  closest = p;
  // The copy brought p's pad along; the result has 0 there whatever the caller's point held.
  closest.pad = 0;
  for (u32 k = 0; k < 3; ++k) {
    f32& c = k == 0 ? closest.x : k == 1 ? closest.y : closest.z;
    const f32 lo = axis(box.minpos, k), hi = axis(box.maxpos, k);
    if (c > hi) c = hi;
    else if (c < lo) c = lo;
  }
  return distSq(p, closest);
}

f32 getClosestPointOBB(const KxOBB& box, const KxVector3& p, KxVector3& closest) {
  KxMatrix inv;
  // In the box's own frame the box spans -extent..extent, so clamping each component is enough.
  // The local distance equals the world distance as long as coord only rotates and moves.
  inv.inverse(box.coord);
  const KxVector3 local = inv.transformCoord(p);
  KxVector3 clamped = local;
  const f32 e[3] = {box.extent.x, box.extent.y, box.extent.z};
  f32* c[3] = {&clamped.x, &clamped.y, &clamped.z};
  for (u32 k = 0; k < 3; ++k) {
    if (*c[k] > e[k]) *c[k] = e[k];
    else if (*c[k] < -e[k]) *c[k] = -e[k];
  }
  closest = box.coord.transformCoord(clamped);
  return distSq(local, clamped);
}

f32 getDistSqLineAABB(const KxAABB& box, const KxLine& line, f32* lineParam) {
  if (isHitLineAABB(box, line, lineParam)) return 0;
  // Two bits for each axis along which the line moves: 3 for x, 12 for y and 48 for z, so a
  // diagonal in the xy plane gives 15.
  const u32 code = (line.dir.x != 0 ? 3u : 0u) | (line.dir.y != 0 ? 12u : 0u) | (line.dir.z != 0 ? 48u : 0u);
  return getDistSqLineAABBEdges(box, line, code, lineParam);
}

f32 getDistSqRayAABB(const KxAABB& box, const KxRay& ray, f32* rayParam) {
  if (isHitRayAABB(box, ray, rayParam)) return 0;
  const u32 c = getAABBOutcode(box, ray.from);
  // A start beyond a single face has its distance to that face as a candidate besides the edges.
  const f32 f = isOneBit(c) ? faceDistance(box, ray.from, c) : KX_FLT_MAX;
  const u32 toward = getAABBOutcode(KxAABB{}, ray.dir);
  f32 r = 0;
  const f32 e = getDistSqRayAABBEdges(box, ray, c | toward, &r);
  // FLT_MAX is passed on as it is, because its square would overflow to infinity.
  const f32 fsq = f == KX_FLT_MAX ? KX_FLT_MAX : f * f;
  if (fsq > e) {
    put(rayParam, r);
    return e;
  }
  put(rayParam, 0);
  return fsq;
}

f32 getDistSqSegmentAABB(const KxAABB& box, const KxLineSegment& seg, f32* segParam) {
  if (isHitSegmentAABB(box, seg, segParam)) return 0;
  if (isPointLike(seg)) {
    KxVector3 c;
    put(segParam, 0);
    return getClosestPointAABB(box, seg.p0, c);
  }
  const u32 c0 = getAABBOutcode(box, seg.p0), c1 = getAABBOutcode(box, seg.p1);
  const f32 len = (seg.p1 - seg.p0).length();
  // The regions are convex, so two ends in one region keep the whole segment there, and the number
  // of bits tells whether a face, an edge or a corner is nearest.
  if (c0 == c1) {
    switch (bitCount(c0)) {
      case 1: {
        // The height over the face changes evenly along the segment, so an end holds the smallest;
        // seg.p1 takes a tie.
        const f32 d0 = faceDistance(box, seg.p0, c0), d1 = faceDistance(box, seg.p1, c0);
        if (d1 <= d0) {
          put(segParam, len);
          return d1 * d1;
        }
        put(segParam, 0);
        return d0 * d0;
      }
      case 2: {
        KxLineSegment e;
        getAABBEdge(e, box, c0);
        return getDistSqSegmentSegment(seg, e, segParam, nullptr, 0.001f);
      }
      case 3: {
        KxVector3 corner;
        getAABBCorner(corner, box, c0);
        return getClosestPointSegment(seg, corner, segParam);
      }
    }
    put(segParam, 0);
    return 0;
  }
  const f32 d0 = isOneBit(c0) ? faceDistance(box, seg.p0, c0) : KX_FLT_MAX;
  const f32 d1 = isOneBit(c1) ? faceDistance(box, seg.p1, c1) : KX_FLT_MAX;
  const f32 dmin = d0 < d1 ? d0 : d1;
  f32 best = dmin == KX_FLT_MAX ? KX_FLT_MAX : dmin * dmin;
  f32 param = d0 < d1 ? 0 : len;
  f32 sm = 0;
  // The segment's point nearest the box centre may lie in another region than both ends when the
  // segment passes round the box, so the edges facing it are measured too.
  getClosestPointSegment(seg, (box.minpos + box.maxpos) * 0.5f, &sm);
  const KxVector3 m = seg.p0 + div(seg.p1 - seg.p0, len) * sm;
  const u32 codes[3] = {getAABBOutcode(box, m), c0, c1};
  for (u32 code : codes) {
    KxLineSegment edges[4];
    const u32 n = getAABBEdgesFacing(edges, box, code);
    for (u32 i = 0; i < n; ++i) {
      f32 s = 0;
      const f32 q = getDistSqSegmentSegment(seg, edges[i], &s, nullptr, 0.001f);
      if (q < best) best = q, param = s;
    }
  }
  // Those lists can miss the nearest edge (the segment passing an edge region
  // that neither m nor an end lies in). Every point of the segment beyond a
  // face has an end beyond it, so the edges of the ends' faces hold it.
  const u32 listed = getAABBEdgeBitsFacing(codes[0]) | getAABBEdgeBitsFacing(c0) | getAABBEdgeBitsFacing(c1);
  // Edges measured in the loop above are masked out here.
  const u32 rest = getAABBEdgeBits(c0 | c1) & ~listed;
  for (u32 i = 0; i < 12; ++i) {
    if (!(rest & (1u << i))) continue;
    f32 s = 0;
    const f32 q = getDistSqSegmentSegment(seg, getAABBNumberedEdge(box, i), &s, nullptr, 0.001f);
    if (q < best) best = q, param = s;
  }
  put(segParam, param);
  return best;
}

bool isPointInTriangle(const KxVector3& p0, const KxVector3& p1, const KxVector3& p2, const KxVector3& n,
                       const KxVector3& q, f32 tolerance) {
  // n has to be the unit normal for the winding p0, p1, p2. Each term is then the edge length
  // times q's distance to the inner side of that edge, so the tolerance scales with the edge: 0.01
  // allows 0.005 outside an edge of length 2.
  if (n.dot((p1 - p0).cross(q - p0)) < -tolerance) return false;
  if (n.dot((p2 - p1).cross(q - p1)) < -tolerance) return false;
  return !(n.dot((p0 - p2).cross(q - p2)) < -tolerance);
}

KxVector3 getTriangleReferencePoint(const KxVector3& p0, const KxVector3& p1, const KxVector3& p2) {
  const KxVector3 e1 = p1 - p0, e2 = p2 - p0;
  const KxVector3 u1 = e1.normalized(), u2 = e2.normalized();
  const KxVector3 m01 = p0 + e1 * 0.5f;
  const KxVector3 a = p0 + u1 * u1.dot(e2) - m01, d = p0 + u2 * e1.dot(u2) - m01;
  // When p2 projects onto the middle of p0-p1, as at the apex of an isosceles triangle, a is zero
  // and has no direction. The negated tests also send NaN to the midpoint.
  if (!(a.dot(a) >= KX_FLT_EPSILON) || !(d.dot(d) >= KX_FLT_EPSILON)) return m01;
  f32 t = 0;
  getClosestPointsLineLine({m01, a.normalized()}, {p0 + e2 * 0.5f, d.normalized()}, &t, nullptr, 0.001f);
  return m01 + a.normalized() * t;
}

f32 getDistSqTrianglePoint(const KxTriangle& tri, const KxVector3& q) {
  const KxLineSegment e01{tri.p0, tri.p1}, e20{tri.p2, tri.p0}, e12{tri.p1, tri.p2};
  if (hasNoArea(tri)) {
    const f32 a = getClosestPointSegment(e01, q, nullptr), b = getClosestPointSegment(e12, q, nullptr),
              c = getClosestPointSegment(e20, q, nullptr);
    return a < b ? (a < c ? a : c) : (b < c ? b : c);
  }
  // One bit in the region code stands for an edge, two for the vertex those edges share: 3
  // combines p0-p1 and p2-p0 and so means p0.
  switch (getTriangleRegion(tri, q, nullptr, nullptr, nullptr)) {
    case 0: {
      const KxVector3 n = triangleNormal(tri);
      const f32 h = n.dot(q) - n.dot(tri.p0);
      return h * h;
    }
    case 1: return getClosestPointSegment(e01, q, nullptr);
    case 2: return getClosestPointSegment(e20, q, nullptr);
    case 4: return getClosestPointSegment(e12, q, nullptr);
    // Past an obtuse corner the nearest point lies on one of its edges rather
    // than at the vertex.
    case 3: return nearestOf(distSq(q, tri.p0), e01, e20, q);
    case 5: return nearestOf(distSq(q, tri.p1), e01, e12, q);
    case 6: return nearestOf(distSq(q, tri.p2), e12, e20, q);
  }
  return 0;
}

f32 getDistSqTriangleSegment(const KxTriangle& tri, const KxLineSegment& seg, f32* segParam) {
  if (isPointLike(seg)) {
    put(segParam, 0);
    return getDistSqTrianglePoint(tri, seg.p0);
  }
  const KxLineSegment e01{tri.p0, tri.p1}, e20{tri.p2, tri.p0}, e12{tri.p1, tri.p2};
  if (hasNoArea(tri)) {
    f32 best = KX_FLT_MAX, param = 0;
    for (const KxLineSegment* e : {&e01, &e12, &e20}) {
      f32 s = 0;
      const f32 q = getDistSqSegmentSegment(seg, *e, &s, nullptr, 0.001f);
      if (q < best) best = q, param = s;
    }
    put(segParam, param);
    return best;
  }
  const KxVector3 n = triangleNormal(tri);
  const KxVector3 d = seg.p1 - seg.p0;
  const f32 K = d.length();
  const KxVector3 u = div(d, K);
  // J is the change of height over the plane from seg.p0 to seg.p1, L the height of seg.p0: L 2
  // and J -8 put the crossing at a quarter of the length.
  const f32 J = n.dot(d), L = n.dot(seg.p0) - n.dot(tri.p0);
  if (std::fabs(J) >= 1e-5f) {
    const f32 fraction = -L / J;
    if (fraction >= 0 && fraction <= 1) {
      const f32 s = K * fraction;
      // The slack makes a crossing just outside an edge count as touching, with distance 0.
      if (isPointInTriangle(tri.p0, tri.p1, tri.p2, n, seg.p0 + u * s, 0.01f)) {
        put(segParam, s);
        return 0;
      }
    }
  }
  u32 code[2];
  getTriangleRegionCodes(code, tri, seg.p0, seg.p1);
  f32 best = KX_FLT_MAX, param = 0;
  if (code[0] == 0) best = L * L, param = 0;
  if (code[1] == 0) {
    const f32 h = n.dot(seg.p1) - n.dot(tri.p0);
    if (h * h < best) best = h * h, param = K;
  }
  // With both ends over the face and no crossing, the height changes evenly between them, so the
  // lower end is the minimum.
  if (code[0] == 0 && code[1] == 0) {
    put(segParam, param);
    return best;
  }
  // The order follows the region bits: 1, 2 and 4 select index 0, 1 and 2.
  const KxLineSegment* edges[3] = {&e01, &e20, &e12};
  u32 measured = 0;
  auto measure = [&](u32 i) {
    measured |= 1u << i;
    f32 s = 0;
    const f32 q = getDistSqSegmentSegment(seg, *edges[i], &s, nullptr, 0.001f);
    if (q < best) best = q, param = s;
  };
  // An end in a vertex region measures only the edge of its lowest bit here; code 6 picks p2-p0.
  for (u32 end = 0; end < 2; ++end)
    if (code[end] != 0) measure((code[end] & 1) ? 0 : (code[end] & 2) ? 1 : 2);
  // The ends' edges miss the nearest one when the segment passes another
  // edge's region or lies past an obtuse corner; the others complete it.
  for (u32 i = 0; i < 3; ++i)
    if (!(measured & (1u << i))) measure(i);
  put(segParam, param);
  return best;
}

bool isHitLinePlane(const KxLine& line, const KxPlane& plane) { return intersectLinePlane(line, plane, nullptr); }

bool intersectLinePlane(const KxLine& line, const KxPlane& plane, f32* param) {
  const KxVector3 n{plane.nx, plane.ny, plane.nz};
  const f32 nd = n.dot(line.dir), side = n.dot(line.from) + plane.dist;
  if (std::fabs(nd) >= 1e-5f) {
    put(param, -side / nd);
    return true;
  }
  put(param, KX_FLT_MAX);
  // A parallel line meets the plane only by lying in it, and param is FLT_MAX even then, so a true
  // result does not promise a usable parameter.
  return std::fabs(side) <= KX_FLT_EPSILON;
}

bool isHitRayPlane(const KxRay& ray, const KxPlane& plane, f32* param) {
  const KxVector3 n{plane.nx, plane.ny, plane.nz};
  const f32 nd = n.dot(ray.dir);
  if (std::fabs(nd) < 1e-5f) {
    put(param, KX_FLT_MAX);
    return false;
  }
  const f32 t = -(n.dot(ray.from) + plane.dist) / nd;
  // Written before the sign is tested, so the caller also sees the negative t of a plane behind
  // the start.
  put(param, t);
  return t >= 0;
}

bool isHitRayYPlane(const KxRayY& ray, const KxPlane& plane) {
  // The ray runs along y, so the slope against the plane is the normal's y component times the
  // scalar dir.
  const f32 b = plane.ny * ray.dir;
  if (std::fabs(b) < 1e-5f) return false;
  const KxVector3 n{plane.nx, plane.ny, plane.nz};
  return -(n.dot(KxVector3(ray.x, ray.y, ray.z)) + plane.dist) / b >= 0;
}

bool isHitSegmentPlane(const KxLineSegment& seg, const KxPlane& plane, f32* param, f32 tolerance) {
  const KxVector3 n{plane.nx, plane.ny, plane.nz};
  const f32 side = n.dot(seg.p0) + plane.dist;
  if (isPointLike(seg)) {
    // A point crosses when it lies on the plane within the same tolerance.
    const bool on = side * side <= tolerance;
    // The tolerance is compared with the squared height: 0.01 accepts a point up to 0.1 off the
    // plane.
    put(param, on ? 0 : KX_FLT_MAX);
    return on;
  }
  const KxVector3 d = seg.p1 - seg.p0;
  const f32 len = d.length();
  const f32 nu = n.dot(div(d, len));
  if (std::fabs(nu) < 1e-5f) {
    put(param, KX_FLT_MAX);
    return false;
  }
  const f32 t = -side / nu;
  put(param, t);
  // The tolerance widens the far end only; a crossing just behind p0 misses, though its t has been
  // written.
  return t >= 0 && t * t <= len * len + tolerance;
}

bool isHitLineAABB(const KxAABB& box, const KxLine& line, f32* entry) {
  // slab reads the length for segments only, so -1 is a filler here.
  return slabs(box, line.from, line.dir, Kind::Line, -1.0f, {0, 1, 2}, entry);
}

bool isHitRayAABB(const KxAABB& box, const KxRay& ray, f32* entry) {
  return slabs(box, ray.from, ray.dir, Kind::Ray, -1.0f, {0, 1, 2}, entry);
}

bool isHitSegmentAABB(const KxAABB& box, const KxLineSegment& seg, f32* entry) {
  // A point has no direction to give the slabs; it hits inside the box or on a face, and entry is
  // 0.
  if (isPointLike(seg)) {
    if (!insideClosed(box, seg.p0)) return false;
    put(entry, 0);
    return true;
  }
  const KxVector3 d = seg.p1 - seg.p0;
  const f32 len = d.length();
  return slabs(box, seg.p0, div(d, len), Kind::Segment, len, {0, 2, 1}, entry);
}
