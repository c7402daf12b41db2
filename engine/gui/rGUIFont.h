#pragma once
// The bitmap font 'gfd': metrics, a glyph table sorted by character code, a
// table of vertical-writing forms, baseline offsets, and either pre-rendered
// texture pages (texture resources "<name>_NN<suffix>") or blank page
// textures made at load time (a dynamic font).
//
// Every count and length is checked against the stream before anything is
// allocated, and the glyph records against the tables they index; a bad file
// fails the load, frees every table and releases the pages it had taken. A
// loaded font never changes, so the game thread reads one that the loader
// thread made without a lock.
#include "engine/core/cResource.h"

class KxStreamReader;
class rTexture;
namespace nDraw {
class Texture;
}

class rGUIFont : public cResource {
  KX_DECLARE_DTI(rGUIFont)
 public:
  static constexpr u32 MAGIC = 0x00444647;  // "GFD\0"
  static constexpr u32 VERSION = 69382;
  static constexpr u32 HEADER_SIZE = 56;
  static constexpr u32 GLYPH_SIZE = 20;
  static constexpr u32 DYNAMIC_GLYPH_SIZE = 12;
  static constexpr u32 PAGE_SIZE_COUNT = 14;
  // A glyph names its page in 8 bits: more pages than that cannot be drawn.
  static constexpr u32 TEXTURE_NUM_MAX = 256;

  enum : u32 {
    FLAG_DYNAMIC = 0x1,
    FLAG_LAYOUT_EVEN_INTERVALS = 0x2,
    FLAG_INSERT_SPACE = 0x4,
  };
  // mVertical.
  enum : u32 { VERTICAL_UPRIGHT = 0, VERTICAL_ROTATED = 1, VERTICAL_FORM = 2 };
  // mChannel: 0-3 one colour channel, 5 the whole texture.
  enum : u32 { CHANNEL_ALPHA = 3, CHANNEL_ALL = 5 };

  // One glyph, the same 20 bytes in the file and in memory.
  struct GLYPH {
    u32 mCode;  // Unicode scalar value
    u32 mPage : 8;
    u32 mX : 12;  // left edge of the image in the page, texels
    u32 mY : 12;  // top edge
    u32 mWidth : 12;
    u32 mHeight : 12;
    u32 mBaseline : 4;  // index into the baseline table
    u32 mResident : 1;  // a dynamic font's glyph may be used
    u32 mBit29 : 1;
    u32 mBlank : 1;  // no image: takes room but draws nothing
    u32 mBit31 : 1;
    u32 mAdvanceX : 12;
    u32 mAdvanceY : 12;
    u32 mVertical : 2;
    u32 mChannel : 3;
    u32 mBits29 : 3;
    s8 mOffsetX;
    s8 mOffsetY;
    u16 mVerticalIndex;  // the vertical form of a VERTICAL_FORM glyph
  };
  static_assert(sizeof(GLYPH) == GLYPH_SIZE);

  // A dynamic font's record of one glyph; the load sets the glyph index and
  // marks it as in no page and no slot.
  struct DYNAMIC_GLYPH {
    u32 mWord;  // bytes 0-3 as the file holds them
    u16 mGlyphIndex;
    u16 mKept;  // bytes 6-7 as the file holds them
    u16 mPage;
    u16 mSlot;
  };
  static_assert(sizeof(DYNAMIC_GLYPH) == DYNAMIC_GLYPH_SIZE);
  static constexpr u16 NO_PAGE = 0xffff;

  rGUIFont();
  ~rGUIFont() override;

  void registerProperties(KxPropertyList* list) override;        // slot 4
  const char* getExtension() const override { return "gfd"; }   // slot 7
  bool load(KxStream* stream) override;                          // slot 13
  bool save(KxStream* stream) override;                          // slot 14: the stream's result
  void clear() override;                                         // slot 17: frees what the load made
  // The texture of page p; null past the page count or for a page without one.
  virtual nDraw::Texture* getTexture(u32 page) const;            // slot 18
  virtual void* allocate(u64 size);                              // slot 19
  virtual void free(void* block);                                // slot 20

  // The glyph with that code, or null; any thread.
  const GLYPH* findGlyph(u32 code) const;

  // ---- the tables ----
  u32 getGlyphNum() const { return mGlyphNum; }
  const GLYPH* getGlyph(u32 i) const { return i < mGlyphNum ? &mpGlyph[i] : nullptr; }
  u32 getVerticalGlyphNum() const { return mVerticalGlyphNum; }
  const GLYPH* getVerticalGlyph(u32 i) const { return i < mVerticalGlyphNum ? &mpVerticalGlyph[i] : nullptr; }
  u32 getBaselineNum() const { return mBaselineNum; }
  // An index past the table reads as 0.
  f32 getBaseline(u32 i) const { return i < mBaselineNum ? mpBaseline[i] : 0.0f; }
  const char* getTextureName() const { return mpTextureName ? mpTextureName : ""; }
  const DYNAMIC_GLYPH* getDynamicGlyph(u32 i) const {
    return mpDynamicGlyph && i < mGlyphNum ? &mpDynamicGlyph[i] : nullptr;
  }
  u32 getVersion() const { return mVersion; }
  f32 getMetric0() const { return mMetric0; }
  f32 getColumnWidth() const { return mColumnWidth; }
  u32 getFlags() const { return mFlags; }
  u32 getDynamicTextureFormat() const { return mDynamicTextureFormat; }
  u32 getDynamicTextureAttr() const { return mDynamicTextureAttr; }
  u32 getCellWidth() const { return u32(mDynamicWord & 0xfff); }
  u32 getCellHeight() const { return u32((mDynamicWord >> 12) & 0xfff); }
  u32 getRowsPerPage() const { return u32((mDynamicWord >> 32) & 0xfff); }
  // The row words of the dynamic pages, rows per page for each page.
  const u64* getDynamicLine() const { return mpDynamicLine; }
  u32 getDynamicLineNum() const { return mDynamicLineNum; }

  // ---- the accessors the properties use; setters only store ----
  bool isDynamic() const { return mFlags & FLAG_DYNAMIC; }
  void setDynamic(bool on) { setFlag(FLAG_DYNAMIC, on); }
  bool isLayoutEvenIntervals() const { return mFlags & FLAG_LAYOUT_EVEN_INTERVALS; }
  void setLayoutEvenIntervals(bool on) { setFlag(FLAG_LAYOUT_EVEN_INTERVALS, on); }
  bool isInsertSpace() const { return mFlags & FLAG_INSERT_SPACE; }
  void setInsertSpace(bool on) { setFlag(FLAG_INSERT_SPACE, on); }
  u32 getSuffix() const { return mTypeWord >> 24; }
  void setSuffix(u32 v) { mTypeWord = (mTypeWord & 0x00ffffffu) | (v & 0xff) << 24; }
  u32 getFontType() const { return mTypeWord & 0xff; }
  void setFontType(u32 v) { mTypeWord = (mTypeWord & ~0xffu) | (v & 0xff); }
  u32 getFontSize() const { return (mTypeWord >> 8) & 0xffff; }
  void setFontSize(u32 v) { mTypeWord = (mTypeWord & ~0xffff00u) | (v & 0xffff) << 8; }
  u32 getTextureNum() const { return mTextureNum; }
  void setTextureNum(u32 v) { mTextureNum = v; }
  f32 getMaxAscent() const { return mMaxAscent; }
  void setMaxAscent(f32 v) { mMaxAscent = v; }
  f32 getMaxDescent() const { return mMaxDescent; }
  void setMaxDescent(f32 v) { mMaxDescent = v; }
  u32 getDynamicTextureNum() const { return u32((mDynamicWord >> 24) & 0xf); }
  void setDynamicTextureNum(u32 v) { mDynamicWord = (mDynamicWord & ~(0xfull << 24)) | u64(v & 0xf) << 24; }
  u32 getDynamicTextureSize() const { return u32((mDynamicWord >> 28) & 0xf); }
  void setDynamicTextureSize(u32 v) { mDynamicWord = (mDynamicWord & ~(0xfull << 28)) | u64(v & 0xf) << 28; }

  // ---- authoring: tools fill a new font through these and write it with
  // save. Each copies its table and replaces the old one; false when the
  // copy cannot be made. A font the manager loaded is never changed.
  bool setGlyphs(const GLYPH* glyphs, u32 count);  // drops the dynamic records
  bool setVerticalGlyphs(const GLYPH* glyphs, u32 count);
  bool setBaselines(const f32* values, u32 count);
  bool setTextureName(const char* name);
  bool setDynamicGlyphs(const DYNAMIC_GLYPH* records, u32 count);  // count: the glyph count
  void setMetric0(f32 v) { mMetric0 = v; }
  void setColumnWidth(f32 v) { mColumnWidth = v; }
  void setDynamicTextureFormat(u32 v) { mDynamicTextureFormat = v; }
  void setDynamicTextureAttr(u32 v) { mDynamicTextureAttr = v; }

  // Width and height of a dynamic page size; false past the table.
  static bool getPageSize(u32 index, u32* width, u32* height);
  // The name suffix of a static page ("" for values past the table).
  static const char* getPageSuffix(u32 suffix);
  // The resource path of static page `page`; false when it does not fit.
  static bool makePagePath(char* out, u32 size, const char* name, u32 page, u32 suffix);

 private:
  void setFlag(u32 bit, bool on) { mFlags = on ? mFlags | bit : mFlags & ~bit; }
  void freeBlock(void* block) {
    if (block) free(block);
  }
  // Frees what a failed load had made; always false.
  bool fail();
  bool loadStatic();
  bool loadDynamic(KxStreamReader& reader, u64 remaining);

  u64 mDynamicWord;  // cell width 12, cell height 12, page count 4, page size 4, rows per page 12
  u32 mDynamicTextureFormat;
  u32 mDynamicTextureAttr;
  DYNAMIC_GLYPH* mpDynamicGlyph = nullptr;
  nDraw::Texture** mpDynamicTexture = nullptr;
  void** mpDynamicSlot = nullptr;  // TextureNum slots, made for a dynamic font
  u64* mpDynamicLine = nullptr;
  u32 mVersion;
  u32 mTextureNum = 0;
  u32 mGlyphNum = 0;
  u32 mVerticalGlyphNum = 0;
  u32 mBaselineNum = 0;
  f32* mpBaseline = nullptr;
  GLYPH* mpGlyph = nullptr;
  GLYPH* mpVerticalGlyph = nullptr;
  char* mpTextureName = nullptr;
  rTexture** mpTexture = nullptr;
  u32 mTypeWord;  // FontType 8, FontSize 16, Suffix 8
  u32 mFlags = 0;
  f32 mMetric0 = 0.0f;
  f32 mColumnWidth = 0.0f;
  f32 mMaxAscent = 0.0f;
  f32 mMaxDescent = 0.0f;
  // What the arrays hold, apart from the counts the setters change.
  u32 mTexturePageNum = 0;
  u32 mDynamicPageNum = 0;
  u32 mDynamicLineNum = 0;
};
