#pragma once
// The effect emitter: fires 3D effect units for an effect list when its emit
// flag rises, either fire-and-forget or holding the one it fired and steering
// it every frame from its own properties. It draws nothing. The parent, the
// camera and the held effect are weak references: the unit system may delete
// any of them before the emitter looks again.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnit.h"
#include "engine/framework/cUnitRef.h"

class rEffectList;
class uCamera;
class uCoord;
class uEffect;

class uEffectEmitter : public cUnit {
  KX_DECLARE_DTI(uEffectEmitter)
 public:
  static constexpr u32 AXIS_BY_QUAT = 6;
  static constexpr u32 LOOP_FRAME_MAX = 600;
  // Control bits.
  enum : u32 {
    CONTROL_END_ON_LOWER = 1u << 0,
    CONTROL_CHAIN_RESET = 1u << 1,
    CONTROL_TRANS = 1u << 2,
    CONTROL_DRAW_MODE = 1u << 3,
    CONTROL_PARENT_NO = 1u << 4,
    CONTROL_CHILD_LOOP = 1u << 5,
    CONTROL_CHILD_LIFE = 1u << 6,
    CONTROL_CHILD_WAIT = 1u << 7,
    CONTROL_SPEED = 1u << 8,
    CONTROL_TIMER = 1u << 9,
    CONTROL_PARTICLE_SCALE = 1u << 10,
    CONTROL_SCALE = 1u << 11,
    CONTROL_PLACE = 1u << 12,
  };

  uEffectEmitter();
  ~uEffectEmitter() override;

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void kill() override;
  void translate(const KxVector3& v) { mPos = mPos + v; }

  // A different list ends the held effect first; the same list ends nothing.
  void setEffectList(rEffectList* list);
  rEffectList* getEffectList() const { return mpEffectList; }
  // Always after the emitter's own line, never past the unit system's last.
  void setEffectMoveLine(u32 line);
  u32 getEffectMoveLine() const { return mEffectMoveLine; }
  // Kills a live held effect, forgets it and drops the list.
  void clearEffect();
  // Ends a live held effect by mEndType and forgets it.
  void endEffect();

  // The rotation of mQuat at mOfs, times the parent's joint n (its world matrix for n < 0).
  KxMatrix getParentMatrix(s32 n) const;
  // The local matrix times the frame facing the camera (identity without one).
  KxMatrix getCameraMatrix() const;
  KxMatrix getLocalMatrix() const;

  uEffect* getEffect() const { return mpEffect.get(); }
  uCoord* getParent() const { return mpParent.get(); }
  void setParent(uCoord* parent) { mpParent = parent; }
  uCamera* getCamera() const { return mpCamera.get(); }
  void setCamera(uCamera* camera) { mpCamera = camera; }

  // ---- property accessors
  bool getGroupFlagBit(u32 bit) const { return mGroupFlag >> (bit & 31) & 1; }
  void setGroupFlagBit(bool on, u32 bit);
  bool getMaterialFlagBit(u32 bit) const { return mMaterialFlag >> (bit & 31) & 1; }
  void setMaterialFlagBit(bool on, u32 bit);
  u32 getFlagBitNum() const { return 32; }
  void setDummyU32(u32) {}
  u32 getKillNo() const { return mKillNo; }
  void setKillNo(u32 v) { mKillNo = u16(v); }
  u32 getParentConstType() const { return mParentConstType; }
  void setParentConstType(u32 v) { mParentConstType = u8(v); }
  u32 getCameraConstType() const { return mCameraConstType; }
  void setCameraConstType(u32 v) { mCameraConstType = u8(v); }
  u32 getOrder() const { return mOrder; }
  void setOrder(u32 v) { mOrder = u8(v); }
  u32 getAxisType() const { return mAxisType; }
  void setAxisType(u32 v) { mAxisType = u8(v); }
  u32 getRelationType() const { return mRelationType; }
  void setRelationType(u32 v) { mRelationType = u8(v); }
  u32 getEndType() const { return mEndType; }
  void setEndType(u32 v) { mEndType = u8(v); }
  u32 getLoopFrame() const { return mLoopFrame; }
  void setLoopFrame(u32 v) { mLoopFrame = u16(v); }
  u32 getLifeFrame() const { return mLifeFrame; }
  void setLifeFrame(u32 v) { mLifeFrame = u16(v); }
  u32 getWaitFrame() const { return mWaitFrame; }
  void setWaitFrame(u32 v) { mWaitFrame = u16(v); }
  u32 getEffectDrawMode() const { return mEffectDrawMode; }
  void setEffectDrawMode(u32 v) { mEffectDrawMode = u8(v); }
  u32 getChildLoopFrame() const { return mChildLoopFrame; }
  void setChildLoopFrame(u32 v) { mChildLoopFrame = u16(v); }
  u32 getChildLifeFrame() const { return mChildLifeFrame; }
  void setChildLifeFrame(u32 v) { mChildLifeFrame = u16(v); }
  u32 getChildWaitFrame() const { return mChildWaitFrame; }
  void setChildWaitFrame(u32 v) { mChildWaitFrame = u16(v); }
  // Euler angles of mQuat in mOrder, not stored.
  KxVector3 getAngle() const;
  void setAngle(const KxVector3& a);

  bool mEmitFlag = false;
  bool mEventMode = true;
  bool mSyncUpdateMode = false;
  bool mTimerControlMode = false;
  bool mUGInvalidMode = false;
  bool mEffectTrans = true;
  bool mChainResetFlag = false;
  bool mShowMatrix = false;
  u32 mControlFlag = 0;
  u16 mKillNo = 0;
  u16 mEffectMoveLine = 8;
  u32 mGroupFlag = ~0u;
  u32 mMaterialFlag = ~0u;
  u8 mParentConstType = 0;
  u8 mCameraConstType = 0;
  u8 mEffectDrawMode = 1;
  f32 mShowSize = 20.0f;
  s32 mParentNo = -1;
  u8 mOrder = 4;
  u8 mAxisType = AXIS_BY_QUAT;
  u8 mRelationType = 0;
  u8 mEndType = 0;
  u16 mLoopFrame = 1;
  u16 mLifeFrame = 0;
  u16 mWaitFrame = 0;
  u16 mChildLoopFrame = 1;
  u16 mChildLifeFrame = 0;
  u16 mChildWaitFrame = 0;
  f32 mPlaySpeed = 1.0f;
  u32 mTimer = 0;
  f32 mParticleScale = 1.0f;
  KxVector3 mParticle3DScale = KxVector3::ONE;
  KxVector3 mGeneratorScale = KxVector3::ONE;
  KxVector3 mPos;
  KxVector3 mOfs;
  KxQuaternion mQuat = KxQuaternion::IDENTITY;
  KxVector3 mDir{0, 0, 1};

 private:
  void fire();
  void control(uEffect* e);
  void orient(uEffect* e) const;
  // The class-reference forms: anything but a transform unit or a camera is refused.
  KxObject* getParentObject() const;
  void setParentObject(KxObject* o);
  KxObject* getCameraObject() const;
  void setCameraObject(KxObject* o);

  rEffectList* mpEffectList = nullptr;
  cUnitRef<uCoord> mpParent;
  cUnitRef<uCamera> mpCamera;
  cUnitRef<uEffect> mpEffect;
  // An effect was held: its reference turning null means it ended.
  bool mHolding = false;
};
