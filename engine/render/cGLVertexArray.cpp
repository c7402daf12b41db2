#include "engine/render/cGLVertexArray.h"

#include "engine/render/cGLBuffer.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/cGLStateCache.h"

cGLVertexArray::~cGLVertexArray() {
  if (mSaved) freeGLData(mCreation.entries);
}

void cGLVertexArray::create(const void* payload) {
  if (payload) {
    const auto* p = static_cast<const cGLVertexArrayPayload*>(payload);
    if (mSaved && mCreation.entries != p->entries) freeGLData(mCreation.entries);
    mCreation = *p;
    mSaved = true;
  }
  if (mName || !gGLFunctions.genVertexArrays) return;
  gGLFunctions.genVertexArrays(1, &mName);
  if (!mName) return;
  cGLStateCache* cache = cGLStateCache::get();
  cache->bindVertexArray(mName);
  if (cGLObject* vb = mCreation.vertexBuffer) cache->bindArrayBuffer(static_cast<cGLBuffer*>(vb)->getName());
  if (cGLObject* ib = mCreation.indexBuffer) cache->bindElementArrayBuffer(static_cast<cGLBuffer*>(ib)->getName());
  for (u32 i = 0; i < mCreation.count && mCreation.entries; ++i) {
    const cGLVertexAttribEntry& e = mCreation.entries[i];
    if (e.stride == 0) continue;
    cache->setVertexAttribEnabled(e.location, true);
    cache->setVertexAttribPointer(e.location, e.components, e.type, e.normalised != 0, e.stride, e.offset);
  }
  cache->bindVertexArray(0);
  mCreated = 1;
}

void cGLVertexArray::deleteGL() {
  if (!mName || !gGLFunctions.deleteVertexArrays) return;
  cGLStateCache::get()->forgetVertexArray(mName);
  gGLFunctions.deleteVertexArrays(1, &mName);
  mName = 0;
  mCreated = 0;
}

void cGLVertexArray::releasePayload(void* payload) {
  auto* p = static_cast<cGLVertexArrayPayload*>(payload);
  if (!p) return;
  if (!(mSaved && mCreation.entries == p->entries)) freeGLData(p->entries);
  p->entries = nullptr;
}

void cGLVertexArray::restore() {
  if (mSaved) create(nullptr);
}
