#pragma once
// Hands out address ranges, in 4 KB pages or exact sizes, from either end of
// its free ranges. Every range is described by a descriptor kept outside the
// memory, which the allocator never touches (it may not even be mapped).
#include "engine/core/KxAllocator.h"

class KxPhysicalAllocator : public KxAllocator {
  KX_DECLARE_DTI(KxPhysicalAllocator)
 public:
  static constexpr u64 kPageSize = 4096;
  enum : u32 {
    WORD_PADDING = 0x3fffffff,  // front padding in bytes
    WORD_FREE = 0x40000000,
    WORD_LOW = 0x80000000,  // allocated from the low end
  };

  struct Descriptor {
    Descriptor* listPrev;  // the allocated list or the free list
    Descriptor* listNext;
    Descriptor* physPrev;  // every descriptor, in address order
    Descriptor* physNext;
    u64 address;
    u64 size;
    u32 word;
    u32 tag;
    u32 value0;
    u32 value1;
    u32 serial;
  };

  ~KxPhysicalAllocator() override;

  // Slots 7 and 8 reserve the size as given; 9 and 14 round it up to pages.
  void* allocate(u64 size, u32 alignment) override { return takeLow(size, alignment, 0, 0); }  // 7
  void* allocateWithId(u64 size, u32 alignment, u32 value) override {                             // 8
    return takeLow(size, alignment, value, 0);
  }
  void* allocateEx(u64 size, u32 alignment, u32 value0, u32 value1) override {  // 9
    return takeLow(pages(size), alignment, value0, value1);
  }
  void free(void* p) override { freeAddress(p); }  // slot 10
  u64 getSize(const void* p) const override;      // slot 11
  virtual void* allocateHigh(u64 size, u32 alignment) { return allocateHighEx(size, alignment, 0, 0); }  // 12
  virtual void* allocateHighWithId(u64 size, u32 alignment, u32 value) {                                // 13
    return allocateHighEx(size, alignment, value, 0);
  }
  virtual void* allocateHighEx(u64 size, u32 alignment, u32 value0, u32 value1) {  // 14
    return takeHigh(pages(size), alignment, value0, value1);
  }

  // True when the address was handed out here (and is now free again).
  bool freeAddress(const void* address);

  // Nothing can be handed out before descriptors exist and a range is added.
  bool createDescriptors(u32 count);
  // A free range; refused when it overlaps one already added or holds address 0.
  bool addRange(u64 address, u64 size);
  void setTag(u32 tag) { mTag = tag; }
  // A remainder smaller than this stays with the block instead of being split off.
  void setMinSplit(u64 bytes) { mMinSplit = bytes; }

  const Descriptor* findAllocated(const void* address) const;
  const Descriptor* getAllocatedList() const { return mpAllocated; }
  const Descriptor* getFreeHead() const { return mpFreeHead; }
  const Descriptor* getPhysHead() const { return mpPhysHead; }
  u32 getSpareDescriptors() const { return mStackNext; }
  u64 getMinSplit() const { return mMinSplit; }

 private:
  static u64 pages(u64 size) { return size > ~u64(0) - kPageSize ? 0 : (size + kPageSize - 1) & ~(kPageSize - 1); }
  void* takeLow(u64 size, u32 alignment, u32 value0, u32 value1);
  void* takeHigh(u64 size, u32 alignment, u32 value0, u32 value1);
  Descriptor* pop() { return mStackNext ? mpStack[--mStackNext] : nullptr; }
  void push(Descriptor* d) { mpStack[mStackNext++] = d; }
  Descriptor* newBlock(u64 address, u64 size, u32 word, u32 value0, u32 value1);
  void physInsertBefore(Descriptor* at, Descriptor* d);
  void physReplace(Descriptor* old, Descriptor* d);
  void physRemove(Descriptor* d);
  void freeListInsert(Descriptor* d);
  void freeListRemove(Descriptor* d);

  Descriptor* mpAllocated = nullptr;  // newest first
  Descriptor* mpFreeHead = nullptr;   // address order
  Descriptor* mpFreeTail = nullptr;
  Descriptor* mpPhysHead = nullptr;
  Descriptor* mpPhysTail = nullptr;
  Descriptor** mpStack = nullptr;
  u32 mStackCapacity = 0;
  u32 mStackNext = 0;
  u32 mSerial = 0;
  u32 mTag = 0;
  u64 mMinSplit = kPageSize;
  void* mpDescriptorMemory = nullptr;
};
