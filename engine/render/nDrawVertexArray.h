#pragma once
// The binding of one vertex buffer, one index buffer and the attributes of
// one linked program in a vertex-array object, so that a draw binds one
// object instead of the buffers and every attribute. On a device without
// vertex-array objects it stays empty and the caller binds the buffers.
#include "engine/render/nDrawResource.h"

class cGLProgram;

namespace nDraw {

class IndexBuffer;
class InputLayout;
class VertexBuffer;

class VertexArray : public Resource {
  KX_DECLARE_DTI(VertexArray)
 public:
  VertexArray() = default;
  // `baseOffset` is added to every attribute's offset: where the vertices
  // start in the buffer.
  VertexArray(const cGLProgram* program, const InputLayout* layout, VertexBuffer* vertexBuffer,
              IndexBuffer* indexBuffer, u32 baseOffset);
  ~VertexArray() override;

  VertexBuffer* getVertexBuffer() const { return mpVertexBuffer; }
  IndexBuffer* getIndexBuffer() const { return mpIndexBuffer; }

 private:
  VertexBuffer* mpVertexBuffer = nullptr;
  IndexBuffer* mpIndexBuffer = nullptr;
};

}  // namespace nDraw
