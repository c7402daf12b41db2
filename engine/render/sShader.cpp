#include "engine/render/sShader.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/sResource.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/nDrawProgram.h"

KX_DEFINE_DTI(sShader, cSystem, 0);

std::atomic<sShader*> sShader::spInstance{nullptr};
std::atomic<u32> sShader::sGeneration{0};

using namespace nShaderPackage;

namespace {
u32 crcOf(const char* name) { return name ? calcCrc32(name, 0xFFFFFFFFu) : 0; }
}  // namespace

sShader::sShader() { spInstance.store(this, std::memory_order_release); }

sShader::sShader(u32 mode) : sShader() {
  (void)mode;  // which variants are built at load: the code generator's setting
  sResource* resources = sResource::get();
  cResource* r = resources ? resources->requestResource(&rShader::DTI, "system\\shader\\ShaderPackage",
                                                        sResource::REQUEST_NOW)
                           : nullptr;
  rShader* package = kxCast<rShader>(r);
  if (!package) {
    if (r) r->release();
    return;
  }
  if (!setup(package)) {
    package->release();
    return;
  }
  mpOwnedPackage = package;
}

sShader::~sShader() {
  clear();
  if (mpOwnedPackage) mpOwnedPackage->release();
  mpOwnedPackage = nullptr;
  sShader* self = this;
  spInstance.compare_exchange_strong(self, nullptr);
}

void sShader::clear() {
  for (u32 i = 0; i < mObjectCount; ++i) {
    Object* o = mpPackage ? mpPackage->getObject(i) : nullptr;
    if (o && o->getKind() == KIND_INPUT_LAYOUT && mTable[i].value)
      static_cast<nDraw::InputLayout*>(mTable[i].value)->release();
    mTable[i] = Entry{};
    mNameCrc[i] = 0;
  }
  if (mpPrograms) {
    for (u32 i = 0; i < mProgramCount; ++i)
      if (mpPrograms[i]) mpPrograms[i]->release();
    if (KxAllocator* a = DTI.getAllocator()) a->free(mpPrograms);
  }
  mpPrograms = nullptr;
  mProgramCount = 0;
  mObjectCount = mDefaultFirst = mDefaultCount = 0;
  mpPackage = nullptr;
}

bool sShader::setup(rShader* package) {
  clear();
  if (!package || !package->hasImage()) return false;
  mpPackage = package;
  sGeneration.fetch_add(1, std::memory_order_acq_rel);
  mObjectCount = package->getObjectCount();
  mDefaultFirst = package->getDefaultFirst();
  mDefaultCount = package->getDefaultCount();
  for (u32 i = 1; i < mObjectCount; ++i) {
    Object* o = package->getObject(i);
    if (!o) continue;
    mNameCrc[i] = o->crc;
    switch (o->getKind()) {
      case KIND_CONSTANT_BUFFER: {
        auto* cb = static_cast<ConstantBuffer*>(o);
        mTable[i] = Entry{cb->defaults, cb->getSizeInFloats()};
        break;
      }
      case KIND_INPUT_LAYOUT: {
        auto* il = static_cast<nShaderPackage::InputLayout*>(o);
        static_assert(sizeof(LayoutElement) == sizeof(nDraw::InputElement));
        mTable[i].value = new nDraw::InputLayout(reinterpret_cast<const nDraw::InputElement*>(il->elements),
                                                 il->elementCount);
        break;
      }
      default: break;
    }
  }

  // One program per technique, at the technique's program index.
  mProgramCount = package->getTechniqueCount();
  if (mProgramCount > 0) {
    KxAllocator* a = DTI.getAllocator();
    mpPrograms = a ? static_cast<nDraw::Program**>(a->allocate(u64(mProgramCount) * sizeof(void*), 16)) : nullptr;
    if (!mpPrograms) mProgramCount = 0;
    if (mpPrograms) std::memset(mpPrograms, 0, u64(mProgramCount) * sizeof(void*));
  }
  for (u32 i = 1; i < mObjectCount && mpPrograms; ++i) {
    Object* o = package->getObject(i);
    if (!o || o->getKind() != KIND_TECHNIQUE_SET) continue;
    auto* set = static_cast<TechniqueSet*>(o);
    const u32 setHandle = (o->crc << 12) + i;
    for (u32 t = 0; t < set->count; ++t) {
      const Technique& tq = set->techniques[t];
      if (tq.programIndex >= mProgramCount || mpPrograms[tq.programIndex]) continue;
      nDraw::Binding bindings[64];
      u32 count = 0;
      for (u32 shaderHandle : {tq.vertexShader, tq.fragmentShader}) {
        Object* s = package->getObject(shaderHandle & 0xfff);
        if (!s || s->getKind() != KIND_SHADER) continue;
        for (u32 p = 0; p < s->getParamCount(); ++p) {
          const u32 crc = s->params[p].crc;
          for (u32 j = 1; j < mObjectCount; ++j) {
            Object* target = package->getObject(j);
            if (!target || target->crc != crc) continue;
            const u32 kind = target->getKind();
            if (kind != KIND_CONSTANT_BUFFER && kind != KIND_TEXTURE && kind != KIND_SAMPLER_STATE) continue;
            const u32 word = kind | (j << 16);
            bool present = false;
            for (u32 k = 0; k < count; ++k) present |= bindings[k].word == word;
            if (!present && count < 64) bindings[count++] = nDraw::Binding{word, crc};
            break;
          }
        }
      }
      auto* program = new nDraw::Program(setHandle, t, tq.variantCount ? tq.variantCount : 1);
      if (!program) continue;
      program->setBindings(bindings, count);
      mpPrograms[tq.programIndex] = program;
    }
  }
  mCBViewProjection = getHandle("CBViewProjection");
  mCBViewFrustum = getHandle("CBViewFrustum");
  mCBWorld = getHandle("CBWorld");
  mCBTransparency = getHandle("CBTransparency");
  return true;
}

u32 sShader::getHandle(const char* name) const {
  const u32 crc = crcOf(name);
  for (u32 i = 1; i < mObjectCount; ++i)
    if (mNameCrc[i] == crc && mpPackage->getObject(i)) return (crc << 12) + i;
  return 0;
}

u32 sShader::resolveHandle(u32 stored) const {
  for (u32 i = 1; i < mObjectCount; ++i)
    if (mpPackage->getObject(i) && (mNameCrc[i] << 12) == (stored & ~0xfffu)) return (stored & ~0xfffu) + i;
  return 0;
}

u32 sShader::getMemberHandle(const char* name) const {
  const u32 crc = crcOf(name);
  for (u32 i = 1; i < mObjectCount; ++i) {
    Object* o = mpPackage->getObject(i);
    if (!o || o->getKind() != KIND_CONSTANT_BUFFER) continue;
    auto* cb = static_cast<ConstantBuffer*>(o);
    for (u32 m = 0; m < cb->getMemberCount(); ++m) {
      const Member& member = cb->members[m];
      if (member.crc != crc) continue;
      return (member.getElementCount() & 0xff) | ((member.getRows() - 1) << 8) |
             ((member.getColumns() - 1) << 10) | (member.getFloatOffset() << 12) | (i << 22);
    }
  }
  return 0;
}

s32 sShader::getTechniqueIndex(u32 techniqueSet, const char* name) const {
  Object* o = getPackageObject(techniqueSet);
  if (!o || o->getKind() != KIND_TECHNIQUE_SET) return -1;
  const u32 crc = crcOf(name);
  auto* set = static_cast<TechniqueSet*>(o);
  for (u32 t = 0; t < set->count; ++t)
    if (set->techniques[t].crc == crc) return s32(t);
  return -1;
}

nDraw::Program* sShader::getProgram(u32 techniqueSet, u32 technique) const {
  Object* o = getPackageObject(techniqueSet);
  if (!o || o->getKind() != KIND_TECHNIQUE_SET) return nullptr;
  auto* set = static_cast<TechniqueSet*>(o);
  if (technique >= set->count) return nullptr;
  const u32 index = set->techniques[technique].programIndex;
  return index < mProgramCount ? mpPrograms[index] : nullptr;
}

Object* sShader::getPackageObject(u32 handle) const {
  return mpPackage ? mpPackage->getObject(handle & 0xfff) : nullptr;
}

const sShader::Entry* sShader::getObject(u32 handle) const {
  const u32 i = handle & 0xfff;
  return i < mObjectCount ? &mTable[i] : nullptr;
}

nDraw::InputLayout* sShader::getInputLayout(u32 handle) const {
  Object* o = getPackageObject(handle);
  if (!o || o->getKind() != KIND_INPUT_LAYOUT) return nullptr;
  return static_cast<nDraw::InputLayout*>(mTable[handle & 0xfff].value);
}

u32 sShader::getConstantBufferSize(u32 handle) const {
  Object* o = getPackageObject(handle);
  if (!o || o->getKind() != KIND_CONSTANT_BUFFER) return 0;
  return static_cast<ConstantBuffer*>(o)->getSizeInFloats();
}
