#pragma once
// A lock of the output back end held for a scope, with its rank in the
// order stated at sSound::NativeSystemApple::Graph. Debug builds check every
// acquisition: while a thread holds a ranked lock it takes only a higher
// rank or a mutex it already holds, and the first one out of order stops the
// program.
#include "engine/core/NativeThread.h"

enum class NativeLockRank : u8 { STATE = 1, DECODE = 2, VOICE = 3, RENDER = 4 };

class NativeRankedLock {
 public:
  NativeRankedLock(NativeMutex* mutex, NativeLockRank rank);
  ~NativeRankedLock();
  NativeRankedLock(const NativeRankedLock&) = delete;
  NativeRankedLock& operator=(const NativeRankedLock&) = delete;

 private:
  NativeMutex* mpMutex;
};
