/*
 * Loads vertex and null-point files from memory and checks what the resources hold afterwards,
 * with no resource manager involved. A builder makes the bytes, loadFile runs them through load(),
 * and saveFile writes the resource back so that the result can be compared with the input. The
 * tables then spoil one field or cut the file, and expect load() to fail and leave the resource
 * empty.
 */
#include "engine/effect/rVertices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/NlsBuilder.h"
#include "tools/builders/VtsBuilder.h"

namespace {

// The bytes are taken by value and freed on return. A resource that pointed into the stream
// instead of keeping a copy would break in the checks that follow.
template <class T>
bool loadFile(T& r, std::vector<u8> bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return r.load(&in);
}

template <class T>
std::vector<u8> saveFile(T& r) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  // A fatal assertion cannot be used in a function that returns a value, so a failed save is
  // recorded and the bytes written so far are still returned.
  EXPECT_TRUE(r.save(&out));
  const u8* p = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(p, p + out.getPosition());
}

kxtest::VtsBuilder threePoints() {
  kxtest::VtsBuilder b;
  b.vertices = {KxVector3(1, 2, 3), KxVector3(-4, 5.5f, 0), KxVector3(0, 0, -9)};
  return b;
}

TEST(VertexFile, LoadsItsPointsAndSavesItselfByteForByte) {
  const std::vector<u8> file = threePoints().build();
  rVertices v;
  ASSERT_TRUE(loadFile(v, file));
  EXPECT_EQ(v.getVertexNum(), 3u);
  EXPECT_EQ(v.getVertex(1).y, 5.5f);
  EXPECT_EQ(v.getVertex(3).x, 0.0f);  // past the count
  EXPECT_EQ(saveFile(v), file);
  KxPropertyList list;
  v.registerProperties(&list);
  ASSERT_NE(list.findProperty("mResourceSize"), nullptr);
  // Three vertices of 16 bytes make the payload's 48 bytes, and the remaining 112 are the
  // resource's own share.
  EXPECT_EQ(list.findProperty("mResourceSize")->getInteger(), 48 + 112);
  EXPECT_EQ(list.findProperty("mVertexNum")->getInteger(), 3);
  v.clear();
  EXPECT_EQ(v.getVertexNum(), 0u);
  EXPECT_EQ(v.getPayload(), nullptr);
}

TEST(VertexFile, NoVerticesOverAPayloadLoadsEmpty) {
  kxtest::VtsBuilder b;
  // A vertex count of 0 is valid as long as there is a payload; a payload size of 0 is refused in
  // the next test.
  b.tailBytes = 32;
  rVertices v;
  ASSERT_TRUE(loadFile(v, b.build()));
  EXPECT_EQ(v.getVertexNum(), 0u);
  EXPECT_EQ(v.getPayloadSize(), 32u);
}

TEST(VertexFile, BadFilesAreRefused) {
  // The limits follow from the 48-byte payload. A size field of 49 is one byte too many, and 4
  // vertices need 64 bytes. A count of 0x10000001 times 16 is 0x100000010, which cut to 32 bits is
  // 16 and would seem to fit, so the size must not be computed in 32 bits.
  struct Row {
    const char* name;
    void (*edit)(kxtest::VtsBuilder&);
    size_t cut;  // bytes left, 0 for all
  } rows[] = {
      {"an earlier version", [](kxtest::VtsBuilder& b) { b.version = 0x20080810; }, 0},
      {"a wrong magic", [](kxtest::VtsBuilder& b) { b.magic = 0x00535457; }, 0},
      {"payload size 0", [](kxtest::VtsBuilder& b) { b.payloadSizeField = 0; }, 0},
      {"a payload past the file's end", [](kxtest::VtsBuilder& b) { b.payloadSizeField = 49; }, 0},
      {"more vertices than the payload holds", [](kxtest::VtsBuilder& b) { b.vertexNumField = 4; }, 0},
      {"a count that overflows 32 bits", [](kxtest::VtsBuilder& b) { b.vertexNumField = 0x10000001u; }, 0},
      {"a cut file", [](kxtest::VtsBuilder&) {}, 40},
      {"a cut header", [](kxtest::VtsBuilder&) {}, 12},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    kxtest::VtsBuilder b = threePoints();
    r.edit(b);
    std::vector<u8> file = b.build();
    if (r.cut) file.resize(r.cut);
    rVertices v;
    EXPECT_FALSE(loadFile(v, file));
    EXPECT_EQ(v.getVertexNum(), 0u);
    EXPECT_EQ(v.getPayload(), nullptr);
  }
}

TEST(NullPointFile, KeepsItsRecordsAsTheyAreAndSavesThemBack) {
  rNulls empty;
  EXPECT_EQ(empty.getType(), 1u);
  EXPECT_EQ(empty.getAttr(), 18u);
  EXPECT_STREQ(empty.getExtension(), "nls");
  kxtest::NlsBuilder b;
  b.type = 7;
  b.records = {kxtest::NlsBuilder::pattern(1), kxtest::NlsBuilder::pattern(90)};
  const std::vector<u8> file = b.build();
  rNulls n;
  ASSERT_TRUE(loadFile(n, file));
  EXPECT_EQ(n.getNullsCount(), 2u);
  EXPECT_EQ(n.getType(), 7u);
  ASSERT_NE(n.getRecord(1), nullptr);
  // The pattern's bytes count up from its seed and wrap: 90 + 239 = 329, which is 73 in a byte.
  EXPECT_EQ(n.getRecord(1)[239], u8(90 + 239));
  EXPECT_EQ(n.getRecord(2), nullptr);
  EXPECT_EQ(saveFile(n), file);
}

TEST(NullPointFile, CountsAndVersionsAreChecked) {
  struct Row {
    const char* name;
    u16 version;
    u32 records;
    // Without a value the builder's count matches the records. Set to 3 over two records it is
    // refused; set to 1 it is accepted, since the surplus record does no harm.
    std::optional<u16> count;
    bool loads;
  } rows[] = {
      {"no records", 5, 0, std::nullopt, true},
      {"version 4", 4, 1, std::nullopt, false},
      {"version 6", 6, 1, std::nullopt, false},
      {"fewer records than the count", 5, 2, 3, false},
      {"more records than the count", 5, 2, 1, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    kxtest::NlsBuilder b;
    b.version = r.version;
    for (u32 i = 0; i < r.records; ++i) b.records.push_back(kxtest::NlsBuilder::pattern(u8(i)));
    b.countField = r.count;
    rNulls n;
    EXPECT_EQ(loadFile(n, b.build()), r.loads);
    if (!r.loads) {
      EXPECT_EQ(n.getNullsCount(), 0u);
    }
  }
  std::vector<u8> header = kxtest::NlsBuilder().build();
  // Cut at 11 bytes, the file ends inside its header.
  header.resize(11);
  rNulls cut;
  EXPECT_FALSE(loadFile(cut, header));
}

}  // namespace
