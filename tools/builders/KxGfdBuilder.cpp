/*
 * Turns glyphs, pages and settings into a font file and its page textures. build fills an
 * rGUIFont, lets it save itself to memory, and then patches overridden fields in the saved bytes,
 * so offsetOf has to follow the layout that save writes. buildPages runs apart from build but uses
 * the same name and suffix for its paths.
 */
#include "tools/builders/KxGfdBuilder.h"

#include <cstring>

#include "engine/core/KxStream.h"
#include "tools/builders/KxTexBuilder.h"

// Masks cut a value to its field width instead of rejecting it: an x of 4097 is stored as 1.
rGUIFont::GLYPH KxGfdGlyph::pack() const {
  rGUIFont::GLYPH g{};
  g.mCode = code;
  g.mPage = page & 0xff;
  g.mX = x & 0xfff;
  g.mY = y & 0xfff;
  g.mWidth = width & 0xfff;
  g.mHeight = height & 0xfff;
  g.mBaseline = baseline & 0xf;
  g.mResident = resident;
  g.mBlank = blank;
  g.mAdvanceX = advanceX & 0xfff;
  g.mAdvanceY = advanceY & 0xfff;
  g.mVertical = vertical & 3;
  g.mChannel = channel & 7;
  g.mOffsetX = offsetX;
  g.mOffsetY = offsetY;
  g.mVerticalIndex = verticalIndex;
  return g;
}

KxGfdPage KxGfdPage::blank(u32 width, u32 height) {
  KxGfdPage p;
  p.width = width;
  p.height = height;
  p.rgba.assign(size_t(width) * height * 4, 0);
  return p;
}

// Points off the page are dropped, so callers may draw across an edge. The value goes into alpha
// over white; on a page 16 wide, x 3 and y 2 start at byte 140.
void KxGfdPage::plot(u32 x, u32 y, u8 value) {
  if (x >= width || y >= height) return;
  u8* t = &rgba[(size_t(y) * width + x) * 4];
  t[0] = t[1] = t[2] = 255;
  t[3] = value;
}

// Setting a field again replaces its earlier value. Nothing is written until build.
KxGfdBuilder& KxGfdBuilder::set(Field field, u32 value) {
  mOverrides[field] = value;
  return *this;
}

u32 KxGfdBuilder::offsetOf(Field field) const {
  // Fields behind the baselines and the name move with the current contents: 2 baselines, a
  // 4-letter name and 3 glyphs put the name length at 64 and the dynamic block at 133. Changing
  // those lists after set is fine, as offsets are worked out in build.
  const u32 afterBaselines = 56 + 4 * u32(baselines.size());
  const u32 dynamicAt = afterBaselines + 4 + u32(name.size()) + 1 + 20 * u32(glyphs.size() + verticalGlyphs.size());
  switch (field) {
    case Field::Magic: return 0;
    case Field::Version: return 4;
    case Field::Flags: return 8;
    case Field::Suffix: return 12;
    case Field::FontType: return 16;
    case Field::FontSize: return 20;
    case Field::TextureNum: return 24;
    case Field::GlyphNum: return 28;
    case Field::VerticalNum: return 32;
    case Field::BaselineNum: return 36;
    case Field::NameLength: return afterBaselines;
    case Field::DynamicTextureNum: return dynamicAt;
    case Field::DynamicTextureSize: return dynamicAt + 4;
    case Field::DynamicTextureFormat: return dynamicAt + 8;
    case Field::DynamicTextureAttr: return dynamicAt + 12;
  }
  // This value fails the bounds test in build, so an unknown field is skipped.
  return ~0u;
}

std::string KxGfdBuilder::build() const {
  rGUIFont font;
  font.setDynamic(flags & rGUIFont::FLAG_DYNAMIC);
  font.setLayoutEvenIntervals(flags & rGUIFont::FLAG_LAYOUT_EVEN_INTERVALS);
  font.setInsertSpace(flags & rGUIFont::FLAG_INSERT_SPACE);
  font.setSuffix(suffix);
  font.setFontType(fontType);
  font.setFontSize(fontSize);
  // A negative textureNum stands for the page count; zero and above are stored as given, even if
  // they disagree with the pages.
  font.setTextureNum(textureNum >= 0 ? u32(textureNum) : u32(pages.size()));
  font.setMetric0(metric0);
  font.setColumnWidth(columnWidth);
  font.setMaxAscent(maxAscent);
  font.setMaxDescent(maxDescent);
  font.setDynamicTextureNum(dynamicTextureNum);
  font.setDynamicTextureSize(dynamicTextureSize);
  font.setDynamicTextureFormat(dynamicTextureFormat);
  font.setDynamicTextureAttr(dynamicTextureAttr);
  std::vector<rGUIFont::GLYPH> main, vertical;
  for (const KxGfdGlyph& g : glyphs) main.push_back(g.pack());
  for (const KxGfdGlyph& g : verticalGlyphs) vertical.push_back(g.pack());
  // If the font refuses the name or a list, the result is an empty string, so callers can tell
  // failure by its length.
  if (!font.setTextureName(name.c_str()) || !font.setBaselines(baselines.data(), u32(baselines.size())) ||
      !font.setGlyphs(main.data(), u32(main.size())) ||
      !font.setVerticalGlyphs(vertical.data(), u32(vertical.size())))
    return {};
  // Skipped when no records are given, which leaves the font's dynamic glyphs untouched.
  if (!dynamicRecords.empty() && !font.setDynamicGlyphs(dynamicRecords.data(), u32(dynamicRecords.size())))
    return {};
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!font.save(&out)) return {};
  // The stream position after saving serves as the file length.
  std::string bytes(static_cast<const char*>(out.getBuffer()), out.getPosition());
  for (const auto& [field, value] : mOverrides) {
    const u32 at = offsetOf(field);
    // Comparing at with the size first keeps the unsigned subtraction from wrapping. memcpy is
    // needed because an offset such as 133 isn't aligned for a u32.
    if (at <= bytes.size() && bytes.size() - at >= 4) std::memcpy(&bytes[at], &value, 4);
  }
  return bytes;
}

// Gives one pair per page, the path first and then the texture bytes. If a path can't be made for
// one page, the pages already built are dropped too and the list comes back empty.
std::vector<std::pair<std::string, std::string>> KxGfdBuilder::buildPages() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t i = 0; i < pages.size(); ++i) {
    char path[256];
    if (!rGUIFont::makePagePath(path, sizeof path, name.c_str(), u32(i), suffix)) return {};
    KxTexBuilder t;
    t.width = pages[i].width;
    t.height = pages[i].height;
    // Glyph records give texel rows from the page's top, and text quads
    // sample v = mY from the first row the texture holds: the top row goes first.
    t.data = pages[i].rgba;
    out.emplace_back(path, t.build());
  }
  return out;
}
