/*
 * Reads, holds, searches and writes a font: glyph tables sorted by character code plus the texture
 * pages their images live on. load() clears the old contents, takes the fixed header, then the
 * baselines, page name, glyphs and vertical glyphs, and ends in one of two branches. A static font
 * requests its finished pages as rTexture resources, while a dynamic one creates blank pages and
 * works out a grid of cells for them. The blocks belong to the font, come from allocate() and go
 * back in clear(), which the destructor, a new load and a failed load share. save() writes the
 * same order that load() reads, so the two must change together. The set functions at the end
 * replace single tables, with the glyphs going in before their dynamic records.
 */
#include "engine/gui/rGUIFont.h"

#include <cstdio>
#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/core/sResource.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"

KX_DEFINE_DTI(rGUIFont, cResource, 0);

namespace {

// Dynamic fonts store an index into this table in the file, so entries can't be reordered or
// removed: index 4 is 1024x1024, and index 7 drops back to 64x64.
constexpr u16 kPageSize[rGUIFont::PAGE_SIZE_COUNT][2] = {
    {256, 256},   {512, 256},   {512, 512},   {1024, 512}, {1024, 1024}, {2048, 1024},  {2048, 2048},
    {64, 64},     {128, 64},    {128, 128},   {256, 128},  {4096, 1024}, {4096, 2048},  {4096, 4096},
};

// The file's suffix field indexes this list, so the order is part of the format. Entries 1 and 5
// give the same text but remain distinct values, which save() writes back as they were.
const char* const kPageSuffix[] = {"", "_LP4_NOMIP", "_BML_NOMIP", "_BM_NOMIP", "_AM_NOMIP", "_LP4_NOMIP", "_NOMIP"};

// Header fields, as offsets.
constexpr u32 kFlagsAt = 8, kSuffixAt = 12, kFontTypeAt = 16, kFontSizeAt = 20, kTextureNumAt = 24, kGlyphNumAt = 28,
              kVerticalNumAt = 32, kBaselineNumAt = 36, kMetric0At = 40, kColumnWidthAt = 44, kAscentAt = 48,
              kDescentAt = 52;

// Copies the bits instead of converting the number: 0x3F800000 becomes 1.0. Going through memcpy
// also avoids reading an integer through a float pointer.
f32 readF32(const u8* p) {
  const u32 bits = kxRead32(p);
  f32 v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// The records a reader of the font indexes by: channels the draw back end
// has constants for, and vertical forms inside their table.
bool checkGlyphs(const rGUIFont::GLYPH* glyphs, u32 count, u32 verticalNum, bool ascending) {
  // A count of 0 passes without touching the pointer, which may then be null. With ascending set,
  // codes must strictly rise, so 65, 66, 66 is refused at the third record.
  for (u32 i = 0; i < count; ++i) {
    const rGUIFont::GLYPH& g = glyphs[i];
    if (g.mChannel == 4 || g.mChannel > rGUIFont::CHANNEL_ALL) return false;
    if (g.mVertical == rGUIFont::VERTICAL_FORM && g.mVerticalIndex >= verticalNum) return false;
    // The search halves the table by code.
    if (ascending && i && g.mCode <= glyphs[i - 1].mCode) return false;
  }
  return true;
}

// Rounds a glyph image side up to the 8-texel grid of the dynamic cells.
u32 roundUp8(u32 v) { return (v + 7) & ~7u; }

}  // namespace

// Both packed words start with usable defaults. The type word holds the font type in bits 0-7, the
// size in bits 8-23 and the suffix in bits 24-31, giving type 0, size 20 and suffix 3 here. The
// dynamic word starts with page count 1 in bits 24-27 and page size index 4 in bits 28-31; its
// cell and row fields stay 0 until a dynamic load.
rGUIFont::rGUIFont()
    : mDynamicWord(u64(1) << 24 | u64(4) << 28),
      mDynamicTextureFormat(1),
      mDynamicTextureAttr(0),
      mVersion(VERSION),
      mTypeWord(u32(20) << 8 | u32(3) << 24) {
  addAttr(ATTR_NATIVE);
}

rGUIFont::~rGUIFont() { clear(); }

// Accessors are used because several of these values are only bit fields of a shared word and have
// no address of their own.
void rGUIFont::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addAccessor<KX_PROP_BOOL>("isDynamic", this, &rGUIFont::isDynamic, &rGUIFont::setDynamic);
  list->addAccessor<KX_PROP_BOOL>("LayoutEvenIntervals", this, &rGUIFont::isLayoutEvenIntervals,
                                  &rGUIFont::setLayoutEvenIntervals);
  list->addAccessor<KX_PROP_U32>("Suffix", this, &rGUIFont::getSuffix, &rGUIFont::setSuffix);
  list->addAccessor<KX_PROP_U32>("FontType", this, &rGUIFont::getFontType, &rGUIFont::setFontType);
  list->addAccessor<KX_PROP_U32>("FontSize", this, &rGUIFont::getFontSize, &rGUIFont::setFontSize);
  list->addAccessor<KX_PROP_U32>("TextureNum", this, &rGUIFont::getTextureNum, &rGUIFont::setTextureNum);
  list->addAccessor<KX_PROP_F32>("MaxAscent", this, &rGUIFont::getMaxAscent, &rGUIFont::setMaxAscent);
  list->addAccessor<KX_PROP_F32>("MaxDescent", this, &rGUIFont::getMaxDescent, &rGUIFont::setMaxDescent);
  list->addAccessor<KX_PROP_BOOL>("IsInsertSpace", this, &rGUIFont::isInsertSpace, &rGUIFont::setInsertSpace);
  list->addAccessor<KX_PROP_U32>("DynamicTextureNum", this, &rGUIFont::getDynamicTextureNum,
                                 &rGUIFont::setDynamicTextureNum);
  list->addAccessor<KX_PROP_U32>("DynamicTextureSize", this, &rGUIFont::getDynamicTextureSize,
                                 &rGUIFont::setDynamicTextureSize);
}

// Tables handed to the font must come from here, since free() returns them to the same class
// allocator.
void* rGUIFont::allocate(u64 size) { return kxClassBlockAlloc(DTI, size); }

void rGUIFont::free(void* block) { kxClassBlockFree(DTI, block); }

// Either output may be null. On a bad index neither is written, so the caller has to test the
// result.
bool rGUIFont::getPageSize(u32 index, u32* width, u32* height) {
  if (index >= PAGE_SIZE_COUNT) return false;
  if (width) *width = kPageSize[index][0];
  if (height) *height = kPageSize[index][1];
  return true;
}

const char* rGUIFont::getPageSuffix(u32 suffix) {
  return suffix < sizeof kPageSuffix / sizeof kPageSuffix[0] ? kPageSuffix[suffix] : "";
}

// Page 3 of "font" with suffix 3 becomes "font_03_BM_NOMIP"; a page above 99 simply takes more
// digits. snprintf returns the length it needed, so a result of size or more means the path was
// cut short, and that counts as failure.
bool rGUIFont::makePagePath(char* out, u32 size, const char* name, u32 page, u32 suffix) {
  if (!out || !size) return false;
  const int n = std::snprintf(out, size, "%s_%02u%s", name ? name : "", page, getPageSuffix(suffix));
  return n >= 0 && u32(n) < size;
}

// ------------------------------------------------------------------ read

bool rGUIFont::load(KxStream* stream) {
  if (!stream || !stream->isReadable()) return false;
  clear();
  // Taken before the reader exists and counted down by hand from here on. Each size from the file
  // is compared with it before anything is allocated.
  u64 remaining = stream->getRemaining();
  KxStreamReader reader(stream, 4096);

  u8 h[HEADER_SIZE];
  if (remaining < HEADER_SIZE || !reader.readAll(h, HEADER_SIZE)) return false;
  remaining -= HEADER_SIZE;
  if (kxRead32(h) != MAGIC) return false;
  mVersion = kxRead32(h + 4);
  if (mVersion != VERSION) return false;

  mFlags = kxRead32(h + kFlagsAt);
  // Packs the three header words into the layout the constructor uses. Higher bits are dropped: a
  // size of 0x10014 would be kept as 0x14.
  mTypeWord = (kxRead32(h + kFontTypeAt) & 0xff) | (kxRead32(h + kFontSizeAt) & 0xffff) << 8 |
              (kxRead32(h + kSuffixAt) & 0xff) << 24;
  const u32 textureNum = kxRead32(h + kTextureNumAt);
  const u32 glyphNum = kxRead32(h + kGlyphNumAt), verticalNum = kxRead32(h + kVerticalNumAt),
            baselineNum = kxRead32(h + kBaselineNumAt);
  mMetric0 = readF32(h + kMetric0At);
  mColumnWidth = readF32(h + kColumnWidthAt);
  mMaxAscent = readF32(h + kAscentAt);
  mMaxDescent = readF32(h + kDescentAt);
  // The text layout divides by the size.
  if (getFontSize() == 0 || textureNum > TEXTURE_NUM_MAX) return false;
  mTextureNum = textureNum;

  // Every table must be in the stream before it is allocated.
  if (u64(baselineNum) * 4 + 4 > remaining) return fail();
  if (baselineNum) {
    mpBaseline = static_cast<f32*>(allocate(u64(baselineNum) * 4));
    if (!mpBaseline || !reader.readAll(mpBaseline, u64(baselineNum) * 4)) return fail();
    mBaselineNum = baselineNum;
  }
  remaining -= u64(baselineNum) * 4 + 4;
  u8 word[4];
  if (!reader.readAll(word, 4)) return fail();
  // The stored length leaves out the terminator, which still has a byte in the file. A length of 0
  // therefore reads 1 byte.
  const u64 nameSize = u64(kxRead32(word)) + 1;  // never wraps
  if (nameSize > remaining) return fail();
  mpTextureName = static_cast<char*>(allocate(nameSize));
  if (!mpTextureName || !reader.readAll(mpTextureName, nameSize)) return fail();
  remaining -= nameSize;
  // The file's last byte is overwritten so that the name ends inside its block whatever was stored
  // there.
  mpTextureName[nameSize - 1] = '\0';

  // 64-bit products keep a huge count from wrapping to a small size that would pass the test.
  const u64 glyphBytes = u64(glyphNum) * GLYPH_SIZE, verticalBytes = u64(verticalNum) * GLYPH_SIZE;
  if (glyphBytes + verticalBytes > remaining) return fail();
  if (glyphNum) {
    mpGlyph = static_cast<GLYPH*>(allocate(glyphBytes));
    if (!mpGlyph || !reader.readAll(mpGlyph, glyphBytes)) return fail();
    // The count is set only after the whole table has arrived. A failed read still frees the
    // block, because clear() goes by the pointer.
    mGlyphNum = glyphNum;
  }
  if (verticalNum) {
    mpVerticalGlyph = static_cast<GLYPH*>(allocate(verticalBytes));
    if (!mpVerticalGlyph || !reader.readAll(mpVerticalGlyph, verticalBytes)) return fail();
    mVerticalGlyphNum = verticalNum;
  }
  remaining -= glyphBytes + verticalBytes;
  // Runs after both tables are in, as either may refer to a vertical glyph. The vertical table
  // needs no order because it is reached by index.
  if (!checkGlyphs(mpGlyph, mGlyphNum, mVerticalGlyphNum, true) ||
      !checkGlyphs(mpVerticalGlyph, mVerticalGlyphNum, mVerticalGlyphNum, false))
    return fail();

  // Comes last because the static branch builds paths from the name and the dynamic branch walks
  // the glyph table.
  if (!(isDynamic() ? loadDynamic(reader, remaining) : loadStatic())) return fail();
  return true;
}

bool rGUIFont::fail() {
  clear();
  return false;
}

bool rGUIFont::loadStatic() {
  if (!mTextureNum) return true;
  mpTexture = static_cast<rTexture**>(allocate(u64(mTextureNum) * sizeof(rTexture*)));
  if (!mpTexture) {
    mTextureNum = 0;
    return false;
  }
  std::memset(mpTexture, 0, u64(mTextureNum) * sizeof(rTexture*));
  // Set only once the slots are zeroed, so a failure part-way lets clear() release the pages
  // obtained and skip the rest.
  mTexturePageNum = mTextureNum;
  sResource* manager = sResource::get();
  if (!manager) return false;
  for (u32 i = 0; i < mTexturePageNum; ++i) {
    char path[cResource::PATH_SIZE];
    if (!makePagePath(path, sizeof path, mpTextureName, i, getSuffix())) return false;
    cResource* page = manager->requestResource(&rTexture::DTI, path, sResource::REQUEST_NOW);
    mpTexture[i] = kxCast<rTexture>(page);
    if (!mpTexture[i]) {
      // A resource of another class fails the cast and leaves its slot null, so clear() would miss
      // it; its reference is dropped here.
      if (page) page->release();
      return false;
    }
  }
  return true;
}

bool rGUIFont::loadDynamic(KxStreamReader& reader, u64 remaining) {
  u8 d[16];
  if (remaining < 16 || !reader.readAll(d, 16)) return false;
  remaining -= 16;
  // Four bits each: at most 15 pages, and size indices 14 and 15 can be expressed but have no
  // table entry, so they fail below.
  const u32 pageNum = kxRead32(d) & 0xf, pageSize = kxRead32(d + 4) & 0xf;
  setDynamicTextureNum(pageNum);
  setDynamicTextureSize(pageSize);
  mDynamicTextureFormat = kxRead32(d + 8);
  mDynamicTextureAttr = kxRead32(d + 12);
  u32 width = 0, height = 0;
  if (!getPageSize(pageSize, &width, &height)) return false;
  // A page the device cannot hold would never get its texture.
  if (const cGLDevice* device = cGLDevice::get()) {
    const s32 max = device->getMaxTextureSize();
    if (max > 0 && (width > u32(max) || height > u32(max))) return false;
  }
  // The file holds one dynamic record per glyph, in glyph order, with no count of its own.
  const u64 recordBytes = u64(mGlyphNum) * DYNAMIC_GLYPH_SIZE;
  if (recordBytes > remaining) return false;
  if (mGlyphNum) {
    mpDynamicGlyph = static_cast<DYNAMIC_GLYPH*>(allocate(recordBytes));
    if (!mpDynamicGlyph || !reader.readAll(mpDynamicGlyph, recordBytes)) return false;
  }

  if (pageNum) {
    mpDynamicTexture = static_cast<nDraw::Texture**>(allocate(u64(pageNum) * sizeof(void*)));
    if (!mpDynamicTexture) return false;
    std::memset(mpDynamicTexture, 0, u64(pageNum) * sizeof(void*));
    // As with the static pages, the slots are zeroed before the count is set, so clear() can run
    // after any failure below.
    mDynamicPageNum = pageNum;
    for (u32 i = 0; i < pageNum; ++i) {
      mpDynamicTexture[i] = new nDraw::Texture(width, height, 1, mDynamicTextureFormat, mDynamicTextureAttr, nullptr);
      if (!mpDynamicTexture[i]) return false;
    }
  }

  // The cell holds the tallest line and every glyph image on an 8-texel grid.
  const f32 metric = mMaxAscent + mMaxDescent + 0.5f;
  // The 0.5 rounds to nearest: an ascent of 20 and a descent of 5.75 give 26.25, stored as 26. The
  // range test also turns a NaN, infinite or negative sum into 0, as converting those to an
  // integer is undefined.
  u32 cellHeight = metric > 0.0f && metric < 4294967296.0f ? u32(metric) & 0xfff : 0, cellWidth = 0;
  for (u32 i = 0; i < mGlyphNum; ++i) {
    // A side of 13 becomes 16, while 16 and 0 stay as they are. With the line height of 26 above,
    // a glyph 27 high raises the cell to 32.
    const u32 w = roundUp8(mpGlyph[i].mWidth), h = roundUp8(mpGlyph[i].mHeight);
    if (w > cellWidth) cellWidth = w;
    if (h > cellHeight) cellHeight = h;
    // These fields are reset on every load, so their values in the file don't matter. Each record
    // points at its own glyph and starts out on no page.
    mpDynamicGlyph[i].mGlyphIndex = u16(i);
    mpDynamicGlyph[i].mPage = NO_PAGE;
    mpDynamicGlyph[i].mSlot = NO_PAGE;
  }
  cellWidth &= 0xfff;
  cellHeight &= 0xfff;
  // Whole rows only: a page 1024 high with cells of 32 has 32 rows. A cell height of 0 gives no
  // rows instead of a division by zero.
  const u32 rows = cellHeight ? (height / cellHeight) & 0xfff : 0;
  // Cell width goes in bits 0-11, cell height in bits 12-23 and rows in bits 32-43. The mask
  // leaves bits 24-31 alone, which hold the page count and size index set earlier.
  mDynamicWord = (mDynamicWord & ~(0xffffffull | 0xfffull << 32)) | cellWidth | u64(cellHeight) << 12 | u64(rows) << 32;

  // One zeroed 64-bit entry per row of every page: 32 rows on 2 pages make 64.
  const u64 lines = u64(rows) * mDynamicPageNum;
  if (lines) {
    mpDynamicLine = static_cast<u64*>(allocate(lines * 8));
    if (!mpDynamicLine) return false;
    std::memset(mpDynamicLine, 0, lines * 8);
    mDynamicLineNum = u32(lines);
  }
  if (mTextureNum) {
    mpDynamicSlot = static_cast<void**>(allocate(u64(mTextureNum) * sizeof(void*)));
    if (!mpDynamicSlot) return false;
    std::memset(mpDynamicSlot, 0, u64(mTextureNum) * sizeof(void*));
  }
  return true;
}

// May run on a half-loaded or already empty font, since pointers are nulled and counts zeroed as
// it goes. Flags, type word and metrics keep their values.
void rGUIFont::clear() {
  freeBlock(mpGlyph);
  mpGlyph = nullptr;
  freeBlock(mpVerticalGlyph);
  mpVerticalGlyph = nullptr;
  freeBlock(mpTextureName);
  mpTextureName = nullptr;
  if (mpTexture) {
    for (u32 i = 0; i < mTexturePageNum; ++i)
      if (mpTexture[i]) mpTexture[i]->release();
    free(mpTexture);
    mpTexture = nullptr;
  }
  mTexturePageNum = 0;
  mGlyphNum = 0;
  mVerticalGlyphNum = 0;
  mTextureNum = 0;
  freeBlock(mpBaseline);
  mpBaseline = nullptr;
  mBaselineNum = 0;
  if (mpDynamicTexture) {
    for (u32 i = 0; i < mDynamicPageNum; ++i)
      if (mpDynamicTexture[i]) mpDynamicTexture[i]->release();
    free(mpDynamicTexture);
    mpDynamicTexture = nullptr;
  }
  mDynamicPageNum = 0;
  freeBlock(mpDynamicLine);
  mpDynamicLine = nullptr;
  mDynamicLineNum = 0;
  freeBlock(mpDynamicSlot);
  mpDynamicSlot = nullptr;
  freeBlock(mpDynamicGlyph);
  mpDynamicGlyph = nullptr;
  // The stored page count returns to its default of 1 although no page exists now, so code that
  // walks the pages must use mDynamicPageNum.
  setDynamicTextureNum(1);
}

// ------------------------------------------------------------------ use

nDraw::Texture* rGUIFont::getTexture(u32 page) const {
  // Null covers a page out of range, pages not created and, for a static font, an empty slot.
  if (isDynamic()) return mpDynamicTexture && page < mDynamicPageNum ? mpDynamicTexture[page] : nullptr;
  return mpTexture && page < mTexturePageNum && mpTexture[page] ? mpTexture[page]->getTexture() : nullptr;
}

const rGUIFont::GLYPH* rGUIFont::findGlyph(u32 code) const {
  // Rejects codes outside the table at once, and keeps an empty table from being read. The search
  // relies on strictly rising codes: load() checks that, but setGlyphs() doesn't, so its caller
  // must sort.
  if (!mGlyphNum || code < mpGlyph[0].mCode || code > mpGlyph[mGlyphNum - 1].mCode) return nullptr;
  // The bounds are signed so that high may fall below low at the table's start.
  s64 low = 0, high = s64(mGlyphNum) - 1;
  while (high >= low) {
    // With codes 10, 20, 30 and a search for 15, mid is 1 and high drops to 0; then mid is 0 and
    // low rises to 1. The loop ends, entry 1 holds 20, and the result is null.
    const s64 mid = low + (high - low) / 2;
    const u32 c = mpGlyph[mid].mCode;
    if (c == code) return &mpGlyph[mid];
    if (code < c)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return low < s64(mGlyphNum) && mpGlyph[low].mCode == code ? &mpGlyph[low] : nullptr;
}

// ------------------------------------------------------------------ write

bool rGUIFont::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  KxStreamWriter w(stream, 4096, 1);
  const u32 nameLength = mpTextureName ? u32(std::strlen(mpTextureName)) : 0;
  w.writeU32(MAGIC);
  w.writeU32(mVersion);
  w.writeU32(mFlags);
  w.writeU32(getSuffix());
  w.writeU32(getFontType());
  w.writeU32(getFontSize());
  w.writeU32(mTextureNum);
  w.writeU32(mGlyphNum);
  w.writeU32(mVerticalGlyphNum);
  w.writeU32(mBaselineNum);
  w.writeF32(mMetric0);
  w.writeF32(mColumnWidth);
  w.writeF32(mMaxAscent);
  w.writeF32(mMaxDescent);
  if (mBaselineNum) w.write(mpBaseline, mBaselineNum * 4);
  w.writeU32(nameLength);
  if (nameLength) w.write(mpTextureName, nameLength);
  const u8 zero[DYNAMIC_GLYPH_SIZE] = {};
  // The name's terminator, which the length above leaves out. It is written even for an empty
  // name, because load() always expects it.
  w.write(zero, 1);
  for (u32 i = 0; i < mGlyphNum; ++i) w.write(&mpGlyph[i], GLYPH_SIZE);
  for (u32 i = 0; i < mVerticalGlyphNum; ++i) w.write(&mpVerticalGlyph[i], GLYPH_SIZE);
  if (isDynamic()) {
    w.writeU32(getDynamicTextureNum());
    w.writeU32(getDynamicTextureSize());
    w.writeU32(mDynamicTextureFormat);
    w.writeU32(mDynamicTextureAttr);
    // A font authored without its records writes blank ones.
    for (u32 i = 0; i < mGlyphNum; ++i) w.write(mpDynamicGlyph ? static_cast<const void*>(&mpDynamicGlyph[i]) : zero, DYNAMIC_GLYPH_SIZE);
  }
  w.flush();
  return !w.isFailed();
}

// ------------------------------------------------------------------ authoring

namespace {
template <class T>
bool copyTable(rGUIFont* font, T*& table, u32& count, const T* from, u32 n) {
  // The copy is complete before the old table is freed, so a failure leaves the font unchanged and
  // the source may lie in the table being replaced. A count of 0 empties the table.
  T* copy = nullptr;
  if (n) {
    if (!from) return false;
    copy = static_cast<T*>(font->allocate(u64(n) * sizeof(T)));
    if (!copy) return false;
    std::memcpy(copy, from, u64(n) * sizeof(T));
  }
  if (table) font->free(table);
  table = copy;
  count = n;
  return true;
}
}  // namespace

bool rGUIFont::setGlyphs(const GLYPH* glyphs, u32 count) {
  if (!copyTable(this, mpGlyph, mGlyphNum, glyphs, count)) return false;
  // Dynamic records match glyphs by index, so a new glyph table makes the old ones meaningless.
  // Until setDynamicGlyphs() supplies more, save() writes zeroed records.
  freeBlock(mpDynamicGlyph);
  mpDynamicGlyph = nullptr;
  return true;
}

bool rGUIFont::setVerticalGlyphs(const GLYPH* glyphs, u32 count) {
  return copyTable(this, mpVerticalGlyph, mVerticalGlyphNum, glyphs, count);
}

bool rGUIFont::setBaselines(const f32* values, u32 count) { return copyTable(this, mpBaseline, mBaselineNum, values, count); }

bool rGUIFont::setTextureName(const char* name) {
  // Null is stored as an empty string, one byte long. Copying before freeing lets the caller pass
  // the font's current name.
  const u64 size = std::strlen(name ? name : "") + 1;
  char* copy = static_cast<char*>(allocate(size));
  if (!copy) return false;
  std::memcpy(copy, name ? name : "", size);
  freeBlock(mpTextureName);
  mpTextureName = copy;
  return true;
}

bool rGUIFont::setDynamicGlyphs(const DYNAMIC_GLYPH* records, u32 count) {
  // One record per glyph is required, so setGlyphs() has to come first.
  if (count != mGlyphNum) return false;
  // The count copyTable() reports is discarded, as mGlyphNum already serves both tables.
  u32 n = 0;
  return copyTable(this, mpDynamicGlyph, n, records, count);
}
