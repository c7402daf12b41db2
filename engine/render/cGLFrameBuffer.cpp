#include "engine/render/cGLFrameBuffer.h"

#include "engine/render/cGLBackBuffer.h"
#include "engine/render/cGLRenderBuffer.h"
#include "engine/render/cGLStateCache.h"
#include "engine/render/cGLTexture.h"

cGLFrameBuffer::~cGLFrameBuffer() {}

void cGLFrameBuffer::create(const void* payload) {
  if (payload) {
    mCreation = *static_cast<const cGLFrameBufferPayload*>(payload);
    mSaved = true;
  }
  if (mName) return;
  glGenFramebuffers(1, &mName);
  if (!mName) return;
  cGLStateCache* cache = cGLStateCache::get();
  cache->bindFramebuffer(mName);

  constexpr u32 kDepth24Stencil8 = 0x88F0, kDepthStencil = 0x84F9;
  if (cGLObject* c = mCreation.colour) {
    if (mCreation.colourIsTexture && c->getKind() == GLOBJ_TEXTURE) {
      auto* t = static_cast<cGLTexture*>(c);
      if (!t->isCube())
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->getName(), GLint(mCreation.colourLevel));
    } else if (c->getKind() == GLOBJ_RENDER_BUFFER) {
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                static_cast<cGLRenderBuffer*>(c)->getName());
    }
  }
  if (cGLObject* d = mCreation.depth) {
    if (mCreation.depthIsTexture && d->getKind() == GLOBJ_TEXTURE) {
      auto* t = static_cast<cGLTexture*>(d);
      const GLint level = GLint(mCreation.depthLevel);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t->getName(), level);
      if (t->getInternalFormat() == kDepthStencil)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, t->getName(), level);
    } else if (d->getKind() == GLOBJ_RENDER_BUFFER) {
      auto* r = static_cast<cGLRenderBuffer*>(d);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, r->getName());
      if (r->getSizedFormat() == kDepth24Stencil8)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, r->getName());
    }
  }
  mCreated = 1;
  cache->bindFramebuffer(cGLBackBuffer::getFrameBufferName());
}

void cGLFrameBuffer::deleteGL() {
  if (!mName) return;
  cGLStateCache::get()->forgetFramebuffer(mName);
  glDeleteFramebuffers(1, &mName);
  mName = 0;
  mCreated = 0;
}

void cGLFrameBuffer::restore() {
  if (mSaved) create(nullptr);
}
