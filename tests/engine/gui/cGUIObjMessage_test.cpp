// Message objects drawn into the GUI system's shared buffers: the draw
// lists, the glyph quads and their strips, the filter passes and their
// layers, the 16-bit batch capacities under long texts and many copies, a
// pool that cannot give a batch, the filters chosen by id, hit tests.
#include "engine/gui/cGUIObjMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/cGUIFontFilter.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/render/rTexture.h"
#include "tests/engine/gui/GUIResourceFixture.h"
#include "tests/support/KxTestGUIFont.h"
#include "tools/builders/KxGuiBuilder.h"

namespace {

using nGUI::MessageElement;
using nGUI::TextVertex;

// The test font with 'b' on a second page.
class TwoPageFont : public kxtest::TestFont {
 public:
  TwoPageFont() {
    std::vector<GLYPH> glyphs;
    for (u32 i = 0; i < getGlyphNum(); ++i) glyphs.push_back(*getGlyph(i));
    for (GLYPH& g : glyphs)
      if (g.mCode == 'b') g.mPage = 1;
    setGlyphs(glyphs.data(), u32(glyphs.size()));
  }
  nDraw::Texture* getTexture(u32 page) const override {
    return page < 2 ? reinterpret_cast<nDraw::Texture*>(const_cast<u8*>(mPages + page)) : nullptr;
  }
  u8 mPages[2] = {};
};

u32 word(const KxColor& c) { return u32(c.r) | u32(c.g) << 8 | u32(c.b) << 16 | u32(c.a) << 24; }

constexpr u32 kShadow = 1, kBorder8 = 2, kBorder5 = 3, kBorder4 = 4, kGradation = 5;

class MessageDrawTest : public kxtest::GUIResourceFixture {
 protected:
  void SetUp() override {
    GUIResourceFixture::SetUp();
    if (!render) return;
    sGUI::Setup s;
    s.elementCount = 8192;
    s.vertexBufferSize = 4u << 20;
    s.indexBufferSize = 1u << 20;
    gui = new sGUI(s);
    gui->setFont(&font, 0);
    gui->setUseSystemFont(true);  // the layout has no fonts
    KxGuiBuilder b;
    b.fontFilter("cGUIFontFilterShadow", kShadow, {4, 0, word(KxColor(10, 20, 30, 200))});
    b.fontFilter("cGUIFontFilterBorder", kBorder8, {2, 1, word(KxColor(0, 0, 0, 255))});
    b.fontFilter("cGUIFontFilterBorder", kBorder5, {5, 1, word(KxColor(0, 0, 0, 255))});
    b.fontFilter("cGUIFontFilterBorder", kBorder4, {0, 2, word(KxColor(0, 0, 0, 255))});
    b.fontFilter("cGUIFontFilterGradationOverlay", kGradation, {0, KxGuiBuilder::NONE});
    ASSERT_TRUE(loadBytes(layout, b.build()));
    text = new cGUIObjMessage;
    text->setResource(&layout);
    text->setSize(KxFloat2{{100000.0f, 400.0f}});
    text->setControlPoint(0);
  }
  void TearDown() override {
    delete text;
    if (gui) gui->setFont(nullptr, 0);
    delete gui;
    GUIResourceFixture::TearDown();
  }
  void set(const std::string& s) { text->setMessage(s.c_str(), u32(s.size())); }
  // One draw with the buffers locked; the vertices and indices of each pass are kept.
  void draw() {
    gui->lockBuffers();
    ASSERT_NE(gui->getVertexWritePointer(), nullptr);
    nGUI::Draw d(nullptr, false);
    text->draw(&d);
    const nGUI::TextDrawData& data = text->getDrawData();
    for (u32 p = 0; p < nGUI::TextDrawData::PASS_NUM; ++p) {
      vertices[p].clear();
      indices[p].clear();
      if (!data.vertices[p].isAllocated()) continue;
      const auto* v = reinterpret_cast<const TextVertex*>(gui->getVertexWritePointer() + data.vertices[p].mOffset);
      vertices[p].assign(v, v + data.vertices[p].getSize() / sizeof(TextVertex));
      const auto* i = reinterpret_cast<const u16*>(gui->getIndexWritePointer() + data.indices[p].mOffset);
      indices[p].assign(i, i + data.indices[p].getSize() / 2);
    }
    gui->unlockBuffers();
  }
  std::vector<const MessageElement*> batches(u32 pass) const {
    std::vector<const MessageElement*> out;
    for (const MessageElement* e = text->getDrawData().list[pass]; e; e = e->next)
      if (e->getKind() == nGUI::ELEMENT_DRAW_BATCH) out.push_back(e);
    return out;
  }

  TwoPageFont font;
  sGUI* gui = nullptr;
  rGUI layout;
  cGUIObjMessage* text = nullptr;
  std::vector<TextVertex> vertices[3];
  std::vector<u16> indices[3];
};

TEST_F(MessageDrawTest, GlyphsOfOnePageShareOneStripAndASecondPageGetsItsOwn) {
  set("aca");
  draw();
  auto main = batches(0);
  ASSERT_EQ(main.size(), 1u);
  EXPECT_EQ(main[0]->payload.batch.verticesWritten, 12u);
  EXPECT_EQ(main[0]->payload.batch.indexCount, 16u);
  EXPECT_EQ(indices[0], (std::vector<u16>{0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 7, 8, 8, 9, 10, 11}));
  // The first quad: the element's image rectangle, inset texel coordinates.
  const MessageElement* a = cGUIMessageAnalyzer::findChar(text->getChain(), 0, true);
  ASSERT_NE(a, nullptr);
  const auto& g = a->payload.glyph;
  EXPECT_FLOAT_EQ(vertices[0][0].x, g.x);
  EXPECT_FLOAT_EQ(vertices[0][3].x, g.x + g.imageWidth);
  EXPECT_FLOAT_EQ(vertices[0][3].y, g.y + g.imageHeight);
  EXPECT_FLOAT_EQ(vertices[0][0].u, 0.5f);
  EXPECT_FLOAT_EQ(vertices[0][3].u, 7.5f);  // the glyph is 8 wide
  EXPECT_EQ(vertices[0][0].color, KxColor(255, 255, 255, 255));

  set("abab");
  draw();
  main = batches(0);
  ASSERT_EQ(main.size(), 2u);
  EXPECT_NE(main[0]->payload.batch.texture, main[1]->payload.batch.texture);
  EXPECT_EQ(main[0]->payload.batch.verticesWritten, 8u);
  EXPECT_EQ(main[1]->payload.batch.verticesWritten, 8u);
  EXPECT_EQ(main[1]->payload.batch.getVertexStart(), 8u);
}

TEST_F(MessageDrawTest, AShadowDrawsUnderTheTextOneLayerDownAndAGradationWithATextureReplacesIt) {
  set("a");
  text->setColor(KxColor(255, 0, 0, 128));
  text->setFontFilter0(kShadow);
  EXPECT_FALSE(text->getMessageFlags() & cGUIObjMessage::MESSAGE_NO_MAIN_PASS);
  draw();
  ASSERT_EQ(vertices[1].size(), 4u);
  ASSERT_EQ(vertices[0].size(), 4u);
  EXPECT_FLOAT_EQ(vertices[1][0].z, 1.0f);
  EXPECT_FLOAT_EQ(vertices[0][0].z, 0.0f);
  // Distance 4 at rotation 0; the half-transparent text halves the shadow's alpha.
  EXPECT_NEAR(vertices[1][0].x - vertices[0][0].x, 4.0f, 1e-4f);
  EXPECT_NEAR(vertices[1][0].y - vertices[0][0].y, 0.0f, 1e-4f);
  EXPECT_EQ(vertices[1][0].color, KxColor(10, 20, 30, 200 * 128 / 255));

  // Without a texture the overlay is not valid: the main text keeps its pass.
  text->setFontFilter0(kGradation);
  EXPECT_FALSE(text->getMessageFlags() & cGUIObjMessage::MESSAGE_NO_MAIN_PASS);
  draw();
  EXPECT_TRUE(vertices[1].empty());
  EXPECT_EQ(vertices[0].size(), 4u);

  rTexture texture;
  texture.addRef();
  auto* overlay = static_cast<cGUIFontFilterGradationOverlay*>(layout.getFontFilter(kGradation));
  ASSERT_NE(overlay, nullptr);
  overlay->setTexture(&texture);
  text->setFontFilter0(0xFFFFFFFFu);
  text->setFontFilter0(kGradation);
  EXPECT_TRUE(text->getMessageFlags() & cGUIObjMessage::MESSAGE_NO_MAIN_PASS);
  text->releaseDrawData();
  draw();
  ASSERT_EQ(vertices[1].size(), 4u);
  EXPECT_FLOAT_EQ(vertices[1][0].z, 0.0f);
  EXPECT_TRUE(vertices[0].empty());
  // Per line: a DRAW_LINE before the line's batch.
  const MessageElement* list = text->getDrawData().list[1];
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->getKind(), nGUI::ELEMENT_DRAW_LINE);
  overlay->setTexture(nullptr);
  text->setFontFilter0(0xFFFFFFFFu);
}

// Four copies a glyph for a border of type 0, the first at the top layer.
TEST_F(MessageDrawTest, ABorderStretchesItsCopiesTowardTheCorners) {
  set("a");
  text->setFontFilter1(kBorder4);
  draw();
  ASSERT_EQ(vertices[2].size(), 16u);
  const TextVertex* main = vertices[0].data();
  const f32 x = main[0].x, y = main[0].y, r = main[3].x, b = main[3].y;
  struct Corner {
    f32 x0, y0, x1, y1, z;
  };
  const Corner want[4] = {{x - 2, y - 2, r, b, 4}, {x, y - 2, r + 2, b, 3}, {x - 2, y, r, b + 2, 2}, {x, y, r + 2, b + 2, 1}};
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(vertices[2][4 * i].x, want[i].x0);
    EXPECT_FLOAT_EQ(vertices[2][4 * i].y, want[i].y0);
    EXPECT_FLOAT_EQ(vertices[2][4 * i + 3].x, want[i].x1);
    EXPECT_FLOAT_EQ(vertices[2][4 * i + 3].y, want[i].y1);
    EXPECT_FLOAT_EQ(vertices[2][4 * i].z, want[i].z);
  }
  EXPECT_EQ(indices[2].size(), 22u);
}

// The capacities are 16-bit: 4 x 2,100 x 8 vertices would wrap to 1,664, and
// 6 x q x 0 - 2 to 65,534. Such passes get no ranges and write nothing; the
// main text is drawn whole.
TEST_F(MessageDrawTest, AFilterPassPastSixteenBitsOrWithoutCopiesDrawsNothing) {
  struct Case {
    const char* what;
    u32 filter;
    u32 glyphs;
    u32 filterVertices;  // 0: no ranges
  };
  const Case cases[] = {
      {"8-copy border over 2,100 glyphs", kBorder8, 2100, 0},
      {"8-copy border over 1,000 glyphs", kBorder8, 1000, 32000},
      {"border of type 5", kBorder5, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    text->setFontFilter0(c.filter);
    set(std::string(c.glyphs, 'a'));
    ASSERT_EQ(text->countChars(), s32(c.glyphs));
    draw();
    EXPECT_EQ(text->getDrawData().vertices[1].isAllocated(), c.filterVertices != 0);
    EXPECT_EQ(vertices[1].size(), c.filterVertices);
    ASSERT_EQ(vertices[0].size(), 4u * c.glyphs);
    // The last glyph's quad is where its element says.
    const MessageElement* last = cGUIMessageAnalyzer::findChar(text->getChain(), s32(c.glyphs) - 1, true);
    ASSERT_NE(last, nullptr);
    EXPECT_FLOAT_EQ(vertices[0].back().x, last->payload.glyph.x + last->payload.glyph.imageWidth);
    if (c.filterVertices) {
      // The last copy of the last glyph: moved (+d, 0), one layer above the main text.
      EXPECT_FLOAT_EQ(vertices[1].back().x, vertices[0].back().x + 1.0f);
      EXPECT_FLOAT_EQ(vertices[1].back().z, 1.0f);
    }
    text->setFontFilter0(0xFFFFFFFFu);
  }
}

TEST_F(MessageDrawTest, AGlyphWhoseBatchThePoolCannotGiveIsLeftOut) {
  set("abab");
  // Everything the pool has left but one element: the page-0 batch.
  const u32 free = gui->getTempMTagBufferCount() - gui->getUseTempMTagCount();
  MessageElement* taken = gui->allocElements(free - 1);
  ASSERT_NE(taken, nullptr);
  draw();
  auto main = batches(0);
  ASSERT_EQ(main.size(), 1u);
  EXPECT_EQ(main[0]->payload.batch.verticesWritten, 8u);
  EXPECT_EQ(vertices[0].size(), 8u);
  gui->freeElements(&taken);
  // The list stays until the draw data is released; then both pages draw.
  text->releaseDrawData();
  draw();
  EXPECT_EQ(batches(0).size(), 2u);
}

// Characters hidden when the lists were built still draw once shown again.
TEST_F(MessageDrawTest, CharactersShownAfterBeingHiddenAreDrawn) {
  set("aaa");
  text->setCharsVisible(false, 0, 3);
  draw();
  EXPECT_TRUE(vertices[0].empty());
  text->setCharsVisible(true, 1, 0);  // from the second to the end of the page
  draw();
  ASSERT_EQ(batches(0).size(), 1u);
  EXPECT_EQ(batches(0)[0]->payload.batch.verticesWritten, 8u);
}

TEST_F(MessageDrawTest, FiltersAreFoundInTheLayoutOrWithBit24InTheSystemsFilterLayout) {
  EXPECT_EQ(text->getFilter(kShadow), layout.getFontFilter(kShadow));
  EXPECT_EQ(text->getFilter(77), nullptr);
  EXPECT_EQ(text->getFilter(kShadow | 1u << 24), nullptr);  // the system has none
  text->setFontFilter1(kShadow);
  KxPropertyList list;
  text->registerProperties(&list);
  ASSERT_NE(list.findProperty("FontFilter1"), nullptr);
  EXPECT_EQ(list.findProperty("FontFilter1")->getU32(), kShadow);
  for (const char* name : {"FontStyleId", "FontFilter0", "MessageId", "MessageIndex"})
    EXPECT_NE(list.findProperty(name), nullptr) << name;
}

TEST_F(MessageDrawTest, HitTestsNeedASizeAndGrowAboutTheCentre) {
  text->setSize(KxFloat2{{100.0f, 50.0f}});
  text->updateMatrix(KxMatrix::IDENTITY);
  struct Case {
    f32 x, y, scale;
    bool hit;
  };
  const Case cases[] = {
      {50, 25, 1.0f, true},  {-1, 25, 1.0f, false}, {-9.9f, -4.9f, 1.2f, true},
      {-10.1f, 25, 1.2f, false}, {50, -5.1f, 1.2f, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text->hitTest(KxVector2(c.x, c.y), nullptr, c.scale), c.hit) << c.x << "," << c.y << " x" << c.scale;
  const KxAABB box = text->getBounds();
  EXPECT_FLOAT_EQ(box.maxpos.x, 100.0f);
  EXPECT_FLOAT_EQ(box.maxpos.y, 50.0f);
  text->setSize(KxFloat2{{0.0f, 0.0f}});
  EXPECT_FALSE(text->hitTest(KxVector2(0, 0), nullptr, 1.0f));
}

}  // namespace
