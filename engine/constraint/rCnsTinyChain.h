#pragma once
// The spring-chain resource ("ctc"): the solver settings, the groups (one
// chain each) and their nodes (one joint each), kept exactly as stored; the
// spring-chain unit copies them into its own objects. Never written back.
#include <cstddef>

#include "engine/constraint/nConstraintFile.h"
#include "engine/constraint/rConstraint.h"

class rCnsTinyChain : public rConstraint {
  KX_DECLARE_DTI(rCnsTinyChain)
 public:
  // The 44-byte header block (file offsets 16-59).
  struct Header {
    u32 mGroupNum;
    u32 mNodeNum;
    u32 mAttr;
    f32 mStepTime;
    f32 mGravityScaling;
    f32 mGlobalDamping;
    f32 mGlobalTransForceCoef;
    f32 mSpringScaling;
    f32 mWindScaling;
    u8 mSolveStrNum;
    u8 mSolveAngNum;
    u8 mSolveMdlColNum;
    u8 mSolveSelColNum;
    u8 mSolveScrColNum;
    u8 mSolveChnColNum;
    u8 mReserved[2];
  };
  struct GroupRecord {
    u32 mNodeNum;
    u32 mAttr;  // bits 0-7 AttrCollision, bits 8-23 AttrForce
    u32 mColAttribute;
    u32 mColGroup;
    u32 mColType;
    u8 mReserved0[12];
    f32 mGravity[3];
    u8 mReserved1[4];
    f32 mDamping;
    f32 mTransForceCoef;
    f32 mSpringCoef;
    f32 mWindCoef;
    f32 mLimitForce;
    f32 mFrictionCoef;
    f32 mReflectCoef;
    u8 mReserved2[4];

    u32 getAttrCollision() const { return mAttr & 0xff; }
    u32 getAttrForce() const { return (mAttr >> 8) & 0xffff; }
  };
  struct NodeRecord {
    u8 mJointNo;
    u8 mAttr;
    u8 mAttach;
    u8 mRotMode;
    u8 mAngleMode;
    u8 mRefJntNo;
    u8 mShapeObject;
    u8 mShapeScroll;
    f32 mR;
    u8 mReserved0[4];
    f32 mAngleAxis[16];
    f32 mAngleLimit;
    f32 mMass;
    f32 mElasticCoef;
    u8 mReserved1[4];
  };

  rCnsTinyChain();
  ~rCnsTinyChain() override;

  const char* getExtension() const override { return "ctc"; }  // slot 7
  // False for a wrong magic or version, more than CTC_GROUP_MAX groups,
  // record blocks the stream cannot hold, group node counts that do not add
  // up to the node count, a failed allocation or a short read; the resource
  // is then left cleared.
  bool load(KxStream* stream) override;        // slot 13
  bool save(KxStream*) override { return false; }  // slot 14
  void clear() override;                       // slot 17

  u32 getMagic() const { return mMagic; }
  u32 getVersion() const { return mVersion; }
  const Header& getHeader() const { return mHeader; }
  u32 getGroupNum() const { return mpGroups ? mHeader.mGroupNum : 0; }
  u32 getNodeNum() const { return mpNodes ? mHeader.mNodeNum : 0; }
  // Record i, null when i is not below the count.
  const GroupRecord* getGroup(u32 i) const { return i < getGroupNum() ? &mpGroups[i] : nullptr; }
  const NodeRecord* getNode(u32 i) const { return i < getNodeNum() ? &mpNodes[i] : nullptr; }

 private:
  // Clears the resource; always false.
  bool fail() {
    clear();
    return false;
  }

  u32 mMagic;
  u32 mVersion;
  Header mHeader;
  GroupRecord* mpGroups = nullptr;
  NodeRecord* mpNodes = nullptr;
};

// The records are used in place: their layout is the file's.
#define KX_CTC_AT(T, f, at) static_assert(offsetof(rCnsTinyChain::T, f) == nConstraintFile::at)
KX_CTC_AT(Header, mGroupNum, HDR_GROUP_NUM_AT);
KX_CTC_AT(Header, mNodeNum, HDR_NODE_NUM_AT);
KX_CTC_AT(Header, mAttr, HDR_ATTR_AT);
KX_CTC_AT(Header, mStepTime, HDR_STEP_TIME_AT);
KX_CTC_AT(Header, mGravityScaling, HDR_GRAVITY_SCALING_AT);
KX_CTC_AT(Header, mGlobalDamping, HDR_GLOBAL_DAMPING_AT);
KX_CTC_AT(Header, mGlobalTransForceCoef, HDR_GLOBAL_TRANS_FORCE_AT);
KX_CTC_AT(Header, mSpringScaling, HDR_SPRING_SCALING_AT);
KX_CTC_AT(Header, mWindScaling, HDR_WIND_SCALING_AT);
KX_CTC_AT(Header, mSolveStrNum, HDR_SOLVE_STR_AT);
KX_CTC_AT(Header, mSolveAngNum, HDR_SOLVE_ANG_AT);
KX_CTC_AT(Header, mSolveMdlColNum, HDR_SOLVE_MDL_COL_AT);
KX_CTC_AT(Header, mSolveSelColNum, HDR_SOLVE_SEL_COL_AT);
KX_CTC_AT(Header, mSolveScrColNum, HDR_SOLVE_SCR_COL_AT);
KX_CTC_AT(Header, mSolveChnColNum, HDR_SOLVE_CHN_COL_AT);
KX_CTC_AT(Header, mReserved, HDR_RESERVED_AT);
static_assert(sizeof(rCnsTinyChain::Header) == nConstraintFile::CTC_HEADER_SIZE);
KX_CTC_AT(GroupRecord, mNodeNum, GRP_NODE_NUM_AT);
KX_CTC_AT(GroupRecord, mAttr, GRP_ATTR_AT);
KX_CTC_AT(GroupRecord, mColAttribute, GRP_COL_ATTRIBUTE_AT);
KX_CTC_AT(GroupRecord, mColGroup, GRP_COL_GROUP_AT);
KX_CTC_AT(GroupRecord, mColType, GRP_COL_TYPE_AT);
KX_CTC_AT(GroupRecord, mReserved0, GRP_RESERVED0_AT);
KX_CTC_AT(GroupRecord, mGravity, GRP_GRAVITY_AT);
KX_CTC_AT(GroupRecord, mReserved1, GRP_RESERVED1_AT);
KX_CTC_AT(GroupRecord, mDamping, GRP_DAMPING_AT);
KX_CTC_AT(GroupRecord, mTransForceCoef, GRP_TRANS_FORCE_AT);
KX_CTC_AT(GroupRecord, mSpringCoef, GRP_SPRING_AT);
KX_CTC_AT(GroupRecord, mWindCoef, GRP_WIND_AT);
KX_CTC_AT(GroupRecord, mLimitForce, GRP_LIMIT_FORCE_AT);
KX_CTC_AT(GroupRecord, mFrictionCoef, GRP_FRICTION_AT);
KX_CTC_AT(GroupRecord, mReflectCoef, GRP_REFLECT_AT);
KX_CTC_AT(GroupRecord, mReserved2, GRP_RESERVED2_AT);
static_assert(sizeof(rCnsTinyChain::GroupRecord) == nConstraintFile::GROUP_RECORD_SIZE);
KX_CTC_AT(NodeRecord, mJointNo, NODE_JOINT_NO_AT);
KX_CTC_AT(NodeRecord, mAttr, NODE_ATTR_AT);
KX_CTC_AT(NodeRecord, mAttach, NODE_ATTACH_AT);
KX_CTC_AT(NodeRecord, mRotMode, NODE_ROT_MODE_AT);
KX_CTC_AT(NodeRecord, mAngleMode, NODE_ANGLE_MODE_AT);
KX_CTC_AT(NodeRecord, mRefJntNo, NODE_REF_JNT_NO_AT);
KX_CTC_AT(NodeRecord, mShapeObject, NODE_SHAPE_OBJECT_AT);
KX_CTC_AT(NodeRecord, mShapeScroll, NODE_SHAPE_SCROLL_AT);
KX_CTC_AT(NodeRecord, mR, NODE_R_AT);
KX_CTC_AT(NodeRecord, mReserved0, NODE_RESERVED0_AT);
KX_CTC_AT(NodeRecord, mAngleAxis, NODE_ANGLE_AXIS_AT);
KX_CTC_AT(NodeRecord, mAngleLimit, NODE_ANGLE_LIMIT_AT);
KX_CTC_AT(NodeRecord, mMass, NODE_MASS_AT);
KX_CTC_AT(NodeRecord, mElasticCoef, NODE_ELASTIC_AT);
KX_CTC_AT(NodeRecord, mReserved1, NODE_RESERVED1_AT);
static_assert(sizeof(rCnsTinyChain::NodeRecord) == nConstraintFile::NODE_RECORD_SIZE);
#undef KX_CTC_AT
