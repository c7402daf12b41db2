#pragma once
// The blocks a sound file's reader keeps (its file image, its tables and
// indices) come from the allocator of the class that keeps them, tagged with
// that class, through the engine's class allocation.
#include "engine/core/KxObject.h"

// Null for 0 bytes, for more than a u32 can count, or without an allocator.
inline void* kxSoundAlloc(const KxDTI& owner, u64 bytes) {
  return bytes && bytes <= 0xFFFFFFFFu ? kxClassAlloc(owner, size_t(bytes)) : nullptr;
}

inline void kxSoundFree(const KxDTI& owner, void* p) {
  if (p) kxClassFree(owner, p);
}
