// The collision object resource: files from the builder load, keep every
// field and save to the same bytes; every broken count or shape code fails
// and leaves the resource empty.
#include "engine/collision/rCollisionObj.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/geometry/KxGeometry.h"
#include "tools/builders/ObcBuilder.h"

namespace {

using kxtest::ObcBuilder;
using kxtest::ObcGeometry;
using kxtest::ObcPart;

// The bytes are taken by value because the stream needs a writable pointer. They are gone on
// return, so the object must keep its own copies.
bool loadInto(rCollisionObj& obj, std::vector<u8> bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return obj.load(&in);
}

// Only the bytes up to the position are returned, which is what the save wrote into the empty
// stream.
std::vector<u8> saved(rCollisionObj& obj) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  EXPECT_TRUE(obj.save(&out));
  const u8* p = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(p, p + out.getPosition());
}

// A part of each shape, then a part without geometries.
ObcBuilder prop() {
  ObcBuilder b;
  b.magic = 0x12345678;
  std::array<u8, 32> record{};
  // The values run from 1 to 218 in steps of 7, so no two bytes of a record are equal and a
  // shifted or swapped one shows.
  for (u32 i = 0; i < 32; ++i) record[i] = u8(i * 7 + 1);
  b.records = {record, record};
  ObcPart p;
  p.partWord = 0xabcd0001;
  p.box = {-1, -2, -3, 0, 1, 2, 3, 0};
  // Each entry is a shape code, a word kept beside the shape, and the raw values of the shape. The
  // words run from 11 to 15 in order, which the load test relies on.
  p.geometries = {
      {5, 11, {0.5f, 1.0f, 1.5f, 0.25f}},
      {6, 12, {0, 0, 0, 0, 0, 1, 0, 0, 0.5f}},
      {7, 13, {-1, -1, -1, 0, 1, 1, 1, 0}},
      {8, 14, {1, 0, 0, 0, 0.5f, 0, 1, 0, 0, 0.25f, 0, 0, 1, 0, 0.75f, 2, 3, 4, 1, 0}},
      {11, 15, {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
  };
  b.parts.push_back(p);
  // This part comes last and has no geometries, so nothing follows it for a reader to take by
  // mistake.
  b.parts.push_back(ObcPart{7, {}, {}, std::nullopt});
  return b;
}

TEST(rCollisionObj, FreshObjectIsEmptyWithItsAttributes) {
  rCollisionObj obj;
  EXPECT_EQ(obj.getAttr(), 22u);
  EXPECT_STREQ(obj.getExtension(), "obc");
  EXPECT_EQ(obj.getPartsNum(), 0u);
  EXPECT_EQ(obj.getRecordNum(), 0u);
  EXPECT_STREQ(rCollisionObj::cPartsData::DTI.getName(), "rCollisionObj::cPartsData");
}

TEST(rCollisionObj, LoadsEveryFieldAndSavesTheBuilderBytes) {
  const ObcBuilder b = prop();
  const std::vector<u8> bytes = b.build();
  rCollisionObj obj;
  ASSERT_TRUE(loadInto(obj, bytes));
  EXPECT_EQ(obj.getMagic(), 0x12345678u);
  EXPECT_EQ(obj.getVersion(), nCollisionObj::VERSION);
  ASSERT_EQ(obj.getRecordNum(), 2u);
  EXPECT_EQ(std::memcmp(obj.getRecord(1), b.records[1].data(), 32), 0);
  // Two records have indexes 0 and 1; asking for 2 gives null.
  EXPECT_EQ(obj.getRecord(2), nullptr);
  ASSERT_EQ(obj.getPartsNum(), 2u);
  const rCollisionObj::cPartsData* p = obj.getPart(0);
  EXPECT_EQ(p->getPartWord(), 0xabcd0001u);
  EXPECT_EQ(p->getBoxMin(), KxVector3(-1, -2, -3));
  EXPECT_EQ(p->getBoxMax(), KxVector3(1, 2, 3));
  ASSERT_EQ(p->getGeometryNum(), 5u);
  const u32 types[] = {5, 6, 7, 8, 11};
  for (u32 i = 0; i < 5; ++i) {
    EXPECT_EQ(p->getGeometry(i)->getType(), types[i]);
    // The words follow the order in prop(), so geometry 3 must have 11 + 3 = 14.
    EXPECT_EQ(p->getGeometryWord(i), 11 + i);
  }
  const auto* sphere = kxCast<KxGeomSphere>(p->getGeometry(0));
  ASSERT_NE(sphere, nullptr);
  EXPECT_FLOAT_EQ(sphere->mSphere.y, 1.0f);
  EXPECT_FLOAT_EQ(sphere->mSphere.r, 0.25f);
  ASSERT_NE(kxCast<KxGeomTriangle>(p->getGeometry(4)), nullptr);
  // Equal bytes also cover the shape values that are not looked at one by one above.
  EXPECT_EQ(saved(obj), bytes);
}

TEST(rCollisionObj, PartWithoutGeometriesHoldsNothing) {
  rCollisionObj obj;
  ASSERT_TRUE(loadInto(obj, prop().build()));
  const rCollisionObj::cPartsData* p = obj.getPart(1);
  EXPECT_EQ(p->getPartWord(), 7u);
  EXPECT_EQ(p->getGeometryNum(), 0u);
  // Index 0 is already past the end here, so the part answers null and a zero word.
  EXPECT_EQ(p->getGeometry(0), nullptr);
  EXPECT_EQ(p->getGeometryWord(0), 0u);
}

TEST(rCollisionObj, MagicIsKeptNotChecked) {
  ObcBuilder b = prop();
  b.magic = 0;
  rCollisionObj obj;
  ASSERT_TRUE(loadInto(obj, b.build()));
  EXPECT_EQ(obj.getMagic(), 0u);
}

TEST(rCollisionObj, PropertiesListTheHeaderAndShowTheCountOnly) {
  rCollisionObj obj;
  ASSERT_TRUE(loadInto(obj, prop().build()));
  KxPropertyList list;
  obj.registerProperties(&list);
  ASSERT_NE(list.findProperty("mMagic"), nullptr);
  ASSERT_NE(list.findProperty("mVersion"), nullptr);
  KxProperty* parts = list.findProperty("mPartsNum");
  ASSERT_NE(parts, nullptr);
  EXPECT_EQ(parts->getU32(), 2u);
  // The property shows the number of parts but must not change it: a count of 1000 over an array
  // of two would send later loops past its end.
  parts->setU32(1000);
  EXPECT_EQ(obj.getPartsNum(), 2u);
}

struct BadObc {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*breakIt)(ObcBuilder&);
};

class rCollisionObjBad : public ::testing::TestWithParam<BadObc> {};

TEST_P(rCollisionObjBad, FailsAndStaysEmpty) {
  ObcBuilder b = prop();
  GetParam().breakIt(b);
  rCollisionObj obj;
  // Loaded once, so a failed load must also drop what was there.
  ASSERT_TRUE(loadInto(obj, prop().build()));
  // The second load goes into the same object. Keeping the two parts of the first would look like
  // a success to a caller that only asks for the counts.
  EXPECT_FALSE(loadInto(obj, b.build()));
  EXPECT_EQ(obj.getPartsNum(), 0u);
  EXPECT_EQ(obj.getRecordNum(), 0u);
  EXPECT_EQ(obj.getPart(0), nullptr);
}

// Each row spoils one thing in an otherwise good file. The counts go wrong in two ways: far too
// large, or by just one, as with 3 parts claimed where 2 follow. The codes 9, 1 and 0 are none of
// the five that prop() loads.
const BadObc kBadObc[] = {
    {"Version", [](ObcBuilder& b) { b.version = 2008112601; }},
    {"HeaderCut", [](ObcBuilder& b) { b.cutAt = 15; }},
    {"Empty", [](ObcBuilder& b) { b.cutAt = 0; }},
    {"RecordsPastEnd", [](ObcBuilder& b) { b.recordNumField = 0xffffffffu; }},
    {"PartsPastEnd", [](ObcBuilder& b) { b.partsNumField = 0x10000000u; }},
    {"OneMorePart", [](ObcBuilder& b) { b.partsNumField = 3; }},
    {"GeometriesPastEnd", [](ObcBuilder& b) { b.parts[0].geometryNumField = 0xffffffffu; }},
    {"OneMoreGeometry", [](ObcBuilder& b) { b.parts[1].geometryNumField = 1; }},
    {"UnknownShape", [](ObcBuilder& b) { b.parts[0].geometries[2].type = 9; }},
    {"LineShape", [](ObcBuilder& b) { b.parts[0].geometries[0].type = 1; }},
    {"NoShape", [](ObcBuilder& b) { b.parts[0].geometries[0].type = 0; }},
    {"ShapeCut", [](ObcBuilder& b) { b.cutAt = b.build().size() - 40 - 4; }},
    {"LastValueCut", [](ObcBuilder& b) {
       // Without the empty part the file ends in the values of the triangle, so taking off one
       // byte cuts the last of them.
       b.parts.pop_back();
       // The size is taken while cutAt is still unset, so it is the length of the whole file.
       b.cutAt = b.build().size() - 1;
     }},
};

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, rCollisionObjBad, ::testing::ValuesIn(kBadObc),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
