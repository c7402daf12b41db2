#pragma once
// The texture resource: a "tex" file (a 16-byte header, then the image data
// of every level from the largest down) and the GPU texture made from it.
// Textures are native resources.
// Not yet: dropping the largest levels for the render scene's texture
// quality, unloading and restoring the GPU texture, the property list.
#include "engine/core/cResource.h"

namespace nDraw {
class Texture;
}

class rTexture : public cResource {
  KX_DECLARE_DTI(rTexture)
 public:
  static constexpr u32 MAGIC = 0x20584554;  // "TEX "
  static constexpr u16 VERSION = 9;
  static constexpr u32 HEADER_SIZE = 16;
  enum : u32 { KIND_2D = 1, KIND_CUBE = 2 };

  rTexture();
  ~rTexture() override;

  const char* getExtension() const override { return "tex"; }  // slot 7
  // False for another magic or version, a format outside the table, or
  // image data shorter than the levels it announces.
  bool load(KxStream* stream) override;  // slot 13
  void clear() override;                 // slot 17

  nDraw::Texture* getTexture() const { return mpTexture; }
  u32 getKind() const { return mFormatWord & 0xf; }
  bool isCube() const { return getKind() == KIND_CUBE; }
  u32 getFormat() const { return (mFormatWord >> 4) & 0xff; }
  u32 getWidth() const { return (mFormatWord >> 12) & 0x1fff; }
  u32 getHeight() const { return mSizeWord & 0x1fff; }
  u32 getLevelCount() const { return (mSizeWord >> 13) & 0xf; }

  nDraw::Texture* mpTexture = nullptr;

 protected:
  // kind (4 bits), format (8), width (13); the top bits are kept as they are.
  u32 mFormatWord = 0;
  // height (13), levels (4), the byte at offset 7 (8), two and four kept bits.
  u32 mSizeWord = 0;
  u32 mSkippedSize = 0;
};
