#include "engine/render/cGLRenderBuffer.h"

#include "engine/render/cGLDevice.h"
#include "engine/render/cGLStateCache.h"

cGLRenderBuffer::~cGLRenderBuffer() {}

void cGLRenderBuffer::create(const void* payload) {
  if (payload) {
    mCreation = *static_cast<const cGLRenderBufferPayload*>(payload);
    mSaved = true;
  }
  if (mName) return;
  glGenRenderbuffers(1, &mName);
  if (!mName) return;
  cGLStateCache::get()->bindRenderbuffer(mName);
  if (mCreation.samples > 1)
    glRenderbufferStorageMultisampleKX(GL_RENDERBUFFER, GLsizei(mCreation.samples), mCreation.sizedFormat,
                                       GLsizei(mCreation.width), GLsizei(mCreation.height));
  else
    glRenderbufferStorage(GL_RENDERBUFFER, mCreation.sizedFormat, GLsizei(mCreation.width), GLsizei(mCreation.height));
  mCreated = 1;
}

void cGLRenderBuffer::deleteGL() {
  if (!mName) return;
  cGLStateCache::get()->forgetRenderbuffer(mName);
  glDeleteRenderbuffers(1, &mName);
  mName = 0;
  mCreated = 0;
}

void cGLRenderBuffer::restore() {
  if (mSaved) create(nullptr);
}
