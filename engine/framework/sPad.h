#pragma once
// The game-pad system: one pad record with the per-frame button masks, the
// stick values and the auto-repeat timing. The only pad here is the virtual
// one the platform view hit-tests in gesture set 2: this system computes the
// layout of its D-pad ring and four buttons from the screen size, hands the
// view the layout of the current orientation, and each frame reads back the
// stick and the buttons.
#include <atomic>

#include "engine/framework/cSystem.h"
#include "platform/ios/NativeBridge.h"

// Portrait and landscape accessors of one layout field.
#define KX_VPAD_ACCESSORS(Type, Get, Set, Field)                           \
  Type Get##Portrait() const { return Type(mPortrait.Field); }             \
  void Set##Portrait(Type v) { mPortrait.Field = decltype(mPortrait.Field)(v); } \
  Type Get##Landscape() const { return Type(mLandscape.Field); }           \
  void Set##Landscape(Type v) { mLandscape.Field = decltype(mLandscape.Field)(v); }

class sPad : public cSystem {
  KX_DECLARE_DTI(sPad)
 public:
  // Pad button bits.
  enum : u32 {
    PAD_UP = 0x0010,
    PAD_RIGHT = 0x0020,
    PAD_DOWN = 0x0040,
    PAD_LEFT = 0x0080,
    PAD_Y = 0x1000,
    PAD_B = 0x2000,  // cancel
    PAD_A = 0x4000,  // decide
    PAD_X = 0x8000,
    STICK_UP = 0x10000,
    STICK_RIGHT = 0x20000,
    STICK_DOWN = 0x40000,
    STICK_LEFT = 0x80000,
    DIR_UP = 0x10000000,  // digital or stick
    DIR_RIGHT = 0x20000000,
    DIR_DOWN = 0x40000000,
    DIR_LEFT = 0x80000000,
  };
  static constexpr u32 REPEAT_BITS = 24;
  // Pads the system holds: pad 0 only.
  static constexpr u32 PAD_NUM = 1;

  // One pad record.
  class Pad : public KxObject {
    KX_DECLARE_DTI(Pad)
   public:
    // The repeat start delay; the interval is kept when it is shorter than
    // the new delay, else it becomes 0.
    u16 getRepeatStart() const { return mRepeatStart; }
    void setRepeatStart(u16 start);
    // The repeat interval: start delay minus the value a counter restarts from.
    u16 getRepeatTime() const { return u16(mRepeatStart - mRepeatRestart); }
    void setRepeatTime(u16 interval);
    // The "detect" event: detects the pad again.
    void detect();
    void registerProperties(KxPropertyList* list) override;  // slot 4

    u8 Be_flag = 0;  // attached and updated
    u8 Rno = 0;
    s8 Pad_no = 0;
    u8 Kind = 0;  // 0 not detected, 3 fed from outside, 13 and 14 touch virtual pad
    u32 Ability = 0;
    u32 Input_attr = 0;
    u32 Socket_no = 0;
    s8 Press_free = 8;
    u8 Trigger_free = 128;
    s16 Analog_free = 16383;  // stick dead zone; 32768 is full deflection
    s16 Analog_cross_free = 86;
    u16 mRepeatStart = 0;    // ms a button is held before it repeats
    u16 mRepeatRestart = 0;  // where a repeating counter restarts
    u16 mRepeatCounter[REPEAT_BITS] = {};  // ms each bit has been held
    u32 On = 0, Old = 0, Trg = 0, Rel = 0, Chg = 0, Rep = 0;
    s32 Rx = 0, Ry = 0;
    s32 Lx = 0, Ly = 0;  // y grows upwards
    u8 Rz = 0, Lz = 0;   // triggers
    u32 mRawBits = 0;    // written by the feeder of a kind 3 pad

    void clearInput();
  };

  sPad();
  ~sPad() override;

  static sPad* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void update() override;                   // slot 7
  virtual u32 resolveButtons(u32 raw);      // slot 10

  // Only pad 0 exists; any other number answers false.
  bool resetPad(u32 padNo, u32 inputAttr);
  void setPadRepeat(u32 pad, u32 start, u32 interval);
  void setupVirtualPadLayout();

  Pad& getPad() { return mPad; }
  const Pad& getPad() const { return mPad; }
  const iOSVPadAttrib& getPortraitLayout() const { return mPortrait; }
  const iOSVPadAttrib& getLandscapeLayout() const { return mLandscape; }
  u32 getShownOrientation() const { return mShownOrientation; }
  u32 getDecideButton() const { return mDecideButton; }
  u32 getCancelButton() const { return mCancelButton; }
  u32 getSysRepeatStartDefault() const { return mSysRepeadStDefault; }
  u32 getSysRepeatIntervalDefault() const { return mSysRepeadNxDefault; }
  bool isActive() const { return mActive; }
  void setActive(bool on) { mActive = on; }

  KX_VPAD_ACCESSORS(bool, isVPadDEnable, setVPadDEnable, enable_dpad)
  KX_VPAD_ACCESSORS(s32, getVPadDX, setVPadDX, dpad_x)
  KX_VPAD_ACCESSORS(s32, getVPadDY, setVPadDY, dpad_y)
  KX_VPAD_ACCESSORS(s32, getVPadInnerR, setVPadInnerR, dpad_in_r)
  KX_VPAD_ACCESSORS(s32, getVPadOuterR, setVPadOuterR, dpad_out_r)
  KX_VPAD_ACCESSORS(bool, isVPadAEnable, setVPadAEnable, enable_btn_a)
  KX_VPAD_ACCESSORS(s32, getVPadButtonAX, setVPadButtonAX, btn_a_pos_x)
  KX_VPAD_ACCESSORS(s32, getVPadButtonAY, setVPadButtonAY, btn_a_pos_y)
  KX_VPAD_ACCESSORS(s32, getVPadButtonAR, setVPadButtonAR, btn_a_r)
  KX_VPAD_ACCESSORS(bool, isVPadBEnable, setVPadBEnable, enable_btn_b)
  KX_VPAD_ACCESSORS(s32, getVPadButtonBX, setVPadButtonBX, btn_b_pos_x)
  KX_VPAD_ACCESSORS(s32, getVPadButtonBY, setVPadButtonBY, btn_b_pos_y)
  KX_VPAD_ACCESSORS(s32, getVPadButtonBR, setVPadButtonBR, btn_b_r)
  KX_VPAD_ACCESSORS(bool, isVPadXEnable, setVPadXEnable, enable_btn_x)
  KX_VPAD_ACCESSORS(s32, getVPadButtonXX, setVPadButtonXX, btn_x_pos_x)
  KX_VPAD_ACCESSORS(s32, getVPadButtonXY, setVPadButtonXY, btn_x_pos_y)
  KX_VPAD_ACCESSORS(s32, getVPadButtonXR, setVPadButtonXR, btn_x_r)
  KX_VPAD_ACCESSORS(bool, isVPadYEnable, setVPadYEnable, enable_btn_y)
  KX_VPAD_ACCESSORS(s32, getVPadButtonYX, setVPadButtonYX, btn_y_pos_x)
  KX_VPAD_ACCESSORS(s32, getVPadButtonYY, setVPadButtonYY, btn_y_pos_y)
  KX_VPAD_ACCESSORS(s32, getVPadButtonYR, setVPadButtonYR, btn_y_r)

 protected:
  void updatePad();
  // On, Old, Trg, Rel, Chg and the repeat from this frame's mask.
  void updateMasks(u32 next);

  iOSVPadAttrib mPortrait{};
  iOSVPadAttrib mLandscape{};
  u32 mShownOrientation = 0;
  bool mActive = true;  // carried for tools; the update does not consult it
  u64 mLastTime = 0;
  u32 mElapsed = 0;
  u32 mSysRepeadStDefault = 240;
  u32 mSysRepeadNxDefault = 24;
  Pad mPad;
  u32 mDecideButton = PAD_A;
  u32 mCancelButton = PAD_B;

 private:
  static std::atomic<sPad*> spInstance;
};
