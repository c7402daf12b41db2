#include "engine/core/KxScalableAllocator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPoison.h"
#include "engine/core/NativeMemory.h"

KX_DEFINE_DTI(KxScalableAllocator, KxAllocator, 0);

#ifdef KX_ALLOCATOR_PASSTHROUGH
bool KxScalableAllocator::sPassthroughDefault = true;
#else
bool KxScalableAllocator::sPassthroughDefault = false;
#endif

namespace {

using Block = KxScalableAllocator::Block;

constexpr u64 kGranularityUnits[] = {1, 256, 512, 1024, 2048, 3072, 4096, 6144, 8192};
// Requests beyond this cannot be counted in the header's 31-bit unit field.
constexpr u64 kMaxRequest = u64(1) << 34;

constexpr u64 kAllocatedBit = 1;

u64 makeState(u32 units, u32 kind, u32 manager, bool allocated, u32 rootIndex) {
  return (allocated ? kAllocatedBit : 0) | (u64(units & 0x7fffffff) << 1) | (u64(kind & 3) << 32) |
         (u64(manager & 31) << 34) | (u64(rootIndex & 63) << 58);
}

void setUnits(Block* b, u32 units) { b->state = (b->state & ~(u64(0x7fffffff) << 1)) | (u64(units) << 1); }
void setKind(Block* b, u32 kind) { b->state = (b->state & ~(u64(3) << 32)) | (u64(kind & 3) << 32); }
void setManager(Block* b, u32 m) { b->state = (b->state & ~(u64(31) << 34)) | (u64(m & 31) << 34); }
void setAllocated(Block* b, bool on) { b->state = on ? (b->state | kAllocatedBit) : (b->state & ~kAllocatedBit); }

Block* blockAt(void* base, u64 unitOffset) {
  return reinterpret_cast<Block*>(static_cast<u8*>(base) + unitOffset * 16);
}

struct ManagerLock {
  ManagerLock(KxScalableAllocator::Manager* m, bool on) : mp(on ? m : nullptr) {
    if (mp) mp->lock();
  }
  ~ManagerLock() {
    if (mp) mp->unlock();
  }
  KxScalableAllocator::Manager* mp;
};

}  // namespace

// ---- manager lock ----

void KxScalableAllocator::Manager::lock() {
  u32 word = 0;
  if (lockWord.compare_exchange_strong(word, 1, std::memory_order_acquire, std::memory_order_relaxed)) return;
  // The holder is most likely on another core and about to let go.
  for (int spins = 0; spins < 100; ++spins) {
    __builtin_ia32_pause();
    word = lockWord.load(std::memory_order_relaxed);
    if (word == 0 && lockWord.compare_exchange_weak(word, 1, std::memory_order_acquire, std::memory_order_relaxed))
      return;
  }
  // Sleep, leaving the mark that tells the holder to wake a sleeper; whoever
  // swaps a free word out owns the lock.
  while (lockWord.exchange(2, std::memory_order_acquire) != 0) lockWord.wait(2, std::memory_order_relaxed);
}

void KxScalableAllocator::Manager::unlock() {
  if (lockWord.exchange(0, std::memory_order_release) == 2) lockWord.notify_one();
}

// ---- block lists ----

void KxScalableAllocator::BlockList::append(Block* b) {
  b->listNext = nullptr;
  b->listPrev = tail;
  if (tail) tail->listNext = b;
  else head = b;
  tail = b;
  ++count;
  units += unitsOf(b);
}

void KxScalableAllocator::BlockList::push(Block* b) {
  b->listPrev = nullptr;
  b->listNext = head;
  if (head) head->listPrev = b;
  else tail = b;
  head = b;
  ++count;
  units += unitsOf(b);
}

void KxScalableAllocator::BlockList::remove(Block* b) {
  if (b->listPrev) b->listPrev->listNext = b->listNext;
  else head = b->listNext;
  if (b->listNext) b->listNext->listPrev = b->listPrev;
  else tail = b->listPrev;
  b->listPrev = b->listNext = nullptr;
  --count;
  units -= unitsOf(b);
}

void KxScalableAllocator::BlockList::sortedInsert(Block* b) {
  const u32 size = unitsOf(b);
  if (!head || size <= unitsOf(head)) return push(b);
  if (size >= unitsOf(tail)) return append(b);
  Block* at = head;
  while (unitsOf(at) < size) at = at->listNext;
  b->listNext = at;
  b->listPrev = at->listPrev;
  at->listPrev->listNext = b;
  at->listPrev = b;
  ++count;
  units += size;
}

// ---- set-up ----

KxScalableAllocator::KxScalableAllocator() {
  nativeMutexInit(&mGlobalMutex);
  for (u32 i = 0; i < kMaxManagers; ++i) {
    Manager& m = mManager[i];
    std::snprintf(m.name, sizeof m.name, "Manager-%u", i + 1);
    m.number = i + 1;
    m.usedBytes = 0;
  }
}

KxScalableAllocator::~KxScalableAllocator() {
  // The memory goes back to its owner clean of this heap's poison.
  if (mRegionStart) KX_UNPOISON(mRegionStart, u64(mRegionEnd - mRegionStart));
  if (mOwnsRegion && mRegionStart) native::memory::free(mType, mRegionStart);
  mRegionStart = mRegionEnd = nullptr;
  nativeMutexTerm(&mGlobalMutex);
}

void KxScalableAllocator::setup(const char* name, u16 kind, u64 size, u16 attr) {
  create(name, kind, size, attr, 6, 8);
}

void KxScalableAllocator::create(const char* name, u16 kind, u64 size, u16 attr, u32 granularityIndex,
                                 u32 managerCount) {
  KxAllocator::setup(name, kind, size, attr);
  mGranularityIndex = granularityIndex < 9 ? granularityIndex : 6;
  mGranularity = kGranularityUnits[mGranularityIndex];
  mManagerCount = managerCount < 1 ? 1 : (managerCount > kMaxManagers ? kMaxManagers : managerCount);
  mSpare = (attr & KX_ALLOC_WIDE_SPARE) ? 8 : 4;
  if (size == 0) return;
  const u64 rounded = (size + 15) & ~u64(15);
  mPassthrough = sPassthroughDefault;
  if (mPassthrough) {
    mRequestedSize = size;
    mTotalSize.store(rounded);
    mRegionUnits = rounded / 16;
    return;
  }
  if (void* region = native::memory::allocate(kind, rounded)) {
    mOwnsRegion = true;
    mRequestedSize = size;
    setupRegion(region, rounded);
  }
}

void KxScalableAllocator::createInPlace(const char* name, void* memory, u64 size, u16 attr,
                                        u32 granularityIndex, u32 managerCount) {
  create(name, 0, 0, attr, granularityIndex, managerCount);
  if (!memory) return;
  mRequestedSize = size;
  mPassthrough = sPassthroughDefault;
  if (mPassthrough) {
    mTotalSize.store((size + 15) & ~u64(15));
    mRegionUnits = mTotalSize.load() / 16;
    return;
  }
  // The region starts at the first 16-byte boundary of the memory given.
  u8* start = reinterpret_cast<u8*>((reinterpret_cast<u64>(memory) + 15) & ~u64(15));
  const u64 lost = u64(start - static_cast<u8*>(memory));
  if (size > lost) setupRegion(start, (size - lost) & ~u64(15));
}

void KxScalableAllocator::setupRegion(void* region, u64 size) {
  mRegionUnits = size / 16;
  mTotalSize.store(size);
  // A region too small for one header and a chunk holds nothing.
  if (mRegionUnits < 2 * kHeaderUnits + 1 || mRegionUnits > 0x7fffffff) return;
  mRegionStart = static_cast<u8*>(region);
  mRegionEnd = mRegionStart + size;
  Block* whole = reinterpret_cast<Block*>(region);
  initBlock(whole, u32(mRegionUnits), 1, 0, false, nullptr);
  mGlobalFree.append(whole);
}

void KxScalableAllocator::initBlock(Block* b, u32 units, u32 kind, u32 manager, bool allocated, Block* segment) {
  // A header may land where a freed chunk's poisoned bytes were.
  KX_UNPOISON(b, sizeof(Block));
  b->unused = 0;
  b->segment = segment;
  b->live = 0;
  b->pad = 0;
  b->listPrev = b->listNext = nullptr;
  b->physNext = b->physPrev = nullptr;
  b->state = makeState(units, kind, manager, allocated, mRootIndex);
  b->requested = 0;
}

// ---- allocation ----

KxScalableAllocator::Manager* KxScalableAllocator::chooseManager(u64 size) {
  if (mManagerCount == 1) return &mManager[0];
  if (size <= 63) return &mManager[mManagerCount - 1];
  const u32 n = mCounter.fetch_add(1, std::memory_order_relaxed) + 1;
  const u64 h = ((size * 0x9e377a00ull) >> 30) + n;
  return &mManager[h % (mManagerCount - 1)];
}

void* KxScalableAllocator::allocateEx(u64 size, u32 alignment, u32, u32) {
  if (mPassthrough) return passthroughAllocate(size, alignment);
  if (!mRegionStart) return nullptr;
  Manager* chosen = chooseManager(size);
  if (void* p = allocateIn(*chosen, size, alignment)) return p;
  for (u32 i = 0; i < mManagerCount; ++i)
    if (&mManager[i] != chosen)
      if (void* p = allocateIn(mManager[i], size, alignment)) return p;
  return nullptr;
}

void* KxScalableAllocator::allocateFromManager(u64 size, u32 managerIndex, u32 alignment) {
  if (mPassthrough) return passthroughAllocate(size, alignment);
  if (!mRegionStart) return nullptr;
  Manager* first = managerIndex < mManagerCount ? &mManager[managerIndex] : nullptr;
  if (first)
    if (void* p = allocateIn(*first, size, alignment)) return p;
  for (u32 i = 0; i < mManagerCount; ++i)
    if (&mManager[i] != first)
      if (void* p = allocateIn(mManager[i], size, alignment)) return p;
  return nullptr;
}

void* KxScalableAllocator::allocateIn(Manager& m, u64 size, u32 alignment) {
  const u64 A = alignment < 16 ? 16 : alignment;
  if ((A & (A - 1)) != 0 || size > kMaxRequest || A > kMaxRequest) return nullptr;
  const u64 e = (size + 2 * A - 1 + mSpare) & ~(A - 1);
  const u64 u = e / 16;
  Block* chunk = takeChunk(m, u32(u + kHeaderUnits), u);
  if (!chunk) return nullptr;
  // The rest touches only the caller's chunk and the lock-free statistics,
  // so it runs after the manager is free for the next thread.
  addUsed(u64(unitsOf(chunk)) * 16);
  chunk->requested = size;
  u8* user = reinterpret_cast<u8*>((reinterpret_cast<u64>(chunk) + sizeof(Block) + A - 1) & ~(A - 1));
  // Under asan only the caller's bytes and the distance word are addressable,
  // so an overrun into the slack or a neighbour's header is reported.
  u8* chunkEnd = reinterpret_cast<u8*>(chunk) + u64(unitsOf(chunk)) * 16;
  KX_UNPOISON(user - 8, size + 8);
  KX_POISON(user + size, u64(chunkEnd - (user + size)));
  reinterpret_cast<u64*>(user)[-1] = u64(user - reinterpret_cast<u8*>(chunk));
  if (getAttr() & KX_ALLOC_ZERO_FILL) std::memset(user, 0, size);
  return user;
}

// A chunk of b units (u of them for the caller) from M's lists, allocated and
// in M's in-use list; null when the global pool has no segment for it.
KxScalableAllocator::Block* KxScalableAllocator::takeChunk(Manager& m, u32 b, u64 u) {
  ManagerLock lock(&m, locksManagers());
  Block* chunk = m.freeList.head;
  while (chunk && unitsOf(chunk) < b) chunk = chunk->listNext;

  if (chunk) {
    m.freeList.remove(chunk);
    const u32 units = unitsOf(chunk);
    if (units - b >= 6) {
      Block* rest = blockAt(chunk, b);
      initBlock(rest, units - b, kindOf(chunk), m.number, false, chunk->segment);
      rest->physPrev = chunk;
      rest->physNext = chunk->physNext;
      if (chunk->physNext) chunk->physNext->physPrev = rest;
      chunk->physNext = rest;
      setUnits(chunk, b);
      if (kindOf(rest) == 1) m.freeList.push(rest);
      else m.freeList.append(rest);
    }
  } else {
    // Retire the fresh tail of the current segment before opening a new one.
    if (m.freeList.tail && kindOf(m.freeList.tail) == 0) {
      Block* fresh = m.freeList.tail;
      m.freeList.remove(fresh);
      releaseChunk(m, fresh);
    }
    Block* segment = takeSegment(u + 2 * kHeaderUnits, m.number);
    if (!segment) return nullptr;
    const u32 g = unitsOf(segment) - kHeaderUnits;
    chunk = blockAt(segment, kHeaderUnits);
    if (g - b < 6) {
      initBlock(chunk, g, 1, m.number, false, segment);
    } else {
      initBlock(chunk, b, 1, m.number, false, segment);
      Block* fresh = blockAt(chunk, b);
      initBlock(fresh, g - b, 0, m.number, false, segment);
      fresh->physPrev = chunk;
      chunk->physNext = fresh;
      m.freeList.append(fresh);
    }
  }

  setAllocated(chunk, true);
  setKind(chunk, 1);
  setManager(chunk, m.number);
  m.inUse.append(chunk);
  ++chunk->segment->live;
  m.usedBytes += u64(unitsOf(chunk)) * 16;
  return chunk;
}

// The segment's header is a global block's: a neighbour's return reads it
// under the global mutex, so it is written, owner and all, under it too.
KxScalableAllocator::Block* KxScalableAllocator::takeSegment(u64 minUnits, u32 manager) {
  NativeScopedLock lock(&mGlobalMutex);
  const u64 wanted = (minUnits + mGranularity - 1) / mGranularity * mGranularity;
  const u64 threshold = mGranularity == 1 ? kHeaderUnits : mGranularity;
  Block* taken = nullptr;
  for (Block* b = mGlobalFree.head; b; b = b->listNext) {
    if (unitsOf(b) >= wanted) {
      taken = b;
      break;
    }
  }
  if (taken) {
    mGlobalFree.remove(taken);
    const u64 excess = unitsOf(taken) - wanted;
    if (excess >= threshold) {
      Block* rest = blockAt(taken, wanted);
      initBlock(rest, u32(excess), 1, 0, false, nullptr);
      rest->physPrev = taken;
      rest->physNext = taken->physNext;
      if (taken->physNext) taken->physNext->physPrev = rest;
      taken->physNext = rest;
      setUnits(taken, u32(wanted));
      mGlobalFree.sortedInsert(rest);
    }
  } else if (mGlobalFree.tail && unitsOf(mGlobalFree.tail) >= minUnits) {
    taken = mGlobalFree.tail;
    mGlobalFree.remove(taken);
  } else {
    return nullptr;
  }
  setKind(taken, 2);
  setAllocated(taken, true);
  setManager(taken, manager);
  taken->state = (taken->state & ~(u64(63) << 58)) | (u64(mRootIndex & 63) << 58);
  taken->live = 0;
  return taken;
}

void KxScalableAllocator::returnSegment(Block* segment) {
  NativeScopedLock lock(&mGlobalMutex);
  auto isFreeGlobal = [](const Block* b) { return kindOf(b) == 1 && managerOf(b) == 0 && !isAllocated(b); };
  setAllocated(segment, false);
  setManager(segment, 0);
  setKind(segment, 1);
  segment->live = 0;
  if (Block* next = segment->physNext; next && isFreeGlobal(next)) {
    mGlobalFree.remove(next);
    setUnits(segment, unitsOf(segment) + unitsOf(next));
    segment->physNext = next->physNext;
    if (next->physNext) next->physNext->physPrev = segment;
  }
  if (Block* prev = segment->physPrev; prev && isFreeGlobal(prev)) {
    mGlobalFree.remove(prev);
    setUnits(prev, unitsOf(prev) + unitsOf(segment));
    prev->physNext = segment->physNext;
    if (segment->physNext) segment->physNext->physPrev = prev;
    segment = prev;
  }
  mGlobalFree.sortedInsert(segment);
}

// A free chunk (in no list) merges with its free neighbours of the same
// segment; an empty segment goes back to the global pool.
void KxScalableAllocator::releaseChunk(Manager& m, Block* chunk) {
  Block* segment = chunk->segment;
  bool absorbedFresh = false;
  auto mergeable = [&](const Block* b) {
    return b && !isAllocated(b) && managerOf(b) == m.number && b->segment == segment;
  };

  if (Block* next = chunk->physNext; mergeable(next)) {
    m.freeList.remove(next);
    setUnits(chunk, unitsOf(chunk) + unitsOf(next));
    chunk->physNext = next->physNext;
    if (next->physNext) next->physNext->physPrev = chunk;
    absorbedFresh = kindOf(next) == 0;
  }

  if (Block* prev = chunk->physPrev; mergeable(prev) && kindOf(prev) == 1) {
    m.freeList.remove(prev);
    if (segment->live == 0) return returnSegment(segment);
    setUnits(prev, unitsOf(prev) + unitsOf(chunk));
    prev->physNext = chunk->physNext;
    if (chunk->physNext) chunk->physNext->physPrev = prev;
    if (absorbedFresh) {
      setKind(prev, 0);
      m.freeList.append(prev);
    } else {
      m.freeList.push(prev);
    }
    return;
  }

  if (segment->live == 0) return returnSegment(segment);
  // A chunk that swallowed the fresh tail is the fresh tail now.
  if (absorbedFresh) {
    setKind(chunk, 0);
    m.freeList.append(chunk);
  } else {
    setKind(chunk, 1);
    m.freeList.push(chunk);
  }
}

// The allocated chunk of a user pointer, or null for a pointer this heap did
// not hand out. Every word read (the distance, the chunk header, the segment
// header) is first known to lie inside the region.
KxScalableAllocator::Block* KxScalableAllocator::ownChunk(void* p) const {
  // Addresses as numbers: a foreign pointer belongs to no object of ours.
  const u64 start = reinterpret_cast<u64>(mRegionStart);
  const u64 end = reinterpret_cast<u64>(mRegionEnd);
  const u64 user = reinterpret_cast<u64>(p);
  if (user < start + sizeof(Block) || user >= end || (user & 15)) return nullptr;
  // A header at least 80 bytes before a pointer inside the region is inside too.
  const u64 distance = reinterpret_cast<const u64*>(p)[-1];
  if (distance < sizeof(Block) || distance > user - start || (distance & 15)) return nullptr;
  auto* chunk = reinterpret_cast<Block*>(user - distance);
  const u32 manager = managerOf(chunk);
  if (!isAllocated(chunk) || kindOf(chunk) != 1 || manager < 1 || manager > mManagerCount) return nullptr;
  const u64 segment = reinterpret_cast<u64>(chunk->segment);
  if (segment < start || segment > user - distance - sizeof(Block) || (segment & 15)) return nullptr;
  return chunk;
}

void KxScalableAllocator::free(void* p) {
  if (!p) return;
  if (mPassthrough) return passthroughFree(p);
  if (!mRegionStart) return;
  // A pointer from elsewhere, or one freed twice, would tear the lists apart.
  Block* chunk = ownChunk(p);
  if (!chunk) debugReport(&gKxDebugChannel, "KxScalableAllocator::free() %s: %p was not allocated here.\n", mName, p);
  Manager& m = mManager[managerOf(chunk) - 1];
  const u64 bytes = u64(unitsOf(chunk)) * 16;
  // A use after free then reads poisoned bytes; the distance word stays for ownChunk.
  KX_POISON(p, chunk->requested);
  {
    ManagerLock lock(&m, locksManagers());
    m.inUse.remove(chunk);
    setAllocated(chunk, false);
    --chunk->segment->live;
    m.usedBytes -= bytes;
    releaseChunk(m, chunk);
  }
  subUsed(bytes);
}

u64 KxScalableAllocator::getSize(const void* p) const {
  if (!p) return 0;
  if (mPassthrough) return reinterpret_cast<const u64*>(p)[-2];
  return chunkOf(p)->requested;
}

// ---- platform allocator route ----
// Layout: [slack][requested size][distance to the base] user block.

void* KxScalableAllocator::passthroughAllocate(u64 size, u32 alignment) {
  const u64 A = alignment < 16 ? 16 : alignment;
  if ((A & (A - 1)) != 0 || size > kMaxRequest) return nullptr;
  const u64 e = (size + 2 * A - 1 + mSpare) & ~(A - 1);
  const u64 cost = (e / 16 + kHeaderUnits) * 16;  // what the heap would have used
  u64 used = mUsedSize.load(std::memory_order_relaxed);
  do {
    if (used + cost > mTotalSize.load(std::memory_order_relaxed)) return nullptr;
  } while (!mUsedSize.compare_exchange_weak(used, used + cost, std::memory_order_relaxed));
  addUsed(0);
  void* base = nullptr;
  if (posix_memalign(&base, A, A + (size ? size : 1)) != 0) {
    subUsed(cost);
    return nullptr;
  }
  u8* user = static_cast<u8*>(base) + A;
  reinterpret_cast<u64*>(user)[-2] = size;
  reinterpret_cast<u64*>(user)[-1] = A;
  if (getAttr() & KX_ALLOC_ZERO_FILL) std::memset(user, 0, size);
  return user;
}

void KxScalableAllocator::passthroughFree(void* p) {
  u8* user = static_cast<u8*>(p);
  const u64 size = reinterpret_cast<u64*>(user)[-2];
  const u64 A = reinterpret_cast<u64*>(user)[-1];
  const u64 e = (size + 2 * A - 1 + mSpare) & ~(A - 1);
  subUsed((e / 16 + kHeaderUnits) * 16);
  std::free(user - A);
}
