#pragma once
// The script player's text object: it stands still while the player pauses
// it, colours the text after a colour command, and hands every command record
// the typing reaches to the script player that owns it.
#include "engine/gui/cGUIObjText.h"

class cGUIObjScript : public cGUIObjText {
  KX_DECLARE_DTI(cGUIObjScript)
 public:
  cGUIObjScript() = default;

  // A paused object updates with a delta time of 0, so typing stands still.
  void update(f32 delta) override;
  void fillUserElement(nGUI::TextDrawContext* context, nGUI::MessageElement* user) override;
  void onUserElement(void* userData) override;

  bool isPause() const { return mPause; }
  void setPause(bool on) { mPause = on; }

  // The colour of the following text and icons after the colour command id
  // (5-19) with the given icon colour type; false for any other id.
  static bool applyTextColor(s32 id, u32 iconColorType, KxColor* text, KxColor* icon);

 private:
  bool mPause = false;
};
