#pragma once
// The 2D effect file ("e2d"): a particle effect drawn in screen space by the
// 2D effect unit. The resource owns one copy of the payload (the effect's
// settings, three render-target and three texture paths, the entry table and
// the blocks the entries point at) and, per entry, a runtime record with the
// textures and the animation or model its particle block names.
//
// The payload is checked before anything is allocated: it lies in the file,
// the entry table lies in it, and every block an entry names starts inside
// it. Every later read goes through the payload view (see rEffect2DRecord.h
// for the typed readers of the blocks), so no field can lie outside.
#include "engine/core/cResource.h"
#include "engine/effect/cEffectPayload.h"

class rTexture;
class rRenderTargetTexture;

// The file's layout: the reader's checks, its fix-up, the unit and the
// builder take their offsets from here.
namespace nEffect2D {
constexpr u32 MAGIC = 0x00443245;  // "E2D"
constexpr u32 VERSION = 0x20110713;
constexpr u32 HEADER_SIZE = 32;
constexpr u32 H_MAGIC = 0, H_VERSION = 4, H_PAYLOAD_SIZE = 8, H_LIST_NUM = 12, H_BASE_FPS = 16, H_ZERO = 20;

// Payload.
constexpr u32 SETTINGS_SIZE = 64;
constexpr u32 RENDER_TARGET_PATH[3] = {64, 128, 192};
constexpr u32 TEXTURE_PATH[3] = {256, 320, 384};
constexpr u32 ENTRY_TABLE = 448;
constexpr u32 ENTRY_SIZE = 16;
static_assert(TEXTURE_PATH[2] + cResource::PATH_SIZE == ENTRY_TABLE);

// Entry words.
constexpr u32 BLOCK_OFFSET_MASK = 0xffffff;
inline u32 emissionKind(u64 w0) { return u32(w0) & 0xff; }
inline u32 emitterOffset(u64 w0) { return u32(w0 >> 8) & BLOCK_OFFSET_MASK; }
inline u32 particleKind(u64 w0) { return u32(w0 >> 32) & 0xff; }
inline u32 particleOffset(u64 w0) { return u32(w0 >> 40) & BLOCK_OFFSET_MASK; }
inline u32 lifeMode(u64 w1) { return u32(w1) & 0xff; }
inline u32 lifeOffset(u64 w1) { return u32(w1 >> 8) & BLOCK_OFFSET_MASK; }
inline u32 motionMode(u64 w1) { return u32(w1 >> 32) & 0xff; }
inline u32 motionOffset(u64 w1) { return u32(w1 >> 40) & BLOCK_OFFSET_MASK; }
inline u64 entryWord0(u32 emission, u32 emitter, u32 kind, u32 particle) {
  return u64(emission & 0xff) | u64(emitter & BLOCK_OFFSET_MASK) << 8 | u64(kind & 0xff) << 32 |
         u64(particle & BLOCK_OFFSET_MASK) << 40;
}
inline u64 entryWord1(u32 lifeMode, u32 life, u32 motionMode, u32 motion) {
  return u64(lifeMode & 0xff) | u64(life & BLOCK_OFFSET_MASK) << 8 | u64(motionMode & 0xff) << 32 |
         u64(motion & BLOCK_OFFSET_MASK) << 40;
}

enum ParticleKind : u32 { KIND_SPRITE = 0, KIND_RIBBON = 1, KIND_STRIP = 2, KIND_LINE = 3, KIND_MODEL = 4 };

// Particle block paths.
constexpr u32 P_MODEL_PATH = 80;
constexpr u32 P_TEXTURE_PATH[3] = {112, 176, 240};
constexpr u32 P_ANIM_PATH = 304;
}  // namespace nEffect2D

class rEffect2D : public cResource {
  KX_DECLARE_DTI(rEffect2D)
 public:
  enum : u32 {
    FLAG_TEXTURE0 = 1u << 0,  // bits 0-2: texture 0-2 named but not found
    FLAG_ANIM = 1u << 3,
    FLAG_MODEL = 1u << 4,
    FLAG_NO_ANIM_PATH = 1u << 12,
    FLAG_NO_MODEL_PATH = 1u << 13,
    FLAG_NO_TEXTURE = 1u << 14,  // none of the three textures was found
    FLAG_NOT_READY_MASK = 0xffff,
  };

  // The runtime record of one entry; its references are counted.
  class cEntryResource {
   public:
    u32 mLoadFlags = 0;
    rTexture* mpTexture[3] = {};
    // rEffectAnim for particle kinds 0-2, rModel for kind 4.
    cResource* mpResource = nullptr;

    // Releases every reference and zeroes the flags.
    void clear();
  };

  rEffect2D();
  ~rEffect2D() override;

  // Start-up hook of the class, called by the effect system; it does nothing.
  static void startUp();

  void registerProperties(KxPropertyList* list) override;      // slot 4
  const char* getExtension() const override { return "e2d"; }  // slot 7
  bool load(KxStream* stream) override;                        // slot 13
  bool save(KxStream* stream) override;                        // slot 14
  void clear() override;                                       // slot 17

  // ---- properties ----
  u32 getResourceSize() const { return mPayloadSize + 48 * mRecordNum + 192; }
  u32 getListNum() const { return mListNum; }
  void setReadOnlyU32(u32) {}

  f32 getBaseFps() const { return mBaseFps; }
  u32 getRecordNum() const { return mRecordNum; }

  // ---- the payload ----
  const u8* getPayload() const { return mpPayload; }
  u32 getPayloadSize() const { return mPayloadSize; }
  cEffectPayload getView() const { return cEffectPayload(mpPayload, mPayloadSize); }
  // The 64 bytes of settings; empty without a payload.
  cEffectPayload getHeader() const { return mpPayload ? getView() : cEffectPayload(); }
  // Entry i's words; 0 past the count.
  u64 getEntryWord0(u32 i) const;
  u64 getEntryWord1(u32 i) const;
  // Entry i's blocks (empty when it has none).
  cEffectPayload getEmitterBlock(u32 i) const { return getView().block(nEffect2D::emitterOffset(getEntryWord0(i))); }
  cEffectPayload getParticleBlock(u32 i) const {
    return getView().block(nEffect2D::particleOffset(getEntryWord0(i)));
  }
  cEffectPayload getLifeBlock(u32 i) const { return getView().block(nEffect2D::lifeOffset(getEntryWord1(i))); }
  cEffectPayload getMotionBlock(u32 i) const { return getView().block(nEffect2D::motionOffset(getEntryWord1(i))); }

  // ---- resources ----
  rRenderTargetTexture* getRenderTarget(u32 i) const { return i < 3 ? mpRenderTarget[i] : nullptr; }
  u32 getRenderTargetNum() const { return mRenderTargetNum; }
  rTexture* getTexture(u32 i) const { return i < 3 ? mpTexture[i] : nullptr; }
  cEntryResource* getEntryResource(u32 i) { return i < mRecordNum ? &mpRecords[i] : nullptr; }
  const cEntryResource* getEntryResource(u32 i) const { return i < mRecordNum ? &mpRecords[i] : nullptr; }

  // No load-flag bit 0-15 is set.
  static bool isEntry2DReady(const cEntryResource* record) {
    return record && !(record->mLoadFlags & FLAG_NOT_READY_MASK);
  }
  static cResource* getEntryAnim(const cEntryResource* record) { return record ? record->mpResource : nullptr; }
  static cResource* getEntryModel(const cEntryResource* record) { return record ? record->mpResource : nullptr; }

 private:
  static bool check(const u8* file, u32 fileSize);
  void fixup();
  void fixEntry(u32 i);
  void releaseAll();

  f32 mBaseFps = 0.0f;
  u8* mpPayload = nullptr;
  u32 mPayloadSize = 0;
  u32 mListNum = 0;
  cEntryResource* mpRecords = nullptr;
  u32 mRecordNum = 0;
  rRenderTargetTexture* mpRenderTarget[3] = {};
  u32 mRenderTargetNum = 0;
  rTexture* mpTexture[3] = {};
};
