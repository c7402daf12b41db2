#pragma once
// The simple effect unit: one billboard, size-billboard or polygon entry of an
// effect list shown as a fixed particle at each point of a vertex list. The
// particles stand at their vertices relative to the unit, are set up once
// from the entry's draw block and only run their texture pattern after that.
#include "engine/effect/cEffectPayload.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uBaseEffect.h"

class rVertices;
class cDraw;
class cPrim;

class uSimpleEffect : public uBaseEffect {
  KX_DECLARE_DTI(uSimpleEffect)
 public:
  // Mode word.
  static constexpr u64 MODE_REINIT = 1ull << 60, MODE_OFS_INVALID = 1ull << 61;
  static constexpr u32 TYPE_NONE = 27, LAYER_DEFAULT = 5;
  static constexpr u32 PARTICLE_SIZE = 128;
  static constexpr u32 CULLING_GROUP_NONE = 8;

  class cParticle {
   public:
    // Flag word.
    static constexpr u32 FLAG_INITIALISED = 1u << 24, FLAG_ALPHA_DIRTY = 1u << 25;
    // Pattern flags.
    static constexpr u32 PATTERN_ANIMATED = 1, PATTERN_LOOP = 2, PATTERN_BACKWARDS = 4, PATTERN_MIRROR_U = 0x100,
                         PATTERN_MIRROR_V = 0x200;
    virtual ~cParticle() = default;

    KxVector3 mPos;
    cParticle* mpPrev = nullptr;
    cParticle* mpNext = nullptr;
    u32 mSerial = 0;
    u32 mFlags = 0;  // bits 0-15 size x 256, 16-23 draw tag
    u64 mPattern = 0;  // bits 0-15 flags, 16-31 set, 32-47 count, 48-63 last index
    f32 mPatternFrame = 0.0f;
    f32 mPatternStep = 0.0f;
    u64 mRenderState = 0;
    f32 mShownFrame = 0.0f;
    u32 mColor = 0;
    f32 mAlpha = 0.0f;
    f32 mAlphaScale = 1.0f;
    f32 mValue[6] = {};  // by type: angles or pivot, then rotation and two sizes

    u32 patternFlags() const { return u32(mPattern & 0xffff); }
    u32 patternSet() const { return u32(mPattern >> 16) & 0xffff; }
    u32 patternCount() const { return u32(mPattern >> 32) & 0xffff; }
    u32 patternLast() const { return u32(mPattern >> 48) & 0xffff; }
    u32 size() const { return mFlags & 0xffff; }
    u32 drawTag() const { return (mFlags >> 16) & 0xff; }
    bool initialised() const { return mFlags & FLAG_INITIALISED; }
  };
  static_assert(sizeof(cParticle) <= PARTICLE_SIZE);

  uSimpleEffect();
  ~uSimpleEffect() override;

  void registerProperties(KxPropertyList* list) override;
  void move() override;
  void draw(cDraw* draw) override;
  void setEffectList(rEffectList* list) override;
  // The events of the effect units do nothing here.
  void finish() override {}
  void restart() override {}
  void clear() override {}
  void keepHoldOff() override {}
  // One particle's pattern step of this frame.
  virtual void updateParticle(cParticle* p);

  // Moves the unit; the particles' positions stay relative to it.
  void translate(const KxVector3& v);

  u32 getListNo() const { return u32(mModeWord & 0xffff); }
  void setListNo(u32 no);
  rVertices* getVertices() const { return mpVertices; }
  void setVertices(rVertices* vertices);
  bool getOfsInvalidMode() const { return mModeWord & MODE_OFS_INVALID; }
  void setOfsInvalidMode(bool on) { mModeWord = on ? mModeWord | MODE_OFS_INVALID : mModeWord & ~MODE_OFS_INVALID; }
  void setReadOnly(u32) {}
  void setEffectListProp(rEffectList* list) { setEffectList(list); }
  u32 getCullingGroupValue() const { return getCullingGroup(); }
  void setCullingGroupValue(u32 g) { setCullingGroup(g); }
  u32 getLoopFrameValue() const { return getLoopFrame(); }
  void setLoopFrameValue(u32 f) { setLoopFrame(f); }
  u32 getKillNoValue() const { return getKillNo(); }
  void setKillNoValue(u32 n) { setKillNo(n); }
  u32 getTimerValue() const { return getTimer(); }
  void setTimerValue(u32 t) { setTimer(t); }

  cParticle* getParticles() const { return mpParticles; }
  u32 getParticleNum() const { return mParticleNum; }
  u32 getParticleCreateNum() const { return mParticleCreateNum; }
  u32 getParticleBuffSize() const { return mParticleBuffSize; }
  u64 getSimpleModeWord() const { return mModeWord; }
  u32 getEntryType() const { return u32(mModeWord >> 32) & 0xff; }
  u32 getLayer() const { return u32(mModeWord >> 40) & 0xff; }
  u32 getDrawVariant() const { return u32(mModeWord >> 48) & 0xff; }
  u32 getSeed() const { return u32(mModeWord >> 16) & 0xffff; }
  u32 getMaterialFlags() const { return mMaterialFlags; }
  f32 getFrameRate() const { return mFrameRate; }
  bool isBuilt() const { return mType & TYPE_BUILT; }
  // The joint position the particles are drawn from; zero without a joint record.
  KxVector3 getJointPosition() const;

 protected:
  void selectEntry();
  cParticle* createParticle(const KxVector3& at);
  void deleteParticles();
  void initParticle(cParticle* p);
  // The particle's alpha after the distance fade; 0 hides it.
  u32 fadeAlpha(const cParticle& p, const KxVector3& at, const KxVector3& camera) const;
  // A polygon particle's quad, turned toward the camera with `facing`.
  void drawPolygon(cPrim* prim, cDraw* draw, const cParticle& p, const KxVector3& at, u32 alpha, bool facing) const;
  void setModeField(u32 shift, u64 mask, u64 v) { mModeWord = (mModeWord & ~(mask << shift)) | (v & mask) << shift; }
  void resetModeWord();

  cParticle* mpParticles = nullptr;
  u32 mParticleNum = 0;
  u32 mParticleCreateNum = 0;
  rVertices* mpVertices = nullptr;
  const rEffectList::cEntryResource* mpEntryRecord = nullptr;
  cEffectPayload mEmitter;
  cEffectPayload mDraw;
  cEffectPayload mJoint;
  u64 mModeWord = 0;
  f32 mFrameRate = 1.0f;
  u32 mMaterialFlags = 0;
  u32 mParticleBuffSize = 0;
  u32 mLightValue = 0;
  u32 mRandom = 0;
};
