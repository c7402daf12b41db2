#pragma once
// Counts the heap calls one thread makes between begin() and end(): this
// test program puts its own malloc family in front of glibc's. Under a
// sanitizer, which owns malloc, nothing is counted and available() is false.
#include "engine/core/KxTypes.h"

namespace kxtest {
struct HeapCount {
  static bool available();
  static void begin();
  static u64 end();
  // A malloc between begin() and end() is seen.
  static bool selfCheck();
};
}  // namespace kxtest
