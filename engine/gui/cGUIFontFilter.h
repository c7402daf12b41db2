#pragma once
// The interface of the font filters: each draws one extra pass of a message's
// glyphs (shadow, border, gradation, blended texture) before the main text.
// The base itself is never created (its record has flag 1 and no factory);
// the concrete filters derive from it and are made through their own records
// by the layout resource, which also gives each its filter id.
#include "engine/core/KxObject.h"
#include "engine/gui/nGUIMessageElement.h"

namespace nGUI {
class Draw;
struct TextDrawContext;
}  // namespace nGUI

class cGUIFontFilter : public KxObject {
  KX_DECLARE_DTI(cGUIFontFilter)
 public:
  cGUIFontFilter() = default;

  // The filter's parameters, through slot 6: the layout resource lists a new
  // filter's parameters the same way and reads one value for each in order.
  void registerProperties(KxPropertyList* list) override;  // slot 4

  virtual void registerFilterProperties(KxPropertyList*) {}  // slot 6
  // A DRAW_BATCH's capacities for its quads and this filter's copies:
  // 4 vertices and 6 indices a copy, less the 2 that no strip join needs.
  virtual void countVertices(nGUI::MessageElement* batch);  // slot 7
  virtual bool isValid() const { return false; }             // slot 8
  virtual void drawGlyph(nGUI::TextDrawContext*, nGUI::MessageElement*) {}    // slot 9
  virtual void writeIndices(nGUI::TextDrawContext*, nGUI::MessageElement*) {} // slot 10
  virtual void setupLine(nGUI::TextDrawContext*, nGUI::MessageElement*) {}    // slot 11
  virtual void beginDraw(nGUI::Draw*) {}                                     // slot 12
  virtual void endDraw(nGUI::Draw*) {}                                       // slot 13
  virtual void setLineConstants(nGUI::Draw*, nGUI::MessageElement*) {}       // slot 14
  // Whether the main text pass is still drawn.
  virtual bool keepsBaseText() const { return true; }  // slot 15
  // Whether the pass needs DRAW_LINE elements.
  virtual bool isPerLine() const { return false; }     // slot 16
  // Quads written for each glyph.
  virtual u32 getCopyNum() const { return 1; }         // slot 17
  // Technique kind of the pass's batches: 1 texture, 2 blend.
  virtual u32 getTechnique() const { return 1; }       // slot 18

  u32 getFilterId() const { return mFilterId; }
  void setFilterId(u32 id) { mFilterId = id; }

 private:
  u32 mFilterId = 0;
};
