#pragma once
// The engine start the benchmarks share: the native layer and the memory
// root with its heaps, once per program.
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeSystem.h"

namespace kxbench {

inline void startEngine() {
  static const bool started = [] {
    nativeInit();
    createMemoryRoot();
    initMemory();
    return true;
  }();
  (void)started;
}

}  // namespace kxbench
