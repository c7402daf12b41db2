/*
 * Serves blocks from one main pool and from groups of equal-sized sub-pools, each pool a run of
 * memory divided into live blocks and free ranges. Headers link physical neighbours, while link0
 * and link1 chain either the free ranges by address or the live blocks by age. createMainPool or
 * createSubPool must come first; setCurrentPool then picks the pool that allocateFrom uses,
 * whoever calls it. free finds the pool again from the pointer and merges the block with free
 * neighbours. In passthrough mode each block comes from posix_memalign, and the pools keep only
 * counts and the live chain.
 */
#include "engine/core/KxExHeapAllocator.h"

#include <bit>
#include <cstdlib>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPoison.h"
#include "engine/core/KxScalableAllocator.h"
#include "engine/core/NativeMemory.h"

KX_DEFINE_DTI(KxExHeapAllocator, KxAllocator, 0);

namespace {

using Header = KxExHeapAllocator::Header;
using Pool = KxExHeapAllocator::Pool;

constexpr u64 H = KxExHeapAllocator::kHeaderLength;
// Caps pools and requests so that a block's size stays below bit 40, where placeBlock packs the
// padding into the same word.
constexpr u64 kMaxSize = (u64(1) << 39);

u8* bytes(Header* h) { return reinterpret_cast<u8*>(h); }
Header* headerAt(u8* p) { return reinterpret_cast<Header*>(p); }
u64 addr(const void* p) { return reinterpret_cast<u64>(p); }
bool isFree(const Header* h) { return h->flags & KxExHeapAllocator::FLAG_FREE; }

// These four helpers set one side of a link. A null neighbour means the end of the list, so the
// pool's head or tail is set instead.
void setPhysPrevOf(Pool* pool, Header* next, Header* h) {
  if (next) next->physPrev = h;
  else pool->physTail = h;
}
void setPhysNextOf(Pool* pool, Header* prev, Header* h) {
  if (prev) prev->physNext = h;
  else pool->physHead = h;
}
// In a free range link0 leads to the lower free range and link1 to the higher one. In a live block
// the same fields lead to the newer and the older block.
void setFreeNextOf(Pool* pool, Header* prev, Header* h) {
  if (prev) prev->link1 = h;
  else pool->freeHead = h;
}
void setFreePrevOf(Pool* pool, Header* next, Header* h) {
  if (next) next->link0 = h;
  else pool->freeTail = h;
}

}  // namespace

KxExHeapAllocator::KxExHeapAllocator() : mPassthrough(KxScalableAllocator::getPassthroughDefault()) {}

KxExHeapAllocator::~KxExHeapAllocator() {
  for (SubPool& sub : mSubPool) releaseSubPoolMemory(sub);
  if (mPassthrough) {
    for (Header* b = mMain.newest; b;) {
      Header* older = b->link1;
      // The padding lies before the header, so subtracting it gives the address posix_memalign
      // returned.
      std::free(bytes(b) - paddingOf(b));
      b = older;
    }
  }
  // The memory goes back to its owner clean of this heap's poison.
  if (mpMainMemory) KX_UNPOISON(mpMainMemory, mMainSize);
  if (mpMainMemory) native::memory::free(mType, mpMainMemory);
  mpMainMemory = nullptr;
}

void KxExHeapAllocator::releaseSubPoolMemory(SubPool& sub) {
  if (!sub.pools) return;
  if (mPassthrough)
    for (u32 e = 0; e < sub.entryCount; ++e)
      for (Header* b = sub.pools[e].newest; b;) {
        Header* older = b->link1;
        std::free(bytes(b) - paddingOf(b));
        b = older;
      }
  if (sub.memory) KX_UNPOISON(sub.memory, u64(sub.entryCount) * sub.entrySize);
  native::memory::free(mType, sub.memory);
  native::memory::free(mType, sub.pools);
  // Null pools mark the slot as empty, which is what createSubPool looks for.
  sub = {};
}

// The tag keeps its low 14 bits, mTag starts at bit 16, the pool index at bit 32 and the entry at
// bit 48; findBlock and free read the last two back. A free range carries both state flags and a
// live block only FLAG_IN_USE, so telling them apart takes a test of both bits.
u64 KxExHeapAllocator::makeFlags(u32 tag, bool free, u32 pool, u32 entry) const {
  return (tag & 0x3fff) | (free ? FLAG_FREE | FLAG_IN_USE : FLAG_IN_USE) | (u64(mTag) << 16) |
         (u64(pool & 0xffff) << 32) | (u64(entry & 0xffff) << 48);
}

// ---- pools ----

void KxExHeapAllocator::installRange(Pool* pool, u8* memory, u64 size, u32 poolIndex, u32 entry) {
  *pool = {};
  // The smallest usable range is a header plus H bytes of data. In passthrough mode the pool keeps
  // empty lists, as there is no memory to divide.
  if (mPassthrough || !memory || size < 2 * H) return;
  Header* range = headerAt(memory);
  *range = {};
  range->address = memory + H;
  range->sizeWord = (size - H) & ~u64(15);
  range->flags = makeFlags(0, true, poolIndex, entry);
  // The whole memory starts as a single free range, at once head and tail of both lists.
  pool->freeHead = pool->freeTail = range;
  pool->physHead = pool->physTail = range;
  // Under asan only headers and live blocks are addressable.
  KX_POISON(memory + H, size - H);
}

bool KxExHeapAllocator::createMainPool(u64 size) {
  Lock lock(this);
  // The main pool can be created once. mMainSize is tested as well because passthrough mode leaves
  // mpMainMemory null.
  if (mpMainMemory || mMainSize || size < 2 * H || size > kMaxSize) return false;
  size &= ~u64(15);
  if (!mPassthrough) {
    mpMainMemory = static_cast<u8*>(native::memory::allocate(mType, size));
    if (!mpMainMemory) return false;
  }
  mMainSize = size;
  mTotalSize.store(size);
  installRange(&mMain, mpMainMemory, size, kMainPool, 0);
  return true;
}

s32 KxExHeapAllocator::createSubPool(u32 entryCount, u64 entrySize) {
  Lock lock(this);
  entrySize &= ~u64(15);
  // Dividing kMaxSize avoids an overflow in entryCount * entrySize: with 4 entries each may have
  // at most 2^37 bytes. The entry limit fits the 16 bits that makeFlags gives the index.
  if (entryCount == 0 || entryCount > 0xffff || entrySize < 2 * H || entrySize > kMaxSize / entryCount) return -1;
  // Takes the lowest empty slot, so the index of a released sub-pool is handed out again.
  u32 index = 0;
  while (index < kMaxSubPools && mSubPool[index].pools) ++index;
  if (index == kMaxSubPools) return -1;
  SubPool& sub = mSubPool[index];
  sub.pools = static_cast<Pool*>(native::memory::allocate(mType, u64(entryCount) * sizeof(Pool)));
  if (!mPassthrough) sub.memory = static_cast<u8*>(native::memory::allocate(mType, entryCount * entrySize));
  if (!sub.pools || (!mPassthrough && !sub.memory)) {
    releaseSubPoolMemory(sub);
    return -1;
  }
  sub.entrySize = entrySize;
  sub.entryCount = entryCount;
  for (u32 e = 0; e < entryCount; ++e)
    installRange(&sub.pools[e], sub.memory ? sub.memory + e * entrySize : nullptr, entrySize, index, e);
  // mSubPoolCount is one past the highest slot in use, not a number of sub-pools; slots below it
  // may be empty.
  if (index >= mSubPoolCount) mSubPoolCount = index + 1;
  return s32(index);
}

// The choice is shared by all users of this heap and stays until the next call. The main pool is
// accepted even before it exists; allocation then returns null.
bool KxExHeapAllocator::setCurrentPool(u32 pool, u32 entry) {
  Lock lock(this);
  if (pool != kMainPool && !poolAt(pool, entry)) return false;
  mCurrentPool = pool;
  mCurrentEntry = pool == kMainPool ? 0 : entry;
  return true;
}

bool KxExHeapAllocator::releaseSubPool(u32 index) {
  Lock lock(this);
  // Refused while any sub-pool is current, not just this one.
  if (mCurrentPool != kMainPool || index >= kMaxSubPools || !mSubPool[index].pools) return false;
  SubPool& sub = mSubPool[index];
  // A pool whose newest is null has no live block, so nothing handed out still points into the
  // memory.
  for (u32 e = 0; e < sub.entryCount; ++e)
    if (sub.pools[e].newest) return false;
  // The count then drops past empty slots at the end. With slots 0 to 2 in use, releasing 1 leaves
  // it at 3, and releasing 2 afterwards brings it to 1.
  releaseSubPoolMemory(sub);
  while (mSubPoolCount && !mSubPool[mSubPoolCount - 1].pools) --mSubPoolCount;
  return true;
}

KxExHeapAllocator::Pool* KxExHeapAllocator::poolAt(u32 pool, u32 entry) {
  // Tests the size, not the memory, since a passthrough main pool has no memory of its own.
  if (pool == kMainPool) return mMainSize ? &mMain : nullptr;
  if (pool >= kMaxSubPools || !mSubPool[pool].pools || entry >= mSubPool[pool].entryCount) return nullptr;
  return &mSubPool[pool].pools[entry];
}

const KxExHeapAllocator::Pool* KxExHeapAllocator::getPool(u32 pool, u32 entry) const {
  return const_cast<KxExHeapAllocator*>(this)->poolAt(pool, entry);
}

// Does not check the sub-pool index or entry, so the caller must. Returns false when the pool has
// no memory, as in passthrough mode.
bool KxExHeapAllocator::poolBounds(u32 pool, u32 entry, u8** start, u8** end) const {
  if (pool == kMainPool) {
    *start = mpMainMemory;
    *end = mpMainMemory + mMainSize;
    return mpMainMemory != nullptr;
  }
  const SubPool& sub = mSubPool[pool];
  *start = sub.memory + entry * sub.entrySize;
  *end = *start + sub.entrySize;
  return sub.memory != nullptr;
}

void KxExHeapAllocator::addPoolUsed(Pool* pool, u64 bytes) {
  pool->used += bytes;
  if (pool->peak < pool->used) pool->peak = pool->used;
  // Only the main pool counts towards the heap's own used size; sub-pools keep their figures to
  // themselves.
  if (pool == &mMain) addUsed(bytes);
}

void KxExHeapAllocator::subPoolUsed(Pool* pool, u64 bytes) {
  pool->used -= bytes;
  if (pool == &mMain) subUsed(bytes);
}

// ---- allocation ----

void* KxExHeapAllocator::allocateEx(u64 size, u32 alignment, u32 classId, u32 tag) {
  return allocateFrom(false, size, alignment, classId, tag);
}

void* KxExHeapAllocator::allocateHighEx(u64 size, u32 alignment, u32 classId, u32 tag) {
  return allocateFrom(true, size, alignment, classId, tag);
}

// Fills a block's header and makes it the newest of its pool's allocation chain.
void KxExHeapAllocator::placeBlock(Pool* pool, Header* block, u8* user, u64 size, u64 padding, u32 classId,
                                   u32 tag) {
  block->address = user;
  // For size 64 and padding 48 the word is 64 | 48 << 40. free needs the padding to find where the
  // original range began.
  block->sizeWord = size | (padding << 40);
  // The flags name the current pool, so pool must be that one, and the lock must be held since it
  // was looked up.
  block->flags = makeFlags(tag, false, mCurrentPool, mCurrentEntry);
  block->classId = classId;
  block->serial = ++mSerial;
  block->zero = 0;
  block->link0 = nullptr;
  block->link1 = pool->newest;
  if (pool->newest) pool->newest->link0 = block;
  pool->newest = block;
  // free subtracts this same sum, so header and padding have to be counted on both sides.
  addPoolUsed(pool, size + H + padding);
}

// First fit over the free list: from the lowest address upwards for normal requests, from the
// highest downwards when high is set. The block's header always ends where the user pointer
// starts, and a request of zero bytes gets 16.
void* KxExHeapAllocator::allocateFrom(bool high, u64 size, u32 alignment, u32 classId, u32 tag) {
  const u64 A = alignment < 16 ? 16 : alignment;
  if (!std::has_single_bit(A) || size > kMaxSize || A > kMaxSize) return nullptr;
  // Sizes are kept in multiples of 16 so that every header stays aligned.
  const u64 rounded = size ? (size + 15) & ~u64(15) : 16;
  Lock lock(this);
  Pool* pool = poolAt(mCurrentPool, mCurrentEntry);
  if (!pool) return nullptr;
  if (mPassthrough) return passthroughAllocate(pool, rounded, A, classId, tag);

  for (Header* range = high ? pool->freeTail : pool->freeHead; range; range = high ? range->link0 : range->link1) {
    u8* start = range->address;
    const u64 space = sizeOf(range);
    if (space < rounded) continue;
    u8* end = start + space;
    const Header r = *range;  // the block's header may overwrite the range's
    u8* user;
    u64 padding, blockSize;
    if (!high) {
      user = reinterpret_cast<u8*>((addr(start) + A - 1) & ~(A - 1));
      // Aligning may push the block past the end of a range that was large enough; nothing has
      // been written yet, so the search just moves on.
      if (user + rounded > end) continue;
      padding = u64(user - start);
      const u64 left = u64(end - user) - rounded;
      Header* block = headerAt(user - H);
      KX_UNPOISON(block, H);
      // A remainder too small for a header and H bytes goes to the caller. A request of 100 is
      // rounded to 112; if 2 * H - 16 bytes are left over, the block becomes 96 + 2 * H.
      if (left < 2 * H) {
        blockSize = rounded + left;
        setFreeNextOf(pool, r.link0, r.link1);
        setFreePrevOf(pool, r.link1, r.link0);
        block->physNext = r.physNext;
        setPhysPrevOf(pool, r.physNext, block);
      } else {
        blockSize = rounded;
        Header* rest = headerAt(user + rounded);
        KX_UNPOISON(rest, H);
        *rest = {};
        // The remainder takes over the old range's place in the free list. It lies within the same
        // space, so address order holds without a search.
        rest->link0 = r.link0;
        rest->link1 = r.link1;
        setFreeNextOf(pool, r.link0, rest);
        setFreePrevOf(pool, r.link1, rest);
        rest->address = bytes(rest) + H;
        rest->sizeWord = left - H;
        rest->flags = r.flags;
        rest->physPrev = block;
        rest->physNext = r.physNext;
        setPhysPrevOf(pool, r.physNext, rest);
        block->physNext = rest;
      }
      block->physPrev = r.physPrev;
      setPhysNextOf(pool, r.physPrev, block);
      placeBlock(pool, block, user, blockSize, padding, classId, tag);
    } else {
      // Aligning downwards leaves slack above the request, which joins the block. With end 0x2000,
      // a request of 100 and A = 64, user is 0x1F80 and the block has 128 bytes.
      user = reinterpret_cast<u8*>((addr(end) - rounded) & ~(A - 1));
      if (user < start) continue;
      const u64 front = u64(user - start);
      blockSize = u64(end - user);
      Header* block = headerAt(user - H);
      KX_UNPOISON(block, H);
      // A front part too small to stay a range becomes padding, and the range leaves the free
      // list.
      if (front < 2 * H) {
        padding = front;
        setFreeNextOf(pool, r.link0, r.link1);
        setFreePrevOf(pool, r.link1, r.link0);
        block->physPrev = r.physPrev;
        setPhysNextOf(pool, r.physPrev, block);
      } else {
        padding = 0;
        // The range keeps its header and list position and only shrinks; the H bytes taken off
        // hold the new block's header.
        range->sizeWord = front - H;
        block->physPrev = range;
        range->physNext = block;
      }
      block->physNext = r.physNext;
      setPhysPrevOf(pool, r.physNext, block);
      placeBlock(pool, block, user, blockSize, padding, classId, tag);
    }
    // The whole block is the caller's: getSize reports its size.
    KX_UNPOISON(user, sizeOf(headerAt(user - H)));
    return user;
  }
  return nullptr;
}

// The sanitizer build: each block from the platform, headers and pool figures kept.
void* KxExHeapAllocator::passthroughAllocate(Pool* pool, u64 rounded, u64 A, u32 classId, u32 tag) {
  const u64 capacity = mCurrentPool == kMainPool ? mMainSize : mSubPool[mCurrentPool].entrySize;
  // The user pointer must be a multiple of A with the header directly before it. When A is larger
  // than H, front is A and the padding A - H.
  const u64 front = (H + A - 1) & ~(A - 1);
  const u64 padding = front - H;
  // Applies the capacity the pool would have had, so a full pool returns null in this mode too.
  if (pool->used + rounded + H + padding > capacity) return nullptr;
  void* base = nullptr;
  if (posix_memalign(&base, A, front + rounded) != 0) return nullptr;
  u8* user = static_cast<u8*>(base) + front;
  Header* block = headerAt(user - H);
  block->physPrev = block->physNext = nullptr;
  placeBlock(pool, block, user, rounded, padding, classId, tag);
  return user;
}

// ---- free ----

// The live block whose user pointer is p, or null. Checks the bounds of the
// pool the pointer lies in before reading, and that the neighbours link back.
KxExHeapAllocator::Header* KxExHeapAllocator::findBlock(const void* p, Pool** poolOut) const {
  auto* self = const_cast<KxExHeapAllocator*>(this);
  if (addr(p) & 15) return nullptr;
  if (mPassthrough) {
    Header* b = headerAt(static_cast<u8*>(const_cast<void*>(p)) - H);
    if ((b->flags & (FLAG_FREE | FLAG_IN_USE)) != FLAG_IN_USE || b->address != p) return nullptr;
    Pool* pool = self->poolAt(u32(b->flags >> 32) & 0xffff, u32(b->flags >> 48));
    // The block must be linked in its pool's live chain: its newer neighbour points back at it, or
    // it is the newest, and the older one agrees.
    if (!pool || (b->link0 ? b->link0->link1 != b : pool->newest != b) || (b->link1 && b->link1->link0 != b))
      return nullptr;
    *poolOut = pool;
    return b;
  }
  u32 poolIndex = kMainPool, entry = 0;
  u8 *start = nullptr, *end = nullptr;
  // A successful call also leaves the pool's bounds in start and end, which the checks below
  // depend on.
  auto inside = [&](u32 pi, u32 e) { return poolBounds(pi, e, &start, &end) && p > start && p <= end; };
  if (!inside(kMainPool, 0)) {
    bool found = false;
    for (u32 i = 0; i < mSubPoolCount && !found; ++i)
      if (mSubPool[i].pools && mSubPool[i].memory && p > mSubPool[i].memory) {
        // The -1 matches the p <= end test: with entries of 4096 bytes, offset 4096 counts as the
        // end of entry 0, not as entry 1.
        const u64 e = (addr(p) - addr(mSubPool[i].memory) - 1) / mSubPool[i].entrySize;
        if (e < mSubPool[i].entryCount && inside(i, u32(e))) {
          poolIndex = i;
          entry = u32(e);
          found = true;
        }
      }
    if (!found) return nullptr;
  }
  u8* user = static_cast<u8*>(const_cast<void*>(p));
  // Makes sure the header lies within the pool before it is read.
  if (user - start < s64(H)) return nullptr;
  Header* b = headerAt(user - H);
  if ((b->flags & (FLAG_FREE | FLAG_IN_USE)) != FLAG_IN_USE || b->address != user ||
      (u32(b->flags >> 32) & 0xffff) != poolIndex || u32(b->flags >> 48) != entry || sizeOf(b) > u64(end - user))
    return nullptr;
  Pool* pool = self->poolAt(poolIndex, entry);
  auto valid = [&](const Header* h) {
    const u8* at = reinterpret_cast<const u8*>(h);
    return at >= start && at + H <= end && (addr(h) & 15) == 0;
  };
  Header* prev = b->physPrev;
  Header* next = b->physNext;
  // The order matters: a neighbour's position is checked before its link is read, so a bad pointer
  // in the header is not followed out of the pool.
  if (prev ? (prev >= b || !valid(prev) || prev->physNext != b) : pool->physHead != b) return nullptr;
  if (next ? (next <= b || !valid(next) || next->physPrev != b) : pool->physTail != b) return nullptr;
  *poolOut = pool;
  return b;
}

// Walks from the head to keep the list in address order, which the first-fit search relies on.
// free needs this only when neither neighbour is free.
void KxExHeapAllocator::freeListInsert(Pool* pool, Header* range) {
  Header* after = pool->freeHead;
  while (after && after < range) after = after->link1;
  range->link1 = after;
  range->link0 = after ? after->link0 : pool->freeTail;
  setFreeNextOf(pool, range->link0, range);
  setFreePrevOf(pool, after, range);
}

void KxExHeapAllocator::free(void* p) {
  if (!p) return;
  Lock lock(this);
  Pool* pool = nullptr;
  Header* b = findBlock(p, &pool);
  // debugReport does not return, so b is valid from here on. Unlike a null pointer, an unknown one
  // ends the process.
  if (!b) debugReport(&gKxDebugChannel, "KxExHeapAllocator::free() %s: %p was not allocated here.\n", mName, p);

  if (b->link0) b->link0->link1 = b->link1;
  else pool->newest = b->link1;
  if (b->link1) b->link1->link0 = b->link0;
  const u64 padding = paddingOf(b);
  const u64 size = sizeOf(b);
  // Built before the flags are cleared, because the pool and entry are read from them.
  const u64 rangeFlags = makeFlags(0, true, u32(b->flags >> 32) & 0xffff, u32(b->flags >> 48));
  subPoolUsed(pool, size + H + padding);
  b->flags = 0;  // a stale pointer to this header no longer passes as a block
  if (mPassthrough) {
    std::free(bytes(b) - padding);
    return;
  }

  // The header stays readable: a stale pointer is refused by its flags.
  KX_POISON(b->address, size);
  u8* start = bytes(b) - padding;  // where the range that held the block began
  u8* end = b->address + size;
  Header* prev = b->physPrev;
  Header* next = b->physNext;
  const bool prevFree = prev && isFree(prev);
  const bool nextFree = next && isFree(next);

  // The lower range grows over the block and keeps its place in the free list. If the next range
  // is free too, it is unlinked and swallowed with its header.
  if (prevFree) {
    Header* after = next;
    if (nextFree) {
      end = next->address + sizeOf(next);
      setFreeNextOf(pool, next->link0, next->link1);
      setFreePrevOf(pool, next->link1, next->link0);
      after = next->physNext;
    }
    prev->sizeWord = u64(end - prev->address);
    prev->physNext = after;
    setPhysPrevOf(pool, after, prev);
    return;
  }
  // With small padding the new header can overlap the block's own, so everything needed from b was
  // read before this point.
  Header* range = headerAt(start);
  KX_UNPOISON(range, H);
  if (nextFree) {
    // The merged range takes the next one's place in the free list. Freeing 112 bytes without
    // padding before a free range of 256 gives 368 + H, since the absorbed header becomes data.
    const Header n = *next;
    *range = n;
    range->physPrev = prev;
    range->address = start + H;
    range->sizeWord = u64(n.address + sizeOf(&n) - range->address);
    setFreeNextOf(pool, n.link0, range);
    setFreePrevOf(pool, n.link1, range);
    setPhysNextOf(pool, prev, range);
    setPhysPrevOf(pool, n.physNext, range);
    return;
  }
  *range = {};
  range->flags = rangeFlags;
  range->physPrev = prev;
  range->physNext = next;
  range->address = start + H;
  range->sizeWord = u64(end - range->address);
  setPhysNextOf(pool, prev, range);
  setPhysPrevOf(pool, next, range);
  freeListInsert(pool, range);
}

// Reports the block's real size, which can exceed the request. An unknown pointer gives 0 here
// instead of ending the process.
u64 KxExHeapAllocator::getSize(const void* p) const {
  if (!p) return 0;
  Lock lock(const_cast<KxExHeapAllocator*>(this));
  Pool* pool = nullptr;
  const Header* b = findBlock(p, &pool);
  return b ? sizeOf(b) : 0;
}
