#include "engine/core/rArchive.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/core/KxBytes.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/sResource.h"

KX_DEFINE_DTI(rArchive, cResource, 0);
KX_DEFINE_DTI_NAMED(rArchive::DecompressStream, "rArchive::DecompressStream", KxStream, 0);

namespace {

std::atomic<rArchive::KeyCallback> sKeyCallback{nullptr};

// A block of the TEMPORARY heap, freed when it goes out of scope.
class TempBlock {
 public:
  explicit TempBlock(u64 size) : mp(size && kxGetTemporaryAllocator() ? kxGetTemporaryAllocator()->allocate(size, 16) : nullptr) {}
  ~TempBlock() {
    if (mp) kxGetTemporaryAllocator()->free(mp);
  }
  TempBlock(const TempBlock&) = delete;
  TempBlock& operator=(const TempBlock&) = delete;
  void* get() const { return mp; }

 private:
  void* mp;
};

// The class of a member: a known resource class that can be made. A class
// that is not a resource would otherwise be driven as one.
const KxDTI* memberClass(u32 id) {
  const KxDTI* type = KxDTI::findById(id);
  return type && type->isCreatableAs(cResource::DTI) ? type : nullptr;
}

}  // namespace

rArchive::KeyCallback rArchive::setKeyCallback(KeyCallback callback) {
  return sKeyCallback.exchange(callback, std::memory_order_acq_rel);
}

rArchive::rArchive() { addAttr(ATTR_NATIVE); }

rArchive::~rArchive() { clear(); }

void rArchive::registerProperties(KxPropertyList* list) {
  cResource::registerProperties(list);
  list->addAccessor<KX_PROP_U32>("ResourceNum", this, &rArchive::getResourceNum, &rArchive::setResourceNum);
  list->addAccessor<KX_PROP_U32>("TotalSize", this, &rArchive::getResourceTotalSize,
                                 &rArchive::setResourceTotalSize);
  list->addField<KX_PROP_F32>("mElapsedTime", this, &mElapsedTime);
  list->addArrayAccessor<KX_PROP_CLASSREF>("Resources", this, &rArchive::getResourceObject,
                                           &rArchive::getResourceNum, &rArchive::setResource,
                                           &rArchive::setResourceNum);
}

u32 rArchive::getResourceTotalSize() const {
  u32 total = 0;
  for (u32 i = 0; i < mResourceNum; ++i) {
    const cResource* r = mppResource[i];
    if (!r) continue;
    if (r->getDTI()->isKindOf(&rArchive::DTI))
      total += static_cast<const rArchive*>(r)->mResourceNum * 8 + 8;
    else
      total += r->getSize();
  }
  return total;
}

void rArchive::clear() {
  if (mppResource) {
    for (u32 i = 0; i < mResourceNum; ++i)
      if (mppResource[i]) mppResource[i]->release();
    DTI.getAllocator()->free(mppResource);
  }
  mppResource = nullptr;
  mResourceNum = 0;
  mPassedSize = 0;
  mEnciphered = 0;
}

u32 rArchive::memberQuality(const Entry& entry) const {
  const s32 q = s32(getQuality()) + s32(entry.getBias()) - 2;
  return u32(std::clamp(q, 0, 4));
}

bool rArchive::getKey(char (&key)[KEY_SIZE]) {
  std::memset(key, 0, sizeof key);
  const KeyCallback callback = sKeyCallback.load(std::memory_order_acquire);
  if (!callback || !callback(key, this)) {
    addState(STATE_DISCARDED);
    return false;
  }
  key[KEY_SIZE - 1] = '\0';
  return true;
}

bool rArchive::readDirectory(KxStream* source, KxStream* reader, u32 count, Entry* directory) const {
  const u32 bytes = count * ENTRY_SIZE;
  if (bytes && reader->read(directory, bytes) != bytes) return false;
  const u64 fileSize = source->getSize();
  for (u32 i = 0; i < count; ++i) {
    Entry& e = directory[i];
    e.path[sizeof e.path - 1] = '\0';
    // Data that passes the file's end would never arrive.
    if (u64(e.offset) + e.compressedSize > fileSize || e.offset > 0x7fffffffu) return false;
  }
  return true;
}

bool rArchive::load(KxStream* stream) {
  clear();
  sResource* manager = sResource::get();
  u8 header[HEADER_SIZE];
  if (!manager || !stream || stream->read(header, sizeof header) != sizeof header) return false;
  const u32 magic = kxRead32(header);
  if ((magic != MAGIC_PLAIN && magic != MAGIC_SET && magic != MAGIC_CIPHER) || kxRead16(header + 4) != VERSION)
    return false;
  const u32 count = kxRead16(header + 6);
  mEnciphered = magic == MAGIC_CIPHER;
  if (count) {
    mppResource = static_cast<cResource**>(DTI.getAllocator()->allocate(u64(count) * sizeof(cResource*), 16));
    if (!mppResource) return false;
    std::memset(mppResource, 0, count * sizeof(cResource*));
  }
  mResourceNum = count;

  if (magic == MAGIC_SET) {
    // Members are the resources of those keys that are loaded now.
    TempBlock keys(u64(count) * 8);
    if (count && (!keys.get() || stream->read(keys.get(), count * 8) != count * 8)) return false;
    const u8* k = static_cast<const u8*>(keys.get());
    for (u32 i = 0; i < count; ++i) {
      cResource* m = manager->findResource(kxRead64(k + i * 8));
      // Only what is loaded: the set itself, or an archive still loading, would hold a
      // reference that keeps it alive for ever.
      if (m && !m->isLoaded()) {
        m->release();
        m = nullptr;
      }
      mppResource[i] = m;
    }
    return true;
  }

  TempBlock block(u64(count) * ENTRY_SIZE);
  auto* directory = static_cast<Entry*>(block.get());
  if (count && !directory) return false;
  char key[KEY_SIZE];
  if (mEnciphered && !getKey(key)) return false;
  DecipherStream decipher(stream, mEnciphered ? key : nullptr);
  if (mEnciphered && !decipher.isValid()) return false;
  KxStream* source = mEnciphered ? static_cast<KxStream*>(&decipher) : stream;
  if (!readDirectory(stream, source, count, directory)) return false;

  // The batch reads the stream once from front to back, so it takes only
  // directories whose data lies in order and whose jobs fit its table.
  bool batch = !(getAttr() & ATTR_BACKGROUND) && stream->isAsync() && count > 0 &&
               count <= sResource::BATCH_JOB_MAX;
  for (u32 i = 1; batch && i < count; ++i) batch = directory[i].offset >= directory[i - 1].offset;
  return batch ? loadBatch(source, directory) : loadSequential(source, directory);
}

bool rArchive::loadSequential(KxStream* source, const Entry* directory) {
  sResource* manager = sResource::get();
  mTotalSize = 0;
  for (u32 i = 0; i < mResourceNum; ++i) mTotalSize += directory[i].getUnpackedSize();
  DecompressStream member(source, this);
  if (!member.isValid()) return false;
  for (u32 i = 0; i < mResourceNum; ++i) {
    if (getState() & STATE_DISCARDED) {
      clear();
      return false;
    }
    const Entry& e = directory[i];
    const KxDTI* type = memberClass(e.classId);
    if (!type) return false;
    member.setEntry(e.compressedSize, e.getUnpackedSize(), e.offset);
    mppResource[i] = manager->loadFromStream(&member, type, e.path, memberQuality(e));
    const bool intact = member.finish();
    member.close();
    mPassedSize += e.getUnpackedSize();
    // Members loaded so far are released with the failed archive.
    if (!mppResource[i] || !intact || !acceptMember(i)) return false;
  }
  return true;
}

bool rArchive::acceptMember(u32 index) {
  // An archive that is still loading (this one, named by its own directory, or
  // one that names this one) would hold a reference that keeps both alive.
  cResource*& m = mppResource[index];
  if (!m || m->isLoaded() || !m->getDTI()->isKindOf(&rArchive::DTI)) return true;
  m->release();
  m = nullptr;
  return false;
}

bool rArchive::loadBatch(KxStream* source, const Entry* directory) {
  sResource* manager = sResource::get();
  // An enciphered archive is deciphered in 8-byte blocks aligned to the file,
  // so the batch starts at the block that holds the first member's data.
  const u32 first = mEnciphered ? directory[0].offset & ~(KxCipher::BLOCK - 1) : directory[0].offset;
  source->seek(s32(first), KxStream::ORIGIN_BEGIN);
  mTotalSize = 0;
  manager->beginBatch(source);
  for (u32 i = 0; i < mResourceNum; ++i) {
    const Entry& e = directory[i];
    mTotalSize += e.getUnpackedSize();
    if (const KxDTI* type = memberClass(e.classId))
      mppResource[i] = manager->addBatchJob(e.path, type, e.offset - first, e.compressedSize,
                                            e.getUnpackedSize(), memberQuality(e));
  }
  bool ok = manager->runBatch(this);
  for (u32 i = 0; ok && i < mResourceNum; ++i) ok = acceptMember(i);
  if (!ok) clear();
  return ok;
}

bool rArchive::unload() {
  if ((getAttr() & ATTR_NO_FILE) || !mResourceNum) return false;
  u32 unloaded = 0;
  for (u32 i = 0; i < mResourceNum; ++i) {
    cResource* r = mppResource[i];
    if (r && (r->getAttr() & ATTR_NATIVE) && (r->getState() & STATE_LOADED) && r->unload()) {
      ++unloaded;
      sResource::syncResources();
    }
  }
  if (!unloaded) return false;
  addState(STATE_UNLOADED);
  return true;
}

bool rArchive::restore(KxStream* stream) {
  u8 header[HEADER_SIZE];
  if (!stream || stream->read(header, sizeof header) != sizeof header) return false;
  const u32 magic = kxRead32(header);
  if ((magic != MAGIC_PLAIN && magic != MAGIC_CIPHER) || kxRead16(header + 4) != VERSION) return false;
  const u32 count = kxRead16(header + 6);
  if (count != mResourceNum) return false;  // not the file the members came from
  TempBlock block(u64(count) * ENTRY_SIZE);
  auto* directory = static_cast<Entry*>(block.get());
  if (count && !directory) return false;
  char key[KEY_SIZE];
  const bool enciphered = magic == MAGIC_CIPHER;
  if (enciphered && !getKey(key)) return false;
  DecipherStream decipher(stream, enciphered ? key : nullptr);
  if (enciphered && !decipher.isValid()) return false;
  KxStream* source = enciphered ? static_cast<KxStream*>(&decipher) : stream;
  if (!readDirectory(stream, source, count, directory)) return false;
  DecompressStream member(source, this);
  if (!member.isValid()) return false;
  for (u32 i = 0; i < count; ++i) {
    cResource* r = mppResource[i];
    if (!r || !(r->getState() & STATE_UNLOADED)) continue;
    const Entry& e = directory[i];
    member.setEntry(e.compressedSize, e.getUnpackedSize(), e.offset);
    const bool ok = r->restore(&member) && member.finish();
    sResource::syncResources();
    // A member whose data changed meanwhile fails; a later request reads it again.
    if (!ok) r->addState(STATE_FAILED);
    member.close();
  }
  removeState(STATE_UNLOADED);
  return true;
}

// ---- DecipherStream ----

rArchive::DecipherStream::DecipherStream(KxStream* source, const char* key) : mpSource(source) {
  if (!key) return;  // a plain archive reads around it
  mCipher.setKey(key);
  mCipher.makeKeySchedule();
}

u32 rArchive::DecipherStream::read(void* buffer, u32 size) {
  const u32 n = mpSource->read(buffer, size);
  if (n) mCipher.decipher(buffer, buffer, n);
  return n;
}

void rArchive::DecipherStream::flush() {
  mpSource->flush();
  mCipher.makeKeySchedule();
}

// ---- DecompressStream ----

rArchive::DecompressStream::DecompressStream(KxStream* source, rArchive* archive)
    : mpSource(source), mpArchive(archive) {
  if (!source) return;
  mSourceSize = source->getSize();
  if (KxAllocator* t = kxGetTemporaryAllocator()) {
    mpBuffer[0] = static_cast<u8*>(t->allocate(BLOCK, 16));
    mpBuffer[1] = static_cast<u8*>(t->allocate(BLOCK, 16));
  }
}

rArchive::DecompressStream::~DecompressStream() {
  if (mpSource) mpSource->wait();
  for (u8* b : mpBuffer)
    if (b) kxGetTemporaryAllocator()->free(b);
}

bool rArchive::DecompressStream::setEntry(u32 compressedSize, u32 unpackedSize, u32 offset) {
  mCompressedSize = compressedSize;
  mOffset = offset;
  mConsumed = 0;
  if (beginMember(unpackedSize) && isValid()) return true;
  mBroken = true;
  return false;
}

void rArchive::DecompressStream::close() {
  endInflater();
  if (mpSource) mpSource->flush();
}

void rArchive::DecompressStream::readAhead(u32 block) {
  // The source stands at the end of the block just read, which is this one.
  mAheadBlock = block;
  mFilled[mFill] = 0;
  if (block >= mSourceSize) {
    mpSource->wait();
    return;
  }
  if (mpSource->getPosition() != block) mpSource->seek(s32(block), KxStream::ORIGIN_BEGIN);
  mFilled[mFill] = mpSource->readAsync(mpBuffer[mFill], std::min(BLOCK, mSourceSize - block));
  mNextRead = block + BLOCK;
}

bool rArchive::DecompressStream::startInput() {
  const u32 block = mOffset & ~(BLOCK - 1);
  const u32 within = mOffset - block;
  const u32 current = 1 - mFill;
  if (mFilled[current] && block == mBlock && within < mFilled[current]) {
    mInput = within;  // the member starts in the block already held
    return true;
  }
  mpSource->wait();
  if (mFilled[mFill] && block == mAheadBlock) {
    // It starts in the block being read ahead: that becomes the current one.
    mBlock = mAheadBlock;
    mFill = current;
    mInput = within;
    readAhead(mBlock + BLOCK);
    return within < mFilled[1 - mFill];
  }
  mpSource->seek(s32(block), KxStream::ORIGIN_BEGIN);
  const u32 n = mpSource->read(mpBuffer[mFill], std::min(BLOCK, mSourceSize - std::min(block, mSourceSize)));
  mFilled[mFill] = n;
  mBlock = block;
  mFill = current;
  mInput = within;
  readAhead(block + BLOCK);
  return within < n;
}

bool rArchive::DecompressStream::nextInput() {
  if (mConsumed >= mCompressedSize) return false;  // the member's data is used up
  u32 current = 1 - mFill;
  if (mInput >= mFilled[current]) {
    // Switch to the block read ahead, and read the one after it.
    mpSource->wait();
    if (!mFilled[mFill] || mAheadBlock != mBlock + BLOCK) return false;
    mBlock = mAheadBlock;
    mFill = current;
    current = 1 - mFill;
    mInput = 0;
    readAhead(mBlock + BLOCK);
  }
  const u32 n = std::min(mFilled[current] - mInput, mCompressedSize - mConsumed);
  mZ.next_in = mpBuffer[current] + mInput;
  mZ.avail_in = n;
  mInput += n;
  mConsumed += n;
  return n != 0;
}
