// Any bytes given to the equaliser preset reader load or fail cleanly; a
// loaded table's presets are faded to through the system's faders over
// game frames, and the graph goes on rendering numbers.
#include <cstdlib>

#include "engine/sound/rSoundEQ.h"
#include "fuzz/SoundFuzzRoad.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (1u << 20)) return 0;
  kxfuzz::SoundRoad& road = kxfuzz::SoundRoad::get();
  rSoundEQ* eq = kxfuzz::loadSoundResource<rSoundEQ>(data, size);
  if (!eq) return 0;
  sSound* sound = road.sound();
  sound->setEQ(eq);
  eq->release();
  const u32 n = eq->getPresetNum() < 16 ? eq->getPresetNum() : 16;
  for (u32 i = 0; i < n; ++i) {
    const rSoundEQ::cEQData* p = eq->getPreset(i);
    sound->setEqPreset(s32(p->mId), i % 2 ? 0 : 20);
    sound->setEqEnable(p->mCategory, p->mEnable);
    road.frames(3);
  }
  sound->setEqPreset(-1, 0);
  sound->setEqPreset(0x7FFFFFFF, 10);
  road.playPlaced(-100, -100, -100);
  sound->setEQ(nullptr);
  road.frames(2);
  return 0;
}
