#include "engine/render/nDrawVertexArray.h"

#include "engine/core/KxAllocator.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/cGLProgram.h"
#include "engine/render/cGLVertexArray.h"
#include "engine/render/cRenderCommandRing.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawInputLayout.h"

namespace nDraw {

KX_DEFINE_DTI_NAMED(VertexArray, "nDraw::VertexArray", Resource, 0);

VertexArray::VertexArray(const cGLProgram* program, const InputLayout* layout, VertexBuffer* vertexBuffer,
                         IndexBuffer* indexBuffer, u32 baseOffset) {
  const cGLDevice* device = cGLDevice::get();
  if (!device || !device->hasCap(GLCAP_VERTEX_ARRAY_OBJECT)) return;
  mpVertexBuffer = vertexBuffer;
  mpIndexBuffer = indexBuffer;
  if (mpVertexBuffer) mpVertexBuffer->addRef();
  if (mpIndexBuffer) mpIndexBuffer->addRef();

  // The records belong to the device object from its create on.
  const u32 count = program ? program->getAttributeCount() : 0;
  KxAllocator* a = getGLAllocator();
  auto* entries = count && a ? static_cast<cGLVertexAttribEntry*>(a->allocate(count * sizeof(cGLVertexAttribEntry), 16))
                             : nullptr;
  for (u32 i = 0; i < count && entries; ++i) {
    const cGLProgram::Attribute* attribute = program->getAttribute(i);
    const InputAttribute* element = layout ? layout->findAttribute(attribute->crc) : nullptr;
    cGLVertexAttribEntry& e = entries[i];
    e = cGLVertexAttribEntry{};
    e.location = u16(attribute->location);
    if (!element) continue;  // stride 0: not supplied by the layout
    e.components = u8(element->getComponents());
    e.type = element->glType;
    e.normalised = element->isNormalised() ? 1 : 0;
    e.stride = u8(layout->getStride());
    e.offset = baseOffset + element->getOffset();
  }
  auto* object = new cGLVertexArray;
  if (!object) {
    if (entries) a->free(entries);
    return;
  }
  setGLObject(object);
  cGLVertexArrayPayload payload{mpVertexBuffer ? mpVertexBuffer->getGLObject() : nullptr,
                                mpIndexBuffer ? mpIndexBuffer->getGLObject() : nullptr, entries ? count : 0, entries};
  cRenderCommandRing::submit(RENDER_COMMAND_CREATE, object, payload);
}

VertexArray::~VertexArray() {
  if (mpVertexBuffer) mpVertexBuffer->release();
  if (mpIndexBuffer) mpIndexBuffer->release();
}

}  // namespace nDraw
