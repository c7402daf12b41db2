/*
 * Keeps property entries in a doubly linked chain per list and recycles them through one
 * process-wide pool. A list holds just its newest entry, so registration order is found by walking
 * older links to the far end and coming back through newer ones. New entries are taken from the
 * pool under its mutex and then linked without a lock; clearing a list hands its whole chain back.
 */
#include "engine/core/KxPropertyList.h"

#include "engine/core/KxAllocator.h"
#include "engine/core/NativeThread.h"

KX_DEFINE_DTI(KxPropertyList, KxObject, 0);

namespace {

// A block of entries: the static block, or one of 1,024 taken from
// KxPropertyList's class allocator, the entries right behind the header.
struct PoolBlock {
  KxProperty* entries;
  // High-water mark of entries handed out from this block. Returned entries go to the free list
  // and don't lower it.
  u16 used;
  u16 capacity;
  PoolBlock* newer;
  PoolBlock* older;
};
static_assert(sizeof(PoolBlock) == 32);

// Zero-initialised: the static entries start cleared.
KxProperty sStaticEntries[KxPropertyList::kStaticPoolEntries];

}  // namespace

class KxPropertyPool {
 public:
  KxPropertyPool() {
    nativeMutexInit(&mMutex);
    mStatic = {sStaticEntries, 0, u16(KxPropertyList::kStaticPoolEntries), nullptr, nullptr};
    mpNewest = &mStatic;
  }

  KxProperty* take() {
    nativeMutexLock(&mMutex);
    KxProperty* e = mpFree;
    if (e) {
      // The free list is used before untouched block entries, so a block is added only when
      // nothing returned is left.
      mpFree = e->mpOlder;
    } else {
      if (mpNewest->used == mpNewest->capacity && !grow()) {
        nativeMutexUnlock(&mMutex);
        return nullptr;
      }
      e = &mpNewest->entries[mpNewest->used++];
    }
    ++mLive;
    nativeMutexUnlock(&mMutex);
    // Cleared outside the lock because the entry already belongs to this caller alone. Recycled
    // entries carry stale links and values, and grown blocks are not cleared by grow().
    std::memset(static_cast<void*>(e), 0, sizeof *e);
    return e;
  }

  // Pushes a list's newest-first chain entry by entry, so that its
  // first-registered entry ends up at the head of the free list.
  void give(KxProperty* newest) {
    nativeMutexLock(&mMutex);
    for (KxProperty* e = newest; e;) {
      // Read first, since the next line reuses the older link for the free list.
      KxProperty* next = e->mpOlder;
      e->mpOlder = mpFree;
      mpFree = e;
      --mLive;
      e = next;
    }
    nativeMutexUnlock(&mMutex);
  }

  bool freeBlocks() {
    nativeMutexLock(&mMutex);
    // With no live entries, every free-list link points into blocks about to be released or into
    // the static block, so the list can be dropped whole.
    const bool idle = mLive == 0;
    if (idle) {
      while (mpNewest != &mStatic) {
        PoolBlock* b = mpNewest;
        mpNewest = b->older;
        kxClassFree(KxPropertyList::DTI, b);
      }
      mStatic.newer = nullptr;
      mStatic.used = 0;
      mpFree = nullptr;
    }
    nativeMutexUnlock(&mMutex);
    return idle;
  }

  u32 live() {
    nativeMutexLock(&mMutex);
    const u32 n = mLive;
    nativeMutexUnlock(&mMutex);
    return n;
  }

  void stats(u32* capacity, u32* blocks) {
    nativeMutexLock(&mMutex);
    *capacity = 0;
    *blocks = 0;
    for (PoolBlock* b = mpNewest; b; b = b->older) {
      *capacity += b->capacity;
      ++*blocks;
    }
    nativeMutexUnlock(&mMutex);
  }

 private:
  // Called with the mutex held and the newest block full. One block takes 32 + 1,024 * 112 =
  // 114,720 bytes.
  bool grow() {
    constexpr u64 bytes = sizeof(PoolBlock) + u64(KxPropertyList::kPoolBlockEntries) * sizeof(KxProperty);
    auto* b = static_cast<PoolBlock*>(kxClassAlloc(KxPropertyList::DTI, bytes));
    if (!b) return false;
    *b = {reinterpret_cast<KxProperty*>(b + 1), 0, u16(KxPropertyList::kPoolBlockEntries), nullptr, mpNewest};
    mpNewest->newer = b;
    mpNewest = b;
    return true;
  }

  NativeMutex mMutex;
  PoolBlock mStatic;
  PoolBlock* mpNewest;
  KxProperty* mpFree = nullptr;  // linked through the entries' older links
  u32 mLive = 0;
};

namespace {
// Built on first use, so lists made by other start-up initialisers find it ready.
KxPropertyPool& pool() {
  static KxPropertyPool p;
  return p;
}
}  // namespace

// ---- list ----

KxProperty* KxPropertyList::take() { return pool().take(); }

// Pointers to the list's entries must not be used afterwards: the pool may hand them to another
// list. Resetting the newest link keeps a second clear from returning the same entries twice.
void KxPropertyList::clear() {
  if (!mpNewest) return;
  pool().give(mpNewest);
  mpNewest = nullptr;
}

KxProperty* KxPropertyList::getFirst() const {
  KxProperty* e = mpNewest;
  while (e && e->mpOlder) e = e->mpOlder;
  return e;
}

// Walks the chain twice, so stepping through a list by index costs far more than following
// getNewer.
KxProperty* KxPropertyList::getProperty(u32 index) const {
  KxProperty* e = getFirst();
  for (u32 i = 0; e && i < index; ++i) e = e->mpNewer;
  return e;
}

u32 KxPropertyList::getCount() const {
  u32 n = 0;
  for (KxProperty* e = mpNewest; e; e = e->mpOlder) ++n;
  return n;
}

KxProperty* KxPropertyList::findProperty(const char* name) const {
  if (!name) return nullptr;
  for (KxProperty* e = mpNewest; e; e = e->mpOlder)
    if (e->mName && std::strcmp(e->mName, name) == 0) return e;
  return nullptr;
}

KxProperty* KxPropertyList::findProperty(u16 type, const char* name) const {
  if (!name) return nullptr;
  for (KxProperty* e = mpNewest; e; e = e->mpOlder)
    if (e->mType == type && e->mName && std::strcmp(e->mName, name) == 0) return e;
  return nullptr;
}

// The anchor must be in this list. With A older than B, linking X after A gives A, X, B; after B,
// X becomes the newest.
void KxPropertyList::link(KxProperty* e, KxProperty* anchor) {
  if (anchor) {
    e->mpOlder = anchor;
    e->mpNewer = anchor->mpNewer;
    if (anchor->mpNewer) anchor->mpNewer->mpOlder = e;
    else mpNewest = e;
    anchor->mpNewer = e;
  } else {
    KxProperty* first = getFirst();
    e->mpOlder = nullptr;
    e->mpNewer = first;
    if (first) first->mpOlder = e;
    else mpNewest = e;
  }
}

KxProperty* KxPropertyList::newProperty() {
  KxProperty* e = take();
  if (!e) return nullptr;
  e->mpOlder = mpNewest;
  if (mpNewest) mpNewest->mpNewer = e;
  mpNewest = e;
  return e;
}

KxProperty* KxPropertyList::copyProperty(const KxProperty* entry, KxProperty* anchor) {
  if (!entry) return nullptr;
  KxProperty* e = take();
  if (!e) return nullptr;
  // Copies the links too, which link() then overwrites. The copy keeps the owner and field
  // address, so it reaches the same value as the original.
  std::memcpy(static_cast<void*>(e), entry, sizeof *e);
  link(e, anchor);
  return e;
}

// When the pool runs out, the copies made so far stay in the list.
void KxPropertyList::copyProperties(const KxPropertyList* other, KxProperty* anchor) {
  if (!other || other == this) return;  // copying into the list being walked would never end
  for (const KxProperty* s = other->getFirst(); s; s = s->mpNewer) {
    KxProperty* e = copyProperty(s, anchor);
    if (!e) return;
    anchor = e;
  }
}

KxProperty* KxPropertyList::addRaw(const char* name, u16 type, KxObject* owner, void* field, u32 count,
                                   u16 flags) {
  KxProperty* p = newProperty();
  if (!p) return nullptr;
  // The name pointer is stored, not the text, so the text must outlive the entry.
  p->mName = name;
  p->mType = type;
  p->mFlags = flags;
  p->mpOwner = owner;
  p->mpValue = field;
  p->mCount = count;
  return p;
}

// ---- pool ----

bool KxPropertyList::freePoolBlocks() { return pool().freeBlocks(); }
u32 KxPropertyList::getPoolLiveCount() { return pool().live(); }

u32 KxPropertyList::getPoolCapacity() {
  u32 capacity, blocks;
  pool().stats(&capacity, &blocks);
  return capacity;
}

// Includes the static block, so the count is at least 1.
u32 KxPropertyList::getPoolBlockCount() {
  u32 capacity, blocks;
  pool().stats(&capacity, &blocks);
  return blocks;
}
