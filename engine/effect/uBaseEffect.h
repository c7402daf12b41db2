#pragma once
// The base of the 3D effect units: what an effect list player and the simple
// effect unit share. The played list, the mode flags, the time base (the
// list's frame rate, speed factor and the fractional frame carried between
// updates), loop frame, kill number and exclusion traits, how the unit hangs
// on its parent, what happens when the parent dies or the unit leaves every
// view, the volume caps, the culling group and the per-view transparency;
// and the events the timelines and game code send: Finish, Restart, Clear,
// KeepHoldOff, SleepMode and RestartFlag.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uCoord.h"

class rEffectList;

class uBaseEffect : public uCoord {
  KX_DECLARE_DTI(uBaseEffect)
 public:
  // Mode word.
  enum : u32 {
    MODE_FIRST_STEP = 1u << 0,
    MODE_SLEEP = 1u << 1,
    MODE_SCHEDULER = 1u << 2,
    MODE_EVENT = 1u << 3,
    MODE_RESTART = 1u << 4,
    MODE_END_REQUESTED = 1u << 5,
    MODE_TIMER_CONTROL = 1u << 6,
    MODE_TEXTURE_OMIT = 1u << 7,
    MODE_VB_INVALID = 1u << 8,
    MODE_NO_FOG = 1u << 9,
    MODE_JOINT_FIX = 1u << 14,
    MODE_JOINT_UPDATE = 1u << 15,
    MODE_CHAIN_RESET = 1u << 16,
    MODE_UG_INVALID = 1u << 17,
    MODE_CONST_UPDATE = 1u << 18,
    MODE_UNIT_GENERATOR = 1u << 19,
    MODE_CARRIER_START = 1u << 20,
    MODE_CARRIER_RUNNING = 1u << 21,
    MODE_SE_STOP = 1u << 22,
    MODE_PARENT_SYMMETRY = 1u << 23,
    MODE_ERROR_NOTHING_BUILT = 1u << 24,
    MODE_ERROR_ALLOC = 1u << 25,
    MODE_ERROR_LIST = 1u << 26,
    MODE_ERROR_WORK_SIZE = 1u << 28,
    MODE_ERROR_MASK = 0x1f000000u,  // bits 24-28
  };
  // Type word bits that are not fields.
  enum : u64 {
    TYPE_BUILT = 1ull << 24,
    TYPE_PARENT_LOST = 1ull << 25,
    TYPE_MODEL_PARENT = 1ull << 26,
    TYPE_CULLING_RECORD = 1ull << 27,
  };
  enum EndType : u32 { END_FINISH = 0, END_NOW = 1, END_KEEP_HOLD_OFF = 2 };
  enum BoundaryType : u32 { BOUNDARY_NONE = 0, BOUNDARY_HIDE = 1, BOUNDARY_FINISH = 2, BOUNDARY_END = 3 };
  static constexpr u32 VISIBLE = 4;
  static constexpr u32 LOOP_FRAME_MAX = 600;
  static constexpr u32 TRANSPARENCY_NUM = 8;

  uBaseEffect();
  ~uBaseEffect() override;

  u64 getFixedUnitGroup() override { return 16; }  // slot 8: unit group 4, "SystemEffect"
  // The list path's part after its last backslash.
  const char* getName() const override;           // slot 14
  // Moves the world translations and mPos by the offset.
  void shiftOrigin(const KxVector3& offset, const KxVector3& origin) override;  // slot 15
  void setParent(uCoord* parent, s32 jointNo) override;                         // slot 17
  void updateWorldMatrix() override;                                            // slot 19
  const KxMatrix& getJointMatrix(s32) override { return mWorldMatrixNoScale; }  // slot 20
  virtual void setWorldParent(uCoord* parent);                                  // slot 21
  virtual bool getSleepMode() const { return mMode & MODE_SLEEP; }             // slot 22
  virtual void setSleepMode(bool on) { setMode(MODE_SLEEP, on); }              // slot 23
  virtual bool getRestartFlag() const { return mMode & MODE_RESTART; }         // slot 24
  virtual void setRestartFlag(bool on) { setMode(MODE_RESTART, on); }          // slot 25
  virtual void setEffectList(rEffectList* list);                                // slot 26
  virtual void finish() {}                                                      // slot 27: event "Finish"
  virtual void restart() { restartTime(); }                                     // slot 28: event "Restart"
  virtual void clear();                                                         // slot 29: event "Clear"
  virtual void keepHoldOff() {}                                                 // slot 30: event "KeepHoldOff"
  virtual void restartTime();                                                   // slot 31
  virtual void updateDeltaTimeRate();                                           // slot 32
  virtual bool onParentUpdated() { return true; }                               // slot 33
  // The whole steps of the accumulated time (the first update adds its
  // pre-roll of loop frames); the fraction stays as the interpolation rate.
  f32 takeWholeSteps();

  // ---- ending ----
  // Asleep in SchedulerMode (false), else killed (true).
  bool end();
  // Finish or KeepHoldOff by the end type (false); true for end type 1.
  bool applyEndType();
  // The view state: 4 when seen in a viewport of the draw-view mask (or with
  // no culling), else the boundary type 1-3 (0 for others).
  u32 computeVisibility();

  // ---- placement ----
  void bindToJoint(const KxQuaternion& q, uCoord* parent, s32 jointNo, const KxVector3& offset, u32 order);
  void placeAt(const KxQuaternion& q, const KxVector3& position, u32 order);
  void placeByMatrix(const KxMatrix& m, const KxVector3& offset, u32 order);
  void bindToJointFacing(uCoord* parent, s32 jointNo, const KxVector3& offset, u32 order, u32 axisType,
                         const KxVector3& dir);
  void placeAtFacing(const KxVector3& position, u32 order, u32 axisType, const KxVector3& dir);
  // Turns the axis of mAxisType onto d (a world direction), by the shortest arc.
  void setDir(const KxVector3& d);

  // ---- accessors ----
  u32 getModeWord() const { return mMode; }
  void setModeWord(u32 mode) { mMode = mode; }
  bool getSchedulerMode() const { return mMode & MODE_SCHEDULER; }
  void setSchedulerMode(bool on) { setMode(MODE_SCHEDULER, on); }
  bool getEventMode() const { return mMode & MODE_EVENT; }
  void setEventMode(bool on) { setMode(MODE_EVENT, on); }
  bool getTimerControlMode() const { return mMode & MODE_TIMER_CONTROL; }
  void setTimerControlMode(bool on) { setMode(MODE_TIMER_CONTROL, on); }
  bool getTextureOmitMode() const { return mMode & MODE_TEXTURE_OMIT; }
  void setTextureOmitMode(bool on) { setMode(MODE_TEXTURE_OMIT, on); }
  bool getVBInvalidMode() const { return mMode & MODE_VB_INVALID; }
  void setVBInvalidMode(bool on) { setMode(MODE_VB_INVALID, on); }
  bool getNoFogMode() const { return mMode & MODE_NO_FOG; }
  void setNoFogMode(bool on) { setMode(MODE_NO_FOG, on); }

  f32 getBaseFps() const { return mBaseFps; }
  f32 getDeltaTimeRate() const { return mDeltaTimeRate; }
  f32 getDeltaTimeCoef() const { return mDeltaTimeCoef; }
  void setDeltaTimeCoef(f32 c) { mDeltaTimeCoef = c; }
  f32 getTimeInterpolationRate() const { return mTimeInterpolationRate; }
  u32 getInterpolationWeight() const { return mInterpolationWeight; }
  u32 getTimer() const { return mTimer; }
  void setTimer(u32 t) {
    if (mMode & MODE_TIMER_CONTROL) mTimer = t;
  }

  u64 getTimingWord() const { return mTiming; }
  u32 getStepCount() const { return u32(mTiming & 0xffff); }
  u32 getLoopFrame() const { return u32(mTiming >> 16) & 0xffff; }
  void setLoopFrame(u32 frames);
  u32 getKillNo() const { return u32(mTiming >> 32) & 0xffff; }
  void setKillNo(u32 n) { setTiming(32, 0xffff, n); }
  u32 getExclusionTrait() const { return u32(mTiming >> 48) & 0xff; }
  void setExclusionTrait(u32 t) { setTiming(48, 0xff, t); }
  u32 getAxisType() const { return u32(mTiming >> 56) & 0xf; }
  void setAxisType(u32 type);
  u32 getRelationType() const { return u32(mTiming >> 60) & 0xf; }
  void setRelationType(u32 type) { setTiming(60, 0xf, type); }

  u64 getTypeWord() const { return mType; }
  u32 getEndType() const { return u32(mType) & 0xf; }
  void setEndType(u32 t) { setType(0, t); }
  u32 getCullingGroup() const { return u32(mType >> 4) & 0xf; }
  void setCullingGroup(u32 g) { setType(4, g); }
  u32 getParticleVolume() const { return u32(mType >> 8) & 0xf; }
  // 3 is kept as given; other values are capped by the effect detail setting.
  void setParticleVolume(u32 v);
  u32 getFilterVolume() const { return u32(mType >> 12) & 0xf; }
  void setFilterVolume(u32 v) { setType(12, v); }
  u32 getLifeFrameVolume() const { return u32(mType >> 16) & 0xf; }
  void setLifeFrameVolume(u32 v) { setType(16, v); }
  u32 getBoundaryType() const { return u32(mType >> 20) & 0xf; }
  void setBoundaryType(u32 t) { setType(20, t); }
  u32 getVisibility() const { return u32(mType >> 28) & 0xf; }

  const KxVector3& getOfs() const { return mOfs; }
  void setOfs(const KxVector3& o) { mOfs = o; }
  const KxVector3& getDir() const { return mDir; }
  f32 getTransparency() const { return mTransparency[0]; }
  f32 getTransparency(u32 view) const { return view < TRANSPARENCY_NUM ? mTransparency[view] : 0.0f; }
  void setTransparency(f32 t) {
    for (f32& v : mTransparency) v = t;
  }
  rEffectList* getEffectList() const { return mpEffectList; }
  cUnit* getOwner() const { return mpOwner.get(); }
  void setOwner(cUnit* owner) { mpOwner = owner; }
  const KxMatrix& getWorldMatrixNoScale() const { return mWorldMatrixNoScale; }
  void setDummyU32(u32) {}

 protected:
  void setMode(u32 bit, bool on) { mMode = on ? mMode | bit : mMode & ~bit; }
  void setTiming(u32 shift, u64 mask, u64 v) { mTiming = (mTiming & ~(mask << shift)) | (v & mask) << shift; }
  void setType(u32 shift, u64 v) { mType = (mType & ~(0xfull << shift)) | (v & 0xf) << shift; }
  void setStepCount(u32 n) { setTiming(0, 0xffff, n); }
  void setVisibility(u32 v) { setType(28, v); }
  // The parent's matrix this unit hangs on: its joint's, or its world matrix.
  const KxMatrix& parentMatrix(uCoord* parent) const;
  void setBothWorldMatrices(const KxMatrix& noScale);

  u32 mMode = 1;
  rEffectList* mpEffectList = nullptr;
  f32 mBaseFps = 60.0f;
  f32 mDeltaTimeRate = 1.0f;
  f32 mDeltaTimeCoef = 1.0f;
  f32 mTimeInterpolationRate = 1.0f;
  u32 mInterpolationWeight = 256;
  u32 mTimer = 0;
  u64 mTiming = 0;
  u64 mType = 0;
  // A unit whose death ends the effect; weak, as the unit system deletes it
  // two passes after its kill.
  cUnitRef<> mpOwner;
  KxMatrix mWorldMatrixNoScale = KxMatrix::IDENTITY;
  KxVector3 mOfs;
  KxVector3 mDir;
  f32 mTransparency[TRANSPARENCY_NUM];
  // A parent was set: its reference turning null means it died unseen.
  bool mHadParent = false;
};
