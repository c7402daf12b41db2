#pragma once
// The allocator interface through which all engine memory is obtained, and
// the built-in default allocator over native memory.
#include <atomic>

#include "engine/core/KxObject.h"
#include "engine/core/NativeThread.h"

enum : u16 {
  KX_ALLOC_LOCK = 0x2,         // lock on every operation
  KX_ALLOC_LOCK_MT = 0x4,      // lock only while the multi-thread flag is set
  KX_ALLOC_ZERO_FILL = 0x80,   // zero every block handed out
  KX_ALLOC_WIDE_SPARE = 0x400, // scalable allocator: 8 spare bytes instead of 4
};

class KxAllocator : public KxObject {
  KX_DECLARE_DTI(KxAllocator)
 public:
  KxAllocator();
  ~KxAllocator() override;
  void registerProperties(KxPropertyList* list) override;

  virtual void setup(const char* name, u16 kind, u64 size, u16 attr);             // slot 6
  virtual void* allocate(u64 size, u32 alignment) = 0;                            // slot 7
  virtual void* allocateWithId(u64 size, u32 alignment, u32 classId) = 0;         // slot 8
  virtual void* allocateEx(u64 size, u32 alignment, u32 classId, u32 extra) = 0;  // slot 9
  virtual void free(void* p) = 0;                                                 // slot 10
  virtual u64 getSize(const void* p) const = 0;                                   // slot 11

  const char* getName() const { return mName; }
  u16 getType() const { return mType; }
  u16 getAttr() const { return mAttr.load(std::memory_order_relaxed); }
  // Adds attribute bits (the game main system makes shared heaps lock on
  // every operation); heaps read the word on every operation.
  void addAttr(u16 bits) { mAttr.fetch_or(bits, std::memory_order_relaxed); }
  u32 getOwnerThread() const { return mOwnerThread; }
  u32 getRootIndex() const { return mRootIndex; }
  void setRootIndex(u32 index) { mRootIndex = index; }
  u64 getTotalSize() const { return mTotalSize.load(std::memory_order_relaxed); }
  u64 getUsedSize() const { return mUsedSize.load(std::memory_order_relaxed); }
  u64 getMaxUsedSize() const { return mMaxUsedSize.load(std::memory_order_relaxed); }
  u64 getAvailSize() const { return getTotalSize() - getUsedSize(); }
  // The 32-bit views listed as the "Total", "Used", "Avail" and "Map" properties.
  u32 getTotalSize32() const { return u32(getTotalSize()); }
  u32 getUsedSize32() const { return u32(getUsedSize()); }
  u32 getAvailSize32() const { return u32(getAvailSize()); }
  void setDmy(u32) {}

  // Set while job threads run in parallel.
  static void setMultiThread(bool on) { sMultiThread.store(on, std::memory_order_release); }
  static bool isMultiThread() { return sMultiThread.load(std::memory_order_acquire); }

  // Scoped lock of the base rule: attribute 0x2, or 0x4 with the multi-thread flag.
  class Lock : public NativeScopedLock {
   public:
    explicit Lock(KxAllocator* a) : NativeScopedLock(a->needsLock() ? &a->mMutex : nullptr) {}
  };

  // Adds to the used size lock-free and raises the high-water mark.
  void addUsed(u64 bytes);
  void subUsed(u64 bytes);

 protected:
  bool needsLock() const {
    const u16 attr = mAttr.load(std::memory_order_relaxed);
    return (attr & KX_ALLOC_LOCK) || ((attr & KX_ALLOC_LOCK_MT) && isMultiThread());
  }

  // The statistics change with every operation of every thread: a cache line
  // away from the table pointer and the words each call only reads.
  u8 mStatsGapBefore[64] = {};
  std::atomic<u64> mUsedSize{0};
  std::atomic<u64> mMaxUsedSize{0};
  u8 mStatsGapAfter[64] = {};
  std::atomic<u64> mTotalSize{0};
  char mNameBuffer[32] = {};
  const char* mName = mNameBuffer;
  u16 mType = 0;
  std::atomic<u16> mAttr{0};
  u32 mOwnerThread = 0;
  NativeMutex mMutex;
  u32 mRootIndex = ~0u;
  bool mRegistered = false;

 private:
  static std::atomic<bool> sMultiThread;
};

class KxDefaultAllocator : public KxAllocator {
  KX_DECLARE_DTI(KxDefaultAllocator)
 public:
  ~KxDefaultAllocator() override;
  void setup(const char* name, u16 kind, u64 size, u16 attr) override;
  void* allocate(u64 size, u32 alignment) override { return allocateEx(size, alignment, 0, 0); }
  void* allocateWithId(u64 size, u32 alignment, u32) override { return allocateEx(size, alignment, 0, 0); }
  void* allocateEx(u64 size, u32 alignment, u32 classId, u32 extra) override;
  void free(void* p) override;
  u64 getSize(const void* p) const override;

 private:
  static void statisticsHook();
};
