#pragma once
// Shared helpers of the allocator tests: a scope that chooses whether heaps
// created inside it run their own code or route to the platform allocator
// (whatever the build's default), a report handler that prints the message
// so that death tests can match it, and a check of an allocator's property list.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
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

// One expected entry of a property list. `value` is what the entry's integer
// view reads; it is compared for bool and integer types only.
struct KxPropertyRow {
  const char* name;
  u16 type;
  u16 flags;
  s64 value;
};

// The list holds exactly these entries, in registration order.
inline void expectPropertyRows(const KxPropertyList& list, const std::vector<KxPropertyRow>& rows) {
  ASSERT_EQ(list.getCount(), rows.size());
  const KxProperty* p = list.getFirst();
  for (const KxPropertyRow& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->getName(), r.name);
    EXPECT_EQ(p->getType(), r.type);
    EXPECT_EQ(p->getFlags(), r.flags);
    if (r.type >= KX_PROP_BOOL && r.type <= KX_PROP_S64) {
      EXPECT_EQ(p->getInteger(), r.value);
    }
    p = p->getNewer();
  }
}

// Every allocator lists the base entries first, reading its own values, then `own`.
inline void expectAllocatorProperties(const KxPropertyList& list, const KxAllocator& a,
                                      const std::vector<KxPropertyRow>& own) {
  std::vector<KxPropertyRow> rows = {
      {"mName", KX_PROP_CSTRING, 0x3, 0},
      {"mType", KX_PROP_U16, 0x1, a.getType()},
      {"mAttr", KX_PROP_U16, 0, a.getAttr()},
      {"mTotalSize", KX_PROP_U64, 0x1, s64(a.getTotalSize())},
      {"mUsedSize", KX_PROP_U64, 0x1, s64(a.getUsedSize())},
      {"mMaxUsedSize", KX_PROP_U64, 0x1, s64(a.getMaxUsedSize())},
      {"Total", KX_PROP_U32, 0x81, a.getTotalSize32()},
      {"Used", KX_PROP_U32, 0x81, a.getUsedSize32()},
      {"Avail", KX_PROP_U32, 0x81, a.getAvailSize32()},
      {"Map", KX_PROP_U32, 0x80, a.getUsedSize32()},
  };
  rows.insert(rows.end(), own.begin(), own.end());
  expectPropertyRows(list, rows);
  if (const KxProperty* name = list.findProperty("mName")) {
    EXPECT_STREQ(name->getString(), a.getName());
  }
}
