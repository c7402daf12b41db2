#include "engine/render/rMaterial.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxBytes.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/render/nDrawAnimation.h"
#include "engine/render/nDrawMaterial.h"
#include "engine/render/rTexture.h"
#include "engine/render/sShader.h"

KX_DEFINE_DTI(rMaterial, cResource, 0);

namespace {

// Header fields.
constexpr u32 kMaterialCountAt = 8, kTextureCountAt = 12, kIdentityAt = 16, kTextureTableAt = 24,
              kMaterialTableAt = 32;
// Material record fields.
constexpr u32 kClassAt = 0, kNameAt = 8, kEntryBytesAt = 12, kFlagsAt = 16, kEntriesAt = 32, kAnimationAt = 40;
constexpr u32 kMaxEntries = 0x1ff;  // what the material's state word can count

u64 flagBits(u64 flags, u32 shift, u32 width) { return (flags >> shift) & ((1ull << width) - 1); }
}  // namespace

rMaterial::rMaterial() { addAttr(ATTR_NATIVE); }

rMaterial::~rMaterial() { clear(); }

// ------------------------------------------------------------------ read

bool rMaterial::load(KxStream* stream) {
  KxAllocator* a = kxGetTemporaryAllocator();
  u32 size = 0;
  u8* bytes = readImage(stream, a, &size);
  if (!bytes) return false;
  const bool ok = loadImage(bytes, size);
  a->free(bytes);
  return ok;
}

bool rMaterial::check() const {
  const u8* b = mpImage;
  const u64 size = mImageSize;
  if (size < HEADER_SIZE || kxRead32(b) != MAGIC || kxRead32(b + 4) != VERSION) return false;
  const sShader* shader = sShader::get();
  if (!shader || !shader->isReady() || kxRead32(b + kIdentityAt) != shader->getIdentity()) return false;

  const u32 textures = kxRead32(b + kTextureCountAt), materials = kxRead32(b + kMaterialCountAt);
  const u64 textureTable = kxRead64(b + kTextureTableAt), materialTable = kxRead64(b + kMaterialTableAt);
  if (textures && (!textureTable || !kxInside(textureTable, u64(textures) * TEXTURE_ENTRY_SIZE, size))) return false;
  if (materials && (!materialTable || !kxInside(materialTable, u64(materials) * RECORD_SIZE, size))) return false;
  for (u32 i = 0; i < textures; ++i) {
    const u8* e = b + textureTable + u64(i) * TEXTURE_ENTRY_SIZE;
    if (!std::memchr(e + 16, 0, cResource::PATH_SIZE)) return false;
  }
  for (u32 i = 0; i < materials; ++i) {
    const u8* r = b + materialTable + u64(i) * RECORD_SIZE;
    const u32 entryBytes = kxRead32(r + kEntryBytesAt);
    const u32 entries = u32(kxRead64(r + kFlagsAt) & 0xfff);
    const u64 entriesAt = kxRead64(r + kEntriesAt), animationAt = kxRead64(r + kAnimationAt);
    if (entries > kMaxEntries || u64(entries) * ENTRY_SIZE > entryBytes) return false;
    if (entryBytes && (!entriesAt || !kxInside(entriesAt, entryBytes, size))) return false;
    for (u32 k = 0; k < entries; ++k) {
      const u8* e = b + entriesAt + u64(k) * ENTRY_SIZE;
      if ((kxRead32(e) & 0xf) == nDraw::Material::ENTRY_CONSTANT_BUFFER && (kxRead64(e + 8) & ~0xfull) >= entryBytes)
        return false;
    }
    if (animationAt && !nDraw::Animation::measure(b + animationAt, animationAt <= size ? size - animationAt : 0, nullptr))
      return false;
  }
  return true;
}

bool rMaterial::loadImage(const void* bytes, u64 size) {
  clear();
  KxAllocator* a = DTI.getAllocator();
  if (!bytes || !a || size < HEADER_SIZE) return false;
  mpImage = static_cast<u8*>(a->allocate(size, 16));
  if (!mpImage) return false;
  std::memcpy(mpImage, bytes, size);
  mImageSize = size;
  if (!check()) {
    clear();
    return false;
  }
  const u32 textures = kxRead32(mpImage + kTextureCountAt), materials = kxRead32(mpImage + kMaterialCountAt);
  if (textures) {
    mpTextures = static_cast<rTexture**>(a->allocate(u64(textures) * sizeof(void*), 16));
    if (!mpTextures) {
      clear();
      return false;
    }
    std::memset(mpTextures, 0, u64(textures) * sizeof(void*));
    mTextureCount = textures;
  }
  const u64 table = kxRead64(mpImage + kTextureTableAt);
  for (u32 i = 0; i < textures; ++i) {
    const u8* e = mpImage + table + u64(i) * TEXTURE_ENTRY_SIZE;
    const u32 id = kxRead32(e);
    if (!id) continue;
    const KxDTI* type = KxDTI::findById(id);
    if (!type || !type->isKindOf(&rTexture::DTI)) {
      clear();
      return false;
    }
    sResource* manager = sResource::get();
    cResource* r = manager ? manager->requestResource(type, reinterpret_cast<const char*>(e + 16), 1) : nullptr;
    mpTextures[i] = static_cast<rTexture*>(r);  // an absent file leaves the entry empty
  }
  if (materials) {
    mpMaterials = static_cast<nDraw::Material**>(a->allocate(u64(materials) * sizeof(void*), 16));
    if (!mpMaterials) {
      clear();
      return false;
    }
    std::memset(mpMaterials, 0, u64(materials) * sizeof(void*));
    mMaterialCount = materials;
  }
  return true;
}

// ------------------------------------------------------------------ set-up

namespace {
struct FileResolver : nDraw::Animation::Resolver {
  const sShader* shader;
  const rMaterial* file;
  u32 resolveHandle(u32 word) const override { return word ? shader->rebindHandle(word & ~0xfffu) : 0; }
  nDraw::Texture* resolveTexture(u64 index) const override {
    if (index == 0 || index > file->getTextureCount()) return nullptr;
    const rTexture* t = file->getTextureResource(u32(index - 1));
    return t ? t->getTexture() : nullptr;
  }
};
}  // namespace

bool rMaterial::postLoad() {
  if (!mpImage) return false;
  for (u32 i = 0; i < mMaterialCount; ++i)
    if (!setupMaterial(i)) return false;
  return true;
}

bool rMaterial::setupMaterial(u32 index) {
  const sShader* shader = sShader::get();
  if (!shader) return false;
  const u8* r = mpImage + kxRead64(mpImage + kMaterialTableAt) + u64(index) * RECORD_SIZE;
  const u64 flags = kxRead64(r + kFlagsAt);
  const u32 count = u32(flags & 0xfff);
  const u32 bytes = kxRead32(r + kEntryBytesAt);

  // The entries are resolved in a copy: the image stays as it was read.
  KxAllocator* temp = kxGetTemporaryAllocator();
  u8* block = bytes ? static_cast<u8*>(temp ? temp->allocate(bytes, 16) : nullptr) : nullptr;
  if (bytes && !block) return false;
  if (bytes) std::memcpy(block, mpImage + kxRead64(r + kEntriesAt), bytes);
  auto* entries = reinterpret_cast<nDraw::Material::ConstantEntry*>(block);
  bool ok = true;
  for (u32 k = 0; k < count && ok; ++k) {
    nDraw::Material::ConstantEntry& e = entries[k];
    const u32 handle = shader->rebindHandle(u32(e.slotWord) & ~0xfffu);
    if (!handle) {
      ok = false;
      break;
    }
    e.word = (e.word & 0xfffff) | ((handle & 0xfff) << 20);
    // A texture or sampler entry must name a slot of its kind: the draw
    // context would take any other object for one.
    const nShaderPackage::Object* slot = shader->getPackageObject(handle);
    const u32 slotKind = slot ? slot->getKind() : ~0u;
    if ((e.getKind() == nDraw::Material::ENTRY_TEXTURE && slotKind != nShaderPackage::KIND_TEXTURE) ||
        (e.getKind() == nDraw::Material::ENTRY_SAMPLER_STATE && slotKind != nShaderPackage::KIND_SAMPLER_STATE)) {
      ok = false;
      break;
    }
    switch (e.getKind()) {
      case nDraw::Material::ENTRY_CONSTANT_BUFFER: {
        u64 offset;
        std::memcpy(&offset, &e.value, 8);
        const u64 floats = shader->getConstantBufferSize(handle);
        // The buffer's data must lie inside the block.
        if (!floats || (offset && !kxInside(offset & ~0xfull, floats * 4, bytes))) {
          ok = false;
          break;
        }
        e.value = offset ? block + offset : nullptr;
        e.slotWord = 0;
        break;
      }
      case nDraw::Material::ENTRY_SAMPLER_STATE: {
        const u32 sampler = shader->rebindHandle(u32(reinterpret_cast<uintptr_t>(e.value)) & ~0xfffu);
        const nShaderPackage::Object* o = sampler ? shader->getPackageObject(sampler) : nullptr;
        const sShader::Entry* object = sampler ? shader->getObject(sampler) : nullptr;
        if (!o || o->getKind() != nShaderPackage::KIND_SAMPLER_STATE || !object) {
          ok = false;
          break;
        }
        e.value = object->value;
        e.slotWord = object->word;
        break;
      }
      case nDraw::Material::ENTRY_TEXTURE: {
        u64 texture;
        std::memcpy(&texture, &e.value, 8);
        if (texture == 0) {
          const sShader::Entry* object = shader->getObject(handle);
          e.value = object ? object->value : nullptr;
          e.slotWord = object ? object->word : 0;
        } else if (texture > mTextureCount) {
          ok = false;
        } else {
          const rTexture* t = mpTextures[texture - 1];
          e.value = t ? t->getTexture() : nullptr;
          e.slotWord = e.value ? (handle & ~0xfffu) : 0;
        }
        break;
      }
      default: break;
    }
  }

  nDraw::Material* material = nullptr;
  if (ok) {
    const KxDTI* type = KxDTI::findById(kxRead32(r + kClassAt));
    if (type && type->isKindOf(&nDraw::Material::DTI)) material = kxCast<nDraw::Material>(type->newInstance());
    ok = material != nullptr;
  }
  if (ok) {
    material->setAlphaMask(flagBits(flags, 33, 1));
    material->setAlphaReference(u32(flagBits(flags, 20, 8)));
    material->setBlendPreset(u32(flagBits(flags, 48, 4)));
    material->setCullPreset(u32(flagBits(flags, 44, 4)));
    material->setDepthStencilPreset(u32(flagBits(flags, 40, 4)));
    material->setLayer(u32(flagBits(flags, 35, 5)));
    material->setFog(flagBits(flags, 34, 1));
    material->setDepthBias(u32(flagBits(flags, 28, 4)));
    material->setFileValue(u32(flagBits(flags, 12, 8)));
    ok = material->loadConstants(entries, count, bytes);
  }
  if (block) temp->free(block);
  if (!ok) {
    if (material) material->release();
    return false;
  }
  if (const u64 at = kxRead64(r + kAnimationAt)) {
    FileResolver resolver;
    resolver.shader = shader;
    resolver.file = this;
    auto* animation = new nDraw::Animation(mpImage + at, mImageSize - at, &resolver);
    if (!animation) {
      material->release();
      return false;
    }
    material->setAnimation(animation);
    animation->release();
  }
  mpMaterials[index] = material;
  return true;
}

// ------------------------------------------------------------------ release and access

void rMaterial::clear() {
  KxAllocator* a = DTI.getAllocator();
  for (u32 i = 0; i < mTextureCount; ++i)
    if (mpTextures[i]) mpTextures[i]->release();
  for (u32 i = 0; i < mMaterialCount; ++i)
    if (mpMaterials[i]) mpMaterials[i]->release();
  if (mpTextures) a->free(mpTextures);
  if (mpMaterials) a->free(mpMaterials);
  if (mpImage) a->free(mpImage);
  mpTextures = nullptr;
  mpMaterials = nullptr;
  mpImage = nullptr;
  mImageSize = 0;
  mTextureCount = mMaterialCount = 0;
}

nDraw::Material* rMaterial::getMaterial(const char* name) const {
  const u32 crc = calcCrc32(name ? name : "", 0xFFFFFFFFu);
  if (mpImage && mpMaterials) {
    const u8* table = mpImage + kxRead64(mpImage + kMaterialTableAt);
    for (u32 i = 0; i < mMaterialCount; ++i)
      if (mpMaterials[i] && kxRead32(table + u64(i) * RECORD_SIZE + kNameAt) == crc) return mpMaterials[i];
  }
  const sShader* shader = sShader::get();
  return shader ? shader->getNullMaterial() : nullptr;
}

nDraw::Material* rMaterial::getMaterial(u32 index) const {
  return index < mMaterialCount ? mpMaterials[index] : nullptr;
}

u32 rMaterial::getMaterialCount() const { return mMaterialCount; }
u32 rMaterial::getTextureCount() const { return mTextureCount; }

rTexture* rMaterial::getTextureResource(u32 index) const {
  return index < mTextureCount ? mpTextures[index] : nullptr;
}
