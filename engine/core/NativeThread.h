#pragma once
// The native threading layer: recursive mutex, auto-reset event, counting
// semaphore, read-write lock, named threads and the table of live threads.
#include <pthread.h>

#include <atomic>

#include "engine/core/KxTypes.h"

struct NativeMutex {
  pthread_mutex_t mutex;
  pthread_mutexattr_t attr;
};

struct NativeEvent {
  bool signalled;
  pthread_mutex_t mutex;
  pthread_cond_t cond;
};

struct NativeSemaphore {
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  s32 count;
  s32 maximum;
};

struct NativeRWLock {
  pthread_rwlock_t lock;
};

struct NativeThreadSlot;

struct NativeThread {
  char name[64];
  NativeThreadSlot* slot;
  pthread_attr_t attr;
  std::atomic<s32> state;  // 0 not created, 1 running, 2 body returned, 3 joined
  s32 priority;
  s32 policy;  // round-robin when set, first-in-first-out otherwise
  s32 slotNumber;
  s32 core;
  void* argument;
  void (*entry)(void*);
};

// Event wait for ever.
constexpr u32 NATIVE_WAIT_INFINITE = 0x80000000u;

// Four-character thread ids.
constexpr u32 NATIVE_THREAD_ID_APP = 0x41707020u;   // 'App '
constexpr u32 NATIVE_THREAD_ID_MAIN = 0x4D61696Eu;  // 'Main'
constexpr int NATIVE_THREAD_SLOTS = 48;
constexpr u32 NATIVE_THREAD_MIN_STACK = 0x4000;
// Linux keeps 15 characters of a thread's name.
constexpr int NATIVE_THREAD_SYSTEM_NAME = 15;

void nativeMutexInit(NativeMutex* m);
void nativeMutexTerm(NativeMutex* m);
void nativeMutexLock(NativeMutex* m);
bool nativeMutexTryLock(NativeMutex* m);
void nativeMutexUnlock(NativeMutex* m);

// Holds a mutex for a scope; a null mutex holds nothing, which is how the
// engine's conditional lock rules are written.
class NativeScopedLock {
 public:
  explicit NativeScopedLock(NativeMutex* m) : mp(m) {
    if (mp) nativeMutexLock(mp);
  }
  ~NativeScopedLock() {
    if (mp) nativeMutexUnlock(mp);
  }
  NativeScopedLock(const NativeScopedLock&) = delete;
  NativeScopedLock& operator=(const NativeScopedLock&) = delete;

 private:
  NativeMutex* mp;
};

void nativeEventInit(NativeEvent* e, bool initialState);
void nativeEventTerm(NativeEvent* e);
void nativeEventSet(NativeEvent* e);
// 1 when signalled (the signal is consumed), 0 on time-out.
int nativeEventWait(NativeEvent* e, u32 milliseconds);

void nativeSemaphoreInit(NativeSemaphore* s, s32 count, s32 maximum);
void nativeSemaphoreTerm(NativeSemaphore* s);
void nativeSemaphoreWait(NativeSemaphore* s);
void nativeSemaphoreSignal(NativeSemaphore* s, s32 n);
s32 nativeSemaphoreGetCount(NativeSemaphore* s);

void nativeRWLockInit(NativeRWLock* l);
void nativeRWLockTerm(NativeRWLock* l);
void nativeRWLockWrite(NativeRWLock* l);
void nativeRWLockWriteUnlock(NativeRWLock* l);
void nativeRWLockRead(NativeRWLock* l);
void nativeRWLockReadUnlock(NativeRWLock* l);

void nativeThreadInit(NativeThread* t);
void nativeThreadSetName(NativeThread* t, const char* name);
void nativeThreadCreate(NativeThread* t, u32 stackSize, void (*entry)(void*), void* argument);
void nativeThreadSetPriority(NativeThread* t, s32 priorityClass);
void nativeThreadSetPolicy(NativeThread* t, s32 roundRobin);
void nativeThreadSetCore(NativeThread* t, s32 core);
void nativeThreadJoin(NativeThread* t);
void nativeThreadTerm(NativeThread* t);
// The stack size a thread record asked for actually gets.
u32 nativeThreadStackSize(const NativeThread* t);

void nativeThreadTableInit();
void nativeThreadTableTerm();
void nativeRegisterAppThread();
void nativeUnregisterAppThread();
void nativeRegisterMainThread();
void nativeUnregisterMainThread();
bool nativeIsAppThreadRegistered();
bool nativeIsMainThreadRegistered();
void nativeSetAppThreadPriority(s32 priorityClass);
void nativeSetMainThreadPriority(s32 priorityClass);
u32 nativeGetCurrentThreadId();

// The platform priority of a class within [minimum, maximum].
int nativePriorityOfClass(s32 priorityClass, int minimum, int maximum);

void nativeSleep(u32 milliseconds);
