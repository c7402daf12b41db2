/*
 * Keeps ids in one contiguous buffer that push() enlarges and remove() closes up without
 * shrinking.
 */
#include "game/script/cIdList.h"

#include <cstring>

#include "engine/core/KxArray.h"

cIdList::~cIdList() {
  if (mpData) kxClassFree(KxArray::DTI, mpData);
}

s32 cIdList::find(u32 id) const {
  for (u32 i = 0; i < mLength; ++i)
    if (mpData[i] == id) return s32(i);
  return -1;
}

// The old buffer is freed only after the copy, so a failed allocation leaves the list intact. n
// must not be below mLength.
bool cIdList::reserve(u32 n) {
  u32* buffer = static_cast<u32*>(kxClassAlloc(KxArray::DTI, u64(n) * sizeof(u32)));
  if (!buffer) return false;
  if (mLength) std::memcpy(buffer, mpData, u64(mLength) * sizeof(u32));
  if (mpData) kxClassFree(KxArray::DTI, mpData);
  mpData = buffer;
  mCapacity = n;
  return true;
}

bool cIdList::push(u32 id) {
  // Grows by 32: the first push allocates 32 ids, the 33rd 64.
  if (mLength == mCapacity && (mCapacity > 0x7fffffffu - 32 || !reserve(mCapacity + 32))) return false;
  mpData[mLength++] = id;
  return true;
}

bool cIdList::remove(u32 id) {
  const s32 at = find(id);
  if (at < 0) return false;
  std::memmove(mpData + at, mpData + at + 1, u64(mLength - u32(at) - 1) * sizeof(u32));
  --mLength;
  return true;
}
