#pragma once
// Software decoding of PVRTC 4-bit-per-pixel images for devices without the
// format: 64-bit blocks of 4 x 4 pixels in Morton order, each with two
// colours (A and B) that are bilinearly upscaled across blocks and a 2-bit
// blend weight per pixel.
#include "engine/core/KxTypes.h"

namespace nPvrtc {

// Bytes of a w x h 4 bpp image: at least 2 x 2 blocks of 8 bytes.
u32 getSize4(u32 width, u32 height);
// Decodes `src` (getSize4 bytes) into width * height RGBA8 pixels.
void decode4(const u8* src, u32 width, u32 height, u8* rgba);

}  // namespace nPvrtc
