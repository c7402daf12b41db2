#pragma once
// The game's touch summary: after the gesture system's update it copies the
// live touch buffer (keeping last frame's copy too), the finger count and the
// pinch values, so that screens read one stable snapshot per frame.
#include <atomic>

#include "engine/framework/cSystem.h"
#include "engine/framework/cTouchBuffer.h"

class sAppTouch : public cSystem {
  KX_DECLARE_DTI(sAppTouch)
 public:
  sAppTouch();
  ~sAppTouch() override;

  static sAppTouch* get() { return spInstance.load(std::memory_order_acquire); }
  // The one touch system's current buffer; null without one.
  static const cTouchBuffer* getCurrentBuffer() {
    const sAppTouch* touch = get();
    return touch ? touch->getCurrent() : nullptr;
  }

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void reset() override;   // slot 6
  void update() override;  // slot 7

  const cTouchBuffer* getCurrent() const { return mpCurrent; }
  const cTouchBuffer* getPrevious() const { return mpPrevious; }
  u32 getTouchCount() const { return mTouchCount; }
  bool isPinch() const { return mPinch; }
  f32 getPinchScale() const { return mPinchScale; }
  f32 getPinchChange() const { return mPinchChange; }
  // For screens that read the pinch without holding the system: false and 0
  // without one. The distance is the gesture system's first two touches.
  static bool isPinching() {
    const sAppTouch* touch = get();
    return touch && touch->isPinch();
  }
  static f32 getPinchDistance();

 private:
  cTouchBuffer* mpCurrent = nullptr;
  cTouchBuffer* mpPrevious = nullptr;
  u32 mTouchCount = 0;
  bool mPinch = false;
  f32 mPinchScale = 1.0f;
  f32 mPinchChange = 0.0f;
  bool mConstructed = false;

  static std::atomic<sAppTouch*> spInstance;
};
