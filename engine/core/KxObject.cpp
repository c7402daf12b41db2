/*
 * Keeps the run-time type registry and allocates objects through it. Each record constructor
 * except the root's links the record into two structures: its parent's child list and one of 256
 * id chains. Name searches and category changes walk the tree, while an id search walks a single
 * chain. Allocation reads the category from the record and asks the memory root for the allocator
 * serving it, so categories and their allocators must be set up before objects are created.
 */
#include "engine/core/KxObject.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"

namespace {

struct CrcTable {
  u32 entry[256];
  constexpr CrcTable() : entry() {
    for (u32 i = 0; i < 256; ++i) {
      u32 r = i;
      // One step per bit of the index: for i = 128, seven shifts leave 1 and the eighth step
      // yields 0xEDB88320.
      for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
      entry[i] = r;
    }
  }
};
// Built at compile time, because records in other source files hash their names in start-up
// initialisers that may run before this file's.
constexpr CrcTable kCrcTable;

// Zero-initialised before any start-up initialiser runs.
KxDTI* sIdBuckets[256];

}  // namespace

u32 calcCrc32(const char* text, u32 start) {
  u32 r = start;
  for (const u8* p = reinterpret_cast<const u8*>(text); *p; ++p)
    r = kCrcTable.entry[(r ^ *p) & 0xff] ^ (r >> 8);
  return r;
}

u32 calcCrc32(const void* data, size_t size, u32 start) {
  u32 r = start;
  const u8* p = static_cast<const u8*>(data);
  for (size_t i = 0; i < size; ++i) r = kCrcTable.entry[(r ^ p[i]) & 0xff] ^ (r >> 8);
  return r;
}

KxDTI KxDTI::ROOT(KxDTI::RootTag{});
// The abstract flag makes isCreatableAs refuse KxObject although a create function is stored,
// since the C++ class itself can be constructed.
KxDTI KxObject::DTI("KxObject", &KxDTI::ROOT, sizeof(KxObject), 0, KX_DTI_ABSTRACT, 0,
                    kxCreateFuncOf<KxObject>());

const KxDTI* KxObject::getDTI() const { return &DTI; }

void* KxObject::operator new(size_t size) noexcept {
  KxAllocator* a = kxGetCategoryAllocator(KX_CATEGORY_GLOBAL);
  return a ? a->allocateWithId(size, 16, DTI.getId()) : nullptr;
}

void KxObject::operator delete(void* p) noexcept {
  if (KxAllocator* a = kxGetCategoryAllocator(KX_CATEGORY_GLOBAL)) a->free(p);
}

KxDTI::KxDTI(RootTag) {
  mName = nullptr;
  mpParent = nullptr;
  mpBucketNext = nullptr;
  mFlags = 0;
  mId = 0;
  mCreate = nullptr;
}

KxDTI::KxDTI(const char* name, KxDTI* parent, u32 size, u32 id, u32 flags, u32 category,
             CreateFunc create) {
  mName = name;
  mCreate = create;
  mpParent = parent ? parent : &ROOT;
  // Bits 0-22 hold the size in units of four bytes and bits 23-28 the category: size 64, flag 1
  // and category 0 give 0x20000010.
  mFlags = ((size >> 2) & 0x7fffff) | ((flags & 7) << 29);
  mFlags |= (category & 0x3f) << 23;
  mId = id ? id : (calcCrc32(name, 0xFFFFFFFFu) & 0x7fffffff);
  mpBucketNext = nullptr;

  // Append behind the parent's last child. Our own first-child link is kept.
  if (!mpParent->mpChild) {
    // The parent's constructor may not have run yet, so only its child link is touched. Our mpNext
    // is still zero from static storage.
    mpParent->mpChild = this;
  } else {
    KxDTI* last = mpParent->mpChild;
    while (last->mpNext) last = last->mpNext;
    last->mpNext = this;
    mpNext = nullptr;
  }

  KxDTI** link = &sIdBuckets[mId & 0xff];
  while (*link) link = &(*link)->mpBucketNext;
  *link = this;
}

void KxDTI::setCategoryToChildren() {
  for (KxDTI* c = mpChild; c; c = c->mpNext) {
    // The child is set before the recursion, which passes on the child's own category.
    c->setCategory(getCategory());
    c->setCategoryToChildren();
  }
}

bool KxDTI::isKindOf(const KxDTI* base) const {
  for (const KxDTI* r = this; r; r = r->mpParent)
    if (r == base) return true;
  return false;
}

KxAllocator* KxDTI::getAllocator() const { return kxGetCategoryAllocator(getCategory()); }

namespace {
const KxDTI* findInSubtree(const char* name, const KxDTI* from) {
  for (const KxDTI* c = from->getChild(); c; c = c->getNext()) {
    if (c->getName() && std::strcmp(c->getName(), name) == 0) return c;
    if (const KxDTI* hit = findInSubtree(name, c)) return hit;
  }
  return nullptr;
}
}  // namespace

const KxDTI* KxDTI::findByName(const char* name, const KxDTI* from) {
  if (!name || !from) return nullptr;
  if (from->mName && std::strcmp(from->mName, name) == 0) return from;
  return findInSubtree(name, from);
}

const KxDTI* KxDTI::findById(u32 id) {
  // Records join the end of their chain, so of two with equal ids the one constructed first is
  // found.
  for (KxDTI* r = sIdBuckets[id & 0xff]; r; r = r->mpBucketNext)
    if (r->mId == id) return r;
  return nullptr;
}

void KxDTI::sortChildren(KxDTI* record) {
  // Stable selection sort: take the first record of the smallest name each time.
  KxDTI* rest = record->mpChild;
  KxDTI* head = nullptr;
  KxDTI** tail = &head;
  while (rest) {
    // Points at the link holding the chosen record, so the head needs no special case when
    // unlinking. Children C, A, B are taken as A, B, C.
    KxDTI** best = &rest;
    for (KxDTI** p = &rest->mpNext; *p; p = &(*p)->mpNext) {
      const char* a = (*p)->mName ? (*p)->mName : "";
      const char* b = (*best)->mName ? (*best)->mName : "";
      if (std::strcmp(a, b) < 0) best = p;
    }
    KxDTI* taken = *best;
    *best = taken->mpNext;
    taken->mpNext = nullptr;
    *tail = taken;
    tail = &taken->mpNext;
  }
  record->mpChild = head;
  for (KxDTI* c = head; c; c = c->mpNext) sortChildren(c);
}

void* kxClassAlloc(const KxDTI& record, size_t size) noexcept {
  KxAllocator* a = record.getAllocator();
  return a ? a->allocateWithId(size, 16, record.getId()) : nullptr;
}

// The allocator is looked up again here, so the record's category must still lead to the one that
// supplied the block.
void kxClassFree(const KxDTI& record, void* p) noexcept {
  if (KxAllocator* a = record.getAllocator()) a->free(p);
}

void* kxClassBlockAlloc(const KxDTI& record, u64 size, bool zeroed) noexcept {
  KxAllocator* a = size ? record.getAllocator() : nullptr;
  void* p = a ? a->allocateWithId(size, 16, record.getId()) : nullptr;
  if (p && zeroed) std::memset(p, 0, size);
  return p;
}

void kxClassBlockFree(const KxDTI& record, const void* p) noexcept {
  if (!p) return;
  if (KxAllocator* a = record.getAllocator()) a->free(const_cast<void*>(p));
}
