#pragma once
// Fades of a character over a number of frames: the base counts frames and
// turns them into a value from 0 to 1 that it applies every frame; the alpha
// controller puts the value into the model's transparency, the colour
// controller into its base colour.
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"

class uCharacter;

class cCharacterFadeCtrl : public KxObject {
  KX_DECLARE_DTI(cFadeCtrl)
 public:
  enum : u32 { FADE_IN = 0, FADE_OUT = 1 };

  void registerProperties(KxPropertyList* list) override;

  // Without an owner every operation does nothing.
  virtual void setParent(uCharacter* parent) { mpParent = parent; }
  // The delay counts the whole delta time, the fade at most one frame per
  // update; then the value is applied.
  virtual void update();
  // A time of 0 or less applies the direction's final value at once and
  // leaves the controller idle; the delay is kept.
  virtual void start(u32 direction, f32 time);
  virtual bool isActive() const { return mSpeed != 0.0f || mDelay > 0.0f; }
  // An idle controller applies the direction's final value.
  virtual void apply();
  virtual void setValue(f32 value) = 0;

  uCharacter* mpParent = nullptr;
  u32 mDirection = FADE_IN;
  f32 mFrame = 0.0f;
  f32 mFrameMax = 0.0f;  // 0: no fade running
  f32 mSpeed = 1.0f;
  f32 mDelay = 0.0f;
};

class cCharacterAlphaFadeCtrl : public cCharacterFadeCtrl {
  KX_DECLARE_DTI(cAlphaFadeCtrl)
 public:
  // The model's transparency becomes the base alpha times the value.
  void setValue(f32 value) override;
  virtual f32 getValue() const;
  void setBaseAlpha(f32 alpha);
  f32 getBaseAlpha() const { return mBaseAlpha; }

 private:
  f32 mBaseAlpha = 1.0f;  // 0 .. 1
};

class cCharacterColorFadeCtrl : public cCharacterFadeCtrl {
  KX_DECLARE_DTI(cColorFadeCtrl)
 public:
  void registerProperties(KxPropertyList* list) override;
  // The colour's r, g, b moved towards white by the value; alpha 1.
  void setValue(f32 value) override;

  KxVector4 mColor{1, 1, 1, 1};
};
