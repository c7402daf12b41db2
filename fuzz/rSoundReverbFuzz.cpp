// Any bytes given to the reverb preset reader load or fail cleanly; a
// loaded table's presets are faded to on each effect chain over game
// frames while tones play, and the graph goes on rendering numbers.
#include <cstdlib>

#include "engine/sound/rSoundReverb.h"
#include "fuzz/SoundFuzzRoad.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (1u << 20)) return 0;
  kxfuzz::SoundRoad& road = kxfuzz::SoundRoad::get();
  rSoundReverb* reverb = kxfuzz::loadSoundResource<rSoundReverb>(data, size);
  if (!reverb) return 0;
  sSound* sound = road.sound();
  sound->setReverbResource(reverb);
  reverb->release();
  const u32 n = reverb->getPresetNum() < 16 ? reverb->getPresetNum() : 16;
  for (u32 i = 0; i < n; ++i) {
    sound->setReverbPreset(s32(reverb->getPreset(i)->mId), i % sSound::REVERB_FADER_NUM, i % 2 ? 0 : 20);
    road.frames(3);
  }
  sound->setReverbPreset(-1, 0, 0);
  road.playPlaced(-100, -100, -100);
  sound->releaseReverb();
  road.frames(2);
  return 0;
}
