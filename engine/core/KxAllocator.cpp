/*
 * Keeps the bookkeeping that allocators share, and implements a default allocator that passes
 * requests on to native memory. The base setup() registers the object with the memory root and
 * zeroes the counters, so a derived allocator has to store its own total afterwards. From then on
 * addUsed() and subUsed() move the counters without a lock. The default allocator keeps two words
 * in front of the pointer it returns, which free() and getSize() read back, and takes its
 * statistics from a hook on native memory instead of addUsed().
 */
#include "engine/core/KxAllocator.h"

#include <cstdio>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/NativeMemory.h"

KX_DEFINE_DTI(KxAllocator, KxObject, KX_DTI_ABSTRACT);
KX_DEFINE_DTI(KxDefaultAllocator, KxAllocator, 0);

std::atomic<bool> KxAllocator::sMultiThread{false};

KxAllocator::KxAllocator() { nativeMutexInit(&mMutex); }

KxAllocator::~KxAllocator() {
  if (mRegistered && gKxMemoryRoot) gKxMemoryRoot->removeAllocator(this);
  nativeMutexTerm(&mMutex);
}

void KxAllocator::registerProperties(KxPropertyList* list) {
  // The statistics are atomics of plain u64 layout.
  static_assert(sizeof(mUsedSize) == 8 && std::atomic<u64>::is_always_lock_free);
  list->addField<KX_PROP_CSTRING>("mName", this, &mName, KX_PROP_NO_TABLE | KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U16>("mType", this, &mType, KX_PROP_NO_TABLE);
  static_assert(sizeof(mAttr) == 2 && std::atomic<u16>::is_always_lock_free);
  list->addRaw("mAttr", KX_PROP_U16, this, &mAttr, 0, 0);
  list->addRaw("mTotalSize", KX_PROP_U64, this, &mTotalSize, 0, KX_PROP_NO_TABLE);
  list->addRaw("mUsedSize", KX_PROP_U64, this, &mUsedSize, 0, KX_PROP_NO_TABLE);
  list->addRaw("mMaxUsedSize", KX_PROP_U64, this, &mMaxUsedSize, 0, KX_PROP_NO_TABLE);
  // Writes to these views are dropped by setDmy(). Values are cut to 32 bits, so a total of 5 GB
  // shows as 1 GB.
  list->addAccessor<KX_PROP_U32>("Total", this, &KxAllocator::getTotalSize32, &KxAllocator::setDmy, KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_U32>("Used", this, &KxAllocator::getUsedSize32, &KxAllocator::setDmy, KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_U32>("Avail", this, &KxAllocator::getAvailSize32, &KxAllocator::setDmy, KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_U32>("Map", this, &KxAllocator::getUsedSize32, &KxAllocator::setDmy);
}

void KxAllocator::setup(const char* name, u16 kind, u64, u16 attr) {
  // A repeated setup() does not register twice; without a root the flag stays false and a later
  // setup() tries again.
  if (!mRegistered && gKxMemoryRoot) mRegistered = gKxMemoryRoot->addAllocator(this);
  // Copied so that the caller's string need not outlive the allocator; a name is cut to 31
  // characters.
  std::snprintf(mNameBuffer, sizeof mNameBuffer, "%s", name ? name : "");
  mName = mNameBuffer;
  mType = kind;
  mAttr.store(attr, std::memory_order_relaxed);
  mUsedSize.store(0);
  mMaxUsedSize.store(0);
  mTotalSize.store(0);
  mOwnerThread = nativeGetCurrentThreadId();
}

void KxAllocator::addUsed(u64 bytes) {
  const u64 now = mUsedSize.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  u64 max = mMaxUsedSize.load(std::memory_order_relaxed);
  // A failed exchange reloads max, so the loop ends once the mark is at least now, whichever
  // thread raised it.
  while (max < now && !mMaxUsedSize.compare_exchange_weak(max, now, std::memory_order_relaxed)) {
  }
}

void KxAllocator::subUsed(u64 bytes) { mUsedSize.fetch_sub(bytes, std::memory_order_relaxed); }

// ---- default allocator ----

namespace {
// The hook gets no object, so it finds its allocator here; the latest setup() wins.
KxDefaultAllocator* sHookOwner = nullptr;
}

KxDefaultAllocator::~KxDefaultAllocator() {
  if (sHookOwner == this) {
    native::memory::setHook(nullptr);
    sHookOwner = nullptr;
  }
}

void KxDefaultAllocator::setup(const char* name, u16 kind, u64 size, u16 attr) {
  KxAllocator::setup(name, kind, size, attr);
  sHookOwner = this;
  native::memory::setHook(&statisticsHook);
  // The counters were just zeroed; this call takes in what native memory had handed out before the
  // hook was set.
  statisticsHook();
}

// Runs under the native mutex after every native allocation and free.
void KxDefaultAllocator::statisticsHook() {
  if (!sHookOwner) return;
  const u64 total = native::memory::getTotalAllocated();
  sHookOwner->mUsedSize.store(total, std::memory_order_relaxed);
  sHookOwner->mTotalSize.store(total, std::memory_order_relaxed);
  u64 max = sHookOwner->mMaxUsedSize.load(std::memory_order_relaxed);
  if (max < total) sHookOwner->mMaxUsedSize.store(total, std::memory_order_relaxed);
}

void* KxDefaultAllocator::allocateEx(u64 size, u32 alignment, u32, u32) {
  if (alignment < 16) alignment = 16;
  if (size > ~u64(0) - alignment - 20) return nullptr;  // the block size would wrap
  Lock lock(this);
  u8* block = static_cast<u8*>(native::memory::allocate(mType, size + alignment + 20));
  if (!block) return nullptr;
  // The alignment must be a power of two. Rounding down leaves at least 16 bytes in front for the
  // two words: with alignment 16, a block at 0x1008 gives 0x1028, rounded to 0x1020, and the words
  // go to 0x1010 and 0x1018.
  auto user = (reinterpret_cast<u64>(block) + alignment + 16) & ~u64(alignment - 1);
  auto* words = reinterpret_cast<u64*>(user);
  words[-2] = reinterpret_cast<u64>(block);
  words[-1] = size;
  return reinterpret_cast<void*>(user);
}

void KxDefaultAllocator::free(void* p) {
  if (!p) return;
  Lock lock(this);
  native::memory::free(mType, reinterpret_cast<void*>(static_cast<u64*>(p)[-2]));
}

u64 KxDefaultAllocator::getSize(const void* p) const {
  return p ? static_cast<const u64*>(p)[-1] : 0;
}
