#pragma once
// Textures as the buffers and frame buffers need them: size, format, mip
// levels and a device texture, or a device render buffer for targets that
// are never sampled.
// Not yet: texture files, samplers, unloading and restoring, software
// conversion of the formats the device lacks.
#include "engine/render/nDrawBuffer.h"

namespace nDraw {

class Texture : public Buffer {
  KX_DECLARE_DTI(Texture)
 public:
  struct Desc {
    u32 width = 1;
    u32 height = 1;
    u32 levels = 1;
    u32 format = 0;  // row of the pixel-format table
    bool cube = false;
    bool renderBuffer = false;  // a render buffer instead of a texture
    u32 samples = 0;            // render buffers only
    bool generateMipmaps = false;
    bool keepCopy = false;  // the texture keeps a copy of the data; else the caller keeps it
  };

  Texture() : Texture(Desc{}, nullptr) {}
  // Pushes the device object's create; `data` must live until it has run,
  // unless the description asks for a copy.
  Texture(const Desc& desc, const void* data);

  // The bytes of every level (and face) the device reads for a description.
  static u64 getDataSize(const Desc& desc);

  u32 getWidth() const { return mDesc.width; }
  u32 getHeight() const { return mDesc.height; }
  u32 getFormat() const { return mDesc.format; }
  u32 getLevels() const { return mDesc.levels; }
  bool isRenderBuffer() const { return mDesc.renderBuffer; }
  bool isCube() const { return mDesc.cube; }

 private:
  Desc mDesc;
};

}  // namespace nDraw
