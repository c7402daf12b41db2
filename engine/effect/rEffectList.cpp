/*
 * Loads effect lists and resolves the resources their entries name. A load checks the file image,
 * takes over its payload with one record per entry, and then runs the fix-up, which reads paths
 * out of the emitter, motion and draw blocks and requests strips, models, textures, animations and
 * child lists. A resource that cannot be had leaves a null pointer, in most cases with a flag in
 * its record, and does not fail the load. Child lists load recursively, bounded by a per-thread
 * chain. Saving writes the header fields back in front of the payload.
 */
#include "engine/effect/rEffectList.h"

#include <cstring>
#include <new>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectStrip.h"
#include "engine/model/rModel.h"
#include "engine/render/rRenderTargetTexture.h"
#include "engine/render/rTexture.h"

KX_DEFINE_DTI(rEffectList, cResource, 0);

void rEffectList::startUp() {}

using namespace nEffectList;

namespace {

// The lists being loaded on this thread, outermost first: a child list on
// this chain would load itself again without end (a load now enters the
// table only when it is done) or hold itself for ever (a background entry is
// found at once). Deep chains of distinct lists stop at the same bound.
constexpr u32 kChainMax = 16;
// Per thread, because nesting follows the call stack: lists loading on another thread are not
// ancestors of this one.
thread_local u64 tChain[kChainMax];
thread_local u32 tChainDepth = 0;

// Keeps a list's key on the chain for as long as its fix-up runs. It remembers whether it pushed,
// so that a scope opened on a full chain does not pop an outer list's key; a copy would pop twice,
// hence the deleted copies.
class ChainScope {
 public:
  explicit ChainScope(u64 key) : mPushed(tChainDepth < kChainMax) {
    if (mPushed) tChain[tChainDepth++] = key;
  }
  ~ChainScope() {
    if (mPushed) --tChainDepth;
  }
  ChainScope(const ChainScope&) = delete;
  ChainScope& operator=(const ChainScope&) = delete;

 private:
  bool mPushed;
};

// With list A loading B and B naming A, the chain is A, B and the request for A is refused. The
// keys compared here were pushed from getID(), so that must match makeKey() for the same path.
bool mayLoadList(u64 key) {
  if (tChainDepth >= kChainMax) return false;
  for (u32 i = 0; i < tChainDepth; ++i)
    if (tChain[i] == key) return false;
  return true;
}

template <class T>
T* loadAs(const char* path) {
  // The cast relies on the request being made with T's own DTI.
  return static_cast<T*>(kxEffectRequest(&T::DTI, path, sResource::REQUEST_NOW));
}

rEffectList* loadList(const char* path) {
  // A refused list looks like one that failed to load: both give null, and fixMotion flags them
  // alike.
  if (!path || !mayLoadList(sResource::makeKey(&rEffectList::DTI, path))) return nullptr;
  return loadAs<rEffectList>(path);
}

// An offset that names something (non-zero) must start inside the payload.
bool startsInside(u64 offset, u32 payloadSize) { return offset == 0 || offset < payloadSize; }

}  // namespace

// ---------------------------------------------------------------- records

f32 rEffectList::cEntryResource::getValue3() const {
  // The value is kept as raw bits; copying the bytes reinterprets them without breaking aliasing
  // rules, so 0x3f800000 gives 1.0.
  f32 v;
  std::memcpy(&v, &mValue3, sizeof v);
  return v;
}

void rEffectList::cEntryResource::clear() {
  // Iterates by reference so that the release gets the record's own slot and not a copy of the
  // pointer.
  for (rTexture*& t : mpTexture) kxEffectRelease(t);
  kxEffectRelease(mpAnim);
  kxEffectRelease(mpModel);
  kxEffectRelease(mpEmitterStrip);
  kxEffectRelease(mpMotionStrip);
  for (rEffectList*& l : mpChildList) kxEffectRelease(l);
  mLoadFlags = 0;
  mTraits = 0;
}

// The first texture present decides, even when its width is 0, which gives 0 instead of a division
// by zero. A width of 256 gives 0.00390625; a null record or one without textures gives 0.
f32 rEffectList::getTextureInvWidth(const cEntryResource* record) {
  if (record)
    for (const rTexture* t : record->mpTexture)
      if (t) return t->getWidth() ? 1.0f / f32(t->getWidth()) : 0.0f;
  return 0.0f;
}

f32 rEffectList::getTextureInvHeight(const cEntryResource* record) {
  if (record)
    for (const rTexture* t : record->mpTexture)
      if (t) return t->getHeight() ? 1.0f / f32(t->getHeight()) : 0.0f;
  return 0.0f;
}

// ---------------------------------------------------------------- resource

rEffectList::rEffectList() { addAttr(ATTR_SAVABLE | ATTR_CREATABLE | ATTR_NATIVE); }

rEffectList::~rEffectList() { clear(); }

void rEffectList::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addAccessor<KX_PROP_U32>("mResourceSize", this, &rEffectList::getResourceSize, &rEffectList::setReadOnlyU32);
  list->addAccessor<KX_PROP_F32>("mBaseFps", this, &rEffectList::getBaseFps, &rEffectList::setReadOnlyF32);
  list->addAccessor<KX_PROP_U32>("mListNum", this, &rEffectList::getListNum, &rEffectList::setReadOnlyU32);
  list->addAccessor<KX_PROP_U32>("mJointNum", this, &rEffectList::getJointNum, &rEffectList::setReadOnlyU32);
  list->addAccessor<KX_PROP_BOOL>("mJointShare", this, &rEffectList::isJointShare, &rEffectList::setReadOnlyBool);
  list->addAccessor<KX_PROP_U32>("mUnitGeneratorType", this, &rEffectList::getUnitGeneratorType,
                                 &rEffectList::setReadOnlyU32);
  list->addAccessor<KX_PROP_U32>("mUnitMoveType", this, &rEffectList::getUnitMoveType,
                                 &rEffectList::setReadOnlyU32);
}

void rEffectList::releaseAll() {
  // The records hold references to other resources, so each must be cleared before the block they
  // live in is freed.
  for (u32 i = 0; i < mRecordNum; ++i) mpRecords[i].clear();
  kxClassBlockFree(DTI, mpRecords);
  mpRecords = nullptr;
  mRecordNum = 0;
  kxClassBlockFree(DTI, mpPayload);
  mpPayload = nullptr;
  mPayloadSize = 0;
  kxEffectRelease(mpLinkedList);
}

void rEffectList::clear() {
  releaseAll();
  mBaseFps = 0.0f;
  mListNum = mJointNum = 0;
  mUnitGeneratorType = mUnitMoveType = 0;
  // Joint sharing is on in a cleared list, unlike the other fields, which go to 0.
  mJointShare = 1;
  mUnitEmitterOffset = mUnitMotionOffset = mUnitJointOffset = mLinkedRecordOffset = 0;
}

u64 rEffectList::getEntryWord0(u32 i) const {
  // The index test matters although the view checks bounds: the joint offsets follow the entries,
  // so a read past the last entry could still land inside the payload.
  return i < mListNum ? getView().read64(u64(i) * ENTRY_SIZE) : 0;
}

u64 rEffectList::getEntryWord1(u32 i) const {
  return i < mListNum ? getView().read64(u64(i) * ENTRY_SIZE + 8) : 0;
}

u32 rEffectList::getJointRecordOffset(u32 j) const {
  return j < mJointNum ? getView().read32(getJointTableOffset() + u64(j) * JOINT_OFFSET_SIZE) : 0;
}

// Works on the raw file and changes no member. It proves that the tables fit and that the offsets
// the fix-up follows start inside the payload; how far a block extends is left to the view's own
// checks.
bool rEffectList::check(const u8* file, u32 fileSize) const {
  if (fileSize < HEADER_SIZE || kxRead32(file + H_MAGIC) != MAGIC || kxRead32(file + H_VERSION) != VERSION)
    return false;
  const u32 size = kxRead32(file + H_PAYLOAD_SIZE);
  // The subtraction cannot wrap, as the file was found to be at least a header long. Bytes after
  // the payload are tolerated.
  if (size == 0 || size > fileSize - HEADER_SIZE) return false;
  const cEffectPayload view(file + HEADER_SIZE, size);
  const u32 listNum = kxRead16(file + H_LIST_NUM), jointNum = kxRead16(file + H_JOINT_NUM);
  const u64 tables = u64(listNum) * ENTRY_SIZE + u64(jointNum) * JOINT_OFFSET_SIZE;
  if (tables > size) return false;
  // A motion block's child-list record, where the fix-up reads it.
  auto motionOk = [&](u32 motion, u32 mode) {
    // The same modes that fixMotion skips are skipped here, so a word that nobody will follow
    // cannot reject a file.
    if (!motion || mode > UPDATE_MODE_MAX || mode == UPDATE_NOTHING) return true;
    // The high 16 bits are an offset from the motion block: a word of 0x00400003 in a block at
    // 0x200 puts the child record at 0x240.
    const u32 child = view.read32(u64(motion) + MOTION_CHILD_WORD) >> 16;
    return !child || startsInside(u64(motion) + child, size);
  };
  for (u32 i = 0; i < listNum; ++i) {
    const u64 w0 = view.read64(u64(i) * ENTRY_SIZE), w1 = view.read64(u64(i) * ENTRY_SIZE + 8);
    for (u32 offset : {emitterOffset(w0), drawOffset(w0), lifeOffset(w1), motionOffset(w1)})
      if (!startsInside(offset, size)) return false;
    if (!motionOk(motionOffset(w1), updateMode(w1))) return false;
  }
  for (u32 j = 0; j < jointNum; ++j)
    if (!startsInside(view.read32(u64(listNum) * ENTRY_SIZE + u64(j) * JOINT_OFFSET_SIZE), size)) return false;
  for (u32 at : {H_UNIT_EMITTER, H_UNIT_MOTION, H_UNIT_JOINT, H_LINKED})
    if (!startsInside(kxRead32(file + at), size)) return false;
  const u32 flags = kxRead32(file + H_FLAGS);
  // The unit's motion block matters only with a non-zero generator type, since otherwise there is
  // no unit record for the fix-up to fill.
  if ((flags & 0xf) && !motionOk(kxRead32(file + H_UNIT_MOTION), (flags >> 4) & 0xf)) return false;
  if (const u32 linked = kxRead32(file + H_LINKED))
    if (!startsInside(u64(linked) + view.read16(u64(linked) + LINKED_CHILD_OFFSET), size)) return false;
  return true;
}

bool rEffectList::load(KxStream* stream) {
  const bool ok = kxLoadEffectFile(
      this, stream, HEADER_SIZE, [this](const u8* file, u32 size) { return check(file, size); },
      [this](const u8* file) {
        mBaseFps = kxReadF32(file + H_BASE_FPS);
        mListNum = kxRead16(file + H_LIST_NUM);
        mJointNum = kxRead16(file + H_JOINT_NUM);
        const u32 flags = kxRead32(file + H_FLAGS);
        // Three 4-bit fields share the flags word: 0x123 means generator type 3, move type 2 and
        // joint share 1. save() packs them the same way.
        mUnitGeneratorType = flags & 0xf;
        mUnitMoveType = (flags >> 4) & 0xf;
        mJointShare = (flags >> 8) & 0xf;
        mUnitEmitterOffset = kxRead32(file + H_UNIT_EMITTER);
        mUnitMotionOffset = kxRead32(file + H_UNIT_MOTION);
        mUnitJointOffset = kxRead32(file + H_UNIT_JOINT);
        mLinkedRecordOffset = kxRead32(file + H_LINKED);
        // A list with a unit generator gets one extra record, at index mListNum, for the unit's
        // own resources.
        const u32 records = mListNum + (mUnitGeneratorType ? 1 : 0);
        return kxTakeEffectImage(DTI, records, file + HEADER_SIZE, kxRead32(file + H_PAYLOAD_SIZE), mpRecords,
                                 mRecordNum, mpPayload, mPayloadSize);
      });
  // Has to wait until the payload and records are in place, because the fix-up reads its paths
  // through them.
  if (ok) fixup();
  return ok;
}

bool rEffectList::save(KxStream* stream) {
  return kxSaveEffectFile(stream, MAGIC, VERSION, mpPayload, mPayloadSize, [this](KxStreamWriter& w) {
    w.writeF32(mBaseFps);
    w.writeU16(u16(mListNum));
    w.writeU16(u16(mJointNum));
    // The masks keep an oversized value from spilling into its neighbour's four bits.
    w.writeU32((mUnitGeneratorType & 0xf) | (mUnitMoveType & 0xf) << 4 | (mJointShare & 0xf) << 8);
    // Two zero words hold the place between the flags and the unit offsets; load() takes no field
    // from them.
    w.writeU32(0);
    w.writeU32(0);
    w.writeU32(mUnitEmitterOffset);
    w.writeU32(mUnitMotionOffset);
    w.writeU32(mUnitJointOffset);
    w.writeU32(mLinkedRecordOffset);
  });
}

// ---------------------------------------------------------------- fix-up

void rEffectList::fixup() {
  // Must come before any entry is fixed and last to the end, so that children requested from
  // entries, the unit or the linked record all find this list on the chain.
  ChainScope chain(getID());
  for (u32 i = 0; i < mListNum; ++i) fixEntry(i);
  // True only when load() added the unit's record. The unit has emitter and motion blocks but no
  // draw block here.
  if (mRecordNum > mListNum) {
    cEntryResource& unit = mpRecords[mListNum];
    unit.clear();
    fixEmitter(unit, getView().block(mUnitEmitterOffset));
    fixMotion(unit, getView().block(mUnitMotionOffset), mUnitMoveType);
  }
  kxEffectRelease(mpLinkedList);
  const cEffectPayload linked = getLinkedRecord();
  // Without a linked record this reads 0 and the step is skipped. A linked list that fails to load
  // leaves the pointer null and sets no flag.
  if (const u32 child = linked.read16(LINKED_CHILD_OFFSET)) {
    const cEffectPayload record = linked.block(child);
    if (record.hasPath(CHILD_PATH)) mpLinkedList = loadList(record.path(CHILD_PATH));
  }
}

void rEffectList::fixEntry(u32 i) {
  cEntryResource& r = mpRecords[i];
  // Drops what an earlier fix-up acquired and resets flags and traits, so the steps below can
  // simply add to them.
  r.clear();
  const u64 w0 = getEntryWord0(i), w1 = getEntryWord1(i);
  fixEmitter(r, getEmitterBlock(i));
  // Must precede fixDraw: draw type 11 takes away the child-list trait that this call may set.
  fixMotion(r, getMotionBlock(i), updateMode(w1));
  fixDraw(r, getDrawBlock(i), generatorType(w0));
}

void rEffectList::fixEmitter(cEntryResource& r, const cEffectPayload& emitter) {
  const u32 at = emitter.read16(EMITTER_STRIP_OFFSET);
  // Naming no strip is normal and sets no flag; the flag marks a strip that was named but could
  // not be loaded.
  if (!at || !emitter.hasPath(at)) return;
  r.mpEmitterStrip = loadAs<rEffectStrip>(emitter.path(at));
  if (!r.mpEmitterStrip) r.mLoadFlags |= FLAG_EMITTER_STRIP;
}

void rEffectList::fixMotion(cEntryResource& r, const cEffectPayload& motion, u32 mode) {
  if (motion.empty() || mode > UPDATE_MODE_MAX || mode == UPDATE_NOTHING) return;
  // A missing path and a failed load get separate flags. Either way the function goes on, as the
  // child lists do not depend on the strip.
  if (mode == UPDATE_STRIP) {
    if (!motion.hasPath(MOTION_STRIP_PATH)) {
      r.mLoadFlags |= FLAG_NO_MOTION_STRIP_PATH;
    } else {
      r.mpMotionStrip = loadAs<rEffectStrip>(motion.path(MOTION_STRIP_PATH));
      if (!r.mpMotionStrip) r.mLoadFlags |= FLAG_MOTION_STRIP;
    }
  }
  const cEffectPayload record = motion.block(motion.read32(MOTION_CHILD_WORD) >> 16);
  if (record.empty()) return;
  for (u32 k = 0; k < 2; ++k) {
    const u32 at = record.read16(CHILD_LIST_PATH_OFFSET[k]);
    if (!at || !record.hasPath(at)) continue;
    r.mpChildList[k] = loadList(record.path(at));
    // The shift gives the second list the bit next to the first one's, so the two flags must stay
    // adjacent.
    if (!r.mpChildList[k]) r.mLoadFlags |= FLAG_CHILD_LIST0 << k;
  }
  // Set once the block has a child record, even if neither list was named or loaded.
  r.mTraits |= TRAIT_CHILD_LISTS;
}

// Slot 0 is the main texture: lacking a path or failing to load also sets FLAG_NO_TEXTURE0. Slots
// 1 and 2 may be left without a path silently.
void rEffectList::loadTexture(cEntryResource& r, u32 slot, const cEffectPayload& block, u32 at) {
  if (!block.hasPath(at)) {
    if (slot == 0) r.mLoadFlags |= FLAG_NO_TEXTURE0;
    return;
  }
  const char* path = block.path(at);
  // A texture made elsewhere is taken as it is before either kind is loaded.
  cResource* got = kxEffectRequest(&rTexture::DTI, path, sResource::REQUEST_FIND);
  bool target = false;
  if (!got) target = (got = kxEffectRequest(&rRenderTargetTexture::DTI, path, sResource::REQUEST_FIND)) != nullptr;
  // Loading comes after both lookups, so an existing render target with this path wins over
  // loading a plain texture. target becomes true only when the render-target request supplied the
  // resource.
  if (!got) got = kxEffectRequest(&rTexture::DTI, path, sResource::REQUEST_NOW);
  if (!got) target = (got = kxEffectRequest(&rRenderTargetTexture::DTI, path, sResource::REQUEST_NOW)) != nullptr;
  if (!got) {
    r.mLoadFlags |= FLAG_TEXTURE0 << slot;
    if (slot == 0) r.mLoadFlags |= FLAG_NO_TEXTURE0;
    return;
  }
  // Both kinds are stored through this one cast, so rRenderTargetTexture has to derive from
  // rTexture.
  r.mpTexture[slot] = static_cast<rTexture*>(got);
  if (target) r.mLoadFlags |= FLAG_RENDER_TARGET0 << slot;
}

// required concerns the path alone: a named animation that fails to load is flagged in either
// case.
void rEffectList::loadAnim(cEntryResource& r, const cEffectPayload& block, u32 at, bool required) {
  if (!block.hasPath(at)) {
    if (required) r.mLoadFlags |= FLAG_NO_ANIM_PATH;
    return;
  }
  r.mpAnim = loadAs<rEffectAnim>(block.path(at));
  if (!r.mpAnim) r.mLoadFlags |= FLAG_ANIM;
}

void rEffectList::loadValues(cEntryResource& r, const cEffectPayload& draw) {
  // Stored as 16-bit thousandths, so 1500 becomes 1.5 and the largest value is 65.535.
  r.mValue1 = f32(draw.read16(DRAW_VALUE1)) / 1000.0f;
  r.mValue2 = f32(draw.read16(DRAW_VALUE2)) / 1000.0f;
  r.mValue3 = draw.read32(DRAW_VALUE3);
  if (draw.read8(DRAW_FLAGS) & 4) r.mTraits |= TRAIT_DRAW_BIT2;
}

void rEffectList::fixDraw(cEntryResource& r, const cEffectPayload& draw, u32 type) {
  if (draw.empty() || type > TYPE_MAX) return;
  // The layout shared by most textured types: animation, three texture slots, then the values. The
  // types differ in whether a missing animation path is flagged.
  auto textured = [&](bool animRequired) {
    loadAnim(r, draw, DRAW_ANIM_PATH, animRequired);
    for (u32 s = 0; s < 3; ++s) loadTexture(r, s, draw, DRAW_TEXTURE_PATH[s]);
    loadValues(r, draw);
  };
  switch (type) {
    case 0: case 3: case 13: case 19: case 20: case 21:
      textured(true);
      break;
    case 18:
      r.mTraits |= TRAIT_TYPE18;
      textured(false);
      break;
    case 1: case 2: case 12: case 15: case 17: case 23: case 26:
      textured(false);
      break;
    case 6: {
      // The low four bits select a sub-kind; kinds other than 1, 3 and 5 load nothing here.
      const u32 kind = draw.read32(DRAW_T6_KIND) & 0xf;
      if (kind == 1 || kind == 3 || kind == 5) textured(false);
      break;
    }
    case 16:
      loadAnim(r, draw, DRAW_ANIM_PATH, false);
      for (u32 s = 0; s < 3; ++s)
        if (draw.hasPath(DRAW_TEXTURE_PATH[s])) loadTexture(r, s, draw, DRAW_TEXTURE_PATH[s]);
      loadValues(r, draw);
      break;
    case 5: {
      if (!draw.hasPath(DRAW_MODEL_PATH)) {
        r.mLoadFlags |= FLAG_NO_MODEL_PATH;
      } else {
        r.mpModel = loadAs<rModel>(draw.path(DRAW_MODEL_PATH));
        if (!r.mpModel) r.mLoadFlags |= FLAG_MODEL;
      }
      // The animation path has no fixed place here: the block stores its offset, and 0 means the
      // model has none.
      if (const u32 at = draw.read16(DRAW_MODEL_ANIM_OFFSET)) loadAnim(r, draw, at, false);
      break;
    }
    case 7:
      loadAnim(r, draw, DRAW_T7_ANIM_PATH, true);
      loadTexture(r, 0, draw, DRAW_T7_TEXTURE_PATH);
      break;
    case 8:
    case 25:
      // Types 8 and 25 share a layout, but only type 8 flags a missing animation path.
      loadAnim(r, draw, DRAW_T8_ANIM_PATH, type == 8);
      loadTexture(r, 0, draw, DRAW_T8_TEXTURE_PATH);
      break;
    case 9:
      // The texture is used only when the switch byte is 0, and its absence is not flagged.
      if (draw.read8(DRAW_T9_SWITCH) == 0 && draw.hasPath(DRAW_T9_TEXTURE_PATH))
        loadTexture(r, 0, draw, DRAW_T9_TEXTURE_PATH);
      break;
    case 10:
      r.mTraits |= TRAIT_TYPE10;
      break;
    case 11:
      // Withdraws the trait alone; child lists that fixMotion loaded stay referenced until the
      // record is cleared.
      r.mTraits &= ~TRAIT_CHILD_LISTS;
      break;
    default:  // 4, 14, 22, 24
      break;
  }
}
