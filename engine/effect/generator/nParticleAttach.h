#pragma once
// Where on a strip a new particle is attached: the part, the vertex,
// segment or triangle and the blend weights, chosen by the emitter block's
// attach kind and flags. The choice only needs the strip's counts, so a
// part without points or triangles, or a part index beyond the strip, gives
// no attachment instead of a division by zero or a read past the table.
#include "engine/core/KxTypes.h"

namespace nParticleAttach {

// The counts of a strip as the choice reads them.
class cStripCounts {
 public:
  virtual ~cStripCounts() = default;
  virtual u32 partNum() const = 0;
  virtual u32 pointNum(u32 part) const = 0;
  virtual u32 triangleNum(u32 part) const = 0;
};

// Attach flags (emitter byte +125).
enum : u32 {
  FLAG_FORWARD = 1u << 0,
  FLAG_BACKWARD = 1u << 1,
  FLAG_KEEP_DIRECTION = 1u << 2,
  FLAG_CLOSED = 1u << 3,
  FLAG_HALF = 1u << 4,
  FLAG_ANY_PART = 1u << 5,
  FLAG_SKINNED = 1u << 6,
};
enum : u32 { KIND_VERTEX = 0, KIND_SEGMENT = 1, KIND_QUADRATIC = 2, KIND_CUBIC = 3, KIND_TRIANGLE = 4 };
// How the chosen points are blended.
enum : u32 { BLEND_VERTEX, BLEND_LINE, BLEND_CURVE, BLEND_CUBIC, BLEND_TRIANGLE };

struct cAttachChoice {
  u32 part = 0;
  u32 index = 0;  // vertex, segment or triangle
  u32 count = 0;  // the part's points or triangles
  bool closed = false;
  f32 weight[2] = {0.0f, 0.0f};
  u32 blend = BLEND_VERTEX;
  // The vertices to blend in order (the triangle's number for triangles).
  u32 point[4] = {0, 0, 0, 0};
  u32 cubicSegment = 0;  // 0-2: the segment among the cubic's four points
  f32 t = 0.0f;          // the position along the blended points

  // The attach word's part, index and count with the skinned and closed bits.
  u64 attachWord(u64 earlier, bool skinned) const;
};

// The blend and vertices of segment s (weight w) of a path of n points, as
// the choice lays them out; the placement of a stored attach word uses it.
void segmentPoints(u32 kind, u32 n, u32 s, bool closed, f32 w, cAttachChoice* out);

// False when the strip has no such part or the part has nothing to attach to.
bool choose(const cStripCounts& strip, u32 kind, u32 flags, u32 partIndex, u32 ringDivision, u32 serial, u32* counter,
            cAttachChoice* out);

}  // namespace nParticleAttach
