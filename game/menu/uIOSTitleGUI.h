#pragma once
// The title screen.
// Not yet: its layout and behaviour; it only keeps the story-position texts
// that the system message window's info tags show.
#include "game/framework/uAppGUI.h"

class uIOSTitleGUI : public uAppGUI {
  KX_DECLARE_DTI(uIOSTitleGUI)
 public:
  enum : u32 { INFO_SCENARIO = 0, INFO_DAY = 1, INFO_CHAPTER = 2, INFO_NUM = 3 };
  static constexpr u32 INFO_TEXT_SIZE = 64;

  uIOSTitleGUI() = default;

  // The text of the current scenario, day or chapter; null for another kind.
  const char* getInfoText(u32 kind) const { return kind < INFO_NUM ? mInfoText[kind] : nullptr; }
  // Longer texts are cut at a character boundary.
  void setInfoText(u32 kind, const char* text);

 private:
  char mInfoText[INFO_NUM][INFO_TEXT_SIZE] = {};
};
