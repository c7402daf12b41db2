#pragma once
// The game's sound layer without its update and load threads, for tests that
// pump it themselves. The sound system reads the switch only while it is
// built, so the switch is put back at once and no test leaves it off.
#include "engine/sound/NativeSystemApple.h"
#include "engine/sound/cAudioSink.h"
#include "engine/sound/sSound.h"
#include "game/framework/sAppSound.h"
#include "tests/support/KxSoundCalls.h"

namespace kxtest {

inline sAppSound* newSoundWithoutThreads() {
  sSound::setStartThreads(false);
  auto* sound = new sAppSound;
  sSound::setStartThreads(true);
  soundCalls(sound);  // from the start, so a test sees every call
  return sound;
}

// Cycles of a sound without threads: the manual sink renders 256 frames,
// then the update and load cycles run, as the threads would.
inline void pumpSound(sAppSound* sound, u32 cycles) {
  for (u32 i = 0; i < cycles; ++i) {
    f32 left[256], right[256];
    if (cAudioSink* sink = sound->getNativeSystem()->getSink(); sink && sink->getKind() == cAudioSink::KIND_MANUAL)
      static_cast<cManualAudioSink*>(sink)->render(256, left, right);
    sound->updateCycle();
    sound->loadCycle();
  }
}

}  // namespace kxtest
