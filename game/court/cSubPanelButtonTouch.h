#pragma once
// The touch tracker of one sub-panel button or sign: bound to a GUI instance
// of its panel, it follows the touch (or the pad's decide button) from frame
// to frame: held, first frame, release, sliding off, and repeat pulses after
// 30 frames and then every 10. A hit is the topmost element under the finger
// being the bound instance. Every test is false while panel input is off.
#include "engine/core/KxTypes.h"

class cGUIInstance;
class cTouchBuffer;
class uAppGUI;

class cSubPanelButtonTouch {
 public:
  enum : u32 {
    FLAG_ON = 0x1,
    FLAG_RELEASE = 0x2,
    FLAG_TRIGGER = 0x4,
    FLAG_SLIDE_OFF = 0x8,
    FLAG_TOUCH_TRIGGER = 0x10,
    FLAG_REPEAT = 0x20,
    FLAG_REPEATING = 0x40,
  };
  static constexpr f32 REPEAT_START = 30.0f;
  static constexpr f32 REPEAT_NEXT = 10.0f;

  // Binds the instance and marks it for touch hits; flags and timer cleared.
  void setup(uAppGUI* owner, cGUIInstance* instance);
  // Once a frame: the hit test against the bound instance, or with the
  // owner's area test in place of it.
  void update(bool forceOff);
  void updateInArea(bool forceOff);

  bool isOn() const;
  bool isRelease() const;
  bool isTouchTrigger() const;
  bool isTrigger() const { return isInput() && (mFlag[0] & FLAG_TRIGGER); }
  bool isSlideOff() const { return isInput() && (mFlag[0] & FLAG_SLIDE_OFF); }
  bool isRepeat() const { return isInput() && (mFlag[0] & FLAG_REPEAT); }
  // Released with the buffer's tap and no sideways flick.
  bool isTap() const;
  bool isTapRelease() const { return isTap(); }
  bool isFlickRight() const;
  bool isFlickLeft() const;
  u32 getFlag() const { return mFlag[0]; }
  void setEnable(bool on) { mEnable = on; }
  bool isEnable() const { return mEnable; }
  cGUIInstance* getTarget() const { return mpTargetInst; }
  uAppGUI* getOwner() const { return mpOwner; }

  cGUIInstance* mpTargetInst = nullptr;
  uAppGUI* mpOwner = nullptr;
  u32 mFlag[1] = {};
  bool mEnable = true;
  f32 mRepeatTimer = 0.0f;
  f32 mRepeatStart = REPEAT_START;
  f32 mRepeatNext = REPEAT_NEXT;

 private:
  static bool isInput();
  void step(bool forceOff, bool byArea);
};
