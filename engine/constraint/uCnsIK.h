#pragma once
// The IK constraint unit: bends a chain of up to four joints of its model so
// that the last one, the effector, reaches a target, with a pole position
// that fixes the plane of the bend, limits on the target and the joints and
// a ground probe for a foot. The unit sits in the root joint's list; every
// further joint of the chain carries the small uCnsJoint of its entry. The
// values come from an rCnsIK handed over as a copy, or one by one through
// the property list.
#include "engine/collision/sCollision.h"
#include "engine/constraint/uConstraint.h"
#include "engine/framework/cUnitRef.h"

class rCnsIK;

class uCnsIK : public uConstraint {
  KX_DECLARE_DTI(uCnsIK)
 public:
  static constexpr u32 JOINT_MAX = 4;

  // IK Status bits.
  enum : u32 {
    STATUS_ON_GROUND = 0x1,
    STATUS_OUT_OF_REACH = 0x2,
    STATUS_NEAR_GROUND = 0x4,
    STATUS_FIT_TO_GROUND = 0x8,
  };

  class JointInfo;

  // The constraint of one further joint of the chain.
  class uCnsJoint : public uConstraint {
    KX_DECLARE_DTI(uCnsJoint)
   public:
    void registerProperties(KxPropertyList* list) override;
    // Writes the joint's world matrix from the entry's solve, blended with
    // the motion's pose; the effector is turned instead.
    void applyJoint(uModel::Joint* joint, uModel* model) override;
    cResource* getResource() const override { return nullptr; }

    uCnsIK* mpOwner = nullptr;
    JointInfo* mpJointInfo = nullptr;
    bool mIsEffector = false;
  };

  // One joint of the chain.
  class JointInfo : public KxObject {
    KX_DECLARE_DTI(JointInfo)
   public:
    void registerProperties(KxPropertyList* list) override;

    s32 getJntNo() const { return mJntNo; }
    void setJntNoForProperty(s32 number);

    KxMatrix mFrame = KxMatrix::IDENTITY;
    KxMatrix mSolvedFrame = KxMatrix::IDENTITY;
    KxMatrix mSolvedWorld = KxMatrix::IDENTITY;
    KxMatrix mSolvedLocal = KxMatrix::IDENTITY;
    KxMatrix mSolveRotation = KxMatrix::IDENTITY;
    KxMatrix mFrameOffset = KxMatrix::IDENTITY;
    KxVector3 mAxisScale;
    f32 mBoneAxisScale = 0.0f;
    f32 mOffset = 0.0f;
    f32 mScaleOffset = 1.0f;
    s32 mJntNo = -1;
    uCnsJoint mCnsJoint;
    uModel::Joint* mpJoint = nullptr;
    uCnsIK* mpOwner = nullptr;
    KxVector3 mRotSide;
    s32 mIndex = 0;
    f32 mLen = 0.0f;
    u8 mRotLimited = 0;
    f32 mRotMin = -90.0f;
    f32 mRotMax = 90.0f;
    bool mReverse = false;
  };

  uCnsIK();
  ~uCnsIK() override;

  void registerProperties(KxPropertyList* list) override;
  const char* getName() const override;
  void draw(cDraw*) override {}
  // Moves the target and the pole by a world offset.
  void shiftOrigin(const KxVector3& offset, const KxVector3& origin) override;
  void translate(const KxVector3& offset) { shiftOrigin(offset, KxVector3{}); }

  u32 getDependNum() const override;
  uModel::Joint* getDependJoint(u32 i) const override;
  // The whole chain shares the unit's priority.
  void setPri(u32 priority) override;
  // Solves the whole chain and writes the root joint.
  void applyJoint(uModel::Joint* joint, uModel* model) override;
  void update() override;
  void remove() override;
  void setResource(cResource* resource) override;
  cResource* getResource() const override;
  // Both target models follow the unit's model.
  void changeModel(uModel* model) override;
  void setJoints(uModel::Joint** joints, u32 count) override;

  // Limits the target direction D and the target E by pitch, rotation and
  // distance in the limit frame L; F becomes the solve frame. True when the
  // rotation limit moved the target.
  virtual bool limitEffector(KxMatrix* F, KxVector3* D, KxVector3* E, const KxVector3& S2, KxVector3* side,
                             const KxMatrix& L, f32 pitchMin, f32 pitchMax, f32 rotMin, f32 rotMax, f32 distMin,
                             f32 distMax);
  // Keeps M's X axis within the arc [a, b] (degrees) of R's XY plane. True
  // when it moved M.
  virtual bool limitRotation(KxMatrix* M, const KxMatrix& R, KxVector3* side, f32 a, f32 b);
  // The closed-form chain solves: D the target from the solve frame F's
  // position, L the limit frame. They write the entries' solved frames.
  void solveThree(const KxVector3& D, const KxMatrix& F, const KxMatrix& L);
  void solveFour(const KxVector3& D, const KxMatrix& F, const KxMatrix& L);
  // Probes the ground below the target: 0 none within the heel height, 1 the
  // target stands on it (E lifted), 2 it lies within the heel height below.
  virtual s32 checkGround(KxVector3* E, sCollision::TriangleInfo* hit);
  virtual void registerCollisionProperties(KxPropertyList* list);
  virtual u32 emptyHookC() { return 0; }

  // Entry i, null outside 0-3.
  JointInfo* getJointInfo(s32 i);
  // Takes only the joint number of `info`; nothing for an index outside 0-3.
  void setJointInfo(const JointInfo* info, s32 i);
  u32 getJointInfoNum() const { return JOINT_MAX; }
  void setJointInfoNum(u32) {}
  // The one way an entry's joint changes: stores the number (-1 for a
  // negative one), attaches the entry's constraint to that joint of the
  // model and recounts the chain.
  bool setJntNo(JointInfo* entry, s32 number);

  u32 getStatus() const { return mStatus; }
  s32 getJointNum() const { return mJointNum; }
  s32 getEffNo() const { return mEffNo; }
  uModel* getEffectorTargetModel() const { return mpEffectorTargetModel.get(); }
  uModel* getUpVectorTargetModel() const { return mpUpVectorTargetModel.get(); }
  u32 getEffectorTargetJointNo() const { return mEffectorTargetJointNo; }
  u32 getUpVectorTargetJointNo() const { return mUpVectorTargetJointNo; }
  void setEffectorTargetModel(uModel* model);
  void setUpVectorTargetModel(uModel* model);
  void setEffectorTargetJointNo(u32 number) { mEffectorTargetJointNo = number; }
  void setUpVectorTargetJointNo(u32 number) { mUpVectorTargetJointNo = number; }
  // Rows 0-2 of mEffectorRot with mEffectorPos as translation.
  KxMatrix getEffectorRot() const;
  void setEffectorRot(const KxMatrix& m) { mEffectorRot = m; }
  const sCollision::Param& getGroundParam() const { return mGroundParam; }
  // Two counted entries naming the same joint.
  bool hasDuplicateJoints() const;
  // The chain scale of the last gather (1 without mUseScale).
  f32 getChainScale() const { return mJointInfo[0].mBoneAxisScale; }

  KxMatrix mEffectorRot;
  KxVector3 mEffectorSide;
  u32 mStatus = 0;
  s32 mJointNum = 3;
  s32 mEffNo = 2;
  s32 mGroundHit = 0;
  sCollision::TriangleInfo mGroundHitInfo;
  u8 mEffectorLimited = 0;
  s32 mDir = 4;
  s32 mUp = 2;
  s32 mFitUp = 2;
  s32 mFitDir = 1;
  JointInfo mJointInfo[JOINT_MAX];
  bool mEffectorLimitEnable = false;
  f32 mEffPitchMin = -45.0f;
  f32 mEffPitchMax = 45.0f;
  f32 mEffDistMin = 20.0f;
  f32 mEffDistMax = 100.0f;
  f32 mEffRotMin = -90.0f;
  f32 mEffRotMax = 90.0f;
  bool mJointLimitEnable = false;
  bool mCollisionEnable = false;
  f32 mHeelOffset = 10.0f;
  f32 mHeelHeight = 10.0f;
  bool mFitHeel = true;
  bool mGroundDistAdapt = false;
  f32 mCheckUpper = 100.0f;
  f32 mCheckLower = 50.0f;
  KxVector3 mGroundNormal{0.0f, 1.0f, 0.0f};
  f32 mGroundDistance = 200.0f;
  f32 mGroundLevel = -100000000.0f;
  s32 mEffLimitMode = 0;
  s32 mJointLimitMode = 1;
  s32 mCollisionMode = 0;
  s32 mEffectorBehavior = 0;
  s32 mLimitCoord = 0;
  KxVector3 mLimitCoordOffset;
  u32 mEffectorControl = 0;
  KxMatrix mOffsetMat = KxMatrix::IDENTITY;
  KxVector3 mTransScale{1.0f, 1.0f, 1.0f};
  KxVector3 mCenterPosOffset;
  s32 mCenterRefJntNo = -1;
  sCollision::Param mGroundParam;
  f32 mFourJointNearBlend = 0.5f;
  f32 mFourJointFarBlend = 0.5f;
  f32 mFourJointNearDist = 0.0f;
  f32 mFourJointFarDist = 200.0f;
  f32 mHalfChainLength = 100.0f;
  u8 mFourJointFixedBlend = 0;
  KxVector3 mEffectorPos;
  KxVector3 mUpVectorPos;
  u32 mEffectorTargetJointNo = 0;
  u32 mUpVectorTargetJointNo = 0;
  f32 mGroundHeight = 0.0f;
  u8 mGroundRemembered = 0;
  bool mManipulateEffectorPos = false;
  bool mManipulateEffectorRot = false;
  bool mManipulateUpVector = false;
  bool mEffectorTargetModelEnable = false;
  bool mUpVectorTargetModelEnable = false;
  bool mUseScale = true;
  // This frame's solve finished; the further joints write nothing otherwise.
  bool mSolved = false;

 protected:
  // Weak: a target model may be deleted while the unit still names it.
  cUnitRef<uModel> mpEffectorTargetModel;
  cUnitRef<uModel> mpUpVectorTargetModel;
  rCnsIK* mpCnsIKRes = nullptr;

 private:
  KxObject* getJointInfoForProp(u32 i) const;
  void setJointInfoForProp(KxObject* info, u32 i);
  KxObject* getEffectorTargetModelForProp() const { return getEffectorTargetModel(); }
  KxObject* getUpVectorTargetModelForProp() const { return getUpVectorTargetModel(); }
  void setEffectorTargetModelForProp(KxObject* model) { setEffectorTargetModel(kxCast<uModel>(model)); }
  void setUpVectorTargetModelForProp(KxObject* model) { setUpVectorTargetModel(kxCast<uModel>(model)); }
  // The joint a target names in its model, or null.
  static uModel::Joint* findTargetJoint(uModel* model, u32 jointNo);
  // How many leading entries name a joint (at most four).
  u32 countChain() const;

  // The steps of the solve (uCnsIKSolve.cpp).
  bool solve(uModel* model);
  bool gather(uModel* model, u32 count);
  KxVector3 effectorTarget(uModel* model, bool coincide);
  void pole(uModel* model, const KxVector3& E, bool coincide, KxMatrix* U);
  KxMatrix limitFrame(uModel* model, const KxMatrix& U) const;
  void localMatrices(uModel* model, u32 count);
};
