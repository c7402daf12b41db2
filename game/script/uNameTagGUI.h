#pragma once
// A separate name plate with an animated change of name; it follows the
// message window's opacity and place. Only data creates it (through the type
// registry) and only data starts its change: display state 1 with a
// requested name tag.
#include "game/framework/uAppGUI.h"

class cGUIObjMessage;
class rGUIMessage;

class uNameTagGUI : public uAppGUI {
  KX_DECLARE_DTI(uNameTagGUI)
 public:
  static constexpr const char* LAYOUT_PATH = "UI\\0_system\\01_window\\sys_nametag_jpn";  // language replaced
  enum : u8 { DISP_START = 0, DISP_CHANGING = 1, DISP_STEADY = 2 };

  uNameTagGUI();
  ~uNameTagGUI() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void draw(cDraw* draw) override;

  void setNameTag(u32 id);
  // The name message resource; null drops it.
  void setNameMessage(rGUIMessage* message);

  u32 mNameTagID = 0;
  KxVector4 mTexRect{0, 0, 0, 0};
  cGUIInstAnimation* mpInstAnim = nullptr;  // instance 2: holds the name text
  cGUIInstAnimation* mpInstPlate = nullptr;  // instance 3
  cGUIObjMessage* mpObjName = nullptr;       // object 11 of instance 2
  u32 mReqNameTag = 0;
  s32 mChangeStep = 0;
  u8 mDispState = DISP_START;

 private:
  void play(s32 id);
  bool isPlateEnd() const;

  rGUIMessage* mpNameMsg = nullptr;
};
