#pragma once
// The 3D effect unit: plays an effect list with one particle generator per
// enabled entry, hung on the list's joints. Each update it steps the joints
// and generators a whole number of frames at the list's frame rate, follows
// its parent and ends by life, parent death, kill number, visibility or
// when no generator moves any more; it draws its generators into every view
// that sees it. The parent effect and the owner are weak references.
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/uBaseEffect.h"
#include "engine/framework/cUnitRef.h"

class cParticleManager;
class cParticleGenerator;
struct cParticle;

class uEffect : public uBaseEffect {
  KX_DECLARE_DTI(uEffect)
 public:
  // The most steps one update runs (the largest loop frame); the rest of
  // the accumulated time is kept.
  static constexpr u32 STEP_MAX = LOOP_FRAME_MAX;
  // The particle steps one update may run: a unit's pools times its steps,
  // shared evenly by the children a unit generator may hold at once. A list
  // whose frame rate asks for more gets fewer steps (at least one) and
  // MODE_ERROR_STEP_WORK; one whose single step and draw ask for more than
  // its share is not built and says the same.
  static constexpr u64 FRAME_WORK_MAX = 0x40000;
  // What a particle with a unit of its own (a model's or a filter's) costs in
  // particle steps: its unit's passes beside its own step.
  static constexpr u64 PARTICLE_UNIT_WORK = 32;
  // The draw's points a line or strip particle writes per particle step of
  // its unit's work size, in bytes.
  static constexpr u32 DRAW_WORK_BYTES = 256;
  static constexpr u32 MODE_ERROR_STEP_WORK = 1u << 27;
  static constexpr u32 FLAG_BIT_NUM = 32;
  // Child timing (child word bits 12-15).
  enum : u32 { CHILD_AT_FINISH = 1, CHILD_AT_KEEP_HOLD_OFF = 2, CHILD_AFTER_COUNTDOWN = 3 };

  uEffect();
  ~uEffect() override;

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void move() override;                                     // slot 9: first pass
  void moveThird() override;                                // slot 10: third pass
  void moveSecond() override;                               // slot 11: second pass
  void draw(cDraw* draw) override;                          // slot 12
  bool getBoundingSphere(KxVector3* centre, f32* radius) override;  // slot 13
  void shiftOrigin(const KxVector3& offset, const KxVector3& origin) override;  // slot 15
  void setParent(uCoord* parent, s32 jointNo) override;     // slot 17
  const KxMatrix& getJointMatrix(s32 i) override;           // slot 20
  void setWorldParent(uCoord* parent) override;             // slot 21
  void setEffectList(rEffectList* list) override;           // slot 26
  void finish() override;                                   // slot 27
  void restart() override;                                  // slot 28
  void clear() override;                                    // slot 29
  void keepHoldOff() override;                              // slot 30
  void restartTime() override;                              // slot 31

  // ---- hooks of the generator types (slots 34-47); the unit does nothing
  virtual void particleValueHook(cParticleManager*, u32* /*colours*/, u32 /*count*/, f32* /*shader*/) {}
  virtual f32 particleDrawValueHook(cParticleManager*, const KxVector3&, f32 value) { return value; }
  virtual KxVector4 filterColorHook(cParticleManager*, const KxVector3&, const KxVector4& colour) { return colour; }
  virtual KxVector4 vectorHook(cParticleManager*, const KxVector4&, const KxVector4& b) { return b; }
  virtual u32 drawViewHook(cParticleManager*) { return getDrawView(); }
  virtual u32 drawViewHook2(cParticleManager*) { return getDrawView(); }
  virtual u32 getCustomParticleSize(const cEffectPayload&) { return 0; }
  virtual u32 getCustomWorkSize(const cEffectPayload&) { return 0; }
  virtual void initCustomParticle(cParticleManager*, cParticle*, f32) {}
  virtual bool updateCustomParticle(cParticleManager*, cParticle*) { return false; }
  virtual void initCustomPosition(cParticleManager*, cParticle*, f32) {}
  virtual void updateCustomPosition(cParticleManager*, cParticle*) {}
  virtual void customGeneratorHook(cParticleManager*) {}
  virtual void drawCustomGenerator(cParticleManager*, cDraw*, u32, void*) {}
  // ---- the chain (slots 48-54)
  virtual uEffect* createChildEffect() { return new uEffect; }  // 48
  // Generators, joints and their memory; false (an error bit) when any step fails.
  virtual bool build();                                          // 49
  virtual void freeGenerators();                                 // 50
  // Drops references whose unit is no longer new or active; false when one was dropped.
  virtual bool checkReferences();                                // 51
  virtual bool isEntryEnabled(u32 i);                            // 52
  virtual void prepareUnitGeneratorFrame();                      // 53
  virtual void prepareFrame();                                   // 54
  // Moves a joint from its list record (slot 55).
  virtual void updateJointMatrix(cEffectJoint* joint);
  // The matrix a joint hangs on: the parent's joint n (its mirror image
  // with `mirror` under a symmetric model parent), or the unit's world
  // matrix without scale for n < 0 or without a parent (slots 56, 57).
  virtual KxMatrix getJointParentMatrix(s32 n, bool mirror);
  virtual KxMatrix getJointSecondParentMatrix(s32 n, bool mirror) { return getJointParentMatrix(n, mirror); }
  // Called by a generator's move once after each of its resets (slot 58).
  virtual void generatorResetHook(cParticleManager*) {}
  // Kind 1 adds velocity x time to the position (slot 59).
  virtual bool integrateHook(u32 kind, const KxVector3& velocity, KxVector3* position, f32 time);
  // That hook's own step, for callers that know the unit does not override it.
  static KxVector3 integratePlain(u32 kind, const KxVector3& velocity, const KxVector3& position, f32 time) {
    if (kind != 1) return position;
    return KxVector3(position.x + velocity.x * time, position.y + velocity.y * time, position.z + velocity.z * time);
  }

  // ---- list setters
  void setEffectList(rEffectList* list, u32 groupFlag, u32 materialFlag);
  // The work size becomes at least `size`; false (error bit 28) when the
  // effect system's work-buffer slice cannot hold it.
  bool reserveTempBuffer(u32 size);
  u32 getTempWorkSize() const { return mTempWorkSize; }
  // The most steps one update runs for this unit's pools (STEP_MAX at most).
  u32 getStepLimit() const { return mStepLimit; }

  // ---- mode bits
  bool getUGInvalidMode() const { return mMode & MODE_UG_INVALID; }
  void setUGInvalidMode(bool on) { setMode(MODE_UG_INVALID, on); }
  bool getConstUpdateMode() const { return mMode & MODE_CONST_UPDATE; }
  void setConstUpdateMode(bool on);
  bool getSeStopMode() const { return mMode & MODE_SE_STOP; }
  void setSeStopMode(bool on) { setMode(MODE_SE_STOP, on); }
  bool getParentSymmetryMode() const { return mMode & MODE_PARENT_SYMMETRY; }
  void setParentSymmetryMode(bool on) { setMode(MODE_PARENT_SYMMETRY, on); }
  bool getJointFixMode() const { return mMode & MODE_JOINT_FIX; }
  void setJointFixMode(bool on) { setMode(MODE_JOINT_FIX, on); }
  bool getChainResetFlag() const { return mMode & MODE_CHAIN_RESET; }
  void setChainResetFlag(bool on) { setMode(MODE_CHAIN_RESET, on); }
  bool getJointUpdateFlag() const { return mMode & MODE_JOINT_UPDATE; }
  void setJointUpdateFlag(bool on) { setMode(MODE_JOINT_UPDATE, on); }

  // ---- accessors
  f32 getParticleScale() const { return mParticleScale; }
  void setParticleScale(f32 s) { mParticleScale = s; }
  KxVector3 getParticle3DScale() const { return mParticle3DScale; }
  void setParticle3DScale(const KxVector3& s) { mParticle3DScale = s; }
  u32 getLifeFrame() const { return mLifeFrame; }
  void setLifeFrame(u32 frames);
  u32 getLifeCounter() const { return mLifeCounter; }
  u32 getWaitFrame() const { return mWaitFrame; }
  void setWaitFrame(u32 frames) { mWaitFrame = u16(frames); }
  u32 getChildLoopFrame() const { return mChildLoopFrame; }
  void setChildLoopFrame(u32 f) { mChildLoopFrame = u16(f); }
  u32 getChildLifeFrame() const { return mChildLifeFrame; }
  void setChildLifeFrame(u32 f) { mChildLifeFrame = u16(f); }
  u32 getChildWaitFrame() const { return mChildWaitFrame; }
  void setChildWaitFrame(u32 f) { mChildWaitFrame = u16(f); }
  u32 getLightPriority() const { return mLightPriority; }
  void setLightPriority(u32 p) { mLightPriority = u8(p); }
  f32 getWaitFrameCoef() const { return mWaitFrameCoef; }
  void setWaitFrameCoef(f32 c) { mWaitFrameCoef = c; }
  s32 getDrawDepthBias() const { return mDrawDepthBias; }
  void setDrawDepthBias(s32 bias) { mDrawDepthBias = bias; }
  u32 getGroupFlag() const { return mGroupFlag; }
  void setGroupFlag(u32 f) { mGroupFlag = f; }
  u32 getMaterialFlag() const { return mMaterialFlag; }
  void setMaterialFlag(u32 f) { mMaterialFlag = f; }
  bool getGroupFlagBit(u32 bit) const { return mGroupFlag >> (bit & 31) & 1; }
  void setGroupFlagBit(bool on, u32 bit);
  bool getMaterialFlagBit(u32 bit) const { return mMaterialFlag >> (bit & 31) & 1; }
  void setMaterialFlagBit(bool on, u32 bit);
  u32 getFlagBitNum() const { return FLAG_BIT_NUM; }
  u32 getGeneratorNum() const { return mGeneratorNum; }
  u32 getGeneratorMoveNum() const { return mGeneratorMoveNum; }
  u32 getJointNum() const { return mJointNum; }
  u32 getJointMoveNum() const { return mJointMoveNum; }
  u32 getGeneratorBuffSize() const { return mGeneratorBuffSize; }
  u32 getStepNo() const { return mStepNo; }
  u32 getChildWord() const { return mChildWord; }
  // The first generator of the chain; each links to the next.
  cParticleManager* getGenerators() const { return mpGenerators; }
  cParticleManager* getGenerator(u32 number) const;
  cEffectJoint* getJoint(u32 i) const { return i < mJointNum ? &mpJoints[i] : nullptr; }
  // The unit generator's unit that spawned this one; weak, null once it died.
  uEffect* getParentEffect() const { return mpParentEffect.get(); }
  void setParentEffect(uEffect* parent) {
    mpParentEffect = parent;
    mIsChild = parent != nullptr;
  }
  u32 getStamp() const { return mStamp; }
  bool isBuilt() const { return mType & TYPE_BUILT; }
  void setReadOnly(u32) {}
  // The property forms of the list, the parent, the offset, the direction
  // and the transparency.
  void setEffectListProp(rEffectList* list) { setEffectList(list); }
  void setWorldParentObject(KxObject* parent) { setWorldParent(kxCast<uCoord>(parent)); }
  KxVector3 getOfsValue() const { return getOfs(); }
  KxVector3 getDirValue() const { return getDir(); }
  f32 getTransparencyValue() const { return getTransparency(); }
  // The carrier number: a random counter that the particles born for this unit draw from.
  u16 getCarrierNo() const { return mCarrierNo; }
  void setCarrierNo(u16 n) { mCarrierNo = n; }

  // ---- child units
  u32 getUnitLevel() const { return mUnitLevel; }
  void setUnitLevel(u32 level) { mUnitLevel = u8(level); }
  // True while the unit's level is below the effect system's nesting limit.
  static bool checkChildLevel(const uEffect* unit);
  // The child one level below its spawner.
  static void setChildLevel(uEffect* child, const uEffect* spawner);
  // A new child from createChildEffect, added to the move line after this
  // unit's (the last line at most) with this unit's groups; a child the unit
  // system refuses is deleted at once. Null when none could be made.
  uEffect* addChildUnit();
  // The spawner's list setter: the list and masks with the parent effect,
  // the carrier's random index and the sub-frame phase (0-1) of its birth.
  void setEffectListAsChild(rEffectList* list, u32 groupFlag, u32 materialFlag, uEffect* parent, s32 randomIndex,
                            f32 phase);
  // The children that reported in the last second pass (and those made since).
  u32 getLiveChildNum() const { return mLiveChildren; }
  void countLiveChild() { ++mLiveChildren; }
  bool isUnitGeneratorMode() const { return mMode & MODE_UNIT_GENERATOR; }
  // The sub-frame phase of a child's birth in 1/256.
  u32 getChildPhase() const { return mChildWord & 0xfff; }
  s32 getRandomIndex() const { return mRandomIndex; }
  const cParticle* getCarrier() const { return static_cast<const cParticle*>(mpCarrier); }
  // The linked list's child with `preroll` frames played ahead; null when
  // the list has none, the nesting limit is reached or it cannot be made.
  uEffect* spawnChild(u32 preroll);

  // ---- emitter placement: the joint number kept without a parent binding
  void setParentJointNo(s32 n) { mParentNo = n; }

 protected:
  // A unit-generator child rides its carrier particle.
  void followCarrier();

 public:

 protected:
  bool createGenerators();
  bool allocateJointBuffer();
  // Unit-generator mode: its one generator and its one joint (uEffectChild.cpp).
  bool createUnitGenerator();
  bool allocateUnitGeneratorJoint();
  // The carrier's bytes of a unit-generator child; 0 for other units.
  u32 carrierSize() const;
  // This unit's part of FRAME_WORK_MAX: a unit generator's child shares it
  // with every child the generator may hold at once, and a linked child
  // plays within its spawner's share.
  u64 workShare() const;
  // The particle steps one step of the pools costs; false (and
  // MODE_ERROR_STEP_WORK) when that is beyond the share.
  u64 stepWork() const;
  bool fitsStepWork();
  bool setupJoints();
  bool prepareGenerators();
  void applyListSettings();
  void updateJointDrawFlags();
  void updateJointsBefore();
  void updateJointsAfter();
  void updateJointsIdle();
  void stepGenerators();
  void updateGeneratorsIdle();
  // The child of a unit generator whose parent effect ended or changed.
  bool isOrphan() const;
  // Runs end() for the update; true when the unit was killed or put to sleep.
  bool endUpdate() { return end(), true; }

  KxVector3 mParticle3DScale = KxVector3::ONE;
  f32 mParticleScale = 1.0f;
  u16 mLifeCounter = 0;
  u16 mLifeFrame = 0;
  u16 mWaitFrame = 0;
  u8 mLightPriority = 0;
  u8 mUnitLevel = 0;
  u32 mTempWorkSize = 0;
  u32 mStepLimit = STEP_MAX;
  // The share of FRAME_WORK_MAX a linked child takes from its spawner.
  u32 mInheritedWorkShare = u32(FRAME_WORK_MAX);
  s32 mRandomIndex = -1;
  u32 mGroupFlag = ~0u;
  u32 mMaterialFlag = ~0u;
  cUnitRef<uEffect> mpParentEffect;
  u32 mStamp = 0;
  u16 mLiveChildren = 0;
  u16 mChildLoopFrame = 1;
  u16 mChildLifeFrame = 0;
  u16 mChildWaitFrame = 0;
  u16 mGeneratorNum = 0;
  u16 mGeneratorMoveNum = 0;
  u16 mJointNum = 0;
  u16 mJointMoveNum = 0;
  u32 mGeneratorBuffSize = 0;
  cParticleManager* mpGenerators = nullptr;
  cEffectJoint* mpJoints = nullptr;  // mJointNum records, then the particle storage
  void* mpCarrier = nullptr;
  f32 mWaitFrameCoef = 1.0f;
  f32 mBoundingRadius = 50.0f;
  u32 mChildWord = 0;
  s32 mDrawDepthBias = 0;
  u16 mStepNo = 0;
  u16 mCarrierNo = 0;
  // A parent effect was set: its reference turning null means it died.
  bool mIsChild = false;
  // The owner was seen: its reference turning null means it died.
  bool mOwnerSeen = false;
  // What a child takes from its parent effect, read in the second pass: the
  // third passes of a line's units run side by side on the job threads.
  struct ParentState {
    bool draw = false, sleep = false;
    f32 deltaTimeCoef = 1.0f, particleScale = 1.0f;
    KxVector3 scale = KxVector3::ONE;
  } mParentState;
};
