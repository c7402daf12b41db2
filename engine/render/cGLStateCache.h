#pragma once
// The bound OpenGL ES objects of the main thread's context; binds that would
// change nothing are skipped. Deleting an object forgets every binding of it,
// as GL itself does.
#include <GLES2/gl2.h>

#include "engine/core/KxTypes.h"

class cGLStateCache {
 public:
  static constexpr u32 TEXTURE_UNITS = 16;
  static constexpr GLenum READ_FRAMEBUFFER = 0x8CA8;
  static constexpr GLenum DRAW_FRAMEBUFFER = 0x8CA9;

  // Forgets everything: the next bind of each kind reaches GL.
  void init();

  void setActiveTexture(u32 unit);
  void bindTexture(u32 unit, GLenum target, GLuint name);
  void bindArrayBuffer(GLuint name);
  void bindElementBuffer(GLuint name);
  void bindRenderBuffer(GLuint name);
  void bindFrameBuffer(GLuint name);  // read and draw together
  void bindReadFrameBuffer(GLuint name);
  void bindDrawFrameBuffer(GLuint name);
  void bindVertexArray(GLuint name);

  void unbindTexture(GLuint name);
  void unbindBuffer(GLuint name);
  void unbindRenderBuffer(GLuint name);
  void unbindFrameBuffer(GLuint name);
  void unbindVertexArray(GLuint name);

  GLuint getArrayBuffer() const { return mArrayBuffer; }
  GLuint getElementBuffer() const { return mElementBuffer; }
  GLuint getRenderBuffer() const { return mRenderBuffer; }
  GLuint getReadFrameBuffer() const { return mReadFrameBuffer; }
  GLuint getDrawFrameBuffer() const { return mDrawFrameBuffer; }
  GLuint getVertexArray() const { return mVertexArray; }
  GLuint getTexture(u32 unit, GLenum target) const;

  // The render system's cache; a local stand-in when there is none, so that
  // device objects can always go through one.
  static cGLStateCache* get();
  static void setCurrent(cGLStateCache* cache) { spCurrent = cache; }

 private:
  static constexpr GLuint UNKNOWN = ~0u;

  u32 mActiveUnit = UNKNOWN;
  GLuint mTexture2D[TEXTURE_UNITS];
  GLuint mTextureCube[TEXTURE_UNITS];
  GLuint mArrayBuffer = UNKNOWN;
  GLuint mElementBuffer = UNKNOWN;
  GLuint mRenderBuffer = UNKNOWN;
  GLuint mReadFrameBuffer = UNKNOWN;
  GLuint mDrawFrameBuffer = UNKNOWN;
  GLuint mVertexArray = UNKNOWN;

  static cGLStateCache* spCurrent;
};
