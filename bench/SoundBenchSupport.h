#pragma once
// The sound system the sound benchmarks time: its threads not started, the
// stepped clock and the manual pump, so each benchmark runs the update
// thread's work itself.
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeTime.h"
#include "engine/sound/NativeSystemApple.h"
#include "engine/sound/cAudioSink.h"
#include "engine/sound/sSound.h"

namespace kxbench {

inline sSound* startSteppedSound(const u8* options) {
  startEngine();
  nativeSetManualClock(true, 1000);
  cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
  sSound::setStartThreads(false);
  return new sSound(0, 0, options);
}

// One block of the graph through the pump.
inline void renderBlock(sSound* sound) {
  auto* pump = static_cast<cManualAudioSink*>(sound->getNativeSystem()->getSink());
  f32 left[256], right[256];
  pump->render(256, left, right);
}

// A resource read from a builder's bytes; null where it refuses them.
template <class T>
T* loadFrom(std::vector<u8> bytes) {
  auto* r = new T;
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  if (r->load(&in)) return r;
  r->release();
  return nullptr;
}

}  // namespace kxbench
