/*
 * Hands out address ranges and keeps its bookkeeping in separate descriptors, without writing to
 * the managed memory. Free and allocated descriptors share one physical list in address order.
 * Each is also linked through listNext and listPrev into either the free list, sorted by address,
 * or the allocated list, newest first. Call createDescriptors first, then addRange, then the take
 * methods; freeAddress merges a block back into its neighbours. The list helpers take no lock and
 * rely on the caller holding it.
 */
#include "engine/core/KxPhysicalAllocator.h"

#include <bit>

#include "engine/core/NativeMemory.h"

KX_DEFINE_DTI(KxPhysicalAllocator, KxAllocator, 0);

using Descriptor = KxPhysicalAllocator::Descriptor;

KxPhysicalAllocator::~KxPhysicalAllocator() {
  if (mpDescriptorMemory) native::memory::free(mType, mpDescriptorMemory);
  mpDescriptorMemory = nullptr;
}

bool KxPhysicalAllocator::createDescriptors(u32 count) {
  Lock lock(this);
  // A second call is refused, since replacing the array would strand descriptors already linked
  // into the lists.
  if (mpDescriptorMemory || count == 0) return false;
  const u64 bytes = u64(count) * (sizeof(Descriptor) + sizeof(Descriptor*));
  mpDescriptorMemory = native::memory::allocate(mType, bytes);
  if (!mpDescriptorMemory) return false;
  auto* descriptors = static_cast<Descriptor*>(mpDescriptorMemory);
  // One allocation holds the descriptors followed by the stack of pointers to them. The stack is
  // filled backwards, so its last entry is the first descriptor.
  mpStack = reinterpret_cast<Descriptor**>(descriptors + count);
  for (u32 i = 0; i < count; ++i) mpStack[i] = &descriptors[count - 1 - i];
  mStackCapacity = mStackNext = count;
  return true;
}

bool KxPhysicalAllocator::addRange(u64 address, u64 size) {
  Lock lock(this);
  // Address 0 is refused because a block there would look like a failed allocation; the last test
  // rejects a range that wraps around.
  if (address == 0 || size == 0 || address + size < address) return false;
  Descriptor* at = mpPhysHead;
  while (at && at->address + at->size <= address) at = at->physNext;
  // Touching is allowed: after 0x1000 with size 0x1000, a range at 0x2000 passes. It stays a
  // separate free block here.
  if (at && at->address < address + size) return false;  // overlaps
  Descriptor* d = pop();
  if (!d) return false;
  *d = {};
  d->address = address;
  d->size = size;
  d->word = WORD_FREE;
  physInsertBefore(at, d);
  freeListInsert(d);
  mTotalSize.fetch_add(size);
  return true;
}

// ---- lists ----

void KxPhysicalAllocator::physInsertBefore(Descriptor* at, Descriptor* d) {
  d->physNext = at;
  d->physPrev = at ? at->physPrev : mpPhysTail;
  if (d->physPrev) d->physPrev->physNext = d;
  else mpPhysHead = d;
  if (at) at->physPrev = d;
  else mpPhysTail = d;
}

void KxPhysicalAllocator::physReplace(Descriptor* old, Descriptor* d) {
  d->physPrev = old->physPrev;
  d->physNext = old->physNext;
  if (d->physPrev) d->physPrev->physNext = d;
  else mpPhysHead = d;
  if (d->physNext) d->physNext->physPrev = d;
  else mpPhysTail = d;
}

void KxPhysicalAllocator::physRemove(Descriptor* d) {
  if (d->physPrev) d->physPrev->physNext = d->physNext;
  else mpPhysHead = d->physNext;
  if (d->physNext) d->physNext->physPrev = d->physPrev;
  else mpPhysTail = d->physPrev;
}

void KxPhysicalAllocator::freeListInsert(Descriptor* d) {
  Descriptor* after = mpFreeHead;
  while (after && after->address < d->address) after = after->listNext;
  // Sorted order lets takeLow start at the lowest free block and takeHigh at the highest.
  d->listNext = after;
  d->listPrev = after ? after->listPrev : mpFreeTail;
  if (d->listPrev) d->listPrev->listNext = d;
  else mpFreeHead = d;
  if (after) after->listPrev = d;
  else mpFreeTail = d;
}

void KxPhysicalAllocator::freeListRemove(Descriptor* d) {
  if (d->listPrev) d->listPrev->listNext = d->listNext;
  else mpFreeHead = d->listNext;
  if (d->listNext) d->listNext->listPrev = d->listPrev;
  else mpFreeTail = d->listPrev;
}

// ---- allocation ----

Descriptor* KxPhysicalAllocator::newBlock(u64 address, u64 size, u32 word, u32 value0, u32 value1) {
  Descriptor* d = pop();
  if (!d) return nullptr;
  d->address = address;
  d->size = size;
  d->word = word;
  d->tag = mTag;
  d->value0 = value0;
  d->value1 = value1;
  d->serial = ++mSerial;
  d->listPrev = nullptr;
  d->listNext = mpAllocated;
  if (mpAllocated) mpAllocated->listPrev = d;
  mpAllocated = d;
  return d;
}

void* KxPhysicalAllocator::takeLow(u64 size, u32 alignment, u32 value0, u32 value1) {
  const u64 A = alignment ? alignment : 1;
  // The padding is always smaller than the alignment, so this limit lets it fit in the
  // descriptor's word.
  if (size == 0 || !std::has_single_bit(A) || A > WORD_PADDING) return nullptr;
  Lock lock(this);
  for (Descriptor* r = mpFreeHead; r; r = r->listNext) {
    // Rounds up: a free block at 0x1010 of size 0x1000, asked for 0x200 at alignment 0x100, gives
    // address 0x1100, padding 0xF0 and rest 0xD10.
    const u64 at = (r->address + A - 1) & ~(A - 1);
    const u64 padding = at - r->address;
    if (padding > r->size || r->size - padding < size) continue;
    const u64 rest = r->size - padding - size;
    Descriptor* d = newBlock(at, size, u32(padding) | WORD_LOW, value0, value1);
    // Nothing has been changed in the free block yet, so running out of descriptors leaves the
    // lists intact.
    if (!d) return nullptr;
    if (rest < mMinSplit) {
      // A remainder too small to split off goes to the caller, so the block can be larger than
      // requested.
      d->size += rest;
      physReplace(r, d);
      freeListRemove(r);
      push(r);
    } else {
      physInsertBefore(r, d);
      // The free block only shrinks from below, so its place in the sorted list stays valid.
      r->address = at + size;
      r->size = rest;
    }
    addUsed(padding + d->size);
    return reinterpret_cast<void*>(at);
  }
  return nullptr;
}

void* KxPhysicalAllocator::takeHigh(u64 size, u32 alignment, u32 value0, u32 value1) {
  const u64 A = alignment ? alignment : 1;
  if (size == 0 || !std::has_single_bit(A) || A > WORD_PADDING) return nullptr;
  Lock lock(this);
  for (Descriptor* r = mpFreeTail; r; r = r->listPrev) {
    if (r->size < size) continue;
    const u64 end = r->address + r->size;
    // Rounds down, and the block then runs to the end of the free range: end 0x2000, size 0x180
    // and alignment 0x100 give address 0x1E00 and size 0x200.
    const u64 at = (end - size) & ~(A - 1);
    if (at < r->address) continue;
    const u64 front = at - r->address;
    const bool whole = front < mMinSplit;
    // A small front is absorbed and recorded as padding, which freeAddress uses to recover the
    // true start.
    Descriptor* d = newBlock(at, end - at, whole ? u32(front) : 0, value0, value1);
    if (!d) return nullptr;
    if (whole) {
      physReplace(r, d);
      freeListRemove(r);
      push(r);
    } else {
      physInsertBefore(r->physNext, d);
      r->size = front;
    }
    addUsed((whole ? front : 0) + d->size);
    return reinterpret_cast<void*>(at);
  }
  return nullptr;
}

// ---- free ----

const Descriptor* KxPhysicalAllocator::findAllocated(const void* address) const {
  // Compares start addresses only, so a pointer into the middle of a block is not found.
  for (const Descriptor* d = mpAllocated; d; d = d->listNext)
    if (d->address == reinterpret_cast<u64>(address)) return d;
  return nullptr;
}

bool KxPhysicalAllocator::freeAddress(const void* address) {
  if (!address) return false;
  Lock lock(this);
  Descriptor* d = const_cast<Descriptor*>(findAllocated(address));
  if (!d) return false;
  // Must leave the allocated list first, because the free list uses the same two links.
  if (d->listPrev) d->listPrev->listNext = d->listNext;
  else mpAllocated = d->listNext;
  if (d->listNext) d->listNext->listPrev = d->listPrev;

  const u64 padding = d->word & WORD_PADDING;
  const u64 start = d->address - padding;
  const u64 end = d->address + d->size;
  // Matches what the take methods added: padding plus block size.
  subUsed(end - start);
  Descriptor* prev = d->physPrev;
  Descriptor* next = d->physNext;
  const bool prevFree = prev && (prev->word & WORD_FREE) && prev->address + prev->size == start;
  const bool nextFree = next && (next->word & WORD_FREE) && next->address == end;
  if (prevFree) {
    // The previous block keeps its address and so its place in the free list. With free blocks at
    // 0x1000 and 0x3000, each of size 0x1000, freeing 0x2000 to 0x3000 leaves one block of size
    // 0x3000.
    prev->size = (nextFree ? next->address + next->size : end) - prev->address;
    physRemove(d);
    push(d);
    if (nextFree) {
      freeListRemove(next);
      physRemove(next);
      push(next);
    }
  } else if (nextFree) {
    // The size must grow before the address moves, as the sum uses the old address.
    next->size += next->address - start;
    next->address = start;
    physRemove(d);
    push(d);
  } else {
    d->address = start;
    d->size = end - start;
    d->word = WORD_FREE;
    freeListInsert(d);
  }
  return true;
}

u64 KxPhysicalAllocator::getSize(const void* p) const {
  Lock lock(const_cast<KxPhysicalAllocator*>(this));
  const Descriptor* d = findAllocated(p);
  // Includes any slack gained by rounding or an unsplit remainder, but not the padding in front.
  return d ? d->size : 0;
}
