/*
 * Turns a shader package into usable GL programs and answers lookups into it. Setting up a package
 * fills a slot table with one entry per package object, then makes a program for each technique
 * with its bindings and sources. A handle carries an object's slot index in its low 12 bits and
 * part of its name's CRC above them, so lookups index the table directly. The object table and the
 * constant-buffer defaults lie inside the package image, so the reference held on the package must
 * outlive their use. Failures in single techniques are logged and kept as the last error while the
 * set-up goes on.
 */
#include "engine/render/sShader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxDebugReport.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/sResource.h"
#include "engine/render/cGLSLWriter.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/nDrawMaterial.h"
#include "engine/render/nDrawProgram.h"
#include "engine/render/nDrawTexture.h"
#include "engine/core/KxSingleton.h"

KX_DEFINE_DTI(sShader, cSystem, 0);

std::atomic<sShader*> sShader::spInstance{nullptr};
// Static, so the count carries on across instances. Creation, a setup() that accepts a package,
// and destruction each add one; building an instance directly from a good package therefore adds
// two.
std::atomic<u32> sShader::sGeneration{0};

using namespace nShaderPackage;

namespace {

// A null name hashes like an empty one, so callers need no null test.
u32 crcOf(const char* name) { return calcCrc32(name ? name : "", 0xFFFFFFFFu); }

// Truncates to fit and terminates the result; a null or zero-sized buffer is left alone. The text
// goes through "%s" because it may itself contain percent signs.
void copyError(char* out, u32 size, const char* text) {
  if (!out || !size) return;
  std::snprintf(out, size, "%s", text);
}

}  // namespace

// The other constructors delegate here, so the instance is published before any package is set up.
sShader::sShader() {
  spInstance.store(this, std::memory_order_release);
  sGeneration.fetch_add(1, std::memory_order_acq_rel);
  mOwnLock = true;
}

sShader::sShader(u8 lazy) : sShader() {
  // Must precede setup(), which reads the flag to decide whether every pass is built at once.
  mLazy = lazy;
  sResource* resources = sResource::get();
  cResource* r = resources ? resources->requestResource(&rShader::DTI, PACKAGE_PATH, sResource::REQUEST_NOW) : nullptr;
  rShader* package = r ? kxCast<rShader>(r) : nullptr;
  // A missing or damaged package is bad data, not a program error: the
  // system stays without one instead of ending the program.
  if (!package) {
    // A resource of another class makes the cast yield null while the request's reference is still
    // held, so it is given back through r.
    if (r) r->release();
    nativeDebugPrintf(KX_DEBUG_ERROR, "Shader compile failed. %s\n", PACKAGE_PATH);
    return;
  }
  // False here means the package has no image. Techniques that fail to build do not make setup()
  // fail; they report through setLastError().
  if (!setup(package)) nativeDebugPrintf(KX_DEBUG_ERROR, "Shader compile failed. %s\n", PACKAGE_PATH);
  package->release();  // the set-up holds its own reference
}

sShader::sShader(rShader* package, u8 lazy) : sShader() {
  mLazy = lazy;
  setup(package);
}

sShader::~sShader() {
  // Must come before the instance is withdrawn and the members go: it releases the programs, table
  // objects and package held here.
  clear();
  kxReleaseInstance(spInstance, this);
  sGeneration.fetch_add(1, std::memory_order_acq_rel);
}

// Returns to the state without a package; also the first step of setup(), so it has to cope with
// an instance that holds nothing. The package is released last because the loop below still reads
// object kinds from its image.
void sShader::clear() {
  if (mpNullMaterial) mpNullMaterial->release();
  mpNullMaterial = nullptr;
  if (mpPrograms) {
    for (u32 i = 0; i < mProgramCount; ++i)
      if (mpPrograms[i]) mpPrograms[i]->release();
    if (KxAllocator* a = DTI.getAllocator()) a->free(mpPrograms);
  }
  mpPrograms = nullptr;
  mProgramCount = 0;
  for (u32 i = 0; i < mObjectCount; ++i) {
    const Object* o = mpObjectTable ? mpObjectTable[i] : nullptr;
    // Only input layouts and sampler states were created by buildSlotTable() and are owned by the
    // table. A constant buffer's value points into the package image and must not be released.
    if (o && i && mTable[i].value) {
      if (o->getKind() == KIND_INPUT_LAYOUT) static_cast<nDraw::InputLayout*>(mTable[i].value)->release();
      if (o->getKind() == KIND_SAMPLER_STATE) static_cast<nDraw::SamplerState*>(mTable[i].value)->release();
    }
    mTable[i] = Entry{};
    mNameCrc[i] = 0;
  }
  mObjectCount = mDefaultFirst = mDefaultCount = 0;
  mpDefaults = nullptr;
  mpObjectTable = nullptr;
  mCBViewProjection = mCBViewFrustum = mCBWorld = mCBTransparency = 0;
  if (mpPackage) mpPackage->release();
  mpPackage = nullptr;
  mPackageId = 0;
}

// Overwrites entries without releasing what they held, so it may run only after clear(). Slot 0
// stays empty, because index 0 in a handle means "no object".
void sShader::buildSlotTable() {
  for (u32 i = 0; i < mObjectCount; ++i) {
    mTable[i] = Entry{};
    mNameCrc[i] = 0;
    Object* o = i ? mpObjectTable[i] : nullptr;
    if (!o) continue;
    mNameCrc[i] = crcOf(o->name);
    switch (o->getKind()) {
      case KIND_CONSTANT_BUFFER: {
        auto* cb = static_cast<ConstantBuffer*>(o);
        mTable[i] = Entry{cb->defaults, cb->getSizeInFloats()};
        break;
      }
      case KIND_SAMPLER_STATE:
        mTable[i].value = new nDraw::SamplerState(static_cast<SamplerState*>(o)->descriptor);
        break;
      case KIND_INPUT_LAYOUT: {
        auto* il = static_cast<nShaderPackage::InputLayout*>(o);
        // The package's elements are reinterpreted in place as nDraw elements, so a change to
        // either struct must keep both alike.
        static_assert(sizeof(LayoutElement) == sizeof(nDraw::InputElement));
        mTable[i].value = new nDraw::InputLayout(reinterpret_cast<const nDraw::InputElement*>(il->elements),
                                                 il->elementCount);
        break;
      }
      default: break;
    }
  }
}

// Adds the constant buffers, textures and samplers a shader function uses to `table`, following
// calls to other functions depth first. `count` and `visited` carry over between calls, which lets
// both stages of a technique share one list. False means a dependency list outside the package,
// calls nested too deep, or a full table; the entries found so far remain.
bool sShader::collectBindings(const Shader* function, nDraw::Binding* table, u32* count, u32* visited,
                              u32 depth) const {
  const u32 n = function->getDependencyCount();
  if (n && (!function->dependencies || !mpPackage->contains(function->dependencies, u64(n) * 2))) return false;
  for (u32 k = 0; k < n; ++k) {
    // The low 12 bits are the object's index. Index 0 and indices past the table are skipped, not
    // treated as errors.
    const u32 index = function->dependencies[k] & 0xfff;
    const Object* o = index < mObjectCount ? mpObjectTable[index] : nullptr;
    if (!o || !index) continue;
    const u32 kind = o->getKind();
    if (kind == KIND_SHADER) {
      // A call cycle is walked once.
      if ((visited[index / 32] >> (index % 32)) & 1) continue;
      // One bit per object: index 70 is bit 6 of word 2. Setting it before the recursion is what
      // ends a cycle.
      visited[index / 32] |= 1u << (index % 32);
      if (depth >= MAX_DEPTH || !collectBindings(static_cast<const Shader*>(o), table, count, visited, depth + 1))
        return false;
      continue;
    }
    if (kind != KIND_CONSTANT_BUFFER && kind != KIND_TEXTURE && kind != KIND_SAMPLER_STATE) continue;
    bool present = false;
    // A resource reached by several paths gets one binding; the slot number is the object index.
    for (u32 j = 0; j < *count && !present; ++j) present = table[j].getSlot() == index;
    if (present) continue;
    if (*count >= BINDING_CAPACITY) return false;
    // Index in the upper half, kind in the lower: index 0x12 with kind 3 would give 0x120003.
    table[(*count)++] = nDraw::Binding{(index << 16) | kind, crcOf(o->name)};
  }
  return true;
}

// Replaces whatever was set up before, even when the new package is then refused. The caller must
// hold its own reference during the call, since clear() drops the old one before the new one is
// taken.
bool sShader::setup(rShader* package) {
  clear();
  if (!package || !package->hasImage()) return false;
  package->addRef();
  mpPackage = package;
  mPackageId = package->getIdentity();
  sGeneration.fetch_add(1, std::memory_order_acq_rel);
  // The table of object pointers starts 40 bytes into the image and is used in place, not copied.
  mpObjectTable = reinterpret_cast<Object**>(const_cast<u8*>(package->getImage()) + 40);
  mObjectCount = package->getObjectCount();
  mDefaultFirst = package->getDefaultFirst();
  mDefaultCount = package->getDefaultCount();
  mpDefaults = &mTable[mDefaultFirst];
  // Has to run before the technique loop, which builds set handles from the name CRCs stored here.
  buildSlotTable();

  mProgramCount = package->getTechniqueCount();
  KxAllocator* a = DTI.getAllocator();
  mpPrograms = mProgramCount && a ? static_cast<nDraw::Program**>(a->allocate(u64(mProgramCount) * sizeof(void*), 16))
                                  : nullptr;
  // Without the array the count must be 0 too, since getProgram() and clear() trust it as the
  // array's length.
  if (!mpPrograms) mProgramCount = 0;
  // Slots may stay unfilled when the sets hold fewer techniques than counted or the binding buffer
  // is missing; later code tests them for null.
  if (mpPrograms) std::memset(mpPrograms, 0, u64(mProgramCount) * sizeof(void*));

  KxAllocator* temp = kxGetTemporaryAllocator();
  auto* bindings = temp ? static_cast<nDraw::Binding*>(temp->allocate(BINDING_BUFFER_SIZE, 16)) : nullptr;
  u32 next = 0;
  for (u32 i = 1; i < mObjectCount && bindings; ++i) {
    Object* o = mpObjectTable[i];
    if (!o || o->getKind() != KIND_TECHNIQUE_SET) continue;
    auto* set = static_cast<TechniqueSet*>(o);
    const u32 setHandle = (mNameCrc[i] << 12) | i;
    for (u32 t = 0; t < set->count; ++t) {
      // The package's count says how many techniques there are; more do not fit.
      if (next >= mProgramCount) break;
      const Technique& tq = set->techniques[t];
      auto* program = new nDraw::Program(setHandle, t, tq.variantCount ? tq.variantCount : 1);
      if (!program) continue;
      // Programs are numbered in the order the sets and techniques are met. getProgram() looks
      // them up by the programIndex stored in the package, so that numbering must follow the same
      // order.
      mpPrograms[next++] = program;
      u32 count = 0;
      // Fresh for each technique but shared by its two stages: a function already walked for the
      // vertex stage has its bindings in the list.
      u32 visited[MAX_OBJECTS / 32] = {};
      for (u32 stage : {tq.vertexShader, tq.fragmentShader}) {
        const Object* f = mpObjectTable[(stage & 0xfff) < mObjectCount ? (stage & 0xfff) : 0];
        if (f && (stage & 0xfff) && f->getKind() == KIND_SHADER &&
            !collectBindings(static_cast<const Shader*>(f), bindings, &count, visited, 0))
          setLastError("%s: the bindings of technique %s do not fit", PACKAGE_PATH, tq.name ? tq.name : "?");
      }
      program->setBindings(bindings, count);
      const u32 defaultPass = tq.variantCount ? tq.defaultVariant : 0;
      // Activation makes the default pass; without the lazy flag every pass is made first.
      if (!mLazy)
        for (u32 pass = 0; pass < program->getVariantCount(); ++pass) createProgram(program, &tq, pass);
      program->activate(defaultPass);
    }
  }
  if (bindings) temp->free(bindings);
  // Runs once all programs have been activated.
  for (u32 i = 0; i < mProgramCount; ++i)
    if (mpPrograms[i]) mpPrograms[i]->prepare();

  // These handles are 0 when the package has no buffer of that name.
  mCBViewProjection = getHandle("CBViewProjection");
  mCBViewFrustum = getHandle("CBViewFrustum");
  mCBWorld = getHandle("CBWorld");
  mCBTransparency = getHandle("CBTransparency");
  mpNullMaterial = new nDraw::MaterialNull;
  return true;
}

// ------------------------------------------------------------------ handles

u32 sShader::getHandle(const char* name) const {
  // The whole CRC is compared, but the handle keeps just its low 20 bits: CRC 0x12345678 at index
  // 5 gives 0x45678005. 0 means not found.
  const u32 crc = crcOf(name);
  for (u32 i = 1; i < mObjectCount; ++i)
    if (mNameCrc[i] == crc && mpObjectTable[i]) return (crc << 12) | i;
  return 0;
}

// Searches the members of all constant buffers by name alone. When two buffers share a member
// name, the one with the lower index wins.
u32 sShader::getMemberHandle(const char* name) const {
  const u32 crc = crcOf(name);
  for (u32 i = 1; i < mObjectCount; ++i) {
    const Object* o = mpObjectTable[i];
    if (!o || o->getKind() != KIND_CONSTANT_BUFFER) continue;
    auto* cb = static_cast<const ConstantBuffer*>(o);
    for (u32 m = 0; m < cb->getMemberCount(); ++m) {
      const Member& member = cb->members[m];
      if (member.crc != crc) continue;
      // Packs buffer index (bits 22-31), float offset (12-21), components less one (10-11),
      // columns less one (8-9) and a type byte (0-7). Buffer 3, offset 16, four components and
      // four columns give 0xC10F00 plus the type byte. Buffer indices must stay below 1024 to fit.
      return (i << 22) | ((member.getFloatOffset() & 0x3ff) << 12) | (((member.getComponents() - 1) & 3) << 10) |
             (((member.getColumns() - 1) & 3) << 8) | ((member.typeWord >> 20) & 0xff);
    }
  }
  return 0;
}

// Returns -1 both for a handle that is no technique set and for an unknown name, as 0 is a valid
// index.
s32 sShader::getTechniqueIndex(u32 techniqueSet, const char* name) const {
  const Object* o = getPackageObject(techniqueSet);
  if (!o || o->getKind() != KIND_TECHNIQUE_SET) return -1;
  const u32 crc = crcOf(name);
  auto* set = static_cast<const TechniqueSet*>(o);
  for (u32 t = 0; t < set->count; ++t)
    if (set->techniques[t].crc == crc) return s32(t);
  return -1;
}

// Finds the present index for a handle whose object may have moved, using its name bits:
// 0x45678005 becomes 0x45678009 if that name now sits at index 9. Only 20 CRC bits are compared
// and the first match wins.
u32 sShader::rebindHandle(u32 handle) const {
  const u32 crcPart = handle & ~0xfffu;
  // Starts at slot 0, whose CRC is 0, so a handle without name bits ends as 0 instead of matching
  // an empty slot further on.
  for (u32 i = 0; i < mObjectCount; ++i)
    if ((mNameCrc[i] << 12) == crcPart) return crcPart | i;
  return 0;
}

void* sShader::getDefault(u32 handle) const {
  const u32 i = handle & 0xfff;
  return i < mObjectCount ? mTable[i].value : nullptr;
}

// The pointer is borrowed; getProgramRef() adds a reference, which its caller must release.
nDraw::Program* sShader::getProgram(u32 techniqueSet, u32 technique) const {
  const Object* o = getPackageObject(techniqueSet);
  if (!o || o->getKind() != KIND_TECHNIQUE_SET) return nullptr;
  auto* set = static_cast<const TechniqueSet*>(o);
  if (technique >= set->count) return nullptr;
  const u32 index = set->techniques[technique].programIndex;
  return index < mProgramCount ? mpPrograms[index] : nullptr;
}

nDraw::Program* sShader::getProgramRef(u32 techniqueSet, u32 technique) {
  Lock lock(this);
  nDraw::Program* program = getProgram(techniqueSet, technique);
  if (program) program->addRef();
  return program;
}

// ------------------------------------------------------------------ programs

void sShader::setLastError(const char* format, ...) {
  // Formatted in a local buffer of the same size, so the lock is held just for the copy and longer
  // messages are cut.
  char text[sizeof mLastError];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  nativeDebugPrintf(KX_DEBUG_ERROR, "%s\n", text);
  Lock lock(this);
  std::memcpy(mLastError, text, sizeof mLastError);
}

void sShader::getLastError(char* out, u32 size) {
  Lock lock(this);
  copyError(out, size, mLastError);
}

// Returns the number of texture-sampler pairs written, or -1 on failure. 0 is a success without
// pairs, so callers test for a negative value.
s32 sShader::generateVertexShader(const sShader* shader, char* text, const Shader* function, u32 bufferSize,
                                  u32* pairs, u32 pairCapacity, char* error, u32 errorSize) {
  cGLSLWriter writer(shader ? shader->mpPackage : nullptr, text, bufferSize, pairs, pairCapacity);
  const bool ok = writer.writeVertex(function);
  copyError(error, errorSize, writer.getError());
  return ok ? s32(writer.getPairCount()) : -1;
}

s32 sShader::generateFragmentShader(const sShader* shader, char* text, const Shader* function, u32 bufferSize,
                                    u32* pairs, u32 pairCapacity, const Technique* technique, u32 pass,
                                    char* error, u32 errorSize) {
  cGLSLWriter writer(shader ? shader->mpPackage : nullptr, text, bufferSize, pairs, pairCapacity);
  const bool ok = writer.writeFragment(function, technique, pass);
  copyError(error, errorSize, writer.getError());
  return ok ? s32(writer.getPairCount()) : -1;
}

// Generates both sources for one pass of a technique and hands them to the program with their
// sampler pairs. A technique without variants is treated as a single pass with mask and value 0.
bool sShader::createProgram(nDraw::Program* program, const Technique* technique, u32 pass) {
  if (!program || !technique || !mpPackage) return false;
  const char* name = technique->name ? technique->name : "?";
  if (technique->variantCount && pass >= technique->variantCount) {
    setLastError("%s pass %u: no such pass", name, pass);
    return false;
  }
  const Object* vs = getPackageObject(technique->vertexShader);
  const Object* fs = getPackageObject(technique->fragmentShader);
  if (!vs || !fs || vs->getKind() != KIND_SHADER || fs->getKind() != KIND_SHADER) {
    setLastError("%s pass %u: the technique names no shader functions", name, pass);
    return false;
  }
  KxAllocator* temp = kxGetTemporaryAllocator();
  char* vertexText = temp ? static_cast<char*>(temp->allocate(TEXT_SIZE, 16)) : nullptr;
  char* fragmentText = temp ? static_cast<char*>(temp->allocate(TEXT_SIZE, 16)) : nullptr;
  u32* pairs = temp ? static_cast<u32*>(temp->allocate(PAIR_BUFFER_SIZE, 16)) : nullptr;
  bool ok = vertexText && fragmentText && pairs;
  if (!ok) setLastError("%s pass %u: no memory for the sources", name, pass);
  char error[cGLSLWriter::ERROR_SIZE] = {};
  s32 vertexPairs = -1, fragmentPairs = -1;
  if (ok) {
    vertexPairs = generateVertexShader(this, vertexText, static_cast<const Shader*>(vs), TEXT_SIZE, pairs,
                                       PAIR_CAPACITY, error, sizeof error);
    if (vertexPairs < 0) {
      setLastError("%s pass %u, vertex source: %s", name, pass, error);
      ok = false;
    }
  }
  // A pair takes two words: after 3 vertex pairs the fragment writer starts at word 6, with room
  // for 3 pairs fewer.
  if (ok) {
    // The pass's pairs follow the vertex pairs.
    fragmentPairs = generateFragmentShader(this, fragmentText, static_cast<const Shader*>(fs), TEXT_SIZE,
                                           pairs + vertexPairs * 2, PAIR_CAPACITY - u32(vertexPairs),
                                           technique->variantCount ? technique : nullptr, pass, error, sizeof error);
    if (fragmentPairs < 0) {
      setLastError("%s pass %u, fragment source: %s", name, pass, error);
      ok = false;
    }
  }
  // The pairs first: a pass whose pairs do not fit gets no program.
  if (ok && !program->setSamplerPairs(pass, pairs, u32(vertexPairs + fragmentPairs))) {
    setLastError("%s pass %u: more than %u texture-sampler pairs", name, pass, nDraw::Program::MAX_SAMPLER_PAIRS);
    ok = false;
  }
  if (ok) {
    // Each pass has two words, the mask and the value: pass 3 reads words 6 and 7.
    const u32 mask = technique->variantCount ? technique->variants[pass * 2] : 0;
    const u32 value = technique->variantCount ? technique->variants[pass * 2 + 1] : 0;
    ok = program->setVariantSource(pass, mask, value, vertexText, fragmentText);
    if (!ok) setLastError("%s pass %u: the pass cannot take its sources", name, pass);
  }
  // Freed one by one, since some allocations may have failed while others succeeded.
  if (vertexText) temp->free(vertexText);
  if (fragmentText) temp->free(fragmentText);
  if (pairs) temp->free(pairs);
  return ok;
}

// ------------------------------------------------------------------ tables

Object* sShader::getPackageObject(u32 handle) const {
  // The name bits are not checked, so a handle from an earlier package yields whatever now sits at
  // that index; rebindHandle() has to come first.
  const u32 i = handle & 0xfff;
  return i && i < mObjectCount ? mpObjectTable[i] : nullptr;
}

// Unlike getPackageObject(), accepts index 0 and returns its empty entry, so a non-null result
// does not prove that an object exists.
const sShader::Entry* sShader::getObject(u32 handle) const {
  const u32 i = handle & 0xfff;
  return i < mObjectCount ? &mTable[i] : nullptr;
}

nDraw::InputLayout* sShader::getInputLayout(u32 handle) const {
  // The kind is checked first because the table stores untyped pointers.
  const Object* o = getPackageObject(handle);
  if (!o || o->getKind() != KIND_INPUT_LAYOUT) return nullptr;
  return static_cast<nDraw::InputLayout*>(mTable[handle & 0xfff].value);
}

// The size is in floats, not bytes; 0 means the handle names no constant buffer.
u32 sShader::getConstantBufferSize(u32 handle) const {
  const Object* o = getPackageObject(handle);
  if (!o || o->getKind() != KIND_CONSTANT_BUFFER) return 0;
  return static_cast<const ConstantBuffer*>(o)->getSizeInFloats();
}
