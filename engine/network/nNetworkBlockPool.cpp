#include "engine/network/nNetworkBlockPool.h"

#include "engine/core/KxAllocator.h"

KX_DEFINE_DTI_NAMED(nNetwork::BlockPool, "nNetwork::BlockPool", KxObject, 0);

namespace nNetwork {

BlockPool::BlockPool() {
  nativeMutexInit(&mTakeLock);
  nativeMutexInit(&mGiveBackLock);
}

BlockPool::~BlockPool() {
  release();
  nativeMutexTerm(&mGiveBackLock);
  nativeMutexTerm(&mTakeLock);
}

void BlockPool::setup(void* memory, u32 size) {
  if (mpMemory || !memory) return;
  NativeScopedLock take(&mTakeLock);
  NativeScopedLock give(&mGiveBackLock);
  auto* start = static_cast<u8*>(memory);
  mpMemory = start;
  mTotalSize = size;
  mCapacity = size / BLOCK_SIZE;
  mpRing = reinterpret_cast<u32*>(start);
  const uintptr_t ringEnd = reinterpret_cast<uintptr_t>(start) + uintptr_t(mCapacity) * 4;
  mpArea = reinterpret_cast<u8*>((ringEnd + 15) & ~uintptr_t(15));
  const u8* end = start + size;
  mBlockCount = mpArea < end ? u32((end - mpArea) / BLOCK_SIZE) : 0;
  // The ring has a slot for every 1,024 bytes of the region, the blocks only
  // what the ring leaves: the ring never fills, so equal indices mean empty.
  for (u32 k = 0; k < mBlockCount; ++k) mpRing[k] = k;
  mTakeIndex.store(0, std::memory_order_release);
  mGiveBackIndex.store(mBlockCount, std::memory_order_release);
}

void BlockPool::setupFromAllocator(KxAllocator* allocator, u32 size) {
  if (!allocator || mpMemory || size == 0) return;
  void* memory = allocator->allocate(size, 16);
  if (!memory) return;
  setup(memory, size);
  mpAllocator = allocator;
  mOwnsMemory = true;
}

void BlockPool::release() {
  NativeScopedLock take(&mTakeLock);
  NativeScopedLock give(&mGiveBackLock);
  if (mOwnsMemory && mpAllocator && mpMemory) mpAllocator->free(mpMemory);
  mpMemory = nullptr;
  mpArea = nullptr;
  mpRing = nullptr;
  mTotalSize = 0;
  mCapacity = 0;
  mBlockCount = 0;
  mTakeIndex.store(0, std::memory_order_release);
  mGiveBackIndex.store(0, std::memory_order_release);
  mpAllocator = nullptr;
  mOwnsMemory = false;
}

u8* BlockPool::takeBlock() {
  NativeScopedLock lock(&mTakeLock);
  if (mCapacity == 0) return nullptr;
  const u32 take = mTakeIndex.load(std::memory_order_relaxed);
  // Acquire: the ring entry the giver wrote before it moved its index.
  if (take == mGiveBackIndex.load(std::memory_order_acquire)) return nullptr;
  u8* block = mpArea + size_t(mpRing[take]) * BLOCK_SIZE;
  // Release: the entry is read before the giver may write that slot again.
  mTakeIndex.store((take + 1) % mCapacity, std::memory_order_release);
  return block;
}

void BlockPool::giveBack(void* block) {
  NativeScopedLock lock(&mGiveBackLock);
  if (!block || mCapacity == 0) return;
  auto* b = static_cast<u8*>(block);
  if (b < mpArea) return;
  const size_t offset = size_t(b - mpArea);
  if (offset % BLOCK_SIZE != 0 || offset / BLOCK_SIZE >= mBlockCount) return;
  const u32 give = mGiveBackIndex.load(std::memory_order_relaxed);
  // Acquire: the taker has read the slot it left before this one is written.
  const u32 take = mTakeIndex.load(std::memory_order_acquire);
  // Every block already home: this one was given back twice.
  if ((give + mCapacity - take) % mCapacity >= mBlockCount) return;
  mpRing[give] = u32(offset / BLOCK_SIZE);
  mGiveBackIndex.store((give + 1) % mCapacity, std::memory_order_release);
}

u32 BlockPool::getFreeCount() const {
  if (mCapacity == 0) return 0;
  const u32 take = mTakeIndex.load(std::memory_order_acquire);
  const u32 give = mGiveBackIndex.load(std::memory_order_acquire);
  return (give + mCapacity - take) % mCapacity;
}

}  // namespace nNetwork
