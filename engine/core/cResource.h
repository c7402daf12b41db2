#pragma once
// The base of every typed data file the engine loads. A resource is named by
// its class and path, loaded once by the resource manager, shared by
// reference count and deleted when the last reference goes.
#include <atomic>

#include "engine/core/KxObject.h"
#include "engine/core/KxTime.h"

class KxStream;

class cResource : public KxObject {
  KX_DECLARE_DTI(cResource)
 public:
  static constexpr u32 PATH_SIZE = 64;  // 63 characters and the NUL

  // mAttr bits.
  enum : u32 {
    ATTR_SAVABLE = 0x2,
    ATTR_CREATABLE = 0x4,    // can make its contents without a file
    ATTR_NATIVE = 0x10,      // under the native folder; patchable
    ATTR_TYPE_SHARED = 0x20, // does not end the type search by extension
    ATTR_HDD_CACHE = 0x40,
    ATTR_NO_FILE = 0x80,     // made by the manager without a file of its own
    ATTR_BACKGROUND = 0x200,
    ATTR_FLAG_100 = 0x800,
  };
  // mState bits.
  enum : u32 {
    STATE_LOADED = 0x1,
    STATE_MODIFIED = 0x4,  // cleared by a successful saveFile
    STATE_FAILED = 0x10,
    STATE_DISCARDED = 0x40,
    STATE_UNLOADED = 0x100,
  };

  cResource();
  ~cResource() override;

  void registerProperties(KxPropertyList* list) override;

  virtual KxTime getFileTime(const char* path);            // slot 6
  virtual const char* getExtension() const { return ""; }  // slot 7
  virtual bool saveSecond(KxStream*) { return false; }     // slot 8
  virtual bool unload() { return false; }                  // slot 9
  virtual bool restore(KxStream*) { return false; }        // slot 10
  virtual bool create() { return false; }                  // slot 11
  virtual bool postLoad() { return true; }                 // slot 12
  virtual bool load(KxStream*) { return false; }           // slot 13
  virtual bool save(KxStream*) { return false; }           // slot 14
  virtual bool saveThird(KxStream* stream) { return saveFlagged(stream, false); }  // slot 15
  virtual bool saveFlagged(KxStream*, bool) { return false; }                      // slot 16
  virtual void clear() {}                                  // slot 17

  // Reference counting goes through the resource manager's lock.
  void addRef();
  void release();
  // Writes the resource to a path, or to its own file when path is null.
  bool saveFile(const char* path);

  const char* getPath() const { return mPath; }
  void setPath(const char*) {}  // the path is the manager's
  u64 getID() const { return mID; }
  s32 getRefCount() const { return mRefCount.load(std::memory_order_acquire); }
  u32 getAttr() const { return mAttr.load(std::memory_order_acquire); }
  u32 getSize() const { return mSize; }

  // The tag word: state in bits 0-8, quality in bits 9-11, tag in bits 12-31.
  // It is read across threads; the state bits publish the loaded contents.
  u32 getTagWord() const { return mTagWord.load(std::memory_order_acquire); }
  u32 getState() const { return getTagWord() & 0x1ff; }
  void setState(u32 v) { replaceBits(0x1ff, v & 0x1ff); }
  u32 getQuality() const { return (getTagWord() >> 9) & 7; }
  void setQuality(u32 v) { replaceBits(0xe00, (v & 7) << 9); }
  u32 getTag() const { return getTagWord() >> 12; }
  void setTag(u32 v) { replaceBits(0xfffff000, v << 12); }
  void addState(u32 bits) { mTagWord.fetch_or(bits & 0x1ff, std::memory_order_acq_rel); }
  void removeState(u32 bits) { mTagWord.fetch_and(~(bits & 0x1ff), std::memory_order_acq_rel); }
  bool isLoaded() const { return getState() & STATE_LOADED; }
  bool isFailed() const { return getState() & STATE_FAILED; }

  // The rest of a readable stream in one block from `allocator`, for the
  // resources that resolve an image in place; null on an empty stream, a
  // failed allocation or a short read (nothing is kept then). A stream shorter
  // than `minSize` is refused before anything is allocated.
  static u8* readImage(KxStream* stream, KxAllocator* allocator, u32* size, u32 minSize = 1);

 protected:
  // Each class sets its default attributes in its constructor.
  void addAttr(u32 bits) { mAttr.fetch_or(bits, std::memory_order_acq_rel); }

 private:
  friend class sResource;
  friend class rArchive;

  void replaceBits(u32 mask, u32 bits) {
    u32 old = mTagWord.load(std::memory_order_relaxed);
    while (!mTagWord.compare_exchange_weak(old, (old & ~mask) | bits, std::memory_order_acq_rel,
                                           std::memory_order_relaxed)) {
    }
  }

  char mPath[PATH_SIZE];
  std::atomic<s32> mRefCount;  // changed under the manager's lock
  std::atomic<u32> mAttr;
  std::atomic<u32> mTagWord;
  u32 mSize;  // set before the state publishes the load
  u64 mID;
};
