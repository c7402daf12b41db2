// The read-flag table types and the page rules around a read-flag number.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/KxPropertyList.h"
#include "game/script/cScriptReadFlgTbl.h"

namespace {

TEST(ScriptReadFlgTbl, RegisteredWithTwoThousandFortyEightEmbeddedRanges) {
  const KxDTI* info = KxDTI::findByName("cScriptReadFlgInfo");
  const KxDTI* tbl = KxDTI::findByName("cScriptReadFlgTbl");
  ASSERT_NE(info, nullptr);
  ASSERT_NE(tbl, nullptr);
  // newInstance hands over a plain KxObject; the unique_ptr frees it, and `table` only borrows it.
  std::unique_ptr<KxObject> object(tbl->newInstance());
  auto* table = kxCast<cScriptReadFlgTbl>(object.get());
  ASSERT_NE(table, nullptr);

  KxPropertyList list;
  table->registerProperties(&list);
  KxProperty* p = list.findProperty("readFlg");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->getType(), KX_PROP_CLASS);
  // The property must point to the very type object that the registry returned for the entry
  // class, not just to one of the same name.
  EXPECT_EQ(p->getFieldClass(), info);
  EXPECT_EQ(p->getArrayCount(), 2048u);
  // The first and last entries stand for the whole array. A fresh range has no first flag, shown
  // by all bits set, and a length of zero.
  for (const cScriptReadFlgInfo& e : {table->readFlg[0], table->readFlg[2047]}) {
    EXPECT_EQ(e.flagNo, 0xFFFFFFFFu);
    EXPECT_EQ(e.flagNum, 0u);
    EXPECT_STREQ(e.name.c_str(), "");
  }

  KxPropertyList entry;
  table->readFlg[5].registerProperties(&entry);
  ASSERT_EQ(entry.getCount(), 3u);
  EXPECT_STREQ(entry.getProperty(0)->getName(), "name");
  EXPECT_STREQ(entry.getProperty(1)->getName(), "flagNo");
  EXPECT_STREQ(entry.getProperty(2)->getName(), "flagNum");
}

TEST(ScriptReadFlgTbl, PagesAreNumberedFromTheTagAndMarkedAtTheirEnd) {
  auto flags = std::make_unique<cReadFlag>();
  // This counter holds the number of the page now on show. finishPage marks that number first and
  // then steps it, so 100 is marked and 101 is left as the next page, still unread.
  u32 page = 100;  // the "RDFG" tag's argument
  cScriptReadFlgTbl::finishPage(*flags, &page);
  EXPECT_TRUE(flags->is(100));
  EXPECT_EQ(page, 101u);
  EXPECT_FALSE(cScriptReadFlgTbl::isPageRead(*flags, page, false, false));
  cScriptReadFlgTbl::finishPage(*flags, &page);
  EXPECT_TRUE(cScriptReadFlgTbl::isPageRead(*flags, 101, false, false));
  EXPECT_EQ(page, 102u);
}

TEST(ScriptReadFlgTbl, NumbersThatNameNoFlag) {
  // `marks` is checked twice: as the answer of isPageRead, and as whether any bit of the set was
  // written.
  struct Case {
    u32 page;
    bool marks;
    u32 after;
  };
  // The set holds flags 0 to 134999. Finishing the last one still steps the page to 135000, but
  // from there on the number neither marks nor moves, so it cannot wrap round to a valid flag.
  const Case cases[] = {
      {cScriptReadFlgTbl::NO_PAGE, false, cScriptReadFlgTbl::NO_PAGE},  // a label without a tag
      {134999, true, 135000},   // the last flag of the set
      {135000, false, 135000},  // past the set: no flag, and nothing written
      {0xFFFFFFF0u, false, 0xFFFFFFF0u},
  };
  for (const Case& c : cases) {
    // Each case gets a new set, so a bit written by one cannot show up in the next.
    auto flags = std::make_unique<cReadFlag>();
    u32 page = c.page;
    cScriptReadFlgTbl::finishPage(*flags, &page);
    EXPECT_EQ(page, c.after) << c.page;
    EXPECT_EQ(cScriptReadFlgTbl::isPageRead(*flags, c.page, false, false), c.marks) << c.page;
    u32 words = 0;
    // All words are joined, so a bit written at a wrong place is caught as well as one at the
    // expected place.
    for (u32 w : flags->mRaw) words |= w;
    EXPECT_EQ(words != 0, c.marks) << c.page;
  }
}

TEST(ScriptReadFlgTbl, ReadTest) {
  auto flags = std::make_unique<cReadFlag>();
  flags->on(7);
  struct Case {
    u32 page;
    bool twoSpeaker, skipForbidden, read;
  };
  // A ban on skipping decides before the other tests: the last case counts as read although it has
  // no page number and two speakers. Without the ban, two speakers make even the marked page 7
  // unread.
  const Case cases[] = {
      {7, false, false, true},
      {7, true, false, false},  // two-speaker pages count as unread
      {8, false, false, false},
      {8, false, true, true},  // skipping forbidden: every page is read
      {cScriptReadFlgTbl::NO_PAGE, false, false, false},
      {cScriptReadFlgTbl::NO_PAGE, true, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cScriptReadFlgTbl::isPageRead(*flags, c.page, c.twoSpeaker, c.skipForbidden), c.read)
        << c.page << " " << c.twoSpeaker << " " << c.skipForbidden;
}

}  // namespace
