#pragma once
// Vertex-array objects binding one buffer pair and its attributes.
#include "engine/render/cGLObject.h"

struct cGLVertexAttribEntry {
  u16 location;
  u8 components;
  u32 type;
  u8 normalised;
  u8 stride;  // 0: attribute not used
  u32 offset;
};

struct cGLVertexArrayPayload {
  cGLObject* vertexBuffer;
  cGLObject* indexBuffer;
  u32 count;
  const cGLVertexAttribEntry* entries;
};

// Takes over the payload's attribute records (GL-side memory) at create.
class cGLVertexArray : public cGLObject {
 public:
  cGLVertexArray() : cGLObject(GLOBJ_VERTEX_ARRAY, 0) {}
  ~cGLVertexArray() override;
  void create(const void* payload) override;
  void deleteGL() override;
  void releasePayload(void* payload) override;
  void restore() override;
  const cGLVertexArrayPayload& getCreation() const { return mCreation; }
  GLuint getName() const { return mName; }

 private:
  GLuint mName = 0;
  cGLVertexArrayPayload mCreation{};
  bool mSaved = false;
};
