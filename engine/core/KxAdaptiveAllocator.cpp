/*
 * Serves small requests from pages cut into equal blocks, one chain of pages per size class, and
 * larger ones straight from the native layer with a record in a table. allocate picks the class,
 * reserves a block through a page's used count and then claims a bit in its bitmap. free gets no
 * size, so it searches the classes' pages by address and then the large records. A class's lock is
 * held for reading while blocks change hands and for writing while its chain changes. create must
 * have succeeded before anything can be allocated, and release must not overlap with other calls.
 */
#include "engine/core/KxAdaptiveAllocator.h"

#include <algorithm>
#include <bit>
#include <new>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPlatformBlock.h"
#include "engine/core/KxPoison.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxScalableAllocator.h"
#include "engine/core/NativeMemory.h"

KX_DEFINE_DTI(KxAdaptiveAllocator, KxAllocator, 0);
KX_DEFINE_DTI_NAMED(KxAdaptiveAllocator::HeapHead, "KxAdaptiveAllocator::HeapHead", KxObject, 0);

namespace {

using Page = KxAdaptiveAllocator::Page;
using HeapHead = KxAdaptiveAllocator::HeapHead;

constexpr u64 kPageRecord = sizeof(Page);
constexpr u64 kStatLimit = 0xffffffffu;  // the statistics are 32-bit

// Page fields are plain members that several threads change while holding just the read lock, so
// shared ones are accessed through atomic_ref.
template <class T>
T load(T& field, std::memory_order order = std::memory_order_relaxed) {
  return std::atomic_ref<T>(field).load(order);
}
template <class T>
void store(T& field, T value, std::memory_order order = std::memory_order_relaxed) {
  std::atomic_ref<T>(field).store(value, order);
}

// pageWord holds the block count in bits 16 to 30 and the block size in the low 16: 0x80400100
// means 64 blocks of 256 bytes. Bit 31 is masked off.
u32 blocksOf(const Page* page) { return (page->pageWord >> 16) & 0x7fff; }
u32 blockSizeOf(const Page* page) { return page->pageWord & 0xffff; }

// A page's memory goes back to its owner clean of the blocks' poison.
void unpoisonPage(Page* page) { KX_UNPOISON(page->memory, u64(blocksOf(page)) * blockSizeOf(page)); }

// Blocks per page; classes with a record inside the page leave room for it and the bitmap.
u32 blocksPerPage(u32 a) {
  u32 n = KxAdaptiveAllocator::kPageSize / a;
  if (a <= KxAdaptiveAllocator::kInPageRecordLimit) {
    while (n > 0) {
      // The record plus one bitmap word per 32 blocks, rounded up to whole blocks; 100 blocks need
      // 4 words, or 16 bytes. If no count fits, the result is 0 and newPage refuses the class.
      const u32 header = (u32(kPageRecord) + (n + 31) / 32 * 4 + a - 1) / a * a;
      if (header + n * a <= KxAdaptiveAllocator::kPageSize) break;
      --n;
    }
  }
  return n;
}

// Calls fn with every class size, ascending.
template <class Fn>
void forEachClass(u32 smallest, u32 largest, u32 divisions, Fn fn) {
  // Between two powers of two come up to divisions - 1 steps, cut to multiples of 16; from 0x4000
  // on there are only powers. Steps not above the previous size are dropped: with 4 divisions, 32
  // yields 40, 48 and 56, cut to 32, 48 and 48, so only 48 is added. findClass needs this strictly
  // ascending order.
  u32 previous = 0;
  for (u32 m = smallest; m < largest; m *= 2) {
    fn(m);
    previous = m;
    if (m < 0x4000)
      for (u32 j = 1; j < divisions; ++j) {
        const u32 size = (m + j * m / divisions) & ~15u;
        if (size > previous) {
          fn(size);
          previous = size;
        }
      }
  }
  fn(largest);
}

// Sets a clear bit of a page's bitmap; the caller has reserved one through the used count.
u32 claimBit(Page* page) {
  // A page with its record in the table keeps its bitmap in last itself; otherwise last is the
  // address of the bitmap words. The reservation guarantees a clear bit, so a word that reads full
  // is simply loaded again.
  if (load(page->flags) & KxAdaptiveAllocator::PAGE_IN_TABLE) {
    std::atomic_ref<u64> bits(page->last);
    u64 v = bits.load(std::memory_order_relaxed);
    for (;;) {
      if (v == ~u64(0)) {
        v = bits.load(std::memory_order_relaxed);
        continue;
      }
      // The number of trailing ones is the lowest clear bit: 1011 in binary gives 2.
      const u32 bit = u32(std::countr_one(v));
      if (bits.compare_exchange_weak(v, v | (u64(1) << bit), std::memory_order_acq_rel)) return bit;
    }
  }
  u32* words = reinterpret_cast<u32*>(load(page->last));
  const u32 count = (blocksOf(page) + 31) / 32;
  // One scan can miss the clear bit: a block in word 0 may be freed after the scan has passed it,
  // while another thread takes the last one in word 1. So it starts over until a claim succeeds.
  for (;;) {
    for (u32 w = 0; w < count; ++w) {
      std::atomic_ref<u32> bits(words[w]);
      u32 v = bits.load(std::memory_order_relaxed);
      while (v != ~0u) {
        const u32 bit = u32(std::countr_one(v));
        if (bits.compare_exchange_weak(v, v | (1u << bit), std::memory_order_acq_rel)) return w * 32 + bit;
      }
    }
  }
}

// Clears a block's bit; false when it was not set.
bool clearBit(Page* page, u32 index) {
  if (load(page->flags) & KxAdaptiveAllocator::PAGE_IN_TABLE) {
    const u64 mask = u64(1) << index;
    // The old value tells whether the bit was set, so of two frees of the same block only one gets
    // true.
    return std::atomic_ref<u64>(page->last).fetch_and(~mask, std::memory_order_acq_rel) & mask;
  }
  u32* words = reinterpret_cast<u32*>(load(page->last));
  // Index 37 is bit 5 of word 1.
  const u32 mask = 1u << (index % 32);
  return std::atomic_ref<u32>(words[index / 32]).fetch_and(~mask, std::memory_order_acq_rel) & mask;
}

}  // namespace

// ---- heap heads ----

HeapHead::HeapHead() { nativeRWLockInit(&mLock); }
HeapHead::~HeapHead() { nativeRWLockTerm(&mLock); }

void HeapHead::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addAccessor<KX_PROP_U32>("BlockSize", this, &HeapHead::getBlockSize, &HeapHead::setDummyU32);
  list->addAccessor<KX_PROP_U32>("SpareBlockNum", this, &HeapHead::getSpareBlockNum, &HeapHead::setDummyU32);
  list->addAccessor<KX_PROP_U32>("UsedBlockNum", this, &HeapHead::getUsedBlockNum, &HeapHead::setDummyU32);
}

// The read lock holds the chain still but not the used counts, so the sum is a snapshot while
// other threads allocate.
u32 HeapHead::getSpareBlockNum() const {
  nativeRWLockRead(&mLock);
  u32 spare = 0;
  for (Page* page = mpFirst; page; page = page->next) spare += blocksOf(page) - load(page->used);
  nativeRWLockReadUnlock(&mLock);
  return spare;
}

u32 HeapHead::getUsedBlockNum() const {
  nativeRWLockRead(&mLock);
  u32 used = 0;
  for (Page* page = mpFirst; page; page = page->next) used += load(page->used);
  nativeRWLockReadUnlock(&mLock);
  return used;
}

u32 HeapHead::getPageCount() const {
  nativeRWLockRead(&mLock);
  u32 count = 0;
  for (Page* page = mpFirst; page; page = page->next) ++count;
  nativeRWLockReadUnlock(&mLock);
  return count;
}

// ---- set-up ----

KxAdaptiveAllocator::~KxAdaptiveAllocator() { release(); }

void KxAdaptiveAllocator::registerProperties(KxPropertyList* list) {
  // The statistics are atomics of plain u32 layout.
  static_assert(sizeof(mGlobalAllocSize) == 4 && std::atomic<u32>::is_always_lock_free);
  KxAllocator::registerProperties(list);
  list->addRaw("mGlobalAllocSize", KX_PROP_U32, this, &mGlobalAllocSize, 0, KX_PROP_NO_TABLE);
  list->addRaw("mLargeAllocSize", KX_PROP_U32, this, &mLargeAllocSize, 0, KX_PROP_NO_TABLE);
  if (mClassCount)
    list->addArray<KX_PROP_CLASSREF>("mpHeapHeadTable", this, mpHeapHeadTable, mClassCount, KX_PROP_NO_TABLE);
}

// Takes no locks and frees pages even if blocks are still handed out.
void KxAdaptiveAllocator::release() {
  for (u32 i = 0; i < mClassCount; ++i) {
    HeapHead* head = mpHeapHeadTable[i];
    for (Page* page = head->mpFirst; page;) {
      // Read before the free, because the record may lie inside the page's own memory.
      Page* next = page->next;
      unpoisonPage(page);
      native::memory::free(mType, (page->flags & PAGE_IN_TABLE) ? page->memory : reinterpret_cast<u8*>(page));
      page = next;
    }
    head->~HeapHead();
  }
  // Records of class pages also sit in this table, but their memory was freed above; the
  // PAGE_LARGE test keeps it from being freed twice.
  for (u32 i = 0; i < mLargeRecordCount; ++i)
    if (mpLargeTable[i].claim == 2 && (mpLargeTable[i].flags & PAGE_LARGE))
      native::memory::free(mType, mpLargeTable[i].memory);
  native::memory::free(mType, mpLargeTable);
  native::memory::free(mType, mpHeapHeads);
  native::memory::free(mType, mpHeapHeadTable);
  mpLargeTable = nullptr;
  mpHeapHeads = nullptr;
  mpHeapHeadTable = nullptr;
  mClassCount = mLargeRecordCount = 0;
  mGlobalAllocSize.store(0);
  mLargeAllocSize.store(0);
}

void KxAdaptiveAllocator::setup(const char* name, u16 kind, u64 size, u16 attr) {
  // These values give 36 classes: 16, 32, 48, 64, 80, 96, 112, 128, 160 and so on up to 16384.
  create(name, kind, size, attr, 16, 0x4000, 4, 1024);
}

void KxAdaptiveAllocator::create(const char* name, u16 kind, u64 size, u16 attr, u32 smallest, u32 largest,
                                 u32 divisions, u32 largeRecords) {
  release();
  KxAllocator::setup(name, kind, size, attr);
  mTotalSize.store(size);
  mPassthrough = KxScalableAllocator::getPassthroughDefault();
  if (divisions == 0) divisions = 1;
  // Both bounds become powers of two, 24 for instance turning into 32. The upper one stops at
  // 0x8000, because a block size must fit the low 16 bits of the class and page words.
  mSmallest = std::bit_ceil(std::max(smallest, 16u));
  mLargest = std::max(std::bit_ceil(std::min(largest, 0x8000u)), mSmallest);
  if (mSmallest > 0x8000) mSmallest = mLargest = 0x8000;

  u32 count = 0;
  forEachClass(mSmallest, mLargest, divisions, [&](u32) { ++count; });
  // Nothing here clears the records, so claim has to read 0 in fresh native memory for claimRecord
  // to find them free.
  mpLargeTable = static_cast<Page*>(native::memory::allocate(kind, u64(largeRecords) * sizeof(Page)));
  mpHeapHeads = static_cast<HeapHead*>(native::memory::allocate(kind, u64(count) * sizeof(HeapHead)));
  mpHeapHeadTable = static_cast<HeapHead**>(native::memory::allocate(kind, u64(count) * sizeof(HeapHead*)));
  // Both counts are still 0 at this point, so release frees the arrays without touching heads or
  // records that were never set up. Afterwards allocate returns null.
  if ((largeRecords && !mpLargeTable) || !mpHeapHeads || !mpHeapHeadTable) {
    release();
    return;
  }
  mLargeRecordCount = largeRecords;
  u32 i = 0;
  // Must get the same arguments as the counting pass above, which sized the arrays.
  forEachClass(mSmallest, mLargest, divisions, [&](u32 a) {
    HeapHead* head = new (&mpHeapHeads[i]) HeapHead;
    head->mClassWord = (blocksPerPage(a) << 16) | a;
    head->mpOwner = this;
    mpHeapHeadTable[i++] = head;
  });
  mClassCount = count;
}

// ---- memory from the native layer ----

bool KxAdaptiveAllocator::reserveGlobal(u64 bytes) {
  // The sum is formed in 64 bits and cannot wrap. Check and increase are one compare-exchange, so
  // two threads cannot both take the last room: with a limit of 1000 and 900 in use, a request for
  // 200 fails and changes nothing.
  const u64 limit = std::min<u64>(mTotalSize.load(std::memory_order_relaxed), kStatLimit);
  u32 now = mGlobalAllocSize.load(std::memory_order_relaxed);
  do {
    if (now + bytes > limit) return false;
  } while (!mGlobalAllocSize.compare_exchange_weak(now, u32(now + bytes), std::memory_order_relaxed));
  return true;
}

void KxAdaptiveAllocator::unreserveGlobal(u64 bytes) { mGlobalAllocSize.fetch_sub(u32(bytes), std::memory_order_relaxed); }

// claim is 0 for a free record, 1 while its holder sets it up or tears it down, and 2 once it is
// live. Class pages and large blocks draw on the same table, so either can use it up.
KxAdaptiveAllocator::Page* KxAdaptiveAllocator::claimRecord() {
  for (u32 i = 0; i < mLargeRecordCount; ++i) {
    u32 expected = 0;
    if (std::atomic_ref<u32>(mpLargeTable[i].claim).compare_exchange_strong(expected, 1, std::memory_order_acquire))
      return &mpLargeTable[i];
  }
  return nullptr;
}

// Under the class's write lock. The page comes back with its first block handed out.
KxAdaptiveAllocator::Page* KxAdaptiveAllocator::newPage(HeapHead* head) {
  const u32 a = head->getBlockSize();
  const u32 n = head->getBlocksPerPage();
  if (n == 0 || !reserveGlobal(kPageSize)) return nullptr;
  u8* memory = static_cast<u8*>(native::memory::allocate(mType, kPageSize));
  if (!memory) {
    unreserveGlobal(kPageSize);
    return nullptr;
  }
  Page* page;
  if (a <= kInPageRecordLimit) {
    // Record and bitmap at the page's start, the blocks at its end.
    page = reinterpret_cast<Page*>(memory);
    u32* bits = reinterpret_cast<u32*>(memory + kPageRecord);
    // Marks the bits past the last block as taken so that claimBit cannot return them: with 40
    // blocks, word 1 becomes 0xffffff00. Whole words are not written and must already be zero.
    if (n % 32) bits[n / 32] = ~0u << (n % 32);
    bits[0] |= 1;
    // blocksPerPage made sure that the blocks, laid against the page's end, do not reach back into
    // the bitmap.
    page->memory = memory + kPageSize - n * a;
    store(page->flags, 0u);
    store(page->last, reinterpret_cast<u64>(bits));
  } else {
    page = claimRecord();
    // The table is full: both the memory and the reserved bytes must go back.
    if (!page) {
      native::memory::free(mType, memory);
      unreserveGlobal(kPageSize);
      return nullptr;
    }
    page->memory = memory;
    store(page->flags, u32(PAGE_IN_TABLE));
    // Bits past the last block are set, and bit 0 for the block handed out: 4 blocks give
    // 0xfffffffffffffff1. A shift by 64 is undefined, hence the test.
    store(page->last, (n < 64 ? ~u64(0) << n : 0) | 1);
  }
  store(page->size, u64(kPageSize));
  page->pageWord = 0x80000000u | (n << 16) | a;
  store(page->used, 1u);
  page->next = nullptr;
  // Stored last with release order, so whoever reads 2 with acquire order sees the fields filled
  // in above.
  store(page->claim, 2u, std::memory_order_release);
  // Under asan a block is addressable only while handed out; the whole block
  // is the caller's, as getSize reports.
  KX_POISON(page->memory + a, u64(n - 1) * a);
  return page;
}

// ---- allocation ----

KxAdaptiveAllocator::HeapHead* KxAdaptiveAllocator::findClass(u64 size, u64 alignment) const {
  // A block can be aligned no better than the page that holds it.
  if (alignment > kPageAlignment) return nullptr;
  HeapHead* const* begin = mpHeapHeadTable;
  HeapHead* const* end = begin + mClassCount;
  HeapHead* const* at =
      std::lower_bound(begin, end, size, [](const HeapHead* h, u64 s) { return h->getBlockSize() < s; });
  // Blocks lie at multiples of their size, so the size must be a multiple of the alignment. With
  // the default classes, 40 bytes aligned to 32 start at class 48, which fails, and end at 64.
  for (; at != end; ++at)
    if ((*at)->getBlockSize() % alignment == 0) return *at;
  return nullptr;
}

void* KxAdaptiveAllocator::allocate(u64 size, u32 alignment) {
  if (!mpHeapHeadTable) return nullptr;
  // A request for nothing still gets a block of its own.
  if (size == 0) size = 1;
  const u64 A = alignment ? alignment : 1;
  // The size limit also keeps the rounding in allocateLarge from overflowing.
  if (!std::has_single_bit(A) || size > kStatLimit) return nullptr;
  if (size > mLargest) return allocateLarge(size, A);
  HeapHead* head = findClass(size, A);
  if (!head) return nullptr;
  const u32 a = head->getBlockSize();
  if (mPassthrough) return passthroughAllocate(a, A);
  void* p = allocateBlock(head);
  if (!p) return nullptr;
  // Charged with the full class size, which is what free subtracts later.
  addUsed(a);
  mAllocCount.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void* KxAdaptiveAllocator::allocateBlock(HeapHead* head) {
  nativeRWLockRead(&head->mLock);
  for (Page* page = head->mpFirst; page; page = page->next) {
    const u32 n = blocksOf(page);
    // A plain look first spares full pages the atomic write.
    if (load(page->used) >= n) continue;
    std::atomic_ref<u32> used(page->used);
    // The old count decides who gets the block. With 64 blocks and 63 in use, two threads read 63
    // and 64: the first goes on to claim a bit, the second takes its increment back and tries the
    // next page.
    if (used.fetch_add(1, std::memory_order_acq_rel) >= n) {
      used.fetch_sub(1, std::memory_order_acq_rel);
      continue;
    }
    u8* block = page->memory + u64(claimBit(page)) * blockSizeOf(page);
    KX_UNPOISON(block, blockSizeOf(page));
    nativeRWLockReadUnlock(&head->mLock);
    return block;
  }
  nativeRWLockReadUnlock(&head->mLock);

  // The chain is not searched again under the write lock, so two threads that both found it full
  // each add a page.
  nativeRWLockWrite(&head->mLock);
  Page* page = newPage(head);
  if (page) {
    if (head->mpLast) head->mpLast->next = page;
    else store(head->mpFirst, page, std::memory_order_release);
    head->mpLast = page;
  }
  nativeRWLockWriteUnlock(&head->mLock);
  // newPage has already marked and counted the first block for this caller.
  return page ? page->memory : nullptr;
}

void* KxAdaptiveAllocator::allocateLarge(u64 size, u64 alignment) {
  // Rounded up, plus one alignment of slack for moving the address forward: 20000 bytes aligned to
  // 4096 become 20480 + 4096 = 24576.
  const u64 bytes = (size + alignment - 1) / alignment * alignment + alignment;
  if (bytes > kStatLimit) return nullptr;
  if (mPassthrough) return passthroughAllocate(bytes, alignment);
  Page* record = claimRecord();
  if (!record) return nullptr;
  u8* memory = nullptr;
  if (reserveGlobal(bytes)) {
    memory = static_cast<u8*>(native::memory::allocate(mType, bytes));
    if (!memory) unreserveGlobal(bytes);
  }
  if (!memory) {
    // Without memory the record goes back, or the table would lose an entry for good.
    store(record->claim, 0u, std::memory_order_release);
    return nullptr;
  }
  u8* user = reinterpret_cast<u8*>((reinterpret_cast<u64>(memory) + alignment - 1) & ~(alignment - 1));
  record->memory = memory;
  store(record->size, bytes);
  record->pageWord = 0x80000000u | (1u << 16);
  store(record->used, 1u);
  store(record->flags, u32(PAGE_IN_TABLE | PAGE_LARGE));
  record->next = nullptr;
  // The aligned address handed out is the key by which freeLarge and getSize find the record; the
  // address to give back to the native layer stays in memory.
  store(record->last, reinterpret_cast<u64>(user));
  store(record->claim, 2u, std::memory_order_release);
  mLargeAllocSize.fetch_add(u32(bytes), std::memory_order_relaxed);
  addUsed(bytes);
  mAllocCount.fetch_add(1, std::memory_order_relaxed);
  return user;
}

// The sanitizer build: the same classes and limit, blocks from the platform.
void* KxAdaptiveAllocator::passthroughAllocate(u64 cost, u64 alignment) {
  // No page or record is reserved on this path, so the limit is held against mUsedSize instead of
  // mGlobalAllocSize.
  u64 used = mUsedSize.load(std::memory_order_relaxed);
  do {
    if (used + cost > mTotalSize.load(std::memory_order_relaxed)) return nullptr;
  } while (!mUsedSize.compare_exchange_weak(used, used + cost, std::memory_order_relaxed));
  addUsed(0);
  void* p = KxPlatformBlock::allocate(cost, u32(alignment), cost, false);
  if (!p) {
    subUsed(cost);
    return nullptr;
  }
  mAllocCount.fetch_add(1, std::memory_order_relaxed);
  return p;
}

// ---- free ----

int KxAdaptiveAllocator::freeInClass(HeapHead* head, void* p) {
  // Returns 1 when the block was freed, 0 when the address is in none of this class's pages, and
  // -1 when it is in a page but is not the start of a block in use. This first look needs no lock
  // and skips classes without pages.
  if (!load(head->mpFirst, std::memory_order_acquire)) return 0;
  u8* block = static_cast<u8*>(p);
  nativeRWLockRead(&head->mLock);
  for (Page* page = head->mpFirst; page; page = page->next) {
    const u64 a = blockSizeOf(page);
    if (block < page->memory || block >= page->memory + blocksOf(page) * a) continue;
    const u64 offset = u64(block - page->memory);
    // Poisoned before its bit clears: once clear, another thread may take it.
    if (offset % a == 0) KX_POISON(block, a);
    // With blocks of 48 bytes, offset 96 is block 2, while offset 100 is inside a block and is
    // refused.
    if (offset % a != 0 || !clearBit(page, u32(offset / a))) {
      nativeRWLockReadUnlock(&head->mLock);
      return -1;
    }
    // Lowered after the bit is clear: claimBit counts on a clear bit existing for whoever reserves
    // through this count.
    const u32 before = std::atomic_ref<u32>(page->used).fetch_sub(1, std::memory_order_acq_rel);
    nativeRWLockReadUnlock(&head->mLock);
    // Dropping takes the write lock, so the read lock has to be released first.
    if (before == 1) dropPageIfEmpty(head, page);
    return 1;
  }
  nativeRWLockReadUnlock(&head->mLock);
  return 0;
}

// The page may have been dropped, or claimed again, since its count reached 0.
void KxAdaptiveAllocator::dropPageIfEmpty(HeapHead* head, Page* page) {
  nativeRWLockWrite(&head->mLock);
  Page* prev = nullptr;
  Page* at = head->mpFirst;
  // page is only compared until it is found in the chain, because its record may already have been
  // freed.
  while (at && at != page) {
    prev = at;
    at = at->next;
  }
  // Checked again under the write lock, where no thread can be reserving a block. With
  // KX_ALLOC_KEEP_PAGES an empty page moves to the end of the chain, so pages still in use are
  // filled first; one already there stays.
  if (at && load(page->used) == 0 && !((getAttr() & KX_ALLOC_KEEP_PAGES) && page == head->mpLast)) {
    if (prev) prev->next = page->next;
    else store(head->mpFirst, page->next, std::memory_order_release);
    if (head->mpLast == page) head->mpLast = prev;
    page->next = nullptr;
    if (!(getAttr() & KX_ALLOC_KEEP_PAGES)) unpoisonPage(page);
    if (getAttr() & KX_ALLOC_KEEP_PAGES) {
      head->mpLast->next = page;
      head->mpLast = page;
    } else if (load(page->flags) & PAGE_IN_TABLE) {
      native::memory::free(mType, page->memory);
      // The record is opened to others only after its memory field has been used for the last
      // time.
      store(page->claim, 0u, std::memory_order_release);
      unreserveGlobal(kPageSize);
    } else {
      native::memory::free(mType, page);
      unreserveGlobal(kPageSize);
    }
  }
  nativeRWLockWriteUnlock(&head->mLock);
}

bool KxAdaptiveAllocator::freeLarge(void* p) {
  const u64 user = reinterpret_cast<u64>(p);
  for (u32 i = 0; i < mLargeRecordCount; ++i) {
    Page* record = &mpLargeTable[i];
    if (load(record->claim, std::memory_order_acquire) != 2 || !(load(record->flags) & PAGE_LARGE) ||
        load(record->last) != user)
      continue;
    u32 expected = 2;
    // Moving claim from 2 to 1 gives this thread sole hold of the record, so two frees of the same
    // address cannot both go through.
    if (!std::atomic_ref<u32>(record->claim).compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
      continue;
    if (load(record->last) != user || !(load(record->flags) & PAGE_LARGE)) {
      // Taken and set up again for another block in between.
      store(record->claim, 2u, std::memory_order_release);
      continue;
    }
    // Kept in a local, since another thread may take and refill the record as soon as claim is 0.
    const u64 bytes = load(record->size);
    native::memory::free(mType, record->memory);
    store(record->flags, 0u);
    store(record->last, u64(0));
    store(record->claim, 0u, std::memory_order_release);
    mLargeAllocSize.fetch_sub(u32(bytes), std::memory_order_relaxed);
    unreserveGlobal(bytes);
    subUsed(bytes);
    return true;
  }
  return false;
}

void KxAdaptiveAllocator::free(void* p) {
  if (!p) return;
  if (mPassthrough) {
    // The charged size is read from the block, so this must come before the block is freed.
    subUsed(KxPlatformBlock::wordOf(p));
    KxPlatformBlock::free(p);
    return;
  }
  for (u32 i = 0; i < mClassCount; ++i) {
    HeapHead* head = mpHeapHeadTable[i];
    const int result = freeInClass(head, p);
    if (result > 0) {
      subUsed(head->getBlockSize());
      return;
    }
    // The address lies in a page of this class, so no other class can own it.
    if (result < 0) break;
  }
  if (!freeLarge(p))
    debugReport(&gKxDebugChannel, "KxAdaptiveAllocator::free() %s: %p was not allocated here.\n", mName, p);
}

// Reports the whole block, so a 40-byte request in class 48 gives 48. Any address within a page's
// blocks yields the class size, whether or not that block is handed out; a large block is found by
// its exact address only. Null and unknown addresses give 0.
u64 KxAdaptiveAllocator::getSize(const void* p) const {
  if (!p) return 0;
  if (mPassthrough) return KxPlatformBlock::sizeOf(p);
  const u8* block = static_cast<const u8*>(p);
  for (u32 i = 0; i < mClassCount; ++i) {
    HeapHead* head = mpHeapHeadTable[i];
    if (!load(head->mpFirst, std::memory_order_acquire)) continue;
    bool found = false;
    nativeRWLockRead(&head->mLock);
    for (Page* page = head->mpFirst; page && !found; page = page->next)
      found = block >= page->memory && block < page->memory + u64(blocksOf(page)) * blockSizeOf(page);
    nativeRWLockReadUnlock(&head->mLock);
    if (found) return head->getBlockSize();
  }
  for (u32 i = 0; i < mLargeRecordCount; ++i) {
    Page* record = &mpLargeTable[i];
    if (load(record->claim, std::memory_order_acquire) == 2 && (load(record->flags) & PAGE_LARGE) &&
        load(record->last) == reinterpret_cast<u64>(p))
      return load(record->size);
  }
  return 0;
}
