/*
 * Exercises the font resource from load to save, using font files that a builder assembles in
 * memory. Tests change the builder's glyphs or set raw header fields, then either load the bytes
 * straight into a local font or write them out and request them through the resource manager. A
 * static font needs its page textures written first, because loading it requests them by name; a
 * dynamic font creates blank pages itself. Loading is all or nothing, and the resource count shows
 * whether pages were given back. Tests that create dynamic pages drain the render ring to run the
 * work queued there.
 */
#include "engine/gui/rGUIFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/cGLObject.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rTexture.h"
#include "tests/engine/gui/GUIResourceFixture.h"

namespace {

using kxtest::dynamicFont;
using kxtest::twoPageFont;
using Field = KxGfdBuilder::Field;

class FontTest : public kxtest::GUIResourceFixture {
 protected:
  // The manager returns the base resource type; the cast holds because the request names the
  // font's own DTI. The caller owns one reference and must release it.
  rGUIFont* requestFont(const char* path, u32 flags = sResource::REQUEST_NOW) {
    return static_cast<rGUIFont*>(mpManager->requestResource(&rGUIFont::DTI, path, flags));
  }
  bool writeFont(const char* file, const KxGfdBuilder& b) { return writeNative(file, b.build()); }
};

TEST_F(FontTest, AStaticFontLoadsItsPagesAndFindsGlyphsByCode) {
  const KxGfdBuilder b = twoPageFont();
  // The pages have to exist before the font is requested, since the load fails when one is
  // missing.
  ASSERT_TRUE(writePages(b));
  ASSERT_TRUE(writeFont("font/test.gfd", b));
  // The request uses a backslash and no extension, while the file was written as "font/test.gfd":
  // the manager supplies the extension from the resource type.
  rGUIFont* f = requestFont("font\\test");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isLoaded());
  EXPECT_EQ(f->getVersion(), rGUIFont::VERSION);
  EXPECT_FALSE(f->isDynamic());
  EXPECT_EQ(f->getFontSize(), 20u);
  EXPECT_EQ(f->getSuffix(), 3u);
  EXPECT_EQ(f->getTextureNum(), 2u);
  EXPECT_STREQ(f->getTextureName(), "font\\test");
  EXPECT_EQ(f->getGlyphNum(), 4u);
  EXPECT_EQ(f->getVerticalGlyphNum(), 1u);
  EXPECT_FLOAT_EQ(f->getBaseline(1), 3.5f);
  EXPECT_FLOAT_EQ(f->getBaseline(2), 0.0f);  // past the table
  EXPECT_STREQ(f->getExtension(), "gfd");
  EXPECT_TRUE(f->getAttr() & cResource::ATTR_NATIVE);

  for (u32 code : {u32(' '), u32('A'), u32('B'), 0x3042u}) {
    const rGUIFont::GLYPH* g = f->findGlyph(code);
    ASSERT_NE(g, nullptr) << code;
    EXPECT_EQ(g->mCode, code);
  }
  // This glyph covers the less common fields: it sits on the second page and has a vertical form,
  // reached through its index into a separate table. That form has its own metrics, 17 wide
  // against 15 here.
  const rGUIFont::GLYPH* a = f->findGlyph(0x3042);
  EXPECT_EQ(a->mPage, 1u);
  EXPECT_EQ(a->mWidth, 15u);
  EXPECT_EQ(a->mHeight, 17u);
  EXPECT_EQ(a->mVertical, rGUIFont::VERTICAL_FORM);
  EXPECT_EQ(a->mChannel, rGUIFont::CHANNEL_ALPHA);
  EXPECT_EQ(f->getVerticalGlyph(a->mVerticalIndex)->mWidth, 17u);
  EXPECT_TRUE(f->findGlyph(' ')->mBlank);
  // Misses are tried below the first code, just past 'B', on both sides of 0x3042 and at the top
  // of the range, where a search is most likely to slip by one.
  for (u32 code : {0u, 0x1fu, u32('C'), 0x3041u, 0x3043u, 0xffffffffu}) EXPECT_EQ(f->findGlyph(code), nullptr) << code;

  // Each page is the texture resource of its name.
  const char* names[] = {"font\\test_00_BM_NOMIP", "font\\test_01_BM_NOMIP"};
  for (u32 p = 0; p < 2; ++p) {
    // REQUEST_FIND looks up a page that is already loaded, so a result proves the font loaded it
    // under this name. The lookup adds a reference, and without the release below the final count
    // could not reach 0.
    cResource* page = mpManager->requestResource(&rTexture::DTI, names[p], sResource::REQUEST_FIND);
    ASSERT_NE(page, nullptr) << names[p];
    EXPECT_EQ(f->getTexture(p), static_cast<rTexture*>(page)->getTexture());
    EXPECT_NE(f->getTexture(p), nullptr);
    page->release();
  }
  EXPECT_EQ(f->getTexture(2), nullptr);
  // Releasing the font releases its pages.
  f->release();
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(FontTest, TheSearchFindsEveryCodeAndNothingBetween) {
  // Tables of 1, 2, 7 and 5 codes put hits at the first, middle and last places, with neighbouring
  // codes as well as wide gaps and both ends of the range.
  const std::vector<std::vector<u32>> tables = {{5}, {0, 2}, {0, 1, 2, 3, 4, 5, 6}, {1, 10, 100, 1000, 0xfffffffe}};
  for (const std::vector<u32>& codes : tables) {
    SCOPED_TRACE(codes.size());
    KxGfdBuilder b;
    for (u32 c : codes) {
      KxGfdGlyph g;
      g.code = c;
      b.glyphs.push_back(g);
    }
    rGUIFont f;
    ASSERT_TRUE(loadBytes(f, b.build()));
    for (u32 c : codes) {
      ASSERT_NE(f.findGlyph(c), nullptr) << c;
      EXPECT_EQ(f.findGlyph(c)->mCode, c);
      // Only a neighbour that is not itself in the table must be missing: in {0, 2} code 1 is
      // checked, in the run 0 to 6 just 7 is. The test against 0 keeps c + 1 from wrapping round
      // to a small code.
      if (c + 1 != 0 && std::find(codes.begin(), codes.end(), c + 1) == codes.end()) {
        EXPECT_EQ(f.findGlyph(c + 1), nullptr) << c + 1;
      }
      // Code 0 has no lower neighbour; c - 1 would wrap to 0xffffffff.
      if (c != 0 && std::find(codes.begin(), codes.end(), c - 1) == codes.end()) {
        EXPECT_EQ(f.findGlyph(c - 1), nullptr) << c - 1;
      }
    }
  }
  // A font that was never loaded has no table, and the search must return null instead of reading
  // one.
  rGUIFont empty;
  EXPECT_EQ(empty.findGlyph(0), nullptr);
}

TEST_F(FontTest, PageNamesTakeTheSuffixOfTheTable) {
  struct Case {
    u32 page, suffix;
    const char* path;
  };
  // The page number takes at least two digits and grows when needed, so 0 gives "00" and 255 gives
  // "255". Suffixes 1 and 5 share one ending, while 0, 7 and 9 add nothing after the number.
  const Case cases[] = {{0, 3, "font00_00_BM_NOMIP"}, {1, 3, "font00_01_BM_NOMIP"}, {0, 9, "font00_00"},
                        {12, 0, "font00_12"},         {0, 1, "font00_00_LP4_NOMIP"}, {0, 2, "font00_00_BML_NOMIP"},
                        {0, 4, "font00_00_AM_NOMIP"}, {0, 5, "font00_00_LP4_NOMIP"}, {0, 6, "font00_00_NOMIP"},
                        {255, 7, "font00_255"}};
  for (const Case& c : cases) {
    char path[64];
    ASSERT_TRUE(rGUIFont::makePagePath(path, sizeof path, "font00", c.page, c.suffix));
    EXPECT_STREQ(path, c.path);
  }
  // The full path is 18 characters and a terminator, 19 bytes. A buffer of 12 must be reported as
  // a failure, not answered with a shortened name that could point at another page.
  char small[12];
  EXPECT_FALSE(rGUIFont::makePagePath(small, sizeof small, "font00", 0, 3));
}

TEST_F(FontTest, ADynamicFontMakesBlankPagesAndItsCellGeometry) {
  const KxGfdBuilder b = dynamicFont();
  rGUIFont f;
  ASSERT_TRUE(loadBytes(f, b.build()));
  // Texture creation goes through the render ring, so the queue is run before the pages are asked
  // whether their GL objects exist.
  render->getRing().drain();
  EXPECT_TRUE(f.isDynamic());
  // 13.4 + 3.3 + 0.5 gives 17; the 17-texel glyph rounds up to 24, the 15-texel one to 16.
  EXPECT_EQ(f.getCellWidth(), 16u);
  EXPECT_EQ(f.getCellHeight(), 24u);
  // Only whole rows count: 1024 / 24 gives 42, and the 16 texels left over stay unused. The line
  // table has one entry for each row of each page, 2 * 42 = 84, and starts at zero.
  EXPECT_EQ(f.getRowsPerPage(), 1024u / 24u);
  EXPECT_EQ(f.getDynamicTextureNum(), 2u);
  ASSERT_EQ(f.getDynamicLineNum(), 2u * 42u);
  for (u32 i = 0; i < f.getDynamicLineNum(); ++i) EXPECT_EQ(f.getDynamicLine()[i], 0u);
  for (u32 p = 0; p < 2; ++p) {
    const nDraw::Texture* t = f.getTexture(p);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getWidth(), 1024u);
    EXPECT_EQ(t->getHeight(), 1024u);
    EXPECT_EQ(t->getLevelCount(), 1u);
    EXPECT_EQ(t->getFormat(), 1u);
    ASSERT_NE(t->getGLObject(), nullptr);
    EXPECT_TRUE(t->getGLObject()->isCreated());
  }
  EXPECT_NE(f.getTexture(0), f.getTexture(1));
  EXPECT_EQ(f.getTexture(2), nullptr);
  for (u32 i = 0; i < 3; ++i) {
    const rGUIFont::DYNAMIC_GLYPH* d = f.getDynamicGlyph(i);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mWord, 0x11111111u * (i + 1));  // kept as read
    EXPECT_EQ(d->mKept, 0xa0 + i);
    EXPECT_EQ(d->mGlyphIndex, i);
    // No glyph has a place on a page yet. The load sets page and slot to NO_PAGE and the glyph
    // index to the record's position, while the first two fields keep the values from the file.
    EXPECT_EQ(d->mPage, rGUIFont::NO_PAGE);
    EXPECT_EQ(d->mSlot, rGUIFont::NO_PAGE);
  }
  // The font's own search ignores residency; the analyzer applies it.
  ASSERT_NE(f.findGlyph('B'), nullptr);
  EXPECT_FALSE(f.findGlyph('B')->mResident);
  EXPECT_TRUE(f.findGlyph('A')->mResident);

  // Dynamic pages of a size the metrics alone decide; none at all.
  KxGfdBuilder small = dynamicFont();
  small.dynamicTextureNum = 0;
  small.dynamicTextureSize = 7;  // 64 x 64
  small.glyphs.resize(1);
  small.glyphs[0].width = small.glyphs[0].height = 1;
  // The metrics now give 30 + 3.3 + 0.5, cut to 33, which beats the 1-texel glyph rounded up to 8.
  // The metric height is not rounded to a multiple of 8, and a 64-texel page holds a single row of
  // 33.
  small.maxAscent = 30.0f;
  small.dynamicRecords.resize(1);
  rGUIFont g;
  ASSERT_TRUE(loadBytes(g, small.build()));
  EXPECT_EQ(g.getCellWidth(), 8u);
  EXPECT_EQ(g.getCellHeight(), 33u);
  EXPECT_EQ(g.getRowsPerPage(), 1u);
  EXPECT_EQ(g.getTexture(0), nullptr);
  EXPECT_EQ(g.getDynamicLineNum(), 0u);
}

TEST_F(FontTest, SavingALoadedFontWritesTheFileItRead) {
  const KxGfdBuilder b = twoPageFont();
  ASSERT_TRUE(writePages(b));
  const std::string file = b.build();
  rGUIFont f;
  ASSERT_TRUE(loadBytes(f, file));
  bool ok = false;
  // A static font has no fields that the load fills in, so the output must match the input byte
  // for byte.
  EXPECT_EQ(saveBytes(f, &ok), file);
  EXPECT_TRUE(ok);

  // A dynamic font's saved records carry what the load set.
  rGUIFont d;
  ASSERT_TRUE(loadBytes(d, dynamicFont().build()));
  // The load rewrites page, slot and glyph index in each dynamic record, so the first save is not
  // compared with the source. It is loaded and saved once more instead, and those two results must
  // agree.
  const std::string saved = saveBytes(d, &ok);
  EXPECT_TRUE(ok);
  rGUIFont again;
  ASSERT_TRUE(loadBytes(again, saved));
  EXPECT_EQ(saveBytes(again), saved);
  EXPECT_EQ(again.getCellHeight(), d.getCellHeight());
  EXPECT_EQ(again.getDynamicTextureNum(), 2u);
  EXPECT_EQ(again.getDynamicTextureSize(), 4u);
  // The dynamic records are the last thing in the file, so they are found by counting back from
  // its end. They are copied out with memcpy because the bytes in a string need not be aligned for
  // the struct.
  const size_t records = saved.size() - 3 * rGUIFont::DYNAMIC_GLYPH_SIZE;
  for (u32 i = 0; i < 3; ++i) {
    rGUIFont::DYNAMIC_GLYPH r;
    std::memcpy(&r, saved.data() + records + i * rGUIFont::DYNAMIC_GLYPH_SIZE, sizeof r);
    EXPECT_EQ(r.mGlyphIndex, i);
    EXPECT_EQ(r.mPage, 0xffff);
    EXPECT_EQ(r.mSlot, 0xffff);
  }
  render->getRing().drain();
}

TEST_F(FontTest, ASaveReportsAStreamThatTookTooLittle) {
  KxGfdBuilder b = dynamicFont();
  rGUIFont f;
  ASSERT_TRUE(loadBytes(f, b.build()));
  // Far too small for the font, so the stream runs full during the save. The save has to report
  // that, as it does a null stream, or a truncated file would pass for a good one.
  char buffer[40];
  KxMemoryStream full(buffer, sizeof buffer, KxMemoryStream::WRITABLE);
  EXPECT_FALSE(f.save(&full));
  EXPECT_FALSE(f.save(nullptr));
  render->getRing().drain();
}

TEST_F(FontTest, BadFilesFailAndKeepNothing) {
  struct Case {
    const char* what;
    std::function<void(KxGfdBuilder&)> change;
    size_t cut = 0;  // bytes taken off the end
    bool dynamic = false;
    size_t keep = 0;  // when not 0, only these first bytes
  };
  // Makes a change that sets one header field to a raw value, which allows counts and lengths that
  // disagree with the data that follows.
  auto field = [](Field f, u32 v) { return [f, v](KxGfdBuilder& b) { b.set(f, v); }; };
  const std::vector<Case> cases = {
      {"another magic", field(Field::Magic, 0x00444648)},
      {"version one above", field(Field::Version, rGUIFont::VERSION + 1)},
      {"version one below", field(Field::Version, rGUIFont::VERSION - 1)},
      {"font size 0", [](KxGfdBuilder& b) { b.fontSize = 0; }},
      {"font size 0 in the low 16 bits", field(Field::FontSize, 0x10000)},
      {"a glyph count of gigabytes", field(Field::GlyphNum, 0xffffffff)},
      {"a vertical count of gigabytes", field(Field::VerticalNum, 0x10000000)},
      {"a baseline count of gigabytes", field(Field::BaselineNum, 0x40000000)},
      {"a name length of 0xFFFFFFFF", field(Field::NameLength, 0xffffffff)},
      {"a name longer than the file", field(Field::NameLength, 4000)},
      {"one glyph more than the file holds", field(Field::GlyphNum, 5)},
      {"more pages than a glyph can name", [](KxGfdBuilder& b) { b.textureNum = 257; }},
      {"channel 4", [](KxGfdBuilder& b) { b.glyphs[1].channel = 4; }},
      {"channel 6", [](KxGfdBuilder& b) { b.glyphs[2].channel = 6; }},
      {"channel 7", [](KxGfdBuilder& b) { b.glyphs[0].channel = 7; }},
      {"channel 6 in a vertical form", [](KxGfdBuilder& b) { b.verticalGlyphs[0].channel = 6; }},
      {"codes not ascending", [](KxGfdBuilder& b) { std::swap(b.glyphs[1].code, b.glyphs[2].code); }},
      {"a code twice", [](KxGfdBuilder& b) { b.glyphs[2].code = b.glyphs[1].code; }},
      {"a vertical form at V", [](KxGfdBuilder& b) { b.glyphs[3].verticalIndex = 1; }},
      {"a vertical form past V", [](KxGfdBuilder& b) { b.glyphs[3].verticalIndex = 0xffff; }},
      {"a second page that is missing", [](KxGfdBuilder& b) { b.textureNum = 3; }},
      {"the last glyph cut short", nullptr, 21},
      {"the header cut short", nullptr, 0, false, 50},
      {"page size 14", [](KxGfdBuilder& b) { b.dynamicTextureSize = 14; }, 0, true},
      {"page size 15", field(Field::DynamicTextureSize, 15), 0, true},
      {"dynamic records cut short", nullptr, 1, true},
      {"no dynamic block", nullptr, 3 * 12 + 16, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KxGfdBuilder b = c.dynamic ? dynamicFont() : twoPageFont();
    // Pages are written before the change is applied. A case that raises the page count to 3
    // therefore finds two pages on disk, and the third request fails after the first two have
    // succeeded.
    if (!c.dynamic) {
      ASSERT_TRUE(writePages(b));
    }
    // Cases that only shorten the file carry an empty function, and calling that would throw.
    if (c.change) c.change(b);
    std::string file = b.build();
    ASSERT_FALSE(file.empty());
    // A non-zero keep wins over cut: 50 leaves just the first 50 bytes, while cut counts back from
    // the end. With both at 0 the size does not change.
    file.resize(c.keep ? c.keep : file.size() - c.cut);
    rGUIFont f;
    EXPECT_FALSE(loadBytes(f, file));
    // After a failed load the font must look like one that was never loaded, with zero counts, an
    // empty name and null pointers, so nothing half-read can be used.
    EXPECT_EQ(f.getGlyphNum(), 0u);
    EXPECT_EQ(f.getVerticalGlyphNum(), 0u);
    EXPECT_EQ(f.getBaselineNum(), 0u);
    EXPECT_EQ(f.getTextureNum(), 0u);
    EXPECT_STREQ(f.getTextureName(), "");
    EXPECT_EQ(f.getTexture(0), nullptr);
    EXPECT_EQ(f.getDynamicGlyph(0), nullptr);
    EXPECT_EQ(f.getDynamicLine(), nullptr);
    // Pages taken before the failure went back.
    EXPECT_EQ(mpManager->getResourceCount(), 0u);
    render->getRing().drain();
  }
}

// Tests give the device's limit instead of trusting the driver's.
TEST_F(FontTest, ADynamicPageAboveTheDevicesLimitFailsTheLoad) {
  cGLDevice* real = cGLDevice::get();
  cGLDevice small;
  cGLDevice::ProbeInput in;
  in.maxTextureSize = 512;
  // This assert comes before the device is swapped, so a failed probe returns with the real device
  // still current.
  ASSERT_TRUE(small.probe(in));
  cGLDevice::setCurrent(&small);
  rGUIFont f;
  KxGfdBuilder b = dynamicFont();
  // Results are kept in variables and checked after the real device is back, because the small one
  // is a local that must not stay current beyond this test. Against a limit of 512, a page of 1024
  // fails, while one of exactly 512 fits.
  const bool large = loadBytes(f, b.build());  // 1024 x 1024
  b.dynamicTextureSize = 2;                    // 512 x 512
  rGUIFont g;
  const bool fits = loadBytes(g, b.build());
  b.dynamicTextureSize = 1;  // 512 x 256
  rGUIFont h;
  const bool wide = loadBytes(h, b.build());
  cGLDevice::setCurrent(real);
  EXPECT_FALSE(large);
  EXPECT_EQ(f.getTexture(0), nullptr);
  EXPECT_TRUE(fits);
  EXPECT_TRUE(wide);
  render->getRing().drain();
}

TEST_F(FontTest, TheManagerTreatsAFailedFontAsFailed) {
  KxGfdBuilder b = twoPageFont();
  ASSERT_TRUE(writePages(b));
  b.textureNum = 3;
  ASSERT_TRUE(writeFont("font/three.gfd", b));
  // The file itself exists and is well formed; only its third page is missing. The request must
  // return null, and the count of 0 shows that the failed font and the two pages it had taken are
  // all gone.
  EXPECT_EQ(requestFont("font\\three"), nullptr);
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(FontTest, PropertiesFollowTheResourcesOwnInTheirOrder) {
  rGUIFont f;
  ASSERT_TRUE(loadBytes(f, dynamicFont().build()));
  KxPropertyList base, list;
  cResource plain;
  // The base class's properties are counted from a plain resource rather than written as a number,
  // so the font's eleven are still found at the right place if the base gains more.
  plain.registerProperties(&base);
  f.registerProperties(&list);
  const char* names[] = {"isDynamic",  "LayoutEvenIntervals", "Suffix",        "FontType",
                         "FontSize",   "TextureNum",          "MaxAscent",     "MaxDescent",
                         "IsInsertSpace", "DynamicTextureNum", "DynamicTextureSize"};
  ASSERT_EQ(list.getCount(), base.getCount() + 11);
  for (u32 i = 0; i < 11; ++i) EXPECT_STREQ(list.getProperty(base.getCount() + i)->getName(), names[i]);
  EXPECT_TRUE(list.findProperty("isDynamic")->getBool());
  EXPECT_EQ(list.findProperty("DynamicTextureNum")->getInteger(), 2);
  EXPECT_FLOAT_EQ(list.findProperty("MaxAscent")->getF32(), 13.4f);
  // Setters store and do nothing further: the pages stay as loaded.
  list.findProperty("DynamicTextureNum")->setInteger(5);
  EXPECT_EQ(f.getDynamicTextureNum(), 5u);
  EXPECT_EQ(f.getTexture(2), nullptr);
  EXPECT_NE(f.getTexture(1), nullptr);
  render->getRing().drain();
}

// These values hold before any load. The defaults describe one dynamic page, yet construction
// creates no glyphs.
TEST_F(FontTest, ANewFontHasTheDefaults) {
  rGUIFont f;
  EXPECT_EQ(f.getDynamicTextureNum(), 1u);
  EXPECT_EQ(f.getDynamicTextureSize(), 4u);
  EXPECT_EQ(f.getDynamicTextureFormat(), 1u);
  EXPECT_EQ(f.getVersion(), rGUIFont::VERSION);
  EXPECT_EQ(f.getFontSize(), 20u);
  EXPECT_EQ(f.getSuffix(), 3u);
  EXPECT_EQ(f.getFontType(), 0u);
  EXPECT_EQ(f.getFlags(), 0u);
  EXPECT_EQ(f.getGlyphNum(), 0u);
}

}  // namespace
