#pragma once
// The heap of the start-up heaps: one region in two levels, a global pool of
// large blocks from which up to eight independently locked managers take
// segments that they carve into chunks. Sizes inside are in 16-byte units.
#include "engine/core/KxAllocator.h"

class KxScalableAllocator : public KxAllocator {
  KX_DECLARE_DTI(KxScalableAllocator)
 public:
  static constexpr u32 kMaxManagers = 8;
  static constexpr u32 kHeaderUnits = 5;  // every block begins with an 80-byte header

  // Every block, global block or chunk, begins with this header.
  struct Block {
    u64 unused;
    Block* segment;  // chunk: its segment; global block: null
    u32 live;        // segment: allocated chunks in it
    u32 pad;
    Block* listPrev;
    Block* listNext;
    Block* physNext;
    Block* physPrev;
    u64 state;  // bit 0 allocated, 1-31 units, 32-33 kind, 34-38 manager, 58-63 root index
    u64 requested;
    u64 distance;  // for chunks with minimum alignment: the word before the user pointer
  };
  static_assert(sizeof(Block) == 80);

  struct BlockList {
    Block* head = nullptr;
    Block* tail = nullptr;
    u32 count = 0;
    u32 units = 0;
    void append(Block* b);
    void push(Block* b);
    void remove(Block* b);
    void sortedInsert(Block* b);
  };

  // A manager's name is not touched after set-up, so in the array it keeps
  // the working fields of neighbouring managers on separate cache lines.
  struct Manager {
    char name[64];
    BlockList inUse;
    BlockList freeList;
    u32 number;
    u64 usedBytes;
    // Held only for a few list operations and never re-entered. A waiter spins
    // a little and then sleeps until the holder lets go: spinning (or yielding)
    // for longer would keep a lower-priority holder off a shared core for ever
    // under the engine's real-time thread priorities.
    std::atomic<u32> lockWord{0};  // 0 free, 1 held, 2 held with sleepers
    void lock();
    void unlock();
  };

  KxScalableAllocator();
  ~KxScalableAllocator() override;

  void setup(const char* name, u16 kind, u64 size, u16 attr) override;                 // slot 6
  void* allocate(u64 size, u32 alignment) override { return allocateEx(size, alignment, 0, 0); }
  void* allocateWithId(u64 size, u32 alignment, u32 id) override { return allocateEx(size, alignment, id, 0); }
  void* allocateEx(u64 size, u32 alignment, u32 classId, u32 extra) override;           // slot 9
  void free(void* p) override;                                                          // slot 10
  u64 getSize(const void* p) const override;                                            // slot 11
  virtual void create(const char* name, u16 kind, u64 size, u16 attr, u32 granularityIndex,
                      u32 managerCount);                                                // slot 12
  virtual void createInPlace(const char* name, void* memory, u64 size, u16 attr, u32 granularityIndex,
                             u32 managerCount);                                         // slot 13
  virtual void* allocateFromManager(u64 size, u32 managerIndex, u32 alignment);         // slot 14

  bool hasRegion() const { return mRegionStart != nullptr; }
  u8* getRegionStart() const { return mRegionStart; }
  u64 getRegionUnits() const { return mRegionUnits; }
  u64 getGranularity() const { return mGranularity; }
  u32 getManagerCount() const { return mManagerCount; }
  const Manager& getManager(u32 index) const { return mManager[index]; }
  const BlockList& getGlobalFreeList() const { return mGlobalFree; }
  bool isPassthrough() const { return mPassthrough; }

  // Heaps created after this call route to the platform allocator (counters
  // and capacity kept) when on; the sanitizer build turns it on by default.
  static void setPassthroughDefault(bool on) { sPassthroughDefault = on; }
  static bool getPassthroughDefault() { return sPassthroughDefault; }

  // Header fields, for tests and tools.
  static u32 unitsOf(const Block* b) { return u32((b->state >> 1) & 0x7fffffff); }
  static u32 kindOf(const Block* b) { return u32((b->state >> 32) & 3); }
  static u32 managerOf(const Block* b) { return u32((b->state >> 34) & 31); }
  static bool isAllocated(const Block* b) { return b->state & 1; }
  static Block* chunkOf(const void* user) {
    const u8* p = static_cast<const u8*>(user);
    return reinterpret_cast<Block*>(const_cast<u8*>(p) - reinterpret_cast<const u64*>(p)[-1]);
  }

 private:
  void setupRegion(void* region, u64 size);
  Manager* chooseManager(u64 size);
  void* allocateIn(Manager& m, u64 size, u32 alignment);
  Block* takeChunk(Manager& m, u32 b, u64 u);
  void releaseChunk(Manager& m, Block* chunk);
  Block* takeSegment(u64 minUnits, u32 manager);
  Block* ownChunk(void* p) const;
  void returnSegment(Block* segment);
  void initBlock(Block* b, u32 units, u32 kind, u32 manager, bool allocated, Block* segment);
  bool locksManagers() const { return getAttr() & (KX_ALLOC_LOCK | KX_ALLOC_LOCK_MT); }
  void* passthroughAllocate(u64 size, u32 alignment);
  void passthroughFree(void* p);

  u8* mRegionStart = nullptr;
  u8* mRegionEnd = nullptr;
  bool mOwnsRegion = false;
  bool mPassthrough = false;
  u64 mRequestedSize = 0;
  u64 mRegionUnits = 0;
  BlockList mGlobalFree;
  Manager mManager[kMaxManagers];
  // Changed by every allocation of 64 bytes or more, on any thread: kept a
  // cache line away from the last manager and from the words every call
  // reads, wherever the heap object lands (it is only 16-byte aligned).
  u8 mCounterGapBefore[64] = {};
  std::atomic<u32> mCounter{0};
  u8 mCounterGapAfter[64] = {};
  NativeMutex mGlobalMutex;
  u32 mManagerCount = 8;
  u32 mGranularityIndex = 6;
  u64 mGranularity = 4096;
  u32 mSpare = 4;

  static bool sPassthroughDefault;
};
