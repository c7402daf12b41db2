// Any text given to the tag language parses and lays out cleanly: no crash,
// no overread past the given length, no hang, and every element taken from
// the pool goes back once the chain is freed. The first byte picks the
// owner's mode, page and direction.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/sGUI.h"

namespace {

class FuzzFont : public rGUIFont {
 public:
  FuzzFont() {
    std::vector<GLYPH> glyphs;
    for (u32 c = 32; c < 0x3100; c += (c < 127 ? 1 : 61)) {
      GLYPH g{};
      g.mCode = c;
      g.mWidth = 8 + c % 5;
      g.mHeight = 12;
      g.mAdvanceX = 10 + c % 3;
      g.mAdvanceY = 16;
      g.mOffsetX = s8(c % 3);
      g.mOffsetY = 2;
      g.mVertical = c % 3;
      g.mBlank = c == ' ';
      glyphs.push_back(g);
    }
    setGlyphs(glyphs.data(), u32(glyphs.size()));
    setVerticalGlyphs(glyphs.data(), 4);
    setFontSize(16);
    setMaxAscent(12.0f);
    setMaxDescent(4.0f);
    setColumnWidth(16.0f);
  }
  nDraw::Texture* getTexture(u32 page) const override {
    return page == 0 ? reinterpret_cast<nDraw::Texture*>(const_cast<FuzzFont*>(this)) : nullptr;
  }
};

class FuzzGUI : public sGUI {
 public:
  void analyzeTag(void* analyzer, u32 tag, const char* argument, bool, KxObject*) override {
    auto* a = static_cast<cGUIMessageAnalyzer*>(analyzer);
    if (tag == cGUIMessageAnalyzer::tagCode("SCE")) a->parse(argument, u32(std::strlen(argument)));
    if (tag == cGUIMessageAnalyzer::tagCode("CMD")) a->addUserElement(nullptr, f32(argument[0] & 31), 8.0f);
  }
};

rGUIFont* lookup(KxObject*, u32 n) {
  static FuzzFont font;
  return n < 3 ? &font : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  static FuzzGUI* gui = new FuzzGUI();
  const u8 mode = data[0];
  nGUI::MessageSettings settings;
  settings.flags = mode & 0x0f;
  settings.direction = (mode >> 4) & 1;
  settings.setAutoWrap((mode >> 5) & 3);
  settings.size[0] = mode & 0x80 ? 120.0f : 0.0f;
  settings.size[1] = mode & 0x40 ? 60.0f : 0.0f;
  settings.setLetterSpace(s32(mode % 5) - 2);
  cGUIMessageAnalyzer::Owner owner;
  owner.settings = &settings;
  owner.typed = mode & 0x10;
  owner.fontLookup = &lookup;
  // The text is copied without a NUL, so a read past the length is caught.
  std::vector<char> text(data + 1, data + size);
  const u32 before = gui->getUseTempMTagCount();
  {
    cGUIMessageAnalyzer a(owner, cGUIMessageAnalyzer::OWNER_OBJECT, (mode & 0x20) ? s32(mode % 3) : -1);
    a.setVariants(mode % 4, (mode >> 2) % 4);
    nGUI::MessageElement* chain = a.analyze(text.data(), u32(text.size()));
    for (nGUI::MessageElement* e = chain; e; e = e->next) (void)e->getKind();
    if (chain) gui->freeElements(&chain);
  }
  if (gui->getUseTempMTagCount() != before) std::abort();
  return 0;
}
