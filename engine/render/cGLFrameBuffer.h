#pragma once
// Frame buffers binding a colour and a depth object.
#include "engine/render/cGLObject.h"

struct cGLFrameBufferPayload {
  cGLObject* colour;
  cGLObject* depth;
  u8 colourIsTexture;
  u8 depthIsTexture;
  u32 colourLevel;
  u32 depthLevel;
};

static_assert(sizeof(cGLFrameBufferPayload) <= 64);

class cGLFrameBuffer : public cGLObject {
 public:
  explicit cGLFrameBuffer(u32 usage = 0) : cGLObject(GLOBJ_FRAME_BUFFER, usage) {}
  ~cGLFrameBuffer() override;
  void create(const void* payload) override;
  void deleteGL() override;
  void restore() override;
  GLuint getName() const { return mName; }

 private:
  GLuint mName = 0;
  cGLFrameBufferPayload mCreation{};
  bool mSaved = false;
};
