/*
 * Places each allocation behind a Record and between guard bytes, then looks for overwritten
 * guards on request and when the heap is destroyed. The live records are the only bookkeeping: in
 * region mode they are linked in address order, and free space is whatever lies between them. In
 * passthrough mode each block has its own posix_memalign memory and new records go to the head of
 * the list, so address order does not hold there. setup has to run first, since it sets the size
 * limit and obtains the region.
 */
#include "engine/core/KxDebugAllocator.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPoison.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxScalableAllocator.h"
#include "engine/core/KxTime.h"
#include "engine/core/NativeMemory.h"

KX_DEFINE_DTI(KxDebugAllocator, KxAllocator, 0);

void KxDebugAllocator::registerProperties(KxPropertyList* list) {
  KxAllocator::registerProperties(list);
  list->addField<KX_PROP_BOOL>("mBreakAlloc", this, &mBreakAlloc);
  list->addField<KX_PROP_U32>("mBreakNo", this, &mBreakNo);
  list->addField<KX_PROP_U32>("mCallNo", this, &mCallNo, KX_PROP_NO_TABLE);
}

namespace {

using Record = KxDebugAllocator::Record;

// The mask works only when a is a power of two, which allocate checks first. With a = 16, 0x1061
// becomes 0x1070.
u8* alignUp(u8* p, u64 a) { return reinterpret_cast<u8*>((reinterpret_cast<u64>(p) + a - 1) & ~(a - 1)); }

bool allGuard(const u8* from, const u8* to) {
  for (; from < to; ++from)
    if (*from != KxDebugAllocator::kGuardByte) return false;
  return true;
}

}  // namespace

KxDebugAllocator::~KxDebugAllocator() {
  // Damage is reported while the records can still be read, so this loop has to come before the
  // memory is released.
  for (const Record* r = mpHead; r; r = r->next)
    if (isDamaged(r))
      nativeDebugPrintf(KX_DEBUG_ERROR, "KxDebugAllocator %s: block %u of %llu bytes is damaged.\n", mName,
                        r->callNo, static_cast<unsigned long long>(r->size));
  if (mPassthrough) {
    for (Record* r = mpHead; r;) {
      Record* next = r->next;
      std::free(r);
      r = next;
    }
  }
  // The memory goes back to its owner clean of this heap's poison.
  if (mpRegion) KX_UNPOISON(mpRegion, u64(mpRegionEnd - mpRegion));
  if (mpRegion) native::memory::free(0, mpRegion);
  mpRegion = mpRegionEnd = nullptr;
  mpHead = nullptr;
}

void KxDebugAllocator::setup(const char* name, u16, u64 size, u16 attr) {
  KxAllocator::setup(name, 0, size, attr);
  mGuardSize = kGuardSize;
  mTotalSize.store(size);
  mPassthrough = KxScalableAllocator::getPassthroughDefault();
  // A repeated setup keeps the region already held. If no region can be obtained, mpRegion stays
  // null and allocate returns null.
  if (mPassthrough || mpRegion || size == 0) return;
  mpRegion = static_cast<u8*>(native::memory::allocate(0, size));
  if (mpRegion) mpRegionEnd = mpRegion + size;
  // Under asan only live records are addressable; their guards stay readable for the checks.
  if (mpRegion) KX_POISON(mpRegion, size);
}

void KxDebugAllocator::fill(Record* r, Record* prev, Record* next, u8* user, u64 size, u64 span) {
  r->user = user;
  r->prev = prev;
  r->next = next;
  if (prev) prev->next = r;
  else mpHead = r;
  if (next) next->prev = r;
  r->size = size;
  r->callNo = mCallNo;
  r->time = u32(KxTime::getCurrent().get());
  r->span = span;
  r->checksum = 0;
  u8* record = reinterpret_cast<u8*>(r);
  // The front guard takes in the alignment gap too, so it can be longer than kGuardSize.
  std::memset(record + sizeof(Record), kGuardByte, u64(user - record) - sizeof(Record));
  // The rear guard starts at the requested size, not the rounded one, so even a write one byte
  // past the end is seen.
  std::memset(user + size, kGuardByte, u64(record + span - user) - size);
}

void* KxDebugAllocator::allocate(u64 size, u32 alignment) {
  const u64 A = alignment < 16 ? 16 : alignment;
  if (!std::has_single_bit(A) || size > mTotalSize.load(std::memory_order_relaxed) ||
      A > mTotalSize.load(std::memory_order_relaxed))
    return nullptr;
  const u64 c = (size + 15) & ~u64(15);
  const u64 g = mGuardSize;
  Lock lock(this);

  if (mPassthrough) {
    // Aligning can skip up to A - 1 bytes, so A more are reserved; span later counts only the
    // bytes up to the end of the rear guard.
    const u64 bound = g + 64 + A + c + g;
    void* base = nullptr;
    if (posix_memalign(&base, 16, bound) != 0) return nullptr;
    u8* r = static_cast<u8*>(base);
    u8* user = alignUp(r + g + 64, A);
    const u64 span = u64(user + c + g - r);
    if (getUsedSize() + span > getTotalSize()) {
      std::free(base);
      return nullptr;
    }
    fill(reinterpret_cast<Record*>(r), nullptr, mpHead, user, size, span);
    addUsed(span);
    ++mCallNo;
    return user;
  }
  if (!mpRegion) return nullptr;

  // Candidates: the region start, then the end of each live block.
  u8* r = mpRegion;
  Record* prev = nullptr;
  Record* next = mpHead;
  for (;;) {
    // With r = 0x1000, size 20 and alignment 16, user is 0x1060, c is 32 and end is 0x10A0, a span
    // of 160. The end is always a multiple of 16, which keeps the next record aligned.
    u8* user = alignUp(r + g + 64, A);
    u8* end = user + c + g;
    u8* limit = next ? reinterpret_cast<u8*>(next) : mpRegionEnd;
    if (end <= limit) {
      // Unpoisoned before fill, which writes the record and both guards.
      KX_UNPOISON(r, u64(end - r));
      fill(reinterpret_cast<Record*>(r), prev, next, user, size, u64(end - r));
      addUsed(u64(end - r));
      ++mCallNo;
      return user;
    }
    // Without a next block the gap just tried ran to the region's end, so no candidate is left.
    if (!next) return nullptr;
    r = reinterpret_cast<u8*>(next) + next->span;
    prev = next;
    next = next->next;
  }
}

// Only compares p and never reads through it, so any pointer value may be passed. It takes no lock
// itself; free and getSize hold it around the call.
KxDebugAllocator::Record* KxDebugAllocator::findRecord(const void* p) const {
  for (Record* r = mpHead; r; r = r->next)
    if (r->user == p) return r;
  return nullptr;
}

// A pointer that is not a live block's, freed twice or never handed out, is ignored.
void KxDebugAllocator::free(void* p) {
  if (!p) return;
  Lock lock(this);
  Record* r = findRecord(p);
  if (!r) return;
  // Unlinking is enough to give the space back in region mode: allocate finds the gap between the
  // remaining neighbours.
  if (r->prev) r->prev->next = r->next;
  else mpHead = r->next;
  if (r->next) r->next->prev = r->prev;
  subUsed(r->span);
  if (mPassthrough) std::free(r);
  else KX_POISON(r, r->span);
}

u64 KxDebugAllocator::getSize(const void* p) const {
  Lock lock(const_cast<KxDebugAllocator*>(this));
  const Record* r = p ? findRecord(p) : nullptr;
  return r ? r->size : 0;
}

bool KxDebugAllocator::isDamaged(const Record* r) {
  const u8* record = reinterpret_cast<const u8*>(r);
  if (!allGuard(record + sizeof(Record), r->user)) return true;
  if (r->checksum && r->checksum != calcCrc32(r->user, r->size, 0xFFFFFFFFu)) return true;
  return !allGuard(r->user + r->size, record + r->span);
}

bool KxDebugAllocator::check() const {
  Lock lock(const_cast<KxDebugAllocator*>(this));
  for (const Record* r = mpHead; r; r = r->next)
    if (isDamaged(r)) return true;
  return false;
}
