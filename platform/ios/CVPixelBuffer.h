#pragma once
// A decoded movie picture as the movie player hands it out: bi-planar
// Y/CbCr 4:2:0 in video range ('420v'), plane 0 the luma, plane 1 the
// interleaved Cb/Cr pairs at half width and height (rounded up). The
// presentation time and the time it was asked for travel with it.
#include <vector>

#include "engine/core/KxTypes.h"

class CVPixelBuffer {
 public:
  static constexpr u32 FORMAT_420V = 0x34323076;  // '420v'

  CVPixelBuffer(s32 width, s32 height);
  u32 getPixelFormatType() const { return FORMAT_420V; }
  s32 getWidth() const { return mWidth; }
  s32 getHeight() const { return mHeight; }
  u32 getPlaneCount() const { return 2; }
  s32 getWidthOfPlane(u32 plane) const { return plane == 0 ? mWidth : (mWidth + 1) / 2; }
  s32 getHeightOfPlane(u32 plane) const { return plane == 0 ? mHeight : (mHeight + 1) / 2; }
  s32 getBytesPerRowOfPlane(u32 plane) const { return plane == 0 ? mStride[0] : mStride[1]; }
  u8* getBaseAddressOfPlane(u32 plane) { return plane == 0 ? mY.data() : plane == 1 ? mCbCr.data() : nullptr; }
  const u8* getBaseAddressOfPlane(u32 plane) const {
    return plane == 0 ? mY.data() : plane == 1 ? mCbCr.data() : nullptr;
  }
  // Presentation time in microseconds of the movie clock.
  s64 getTimeUs() const { return mTimeUs; }
  void setTimeUs(s64 us) { mTimeUs = us; }

 private:
  s32 mWidth, mHeight;
  s32 mStride[2];
  s64 mTimeUs = 0;
  std::vector<u8> mY, mCbCr;
};
