#pragma once
// The texture file 'tex': a 16-byte header and every mip level from the
// largest down. Reduced texture quality drops the largest levels at load.
// A header outside the pixel-format table or a file shorter than its levels
// fails the load and keeps nothing.
#include <atomic>

#include "engine/core/cResource.h"

namespace nDraw {
class Texture;
}

class rTexture : public cResource {
  KX_DECLARE_DTI(rTexture)
 public:
  static constexpr u32 MAGIC = 0x20584554;  // "TEX "
  static constexpr u32 VERSION = 9;
  static constexpr u32 HEADER_SIZE = 16;

  rTexture();
  ~rTexture() override;

  void registerProperties(KxPropertyList* list) override;  // slot 4
  const char* getExtension() const override { return "tex"; }  // slot 7
  bool unload() override;                                   // slot 9
  bool restore(KxStream* stream) override;                  // slot 10
  bool load(KxStream* stream) override;                     // slot 13

  nDraw::Texture* getTexture() const { return mpTexture; }
  u32 getKind() const { return mWord0 & 0xf; }
  bool isCube() const { return getKind() == 2; }
  u32 getFormat() const { return (mWord0 >> 4) & 0xff; }
  u32 getWidth() const { return (mWord0 >> 12) & 0x1fff; }
  u32 getHeight() const { return mWord1 & 0x1fff; }
  u32 getLevelCount() const { return (mWord1 >> 13) & 0xf; }
  u32 getSkippedSize() const { return mSkipped; }


 private:
  nDraw::Texture* mpTexture = nullptr;
  u32 mWord0;  // kind 4, format 8, width 13; the top 7 bits untouched
  u32 mWord1;  // height 13, levels 4, byte 7 (8), kept 2, kept 4; the top bit untouched
  u32 mSkipped = 0;

};
