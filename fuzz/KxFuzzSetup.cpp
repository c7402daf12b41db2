// The engine start-up every fuzz target runs once: the native layer and the
// memory set-up, as the program does.
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeSystem.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  nativeInit();
  createMemoryRoot();
  initMemory();
  return 0;
}
