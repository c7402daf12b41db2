#include "engine/render/nDrawInputLayout.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>

#include "engine/core/KxAllocator.h"

namespace nDraw {

KX_DEFINE_DTI_NAMED(InputLayout, "nDraw::InputLayout", Resource, 0);

namespace {
constexpr u32 kComponentSize[15] = {0, 4, 2, 2, 2, 2, 2, 1, 1, 1, 1, 4, 4, 1, 4};
}

u32 InputLayout::getComponentSize(u32 type) { return type < 15 ? kComponentSize[type] : 0; }

u32 InputLayout::getGLType(u32 type) {
  switch (type) {
    case 1: return GL_FLOAT;
    case 2: case 3: case 5: return GL_SHORT;
    case 4: case 6: return GL_UNSIGNED_SHORT;
    case 7: case 9: return GL_BYTE;
    case 8: case 10: case 11: return GL_UNSIGNED_BYTE;
    default: return 0;
  }
}

bool InputLayout::isNormalised(u32 type) { return type == 5 || type == 6 || type == 9 || type == 10 || type == 11; }

InputLayout::InputLayout(const InputElement* elements, u32 count) {
  if (!elements || count == 0) return;
  KxAllocator* a = DTI.getAllocator();
  const u64 bytes = u64(count) * sizeof(InputElement) + u64(count) * sizeof(InputAttribute);
  void* block = a ? a->allocate(bytes, 16) : nullptr;
  if (!block) return;
  mpElements = static_cast<InputElement*>(block);
  mpAttributes = reinterpret_cast<InputAttribute*>(mpElements + count);
  std::memcpy(mpElements, elements, count * sizeof(InputElement));
  mElementCount = mAttributeCount = count;

  u32 stride = 0;
  for (u32 i = 0; i < count; ++i) {
    const InputElement& e = mpElements[i];
    const char* name = e.name ? e.name : "";
    char indexed[80];
    if (e.getSemanticIndex() != 0) {
      std::snprintf(indexed, sizeof indexed, "%s%u", name, e.getSemanticIndex());
      name = indexed;
    }
    InputAttribute& r = mpAttributes[i];
    r.crc = calcCrc32(name, 0xFFFFFFFFu);
    r.glType = getGLType(e.getType());
    u32 components = e.getComponents();
    // A packed colour is four normalised bytes; an even count is not one.
    if (e.getType() == 11) components = (components & 1) ? 4 : 0;
    r.packed = (components & 7) | (isNormalised(e.getType()) ? 8u : 0u) | ((e.getOffset() & 0xff) << 4);
    const u32 end = getComponentSize(e.getType()) * e.getComponents() + e.getOffset();
    if (end > stride) stride = end;
  }
  mStride = (stride + 3) & ~3u;
}

InputLayout::~InputLayout() {
  if (mpElements)
    if (KxAllocator* a = DTI.getAllocator()) a->free(mpElements);
}

const InputAttribute* InputLayout::findAttribute(u32 crc) const {
  for (u32 i = 0; i < mAttributeCount; ++i)
    if (mpAttributes[i].crc == crc) return &mpAttributes[i];
  return nullptr;
}

}  // namespace nDraw
