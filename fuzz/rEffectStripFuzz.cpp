// Any bytes given to the strip reader load or fail cleanly; a loaded strip
// answers every operation on every part, vertex and triangle it names (and
// one past each) inside its payload, and saves to a file that loads again
// the same.
#include <cstdlib>
#include <cstring>

#include "engine/core/KxStream.h"
#include "engine/effect/rEffectStrip.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (4u << 20)) return 0;
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  rEffectStrip s;
  if (!s.load(&in)) {
    if (s.getPayload() || s.getPartsNum()) std::abort();
    return 0;
  }
  const KxVector3 one = KxVector3::ONE, zero;
  KxVector3 p, n, all[64];
  f32 sum = 0.0f;
  for (u32 part = 0; part <= s.getPartsNum() && part < 64; ++part) {
    const u32 count = s.getPartVertexNum(part), tris = s.getPartTriangleNum(part);
    for (u32 v = 0; v <= count && v < 256; ++v) {
      const u32 four[4] = {v, v + 1, v + 2, v + 3};
      s.getStripVertex(part, v, one, zero, nullptr, 0, &p, &n);
      s.getStripLinePoint(part, v, v + 1, 0.5f, one, zero, nullptr, 0, &p, &n);
      s.getStripCurvePoint(part, v, v + 1, v + 2, 0.5f, one, zero, nullptr, 0, &p, &n);
      s.getStripLocalCubicPoint(part, four, 1, 0.5f, one, &p, &n);
      sum += p.x + n.y;
    }
    for (u32 t = 0; t <= tris && t < 256; ++t) {
      s.getStripTrianglePoint(part, t, 0.2f, 0.3f, 0.5f, one, zero, nullptr, 0, &p, &n);
      sum += p.z;
    }
    s.getStripPartPositions(part, one, nullptr, 0, all, 64);
  }
  (void)sum;
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!s.save(&out)) std::abort();
  KxMemoryStream again(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
  rEffectStrip t;
  if (!t.load(&again) || t.getPartsNum() != s.getPartsNum() || t.getParamBuffSize() != s.getParamBuffSize() ||
      std::memcmp(t.getPayload(), s.getPayload(), s.getParamBuffSize()) != 0)
    std::abort();
  return 0;
}
