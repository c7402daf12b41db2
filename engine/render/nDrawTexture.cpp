#include "engine/render/nDrawTexture.h"

#include <cstring>

#include "engine/core/KxAllocator.h"

#include "engine/render/cGLDevice.h"
#include "engine/render/cGLObject.h"
#include "engine/render/cRenderCommandRing.h"

namespace nDraw {

KX_DEFINE_DTI_NAMED(Texture, "nDraw::Texture", Buffer, 0);

namespace {
template <class T>
void pushCreate(cGLObject* object, T& payload) {
  if (cRenderCommandRing* ring = cRenderCommandRing::get())
    ring->push(RENDER_COMMAND_CREATE, object, payload);
  else
    cRenderCommandRing::run(RENDER_COMMAND_CREATE, object, &payload);
}
}  // namespace

Texture::Texture(const Desc& desc, const void* data) : Buffer(USAGE_DYNAMIC), mDesc(desc) {
  if (mDesc.format >= GL_PIXEL_FORMAT_COUNT) mDesc.format = 0;
  const cGLPixelFormat& f = gGLPixelFormat[mDesc.format];
  if (mDesc.renderBuffer) {
    auto* object = new cGLRenderBuffer;
    if (!object) return;
    setGLObject(object);
    cGLRenderBufferPayload payload{mDesc.width, mDesc.height, f.sizedFormat, mDesc.samples};
    pushCreate(object, payload);
    return;
  }
  // The caller keeps the data, or the device object owns a copy.
  void* copy = nullptr;
  if (mDesc.keepCopy && data) {
    const u64 bytes = getDataSize(mDesc);
    KxAllocator* a = getGLAllocator();
    copy = a && bytes ? a->allocate(bytes, 16) : nullptr;
    if (!copy) return;
    std::memcpy(copy, data, bytes);
    data = copy;
  }
  auto* object = new cGLTexture(copy ? GLUSAGE_STATIC : GLUSAGE_DYNAMIC);
  if (!object) {
    if (copy) getGLAllocator()->free(copy);
    return;
  }
  setGLObject(object);
  cGLTexturePayload payload{};
  payload.data = data;
  payload.cube = mDesc.cube ? 1 : 0;
  payload.width = mDesc.width;
  payload.height = mDesc.height;
  payload.levels = mDesc.levels;
  payload.internalFormat = f.internalFormat;
  payload.format = f.format;
  payload.type = f.type;
  payload.bitsPerPixel = f.bitsPerPixel;
  payload.generateMipmaps = mDesc.generateMipmaps ? 1 : 0;
  payload.blockWidth = f.blockWidth;
  payload.blockHeight = f.blockHeight;
  payload.minBytes = f.minBytes;
  pushCreate(object, payload);
}

}  // namespace nDraw

namespace nDraw {

u64 Texture::getDataSize(const Desc& desc) {
  if (desc.renderBuffer || desc.format >= GL_PIXEL_FORMAT_COUNT) return 0;
  const cGLPixelFormat& f = gGLPixelFormat[desc.format];
  const u32 levels = desc.levels ? desc.levels : 1;
  u64 bytes = 0;
  if (desc.cube) {
    // Six faces, each with its chain; as the device reads them.
    u32 side = desc.width;
    for (u32 level = 0; level < levels; ++level) {
      bytes += f.getLevelSize(side, side > f.blockWidth ? side : f.blockWidth);
      side = side > 1 ? side / 2 : 1;
    }
    return bytes * 6;
  }
  u32 w = desc.width, h = desc.height;
  for (u32 level = 0; level < levels; ++level) {
    bytes += f.getLevelSize(w, h);
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  return bytes;
}

}  // namespace nDraw
