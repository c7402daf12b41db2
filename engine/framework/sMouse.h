#pragma once
// The mouse system. There is no mouse here: the pointer is the platform
// view's single touch of gesture set 1, the kind of touch chooses the button
// and a pinch turns the wheel. A touch that went down and up between two
// updates still holds the left button for one frame.
#include <atomic>

#include "engine/framework/cSystem.h"

class sMouse : public cSystem {
  KX_DECLARE_DTI(sMouse)
 public:
  enum : u32 { BUTTON_LEFT = 0x1, BUTTON_RIGHT = 0x2, BUTTON_MIDDLE = 0x4 };
  static constexpr u32 REPEAT_BUTTONS = 8;

  sMouse();
  ~sMouse() override;

  static sMouse* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void update() override;  // slot 7

  s32 getX() const { return mX; }
  s32 getY() const { return mY; }
  s32 getWheel() const { return mWheel; }
  u32 getButtons() const { return mButtons; }
  u32 getOld() const { return mOld; }
  u32 getTrigger() const { return mTrigger; }
  u32 getRelease() const { return mRelease; }
  u32 getChange() const { return mChange; }
  u32 getRepeat() const { return mRepeat; }

  bool mActive = true;  // the platform is read only while set
  u32 mRepeatStartTime = 500;
  u32 mRepeatTime = 100;

 private:
  s32 mX = 0, mY = 0;
  s32 mWheel = 0;
  u32 mButtons = 0;
  u32 mOld = 0;
  u32 mTrigger = 0;
  u32 mRelease = 0;
  u32 mChange = 0;
  u32 mRepeat = 0;
  u64 mRepeatStamp[REPEAT_BUTTONS] = {};
  f32 mWheelScale = 100.0f;  // wheel steps per unit of pinch change
  u32 mTapDowns = 0;          // the view's down count at the last read
  bool mTapDownsRead = false;

  static std::atomic<sMouse*> spInstance;
};
