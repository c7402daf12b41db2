#pragma once
// The skeletal model unit: one joint per joint record of its model, posed
// by local rotation, translation and scale and turned into world matrices by
// the joint pass in a dependency order (parents first, and joints that a
// constraint reads before the constrained joint). It holds sixteen motion
// lists and eight motion layers, the first mBlendNum of them active.
//
// One source file per job: uModel.cpp (the model, the lists, the update
// steps), uModelJoint and uModelMotion (the joint and layer classes),
// uModelJointOrder, uModelJointPass, uModelMotionBind, uModelFrameAdvance,
// uModelRootMotion, uModelBlend and uModelSkin (the skin palettes and the
// skinned draw); nModelMath holds the arithmetic they share.
#include "engine/model/nMotion.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uBaseModel.h"
#include "engine/model/uModelJoint.h"
#include "engine/model/uModelMotion.h"

class cResource;

class uModel : public uBaseModel {
  KX_DECLARE_DTI(uModel)
 public:
  static constexpr u32 MOTION_LIST_NUM = 16;
  static constexpr u32 MOTION_LAYER_NUM = 8;
  static constexpr u16 NO_MOTION = cModelMotion::NO_MOTION;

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

  using Constraint = cModelConstraint;
  using Joint = cModelJoint;
  using JointDAGNode = cModelJointDAGNode;
  using Motion = cModelMotion;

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
  friend class cModelJoint;
  friend class cModelMotion;

  // Zeroed blocks of the unit's allocator, for the joints, the layers'
  // track cursors and the palette table; null for 0 bytes.
  static void* allocZeroed(u64 bytes);
  static void freeBlock(void* p);
  void freeJoints();
  // Unlinks every constraint unit from the joints (their remove).
  void removeConstraints();

  // The dependency order (uModelJointOrder.cpp).
  void buildSimpleOrder();
  void buildFullOrder();
  u32 depthOf(Joint& joint);
  void sortCalcOrder();
  void markNeeded(Joint* joint);
  // The joint pass and the bounds it leaves (uModelJointPass.cpp).
  void jointPass(u32 flags);
  void boundsFromJoints();
  // Motion binding (uModelMotionBind.cpp).
  const rMotionList::Motion* findMotion(u32 no) const;
  void startChangedLayers();
  void bindMotion(u32 layer);
  // Frame advance (uModelFrameAdvance.cpp).
  void advanceLayer(u32 layer, f32 delta);
  // Root motion (uModelRootMotion.cpp).
  void sampleRoot(Motion& m, f32 frame, KxVector3* t, KxQuaternion* q) const;
  void blendRoot();
  // Blending (uModelBlend.cpp).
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
