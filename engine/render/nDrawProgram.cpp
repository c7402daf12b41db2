#include "engine/render/nDrawProgram.h"

#include <cstring>

#include "engine/core/KxAllocator.h"

namespace nDraw {

KX_DEFINE_DTI_NAMED(Program, "nDraw::Program", Resource, 0);

Program::Program(u32 techniqueSet, u32 technique, u32 variantCount)
    : mVariantCount(variantCount), mTechniqueSet(techniqueSet), mTechnique(technique) {}

Program::~Program() {
  if (mpBindings)
    if (KxAllocator* a = DTI.getAllocator()) a->free(mpBindings);
}

bool Program::setBindings(const Binding* list, u32 count) {
  KxAllocator* a = DTI.getAllocator();
  if (mpBindings && a) a->free(mpBindings);
  mpBindings = nullptr;
  mBindingCount = 0;
  if (!list || count == 0) return true;
  mpBindings = a ? static_cast<Binding*>(a->allocate(u64(count) * sizeof(Binding), 16)) : nullptr;
  if (!mpBindings) return false;
  std::memcpy(mpBindings, list, count * sizeof(Binding));
  mBindingCount = count;
  return true;
}

}  // namespace nDraw
