#include "engine/render/nDrawBuffer.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxPropertyList.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/cGLBuffer.h"
#include "engine/render/cGLFrameBuffer.h"
#include "engine/render/cGLObject.h"
#include "engine/render/cGLTexture.h"
#include "engine/render/cRenderCommandRing.h"
#include "engine/render/nDrawTexture.h"

namespace nDraw {

KX_DEFINE_DTI_NAMED(Buffer, "nDraw::Buffer", Resource, 0);
KX_DEFINE_DTI_NAMED(ArrayBuffer, "nDraw::ArrayBuffer", Buffer, 0);
KX_DEFINE_DTI_NAMED(IndexBuffer, "nDraw::IndexBuffer", ArrayBuffer, 0);
KX_DEFINE_DTI_NAMED(VertexBuffer, "nDraw::VertexBuffer", ArrayBuffer, 0);
KX_DEFINE_DTI_NAMED(FrameBuffer, "nDraw::FrameBuffer", Buffer, 0);

namespace {
KxAllocator* dataAllocator(u32 usage) {
  return usage == USAGE_STATIC ? getGLAllocator() : Buffer::DTI.getAllocator();
}
}  // namespace

// ---------------------------------------------------------------- Buffer

Buffer::Buffer(u32 usage) : mUsageType(usage) { nativeMutexInit(&mMutex); }

Buffer::~Buffer() {
  if (mpData) {
    KxAllocator* a = dataAllocator(mUsageType);
    // Updates pushed from this copy may not have run yet: the device buffer,
    // released after them, frees it.
    cGLObject* gl = mpGLObject;
    if (gl && cRenderCommandRing::get() &&
        (gl->getKind() == GLOBJ_VERTEX_BUFFER || gl->getKind() == GLOBJ_INDEX_BUFFER))
      static_cast<cGLBuffer*>(gl)->adoptData(mpData, a);
    else if (gl && cRenderCommandRing::get() && gl->getKind() == GLOBJ_TEXTURE)
      static_cast<cGLTexture*>(gl)->adoptData(mpData, a);
    else if (a)
      a->free(mpData);
  }
  mpData = nullptr;
  nativeMutexTerm(&mMutex);
}

void Buffer::registerProperties(KxPropertyList* list) {
  Resource::registerProperties(list);
  // Read-only: the setter ignores what it is given.
  list->addAccessor<KX_PROP_U32>("UsageType", this, &Buffer::getUsageType, &Buffer::setDmyU32);
}

bool Buffer::allocData(u32 size, const void* source) {
  mDataSize = size;
  if (size == 0) return true;
  KxAllocator* a = dataAllocator(mUsageType);
  mpData = a ? static_cast<u8*>(a->allocate(size, 16)) : nullptr;
  if (!mpData) {
    mDataSize = 0;
    return false;
  }
  // Without a source the device gets zeros, never stale heap contents.
  if (source)
    std::memcpy(mpData, source, size);
  else
    std::memset(mpData, 0, size);
  return true;
}

void Buffer::createGLObject() {
  if (!mpGLObject) return;
  cRenderCommandRing::submit(RENDER_COMMAND_CREATE, mpGLObject, cGLBufferPayload{0, mDataSize, mpData, 0});
}

u8* Buffer::lock(u32 mode, u32 offset) {
  nativeMutexLock(&mMutex);
  mLockMode = mode;
  mLockOffset = offset;
  u8* base = mpData;
  if (mode == LOCK_READ && mUsageType == USAGE_STATIC)
    if (ArrayBuffer* a = kxCast<ArrayBuffer>(this)) base = const_cast<u8*>(a->getUploadCopy());
  if (!base || offset > mDataSize) return nullptr;  // still locked: unlock as always
  return base + offset;
}

void Buffer::unlock(u32 size) {
  if (size && mLockMode != LOCK_READ && mpData && mpGLObject && mLockOffset < mDataSize) {
    // The device must not read past the data.
    if (size > mDataSize - mLockOffset) size = mDataSize - mLockOffset;
    cRenderCommandRing::submit(RENDER_COMMAND_UPDATE, mpGLObject,
               cGLBufferPayload{mLockOffset, size, mpData + mLockOffset, mLockMode == LOCK_WRITE_FLAGGED ? 1u : 0u});
  }
  nativeMutexUnlock(&mMutex);
}

// ---------------------------------------------------------------- ArrayBuffer

bool ArrayBuffer::build(u32 kind, u32 size, const void* data) {
  auto* object = new cGLBuffer(kind, mUsageType + 1);
  if (!object) return false;
  setGLObject(object);
  if (!allocData(size, data)) return false;
  createGLObject();
  if (mUsageType == USAGE_STATIC) {
    mpUpload = mpData;  // the device object frees it with itself
    mpData = nullptr;
  }
  return true;
}

IndexBuffer::IndexBuffer(u32 size, u32 usage, const void* data) : ArrayBuffer(usage) {
  build(GLOBJ_INDEX_BUFFER, size, data);
}

VertexBuffer::VertexBuffer(u32 size, u32 usage, const void* data) : ArrayBuffer(usage) {
  build(GLOBJ_VERTEX_BUFFER, size, data);
}

// ---------------------------------------------------------------- FrameBuffer

FrameBuffer::FrameBuffer(Texture* colour, Texture* depth, u32 colourLevel, u32 depthLevel)
    : Buffer(USAGE_STATIC), mpColor(colour), mpDepth(depth) {
  if (mpColor) mpColor->addRef();
  if (mpDepth) mpDepth->addRef();
  auto* object = new cGLFrameBuffer;
  if (!object) return;
  setGLObject(object);
  cGLFrameBufferPayload payload{};
  payload.colour = mpColor ? mpColor->getGLObject() : nullptr;
  payload.depth = mpDepth ? mpDepth->getGLObject() : nullptr;
  payload.colourIsTexture = mpColor && !mpColor->isRenderBuffer();
  payload.depthIsTexture = mpDepth && !mpDepth->isRenderBuffer();
  payload.colourLevel = colourLevel;
  payload.depthLevel = depthLevel;
  cRenderCommandRing::submit(RENDER_COMMAND_CREATE, object, payload);
}

FrameBuffer::~FrameBuffer() {
  if (mpColor) mpColor->release();
  if (mpDepth) mpDepth->release();
}

void FrameBuffer::getSize(u32* width, u32* height) const {
  const Texture* t = mpColor ? mpColor : mpDepth;
  if (width) *width = t ? t->getWidth() : 0;
  if (height) *height = t ? t->getHeight() : 0;
}

}  // namespace nDraw
