#include "engine/model/uActorModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/rMontage.h"
#include "tests/engine/model/ModelTestSupport.h"
#include "tools/builders/ModBuilder.h"

namespace {

using kxtest::ModBuilder;
using kxtest::ModJoint;

// Counts its calls and keeps what it was handed.
class rTestMontage : public rMontage {
  KX_DECLARE_DTI(rTestMontage)
 public:
  void apply(uModel* model, u32 no) override {
    ++calls;
    lastModel = model;
    lastNo = no;
    posAtCall = model->mPos;
  }
  u32 calls = 0;
  uModel* lastModel = nullptr;
  u32 lastNo = ~0u;
  KxVector3 posAtCall;
};
KX_DEFINE_DTI(rTestMontage, rMontage, 0);

class ActorModelTest : public kxtest::ModelUnitFixture {
 protected:
  void SetUp() override {
    ModelUnitFixture::SetUp();
    model = load<rModel>(kxtest::jointChain(), "model\\actor");
    ASSERT_NE(model, nullptr);
  }
  // A unit in move line 0 on the chain, its joints left as posed (no motion update).
  template <class T>
  T* lineUnit() {
    auto* u = new T;
    units->addUnit(0, u, 0);
    u->setModel(model);
    u->setBlendNum(0);
    return u;
  }
  static KxVector3 at(const KxMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

  rModel* model = nullptr;
};

TEST_F(ActorModelTest, ConstructedWithHoldingLayersAndEmptyConstraints) {
  uActorModel a;
  for (u32 i = 0; i < uModel::MOTION_LAYER_NUM; ++i) EXPECT_EQ(a.getMotion(i)->mAttr, 0x2090u) << i;
  for (u32 i = 0; i < uActorModel::CONSTRAINT_NUM; ++i) {
    EXPECT_EQ(a.getConstraint(i)->getJointNo(), 0xffu);
    EXPECT_EQ(a.getConstraint(i)->mParentJntNo, 0xffu);
  }
  EXPECT_EQ(a.getConstraint(64), nullptr);
  KxPropertyList list;
  a.registerProperties(&list);
  for (const char* name : {"mOffsetPos", "mOffsetAngle", "mpMontage", "mMontageNo", "mConstraint"})
    EXPECT_NE(list.findProperty(name), nullptr) << name;
  EXPECT_EQ(std::strcmp(uActorModel::DTI.getName(), "uActorModel"), 0);
  EXPECT_EQ(std::strcmp(uActorModel::Constraint::DTI.getName(), "uActorModel::Constraint"), 0);
}

TEST_F(ActorModelTest, KillOnlyMarksALiveUnitThatIsNotFixed) {
  struct Case {
    const char* name;
    u32 state;
    bool fix;
    u32 after;
  };
  const Case cases[] = {
      {"new", cUnit::STATE_NEW, false, cUnit::STATE_KILL},
      {"active", cUnit::STATE_ACTIVE, false, cUnit::STATE_KILL},
      {"fixed", cUnit::STATE_ACTIVE, true, cUnit::STATE_ACTIVE},
      {"dead", cUnit::STATE_DEAD, false, cUnit::STATE_DEAD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uActorModel a;
    a.setBeFlag(c.state);
    a.setFix(c.fix);
    a.kill();
    EXPECT_EQ(a.getBeFlag(), c.after);
  }
}

// The offsets reach the matrices only: the unit and its joints stand one
// higher and turned, while the position and rotation read back unchanged.
TEST_F(ActorModelTest, OffsetsReachOnlyTheMatrices) {
  auto* a = lineUnit<uActorModel>();
  a->mPos = {0.1f, 0.2f, 0.3f};
  a->setAngle(0.3f, 0.2f, 0.1f);
  const KxVector3 pos = a->mPos;
  const KxQuaternion quat = a->mQuat;
  gameFrame();
  const KxVector3 plainJoint = at(a->getJoint(2)->getWorldMatrix());
  a->mOffsetPos = {0, 1, 0};
  gameFrame();
  EXPECT_NEAR(at(a->getWorldMatrix()).y, pos.y + 1, 1e-6f);
  EXPECT_NEAR(at(a->getJoint(2)->getWorldMatrix()).y, plainJoint.y + 1, 1e-5f);
  a->mOffsetAngle = {0, 1.5f, 0};
  gameFrame();
  EXPECT_GT(std::abs(at(a->getJoint(2)->getWorldMatrix()).x - plainJoint.x), 0.1f);
  EXPECT_EQ(std::memcmp(&a->mPos, &pos, sizeof pos), 0);
  EXPECT_EQ(std::memcmp(&a->mQuat, &quat, sizeof quat), 0);
}

// Binding by joint number: absent numbers bind nothing, a known one binds
// its joint, and a new number unbinds the old joint.
TEST_F(ActorModelTest, SetJointNoBindsAndUnbinds) {
  auto* a = lineUnit<uActorModel>();
  uActorModel::Constraint* c = a->getConstraint(3);
  auto boundJoints = [&] {
    std::vector<u32> out;
    for (u32 i = 0; i < a->getJointNum(); ++i)
      if (a->getJoint(i)->mpConstraint == c) out.push_back(i);
    return out;
  };
  struct Step {
    const char* name;
    u32 number;
    std::vector<u32> bound;
  };
  const Step steps[] = {
      {"none", 0xff, {}},
      {"not in the model", 6, {}},
      {"joint 7", 7, {1}},
      {"moved to joint 9", 9, {2}},
      {"back to none", 0xff, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    c->setJointNo(s.number);
    EXPECT_EQ(c->getJointNo(), s.number);
    EXPECT_EQ(boundJoints(), s.bound);
  }
  // A joint another constraint took over stays with it.
  c->setJointNo(7);
  a->getConstraint(4)->setJointNo(7);
  c->setJointNo(0xff);
  EXPECT_EQ(a->getJoint(1)->mpConstraint, a->getConstraint(4));
}

// A character's joint bound to a joint of the unit it stands on follows
// that joint frame by frame; unbound it goes back to its own pose.
TEST_F(ActorModelTest, ConstrainedJointFollowsTheParentsJoint) {
  auto* parent = lineUnit<uModel>();
  parent->mPos = {5, 0, 0};
  auto* actor = lineUnit<uActorModel>();
  actor->setParent(parent, -1);
  actor->mPos = {0, 0, 3};
  uActorModel::Constraint* c = actor->getConstraint(0);
  c->mParentJntNo = 9;
  c->setJointNo(7);
  for (u32 f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    parent->getJoint(2)->setTrans({f32(f), 1.5f, 0});
    gameFrame();
    const KxMatrix& want = parent->getJoint(2)->getWorldMatrix();
    EXPECT_EQ(std::memcmp(&actor->getJoint(1)->getWorldMatrix(), &want, sizeof want), 0);
    EXPECT_NEAR(at(want).x, 5.0f + f32(f), 1e-5f);
  }
  c->setJointNo(0xff);
  gameFrame();
  // Its own pose: two above the actor, which stands at (5, 0, 3).
  const KxVector3 own = at(actor->getJoint(1)->getWorldMatrix());
  EXPECT_NEAR(own.x, 5.0f, 1e-5f);
  EXPECT_NEAR(own.y, 2.0f, 1e-5f);
  EXPECT_NEAR(own.z, 3.0f, 1e-5f);
}

TEST_F(ActorModelTest, ConstrainedJointWithoutAParentKeepsItsMatrix) {
  auto* a = lineUnit<uActorModel>();
  gameFrame();
  const KxMatrix before = a->getJoint(1)->getWorldMatrix();
  a->getConstraint(0)->mParentJntNo = 5;
  a->getConstraint(0)->setJointNo(7);
  gameFrame();
  EXPECT_EQ(std::memcmp(&a->getJoint(1)->getWorldMatrix(), &before, sizeof before), 0);
}

// The montage is held counted and handed the model and its number after
// every update, with the offsets already taken back.
TEST_F(ActorModelTest, MontageIsHandedTheModelAfterEveryUpdate) {
  auto* montage = new rTestMontage;
  auto* a = lineUnit<uActorModel>();
  const s32 refs = montage->getRefCount();
  a->setMontageProp(montage);
  EXPECT_EQ(montage->getRefCount(), refs + 1);
  a->mMontageNo = 12;
  a->mPos = {1, 2, 3};
  a->mOffsetPos = {0, 5, 0};
  gameFrame();
  gameFrame();
  EXPECT_EQ(montage->calls, 2u);
  EXPECT_EQ(montage->lastModel, a);
  EXPECT_EQ(montage->lastNo, 12u);
  EXPECT_EQ(montage->posAtCall, KxVector3(1, 2, 3));
  // Another kind of resource clears it.
  a->setMontageProp(model);
  EXPECT_EQ(a->getMontage(), nullptr);
  EXPECT_EQ(montage->getRefCount(), refs);
  gameFrame();
  EXPECT_EQ(montage->calls, 2u);
  a->setMontage(montage);
  a->kill();
  gameFrame();
  gameFrame();  // the unit is gone, and with it its reference
  EXPECT_EQ(montage->getRefCount(), refs);
  montage->release();
}

}  // namespace
