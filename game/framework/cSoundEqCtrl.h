#pragma once
// The equaliser preset used while headphones are connected, switched on and
// off in the sound system with the headphone state.
#include "game/framework/cAppObjSystem.h"

class rSoundEQ;

class cSoundEqCtrl : public cAppObjSystem {
  KX_DECLARE_DTI(cSoundEqCtrl)
 public:
  enum : u32 { FLAG_ENABLE = 1u << 0 };
  static constexpr u32 EQ_UNIT = 1;

  cSoundEqCtrl() = default;
  ~cSoundEqCtrl() override;
  cSoundEqCtrl(const cSoundEqCtrl&) = delete;
  cSoundEqCtrl& operator=(const cSoundEqCtrl&) = delete;

  // Takes the preset table and hands it to the sound system, which fades
  // to preset 0 at once; a table that does not load hands over null.
  void load(const char* path);
  void setEnable(bool on);
  bool isEnable() const { return mFlags & FLAG_ENABLE; }
  void update() {}
  rSoundEQ* getPreset() const { return mpPreset; }

  u32 mFlags = 0;

 private:
  rSoundEQ* mpPreset = nullptr;
};
