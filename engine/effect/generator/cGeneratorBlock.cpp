/*
 * Copies the culling and fade sub-records field by field out of a bounded view, so a truncated
 * record yields zeros for the fields it lacks.
 */
#include "engine/effect/generator/cGeneratorBlock.h"

#include <cstring>

namespace {
KxVector3 readVector(const cEffectPayload& r, u32 at) { return KxVector3(r.readF32(at), r.readF32(at + 4), r.readF32(at + 8)); }
}  // namespace

cCullingRecord cCullingRecord::read(const cEffectPayload& r) {
  cCullingRecord c;
  c.boxMin = readVector(r, BOX_MIN);
  c.boxMax = readVector(r, BOX_MAX);
  c.radius = r.readF32(RADIUS);
  c.distSq = r.readF32(DIST_SQ);
  return c;
}

cFadeRecord cFadeRecord::read(const cEffectPayload& r) {
  cFadeRecord f;
  f.flags = r.read32(0);
  for (u32 k = 0; k < 3; ++k) f.angle[k] = r.readF32(4 + 4 * k);
  // Bytes 16 to 47, kept raw behind the flags and three angles.
  for (u32 k = 0; k < sizeof f.rest; ++k) f.rest[k] = r.read8(16 + k);
  return f;
}
