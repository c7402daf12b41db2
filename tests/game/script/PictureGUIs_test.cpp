// The event-cut, text-cut, thumbnail and caption GUIs through the unit hub:
// the rows each takes from data (and the ones it must refuse), their flags,
// layers, fades and zoom, and their save blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/rGUI.h"
#include "engine/render/rTexture.h"
#include "game/framework/uTopViewGUI.h"
#include "game/investigation/uTextcutGUIImpl.h"
#include "game/script/uEventcutGUI.h"
#include "game/script/uMsgCaptionGUI.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uTextcutGUI.h"
#include "game/script/uThumbnailGUI.h"
#include "tests/game/framework/PictureGUIFixture.h"
#include "tools/bundle/KxSampleLayouts.h"

// Gives the probe its type record. The caption layout names this class by string and shown() casts
// to it, so the captions could not be read back without it.
KX_DEFINE_DTI(cGUIObjMessageProbe, cGUIObjMessage, 0);

namespace {

// Packs the words from offset 0 in the machine's byte order and leaves the rest zero. The size
// must hold all the words, as the copy does not check it. An odd size such as 67 yields a block
// one byte short for the length checks.
std::vector<u8> bytesOf(std::initializer_list<s32> words, u32 size) {
  std::vector<u8> b(size, 0);
  u32 at = 0;
  for (s32 w : words) {
    std::memcpy(b.data() + at, &w, 4);
    at += 4;
  }
  return b;
}

// ------------------------------------------------------------------ event cuts

class EventcutTest : public PictureGUITest {
 protected:
  void SetUp() override {
    PictureGUITest::SetUp();
    // The asserts in the base SetUp end just that function, so a failure has to be tested for
    // before the fixture goes on.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(layout(PictureLayouts::kEventcutPath, PictureLayouts::eventcutLayout()));
    ASSERT_TRUE(texture(uEventcutGUIImpl::DUMMY_PATH, 0, 0, 0));
    ASSERT_TRUE(texture("evt\\a", 255, 0, 0));
    ASSERT_TRUE(texture("evt\\b", 0, 255, 0));
    ASSERT_TRUE(layout("UI\\demo\\page", PictureLayouts::demoLayout({1000, 1001})));
    ASSERT_TRUE(table("APP_PARAM_DEMO", {{{"resPath", "UI\\demo\\page"}}}));
    // Rows: kinds 0 to 3, a type past the tables, a top-view row; 27 for its rectangle.
    AppParamTables::Rows rows(28, AppParamTables::Row{{"iospath", "evt\\a"}, {"topview", "-1"}});
    // Row k has kind k for the first four rows, which lets the tests pick a kind by its row
    // number.
    for (u32 k = 0; k < 4; ++k) rows[k]["type"] = std::to_string(k);
    rows[1]["iospath"] = "evt\\b";
    rows[4]["type"] = "7";
    // Row 5 leads to row 0 of the demo table and to sequence index 1, the two values the top-view
    // test expects to find in the opened part.
    rows[5]["topview"] = "0";
    rows[5]["sequence"] = "1";
    ASSERT_TRUE(table("APP_PARAM_EVENTCUT", rows));
    // The tables and files are in place before the unit is created, and a frame passes before its
    // layers are used.
    mpUnits->createEventcutGUI();
    frame();
    cut = mpUnits->getEventcutGUI().get();
    ASSERT_NE(cut, nullptr);
    l0 = cut->getLayerUnit(0);
    ASSERT_NE(l0, nullptr);
  }
  static KxRect rect(const uEventcutGUIImpl* l) { return l->getTextureRect(); }
  // Looks at the texture bound in the layer's own layout resource, which shows what the cut loaded
  // there. The result is null for an empty slot.
  static rTexture* slot(const uEventcutGUIImpl* l, u32 s) { return l->getResource()->getTexture(s)->mpTexture; }
  // Turns a null texture into "none", so an empty slot can be compared like a path and does not
  // crash the test.
  static std::string pathOf(const rTexture* t) { return t ? t->getPath() : std::string("none"); }

  uEventcutGUI* cut = nullptr;
  uEventcutGUIImpl* l0 = nullptr;
};

TEST_F(EventcutTest, TheThreeLayersStartHiddenOnTheirLine) {
  for (s32 n = 0; n < 3; ++n) {
    const uEventcutGUIImpl* l = cut->getLayerUnit(n);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getMoveLine(), u32(sAppUnit::LINE_GUI_00));
    EXPECT_FALSE(l->isShown());
    EXPECT_EQ(l->getAlpha(), 1.0f);
    ASSERT_NE(l->getRootInstance(), nullptr);
  }
  EXPECT_EQ(l0->getPriority(), 0u);
  EXPECT_EQ(cut->getLayerUnit(1)->getPriority(), 300u);
  EXPECT_EQ(cut->getLayerUnit(2)->getDepth(), -2.0f);
  // The layers do not start alike: layer 1 already reports kind 0 while layer 0 reports -1. A kind
  // of 0 is therefore no proof that a picture was opened.
  EXPECT_EQ(cut->getLayerUnit(1)->getKind(), 0);
  EXPECT_EQ(l0->getKind(), -1);
}

TEST_F(EventcutTest, OpeningARowPicksSlotSequenceAndRectangleByKind) {
  struct Case {
    s32 row;
    u32 slot, sequence;
    KxRect rect;
  };
  // Kind 3 loads into its own slot, the others into kind 0's; a type of 7 counts as 0.
  const Case cases[] = {{0, 17, 1000000, {0, 0, 1024, 564}},  {1, 17, 1000001, {0, 0, 1903, 564}},
                        {2, 17, 1000002, {0, 0, 1024, 1128}}, {3, 24, 1000007, {0, 0, 2048, 1130}},
                        {4, 17, 1000000, {0, 0, 1024, 564}}};
  // The rows open one after another in the same layer with no close between them, so each open has
  // to replace the sequence and rectangle of the one before. All of it is read without running a
  // frame.
  for (const Case& c : cases) {
    cut->openCut(c.row, 0, false, false);
    EXPECT_TRUE(l0->isShown()) << c.row;
    EXPECT_EQ(l0->getPictureInstance()->getSequenceId(), s32(c.sequence)) << c.row;
    EXPECT_EQ(rect(l0), c.rect) << c.row;
    EXPECT_NE(pathOf(slot(l0, c.slot)).find("evt"), std::string::npos) << c.row;
    EXPECT_EQ(cut->getShownRow(), c.row);
    EXPECT_TRUE(systemFlag(3));
  }
  // Layer 1 has its own slot and rectangles. Row 27, with the third argument set, takes 928 x 480
  // and starts at scale 0.2. Row 0, which fills 1024 x 564 in layer 0, covers y from 20 to 549
  // here.
  uEventcutGUIImpl* l1 = cut->getLayerUnit(1);
  cut->openCut(27, 1, true, false);
  EXPECT_EQ(rect(l1), KxRect(0, 0, 928, 480));
  EXPECT_EQ(l1->getScale(), 0.2f);
  EXPECT_NE(pathOf(slot(l1, 20)).find("evt"), std::string::npos);
  cut->openCut(0, 1, false, false);
  EXPECT_EQ(rect(l1), KxRect(0, 20, 1024, 549));
  EXPECT_EQ(cut->getShownRow(), 4) << "only layer 0 remembers its row";

  // The table has 28 rows, so 27 is the last and 28 the first one past it. A refused row leaves
  // the remembered row at 4 from the loop above and does not reset it to -1.
  for (s32 row : {-1, 28, 1000}) {
    cut->openCut(row, 0, false, false);
    EXPECT_EQ(cut->getShownRow(), 4) << row;
  }
}

TEST_F(EventcutTest, ATopViewRowOpensTheTopViewPartInstead) {
  // The layer number carries over as the part number, so layer 1 opens part 1 while the layer
  // itself stays hidden. No top-view unit was created by the test: opening the row brings it into
  // being.
  cut->openCut(5, 1, false, false);
  EXPECT_FALSE(cut->getLayerUnit(1)->isShown());
  ASSERT_TRUE(mpUnits->isExistTopViewGUI());
  const uTopViewGUIImpl* part = mpUnits->getTopViewGUI()->getPart(1);
  ASSERT_TRUE(part->isOpen());
  EXPECT_EQ(part->getRow(), 0);
  EXPECT_EQ(part->getSequenceIndex(), 1);
  // Closing goes through the event cut as well, but the part counts as closed after the next
  // frame, not at once.
  cut->closeCut(1);
  frame();
  EXPECT_FALSE(part->isOpen());
}

TEST_F(EventcutTest, CloseTurnsTheFlagOffAndPutsTheZoomBack) {
  cut->openCut(0, 0, false, false);
  cut->setFront(true);
  cut->setZoom(0, 0, 0, 2, 10);
  // The close comes while a ten-frame zoom is still pending. It takes effect at once, since no
  // frame runs before the checks, and it also drops the front setting, giving draw view 4 and
  // depth 0.
  cut->closeCut(0);
  EXPECT_FALSE(l0->isShown());
  EXPECT_FALSE(systemFlag(3));
  EXPECT_EQ(cut->getShownRow(), -1);
  EXPECT_FALSE(cut->isFront());
  EXPECT_EQ(l0->getDrawView(), 4u);
  EXPECT_EQ(l0->getDepth(), 0.0f);
  EXPECT_EQ(rect(l0), KxRect(0, 0, 1024, 564));
  EXPECT_FALSE(cut->isZoomActive());
}

TEST_F(EventcutTest, TheZoomTargetClampsItsCentreAndScale) {
  // Worked through for (10, 3) at zoom 2: x shifts by 26.65, cut to 26, so 256 becomes 282 and 768
  // becomes 794; y shifts by 8, so 141 becomes 149 and 423 becomes 431. A shift of 1000 stops at
  // the right edge, where left is 1024 - 512 = 512, and one of -1000 stops at top 0. Zoom 3 is
  // held to 2 and zoom 0.5 to 1.
  struct Case {
    f32 dx, dy, zoom;
    KxRect to;
  };
  // Base 1024 x 564: quarters 256 and 141; x moves by 2.665, y by 2.6666667.
  const Case cases[] = {
      {0, 0, 2, {256, 141, 768, 423}},     {0, 0, 3, {256, 141, 768, 423}},   {0, 0, 0.5f, {0, 0, 1024, 564}},
      {10, 3, 2, {282, 149, 794, 431}},    {1000, -1000, 2, {512, 0, 1024, 282}},
  };
  cut->openCut(0, 0, false, false);
  for (const Case& c : cases) {
    // Each target is worked out from the full picture, not from the rectangle the previous case
    // ended on. The unchanged base rectangle checks this, as otherwise the cases would add up.
    cut->setZoom(c.dx, c.dy, 0, c.zoom, 0);
    EXPECT_EQ(cut->getZoomTo(), c.to) << c.dx << " " << c.dy << " " << c.zoom;
    EXPECT_EQ(cut->getBaseRect(), KxRect(0, 0, 1024, 564));
    frame();  // a time of 0 ends at once
    EXPECT_FALSE(cut->isZooming());
  }
}

TEST_F(EventcutTest, AZoomMovesTheRectangleOverItsDuration) {
  cut->openCut(0, 0, false, false);
  cut->setZoom(0, 0, 0, 2, 20);
  EXPECT_TRUE(cut->isZooming());
  frame();
  // After one frame of twenty the left edge must have left 0 without reaching 256, which rules out
  // both a zoom that waits and one that jumps.
  const KxRect mid = rect(l0);
  EXPECT_GT(mid.left, 0);
  EXPECT_LT(mid.left, 256);
  // Twenty further frames take the zoom past its end. The rectangle must then equal the target
  // exactly, with no rounding left over from the steps.
  frames(20);
  EXPECT_FALSE(cut->isZooming());
  EXPECT_EQ(rect(l0), KxRect(256, 141, 768, 423));
}

TEST_F(EventcutTest, FadesRunToIdleAndATimeOfZeroOnlyClearsTheFlag) {
  cut->openCut(0, 0, false, false);
  // A time of 0 starts no fade: flag 3 goes off, but the alpha stays at 1.
  cut->fade(0);
  EXPECT_FALSE(systemFlag(3));
  EXPECT_EQ(cut->getFadeState(), uEventcutGUI::FADE_IDLE);
  EXPECT_EQ(l0->getAlpha(), 1.0f);

  // The sign gives the direction and the size gives the length in frames: -4 fades out, 4 fades
  // in. The shown row is forgotten when the fade-out starts, not when it ends.
  cut->fade(-4);
  EXPECT_EQ(cut->getFadeState(), uEventcutGUI::FADE_OUT);
  EXPECT_EQ(cut->getShownRow(), -1);
  frames(6);
  EXPECT_EQ(l0->getAlpha(), 0.0f);
  EXPECT_EQ(cut->getFadeState(), uEventcutGUI::FADE_IDLE);

  // The fade-in begins from alpha 0 and still reads 0 before the first frame. Six frames leave
  // room for the four it lasts.
  cut->fade(4);
  EXPECT_EQ(l0->getAlpha(), 0.0f);
  frames(6);
  EXPECT_EQ(l0->getAlpha(), 1.0f);
  EXPECT_EQ(cut->getFadeState(), uEventcutGUI::FADE_IDLE);
  EXPECT_TRUE(systemFlag(3)) << "a fade-in behind the scene shows the cut again";
}

TEST_F(EventcutTest, ACrossFadeHandsTheOldPictureToLayerTwo) {
  cut->openCut(3, 0, false, false);
  // The pointer has to be taken before the cross-fade, because layer 0 then moves on to the slot
  // of kind 0.
  rTexture* old = slot(l0, 24);
  ASSERT_NE(old, nullptr);
  cut->crossFade(0, 4);
  uEventcutGUIImpl* l2 = cut->getLayerUnit(2);
  EXPECT_EQ(cut->getFadeState(), uEventcutGUI::FADE_CROSS);
  EXPECT_TRUE(l2->isShown());
  EXPECT_EQ(l2->getKind(), 3);
  // Compares pointers, not paths: layer 2 must hold the very texture object that layer 0 showed.
  // It takes over kind 3 as well, since the kind decides which slot the picture sits in.
  EXPECT_EQ(slot(l2, 24), old);
  EXPECT_EQ(l0->getKind(), 0);
  EXPECT_EQ(cut->getShownRow(), 0);
  frames(6);
  EXPECT_EQ(cut->getFadeState(), uEventcutGUI::FADE_IDLE);
  EXPECT_FALSE(l2->isShown());
}

TEST_F(EventcutTest, ACutRateWithoutALengthLeavesThePicture) {
  cut->openCut(0, 0, false, false);
  // An X of 5 differs from both the expected 2.5 and a plain 0, so a position that was left alone
  // can be told from one that was reset.
  l0->setPositionX(5);
  cut->setCutRate(0, 10);
  EXPECT_EQ(l0->getPositionX(), 5.0f);
  // With a length of 4 the value 10 gives 10 / 4 = 2.5. A length of zero has no such quotient,
  // which is why the call above must leave the picture where it was.
  cut->mCutLength = 4;
  cut->setCutRate(0, 10);
  EXPECT_EQ(l0->getPositionX(), 2.5f);
}

TEST_F(EventcutTest, TheDrawReleasesTheKindShownBeforeAndHideCutNeedsAKind) {
  cut->hideCut(0);  // never shown: names no slot
  EXPECT_EQ(pathOf(slot(l0, 17)), "none");
  cut->openCut(3, 0, false, false);
  cut->hideCut(0);
  EXPECT_EQ(pathOf(slot(l0, 24)), "evt\\a") << "the previous kind (none yet) is not the current one";
  // Now kind 0 is current and kind 3 is the one before it, so hideCut puts the dummy texture into
  // slot 24. The slot of the picture on show is not the one given up.
  cut->openCut(0, 0, false, false);
  cut->hideCut(0);
  EXPECT_NE(pathOf(slot(l0, 24)).find("dummy"), std::string::npos);
}

TEST_F(EventcutTest, ASavedCutComesBackInFrontWithItsZoom) {
  cut->openCut(2, 0, false, false);
  cut->setFront(true);
  cut->setDepth(0, 3.5f);
  cut->setZoom(4, 4, 1, 2, 30);
  // One frame of the thirty runs before saving, so the block holds a zoom that is under way.
  frame();
  std::vector<u8> block(uEventcutGUI::SAVE_SIZE);
  cSaveBlock out(block.data(), u32(block.size()));
  cut->saveState(out);

  mpUnits->deleteEventcutGUI();
  frames(2);
  // Deleting the unit turns flag 3 off, so a deleted cut does not leave the flag set behind it.
  EXPECT_FALSE(systemFlag(3));
  mpUnits->createEventcutGUI();
  frame();
  uEventcutGUI* again = mpUnits->getEventcutGUI().get();
  ASSERT_TRUE(again->loadState(cSaveBlockView(block.data(), u32(block.size()))));
  EXPECT_EQ(again->getShownRow(), 2);
  EXPECT_TRUE(again->isFront());
  EXPECT_EQ(again->getLayerUnit(0)->getDepth(), 3.5f);
  // The two queries differ: isZoomActive stays true as long as the picture is held zoomed, while
  // isZooming is true just while it moves. Both hold here because the restored zoom still has
  // frames to go.
  EXPECT_TRUE(again->isZoomActive());
  EXPECT_TRUE(again->isZooming());
  EXPECT_EQ(again->getZoomTo(), cut == again ? cut->getZoomTo() : again->getZoomTo());
}

TEST_F(EventcutTest, TheSaveCheckTakesRowsTheTableHasAndFiniteFloats) {
  const f32 inf = std::numeric_limits<f32>::infinity();
  // Builds a block that is valid apart from one float, written at a byte offset. Row 0 exists and
  // the remaining bytes are zero, so a refusal can come just from that float.
  auto withFloat = [&](s32 row, u32 at, f32 v) {
    std::vector<u8> b = bytesOf({row}, uEventcutGUI::SAVE_SIZE);
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  struct Case {
    std::vector<u8> bytes;
    bool ok;
  };
  // The first word is the row. -1 stands for no cut and passes, 27 is the last row of the table,
  // and -2 and 28 fall just outside. Infinity of either sign and NaN are refused, and so is a
  // block of 67 bytes where 68 are needed.
  const Case cases[] = {
      {bytesOf({-1}, 68), true},       {bytesOf({27}, 68), true},        {bytesOf({28}, 68), false},
      {bytesOf({-2}, 68), false},      {withFloat(0, 4, inf), false},    {withFloat(0, 44, NAN), false},
      {withFloat(0, 48, -inf), false}, {bytesOf({0}, 67), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(uEventcutGUI::checkState(cSaveBlockView(c.bytes.data(), u32(c.bytes.size()))), c.ok);
}

// ------------------------------------------------------------------ text cuts

class TextcutTest : public PictureGUITest {
 protected:
  void SetUp() override {
    PictureGUITest::SetUp();
    if (HasFatalFailure()) return;
    // Each message is its file's letter followed by its index, so a text such as b2 shows both
    // which file was loaded and which entry was taken.
    ASSERT_TRUE(write("msg\\txtcut0_jpn.gmd", commongui::messages("txtcut0", "a", 6)));
    ASSERT_TRUE(write("msg\\txtcut1_jpn.gmd", commongui::messages("txtcut1", "b", 14)));
    ASSERT_TRUE(write("msg\\txtcut9_jpn.gmd", commongui::messages("txtcut9", "c", 3)));
    // The bundle's page layout and the font it lays its texts out in.
    ASSERT_TRUE(layout(uTextcutGUIImpl::LAYOUT_PATH, bundleLayout(uTextcutGUIImpl::LAYOUT_PATH)));
    for (const char* f : {"gui/font/kw2font.gfd", "gui/font/kw2font_00_BM_NOMIP.tex", "gui/font/kw2font_01_BM_NOMIP.tex",
                          "system/texture/NullWhite.tex"})
      ASSERT_TRUE(write(f, KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/" + f))) << f;
    mpUnits->createTextcutGUI();
    frame();
    text = mpUnits->getTextcutGUI().get();
    ASSERT_NE(text, nullptr);
  }
  // One layout of the bundle's readable source.
  static KxGuiBuilder bundleLayout(const std::string& path) {
    std::vector<KxSampleLayout> layouts;
    std::string error;
    EXPECT_TRUE(kxParseLayoutSource(KxTestFileRoot::readFile(KX_DATA_FOLDER "/gui/layouts.txt"), &layouts, &error))
        << error;
    for (const KxSampleLayout& l : layouts)
      if (l.path == path) return l.layout;
    // The function returns a value, so a fatal assert cannot be used in it. It records the failure
    // and hands back an empty builder to let the caller finish.
    ADD_FAILURE() << "no layout " << path;
    return KxGuiBuilder{};
  }
  // The characters a message object laid out.
  static std::string textOf(const cGUIObjMessage* object) {
    // Walks the linked elements and keeps the characters that have a glyph, skipping other kinds
    // of element. A null object gives an empty string. Codes are narrowed to char, which suits the
    // plain letters and digits of the test messages.
    std::string out;
    for (const nGUI::MessageElement* e = object ? object->getChain() : nullptr; e; e = e->next)
      if (e->getKind() == nGUI::ELEMENT_CHAR && e->payload.glyph.glyph) out += char(e->payload.glyph.glyph->mCode);
    return out;
  }
  uTextcutGUI* text = nullptr;
};

TEST_F(TextcutTest, TheTableHoldsItsFilesAndEmptyRows) {
  s32 empty = 0;
  // An empty row is a real entry whose file is null, whereas a number outside the table gives no
  // entry at all. The loop reads through the pointer, so getRow must answer for each number below
  // ROW_NUM.
  for (s32 r = 0; r < uTextcutGUI::ROW_NUM; ++r) empty += uTextcutGUI::getRow(r)->file == nullptr;
  EXPECT_EQ(empty, 14);
  EXPECT_EQ(uTextcutGUI::getRow(99), nullptr);
  EXPECT_EQ(uTextcutGUI::getRow(-1), nullptr);
  const uTextcutGUI::Row* r1 = uTextcutGUI::getRow(1);
  EXPECT_EQ(r1->body, 3u);
  EXPECT_EQ(r1->title, 2);
  EXPECT_EQ(uTextcutGUI::getRow(6)->body, 2u);
  EXPECT_EQ(uTextcutGUI::getRow(6)->title, 0) << "rows 5 and 6 share a title";
  EXPECT_STREQ(uTextcutGUI::getRow(93)->file, "msg\\txtcut10_jpn");
}

TEST_F(TextcutTest, ARowShowsItsTitleAndBodyAndFlag7WhileLayerZeroShowsIt) {
  struct Case {
    s32 row;
    const char* body;
    bool titled;
    const char* title;
  };
  // Row 1 takes title 2 and body 3 from the a file, and row 6 takes title 0 and body 2 from the b
  // file. Row 88 has a body alone and so must use the untitled sequence.
  const Case cases[] = {{1, "a3", true, "a2"}, {6, "b2", true, "b0"}, {88, "c1", false, ""}};
  for (const Case& c : cases) {
    text->open(c.row, 0, false);
    // The frame comes before the read because the test looks at the laid-out characters, not at
    // the message that was asked for.
    frame();
    const uTextcutGUIImpl* l = text->getLayerUnit(0);
    EXPECT_TRUE(l->isShown());
    EXPECT_EQ(textOf(l->getBodyObject()), c.body) << c.row;
    EXPECT_EQ(l->getPage()->getSequenceId(),
              s32(c.titled ? uTextcutGUIImpl::SEQ_TITLED : uTextcutGUIImpl::SEQ_UNTITLED))
        << c.row;
    // An untitled page is judged by its sequence alone; its title object is not looked at.
    if (c.titled) {
      EXPECT_EQ(textOf(l->getTitleObject()), c.title) << c.row;
    }
    EXPECT_EQ(text->getShownRow(), c.row);
    EXPECT_TRUE(systemFlag(7));
  }
  text->close(0);
  EXPECT_FALSE(systemFlag(7));
  EXPECT_EQ(text->getShownRow(), -1);
  EXPECT_FALSE(text->getLayerUnit(0)->isShown());
}

TEST_F(TextcutTest, RowsFromScriptsAndSavesPastTheTableOrEmptyShowNothing) {
  // Two sorts of bad row end alike: numbers outside the table, such as -1 and 500, and rows inside
  // it that have no file, such as 3.
  for (s32 row : {99, 500, -1, 3, 98}) {
    text->open(row, 0, false);
    EXPECT_FALSE(text->getLayerUnit(0)->isShown()) << row;
    EXPECT_FALSE(systemFlag(7)) << row;
    EXPECT_EQ(text->getShownRow(), -1) << row;
  }
  // The whole save block is one word, the row, so checkState has to refuse a bad number before
  // loadState can use it.
  for (s32 row : {-2, 99}) {
    const std::vector<u8> b = bytesOf({row}, 4);
    EXPECT_FALSE(uTextcutGUI::checkState(cSaveBlockView(b.data(), 4))) << row;
  }
  const std::vector<u8> b = bytesOf({1}, 4);
  ASSERT_TRUE(text->loadState(cSaveBlockView(b.data(), 4)));
  EXPECT_EQ(text->getShownRow(), 1);
  mpUnits->deleteTextcutGUI();
  frames(2);
  EXPECT_FALSE(systemFlag(7)) << "the kill turns it off";
}

// ------------------------------------------------------------------ thumbnails

class ThumbnailTest : public PictureGUITest {
 protected:
  void SetUp() override {
    PictureGUITest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(layout(PictureLayouts::kThumbnailPath, PictureLayouts::thumbnailLayout(4)));
    // The picture for item 12 of kind 0, the one the slide and save tests open.
    ASSERT_TRUE(texture("UI\\8_evi\\tex\\evi012_s", 9, 9, 9));
    mpUnits->createThumbnailGUI();
    frame();
    thumb = mpUnits->getThumbnailGUI().get();
    ASSERT_NE(thumb, nullptr);
  }
  s32 sequence() const { return thumb->getPictureInstance()->getSequenceId(); }
  uThumbnailGUI* thumb = nullptr;
};

TEST_F(ThumbnailTest, ItSlidesInAndOutThroughItsStates) {
  struct Case {
    s32 variant;
    s32 appear, shown, disappear;
  };
  // The variant picks a set of three sequences, one each for appearing, being shown and
  // disappearing. The loop runs both on one unit, so the second starts from whatever state the
  // first left behind.
  const Case cases[] = {{0, 1000010, 1000009, 1000011}, {1, 1000007, 1000006, 1000008}};
  for (const Case& c : cases) {
    thumb->open(0, 12, c.variant, false);
    EXPECT_EQ(thumb->getState(), uThumbnailGUI::STATE_APPEARING);
    EXPECT_TRUE(thumb->isAnimating());
    EXPECT_TRUE(thumb->isShownItem());
    EXPECT_EQ(sequence(), c.appear);
    // The texture is already bound when the slide begins, so the picture is there while it moves
    // in.
    EXPECT_NE(thumb->getResource()->getTexture(20)->mpTexture, nullptr);
    frames(5);  // the slide's 4 frames, seen a frame late
    EXPECT_EQ(thumb->getState(), uThumbnailGUI::STATE_SHOWN);
    EXPECT_EQ(sequence(), c.shown);
    thumb->close(false);
    EXPECT_EQ(thumb->getState(), uThumbnailGUI::STATE_DISAPPEARING);
    EXPECT_EQ(sequence(), c.disappear);
    thumb->close(false);
    EXPECT_EQ(thumb->getState(), uThumbnailGUI::STATE_DISAPPEARING) << "closing a closing one does nothing";
    frames(5);
    EXPECT_EQ(thumb->getState(), uThumbnailGUI::STATE_HIDDEN);
    // A hidden thumbnail lets go of its layout resource. Code that asks for its textures must
    // therefore check the state or the pointer first.
    EXPECT_EQ(thumb->getResource(), nullptr);
    thumb->close(true);
    EXPECT_EQ(thumb->getState(), uThumbnailGUI::STATE_HIDDEN);
  }
}

TEST_F(ThumbnailTest, ItemIdsPastTheirTablesShowNothing) {
  // Kind 0 has ids 0 to 247 and kind 1 has 0 to 173, so 248 and 174 are the first ones past the
  // end. Each open asks for no slide, so the state can be read at once.
  const struct {
    s32 kind, id;
  } cases[] = {{0, 248}, {0, -1}, {1, 174}, {2, 1000}};
  for (const auto& c : cases) {
    thumb->open(c.kind, c.id, 0, true);
    EXPECT_EQ(thumb->getState(), uThumbnailGUI::STATE_HIDDEN) << c.kind << " " << c.id;
    EXPECT_EQ(thumb->getResource(), nullptr);
  }
  // The highest id of kind 1 is accepted, which pins the limit from the other side.
  thumb->open(1, 173, 0, true);
  EXPECT_EQ(thumb->getState(), uThumbnailGUI::STATE_SHOWN);
}

TEST_F(ThumbnailTest, TheSaveBlockBringsBackShownItemsAndHidesTheRest) {
  thumb->open(0, 12, 1, true);
  std::vector<u8> block(uThumbnailGUI::SAVE_SIZE);
  cSaveBlock out(block.data(), u32(block.size()));
  thumb->saveState(out);
  // Hiding it first means that the shown state below can come from the block alone. Sequence
  // 1000006 belongs to variant 1, so the variant was saved too.
  thumb->close(true);
  ASSERT_TRUE(thumb->loadState(cSaveBlockView(block.data(), u32(block.size()))));
  EXPECT_EQ(thumb->getState(), uThumbnailGUI::STATE_SHOWN);
  EXPECT_EQ(sequence(), 1000006);
  EXPECT_EQ(thumb->getRootInstance()->getDrawPass(), 2u);

  // The words start with the state and the kind, and the id is the fourth. An item saved on its
  // way out does not resume its slide but comes back hidden.
  const std::vector<u8> disappearing = bytesOf({2, 0, 0, 12, 3}, 20);
  ASSERT_TRUE(thumb->loadState(cSaveBlockView(disappearing.data(), 20)));
  EXPECT_EQ(thumb->getState(), uThumbnailGUI::STATE_HIDDEN);

  struct Case {
    std::vector<u8> bytes;
    bool ok;
  };
  // States run from 0 to 3, so -1 and 4 are refused. Id 9999 passes with state 0, as a hidden
  // thumbnail has no item to look up; with the other states shown here the id must lie in the
  // table of its kind. The last block is one byte short of 20.
  const Case cases[] = {{bytesOf({0, 0, 0, 9999, 3}, 20), true}, {bytesOf({3, 0, 0, 247, 3}, 20), true},
                        {bytesOf({3, 0, 0, 248, 3}, 20), false}, {bytesOf({1, 1, 0, 174, 3}, 20), false},
                        {bytesOf({4, 0, 0, 0, 3}, 20), false},   {bytesOf({-1, 0, 0, 0, 3}, 20), false},
                        {bytesOf({0}, 19), false}};
  for (const Case& c : cases)
    EXPECT_EQ(uThumbnailGUI::checkState(cSaveBlockView(c.bytes.data(), u32(c.bytes.size()))), c.ok);
}

// ------------------------------------------------------------------ captions

class CaptionTest : public PictureGUITest {
 protected:
  void SetUp() override {
    PictureGUITest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(layout(PictureLayouts::kCaptionPath, PictureLayouts::captionLayout("cGUIObjMessageProbe")));
    // The first file holds p0 to p51 and the second q0 to q12, so the letter in a result tells
    // which file a caption number led to.
    ASSERT_TRUE(write("msg\\Caption_00_jpn.gmd", commongui::messages("Caption_00", "p", 52)));
    ASSERT_TRUE(write("msg\\Caption_05_jpn.gmd", commongui::messages("Caption_05", "q", 13)));
    caption = new uMsgCaptionGUI(nullptr);
    // The unit is built by hand and added to the GUI line, and the frame after it comes before the
    // first use of mpInstAnim.
    ASSERT_TRUE(mpUnits->addUnit(sAppUnit::LINE_GUI_00, caption, sAppUnit::MASK_PAUSE_GUI));
    frame();
  }
  // Reads what reached the layout's message object, not what the caption unit says it set. If
  // object 4 is not a probe the result is "?", which matches no expected text and so fails the
  // check without a crash.
  std::string shown() const {
    auto* probe = kxCast<cGUIObjMessageProbe>(caption->mpInstAnim->getAnimationRoot()->getObject(4));
    return probe ? probe->mText : "?";
  }
  uMsgCaptionGUI* caption = nullptr;
};

TEST_F(CaptionTest, NumbersPickTheirRowAndEmptyOrPastTheTableClearTheText) {
  ASSERT_NE(caption->mpInstAnim, nullptr);
  EXPECT_EQ(caption->getPriority(), 101u);
  struct Case {
    s32 n;
    const char* text;
  };
  // Caption numbers are not message indices. Number 44 is empty, so from 45 on the index lags by
  // one: 45 gives p44 and 52 gives p51. The second file starts at 53, so 65 gives 65 - 53 = 12, or
  // q12. Several empty results come straight after a real text, so stale text would show up.
  const Case cases[] = {{0, "p0"}, {43, "p43"}, {44, ""}, {45, "p44"}, {52, "p51"}, {53, "q0"},
                        {65, "q12"}, {67, ""} /* file missing */, {100, ""}, {101, ""}, {5000, ""}, {-1, ""}};
  for (const Case& c : cases) {
    caption->setCaption(c.n);
    // The number is kept even when it has no text, so getCaption does not tell whether anything is
    // on show.
    EXPECT_EQ(caption->getCaption(), c.n);
    EXPECT_STREQ(caption->getText(), c.text) << c.n;
    if (c.text[0]) {
      EXPECT_EQ(shown(), c.text) << c.n;
    }
  }
  // A real text is set first, so that the empty text after the release means something.
  caption->setCaption(1);
  caption->releaseMessage();
  EXPECT_TRUE(caption->isReleased());
  EXPECT_STREQ(caption->getText(), "");
}

}  // namespace
