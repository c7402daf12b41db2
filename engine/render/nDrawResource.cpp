#include "engine/render/nDrawResource.h"

#include "engine/core/KxPropertyList.h"
#include "engine/render/cRenderCommandRing.h"
#include "engine/render/sRender.h"

namespace nDraw {

KX_DEFINE_DTI_NAMED(Resource, "nDraw::Resource", KxObject, 0);

Resource::Resource() : mRefFrame(sRender::getRecordingFrameNumber() - 1) {}

namespace {
// Without a ring (no render system) creates run at once; so do releases.
void releaseGLObject(cGLObject* object) {
  cRenderCommandRing::submit(RENDER_COMMAND_RELEASE, object);
}
}  // namespace

Resource::~Resource() {
  if (mpGLObject) releaseGLObject(mpGLObject);
  mpGLObject = nullptr;
}

void Resource::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  static_assert(sizeof(mRefCount) == sizeof(s32) && sizeof(mRefFrame) == sizeof(u32));
  list->addRaw("RefCount", KX_PROP_S32, this, &mRefCount, 0, 0);
  list->addRaw("mRefFrame", KX_PROP_U32, this, &mRefFrame, 0, 0);
}

void Resource::release() {
  if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  sRender* render = sRender::get();
  // Strictly below: the frame being executed may still read the object.
  if (!render || s32(getRefFrame()) < s32(sRender::getExecutedFrameNumber()))
    delete this;
  else
    render->deferRelease(this);
}

void Resource::setGLObject(cGLObject* object) {
  if (mpGLObject && mpGLObject != object) releaseGLObject(mpGLObject);
  mpGLObject = object;
}

}  // namespace nDraw
