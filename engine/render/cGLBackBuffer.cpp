/*
 * Owns the framebuffer that stands for the screen and hands finished frames to the platform view.
 * create() makes both GL objects, has the view give the render buffer its storage, then clears and
 * presents it once. After that a frame runs begin(), the drawing and present(), with bindings
 * going through the shared state cache.
 */
#include "engine/render/cGLBackBuffer.h"

#include "engine/render/cGLStateCache.h"
#include "platform/ios/NativeBridge.h"

cGLBackBuffer* cGLBackBuffer::spCurrent = nullptr;

bool cGLBackBuffer::create() {
  if (mFrameBuffer) return true;
  cGLStateCache* cache = cGLStateCache::get();
  glGenFramebuffers(1, &mFrameBuffer);
  glGenRenderbuffers(1, &mRenderBuffer);
  cache->bindFramebuffer(mFrameBuffer);
  cache->bindRenderbuffer(mRenderBuffer);
  // The view gives storage to the render buffer bound at this moment, so the binds come first; the
  // size is read back because the view decides it.
  const bool stored = native::initBackbuffer();
  GLint w = 0, h = 0;
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
  mStorageWidth = mWidth = w;
  mStorageHeight = mHeight = h;
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mRenderBuffer);
  cache->setClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glFrontFace(GL_CCW);
  glDisable(GL_DITHER);
  spCurrent = this;
  present();
  return stored && w > 0 && h > 0;
}

void cGLBackBuffer::destroy() {
  cGLStateCache* cache = cGLStateCache::get();
  if (mFrameBuffer) {
    // GL may hand a deleted name out again, so the cache must not go on treating it as bound.
    cache->forgetFramebuffer(mFrameBuffer);
    glDeleteFramebuffers(1, &mFrameBuffer);
  }
  if (mRenderBuffer) {
    cache->forgetRenderbuffer(mRenderBuffer);
    glDeleteRenderbuffers(1, &mRenderBuffer);
  }
  mFrameBuffer = mRenderBuffer = 0;
  if (spCurrent == this) spCurrent = nullptr;
}

void cGLBackBuffer::begin(s32 width, s32 height) {
  cGLStateCache* cache = cGLStateCache::get();
  cache->bindFramebuffer(mFrameBuffer);
  cache->bindRenderbuffer(0);
  // The element binding belongs to the bound vertex array: the last frame's
  // may still be bound, and must keep its index buffer.
  cache->bindVertexArray(0);
  cache->bindArrayBuffer(0);
  cache->bindElementArrayBuffer(0);
  mWidth = width;
  mHeight = height;
}

void cGLBackBuffer::present() {
  // begin() left no render buffer bound, and the view presents the bound one.
  cGLStateCache::get()->bindRenderbuffer(mRenderBuffer);
  native::flushBuffer();
}
