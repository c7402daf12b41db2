#pragma once
// The game's sound layer: effect kinds, channels and category volumes over
// the sound system.
// Not yet: volumes, music, the start-up loading; setup and loading do nothing.
#include "engine/sound/sSound.h"

class sAppSound : public sSound {
  KX_DECLARE_DTI(sAppSound)
 public:
  struct Setup {
    u32 voices = 256;
    u32 flags = 0;
  };

  // The class record's construction: effect kinds 0 and 0, option bytes
  // 0, 1, 0 (shared buses, effect chains, no solo).
  sAppSound() : sSound(0, 0, kOptions) {}
  sAppSound(u32 mode, u32 option, const Setup& setup)
      : sSound(0, 0, kOptions), mMode(mode), mOption(option), mSetup(setup) {}

  static sAppSound* get() { return kxCast<sAppSound>(sSound::get()); }

  void setup() {}
  void loadStartup() {}

  const Setup& getSetup() const { return mSetup; }

 private:
  static constexpr u8 kOptions[3] = {0, 1, 0};
  u32 mMode = 0;
  u32 mOption = 0;
  Setup mSetup;
};
