// The emotion scope's built-in tables against the hand-written listing
// beside this test, value by value; the page manager's operations, its saved
// block and the blocks it refuses; the read bits under the skip modes; and
// the three record kinds kept for scope data.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "game/framework/sAppFlag.h"
#include "game/script/nScriptScenario.h"
#include "game/special/cKokoroScopePageMgr.h"
#include "game/special/cKokoroTestimony.h"
#include "game/special/nKokoroScopeTable.h"
#include "tests/game/special/KokoroScopeTablesListing.h"

namespace {

namespace T = nKokoroScopeTable;
using Mgr = cKokoroScopePageMgr;

// A null becomes visible text here, because building a std::string from a null pointer is
// undefined and would crash the test instead of failing it.
std::string str(const char* s) { return s ? s : "<null>"; }

// ---- the tables against the listing ----

struct Counts {
  // Scope lines are not tallied. The images counter does double duty: its value before each
  // increment is the table row the next picture line is held against.
  u32 testimonies = 0, statements = 0, files = 0, images = 0;
};

// Takes the stream just after the word "statements". The function returns void because the ASSERT
// macros need that; a failed one leaves only this helper, and the caller goes on with the next
// listing line.
void checkStatements(std::istringstream& in, Counts* seen) {
  s32 scope = 0, testimony = 0;
  // Reading the testimony number stops at the colon, so "1 0:" gives 1, 0 and then ":" here.
  // Without this read the colon would stick to the first statement.
  std::string colon;
  in >> scope >> testimony >> colon;
  const T::KOKORO_TESTIMONY* t = T::getTestimony(scope, testimony);
  ASSERT_NE(t, nullptr);
  std::string rest;
  std::getline(in, rest);
  std::stringstream items(rest);
  std::string item;
  u32 n = 0;
  while (std::getline(items, item, ';')) {
    SCOPED_TRACE(item);
    // This must come before the row is fetched, since n indexes the built-in array: a listing with
    // one statement too many would otherwise read past its end.
    ASSERT_LT(n, t->statementCount);
    const T::KOKORO_STATEMENT& s = t->statements[n++];
    std::istringstream words(item);
    std::string form;
    words >> form;
    // With the slashes turned to blanks, plain stream reads can split the form: "0/3/2/100/0013"
    // becomes "0 3 2 100 0013".
    for (char& c : form)
      if (c == '/') c = ' ';
    std::istringstream f(form);
    s32 insert, msg, image, sceneNo;
    // Kept as text because a number would lose its leading zeros: "0013" has to give the levels 0,
    // 0, 1 and 3 for emotions 0 to 3.
    std::string levels;
    f >> insert >> msg >> image >> sceneNo >> levels;
    ASSERT_EQ(levels.size(), 4u);
    EXPECT_EQ(s.insert, insert);
    EXPECT_EQ(s.msgNo, msg);
    EXPECT_EQ(s.imageNo, image);
    EXPECT_EQ(s.sceneNo, sceneNo);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(s.level[i], levels[i] - '0') << i;
    // A statement listed without an answer must hold -1, so these defaults are compared as they
    // stand when no keyword follows the form.
    s32 emotion = -1, piece = -1;
    std::string key;
    while (words >> key) {
      if (key == "answerEmotion") words >> emotion;
      else if (key == "answerPiece") words >> piece;
      else ADD_FAILURE() << key;
    }
    EXPECT_EQ(s.answerEmotion, emotion);
    EXPECT_EQ(s.answerPiece, piece);
    // The listing has no notation for the alternative answers, so they are required to be unset in
    // each statement it names.
    EXPECT_EQ(s.altEmotion, -1);
    EXPECT_EQ(s.altPiece, -1);
    ++seen->statements;
  }
  // The check inside the loop catches too many listed statements; this one catches too few.
  EXPECT_EQ(n, t->statementCount);
}

TEST(KokoroScopeTables, EveryValueIsTheListings) {
  std::istringstream lines(kxtest::kKokoroScopeListing);
  std::string line;
  Counts seen;
  std::vector<u32> imageRows;  // the row each listed picture should be
  while (std::getline(lines, line)) {
    // The raw string starts with a line break right after its opening parenthesis, so the first
    // line read is empty.
    if (line.empty()) continue;
    SCOPED_TRACE(line);
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "testimony") {
      s32 scope, index;
      u32 count, pointing;
      s32 caption, backlog;
      in >> scope >> index >> count >> pointing >> caption >> backlog;
      const T::KOKORO_TESTIMONY* t = T::getTestimony(scope, index);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->statementCount, count);
      EXPECT_EQ(t->pointing, pointing);
      EXPECT_EQ(t->captionMsgNo, caption);
      EXPECT_EQ(t->backlogBase, backlog);
      EXPECT_NE(t->statements, nullptr);
      ++seen.testimonies;
    } else if (kind == "scope") {
      s32 scope;
      u32 count;
      in >> scope >> count;
      const T::KOKORO_SCOPE* s = T::getScope(scope);
      ASSERT_NE(s, nullptr);
      // Fatal on a mismatch, because the count from the listing is used below to index the table's
      // own rows.
      ASSERT_EQ(s->testimonyCount, count);
      // Scope 0 has no rows and therefore no terminator; with an unsigned count of 0, count - 1
      // would wrap round to a huge index.
      if (count == 0) continue;
      // The last row is the terminator.
      const T::KOKORO_TESTIMONY& end = s->testimonies[count - 1];
      EXPECT_EQ(end.statementCount, 0u);
      EXPECT_EQ(end.captionMsgNo, -1);
    } else if (kind == "statements") {
      checkStatements(in, &seen);
    } else if (kind == "file") {
      s32 scope, speaker;
      std::string p[4];
      in >> scope >> p[0] >> p[1] >> p[2] >> p[3] >> speaker;
      const T::KOKORO_FILE* f = T::getFile(scope);
      ASSERT_NE(f, nullptr);
      const char* got[4] = {f->archive, f->imageGUI, f->statementMsg, f->font};
      for (u32 i = 0; i < 4; ++i) EXPECT_EQ(str(got[i]), p[i] == "-" ? "" : p[i]) << i;
      EXPECT_EQ(f->speaker, speaker);
      ++seen.files;
    } else if (kind == "image") {
      s32 scope;
      std::string name;
      in >> scope >> name;
      // The listing gives no row number, so picture lines must stand in table order. Scope 1 has
      // five pictures, rows 0 to 4, which puts the first picture of scope 2 at row 5.
      const u32 row = seen.images++;
      const T::KOKORO_IMAGE* image = T::getImage(s32(row));
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->scope, u32(scope));
      EXPECT_EQ(str(image->name), name);
      s32 id, msg;
      std::string piece;
      u32 i = 0;
      // Ends when the line has no further complete triple. A picture listed without pieces, such
      // as image2 of scope 4, never enters the loop, and all its slots are then checked as absent.
      while (in >> id >> piece >> msg) {
        ASSERT_LT(i, T::PIECE_NUM);
        EXPECT_EQ(T::getPieceId(*image, i), id) << i;
        EXPECT_EQ(str(image->pieces[i].name), piece) << i;
        EXPECT_EQ(image->pieces[i].nameMsgNo, msg) << i;
        ++i;
      }
      for (; i < T::PIECE_NUM; ++i) {
        EXPECT_EQ(T::getPieceId(*image, i), -1) << "absent " << i;
        EXPECT_EQ(image->pieces[i].name, nullptr);
      }
    } else {
      ADD_FAILURE() << "unknown line";
    }
  }
  // These totals catch lines dropped from the listing, which the loop alone would not notice. The
  // statements add up as 12 + 24 + 13 + 19 = 68 for scopes 1 to 4.
  EXPECT_EQ(seen.testimonies, 15u);
  EXPECT_EQ(seen.statements, 68u);
  EXPECT_EQ(seen.files, 6u);
  EXPECT_EQ(seen.images, 19u);
  // The rows after the 19 listed pictures must be empty: they carry scope 0 and have no first
  // piece.
  for (u32 row = 19; row < T::IMAGE_NUM; ++row) {
    const T::KOKORO_IMAGE* image = T::getImage(s32(row));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->scope, 0u) << row;
    EXPECT_EQ(T::getPieceId(*image, 0), -1) << row;
  }
}

TEST(KokoroScopeTables, LookupsOutsideTheTablesGiveNull) {
  EXPECT_EQ(T::getScope(-1), nullptr);
  EXPECT_EQ(T::getScope(5), nullptr);
  EXPECT_EQ(T::getTestimony(0, 0), nullptr) << "scope 0 has no rows";
  EXPECT_EQ(T::getTestimony(1, 4), nullptr);
  EXPECT_NE(T::getTestimony(1, 3), nullptr) << "the terminator is a row";
  EXPECT_EQ(T::getStatement(1, 3, 0), nullptr) << "the terminator has no statements";
  // This testimony has seven statements, indexes 0 to 6, so 7 is the first index outside.
  EXPECT_EQ(T::getStatement(2, 3, 7), nullptr);
  EXPECT_EQ(T::getStatement(2, 3, -1), nullptr);
  EXPECT_EQ(T::getFile(6), nullptr);
  EXPECT_EQ(T::getImage(51), nullptr);
  EXPECT_EQ(T::getImage(-1), nullptr);
  // A scope's pictures count among its own rows.
  EXPECT_EQ(T::getScopeImage(2, 0), T::getImage(5));
  // Scopes 1 to 3 take 5 + 4 + 4 = 13 rows, so scope 4 starts at row 13 and its picture 5 is row
  // 18.
  EXPECT_EQ(T::getScopeImage(4, 5), T::getImage(18));
  EXPECT_EQ(T::getScopeImage(4, 6), nullptr);
  EXPECT_EQ(T::getScopeImage(0, 0), nullptr) << "empty rows are no scope's";
  EXPECT_EQ(T::getPieceId(*T::getImage(0), T::PIECE_NUM), -1);
}

// ---- the page manager ----

const T::KOKORO_STATEMENT* row(u32 i) { return &T::getTestimony(2, 3)->statements[i % 7]; }

// The statement indexes of the pages in order.
std::vector<u32> order(const Mgr& m) {
  std::vector<u32> out;
  for (u32 i = 0; i < m.getCount(); ++i) out.push_back(m.getPage(i)->statementIndex);
  return out;
}

// Twelve pages are filled from a testimony of seven statements, which is why row() wraps its
// index: page 8 shares the statement of page 1.
TEST(KokoroScopePageMgr, InsertShiftsTheLaterPagesAndTheTwelfthFallsOff) {
  struct Case {
    const char* what;
    u32 before;  // pages 0..before-1 appended first
    u32 position;
    std::vector<u32> want;
  } cases[] = {
      {"into an empty manager", 0, 5, {100}},
      {"at the front", 3, 0, {100, 0, 1, 2}},
      {"in the middle", 3, 1, {0, 100, 1, 2}},
      {"past the end appends", 3, 9, {0, 1, 2, 100}},
      {"full: the last falls off", 12, 0, {100, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"full, at the last", 12, 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100}},
      {"full, past the end: the new page is the one to fall off", 12, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mgr m;
    for (u32 i = 0; i < c.before; ++i) m.insertPage(i, i, row(i));
    // Each old page gets one visit and the new one none, so the counts checked below show whether
    // they moved along with their pages.
    for (u32 i = 0; i < c.before; ++i) m.incVisitCount(i);
    m.insertPage(c.position, 100, row(3));
    EXPECT_EQ(order(m), c.want);
    EXPECT_LE(m.getCount(), Mgr::PAGE_MAX);
    for (u32 i = 0; i < m.getCount(); ++i) {
      const bool fresh = m.getPage(i)->statementIndex == 100;
      EXPECT_EQ(m.getVisitCount(i), fresh ? 0u : 1u) << i;
      // The new page needs its own branch: its index 100 is only a marker, and row(100) would wrap
      // to statement 2 while the page was given statement 3.
      EXPECT_EQ(m.getPage(i)->statement, fresh ? row(3) : row(m.getPage(i)->statementIndex));
    }
  }
}

TEST(KokoroScopePageMgr, PagesPastTheCountAreNeverReadOrWritten) {
  Mgr m;
  // Nothing yet: no page, current stays 0.
  EXPECT_EQ(m.getPage(0), nullptr);
  m.setCurrent(3);
  EXPECT_EQ(m.getCurrent(), 0u);
  EXPECT_EQ(m.getVisitCount(0), 0u);
  m.incVisitCount(0);
  for (u32 i = 0; i < 3; ++i) m.insertPage(i, i, row(i));
  EXPECT_EQ(m.getVisitCount(0), 0u) << "the empty manager's increment changed nothing";
  // At and past the count: 0, and no write there.
  m.incVisitCount(3);
  // The count is 3 here, so neither call may leave a trace; the page inserted at 3 next would
  // otherwise start with a visit.
  m.incVisitCount(99);
  EXPECT_EQ(m.getVisitCount(3), 0u);
  m.insertPage(3, 3, row(3));
  EXPECT_EQ(m.getVisitCount(3), 0u);
  m.incVisitCount(2);
  m.incVisitCount(2);
  EXPECT_EQ(m.getVisitCount(2), 2u);
  // setCurrent past the last page lands on the last; previous follows.
  m.setCurrent(1);
  m.setCurrent(40);
  EXPECT_EQ(m.getCurrent(), 3u);
  EXPECT_EQ(m.getPrevious(), 1u);
  // getPage also falls back to the last page for an index past the end, whereas getVisitCount
  // answers 0 there.
  EXPECT_EQ(m.getPage(40), m.getPage(3));
  m.clear();
  EXPECT_EQ(m.getCount(), 0u);
  EXPECT_EQ(m.getCurrent(), 0u);
  EXPECT_EQ(m.getPrevious(), 0u);
  EXPECT_EQ(m.getPage(0), nullptr);
}

// Reads four bytes, lowest first. The top byte is cast before its shift because a u8 promotes to a
// signed int, where a value of 0x80 or more shifted by 24 would not fit.
u32 word(const std::vector<u8>& b, u32 at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | u32(b[at + 3]) << 24; }

TEST(KokoroScopePageMgr, TheSavedBlockHoldsTheRecordsCurrentCountAndPrevious) {
  const T::KOKORO_TESTIMONY* t = T::getTestimony(2, 3);
  Mgr m;
  for (u32 i = 0; i < t->statementCount; ++i) m.insertPage(i, i, &t->statements[i]);
  m.incVisitCount(4);
  m.incVisitCount(4);
  // Going to 5 and then 4 leaves current and previous different, so a block with the two words
  // swapped would be noticed.
  m.setCurrent(5);
  m.setCurrent(4);
  // Filled with a non-zero byte so that the zeros expected below must have been written by save,
  // not left over from the buffer.
  std::vector<u8> bytes(Mgr::SAVE_SIZE, 0xAB);
  cSaveBlock out(bytes.data(), u32(bytes.size()));
  m.save(out);
  EXPECT_FALSE(out.isOverrun());
  for (u32 i = 0; i < Mgr::PAGE_MAX; ++i) {
    SCOPED_TRACE(i);
    // Twelve records of 24 bytes fill offsets 0 to 287, and the three single words follow from
    // 288. Within a record, the statement index is at 0 and the visit count at 16.
    const u32 at = i * Mgr::RECORD_SIZE;
    EXPECT_EQ(word(bytes, at), i < 7 ? i : 0u);
    for (u32 z : {4u, 8u, 12u, 20u}) EXPECT_EQ(word(bytes, at + z), 0u) << z;
    EXPECT_EQ(word(bytes, at + 16), i == 4 ? 2u : 0u);
  }
  EXPECT_EQ(word(bytes, 288), 4u) << "current";
  EXPECT_EQ(word(bytes, 292), 7u) << "count";
  EXPECT_EQ(word(bytes, 296), 5u) << "previous";

  Mgr back;
  // The testimony is passed in because the block holds statement indexes, not pointers; load looks
  // the statements up in it again.
  ASSERT_TRUE(back.load(cSaveBlockView(bytes.data(), u32(bytes.size())), t));
  EXPECT_EQ(order(back), order(m));
  EXPECT_EQ(back.getCurrent(), 4u);
  EXPECT_EQ(back.getPrevious(), 5u);
  EXPECT_EQ(back.getVisitCount(4), 2u);
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(back.getPage(i)->statement, &t->statements[i]) << "rebuilt from the row";

  // An empty manager's block loads as one.
  Mgr empty;
  std::vector<u8> none(Mgr::SAVE_SIZE, 0);
  cSaveBlock e(none.data(), u32(none.size()));
  empty.save(e);
  // Loaded over the seven pages restored above, so this also shows that a load replaces the pages
  // already there.
  ASSERT_TRUE(back.load(cSaveBlockView(none.data(), u32(none.size())), t));
  EXPECT_EQ(back.getCount(), 0u);
}

TEST(KokoroScopePageMgr, ABlockThatDoesNotFitTheTestimonyIsRefusedAndChangesNothing) {
  const T::KOKORO_TESTIMONY* t = T::getTestimony(1, 1);  // five statements
  Mgr good;
  for (u32 i = 0; i < 5; ++i) good.insertPage(i, i, &t->statements[i]);
  good.setCurrent(2);
  std::vector<u8> base(Mgr::SAVE_SIZE, 0);
  cSaveBlock out(base.data(), u32(base.size()));
  good.save(out);
  struct Case {
    const char* what;
    // The value overwrites one word of a valid block. The last two cases write back the current
    // page it already holds, 2, so only the missing testimony or the short room can cause the
    // refusal.
    u32 offset, value;
    const T::KOKORO_TESTIMONY* testimony;
    u32 room = Mgr::SAVE_SIZE;
  } cases[] = {
      {"a count above twelve", 292, 13, T::getTestimony(2, 3)},
      {"a count above the testimony's statements", 292, 6, t},
      {"a current page at the count", 288, 5, t},
      {"a previous page past the count", 296, 0xFFFFFFFF, t},
      {"a statement index the testimony lacks", 3 * 24, 5, t},
      {"no testimony", 288, 2, nullptr},
      {"a cut block", 288, 2, t, Mgr::SAVE_SIZE - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<u8> bytes = base;
    for (u32 i = 0; i < 4; ++i) bytes[c.offset + i] = u8(c.value >> (8 * i));
    Mgr m;
    const T::KOKORO_TESTIMONY* other = T::getTestimony(4, 3);
    // A page from a testimony that none of the cases load, with one visit, so that any partial
    // load would show in the count, the statement or the visits.
    m.insertPage(0, 5, &other->statements[5]);
    m.incVisitCount(0);
    EXPECT_FALSE(m.load(cSaveBlockView(bytes.data(), c.room), c.testimony));
    EXPECT_EQ(m.getCount(), 1u);
    EXPECT_EQ(m.getPage(0)->statement, &other->statements[5]);
    EXPECT_EQ(m.getVisitCount(0), 1u);
  }
}

// ---- read bits ----

class KokoroReadBits : public ::testing::Test {
 protected:
  void SetUp() override {
    flags = std::make_unique<sAppFlag>();
    nScriptScenario::setSkipMode(0);
  }
  // The skip mode outlives the fixture, so it is put back to 0 to keep later tests from inheriting
  // it.
  void TearDown() override { nScriptScenario::setSkipMode(0); }
  std::unique_ptr<sAppFlag> flags;
};

TEST_F(KokoroReadBits, BitMsgNoOfTheScopesFlagsFollowingTheSkipMode) {
  T::setRead(2, 5);
  T::setRead(2, 31);
  EXPECT_EQ(flags->mKokoroReadFlag[2].mRaw[0], (1u << 5) | (1u << 31));
  EXPECT_EQ(flags->mKokoroReadFlag[1].mRaw[0], 0u) << "per scope";
  // No bit outside 0-31, nor outside the scopes kept.
  for (s32 msg : {-1, 32, 1000}) T::setRead(2, msg);
  T::setRead(-1, 0);
  T::setRead(33, 0);
  EXPECT_EQ(flags->mKokoroReadFlag[2].mRaw[0], (1u << 5) | (1u << 31));
  // Mode 0 answers from the stored bits, mode 1 reports even a set bit as unread, and mode 2
  // reports messages as read though their bits were never set.
  struct Case {
    s32 skip, scope, msg;
    bool read;
  } cases[] = {
      {0, 2, 5, true},   {0, 2, 6, false},   {0, 2, 31, true}, {0, 2, -1, false}, {0, 2, 32, false},
      {0, 3, 5, false},  {0, 40, 5, false},  {1, 2, 5, false}, {1, 2, 31, false}, {2, 2, 6, true},
      {2, 3, 0, true},
  };
  for (const Case& c : cases) {
    nScriptScenario::setSkipMode(c.skip);
    EXPECT_EQ(T::isRead(c.scope, c.msg), c.read) << c.skip << " " << c.scope << " " << c.msg;
  }
}

// ---- the record kinds ----

std::vector<std::string> names(KxObject* object) {
  KxPropertyList list;
  object->registerProperties(&list);
  std::vector<std::string> out;
  // The expected lists are compared in order, so registering the same properties in another
  // sequence fails too.
  for (KxProperty* p = list.getFirst(); p; p = p->getNewer()) out.push_back(p->getName());
  return out;
}

TEST(KokoroScopeRecords, AreRegisteredWithTheirPropertiesAndInitialValues) {
  for (const char* name : {"cKokoroTestimony", "cKokoroPhrase", "cKokoroCamera", "cKokoroScopePageMgr"})
    EXPECT_NE(KxDTI::findByName(name), nullptr) << name;
  cKokoroTestimony t;
  EXPECT_EQ(names(&t), (std::vector<std::string>{"sceneNo", "imageNo", "successID", "failedID", "update", "insert",
                                                 "once"}));
  EXPECT_EQ(t.sceneNo, 0);
  EXPECT_EQ(t.imageNo, 0);
  EXPECT_EQ(t.successID, -1);
  EXPECT_EQ(t.failedID, -1);
  EXPECT_FALSE(t.update || t.insert || t.once);
  // The reserved fields are not among the registered properties, so their initial values are
  // checked directly on the object.
  EXPECT_EQ(t.mReserved[0], -1);
  EXPECT_EQ(t.mReserved[1], -1);
  cKokoroPhrase p;
  EXPECT_EQ(names(&p), (std::vector<std::string>{"msgNo", "testimony"}));
  EXPECT_EQ(p.msgNo, 0);
  EXPECT_EQ(p.testimony, 0);
  EXPECT_EQ(p.mReserved, -1);
  cKokoroCamera c;
  // This record registers no properties at all, which leaves its three fields as the only thing to
  // check.
  EXPECT_TRUE(names(&c).empty());
  EXPECT_EQ(c.mValue0, 0);
  EXPECT_EQ(c.mValue1, -1);
  EXPECT_EQ(c.mValue2, 0);
}

}  // namespace
