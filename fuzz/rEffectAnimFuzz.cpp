// Any bytes given to the effect animation reader load or fail cleanly: a
// refused file keeps nothing; a loaded one answers every frame of every
// animation its payload can hold through the bounded accessor, and saves to
// a file that loads again to the same payload.
#include <cstdlib>
#include <cstring>

#include "engine/core/KxStream.h"
#include "engine/effect/rEffectAnim.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (16u << 20)) return 0;
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  rEffectAnim a;
  if (!a.load(&in)) {
    if (a.getPayload() || a.getPayloadSize()) std::abort();
    return 0;
  }
  const u32 animations = a.getPayloadSize() / nEffectAnim::HEAD_SIZE + 1;
  f32 sum = 0.0f;
  for (u32 i = 0; i < animations && i < 4096; ++i) {
    const u32 frames = a.getFrameNum(i);
    for (u32 f = 0; f <= frames && f < 70000; ++f) {
      rEffectAnim::Frame fr;
      const bool found = a.getFrame(i, f, &fr);
      if (found != (f < frames)) std::abort();
      if (found) sum += fr.uv[0] + f32(fr.width);
    }
  }
  (void)sum;
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!a.save(&out)) std::abort();
  KxMemoryStream again(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
  rEffectAnim b;
  if (!b.load(&again) || b.getPayloadSize() != a.getPayloadSize() ||
      std::memcmp(b.getPayload(), a.getPayload(), a.getPayloadSize()) != 0)
    std::abort();
  return 0;
}
