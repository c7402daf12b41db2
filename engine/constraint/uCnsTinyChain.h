#pragma once
// The spring-chain constraint: its groups are chains of joints of the model,
// simulated as point masses joined by springs once a frame at the first
// joint callback, then written back into the joints' world matrices with
// the blend weight. The structure and settings come from an rCnsTinyChain;
// the simulation itself is in uCnsTinyChainSolve.cpp, its collision passes
// in uCnsTinyChainCollision.cpp.
#include <vector>

#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionCollider.h"
#include "engine/constraint/uCnsGroup.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uCoord.h"
#include "engine/geometry/KxGeometry.h"

class rCnsTinyChain;

class uCnsTinyChain : public uCnsGroup {
  KX_DECLARE_DTI(uCnsTinyChain)
 public:
  // Unit mAttr bits.
  enum : u32 {
    ATTR_INTERLEAVE = 0x1,
    ATTR_FREEZE = 0x2,
    ATTR_STEP_ANY_TIME = 0x10,
    ATTR_GROUND_ONLY = 0x20,
    ATTR_WORLD_JOINTS = 0x80,
    ATTR_FOLLOW_DISABLED = 0x100,
    ATTR_ALT_DAMPING = 0x200,
    ATTR_PER_AXIS_SCALE = 0x400,
    ATTR_WORLD_LENGTHS = 0x1000,
    ATTR_NO_COLLISION = 0x10000,
    ATTR_NO_STRETCH = 0x200000,
    ATTR_NO_CARRY = 0x400000,
    ATTR_OFF = 0x800000,
    ATTR_THIRD_PASS = 0x10000000,
  };
  // Group AttrForce bits, in place in the attribute word.
  enum : u32 {
    FORCE_ANGLE = 0x100,
    FORCE_POSE_SPRING = 0x200,
    FORCE_VARIANT = 0x400,
    FORCE_NO_INTEGRATION = 0x800,
    FORCE_TO_CHILD = 0x1000,
    FORCE_SPEED_LIMIT = 0x2000,
    FORCE_MIRROR_X = 0x4000,
    FORCE_TO_ANIMATION = 0x10000,
    FORCE_TIP_FIRST = 0x20000,
    FORCE_PULL_ONLY = 0x40000,
  };
  static constexpr u32 WIND_MAX = 5;
  // A file's step time must be longer than this to be taken.
  static constexpr f32 STEP_TIME_MIN = 0.001f;
  // Steps one frame may run; owed time beyond them is dropped.
  static constexpr u32 FRAME_STEP_MAX = 16;
  // Stabilising steps one frame may run; the rest wait for the next frames.
  static constexpr u32 STABILIZE_FRAME_MAX = 600;

  class cChainGroup;

  class cChainNode : public uCnsGroup::cNode {
    KX_DECLARE_DTI(cChainNode)
   public:
    explicit cChainNode(cChainGroup* group = nullptr, u32 index = 0);
    void registerProperties(KxPropertyList* list) override;

    u32 getAttach() const { return mAttach; }
    void setAttach(u32 v) { mAttach = u8(v); }
    u32 getRotMode() const { return mRotMode; }
    void setRotMode(u32 v) { mRotMode = u8(v); }
    u32 getRefJointNo() const { return mRefJntNo; }
    void setRefJointNo(u32 v) { mRefJntNo = u8(v); }
    u32 getAttr() const { return mAttr; }
    void setAttr(u32 v) { mAttr = u8(v); }
    u32 getShapeObject() const { return mShapeObject; }
    void setShapeObject(u32 v);
    u32 getShapeScroll() const { return mShapeScroll; }
    void setShapeScroll(u32 v) { mShapeScroll = u8(v); }
    u32 getAngleMode() const { return mAngleMode; }
    void setAngleMode(u32 v) { mAngleMode = u8(v); }
    // In degrees.
    f32 getAngleLimit() const;
    void setAngleLimit(f32 degrees);
    // In radians, clamped to 0-2 pi; refreshes the half-angle cosine and sine.
    void setAngleLimitRad(f32 radians);
    void refreshLimit();

    KxVector3 getPos() const { return KxVector3{mMat.m[3][0], mMat.m[3][1], mMat.m[3][2]}; }
    void setPos(const KxVector3& p) { mMat.m[3][0] = p.x, mMat.m[3][1] = p.y, mMat.m[3][2] = p.z; }
    bool isFree() const { return mAttach == 0; }

    u8 mAttr = 0;
    u8 mAttach = 0;
    u8 mRotMode = 0;
    u8 mAngleMode = 1;
    u8 mRefJntNo = 0;
    u8 mShapeObject = 1;
    u8 mShapeScroll = 1;
    f32 mR = 5.0f;
    f32 mAngleLimit = 0.7853982f;
    f32 mLimitCos = 0.0f;
    f32 mLimitSin = 0.0f;
    KxMatrix mAngleAxis = KxMatrix::IDENTITY;
    f32 mMass = 1.0f;
    f32 mElasticCoef = 1.0f;
    f32 mWindCoef = 1.0f;
    cChainGroup* mpGroup;
    KxMatrix mMat = KxMatrix::IDENTITY;
    KxVector3 mOldPos;
    KxVector3 mPush;
    KxGeomCapsule mCapsule;
    KxGeomSphere mSphere;
    KxVector3 mStepStartPos;
    KxVector3 mAnimPos;
    KxVector3 mRestDir;
    f32 mRestLength = 0.0f;
    f32 mCurLength = 0.0f;
    u8 mBeforeAttach = 0;
    u32 mHitFlag = 0;
    KxVector3 mJointScale = KxVector3::ONE;
  };

  class cChainGroup : public uCnsGroup::cGroup {
    KX_DECLARE_DTI(cChainGroup)
   public:
    explicit cChainGroup(uCnsTinyChain* owner = nullptr);
    ~cChainGroup() override;

    void registerProperties(KxPropertyList* list) override;
    void applyJoint(u32 nodeIndex, uModel::Joint* joint, uModel* model) override;
    u32 getDependNum(u32 nodeIndex) const override;
    void onAttached() override;
    void dependReset() override;
    cNode* createNode(u32 index) override;
    void onNodesResized() override;

    cChainNode* node(u32 i) const { return static_cast<cChainNode*>(getNode(i)); }
    // AttrForce in place (0x100-0x800000) and the whole attribute word.
    u32 getAttrCollision() const { return AttrCollision; }
    void setAttrCollision(u32 v) { AttrCollision = u8(v); }
    u32 getAttrForce() const { return u32(AttrForce) << 8; }
    void setAttrForce(u32 v) { AttrForce = u16(v >> 8); }
    u32 getAttrWord() const { return AttrCollision | getAttrForce(); }
    bool hasForce(u32 bit) const { return (getAttrForce() & bit) != 0; }

    // Joint measurement at attach, and the node reset of "Reset Param".
    void measure();
    void resetNodes();

    // The solver's passes (uCnsTinyChainSolve.cpp); no-ops for a detached group.
    void rootCarry();
    void prepareStep();
    void warp(const KxMatrix& delta);
    void integrate();
    void stretchPass();
    void anglePass();
    void finalPose();

    // The collision passes (uCnsTinyChainCollision.cpp); no-ops for a
    // detached group.
    void selfCollision();
    void chainCollision(cChainGroup* other);
    void modelCollision();
    void scrollCollision();
    // The collider's shapes and words, and its node shapes at the positions.
    void refreshCollider();
    void colliderContact();
    // The contact response of one free node for a push.
    void respondNode(cChainNode* n, const KxVector3& push) const;
    // The capsule link from node i shares the push by the contact point
    // (halves without one); `full` gives each end the single-node response,
    // otherwise positions only.
    void respondLink(u32 i, const KxVector3& push, const KxVector3* point, f32 r, bool full) const;
    // A collider contact of a thread slot; summed into mPush after the test,
    // so threads never add to the same node.
    void addSlotPush(u32 node, const KxVector3& push);
    void sumSlotPushes();

    u8 AttrCollision = 0;
    u16 AttrForce = 0;
    u32 mColAttribute = 0xFFFFFFFFu;
    u32 mColGroup = 1;
    u32 mColType = 1;
    KxVector3 mGravity{0.0f, -980.0f, 0.0f};
    f32 mDamping = 0.02f;
    f32 mTransForceCoef = 1.0f;
    f32 mSpringCoef = 0.015f;
    f32 mWindCoef = 1.0f;
    f32 mFrictionCoef = 0.0f;
    f32 mReflectCoef = 0.1f;
    f32 mLimitForce = 100.0f;
    uCnsTinyChain* mpChain;
    KxVector4 mRootMove{0.0f, 0.0f, 0.0f, 1.0f};
    KxMatrix mRootMat = KxMatrix::IDENTITY;
    sCollision::Node mCollider;
    u8 mShapeDirty = 1;
    // Per thread slot and node: the summed push and whether one came.
    std::vector<KxVector3> mSlotPush;
    std::vector<u8> mSlotHit;

   private:
    // The root frame by node 0's mAttach; `anim`, when given, gets node 0's
    // animated frame and `prep` selects the step preparation's rule.
    KxMatrix rootFrame(bool prep, KxMatrix* anim) const;
  };

  uCnsTinyChain();
  ~uCnsTinyChain() override;

  void registerProperties(KxPropertyList* list) override;
  void move() override;
  void moveThird() override;
  void draw(cDraw*) override {}
  void shiftOrigin(const KxVector3& offset, const KxVector3& origin) override;
  void translate(const KxVector3& offset);
  void setEnable(bool on) override;
  u32 getDependNum() const override { return mDependNum; }
  uModel::Joint* getDependJoint(u32 i) const override;
  void applyJoint(uModel::Joint*, uModel*) override {}
  void setResource(cResource* resource) override;
  cResource* getResource() const override;
  void onDependReset() override;
  bool canAttach() override;
  cGroup* createGroup(u32 index) override;
  void onGroupsResized() override {}

  // Enters the colliders of the groups with AttrCollision 0x20.
  virtual void registerColliders();
  virtual void onColliderHit(u32 otherSide, sCollision::Node* collider, u32 shapeIndex, KxGeomContact* contact);

  cChainGroup* chainGroup(u32 i) const { return static_cast<cChainGroup*>(getGroup(i)); }
  // "Reset Param", "Restart" and "Warp".
  void resetParam();
  void restart() { mRestartReq = 1; }
  void requestWarp() { mWarpReq = 1; }
  // One frame of the simulation (uCnsTinyChainSolve.cpp).
  void simulate(uModel* model);
  // The node joint update of group `group`.
  void applyNode(cChainGroup* group, u32 index, uModel::Joint* joint, uModel* model);

  uModel* getModelCol() const { return mpModelCol.get(); }
  void setModelCol(uModel* model);
  cResource* getModelColRes() const { return mpModelColRes; }
  void setModelColRes(cResource* resource);
  uCoord* getTransParent() const { return mpTransParent.get(); }
  void setTransParent(uCoord* unit) { mpTransParent = unit; }
  const u8* getDependJoints() const { return mpDependJoint; }
  bool isScaled() const { return mScaled != 0; }
  bool isNonUniformScale() const { return mNonUniformScale != 0; }
  // The world matrix of the unit's model; the identity without one.
  const KxMatrix& modelMatrix() const;
  // A joint's local rotation with its local translation in the fourth row.
  static KxMatrix localMatrixOf(const uModel::Joint& joint);
  // Transposed rotation and the rotated negative translation.
  static KxMatrix rigidInverse(const KxMatrix& m);

  u32 mAttr = 0;
  f32 mStepTime = 0.016666f;
  f32 mGravityScaling = 1.0f;
  f32 mGlobalTransForceCoef = 1.0f;
  f32 mGlobalDamping = 0.0f;
  f32 mSpringScaling = 1.0f;
  f32 mWindScaling = 1.0f;
  f32 mReflectScaling = 1.0f;
  u8 mSolveStrNum = 1;
  u8 mSolveAngNum = 1;
  u8 mSolveMdlColNum = 1;
  u8 mSolveSelColNum = 1;
  u8 mSolveScrColNum = 1;
  u8 mSolveChnColNum = 1;
  u32 mStabilizeNum = 0;
  f32 mModelColScale = 1.0f;
  KxMatrix mTransParentMat = KxMatrix::IDENTITY;
  f32 mTransParentBlend = 1.0f;
  sCollision::Param mScrParam;
  f32 mGroundLevel = 0.0f;
  KxVector3 mLocalWind;
  KxVector3 mWindAmp[WIND_MAX];
  u32 mWindCycle[WIND_MAX] = {};
  u32 mWindNum = 0;
  f32 mTimeRest = 0.0f;
  f32 mCurStep = 0.0f;
  f32 mPrevStep = 1.0f;
  u32 mInterleaveNum = 0;
  f32 mInterval[6] = {};
  f32 mModelScale = 1.0f;
  KxMatrix mPrevModelMat = KxMatrix::IDENTITY;
  u8 mScaled = 0;
  u8 mNonUniformScale = 0;
  u8 mRestartReq = 0;
  u8 mWarpReq = 0;
  u8 mForcedUpdate = 0;

 protected:
  rCnsTinyChain* mpAppliedRes = nullptr;
  cResource* mpModelColRes = nullptr;
  // Weak: either unit may end while the chain still names it.
  cUnitRef<uModel> mpModelCol;
  cUnitRef<uCoord> mpTransParent;
  u32 mDependNum = 0;
  u8* mpDependJoint = nullptr;

 private:
  KxObject* getModelColForProp() const { return getModelCol(); }
  void setModelColForProp(KxObject* o) { setModelCol(kxCast<uModel>(o)); }
  KxObject* getTransParentForProp() const { return getTransParent(); }
  void setTransParentForProp(KxObject* o) { setTransParent(kxCast<uCoord>(o)); }
  void runPasses();
  void runInterleaved();
  // The chain collision of every pair of attached groups with 0x2.
  void chainPairs();
  // The adapter of the collider test's contacts to onColliderHit.
  void onColliderContact(nCollision::cCollisionNodeObject* node, nCollision::cCollisionNodeObject* other, u32 i,
                         u32 j, KxGeomContact* contact, u32 user);
  void computeWind();
};
