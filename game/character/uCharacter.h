#pragma once
// One person on the stage, created by character id through the unit hub.
// Not yet: the character resource's model, the ten controllers, actions,
// placement, fades and the script interface; the model unit under it is
// given a model directly.
#include "game/framework/uAppModel.h"

class rCharacter;

class uCharacter : public uAppModel {
  KX_DECLARE_DTI(uCharacter)
 public:
  static constexpr u32 EVENT_NUM = 10;

  uCharacter() : uCharacter(0, 0) {}
  uCharacter(s32 id, s32 resId) : mId(id), mResId(resId) {}
  ~uCharacter() override;

  void setup() override;
  void kill() override;

  // The move line the unit hub puts the character on.
  virtual u32 getDefaultLine() const { return 10; }

  // Takes its own reference on the resource and drops the old one.
  void setResource(rCharacter* resource);
  rCharacter* getResource() const { return mpResource; }

  // Re-applies the face that depends on the gadget GUI.
  void refreshGadgetFace() { ++mFaceRefreshCount; }
  // This frame's events become the previous ones.
  void shiftEventTable();

  s32 mId;
  s32 mResId;
  u32 mEvent[EVENT_NUM] = {};
  u32 mPrevEvent[EVENT_NUM] = {};
  u32 mFaceRefreshCount = 0;

 private:
  rCharacter* mpResource = nullptr;
};
