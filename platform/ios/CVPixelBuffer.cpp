#include "platform/ios/CVPixelBuffer.h"

CVPixelBuffer::CVPixelBuffer(s32 width, s32 height) : mWidth(width), mHeight(height) {
  // Rows padded to 32 bytes, as the decoder's converter writes them.
  mStride[0] = (width + 31) & ~31;
  mStride[1] = (((width + 1) / 2) * 2 + 31) & ~31;
  mY.assign(size_t(mStride[0]) * size_t(height), 16);
  mCbCr.assign(size_t(mStride[1]) * size_t((height + 1) / 2), 128);
}
