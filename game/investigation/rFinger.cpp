/*
 * Loads, holds and saves two arrays of records, each reached through an index array that turns a
 * position into a record number. load() reads the whole stream and passes it to parse(), which
 * checks the counts against the size, has allocate() make the arrays and fills them; save() writes
 * the same layout back. The resource owns the four arrays, and they go together in freeData(). The
 * look-ups at the end all pass through getFingerParam() and getProfParam(), which answer null for
 * an index that leads nowhere.
 */
#include "game/investigation/rFinger.h"

#include <cstring>
#include <new>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/render/rTexture.h"

KX_DEFINE_DTI(rFinger, cResource, 0);
KX_DEFINE_DTI_NAMED(rFinger::cFingerParam, "rFinger::cFingerParam", KxObject, 0);
KX_DEFINE_DTI_NAMED(rFinger::cProfParam, "rFinger::cProfParam", KxObject, 0);

namespace {

// Inside the resource's own members cResource::PATH_SIZE (64) hides the
// record's; they name nFinger::PATH_SIZE.
using namespace nFinger;

// Swaps the counted reference in a texture slot. Setting the same texture leaves the count alone,
// and setting null only releases, which is how the record destructors use it.
void replaceTexture(rTexture*& field, rTexture* texture) {
  if (field == texture) return;
  if (texture) texture->addRef();
  if (field) field->release();
  field = texture;
}

// A null path counts as empty. One byte is kept for the closing zero, so PATH_SIZE - 1 characters
// is the longest path taken; a longer one answers false and leaves the old path as it was. The
// path must not point into the field itself, which is zeroed before the copy.
bool copyPath(char (&to)[PATH_SIZE], const char* path) {
  const char* from = path ? path : "";
  const size_t n = std::strlen(from);
  if (n >= PATH_SIZE) return false;
  // The rest stays zero, so a saved record carries nothing of an older path.
  std::memset(to, 0, PATH_SIZE);
  std::memcpy(to, from, n);
  return true;
}

// A file's path field; false when no zero ends it inside the field.
bool readPath(char (&to)[PATH_SIZE], const u8* field) {
  // The search ends with the field, so a path without a closing zero is refused instead of running
  // on into the next field.
  const void* end = std::memchr(field, 0, PATH_SIZE);
  if (!end) return false;
  std::memset(to, 0, PATH_SIZE);
  std::memcpy(to, field, size_t(static_cast<const u8*>(end) - field));
  return true;
}

void putF32(u8* p, f32 v) {
  u32 bits;
  // The float's bits go through an integer so that it is written by the same kxWrite32 as the
  // other fields. Copying the bytes avoids reading a float through an integer pointer.
  std::memcpy(&bits, &v, 4);
  kxWrite32(p, bits);
}

}  // namespace

// ---------------------------------------------------------------- records

rFinger::cFingerParam::~cFingerParam() { setTexture(nullptr); }

void rFinger::cFingerParam::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("Change", this, &Change);
  list->addField<KX_PROP_BOOL>("Tuto", this, &Tuto);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("Texture", this, "resource", &cFingerParam::getTexture, nullptr, &cFingerParam::setTexture,
                    nullptr, 0);
  list->addField<KX_PROP_S32>("HitId", this, &HitId);
  list->addField<KX_PROP_VECTOR2>("Point", this, &Point);
  list->addField<KX_PROP_U32>("ProfId", this, &ProfId);
  list->addField<KX_PROP_U32>("ChangeId", this, &ChangeId);
  // PixNum has a getter but no setter here, so the property list can show it and not change it.
  list->addAccessor<KX_PROP_U32>("PixNum", this, &cFingerParam::getPixNum, nullptr);
}

bool rFinger::cFingerParam::setTexturePath(const char* path) { return copyPath(mTexturePath, path); }

void rFinger::cFingerParam::setTexture(rTexture* texture) { replaceTexture(mpTexture, texture); }

rFinger::cProfParam::~cProfParam() { setTexture(nullptr); }

void rFinger::cProfParam::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_BOOL>("set", this, &set);
  list->addField<KX_PROP_U32>("ProfId", this, &ProfId);
  if (KxProperty* p = list->newProperty())
    p->initAccessor("Texture", this, "resource", &cProfParam::getTexture, nullptr, &cProfParam::setTexture, nullptr,
                    0);
}

bool rFinger::cProfParam::setTexturePath(const char* path) { return copyPath(mTexturePath, path); }

void rFinger::cProfParam::setTexture(rTexture* texture) { replaceTexture(mpTexture, texture); }

// ---------------------------------------------------------------- the resource

rFinger::rFinger() { addAttr(ATTR); }

rFinger::~rFinger() { freeData(); }

void rFinger::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addField<KX_PROP_CLASS>("mFingerParam", this, &mFingerParam);
  list->addField<KX_PROP_CLASS>("mProfParam", this, &mProfParam);
}

// Releases the records and index arrays and leaves the resource empty. The tuning values are not
// touched.
void rFinger::freeData() {
  const KxDTI& blocks = DTI;
  // The records were built with placement new, so their destructors are called by hand, before the
  // blocks go. Each one drops its texture reference.
  for (u32 n = 0; n < mFingerParamNum; ++n) mpFingerParams[n].~cFingerParam();
  for (u32 n = 0; n < mProfParamNum; ++n) mpProfParams[n].~cProfParam();
  kxClassBlockFree(blocks, mpFingerParams);
  kxClassBlockFree(blocks, mpProfParams);
  kxClassBlockFree(blocks, mFingerIndex);
  kxClassBlockFree(blocks, mProfIndex);
  // With the pointers and counts cleared, a second call destroys no record twice. That happens in
  // build(), which frees and then calls allocate(), which frees again.
  mpFingerParams = nullptr;
  mpProfParams = nullptr;
  mFingerIndex = nullptr;
  mProfIndex = nullptr;
  mFingerIndexNum = mProfIndexNum = mFingerParamNum = mProfParamNum = 0;
}

// Replaces the old data with default records. The members are set only after all four blocks are
// there, so a failure leaves the resource empty and not half built.
bool rFinger::allocate(u32 fingerIndexNum, u32 profIndexNum, u32 fingerParamNum, u32 profParamNum) {
  freeData();
  // The sizes are worked out in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32.
  auto* fingerIndex = static_cast<u32*>(kxClassBlockAlloc(DTI, u64(fingerIndexNum) * 4, true));
  auto* profIndex = static_cast<u32*>(kxClassBlockAlloc(DTI, u64(profIndexNum) * 4, true));
  // A record count of 0 is allowed and gets no block, so the test below treats a null pointer as a
  // failure only when records were asked for.
  void* fingers = fingerParamNum ? kxClassBlockAlloc(DTI, u64(fingerParamNum) * sizeof(cFingerParam)) : nullptr;
  void* profs = profParamNum ? kxClassBlockAlloc(DTI, u64(profParamNum) * sizeof(cProfParam)) : nullptr;
  if (!fingerIndex || !profIndex || (fingerParamNum && !fingers) || (profParamNum && !profs)) {
    kxClassBlockFree(DTI, fingerIndex);
    kxClassBlockFree(DTI, profIndex);
    kxClassBlockFree(DTI, fingers);
    kxClassBlockFree(DTI, profs);
    return false;
  }
  mFingerIndex = fingerIndex;
  mProfIndex = profIndex;
  mpFingerParams = static_cast<cFingerParam*>(fingers);
  mpProfParams = static_cast<cProfParam*>(profs);
  for (u32 n = 0; n < fingerParamNum; ++n) new (mpFingerParams + n) cFingerParam;
  for (u32 n = 0; n < profParamNum; ++n) new (mpProfParams + n) cProfParam;
  // These counts tell freeData() how many records to destroy, so they are set after the records
  // have been constructed.
  mFingerIndexNum = fingerIndexNum;
  mProfIndexNum = profIndexNum;
  mFingerParamNum = fingerParamNum;
  mProfParamNum = profParamNum;
  return true;
}

// Makes a resource of the given sizes with default records. Both index counts must be above zero,
// as parse() and save() also demand; when one is zero the old data is gone all the same and the
// answer is false.
bool rFinger::build(u32 fingerIndexNum, u32 profIndexNum, u32 fingerParamNum, u32 profParamNum) {
  freeData();
  return fingerIndexNum && profIndexNum && allocate(fingerIndexNum, profIndexNum, fingerParamNum, profParamNum);
}

// Fills the resource from a complete file image. A failure inside the records can leave some of
// them filled and the rest at their defaults, so the caller has to clear up on false, as load()
// does.
bool rFinger::parse(const u8* image, u64 size) {
  // The size is tested first, so the header fields are read only when the whole header is there.
  if (size < HEADER_SIZE || kxRead32(image + H_MAGIC) != MAGIC || kxRead32(image + H_VERSION) != VERSION)
    return false;
  const u32 ni = kxRead32(image + H_FINGER_INDEX_NUM), nj = kxRead32(image + H_PROF_INDEX_NUM);
  const u32 nf = kxRead32(image + H_FINGER_NUM), np = kxRead32(image + H_PROF_NUM);
  // The counts must fit the file before anything is made for them; bytes
  // after the records are allowed.
  if (!ni || !nj || fileSize(ni, nj, nf, np) > size) return false;
  if (!allocate(ni, nj, nf, np)) return false;
  // The values are taken over without a range check; getFingerParam() and getProfParam() check
  // them at each look-up.
  for (u32 i = 0; i < ni; ++i) mFingerIndex[i] = kxRead32(image + HEADER_SIZE + 4 * u64(i));
  const u8* profIndex = image + profIndexOffset(ni);
  for (u32 j = 0; j < nj; ++j) mProfIndex[j] = kxRead32(profIndex + 4 * u64(j));
  // The object headers and texture slots of the file are not read: a record
  // is ours, and nothing attaches a texture to it.
  const u8* f = image + fingerRecordsOffset(ni, nj);
  for (u32 n = 0; n < nf; ++n, f += FINGER_SIZE) {
    cFingerParam& r = mpFingerParams[n];
    if (!readPath(r.mTexturePath, f + F_PATH)) return false;
    r.HitId = s32(kxRead32(f + F_HIT_ID));
    r.Point = KxVector2(kxReadF32(f + F_POINT), kxReadF32(f + F_POINT + 4));
    // A byte other than 0 reads as true, while save() writes exactly 1.
    r.Change = f[F_CHANGE] != 0;
    r.Tuto = f[F_TUTO] != 0;
    r.ProfId = kxRead32(f + F_PROF_ID);
    r.ChangeId = kxRead32(f + F_CHANGE_ID);
    r.PixNum = kxRead32(f + F_PIX_NUM);
  }
  const u8* p = image + profRecordsOffset(ni, nj, nf);
  for (u32 n = 0; n < np; ++n, p += PROF_SIZE) {
    cProfParam& r = mpProfParams[n];
    if (!readPath(r.mTexturePath, p + P_PATH)) return false;
    r.set = p[P_SET] != 0;
    r.ProfId = kxRead32(p + P_PROF_ID);
  }
  // The tuning is stored only after the last record has been accepted, so a bad path above leaves
  // mTuning unchanged by this function.
  cTuning t;
  t.mUpdateRange = kxReadF32(image + H_UPDATE_RANGE);
  t.mUpdateRangeSub = kxReadF32(image + H_UPDATE_RANGE_SUB);
  t.mCameraZ = kxReadF32(image + H_CAMERA_Z);
  t.mPanSpeed = kxReadF32(image + H_PAN_SPEED);
  t.mStartMotion = s32(kxRead32(image + H_START_MOTION));
  t.mPowderNum = kxRead32(image + H_POWDER_NUM);
  t.mPowderFew = s32(kxRead32(image + H_POWDER_FEW));
  t.mPowderSome = s32(kxRead32(image + H_POWDER_SOME));
  t.mPowderMin = s32(kxRead32(image + H_POWDER_MIN));
  mTuning = t;
  return true;
}

bool rFinger::load(KxStream* stream) {
  freeData();
  // readImage() is given this allocator, and the image is freed through the same one below.
  KxAllocator* a = DTI.getAllocator();
  u32 size = 0;
  // The whole stream once; it goes as soon as the records are ours.
  u8* image = readImage(stream, a, &size, nFinger::HEADER_SIZE);
  const bool ok = image && parse(image, size);
  if (image) a->free(image);
  // parse() may have stopped halfway, so a failed load ends with no records and default tuning,
  // not a mix of old and new.
  if (!ok) {
    freeData();
    mTuning = cTuning();
  }
  return ok;
}

// Stricter than load(): parse() accepts a file with no records of a kind, but a resource without
// both kinds is refused here. The refusals come before the first write, so the stream is untouched
// by them.
bool rFinger::save(KxStream* stream) {
  if (!stream || !stream->isWritable()) return false;
  if (!mFingerIndexNum || !mProfIndexNum || !mFingerParamNum || !mProfParamNum || !mFingerIndex || !mProfIndex)
    return false;
  KxStreamWriter w(stream, 4096, 16);
  // Starts as zeros, so header bytes that no field below covers are written as 0.
  u8 header[HEADER_SIZE] = {};
  kxWrite32(header + H_MAGIC, MAGIC);
  kxWrite32(header + H_VERSION, VERSION);
  kxWrite32(header + H_FINGER_INDEX_NUM, mFingerIndexNum);
  kxWrite32(header + H_PROF_INDEX_NUM, mProfIndexNum);
  kxWrite32(header + H_FINGER_NUM, mFingerParamNum);
  kxWrite32(header + H_PROF_NUM, mProfParamNum);
  putF32(header + H_UPDATE_RANGE, mTuning.mUpdateRange);
  putF32(header + H_UPDATE_RANGE_SUB, mTuning.mUpdateRangeSub);
  putF32(header + H_CAMERA_Z, mTuning.mCameraZ);
  putF32(header + H_PAN_SPEED, mTuning.mPanSpeed);
  kxWrite32(header + H_START_MOTION, u32(mTuning.mStartMotion));
  kxWrite32(header + H_POWDER_NUM, mTuning.mPowderNum);
  kxWrite32(header + H_POWDER_FEW, u32(mTuning.mPowderFew));
  kxWrite32(header + H_POWDER_SOME, u32(mTuning.mPowderSome));
  kxWrite32(header + H_POWDER_MIN, u32(mTuning.mPowderMin));
  w.write(header, HEADER_SIZE);
  for (u32 i = 0; i < mFingerIndexNum; ++i) w.writeU32(mFingerIndex[i]);
  for (u32 j = 0; j < mProfIndexNum; ++j) w.writeU32(mProfIndex[j]);
  // Fills the gap after the index arrays, so that the records start at the offset from which
  // parse() reads them.
  for (u64 k = paddingWords(mFingerIndexNum, mProfIndexNum); k; --k) w.writeU32(0);
  // Object headers and texture slots are written as zeros.
  for (u32 n = 0; n < mFingerParamNum; ++n) {
    const cFingerParam& r = mpFingerParams[n];
    u8 image[FINGER_SIZE] = {};
    // The whole field is copied, not just the text, which relies on copyPath() and readPath()
    // keeping the bytes after the text at zero.
    std::memcpy(image + F_PATH, r.mTexturePath, nFinger::PATH_SIZE);
    kxWrite32(image + F_HIT_ID, u32(r.HitId));
    putF32(image + F_POINT, r.Point.x);
    putF32(image + F_POINT + 4, r.Point.y);
    image[F_CHANGE] = r.Change ? 1 : 0;
    image[F_TUTO] = r.Tuto ? 1 : 0;
    kxWrite32(image + F_PROF_ID, r.ProfId);
    kxWrite32(image + F_CHANGE_ID, r.ChangeId);
    kxWrite32(image + F_PIX_NUM, r.PixNum);
    w.write(image, FINGER_SIZE);
  }
  for (u32 n = 0; n < mProfParamNum; ++n) {
    const cProfParam& r = mpProfParams[n];
    u8 image[PROF_SIZE] = {};
    image[P_SET] = r.set ? 1 : 0;
    kxWrite32(image + P_PROF_ID, r.ProfId);
    std::memcpy(image + P_PATH, r.mTexturePath, nFinger::PATH_SIZE);
    w.write(image, PROF_SIZE);
  }
  // The buffered rest is written out before the failure flag is asked, so an error in the last
  // bytes is counted too.
  w.flush();
  return !w.isFailed();
}

// ---------------------------------------------------------------- look-ups

const rFinger::cFingerParam* rFinger::getFingerParam(u32 i) const {
  // Two steps lead to a record: position i gives a number in mFingerIndex, and that number picks
  // the record. With an index of {2, 0}, position 0 gives record 2. A stored number at or past
  // mFingerParamNum gives null, and several positions may share one record.
  if (i >= mFingerIndexNum || !mFingerIndex || !mpFingerParams) return nullptr;
  const u32 n = mFingerIndex[i];
  return n < mFingerParamNum ? mpFingerParams + n : nullptr;
}

rFinger::cFingerParam* rFinger::getFingerParam(u32 i) {
  // The cast only takes away the const added for the call; this object is not const here.
  return const_cast<cFingerParam*>(static_cast<const rFinger*>(this)->getFingerParam(i));
}

// Works like getFingerParam(), through mProfIndex and its own counts.
const rFinger::cProfParam* rFinger::getProfParam(u32 i) const {
  if (i >= mProfIndexNum || !mProfIndex || !mpProfParams) return nullptr;
  const u32 n = mProfIndex[i];
  return n < mProfParamNum ? mpProfParams + n : nullptr;
}

rFinger::cProfParam* rFinger::getProfParam(u32 i) {
  return const_cast<cProfParam*>(static_cast<const rFinger*>(this)->getProfParam(i));
}

// Answers the position in the index array, not the record number, so the result can be passed to
// getFingerParam(). With an index of {2, 0}, a match on record 2 answers 0. The first match wins,
// and -1 means none.
s32 rFinger::findFingerByHitId(s32 id) const {
  if (id < 0) return -1;
  // Positions past the largest s32 could not be answered.
  for (u32 i = 0; i < mFingerIndexNum && i <= 0x7fffffffu; ++i) {
    const cFingerParam* r = getFingerParam(i);
    if (r && r->HitId == id) return s32(i);
  }
  return -1;
}

// Answers the first match in index order, whatever its set flag says. The sign test must stay
// ahead of the loop: cast to u32, -1 would match a ProfId of 0xffffffff.
const rFinger::cProfParam* rFinger::findProfParam(s32 id) const {
  // A negative id names no person file.
  if (id < 0) return nullptr;
  for (u32 j = 0; j < mProfIndexNum; ++j) {
    const cProfParam* r = getProfParam(j);
    if (r && r->ProfId == u32(id)) return r;
  }
  return nullptr;
}
