#include "engine/render/cGLStateCache.h"

#include "engine/render/cGLDevice.h"

cGLStateCache* cGLStateCache::spCurrent = nullptr;

cGLStateCache* cGLStateCache::get() {
  if (spCurrent) return spCurrent;
  static cGLStateCache sFallback = [] {
    cGLStateCache c;
    c.init();
    return c;
  }();
  return &sFallback;
}

void cGLStateCache::init() {
  mActiveUnit = UNKNOWN;
  for (u32 i = 0; i < TEXTURE_UNITS; ++i) mTexture2D[i] = mTextureCube[i] = UNKNOWN;
  mArrayBuffer = mElementBuffer = mRenderBuffer = UNKNOWN;
  mReadFrameBuffer = mDrawFrameBuffer = mVertexArray = UNKNOWN;
}

void cGLStateCache::setActiveTexture(u32 unit) {
  if (mActiveUnit == unit) return;
  mActiveUnit = unit;
  glActiveTexture(GL_TEXTURE0 + unit);
}

void cGLStateCache::bindTexture(u32 unit, GLenum target, GLuint name) {
  GLuint* slot = nullptr;
  if (unit < TEXTURE_UNITS) slot = target == GL_TEXTURE_CUBE_MAP ? &mTextureCube[unit] : &mTexture2D[unit];
  if (slot && *slot == name) return;
  setActiveTexture(unit);
  glBindTexture(target, name);
  if (slot) *slot = name;
}

GLuint cGLStateCache::getTexture(u32 unit, GLenum target) const {
  if (unit >= TEXTURE_UNITS) return UNKNOWN;
  return target == GL_TEXTURE_CUBE_MAP ? mTextureCube[unit] : mTexture2D[unit];
}

void cGLStateCache::bindArrayBuffer(GLuint name) {
  if (mArrayBuffer == name) return;
  mArrayBuffer = name;
  glBindBuffer(GL_ARRAY_BUFFER, name);
}

void cGLStateCache::bindElementBuffer(GLuint name) {
  // The element binding belongs to the bound vertex array: always issue it then.
  if (mElementBuffer == name && (mVertexArray == 0)) return;
  mElementBuffer = name;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
}

void cGLStateCache::bindRenderBuffer(GLuint name) {
  if (mRenderBuffer == name) return;
  mRenderBuffer = name;
  glBindRenderbuffer(GL_RENDERBUFFER, name);
}

void cGLStateCache::bindFrameBuffer(GLuint name) {
  if (mReadFrameBuffer == name && mDrawFrameBuffer == name) return;
  mReadFrameBuffer = mDrawFrameBuffer = name;
  glBindFramebuffer(GL_FRAMEBUFFER, name);
}

void cGLStateCache::bindReadFrameBuffer(GLuint name) {
  if (mReadFrameBuffer == name) return;
  mReadFrameBuffer = name;
  glBindFramebuffer(READ_FRAMEBUFFER, name);
}

void cGLStateCache::bindDrawFrameBuffer(GLuint name) {
  if (mDrawFrameBuffer == name) return;
  mDrawFrameBuffer = name;
  glBindFramebuffer(DRAW_FRAMEBUFFER, name);
}

void cGLStateCache::bindVertexArray(GLuint name) {
  if (mVertexArray == name) return;
  if (!gGLFunctions.bindVertexArray) return;
  mVertexArray = name;
  gGLFunctions.bindVertexArray(name);
  mElementBuffer = UNKNOWN;  // the element binding came with the vertex array
}

void cGLStateCache::unbindTexture(GLuint name) {
  for (u32 i = 0; i < TEXTURE_UNITS; ++i) {
    if (mTexture2D[i] == name) mTexture2D[i] = 0;
    if (mTextureCube[i] == name) mTextureCube[i] = 0;
  }
}

void cGLStateCache::unbindBuffer(GLuint name) {
  if (mArrayBuffer == name) bindArrayBuffer(0);
  if (mElementBuffer == name) bindElementBuffer(0);
}

void cGLStateCache::unbindRenderBuffer(GLuint name) {
  if (mRenderBuffer == name) bindRenderBuffer(0);
}

void cGLStateCache::unbindFrameBuffer(GLuint name) {
  if (mReadFrameBuffer == name) mReadFrameBuffer = UNKNOWN;
  if (mDrawFrameBuffer == name) mDrawFrameBuffer = UNKNOWN;
}

void cGLStateCache::unbindVertexArray(GLuint name) {
  if (mVertexArray == name) bindVertexArray(0);
}
