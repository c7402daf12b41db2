#pragma once
// A GUI object that shows message text in its box: the text is parsed and
// laid out by the message analyzer into an element chain the object keeps,
// and drawn as glyph quads in the GUI system's shared buffers, under up to
// two font-filter passes. The text is set by a call or chosen from the
// layout's message files by MessageId and label.
#include "engine/gui/cGUIMessageBox.h"

class cGUIObjMessage : public cGUIMessageBox<cGUIObj2D> {
  KX_DECLARE_DTI(cGUIObjMessage)
 public:
  void registerProperties(KxPropertyList* list) override;

  KxAABB getBounds() const override;
  u32 getResolutionAdjust() const override;
  void draw(nGUI::Draw* draw) override;
  bool hitTest(const KxVector2& point, const KxRay* ray, f32 scale) override;
  void invalidateDrawData() override { invalidateVertices(); }

  void setCharsVisible(bool visible, s32 first, s32 last);
  s32 countChars() const;

  // Properties.
  // The object's own mode; 0 takes the mode of the object tree.
  u32 getOwnResolutionAdjust() const { return u32(mSettings.layoutWord >> 20) & 0xf; }
  void setOwnResolutionAdjust(u32 mode);
  // Tags are read by default; game code may show a text as written.
  bool isUseTags() const { return mSettings.isTags(); }
  void setUseTags(bool on) { mSettings.setFlag(nGUI::MessageSettings::FLAG_TAGS, on); }

 protected:
  cGUIMessageAnalyzer::Owner getAnalyzerOwner() const override;
};
