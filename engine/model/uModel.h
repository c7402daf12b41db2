#pragma once
// The skeletal model unit: one joint per joint record of its model, posed
// by local rotation, translation and scale and turned into world matrices by
// the joint pass in a dependency order (parents first, and joints that a
// constraint reads before the constrained joint). It holds sixteen motion
// lists and eight motion layers, the first mBlendNum of them active.
#include "engine/core/KxArray.h"
#include "engine/core/KxCurve.h"
#include "engine/model/nMotion.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uBaseModel.h"

class cResource;

class uModel : public uBaseModel {
  KX_DECLARE_DTI(uModel)
 public:
  static constexpr u32 MOTION_LIST_NUM = 16;
  static constexpr u32 MOTION_LAYER_NUM = 8;
  static constexpr u16 NO_MOTION = 0xffff;

  // mMotionCalcFlag bits.
  enum : u32 {
    CALC_SCALE_TRACKS = 0x40,
    CALC_SCALE_BY_UNIT = 0x4000,
    CALC_SCALED = 0x100000,
    CALC_CONSTRAINTS = 0x1000000,
    CALC_NO_SCALE = 0x4000000,
    CALC_NO_MATRICES = 0x8000000,
    CALC_IDENTITY_REST = 0x10000000,
    CALC_HAS_MOTION = 0x20000000,
  };
  // updateWorldMatrixEx flags.
  enum : u32 { UPDATE_NEEDED_ONLY = 0x1, UPDATE_NO_CONSTRAINTS = 0x2, UPDATE_NO_JOINTS = 0x4 };

  class Joint;

  // A joint constraint: adjusts its joint's world matrix after the joint
  // pass has computed it, and names the joints it reads.
  class Constraint : public KxObject {
    KX_DECLARE_DTI(Constraint)
   public:
    virtual void apply(Joint*, uModel*) {}                 // slot 6
    virtual u32 getJointNum() const { return 0; }          // slot 7
    virtual Joint* getJoint(u32) const { return nullptr; }  // slot 8
  };

  class Joint : public KxObject {
    KX_DECLARE_DTI(Joint)
   public:
    enum : u8 { ATTR_NO_MOTION = 0x1, ATTR_SKIP = 0x20, ATTR_NO_CROSS_FADE = 0x40 };

    void registerProperties(KxPropertyList* list) override;

    Joint* getParent() const;
    void setConstraint(Constraint* constraint);
    void setTrans(const KxVector3& v) { mTrans = KxVector3{v.x, v.y, v.z}; }
    const KxVector3& getTrans() const { return mTrans; }
    const KxMatrix& getWorldMatrix() const { return mWorldMatrix; }
    uModel* getOwner() const { return mpOwner; }
    bool isNeeded() const { return mNeeded; }

    // The byte fields, listed as u32 properties.
    u32 getAttr() const { return mAttr; }
    void setAttr(u32 v) { mAttr = u8(v); }
    u32 getParentIndex() const { return mParent; }
    void setParentIndex(u32 v) { mParent = u8(v); }
    u32 getSymmetry() const { return mSymmetry; }
    void setSymmetry(u32 v) { mSymmetry = u8(v); }
    u32 getType() const { return mType; }
    void setType(u32 v) { mType = u8(v); }
    u32 getNo() const { return mNo; }
    void setNo(u32 v) { mNo = u8(v); }
    // Place in the owner's calculation order; 255 when absent.
    u8 getCalcNo() const;

    KxMatrix mWorldMatrix = KxMatrix::IDENTITY;
    KxVector3 mOffset;
    KxQuaternion mQuat = KxQuaternion::IDENTITY;
    KxVector3 mScale = KxVector3::ONE;
    KxVector3 mTrans;
    Constraint* mpConstraint = nullptr;
    f32 mLength = 0.0f;
    u32 mDepth = 0;
    u8 mAttr = 0;
    u8 mParent = 255;
    u8 mType = 0;
    u8 mNo = 0;
    u8 mSymmetry = 255;
    u8 mChildNum = 0;

   private:
    friend class uModel;
    bool mNeeded = false;
    bool mVisiting = false;
    uModel* mpOwner = nullptr;
  };

  // Registered for tools; the model code does not use it.
  class JointDAGNode : public KxObject {
    KX_DECLARE_DTI(JointDAGNode)
   public:
    JointDAGNode() { mArray.setAutoDelete(true); }
    KxArray mArray;
  };

  // One motion layer: the motion it plays, its frame and speed, the cursors
  // of its tracks, its root-motion state and its event words.
  class Motion : public KxObject {
    KX_DECLARE_DTI(Motion)
   public:
    enum : u16 { STATE_END_NEXT = 0x1, STATE_CHANGED = 0x2, STATE_ENDED = 0x4, STATE_CROSS_FADE = 0x100 };
    // mAttr bits.
    enum : u32 {
      ATTR_NO_ROOT = 0x1,
      ATTR_ROOT_FROM_ZERO = 0x2,
      ATTR_NO_LOOP = 0x4,
      ATTR_NO_CYCLE_TRANS = 0x8,
      ATTR_HOLD = 0x10,
      ATTR_ABSOLUTE_ROOT = 0x20,
      ATTR_SCALE_TRACKS = 0x40,
      ATTR_ABSOLUTE_ROTATION = 0x80,
      ATTR_MIRROR = 0x100,
      ATTR_NO_JOINTS = 0x200,
      ATTR_ROOT_STEP_BACK = 0x400,
      ATTR_WHOLE_FRAMES = 0x800,
      ATTR_NO_CYCLE_ROTATION = 0x1000,
      ATTR_ABSOLUTE_ROOT_SCALED = 0x2000,
      ATTR_SCALE_BY_UNIT = 0x4000,
      ATTR_MIRROR_ROOT = 0x8000,
      ATTR_ROOT_VELOCITY = 0x10000,
      ATTR_ADD_OVERFLOW = 0x20000,
      ATTR_ADDITIVE = 0x40000,
      ATTR_OVERRIDE = 0x80000,
      ATTR_SCALED = 0x100000,
      ATTR_NO_EVENT_LOOKAHEAD = 0x200000,
    };
    // JointWork flags: channels with a track of non-zero weight, and of weight 1.
    enum : u32 { CHANNEL_ROTATION = 0x1, CHANNEL_TRANSLATION = 0x2, CHANNEL_SCALE = 0x4, CHANNEL_FULL_SHIFT = 4 };

    // Track cursors of one joint, and which tracks it has.
    struct JointWork {
      nMotion::TrackCursor rotation, translation, scale;
      u32 flags;
    };

    ~Motion() override;
    void registerProperties(KxPropertyList* list) override;

    u32 getMotionNo() const { return mMotionNo; }
    // Stores the number and marks the layer changed; it starts at the next update.
    void setMotionNo(u32 no);
    bool isEnd() const { return (mState & STATE_ENDED) != 0; }
    f32 getFrame() const { return mFrame; }
    f32 getPrevFrame() const { return mPrevFrame; }
    void setFrame(f32 f) { mFrame = mPrevFrame = f; }
    // OR of the event bits of the group's entries from the one ending past
    // `from` to the first ending past `to`; 0 without that group.
    u32 getSequence(u32 group, s32 from, s32 to) const;
    // The motion list a number selects; a layer without a motion counts as list 15.
    u32 getMotionListNo() const { return (mMotionNo >> 8) & 0xf; }
    JointWork* getJointWork() const { return mpJointWork; }
    // The motion being played, null when none.
    const rMotionList::Motion* getData() const { return mpData; }
    f32 getCrossFadeWeight() const { return mInterWeight; }
    f32 getOverflow() const { return mOverflow; }
    f32 getStartFrame() const { return mStartFrame; }
    u16 getPrevState() const { return mPrevState; }
    const KxQuaternion& getStepQuat() const { return mStepQuat; }
    const KxVector3& getStepTrans() const { return mStepTrans; }

    u16 mMotionNo = NO_MOTION;
    u16 mState = 0;
    u32 mAttr = 0;
    f32 mInterFrame = 0.0f;
    f32 mInterCount = 0.0f;
    f32 mBlend = 1.0f;
    f32 mFrameMax = 0.0f;
    f32 mLoopFrame = 0.0f;
    f32 mSpeed = 1.0f;
    KxEaseCurve mInterCurve;
    KxQuaternion mPrevQuat = KxQuaternion::IDENTITY, mBaseQuat = KxQuaternion::IDENTITY;
    KxVector3 mPrevTrans, mBaseTrans;
    u32 mSequence[rMotionList::EVENT_GROUPS] = {};
    u32 mPrevSequence[rMotionList::EVENT_GROUPS] = {};

   private:
    friend class uModel;
    void freeJointWork();
    bool allocJointWork(u32 joints);
    // Drops everything that points into a motion list.
    void detach();
    void resetRoot();

    u16 mPrevState = 0;
    f32 mStartFrame = 0.0f;
    f32 mOverflow = 0.0f;
    f32 mLastStep = 1.0f;
    KxQuaternion mStepQuat = KxQuaternion::IDENTITY;
    KxVector3 mStepTrans;
    f32 mFrame = 0.0f;
    f32 mPrevFrame = 0.0f;
    f32 mInterWeight = 0.0f;
    f32 mSampleFrame = 0.0f;
    f32 mNextSampleFrame = 0.0f;
    KxQuaternion mRootQuat = KxQuaternion::IDENTITY;
    KxVector3 mRootTrans;
    nMotion::TrackCursor mRootTransCursor, mRootQuatCursor;
    const rMotionList::EventGroup* mpEvents[rMotionList::EVENT_GROUPS] = {};
    const rMotionList::Motion* mpData = nullptr;
    JointWork* mpJointWork = nullptr;
  };

  // What a joint's motion layers left to blend from (the cross-fade).
  struct SavedPose {
    s32 owner = -1;
    u32 flags = 0;
    KxQuaternion rotation = KxQuaternion::IDENTITY;
    KxVector3 translation;
    KxVector3 scale = KxVector3::ONE;
  };

  uModel();
  ~uModel() override;

  void registerProperties(KxPropertyList* list) override;

  void move() override;                                                         // slot 9
  void draw(cDraw* draw) override;                                              // slot 12
  void shiftOrigin(const KxVector3& offset, const KxVector3& origin) override;  // slot 15: translate
  void updateLocalMatrix() override;                                            // slot 18
  void updateWorldMatrix() override;                                            // slot 19
  const KxMatrix& getJointMatrix(s32 jointNo) override;                         // slot 20
  void setModel(rModel* model) override;                                        // slot 21
  void setupDrawConstants(cDraw* draw) override;                                // slot 22
  void drawPrimitives(cDraw* draw, rModel* model, nDraw::Material** materials, const KxVector3& position,
                      s32 mask) override;                                       // slot 23
  void setupDrawPriority(cDraw* draw, const void* primitive, u32 opaqueKey, u32 transparentBase) override;  // slot 24
  virtual void updateWorldMatrixEx(u32 flags);                                  // slot 27
  // Starts a motion on a layer at the next update; false when the motion
  // does not exist or the unit has no model (the layer is then left without one).
  virtual bool setMainMotion(u32 no, u32 attr, f32 inter, f32 start, f32 speed);      // slot 28
  virtual bool setMotion(u32 layer, u32 no, u32 attr, f32 inter, f32 start, f32 speed);  // slot 29
  virtual void updateLocalFromWorld();                                          // slot 30

  // Joint count x 12 floats: the first three columns of inverse bind x world
  // of each joint of the group, as rows of four. Null when the frame memory
  // is used up.
  static const f32* computeSkinPalette(cDraw* draw, const rModel* model, u32 group, const Joint* joints);
  const f32* getSkinPalette(u32 group) const { return group < mSkinPaletteNum ? mpSkinPalettes[group] : nullptr; }

  u32 getJointNum() const { return mJointNum; }
  Joint* getJoint(u32 index) const { return index < mJointNum ? &mpJoints[index] : nullptr; }
  // The joint of a joint number, null when the map does not know it.
  Joint* getJointFromNo(s32 jointNo) const;
  KxObject* getJointFromIndexForProp(u32 index) const { return getJoint(index); }
  const u8* getJointMap() const { return mpJointMap; }
  const u8* getCalcOrder() const { return mpCalcOrder; }

  u32 getBlendNum() const { return mBlendNum; }
  void setBlendNum(u32 count);
  Motion* getMotion(u32 layer) { return layer < MOTION_LAYER_NUM ? &mMotion[layer] : nullptr; }
  KxObject* getMotionForProp(u32 layer) const {
    return layer < MOTION_LAYER_NUM ? const_cast<Motion*>(&mMotion[layer]) : nullptr;
  }
  u32 getMotionLayerNum() const { return MOTION_LAYER_NUM; }

  rMotionList* getMotionListProp(u32 n) const { return n < MOTION_LIST_NUM ? mpMotionList[n] : nullptr; }
  void setMotionList(rMotionList* list, u32 n);
  // The "mpMotionList" setter: a property may name any resource class, and
  // only a motion list is taken (anything else clears the slot).
  void setMotionListProp(cResource* resource, u32 n);
  u32 getMotionListNum() const { return MOTION_LIST_NUM; }
  void setMotionListNum(u32) {}

  // The stages of the motion update, in the order move() runs them.
  void updateMotion();
  void blendLayers();
  void applyCrossFade();
  void resetPose();
  // Reflects a joint's channels, sampled from its symmetry partner, into
  // the joint's own frame.
  void mirrorJoint(u32 joint, KxVector3* translation, KxQuaternion* rotation) const;

  void updateJointDependency() { mDependencyDirty = true; }
  const SavedPose* getSavedPoses() const { return mpSavedPoses; }

  u32 mModelStatus = 0;
  u32 mMotionCalcFlag = 0;
  u32 mExtraCalcFlag = 0;
  KxVector3 mNullTransScale = KxVector3::ONE;
  KxVector3 mDeltaPos;
  KxQuaternion mDeltaQuat = KxQuaternion::IDENTITY;
  bool mShowJointNo = true;

 protected:
  void freeJoints();
  void buildSimpleOrder();
  void buildFullOrder();
  u32 depthOf(Joint& joint);
  void sortCalcOrder();
  void markNeeded(Joint* joint);
  void jointPass(u32 flags);
  void boundsFromJoints();
  const rMotionList::Motion* findMotion(u32 no) const;
  void startChangedLayers();
  void bindMotion(u32 layer);
  void advanceLayer(u32 layer, f32 delta);
  void sampleRoot(Motion& m, f32 frame, KxVector3* t, KxQuaternion* q) const;
  KxQuaternion restRotation(u32 joint) const;

  u32 mJointNum = 0;
  Joint* mpJoints = nullptr;
  const u8* mpJointMap;
  u8* mpCalcOrder = nullptr;
  u32 mBlendNum = 4;
  Motion mMotion[MOTION_LAYER_NUM];
  // This frame's palette of each skin group (frame memory of the slice that
  // draws the unit); null for a group that got none.
  const f32** mpSkinPalettes = nullptr;
  u32 mSkinPaletteNum = 0;
  SavedPose* mpSavedPoses = nullptr;
  rMotionList* mpMotionList[MOTION_LIST_NUM] = {};
  bool mDependencyDirty = false;
};
