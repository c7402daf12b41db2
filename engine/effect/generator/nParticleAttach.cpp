/*
 * Chooses where on a strip a particle attaches: a part, then a vertex, triangle or path segment in
 * it, with the weights and point indices needed to blend a position. choose makes the selection
 * and hands path segments to pathPoints, which segmentPoints also uses for a segment that is
 * already known. Random choices advance the caller's counter, so the number and order of draws
 * affect what later calls pick.
 */
#include "engine/effect/generator/nParticleAttach.h"

#include <cmath>

#include "engine/effect/generator/cGeneratorBlock.h"

namespace nParticleAttach {

namespace {

// serial in order, in reverse, or at random among n (n > 0).
u32 pick(u32 flags, u32 serial, u32 n, u32* c) {
  if (flags & FLAG_FORWARD) return serial % n;
  if (flags & FLAG_BACKWARD) return n - 1 - serial % n;
  return nGeneratorRandom::nextWord(c) % n;
}

void split(f32 x, u32* whole, f32* fraction) {
  const f32 f = std::floor(x);
  *whole = u32(f);
  *fraction = x - f;
}

// The vertices of segment s of a path of n points by the attach kind; a
// part too short for the kind's points falls back to fewer.
void pathPoints(u32 kind, u32 n, u32 s, bool closed, cAttachChoice* o) {
  const f32 w = o->weight[0];
  o->t = w;
  if (n == 1) {
    o->blend = BLEND_VERTEX;
    o->point[0] = 0;
    return;
  }
  const auto at = [n](u32 i) { return i % n; };
  if (kind == KIND_CUBIC && (closed || n >= 4)) {
    o->blend = BLEND_CUBIC;
    if (closed) {
      // Adding n keeps the step back from going below zero: with n = 5 and s = 0 the points are 4,
      // 0, 1, 2.
      for (u32 k = 0; k < 4; ++k) o->point[k] = at(s + n - 1 + k);
      o->cubicSegment = 1;
      return;
    }
    // The last position lies at the end of the last segment.
    if (s >= n - 1) s = n - 2, o->t = 1.0f;
    // The four-point window slides to stay inside the path: with n = 6, segment 0 starts it at 0,
    // segment 2 at 1 and segment 4 at 2.
    const u32 start = s == 0 ? 0 : s >= n - 2 ? n - 4 : s - 1;
    for (u32 k = 0; k < 4; ++k) o->point[k] = start + k;
    o->cubicSegment = s - start;
    return;
  }
  if ((kind == KIND_QUADRATIC || kind == KIND_CUBIC) && (closed || s + 2 < n)) {
    o->blend = BLEND_CURVE;
    for (u32 k = 0; k < 3; ++k) o->point[k] = at(s + k);
    return;
  }
  o->blend = BLEND_LINE;
  o->point[0] = at(s);
  o->point[1] = at(s + 1);
}

}  // namespace

void segmentPoints(u32 kind, u32 n, u32 s, bool closed, f32 w, cAttachChoice* o) {
  o->weight[0] = w;
  if (n == 0) return;
  pathPoints(kind, n, s < n ? s : n - 1, closed, o);
}

u64 cAttachChoice::attachWord(u64 earlier, bool skinned) const {
  // Keeps the earlier bits 16-31 except 26 and 27, so the attach direction bits survive a new
  // choice.
  u64 w = earlier & (0xffffull << 16) & ~(3ull << 26);
  w |= u64(part & 0xffff) | u64(index & 0xffff) << 32 | u64(count & 0xffff) << 48;
  if (skinned) w |= 1ull << 26;
  if (closed) w |= 1ull << 27;
  return w;
}

// Every false return comes before o is written, though the counter may already have moved.
bool choose(const cStripCounts& strip, u32 kind, u32 flags, u32 partIndex, u32 ringDivision, u32 serial, u32* c,
            cAttachChoice* o) {
  const u32 parts = strip.partNum();
  if (parts == 0 || kind > KIND_TRIANGLE) return false;
  u32 part = partIndex;
  if (flags & FLAG_ANY_PART) part = nGeneratorRandom::nextWord(c) % parts;
  if (kind == KIND_TRIANGLE) {
    if ((flags & FLAG_ANY_PART) && strip.triangleNum(part) == 0) part = partIndex;
    if (part >= parts) return false;
    const u32 t = strip.triangleNum(part);
    if (t == 0) return false;
    o->part = part;
    o->count = t;
    o->index = pick(flags, serial, t, c);
    if (flags & FLAG_HALF) {
      o->weight[0] = o->weight[1] = 1.0f / 3.0f;
    } else {
      o->weight[0] = nGeneratorRandom::nextFloat(c);
      // The second weight only takes from what the first leaves: draws of 0.6 and 0.5 give weights
      // 0.6 and 0.2.
      o->weight[1] = (1.0f - o->weight[0]) * nGeneratorRandom::nextFloat(c);
    }
    o->blend = BLEND_TRIANGLE;
    o->point[0] = o->index;
    return true;
  }
  if (part >= parts) return false;
  if (kind == KIND_VERTEX) {
    const u32 n = strip.pointNum(part);
    if (n == 0) return false;
    o->part = part;
    o->count = n;
    o->index = pick(flags, serial, n, c);
    o->blend = BLEND_VERTEX;
    o->point[0] = o->index;
    return true;
  }
  const bool closed = flags & FLAG_CLOSED;
  u32 n = strip.pointNum(part);
  u32 segment = 0;
  f32 weight = 0.0f;
  if (ringDivision > 0) {
    const u32 e = ringDivision;
    const u32 i = pick(flags, serial, e, c);
    if (flags & FLAG_ANY_PART) {
      u32 whole;
      f32 fraction;
      // Spreads the positions over all parts: position 5 of 8 over 2 parts gives 1.25, so part 1,
      // a quarter of the way along its segments.
      split(f32(i) * f32(parts) / f32(e), &whole, &fraction);
      part = whole < parts ? whole : parts - 1;
      n = strip.pointNum(part);
      const u32 segments = closed ? n : n ? n - 1 : 0;
      split(fraction * f32(segments), &segment, &weight);
    } else if (closed) {
      split(f32(n) * f32(i) / f32(e), &segment, &weight);
    } else if (e == 1 || n <= 1) {
      // One position on an open path: its start.
      segment = 0;
    } else if (i == e - 1) {
      segment = n - 1;
    } else {
      // Dividing by e - 1 puts positions on both ends: 5 points and e = 3 give segments 0, 2 and
      // 4.
      split(f32(i) * f32(n - 1) / f32(e - 1), &segment, &weight);
    }
    if (n == 0) return false;
  } else {
    if (n == 0) return false;
    const u32 segments = closed ? n : n - 1;
    // pick needs a non-zero count, and an open path of one point has no segments.
    segment = segments ? pick(flags, serial, segments, c) : 0;
    weight = (flags & FLAG_HALF) ? 0.5f : nGeneratorRandom::nextFloat(c);
  }
  if (segment >= n) segment = n - 1;
  o->part = part;
  o->index = segment;
  o->count = n;
  o->closed = closed;
  o->weight[0] = weight;
  pathPoints(kind, n, segment, closed, o);
  return true;
}

}  // namespace nParticleAttach
