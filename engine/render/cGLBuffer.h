#pragma once
// Vertex and index buffers on the device.
#include "engine/render/cGLObject.h"

// Payload records are copied by value into the ring's 64-byte cells.
struct cGLBufferPayload {
  u32 offset;  // ignored by create
  u32 size;
  const void* data;
  u32 flag;
};

// Vertex and index buffers (ARRAY_BUFFER, ELEMENT_ARRAY_BUFFER).
class cGLBuffer : public cGLObject {
 public:
  cGLBuffer(u32 kind, u32 usage) : cGLObject(kind, usage) {}
  ~cGLBuffer() override;
  void create(const void* payload) override;
  void deleteGL() override;
  void update(const void* payload) override;
  void releasePayload(void* payload) override;
  void restore() override;
  GLuint getName() const { return mName; }
  GLenum getTarget() const { return mKind == GLOBJ_INDEX_BUFFER ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER; }
  const cGLBufferPayload& getCreation() const { return mCreation; }
  // Takes over the engine buffer's CPU data when the engine buffer goes while
  // commands that read it may still wait in the ring; freed with this object.
  // Called once, just before the release of this object is pushed.
  void adoptData(void* data, KxAllocator* allocator) {
    mpAdopted = data;
    mpAdoptedAllocator = allocator;
  }

 private:
  void bind();
  void* mpAdopted = nullptr;
  KxAllocator* mpAdoptedAllocator = nullptr;
  GLuint mName = 0;
  cGLBufferPayload mCreation{};
  bool mSaved = false;
};
