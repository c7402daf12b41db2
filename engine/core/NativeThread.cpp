/*
 * Wraps pthreads into locks, an event, a semaphore and named threads, and keeps a fixed table of
 * the threads it knows. A created thread takes a slot, runs its entry inside threadBody and gives
 * the slot back only in nativeThreadJoin; the application and main threads register themselves
 * into the same slots. Slots are taken and freed under the table's mutex, while id lookups read
 * the atomics without it. nativeThreadTableInit has to run before threads are created or
 * registered, and it needs native memory.
 */
#include "engine/core/NativeThread.h"

#include <errno.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/KxDebugReport.h"
#include "engine/core/NativeAutoreleasePool.h"
#include "engine/core/NativeMemory.h"

// handle means something only while inUse is set. Both are atomic because id lookups read them
// without the table's mutex.
struct NativeThreadSlot {
  std::atomic<bool> inUse;
  std::atomic<pthread_t> handle;
};

namespace {

// app and main point into slot, or are null while no such thread is registered.
struct ThreadTable {
  NativeThreadSlot slot[NATIVE_THREAD_SLOTS];
  std::atomic<NativeThreadSlot*> app;
  std::atomic<NativeThreadSlot*> main;
  NativeMutex mutex;
};

std::atomic<ThreadTable*> sTable{nullptr};

// For callers that cannot work without the table; nativeGetCurrentThreadId reads sTable itself so
// that it can answer 0 instead.
ThreadTable* table() {
  ThreadTable* t = sTable.load(std::memory_order_acquire);
  if (!t) nativeFatalError("Thread table is not initialised.\n");
  return t;
}

// Claims the first free slot; finding none among the 48 is a fatal error.
NativeThreadSlot* takeSlot(pthread_t handle) {
  ThreadTable* t = table();
  nativeMutexLock(&t->mutex);
  for (auto& s : t->slot) {
    if (!s.inUse.load(std::memory_order_relaxed)) {
      // The handle goes in before the release store of inUse, so a lookup that sees the slot in
      // use also sees this handle and not the previous owner's.
      s.handle.store(handle, std::memory_order_relaxed);
      s.inUse.store(true, std::memory_order_release);
      nativeMutexUnlock(&t->mutex);
      return &s;
    }
  }
  nativeMutexUnlock(&t->mutex);
  nativeFatalError("Thread handle overflow!\n");
}

// The handle stays behind; the scan in nativeGetCurrentThreadId tests inUse first and so skips it.
void freeSlot(NativeThreadSlot* s) {
  ThreadTable* t = table();
  nativeMutexLock(&t->mutex);
  s->inUse.store(false, std::memory_order_release);
  nativeMutexUnlock(&t->mutex);
}

// Absolute CLOCK_MONOTONIC deadline ms from now; immune to wall-clock changes.
timespec deadlineIn(u32 ms) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Sum the nanoseconds first, then carry. With 700000000 ns on the clock and ms = 2500, ns is
  // 1200000000, so tv_sec grows by 2 + 1 and tv_nsec becomes 200000000. pthread_cond_timedwait
  // rejects a tv_nsec of a full second or more.
  u64 ns = u64(now.tv_nsec) + u64(ms % 1000) * 1000000u;
  now.tv_sec += ms / 1000 + ns / 1000000000u;
  now.tv_nsec = long(ns % 1000000000u);
  return now;
}

// A condition variable measures deadlines on the wall clock by default. It must use the same clock
// as deadlineIn, or timed waits would compare unrelated times.
void initMonotonicCond(pthread_cond_t* cond) {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(cond, &attr);
  pthread_condattr_destroy(&attr);
}

void applyPriority(pthread_t handle, s32 priorityClass, bool roundRobin) {
  int policy = roundRobin ? SCHED_RR : SCHED_FIFO;
  sched_param param{};
  param.sched_priority =
      nativePriorityOfClass(priorityClass, sched_get_priority_min(policy), sched_get_priority_max(policy));
  // A refused real-time priority is ignored.
  pthread_setschedparam(handle, policy, &param);
}

// Runs on the new thread. It reads the name and entry from the record and writes state after the
// entry returns, so the record has to outlive the thread.
void* threadBody(void* argument) {
  auto* t = static_cast<NativeThread*>(argument);
  native::beginAutoreleasePool();
  if (!t->slot || !t->slot->inUse.load(std::memory_order_acquire)) nativeFatalError("Unused thread!\n");
  // The creator stores the handle too; storing it here first keeps the
  // thread's own id lookups right from its first instruction.
  t->slot->handle.store(pthread_self(), std::memory_order_release);
  // Linux keeps 15 characters; the record keeps the whole name.
  char systemName[NATIVE_THREAD_SYSTEM_NAME + 1] = {};
  // The buffer starts zeroed, so a copy stopped at 15 characters keeps its terminator.
  // pthread_setname_np refuses a longer name instead of cutting it.
  std::memcpy(systemName, t->name, strnlen(t->name, NATIVE_THREAD_SYSTEM_NAME));
  if (systemName[0]) pthread_setname_np(pthread_self(), systemName);
  t->entry(t->argument);
  // State 2 still owns a slot and an unjoined pthread; nativeThreadJoin releases both.
  t->state.store(2, std::memory_order_release);
  native::endAutoreleasePool();
  return nullptr;
}

}  // namespace

// ---- mutex ----

void nativeMutexInit(NativeMutex* m) {
  // Recursive: the owner may lock again, by nativeMutexTryLock too, and must unlock once for each
  // successful lock.
  pthread_mutexattr_init(&m->attr);
  pthread_mutexattr_settype(&m->attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m->mutex, &m->attr);
}

void nativeMutexTerm(NativeMutex* m) {
  pthread_mutex_destroy(&m->mutex);
  pthread_mutexattr_destroy(&m->attr);
}

void nativeMutexLock(NativeMutex* m) { pthread_mutex_lock(&m->mutex); }
bool nativeMutexTryLock(NativeMutex* m) { return pthread_mutex_trylock(&m->mutex) == 0; }
void nativeMutexUnlock(NativeMutex* m) { pthread_mutex_unlock(&m->mutex); }

// ---- auto-reset event ----

void nativeEventInit(NativeEvent* e, bool initialState) {
  e->signalled = initialState;
  pthread_mutex_init(&e->mutex, nullptr);
  initMonotonicCond(&e->cond);
}

void nativeEventTerm(NativeEvent* e) {
  pthread_cond_destroy(&e->cond);
  pthread_mutex_destroy(&e->mutex);
}

// Signals do not add up: two sets before a wait let only one wait through.
void nativeEventSet(NativeEvent* e) {
  pthread_mutex_lock(&e->mutex);
  if (!e->signalled) {
    e->signalled = true;
    pthread_cond_signal(&e->cond);
  }
  pthread_mutex_unlock(&e->mutex);
}

int nativeEventWait(NativeEvent* e, u32 milliseconds) {
  pthread_mutex_lock(&e->mutex);
  if (!e->signalled) {
    if (milliseconds == NATIVE_WAIT_INFINITE) {
      while (!e->signalled) pthread_cond_wait(&e->cond, &e->mutex);
    } else {
      // The deadline is absolute, so waking early and waiting again does not lengthen the
      // time-out.
      timespec deadline = deadlineIn(milliseconds);
      while (!e->signalled) {
        // A signal that arrives together with the time-out still counts as success, hence the
        // second look at signalled.
        if (pthread_cond_timedwait(&e->cond, &e->mutex, &deadline) == ETIMEDOUT && !e->signalled) {
          pthread_mutex_unlock(&e->mutex);
          return 0;
        }
      }
    }
  }
  // Cleared while the mutex is held, so one set releases a single waiter; others that wake find
  // the flag down and go on waiting.
  e->signalled = false;
  pthread_mutex_unlock(&e->mutex);
  return 1;
}

// ---- counting semaphore ----

void nativeSemaphoreInit(NativeSemaphore* s, s32 count, s32 maximum) {
  pthread_mutex_init(&s->mutex, nullptr);
  // Semaphore waits have no time-out, so the default clock will do here.
  pthread_cond_init(&s->cond, nullptr);
  s->count = count;
  s->maximum = maximum;
}

void nativeSemaphoreTerm(NativeSemaphore* s) {
  pthread_cond_destroy(&s->cond);
  pthread_mutex_destroy(&s->mutex);
}

// The count is tested again after each wake-up, because another waiter may have taken it first. It
// therefore never drops below zero here when it started at zero or more.
void nativeSemaphoreWait(NativeSemaphore* s) {
  pthread_mutex_lock(&s->mutex);
  while (s->count == 0) pthread_cond_wait(&s->cond, &s->mutex);
  --s->count;
  pthread_mutex_unlock(&s->mutex);
}

void nativeSemaphoreSignal(NativeSemaphore* s, s32 n) {
  // A count of zero or less would lower the count below what waits test for.
  if (n <= 0) return;
  pthread_mutex_lock(&s->mutex);
  // At the maximum the signal is dropped. With count 3, maximum 5 and n = 4 the room is 2, so the
  // count becomes 5 and the other two are lost.
  if (s->count < s->maximum) {
    // Compared against the room left, so the sum never leaves the s32 range.
    s->count = n >= s->maximum - s->count ? s->maximum : s->count + n;
    // n may free several waiters, so all are woken and those that find the count at zero sleep
    // again.
    pthread_cond_broadcast(&s->cond);
  }
  pthread_mutex_unlock(&s->mutex);
}

// A snapshot: other threads may change the count as soon as the mutex is released.
s32 nativeSemaphoreGetCount(NativeSemaphore* s) {
  pthread_mutex_lock(&s->mutex);
  s32 c = s->count;
  pthread_mutex_unlock(&s->mutex);
  return c;
}

// ---- read-write lock ----

void nativeRWLockInit(NativeRWLock* l) { pthread_rwlock_init(&l->lock, nullptr); }
void nativeRWLockTerm(NativeRWLock* l) { pthread_rwlock_destroy(&l->lock); }
void nativeRWLockWrite(NativeRWLock* l) { pthread_rwlock_wrlock(&l->lock); }
void nativeRWLockWriteUnlock(NativeRWLock* l) { pthread_rwlock_unlock(&l->lock); }
void nativeRWLockRead(NativeRWLock* l) { pthread_rwlock_rdlock(&l->lock); }
void nativeRWLockReadUnlock(NativeRWLock* l) { pthread_rwlock_unlock(&l->lock); }

// ---- threads ----

int nativePriorityOfClass(s32 priorityClass, int minimum, int maximum) {
  const int mid = (maximum + minimum) / 2;
  switch (priorityClass) {
    case 1: return mid + 1;
    case 2: return mid + 2;
    case 3: return mid - 1;
    case 4: return mid - 2;
    case 5: return maximum;
    case 6: return minimum;
    default: return mid;
  }
}

// Must come before the other calls on a record, since they decide by state and slot. attr is left
// alone until nativeThreadCreate.
void nativeThreadInit(NativeThread* t) {
  t->name[0] = '\0';
  t->slot = nullptr;
  t->state.store(0);
  t->priority = 0;
  t->policy = 0;
  t->slotNumber = 0;
  t->core = -1;
  t->argument = nullptr;
  t->entry = nullptr;
}

// Keeps 63 characters. threadBody reads the name as it starts, so a later change does not reach
// the system's name.
void nativeThreadSetName(NativeThread* t, const char* name) {
  std::snprintf(t->name, sizeof t->name, "%s", name ? name : "");
}

void nativeThreadCreate(NativeThread* t, u32 stackSize, void (*entry)(void*), void* argument) {
  stackSize = std::max(stackSize, NATIVE_THREAD_MIN_STACK);
  t->entry = entry;
  t->argument = argument;
  if (pthread_attr_init(&t->attr) != 0) nativeFatalError("Cannot initialize thread attribute.\n");
  if (pthread_attr_setstacksize(&t->attr, stackSize) != 0) nativeFatalError("Fail to set stack size.\n");
  // The real handle is not known until pthread_create returns, but the body needs its slot at
  // once, so the slot is claimed with an empty handle.
  t->slot = takeSlot(pthread_t{});
  // One-based, to match nativeGetCurrentThreadId: the slot at index 4 gives 5, and 0 stays free
  // for an unknown thread.
  t->slotNumber = s32(t->slot - table()->slot) + 1;
  // Set before the thread exists. A short entry could already have stored 2, and a later store of
  // 1 would overwrite it.
  t->state.store(1, std::memory_order_release);
  pthread_t handle;
  if (pthread_create(&handle, &t->attr, &threadBody, t) != 0) nativeFatalError("Fail to create thread.\n");
  t->slot->handle.store(handle, std::memory_order_release);
}

// Valid between create and join, the span in which attr is initialised.
u32 nativeThreadStackSize(const NativeThread* t) {
  size_t size = 0;
  pthread_attr_getstacksize(&t->attr, &size);
  return u32(size);
}

void nativeThreadSetPriority(NativeThread* t, s32 priorityClass) {
  t->priority = priorityClass;
  // Only state 1 reaches the system; otherwise just the field changes. After a join slot is null,
  // and this test keeps it from being read.
  if (t->state.load(std::memory_order_acquire) == 1)
    applyPriority(t->slot->handle.load(std::memory_order_acquire), t->priority, t->policy != 0);
}

void nativeThreadSetPolicy(NativeThread* t, s32 roundRobin) {
  t->policy = roundRobin;
  if (t->state.load(std::memory_order_acquire) == 1)
    applyPriority(t->slot->handle.load(std::memory_order_acquire), t->priority, t->policy != 0);
}

void nativeThreadSetCore(NativeThread* t, s32 core) { t->core = core; }

// In state 0 or 3 there is nothing to release, so a second join, or nativeThreadTerm after a join,
// only stores 3 again.
void nativeThreadJoin(NativeThread* t) {
  s32 state = t->state.load(std::memory_order_acquire);
  if (state == 1 || state == 2) {
    pthread_join(t->slot->handle.load(std::memory_order_acquire), nullptr);
    // Freed after pthread_join, so the thread's id stays its own until it has ended.
    freeSlot(t->slot);
    t->slot = nullptr;
    pthread_attr_destroy(&t->attr);
  }
  t->state.store(3, std::memory_order_release);
}

void nativeThreadTerm(NativeThread* t) { nativeThreadJoin(t); }

// ---- thread table ----

void nativeThreadTableInit() {
  if (sTable.load()) return;
  void* memory = native::memory::allocate(0, sizeof(ThreadTable));
  if (!memory) nativeFatalError("Cannot allocate the thread table.\n");
  auto* t = new (memory) ThreadTable;
  for (auto& s : t->slot) {
    s.inUse.store(false);
    s.handle.store(pthread_t{});
  }
  t->app.store(nullptr);
  t->main.store(nullptr);
  nativeMutexInit(&t->mutex);
  // Published last with release, so a thread that sees the pointer also sees initialised slots and
  // mutex.
  sTable.store(t, std::memory_order_release);
}

void nativeThreadTableTerm() {
  // Cleared before the block is released: later id lookups answer 0, and calls through table() end
  // in the fatal error.
  ThreadTable* t = sTable.exchange(nullptr);
  if (!t) return;
  nativeMutexTerm(&t->mutex);
  t->~ThreadTable();
  native::memory::free(0, t);
}

void nativeRegisterAppThread() {
  ThreadTable* t = table();
  if (t->app.load()) nativeFatalError("Application thread is already registered.\n");
  t->app.store(takeSlot(pthread_self()), std::memory_order_release);
}

void nativeUnregisterAppThread() {
  ThreadTable* t = table();
  // The pointer is cleared first, so the slot no longer stands for the application thread when
  // another thread can take it.
  NativeThreadSlot* s = t->app.exchange(nullptr);
  if (!s) nativeFatalError("No application thread available.\n");
  freeSlot(s);
}

void nativeRegisterMainThread() {
  ThreadTable* t = table();
  if (t->main.load()) nativeFatalError("Main thread is already registered.\n");
  t->main.store(takeSlot(pthread_self()), std::memory_order_release);
}

void nativeUnregisterMainThread() {
  ThreadTable* t = table();
  NativeThreadSlot* s = t->main.exchange(nullptr);
  if (!s) nativeFatalError("No main thread available.\n");
  freeSlot(s);
}

bool nativeIsAppThreadRegistered() { return table()->app.load() != nullptr; }
bool nativeIsMainThreadRegistered() { return table()->main.load() != nullptr; }

void nativeSetAppThreadPriority(s32 priorityClass) {
  NativeThreadSlot* s = table()->app.load(std::memory_order_acquire);
  if (!s) nativeFatalError("No application thread available.\n");
  applyPriority(s->handle.load(std::memory_order_acquire), priorityClass, false);
}

void nativeSetMainThreadPriority(s32 priorityClass) {
  NativeThreadSlot* s = table()->main.load(std::memory_order_acquire);
  if (!s) nativeFatalError("No main thread available.\n");
  applyPriority(s->handle.load(std::memory_order_acquire), priorityClass, false);
}

u32 nativeGetCurrentThreadId() {
  ThreadTable* t = sTable.load(std::memory_order_acquire);
  if (!t) return 0;
  const pthread_t self = pthread_self();
  // The application and main threads also sit in the slot array, so they are tested first; the
  // scan would return their slot numbers instead of the four-character ids.
  if (NativeThreadSlot* s = t->app.load(std::memory_order_acquire);
      s && pthread_equal(s->handle.load(std::memory_order_acquire), self))
    return NATIVE_THREAD_ID_APP;
  if (NativeThreadSlot* s = t->main.load(std::memory_order_acquire);
      s && pthread_equal(s->handle.load(std::memory_order_acquire), self))
    return NATIVE_THREAD_ID_MAIN;
  for (int i = 0; i < NATIVE_THREAD_SLOTS; ++i) {
    const NativeThreadSlot& s = t->slot[i];
    if (s.inUse.load(std::memory_order_acquire) && pthread_equal(s.handle.load(std::memory_order_acquire), self))
      return u32(i + 1);
  }
  return 0;
}

void nativeSleep(u32 milliseconds) {
  // When a signal interrupts it, nanosleep writes the time left into ts, so the loop sleeps only
  // the remainder. 1500 ms starts as 1 s and 500000000 ns.
  timespec ts{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}
