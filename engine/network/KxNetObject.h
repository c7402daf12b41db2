#pragma once
// The base of the network library's objects that more than one thread may
// touch: each guards itself with its own recursive mutex and carries a sticky
// fatal record that callers poll. The first record stays until cleared. The
// error number is atomic, so isFatal may be asked without the lock from any
// thread.
#include <atomic>

#include "engine/core/KxObject.h"
#include "engine/core/NativeThread.h"

class KxPropertyList;

// Fatal numbers of the library (the top bit is set in every one).
enum : u32 {
  KX_NET_FATAL_OPEN_LEVEL_ZERO = 0x80000002,  // an open asked for level 0
  KX_NET_FATAL_NOT_AVAILABLE = 0x80000003,
  KX_NET_FATAL_SHUT_DOWN = 0x80000006,        // destroyed with jobs pending
  KX_NET_FATAL_NO_CORE = 0x80000008,
  KX_NET_FATAL_OPEN_FAILED = 0x80000012,      // or no invite data
  KX_NET_FATAL_UNREACHABLE = 0x80000032,      // the network is no longer reachable
  KX_NET_FATAL_LEVEL_FELL = 0x80000033,       // the level fell from 2 to 0
  KX_NET_FATAL_OPEN_REFUSED = 0x80000037,     // an open failed with native reason 6
  KX_NET_FATAL_ACHIEVEMENT_SHUT_DOWN = 0x800b0006,
};
// The native code of a record without one.
constexpr s32 KX_NET_NATIVE_NONE = s32(0x80000000u);

class KxNetObject : public KxObject {
  KX_DECLARE_DTI(KxNetObject)
 public:
  struct Fatal {
    s32 mNo = 0;
    s32 mCause = 0;
    s32 mNative = 0;
  };

  KxNetObject();
  ~KxNetObject() override;
  KxNetObject(const KxNetObject&) = delete;
  KxNetObject& operator=(const KxNetObject&) = delete;
  void registerProperties(KxPropertyList* list) override;

  virtual bool isFatal() const;                          // slot 6
  virtual void getFatal(Fatal* out) const;               // slot 7
  virtual void clearFatal();                             // slot 8
  virtual void setFatal(const Fatal* record);            // slot 9
  virtual void setFatal(s32 no, s32 cause, s32 native);  // slot 10

  // The lock every operation of a thread-safe object takes; recursive. lock
  // says whether it locked, and unlock(true) gives back only that.
  bool lock() const;
  void unlock(bool locked) const;
  class Scope {
   public:
    explicit Scope(const KxNetObject* o) : mp(o), mLocked(o->lock()) {}
    ~Scope() { mp->unlock(mLocked); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    const KxNetObject* mp;
    bool mLocked;
  };

  bool isThreadSafe() const { return mIsThreadSafe; }
  void setThreadSafe(bool on) { mIsThreadSafe = on; }
  s32 getLockCount() const { return mLockCount.load(std::memory_order_relaxed); }

 private:
  s32 getFatalNo() const { return mFatalNo.load(std::memory_order_acquire); }

  mutable NativeMutex mMutex;
  bool mIsThreadSafe = true;
  // Changed only under the lock; atomic so that a property read elsewhere is no race.
  mutable std::atomic<s32> mLockCount{0};
  std::atomic<s32> mFatalNo{0};
  s32 mFatalCause = 0;
  s32 mFatalNative = 0;
};

// The library's log level: 3 at start; the network system's "LogLevel"
// property reads and writes it, nothing else reads it.
struct KxNetLog {
  static s32 getLevel() { return sLevel.load(std::memory_order_relaxed); }
  static void setLevel(s32 level) { sLevel.store(level, std::memory_order_relaxed); }

 private:
  static std::atomic<s32> sLevel;
};
