#include "engine/core/KxHeapAllocator.h"

#include <bit>
#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPlatformBlock.h"
#include "engine/core/KxPoison.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxScalableAllocator.h"
#include "engine/core/NativeMemory.h"

KX_DEFINE_DTI(KxHeapAllocator, KxAllocator, 0);

void KxHeapAllocator::registerProperties(KxPropertyList* list) {
  KxAllocator::registerProperties(list);
  list->addField<KX_PROP_U64>("mRealSize", this, &mRealSize, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_U32>("mBreakNo", this, &mBreakNo);
  // The counter lives in the region header; without a region the entry reads 0.
  u32* calledNo = mpRegion ? &reinterpret_cast<Header*>(mpRegion)->counter : nullptr;
  list->addRaw("CalledNo", KX_PROP_U32, this, calledNo, 0, KX_PROP_NO_TABLE);
}

namespace {

using Header = KxHeapAllocator::Header;

constexpr u64 kHeader = sizeof(Header);
constexpr u64 kRegionHeaderUnits = 3;

u8* bytes(Header* h) { return reinterpret_cast<u8*>(h); }

}  // namespace

u32 KxHeapAllocator::classOf(u64 freeUnits) {
  if (freeUnits >= 65536) return 16;
  return freeUnits ? u32(std::bit_width(freeUnits) - 1) : 0;
}

KxHeapAllocator::KxHeapAllocator() {
  std::memset(mNode, 0, sizeof mNode);
  for (u32 i = 0; i <= kClassCount; ++i) {
    mNode[i].listPrev = i ? &mNode[i - 1] : nullptr;
    mNode[i].listNext = i < kClassCount ? &mNode[i + 1] : nullptr;
  }
}

KxHeapAllocator::~KxHeapAllocator() {
  // The memory goes back to its owner clean of this heap's poison.
  if (mpRegion) KX_UNPOISON(mpRegion, u64(mpRegionEnd - mpRegion));
  if (mpRegion) native::memory::free(mType, mpRegion);
  mpRegion = mpRegionEnd = nullptr;
}

void KxHeapAllocator::setup(const char* name, u16 kind, u64 size, u16 attr) {
  KxAllocator::setup(name, kind, size, attr);
  mTotalSize.store(size);
  mPassthrough = KxScalableAllocator::getPassthroughDefault();
  if (mPassthrough || mpRegion || size < kHeader + 16) return;
  mpRegion = static_cast<u8*>(native::memory::allocate(kind, size));
  if (!mpRegion) return;
  mpRegionEnd = mpRegion + size;
  Header* region = reinterpret_cast<Header*>(mpRegion);
  std::memset(region, 0, kHeader);
  region->size = kRegionHeaderUnits;
  region->free = (size - kHeader) / 16;
  // Under asan only headers and the callers' bytes are addressable.
  KX_POISON(mpRegion + kHeader, size - kHeader);
  // The whole region starts in the largest class.
  listInsertBefore(&mNode[kClassCount], region);
}

// ---- list ----

void KxHeapAllocator::listInsertBefore(Header* at, Header* h) {
  h->listNext = at;
  h->listPrev = at->listPrev;
  at->listPrev->listNext = h;
  at->listPrev = h;
}

void KxHeapAllocator::listRemove(Header* h) {
  h->listPrev->listNext = h->listNext;
  h->listNext->listPrev = h->listPrev;
  h->listPrev = h->listNext = nullptr;
}

// Appended to its class; the larger classes are kept in address order.
void KxHeapAllocator::listInsert(Header* h) {
  const u32 k = classOf(h->free);
  Header* at = &mNode[k + 1];
  if (k > 4)
    while (!isNode(at->listPrev) && at->listPrev > h) at = at->listPrev;
  listInsertBefore(at, h);
}

// ---- allocation ----

void* KxHeapAllocator::allocate(u64 size, u32 alignment) {
  const u64 A = alignment < 16 ? 16 : alignment;
  if (!std::has_single_bit(A) || A > kMaxAlignment || size > mTotalSize.load(std::memory_order_relaxed))
    return nullptr;
  const u64 need = size + A + 71;
  const u64 u = need / 16;
  Lock lock(this);

  if (mPassthrough) {
    if (getUsedSize() + u * 16 > getTotalSize()) return nullptr;
    void* p = KxPlatformBlock::allocate(size, u32(A), u * 16, getAttr() & KX_ALLOC_ZERO_FILL);
    if (p) addUsed(u * 16);
    return p;
  }
  if (!mpRegion) return nullptr;

  Header* host = mNode[need >= (u64(1) << 20) ? 16 : classOf(u)].listNext;
  while (host && host->free < u) host = host->listNext;  // list nodes have no free units
  if (!host) return nullptr;

  u8* end = bytes(host) - host->frontGap + host->size * 16;
  u8* user = reinterpret_cast<u8*>((reinterpret_cast<u64>(end) + A + 55) & ~(A - 1));
  Header* h = reinterpret_cast<Header*>(user - kHeader);
  KX_UNPOISON(h, kHeader + size);
  h->frontGap = u16(bytes(h) - end);
  h->size = u;
  h->slack = u16((need & ~u64(15)) - size);
  h->free = host->free - u;
  h->counter = 0;
  host->free = 0;
  h->physPrev = host;
  h->physNext = host->physNext;
  if (host->physNext) host->physNext->physPrev = h;
  host->physNext = h;
  listRemove(host);
  h->listPrev = h->listNext = nullptr;
  if (h->free) listInsert(h);

  addUsed(u * 16);
  if (getAttr() & KX_ALLOC_ZERO_FILL) std::memset(user, 0, size);
  return user;
}

// A live block's neighbours point back at it; a freed block's physical
// previous no longer does, and a foreign pointer fails the bounds or links.
bool KxHeapAllocator::isLiveBlock(const Header* h) const {
  const u8* p = reinterpret_cast<const u8*>(h);
  if (p < mpRegion + kHeader || p + kHeader > mpRegionEnd || (reinterpret_cast<u64>(p) & 7) != 0) return false;
  const Header* prev = h->physPrev;
  const Header* next = h->physNext;
  auto inside = [&](const Header* x) {
    const u8* b = reinterpret_cast<const u8*>(x);
    return b >= mpRegion && b + kHeader <= mpRegionEnd && (reinterpret_cast<u64>(b) & 7) == 0;
  };
  if (!prev || prev >= h || !inside(prev) || prev->physNext != h) return false;
  if (next && (next <= h || !inside(next) || next->physPrev != h)) return false;
  return true;
}

void KxHeapAllocator::free(void* p) {
  if (!p) return;
  Lock lock(this);
  if (mPassthrough) {
    subUsed(KxPlatformBlock::wordOf(p));
    KxPlatformBlock::free(p);
    return;
  }
  Header* h = reinterpret_cast<Header*>(static_cast<u8*>(p) - kHeader);
  if (!mpRegion || !isLiveBlock(h))
    debugReport(&gKxDebugChannel, "KxHeapAllocator::free() %s: %p was not allocated here.\n", mName, p);

  // The block's span and its free space go to the block in front; its
  // header stays readable for a later double-free check.
  KX_POISON(p, h->size * 16 - h->slack);
  Header* q = h->physPrev;
  subUsed(h->size * 16);
  q->free += h->size + h->free;
  q->physNext = h->physNext;
  if (h->physNext) h->physNext->physPrev = q;
  if (h->listPrev) listRemove(h);
  if (q->listPrev) listRemove(q);
  listInsert(q);
}

u64 KxHeapAllocator::getSize(const void* p) const {
  if (!p) return 0;
  if (mPassthrough) return KxPlatformBlock::sizeOf(p);
  const u8* user = static_cast<const u8*>(p);
  if (!mpRegion || user < mpRegion + 2 * kHeader || user > mpRegionEnd) return 0;
  const Header* h = headerOf(p);
  return h->size * 16 - h->slack;
}
