#pragma once
// A heap with a header before every block and every free range, allocating
// from either end of its free space and tagging each block with the caller's
// tag, class id and a serial number. It serves a main pool or one entry of a
// sub-pool, whichever is current.
#include "engine/core/KxAllocator.h"

class KxExHeapAllocator : public KxAllocator {
  KX_DECLARE_DTI(KxExHeapAllocator)
 public:
  static constexpr u32 kMainPool = 0xffff;
  static constexpr u32 kMaxSubPools = 16;

  enum : u64 {
    FLAG_FREE = 0x4000,
    FLAG_IN_USE = 0x8000,  // blocks carry it; free ranges carry both
  };

  struct alignas(16) Header {
    Header* link0;  // block: the newer block of the allocation chain; range: the previous free range
    Header* link1;  // block: the older block; range: the next free range
    Header* physPrev;
    Header* physNext;
    u8* address;  // block: the user pointer; range: the start of its free bytes
    u64 sizeWord;  // size in bits 0-39, front padding in bits 40-63
    u64 flags;     // caller's tag 0-13, 0x4000, 0x8000, allocator's tag 16-31, pool 32-47, entry 48-63
    u32 classId;
    u32 serial;
    u32 zero;
  };
  static_assert(sizeof(Header) == 80);
  static constexpr u64 kHeaderLength = sizeof(Header);

  struct Pool {
    Header* newest;  // head of the allocation chain
    Header* freeHead;
    Header* freeTail;
    Header* physHead;
    Header* physTail;
    u64 unused;
    u64 used;
    u64 peak;
  };
  static_assert(sizeof(Pool) == 64);

  struct SubPool {
    Pool* pools;  // one header a entry
    u8* memory;   // the entries, one after another
    u64 entrySize;
    u32 entryCount;
  };

  KxExHeapAllocator();
  ~KxExHeapAllocator() override;

  void* allocate(u64 size, u32 alignment) override { return allocateEx(size, alignment, 0, 0); }  // slot 7
  void* allocateWithId(u64 size, u32 alignment, u32 classId) override {                          // slot 8
    return allocateEx(size, alignment, classId, 0);
  }
  void* allocateEx(u64 size, u32 alignment, u32 classId, u32 tag) override;  // slot 9, from the low end
  void free(void* p) override;                                               // slot 10
  u64 getSize(const void* p) const override;                                 // slot 11
  virtual void* allocateHigh(u64 size, u32 alignment) { return allocateHighEx(size, alignment, 0, 0); }  // 12
  virtual void* allocateHighWithId(u64 size, u32 alignment, u32 classId) {                              // 13
    return allocateHighEx(size, alignment, classId, 0);
  }
  virtual void* allocateHighEx(u64 size, u32 alignment, u32 classId, u32 tag);  // slot 14

  // The heap allocates nothing until a pool is installed. The main pool's
  // memory comes from the native layer and sets the capacity.
  bool createMainPool(u64 size);
  // A sub-pool of equal entries; its index, or -1.
  s32 createSubPool(u32 entryCount, u64 entrySize);
  // kMainPool selects the main pool.
  bool setCurrentPool(u32 pool, u32 entry);
  // Only while the main pool is current and no entry of the sub-pool holds a block.
  bool releaseSubPool(u32 index);
  void setTag(u16 tag) { mTag = tag; }

  u32 getCurrentPool() const { return mCurrentPool; }
  u32 getCurrentEntry() const { return mCurrentEntry; }
  const Pool* getPool(u32 pool, u32 entry) const;
  u16 getTag() const { return mTag; }
  bool isPassthrough() const { return mPassthrough; }
  static const Header* headerOf(const void* p) {
    return reinterpret_cast<const Header*>(static_cast<const u8*>(p) - kHeaderLength);
  }
  static u64 sizeOf(const Header* h) { return h->sizeWord & ((u64(1) << 40) - 1); }
  static u64 paddingOf(const Header* h) { return h->sizeWord >> 40; }

 private:
  Pool* poolAt(u32 pool, u32 entry);
  bool poolBounds(u32 pool, u32 entry, u8** start, u8** end) const;
  void installRange(Pool* pool, u8* memory, u64 size, u32 poolIndex, u32 entry);
  u64 makeFlags(u32 tag, bool free, u32 pool, u32 entry) const;
  void* allocateFrom(bool high, u64 size, u32 alignment, u32 classId, u32 tag);
  void* passthroughAllocate(Pool* pool, u64 rounded, u64 alignment, u32 classId, u32 tag);
  void placeBlock(Pool* pool, Header* block, u8* user, u64 size, u64 padding, u32 classId, u32 tag);
  Header* findBlock(const void* p, Pool** pool) const;
  void freeListInsert(Pool* pool, Header* range);
  void addPoolUsed(Pool* pool, u64 bytes);
  void subPoolUsed(Pool* pool, u64 bytes);
  void releaseSubPoolMemory(SubPool& sub);

  Pool mMain = {};
  SubPool mSubPool[kMaxSubPools] = {};
  u32 mSubPoolCount = 0;
  u32 mCurrentPool = kMainPool;
  u32 mCurrentEntry = 0;
  u16 mTag = 0;
  u32 mSerial = 0;
  u8* mpMainMemory = nullptr;
  u64 mMainSize = 0;
  bool mPassthrough = false;
};
