#pragma once
// The shader system: the one shader package of the game, the handles by
// which drawing code names its objects, the slot default of every object
// (what each draw context starts from), the programs of its techniques with
// their generated GLSL ES sources, and the null material.
#include <atomic>

#include "engine/core/cSystem.h"
#include "engine/render/rShader.h"

namespace nDraw {
struct Binding;
class InputLayout;
class Material;
class Program;
}  // namespace nDraw

class sShader : public cSystem {
  KX_DECLARE_DTI(sShader)
 public:
  // A slot default as the draw context's slots hold it: the object and, for
  // a constant buffer, its size in floats.
  struct Entry {
    void* value;
    u64 word;
  };

  static constexpr u32 TEXT_SIZE = 65536;         // each source of a pass
  static constexpr u32 PAIR_BUFFER_SIZE = 2048;   // pairs of both sources
  static constexpr u32 PAIR_CAPACITY = PAIR_BUFFER_SIZE / 8;
  static constexpr u32 BINDING_BUFFER_SIZE = 8192;
  static constexpr u32 BINDING_CAPACITY = BINDING_BUFFER_SIZE / 8;
  static constexpr const char* PACKAGE_PATH = "system\\shader\\ShaderPackage";

  // A system without a package (the registry's instance): every lookup fails.
  sShader();
  // Requests the package from the resource manager and sets it up. A
  // missing or damaged package leaves the system without one (isReady
  // false): no handle is found and no draw commits. `lazy` 1 makes only each
  // technique's default pass now, the others on first use; 0 makes every pass.
  explicit sShader(u8 lazy);
  // The same with a package loaded by the caller.
  sShader(rShader* package, u8 lazy);
  ~sShader() override;
  bool isReady() const { return mpPackage != nullptr; }
  static sShader* get() { return spInstance.load(std::memory_order_acquire); }

  // Called at every frame begin; nothing to do per frame.
  void beginFrame() {}

  // Builds the tables and programs of a package, holding a reference to it.
  bool setup(rShader* package);
  rShader* getPackage() const { return mpPackage; }
  // The package's identity word, which material files must carry.
  u32 getIdentity() const { return mPackageId; }
  bool isLazy() const { return mLazy != 0; }

  // ---- handles
  u32 getHandle(const char* name) const;
  u32 getMemberHandle(const char* name) const;
  s32 getTechniqueIndex(u32 techniqueSet, const char* name) const;
  u32 rebindHandle(u32 handle) const;
  void* getDefault(u32 handle) const;
  nDraw::Program* getProgram(u32 techniqueSet, u32 technique) const;
  nDraw::Program* getProgramRef(u32 techniqueSet, u32 technique);
  nDraw::Material* getNullMaterial() const { return mpNullMaterial; }

  // ---- programs
  // Generates, compiles and attaches one pass; false (with a message) when
  // the pass cannot be generated.
  bool createProgram(nDraw::Program* program, const nShaderPackage::Technique* technique, u32 pass);
  // The sources of one stage. They return the texture-sampler pairs they
  // appended, or -1 when the function does not fit or its data is out of
  // range (the message goes to `error`, when given).
  static s32 generateVertexShader(const sShader* shader, char* text, const nShaderPackage::Shader* function,
                                  u32 bufferSize, u32* pairs, u32 pairCapacity, char* error = nullptr,
                                  u32 errorSize = 0);
  static s32 generateFragmentShader(const sShader* shader, char* text, const nShaderPackage::Shader* function,
                                    u32 bufferSize, u32* pairs, u32 pairCapacity,
                                    const nShaderPackage::Technique* technique, u32 pass, char* error = nullptr,
                                    u32 errorSize = 0);
  // Why the last pass could not be made (empty when none failed).
  void getLastError(char* out, u32 size);

  // ---- tables
  const Entry* getObject(u32 handle) const;
  nShaderPackage::Object* getPackageObject(u32 handle) const;
  nDraw::InputLayout* getInputLayout(u32 handle) const;
  u32 getConstantBufferSize(u32 handle) const;
  u32 getObjectCount() const { return mObjectCount; }
  u32 getProgramCount() const { return mProgramCount; }
  u32 getDefaultFirst() const { return mDefaultFirst; }
  u32 getDefaultCount() const { return mDefaultCount; }
  const Entry* getDefaults() const { return mpDefaults; }
  const Entry* getTable() const { return mTable; }

  // Counts the packages set up and the systems made and deleted: a holder
  // (or a draw context's lookup) from an older generation resolves again.
  static u32 getGeneration() { return sGeneration.load(std::memory_order_acquire); }

  // The four common buffers, which pushState keeps.
  u32 mCBViewProjection = 0, mCBViewFrustum = 0, mCBWorld = 0, mCBTransparency = 0;

 private:
  void clear();
  void buildSlotTable();
  bool collectBindings(const nShaderPackage::Shader* function, nDraw::Binding* table, u32* count, u32* visited,
                       u32 depth) const;
  void setLastError(const char* format, ...) KX_PRINTF(2, 3);

  rShader* mpPackage = nullptr;
  u32 mPackageId = 0;
  nDraw::Program** mpPrograms = nullptr;
  u32 mProgramCount = 0;
  nShaderPackage::Object** mpObjectTable = nullptr;
  u32 mObjectCount = 0;
  u32 mNameCrc[nShaderPackage::MAX_OBJECTS] = {};
  Entry mTable[nShaderPackage::MAX_OBJECTS] = {};
  nDraw::Material* mpNullMaterial = nullptr;
  u32 mDefaultFirst = 0;
  u32 mDefaultCount = 0;
  const Entry* mpDefaults = nullptr;
  u8 mLazy = 1;
  char mLastError[192] = {};

  static std::atomic<sShader*> spInstance;
  static std::atomic<u32> sGeneration;
};

// The per-use-site cache of one handle: each site names its own holder
// (Owner the site's class, Line and N tell the sites apart) and resolves it
// by one kind of lookup. Racing first users agree through a compare-and-swap.
// A failed object or member lookup keeps 0; a failed technique lookup keeps
// -1 and looks up again on the next call. The cached value carries the
// package generation, so a holder resolves again for a new package.
template <class Owner, int Line, int N = 0>
struct SHADER_HANDLE_HOLDER {
  static constexpr u32 UNRESOLVED = ~0u;
  static inline std::atomic<u64> mHandle{~0ull};  // generation << 32 | handle

  static u32 get(const char* name) {
    return resolve([&](const sShader* s) { return s ? s->getHandle(name) : 0u; });
  }
  static u32 getMember(const char* name) {
    return resolve([&](const sShader* s) { return s ? s->getMemberHandle(name) : 0u; });
  }
  static s32 get(u32 techniqueSet, const char* name) {
    return s32(resolve([&](const sShader* s) { return u32(s ? s->getTechniqueIndex(techniqueSet, name) : -1); }));
  }

 private:
  template <class Lookup>
  static u32 resolve(Lookup lookup) {
    const u64 generation = sShader::getGeneration();
    u64 cached = mHandle.load(std::memory_order_acquire);
    if ((cached >> 32) == generation && u32(cached) != UNRESOLVED) return u32(cached);
    const u32 found = lookup(sShader::get());
    mHandle.compare_exchange_strong(cached, (generation << 32) | found, std::memory_order_acq_rel);
    const u64 now = mHandle.load(std::memory_order_acquire);
    return (now >> 32) == generation ? u32(now) : found;
  }
};

// Names a package may carry with a namespace prefix: the prefixed one's
// handle when the package has it, else the plain one's (sites Site and
// Site + 1 of Owner).
template <class Owner, int Site>
u32 prefixedHandle(const char* prefixed, const char* plain) {
  const u32 h = SHADER_HANDLE_HOLDER<Owner, Site>::get(prefixed);
  return h ? h : SHADER_HANDLE_HOLDER<Owner, Site + 1>::get(plain);
}
template <class Owner, int Site>
u32 prefixedMember(const char* prefixed, const char* plain) {
  const u32 h = SHADER_HANDLE_HOLDER<Owner, Site>::getMember(prefixed);
  return h ? h : SHADER_HANDLE_HOLDER<Owner, Site + 1>::getMember(plain);
}
