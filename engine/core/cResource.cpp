/*
 * Implements what all resources share: property registration, reference counting, file time,
 * saving to disk and reading a stream into memory. Counting goes to the resource manager while one
 * exists and falls back to the object's own atomic otherwise. saveFile picks the path and opens
 * the file but leaves the format to the virtual save, and readImage hands a loader the rest of a
 * stream as one block.
 */
#include "engine/core/cResource.h"

#include "engine/core/KxAllocator.h"
#include "engine/core/KxFile.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"

KX_DEFINE_DTI(cResource, KxObject, KX_DTI_ABSTRACT);

// The count starts at 1, so the creator already holds a reference. The tag word 0x400 means
// quality 2 (0x400 >> 9), with no state bits and tag 0.
cResource::cResource() : mPath(), mRefCount(1), mAttr(0), mTagWord(0x400), mSize(0), mID(0) {}

cResource::~cResource() {}

void cResource::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  constexpr u16 kPlain = KX_PROP_NO_TABLE | KX_PROP_NO_SAVE;
  list->addAccessor<KX_PROP_CSTRING>("mPath", this, &cResource::getPath, &cResource::setPath, kPlain);
  list->addField<KX_PROP_U64>("mID", this, &mID, kPlain);
  // The count and the attributes are atomics of their plain widths.
  list->addRaw("mRefCount", KX_PROP_S32, this, &mRefCount, 0, kPlain);
  list->addField<KX_PROP_U32>("mSize", this, &mSize, kPlain);
  list->addRaw("mAttr", KX_PROP_U32, this, &mAttr, 0, kPlain);
  list->addAccessor<KX_PROP_U32>("mTag", this, &cResource::getTag, &cResource::setTag, kPlain);
  list->addAccessor<KX_PROP_U32>("mState", this, &cResource::getState, &cResource::setState, kPlain);
  list->addAccessor<KX_PROP_U32>("mQuality", this, &cResource::getQuality, &cResource::setQuality,
                                 KX_PROP_NO_TABLE | KX_PROP_REFERENCE);
}

KxTime cResource::getFileTime(const char* path) {
  KxFile::FileInfo info;
  if (!path || !info.find(path)) return KxTime();
  return (getAttr() & ATTR_NATIVE) ? info.getCreation() : info.getLastWrite();
}

void cResource::addRef() {
  if (sResource* manager = sResource::get())
    manager->addRefResource(this);
  else
    mRefCount.fetch_add(1, std::memory_order_acq_rel);
}

void cResource::release() {
  // fetch_sub returns the count before the change, so 1 means the last reference has just gone.
  if (sResource* manager = sResource::get())
    manager->releaseResource(this);
  else if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    delete this;  // made without a manager
}

bool cResource::saveFile(const char* path) {
  if (!(getAttr() & ATTR_SAVABLE)) return false;
  char own[NATIVE_PATH_MAX];
  if (!path) {
    sResource* manager = sResource::get();
    if (!manager || !manager->makePath(own, sizeof own, this)) return false;
    path = own;
  }
  KxFile file;
  if (!file.open(path, KxFile::WRITE)) return false;
  KxFileStream stream(&file);
  const bool ok = stream.isWritable() && save(&stream);
  // A failed save keeps the modified bit, so the resource still counts as unsaved.
  if (ok) removeState(STATE_MODIFIED);
  stream.close();
  return ok;
}

u8* cResource::readImage(KxStream* stream, KxAllocator* allocator, u32* size, u32 minSize) {
  *size = 0;
  const u32 n = stream && stream->isReadable() ? stream->getRemaining() : 0;
  u8* image = n && n >= minSize && allocator ? static_cast<u8*>(allocator->allocate(n, 16)) : nullptr;
  if (!image) return nullptr;
  // On a short read the block goes back to its allocator, and the size stays at the 0 set on
  // entry.
  if (!stream->readExact(image, n)) {
    allocator->free(image);
    return nullptr;
  }
  *size = n;
  return image;
}
