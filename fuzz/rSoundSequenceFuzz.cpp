// Any bytes given to the MIDI file reader load or fail cleanly, and any bytes
// taken as one track's events are walked to their end inside the block. A
// loaded file is then played by a sequence unit through a bank of tones on
// the sound system's stepped road, at its own tempo and then at a fast one,
// and stopped: no crash, no overread, no hang, no leak.
#include <cstdlib>
#include <vector>

#include "engine/sound/rSoundBank.h"
#include "engine/sound/rSoundSequence.h"
#include "engine/sound/uSoundSequence.h"
#include "fuzz/SoundFuzzRoad.h"
#include "tools/builders/SbkrBuilder.h"

namespace {

// Every event of one block; each read moves on or ends the track.
void walk(const u8* data, u32 size) {
  uSoundSequence::TrackState s;
  uSoundSequence::startTrack(s, data, size);
  for (u32 n = 0; !s.ended; ++n) {
    if (n > size || s.pos > size) std::abort();
    uSoundSequence::Event e;
    const u32 before = s.pos;
    if (uSoundSequence::readEvent(s, e)) {
      if (s.pos <= before || s.pos > size) std::abort();
      if (e.payload && (e.payload < data || e.payload + e.length > data + size)) std::abort();
      uSoundSequence::readDelta(s);
    }
  }
}

rSoundBank* toneBank() {
  static rSoundBank* bank = [] {
    kxtest::SbkrBuilder b;
    for (u16 program = 0; program < 4; ++program) {
      kxtest::SbkrEntry e;
      e.id = program;
      kxtest::SbkrRegion tone;
      tone.tone = 1;
      tone.pan = 0;
      e.regions = {tone};
      b.entries.push_back(e);
    }
    std::vector<u8> bytes = b.build();
    rSoundBank* loaded = kxfuzz::loadSoundResource<rSoundBank>(bytes.data(), bytes.size());
    if (!loaded) std::abort();
    return loaded;
  }();
  return bank;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (1u << 20)) return 0;
  walk(data, u32(size));
  kxfuzz::SoundRoad& road = kxfuzz::SoundRoad::get();
  rSoundBank* bank = toneBank();
  rSoundSequence* seq = kxfuzz::loadSoundResource<rSoundSequence>(data, size);
  if (!seq) return 0;
  for (u32 i = 0; i < seq->getTrackNum(); ++i) walk(seq->getTrack(i), seq->getTrackSize(i));
  {
    uSoundSequence unit;
    unit.setSequence(seq);
    seq->release();
    for (u32 slot = 0; slot < 3; ++slot) unit.setBank(bank, slot);
    unit.play();
    road.frames(20);
    unit.setTempo(30000);
    unit.setMute(true, 3);
    road.frames(20);
    unit.pause();
    road.frames(1);
    unit.play();
    road.frames(10);
    unit.stop();
  }
  road.frames(2);
  return 0;
}
