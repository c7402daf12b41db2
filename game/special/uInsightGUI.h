#pragma once
// The insight mode panel.
// Not yet: its layout, states and the scene's characters; here its choice
// mode, whether its two panes are shown and whether it restored the scene.
#include "game/framework/uAppGUI.h"

class uInsightGUI : public uAppGUI {
  KX_DECLARE_DTI(uInsightGUI)
 public:
  enum : u8 { MODE_RESULT = 3, MODE_CHOICE = 9 };

  uInsightGUI() = default;

  void setChoiceMode(u8 mode) { mChoiceMode = mode; }
  void hidePanes() { mPanesShown = false; }
  // The scene's characters and motions as they were before insight.
  void restoreScene() { mRestored = true; }

  s32 mInsightType = 0;
  u8 mChoiceMode = 0;
  bool mPanesShown = true;
  bool mRestored = false;
};
