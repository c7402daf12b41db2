/*
 * Holds a mutex for the life of a scope object and, unless NDEBUG is defined, records the thread's
 * held ranks so that a lock taken out of order aborts with a message.
 */
#include "engine/sound/NativeLockOrder.h"

#include <cstdio>
#include <cstdlib>

#ifndef NDEBUG
namespace {

// The ranked locks this thread holds, innermost last.
struct Held {
  static constexpr u32 DEPTH = 16;
  NativeMutex* mutex[DEPTH];
  u8 rank[DEPTH];
  u32 count = 0;
};
thread_local Held tHeld;

void take(NativeMutex* m, NativeLockRank rank) {
  Held& h = tHeld;
  const u8 r = u8(rank);
  // Taking a lock this thread already holds adds no order.
  bool held = false;
  for (u32 i = 0; i < h.count && i < Held::DEPTH; ++i) held = held || h.mutex[i] == m;
  if (h.count && !held) {
    const u32 top = (h.count < Held::DEPTH ? h.count : Held::DEPTH) - 1;
    // Equal ranks fail too: with one voice's mLock innermost, taking another voice's mLock aborts.
    if (r <= h.rank[top]) {
      std::fprintf(stderr, "NativeRankedLock: a rank %u lock taken while holding rank %u\n", unsigned(r),
                   unsigned(h.rank[top]));
      std::abort();
    }
  }
  if (h.count < Held::DEPTH) {
    h.mutex[h.count] = m;
    h.rank[h.count] = r;
  }
  // Counted even past the 16 recorded entries, so that give stays balanced.
  ++h.count;
}

void give(NativeMutex*) {
  Held& h = tHeld;
  if (h.count) --h.count;
}

}  // namespace
#endif

NativeRankedLock::NativeRankedLock(NativeMutex* mutex, NativeLockRank rank) : mpMutex(mutex) {
#ifndef NDEBUG
  // Checked before locking, since a deadlock would leave no chance to report it.
  take(mutex, rank);
#else
  (void)rank;
#endif
  nativeMutexLock(mutex);
}

NativeRankedLock::~NativeRankedLock() {
  nativeMutexUnlock(mpMutex);
#ifndef NDEBUG
  give(mpMutex);
#endif
}
