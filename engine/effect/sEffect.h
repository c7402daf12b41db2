#pragma once
// The effect system: what every effect unit and particle generator shares.
// The kill-number range that ends effects in bulk, detail levels and culling
// distances, the effect frame rate, the seeded generator of reproducible
// effects, the work buffer of the draws and the global force the wind drives.
#include <array>
#include <atomic>

#include "engine/core/KxMath.h"
#include "engine/core/KxRandom.h"
#include "engine/effect/cWind.h"
#include "engine/framework/cSystem.h"

class uEffect;
class uEffect2D;
class uSimpleEffect;

// Fixed random tables, read as entry (++counter & 0xfff) by every user that
// keeps its own counter. Made once at compile time; never written.
constexpr u32 EFFECT_RANDOM_TABLE_SIZE = 4096;
extern const std::array<u32, EFFECT_RANDOM_TABLE_SIZE> gEffectRandomTable;
extern const std::array<f32, EFFECT_RANDOM_TABLE_SIZE> gEffectRandomFloatTable;  // [0, 1)

class sEffect : public cSystem {
  KX_DECLARE_DTI(sEffect)
 public:
  static constexpr u32 TEMP_BUFFER_SIZE = 0x10000;
  static constexpr u32 CULLING_DIST_NUM = 8;
  enum LODType : u32 { LOD_HML, LOD_HMM, LOD_HHM, LOD_LMH, LOD_MMH, LOD_MHH, LOD_NONE };
  enum EffectVolume : u32 { VOLUME_LOW, VOLUME_MEDIUM, VOLUME_HIGH };

  sEffect();
  ~sEffect() override;

  static sEffect* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void reset() override;                                   // slot 6
  void update() override;                                  // slot 7

  virtual sEffect* getEffectSystem() { return this; }            // slot 10
  // Move lines of the units the effect framework adds; slot 19 is a group mask.
  virtual u32 getEmitterMoveLine() { return 8; }                 // slot 11: effects an emitter fires
  virtual u32 getEventEmitterMoveLine() { return 16; }           // slot 12: the same in EventMode
  virtual u32 getTimelineEffectMoveLine() { return 7; }          // slot 13
  virtual u32 getEventTimelineEffectMoveLine() { return 15; }    // slot 14
  virtual u32 getSynchroModelMoveLine() { return 30; }           // slot 15
  virtual u32 getEventSynchroModelMoveLine() { return 31; }      // slot 16
  virtual u32 getFilterMoveLine() { return 30; }                 // slot 17
  virtual u32 getEventFilterMoveLine() { return 31; }            // slot 18
  virtual u64 getFilterUnitGroup() { return 16; }                // slot 19
  virtual u32 getChildUnitMoveLine() { return 30; }              // slot 20
  virtual u32 getEventChildUnitMoveLine() { return 31; }         // slot 21
  // True for the model materials effects may recolour.
  virtual bool isEffectMaterial(const KxObject* material);       // slot 22
  // New units, not yet in any move line; null when the heap is exhausted.
  virtual uEffect* createEffect();                               // slot 23
  virtual uEffect2D* createEffect2D();                           // slot 24
  virtual uSimpleEffect* createSimpleEffect();                   // slot 25

  // ---- kill numbers: a unit whose non-zero kill number lies in [min, max] ends ----
  u32 getKillNoMin() const { return mKillNoMin; }
  u32 getKillNoMax() const { return mKillNoMax; }
  // 1 to 65,535; the other end follows when the range would turn over.
  void setKillNoMin(u32 value);
  void setKillNoMax(u32 value);

  // ---- detail levels: each band shown as (start, length) ----
  KxRangeF getLODHMLDist() const { return getLODDist(LOD_HML); }
  void setLODHMLDist(const KxRangeF& r) { setLODDist(LOD_HML, r); }
  KxRangeF getLODHMMDist() const { return getLODDist(LOD_HMM); }
  void setLODHMMDist(const KxRangeF& r) { setLODDist(LOD_HMM, r); }
  KxRangeF getLODHHMDist() const { return getLODDist(LOD_HHM); }
  void setLODHHMDist(const KxRangeF& r) { setLODDist(LOD_HHM, r); }
  KxRangeF getLODLMHDist() const { return getLODDist(LOD_LMH); }
  void setLODLMHDist(const KxRangeF& r) { setLODDist(LOD_LMH, r); }
  KxRangeF getLODMMHDist() const { return getLODDist(LOD_MMH); }
  void setLODMMHDist(const KxRangeF& r) { setLODDist(LOD_MMH, r); }
  KxRangeF getLODMHHDist() const { return getLODDist(LOD_MHH); }
  void setLODMHHDist(const KxRangeF& r) { setLODDist(LOD_MHH, r); }
  // 0 high, 1 middle, 3 low; 0 for a type without a band.
  u32 getLODLevel(u32 lodType, f32 distance) const;

  // ---- culling distances by culling group 0-7 ----
  f32 getCullingDist(u32 index) const { return index < CULLING_DIST_NUM ? mCullDist[index].dist : 0.0f; }
  f32 getCullingDistSq(u32 index) const { return index < CULLING_DIST_NUM ? mCullDist[index].sq : 0.0f; }
  void setCullingDist(f32 value, u32 index);
  u32 getCullingDistTblNum() const { return CULLING_DIST_NUM; }
  void setDummyU32(u32) {}

  // ---- random numbers ----
  u32 getEventRandomSeed() const { return mEventRandomSeed; }
  void setEventRandomSeed(u32 seed);
  // The global generator, or (EventMode) the seeded one under the system mutex.
  u32 getRandom(bool useEventSeed);

  // ---- force ----
  KxVector3 getForceVec() const { return mForceVec; }
  KxVector3 getForceDir() const { return mForceDir; }
  f32 getForcePower() const { return mForcePower; }
  void setForceVec(const KxVector3& v);
  void setForceDir(const KxVector3& d);
  void setForcePower(f32 p);
  cWind* getWind() { return &mWind; }
  bool isWindMove() const { return mWindMove; }
  void setWindMove(bool on) { mWindMove = on; }

  // ---- time ----
  u32 getFrameCount() const { return mFrameCount; }
  f32 getEffectFps() const;

  // ---- the draws' work buffer ----
  // Slice `slice` of the work buffer for `size` bytes; null for size 0, above
  // the slice size, or for a slice that does not fit in the buffer. Callers
  // pass their draw slice index. The slice size changes only between frames.
  void* getTempBuffer(u32 slice, u32 size) const;
  u32 getTempBuffSize() const { return mTempBuffSize; }

  // ---- switches and shared settings ----
  bool isOcclusionParticleDraw() const { return mOcclusionParticleDraw; }
  void setOcclusionParticleDraw(bool on) { mOcclusionParticleDraw = on; }
  u32 getEffectVolume() const { return mEffectVolume; }
  void setEffectVolume(u32 volume) { mEffectVolume = volume; }
  // Off: primitives draw without fog. Read by the primitive system's emission jobs.
  bool getFogEnable() const { return mFogEnable.load(std::memory_order_acquire); }
  void setFogEnable(bool on) { mFogEnable.store(on, std::memory_order_release); }
  u32 getExclusionTrait() const { return mExclusionTrait; }
  void setExclusionTrait(u32 traits) { mExclusionTrait = traits; }
  bool getLifeRateCurveFlag() const { return mLifeRateCurveFlag; }
  u32 getChildUnitLevel() const { return mChildUnitLevel; }
  void setChildUnitLevel(u32 level) { mChildUnitLevel = level; }
  u32 getDefaultLODType() const { return mDefaultLODType; }
  f32 getLensFlareScale(u32 i) const { return i < 3 ? mLensFlareScale[i] : 0.0f; }
  const KxSize& getDefaultScreenSize() const { return mDefaultScreenSize; }
  u32 getDefaultSizeAdjustType() const { return mDefaultSizeAdjustType; }
  void setDefaultSizeAdjustType(u32 type) { mDefaultSizeAdjustType = type; }

 private:
  struct CullDist {
    f32 dist, sq;
  };
  KxRangeF getLODDist(u32 band) const;
  void setLODDist(u32 band, const KxRangeF& r);

  u32 mEventRandomSeed = 0x19700709;
  KxRandom mEventRandom;
  f32 mEffectFps = 60.0f;
  bool mEffectFpsEnable = false;
  KxSize mDefaultScreenSize{320, 480};
  u32 mDefaultSizeAdjustType = 3;
  KxVector3 mForceVec;
  KxVector3 mForceDir = KxVector3::UNIT_Z;
  f32 mForcePower = 0.0f;
  u32 mFrameCount = 0;
  u8* mpTempBuffer = nullptr;
  u32 mTempBuffSize = 0x8000;
  bool mOcclusionParticleDraw = true;
  u32 mEffectVolume = VOLUME_HIGH;
  bool mWindMove = false;
  bool mWindDeltaTimeActive = false;
  f32 mWindDeltaTime = 1.0f;
  cWind mWind;
  u16 mKillNoMin = 1;
  u16 mKillNoMax = 1;
  f32 mLODDist[6][2];  // (near, far) per band
  u32 mDefaultLODType = LOD_NONE;
  u32 mExclusionTrait = 0;
  bool mLifeRateCurveFlag = false;
  u32 mChildUnitLevel = 2;
  CullDist mCullDist[CULLING_DIST_NUM];
  f32 mLensFlareScale[3] = {1.0f, 1.0f, 1.0f};
  std::atomic<bool> mFogEnable{true};

  static std::atomic<sEffect*> spInstance;
};
