/*
 * Turns the readable font source into a KxGfdBuilder and writes the page textures and the font
 * table made from it. The parser first collects the settings and glyph pictures, then places the
 * pictures on pages, and last sorts the glyph table. It works on a local builder that replaces the
 * caller's only on success. The writer then stores the pages, the font under its own name, and the
 * same font bytes again under the other paths the game's GUI loads fonts from.
 */
#include "tools/bundle/KxSampleFont.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <vector>

#include "engine/gui/rGUIFont.h"
#include "engine/render/rTexture.h"
#include "game/framework/sAppGUI.h"
#include "game/special/nKokoroScopeTable.h"
#include "game/special/uKokoroScopeMainGUI.h"
#include "tools/bundle/KxBundle.h"
#include "tools/bundle/KxSourceLine.h"

namespace {

// "A", "space" or "U+3042".
bool readCode(const std::string& word, u32* code) {
  if (word == "space") {
    *code = ' ';
    return true;
  }
  if (word.size() == 1 && word[0] > ' ' && word[0] < 0x7f) {
    *code = u8(word[0]);
    return true;
  }
  // At most six hex digits follow the prefix, so the value can't overflow. "U+3042" gives 0x3042,
  // and a trailing non-hex character is caught by the test on end.
  if (word.size() > 2 && word.size() <= 8 && (word[0] == 'U' || word[0] == 'u') && word[1] == '+') {
    char* end = nullptr;
    const unsigned long v = std::strtoul(word.c_str() + 2, &end, 16);
    if (*end == '\0' && v <= 0x10ffff) {
      *code = u32(v);
      return true;
    }
  }
  return false;
}

struct Image {
  u32 code;
  std::vector<std::string> rows;
};

}  // namespace

bool kxParseFontSource(const std::string& text, KxGfdBuilder* out, std::string* error) {
  KxSourceLine src(text, KxSourceLine::HASH_TO_END, error);
  KxGfdBuilder b;
  b.flags = rGUIFont::FLAG_INSERT_SPACE;  // every image has its gap in the page
  b.name.clear();
  u32 ascent = 0, descent = 0, pageWidth = 0, pageHeight = 0;
  bool sized = false;
  std::vector<Image> images;
  std::set<u32> codes;
  while (src.next()) {
    const std::string& key = src.word();
    std::istringstream& in = src.in();
    if (key == "glyph") {
      // The ascent and descent fix how many rows are read below, and the page width limits a row.
      // Zero stands for not given, which is why the ascent must be at least 1. The descent may be
      // left out and counts as 0.
      if (b.name.empty() || !sized || !ascent || !pageWidth) return src.fail("the settings come before the glyphs");
      std::string word;
      Image image;
      if (!(in >> word) || !readCode(word, &image.code)) return src.fail("a glyph is a character, \"space\" or U+XXXX");
      if (!codes.insert(image.code).second) return src.fail("the glyph " + word + " is given twice");
      // The rows are read as they stand: their '#' is ink, not a comment.
      for (u32 r = 0; r < ascent + descent; ++r) {
        std::string row;
        if (!src.nextRow(&row)) return src.fail("the image ends before its last row");
        if (row.empty() || row.find_first_not_of("#.") != std::string::npos)
          return src.fail("an image row is '#' and '.' only");
        if (!image.rows.empty() && row.size() != image.rows[0].size())
          return src.fail("the rows of an image differ in width");
        // The extra texel is the gap to the next image. This test also ensures that a glyph fits
        // on an empty shelf, which the packing below relies on.
        if (row.size() + 1 > pageWidth) return src.fail("the image is wider than a page");
        image.rows.push_back(row);
      }
      images.push_back(std::move(image));
      continue;
    }
    if (key == "name") {
      if (!(in >> b.name)) return src.fail("the name is a resource path");
    } else if (key == "size") {
      if (!kxReadSourceNumber(in, 1, 0xffff, &b.fontSize)) return src.fail("the size is 1-65535");
      sized = true;
    } else if (key == "ascent") {
      if (!kxReadSourceNumber(in, 1, 255, &ascent)) return src.fail("the ascent is 1-255");
    } else if (key == "descent") {
      if (!kxReadSourceNumber(in, 0, 255, &descent)) return src.fail("the descent is 0-255");
    } else if (key == "page") {
      if (!kxReadSourceNumber(in, 8, 4096, &pageWidth) || !kxReadSourceNumber(in, 8, 4096, &pageHeight))
        return src.fail("a page is 8-4096 texels wide and high");
    } else {
      return src.fail("unknown setting \"" + key + "\"");
    }
    std::string extra;
    if (in >> extra) return src.fail("more values than the setting takes");
  }
  if (images.empty()) return src.fail("the font has no glyphs");
  // Without this a glyph would not fit even at the top of a new page, and its ink would be plotted
  // past the page's end.
  if (ascent + descent + 1 > pageHeight) return src.fail("a glyph is taller than a page");
  b.maxAscent = f32(ascent);
  b.maxDescent = f32(descent);

  // Shelves of one line height, left to right, a page after another.
  const u32 height = ascent + descent;
  // With a 16x20 page and images 5 wide and 9 high, glyphs land at x 0 and 6. The third would need
  // 12 + 5 + 1 = 18 texels, so it starts a shelf at y 10. The fifth would start at y 20 and opens
  // a new page.
  u32 x = 0, y = 0;
  b.pages.push_back(KxGfdPage::blank(pageWidth, pageHeight));
  for (const Image& image : images) {
    const u32 width = u32(image.rows[0].size());
    if (x + width + 1 > pageWidth) {
      x = 0;
      y += height + 1;
    }
    if (y + height + 1 > pageHeight) {
      if (b.pages.size() == rGUIFont::TEXTURE_NUM_MAX) return src.fail("the glyphs fill more pages than a font has");
      b.pages.push_back(KxGfdPage::blank(pageWidth, pageHeight));
      x = y = 0;
    }
    KxGfdGlyph g;
    g.code = image.code;
    g.page = u32(b.pages.size() - 1);
    g.x = x;
    g.y = y;
    g.width = width;
    g.height = height;
    g.advanceX = width + 1;
    g.advanceY = b.fontSize;
    g.channel = rGUIFont::CHANNEL_ALL;
    // Stays true for an image without a single '#', such as a space.
    g.blank = true;
    for (u32 r = 0; r < height; ++r)
      for (u32 c = 0; c < width; ++c)
        if (image.rows[r][c] == '#') {
          b.pages.back().plot(x + c, y + r, 255);
          g.blank = false;
        }
    b.glyphs.push_back(g);
    x += width + 1;
  }
  // Sorting is left until all glyphs are placed. Each record already carries its page and
  // position, so reordering the table doesn't disturb the images.
  std::sort(b.glyphs.begin(), b.glyphs.end(), [](const KxGfdGlyph& l, const KxGfdGlyph& r) { return l.code < r.code; });
  *out = std::move(b);
  return true;
}

bool writeSampleFont(KxBundle& bundle) {
  KxGfdBuilder font;
  if (!bundle.parseSource("gui/font.txt", [&](const std::string& text, std::string* error) {
        return kxParseFontSource(text, &font, error);
      }))
    return false;
  for (const auto& [path, bytes] : font.buildPages())
    if (!bundle.writeResource(&rTexture::DTI, path.c_str(), bytes)) return false;
  const std::string bytes = font.build();
  if (bytes.empty()) {
    std::fprintf(stderr, "kx_bundle: the font %s could not be made\n", font.name.c_str());
    return false;
  }
  if (!bundle.writeResource(&rGUIFont::DTI, font.name.c_str(), bytes)) return false;
  // The game's texts are drawn with the GUI system's font slots: every path
  // its system font set loads gets the sample font too.
  std::set<std::string> written = {font.name};
  // The set starts with the font's own name, and insert() reports whether a path is new, so a path
  // shared by several slots or languages is written once.
  for (u32 slot = 0; slot < sGUI::FONT_SLOTS; ++slot)
    for (bool japanese : {true, false})
      if (const char* path = sAppGUI::getSystemFontPath(slot, japanese))
        if (written.insert(path).second && !bundle.writeResource(&rGUIFont::DTI, path, bytes)) return false;
  // The emotion scope's font slot: the first scope's own font and the English one.
  const nKokoroScopeTable::KOKORO_FILE* scope = nKokoroScopeTable::getFile(1);
  for (const char* path : {scope ? scope->font : nullptr, uKokoroScopeMainGUI::ENGLISH_FONT_PATH})
    if (path && *path && written.insert(path).second && !bundle.writeResource(&rGUIFont::DTI, path, bytes))
      return false;
  return true;
}
