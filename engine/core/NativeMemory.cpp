/*
 * Hands out zero-filled blocks, from calloc or straight from mmap, and keeps a record of each in a
 * table that is itself mapped with mmap, so bookkeeping never goes through the allocator it
 * tracks. Allocation takes a free record, fills it in and adds its size to a running total;
 * freeing finds the record by the handed-out address, releases the block the way it was obtained
 * and clears the record. A record with size 0 is free. The table and total are changed under one
 * lock.
 */
#include "engine/core/NativeMemory.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/KxDebugReport.h"

namespace native::memory {
namespace {

// Recursive because allocate calls init with the lock held, and the hook also runs under it and
// may call back into this namespace.
pthread_mutex_t sMutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
Record* sTable = nullptr;
u32 sCapacity = 0;
u32 sInUse = 0;  // high-water mark
u64 sTotal = 0;
u64 sPhysical = 0;
Hook sHook = nullptr;

struct Lock {
  Lock() { pthread_mutex_lock(&sMutex); }
  ~Lock() { pthread_mutex_unlock(&sMutex); }
};

void* vmAllocate(u64 size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void vmDeallocate(void* p, u64 size) {
  if (munmap(p, size) != 0) nativeReportError("vm_deallocate failed.");
}

// Reuses the first cleared record before extending the used range, and grows the table only when
// that range is full. Growth moves the table, so Record pointers taken earlier become stale. New
// records read as free because anonymous mappings start zeroed.
Record* takeRecord() {
  for (u32 i = 0; i < sInUse; ++i)
    if (sTable[i].size == 0) return &sTable[i];
  if (sInUse >= sCapacity) {
    u32 capacity = sCapacity + kGrowRecords;
    auto* table = static_cast<Record*>(vmAllocate(u64(capacity) * sizeof(Record)));
    if (!table) {
      nativeReportError("native::memory : pAllocatedMemoryUsage extension failed.");
      return nullptr;
    }
    if (sTable) {
      std::memcpy(table, sTable, u64(sCapacity) * sizeof(Record));
      vmDeallocate(sTable, u64(sCapacity) * sizeof(Record));
    }
    sTable = table;
    sCapacity = capacity;
  }
  return &sTable[sInUse++];
}

}  // namespace

bool init() {
  Lock lock;
  if (sTable) return true;
  sTable = static_cast<Record*>(vmAllocate(u64(kInitialRecords) * sizeof(Record)));
  if (!sTable) {
    nativeReportError("Allocation failed.");
    return false;
  }
  sCapacity = kInitialRecords;
  sInUse = 0;
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  sPhysical = pages > 0 && pageSize > 0 ? u64(pages) * u64(pageSize) : 0;
  return true;
}

void term() {
  Lock lock;
  if (!sTable) return;
  vmDeallocate(sTable, u64(sCapacity) * sizeof(Record));
  sTable = nullptr;
  sCapacity = sInUse = 0;
}

void* allocate(u32, u64 size) {
  Lock lock;
  if (!sTable && !init()) return nullptr;
  Record* r = takeRecord();
  void* handed = nullptr;
  if (r) {
    // From 16384 bytes up, whole multiples of 4096 are mapped directly; 20000 is no multiple, so
    // it goes to calloc. A zero-byte request is recorded as 15 bytes, so its record never looks
    // free.
    if (size < 0x4000 || size % 4096 != 0) {
      // A size whose slack would wrap must fail, not come back as a tiny block.
      void* base = size <= ~u64(0) - 15 ? std::calloc(1, size + 15) : nullptr;
      if (base) {
        // Rounds up to 16 bytes: base 0x1008 gives 0x1010. Both addresses are kept, since
        // std::free needs the base.
        handed = reinterpret_cast<void*>((reinterpret_cast<u64>(base) + 15) & ~u64(15));
        *r = {0, reinterpret_cast<u64>(base), reinterpret_cast<u64>(handed), size + 15};
      }
    } else if (void* base = vmAllocate(size)) {
      handed = base;
      *r = {1, reinterpret_cast<u64>(base), reinterpret_cast<u64>(base), size};
    }
  }
  if (!handed) {
    // The record stays free (size 0) for the next request.
    nativeDebugPrint(KX_DEBUG_ERROR, "native::memory : Allocation failed.");
    return nullptr;
  }
  // Counts the slack too: a 100-byte request adds 115.
  sTotal += r->size;
  if (sHook) sHook();
  return handed;
}

void free(u32, void* address) {
  if (!address) return;
  Lock lock;
  const u64 a = reinterpret_cast<u64>(address);
  Record* r = nullptr;
  for (u32 i = 0; i < sInUse; ++i)
    if (sTable[i].size != 0 && sTable[i].address == a) {
      r = &sTable[i];
      break;
    }
  if (r) {
    if (r->kind == 0)
      std::free(reinterpret_cast<void*>(r->base));
    else
      vmDeallocate(reinterpret_cast<void*>(r->base), r->size);
    // Must precede the clearing of the record, which zeroes the size.
    sTotal -= r->size;
    *r = {0, 0, 0, 0};
  } else {
    nativeReportError("native::memory : Unmanaged heap.");
  }
  if (sHook) sHook();
}

u64 getTotalAllocated() {
  Lock lock;
  return sTotal;
}

u64 getPhysicalSize() { return sPhysical; }

u64 getFreeMemory() {
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? u64(pages) * u64(pageSize) : 0;
}

void setHook(Hook hook) {
  Lock lock;
  sHook = hook;
}

u32 getRecordCapacity() {
  Lock lock;
  return sCapacity;
}

// Cleared records below the mark still count, so this does not drop when blocks are freed.
u32 getRecordsInUse() {
  Lock lock;
  return sInUse;
}

// Matches only the exact address allocate returned, not one inside a block.
const Record* findRecord(const void* address) {
  Lock lock;
  for (u32 i = 0; i < sInUse; ++i)
    if (sTable[i].size != 0 && sTable[i].address == reinterpret_cast<u64>(address)) return &sTable[i];
  return nullptr;
}

}  // namespace native::memory
