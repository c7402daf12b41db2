/*
 * Builds font files in memory for a fuzzer and writes the page textures they name. Every seed
 * starts from the same static font, which is then altered and serialised, so the variants differ
 * only in the fields reset here. The page writer takes its paths from that same font.
 */
#include <sys/stat.h>

#include <cstdio>

#include "fuzz/rGUIFontFuzzSeeds.h"
#include "tools/builders/KxGfdBuilder.h"

namespace {

KxGfdBuilder staticFont() {
  KxGfdBuilder b;
  b.name = "font\\fuzz";
  b.baselines = {1.0f, 2.0f, 3.0f};
  for (u32 i = 0; i < 6; ++i) {
    KxGfdGlyph g;
    g.code = 0x20 + i * 7;
    g.page = i & 1;
    g.x = i * 2;
    g.width = g.height = 2;
    g.advanceX = 3;
    g.vertical = i % 3;
    g.verticalIndex = u16(i & 1);
    g.channel = i % 4;
    g.baseline = i;
    b.glyphs.push_back(g);
  }
  KxGfdGlyph v;
  v.code = 0x3001;
  b.verticalGlyphs = {v, v};
  b.pages = {KxGfdPage::blank(16, 4), KxGfdPage::blank(16, 4)};
  return b;
}

}  // namespace

std::vector<std::string> kxFontFuzzSeeds() {
  std::vector<std::string> seeds;
  KxGfdBuilder two = staticFont();
  seeds.push_back(two.build());
  KxGfdBuilder none = staticFont();
  none.pages.clear();
  none.verticalGlyphs.clear();
  // Glyphs 1, 2, 4 and 5 got a nonzero value from i % 3; it is cleared along with the vertical
  // list.
  for (KxGfdGlyph& g : none.glyphs) g.vertical = 0;
  seeds.push_back(none.build());
  KxGfdBuilder dynamic = staticFont();
  dynamic.flags = rGUIFont::FLAG_DYNAMIC | rGUIFont::FLAG_INSERT_SPACE;
  dynamic.pages.clear();
  dynamic.textureNum = 2;
  dynamic.dynamicTextureNum = 2;
  dynamic.dynamicTextureSize = 7;
  seeds.push_back(dynamic.build());
  return seeds;
}

bool kxWriteFontFuzzPages(const std::string& folder) {
  // Results are ignored because the folders may already exist; a folder that can't be made shows
  // up as a failed fopen.
  mkdir(folder.c_str(), 0755);
  mkdir((folder + "/font").c_str(), 0755);
  for (const auto& [path, bytes] : staticFont().buildPages()) {
    std::string file = folder + "/" + path + ".tex";
    // Starts past the folder, so backslashes in the caller's own path stay.
    for (size_t i = folder.size(); i < file.size(); ++i)
      if (file[i] == '\\') file[i] = '/';
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    if (!ok) return false;
  }
  return true;
}
