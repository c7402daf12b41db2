/*
 * Checks the court item tables row by row against fixed expectations, then the functions that read
 * them. The plain tests call evidence(), profile() and the detail helpers directly and need no
 * set-up. The CourtItemText tests add a GUI and small message files, so that getText() runs its
 * whole path from row to file to message in the current language. A first argument of 0 selects
 * evidence and 1 selects profiles throughout.
 */
#include "game/court/cCourtItemTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/gui/sGUI.h"
#include "tests/engine/gui/GUIResourceFixture.h"
#include "tools/builders/KxGmdBuilder.h"

namespace {

using namespace nCourtItem;

// Packs a detail word as the tables store it, so makeWord(2, 89) is 0x20000059. The id must stay
// below 1 << 28, or it would run into the kind.
u32 makeWord(u32 kind, u32 id) { return kind << 28 | id; }

TEST(CourtItemTable, DefinedAndEmptyRows) {
  // The last defined rows hold an item, the rows after them and ids off the
  // tables give empty paths and zeros.
  EXPECT_STRNE(evidence(235).nameFile, "");
  EXPECT_STRNE(profile(119).nameFile, "");
  // 236 to 247 are rows inside the table without an item, while 248, -1 and 100000 lie outside it.
  // Both sorts must give a row that can be read without a check by the caller.
  for (s32 id : {236, 240, 247, 248, -1, 100000}) {
    const EvidenceRow& r = evidence(id);
    EXPECT_STREQ(r.nameFile, "") << id;
    EXPECT_STREQ(r.captionFile, "") << id;
    EXPECT_STREQ(r.picture, "") << id;
    EXPECT_STREQ(r.pictureHQ, "") << id;
    // The OR is zero only if every field is zero, so one comparison covers all six.
    EXPECT_EQ(r.nameIndex | r.captionIndex | r.detail[0] | r.detail[1] | r.detail[2] | r.detail[3], 0u) << id;
    EXPECT_STREQ(getPicturePath(0, id), "") << id;
  }
  for (s32 id : {120, 150, 173, 174, -3}) {
    const ProfileRow& r = profile(id);
    EXPECT_STREQ(r.nameFile, "") << id;
    EXPECT_STREQ(r.ageFile, "") << id;
    EXPECT_STREQ(r.picture, "") << id;
    EXPECT_EQ(r.nameIndex | r.captionIndex | r.ageIndex, 0) << id;
  }
  EXPECT_TRUE(isDefined(0, 235));
  EXPECT_FALSE(isDefined(0, 236));
  EXPECT_TRUE(isDefined(1, 119));
  EXPECT_FALSE(isDefined(1, 120));
  // isItem() asks only whether the id is within the table, isDefined() whether the row holds
  // something: 247 passes the first, though isDefined() already fails at 236.
  EXPECT_TRUE(isItem(0, 247));
  EXPECT_FALSE(isItem(0, 248));
}

TEST(CourtItemTable, FileRunsAndPlaceholders) {
  // Row 0 names its files without the msg folder, unlike the rows below, so it is checked apart
  // from them.
  EXPECT_STREQ(evidence(0).nameFile, "evidence_name_00_jpn");
  EXPECT_STREQ(evidence(0).captionFile, "evidence_caption_00_jpn");
  EXPECT_STREQ(profile(0).nameFile, "cast_name_00_jpn");
  EXPECT_STREQ(profile(0).captionFile, "cast_caption_00_jpn");
  EXPECT_STREQ(profile(0).ageFile, "cast_age_00_jpn");

  struct Case {
    s32 row;
    const char* pair;  // "00", "05", "09", "10"
  };
  // Most rows here stand at the edge of a run, where an entry shifted by one would show: 158 still
  // uses pair 00, 159 and 179 use 05, and 180 is back on 00.
  const Case evidenceCases[] = {{1, "00"},   {158, "00"}, {159, "05"}, {179, "05"}, {180, "00"}, {181, "00"},
                                {182, "05"}, {186, "00"}, {188, "00"}, {192, "00"}, {199, "00"}, {200, "00"},
                                {218, "05"}, {219, "00"}, {220, "00"}, {221, "09"}, {231, "09"}, {232, "10"},
                                {235, "10"}};
  for (const Case& c : evidenceCases) {
    EXPECT_EQ(std::string(evidence(c.row).nameFile), std::string("msg\\evidence_name_") + c.pair + "_jpn") << c.row;
    EXPECT_EQ(std::string(evidence(c.row).captionFile), std::string("msg\\evidence_caption_") + c.pair + "_jpn")
        << c.row;
  }
  struct ProfileCase {
    s32 row;
    const char* name;  // name and age
    const char* caption;
  };
  // The caption needs its own column because its runs differ from those of name and age: row 100
  // takes name and age from 00 but its caption from 05.
  const ProfileCase profileCases[] = {{1, "00", "00"},   {98, "00", "00"},  {99, "05", "05"},  {100, "00", "05"},
                                      {101, "00", "05"}, {102, "05", "05"}, {109, "05", "05"}, {110, "00", "09"},
                                      {112, "00", "09"}, {113, "00", "10"}, {117, "00", "10"}, {118, "09", "09"},
                                      {119, "09", "09"}};
  for (const ProfileCase& c : profileCases) {
    const ProfileRow& r = profile(c.row);
    EXPECT_EQ(std::string(r.nameFile), std::string("msg\\cast_name_") + c.name + "_jpn") << c.row;
    EXPECT_EQ(std::string(r.ageFile), std::string("msg\\cast_age_") + c.name + "_jpn") << c.row;
    EXPECT_EQ(std::string(r.captionFile), std::string("msg\\cast_caption_") + c.caption + "_jpn") << c.row;
  }
}

TEST(CourtItemTable, TellingRows) {
  // Kind 1 with id 0 is a real detail. The word is not zero, so it counts, which is why the next
  // line expects 1.
  EXPECT_EQ(evidence(2).detail[0], 0x10000000u);
  EXPECT_EQ(getDetailNum(2), 1u);
  EXPECT_EQ(evidence(3).detail[0], 0x20000006u);
  EXPECT_EQ(getDetailNum(3), 1u);

  // A caption index can't be worked out from the row number: row 34 reads message 29 and row 80
  // reads message 66.
  EXPECT_EQ(evidence(34).captionIndex, 29);
  EXPECT_STREQ(evidence(34).captionFile, "msg\\evidence_caption_00_jpn");
  EXPECT_EQ(evidence(34).detail[0], 0x40000008u);
  EXPECT_EQ(getDetailNum(34), 1u);

  const u32 row50[4] = {makeWord(2, 89), makeWord(1, 14), makeWord(1, 15), makeWord(1, 16)};
  for (u32 w = 0; w < 4; ++w) EXPECT_EQ(evidence(50).detail[w], row50[w]) << w;

  EXPECT_EQ(evidence(80).captionIndex, 66);
  EXPECT_EQ(evidence(80).detail[0], makeWord(1, 29));
  EXPECT_EQ(getDetailNum(80), 1u);

  EXPECT_STREQ(evidence(233).nameFile, "msg\\evidence_name_10_jpn");
  // Indexes count within the row's own file, so row 233 is message 1 of the 10 files.
  EXPECT_EQ(evidence(233).nameIndex, 1);
  EXPECT_EQ(evidence(233).captionIndex, 1);
  EXPECT_EQ(evidence(233).detail[0], makeWord(1, 91));
  EXPECT_EQ(evidence(233).detail[1], makeWord(1, 92));
  EXPECT_EQ(getDetailNum(233), 2u);

  // Rows 234 and 235 are copies.
  const EvidenceRow &a = evidence(234), &b = evidence(235);
  EXPECT_STREQ(a.nameFile, b.nameFile);
  EXPECT_EQ(a.nameIndex, b.nameIndex);
  EXPECT_EQ(a.captionIndex, b.captionIndex);
  EXPECT_STREQ(a.picture, b.picture);
  for (u32 w = 0; w < 4; ++w) EXPECT_EQ(a.detail[w], b.detail[w]);

  const ProfileRow& p = profile(1);
  EXPECT_STREQ(p.nameFile, "msg\\cast_name_00_jpn");
  EXPECT_EQ(p.nameIndex, 1);
  EXPECT_EQ(p.captionIndex, 1);
  EXPECT_EQ(p.ageIndex, 1);
  EXPECT_STREQ(p.picture, "UI\\8_evi\\tex\\cast307_0_p_NOMIP");
  EXPECT_STREQ(p.pictureHQ, "UI\\8_evi\\tex\\cast307_0_p_BM_NOMIP_HQ");
}

TEST(CourtItemTable, DetailCountsAndKinds) {
  // One slot for each possible count, from 0 to the four words of a row; getDetailNum() is used
  // directly as the index.
  u32 perCount[5] = {};
  u32 texts = 0, events = 0, movies = 0;
  std::set<u32> textIds;
  for (s32 id = 0; id < s32(EVIDENCE_NUM); ++id) {
    const EvidenceRow& r = evidence(id);
    const u32 n = getDetailNum(r);
    ++perCount[n];
    for (u32 w = 0; w < n; ++w) {
      const u32 kind = detailKind(r.detail[w]), detail = detailId(r.detail[w]);
      if (kind == DETAIL_TEXTCUT) {
        ++texts;
        textIds.insert(detail);
        EXPECT_LE(detail, 93u) << id;
      } else if (kind == DETAIL_EVENTCUT) {
        ++events;
        EXPECT_GE(detail, 6u) << id;
        EXPECT_LE(detail, 247u) << id;
      } else {
        EXPECT_EQ(kind, DETAIL_MOVIE) << id;
        EXPECT_EQ(id, 34);
        ++movies;
      }
    }
  }
  // The counts add up to the 248 rows, empty ones included under 0. Weighted they give 100 + 2 *
  // 28 + 3 * 9 + 4 * 2 = 191 details, which matches 95 + 95 + 1 below.
  const u32 expected[5] = {109, 100, 28, 9, 2};
  for (u32 n = 0; n < 5; ++n) EXPECT_EQ(perCount[n], expected[n]) << n;
  EXPECT_EQ(texts, 95u);
  EXPECT_EQ(events, 95u);
  EXPECT_EQ(movies, 1u);
  // No id exceeds 93, so 94 different ones leave no gap, and 95 uses mean that exactly one text id
  // occurs twice.
  EXPECT_EQ(textIds.size(), 94u);  // every id 0-93
}

TEST(CourtItemTable, DetailWordsCountFromTheFirst) {
  struct Case {
    u32 words[4];
    u32 count;
  };
  // Counting stops at the first zero word: the second case has another detail in its third word,
  // yet counts 1.
  const Case cases[] = {
      {{0, 0x10000001, 0x20000007, 0}, 0},  // a first word of 0 means no detail
      {{0x10000001, 0, 0x20000007, 0}, 1},
      {{0x10000001, 0x20000007, 0x40000008, 0x10000002}, 4},
  };
  for (const Case& c : cases) {
    // Initialised by position, so this line depends on the order of the fields in EvidenceRow.
    EvidenceRow r{"", 0, "", 0, "", "", {c.words[0], c.words[1], c.words[2], c.words[3]}};
    EXPECT_EQ(getDetailNum(r), c.count);
  }
  // Bit 31 belongs to the id, bits 28-30 to the kind.
  EXPECT_EQ(detailKind(0xA0000005u), 2u);
  // The top digit A is binary 1010. Its lower three bits give kind 2, and its highest bit stays in
  // the id, which is therefore not 5.
  EXPECT_EQ(detailId(0xA0000005u), 0x80000005u);
}

TEST(CourtItemTable, PicturesNameTheirRow) {
  EXPECT_STREQ(evidence(1).picture, "UI\\8_evi\\tex\\item0_01_0_p_NOMIP");
  EXPECT_STREQ(evidence(1).pictureHQ, "UI\\8_evi\\tex\\item0_01_0_p_BM_NOMIP_HQ");
  // The name splits the row number into hundreds and the last two digits, so row 115 becomes
  // item1_15.
  EXPECT_STREQ(evidence(115).picture, "UI\\8_evi\\tex\\item1_15_0_p_jpn_NOMIP");
  EXPECT_STREQ(getPicturePath(0, 1), evidence(1).picture);
  EXPECT_STREQ(getPicturePath(1, 1), profile(1).picture);
  std::set<std::string> distinct;
  // Stops before row 235, whose picture is the same as that of row 234.
  for (s32 id = 0; id < 235; ++id) distinct.insert(evidence(id).picture);
  EXPECT_EQ(distinct.size(), 235u);
}

// Texts are read from the row's message file through the language rewrite.
class CourtItemText : public kxtest::GUIResourceFixture {
 protected:
  void SetUp() override {
    GUIResourceFixture::SetUp();
    // Without a renderer no GUI is made; gui stays null, and deleting it in TearDown does nothing.
    if (!render) return;
    gui = new sGUI();
  }
  void TearDown() override {
    // The GUI was made after the base fixture's set-up, so it goes before the base is torn down.
    delete gui;
    GUIResourceFixture::TearDown();
  }
  bool writeMessages(const std::string& file, u32 count, const std::string& prefix) {
    KxGmdBuilder b;
    b.setName(file);
    // Each text is the prefix plus its index, so a result such as "jn1" tells both the file and
    // the message it came from.
    for (u32 i = 0; i < count; ++i) b.add(prefix + std::to_string(i));
    return writeNative("msg/" + file + ".gmd", b.build());
  }
  sGUI* gui = nullptr;
};

TEST_F(CourtItemText, ReadsTheRowsMessageInItsLanguage) {
  ASSERT_TRUE(writeMessages("evidence_name_00_jpn", 3, "jn"));
  ASSERT_TRUE(writeMessages("evidence_caption_00_jpn", 3, "jc"));
  ASSERT_TRUE(writeMessages("evidence_name_00_eng", 3, "en"));
  ASSERT_TRUE(writeMessages("cast_name_00_eng", 3, "cn"));
  ASSERT_TRUE(writeMessages("cast_age_00_eng", 3, "ca"));
  // Written so that the failed age read in language 0 below can't be put down to a missing file.
  ASSERT_TRUE(writeMessages("cast_age_00_jpn", 3, "ja"));
  std::string text;
  // The rows name _jpn files. Language 0 reads them as they are and language 1 reads the _eng file
  // instead, so row 1 gives "jn1" here and "en1" later.
  gui->setLanguageIdForProperty(0, 0);
  EXPECT_TRUE(getText(0, 1, TEXT_NAME, text));
  EXPECT_EQ(text, "jn1");
  EXPECT_TRUE(getText(0, 2, TEXT_CAPTION, text));
  EXPECT_EQ(text, "jc2");
  // The age is read in language 1 only.
  EXPECT_FALSE(getText(1, 1, TEXT_AGE, text));
  EXPECT_EQ(text, "");
  gui->setLanguageIdForProperty(1, 0);
  EXPECT_TRUE(getText(0, 1, TEXT_NAME, text));
  EXPECT_EQ(text, "en1");
  EXPECT_TRUE(getText(1, 1, TEXT_NAME, text));
  EXPECT_EQ(text, "cn1");
  EXPECT_TRUE(getText(1, 2, TEXT_AGE, text));
  EXPECT_EQ(text, "ca2");
  // Evidence has no age; every file is released again.
  EXPECT_FALSE(getText(0, 1, TEXT_AGE, text));
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(CourtItemText, EmptyRowsMissingFilesAndIndexesGiveEmptyTexts) {
  // Holds messages 0 and 1 only, which puts row 5 past its end. No caption file is written, which
  // makes the missing-file case.
  ASSERT_TRUE(writeMessages("evidence_name_00_eng", 2, "en"));
  gui->setLanguageIdForProperty(1, 0);
  struct Case {
    const char* what;
    s32 kind, id;
    eText which;
  };
  const Case cases[] = {
      {"an empty evidence row", 0, 240, TEXT_NAME},
      {"an evidence id off the table", 0, 900, TEXT_CAPTION},
      {"an empty person-file row", 1, 150, TEXT_NAME},
      {"a negative id", 1, -1, TEXT_AGE},
      {"a missing file", 0, 1, TEXT_CAPTION},
      {"an index past the file", 0, 5, TEXT_NAME},
  };
  for (const Case& c : cases) {
    // Filled beforehand to prove that a failed read clears the caller's string instead of leaving
    // the old text.
    std::string text = "stale";
    EXPECT_FALSE(getText(c.kind, c.id, c.which, text)) << c.what;
    EXPECT_EQ(text, "") << c.what;
  }
  // Holds for failures too: the index past the end is found only once the file is loaded, and that
  // file must still be released.
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

}  // namespace
