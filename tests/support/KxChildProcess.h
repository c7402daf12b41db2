#pragma once
// Tests that build an application procedure or run the platform shell change
// process-wide state for good: the framework object owns the memory root and
// the application thread, and the shell's teardown ends the native layer. Such
// tests run in a child process that starts from the state the program starts
// from.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxTypes.h"

// The test start-up created the memory root; in the program the procedure's
// framework object creates it.
inline void kxChildStart() { destroyMemoryRoot(); }

// Ends the child at once: status 0 when no expectation failed, 1 otherwise.
// The child's failures go to standard error, which the parent shows. _exit,
// not _Exit: the thread sanitizer hooks _exit and turns a race it reported
// in the child into a failing status.
[[noreturn]] inline void kxChildFinish() {
  if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
    const ::testing::TestResult* result = test->result();
    for (int i = 0; i < result->total_part_count(); ++i) {
      const ::testing::TestPartResult& part = result->GetTestPartResult(i);
      if (part.failed())
        std::fprintf(stderr, "%s:%d: Failure\n%s\n", part.file_name() ? part.file_name() : "(unknown)",
                     part.line_number(), part.message());
    }
  }
  std::fflush(stderr);
  _exit(::testing::Test::HasFailure() ? 1 : 0);
}

// Runs the statements in a child process and expects it to end with status 0.
#define KX_EXPECT_IN_CHILD(...)                                                                   \
  EXPECT_EXIT(                                                                                    \
      {                                                                                           \
        kxChildStart();                                                                           \
        __VA_ARGS__;                                                                              \
        kxChildFinish();                                                                          \
      },                                                                                          \
      ::testing::ExitedWithCode(0), "")

// Polls until the condition holds; false when it did not within the limit.
template <class Condition>
bool kxWaitUntil(Condition condition, u32 milliseconds = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
