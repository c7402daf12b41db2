/*
 * Keeps vertex and index data in GL buffer objects, together with the creation payload needed to
 * build them again. create() saves the payload and uploads it, update() overwrites a range, and
 * restore() after deleteGL() uploads the saved payload anew. For static buffers the saved CPU data
 * is owned here and freed by the destructor or when another payload replaces it.
 */
#include "engine/render/cGLBuffer.h"

#include "engine/core/KxAllocator.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/cGLStateCache.h"

cGLBuffer::~cGLBuffer() {
  if (mUsage == GLUSAGE_STATIC && mSaved) freeGLData(mCreation.data);
  if (mpAdopted && mpAdoptedAllocator) mpAdoptedAllocator->free(mpAdopted);
}

void cGLBuffer::bind() {
  cGLStateCache* cache = cGLStateCache::get();
  if (mKind == GLOBJ_INDEX_BUFFER) {
    // Keep the element binding out of whatever vertex array the frame left bound.
    if (cGLDevice* d = cGLDevice::get(); d && d->hasCap(GLCAP_VERTEX_ARRAY_OBJECT)) cache->bindVertexArray(0);
    cache->bindElementArrayBuffer(mName);
  } else {
    cache->bindArrayBuffer(mName);
  }
}

void cGLBuffer::create(const void* payload) {
  const auto* p = static_cast<const cGLBufferPayload*>(payload);
  if (p) {
    // A static buffer's data belongs to this object from its first create on.
    if (mUsage == GLUSAGE_STATIC && mSaved && mCreation.data != p->data) freeGLData(mCreation.data);
    mCreation = *p;
    mSaved = true;
  }
  // With a live name a second create only swaps the saved payload; nothing is uploaded until
  // deleteGL() and another create.
  if (mName) return;
  glGenBuffers(1, &mName);
  if (!mName) return;
  bind();
  glBufferData(getTarget(), mCreation.size, mCreation.data, mUsage == GLUSAGE_DYNAMIC ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  mSize = mCreation.size;
  mCreated = 1;
}

void cGLBuffer::update(const void* payload) {
  const auto* p = static_cast<const cGLBufferPayload*>(payload);
  if (!p || !mName || !p->data) return;
  bind();
  glBufferSubData(getTarget(), p->offset, p->size, p->data);
}

void cGLBuffer::deleteGL() {
  if (!mName) return;
  if (mKind == GLOBJ_INDEX_BUFFER)
    cGLStateCache::get()->forgetElementArrayBuffer(mName);
  else
    cGLStateCache::get()->forgetArrayBuffer(mName);
  glDeleteBuffers(1, &mName);
  mName = 0;
  mCreated = 0;
}

void cGLBuffer::releasePayload(void* payload) {
  auto* p = static_cast<cGLBufferPayload*>(payload);
  if (!p || mUsage != GLUSAGE_STATIC) return;
  // Data that create() saved must outlive the command for restore(); any other static payload,
  // such as an update's, is freed here.
  if (!(mSaved && mCreation.data == p->data)) freeGLData(p->data);
  p->data = nullptr;
}

void cGLBuffer::restore() {
  if (mSaved) create(nullptr);
}
