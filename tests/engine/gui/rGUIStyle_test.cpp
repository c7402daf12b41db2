// Style files: styles by id and by name hash, header values, bad files
// refused with no block kept, and the road through the resource manager.
#include "engine/gui/rGUIStyle.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/KxStream.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/KxGstBuilder.h"

namespace {

using Field = KxGstBuilder::Field;

// Works on a copy of the bytes that dies on return, so a style read later must come out of the
// resource's own block.
bool loadBytes(rGUIStyle& s, std::string bytes) {
  KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return s.load(&stream);
}

// The ids 1, 5 and 9 differ from the positions 0, 1 and 2, so a lookup that mistook an id for a
// position would fail. The style in the middle has no name, which gives a null name and not an
// empty one.
KxGstBuilder threeStyles() {
  KxGstBuilder b;
  b.setKeptValue(0xabcd).setHeaderValue(0x0102030405060708ull);
  b.add(1, "Normal", KxColor(255, 255, 255, 255));
  b.addUnnamed(5, KxColor(1, 2, 3, 4));
  b.add(9, "Red", KxColor(255, 0, 0, 128));
  return b;
}

}  // namespace

TEST(rGUIStyle, NewResourceHoldsNoBlock) {
  rGUIStyle s;
  EXPECT_STREQ(s.getExtension(), "gst");
  EXPECT_EQ(s.getAttr(), 0x10u);
  EXPECT_FALSE(s.isBlockLoaded());
  EXPECT_EQ(s.getStyle(1), nullptr);
  EXPECT_EQ(s.getStyleByName("Normal"), nullptr);
}

TEST(rGUIStyle, StylesAreFoundByIdAndByName) {
  rGUIStyle s;
  ASSERT_TRUE(loadBytes(s, threeStyles().build()));
  EXPECT_TRUE(s.isBlockLoaded());
  EXPECT_EQ(s.getKeptValue(), 0xabcdu);
  EXPECT_EQ(s.getHeaderValue(), 0x0102030405060708ull);
  ASSERT_EQ(s.getStyleCount(), 3u);
  const rGUIStyle::STYLE* red = s.getStyleByName("Red");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->id, 9u);
  EXPECT_STREQ(red->getName(), "Red");
  EXPECT_EQ(red->getColor(), KxColor(255, 0, 0, 128));
  // Both lookups must return the same record in the table, so the pointers are compared and not
  // the contents.
  EXPECT_EQ(s.getStyle(9), red);
  // A style without a name is still found by id.
  const rGUIStyle::STYLE* unnamed = s.getStyle(5);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->getName(), nullptr);
  EXPECT_EQ(unnamed->getColor(), KxColor(1, 2, 3, 4));
  EXPECT_EQ(s.getStyle(2), nullptr);
  // The name is looked up by a hash of its exact spelling, so another case gives another hash and
  // finds nothing.
  EXPECT_EQ(s.getStyleByName("red"), nullptr);
  EXPECT_EQ(s.getStyleByName(""), nullptr);
  EXPECT_EQ(s.getStyleByName(nullptr), nullptr);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  EXPECT_FALSE(s.save(&out));  // styles are never written
  s.clear();
  EXPECT_FALSE(s.isBlockLoaded());
  EXPECT_EQ(s.getStyle(9), nullptr);
}

TEST(rGUIStyle, IdsZeroAndFromTheLimitAreNeverSearched) {
  rGUIStyle s;
  // The file itself is accepted and holds the three records. getStyle() refuses the first two ids
  // without finding them, which leaves 1 to 0xFFFFFE as the ids that can be found.
  ASSERT_TRUE(loadBytes(s, KxGstBuilder().add(0, "zero", {}).add(0xFFFFFF, "limit", {}).add(0xFFFFFE, "top", {}).build()));
  EXPECT_EQ(s.getStyle(0), nullptr);
  EXPECT_EQ(s.getStyle(0xFFFFFF), nullptr);
  ASSERT_NE(s.getStyle(0xFFFFFE), nullptr);
  EXPECT_STREQ(s.getStyle(0xFFFFFE)->getName(), "top");
}

TEST(rGUIStyle, TheFirstOfTwoEqualIdsOrHashesWins) {
  // Entry 1 carries entry 0's hash: either name finds entry 0.
  KxGstBuilder b;
  // Both entries have the id 3. The red values 1 and 2 tell which of them a lookup returned.
  b.add(3, "one", KxColor(1, 0, 0, 0)).add(3, "two", KxColor(2, 0, 0, 0));
  // The stored hash is a CRC-32 of the name started from 0xFFFFFFFF. Entry 1 keeps its text "two"
  // but now carries the hash of "one", which shows that the lookup goes by the stored hash and
  // never falls back to the text.
  b.breakField(Field::StyleHash, calcCrc32("one", 0xFFFFFFFFu), 1);
  rGUIStyle s;
  ASSERT_TRUE(loadBytes(s, b.build()));
  EXPECT_EQ(s.getStyle(3)->getColor().r, 1);
  EXPECT_EQ(s.getStyleByName("one"), s.getStyleAt(0));
  EXPECT_EQ(s.getStyleByName("two"), nullptr);  // its own hash is gone
  // The earlier change is still in the builder, so the two hashes are now swapped and "two" finds
  // entry 0, whose text is "one". Loading into the same resource replaces the block it held.
  b.breakField(Field::StyleHash, calcCrc32("two", 0xFFFFFFFFu), 0);
  ASSERT_TRUE(loadBytes(s, b.build()));
  EXPECT_EQ(s.getStyleByName("two"), s.getStyleAt(0));
}

TEST(rGUIStyle, AFileWithoutATableOrPoolLoadsEmpty) {
  rGUIStyle s;
  ASSERT_TRUE(loadBytes(s, KxGstBuilder().build()));
  // A loaded block and a block with styles are two things. Code that needs a style must still
  // check the lookup for null.
  EXPECT_TRUE(s.isBlockLoaded());
  EXPECT_EQ(s.getStyleCount(), 0u);
  EXPECT_EQ(s.getStyle(1), nullptr);
  // A count without a table is no table.
  ASSERT_TRUE(loadBytes(s, KxGstBuilder().breakField(Field::Count, 1000).build()));
  EXPECT_EQ(s.getStyle(1), nullptr);
}

TEST(rGUIStyle, BadFilesFailAndKeepNoBlock) {
  const std::string good = threeStyles().build();
  const u32 size = u32(good.size());
  // The names start behind the three table records. The size minus this offset is the length of
  // the pool, and so the first name offset that lies outside the block.
  const u32 pool = KxGstBuilder::poolOffset(3);
  struct Case {
    const char* what;
    std::string bytes;
  };
  auto broken = [](Field f, u64 v, u32 index = 0) { return threeStyles().breakField(f, v, index).build(); };
  // Offsets near the top of 64 bits would wrap round to small ones if a size were added before the
  // check. A pool that starts at the header's end makes names point into the table, and a pool at
  // 1 puts them into the header. Losing the last byte takes the NUL of "Red".
  const Case cases[] = {
      {"empty", ""},
      {"shorter than the header", KxGstBuilder().build().substr(0, 47)},
      {"magic", broken(Field::Magic, 0x00545348)},
      {"version 0x10001", broken(Field::Version, 0x10001)},
      {"table beyond the block", broken(Field::Count, 4)},
      {"count far out", broken(Field::Count, 0xFFFFFFFF)},
      {"table offset outside", broken(Field::Table, size)},
      {"table offset far out", broken(Field::Table, ~u64(0) - 8)},
      {"table over the header", broken(Field::Table, 8)},
      {"table off its word boundary", broken(Field::Table, 52)},
      {"pool outside", broken(Field::Pool, size)},
      {"pool far out", broken(Field::Pool, ~u64(0))},
      {"named styles without a pool", broken(Field::Pool, 0)},
      {"name outside the block", broken(Field::StyleName, size - pool, 2)},
      {"name offset far out", broken(Field::StyleName, ~u64(0) - 1, 0)},
      {"name not ended inside the block", good.substr(0, size - 1)},
      {"name running into the table", broken(Field::Pool, KxGstBuilder::HEADER_SIZE)},
      {"name inside the header", broken(Field::Pool, 1).substr(0, size)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rGUIStyle s;
    ASSERT_TRUE(loadBytes(s, good));  // a failed load also drops what was there
    EXPECT_FALSE(loadBytes(s, c.bytes));
    EXPECT_FALSE(s.isBlockLoaded());
    EXPECT_EQ(s.getStyle(1), nullptr);
    EXPECT_EQ(s.getStyleByName("Normal"), nullptr);
  }
}

TEST(rGUIStyle, EveryCutOfAGoodFileFails) {
  const std::string good = threeStyles().build();
  // The names end the file and the last byte is the NUL of the last one, so no shorter piece can
  // pass.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    rGUIStyle s;
    EXPECT_FALSE(loadBytes(s, good.substr(0, cut))) << "cut at " << cut;
  }
}

// A stream that says it is longer than what it delivers.
class ShortStream : public KxMemoryStream {
 public:
  ShortStream(std::string& bytes, u32 claimed)
      : KxMemoryStream(bytes.data(), u32(bytes.size()), READABLE), mClaimed(claimed) {}
  // The loader learns the size from here, while reads are still served from the real bytes.
  u32 getSize() const override { return mClaimed; }

 private:
  u32 mClaimed;
};

TEST(rGUIStyle, AShortReadFails) {
  std::string good = threeStyles().build();
  // The bytes are a good file, so the refusal comes from the 16 that are promised and not
  // delivered.
  ShortStream stream(good, u32(good.size()) + 16);
  rGUIStyle s;
  EXPECT_FALSE(s.load(&stream));
  EXPECT_FALSE(s.isBlockLoaded());
}

class rGUIStyleResource : public KxResourceFixture {};

TEST_F(rGUIStyleResource, LoadsFromItsNativeFileAndFailsCleanly) {
  ASSERT_TRUE(writeNative("ui/style.gst", threeStyles().build()));
  cResource* r = mpManager->requestResource(&rGUIStyle::DTI, "ui\\style", sResource::REQUEST_NOW);
  ASSERT_NE(r, nullptr);
  rGUIStyle* s = kxCast<rGUIStyle>(r);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getStyleByName("Normal")->id, 1u);
  // Given back first, so that the count at the end shows what the failed request left behind.
  r->release();
  ASSERT_TRUE(writeNative("ui/bad.gst", threeStyles().breakField(Field::Version, 0x10001).build()));
  EXPECT_EQ(mpManager->requestResource(&rGUIStyle::DTI, "ui\\bad", sResource::REQUEST_NOW), nullptr);
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}
