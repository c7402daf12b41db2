#pragma once
// A technique of the shader package as the draw context sees it: the list of
// bindings whose slot values a draw's program block carries.
// Not yet: variants, their GL programs, variant selection and uniform upload.
#include "engine/render/nDrawResource.h"

namespace nDraw {

enum BindingKind : u32 { BINDING_CONSTANT_BUFFER = 0, BINDING_TEXTURE = 1, BINDING_SAMPLER = 3 };

struct Binding {
  u32 word;  // low 16 bits kind, high 16 bits slot index
  u32 crc;
  u32 getKind() const { return word & 0xffff; }
  u32 getSlot() const { return word >> 16; }
};

class Program : public Resource {
  KX_DECLARE_DTI(Program)
 public:
  Program() : Program(0, 0, 1) {}
  Program(u32 techniqueSet, u32 technique, u32 variantCount);
  ~Program() override;

  bool setBindings(const Binding* list, u32 count);
  u32 getBindingCount() const { return mBindingCount; }
  const Binding* getBindings() const { return mpBindings; }
  u32 getTechniqueSet() const { return mTechniqueSet; }
  u32 getTechnique() const { return mTechnique; }
  u32 getVariantCount() const { return mVariantCount; }

 private:
  u32 mVariantCount;
  u32 mBindingCount = 0;
  Binding* mpBindings = nullptr;
  u32 mTechniqueSet;
  u32 mTechnique;
};

}  // namespace nDraw
