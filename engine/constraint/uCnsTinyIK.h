#pragma once
// The light IK: bends a chain of three or four joints of its model, root
// first, so that the last one (the effector) reaches a target, solved by the
// law of cosines. The target can be dropped onto the ground found below it
// by a collision probe, and the effector turned to the ground's slope. The
// unit sits in the effector's list, so the chain's joints are all posed by
// the time it runs. Its settings come from an rCnsTinyIK or one by one
// through the property list.
#include "engine/collision/sCollision.h"
#include "engine/constraint/uConstraint.h"
#include "engine/framework/cUnitRef.h"

class rCnsTinyIK;

class uCnsTinyIK : public uConstraint {
  KX_DECLARE_DTI(uCnsTinyIK)
 public:
  static constexpr u32 JOINT_MAX = 4;
  static constexpr u8 NO_JOINT = 255;

  // mAttr bits.
  enum : u32 {
    ATTR_EFF_POS = 0x1,
    ATTR_LIVE_LENGTHS = 0x2,
    ATTR_BEND_FLIP = 0x4,
    ATTR_THIRD_FLIP = 0x8,
    ATTR_NO_RESIST = 0x10,
    ATTR_GROUND = 0x100,
    ATTR_FIT = 0x200,
  };
  // Ground states.
  enum : u32 { GROUND_NONE = 0, GROUND_NEAR = 1, GROUND_LIFTED = 2 };

  uCnsTinyIK();
  ~uCnsTinyIK() override;

  void registerProperties(KxPropertyList* list) override;
  void draw(cDraw*) override {}
  void applyJoint(uModel::Joint* joint, uModel* model) override;
  void update() override;
  void remove() override;
  // Only an rCnsTinyIK is taken; anything else is ignored.
  void setResource(cResource* resource) override;
  cResource* getResource() const override;

  rCnsTinyIK* getIKLiteResource() const { return mpResource; }
  // Copies the resource's settings and re-links; null releases and unlinks.
  void setIKLiteResource(rCnsTinyIK* resource);

  u8 getJointNo(u32 i) const { return i < JOINT_MAX ? mJointNo[i] : NO_JOINT; }
  void setJointNo(u8 value, u32 i);
  u32 getJointNumMax() const { return JOINT_MAX; }
  void setJointNumMax(u32) {}

  u32 getIKDir() const { return mIKDir; }
  u32 getIKUp() const { return mIKUp; }
  u32 getFitDir() const { return mFitDir; }
  u32 getFitUp() const { return mFitUp; }
  void setIKDir(u32 code);
  void setIKUp(u32 code);
  void setFitDir(u32 code);
  void setFitUp(u32 code);
  u32 getIKSide() const { return mIKSide; }
  u32 getFitSide() const { return mFitSide; }
  // The axis code of up x dir; 0 for a pair that names no axis.
  static u32 sideCode(u32 dir, u32 up);

  u32 getAttr() const { return mAttr; }
  void setAttr(u32 v) { mAttr = v & 0xfff; }
  u32 getBlendMode() const { return mBlendMode; }
  void setBlendMode(u32 v) { mBlendMode = v & 1; }
  u32 getJntRotMode() const { return mJntRotMode; }
  void setJntRotMode(u32 v) { mJntRotMode = v & 1; }
  u32 getEffRotMode() const { return mEffRotMode; }
  void setEffRotMode(u32 v) { mEffRotMode = v & 3; }
  u32 getFitMode() const { return mFitMode; }
  void setFitMode(u32 v) { mFitMode = v & 3; }
  u32 getFitBlendMode() const { return mFitBlendMode; }
  void setFitBlendMode(u32 v) { mFitBlendMode = v & 3; }

  // How many leading joint numbers the model maps to a joint (at most four).
  u32 countChain(const uModel* model) const;
  // Drops the target onto the ground below it; returns the ground state.
  u32 checkGround(KxVector3* target);
  // Gathers the triangles around the model into this unit's cache.
  void refreshCache();

  uCnsTinyIK* getCashShareIK() const { return mpCashShareIK.get(); }
  // Only a light IK is taken; anything else clears the reference.
  void setCashShareIK(KxObject* other) { mpCashShareIK = kxCast<uCnsTinyIK>(other); }
  const sCollision::HitList& getCache() const { return mCache; }
  const KxVector3& getChainPos(u32 i) const { return mPos[i < JOINT_MAX ? i : 0]; }
  f32 getBoneLength(u32 i) const { return i < 3 ? mLength[i] : 0.0f; }
  u32 getGroundState() const { return mGroundState; }
  f32 getGroundHeight() const { return mGroundHeight; }
  const KxVector3& getGroundNormal() const { return mGroundNormal; }
  const sCollision::TriangleInfo& getLastHit() const { return mLastHit; }

  f32 mFitBlendRate = 0.0f;
  KxVector3 mEffPos;
  f32 m3BonePushResist = 1.0f;
  f32 m3BonePullResist = 1.0f;
  u32 mCollisionMode = 0;
  f32 mGroundLevel = 0.0f;
  f32 mGroundOffset = 10.0f;
  f32 mGroundBlendDist = 10.0f;
  f32 mCheckGroundLengthUpper = 100.0f;
  f32 mCheckGroundLengthLower = 100.0f;
  u32 mCashTargetJntNo = 255;
  f32 mCashRange = 100.0f;
  sCollision::Param mParam;

 private:
  cResource* getResourceForProp() const { return getResource(); }
  void setResourceForProp(cResource* resource);
  KxObject* getCashShareIKForProp() const { return getCashShareIK(); }
  f32 modelScale(const uModel* model) const;
  // The solve's pieces; n is the effector's index.
  bool prelude(uModel* model, uModel::Joint** j, u32 n, f32 s, f32 w, KxVector3* target);
  void solve3(uModel* model, uModel::Joint** j, f32 s, f32 w);
  void solve4(uModel* model, uModel::Joint** j, f32 s, f32 w);
  void rebuild(uModel::Joint** j, u32 n, f32 s, f32 w, const KxVector3& side);
  void blendRotations(uModel* model, uModel::Joint** j, u32 n, f32 w);

  u32 mAttr = 0;
  u8 mIKDir = 6;
  u8 mIKUp = 3;
  u8 mFitDir = 2;
  u8 mFitUp = 7;
  u8 mIKSide = 0;
  u8 mFitSide = 0;
  u8 mBlendMode = 1;
  u8 mJntRotMode = 1;
  u8 mEffRotMode = 1;
  u8 mFitMode = 1;
  u8 mFitBlendMode = 0;
  u8 mJointNo[JOINT_MAX] = {NO_JOINT, NO_JOINT, NO_JOINT, NO_JOINT};
  KxVector3 mPos[JOINT_MAX];
  f32 mLength[3] = {0, 0, 0};
  // The chain's frame of the current solve: D, its length, hinge P, bend N.
  KxVector3 mD, mHinge, mBend;
  f32 mDist = 0.0f;
  sCollision::HitList mCache;
  sCollision::TriangleInfo mLastHit;
  f32 mGroundHeight = 0.0f;
  u32 mGroundState = GROUND_NONE;
  KxVector3 mGroundNormal{0.0f, 1.0f, 0.0f};
  // Weak: the other unit may be deleted while this one still names it.
  cUnitRef<uCnsTinyIK> mpCashShareIK;
  rCnsTinyIK* mpResource = nullptr;
};
