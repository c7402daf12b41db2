#pragma once
// Native memory: every allocator's raw blocks. Small blocks come from the
// platform heap, page-multiple blocks of 16 KB and more from virtual memory;
// a table records every block handed out.
#include "engine/core/KxTypes.h"

namespace native::memory {

using Hook = void (*)();

struct Record {
  u64 kind;     // 0 platform heap, 1 virtual memory
  u64 base;     // address as obtained
  u64 address;  // address handed out
  u64 size;     // recorded size; 0 = free record
};

constexpr u32 kInitialRecords = 8192;
constexpr u32 kGrowRecords = 1024;

bool init();
void term();
void* allocate(u32 kind, u64 size);
void free(u32 kind, void* address);
u64 getTotalAllocated();
u64 getPhysicalSize();
u64 getFreeMemory();
void setHook(Hook hook);

// Table figures, for tests and tools.
u32 getRecordCapacity();
u32 getRecordsInUse();
const Record* findRecord(const void* address);

}  // namespace native::memory
