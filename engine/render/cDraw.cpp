#include "engine/render/cDraw.h"

KX_DEFINE_DTI(cDraw, KxObject, 0);

void cDraw::reset() { mSliceIndex = 0; }

void cDraw::split(cDraw* slices, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    slices[i].reset();
    slices[i].mSliceIndex = i;
    slices[i].mSortWord = mSortWord;
  }
}

void cDraw::merge(cDraw* slices, u32 n) {
  (void)slices;
  (void)n;  // nothing is recorded into slices yet
}
