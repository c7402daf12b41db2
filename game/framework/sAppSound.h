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

  // Effect kinds 0-158 load and release their request resources by kind.
  // Not yet: the kind table and its resources; only which kinds are loaded.
  static constexpr s32 SE_KIND_NUM = 159;
  void loadSe(s32 kind) { setSeLoaded(kind, true); }
  void releaseSe(s32 kind) { setSeLoaded(kind, false); }
  using sSound::releaseSe;
  bool isSeLoaded(s32 kind) const {
    return kind >= 0 && kind < SE_KIND_NUM && (mSeLoaded[kind / 32] >> (kind % 32) & 1u);
  }

 private:
  static constexpr u8 kOptions[3] = {0, 1, 0};
  u32 mMode = 0;
  u32 mOption = 0;
  Setup mSetup;
  u32 mSeLoaded[(SE_KIND_NUM + 31) / 32] = {};

  void setSeLoaded(s32 kind, bool on) {
    if (kind < 0 || kind >= SE_KIND_NUM) return;
    const u32 bit = 1u << (kind % 32);
    mSeLoaded[kind / 32] = on ? (mSeLoaded[kind / 32] | bit) : (mSeLoaded[kind / 32] & ~bit);
  }
};
