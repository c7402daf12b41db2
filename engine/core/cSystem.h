#pragma once
// The base of every system: a singleton the main system creates once and
// calls every frame.
#include <atomic>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxObject.h"
#include "engine/core/NativeThread.h"

struct KxVector3;

class cSystem : public KxObject {
  KX_DECLARE_DTI(cSystem)
 public:
  cSystem();
  ~cSystem() override;

  virtual void reset() {}                                                 // slot 6
  virtual void update() {}                                                // slot 7: per frame
  virtual void addDebugMenu(KxPropertyList*) {}                           // slot 8
  virtual void shiftOrigin(const KxVector3& offset, const KxVector3& origin) {  // slot 9
    (void)offset;
    (void)origin;
  }

  // The lock rule: take the mutex when the system's own lock flag or the
  // process-wide multi-thread flag is set. The scope remembers whether it
  // locked, so a flag that changes inside it cannot unbalance the mutex.
  bool needsLock() const { return mOwnLock || isMultiThread(); }
  // The same rule without a scope: unlock() gives back exactly what lock()
  // took on the calling thread.
  void lock() {
    if (!needsLock()) return;
    nativeMutexLock(&mMutex);
    mLockOwner.store(threadTag(), std::memory_order_relaxed);
    ++mLockDepth;
  }
  void unlock() {
    if (mLockOwner.load(std::memory_order_relaxed) != threadTag()) return;
    if (--mLockDepth == 0) mLockOwner.store(nullptr, std::memory_order_relaxed);
    nativeMutexUnlock(&mMutex);
  }
  class Lock {
   public:
    explicit Lock(cSystem* s) : mp(s->needsLock() ? s : nullptr) {
      if (mp) nativeMutexLock(&mp->mMutex);
    }
    ~Lock() {
      if (mp) nativeMutexUnlock(&mp->mMutex);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    cSystem* mp;
  };

  void setOwnLock(bool on) { mOwnLock = on; }
  bool getOwnLock() const { return mOwnLock; }
  // Set only while a job batch runs on more than one thread. The allocators
  // keep their own copy; both change together.
  static void setMultiThread(bool on) {
    sMultiThread.store(on, std::memory_order_release);
    KxAllocator::setMultiThread(on);
  }
  static bool isMultiThread() { return sMultiThread.load(std::memory_order_acquire); }

 protected:
  NativeMutex mMutex;
  bool mOwnLock = false;

 private:
  // An address unique to the calling thread.
  static const void* threadTag() {
    static thread_local const char tag = 0;
    return &tag;
  }

  // The thread holding the mutex through lock(), and how often; written only
  // by that thread while it holds the mutex.
  std::atomic<const void*> mLockOwner{nullptr};
  u32 mLockDepth = 0;
  static std::atomic<bool> sMultiThread;
};
