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

  sAppSound() = default;
  sAppSound(u32 mode, u32 option, const Setup& setup) : mMode(mode), mOption(option), mSetup(setup) {}

  static sAppSound* get() { return kxCast<sAppSound>(sSound::get()); }

  void setup() {}
  void loadStartup() {}

  const Setup& getSetup() const { return mSetup; }

 private:
  u32 mMode = 0;
  u32 mOption = 0;
  Setup mSetup;
};
