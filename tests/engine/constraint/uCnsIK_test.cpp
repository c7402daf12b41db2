/*
 * Drives the IK constraint unit through its setters, its property list and a loaded resource, then
 * checks the chain it keeps and the model joints it attaches to. The fixture builds a small
 * branched model and registers a fresh unit; each test then picks its own model and resource,
 * because attaching needs a model while the number bookkeeping does not. Two helpers carry most
 * checks: one reads the four stored joint numbers, the other the joint behind each piece of the
 * chain. Those two can differ until the next update, so several tests compare both before and
 * after one.
 */
#include "engine/constraint/uCnsIK.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/constraint/rCnsIK.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/framework/cUnitRef.h"
#include "tests/engine/constraint/ConstraintTestSupport.h"

namespace {

using kxtest::chainJoint;
using kxtest::ModBuilder;

// A chain 1-2-3 under the root 0, and joint 4 on a branch of its own.
ModBuilder chainAndBranch() {
  ModBuilder m;
  // The second argument names the parent, so 1 and 4 are siblings under 0. That makes 4 a usable
  // target: nothing in the chain moves it, and standing last in the list it is computed after 1
  // unless a dependency changes the order.
  m.joints = {chainJoint(0, 255, 0), chainJoint(1, 0, 1), chainJoint(2, 1, 1), chainJoint(3, 2, 1),
              chainJoint(4, 0, 1)};
  return m;
}

class IKUnit : public kxtest::ConstraintFixture {
 protected:
  void SetUp() override {
    ConstraintFixture::SetUp();
    branched = load<rModel>(chainAndBranch(), "model\\branched");
    // A fatal failure in SetUp keeps gtest from running the test body, so no test meets a null
    // unit.
    ASSERT_NE(branched, nullptr);
    // The unit is handed over to the unit list on the next line, and no test deletes it.
    ik = new uCnsIK;
    units->addUnit(19, ik, 0);
  }
  // The resource as a file loaded through the manager, held to the end.
  rCnsIK* loadIK(rCnsIK& source, const char* path) {
    KxMemoryStream out;
    EXPECT_TRUE(source.save(&out));
    // The write position after saving is the number of bytes written, so the reader ends where the
    // data ends. It is built on the buffer of the first stream, which stays in scope until the
    // load is done.
    KxMemoryStream in(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
    auto* r = static_cast<rCnsIK*>(manager->loadFromStream(&in, &rCnsIK::DTI, path, 2));
    // An entry here stands for the reference the load returned. A test that releases that
    // reference itself must pop the entry first. On a failed load nothing is stored and the caller
    // gets null to assert on.
    if (r) held.push_back(r);
    return r;
  }
  std::vector<s32> jointNumbers() const {
    std::vector<s32> out;
    // Reads the four slots whatever the current chain length, so unused ones show up as -1.
    for (s32 i = 0; i < 4; ++i) out.push_back(ik->getJointInfo(i)->mJntNo);
    return out;
  }
  // The joint each piece of the chain hangs on: the unit, then entries 1-3.
  std::vector<const uModel::Joint*> attached() const {
    std::vector<const uModel::Joint*> out{ik->getParentJnt()};
    for (s32 i = 1; i < 4; ++i) out.push_back(ik->getJointInfo(i)->mCnsJoint.getParentJnt());
    return out;
  }

  rModel* branched = nullptr;
  uCnsIK* ik = nullptr;
};

TEST_F(IKUnit, IsRegisteredWithItsPieces) {
  const struct {
    const char* name;
    const KxDTI* record;
    const KxDTI* parent;
  } rows[] = {{"uCnsIK", &uCnsIK::DTI, &uConstraint::DTI},
              {"uCnsIK::uCnsJoint", &uCnsIK::uCnsJoint::DTI, &uConstraint::DTI},
              {"uCnsIK::JointInfo", &uCnsIK::JointInfo::DTI, &KxObject::DTI}};
  for (const auto& r : rows) {
    EXPECT_EQ(KxDTI::findByName(r.name), r.record) << r.name;
    EXPECT_EQ(r.record->getParent(), r.parent) << r.name;
    // The caller owns the new object. Deleting null does nothing, so a non-fatal check is enough
    // above the delete.
    KxObject* made = r.record->newInstance();
    EXPECT_NE(made, nullptr) << r.name;
    delete made;
  }
}

TEST_F(IKUnit, ANewUnitHoldsAChainOfThree) {
  EXPECT_EQ(ik->getJointNum(), 3);
  // The effector number is the index of the last joint in the chain, so three joints give 2.
  EXPECT_EQ(ik->getEffNo(), 2);
  EXPECT_EQ(jointNumbers(), (std::vector<s32>{1, 2, 3, -1}));
  for (s32 i = 0; i < 4; ++i) {
    const uCnsIK::JointInfo* e = ik->getJointInfo(i);
    EXPECT_EQ(e->mIndex, i);
    EXPECT_EQ(e->mpOwner, ik);
    EXPECT_EQ(e->mCnsJoint.mpOwner, ik);
    // The links back matter because an entry can be edited on its own, through its own property
    // list, and the unit's counts still have to follow.
    EXPECT_EQ(e->mCnsJoint.mpJointInfo, e);
    EXPECT_EQ(e->mRotMin, -90.0f);
    EXPECT_EQ(e->mScaleOffset, 1.0f);
  }
  // The entry array has a fixed size of four, so asking for nine changes nothing.
  ik->setJointInfoNum(9);
  EXPECT_EQ(ik->getJointInfoNum(), 4u);
  EXPECT_EQ(ik->getStatus(), 0u);
  EXPECT_STREQ(ik->getName(), "uCnsIK");
  // Where the unit's defaults differ from the resource's.
  EXPECT_EQ(ik->mEffPitchMin, -45.0f);
  EXPECT_EQ(ik->mEffDistMin, 20.0f);
  EXPECT_EQ(ik->mHeelHeight, 10.0f);
  EXPECT_EQ(ik->mCheckLower, 50.0f);
  EXPECT_EQ(ik->mJointLimitMode, 1);
  EXPECT_EQ(ik->mTransScale, (KxVector3{1, 1, 1}));
  EXPECT_EQ(ik->getGroundParam().mTypeMask, sCollision::Param::getDefault().mTypeMask);
  EXPECT_EQ(ik->getGroundParam().mAttributeMask, sCollision::Param::getDefault().mAttributeMask);
}

// The chain length is the run of leading entries with a joint number, and the effector is the last
// of that run. With 1, 2, -5 the third number is stored as -1, the run is 2 long and the effector
// is entry 1.
TEST_F(IKUnit, JointNumbersRecountTheChain) {
  const struct {
    s32 entry, number;
    s32 jointNum, effNo, stored;
  } cases[] = {
      {1, -1, 1, 0, -1},  // entries 2 and 3 behind the gap do not count
      {0, -1, 0, 2, -1},  // an empty chain leaves the effector as it was
      {3, 4, 4, 3, 4},
      {2, -5, 2, 1, -1},
  };
  // The same edit goes in by the setter, by a whole entry and by the entry's property, and must
  // give the same recount each time.
  for (u32 road = 0; road < 3; ++road) {
    for (const auto& c : cases) {
      // Restores 1, 2, 3, -1 before each case. The empty chain case depends on it: the case before
      // leaves the effector at 0, the reset brings it back to 2, and only then does emptying the
      // chain show that 2 is kept.
      for (s32 i = 0; i < 3; ++i) ik->setJntNo(ik->getJointInfo(i), i + 1);
      ik->setJntNo(ik->getJointInfo(3), -1);
      uCnsIK::JointInfo* e = ik->getJointInfo(c.entry);
      if (road == 0) {
        ik->setJntNo(e, c.number);
      } else if (road == 1) {
        uCnsIK::JointInfo info;
        info.mJntNo = c.number;
        info.mRotMin = 5;
        ik->setJointInfo(&info, c.entry);
        EXPECT_EQ(e->mRotMin, -90.0f) << "only the joint number is taken";
      } else {
        KxPropertyList list;
        e->registerProperties(&list);
        list.findProperty("mJntNo")->setS32(c.number);
      }
      EXPECT_EQ(e->mJntNo, c.stored) << road << "," << c.entry;
      EXPECT_EQ(ik->getJointNum(), c.jointNum) << road << "," << c.entry;
      EXPECT_EQ(ik->getEffNo(), c.effNo) << road << "," << c.entry;
    }
  }
}

TEST_F(IKUnit, EntryIndicesOutsideTheChainAreRefused) {
  for (s32 i : {-1, 4, 1000}) EXPECT_EQ(ik->getJointInfo(i), nullptr) << i;
  uCnsIK::JointInfo info;
  info.mJntNo = 9;
  // Neither an index outside 0 to 3 nor a null source may write anything, so the numbers checked
  // below are still the defaults.
  for (s32 i : {-1, 4, 1000}) ik->setJointInfo(&info, i);
  ik->setJointInfo(nullptr, 1);
  EXPECT_EQ(jointNumbers(), (std::vector<s32>{1, 2, 3, -1}));

  // The property list's road, where the index comes from data.
  KxPropertyList list;
  ik->registerProperties(&list);
  KxProperty* p = list.findProperty("mJointInfo");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->getArrayCount(), 4u);
  p->setArrayCount(9);
  EXPECT_EQ(p->getArrayCount(), 4u);
  // The index selects the entry that the following getClass and setClass calls act on.
  p->setIndex(1);
  EXPECT_EQ(p->getClass(), ik->getJointInfo(1));
  p->setIndex(4);
  EXPECT_EQ(p->getClass(), nullptr);
  // The index is still 4 here, so this write finds no entry and is dropped.
  p->setClass(&info);
  rCnsIK::JointInfo other;  // another class
  other.mJntNo = 8;
  p->setIndex(2);
  p->setClass(&other);
  p->setIndex(1);
  p->setClass(&info);
  // Only the last write lands: index 4 has no entry, index 2 was offered an object of the wrong
  // class and keeps 3, and index 1 takes the 9.
  EXPECT_EQ(jointNumbers(), (std::vector<s32>{1, 9, 3, -1}));
}

TEST_F(IKUnit, PropertiesFollowTheBaseInTheirOrder) {
  const std::vector<std::pair<std::string, u16>> want = {
      {"mpCnsIKRes", 0x80}, {"Dir", 0}, {"Up", 0}, {"mUseScale", 0}, {"mJointNum", 0x1}, {"mEffNo", 0x1},
      {"mJointInfo", 0xA0}, {"IK Status", 0x83}, {"mEffectorControl", 0}, {"mOffsetMat", 0},
      {"mCenterRefJntNo", 0}, {"mCenterPosOffset", 0}, {"mTransScale", 0}, {"Manipulate EffectorPos", 0},
      {"Manipulate Up Vector", 0}, {"mEffectorPos", 0}, {"mUpVectorPos", 0}, {"Manipulate EffectorRot", 0},
      {"mEffectorRot", 0x880}, {"mEffectorTargetModelEnable", 0}, {"mUpVectorTargetModelEnable", 0},
      {"mpEffectorTargetModel", 0x90}, {"mpUpVectorTargetModel", 0x90}, {"mEffectorTargetJointNo", 0x80},
      {"mUpVectorTargetJointNo", 0x80}, {"mEffectorLimitEnable", 0x800}, {"mJointLimitEnable", 0x800},
      {"mEffPitchMin", 0}, {"mEffPitchMax", 0}, {"mEffRotMin", 0}, {"mEffRotMax", 0}, {"mEffDistMin", 0},
      {"mEffDistMax", 0}, {"Effector Limit Mode", 0x800}, {"Joint Limit Mode", 0x800}, {"Limit Coordinate", 0},
      {"Limit Coordinate Offset", 0}, {"Effector Behavior", 0x800}, {"mCollisionEnable", 0x800},
      {"Collision Mode", 0x800}, {"mHeelOffset", 0x800}, {"mHeelHeight", 0x800}, {"Fit Heel", 0},
      {"Ground Distance Adapt", 0}, {"mFitDir", 0}, {"mFitUp", 0}, {"Check Upper", 0x800},
      {"Check Lower", 0x800}, {"Ground Level", 0x800}, {"Ground Normal", 0x800}, {"mGroundDistance", 0x3},
      {"CollisionType", 0}, {"CollisionFilter", 0}, {"CollisionCheckGroupBit", 0}};
  KxPropertyList base, list;
  // The qualified call lists the base class's properties alone. Their count is the offset at which
  // the unit's own properties start in the full list.
  ik->uConstraint::registerProperties(&base);
  ik->registerProperties(&list);
  // Fatal on purpose, since the loop below indexes the list by the expected count.
  ASSERT_EQ(list.getCount(), base.getCount() + want.size());
  for (u32 i = 0; i < want.size(); ++i) {
    const KxProperty* p = list.getProperty(base.getCount() + i);
    EXPECT_EQ(p->getName(), want[i].first) << i;
    EXPECT_EQ(p->getFlags(), want[i].second) << want[i].first;
  }
  // Writing through the property must reach the parameter block the unit hands out, not a copy of
  // it.
  list.findProperty("CollisionCheckGroupBit")->setU32(0x30);
  EXPECT_EQ(ik->getGroundParam().mGroupMask, 0x30u);

  // The entry lists its joint only while it has one.
  auto names = [](uCnsIK::JointInfo* e) {
    KxPropertyList l;
    e->registerProperties(&l);
    std::string out;
    for (u32 i = 0; i < l.getCount(); ++i) out += std::string(l.getProperty(i)->getName()) + " ";
    return out;
  };
  uModel* u = lineModel(branched);
  uCnsIK::JointInfo* e = ik->getJointInfo(1);
  EXPECT_EQ(names(e), "mJntNo mRotMin mRotMax mReverse mOffset mScaleOffset mLen mCnsJoint ");
  e->mpJoint = u->getJoint(1);
  EXPECT_EQ(names(e), "mJntNo mRotMin mRotMax mReverse mOffset mScaleOffset mLen mCnsJoint mpJoint ");
  // The pointer was set by hand without attaching anything, so it is cleared again before
  // teardown.
  e->mpJoint = nullptr;
}

TEST_F(IKUnit, TheChainHangsOnItsModelsJointsAtOnePriority) {
  uModel* u = lineModel(branched);
  // Setting the model looks up each number and attaches the pieces. Entry 3 holds -1 and so stays
  // without a joint.
  ik->setModel(u);
  const std::vector<const uModel::Joint*> chain{u->getJointFromNo(1), u->getJointFromNo(2), u->getJointFromNo(3),
                                                nullptr};
  EXPECT_EQ(attached(), chain);
  ik->setPri(500);
  EXPECT_EQ(ik->getPri(), 500u);
  // Entry 0 is covered by the unit's own priority above, and entry 3 has no joint, which leaves 1
  // and 2 to check.
  for (s32 i = 1; i < 3; ++i) EXPECT_EQ(ik->getJointInfo(i)->mCnsJoint.getPri(), 500u) << i;

  // A shorter chain lets go of the rest, numbers and all, at the next update.
  ik->setJntNo(ik->getJointInfo(1), -1);
  // The edited entry lets go at once, while entry 2 behind the gap waits for the update.
  EXPECT_EQ(attached()[1], nullptr);
  ik->update();
  EXPECT_EQ(attached(), (std::vector<const uModel::Joint*>{chain[0], nullptr, nullptr, nullptr}));
  EXPECT_EQ(jointNumbers(), (std::vector<s32>{1, -1, -1, -1}));
  // The update wiped the number of entry 2 as well, so both have to be given again to get the full
  // chain back.
  ik->setJntNo(ik->getJointInfo(1), 2);
  ik->setJntNo(ik->getJointInfo(2), 3);
  ik->update();
  EXPECT_EQ(attached(), chain);

  ik->mManipulateEffectorPos = true;
  ik->remove();
  EXPECT_FALSE(ik->mManipulateEffectorPos);
  EXPECT_EQ(attached(), (std::vector<const uModel::Joint*>(4, nullptr)));
  // An update after removal must not attach the chain again, even though the joint numbers are
  // still there.
  ik->update();
  ik->kill();
  EXPECT_EQ(attached(), (std::vector<const uModel::Joint*>(4, nullptr)));
  // The joints hold a pointer back to their constraint. One left behind would point at a killed
  // unit.
  for (u32 i = 0; i < u->getJointNum(); ++i) EXPECT_EQ(u->getJoint(i)->mpConstraint, nullptr) << i;
}

TEST_F(IKUnit, SetJointsTakesTheJointNumbers) {
  uModel* u = lineModel(branched);
  ik->setModel(u);
  uModel::Joint* joints[] = {u->getJointFromNo(0), u->getJointFromNo(4)};
  // Two joints fill entries 0 and 1 only. Entry 2 keeps its 3, and the new joints are attached
  // without waiting for an update.
  ik->setJoints(joints, 2);
  EXPECT_EQ(jointNumbers(), (std::vector<s32>{0, 4, 3, -1}));
  EXPECT_EQ(attached()[0], u->getJointFromNo(0));
  EXPECT_EQ(attached()[1], u->getJointFromNo(4));
}

TEST_F(IKUnit, ChangingTheModelPointsBothTargetsAtIt) {
  uModel* a = lineModel(branched);
  uModel* b = lineModel(branched);
  // Both flags start on so that each setter can be seen to switch off its own flag and leave the
  // other alone.
  ik->mManipulateEffectorPos = ik->mManipulateUpVector = true;
  ik->setEffectorTargetModel(a);
  EXPECT_FALSE(ik->mManipulateEffectorPos);
  EXPECT_TRUE(ik->mManipulateUpVector);
  ik->setUpVectorTargetModel(a);
  EXPECT_FALSE(ik->mManipulateUpVector);
  ik->changeModel(b);
  EXPECT_EQ(ik->getModel(), b);
  EXPECT_EQ(ik->getEffectorTargetModel(), b);
  EXPECT_EQ(ik->getUpVectorTargetModel(), b);
}

// A target counts only if it is enabled, has a model and its joint number resolves there. With two
// targets, index 0 is the effector's joint and index 1 the pole's; with the effector alone, each
// index asked for gives its joint. No target model is set here, so setModel has to supply it.
TEST_F(IKUnit, DependencyQueriesNameTheTargetJoints) {
  uModel* u = lineModel(branched);
  ik->setModel(u);
  const uModel::Joint* j3 = u->getJointFromNo(3);
  const uModel::Joint* j4 = u->getJointFromNo(4);
  const struct {
    bool eff, up;
    u32 effNo, upNo;
    u32 num;
    const uModel::Joint *at0, *at1, *at2;
  } cases[] = {
      {false, false, 4, 4, 0, nullptr, nullptr, nullptr},
      {true, false, 4, 3, 1, j4, j4, j4},
      {false, true, 4, 0x103, 1, j3, j3, j3},  // the low byte names the joint
      {true, true, 4, 3, 2, j4, j3, nullptr},
      {true, true, 99, 3, 1, j3, j3, nullptr},  // a missing effector joint gives way to the pole's
      {true, false, 0x204, 3, 1, j4, j4, j4},
  };
  for (const auto& c : cases) {
    ik->mEffectorTargetModelEnable = c.eff, ik->mUpVectorTargetModelEnable = c.up;
    ik->setEffectorTargetJointNo(c.effNo);
    ik->setUpVectorTargetJointNo(c.upNo);
    EXPECT_EQ(ik->getDependNum(), c.num) << c.eff << c.up << c.effNo;
    EXPECT_EQ(ik->getDependJoint(0), c.at0) << c.eff << c.up << c.effNo;
    EXPECT_EQ(ik->getDependJoint(1), c.at1) << c.eff << c.up << c.effNo;
    EXPECT_EQ(ik->getDependJoint(2), c.at2) << c.eff << c.up << c.effNo;
  }
  // The effector flag is still on from the last row, so the missing model alone brings the count
  // down to zero.
  ik->setEffectorTargetModel(nullptr);
  ik->mUpVectorTargetModelEnable = false;
  EXPECT_EQ(ik->getDependNum(), 0u);
  EXPECT_EQ(ik->getDependJoint(0), nullptr);
}

TEST_F(IKUnit, AFreedTargetModelReadsAsNone) {
  uModel* u = lineModel(branched);
  ik->setModel(u);
  // The reference turns null when the model is deleted, which lets the test tell when that has
  // happened; a plain pointer would dangle.
  cUnitRef<uModel> other = lineModel(branched);
  ik->setEffectorTargetModel(other);
  ik->setEffectorTargetJointNo(4);
  ik->mEffectorTargetModelEnable = true;
  EXPECT_EQ(ik->getDependNum(), 1u);
  other->kill();
  // Killing does not delete at once, so a few frames are run, and the assertion below makes sure
  // the model is really gone before the unit is asked about it.
  for (u32 i = 0; i < 3; ++i) gameFrame();
  ASSERT_EQ(other.get(), nullptr) << "the model is deleted";
  EXPECT_EQ(ik->getEffectorTargetModel(), nullptr);
  EXPECT_EQ(ik->getDependNum(), 0u);
  EXPECT_EQ(ik->getDependJoint(0), nullptr);
}

TEST_F(IKUnit, AnEnabledEffectorTargetIsComputedBeforeTheRoot) {
  uModel* u = lineModel(branched);
  ik->setModel(u);
  // Gives a joint's place in the calculation order. The joint map turns the number into an index,
  // which is then searched for in the order.
  auto position = [&](u32 jointNo) {
    // Asks for the order to be worked out again; a frame is run before it is read.
    u->updateJointDependency();
    gameFrame();
    const u32 index = u->getJointMap()[jointNo];
    for (u32 k = 0; k < u->getJointNum(); ++k)
      if (u->getCalcOrder()[k] == index) return k;
    // Larger than any place in a five-joint order, so a joint that is not found cannot pass as the
    // earlier one.
    return 99u;
  };
  EXPECT_LT(position(1), position(4)) << "without a target the joints keep their index order";
  ik->setEffectorTargetJointNo(4);
  ik->mEffectorTargetModelEnable = true;
  // The unit hangs on joint 1, so joint 4 has to be ready first for the chain to aim at its
  // position of the same frame.
  EXPECT_LT(position(4), position(1));
}

TEST_F(IKUnit, AResourceHandsOverACopyOfItsValues) {
  uModel* u = lineModel(branched);
  ik->setModel(u);
  rCnsIK source;
  source.mPri = 321, source.mID = 7;
  // More joints than the unit has entries. Only the first four are taken, giving a length of 4 and
  // effector 3.
  source.mJointNum = 16;
  for (u32 i = 0; i < rCnsIK::JOINT_MAX; ++i) {
    source.mJoint[i].mJntNo = s32(i + 1);
    source.mJoint[i].mRotMin = -f32(i), source.mJoint[i].mRotMax = f32(i);
    source.mJoint[i].mReverse = i == 2, source.mJoint[i].mOffset = 0.5f, source.mJoint[i].mScaleOffset = 2;
  }
  // The low byte is 4, so the lookup finds joint 4, while the stored number stays 0x104.
  source.mJoint[3].mJntNo = 0x104;
  source.mHeelHeight = -5;
  source.mDir = 1, source.mUp = 3, source.mFit = false, source.mCheckGroundLengthLower = 7;
  source.mEffectorTargetModel = true, source.mEffectorTargetModelEnable = true, source.mEffectorTargetJointNo = 4;
  source.mUpVectorTargetJointNo = 3;
  source.mCenterPosOffset = {{1, 2, 3}};
  rCnsIK* r = loadIK(source, "cns\\ik16");
  ASSERT_NE(r, nullptr);

  ik->mManipulateEffectorPos = ik->mManipulateUpVector = true;
  // Read before the handover, so the checks below count only what the unit adds or gives back.
  const s32 refs = r->getRefCount();
  ik->setResource(r);
  EXPECT_EQ(r->getRefCount(), refs + 1);
  EXPECT_EQ(ik->getResource(), r);
  EXPECT_STREQ(ik->getName(), "cns\\ik16");
  EXPECT_EQ(ik->getPri(), 321u);
  EXPECT_EQ(ik->mID, 7u);
  EXPECT_EQ(ik->getJointNum(), 4);
  EXPECT_EQ(ik->getEffNo(), 3);
  EXPECT_EQ(jointNumbers(), (std::vector<s32>{1, 2, 3, 0x104}));
  EXPECT_EQ(attached()[3], u->getJointFromNo(4)) << "joint numbers are looked up by their low byte";
  for (s32 i = 1; i < 4; ++i) EXPECT_EQ(ik->getJointInfo(i)->mCnsJoint.getPri(), 321u) << "the chain's priority";
  for (s32 i = 0; i < 4; ++i) {
    const uCnsIK::JointInfo* e = ik->getJointInfo(i);
    EXPECT_EQ(e->mRotMin, -f32(i));
    EXPECT_EQ(e->mRotMax, f32(i));
    EXPECT_EQ(e->mReverse, i == 2);
    EXPECT_EQ(e->mOffset, 0.5f);
    EXPECT_EQ(e->mScaleOffset, 2.0f);
  }
  EXPECT_EQ(ik->mHeelHeight, 0.0f);
  EXPECT_EQ(ik->mDir, 1);
  EXPECT_EQ(ik->mUp, 3);
  EXPECT_FALSE(ik->mFitHeel);
  EXPECT_EQ(ik->mCheckLower, 7.0f);
  EXPECT_EQ(ik->mTransScale, (KxVector3{0, 0, 0}));
  EXPECT_EQ(ik->mCenterPosOffset, (KxVector3{1, 2, 3}));
  // The source never set this or the next value, so they show the resource's defaults replacing
  // the unit's own -45 and 1.
  EXPECT_EQ(ik->mEffPitchMin, -90.0f);
  EXPECT_EQ(ik->mJointLimitMode, 0);
  EXPECT_EQ(ik->mHalfChainLength, 100.0f);
  // The resource clears the effector's target model though the target is on.
  EXPECT_TRUE(ik->mEffectorTargetModelEnable);
  EXPECT_EQ(ik->getEffectorTargetModel(), nullptr);
  EXPECT_FALSE(ik->mManipulateEffectorPos);
  EXPECT_EQ(ik->getUpVectorTargetModel(), u);
  EXPECT_TRUE(ik->mManipulateUpVector);
  // The effector target is enabled but has no model, and the pole's target is not enabled, so
  // neither counts.
  EXPECT_EQ(ik->getDependNum(), 0u);

  // The same resource again keeps its one reference.
  ik->setResource(r);
  EXPECT_EQ(r->getRefCount(), refs + 1);

  // Another class is refused; null lets go and keeps the values.
  ik->setResource(model);
  EXPECT_EQ(ik->getResource(), r);
  EXPECT_EQ(r->getRefCount(), refs + 1);
  // Letting go returns the reference and the name, but the values were copied and stay in force.
  ik->setResource(nullptr);
  EXPECT_EQ(ik->getResource(), nullptr);
  EXPECT_EQ(r->getRefCount(), refs);
  EXPECT_EQ(ik->getJointNum(), 4);
  EXPECT_EQ(ik->mHeelHeight, 0.0f);
  EXPECT_STREQ(ik->getName(), "uCnsIK");

  // The resource never takes values back.
  r->setFromUnit(ik);
  EXPECT_EQ(r->mPri, 321u);
}

TEST_F(IKUnit, HandingOverTheResourceItHoldsAloneKeepsIt) {
  rCnsIK source;
  rCnsIK* r = loadIK(source, "cns\\alone");
  ASSERT_NE(r, nullptr);
  ik->setResource(r);
  // The release below gives back the reference this entry stood for, so the entry has to go first
  // or it would be released twice.
  held.pop_back();
  r->release();  // the unit's reference is the last
  ASSERT_EQ(r->getRefCount(), 1);
  // With one reference left, dropping the old resource before taking the new one would bring the
  // count to zero in the middle of the call.
  ik->setResource(r);
  EXPECT_EQ(ik->getResource(), r);
  EXPECT_EQ(r->getRefCount(), 1);
  EXPECT_STREQ(ik->getName(), "cns\\alone");
}

TEST_F(IKUnit, AHeelHeightAboveNothingIsKept) {
  const struct {
    f32 in, out;
  } cases[] = {{-5, 0}, {0, 0}, {7.5f, 7.5f}};
  for (const auto& c : cases) {
    rCnsIK source;
    source.mHeelHeight = c.in;
    // The sum makes the paths differ, with -5, 0 and 15 for the three rows, so each row loads
    // under a name of its own.
    rCnsIK* r = loadIK(source, ("cns\\heel" + std::to_string(c.out + c.in)).c_str());
    ASSERT_NE(r, nullptr);
    ik->setResource(r);
    EXPECT_EQ(ik->mHeelHeight, c.out) << c.in;
  }
}

TEST_F(IKUnit, TranslateMovesTheTargetAndThePole) {
  ik->mEffectorPos = {1, 2, 3};
  ik->mUpVectorPos = {-1, 0, 1};
  ik->translate({10, 20, 30});
  EXPECT_EQ(ik->mEffectorPos, (KxVector3{11, 22, 33}));
  EXPECT_EQ(ik->mUpVectorPos, (KxVector3{9, 20, 31}));

  KxMatrix rot = KxMatrix::IDENTITY;
  // Row 3 holds the translation. The odd values there show whether the getter passes them on.
  rot.m[0][1] = 0.5f, rot.m[3][0] = 99, rot.m[3][3] = 7;
  ik->setEffectorRot(rot);
  // The getter combines the stored rotation with the effector position, here 11, 22, 33 after the
  // move, and sets the corner to 1. It works on a copy, so the stored matrix still has its 99.
  const KxMatrix got = ik->getEffectorRot();
  EXPECT_EQ(got.m[0][1], 0.5f);
  EXPECT_EQ(got.m[3][0], 11.0f);
  EXPECT_EQ(got.m[3][2], 33.0f);
  EXPECT_EQ(got.m[3][3], 1.0f);
  EXPECT_EQ(ik->mEffectorRot.m[3][0], 99.0f);
}

}  // namespace
