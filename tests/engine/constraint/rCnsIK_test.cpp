/*
 * Checks that an IK resource starts with its defaults, lists its properties in file order, and
 * comes back from its own saved bytes. Resources are compared through those bytes: saved() writes
 * one to a string, load() reads a string into another, and equal strings mean equal stored
 * properties. Values without a property are not in the bytes and are checked on their own. The
 * refusal test builds unfit files with written(), which calls the serializer directly, and expects
 * the resource to stay as it was.
 */
#include "engine/constraint/rCnsIK.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/movie/rSubtitles.h"

namespace {

// The length is the write position, so just the bytes written are taken; passing it explicitly
// keeps zero bytes inside the string.
std::string bytesOf(KxMemoryStream& out) {
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

std::string saved(rCnsIK& r) {
  KxMemoryStream out;
  EXPECT_TRUE(r.save(&out));
  return bytesOf(out);
}

// An object written by the serializer with any kind and root class.
std::string written(KxObject* root, u16 kind, const KxDTI* rootClass) {
  KxMemoryStream out;
  KxSerializer s(rCnsIK::OBJECT_TABLE_SIZE);
  EXPECT_TRUE(s.saveXfs(&out, kind, root, KxSerializer::MODE_NORMAL, rootClass));
  return bytesOf(out);
}

// Taken by value, so the stream reads a buffer of its own and the caller's string stays unchanged
// for later comparisons.
bool load(rCnsIK& r, std::string bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return r.load(&in);
}

// Every property of the resource and its entries away from its default.
void setApart(rCnsIK& r) {
  r.mPri = 12, r.mID = 34;
  r.mUseScale = false, r.mJointNum = 3;
  // Fills all the entries, also those past mJointNum, with values that tell their index: entry 15
  // gets joint 15 * 3 + 1 = 46, mRotMax 15.5 and mScaleOffset 17.
  for (u32 i = 0; i < rCnsIK::JOINT_MAX; ++i) {
    rCnsIK::JointInfo& j = r.mJoint[i];
    j.mJntNo = s32(i * 3 + 1), j.mRotMin = -f32(i), j.mRotMax = f32(i) + 0.5f, j.mReverse = i % 2;
    j.mOffset = 0.25f * f32(i), j.mScaleOffset = 2.0f + f32(i);
  }
  r.mDir = 0, r.mUp = 5, r.mFitDir = 3, r.mFitUp = 4;
  r.mEffectorLimitEnable = true;
  r.mEffPitchMin = -10, r.mEffPitchMax = 11, r.mEffRotMin = -12, r.mEffRotMax = 13, r.mEffDistMin = 14;
  r.mEffDistMax = 15;
  r.mJointLimitEnable = true, r.mCollisionEnable = true;
  r.mHeelOffset = 16, r.mHeelHeight = 17, r.mFit = false;
  r.mCheckGroundLengthUpper = 18, r.mCheckGroundLengthLower = 19, r.mGroundLevel = -20, r.mGroundDistAdapt = true;
  r.mEffLimitMode = 1, r.mJointLimitMode = 2, r.mCollisionMode = 3, r.mEffectorBehavior = 1, r.mLimitCoord = 1;
  r.mLimitCoordOffset = {0.1f, 0.2f, 0.3f};
  r.mEffectorTargetModel = true, r.mEffectorTargetJointNo = 21, r.mEffectorTargetModelEnable = true;
  r.mUpVectorTargetModel = true, r.mUpVectorTargetJointNo = 22, r.mUpVectorTargetModelEnable = true;
  r.mEffectorControl = 7;
  r.mOffsetMat.m[3][0] = 5, r.mOffsetMat.m[1][2] = 0.5f;
  r.mCenterRefJntNo = 9;
  r.mCenterPosOffset = {{1, 2, 3}};
  r.mTransScale = {{4, 5, 6}};
}

TEST(IKResource, IsAnIkFileWithItsDefaults) {
  const KxDTI* record = KxDTI::findByName("rCnsIK");
  ASSERT_EQ(record, &rCnsIK::DTI);
  EXPECT_EQ(record->getParent(), &rConstraint::DTI);
  EXPECT_EQ(KxDTI::findByName("rCnsIK::JointInfo"), &rCnsIK::JointInfo::DTI);
  EXPECT_EQ(rCnsIK::JointInfo::DTI.getParent(), &KxObject::DTI);

  // Made through the class record, as code that knows just the name would do it. The cast holds
  // because the record was asserted to be rCnsIK's own; the test owns the object and deletes it.
  auto* r = static_cast<rCnsIK*>(record->newInstance());
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->getExtension(), "ik");
  EXPECT_EQ(r->getAttr(), u32(cResource::ATTR_NATIVE));
  EXPECT_EQ(r->mPri, 1000u);
  EXPECT_EQ(r->mJointNum, 3);
  for (const rCnsIK::JointInfo& j : r->mJoint) {
    EXPECT_EQ(j.mJntNo, -1);
    EXPECT_EQ(j.mScaleOffset, 1.0f);
  }
  EXPECT_EQ(r->mDir, 4);
  EXPECT_EQ(r->mGroundLevel, -100000000.0f);
  EXPECT_EQ(r->mCenterRefJntNo, -1);
  EXPECT_EQ(r->mTransScale, KxFloat3{});
  EXPECT_EQ(r->mHalfChainLength, 100.0f);
  EXPECT_FALSE(r->mFourJointFixedBlend);
  delete r;
}

// The order of the entries is the file format.
TEST(IKResource, PropertiesFollowTheBaseInFileOrder) {
  const std::vector<std::pair<std::string, u16>> want = {
      {"mUseScale", KX_PROP_BOOL}, {"mJointNum", KX_PROP_S32}, {"mJoint", KX_PROP_CLASS},
      {"mDir", KX_PROP_S32}, {"mUp", KX_PROP_S32}, {"mFitDir", KX_PROP_S32}, {"mFitUp", KX_PROP_S32},
      {"mEffectorLimitEnable", KX_PROP_BOOL}, {"mEffPitchMin", KX_PROP_F32}, {"mEffPitchMax", KX_PROP_F32},
      {"mEffRotMin", KX_PROP_F32}, {"mEffRotMax", KX_PROP_F32}, {"mEffDistMin", KX_PROP_F32},
      {"mEffDistMax", KX_PROP_F32}, {"mJointLimitEnable", KX_PROP_BOOL}, {"mCollisionEnable", KX_PROP_BOOL},
      {"mHeelOffset", KX_PROP_F32}, {"mHeelHeight", KX_PROP_F32}, {"mFit", KX_PROP_BOOL},
      {"mCheckGroundLengthUpper", KX_PROP_F32}, {"mCheckGroundLengthLower", KX_PROP_F32},
      {"mGroundLevel", KX_PROP_F32}, {"mGroundDistAdapt", KX_PROP_BOOL}, {"mEffLimitMode", KX_PROP_S32},
      {"mJointLimitMode", KX_PROP_S32}, {"mCollisionMode", KX_PROP_S32}, {"mEffectorBehavior", KX_PROP_S32},
      {"mLimitCoord", KX_PROP_S32}, {"mLimitCoordOffset", KX_PROP_VECTOR3},
      {"mEffectorTargetModel", KX_PROP_BOOL}, {"mEffectorTargetJointNo", KX_PROP_U32},
      {"mEffectorTargetModelEnable", KX_PROP_BOOL}, {"mUpVectorTargetModel", KX_PROP_BOOL},
      {"mUpVectorTargetJointNo", KX_PROP_U32}, {"mUpVectorTargetModelEnable", KX_PROP_BOOL},
      {"mEffectorControl", KX_PROP_U32}, {"mOffsetMat", KX_PROP_MATRIX44}, {"mCenterRefJntNo", KX_PROP_S32},
      {"mCenterPosOffset", KX_PROP_FLOAT3}, {"mTransScale", KX_PROP_FLOAT3}};
  rCnsIK r;
  KxPropertyList base, list;
  // The qualified call skips the override, so base holds just the inherited entries. Its count is
  // where the resource's own entries begin: want[0] sits at index base.getCount().
  r.rConstraint::registerProperties(&base);
  r.registerProperties(&list);
  // Must stop the test on a mismatch, since the loop below indexes the list by want's size.
  ASSERT_EQ(list.getCount(), base.getCount() + want.size());
  for (u32 i = 0; i < want.size(); ++i) {
    const KxProperty* p = list.getProperty(base.getCount() + i);
    EXPECT_EQ(p->getName(), want[i].first) << i;
    EXPECT_EQ(p->getType(), want[i].second) << want[i].first;
  }
  EXPECT_EQ(list.findProperty("mJoint")->getArrayCount(), rCnsIK::JOINT_MAX);

  KxPropertyList joint;
  r.mJoint[0].registerProperties(&joint);
  const char* names[] = {"mJntNo", "mRotMin", "mRotMax", "mReverse", "mOffset", "mScaleOffset"};
  ASSERT_EQ(joint.getCount(), 6u);
  for (u32 i = 0; i < 6; ++i) EXPECT_STREQ(joint.getProperty(i)->getName(), names[i]);
}

TEST(IKResource, SavedAndLoadedKeepsEveryValue) {
  // A fresh resource comes back as it went, the two values without a
  // property included.
  rCnsIK fresh, back;
  // The target starts with other values, so a property that the load skipped would differ from
  // fresh instead of matching by its default.
  setApart(back);
  back.mHalfChainLength = 5, back.mFourJointFixedBlend = true;
  ASSERT_TRUE(load(back, saved(fresh)));
  EXPECT_TRUE(saved(back) == saved(fresh));
  EXPECT_EQ(back.mJoint[15].mJntNo, -1);
  // fresh held 100 here, yet the 5 set before the load stays. Comparing saved bytes could not show
  // this.
  EXPECT_EQ(back.mHalfChainLength, 5.0f) << "no property: a file never sets it";

  // All sixteen entries travel even when the chain is shorter.
  rCnsIK apart, read;
  setApart(apart);
  ASSERT_TRUE(load(read, saved(apart)));
  EXPECT_TRUE(saved(read) == saved(apart));
  EXPECT_EQ(read.mJointNum, 3);
  EXPECT_EQ(read.mJoint[15].mJntNo, 46);
  EXPECT_EQ(read.mJoint[15].mScaleOffset, 17.0f);
  EXPECT_EQ(read.mTransScale, (KxFloat3{{4, 5, 6}}));
  EXPECT_EQ(read.mOffsetMat.m[1][2], 0.5f);
  EXPECT_EQ(read.mHalfChainLength, 100.0f);
  EXPECT_FALSE(read.mFourJointFixedBlend);
}

// A resource whose entries are objects of another class, written under the
// resource's own class.
class rForeignEntries : public rCnsIK {
 public:
  // Goes from rConstraint straight to its own mJoint and leaves out rCnsIK's list. The file
  // therefore has a familiar property name under the right root class, and the class of the two
  // entries is what does not fit.
  void registerProperties(KxPropertyList* list) override {
    rConstraint::registerProperties(list);
    list->addArray<KX_PROP_CLASS>("mJoint", this, mOther, 2);
  }
  cSubtitles mOther[2];
};

TEST(IKResource, FilesThatAreNoIkResourceAreRefusedAndChangeNothing) {
  rCnsIK apart;
  setApart(apart);
  rCnsIK::JointInfo entry;
  rForeignEntries foreign;
  const std::string good = saved(apart);
  // Each case gets a different part wrong: the kind, the root's class, the entries' class or the
  // length. The file cut by 9 bytes fails near its end, when most values could already be read, so
  // a load that stored them as it went would be caught.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"header kind 2", written(&apart, 2, &rCnsIK::DTI)},
      {"a root of another class", written(&entry, rCnsIK::FILE_KIND, nullptr)},
      {"entries of another class", written(&foreign, rCnsIK::FILE_KIND, &rCnsIK::DTI)},
      {"a cut file", good.substr(0, good.size() - 9)},
      {"an empty file", ""},
  };
  for (const auto& c : cases) {
    rCnsIK r;
    setApart(r);
    // The cut file carries the same setApart values as r, so a half-done load would go unnoticed
    // without this difference. Entry 0 is 1 in that file and 77 here; if it were stored before the
    // refusal, the bytes would no longer equal before.
    r.mJoint[0].mJntNo = 77;
    const std::string before = saved(r);
    EXPECT_FALSE(load(r, c.bytes)) << c.what;
    EXPECT_TRUE(saved(r) == before) << c.what;
  }
  rCnsIK r;
  // A null stream is refused with false like any unfit file.
  EXPECT_FALSE(r.load(nullptr));
}

}  // namespace
