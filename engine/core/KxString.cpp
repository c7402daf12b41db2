/*
 * Creates, shares and frees the character buffers behind the string value, and formats, joins,
 * compares and searches them. New buffers come from create, which takes the allocator of the
 * current slot and writes that slot's number into the buffer; release reads the number back when
 * the last holder lets go. As a buffer may have several holders, a change of text builds a new
 * buffer and swaps the pointer. The slot table is shared by all strings, and forgetAllocators
 * empties it.
 */
#include "engine/core/KxString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"

namespace {

// Allocators that have served string buffers. Slot 0 stands for the memory
// root's default allocator; a buffer records its slot in its first spare
// byte, so a buffer made before the STRING heap existed is still freed
// through the allocator that made it.
constexpr u32 kSlots = 16;
std::atomic<KxAllocator*> sAllocators[kSlots];
std::atomic<u32> sCurrentSlot{0};

KxAllocator* allocatorOfSlot(u32 slot) {
  // Without a memory root the heaps are gone: a late release leaks instead.
  if (!gKxMemoryRoot) return nullptr;
  if (slot == 0) return gKxMemoryRoot ? gKxMemoryRoot->getDefaultAllocator() : nullptr;
  return slot < kSlots ? sAllocators[slot].load(std::memory_order_acquire) : nullptr;
}

constexpr int kFormatScratch = 1024;

}  // namespace

bool KxString::setAllocator(KxAllocator* allocator) {
  if (!allocator || (gKxMemoryRoot && allocator == gKxMemoryRoot->getDefaultAllocator())) {
    sCurrentSlot.store(0, std::memory_order_release);
    return true;
  }
  // Slots fill from 1 upwards and are emptied only all together, so the first empty slot proves
  // that the allocator is not recorded yet. With all 15 taken the current slot stays as it was.
  for (u32 i = 1; i < kSlots; ++i) {
    KxAllocator* held = sAllocators[i].load(std::memory_order_acquire);
    if (held == allocator) {
      sCurrentSlot.store(i, std::memory_order_release);
      return true;
    }
    if (!held) {
      sAllocators[i].store(allocator, std::memory_order_release);
      sCurrentSlot.store(i, std::memory_order_release);
      return true;
    }
  }
  return false;
}

// A buffer released while its slot is empty finds no allocator and is not freed.
void KxString::forgetAllocators() {
  sCurrentSlot.store(0, std::memory_order_release);
  for (u32 i = 1; i < kSlots; ++i) sAllocators[i].store(nullptr, std::memory_order_release);
}

KxAllocator* KxString::getAllocator() { return allocatorOfSlot(sCurrentSlot.load(std::memory_order_acquire)); }

// With a null text the characters are left for the caller to fill. Null comes back for length 0,
// which is the empty string, and also when no memory can be had.
KxString::Buffer* KxString::create(const char* text, u32 length) {
  if (length == 0) return nullptr;
  const u32 slot = sCurrentSlot.load(std::memory_order_acquire);
  KxAllocator* a = allocatorOfSlot(slot);
  if (!a) return nullptr;
  // For "abc" this asks for 15 bytes: 8 for count and length, 3 characters, the NUL at chars[3]
  // and the slot number at chars[4].
  auto* b = static_cast<Buffer*>(a->allocate(u64(length) + 12, 16));
  if (!b) return nullptr;
  new (&b->count) std::atomic<u32>(1);
  b->length = length;
  char* chars = b->text();
  if (text) std::memcpy(chars, text, length);
  chars[length] = '\0';
  chars[length + 1] = char(slot);
  return b;
}

void KxString::release(Buffer* b) {
  // fetch_sub returns the count before the subtraction, so 1 marks the last holder.
  if (!b || b->count.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (KxAllocator* a = allocatorOfSlot(u8(b->text()[b->length + 1]))) a->free(b);
}

KxString::KxString(const char* text) : mpBuffer(text ? create(text, u32(std::strlen(text))) : nullptr) {}

KxString::KxString(const KxString& other) : mpBuffer(other.mpBuffer) { addRef(mpBuffer); }

KxString& KxString::operator=(const char* text) {
  // The copy is made before the release because the text may point into this string's own buffer.
  Buffer* b = text ? create(text, u32(std::strlen(text))) : nullptr;
  release(mpBuffer);
  mpBuffer = b;
  return *this;
}

KxString& KxString::operator=(const KxString& other) {
  if (other.mpBuffer != mpBuffer) {
    addRef(other.mpBuffer);
    release(mpBuffer);
    mpBuffer = other.mpBuffer;
  }
  return *this;
}

KxString& KxString::operator=(KxString&& other) noexcept {
  if (&other != this) {
    release(mpBuffer);
    mpBuffer = other.mpBuffer;
    other.mpBuffer = nullptr;
  }
  return *this;
}

void KxString::format(const char* fmt, ...) {
  KxAllocator* temp = kxGetCategoryAllocator(KX_CATEGORY_TEMPORARY);
  char* scratch = temp ? static_cast<char*>(temp->allocate(kFormatScratch, 16)) : nullptr;
  Buffer* b = nullptr;
  if (scratch) {
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(scratch, kFormatScratch, fmt, args);
    va_end(args);
    // vsnprintf returns the untruncated length: for 1,500 only 1,023 characters were stored, and
    // that is what is copied. An empty or failed result leaves the string empty.
    if (n > 0) b = create(scratch, u32(n < kFormatScratch ? n : kFormatScratch - 1));
  }
  // The arguments may point into the old text, so it goes only now.
  release(mpBuffer);
  mpBuffer = b;
  if (scratch) temp->free(scratch);
}

void KxString::append(const char* text) {
  if (!text || !*text) return;
  const size_t add = std::strlen(text);
  if (add > 0xffff0000u - length()) return;  // the length must stay a u32
  if (!mpBuffer) {
    mpBuffer = create(text, u32(add));
    return;
  }
  // A failed allocation leaves the old text in place. The old buffer goes only after both copies,
  // since the appended text may lie inside it.
  Buffer* b = create(nullptr, mpBuffer->length + u32(add));
  if (!b) return;
  std::memcpy(b->text(), mpBuffer->text(), mpBuffer->length);
  std::memcpy(b->text() + mpBuffer->length, text, add);
  release(mpBuffer);
  mpBuffer = b;
}

KxString::Buffer* KxString::concat(const Buffer* a, const Buffer* b) {
  const u32 la = a ? a->length : 0, lb = b ? b->length : 0;
  Buffer* r = create(nullptr, la + lb);
  if (!r) return nullptr;
  if (la) std::memcpy(r->text(), a->text(), la);
  if (lb) std::memcpy(r->text() + la, b->text(), lb);
  return r;
}

int KxString::compare(const Buffer* a, const Buffer* b) {
  if (!a) return 0;
  const u8* pa = reinterpret_cast<const u8*>(a->text());
  const u8* pb = reinterpret_cast<const u8*>(b ? b->text() : "");
  const u32 lb = b ? b->length : 0;
  for (u32 i = 0; i < a->length; ++i) {
    // Past b's terminator b reads as zeros: never beyond its buffer.
    const u8 cb = i <= lb ? pb[i] : 0;
    if (pa[i] != cb) return int(pa[i]) - int(cb);
  }
  return 0;
}

bool KxString::operator<(const KxString& other) const {
  if (mpBuffer == other.mpBuffer || !other.mpBuffer) return false;
  if (!mpBuffer) return true;
  // A shorter string sorts first whatever its letters, so "b" is below "aa". Equal lengths also
  // rule out the prefix case, for which compare returns 0.
  if (mpBuffer->length != other.mpBuffer->length) return mpBuffer->length < other.mpBuffer->length;
  return compare(mpBuffer, other.mpBuffer) < 0;
}

bool KxString::operator==(const KxString& other) const {
  if (mpBuffer == other.mpBuffer) return true;
  return length() == other.length() && compare(mpBuffer, other.mpBuffer) == 0;
}

bool KxString::operator==(const char* text) const { return std::strcmp(c_str(), text ? text : "") == 0; }

const char* KxString::findNoCase(const char* text, const char* pattern) {
  if (!text || !pattern || !*text || !*pattern) return nullptr;
  auto fold = [](char c) -> u8 {
    const u8 u = u8(c);
    return u >= 'a' && u <= 'z' ? u8(u - 'a' + 'A') : u;
  };
  // Tries every start in turn: "xAb" with "ab" fails at x and matches at A. If the text ends
  // first, p is not at its NUL and the start does not count.
  for (const char* start = text; *start; ++start) {
    const char* t = start;
    const char* p = pattern;
    while (*p && *t && fold(*t) == fold(*p)) {
      ++t;
      ++p;
    }
    if (!*p) return start;
  }
  return nullptr;
}
