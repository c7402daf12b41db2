/*
 * Hands out equal blocks by popping pointers from a stack and takes them back by pushing them.
 * setupPool() cuts one native region into the blocks followed by the stack, and gets a separate
 * bitmap that marks the blocks in use. mEmptyPt is both the number of free blocks and the stack's
 * top, so the latest block freed is the next one handed out. In passthrough mode there is no
 * region: blocks come one by one from the platform, and mEmptyPt just counts them.
 */
#include "engine/core/KxBlockAllocator.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPlatformBlock.h"
#include "engine/core/KxPoison.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxScalableAllocator.h"
#include "engine/core/NativeMemory.h"

KX_DEFINE_DTI(KxBlockAllocator, KxAllocator, 0);

void KxBlockAllocator::registerProperties(KxPropertyList* list) {
  KxAllocator::registerProperties(list);
  list->addField<KX_PROP_U64>("mBlockNum", this, &mBlockNum, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_U64>("mBlockSize", this, &mBlockSize, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_U64>("mEmptyPt", this, &mEmptyPt, KX_PROP_NO_TABLE);
}

KxBlockAllocator::~KxBlockAllocator() { release(); }

void KxBlockAllocator::release() {
  // The memory goes back to its owner clean of this pool's poison.
  if (mpRegion) KX_UNPOISON(mpRegion, mBlockNum * mBlockSize);
  // The stack lies inside the region and goes with it, so it has no free of its own.
  if (mpRegion) native::memory::free(mType, mpRegion);
  if (mpLive) native::memory::free(mType, mpLive);
  mpRegion = nullptr;
  mpStack = nullptr;
  mpLive = nullptr;
}

void KxBlockAllocator::setup(const char* name, u16 kind, u64 size, u16 attr) {
  KxAllocator::setup(name, kind, size, attr);
  setupPool(kind, size, kDefaultBlockSize);
}

void KxBlockAllocator::create(const char* name, u16 kind, u64 size, u64 blockSize) {
  KxAllocator::setup(name, kind, size, KX_ALLOC_LOCK_MT);
  setupPool(kind, size, blockSize);
}

void KxBlockAllocator::setupPool(u16 kind, u64 size, u64 blockSize) {
  release();
  mBlockSize = blockSize;
  mBlockNum = mEmptyPt = 0;
  if (blockSize == 0) return;
  // Keeps the pointer stack behind the blocks 8-byte aligned.
  size &= ~u64(7);
  // Sets aside 8 bytes of stack for each block that would fit without one. For 65536 bytes in
  // blocks of 1024 that is 512 bytes: usable is 65024, which holds 63 blocks, and their 504 bytes
  // of pointers fit behind it.
  const u64 usable = size - size / blockSize * 8;
  mBlockNum = usable / blockSize;
  mTotalSize.store(usable);
  mPassthrough = KxScalableAllocator::getPassthroughDefault();
  if (mPassthrough) {
    // Counting from the same number makes the pool run out after as many blocks as a real region
    // would hold.
    mEmptyPt = mBlockNum;
    mBlockAlignment = std::min<u64>(u64(1) << std::countr_zero(blockSize | 4096), 4096);
    return;
  }
  if (mBlockNum == 0) return;
  mpRegion = static_cast<u8*>(native::memory::allocate(kind, size));
  mpLive = static_cast<u64*>(native::memory::allocate(kind, (mBlockNum + 63) / 64 * 8));
  if (!mpRegion || !mpLive) {
    release();
    // With no blocks and mEmptyPt still 0, allocate() returns null from here on.
    mBlockNum = 0;
    return;
  }
  mpStack = reinterpret_cast<u8**>(mpRegion + usable);
  // Pops start at the end, so the first block handed out is the highest one.
  for (u64 k = 0; k < mBlockNum; ++k) mpStack[k] = mpRegion + k * blockSize;
  mEmptyPt = mBlockNum;
  // The lowest bit set in either the region's address or the block size is what every block start
  // is a multiple of: a region at a 4096 boundary with blocks of 48 bytes gives 16.
  mBlockAlignment = u64(1) << std::countr_zero(reinterpret_cast<u64>(mpRegion) | blockSize);
  // Under asan a block is addressable only while handed out.
  KX_POISON(mpRegion, mBlockNum * mBlockSize);
}

void* KxBlockAllocator::allocate(u64 size, u32 alignment) {
  Lock lock(this);
  // Blocks lie at multiples of the block size: an alignment they cannot give is refused.
  if (size > mBlockSize || mEmptyPt == 0 || alignment > mBlockAlignment) return nullptr;
  void* p;
  if (mPassthrough) {
    p = KxPlatformBlock::allocate(mBlockSize, u32(mBlockAlignment), 0, false);
    if (!p) return nullptr;
    --mEmptyPt;
  } else {
    p = mpStack[--mEmptyPt];
    // The bitmap is indexed by block number: block 100 is bit 36 of word 1.
    const u64 k = u64(static_cast<u8*>(p) - mpRegion) / mBlockSize;
    mpLive[k / 64] |= u64(1) << (k % 64);
    // The whole block is the caller's: getSize reports the block size.
    KX_UNPOISON(p, mBlockSize);
  }
  addUsed(mBlockSize);
  if (getAttr() & KX_ALLOC_ZERO_FILL) std::memset(p, 0, size);
  return p;
}

void KxBlockAllocator::free(void* p) {
  if (!p) return;
  Lock lock(this);
  if (mPassthrough) {
    KxPlatformBlock::free(p);
  } else {
    const u64 a = reinterpret_cast<u64>(p);
    const u64 base = reinterpret_cast<u64>(mpRegion);
    // A pointer below the region, or a pool without one, gets an index that fails the range test
    // below. That test must come first, since the bitmap is read with k. An offset of 2560 with
    // blocks of 1024 gives k = 2 and a remainder of 512, so it is not a block's start.
    const u64 k = mpRegion && a >= base ? (a - base) / mBlockSize : ~u64(0);
    if (k >= mBlockNum || (a - base) % mBlockSize != 0 || !(mpLive[k / 64] & (u64(1) << (k % 64))))
      debugReport(&gKxDebugChannel, "KxBlockAllocator::free() %s: %p was not allocated here.\n", mName, p);
    mpLive[k / 64] &= ~(u64(1) << (k % 64));
    mpStack[mEmptyPt] = static_cast<u8*>(p);
    KX_POISON(p, mBlockSize);
  }
  ++mEmptyPt;
  subUsed(mBlockSize);
}
