#pragma once
// The interval between chapters: two lines of text over an animation.
// Nothing gives this GUI a layout of its own, so the screen that owns it
// hands over its parts with attach: the animation instance and the two
// message objects of the owner's layout and the message resource the text
// comes from. The GUI takes its own reference on the resource.
#include "game/framework/uAppGUI.h"

class cGUIObjMessage;
class rGUIMessage;

class uIntervalGUI : public uAppGUI {
  KX_DECLARE_DTI(uIntervalGUI)
 public:
  static constexpr u32 SHOW_MAX = 5;

  uIntervalGUI() = default;
  ~uIntervalGUI() override;

  void attach(cGUIInstAnimation* animation, rGUIMessage* message, cGUIObjMessage* first, cGUIObjMessage* second);
  // Shows page n (at most 5) and starts the animation's sequence 3.
  void show(u32 n);
  bool isEnd() const;

 private:
  cGUIInstAnimation* mpAnimation = nullptr;
  rGUIMessage* mpMessage = nullptr;
  cGUIObjMessage* mpText[2] = {};
};
