/*
 * Loads two kinds of resource from bytes made in memory: one keeps a plain run of bytes, the other
 * 64-byte shape records, each behind a 16-byte header. ChainBuilder lays out the file, and
 * bytesUpTo and shapes fill it with predictable values. The bytes reach a resource directly
 * through loadBytes or through the resource manager with the fixture's load. The tests then read
 * sizes, bytes and records back, or damage the builder before build() and expect an empty
 * resource.
 */
#include "engine/constraint/rChain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/constraint/nConstraintFile.h"
#include "engine/constraint/rChainCol.h"
#include "engine/core/KxStream.h"
#include "engine/framework/sMain.h"
#include "tests/engine/constraint/ConstraintTestSupport.h"
#include "tools/builders/ChainBuilder.h"

namespace {

using kxtest::ChainBuilder;
using kxtest::CclShape;
using kxtest::ConstraintFixture;
using kxtest::loadBytes;
using namespace nConstraintFile;

// Byte i is i * 7 + 1 cut to eight bits: 1, 8, 15, up to 253 at index 36, then 4 at index 37. As 7
// is odd, no value repeats within 256 bytes, so a payload stored a few bytes off does not compare
// equal.
std::vector<u8> bytesUpTo(u32 n) {
  std::vector<u8> v(n);
  for (u32 i = 0; i < n; ++i) v[i] = u8(i * 7 + 1);
  return v;
}

// Type, joints, point and radius follow the index, so a record read from the wrong place shows.
// Entry 1 is a capsule on joints 1 and 2 with radius 1.5.
std::vector<CclShape> shapes(u32 n) {
  std::vector<CclShape> v(n);
  for (u32 i = 0; i < n; ++i) {
    v[i].type = u8(i % 2 ? CCL_CAPSULE : CCL_SPHERE);
    v[i].joint = u8(i);
    v[i].joint2 = u8(i + 1);
    v[i].point = {f32(i), 1, 2};
    v[i].radius = 0.5f + f32(i);
  }
  return v;
}

using ChainFiles = ConstraintFixture;

TEST_F(ChainFiles, DefaultsAfterConstruction) {
  // Moves the timer off zero; a creation time left at zero would otherwise pass the comparisons
  // with getTimer() below.
  frame();
  ASSERT_GT(mpMain->getTimer(), 0u);
  rChain chain;
  rChainCol col;
  EXPECT_EQ(chain.getMagic(), CHN_MAGIC);
  EXPECT_EQ(col.getMagic(), CCL_MAGIC);
  // Four bytes are compared, the string's closing zero included, which pins the order of the
  // magic's bytes in memory.
  EXPECT_EQ(std::memcmp(&CHN_MAGIC, "CHN", 4), 0);
  EXPECT_EQ(std::memcmp(&CCL_MAGIC, "CCL", 4), 0);
  // 525848 is 0x80618, one above the version that BrokenFilesFail expects to be refused.
  EXPECT_EQ(chain.getVersion(), 525848u);
  EXPECT_EQ(col.getVersion(), 525848u);
  EXPECT_EQ(chain.getPayloadSize(), 0u);
  EXPECT_EQ(col.getRecordNum(), 0u);
  EXPECT_EQ(col.getPayloadSize(), 0u);
  EXPECT_EQ(chain.getPayload(), nullptr);
  EXPECT_EQ(col.getPayload(), nullptr);
  EXPECT_EQ(chain.getAttr(), 0x10u);
  EXPECT_EQ(col.getAttr(), 0x10u);
  EXPECT_EQ(chain.getCreateTime(), mpMain->getTimer());
  EXPECT_EQ(col.getCreateTime(), mpMain->getTimer());
  EXPECT_STREQ(chain.getExtension(), "chn");
  EXPECT_STREQ(col.getExtension(), "ccl");
  for (const char* name : {"rChain", "rChainCol"}) {
    const KxDTI* record = KxDTI::findByName(name);
    ASSERT_NE(record, nullptr) << name;
    EXPECT_EQ(record->getParent(), &cResource::DTI);
  }
}

TEST_F(ChainFiles, PayloadsAreKeptAsStored) {
  const std::vector<u8> payload = bytesUpTo(37);
  rChain chain;
  ASSERT_TRUE(loadBytes(chain, ChainBuilder::chn(payload).build()));
  ASSERT_EQ(chain.getPayloadSize(), 37u);
  EXPECT_EQ(std::memcmp(chain.getPayload(), payload.data(), 37), 0);

  rChainCol col;
  ASSERT_TRUE(loadBytes(col, ChainBuilder::ccl(shapes(3)).build()));
  ASSERT_EQ(col.getRecordNum(), 3u);
  EXPECT_EQ(col.getPayloadSize(), 3 * 64u);
  const u8* r = col.getRecord(1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[CCL_TYPE_AT], CCL_CAPSULE);
  EXPECT_EQ(r[CCL_JOINT_AT], 1);
  EXPECT_EQ(r[CCL_JOINT2_AT], 2);
  f32 radius;
  std::memcpy(&radius, r + CCL_RADIUS_AT, 4);
  EXPECT_EQ(radius, 1.5f);
  // Three records have indexes 0 to 2, and the first index past them gives null.
  EXPECT_EQ(col.getRecord(3), nullptr);

  // Through the resource manager, as a request makes them.
  auto* held = load<rChainCol>(ChainBuilder::ccl(shapes(2)), "chara\\shapes");
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->getRecordNum(), 2u);
  EXPECT_NE(load<rChain>(ChainBuilder::chn(payload), "chara\\chain"), nullptr);
}

TEST_F(ChainFiles, LoadingAgainReplacesTheFirstPayloadAndClearFreesIt) {
  rChain chain;
  ASSERT_TRUE(loadBytes(chain, ChainBuilder::chn(bytesUpTo(100)).build()));
  // Shorter than the first payload, 8 bytes after 100, so a size left over from the first load
  // would show.
  ASSERT_TRUE(loadBytes(chain, ChainBuilder::chn(bytesUpTo(8)).build()));
  EXPECT_EQ(chain.getPayloadSize(), 8u);
  EXPECT_EQ(std::memcmp(chain.getPayload(), bytesUpTo(8).data(), 8), 0);
  chain.clear();
  EXPECT_EQ(chain.getPayload(), nullptr);

  rChainCol col;
  ASSERT_TRUE(loadBytes(col, ChainBuilder::ccl(shapes(4)).build()));
  ASSERT_TRUE(loadBytes(col, ChainBuilder::ccl({}).build()));
  EXPECT_EQ(col.getRecordNum(), 0u) << "count 0 loads and holds nothing";
  EXPECT_EQ(col.getPayload(), nullptr);
  ASSERT_TRUE(loadBytes(col, ChainBuilder::ccl(shapes(1)).build()));
  col.clear();
  EXPECT_EQ(col.getPayload(), nullptr);
  EXPECT_EQ(col.getRecordNum(), 0u);
}

// Every refused file leaves no payload, also in a resource that held one.
TEST_F(ChainFiles, BrokenFilesFail) {
  struct Case {
    const char* what;
    std::function<void(ChainBuilder&)> breakIt;
  };
  // These start from a good file of 16 + 64 = 80 bytes. The cut at 15 ends inside the header, the
  // one at 79 loses just the last payload byte.
  const Case chn[] = {
      {"the magic of a ccl file", [](ChainBuilder& b) { b.magic = CCL_MAGIC; }},
      {"version 0x80617", [](ChainBuilder& b) { b.version = 0x80617; }},
      {"a header cut short", [](ChainBuilder& b) { b.cutAt = 15; }},
      {"an empty file", [](ChainBuilder& b) { b.cutAt = 0; }},
      {"a size of gigabytes in a small file", [](ChainBuilder& b) { b.word3 = 0xC0000000u; }},
      {"a payload one byte short", [](ChainBuilder& b) { b.cutAt = 16 + 63; }},
  };
  for (const Case& c : chn) {
    SCOPED_TRACE(c.what);
    rChain chain;
    ASSERT_TRUE(loadBytes(chain, ChainBuilder::chn(bytesUpTo(16)).build()));
    ChainBuilder b = ChainBuilder::chn(bytesUpTo(64));
    c.breakIt(b);
    EXPECT_FALSE(loadBytes(chain, b.build()));
    EXPECT_EQ(chain.getPayload(), nullptr);
    EXPECT_EQ(load<rChain>(b, "chara\\broken"), nullptr) << "the manager refuses it too";
  }
  // These start from three records: count 3 in word3, size 192 in word4, 208 bytes in all. The cut
  // at 207 leaves both words right.
  const Case ccl[] = {
      {"the magic of a chn file", [](ChainBuilder& b) { b.magic = CHN_MAGIC; }},
      {"version 0", [](ChainBuilder& b) { b.version = 0; }},
      {"a header cut short", [](ChainBuilder& b) { b.cutAt = 12; }},
      {"a payload size above count x 64", [](ChainBuilder& b) { b.word4 = 3 * 64 + 1; }},
      {"a payload size below count x 64", [](ChainBuilder& b) { b.word4 = 2 * 64; }},
      {"a count whose x 64 wraps to the size", [](ChainBuilder& b) {
         // In 32 bits the product is 192, equal to the size word and to the bytes really there.
         // Unless the count is checked without wrapping, the file would pass as 67108867 records.
         b.word3 = 0x04000003u;  // x 64 = 2^32 + 192
         b.word4 = 192;
       }},
      {"more records than the file holds", [](ChainBuilder& b) {
         // Count and size agree on 256 bytes, but 192 follow the header, so the words must also be
         // checked against the file's length.
         b.word3 = 4;
         b.word4 = 4 * 64;
       }},
      {"the last record cut short", [](ChainBuilder& b) { b.cutAt = 16 + 3 * 64 - 1; }},
      {"a size word with no records", [](ChainBuilder& b) {
         b.word3 = 0;
         b.word4 = 64;
       }},
  };
  for (const Case& c : ccl) {
    SCOPED_TRACE(c.what);
    rChainCol col;
    ASSERT_TRUE(loadBytes(col, ChainBuilder::ccl(shapes(1)).build()));
    ChainBuilder b = ChainBuilder::ccl(shapes(3));
    c.breakIt(b);
    EXPECT_FALSE(loadBytes(col, b.build()));
    EXPECT_EQ(col.getPayload(), nullptr);
    EXPECT_EQ(col.getRecordNum(), 0u);
    EXPECT_EQ(col.getRecord(0), nullptr);
    EXPECT_EQ(load<rChainCol>(b, "chara\\broken"), nullptr);
  }
}

}  // namespace
