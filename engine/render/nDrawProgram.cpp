#include "engine/render/nDrawProgram.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/cGLProgram.h"
#include "engine/render/cRenderCommandRing.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"

namespace nDraw {

KX_DEFINE_DTI_NAMED(Program, "nDraw::Program", Resource, 0);

namespace {

char* copyText(const char* text) {
  KxAllocator* a = getGLAllocator();
  const size_t n = std::strlen(text) + 1;
  char* copy = a ? static_cast<char*>(a->allocate(n, 16)) : nullptr;
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

void releaseGLProgram(cGLProgram* program) {
  if (!program) return;
  cRenderCommandRing::submit(RENDER_COMMAND_RELEASE, program);
}

// GL objects are read only where they are made: on the ring's consumer.
bool onMainThread() {
  const cRenderCommandRing* ring = cRenderCommandRing::get();
  return !ring || ring->isConsumerThread();
}

// The object index of the constant buffer a condition reads: the record's
// word at 12, which the loader leaves alone.
u32 conditionBuffer(const nShaderPackage::Condition& c) { return c.unused & 0xfff; }

u32 conditionIndex(const nShaderPackage::Condition& c) {
  return u32((c.word >> 32) & 0xffff) + u32((c.word >> 48) & 0x7fff);
}

}  // namespace

Program::Program(u32 techniqueSet, u32 technique, u32 variantCount)
    : mVariantCount(variantCount), mTechniqueSet(techniqueSet), mTechnique(technique) {
  KxAllocator* a = DTI.getAllocator();
  // Recency links are 16 bits wide, the last index standing for the end.
  if (mVariantCount >= NONE) mVariantCount = 0;
  mpVariants = mVariantCount && a ? static_cast<Variant*>(a->allocate(u64(mVariantCount) * sizeof(Variant), 16))
                                  : nullptr;
  mpRecency = mpVariants ? static_cast<u32*>(a->allocate(u64(mVariantCount + 1) * 4, 16)) : nullptr;
  if (!mpRecency && mpVariants) {
    a->free(mpVariants);
    mpVariants = nullptr;
  }
  if (!mpVariants) mVariantCount = 0;
  if (mpVariants) std::memset(mpVariants, 0, u64(mVariantCount) * sizeof(Variant));
  for (u32 i = 0; i < mVariantCount; ++i)
    std::memset(mpVariants[i].texturePairs, 0xff, sizeof mpVariants[i].texturePairs);
  // A circular list through the end entry: i links i - 1 and i + 1.
  const u32 n = mVariantCount;
  for (u32 i = 0; i <= n && mpRecency; ++i) {
    const u32 prev = i == 0 ? n : i - 1;
    const u32 next = i == n ? 0 : i + 1;
    mpRecency[i] = prev | (next << 16);
  }
  if (const sShader* shader = sShader::get()) {
    const nShaderPackage::Object* o = shader->getPackageObject(techniqueSet);
    if (o && o->getKind() == nShaderPackage::KIND_TECHNIQUE_SET) {
      auto* set = static_cast<const nShaderPackage::TechniqueSet*>(o);
      if (technique < set->count) mpTechnique = &set->techniques[technique];
    }
  }
  // Every pass can be chosen before it is built: masks and values come from
  // the technique's table now, not when the pass gets its sources.
  if (mpTechnique && mpTechnique->variants)
    for (u32 i = 0; i < mVariantCount && i < mpTechnique->variantCount; ++i) {
      mpVariants[i].mask = mpTechnique->variants[i * 2];
      mpVariants[i].value = mpTechnique->variants[i * 2 + 1];
    }
}

Program::~Program() {
  KxAllocator* a = DTI.getAllocator();
  for (u32 i = 0; i < mVariantCount; ++i) {
    releaseGLProgram(mpVariants[i].program);
    freeMaps(mpVariants[i]);
  }
  if (a && mpVariants) a->free(mpVariants);
  if (a && mpRecency) a->free(mpRecency);
  if (a && mpBindings) a->free(mpBindings);
  if (a && mpBufferFloats) a->free(mpBufferFloats);
  if (a && mpConditionMap) a->free(mpConditionMap);
}

bool Program::setBindings(const Binding* list, u32 count) {
  KxAllocator* a = DTI.getAllocator();
  for (u32 i = 0; i < mVariantCount; ++i) freeMaps(mpVariants[i]);
  if (a && mpBindings) a->free(mpBindings);
  if (a && mpBufferFloats) a->free(mpBufferFloats);
  if (a && mpConditionMap) a->free(mpConditionMap);
  mpBindings = nullptr;
  mpBufferFloats = nullptr;
  mpConditionMap = nullptr;
  mBindingCount = mConditionCount = 0;
  if (!a) return false;
  if (list && count) {
    mpBindings = static_cast<Binding*>(a->allocate(u64(count) * sizeof(Binding), 16));
    mpBufferFloats = static_cast<u32*>(a->allocate(u64(count) * 4, 16));
    if (!mpBindings || !mpBufferFloats) return false;
    std::memcpy(mpBindings, list, count * sizeof(Binding));
    mBindingCount = count;
    const sShader* shader = sShader::get();
    for (u32 b = 0; b < count; ++b)
      mpBufferFloats[b] = shader && list[b].getKind() == BINDING_CONSTANT_BUFFER
                              ? shader->getConstantBufferSize(list[b].getSlot())
                              : 0;
  }
  const u32 conditions = mpTechnique && mpTechnique->conditions ? mpTechnique->conditionCount : 0;
  if (conditions) {
    mpConditionMap = static_cast<u16*>(a->allocate(u64(conditions) * 2, 16));
    if (!mpConditionMap) return false;
    mConditionCount = conditions;
    for (u32 i = 0; i < conditions; ++i) {
      mpConditionMap[i] = NONE;
      const u32 buffer = conditionBuffer(mpTechnique->conditions[i]);
      for (u32 b = 0; b < mBindingCount && b < NONE; ++b)
        if (mpBindings[b].getKind() == BINDING_CONSTANT_BUFFER && (mpBindings[b].getSlot() & 0xfff) == buffer) {
          mpConditionMap[i] = u16(b);
          break;
        }
    }
  }
  return true;
}

bool Program::setVariantSource(u32 index, u32 mask, u32 value, const char* vertexText, const char* fragmentText) {
  if (index >= mVariantCount || !vertexText || !fragmentText) return false;
  Variant& v = mpVariants[index];
  cGLProgramPayload payload{copyText(vertexText), copyText(fragmentText)};
  cGLProgram* program = payload.vertexText && payload.fragmentText ? new cGLProgram : nullptr;
  if (!program) {
    KxAllocator* a = getGLAllocator();
    if (a && payload.vertexText) a->free(payload.vertexText);
    if (a && payload.fragmentText) a->free(payload.fragmentText);
    return false;
  }
  releaseGLProgram(v.program);
  freeMaps(v);
  v.mask = mask;
  v.value = value;
  v.program = program;
  cRenderCommandRing::submit(RENDER_COMMAND_CREATE, program, payload, true);
  return true;
}

bool Program::setSamplerPairs(u32 index, const u32* pairs, u32 count) {
  if (index >= mVariantCount) return false;
  Variant& v = mpVariants[index];
  v.pairCount = 0;
  for (u32 i = 0; i < count; ++i) {
    const u32 texture = pairs[i * 2], sampler = pairs[i * 2 + 1];
    bool known = false;
    for (u32 k = 0; k < v.pairCount && !known; ++k) known = v.pairs[k][0] == texture && v.pairs[k][1] == sampler;
    if (known) continue;
    if (v.pairCount == MAX_SAMPLER_PAIRS) return false;
    v.pairs[v.pairCount][0] = texture;
    v.pairs[v.pairCount][1] = sampler;
    ++v.pairCount;
  }
  return true;
}

void Program::freeMaps(Variant& v) {
  KxAllocator* a = DTI.getAllocator();
  if (v.maps && a) {
    for (u32 b = 0; b < mBindingCount; ++b)
      if (v.maps[b].entries) a->free(v.maps[b].entries);
    a->free(v.maps);
  }
  v.maps = nullptr;
  v.mapsBuilt = 0;
  std::memset(v.texturePairs, 0xff, sizeof v.texturePairs);
}

u32 Program::getBufferFloats(u32 binding) const {
  return binding < mBindingCount && mpBufferFloats ? mpBufferFloats[binding] : 0;
}

bool Program::buildMaps(Variant& v) {
  if (v.mapsBuilt) return true;
  const cGLProgram* gl = v.program;
  if (!gl || !gl->isCreated() || !onMainThread()) return false;
  KxAllocator* a = DTI.getAllocator();
  KxAllocator* temp = kxGetCategoryAllocator(KX_CATEGORY_TEMPORARY);
  if (!a || !temp) return false;
  const u32 uniforms = gl->getUniformCount();
  auto* maps =
      mBindingCount ? static_cast<MemberMap*>(a->allocate(u64(mBindingCount) * sizeof(MemberMap), 16)) : nullptr;
  auto* scratch = static_cast<MemberMapEntry*>(temp->allocate(MAX_MAP_ENTRIES * sizeof(MemberMapEntry), 16));
  auto* taken = static_cast<u8*>(temp->allocate(uniforms + 1, 16));
  if ((mBindingCount && !maps) || !scratch || !taken) {
    if (maps) a->free(maps);
    if (scratch) temp->free(scratch);
    if (taken) temp->free(taken);
    return false;
  }
  std::memset(taken, 0, uniforms + 1);
  const sShader* shader = sShader::get();
  // A uniform belongs to the first binding (in binding order) that names it.
  for (u32 b = 0; b < mBindingCount; ++b) {
    const Binding& binding = mpBindings[b];
    const nShaderPackage::ConstantBuffer* cb = nullptr;
    if (binding.getKind() == BINDING_CONSTANT_BUFFER && shader) {
      const nShaderPackage::Object* o = shader->getPackageObject(binding.getSlot());
      if (o && o->getKind() == nShaderPackage::KIND_CONSTANT_BUFFER)
        cb = static_cast<const nShaderPackage::ConstantBuffer*>(o);
      if (cb && !cb->members) cb = nullptr;
    }
    u32 count = 0;
    for (u32 u = 0; u < uniforms && count < MAX_MAP_ENTRIES; ++u) {
      if (taken[u]) continue;
      const u32 crc = gl->getUniform(u)->crc;
      if (binding.getKind() == BINDING_TEXTURE && binding.crc == crc) {
        scratch[count++] = MemberMapEntry{u, 0, crc};
        taken[u] = 1;
      } else if (cb) {
        for (u32 m = 0; m < cb->getMemberCount(); ++m)
          if (cb->members[m].crc == crc) {
            scratch[count++] = MemberMapEntry{u, cb->members[m].getFloatOffset(), crc};
            taken[u] = 1;
            break;
          }
      }
    }
    maps[b] = MemberMap{nullptr, -1, nullptr, 0};
    if (!count) continue;
    maps[b].entries = static_cast<MemberMapEntry*>(a->allocate(u64(count) * sizeof(MemberMapEntry), 16));
    if (!maps[b].entries) continue;
    std::memcpy(maps[b].entries, scratch, count * sizeof(MemberMapEntry));
    maps[b].count = count;
  }
  temp->free(scratch);
  temp->free(taken);
  v.maps = maps;
  v.mapsBuilt = 1;

  // A texture takes the sampler its source pairs it with, when the program binds that sampler.
  std::memset(v.texturePairs, 0xff, sizeof v.texturePairs);
  u32 pairs = 0;
  for (u32 t = 0; t < mBindingCount && t < NONE && pairs < MAX_TEXTURE_PAIRS; ++t) {
    if (mpBindings[t].getKind() != BINDING_TEXTURE) continue;
    u32 k = 0;
    while (k < v.pairCount && v.pairs[k][0] != mpBindings[t].crc) ++k;
    if (k == v.pairCount) continue;
    for (u32 s = 0; s < mBindingCount && s < NONE; ++s)
      if (mpBindings[s].getKind() == BINDING_SAMPLER && mpBindings[s].crc == v.pairs[k][1]) {
        v.texturePairs[pairs][0] = u16(t);
        v.texturePairs[pairs][1] = u16(s);
        ++pairs;
        break;
      }
  }
  return true;
}

void Program::prepare() {
  for (u32 i = 0; i < mVariantCount; ++i)
    if (mpVariants[i].program) buildMaps(mpVariants[i]);
  mFlags |= FLAG_READY;
}

void Program::moveToFront(u32 index) {
  const u32 n = mVariantCount;
  u32* r = mpRecency;
  const u32 prev = r[index] & 0xffff, next = r[index] >> 16;
  r[prev] = (r[prev] & 0xffff) | (next << 16);
  r[next] = (r[next] & 0xffff0000u) | prev;
  const u32 head = r[n] >> 16;
  r[index] = n | (head << 16);
  r[head] = (r[head] & 0xffff0000u) | index;
  r[n] = (r[n] & 0xffff) | (index << 16);
}

bool Program::activate(u32 index) {
  if (index >= mVariantCount) return false;
  if (index == mCurrent) {
    buildMaps(mpVariants[index]);
    return true;
  }
  Variant& v = mpVariants[index];
  if (!v.program) {
    // A pass whose sources cannot be made fails once, not at every draw.
    if (v.failed) return false;
    sShader* shader = sShader::get();
    if (!shader || !mpTechnique || !shader->createProgram(this, mpTechnique, index)) {
      v.failed = 1;
      return false;
    }
  }
  buildMaps(v);
  moveToFront(index);
  mCurrent = index;
  return true;
}

u32 Program::getSelector(const u64* slots) const {
  if (!mpTechnique || !slots || !mpConditionMap) return 0;
  u32 selector = 0;
  for (u32 i = 0; i < mConditionCount && i < 32; ++i) {
    const u32 b = mpConditionMap[i];
    if (b == NONE) continue;
    const auto* data = reinterpret_cast<const u8*>(uintptr_t(slots[b]));
    const nShaderPackage::Condition& c = mpTechnique->conditions[i];
    const u32 at = conditionIndex(c);
    // A value outside its buffer (a damaged package) never holds.
    if (!data || at >= getBufferFloats(b)) continue;
    bool holds;
    if (c.word >> 63) {
      f32 value, constant;
      std::memcpy(&value, data + u64(at) * 4, 4);
      std::memcpy(&constant, &c.constant, 4);
      holds = nShaderPackage::Condition::holds(c.getOperation(), value, constant);
    } else {
      s32 value, constant;
      std::memcpy(&value, data + u64(at) * 4, 4);
      std::memcpy(&constant, &c.constant, 4);
      holds = nShaderPackage::Condition::holds(c.getOperation(), value, constant);
    }
    if (holds) selector |= 1u << i;
  }
  return selector;
}

u32 Program::selectVariant(const u64* slots) const {
  if (mVariantCount <= 1) return 0;
  const u32 selector = getSelector(slots);
  const u32 n = mVariantCount;
  u32 i = mCurrent < n ? mCurrent : mpRecency[n] >> 16;
  for (u32 steps = 0; i < n && steps < n; ++steps, i = mpRecency[i] >> 16)
    if ((selector & mpVariants[i].mask) == mpVariants[i].value) return i;
  return 0;
}

void Program::upload(const u64* slots, const void* limits, s32 limitCount) {
  upload(slots, limits, limitCount, sRender::getExecutedFrameNumber());
}

void Program::upload(const u64* slots, const void* limits, s32 limitCount, s32 frame) {
  if (mCurrent >= mVariantCount || !slots) return;
  Variant& v = mpVariants[mCurrent];
  cGLProgram* gl = v.program;
  if (!gl || !gl->isLinked() || !buildMaps(v)) return;
  const auto* limit = static_cast<const UploadLimit*>(limits);
  const u32 limitTotal = limit && limitCount > 0 ? u32(limitCount) : 0;
  u32 limitsUsed = 0;
  for (u32 b = 0; b < mBindingCount; ++b) {
    if (mpBindings[b].getKind() != BINDING_CONSTANT_BUFFER) continue;
    MemberMap& map = v.maps[b];
    const auto* data = reinterpret_cast<const f32*>(uintptr_t(slots[b]));
    if (!map.count || !data) continue;
    // Blocks are immutable within a frame: the same block again is the same values.
    if (data == map.lastData && frame == map.lastFrame) continue;
    map.lastData = data;
    map.lastFrame = frame;
    const u32 floats = mpBufferFloats[b];
    for (u32 e = 0; e < map.count; ++e) {
      const MemberMapEntry& entry = map.entries[e];
      u32 floatLimit = 0;
      for (u32 k = 0; limitsUsed < limitTotal && k < limitTotal; ++k)
        if (limit[k].crc == entry.crc) {
          floatLimit = limit[k].floats;
          ++limitsUsed;
          break;
        }
      if (entry.offset >= floats) continue;
      gl->setUniform(entry.uniform, data + entry.offset, floatLimit, floats - entry.offset);
    }
  }
  gl->flush();
}

const u16* Program::findTexturePair(u32 crc) const {
  if (mCurrent >= mVariantCount) return nullptr;
  const Variant& v = mpVariants[mCurrent];
  for (u32 i = 0; i < TEXTURE_PAIR_LOOKUP; ++i) {
    const u16* pair = v.texturePairs[i];
    if (pair[0] == NONE) break;
    if (pair[0] < mBindingCount && mpBindings[pair[0]].crc == crc) return pair;
  }
  return nullptr;
}

}  // namespace nDraw
