#pragma once
// Render buffers: colour or depth storage that is never sampled.
#include "engine/render/cGLObject.h"

struct cGLRenderBufferPayload {
  u32 width;
  u32 height;
  u32 sizedFormat;
  u32 samples;
};

class cGLRenderBuffer : public cGLObject {
 public:
  explicit cGLRenderBuffer(u32 usage = 0) : cGLObject(GLOBJ_RENDER_BUFFER, usage) {}
  ~cGLRenderBuffer() override;
  void create(const void* payload) override;
  void deleteGL() override;
  void restore() override;
  GLuint getName() const { return mName; }
  u32 getSizedFormat() const { return mCreation.sizedFormat; }
  u32 getSamples() const { return mCreation.samples; }

 private:
  GLuint mName = 0;
  cGLRenderBufferPayload mCreation{};
  bool mSaved = false;
};
