#include "engine/render/nDrawTexture.h"

#include <GLES2/gl2.h>

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxPropertyList.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/cGLObject.h"
#include "engine/render/cGLRenderBuffer.h"
#include "engine/render/cGLTexture.h"
#include "engine/render/cRenderCommandRing.h"

namespace nDraw {

KX_DEFINE_DTI_NAMED(Texture, "nDraw::Texture", Buffer, 0);
KX_DEFINE_DTI_NAMED(SamplerState, "nDraw::SamplerState", Resource, 0);

namespace {
const cGLPixelFormat& formatRow(u32 format) {
  return gGLPixelFormat[format < GL_PIXEL_FORMAT_COUNT ? format : 0];
}

u32 roundUp4(u32 v) { return (v + 3) & ~3u; }

u32 samplesOf(u32 misc) {
  switch ((misc >> 4) & 0xf) {
    case 1: return 2;
    case 2: return 4;
    default: return 1;
  }
}
}  // namespace

// ---------------------------------------------------------------- Texture

Texture::Texture(u32 width, u32 height, u32 levels, u32 format, u32 misc, const void* data) : Buffer(USAGE_STATIC) {
  build(TEXTURE_2D, width, height, levels, format, misc, samplesOf(misc), data);
}

Texture::Texture(u32 width, u32 height, u32 levels, u32 format, BufferUsage usage, const void* data)
    : Buffer(usage) {
  build(TEXTURE_2D, width, height, levels, format, 0, 1, data);
}

Texture::Texture(u32 size, u32 levels, u32 format, u32 misc, const void* data) : Buffer(USAGE_STATIC) {
  build(TEXTURE_CUBE, size, size, levels, format, misc, samplesOf(misc), data);
}

Texture::Texture(const Desc& desc, const void* data) : Buffer(USAGE_STATIC) {
  const u32 misc = (desc.renderBuffer ? u32(TEXMISC_RENDER_BUFFER) : 0u) | (desc.generateMipmaps ? u32(TEXMISC_GENERATE_MIPS) : 0u);
  build(desc.cube ? TEXTURE_CUBE : TEXTURE_2D, desc.width, desc.height, desc.levels, desc.format, misc,
        desc.samples > 1 ? desc.samples : 1, data);
}

void Texture::build(u32 kind, u32 width, u32 height, u32 levels, u32 format, u32 misc, u32 samples,
                    const void* data) {
  if (format >= GL_PIXEL_FORMAT_COUNT) format = 0;
  const cGLPixelFormat& f = gGLPixelFormat[format];
  // A chain never goes on below 1 x 1.
  if (levels) {
    u32 w = width ? width : 1, h = height ? height : 1, n = 1;
    while (n < levels && (w > 1 || h > 1)) {
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
      ++n;
    }
    levels = n;
  }
  mDescriptor = u64(width & 0xffff) | u64(height & 0xffff) << 16 | u64(kind & 0xf) << 32 | u64(misc & 0xf) << 36 |
                u64(format & 0x3f) << 44 | u64(levels & 0x3f) << 50 | u64(f.bitsPerPixel & 0xff) << 56;
  mFormatWord = (samples & 0xf) | (f.blockWidth & 0x3f) << 4 | (f.blockHeight & 0x3f) << 10 | (f.minBytes & 0xff) << 16;
  if (data && !allocData(getTotalSize(), data)) return;
  if (isRenderBuffer()) {
    auto* object = new cGLRenderBuffer;
    if (!object) return;
    setGLObject(object);
    cGLRenderBufferPayload payload{getWidth(), getHeight(), f.sizedFormat, getSampleCount()};
    cRenderCommandRing::submit(RENDER_COMMAND_CREATE, object, payload);
    return;
  }
  mFormatWord = (mFormatWord & ~0xfu) | 1u;
  auto* object = new cGLTexture(mUsageType == USAGE_STATIC ? GLUSAGE_STATIC : GLUSAGE_DYNAMIC);
  if (!object) return;
  setGLObject(object);
  if (u8* upload = keepsPixels() && mpData ? copyForDevice(mpData) : nullptr) {
    // Read back later: the create command gets a copy of its own.
    u8* kept = mpData;
    mpData = upload;
    pushCreate();
    mpData = kept;
    return;
  }
  pushCreate();
  if (mUsageType == USAGE_STATIC)
    mpData = nullptr;  // the create command owns it now
  else if (mUsageType == USAGE_DYNAMIC && !mpData)
    allocData(getTotalSize(), nullptr);
}

bool Texture::keepsPixels() const {
  return mUsageType == USAGE_STATIC && getKind() == TEXTURE_2D && !isRenderBuffer() &&
         (getFormat() == 1 || getFormat() == 2);
}

u8* Texture::copyForDevice(const void* data) const {
  KxAllocator* a = getGLAllocator();
  const u32 size = getTotalSize();
  u8* copy = a ? static_cast<u8*>(a->allocate(size, 16)) : nullptr;
  if (copy) std::memcpy(copy, data, size);
  return copy;
}

void Texture::pushCreate() {
  const cGLPixelFormat& f = formatRow(getFormat());
  cGLTexturePayload payload{};
  payload.data = mpData;
  payload.cube = isCube() ? 1 : 0;
  payload.width = getWidth();
  payload.height = getHeight();
  payload.levels = getLevelCount();
  payload.internalFormat = f.internalFormat;
  payload.format = f.format;
  payload.type = f.type;
  payload.bitsPerPixel = f.bitsPerPixel;
  payload.generateMipmaps = getMisc() & TEXMISC_GENERATE_MIPS;
  payload.blockWidth = f.blockWidth;
  payload.blockHeight = f.blockHeight;
  payload.minBytes = f.minBytes;
  cRenderCommandRing::submit(RENDER_COMMAND_CREATE, mpGLObject, payload);
}

void Texture::registerProperties(KxPropertyList* list) {
  Buffer::registerProperties(list);
  list->addAccessor<KX_PROP_U32>("Width", this, &Texture::getWidth, &Texture::setDmyU32);
  list->addAccessor<KX_PROP_U32>("Height", this, &Texture::getHeight, &Texture::setDmyU32);
  list->addAccessor<KX_PROP_U32>("LevelCount", this, &Texture::getLevelCount, &Texture::setDmyU32);
  list->addAccessor<KX_PROP_U32>("Format", this, &Texture::getFormat, &Texture::setDmyU32);
  list->addAccessor<KX_PROP_U32>("MiscFlags", this, &Texture::getMisc, &Texture::setDmyU32);
}

u32 Texture::getIndexSize(u32 index) const {
  const u32 levels = getLevelCount();
  const u32 s = isCube() && levels ? index % levels : index;
  const u32 bw = (mFormatWord >> 4) & 0x3f, bh = (mFormatWord >> 10) & 0x3f, minBytes = (mFormatWord >> 16) & 0xff;
  const u32 w = s < 32 ? getWidth() >> s : 0, h = s < 32 ? getHeight() >> s : 0;
  return kxTextureLevelBytes(getBitsPerPixel(), bw, bh, minBytes, w, h);
}

u32 Texture::getTotalSize() const {
  const u32 levels = getLevelCount() ? getLevelCount() : 1;
  const u32 count = isCube() ? levels * 6 : levels;
  u32 total = 0;
  for (u32 i = 0; i < count; ++i) total += getIndexSize(i);
  return total;
}

u32 Texture::getPitch(u32 level) const {
  u32 w = getWidth();
  for (u32 i = 0; i < level && w > 1; ++i) w /= 2;
  if (!w) w = 1;
  const u32 bw = (mFormatWord >> 4) & 0x3f, bh = (mFormatWord >> 10) & 0x3f, minBytes = (mFormatWord >> 16) & 0xff;
  u32 pitch = bw ? w / bw * bw * bh * getBitsPerPixel() / 8 : 0;
  if (pitch < minBytes) pitch = minBytes;
  return roundUp4(pitch);
}

Texture::LockRecord* Texture::lock(u32 mode, u32 level) {
  nativeMutexLock(&mMutex);
  mLockMode = mode;
  if ((mode != LOCK_READ || mUsageType != USAGE_STATIC || keepsPixels()) && mpData) {
    u32 offset = 0;
    for (u32 i = 0; i < level; ++i) offset += getIndexSize(i);
    mLock.pData = mpData + offset;
    mLock.pitch = getPitch(level);
    mLock.level = level;
  }
  return &mLock;
}

void Texture::unlock() {
  if (mLockMode != LOCK_READ && mpGLObject && mpData) {
    cGLTextureUpdatePayload payload{mLock.level, mLock.pData};
    cRenderCommandRing::submit(RENDER_COMMAND_UPDATE, mpGLObject, payload);
  }
  nativeMutexUnlock(&mMutex);
}

bool Texture::unloadDevice() {
  if (mUnloaded) return false;
  setGLObject(nullptr);
  mUnloaded = 1;
  return true;
}

bool Texture::restore(const void* data) {
  if (!mUnloaded) return false;
  u8* copy = nullptr;
  if (data && getGLAllocator()) {
    copy = copyForDevice(data);
    if (!copy) return false;
  }
  cGLObject* object = isRenderBuffer() ? static_cast<cGLObject*>(new cGLRenderBuffer)
                                       : static_cast<cGLObject*>(new cGLTexture(GLUSAGE_STATIC));
  if (!object) {
    if (copy) getGLAllocator()->free(copy);
    return false;
  }
  setGLObject(object);
  if (isRenderBuffer()) {
    cGLRenderBufferPayload payload{getWidth(), getHeight(), formatRow(getFormat()).sizedFormat, getSampleCount()};
    cRenderCommandRing::submit(RENDER_COMMAND_CREATE, object, payload);
  } else {
    // The device object owns the copy from here on.
    u8* keep = mpData;
    mpData = copy;
    pushCreate();
    mpData = keep;
    // The pixels read back are the restored ones.
    if (keepsPixels() && data && mpData) std::memcpy(mpData, data, getTotalSize());
  }
  mUnloaded = 0;
  return true;
}

u32 Texture::getLevelSize(u32 format, u32 kind, u32 width, u32 height, u32 level) {
  const cGLPixelFormat& f = formatRow(format);
  const u32 w = level < 32 ? width >> level : 0, h = level < 32 ? height >> level : 0;
  const u32 size = kxTextureLevelBytes(f.bitsPerPixel, f.blockWidth, f.blockHeight, f.minBytes, w, h);
  return kind == TEXTURE_CUBE ? size * 6 : size;
}

u32 Texture::getLevelWidth(u32 format, u32 width, u32 level) {
  const u32 w = level < 32 ? width >> level : 0, b = formatRow(format).blockWidth;
  return w > b ? w : b;
}

u32 Texture::getLevelHeight(u32 format, u32 height, u32 level) {
  const u32 h = level < 32 ? height >> level : 0, b = formatRow(format).blockHeight;
  return h > b ? h : b;
}

u32 Texture::getInternalFormat(u32 format) { return formatRow(format).internalFormat; }

u64 Texture::getDataSize(const Desc& desc) {
  if (desc.renderBuffer || desc.format >= GL_PIXEL_FORMAT_COUNT) return 0;
  const u32 kind = desc.cube ? TEXTURE_CUBE : TEXTURE_2D;
  const u32 height = desc.cube ? desc.width : desc.height;
  // The same chain the constructor keeps: never below 1 x 1.
  u32 w = desc.width ? desc.width : 1, h = height ? height : 1;
  u64 bytes = getLevelSize(desc.format, kind, desc.width, height, 0);
  for (u32 level = 1; level < desc.levels && (w > 1 || h > 1); ++level) {
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    bytes += getLevelSize(desc.format, kind, desc.width, height, level);
  }
  return bytes;
}

// ---------------------------------------------------------------- SamplerState

namespace {
constexpr u32 kMinFilter[9] = {GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST_MIPMAP_NEAREST,
                               GL_NEAREST_MIPMAP_LINEAR,  GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR,
                               GL_LINEAR_MIPMAP_NEAREST,  GL_LINEAR_MIPMAP_LINEAR,  GL_LINEAR_MIPMAP_LINEAR};
constexpr u32 kMagFilter[9] = {GL_NEAREST, GL_NEAREST, GL_LINEAR, GL_LINEAR, GL_NEAREST,
                               GL_NEAREST, GL_LINEAR,  GL_LINEAR, GL_LINEAR};
}  // namespace

u32 SamplerState::getWrap(u32 mode) {
  switch (mode) {
    case 0: return GL_REPEAT;
    case 1: return GL_MIRRORED_REPEAT;
    case 2:
    case 3: return GL_CLAMP_TO_EDGE;
    case 4: return GL_MIRRORED_REPEAT;
    default: return 0;
  }
}

SamplerState::Descriptor SamplerState::fromBytes(const void* description) {
  Descriptor d{};
  if (description) std::memcpy(&d, description, sizeof(d));
  return d;
}

SamplerState::SamplerState(const Descriptor& descriptor) : mDescriptor(descriptor) {
  const u32 word = descriptor.word;
  const u32 filter = word & 0xff;
  // A filter past the table comes from a damaged package: take the last.
  mMinFilter = kMinFilter[filter < 9 ? filter : 8];
  mMagFilter = kMagFilter[filter < 9 ? filter : 8];
  for (u32 i = 0; i < 3; ++i) mWrap[i] = getWrap((word >> (8 + 3 * i)) & 7);
  mMaxAnisotropy = (word >> 17) & 0x1f;
  mSecond = descriptor.second;
  // Out of range (or NaN) the conversion is undefined: keep 0.
  const f32 v = descriptor.fourth;
  mFourth = v > -2147483648.0f && v < 2147483648.0f ? s32(v) : 0;
}

}  // namespace nDraw
