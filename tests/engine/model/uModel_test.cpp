#include "engine/model/uModel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/constraint/uConstraint.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "tests/engine/model/ModelTestSupport.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/LmtBuilder.h"
#include "tools/builders/ModBuilder.h"

namespace {

using kxtest::ModBuilder;
using kxtest::ModJoint;

ModJoint joint(u8 number, u8 parent, f32 y, f32 radius = 0.5f) {
  ModJoint j = kxtest::chainJoint(number, parent, y);
  j.radius = radius;
  return j;
}

// A chain of three joints numbered 5, 7 and 9, each above the one before.
ModBuilder chain() {
  ModBuilder m = kxtest::jointChain();
  for (ModJoint& j : m.joints) j.radius = 0.5f;
  return m;
}

KxQuaternion axisAngle(f64 x, f64 y, f64 z, f64 degrees) {
  const f64 h = degrees * 3.14159265358979 / 360, s = std::sin(h), n = std::sqrt(x * x + y * y + z * z);
  return {f32(x / n * s), f32(y / n * s), f32(z / n * s), f32(std::cos(h))};
}

using kxtest::M64;

M64 rotation(const KxQuaternion& q) { return kxtest::rotation64(q.x, q.y, q.z, q.w); }

class ModelUnit : public kxtest::ModelUnitFixture {
 protected:
  ModelUnit() { resourceRoot = root.path(); }
  void afterUnits() override {
    for (uModel* u : loose) delete u;
  }
  rModel* loadModel(ModBuilder m, const char* path = "model\\test") { return load<rModel>(std::move(m), path); }
  rMotionList* loadList(kxtest::LmtBuilder b, const char* path) { return load<rMotionList>(std::move(b), path); }
  // A unit in move line 0, as the game makes one.
  uModel* lineUnit() {
    auto* u = new uModel;
    units->addUnit(0, u, 0);
    return u;
  }
  uModel* looseUnit() {
    auto* u = new uModel;
    loose.push_back(u);
    return u;
  }

  KxTestFileRoot root;
  std::vector<uModel*> loose;
};

using kxtest::property;

// A resource property written as a timeline writes it: class name and path.
void writeResource(KxObject* o, const char* name, u32 index, const char* type, const char* path) {
  KxPropertyList list;
  KxProperty* p = property(list, o, name);
  ASSERT_NE(p, nullptr) << name;
  p->setIndex(index);
  const KxPropertyTextPair pairs[] = {{"rtype", type}, {"path", path}};
  KxProperty::findCustomHandler("resource")->write(p, pairs, 2);
}

// The joint properties of joint i.
KxObject* jointObject(uModel* u, u32 i) {
  KxPropertyList list;
  KxProperty* p = property(list, u, "mJoint");
  if (!p || p->getArrayCount() <= i) return nullptr;
  p->setIndex(i);
  return p->getClass();
}

// End to end: the model and the list come out of an archive; the unit gets
// both through its properties, its joints are posed through theirs, and the
// unit system's passes compute the world matrices, which match a double
// precision computation of each matrix mode.
TEST_F(ModelUnit, ChainFromAnArchivePosedThroughPropertiesInEveryMatrixMode) {
  kxtest::LmtBuilder lmt;
  kxtest::LmtMotion idle;
  idle.frameCount = 10;
  lmt.motions = {idle};
  std::vector<u8> mod = chain().build(), list = lmt.build();
  KxArchiveBuilder arc;
  arc.add("model\\chain", rModel::DTI.getId(), std::string(mod.begin(), mod.end()));
  arc.add("motion\\chain", rMotionList::DTI.getId(), std::string(list.begin(), list.end()));
  ASSERT_TRUE(root.write("nativeIOS/pack/chain.arc", arc.build()));
  cResource* archive = manager->requestResource(&rArchive::DTI, "pack\\chain", sResource::REQUEST_NOW);
  ASSERT_NE(archive, nullptr);
  held.push_back(archive);

  uModel* u = lineUnit();
  writeResource(u, "mpModel", 0, "rModel", "model\\chain");
  writeResource(u, "mpMotionList", 3, "rMotionList", "motion\\chain");
  ASSERT_NE(u->getModel(), nullptr);
  ASSERT_NE(u->getMotionListProp(3), nullptr);
  EXPECT_TRUE(u->getMotionListProp(3)->isLoaded());
  ASSERT_EQ(u->getJointNum(), 3u);
  EXPECT_EQ(u->getMotionListProp(3)->getMotion(0)->frameNum, 10u);

  // Without active layers no motion update rewrites the joints or the
  // calculation flags: the joints keep what their properties were given.
  {
    KxPropertyList pl;
    property(pl, u, "mBlendNum")->setU32(0);
  }
  const KxQuaternion quats[3] = {axisAngle(0, 0, 1, 30), axisAngle(1, 0, 0, -50), axisAngle(0.3, 1, 0.2, 75)};
  const KxVector3 trans[3] = {{1, 0, 0}, {0, 2, 0.5f}, {0.25f, 1.5f, 0}};
  const KxVector3 scales[3] = {{2, 1, 1}, {1, 1.5f, 0.5f}, {0.8f, 1, 1.25f}};
  for (u32 i = 0; i < 3; ++i) {
    KxObject* j = jointObject(u, i);
    ASSERT_NE(j, nullptr);
    KxPropertyList pl;
    property(pl, j, "mQuat")->setQuaternion(quats[i]);
    property(pl, j, "mTrans")->setVector3(trans[i]);
    property(pl, j, "mScale")->setVector3(scales[i]);
  }
  u->mPos = KxVector3{3, -1, 2};
  u->mQuat = axisAngle(0, 1, 0, 45);
  u->mScale = KxVector3{1.5f, 2, 1};

  struct Mode {
    const char* name;
    u32 flags;
  } modes[] = {{"rotation and translation", uModel::CALC_NO_SCALE},
               {"scaled", 0},
               {"compensated by the parent", uModel::CALC_SCALE_TRACKS},
               {"compensated by the unit", uModel::CALC_SCALE_TRACKS | uModel::CALC_SCALE_BY_UNIT}};
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    KxPropertyList pl;
    property(pl, u, "mMotionCalcFlag")->setU32(mode.flags);
    gameFrame();
    EXPECT_EQ(u->mModelStatus & 1, 1u);

    // The unit: rotation, position, rows scaled.
    M64 unit = rotation(u->mQuat);
    unit.m[3][0] = 3, unit.m[3][1] = -1, unit.m[3][2] = 2;
    const f64 us[3] = {1.5, 2, 1};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) unit.m[r][c] *= us[r];
    M64 world[3];
    for (u32 i = 0; i < 3; ++i) {
      const M64& p = i ? world[i - 1] : unit;
      M64 local = rotation(quats[i]);
      const f64 s[3] = {scales[i].x, scales[i].y, scales[i].z}, t[3] = {trans[i].x, trans[i].y, trans[i].z};
      const bool compensated = (mode.flags & uModel::CALC_SCALE_TRACKS) && i > 0;
      if (!compensated) {
        if (mode.flags != uModel::CALC_NO_SCALE)
          for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) local.m[r][c] *= s[r];
        for (int c = 0; c < 3; ++c) local.m[3][c] = t[c];
        world[i] = local * p;
        continue;
      }
      f64 pl3[3];
      M64 pn = p;
      for (int r = 0; r < 3; ++r) {
        pl3[r] = p.rowLength(r);
        for (int c = 0; c < 3; ++c) pn.m[r][c] /= pl3[r];
      }
      const f64* by = (mode.flags & uModel::CALC_SCALE_BY_UNIT) ? us : pl3;
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) local.m[r][c] *= s[r] * by[r];
      for (int c = 0; c < 3; ++c) local.m[3][c] = t[c] * pl3[c];
      world[i] = local * pn;
    }
    for (u32 i = 0; i < 3; ++i) {
      const KxMatrix& got = u->getJoint(i)->getWorldMatrix();
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.m[r][c], world[i].m[r][c], 2e-5 * (1 + std::fabs(world[i].m[r][c])))
            << "joint " << i << " [" << r << "][" << c << "]";
    }
    // Joint numbers find their joints; others answer the unit's matrix.
    EXPECT_EQ(&u->getJointMatrix(9), &u->getJoint(2)->getWorldMatrix());
    EXPECT_EQ(&u->getJointMatrix(6), &u->getWorldMatrix());
    EXPECT_EQ(&u->getJointMatrix(-1), &u->getWorldMatrix());
  }
}

TEST_F(ModelUnit, SetUpFromTheJointRecordsAndKeptWhenTheyAreEqual) {
  uModel* u = looseUnit();
  EXPECT_EQ(u->getJointMap()[0], 255);
  EXPECT_EQ(u->getBlendNum(), 4u);
  rModel* a = loadModel(chain(), "model\\a");
  ModBuilder sameJoints = chain();
  sameJoints.lodDistance[0] = 50;  // another file, the same joint records
  rModel* b = loadModel(sameJoints, "model\\b");
  ModBuilder other = chain();
  other.joints[2].length = 4.0f;
  rModel* c = loadModel(other, "model\\c");
  ASSERT_TRUE(a && b && c);

  u->setModel(a);
  ASSERT_EQ(u->getJointNum(), 3u);
  uModel::Joint* j = u->getJoint(2);
  EXPECT_EQ(j->mNo, 9);
  EXPECT_EQ(j->mParent, 1);
  EXPECT_EQ(j->getParent(), u->getJoint(1));
  EXPECT_EQ(u->getJoint(0)->getParent(), nullptr);
  EXPECT_EQ(j->mTrans, KxVector3(0, 1.5f, 0));
  EXPECT_EQ(j->mOffset, KxVector3(0, 1.5f, 0));
  EXPECT_FLOAT_EQ(j->getWorldMatrix().m[3][1], 1.5f);  // the file's local matrix until the first pass
  EXPECT_EQ(u->getJoint(0)->mChildNum, 1);
  EXPECT_EQ(j->mChildNum, 0);
  EXPECT_EQ(j->mDepth, 2u);
  EXPECT_EQ(u->getJointMap()[7], 1);
  for (u32 i = 0; i < 4; ++i) {
    ASSERT_NE(u->getMotion(i)->getJointWork(), nullptr) << i;
    EXPECT_EQ(u->getMotion(i)->mState & uModel::Motion::STATE_CHANGED, uModel::Motion::STATE_CHANGED);
  }
  EXPECT_EQ(u->getMotion(4)->getJointWork(), nullptr);
  EXPECT_EQ(u->getSavedPoses()[2].owner, -1);

  j->mQuat = axisAngle(1, 0, 0, 90);
  u->setModel(b);
  EXPECT_EQ(u->getJoint(2), j);
  EXPECT_EQ(j->mQuat, axisAngle(1, 0, 0, 90));  // kept with its pose
  u->setModel(c);
  EXPECT_EQ(u->getJoint(2)->mQuat, KxQuaternion::IDENTITY);  // refilled
  EXPECT_FLOAT_EQ(u->getJoint(2)->mLength, 4.0f);
  u->setModel(nullptr);
  EXPECT_EQ(u->getJointNum(), 0u);
  EXPECT_EQ(u->getJointMap()[5], 255);
  EXPECT_EQ(u->getMotion(0)->getJointWork(), nullptr);
}

// Depths 1, 1, 0 (joint 2 is the parent of the others): the exchange pass
// gives the order 2, 1, 0.
TEST_F(ModelUnit, CalculationOrderByTheExchangePass) {
  ModBuilder m;
  m.joints = {joint(0, 2, 1), joint(1, 2, 1), joint(2, 255, 0)};
  uModel* u = looseUnit();
  u->setModel(loadModel(m));
  ASSERT_EQ(u->getJointNum(), 3u);
  EXPECT_EQ(u->getCalcOrder()[0], 2);
  EXPECT_EQ(u->getCalcOrder()[1], 1);
  EXPECT_EQ(u->getCalcOrder()[2], 0);
  KxPropertyList list;
  EXPECT_EQ(property(list, u->getJoint(0), "mCalcNo")->getU8(), 2);
  EXPECT_EQ(property(list, u->getJoint(2), "mCalcNo")->getU8(), 0);
}

// A constraint that reads the joints it names and records, when it runs,
// whether they were computed already this pass.
struct JointReads {
  std::vector<uModel::Joint*> reads;
  u32 applied = 0;
  bool sawReadJointDone = false;
  void run(uModel::Joint* joint) {
    ++applied;
    sawReadJointDone = true;
    for (uModel::Joint* r : reads) sawReadJointDone = sawReadJointDone && r->mWorldMatrix.m[3][0] == 7.0f;
    joint->mWorldMatrix.m[3][2] += 42.0f;
  }
};

class ReadingConstraint : public uModel::Constraint, public JointReads {
 public:
  u32 getDependNum() const override { return u32(reads.size()); }
  uModel::Joint* getDependJoint(u32 i) const override { return i < reads.size() ? reads[i] : nullptr; }
  void apply(uModel::Joint* joint, uModel*) override { run(joint); }
};

// The same as a constraint unit, for a joint's list.
class ReadingUnit : public uConstraint, public JointReads {
 public:
  u32 getDependNum() const override { return u32(reads.size()); }
  uModel::Joint* getDependJoint(u32 i) const override { return i < reads.size() ? reads[i] : nullptr; }
  void applyJoint(uModel::Joint* joint, uModel*) override { run(joint); }
  cResource* getResource() const override { return nullptr; }
};

// Joint 1 (depth 1) is constrained by joint 3 (depth 2, under joint 2): the
// full form computes it after joint 3, whether a lone constraint reads it or
// the second member of a list of two constraint units; a joint of another
// model is not followed.
TEST_F(ModelUnit, ConstraintReadingADeeperJointIsComputedAfterIt) {
  ModBuilder m;
  m.joints = {joint(0, 255, 0), joint(1, 0, 1), joint(2, 0, 1), joint(3, 2, 1)};
  rModel* model = loadModel(m);
  uModel* other = looseUnit();
  other->setModel(model);
  enum Road { LONE, LISTED, OTHER_MODEL };
  for (Road road : {LONE, LISTED, OTHER_MODEL}) {
    SCOPED_TRACE(road);
    uModel* u = lineUnit();
    u->setModel(model);
    uModel::Joint* j1 = u->getJoint(1);
    uModel::Joint* read = road == OTHER_MODEL ? other->getJoint(3) : u->getJoint(3);
    ReadingConstraint lone;
    ReadingUnit first, second;  // priorities 1000 and 2000: the reader runs last
    std::vector<JointReads*> all;
    if (road == LISTED) {
      second.setPri(2000);
      second.reads = {read};
      ASSERT_TRUE(second.attachJoint(j1));
      ASSERT_TRUE(first.attachJoint(j1));
      ASSERT_EQ(j1->mpConstraint, first.getCns());
      ASSERT_EQ(j1->mpConstraint->getNext(), second.getCns());
      all = {&first, &second};
    } else {
      lone.reads = {read};
      j1->setConstraint(&lone);
      all = {&lone};
    }
    JointReads& reader = *all.back();
    EXPECT_TRUE(u->mMotionCalcFlag & uModel::CALC_CONSTRAINTS);
    EXPECT_TRUE(j1->isNeeded());
    EXPECT_TRUE(u->getJoint(0)->isNeeded());
    EXPECT_FALSE(u->getJoint(3)->isNeeded());
    // Joint 3 lands at x = 7 in the world.
    u->getJoint(3)->mTrans = KxVector3{7, 1, 0};
    u->getJoint(2)->mTrans = KxVector3{0, 1, 0};
    u->updateJointDependency();
    u->updateLocalMatrix();
    u->updateWorldMatrix();
    if (road == OTHER_MODEL) {
      EXPECT_EQ(j1->mDepth, 1u);
      EXPECT_FALSE(u->getJoint(3)->isNeeded());
      EXPECT_FALSE(other->getJoint(3)->isNeeded());
    } else {
      EXPECT_EQ(j1->mDepth, 3u);
      EXPECT_EQ(j1->getCalcNo(), 3);
      EXPECT_TRUE(u->getJoint(3)->isNeeded());
      EXPECT_TRUE(u->getJoint(2)->isNeeded());
      EXPECT_TRUE(reader.sawReadJointDone);
    }
    // Every member of the list ran once.
    for (JointReads* r : all) EXPECT_EQ(r->applied, 1u);
    EXPECT_FLOAT_EQ(j1->getWorldMatrix().m[3][2], 42.0f * f32(all.size()));
    // Without constraints in the pass, slot 6 is not called.
    u->updateWorldMatrixEx(uModel::UPDATE_NO_CONSTRAINTS);
    for (JointReads* r : all) EXPECT_EQ(r->applied, 1u);
    if (road == LISTED) {
      first.detachJoint();
      second.detachJoint();
      EXPECT_EQ(j1->mpConstraint, nullptr);
    }
    j1->setConstraint(nullptr);
    u->kill();
  }
}

// Only the joints a constraint needs, when asked; a joint with attribute
// bit 5 is never computed.
TEST_F(ModelUnit, NeededOnlyPassAndSkippedJoints) {
  ModBuilder m;
  m.joints = {joint(0, 255, 0), joint(1, 0, 1), joint(2, 0, 1)};
  uModel* u = lineUnit();
  u->setModel(loadModel(m));
  ReadingConstraint none;
  u->getJoint(1)->setConstraint(&none);
  EXPECT_FALSE(u->getJoint(2)->isNeeded());
  u->getJoint(1)->mTrans = KxVector3{4, 0, 0};
  u->getJoint(2)->mTrans = KxVector3{5, 0, 0};
  u->updateLocalMatrix();
  u->updateWorldMatrixEx(uModel::UPDATE_NEEDED_ONLY);
  EXPECT_FLOAT_EQ(u->getJoint(1)->getWorldMatrix().m[3][0], 4.0f);
  EXPECT_FLOAT_EQ(u->getJoint(2)->getWorldMatrix().m[3][0], 0.0f);  // still the file's
  u->getJoint(2)->mAttr = uModel::Joint::ATTR_SKIP;
  u->updateWorldMatrix();
  EXPECT_FLOAT_EQ(u->getJoint(2)->getWorldMatrix().m[3][0], 0.0f);
  u->getJoint(2)->mAttr = 0;
  u->updateWorldMatrixEx(uModel::UPDATE_NO_JOINTS);
  EXPECT_FLOAT_EQ(u->getJoint(2)->getWorldMatrix().m[3][0], 0.0f);
  u->updateWorldMatrix();
  EXPECT_FLOAT_EQ(u->getJoint(2)->getWorldMatrix().m[3][0], 5.0f);
  u->getJoint(1)->setConstraint(nullptr);
}

TEST_F(ModelUnit, BlendNumAndMotionListsRestartTheirLayers) {
  uModel* u = looseUnit();
  u->setBlendNum(20);
  EXPECT_EQ(u->getBlendNum(), 8u);
  u->setModel(loadModel(chain()));
  for (u32 i = 0; i < 8; ++i) EXPECT_NE(u->getMotion(i)->getJointWork(), nullptr) << i;
  u->setBlendNum(2);
  EXPECT_NE(u->getMotion(1)->getJointWork(), nullptr);
  EXPECT_EQ(u->getMotion(2)->getJointWork(), nullptr);
  u->setBlendNum(4);
  for (u32 i = 0; i < 8; ++i) u->getMotion(i)->mState = 0;
  u->getMotion(0)->mMotionNo = 0x0102;
  u->getMotion(1)->mMotionNo = uModel::NO_MOTION;  // counts as list 15
  u->getMotion(2)->mMotionNo = 0x0203;
  u->getMotion(3)->mMotionNo = 0x0100;
  u->getMotion(3)->mState = 0x105;
  u->getMotion(5)->mMotionNo = 0x0101;  // not active
  kxtest::LmtBuilder b;
  b.motions = {kxtest::LmtMotion{}};
  rMotionList* list = loadList(b, "motion\\one");
  ASSERT_NE(list, nullptr);
  u->setMotionList(list, 1);
  EXPECT_EQ(u->getMotionListProp(1), list);
  EXPECT_EQ(list->getRefCount(), 2);
  EXPECT_EQ(u->getMotion(0)->mState, uModel::Motion::STATE_CHANGED);
  EXPECT_EQ(u->getMotion(3)->mState, uModel::Motion::STATE_CHANGED);  // exactly 2
  EXPECT_EQ(u->getMotion(1)->mState, 0);
  EXPECT_EQ(u->getMotion(2)->mState, 0);
  EXPECT_EQ(u->getMotion(5)->mState, 0);
  u->setMotionList(nullptr, 15);
  EXPECT_EQ(u->getMotion(1)->mState, uModel::Motion::STATE_CHANGED);
  u->setMotionList(nullptr, 1);
  EXPECT_EQ(list->getRefCount(), 1);
  // A resource of another class is not taken as a list; slots past 15 are ignored.
  u->setMotionListProp(list, 2);
  EXPECT_EQ(u->getMotionListProp(2), list);
  u->setMotionListProp(u->getModel(), 2);
  EXPECT_EQ(u->getMotionListProp(2), nullptr);
  u->setMotionList(list, 16);
  EXPECT_EQ(u->getMotionListNum(), 16u);
  EXPECT_EQ(u->getMotionListProp(16), nullptr);
}

TEST_F(ModelUnit, BoundsFromJointsAndLocalFromWorld) {
  uModel* u = lineUnit();
  u->setModel(loadModel(chain()));
  u->move();
  // Joints at y = 0, 2 and 3.5, radius 0.5, parents added: y from -0.5 to 4.
  EXPECT_FLOAT_EQ(u->getWorldSphere().y, 1.75f);
  EXPECT_FLOAT_EQ(u->getWorldSphere().r, 2.25f);
  EXPECT_FLOAT_EQ(u->getWorldBoxExtent().y, 2.25f);
  EXPECT_FLOAT_EQ(u->getWorldBoxExtent().x, 0.5f);
  EXPECT_FLOAT_EQ(u->getLightReceiver().y, 0.0f);
  // Rotated: each radius grows by the joint's largest row length.
  u->mScale = KxVector3{2, 2, 2};
  u->getJoint(1)->mQuat = axisAngle(0, 0, 1, 90);
  u->move();
  EXPECT_TRUE(u->isRotated());
  const KxMatrix w2 = u->getJoint(2)->getWorldMatrix();
  EXPECT_NEAR(w2.m[3][0], -3.0f, 1e-5f);  // (0, 1.5) turned to (-1.5, 0), scaled twice
  EXPECT_NEAR(w2.m[3][1], 4.0f, 1e-5f);

  // Recovering local rotation, translation and scale from world matrices.
  const KxQuaternion q[3] = {axisAngle(0, 1, 0, 20), axisAngle(1, 1, 0, 65), axisAngle(0, 0, 1, -40)};
  for (u32 i = 0; i < 3; ++i) {
    u->getJoint(i)->mQuat = q[i];
    u->getJoint(i)->mTrans = KxVector3{0.5f * f32(i), 1, -0.25f};
    u->getJoint(i)->mScale = KxVector3{1, 1, 1};
  }
  u->move();
  for (u32 i = 0; i < 3; ++i) {
    u->getJoint(i)->mQuat = KxQuaternion::IDENTITY;
    u->getJoint(i)->mTrans = KxVector3{};
    u->getJoint(i)->mScale = KxVector3{5, 5, 5};
  }
  u->updateLocalFromWorld();
  for (u32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const uModel::Joint* j = u->getJoint(i);
    const f32 sign = j->mQuat.w * q[i].w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(sign * j->mQuat.x, q[i].x, 1e-5f);
    EXPECT_NEAR(sign * j->mQuat.y, q[i].y, 1e-5f);
    EXPECT_NEAR(sign * j->mQuat.z, q[i].z, 1e-5f);
    EXPECT_NEAR(sign * j->mQuat.w, q[i].w, 1e-5f);
    EXPECT_NEAR(j->mTrans.x, 0.5f * f32(i), 1e-5f);
    EXPECT_NEAR(j->mTrans.y, 1.0f, 1e-5f);
    EXPECT_NEAR(j->mTrans.z, -0.25f, 1e-5f);
    // The unit's scale of 2 is the root's parent's, not the root's.
    EXPECT_NEAR(j->mScale.x, 1.0f, 1e-5f);
  }
}

TEST_F(ModelUnit, NoModelAnswersTheUnitsOwnMatrix) {
  uModel* u = looseUnit();
  u->mPos = KxVector3{1, 2, 3};
  u->move();
  EXPECT_EQ(&u->getJointMatrix(0), &u->getWorldMatrix());
  EXPECT_EQ(u->mModelStatus, 0u);
  EXPECT_EQ(u->getJoint(0), nullptr);
  KxPropertyList list;
  EXPECT_EQ(property(list, u, "mJoint")->getArrayCount(), 0u);
  EXPECT_EQ(property(list, u, "mpMotionList")->getArrayCount(), 16u);
  EXPECT_EQ(property(list, u, "mMotion")->getArrayCount(), 8u);
  // Moving the unit moves its joints' world matrices with it.
  u->setModel(loadModel(chain()));
  u->move();
  u->shiftOrigin(KxVector3{10, 0, 0}, KxVector3{});
  EXPECT_FLOAT_EQ(u->getJoint(2)->getWorldMatrix().m[3][0], 11.0f);
  EXPECT_FLOAT_EQ(u->mPos.x, 11.0f);
}

}  // namespace
