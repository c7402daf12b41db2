#pragma once
// The blocks a sound file's reader keeps (its file image, its tables and
// indices) come from the allocator of the class that keeps them, tagged with
// that class, through the engine's class allocation.
#include "engine/core/KxObject.h"

// Null for 0 bytes, for more than a u32 can count, or without an allocator.
inline void* kxSoundAlloc(const KxDTI& owner, u64 bytes) {
  return bytes <= 0xFFFFFFFFu ? kxClassBlockAlloc(owner, bytes) : nullptr;
}

inline void kxSoundFree(const KxDTI& owner, void* p) { kxClassBlockFree(owner, p); }

// An id -> index map of 16-bit slots, as the sound files' readers keep for
// their entries, markers and presets: 0xFFFF is an empty slot and a later
// entry with the same id wins. idOf(i) gives entry i's id; ids at or past
// `limit` are not mapped.
constexpr u16 KX_SOUND_NO_INDEX = 0xFFFF;

// One past the highest mapped id; 0 when no id is mapped.
template <class IdOf>
u32 kxSoundIdSlots(u32 count, u32 limit, IdOf&& idOf) {
  u32 slots = 0;
  for (u32 i = 0; i < count; ++i) {
    const u32 id = idOf(i);
    if (id < limit && id + 1 > slots) slots = id + 1;
  }
  return slots;
}

template <class IdOf>
void kxSoundFillIdMap(u16* map, u32 slots, u32 count, u32 limit, IdOf&& idOf) {
  for (u32 i = 0; i < slots; ++i) map[i] = KX_SOUND_NO_INDEX;
  for (u32 i = 0; i < count; ++i) {
    const u32 id = idOf(i);
    if (id < limit && id < slots) map[id] = u16(i);
  }
}
