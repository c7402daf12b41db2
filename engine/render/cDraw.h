#pragma once
// The draw context through which everything on screen is recorded. So far it
// holds what the unit system's draw pass reads and writes: the sort word with
// its view mask and viewport index, and the split into one slice per job
// thread with the merge back. Commands, state blocks and tags arrive with the
// renderer.
#include "engine/core/KxObject.h"

class cDraw : public KxObject {
  KX_DECLARE_DTI(cDraw)
 public:
  KxObject* getSubObject() override { return nullptr; }

  // Sort word: bits 0-4 layer, 5-31 priority, 32-47 view mask, 48-49 viewport index.
  u64 getSortWord() const { return mSortWord; }
  void setSortWord(u64 word) { mSortWord = word; }
  u32 getViewMask() const { return u32(mSortWord >> 32) & 0xffff; }
  void setViewMask(u32 mask) { mSortWord = (mSortWord & ~(0xffffull << 32)) | (u64(mask & 0xffff) << 32); }
  u32 getViewportIndex() const { return u32(mSortWord >> 48) & 3; }
  void setViewportIndex(u32 index) { mSortWord = (mSortWord & ~(3ull << 48)) | (u64(index & 3) << 48); }

  // 0 for a main context, i for slice i of a split.
  u32 getSliceIndex() const { return mSliceIndex; }

  void reset();
  // Prepares n sub-contexts that start from this context's render state.
  void split(cDraw* slices, u32 n);
  // Gives the slices' records back to this context, in slice order.
  void merge(cDraw* slices, u32 n);

 private:
  u64 mSortWord = 0;
  u32 mSliceIndex = 0;
};
