#pragma once
// The interface of the font filters: each draws one extra pass of a message's
// glyphs (shadow, border, gradation, blended texture) before the main text.
// The base itself is never created (its record has flag 1 and no factory);
// the concrete filters derive from it and are made through their own records
// by the layout resource, which also gives each its filter id.
#include "engine/core/KxMath.h"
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
  // The joined strip over the copies the batch got.
  virtual void writeIndices(nGUI::TextDrawContext* context, nGUI::MessageElement* batch);  // slot 10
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

  // Capacities for `copies` quads a glyph, counted in 32 bits: a batch whose
  // counts its 16-bit fields cannot hold, or with no copies, gets none.
  static void setCapacities(nGUI::MessageElement* batch, u32 copies);
  // Strip indices for `quads` quads from the batch's vertex start: each quad
  // joined to the last by repeating its last and the next one's first index.
  static void writeStrip(nGUI::TextDrawContext* context, nGUI::MessageElement* batch, u32 quads);

 protected:
  // The batch of a glyph when it has room for all this filter's copies.
  nGUI::MessageElement* takeBatch(nGUI::TextDrawContext* context, const nGUI::MessageElement* glyph) const;
  // One more glyph written: its copies' vertices are counted.
  void countGlyph(nGUI::MessageElement* batch) const;
  // The filter colour with its alpha scaled by the text's (the icon's for icons).
  static KxColor fadedColor(const KxColor& colour, const nGUI::TextDrawContext* context,
                            const nGUI::MessageElement* glyph);

 private:
  u32 mFilterId = 0;
};

// A drop shadow: one copy moved by Distance along Rotation.
class cGUIFontFilterShadow : public cGUIFontFilter {
  KX_DECLARE_DTI(cGUIFontFilterShadow)
 public:
  cGUIFontFilterShadow();
  void registerFilterProperties(KxPropertyList* list) override;
  bool isValid() const override { return true; }
  void drawGlyph(nGUI::TextDrawContext* context, nGUI::MessageElement* glyph) override;

  u32 getDistance() const { return mWord & 0xfff; }
  void setDistance(u32 v);
  u32 getRotation() const { return (mWord >> 12) & 0x3ff; }
  void setRotation(u32 v);
  KxColor getColor() const { return mColor; }
  void setColor(const KxColor& c) { mColor = c; }
  f32 getOffsetX() const { return mOffset[0]; }
  f32 getOffsetY() const { return mOffset[1]; }

 private:
  void updateOffsets();
  u32 mWord = 5 | (45u << 12);
  f32 mOffset[2] = {0.0f, 0.0f};
  KxColor mColor{0, 0, 0, 255};
};

// A border of four or eight copies around each glyph.
class cGUIFontFilterBorder : public cGUIFontFilter {
  KX_DECLARE_DTI(cGUIFontFilterBorder)
 public:
  enum TYPE : u32 { TYPE_STRETCH = 0, TYPE_DIAGONAL = 1, TYPE_EIGHT = 2, TYPE_ROUND = 3 };

  void registerFilterProperties(KxPropertyList* list) override;
  bool isValid() const override { return true; }
  void drawGlyph(nGUI::TextDrawContext* context, nGUI::MessageElement* glyph) override;
  // 4, 4, 8, 8 for the four types; none for any other.
  u32 getCopyNum() const override;

  u32 getType() const { return mWord & 0xf; }
  void setType(u32 v) { mWord = (mWord & ~0xfu) | (v & 0xf); }
  // Signed 12 bits.
  s32 getDistance() const { return s32(mWord << 16) >> 20; }
  void setDistance(s32 v) { mWord = (mWord & ~0xfff0u) | ((u32(v) & 0xfff) << 4); }
  KxColor getColor() const { return mColor; }
  void setColor(const KxColor& c) { mColor = c; }

 private:
  u32 mWord = 1u << 4;
  KxColor mColor{0, 0, 0, 255};
};

// Counts a copy of each glyph but draws nothing.
class cGUIFontFilterShading : public cGUIFontFilter {
  KX_DECLARE_DTI(cGUIFontFilterShading)
 public:
  void registerFilterProperties(KxPropertyList* list) override;
  bool isValid() const override { return true; }

  KxColor getColor() const { return mColor; }
  void setColor(const KxColor& c) { mColor = c; }

 private:
  KxColor mColor{0, 0, 0, 255};
};

class rTexture;

// The filters that blend a texture over the glyphs, per line; with a texture
// they draw the text themselves. The shared half is a plain C++ base: the
// class registry still sees both filters as direct children of the base filter.
class cGUIFontFilterTextured : public cGUIFontFilter {
 public:
  ~cGUIFontFilterTextured() override;
  bool isValid() const override { return mpTexture != nullptr; }
  void drawGlyph(nGUI::TextDrawContext* context, nGUI::MessageElement* glyph) override;
  void beginDraw(nGUI::Draw* draw) override;
  void endDraw(nGUI::Draw* draw) override;
  bool keepsBaseText() const override { return mpTexture == nullptr; }
  bool isPerLine() const override { return true; }
  u32 getTechnique() const override { return 2; }

  rTexture* getTexture() const { return mpTexture; }
  void setTexture(rTexture* texture);
  KxObject* getTextureObject() const;
  void setTextureObject(KxObject* texture);

 protected:
  rTexture* mpTexture = nullptr;
};

class cGUIFontFilterGradationOverlay : public cGUIFontFilterTextured {
  KX_DECLARE_DTI(cGUIFontFilterGradationOverlay)
 public:
  void registerFilterProperties(KxPropertyList* list) override;
  void setupLine(nGUI::TextDrawContext* context, nGUI::MessageElement* line) override;
  void setLineConstants(nGUI::Draw* draw, nGUI::MessageElement* line) override;
};

class cGUIFontFilterTextureBlend : public cGUIFontFilterTextured {
  KX_DECLARE_DTI(cGUIFontFilterTextureBlend)
 public:
  void registerFilterProperties(KxPropertyList* list) override;
  void setupLine(nGUI::TextDrawContext* context, nGUI::MessageElement* line) override;
  void setLineConstants(nGUI::Draw* draw, nGUI::MessageElement* line) override;

  u32 getType() const { return mWord & 0xf; }
  void setType(u32 v) { mWord = (mWord & ~0xfu) | (v & 0xf); }

 private:
  u32 mWord = 1;
};
