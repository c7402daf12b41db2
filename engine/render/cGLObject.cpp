#include "engine/render/cGLObject.h"

#include "engine/core/KxAllocator.h"
#include "engine/core/KxObject.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/cRenderCommandRing.h"
#include "engine/render/nDrawResource.h"

void cGLObject::freeGLData(const void* data) {
  if (!data) return;
  if (KxAllocator* a = getGLAllocator()) a->free(const_cast<void*>(data));
}

cGLObject::cGLObject(u32 kind, u32 usage) : mKind(kind), mUsage(usage) {
  if (cRenderCommandRing* ring = cRenderCommandRing::get()) ring->addObject(this);
}

cGLObject::~cGLObject() {
  if (mpList) mpList->removeObject(this);
}

void* cGLObject::operator new(size_t size) noexcept { return kxClassAlloc(nDraw::Resource::DTI, size); }
void cGLObject::operator delete(void* p) noexcept { kxClassFree(nDraw::Resource::DTI, p); }
