// Every test program starts the engine as the program entry does: native
// layer, memory root and the start-up memory set-up, then runs its tests.
#include <gtest/gtest.h>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeSystem.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  nativeInit();
  createMemoryRoot();
  initMemory();
  return RUN_ALL_TESTS();
}
