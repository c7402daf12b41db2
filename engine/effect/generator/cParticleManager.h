#pragma once
// The abstract base of every particle generator: binds one generator to its
// effect unit, to one entry of the unit's effect list and to one joint
// record, and keeps what every generator type shares whether or not it holds
// particles: the status bits, the mode word, the random counters and seed,
// the culling data, the time sources of the key-frame tracks and the draw
// sort key. Only the generator types are ever created or destroyed.
#include "engine/core/KxMath.h"
#include "engine/core/KxObject.h"
#include "engine/effect/generator/cGeneratorBlock.h"
#include "engine/effect/rEffectList.h"

class cDraw;
class cPrim;
class uEffect;
struct cEffectJoint;
struct cParticle;

class cParticleManager : public KxObject {
  KX_DECLARE_DTI(cParticleManager)
 public:
  // Status bits.
  enum : u32 {
    STATUS_ACTIVE = 1u << 0,
    STATUS_DRAWABLE = 1u << 1,
    STATUS_RUNNING = 1u << 2,
    STATUS_COUNT_TRACK = 1u << 9,
    STATUS_SHAPE_TRACK = 1u << 10,
    STATUS_RESET_HOOK = 1u << 16,
    STATUS_FADE_OUT = 1u << 29,
    STATUS_HOLD_RELEASED = 1u << 30,
    STATUS_END = 1u << 31,
  };
  // Mode word bits that are not fields.
  static constexpr u64 MODE_KEEP_HOLD = 1ull << 28, MODE_EVERY_FRAME = 1ull << 29, MODE_LIFE_CURVE = 1ull << 30,
                       MODE_PUSH = 1ull << 31;
  static constexpr u32 TYPE_NONE = 27;
  static constexpr u32 VARIANT_NONE = 55;
  // Culling kinds.
  enum : u32 { CULL_SPHERE = 1, CULL_BOX = 2, CULL_DISTANCE = 4 };
  // Boundary results.
  enum : u32 { BOUNDARY_IN = 0, BOUNDARY_PAUSE = 1, BOUNDARY_FINISH = 2, BOUNDARY_END = 3, BOUNDARY_NONE = 4 };

  using KxObject::isAlive;

  // ---- the generator's operations (slots 6-22)
  virtual bool setup(uEffect* unit, u32 entry, u32 serial);  // 6
  virtual bool setParticleBuffer(void* buffer);              // 7
  virtual void reset();                                      // 8
  virtual void restart();                                    // 9
  virtual void clear();                                      // 10
  virtual void finish(bool immediate);                       // 11
  virtual void frameSync();                                  // 12
  virtual u32 getParticleCapacity() const { return 0; }      // 13
  virtual u32 getVisitedNum() const { return 0; }            // 14
  virtual bool createWorkBuffer() { return true; }           // 15
  virtual void move() = 0;                                   // 16
  virtual void translate(const KxVector3& v) = 0;            // 17
  virtual bool emit() = 0;                                   // 18
  virtual void update() = 0;                                 // 19
  virtual void hook() = 0;                                   // 20
  virtual void draw(cDraw* draw, u32 alpha, void* work) = 0;  // 21
  virtual bool isAlive(const cDraw* draw) const;             // 22

  // ---- shared operations
  // The seed of both random counters from the emitter's seed table.
  void chooseSeed();
  // Not to be drawn into the draw context's view.
  bool isCulled(const cDraw* draw) const;
  // The emitter against the camera system's viewports: 0-4 (BOUNDARY_*).
  u32 checkBoundary();
  // The frame a track with this header is read at, by its time source.
  u32 getEmitterTrackFrame(u32 header) const;
  u32 getTrackFrame(u32 header, const cParticle* particle) const;
  u32 getTrackLastFrame(u32 header, const cParticle* particle) const;
  // The draw sort key; attaches the light record to the recorder first.
  s32 calcDrawPriority(const cDraw* draw, cPrim* prim) const;
  // Copies a fade record, or the draw block's own; false (zeros) when there is none.
  bool getFadeRecord(cFadeRecord* out, const cEffectPayload* record) const;

  // ---- binding
  // The joint record the generator emits from and its index in the unit's array.
  void bindJoint(cEffectJoint* joint, u32 index) {
    mpJoint = joint;
    mJointIndex = (mJointIndex & 0xffff0000u) | (index & 0xffff);
  }

  // ---- accessors
  uEffect* getUnit() const { return mpUnit; }
  cParticleManager* getNext() const { return mpNext; }
  void setNext(cParticleManager* next) { mpNext = next; }
  u32 getStatus() const { return mStatus; }
  void setStatus(u32 status) { mStatus = status; }
  u32 getEntryNo() const { return mEntryNo; }
  u32 getEntryIndex() const { return mEntryNo >> 16; }
  u32 getSerial() const { return mEntryNo & 0xffff; }
  cEffectJoint* getJoint() const { return mpJoint; }
  u32 getJointIndex() const { return mJointIndex; }
  u32 getListJoint() const { return mJointIndex >> 16; }
  u32 getBufferSize() const { return mBufferSize; }
  void* getBuffer() const { return mpBuffer; }
  const cEmitterBlock& getEmitterBlock() const { return mEmitter; }
  const cDrawBlock& getDrawBlock() const { return mDraw; }
  const cLifeBlock& getLifeBlock() const { return mLife; }
  const cMotionBlock& getMotionBlock() const { return mMotion; }
  u64 getModeWord() const { return mMode; }
  u32 getType() const { return u32(mMode & 0xff); }
  u32 getEmissionKind() const { return u32(mMode >> 8) & 0xf; }
  u32 getLifeMode() const { return u32(mMode >> 12) & 0xf; }
  u32 getUpdateMode() const { return u32(mMode >> 16) & 0xf; }
  u32 getEffectiveUpdateMode() const { return u32(mMode >> 20) & 0xf; }
  u32 getDrawNibble() const { return u32(mMode >> 24) & 0xf; }
  u32 getPassMask() const { return u32(mMode >> 32) & 0xff; }
  u32 getLayer() const { return u32(mMode >> 40) & 0xff; }
  u32 getDrawVariant() const { return u32(mMode >> 48) & 0xff; }
  u32 getEmitState() const { return u32(mMode >> 56) & 0xff; }
  bool getKeepHold() const { return mMode & MODE_KEEP_HOLD; }
  void setKeepHold(bool on) { mMode = on ? mMode | MODE_KEEP_HOLD : mMode & ~MODE_KEEP_HOLD; }
  u32 getRandomIndex() const { return mRandomIndex; }
  // The counter the generator's draws advance.
  u32* getRandomCounter() { return &mRandomIndex; }
  u32 getRandomIndex2() const { return mRandomIndex2; }
  u16 getSeed() const { return mSeed; }
  u32 getDrawByte() const { return mDrawByte; }
  u32 getCullingKind() const { return mCullWord & 0xf; }
  u32 getParticleVolume() const { return mCullWord >> 4; }
  const KxVector3& getCullBoxMin() const { return mCullMin; }
  const KxVector3& getCullBoxMax() const { return mCullMax; }
  f32 getCullRadius() const { return mCullRadius; }
  f32 getCullDistSq() const { return mCullDistSq; }
  u32 getFrame() const { return mFrame; }
  u32 getEmitterFlags() const { return mEmitterFlags; }
  u32 getDrawFlags() const { return mDrawFlags; }
  u32 getWorkSize() const { return mWorkSize; }
  f32 getTimeInterpolationRate() const { return mTimeInterpolationRate; }
  u32 getInterpolationWeight() const { return mInterpolationWeight; }
  u32 getLightValue() const { return mLightValue; }
  // The entry's runtime record in the unit's list.
  const rEffectList::cEntryResource* getEntryRecord() const { return mpEntryRecord; }

 protected:
  cParticleManager() = default;
  // Only a generator type is destroyed, through its own destructor.
  ~cParticleManager() override = default;

  void setModeField(u32 shift, u64 mask, u64 v) { mMode = (mMode & ~(mask << shift)) | (v & mask) << shift; }
  rEffectList* getList() const;
  // The squared distance from the joint translation to a point.
  f32 distanceSqTo(const KxVector3& p) const;
  KxVector3 getJointTranslation() const;
  f32 getJointLargestScale() const;

  uEffect* mpUnit = nullptr;
  cParticleManager* mpNext = nullptr;
  u32 mStatus = STATUS_ACTIVE | STATUS_DRAWABLE | STATUS_RUNNING;
  u32 mEntryNo = ~0u;
  cEffectJoint* mpJoint = nullptr;
  u32 mJointIndex = ~0u;
  u32 mBufferSize = 0;
  void* mpBuffer = nullptr;
  const rEffectList::cEntryResource* mpEntryRecord = nullptr;
  cEmitterBlock mEmitter;
  cDrawBlock mDraw;
  cLifeBlock mLife;
  cMotionBlock mMotion;
  u64 mMode = TYPE_NONE | u64(5) << 40 | u64(VARIANT_NONE) << 48;
  u32 mRandomIndex = 0;
  u32 mRandomIndex2 = 0;
  u16 mSeed = 0;
  u8 mDrawByte = 0;
  u8 mCullWord = 2 << 4;
  KxVector3 mCullMin;
  KxVector3 mCullMax;
  f32 mCullRadius = 0.0f;
  f32 mCullDistSq = 0.0f;
  u32 mFrame = 0;
  u32 mEmitterFlags = 0;
  u32 mDrawFlags = 0;
  u32 mWorkSize = 0;
  f32 mTimeInterpolationRate = 1.0f;
  u32 mInterpolationWeight = 256;
  u32 mLightValue = 0;
};
