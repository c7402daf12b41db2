#pragma once
// The shader system: the loaded package's object table with the engine-side
// value of each object, the name lookups by CRC, and the programs of its
// techniques.
// Not yet: sampler states and texture objects, GLSL generation, the default
// material.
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

  // Empty: a package is given by setup.
  sShader();
  // Loads "system\shader\ShaderPackage" through the resource manager and sets
  // it up. A package that is missing or damaged leaves the system without
  // one (isReady false): no handle is found and no draw commits.
  explicit sShader(u32 mode);
  ~sShader() override;
  bool isReady() const { return mpPackage != nullptr; }
  static sShader* get() { return spInstance.load(std::memory_order_acquire); }

  // Called at every frame begin; nothing to do per frame.
  void beginFrame() {}

  // Builds the object table and the programs of a loaded package.
  bool setup(rShader* package);
  rShader* getPackage() const { return mpPackage; }
  // The package's identity word, which material files must carry.
  u32 getIdentity() const { return mpPackage ? mpPackage->getIdentity() : 0; }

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

  // Counts the packages set up; cached handles of an older one are looked up again.
  static u32 getGeneration() { return sGeneration.load(std::memory_order_acquire); }

  // Handles of the common buffers, looked up once.
  u32 mCBViewProjection = 0, mCBViewFrustum = 0, mCBWorld = 0, mCBTransparency = 0;

 private:
  void clear();

  rShader* mpPackage = nullptr;
  rShader* mpOwnedPackage = nullptr;  // the reference taken from the resource manager
  Entry mTable[nShaderPackage::MAX_OBJECTS] = {};
  u32 mNameCrc[nShaderPackage::MAX_OBJECTS] = {};
  u32 mObjectCount = 0;
  u32 mDefaultFirst = 0;
  u32 mDefaultCount = 0;
  nDraw::Program** mpPrograms = nullptr;
  u32 mProgramCount = 0;

  static std::atomic<sShader*> spInstance;
  static std::atomic<u32> sGeneration;
};

// The per-use-site cache of a handle, looked up once per package: racing
// threads agree through a compare-and-swap. Member handles use `Member`.
template <class User, int Site, bool Member = false>
struct SHADER_HANDLE_HOLDER {
  static inline std::atomic<u64> mHandle{~0ull};  // generation << 32 | handle
  static u32 get(const char* name) {
    const u64 generation = sShader::getGeneration();
    u64 cached = mHandle.load(std::memory_order_acquire);
    if (cached != ~0ull && (cached >> 32) == generation) return u32(cached);
    sShader* s = sShader::get();
    const u32 found = s ? (Member ? s->getMemberHandle(name) : s->getHandle(name)) : 0;
    const u64 entry = (generation << 32) | found;
    if (!mHandle.compare_exchange_strong(cached, entry, std::memory_order_acq_rel) && (cached >> 32) == generation)
      return u32(cached);
    return found;
  }
};
