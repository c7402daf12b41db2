/*
 * Checks the light IK resource: its defaults, its property list and its loading from bytes. There
 * is no save to call, so written() produces the files with the engine's serializer and load()
 * feeds them back through a memory stream. setApart() gives the fields values unlike their
 * defaults, which makes a value lost on the way visible. The property order is tested on its own
 * because it decides the layout of the file.
 */
#include "engine/constraint/rCnsTinyIK.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/constraint/rCnsIK.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"

namespace {

// The stream's position after writing is taken as the length, so this must run before anything
// seeks. Passing the length also keeps zero bytes inside the data.
std::string bytesOf(KxMemoryStream& out) {
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

// The resource as the engine's serializer writes it, with any kind and root class.
std::string written(KxObject* root, u16 kind = rCnsTinyIK::FILE_KIND, const KxDTI* rootClass = &rCnsTinyIK::DTI) {
  // The serializer gets the object table size the resource itself declares. A null rootClass lets
  // an object of another class be written, which the refusal test needs.
  KxMemoryStream out;
  KxSerializer s(rCnsTinyIK::OBJECT_TABLE_SIZE);
  EXPECT_TRUE(s.saveXfs(&out, kind, root, KxSerializer::MODE_NORMAL, rootClass));
  return bytesOf(out);
}

// Taking the bytes by value gives the stream a buffer that lives until the load returns, whatever
// the caller passed.
bool load(rCnsTinyIK& r, std::string bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return r.load(&in);
}

// Each value differs from the default listed in the first test. The joint numbers are 0x100 * i +
// i + 2, for example 0x305 for i = 3, so three of the four need more than one byte and a narrowed
// field would lose them.
void setApart(rCnsTinyIK& r) {
  r.mAttr = 0x305;
  for (u32 i = 0; i < 4; ++i) r.mJointNo[i] = 0x100 * i + i + 2;
  r.mIKDir = 1, r.mIKUp = 2, r.mFitDir = 3, r.mFitUp = 5;
  r.mBlendMode = 0, r.mJntRotMode = 0, r.mEffRotMode = 2, r.mFitMode = 2, r.mFitBlendMode = 1;
  r.m3BonePushResist = 2.5f, r.m3BonePullResist = 3.5f, r.mCollisionMode = 3;
  r.mGroundOffset = 4, r.mGroundBlendDist = 5, r.mCheckGroundLengthUpper = 6, r.mCheckGroundLengthLower = 7;
  r.mParam.mTypeMask = 0x11, r.mParam.mGroupMask = 0x22, r.mParam.mAttributeMask = 0x33;
  r.mCashTargetJntNo = 9, r.mCashRange = 8;
}

TEST(LightIKResource, IsATikFileUnderTheResourceBaseWithItsDefaults) {
  const KxDTI* record = KxDTI::findByName("rCnsTinyIK");
  ASSERT_EQ(record, &rCnsTinyIK::DTI);
  EXPECT_EQ(record->getParent(), &cResource::DTI);
  // Created through the type record instead of a constructor call, which proves the class can be
  // made by name. The test owns the instance and deletes it at the end.
  auto* r = static_cast<rCnsTinyIK*>(record->newInstance());
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->getDTI()->isKindOf(&rConstraint::DTI)) << "constraint type tests do not take it";
  EXPECT_STREQ(r->getExtension(), "tik");
  EXPECT_EQ(r->getAttr(), 0x10u);
  EXPECT_EQ(r->mAttr, 0u);
  for (u32 no : r->mJointNo) EXPECT_EQ(no, 255u);
  // The codes stand in the order in which they are registered as properties, so the expected row
  // can be held against the table of the next test.
  const u8 codes[] = {r->mIKDir, r->mIKUp, r->mFitDir, r->mFitUp, r->mBlendMode, r->mJntRotMode,
                      r->mEffRotMode, r->mFitMode, r->mFitBlendMode};
  EXPECT_EQ(std::vector<u8>(codes, codes + 9), (std::vector<u8>{6, 3, 2, 7, 1, 1, 1, 1, 0}));
  EXPECT_EQ(r->m3BonePushResist, 1.0f);
  EXPECT_EQ(r->m3BonePullResist, 1.0f);
  EXPECT_EQ(r->mCollisionMode, 0u);
  EXPECT_EQ(r->mGroundOffset, 10.0f);
  EXPECT_EQ(r->mGroundBlendDist, 10.0f);
  EXPECT_EQ(r->mCheckGroundLengthUpper, 100.0f);
  EXPECT_EQ(r->mCheckGroundLengthLower, 100.0f);
  EXPECT_EQ(r->mParam.mTypeMask, 0x7fffffffu);
  EXPECT_EQ(r->mParam.mGroupMask, 1u);
  EXPECT_EQ(r->mParam.mAttributeMask, 0x3fffffffu);
  EXPECT_EQ(r->mCashTargetJntNo, -1);
  EXPECT_EQ(r->mCashRange, 100.0f);
  KxMemoryStream out;
  EXPECT_FALSE(r->save(&out)) << "no save is offered";
  delete r;
}

// The order of the entries is the file format.
TEST(LightIKResource, PropertiesFollowTheResourceBaseInFileOrder) {
  const struct {
    const char* name;
    u16 type;
    u16 flags;
  } want[] = {
      {"mAttr", KX_PROP_U32, 0},          {"mIKDir", KX_PROP_U8, 0},
      {"mIKUp", KX_PROP_U8, 0},           {"mFitDir", KX_PROP_U8, 0},
      {"mFitUp", KX_PROP_U8, 0},          {"mBlendMode", KX_PROP_U8, 0},
      {"mJntRotMode", KX_PROP_U8, 0},     {"mEffRotMode", KX_PROP_U8, 0},
      {"mFitMode", KX_PROP_U8, 0},        {"mFitBlendMode", KX_PROP_U8, 0},
      {"mJointNo", KX_PROP_U32, 0x20},    {"m3BonePushResist", KX_PROP_F32, 0},
      {"m3BonePullResist", KX_PROP_F32, 0}, {"mCollisionMode", KX_PROP_U32, 0},
      {"mGroundOffset", KX_PROP_F32, 0},  {"mGroundBlendDist", KX_PROP_F32, 0},
      {"mCheckGroundLengthUpper", KX_PROP_F32, 0}, {"mCheckGroundLengthLower", KX_PROP_F32, 0},
      {"mCashTargetJntNo", KX_PROP_S32, 0}, {"mCashRange", KX_PROP_F32, 0},
      {"col_type", KX_PROP_U32, 0x800},   {"col_group", KX_PROP_U32, 0x800},
      {"col_filter", KX_PROP_U32, 0x800},
  };
  // The qualified call lists the base's properties alone. Their count is where the resource's own
  // entries begin, so the test holds whatever the base registers.
  rCnsTinyIK r;
  KxPropertyList base, list;
  r.cResource::registerProperties(&base);
  r.registerProperties(&list);
  ASSERT_EQ(list.getCount(), base.getCount() + std::size(want));
  for (u32 i = 0; i < std::size(want); ++i) {
    const KxProperty* p = list.getProperty(base.getCount() + i);
    EXPECT_STREQ(p->getName(), want[i].name) << i;
    EXPECT_EQ(p->getType(), want[i].type) << want[i].name;
    EXPECT_EQ(p->getFlags(), want[i].flags) << want[i].name;
  }
  EXPECT_EQ(list.findProperty("mJointNo")->getArrayCount(), 4u);
  EXPECT_EQ(list.findProperty("mPri"), nullptr) << "the priority is neither stored nor read";
}

TEST(LightIKResource, WrittenByTheSerializerAndLoadedKeepsEveryValue) {
  rCnsTinyIK apart, read;
  setApart(apart);
  ASSERT_TRUE(load(read, written(&apart)));
  // Both objects are written again and their bytes compared, which covers every stored property at
  // once. The field checks after it catch a value that is missing from both files and would
  // compare equal.
  EXPECT_TRUE(written(&read) == written(&apart));
  EXPECT_EQ(read.mJointNo[3], 0x305u);
  EXPECT_EQ(read.mParam.mAttributeMask, 0x33u);
  EXPECT_EQ(read.mCashTargetJntNo, 9);
}

TEST(LightIKResource, FilesThatAreNoLightIKAreRefused) {
  rCnsTinyIK apart;
  setApart(apart);
  // A constraint resource of a different class, saved under the right kind, so that just the class
  // of the root can give it away.
  rCnsIK other;
  const std::string good = written(&apart);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"header kind 4", written(&apart, 4)},
      {"a root of another class", written(&other, rCnsTinyIK::FILE_KIND, nullptr)},
      {"a cut file", good.substr(0, good.size() - 7)},
      {"an empty file", ""},
  };
  for (const auto& c : cases) {
    rCnsTinyIK r;
    EXPECT_FALSE(load(r, c.bytes)) << c.what;
  }
  // A null stream must come back as a failed load, not as a crash.
  rCnsTinyIK r;
  EXPECT_FALSE(r.load(nullptr));
}

}  // namespace
