#pragma once
// Blocks from the platform allocator, for engine heaps built to route there
// (the sanitizer build) so that the sanitizer sees every block on its own.
// Three words before the user pointer: a word the heap keeps (what the block
// costs it), the requested size and the distance back to the platform block.
#include <cstdlib>
#include <cstring>

#include "engine/core/KxTypes.h"

struct KxPlatformBlock {
  // Null when the alignment is not a power of two or the platform refuses.
  static void* allocate(u64 size, u32 alignment, u64 word, bool zero) {
    u64 front = alignment < 32 ? 32 : alignment;
    if ((front & (front - 1)) != 0 || size > (u64(1) << 40)) return nullptr;
    void* base = nullptr;
    if (posix_memalign(&base, front, front + (size ? size : 1)) != 0) return nullptr;
    u64* user = reinterpret_cast<u64*>(static_cast<u8*>(base) + front);
    user[-3] = word;
    user[-2] = size;
    user[-1] = front;
    if (zero) std::memset(user, 0, size);
    return user;
  }
  static void free(void* p) {
    u8* user = static_cast<u8*>(p);
    std::free(user - reinterpret_cast<u64*>(user)[-1]);
  }
  static u64 wordOf(const void* p) { return static_cast<const u64*>(p)[-3]; }
  static u64 sizeOf(const void* p) { return static_cast<const u64*>(p)[-2]; }
};
