#pragma once
// Small requests come from size-class pools of equal blocks in 64 KB pages,
// claimed lock-free through per-page used counts and bitmaps; each class's
// read-write lock is taken for writing only to add or drop a page. Requests
// above the largest class go to native memory as large blocks.
#include "engine/core/KxAllocator.h"

enum : u16 {
  KX_ALLOC_KEEP_PAGES = 0x1000,  // adaptive allocator: an empty page stays, moved to its list's end
};

class KxAdaptiveAllocator : public KxAllocator {
  KX_DECLARE_DTI(KxAdaptiveAllocator)
 public:
  static constexpr u32 kPageSize = 0x10000;
  // Native pages are aligned to 4 KB; larger alignments cannot be promised inside one.
  static constexpr u32 kPageAlignment = 4096;
  // Classes up to this size carry their page record and bitmap inside the page.
  static constexpr u32 kInPageRecordLimit = 1008;

  enum : u32 {
    PAGE_IN_TABLE = 1,  // the record lives in the large-record table
    PAGE_LARGE = 2,     // the record describes a large block
  };

  // One page of a class, or one large block. Fields that threads read without
  // the class lock (used, claim, flags, size, last) are accessed atomically.
  struct Page {
    u8* memory;    // first block; for a large block the native block
    u64 size;      // kPageSize, or the large block's size
    u32 pageWord;  // bit 31 set, blocks per page in bits 16-30, block size in bits 0-15
    u32 used;      // blocks handed out
    u32 claim;     // 0 free, 1 claimed, 2 set up
    u32 flags;
    Page* next;
    u64 last;  // bitmap pointer, the inline bitmap, or a large block's user pointer
  };
  static_assert(sizeof(Page) == 48);

  // One size class.
  class HeapHead : public KxObject {
    KX_DECLARE_DTI(HeapHead)
   public:
    HeapHead();
    ~HeapHead() override;
    void registerProperties(KxPropertyList* list) override;
    u32 getBlockSize() const { return mClassWord & 0xffff; }
    u32 getBlocksPerPage() const { return mClassWord >> 16; }
    u32 getSpareBlockNum() const;
    u32 getUsedBlockNum() const;
    u32 getPageCount() const;
    void setDummyU32(u32) {}

   private:
    friend class KxAdaptiveAllocator;
    u32 mClassWord = 0;
    Page* mpFirst = nullptr;
    Page* mpLast = nullptr;
    KxAdaptiveAllocator* mpOwner = nullptr;
    mutable NativeRWLock mLock;
  };

  ~KxAdaptiveAllocator() override;
  void registerProperties(KxPropertyList* list) override;

  void setup(const char* name, u16 kind, u64 size, u16 attr) override;  // slot 6
  void* allocate(u64 size, u32 alignment) override;                    // slot 7
  void* allocateWithId(u64 size, u32 alignment, u32) override { return allocate(size, alignment); }
  void* allocateEx(u64 size, u32 alignment, u32, u32) override { return allocate(size, alignment); }
  void free(void* p) override;                // slot 10
  u64 getSize(const void* p) const override;  // slot 11
  virtual void create(const char* name, u16 kind, u64 size, u16 attr, u32 smallest, u32 largest, u32 divisions,
                      u32 largeRecords);                                  // slot 12
  virtual u32 getAllocCount() const { return mAllocCount.load(std::memory_order_relaxed); }  // slot 13

  u32 getClassCount() const { return mClassCount; }
  const HeapHead* getHeapHead(u32 index) const { return index < mClassCount ? mpHeapHeadTable[index] : nullptr; }
  u32 getSmallestClass() const { return mSmallest; }
  u32 getLargestClass() const { return mLargest; }
  u32 getLargeRecordCount() const { return mLargeRecordCount; }
  u32 getGlobalAllocSize() const { return mGlobalAllocSize.load(std::memory_order_relaxed); }
  u32 getLargeAllocSize() const { return mLargeAllocSize.load(std::memory_order_relaxed); }
  bool isPassthrough() const { return mPassthrough; }

 private:
  void release();
  HeapHead* findClass(u64 size, u64 alignment) const;
  void* allocateBlock(HeapHead* head);
  void* allocateLarge(u64 size, u64 alignment);
  void* passthroughAllocate(u64 cost, u64 alignment);
  Page* newPage(HeapHead* head);
  Page* claimRecord();
  bool reserveGlobal(u64 bytes);
  void unreserveGlobal(u64 bytes);
  // 1 freed, 0 not in this class, -1 not a live block.
  int freeInClass(HeapHead* head, void* p);
  void dropPageIfEmpty(HeapHead* head, Page* page);
  bool freeLarge(void* p);

  std::atomic<u32> mAllocCount{0};
  u32 mSmallest = 0;
  u32 mLargest = 0;
  u32 mLargeRecordCount = 0;
  u32 mClassCount = 0;
  std::atomic<u32> mGlobalAllocSize{0};
  std::atomic<u32> mLargeAllocSize{0};
  Page* mpLargeTable = nullptr;
  HeapHead* mpHeapHeads = nullptr;
  HeapHead** mpHeapHeadTable = nullptr;
  bool mPassthrough = false;
};
