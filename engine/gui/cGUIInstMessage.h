#pragma once
// A placed box of message text in a GUI unit's instance tree: the text is
// parsed and laid out by the message analyzer and drawn as glyph quads in
// the GUI system's shared buffers under up to two font-filter passes. The
// text is set by a call or chosen from the layout's message files by
// MessageId and label. cGUIInstText types it out.
#include "engine/gui/cGUIMessageBox.h"

class cGUIInstMessage : public cGUIMessageBox<cGUIInstNull> {
  KX_DECLARE_DTI(cGUIInstMessage)
 public:
  void registerProperties(KxPropertyList* list) override;

  void draw(nGUI::Draw* draw) override;                // slot 15
  bool hitTest(const KxVector2& point, const KxRay* ray, const KxMatrix* camera, f32 scale) override;  // slot 18
  KxAABB getBounds() const override;                   // slot 20

  // The text's virtuals (slots 26 to 35) and its analyzer-owner hook (36)
  // come with the message box.
  // Billboard 1 or 2: the billboard matrix for the camera; 0: the instance's
  // matrix times the unit's world matrix; other values leave `out` as it was.
  virtual void getBillboardMatrix(KxMatrix* out, const KxMatrix* camera) const;  // slot 37
  using cGUIInstance::getBillboardMatrix;

  // Properties.
  u32 getBillboard() const { return u32(mSettings.layoutWord >> 20) & 0xf; }
  void setBillboard(u32 v);

 protected:
  cGUIMessageAnalyzer::Owner getAnalyzerOwner() const override;
  void setMatrixConstants(nGUI::Draw* draw) const;
};
