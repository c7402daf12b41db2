#pragma once
// The common back button of the menus: opened and closed by the screens,
// decided by a touch released on it or by a pad button; screens read the
// decided bit and set the disabled bit themselves.
#include "game/framework/uAppGUI.h"

class rGUIMessage;

class uBackBtnGUI : public uAppGUI {
  KX_DECLARE_DTI(uBackBtnGUI)
 public:
  enum : u32 {
    BTN_DECIDED = 1u << 0,
    BTN_ALTERNATIVE = 1u << 1,
    BTN_DISABLED = 1u << 2,
    BTN_ACTIVATED = 1u << 3,  // this frame
  };
  enum : u32 { STEP_IDLE, STEP_OPEN, STEP_CLOSE, STEP_WAIT, STEP_PRESSED, STEP_DECIDE };
  static constexpr const char* LAYOUT_PATH = "UI\\0_system\\03_panel\\ios_sys_panel00";
  static constexpr const char* MESSAGE_PATH = "msg\\UI_jpn";  // language replaced
  static constexpr s32 BUTTON_INSTANCE = 21;
  // Pad entries: the touch button's press and hold and the cancel button's
  // press. On-row entries 31 and 18 would lie past the row's 17 entries, on
  // these two bytes of the trigger row.
  static constexpr u32 PAD_PRESS = 14, PAD_HOLD = 14, PAD_BACK = 1;

  uBackBtnGUI() : uAppGUI(LAYOUT_PATH) {}
  ~uBackBtnGUI() override;
  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void moveSecond() override;

  void open(bool alternative);
  void close();
  void setActive(bool on);
  bool isEnabled() const;
  bool isTouch() const;

  cGUIInstAnimation* mpInstBtn = nullptr;
  rGUIMessage* mpMsg = nullptr;
  u32 mBtnFlags = 0;
  u8 mSubRno = 0;

 private:
  void playButton(u32 sequence);
  bool isButtonEnd() const;
  void activate();
  void updateColor();
};
