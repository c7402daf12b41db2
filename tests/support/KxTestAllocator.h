#pragma once
// An allocator for tests: takes its memory from the root's default allocator,
// remembers the last request and can be told to fail. Not set up unless a test
// does it, so it is in the root's allocator table only when a test puts it there.
#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"

class KxTestAllocator final : public KxAllocator {
 public:
  void* allocate(u64 size, u32 alignment) override { return allocateEx(size, alignment, 0, 0); }
  void* allocateWithId(u64 size, u32 alignment, u32 classId) override {
    ++withIdCalls;
    return allocateEx(size, alignment, classId, 0);
  }
  void* allocateEx(u64 size, u32 alignment, u32 classId, u32) override {
    ++allocations;
    lastSize = size;
    lastAlignment = alignment;
    lastId = classId;
    lastBlock = fail ? nullptr : gKxMemoryRoot->getDefaultAllocator()->allocate(size, alignment);
    return lastBlock;
  }
  void free(void* p) override {
    if (!p) return;
    ++frees;
    lastFreed = p;
    gKxMemoryRoot->getDefaultAllocator()->free(p);
  }
  u64 getSize(const void* p) const override { return gKxMemoryRoot->getDefaultAllocator()->getSize(p); }

  void setAttr(u16 attr) { mAttr = attr; }
  bool locks() const { return needsLock(); }

  bool fail = false;
  int allocations = 0;
  int withIdCalls = 0;
  int frees = 0;
  u64 lastSize = 0;
  u32 lastAlignment = 0;
  u32 lastId = 0;
  void* lastBlock = nullptr;
  void* lastFreed = nullptr;
};
