#pragma once
// The resource manager: owns every loaded resource, finds or loads one by
// class record, path and flags, shares it by reference count, loads in the
// background on the "Loader thread", and decodes archive members on a
// "Decode thread-%d" while the archive's own thread streams the archive. The
// background part (loader, batch, decode threads) is in sResourceLoader.cpp.
#include <atomic>

#include "engine/core/KxStream.h"
#include "engine/core/KxString.h"
#include "engine/core/cResource.h"
#include "engine/core/cSystem.h"

class sResource : public cSystem {
  KX_DECLARE_DTI(sResource)
 public:
  // Request flags.
  enum : u32 {
    REQUEST_NOW = 0x1,
    REQUEST_BACKGROUND = 0x2,
    REQUEST_HDD_CACHE = 0x4,      // added while mForceHDDCache is set
    REQUEST_FORCE_BACKGROUND = 0x20,
    REQUEST_CREATE = 0x40,        // make the contents when the file is missing
    REQUEST_FIND = 0x80,          // never create
    REQUEST_MARK = 0x100,         // the result gets mAttr 0x800
    REQUEST_PLACEHOLDER = 0x200,
    REQUEST_QUALITY_0 = 0x1000,
    REQUEST_QUALITY_1 = 0x2000,
    REQUEST_QUALITY_3 = 0x4000,
    REQUEST_QUALITY_4 = 0x8000,
  };

  static constexpr u32 TYPE_MAX = 1024;
  static constexpr u32 TABLE_SIZE = 8192;  // 2,048 buckets of 4 slots
  static constexpr u32 QUEUE_MAX = 1024;
  static constexpr u32 BATCH_JOB_MAX = 4096;
  static constexpr u32 PIECE = 0x20000;       // the batch reads and inflates in 128 KB pieces
  static constexpr u32 RING_RESERVE = 0x40000;  // ring bytes the batch keeps free
  static constexpr u32 DEFAULT_RING = 0x100000;
  static constexpr u32 DECODE_THREADS = 1;

  // One resource class the manager knows, with its extension and default attributes.
  class TypeInfo : public KxObject {
    KX_DECLARE_DTI(TypeInfo)
   public:
    TypeInfo() = default;
    void registerProperties(KxPropertyList* list) override;

    const char* getName() const { return mpType ? mpType->getName() : ""; }
    void setName(const char*) {}
    const char* getSuper() const {
      return mpType && mpType->getParent() ? mpType->getParent()->getName() : "";
    }
    void setSuper(const char*) {}
    u32 getSize() const { return mpType ? mpType->getSize() : 0; }
    void setSize(u32) {}

    u32 mAttr = 0;
    const char* mExt = "";
    const KxDTI* mpType = nullptr;
    char mExtText[16] = {};  // the extension as the class answered it
  };

  // The stream through which a decode thread inflates one batch member
  // (sResourceLoader.h).
  class DecompressStream;

  explicit sResource(u32 ringSize = DEFAULT_RING);
  ~sResource() override;

  static sResource* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;
  void reset() override;  // slot 6: runs the frame-begin step 64 times

  virtual void beginFrame() {}                                                            // slot 10
  virtual cResource* createFromFile(const char* filePath, const KxDTI* type, u32 flags);  // slot 11
  virtual cResource* requestResource(const KxDTI* type, const char* path, u32 flags);     // slot 12
  virtual cResource* loadFromStream(KxStream* stream, const KxDTI* type, const char* path,
                                    u32 quality);                                          // slot 13
  virtual cResource* findResource(u64 key);                                               // slot 14
  virtual void releaseResource(cResource* resource);                                      // slot 15

  void addRefResource(cResource* resource);
  static u64 makeKey(const KxDTI* type, const char* path);
  // Copies a path from data in the resource manager's form: '/' becomes '\',
  // doubled separators collapse and "..\" removes the folder before it. False
  // for a path that would leave the resource root (absolute, "scheme://", or
  // a ".." above its start) or that does not fit in 63 characters.
  static bool normalizePath(char (&out)[cResource::PATH_SIZE], const char* path);
  static u32 qualityOf(u32 flags);
  // The file of a resource; an empty text (false) when it has none.
  bool makePath(char* out, u32 size, const cResource* resource) const;
  void setPatchFolder(bool on, const char* folder);
  void restoreUnloaded();
  void shutdown();
  void buildArchives();

  cResource* createPlaceholder(const KxDTI* type, const char* path, u32 size, u32 quality);
  cResource* loadBackground(const KxDTI* type, const char* path, u64 key, u32 flags);

  // ---- the batch of an archive ----
  void beginBatch(KxStream* stream);
  // Null for a job the batch cannot take: a full table, data out of order or
  // beyond the stream, or a path that is refused.
  cResource* addBatchJob(const char* path, const KxDTI* type, u32 start, u32 compressedSize,
                         u32 unpackedSize, u32 quality);
  // Loads every job; ends the batch begun by beginBatch in every case.
  bool runBatch(cResource* archive);

  // ---- type table ----
  const TypeInfo* findType(const char* extension, bool native, const KxDTI* base) const;
  u32 getTypeCount() const { return mTypeCount; }
  const TypeInfo* getTypeInfo(u32 index) const { return index < mTypeCount ? &mTypeInfo[index] : nullptr; }

  // ---- state ----
  const char* getRootDirectory() const { return mRootDirectory.c_str(); }
  const char* getResourcePath() const { return mResourcePath.c_str(); }
  const char* getNativePath() const { return mNativePath.c_str(); }
  bool isPatchEnabled() const { return mPatchEnable.load(std::memory_order_acquire); }
  const char* getPatchFolder() const { return mPatchFolder.c_str(); }
  void setForceHDDCache(bool on) { mForceHDDCache.store(on, std::memory_order_release); }
  void setForceBackGround(bool on) { mForceBackGround.store(on, std::memory_order_release); }
  bool isBuildComplete() const { return mBuildComplete.load(std::memory_order_acquire); }
  bool isLoaderBusy() const { return mLoaderBusy.load(std::memory_order_acquire); }
  bool isQuit() const { return mQuit.load(std::memory_order_acquire); }
  u32 getPendingCount();
  // Resources in the table, under the lock.
  u32 getResourceCount();

  // Runs the render system's pending resource commands after an unload or a
  // restore; the render system sets it, and until then nothing runs.
  using SyncFunc = void (*)();
  static void setSyncFunc(SyncFunc func) { sSyncFunc.store(func, std::memory_order_release); }
  static void syncResources() {
    if (SyncFunc f = sSyncFunc.load(std::memory_order_acquire)) f();
  }

 protected:
  cResource* loadNow(const KxDTI* type, const char* path, u64 key, u32 flags);

 private:
  struct DecodeThread {
    NativeThread thread;
    NativeEvent start;
    NativeEvent done;
    sResource* owner;
    u32 index;
  };
  struct BatchJob {
    cResource* resource;
    u32 start;
    u32 unpackedSize;
    u32 compressedSize;
    u32 consumed;
    u32 flags;   // bit 0 done, bit 1 decoded, bits 2-31 the decode thread
    bool owned;  // the batch made the placeholder, so it is the batch's to fill
    bool failed;
  };
  enum : u32 { JOB_DONE = 0x1, JOB_DECODED = 0x2 };

  // A placeholder entry; *created tells whether this call made it.
  cResource* placeholder(const KxDTI* type, const char* path, u32 size, u32 quality, bool* created);
  // An instance of a resource class; null for a record that is not one.
  static cResource* createInstance(const KxDTI* type);
  void buildTypeInfos();
  // The loader and decode records and the batch's ring; the threads.
  void initBackground(u32 ringSize);
  void termBackground();
  void startThreads();
  void stopThreads();
  u32 nextSequence() { return mSequence.fetch_add(1, std::memory_order_acq_rel); }
  void markLoaded(cResource* resource) {
    resource->setTag(nextSequence());
    resource->addState(cResource::STATE_LOADED);
  }
  // Reads a resource from its own file on the calling thread.
  bool readFromFile(cResource* resource, u32 fileFlags, bool mayCreate);
  // For a request to load now (flags), a found entry that the loader has
  // still to finish is polled until it has: the result is loaded, or null.
  cResource* waitForBackground(cResource* resource, u32 flags);

  // ---- the table, under the system lock ----
  cResource* lookupLocked(u64 key);  // with clean-up; raises the count of a hit
  bool insertLocked(cResource* resource);
  void removeLocked(cResource* resource);

  // ---- threads ----
  static void loaderEntry(void* self);
  void loaderMain();
  void loadQueued(cResource* resource);
  static void decodeEntry(void* record);
  void decodeMain(DecodeThread* record);
  void decodeJob(u32 index);
  void endBatch();

  friend class DecompressStream;

  static std::atomic<sResource*> spInstance;
  static std::atomic<SyncFunc> sSyncFunc;

  TypeInfo mTypeInfo[TYPE_MAX];
  u32 mTypeCount = 0;

  KxString mRootDirectory;
  KxString mResourcePath;
  KxString mNativePath;
  KxString mResourceFolder;
  KxString mNativeFolder;

  cResource* mpTable[TABLE_SIZE] = {};

  std::atomic<bool> mOptimizeEnable{false};
  std::atomic<bool> mBuildComplete{false};
  std::atomic<bool> mForceHDDCache{false};
  std::atomic<bool> mForceBackGround{false};
  std::atomic<bool> mQuit{false};

  // Loader.
  NativeThread mLoaderThread;
  NativeSemaphore mQueueSemaphore;
  cResource* mpQueue[QUEUE_MAX] = {};
  u32 mQueueCount = 0;  // under the system lock
  char mCurrentPath[cResource::PATH_SIZE] = {};
  u32 mCurrentAttr = 0;
  std::atomic<bool> mLoaderBusy{false};
  bool mThreadsStarted = false;

  // Decode threads and the batch. The batch's fields change under its mutex;
  // the gate keeps one batch at a time from begin to end.
  DecodeThread mDecode[DECODE_THREADS];
  NativeMutex mBatchGate;
  NativeMutex mBatchMutex;
  KxStream* mpBatchStream = nullptr;
  u8* mpRing = nullptr;
  u32 mRingSize = 0;
  u32 mBatchEnd = 0;  // bytes of the batch stream from the batch's start
  u32 mReadPosition = 0;
  u32 mNeededPosition = 0;
  u32 mJobCount = 0;
  u32 mClaim = 0;
  u32 mFinished = 0;
  bool mAbort = false;
  bool mBatchValid = false;  // the jobs added so far are all good
  cResource* mpBatchArchive = nullptr;
  BatchJob mJobs[BATCH_JOB_MAX] = {};

  std::atomic<bool> mPatchEnable{false};
  KxString mPatchFolder;
  std::atomic<u32> mSequence{1};
};
