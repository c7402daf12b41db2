#pragma once
// The effect list ("efl"): one 3D effect as a list of entries, each of which
// becomes one particle generator, and the parameter blocks the generators
// read every frame. The resource owns one copy of the file's payload and,
// per entry, a runtime record with the other resources the entry needs
// (textures, an animation, a model, strips, child lists) and the flags that
// say which of them could not be had.
//
// The payload is checked before anything is kept: the payload lies in the
// file, the entry and joint tables in the payload, and every block, record
// and joint record a list names starts inside it. Everything later is read
// through the payload view, so no field of a block can lie outside. A list
// that names itself, or a list that is already being loaded on this thread,
// is refused as a child, so that cycles neither recurse nor hold themselves.
#include "engine/core/cResource.h"
#include "engine/effect/cEffectPayload.h"

class rTexture;
class rEffectAnim;
class rEffectStrip;
class rModel;

// The file's layout: the reader's checks, its fix-up and the builder all
// take their offsets from here.
namespace nEffectList {
constexpr u32 MAGIC = 0x004C4645;  // "EFL"
constexpr u32 VERSION = 0x20120814;
constexpr u32 HEADER_SIZE = 48;
// Header fields.
constexpr u32 H_MAGIC = 0, H_VERSION = 4, H_PAYLOAD_SIZE = 8, H_BASE_FPS = 12, H_LIST_NUM = 16, H_JOINT_NUM = 18;
constexpr u32 H_FLAGS = 20;  // bits 0-3 unit generator type, 4-7 unit move type, 8-11 joint share
constexpr u32 H_ZERO = 24;   // 8 bytes
constexpr u32 H_UNIT_EMITTER = 32, H_UNIT_MOTION = 36, H_UNIT_JOINT = 40, H_LINKED = 44;
static_assert(H_LINKED + 4 == HEADER_SIZE && H_ZERO + 8 == H_UNIT_EMITTER);

// Entry heads: 16 bytes at 16 x entry, two 64-bit words.
constexpr u32 ENTRY_SIZE = 16;
constexpr u32 JOINT_OFFSET_SIZE = 4;  // the joint table's u32 offsets
constexpr u32 BLOCK_OFFSET_MASK = 0xffffff;
inline u32 entryJoint(u64 w0) { return u32(w0 & 0xff); }
inline u32 emitterOffset(u64 w0) { return u32(w0 >> 8) & BLOCK_OFFSET_MASK; }
inline u32 generatorType(u64 w0) { return u32(w0 >> 32) & 0xff; }
inline u32 drawOffset(u64 w0) { return u32(w0 >> 40) & BLOCK_OFFSET_MASK; }
inline u32 emissionKind(u64 w1) { return u32(w1) & 0xf; }
inline u32 lifeMode(u64 w1) { return u32(w1 >> 4) & 0xf; }
inline u32 lifeOffset(u64 w1) { return u32(w1 >> 8) & BLOCK_OFFSET_MASK; }
inline u32 updateMode(u64 w1) { return u32(w1 >> 32) & 0xf; }
inline u32 liteFlag(u64 w1) { return u32(w1 >> 36) & 0xf; }
inline u32 motionOffset(u64 w1) { return u32(w1 >> 40) & BLOCK_OFFSET_MASK; }

constexpr u32 TYPE_MAX = 26;
constexpr u32 UPDATE_MODE_MAX = 8;
constexpr u32 UPDATE_STRIP = 3;    // loads the motion strip
constexpr u32 UPDATE_NOTHING = 7;  // loads nothing

// Draw block.
constexpr u32 DRAW_FLAGS = 5;  // bit 2: trait 4
constexpr u32 DRAW_TEXTURE_PATH[3] = {112, 176, 240};
constexpr u32 DRAW_ANIM_PATH = 304;
constexpr u32 DRAW_MODEL_PATH = 80;         // type 5
constexpr u32 DRAW_MODEL_ANIM_OFFSET = 312;  // type 5: u16 offset of its animation path
constexpr u32 DRAW_T7_ANIM_PATH = 160, DRAW_T7_TEXTURE_PATH = 224;
constexpr u32 DRAW_T8_ANIM_PATH = 96, DRAW_T8_TEXTURE_PATH = 160;  // types 8 and 25
constexpr u32 DRAW_T9_SWITCH = 64, DRAW_T9_TEXTURE_PATH = 128;
constexpr u32 DRAW_T6_KIND = 368;  // low 4 bits
constexpr u32 DRAW_VALUE1 = 104, DRAW_VALUE2 = 106, DRAW_VALUE3 = 108;
constexpr u32 DRAW_BLOCK_SIZE = 372;  // every field above
static_assert(DRAW_ANIM_PATH + cResource::PATH_SIZE <= DRAW_T6_KIND && DRAW_VALUE3 + 4 <= DRAW_TEXTURE_PATH[0]);
// Emitter block.
constexpr u32 EMITTER_GROUP = 0, EMITTER_MATERIAL = 4;
constexpr u32 EMITTER_STRIP_OFFSET = 184;  // u16 offset of the emitter strip path
// Motion block.
constexpr u32 MOTION_CHILD_WORD = 4;  // bits 16-31: offset of the child-list record
constexpr u32 MOTION_STRIP_PATH = 128;
// Child-list record.
constexpr u32 CHILD_LIST_PATH_OFFSET[2] = {28, 30};
// Linked-list record.
constexpr u32 LINKED_FLAGS = 0, LINKED_VIEW = 4, LINKED_BOUNDARY = 6, LINKED_CHILD_OFFSET = 10;
// Child record of the linked list.
constexpr u32 CHILD_PATH = 0, CHILD_GROUP = 64, CHILD_MATERIAL = 68, CHILD_WORD = 72, CHILD_COUNTDOWN = 74;
constexpr u32 CHILD_ENTRY = 76, CHILD_RECORD_SIZE = 80;
static_assert(CHILD_PATH + cResource::PATH_SIZE == CHILD_GROUP && CHILD_ENTRY + 4 == CHILD_RECORD_SIZE);
}  // namespace nEffectList

class rEffectList : public cResource {
  KX_DECLARE_DTI(rEffectList)
 public:
  // Load flags of an entry's runtime record.
  enum : u32 {
    FLAG_TEXTURE0 = 1u << 0,  // bits 0-2: texture 0-2 named but not found or loaded
    FLAG_ANIM = 1u << 3,
    FLAG_MODEL = 1u << 4,
    FLAG_EMITTER_STRIP = 1u << 5,
    FLAG_MOTION_STRIP = 1u << 6,
    FLAG_CHILD_LIST0 = 1u << 7,  // bits 7, 8
    FLAG_NO_ANIM_PATH = 1u << 12,
    FLAG_NO_MODEL_PATH = 1u << 13,
    FLAG_NO_MOTION_STRIP_PATH = 1u << 14,
    FLAG_NO_TEXTURE0 = 1u << 16,
    FLAG_RENDER_TARGET0 = 1u << 24,  // bits 24-26: texture 0-2 is a render-target texture
    FLAG_NOT_READY_MASK = 0xfffff,   // bits 0-19
  };
  // Trait bits.
  enum : u32 {
    TRAIT_TYPE10 = 1,
    TRAIT_TYPE18 = 2,
    TRAIT_DRAW_BIT2 = 4,
    TRAIT_CHILD_LISTS = 8,
  };

  // The runtime record of one entry; its references are counted.
  class cEntryResource {
   public:
    u32 mLoadFlags = 0;
    u32 mTraits = 0;
    rTexture* mpTexture[3] = {};  // rTexture or rRenderTargetTexture
    rEffectAnim* mpAnim = nullptr;
    rModel* mpModel = nullptr;
    rEffectStrip* mpEmitterStrip = nullptr;
    rEffectStrip* mpMotionStrip = nullptr;
    rEffectList* mpChildList[2] = {};
    f32 mValue1 = 0.0f;
    f32 mValue2 = 0.0f;
    u32 mValue3 = 0x40a00000;  // the bits of 5.0 unless the draw block gives a word

    f32 getValue3() const;
    // Releases every reference and zeroes the flags.
    void clear();
  };

  rEffectList();
  ~rEffectList() override;

  // Start-up hook of the class, called by the effect system; it does nothing.
  static void startUp();

  void registerProperties(KxPropertyList* list) override;  // slot 4
  const char* getExtension() const override { return "efl"; }  // slot 7
  bool load(KxStream* stream) override;                     // slot 13
  bool save(KxStream* stream) override;                     // slot 14
  void clear() override;                                    // slot 17

  // ---- properties ----
  u32 getResourceSize() const { return mPayloadSize + 96 * mRecordNum + 168; }
  f32 getBaseFps() const { return mBaseFps; }
  u32 getListNum() const { return mListNum; }
  u32 getJointNum() const { return mJointNum; }
  bool isJointShare() const { return mJointShare != 0; }
  u32 getUnitGeneratorType() const { return mUnitGeneratorType; }
  u32 getUnitMoveType() const { return mUnitMoveType; }
  u32 getRecordNum() const { return mRecordNum; }
  void setReadOnlyU32(u32) {}
  void setReadOnlyF32(f32) {}
  void setReadOnlyBool(bool) {}

  // ---- the payload ----
  const u8* getPayload() const { return mpPayload; }
  u32 getPayloadSize() const { return mPayloadSize; }
  cEffectPayload getView() const { return cEffectPayload(mpPayload, mPayloadSize); }
  // Entry i's head words; 0 past the count.
  u64 getEntryWord0(u32 i) const;
  u64 getEntryWord1(u32 i) const;
  // Entry i's blocks (empty when it has none).
  cEffectPayload getEmitterBlock(u32 i) const { return getView().block(nEffectList::emitterOffset(getEntryWord0(i))); }
  cEffectPayload getDrawBlock(u32 i) const { return getView().block(nEffectList::drawOffset(getEntryWord0(i))); }
  cEffectPayload getLifeBlock(u32 i) const { return getView().block(nEffectList::lifeOffset(getEntryWord1(i))); }
  cEffectPayload getMotionBlock(u32 i) const { return getView().block(nEffectList::motionOffset(getEntryWord1(i))); }
  // The joint table's payload offset: 16 x the entry count, whatever the count.
  u32 getJointTableOffset() const { return mListNum * nEffectList::ENTRY_SIZE; }
  // Joint j's record offset (0 = none, also past the count) and record.
  u32 getJointRecordOffset(u32 j) const;
  cEffectPayload getJointRecord(u32 j) const { return getView().block(getJointRecordOffset(j)); }
  // The list-wide records the header names.
  u32 getUnitEmitterOffset() const { return mUnitEmitterOffset; }
  u32 getUnitMotionOffset() const { return mUnitMotionOffset; }
  u32 getUnitJointOffset() const { return mUnitJointOffset; }
  u32 getLinkedRecordOffset() const { return mLinkedRecordOffset; }
  cEffectPayload getLinkedRecord() const { return getView().block(mLinkedRecordOffset); }

  // ---- runtime records ----
  // Record i (record getListNum() is the unit generator's); null past the count.
  cEntryResource* getEntryResource(u32 i) { return i < mRecordNum ? &mpRecords[i] : nullptr; }
  const cEntryResource* getEntryResource(u32 i) const { return i < mRecordNum ? &mpRecords[i] : nullptr; }
  rEffectList* getLinkedList() const { return mpLinkedList; }

  // No load-flag bit 0-19 is set.
  static bool isEntryReady(const cEntryResource* record) {
    return record && !(record->mLoadFlags & FLAG_NOT_READY_MASK);
  }
  // 1 / the width (height) of the first of the record's textures that is
  // present; 0 when none is.
  static f32 getTextureInvWidth(const cEntryResource* record);
  static f32 getTextureInvHeight(const cEntryResource* record);
  // Generator types whose particles carry a work record.
  static bool isParticleWorkType(u32 type) { return type <= nEffectList::TYPE_MAX && (0x06FFF37Fu >> type & 1); }

 private:
  bool check(const u8* file, u32 fileSize) const;
  void fixup();
  void fixEntry(u32 i);
  void fixEmitter(cEntryResource& r, const cEffectPayload& emitter);
  void fixMotion(cEntryResource& r, const cEffectPayload& motion, u32 mode);
  void fixDraw(cEntryResource& r, const cEffectPayload& draw, u32 type);
  void loadTexture(cEntryResource& r, u32 slot, const cEffectPayload& block, u32 at);
  void loadAnim(cEntryResource& r, const cEffectPayload& block, u32 at, bool required);
  void loadValues(cEntryResource& r, const cEffectPayload& draw);
  void releaseAll();

  f32 mBaseFps = 0.0f;
  u8* mpPayload = nullptr;
  u32 mPayloadSize = 0;
  cEntryResource* mpRecords = nullptr;
  u32 mListNum = 0;
  u32 mJointNum = 0;
  u32 mRecordNum = 0;
  u32 mUnitGeneratorType = 0;
  u32 mUnitMoveType = 0;
  u32 mJointShare = 1;
  rEffectList* mpLinkedList = nullptr;
  u32 mUnitEmitterOffset = 0;
  u32 mUnitMotionOffset = 0;
  u32 mUnitJointOffset = 0;
  u32 mLinkedRecordOffset = 0;
};
