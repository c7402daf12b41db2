/*
 * Loads, checks and saves the 2D effect file and holds references to the resources its payload
 * names. A load has check test the raw bytes, takes the payload and the entry records, then lets
 * fixup request everything named by path. Entry words and blocks are read from the payload on
 * demand, so a record keeps just references and load flags. A resource that cannot be found does
 * not fail the load: an entry's flags report it, while a shared render target or texture has no
 * flag.
 */
#include "engine/effect/rEffect2D.h"

#include <cstring>
#include <new>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/model/rModel.h"
#include "engine/render/rRenderTargetTexture.h"
#include "engine/render/rTexture.h"

KX_DEFINE_DTI(rEffect2D, cResource, 0);

void rEffect2D::startUp() {}

using namespace nEffect2D;

void rEffect2D::cEntryResource::clear() {
  for (rTexture*& t : mpTexture) kxEffectRelease(t);
  kxEffectRelease(mpResource);
  mLoadFlags = 0;
}

rEffect2D::rEffect2D() { addAttr(ATTR_SAVABLE | ATTR_CREATABLE | ATTR_NATIVE); }

rEffect2D::~rEffect2D() { clear(); }

void rEffect2D::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  // Both properties share a setter that does nothing, so writing them through the list has no
  // effect.
  list->addAccessor<KX_PROP_U32>("mResourceSize", this, &rEffect2D::getResourceSize, &rEffect2D::setReadOnlyU32);
  list->addAccessor<KX_PROP_U32>("mListNum", this, &rEffect2D::getListNum, &rEffect2D::setReadOnlyU32);
}

void rEffect2D::releaseAll() {
  for (rRenderTargetTexture*& t : mpRenderTarget) kxEffectRelease(t);
  for (rTexture*& t : mpTexture) kxEffectRelease(t);
  mRenderTargetNum = 0;
  // The records' references are counted, so they are given up before the block that holds them is
  // freed.
  for (u32 i = 0; i < mRecordNum; ++i) mpRecords[i].clear();
  kxClassBlockFree(DTI, mpRecords);
  mpRecords = nullptr;
  mRecordNum = 0;
  kxClassBlockFree(DTI, mpPayload);
  mpPayload = nullptr;
  mPayloadSize = 0;
}

void rEffect2D::clear() {
  releaseAll();
  mListNum = 0;
  mBaseFps = 0.0f;
}

u64 rEffect2D::getEntryWord0(u32 i) const {
  // Bounded by the file's count: entry 2 lies at 448 + 2 * 16 = 480, its second word at 488. Past
  // the count the 0 decodes to offset 0, which means no block.
  return i < mListNum ? getView().read64(ENTRY_TABLE + u64(i) * ENTRY_SIZE) : 0;
}

u64 rEffect2D::getEntryWord1(u32 i) const {
  return i < mListNum ? getView().read64(ENTRY_TABLE + u64(i) * ENTRY_SIZE + 8) : 0;
}

bool rEffect2D::check(const u8* file, u32 fileSize) {
  // The size test comes first so that the header reads stay inside the file.
  if (fileSize < HEADER_SIZE || kxRead32(file + H_MAGIC) != MAGIC || kxRead32(file + H_VERSION) != VERSION)
    return false;
  const u32 size = kxRead32(file + H_PAYLOAD_SIZE);
  // The subtraction cannot wrap after the size test above. Bytes behind the payload are accepted.
  if (size == 0 || size > fileSize - HEADER_SIZE) return false;
  // The count sizes the record array: the table must lie in the payload
  // before anything is allocated for it.
  const u32 listNum = kxRead32(file + H_LIST_NUM);
  // The sum is 64-bit: 0x10000000 entries of 16 bytes would wrap to 0 in 32 bits and pass.
  if (listNum && ENTRY_TABLE + u64(listNum) * ENTRY_SIZE > size) return false;
  const cEffectPayload view(file + HEADER_SIZE, size);
  for (u32 i = 0; i < listNum; ++i) {
    const u64 w0 = view.read64(ENTRY_TABLE + u64(i) * ENTRY_SIZE);
    const u64 w1 = view.read64(ENTRY_TABLE + u64(i) * ENTRY_SIZE + 8);
    // Offset 0 means no block. Just the start is tested, not the block's length: in a payload of
    // 1000 bytes, 999 passes and 1000 fails.
    for (u32 offset : {emitterOffset(w0), particleOffset(w0), lifeOffset(w1), motionOffset(w1)})
      if (offset && offset >= size) return false;
  }
  return true;
}

bool rEffect2D::load(KxStream* stream) {
  const bool ok = kxLoadEffectFile(
      this, stream, HEADER_SIZE, [](const u8* file, u32 size) { return check(file, size); },
      [this](const u8* file) {
        mBaseFps = kxReadF32(file + H_BASE_FPS);
        // Set before the call below, which takes the count as an argument.
        mListNum = kxRead32(file + H_LIST_NUM);
        return kxTakeEffectImage(DTI, mListNum, file + HEADER_SIZE, kxRead32(file + H_PAYLOAD_SIZE), mpRecords,
                                 mRecordNum, mpPayload, mPayloadSize);
      });
  if (ok) fixup();
  return ok;
}

bool rEffect2D::save(KxStream* stream) {
  return kxSaveEffectFile(stream, MAGIC, VERSION, mpPayload, mPayloadSize, [this](KxStreamWriter& w) {
    // These five words fill header bytes 12 to 31, so their order must match H_LIST_NUM,
    // H_BASE_FPS and H_ZERO.
    w.writeU32(mListNum);
    w.writeF32(mBaseFps);
    w.writeU32(0);
    w.writeU32(0);
    w.writeU32(0);
  });
}

void rEffect2D::fixup() {
  const cEffectPayload view = getView();
  mRenderTargetNum = 0;
  for (u32 k = 0; k < 3; ++k) {
    kxEffectRelease(mpRenderTarget[k]);
    if (!view.hasPath(RENDER_TARGET_PATH[k])) continue;
    mpRenderTarget[k] = static_cast<rRenderTargetTexture*>(
        kxEffectRequest(&rRenderTargetTexture::DTI, view.path(RENDER_TARGET_PATH[k]), sResource::REQUEST_NOW));
    // Counts the targets found, not the slots in use: with 0 and 2 found the count is 2 and the
    // last index is still 2.
    if (mpRenderTarget[k]) ++mRenderTargetNum;
  }
  for (u32 k = 0; k < 3; ++k) {
    kxEffectRelease(mpTexture[k]);
    if (view.hasPath(TEXTURE_PATH[k]))
      mpTexture[k] =
          static_cast<rTexture*>(kxEffectRequest(&rTexture::DTI, view.path(TEXTURE_PATH[k]), sResource::REQUEST_NOW));
  }
  for (u32 i = 0; i < mRecordNum; ++i) fixEntry(i);
}

void rEffect2D::fixEntry(u32 i) {
  cEntryResource& r = mpRecords[i];
  // Flags are only ORed in below, so those of an earlier pass must go first.
  r.clear();
  const cEffectPayload p = getParticleBlock(i);
  // An entry without a particle block keeps flags 0 and so counts as ready, as do kind 3 and kinds
  // above 4.
  if (p.empty()) return;
  const u32 kind = particleKind(getEntryWord0(i));
  if (kind <= KIND_STRIP) {
    if (!p.hasPath(P_ANIM_PATH)) {
      r.mLoadFlags |= FLAG_NO_ANIM_PATH;
    } else {
      r.mpResource = kxEffectRequest(&rEffectAnim::DTI, p.path(P_ANIM_PATH), sResource::REQUEST_NOW);
      if (!r.mpResource) r.mLoadFlags |= FLAG_ANIM;
    }
    bool any = false;
    for (u32 k = 0; k < 3; ++k) {
      if (!p.hasPath(P_TEXTURE_PATH[k])) continue;
      const char* path = p.path(P_TEXTURE_PATH[k]);
      // One already loaded is shared before a second is read.
      cResource* t = kxEffectRequest(&rTexture::DTI, path, sResource::REQUEST_FIND);
      if (!t) t = kxEffectRequest(&rTexture::DTI, path, sResource::REQUEST_NOW);
      r.mpTexture[k] = static_cast<rTexture*>(t);
      if (t)
        any = true;
      else
        r.mLoadFlags |= FLAG_TEXTURE0 << k;
    }
    // Set whether the paths were absent or failed: if just texture 1 is named and not found, the
    // texture bits are 0x2 and this makes 0x4002.
    if (!any) r.mLoadFlags |= FLAG_NO_TEXTURE;
  } else if (kind == KIND_MODEL) {
    if (!p.hasPath(P_MODEL_PATH)) {
      r.mLoadFlags |= FLAG_NO_MODEL_PATH;
    } else {
      r.mpResource = kxEffectRequest(&rModel::DTI, p.path(P_MODEL_PATH), sResource::REQUEST_NOW);
      if (!r.mpResource) r.mLoadFlags |= FLAG_MODEL;
    }
  }
}
