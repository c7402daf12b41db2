#pragma once
// Shared helpers of the allocator tests: a scope that chooses whether heaps
// created inside it run their own code or route to the platform allocator
// (whatever the build's default), and a report handler that prints the
// message so that death tests can match it.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxScalableAllocator.h"

class KxHeapRoute {
 public:
  explicit KxHeapRoute(bool passthrough) : mSaved(KxScalableAllocator::getPassthroughDefault()) {
    KxScalableAllocator::setPassthroughDefault(passthrough);
  }
  ~KxHeapRoute() { KxScalableAllocator::setPassthroughDefault(mSaved); }
  KxHeapRoute(const KxHeapRoute&) = delete;
  KxHeapRoute& operator=(const KxHeapRoute&) = delete;

 private:
  bool mSaved;
};

inline void kxPrintReport(const char* message, void*) { std::fputs(message, stderr); }

// The statement must end the process through the fatal report with a message matching regex.
#define EXPECT_KX_REPORT(statement, regex)                                  \
  EXPECT_EXIT(                                                              \
      {                                                                     \
        setDebugReportHandler(&gKxDebugChannel, kxPrintReport, nullptr);    \
        statement;                                                          \
      },                                                                    \
      ::testing::ExitedWithCode(1), regex)
