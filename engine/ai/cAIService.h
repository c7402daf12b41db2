#pragma once
// The base of the AI system's services: named objects that the system updates
// in its first or its second pass each frame.
#include <atomic>

#include "engine/ai/cAIObject.h"
#include "engine/core/NativeThread.h"

class sAI;
struct KxVector3;

class cAIService : public cAIObject {
  KX_DECLARE_DTI(cAIService)
 public:
  // Flag bits.
  enum : u32 {
    FLAG_SECOND_PASS = 1,  // runs in the second pass instead of the first
    FLAG_PAUSABLE = 2,     // stops while the main system is paused
  };

  cAIService();
  ~cAIService() override;
  cAIService(const cAIService&) = delete;
  cAIService& operator=(const cAIService&) = delete;

  void registerProperties(KxPropertyList* list) override;

  virtual void onFirstHook() {}                                                   // slot 6
  virtual void update() {}                                                        // slot 7
  virtual void onDebugMenuHook(KxPropertyList*) {}                                // slot 8: never called
  virtual void onLastHook(const KxVector3& offset, const KxVector3& origin) {     // slot 9
    (void)offset;
    (void)origin;
  }

  // The service's mutex, taken only while the AI system's own lock flag or
  // the process-wide multi-thread flag is set. A thread that holds it takes
  // it again whatever the flags say, so lock and unlock always pair up.
  void lock();
  void unlock();
  class Lock {
   public:
    explicit Lock(cAIService* s) : mpService(s) { s->lock(); }
    ~Lock() { mpService->unlock(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    cAIService* mpService;
  };

  const char* getName() const { return mName.c_str(); }
  u32 getID() const { return mID; }
  u32 getFlags() const { return mFlags; }
  void setFlags(u32 flags) { mFlags = flags; }
  cAIService* getNext() const { return mpNext; }
  cAIService* getPrev() const { return mpPrev; }

  // The registered name of the service's class; the writer ignores its text.
  const char* getDTIName() const { return getDTI()->getName(); }
  void setDTIName(const char*) {}

 private:
  friend class sAI;
  static const void* threadTag() {
    static thread_local const char tag = 0;
    return &tag;
  }

  KxString mName;
  u32 mID = 0;
  u32 mFlags = 0;
  NativeMutex mMutex;
  std::atomic<const void*> mLockOwner{nullptr};
  u32 mLockDepth = 0;  // written only by the thread holding the mutex
  cAIService* mpPrev = nullptr;
  cAIService* mpNext = nullptr;
};
