#pragma once
// The icon that blinks at the end of a page. Only data creates it (through
// the type registry); mode 0 follows the script, mode 1 leaves it to its owner.
#include "game/framework/uAppGUI.h"

class uNextIconGUI : public uAppGUI {
  KX_DECLARE_DTI(uNextIconGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\0_system\\01_window\\sys_nexticon";
  enum : s32 { MODE_SCRIPT = 0, MODE_OWNER = 1 };

  uNextIconGUI();

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void draw(cDraw* draw) override;

  // Whether mode 0 draws this frame.
  static bool isScriptDrawn();

  cGUIInstAnimation* mpInstAnim = nullptr;  // instance 2 of the layout
  s32 mMode = MODE_SCRIPT;
  f32 mAlpha = 1.0f;
  u8 mDispState = 0;

 private:
  void applyAlpha();
  void playIcon();
};
