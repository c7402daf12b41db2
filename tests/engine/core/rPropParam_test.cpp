/*
 * Turns small parameter objects into file bytes with kxMakePropParamFile, loads the bytes through
 * a memory stream into an rPropParam, and looks at the object it then holds. Two object classes
 * differ in where their version property stands, which decides the version number in the file.
 * tableFile() gives the good bytes that the damaged cases are cut from and that the manager case
 * writes to disk.
 */
#include "engine/core/rPropParam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/KxArray.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/KxPropParamWriter.h"

namespace {

// A parameter table as the game has them: a version entry first, then records.
class TestParamRecord : public KxObject {
  KX_DECLARE_DTI(TestParamRecord)
 public:
  void registerProperties(KxPropertyList* l) override {
    l->addField<KX_PROP_S32>("mId", this, &mId);
    l->addField<KX_PROP_STRING>("mName", this, &mName);
  }
  s32 mId = 0;
  KxString mName;
};

class TestParamTable : public KxObject {
  KX_DECLARE_DTI(TestParamTable)
 public:
  // add() keeps no pointer to the records it makes, so the array has to own them.
  TestParamTable() { mParamArray.setAutoDelete(true); }
  void registerProperties(KxPropertyList* l) override {
    // This entry has to be registered first to count as the version. TestUnversioned registers the
    // same kind of entry second and gets version 0, whatever its field holds.
    l->addField<KX_PROP_U16>("ver", this, &mVersion, KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
    l->addField<KX_PROP_F32>("mScale", this, &mScale);
    l->addField<KX_PROP_CLASS>("mParamArray", this, &mParamArray);
  }
  void add(s32 id, const char* name) {
    auto* r = new TestParamRecord;
    r->mId = id;
    r->mName = name;
    mParamArray.push(r);
  }
  u16 mVersion = 4;
  f32 mScale = 1;
  KxArray mParamArray;
};

// No version entry first: version 0.
class TestUnversioned : public KxObject {
  KX_DECLARE_DTI(TestUnversioned)
 public:
  void registerProperties(KxPropertyList* l) override {
    l->addField<KX_PROP_U32>("mValue", this, &mValue);
    l->addField<KX_PROP_U16>("ver", this, &mVer, KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
  }
  u32 mValue = 0;
  u16 mVer = 9;
};

KX_DEFINE_DTI(TestParamRecord, KxObject, 0);
KX_DEFINE_DTI(TestParamTable, KxObject, 0);
KX_DEFINE_DTI(TestUnversioned, KxObject, 0);

// Copies with memcpy because the offset need not be aligned for a u32. The caller must make sure
// that four bytes follow it.
u32 u32At(const std::string& s, size_t at) {
  u32 v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
u16 u16At(const std::string& s, size_t at) {
  u16 v;
  std::memcpy(&v, s.data() + at, 2);
  return v;
}

bool loadInto(rPropParam* param, const std::string& bytes) {
  KxMemoryStream in(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  return param->load(&in);
}

std::string tableFile() {
  TestParamTable table;
  table.mScale = 2.5f;
  table.add(1, "first");
  table.add(2, "second");
  return kxMakePropParamFile(&table);
}

using rPropParamTest = KxResourceFixture;

}  // namespace

TEST(rPropParam, TheFileIsTheHeaderThenTheObjectUnderItsVersion) {
  const std::string bytes = tableFile();
  // Guards the fixed offsets read below; the furthest, the u16 at 18, ends at byte 20.
  ASSERT_GT(bytes.size(), 36u);
  EXPECT_EQ(bytes.substr(0, 4), "PRPZ");
  EXPECT_EQ(u32At(bytes, 4), 0x77ced14cu);
  EXPECT_EQ(u32At(bytes, 8), TestParamTable::DTI.getId());
  // The object part begins at 12, after three header fields of four bytes each. The length is
  // passed because this magic ends in a zero byte, which a plain C string would drop.
  EXPECT_EQ(bytes.substr(12, 4), std::string("XFS\0", 4));
  EXPECT_EQ(u16At(bytes, 12 + 6), 4);

  rPropParam param;
  EXPECT_STREQ(param.getExtension(), "prp");
  EXPECT_EQ(param.getAttr(), 0x12u);
  EXPECT_EQ(param.getObject(), nullptr);
  ASSERT_TRUE(loadInto(&param, bytes));
  auto* table = kxCast<TestParamTable>(param.getObject());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->mScale, 2.5f);
  ASSERT_EQ(table->mParamArray.length(), 2u);
  auto* second = static_cast<TestParamRecord*>(table->mParamArray.get(1));
  EXPECT_EQ(second->mId, 2);
  EXPECT_STREQ(second->mName.c_str(), "second");

  // Saving the loaded table gives the same file.
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  // The write position after saving is the number of bytes written, so the comparison covers those
  // and no spare buffer space.
  ASSERT_TRUE(param.save(&out));
  EXPECT_EQ(std::string(static_cast<char*>(out.getBuffer()), out.getPosition()), bytes);
}

TEST(rPropParam, AClassWithoutAVersionFirstIsVersionZero) {
  TestUnversioned object;
  object.mValue = 8;
  EXPECT_EQ(rPropParam::getVersion(&object), 0);
  const std::string bytes = kxMakePropParamFile(&object);
  EXPECT_EQ(u16At(bytes, 12 + 6), 0);
  rPropParam param;
  ASSERT_TRUE(loadInto(&param, bytes));
  EXPECT_EQ(static_cast<TestUnversioned*>(param.getObject())->mValue, 8u);
}

TEST(rPropParam, BadFilesFailAndHoldNoObject) {
  const std::string good = tableFile();
  TestParamTable older;
  // The file then carries version 3 while the table made for loading has 4, and the mismatch alone
  // refuses it.
  older.mVersion = 3;  // the class's constructor sets 4
  // Each patched case changes one header field and keeps the rest good, so only the check of that
  // field can fail. The format tag, for instance, differs in its lowest byte alone: 4d in place of
  // 4c.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"wrong magic", "PRPY" + good.substr(4)},
      {"wrong format tag", good.substr(0, 4) + std::string("\x4d\xd1\xce\x77", 4) + good.substr(8)},
      {"unregistered class", good.substr(0, 8) + std::string("\x01\x00\x00\x00", 4) + good.substr(12)},
      {"another version", kxMakePropParamFile(&older)},
      {"cut short", good.substr(0, good.size() - 1)},
  };
  for (const auto& c : cases) {
    rPropParam param;
    // A good load comes first, so the null object afterwards shows that a failed load drops what
    // was held before.
    ASSERT_TRUE(loadInto(&param, good));
    EXPECT_FALSE(loadInto(&param, c.bytes)) << c.what;
    EXPECT_EQ(param.getObject(), nullptr) << c.what;
  }
  rPropParam empty;
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  EXPECT_FALSE(empty.save(&out));  // nothing held
}

TEST_F(rPropParamTest, TheManagerLoadsATableFromTheNativeFolder) {
  ASSERT_TRUE(writeNative("param/table.prp", tableFile()));
  // The request gives no extension; the class's own "prp" completes the file name.
  cResource* r = mpManager->requestResource(&rPropParam::DTI, "param\\table", sResource::REQUEST_NOW);
  ASSERT_NE(r, nullptr);
  auto* param = kxCast<rPropParam>(r);
  ASSERT_NE(param, nullptr);
  EXPECT_TRUE(param->isLoaded());
  auto* table = kxCast<TestParamTable>(param->getObject());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->mParamArray.length(), 2u);
  r->release();

  ASSERT_TRUE(writeNative("param/broken.prp", "PRPZ"));
  EXPECT_EQ(mpManager->requestResource(&rPropParam::DTI, "param\\broken", sResource::REQUEST_NOW), nullptr);
}
