#pragma once
// A vertex layout from the shader package: its element descriptions and, per
// element, the attribute record the executor matches against a program's
// active attributes by name CRC.
#include "engine/render/nDrawResource.h"

namespace nDraw {

// One element as the shader package stores it (16 bytes).
struct InputElement {
  const char* name;  // semantic name
  u32 packed;        // bits 0-5 semantic index, 6-10 type, 11-17 components, 18-25 byte offset
  u32 unused;

  u32 getSemanticIndex() const { return packed & 0x3f; }
  u32 getType() const { return (packed >> 6) & 0x1f; }
  u32 getComponents() const { return (packed >> 11) & 0x7f; }
  u32 getOffset() const { return (packed >> 18) & 0xff; }
  static u32 pack(u32 index, u32 type, u32 components, u32 offset) {
    return (index & 0x3f) | ((type & 0x1f) << 6) | ((components & 0x7f) << 11) | ((offset & 0xff) << 18);
  }
};
static_assert(sizeof(InputElement) == 16);

struct InputAttribute {
  u32 crc;     // of the semantic name, with the index appended when not 0
  u32 glType;  // 0: no GL type
  u32 packed;  // bits 0-2 components, bit 3 normalised, bits 4-11 byte offset

  u32 getComponents() const { return packed & 7; }
  bool isNormalised() const { return (packed >> 3) & 1; }
  u32 getOffset() const { return (packed >> 4) & 0xff; }
};

class InputLayout : public Resource {
  KX_DECLARE_DTI(InputLayout)
 public:
  InputLayout() : InputLayout(nullptr, 0) {}
  InputLayout(const InputElement* elements, u32 count);
  ~InputLayout() override;

  u32 getElementCount() const { return mElementCount; }
  u32 getStride() const { return mStride; }
  const InputElement* getElements() const { return mpElements; }
  const InputAttribute* getAttributes() const { return mpAttributes; }
  const InputAttribute* findAttribute(u32 crc) const;

  // The element type tables.
  static u32 getComponentSize(u32 type);
  static u32 getGLType(u32 type);
  static bool isNormalised(u32 type);

 private:
  u32 mElementCount = 0;
  u32 mAttributeCount = 0;
  InputElement* mpElements = nullptr;  // one allocation: elements, then attributes
  InputAttribute* mpAttributes = nullptr;
  u32 mStride = 0;
};

}  // namespace nDraw
