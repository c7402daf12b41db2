// Any bytes given to the vertex reader load or fail cleanly: a loaded file
// holds every vertex it counts, each read inside its payload, and saves to a
// file that loads again the same.
#include <cstdlib>
#include <cstring>

#include "engine/core/KxStream.h"
#include "engine/effect/rVertices.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  rVertices v;
  if (!v.load(&in)) {
    if (v.getPayload() || v.getVertexNum()) std::abort();
    return 0;
  }
  if (u64(v.getVertexNum()) * nVertices::VERTEX_SIZE > v.getPayloadSize()) std::abort();
  f32 sum = 0.0f;
  for (u32 i = 0; i <= v.getVertexNum() && i < (1u << 20); ++i) sum += v.getVertex(i).x;
  (void)sum;
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!v.save(&out)) std::abort();
  KxMemoryStream again(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
  rVertices w;
  if (!w.load(&again) || w.getVertexNum() != v.getVertexNum() ||
      std::memcmp(w.getPayload(), v.getPayload(), v.getPayloadSize()) != 0)
    std::abort();
  return 0;
}
