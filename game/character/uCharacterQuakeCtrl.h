#pragma once
// A timeline's screen quake and screen flash, once per arming: the script
// arms them with an action, the keyed event starts them and disarms them.
#include "engine/core/KxObject.h"

class uCharacter;

class cCharacterQuakeCtrl : public KxObject {
  KX_DECLARE_DTI(cQuakeCtrl)
 public:
  void registerProperties(KxPropertyList* list) override;

  bool isEnable() const { return mEnable; }
  void setEnable(bool on) { mEnable = on; }
  s32 getPower() const { return mPower; }
  void setPower(s32 power) { mPower = power; }
  f32 getFrame() const { return mFrame; }
  void setFrame(f32 frame) { mFrame = frame; }
  // Quake unit 0 of the effect system; a negative power leaves it armed.
  void start(u32 argument);

  s32 mPower = 0;  // negative: no quake
  f32 mFrame = 8.0f;
  bool mEnable = false;
  bool mForce = false;  // armed whatever Enable says
};

class cCharacterFlashCtrl : public KxObject {
  KX_DECLARE_DTI(cFlashCtrl)
 public:
  void registerProperties(KxPropertyList* list) override;

  bool isEnable() const { return mEnable; }
  void setEnable(bool on) { mEnable = on; }
  // The scenario's flash of kind 1.
  void flash(u32 argument);

  bool mEnable = false;
};
