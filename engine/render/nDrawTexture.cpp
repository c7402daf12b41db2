#include "engine/render/nDrawTexture.h"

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
  // The caller keeps the data; the device object does not own it.
  auto* object = new cGLTexture(GLUSAGE_DYNAMIC);
  if (!object) return;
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
