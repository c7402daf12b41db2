#pragma once
// A font for GUI text tests without files: printable ASCII and the kana
// block, every glyph on a page the font always has.
#include <vector>

#include "engine/gui/rGUIFont.h"

namespace kxtest {

// Glyphs for the printable ASCII range, 10 wide, on a page the font always has.
class TestFont : public rGUIFont {
 public:
  explicit TestFont(u32 size = 16, u32 advance = 10) {
    std::vector<GLYPH> glyphs;
    for (u32 c = 32; c < 127; ++c) {
      GLYPH g{};
      g.mCode = c;
      g.mWidth = advance - 2;
      g.mHeight = size - 4;
      g.mAdvanceX = advance;
      g.mAdvanceY = size;
      g.mOffsetX = 1;
      g.mOffsetY = 2;
      g.mBlank = c == ' ';
      glyphs.push_back(g);
    }
    for (u32 c = 0x3041; c < 0x3097; ++c) {
      GLYPH g = glyphs.back();
      g.mCode = c;
      g.mAdvanceX = 2 * advance;
      g.mBlank = 0;
      glyphs.push_back(g);
    }
    setGlyphs(glyphs.data(), u32(glyphs.size()));
    setFontSize(size);
    setMaxAscent(f32(size) * 0.75f);
    setMaxDescent(f32(size) * 0.25f);
    setColumnWidth(f32(size));
  }
  nDraw::Texture* getTexture(u32 page) const override {
    return page == 0 ? reinterpret_cast<nDraw::Texture*>(const_cast<TestFont*>(this)) : nullptr;
  }
};

}  // namespace kxtest
