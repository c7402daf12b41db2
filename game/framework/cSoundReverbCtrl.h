#pragma once
// The reverb preset of the game: loaded once, switched on at start-up.
#include "game/framework/cAppObjSystem.h"

class rSoundReverb;

class cSoundReverbCtrl : public cAppObjSystem {
  KX_DECLARE_DTI(cSoundReverbCtrl)
 public:
  enum : u32 { FLAG_ENABLE = 1u << 0 };
  static constexpr u32 CHAIN = 0;

  cSoundReverbCtrl() = default;
  ~cSoundReverbCtrl() override;
  cSoundReverbCtrl(const cSoundReverbCtrl&) = delete;
  cSoundReverbCtrl& operator=(const cSoundReverbCtrl&) = delete;

  // Only takes the preset; the sound system gets it when reverb is enabled.
  void load(const char* path);
  // On hands the preset over (again) and fades chain 0 to preset 0 at
  // once; off switches the chain off and lets the sound system drop it.
  void setEnable(bool on);
  bool isEnable() const { return mFlags & FLAG_ENABLE; }
  rSoundReverb* getPreset() const { return mpPreset; }

  u32 mFlags = 0;

 private:
  rSoundReverb* mpPreset = nullptr;
};
