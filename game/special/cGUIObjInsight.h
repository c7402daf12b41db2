#pragma once
// A text object of the script window that shows its text exactly as far as
// another text of the same script player has typed: mode 0 follows the
// player's first insight text, mode 1 its script text, and mode 2 drives
// the script text from this object's own progress. Any other mode, an owner
// that is no script player or mirroring off leave the text as it types.
#include "engine/gui/cGUIObjText.h"

class cGUIObjInsight : public cGUIObjText {
  KX_DECLARE_DTI(cGUIObjInsight)
 public:
  enum : s32 { MIRROR_INSIGHT = 0, MIRROR_SCRIPT = 1, MIRROR_DRIVE = 2 };
  // The pause command: a typing mirror of mode 1 or 2 waits for the stay cancel.
  static constexpr s32 PAUSE_COMMAND = 184;

  cGUIObjInsight();

  void registerProperties(KxPropertyList* list) override;
  void update(f32 delta) override;
  void onUserElement(void* userData) override;

  void setMirrorMode(s32 mode) { mMirrorMode = mode; }
  s32 getMirrorMode() const { return mMirrorMode; }
  void setMirrorEnable(bool on) { mMirrorEnable = on ? 1 : 0; }
  bool isMirrorEnable() const { return mMirrorEnable != 0; }

  // Hides every glyph of the text, then shows its first `count`.
  static void showFirstGlyphs(cGUIObjText* text, s32 count);
  static void showAllGlyphs(cGUIObjText* text);

  s32 mMirrorMode = 0;
  u8 mMirrorEnable = 0;
};
