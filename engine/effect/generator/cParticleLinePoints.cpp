// The writers that turn a line particle's two point lists into the world
// positions of a draw's vertex run: blended, trimmed of near-coincident ends
// and smoothed on cubics. They fill only the position of each 64-byte
// record and allocate nothing: the smoothing's control points lie in the
// scratch the caller reserves behind the run.
#include <cstring>

#include "engine/effect/generator/cParticleGenerator.h"

namespace {

constexpr u32 VERTEX_STRIDE = 64;

f32* vertexAt(void* vertices, u32 i) {
  // The index is widened before the multiplication, so the byte offset cannot wrap at 32 bits.
  return reinterpret_cast<f32*>(static_cast<u8*>(vertices) + u64(i) * VERTEX_STRIDE);
}
void putPoint(void* vertices, u32 i, const KxVector3& v) {
  f32* o = vertexAt(vertices, i);
  o[0] = v.x, o[1] = v.y, o[2] = v.z;
}
// The control points start at vertex n + a (n - 1) of the run.
KxVector3* scratchOf(void* vertices, u32 n, u32 a) {
  // n + a (n - 1) is also the most vertices that subdividing n points writes, so the output ends
  // where the control points begin. With n = 5 and a = 2 the run is 13 vertices and the scratch
  // starts at vertex 13.
  return reinterpret_cast<KxVector3*>(vertexAt(vertices, n + a * (n - 1)));
}

}  // namespace

// The blended point i of the particle's two states.
static KxVector3 blendedPoint(const cParticle* p, const KxVector3* offsets, u32 n, f32 t, u32 i) {
  // The two states' lists lie back to back, n offsets each. Every offset is added to the position
  // of its own state before blending; t = 0 gives the previous state and t = 1 the current one.
  const u32 prev = p->previous(), cur = p->current();
  const KxVector3 a = p->mPos[prev] + offsets[prev * n + i];
  const KxVector3 b = p->mPos[cur] + offsets[cur * n + i];
  return KxVector3(a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t, a.z * (1.0f - t) + b.z * t);
}

static const KxVector3* offsetsOf(const cParticle* p, u32 dataAt) {
  return reinterpret_cast<const KxVector3*>(reinterpret_cast<const u8*>(p) + dataAt);
}

void cParticleGenerator::blendLinePoints(const cParticle* p, u32 dataAt, void* vertices, u32 n) const {
  const KxVector3* offsets = offsetsOf(p, dataAt);
  for (u32 i = 0; i < n; ++i) putPoint(vertices, i, blendedPoint(p, offsets, n, mTimeInterpolationRate, i));
}

namespace {

template <class At>
bool findRun(f32 scale, u32 m, u32* first, u32* last, At at) {
  // m counts segments, not points. e is compared with a squared length, so at scale 2 it is 0.4
  // and a segment must be longer than about 0.63 to count.
  const f32 e = scale * (scale * 0.1f);
  auto apart = [&](u32 i) {
    const KxVector3 d = at(i + 1) - at(i);
    return d.dot(d) > e;
  };
  u32 f = 0;
  while (f < m && !apart(f)) ++f;
  if (f == m) {
    *first = m;
    *last = 0;
    return false;
  }
  // The run ends at the first short segment, even if long ones follow. For short, long, long,
  // short, long the result is first = 1 and last = 3, which keeps points 1 to 3.
  u32 l = f + 1;
  while (l < m && apart(l)) ++l;
  *first = f;
  *last = l;
  return f < l;
}

}  // namespace

bool cParticleGenerator::findLineRun(const void* vertices, u32 m, u32* first, u32* last) const {
  return findRun(mScale, m, first, last, [&](u32 i) {
    const f32* v = vertexAt(const_cast<void*>(vertices), i);
    return KxVector3(v[0], v[1], v[2]);
  });
}

bool cParticleGenerator::findLineRun16(const KxVector3* points, u32 m, u32* first, u32* last) const {
  return findRun(mScale, m, first, last, [&](u32 i) { return points[i]; });
}

u32 cParticleGenerator::blendLinePointsTrimmed(const cParticle* p, u32 dataAt, void* vertices, u32 n) const {
  // Without this test n - 1 would wrap to a huge segment count. A single point has no segment, so
  // it finds no run and gives 0 as well.
  if (n == 0) return 0;
  blendLinePoints(p, dataAt, vertices, n);
  u32 first, last;
  if (!findLineRun(vertices, n - 1, &first, &last)) return 0;
  const u32 kept = last - first + 1;
  if (first != 0) {
    // Moving the run down in ascending order reads each source before a later copy overwrites it.
    // Just the 12 position bytes move; the rest of each record stays.
    for (u32 i = 0; i < kept; ++i) std::memcpy(vertexAt(vertices, i), vertexAt(vertices, first + i), 12);
  }
  return kept;
}

u32 cParticleGenerator::smoothLinePoints(const cParticle* p, u32 dataAt, void* vertices, u32 n, u32 a) const {
  // Up to three points are passed through unsmoothed, so the result is then n and not n + a (n -
  // 1). Callers have to draw the returned count.
  if (n <= 3) {
    blendLinePoints(p, dataAt, vertices, n);
    return n;
  }
  KxVector3* control = scratchOf(vertices, n, a);
  const KxVector3* offsets = offsetsOf(p, dataAt);
  for (u32 i = 0; i < n; ++i) control[i] = blendedPoint(p, offsets, n, mTimeInterpolationRate, i);
  return subdivideLinePoints(vertices, control, n, a);
}

u32 cParticleGenerator::smoothLinePointsTrimmed(const cParticle* p, u32 dataAt, void* vertices, u32 n, u32 a) const {
  if (n <= 3) return blendLinePointsTrimmed(p, dataAt, vertices, n);
  KxVector3* control = scratchOf(vertices, n, a);
  const KxVector3* offsets = offsetsOf(p, dataAt);
  for (u32 i = 0; i < n; ++i) control[i] = blendedPoint(p, offsets, n, mTimeInterpolationRate, i);
  u32 first, last;
  if (!findLineRun16(control, n - 1, &first, &last)) return 0;
  u32 kept = last - first + 1;
  // Source and destination can overlap, hence memmove.
  if (first != 0) std::memmove(control, control + first, sizeof(KxVector3) * kept);
  if (kept < 2) return 0;
  // Two or three points are widened to four, so that the cubic has its
  // neighbours; the scratch holds n >= 4 points.
  if (kept == 2) {
    // The points go to thirds of the segment: ends at 0 and 3 give 0, 1, 2, 3, which keeps the
    // line straight.
    const KxVector3 p0 = control[0], p1 = control[1];
    control[1] = p0 + (p1 - p0) * (1.0f / 3.0f);
    control[2] = p0 + (p1 - p0) * (2.0f / 3.0f);
    control[3] = p1;
    kept = 4;
  } else if (kept == 3) {
    // The middle point is replaced by two points, each two thirds of the way from an end toward
    // it, so the corner is cut. On a line, 0, 3, 6 becomes 0, 2, 4, 6. The copies are needed
    // because the writes overwrite the inputs.
    const KxVector3 p0 = control[0], p1 = control[1], p2 = control[2];
    control[1] = p0 + (p1 - p0) * (2.0f / 3.0f);
    control[2] = p2 + (p1 - p2) * (2.0f / 3.0f);
    control[3] = p2;
    kept = 4;
  }
  return subdivideLinePoints(vertices, control, kept, a);
}

// Writes c + a (c - 1) vertices, for example 10 for c = 4 and a = 2. P must lie behind that range,
// as it is still read while vertices are written.
u32 cParticleGenerator::subdivideLinePoints(void* vertices, const KxVector3* P, u32 c, u32 a) {
  if (c == 0) return 0;
  if (c == 1) {
    putPoint(vertices, 0, P[0]);
    return 1;
  }
  u32 out = 0;
  for (u32 k = 0; k + 1 < c; ++k) {
    // The first and last segments lack an outer neighbour, so one is mirrored through the end
    // point.
    const KxVector3 q0 = k > 0 ? P[k - 1] : P[0] * 2.0f - P[1];
    const KxVector3 q1 = P[k], q2 = P[k + 1];
    const KxVector3 q3 = k + 2 < c ? P[k + 2] : P[c - 1] * 2.0f - P[c - 2];
    // The cubic through q0..q3 at 0, 1, 2, 3 (Lagrange weights per power).
    const KxVector3 c0 = q0;
    const KxVector3 c1 = q0 * (-11.0f / 6.0f) + q1 * 3.0f + q2 * (-1.5f) + q3 * (1.0f / 3.0f);
    const KxVector3 c2 = q0 * 1.0f + q1 * (-2.5f) + q2 * 2.0f + q3 * (-0.5f);
    const KxVector3 c3 = q0 * (-1.0f / 6.0f) + q1 * 0.5f + q2 * (-0.5f) + q3 * (1.0f / 6.0f);
    putPoint(vertices, out++, q1);
    for (u32 j = 1; j <= a; ++j) {
      // q1 sits at u = 1 and q2 at u = 2, so the inserted points lie strictly between them: a = 3
      // gives 1.25, 1.5 and 1.75.
      const f32 u = 1.0f + f32(j) / f32(a + 1);
      putPoint(vertices, out++, c0 + (c1 + (c2 + c3 * u) * u) * u);
    }
  }
  putPoint(vertices, out++, P[c - 1]);
  return out;
}

// Trimming can return 0, which means there is nothing to draw.
u32 cParticleGenerator::gatherLinePoints(const cParticle* p, u32 dataAt, void* vertices, u32 n, u32 a,
                                         bool trim) const {
  if (a > 0)
    return trim ? smoothLinePointsTrimmed(p, dataAt, vertices, n, a) : smoothLinePoints(p, dataAt, vertices, n, a);
  if (trim) return blendLinePointsTrimmed(p, dataAt, vertices, n);
  blendLinePoints(p, dataAt, vertices, n);
  return n;
}
