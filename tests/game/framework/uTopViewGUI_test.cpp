// The top view through the unit hub: opening a demo row with its zoom, the
// draw-pass and priority rules, sequences (and a layout without any), the
// hide flag, closing a frame late, save and restore; and the picture tables
// with their path rules.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/framework/cAppParamPicture.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/uFader.h"
#include "game/framework/uTopViewGUI.h"
#include "tests/game/framework/PictureGUIFixture.h"

namespace {

// Runs one single-row file per table through makeFile, with every value given as text whatever its
// field's type. A non-empty result is the whole check, so the failure message carries the table
// name to show which case broke.
TEST(PictureTables, EveryTableTakesItsFieldsByName) {
  struct Case {
    const char* table;
    AppParamTables::Row row;
  };
  const Case cases[] = {
      {"APP_PARAM_EVENTCUT", {{"type", "3"}, {"path", "a"}, {"iospath", "b"}, {"topview", "-1"}, {"sequence", "2"}, {"scenario", "5"}}},
      {"APP_PARAM_EVENTCUT_BG", {{"z", "1.5"}, {"z_i", "-2"}}},
      {"APP_PARAM_EVENTCUT_TEST", {{"num", "1"}, {"isAnime", "0"}, {"isDLC", "1"}, {"ID", "0"}}},
      {"APP_PARAM_ID_ANIME",
       {{"path", "m"}, {"subtitlePath", "s"}, {"bgmNo", "1"}, {"galleryBgmNo", "2"}, {"scenario", "3"}, {"fps", "30"},
        {"isNoise", "1"}, {"isPlaySe", "0"}, {"isDisableSkip", "1"}}},
      {"APP_PARAM_MOVIE_TEST", {{"id", "1"}, {"isDLC", "0"}, {"num", "2"}}},
      {"APP_PARAM_ID_POINT_OUT_MOVIE", {{"movieNum", "2"}, {"movie00", "a"}, {"movie01", "b"}}},
      {"APP_PARAM_DEMO", {{"resPath", "r"}, {"hitPath", "h"}, {"hide", "1"}}},
      {"APP_PARAM_ID_DEMO", {{"path", "p"}}},
      {"APP_PARAM_CREDIT_TEXT",
       {{"sequence", "1"}, {"job00", "a"}, {"job01", "b"}, {"job02", "c"}, {"job03", "d"}, {"name00", "e"},
        {"name01", "f"}, {"name02", "g"}, {"name_s00", "h"}, {"name_s01", "i"}}},
  };
  for (const Case& c : cases) EXPECT_FALSE(AppParamTables::makeFile(c.table, {c.row}).empty()) << c.table;

  // A default entry counts as empty, and setting isAnime alone, with the other fields untouched,
  // is enough to make it count as filled.
  APP_PARAM_EVENTCUT_TEST::PARAM entry;
  EXPECT_TRUE(entry.isEmpty()) << "no cut and no animation";
  entry.isAnime = 1;
  EXPECT_FALSE(entry.isEmpty());
}

TEST(PictureTables, OnlyAWholeLanguagePartBecomesEnglishOutsideJapanese) {
  struct Case {
    const char* source;
    bool japanese;
    const char* expected;
  };
  // "_jpn" is swapped when the string ends there or when a backslash or another underscore
  // follows, which is why "a_jpn_jpn" changes twice. A following letter or digit, as in "_jpnx"
  // and "_jpn2", makes it part of a longer word and it stays. The Japanese flag leaves the path as
  // it is.
  const Case cases[] = {
      {"ev\\cut_jpn", true, "ev\\cut_jpn"},     {"ev\\cut_jpn", false, "ev\\cut_eng"},
      {"ev_jpn\\cut", false, "ev_eng\\cut"},    {"ev\\cut_jpnx", false, "ev\\cut_jpnx"},
      {"ev\\cut_jpn2", false, "ev\\cut_jpn2"},  {"a_jpn_jpn", false, "a_eng_eng"},
  };
  for (const Case& c : cases) {
    char out[nAppPicture::PATH_LENGTH + 1];
    nAppPicture::copyPicturePath(out, c.source, nAppPicture::PATH_LENGTH, c.japanese);
    EXPECT_STREQ(out, c.expected) << c.source;
  }
  const std::string longPath(300, 'p');
  char out[nAppPicture::PATH_LENGTH + 1];
  // 300 characters exceed the limit, so the copy stops at PATH_LENGTH and the terminator takes the
  // extra byte of the buffer. The null source afterwards reuses the filled buffer, so the empty
  // result shows that the old text was overwritten.
  nAppPicture::copyPicturePath(out, longPath.c_str(), nAppPicture::PATH_LENGTH, false);
  EXPECT_EQ(std::strlen(out), nAppPicture::PATH_LENGTH);
  nAppPicture::copyPicturePath(out, nullptr, nAppPicture::PATH_LENGTH, false);
  EXPECT_STREQ(out, "");
}

TEST(PictureTables, SubtitlePathsAreCutTo63Characters) {
  char message[nAppPicture::SUBTITLE_LENGTH + 1], movie[nAppPicture::SUBTITLE_LENGTH + 1];
  nAppPicture::subtitlePaths("op", message, movie);
  EXPECT_STREQ(message, "msg\\subtitles\\op_jpn");
  EXPECT_STREQ(movie, "movie\\subtitles\\op_jpn");
  // The folder prefixes take 14 and 16 characters, so a 100-character name overruns both limits.
  // Just the lengths are compared here, not which characters survive the cut.
  const std::string name(100, 'n');
  nAppPicture::subtitlePaths(name.c_str(), message, movie);
  EXPECT_EQ(std::strlen(message), 63u);
  EXPECT_EQ(std::strlen(movie), 63u);
}

constexpr const char* kPage = "UI\\demo\\page";
// The path matters as well as the content: the row using it gets draw pass 2 where the plain page
// gets 3, and leaves the part's priority alone.
constexpr const char* kTutorial = "UI\\demo\\Tutorial_SCE1_a";
constexpr const char* kEmpty = "UI\\demo\\empty";
constexpr const char* kWrong = "UI\\demo\\wrong";

// Writes the layouts and the demo table before the hub creates the view, then keeps raw pointers
// to the view and its first part. A test that calls deleteTopViewGUI must not use top or part
// afterwards.
class TopViewTest : public PictureGUITest {
 protected:
  void SetUp() override {
    PictureGUITest::SetUp();
    if (HasFatalFailure()) return;
    // A sequence index picks from this list by position, so index 1 plays 1001 and index 2 plays
    // 1002.
    ASSERT_TRUE(layout(kPage, PictureLayouts::demoLayout({1000, 1001, 1002})));
    ASSERT_TRUE(layout(kTutorial, PictureLayouts::demoLayout({1000})));
    ASSERT_TRUE(layout(kEmpty, PictureLayouts::demoLayout({})));
    // The last argument changes the class of the layout's instances, so the part can open this
    // layout and still have no frame or animation instance.
    ASSERT_TRUE(layout(kWrong, PictureLayouts::demoLayout({1000}, 10, false, "cGUIInstNull")));
    // Rows 0 to 50 show the page; 1 hides the scene's GUIs; 2 to 4 are the odd ones.
    AppParamTables::Rows rows(51, AppParamTables::Row{{"resPath", kPage}});
    rows[1]["hide"] = "1";
    rows[2]["resPath"] = kTutorial;
    rows[3]["resPath"] = kEmpty;
    rows[4]["resPath"] = kWrong;
    rows[5]["resPath"] = "UI\\demo\\missing";
    ASSERT_TRUE(table("APP_PARAM_DEMO", rows));
    mpUnits->createTopViewGUI();
    frame();
    top = mpUnits->getTopViewGUI().get();
    ASSERT_NE(top, nullptr);
    part = top->getPart(0);
    ASSERT_NE(part, nullptr);
  }
  // Needs an open part with a frame instance; the pointer is not checked.
  KxVector4 tint() const { return part->getFrameInstance()->getColorScaleForProperty(); }

  uTopViewGUI* top = nullptr;
  uTopViewGUIImpl* part = nullptr;
};

TEST_F(TopViewTest, BothPartsSitOnTheirLineWithTheirPriorities) {
  for (s32 n = 0; n < 2; ++n) {
    uTopViewGUIImpl* p = top->getPart(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getMoveLine(), u32(sAppUnit::LINE_GUI_00));
    // Comparing the masked value with the whole mask demands every bit of it, where a plain
    // non-zero test would pass on one.
    EXPECT_EQ(p->getUnitGroup() & sAppUnit::MASK_PAUSE_GUI_EXCEPT_MOVIE, sAppUnit::MASK_PAUSE_GUI_EXCEPT_MOVIE);
    EXPECT_EQ(p->getPriority(), n == 0 ? 1u : 300u);
    EXPECT_FALSE(p->getTrans()) << "nothing to draw yet";
  }
  EXPECT_EQ(top->getPart(2), nullptr);
}

// The zoom drives the frame's tint and the animation's scale together: both start at 0.2, with
// alpha staying at 1, and both end at 1.
TEST_F(TopViewTest, AZoomInGrowsFromAFifthToFullSizeWithoutOvershoot) {
  top->open(0, 1, 0, true, false);
  ASSERT_TRUE(part->isOpen());
  ASSERT_NE(part->getFrameInstance(), nullptr);
  ASSERT_NE(part->getAnimationInstance(), nullptr);
  EXPECT_TRUE(part->getTrans());
  EXPECT_EQ(part->getFrameInstance()->getResolutionAdjust(), 5u);
  EXPECT_EQ(part->getAnimationInstance()->getSequenceId(), 1001);
  EXPECT_EQ(tint(), KxVector4(0.2f, 0.2f, 0.2f, 1));
  EXPECT_FLOAT_EQ(part->getAnimationInstance()->getScaleX(), 0.2f);
  f32 last = part->getZoom();
  // Twelve frames are enough for the zoom to finish. The value may rest at 1 once there, hence the
  // greater-or-equal check, but it may not fall back or pass 1.
  for (u32 i = 0; i < 12; ++i) {
    frame();
    EXPECT_GE(part->getZoom(), last);
    EXPECT_LE(part->getZoom(), 1.0f);
    last = part->getZoom();
  }
  EXPECT_EQ(part->getZoom(), 1.0f);
  EXPECT_EQ(tint(), KxVector4(1, 1, 1, 1));
  EXPECT_FLOAT_EQ(part->getAnimationInstance()->getScaleY(), 1.0f);
}

TEST_F(TopViewTest, PriorityAndDrawPassFollowTheRowSequenceAndPath) {
  struct Case {
    s32 row, sequence;
    bool front;
    u32 priority, pass;
  };
  // The sequence at which a page drops from priority 200 to 1 depends on the row: 14 for row 49,
  // 15 for row 50. The front flag lifts row 50, sequence 15 from 1 to 255 and moves it from pass 3
  // to 2. The cases share one part, so their order counts: the tutorial row comes last and shows
  // the 1 left by row 0.
  const Case cases[] = {
      {49, 13, false, 200, 2}, {49, 14, false, 1, 3},  {50, 13, false, 200, 2}, {50, 14, false, 200, 2},
      {50, 15, false, 1, 3},   {50, 15, true, 255, 2}, {0, 0, false, 1, 3},     {2, 0, false, 1, 2},
  };
  for (const Case& c : cases) {
    top->open(c.row, c.sequence, 0, false, c.front);
    EXPECT_EQ(part->getPriority(), c.priority) << c.row << " " << c.sequence;
    EXPECT_EQ(part->getFrameInstance()->getDrawPass(), c.pass) << c.row << " " << c.sequence;
    EXPECT_EQ(top->getSequenceIndex(0), c.sequence) << "the index as given";
  }
  // Leaves 255 on the part first, a value the tutorial page would not show unless it was carried
  // over.
  top->open(50, 15, 0, false, true);
  top->open(2, 0, 0, false, false);
  EXPECT_EQ(part->getPriority(), 255u) << "a tutorial page keeps the priority it had";
}

TEST_F(TopViewTest, SequencesPastTheEndSelectTheLastAndALayoutWithoutAnySelectsNone) {
  // The page has three sequences, so index 7 falls back to the last, 1002. The choice stays
  // pending until a frame lets the animation take it up.
  top->open(0, 7, 0, false, false);
  EXPECT_EQ(part->getAnimationInstance()->getSequenceId(), 1002);
  EXPECT_TRUE(top->isSequencePending(0));
  frame();
  EXPECT_FALSE(top->isSequencePending(0)) << "the animation plays it";
  top->setSequence(1, 0);
  EXPECT_EQ(part->getAnimationInstance()->getSequenceId(), 1001);
  EXPECT_TRUE(top->isSequencePending(0));

  // With no sequences nothing can become pending, yet the requested index is still remembered and
  // read back as 2.
  top->open(3, 0, 0, false, false);
  ASSERT_TRUE(part->isOpen());
  EXPECT_EQ(part->getSequenceNum(), 0u);
  EXPECT_FALSE(top->isSequencePending(0));
  top->setSequence(2, 0);
  frames(2);
  EXPECT_EQ(top->getSequenceIndex(0), 2);
}

TEST_F(TopViewTest, InstancesOfAnotherClassAndMissingLayoutsLeaveThePartEmpty) {
  top->open(4, 0, 0, true, false);
  ASSERT_TRUE(part->isOpen());
  EXPECT_EQ(part->getFrameInstance(), nullptr);
  EXPECT_EQ(part->getAnimationInstance(), nullptr);
  // These calls reach a part that is open but has no instances, so each must cope with null;
  // getting through the frames is the check.
  top->setColor(KxVector4(0.5f, 0.5f, 0.5f, 1), 0);
  top->setFrame(0, 3);
  top->setSpeed(0, 2);
  top->setPositionX(0, 4);
  frames(3);

  // Row 5 names a layout that was not written, 51 is one past the last of the 51 rows, and -1 is
  // below the first. The first pass also replaces the picture still open from row 4.
  for (s32 row : {5, 51, -1}) {
    top->open(row, 0, 0, false, false);
    EXPECT_FALSE(part->isOpen()) << row;
    EXPECT_FALSE(part->getTrans()) << row;
    frame();
  }
}

TEST_F(TopViewTest, AHideRowKeepsFlag16UntilTheCloseStepOrTheKill) {
  top->open(1, 0, 0, false, false);
  EXPECT_TRUE(systemFlag(16));
  // Closing takes two steps: drawing stops at once, while the layout, the row and flag 16 are held
  // until the next move.
  top->close(0);
  EXPECT_FALSE(part->getTrans()) << "hidden at once";
  EXPECT_TRUE(part->isOpen()) << "released at the next move";
  EXPECT_TRUE(systemFlag(16));
  frame();
  EXPECT_FALSE(part->isOpen());
  EXPECT_FALSE(systemFlag(16));
  EXPECT_EQ(part->getRow(), -1);
  EXPECT_EQ(top->getSequenceIndex(0), -1);

  // Uses the second part and skips close, so the flag has to be dropped by the deletion itself.
  top->open(1, 0, 1, false, false);
  EXPECT_TRUE(systemFlag(16));
  mpUnits->deleteTopViewGUI();
  frames(2);
  EXPECT_FALSE(systemFlag(16));
}

TEST_F(TopViewTest, ThePictureFaderTintsTheFrameOnlyWhileAPictureIsOpen) {
  sAppFilter filters;
  filters.createFilters();
  sAppFade fade;
  fade.setup();
  frame();
  uBgFader* ev = fade.mpEvFader.get();
  ASSERT_NE(ev, nullptr);
  // This colour is requested while no picture is open, so the picture opened next still starts
  // untinted. The same kind of request made with the picture open does reach the frame.
  ev->request(ev->mValue, KxVector4(0.25f, 0.5f, 0.75f, 1), 0);
  frames(2);
  top->open(0, 0, 0, false, false);
  EXPECT_EQ(tint(), KxVector4(1, 1, 1, 1)) << "no picture took the tint before";
  ev->request(ev->mValue, KxVector4(0.5f, 0.5f, 0.5f, 1), 0);
  frames(2);
  EXPECT_EQ(tint(), KxVector4(0.5f, 0.5f, 0.5f, 1));
  top->close(0);
  EXPECT_EQ(ev->mEnd, KxVector4::ONE) << "closing clears the tint";
  frames(2);
  // The filters and the fade are locals that end with this body, before TearDown, so the view is
  // deleted and given two frames to go while they still exist.
  mpUnits->deleteTopViewGUI();
  frames(2);
}

TEST_F(TopViewTest, ASavedPictureComesBackAtTheEndOfItsSequence) {
  top->open(0, 1, 0, true, true);
  frames(2);
  std::vector<u8> bytes(uTopViewGUI::SAVE_SIZE);
  cSaveBlock out(bytes.data(), u32(bytes.size()));
  top->saveState(out);
  // The state packs the row into the low 32 bits and the sequence index into the high 32, so row 0
  // with sequence 1 gives 1 << 32.
  EXPECT_EQ(top->getState(), u64(1) << 32);

  mpUnits->deleteTopViewGUI();
  frames(2);
  mpUnits->createTopViewGUI();
  frame();
  uTopViewGUI* again = mpUnits->getTopViewGUI().get();
  ASSERT_TRUE(again->loadState(cSaveBlockView(bytes.data(), u32(bytes.size()))));
  uTopViewGUIImpl* p = again->getPart(0);
  ASSERT_TRUE(p->isOpen());
  EXPECT_EQ(p->getRow(), 0);
  EXPECT_EQ(p->getSequenceIndex(), 1);
  EXPECT_EQ(p->getZoom(), 1.0f) << "no zoom on restore";
  EXPECT_EQ(p->getPriority(), 1u) << "nor the front flag";
  EXPECT_EQ(p->getAnimationInstance()->getFrame(), 10.0f);

  // The inner u32 cast keeps the sign from spreading: the low half reads as row -1 while the
  // sequence half stays 0.
  again->setState(u64(u32(-1)));
  EXPECT_EQ(p->getRow(), 0) << "a negative row does nothing";
}

TEST_F(TopViewTest, TheSaveCheckTakesANegativeRowOrOneTheTableHas) {
  struct Case {
    s32 row;
    u32 room;
    bool ok;
  };
  // The row sits in the first four bytes and the rest stay zero. 50 is the table's last row and 51
  // the first one refused; a room of 7 is one byte short, so it fails even with a valid row.
  const Case cases[] = {{-1, 8, true}, {-7, 8, true}, {0, 8, true}, {50, 8, true}, {51, 8, false}, {0, 7, false}};
  for (const Case& c : cases) {
    u8 bytes[8] = {};
    std::memcpy(bytes, &c.row, 4);
    EXPECT_EQ(uTopViewGUI::checkState(cSaveBlockView(bytes, c.room)), c.ok) << c.row << " " << c.room;
  }
}

}  // namespace
