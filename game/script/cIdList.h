#pragma once
// A growable list of u32 ids in insertion order. Its buffer comes from the
// array allocator, as every growable array of the engine's does.
#include "engine/core/KxTypes.h"

class cIdList {
 public:
  cIdList() = default;
  ~cIdList();
  cIdList(const cIdList&) = delete;
  cIdList& operator=(const cIdList&) = delete;

  u32 size() const { return mLength; }
  bool empty() const { return mLength == 0; }
  // 0 past the end.
  u32 get(u32 index) const { return index < mLength ? mpData[index] : 0; }
  // The index of the first occurrence, or -1.
  s32 find(u32 id) const;
  bool contains(u32 id) const { return find(id) >= 0; }

  // False when memory runs out.
  bool push(u32 id);
  // Appends unless the id is already listed; true when it is listed afterwards.
  bool pushUnique(u32 id) { return contains(id) || push(id); }
  // Removes the first occurrence and closes the gap; false when it is absent.
  bool remove(u32 id);
  void set(u32 index, u32 id) {
    if (index < mLength) mpData[index] = id;
  }
  // Keeps the buffer for the next fill.
  void clear() { mLength = 0; }

 private:
  bool reserve(u32 n);

  u32* mpData = nullptr;
  u32 mLength = 0;
  u32 mCapacity = 0;
};
