#include "engine/render/nDrawScene.h"

#include "engine/core/KxPropertyList.h"
#include "engine/render/cDraw.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawTexture.h"

namespace nDraw {

KX_DEFINE_DTI_NAMED(Scene, "nDraw::Scene", Resource, 0);

namespace {
bool has(const cGLDevice* device, const char* name) { return device && device->hasExtension(name); }

template <class T>
void drop(T*& object) {
  if (object) object->release();
  object = nullptr;
}
}  // namespace

Scene::Scene(const Creation& c)
    : mWidth(c.width),
      mHeight(c.height),
      mClearColor(c.clearColor),
      mMultisample(u32(c.multisample)),
      mCombineFilter(c.combineFilter != 0),
      mStencil(c.stencil != 0) {
  if (!mCombineFilter) mMultisample = 0;
  const cGLDevice* device = cGLDevice::get();
  const bool depth24 = has(device, "GL_OES_depth24");
  const bool packed = has(device, "GL_OES_packed_depth_stencil");
  const bool depthTexture = has(device, "GL_OES_depth_texture");
  const u32 w = u32(mWidth > 0 ? mWidth : 0), h = u32(mHeight > 0 ? mHeight : 0);

  mpTexture = new Texture(w, h, 1, 1, TEXMISC_RENDER_TARGET, nullptr);
  u32 depthFormat, depthMisc;
  if (depth24) {
    depthFormat = mStencil && packed ? 19 : 9;
    depthMisc = depthTexture ? TEXMISC_RENDER_TARGET : TEXMISC_RENDER_BUFFER;
  } else {
    depthFormat = 8;
    depthMisc = depthTexture ? TEXMISC_RENDER_TARGET : TEXMISC_RENDER_BUFFER;
    if (!depthTexture && has(device, "GL_NV_depth_nonlinear")) depthFormat = 18;
  }
  mpDepth = new Texture(w, h, 1, depthFormat, depthMisc, nullptr);
  mpFrameBuffer = new FrameBuffer(mpTexture, mpDepth, 0, 0);

  if (mMultisample) {
    const u32 misc = mMultisample == 2   ? TEXMISC_RENDER_BUFFER | TEXMISC_4_SAMPLES
                     : mMultisample == 1 ? TEXMISC_RENDER_BUFFER | TEXMISC_2_SAMPLES
                                         : u32(TEXMISC_RENDER_BUFFER);
    mpMsTexture = new Texture(w, h, 1, 1, misc, nullptr);
    mpMsDepth = new Texture(w, h, 1, mStencil && packed ? 19 : 9, misc, nullptr);
    mpMsFrameBuffer = new FrameBuffer(mpMsTexture, mpMsDepth, 0, 0);
  }
  if (mStencil && packed && depthTexture) {
    mpBackBufferTexture = new Texture(w, h, 1, 1, TEXMISC_RENDER_TARGET, nullptr);
    mpBackBufferDepth = new Texture(w, h, 1, 19, TEXMISC_RENDER_TARGET, nullptr);
    if (mpBackBufferTexture) mpBackBufferFrameBuffer = new FrameBuffer(mpBackBufferTexture, mpBackBufferDepth, 0, 0);
  }
}

Scene::~Scene() {
  drop(mpTexture);
  drop(mpDepth);
  drop(mpFrameBuffer);
  drop(mpMsTexture);
  drop(mpMsDepth);
  drop(mpMsFrameBuffer);
  drop(mpBackBufferFrameBuffer);
  drop(mpBackBufferTexture);
  drop(mpBackBufferDepth);
}

void Scene::registerProperties(KxPropertyList* list) {
  Resource::registerProperties(list);
  list->addField<KX_PROP_COLOR>("mClearColor", this, &mClearColor);
  list->addField<KX_PROP_CLASSREF>("mpTexture", this, &mpTexture);
  list->addField<KX_PROP_CLASSREF>("mpDepth", this, &mpDepth);
  list->addField<KX_PROP_CLASSREF>("mpBackBufferTexture", this, &mpBackBufferTexture);
  list->addField<KX_PROP_CLASSREF>("mpBackBufferDepth", this, &mpBackBufferDepth);
  list->addField<KX_PROP_BOOL>("mCombineFilter", this, &mCombineFilter);
}

FrameBuffer* Scene::getFrameBuffer(u32 layer) const {
  if (mCombineFilter) {
    if (layer <= LAST_MULTISAMPLE_LAYER && mMultisample) return mpMsFrameBuffer;
    if (layer <= 8) return mpFrameBuffer;
    if (layer <= 10) return mpBackBufferFrameBuffer;
    return nullptr;
  }
  if (layer <= 9) return mpFrameBuffer;
  if (layer == 10) return mpBackBufferFrameBuffer;
  return nullptr;
}

FrameBuffer* Scene::resolve(cDraw* draw, u32 flags) const {
  FrameBuffer* current = draw ? draw->getFrameBuffer() : nullptr;
  if (!current || current != mpMsFrameBuffer || !mpFrameBuffer) return current;
  // Nothing recorded: the picture stays where it is.
  return draw->copyFrameBuffer(flags, mpFrameBuffer) ? mpFrameBuffer : current;
}

}  // namespace nDraw
