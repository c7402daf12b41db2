#pragma once
// The shader system: the loaded package's object table with the engine-side
// value of each object, the name lookups by CRC, and the programs of its
// techniques.
// Not yet: loading the package through the resource manager at construction,
// sampler states and texture objects, GLSL generation, the default material.
#include <atomic>

#include "engine/framework/cSystem.h"
#include "engine/render/rShader.h"

namespace nDraw {
class InputLayout;
class Program;
}

class sShader : public cSystem {
  KX_DECLARE_DTI(sShader)
 public:
  // A 16-byte object-table entry; the draw context's slots hold the same.
  struct Entry {
    void* value;
    u64 word;
  };

  sShader();
  ~sShader() override;
  static sShader* get() { return spInstance.load(std::memory_order_acquire); }

  // Called at every frame begin; nothing to do per frame.
  void beginFrame() {}

  // Builds the object table and the programs of a loaded package.
  bool setup(rShader* package);
  rShader* getPackage() const { return mpPackage; }

  u32 getHandle(const char* name) const;
  u32 getMemberHandle(const char* name) const;
  u32 resolveHandle(u32 stored) const;
  s32 getTechniqueIndex(u32 techniqueSet, const char* name) const;
  nDraw::Program* getProgram(u32 techniqueSet, u32 technique) const;
  const Entry* getObject(u32 handle) const;
  nShaderPackage::Object* getPackageObject(u32 handle) const;
  nDraw::InputLayout* getInputLayout(u32 handle) const;
  // Floats of a constant buffer, 0 when the handle names none.
  u32 getConstantBufferSize(u32 handle) const;

  u32 getObjectCount() const { return mObjectCount; }
  u32 getDefaultFirst() const { return mDefaultFirst; }
  u32 getDefaultCount() const { return mDefaultCount; }
  const Entry* getTable() const { return mTable; }

  // Handles of the common buffers, looked up once.
  u32 mCBViewProjection = 0, mCBViewFrustum = 0, mCBWorld = 0, mCBTransparency = 0;

 private:
  void clear();

  rShader* mpPackage = nullptr;
  Entry mTable[nShaderPackage::MAX_OBJECTS] = {};
  u32 mNameCrc[nShaderPackage::MAX_OBJECTS] = {};
  u32 mObjectCount = 0;
  u32 mDefaultFirst = 0;
  u32 mDefaultCount = 0;
  nDraw::Program** mpPrograms = nullptr;
  u32 mProgramCount = 0;

  static std::atomic<sShader*> spInstance;
};

// The per-use-site cache of a shader-package handle.
template <class User, int Site>
struct SHADER_HANDLE_HOLDER {
  static inline std::atomic<u32> mHandle{~0u};
  static u32 get(const char* name) {
    u32 h = mHandle.load(std::memory_order_acquire);
    if (h != ~0u) return h;
    sShader* s = sShader::get();
    u32 found = s ? s->getHandle(name) : 0;
    u32 expected = ~0u;
    if (!mHandle.compare_exchange_strong(expected, found, std::memory_order_acq_rel)) found = expected;
    return found;
  }
  static void forget() { mHandle.store(~0u, std::memory_order_release); }
};
