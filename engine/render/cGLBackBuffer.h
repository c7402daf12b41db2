#pragma once
// The back buffer: a framebuffer over the render buffer whose storage the
// platform view allocates from its drawable, presented through the view.
#include <GLES2/gl2.h>

#include "engine/core/KxTypes.h"

class cGLBackBuffer {
 public:
  // Main thread, once, after the device probe. False when the view gives no storage.
  bool create();
  void destroy();
  // Binds the back buffer for a frame of the given (screen) size.
  void begin(s32 width, s32 height);
  void present();

  GLuint getFrameBuffer() const { return mFrameBuffer; }
  GLuint getRenderBuffer() const { return mRenderBuffer; }
  s32 getStorageWidth() const { return mStorageWidth; }
  s32 getStorageHeight() const { return mStorageHeight; }
  s32 getWidth() const { return mWidth; }
  s32 getHeight() const { return mHeight; }

  // The framebuffer that stands for "the screen"; 0 before one was created.
  static GLuint getFrameBufferName() { return spCurrent ? spCurrent->mFrameBuffer : 0; }
  static cGLBackBuffer* get() { return spCurrent; }

 private:
  GLuint mFrameBuffer = 0;
  GLuint mRenderBuffer = 0;
  s32 mStorageWidth = 0;
  s32 mStorageHeight = 0;
  s32 mWidth = 0;
  s32 mHeight = 0;

  static cGLBackBuffer* spCurrent;
};
