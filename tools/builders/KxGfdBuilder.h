#pragma once
// Writes font files ("gfd") with the engine's own writer: the font resource
// is filled through its authoring setters and written by its save. The
// static pages are texture files made with KxTexBuilder and named as the
// font requests them. Tests that need a bad file change a field with set()
// (written over the saved bytes) or cut the bytes that build() returns.
#include <map>
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"
#include "engine/gui/rGUIFont.h"

// One glyph as a person writes it; packed into the font's 20-byte record.
struct KxGfdGlyph {
  u32 code = 0;
  u32 page = 0, x = 0, y = 0;
  u32 width = 0, height = 0;
  u32 baseline = 0;
  bool resident = true;
  bool blank = false;
  u32 advanceX = 0, advanceY = 0;
  u32 vertical = 0;
  u32 channel = rGUIFont::CHANNEL_ALL;
  s8 offsetX = 0, offsetY = 0;
  u16 verticalIndex = 0;

  rGUIFont::GLYPH pack() const;
};

// A static page: RGBA8 texels, top row first, as the file holds them.
struct KxGfdPage {
  u32 width = 0, height = 0;
  std::vector<u8> rgba;

  static KxGfdPage blank(u32 width, u32 height);
  // Sets one texel to (255, 255, 255, value).
  void plot(u32 x, u32 y, u8 value);
};

class KxGfdBuilder {
 public:
  // Header and block fields that set() can overwrite.
  enum class Field {
    Magic, Version, Flags, Suffix, FontType, FontSize, TextureNum, GlyphNum, VerticalNum, BaselineNum,
    NameLength, DynamicTextureNum, DynamicTextureSize, DynamicTextureFormat, DynamicTextureAttr,
  };

  std::string name = "font\\test";  // the pages' base name
  u32 flags = 0;                     // rGUIFont::FLAG_*
  u32 suffix = 3;
  u32 fontType = 0;
  u32 fontSize = 20;
  s64 textureNum = -1;  // -1: the number of pages
  f32 metric0 = 0.0f, columnWidth = 0.0f, maxAscent = 16.0f, maxDescent = 4.0f;
  std::vector<f32> baselines;
  std::vector<KxGfdGlyph> glyphs;
  std::vector<KxGfdGlyph> verticalGlyphs;
  std::vector<KxGfdPage> pages;
  // A dynamic font's block.
  u32 dynamicTextureNum = 1, dynamicTextureSize = 4, dynamicTextureFormat = 1, dynamicTextureAttr = 0;
  std::vector<rGUIFont::DYNAMIC_GLYPH> dynamicRecords;  // empty: blank records

  KxGfdBuilder& set(Field field, u32 value);

  // The file's bytes; empty when the font cannot be written.
  std::string build() const;
  // Each page's resource path and texture file.
  std::vector<std::pair<std::string, std::string>> buildPages() const;

  // Where a field lies in the file build() writes; past its end for a
  // dynamic field of a static font.
  u32 offsetOf(Field field) const;

 private:
  std::map<Field, u32> mOverrides;
};
