#pragma once
// The game's sound layer without its update and load threads, for tests that
// pump it themselves. The sound system reads the switch only while it is
// built, so the switch is put back at once and no test leaves it off.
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

}  // namespace kxtest
