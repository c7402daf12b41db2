#include "engine/render/cGLObject.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxDebugReport.h"
#include "engine/core/KxObject.h"
#include "engine/render/cGLBackBuffer.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/nPvrtc.h"
#include "engine/render/cGLStateCache.h"
#include "engine/render/cRenderCommandRing.h"
#include "engine/render/nDrawResource.h"

namespace {
void freeGLData(const void* data) {
  if (!data) return;
  if (KxAllocator* a = getGLAllocator()) a->free(const_cast<void*>(data));
}
}  // namespace

// ---------------------------------------------------------------- cGLObject

cGLObject::cGLObject(u32 kind, u32 usage) : mKind(kind), mUsage(usage) {
  if (cRenderCommandRing* ring = cRenderCommandRing::get()) ring->addObject(this);
}

cGLObject::~cGLObject() {
  if (mpList) mpList->removeObject(this);
}

void* cGLObject::operator new(size_t size) noexcept { return kxClassAlloc(nDraw::Resource::DTI, size); }
void cGLObject::operator delete(void* p) noexcept { kxClassFree(nDraw::Resource::DTI, p); }

// ---------------------------------------------------------------- cGLBuffer

cGLBuffer::~cGLBuffer() {
  if (mUsage == GLUSAGE_STATIC && mSaved) freeGLData(mCreation.data);
  if (mpAdopted && mpAdoptedAllocator) mpAdoptedAllocator->free(mpAdopted);
}

void cGLBuffer::bind() {
  cGLStateCache* cache = cGLStateCache::get();
  if (mKind == GLOBJ_INDEX_BUFFER) {
    // Keep the element binding out of whatever vertex array the frame left bound.
    if (cGLDevice* d = cGLDevice::get(); d && d->hasCap(GLCAP_VERTEX_ARRAY_OBJECT)) cache->bindVertexArray(0);
    cache->bindElementArrayBuffer(mName);
  } else {
    cache->bindArrayBuffer(mName);
  }
}

void cGLBuffer::create(const void* payload) {
  const auto* p = static_cast<const cGLBufferPayload*>(payload);
  if (p) {
    // A static buffer's data belongs to this object from its first create on.
    if (mUsage == GLUSAGE_STATIC && mSaved && mCreation.data != p->data) freeGLData(mCreation.data);
    mCreation = *p;
    mSaved = true;
  }
  if (mName) return;
  glGenBuffers(1, &mName);
  if (!mName) return;
  bind();
  glBufferData(getTarget(), mCreation.size, mCreation.data, mUsage == GLUSAGE_DYNAMIC ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  mSize = mCreation.size;
  mCreated = 1;
}

void cGLBuffer::update(const void* payload) {
  const auto* p = static_cast<const cGLBufferPayload*>(payload);
  if (!p || !mName || !p->data) return;
  bind();
  glBufferSubData(getTarget(), p->offset, p->size, p->data);
}

void cGLBuffer::deleteGL() {
  if (!mName) return;
  if (mKind == GLOBJ_INDEX_BUFFER)
    cGLStateCache::get()->forgetElementArrayBuffer(mName);
  else
    cGLStateCache::get()->forgetArrayBuffer(mName);
  glDeleteBuffers(1, &mName);
  mName = 0;
  mCreated = 0;
}

void cGLBuffer::releasePayload(void* payload) {
  auto* p = static_cast<cGLBufferPayload*>(payload);
  if (!p || mUsage != GLUSAGE_STATIC) return;
  if (!(mSaved && mCreation.data == p->data)) freeGLData(p->data);
  p->data = nullptr;
}

void cGLBuffer::restore() {
  if (mSaved) create(nullptr);
}

// ---------------------------------------------------------------- cGLRenderBuffer

cGLRenderBuffer::~cGLRenderBuffer() {}

void cGLRenderBuffer::create(const void* payload) {
  if (payload) {
    mCreation = *static_cast<const cGLRenderBufferPayload*>(payload);
    mSaved = true;
  }
  if (mName) return;
  glGenRenderbuffers(1, &mName);
  if (!mName) return;
  cGLStateCache::get()->bindRenderbuffer(mName);
  if (mCreation.samples > 1)
    glRenderbufferStorageMultisampleKX(GL_RENDERBUFFER, GLsizei(mCreation.samples), mCreation.sizedFormat,
                                       GLsizei(mCreation.width), GLsizei(mCreation.height));
  else
    glRenderbufferStorage(GL_RENDERBUFFER, mCreation.sizedFormat, GLsizei(mCreation.width), GLsizei(mCreation.height));
  mCreated = 1;
}

void cGLRenderBuffer::deleteGL() {
  if (!mName) return;
  cGLStateCache::get()->forgetRenderbuffer(mName);
  glDeleteRenderbuffers(1, &mName);
  mName = 0;
  mCreated = 0;
}

void cGLRenderBuffer::restore() {
  if (mSaved) create(nullptr);
}

// ---------------------------------------------------------------- cGLFrameBuffer

cGLFrameBuffer::~cGLFrameBuffer() {}

void cGLFrameBuffer::create(const void* payload) {
  if (payload) {
    mCreation = *static_cast<const cGLFrameBufferPayload*>(payload);
    mSaved = true;
  }
  if (mName) return;
  glGenFramebuffers(1, &mName);
  if (!mName) return;
  cGLStateCache* cache = cGLStateCache::get();
  cache->bindFramebuffer(mName);

  constexpr u32 kDepth24Stencil8 = 0x88F0, kDepthStencil = 0x84F9;
  if (cGLObject* c = mCreation.colour) {
    if (mCreation.colourIsTexture && c->getKind() == GLOBJ_TEXTURE) {
      auto* t = static_cast<cGLTexture*>(c);
      if (!t->isCube())
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->getName(), GLint(mCreation.colourLevel));
    } else if (c->getKind() == GLOBJ_RENDER_BUFFER) {
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                static_cast<cGLRenderBuffer*>(c)->getName());
    }
  }
  if (cGLObject* d = mCreation.depth) {
    if (mCreation.depthIsTexture && d->getKind() == GLOBJ_TEXTURE) {
      auto* t = static_cast<cGLTexture*>(d);
      const GLint level = GLint(mCreation.depthLevel);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t->getName(), level);
      if (t->getInternalFormat() == kDepthStencil)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, t->getName(), level);
    } else if (d->getKind() == GLOBJ_RENDER_BUFFER) {
      auto* r = static_cast<cGLRenderBuffer*>(d);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, r->getName());
      if (r->getSizedFormat() == kDepth24Stencil8)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, r->getName());
    }
  }
  mCreated = 1;
  cache->bindFramebuffer(cGLBackBuffer::getFrameBufferName());
}

void cGLFrameBuffer::deleteGL() {
  if (!mName) return;
  cGLStateCache::get()->forgetFramebuffer(mName);
  glDeleteFramebuffers(1, &mName);
  mName = 0;
  mCreated = 0;
}

void cGLFrameBuffer::restore() {
  if (mSaved) create(nullptr);
}

// ---------------------------------------------------------------- cGLTexture

cGLTexture::~cGLTexture() {
  if (mUsage == GLUSAGE_STATIC && mSaved) freeGLData(mCreation.data);
  if (mpAdopted && mpAdoptedAllocator) mpAdoptedAllocator->free(mpAdopted);
}

u32 cGLTexture::getLevelSize(u32 w, u32 h) const {
  // Where the file and the CPU copy put each level: GL's unpack alignment of
  // 4 for uncompressed rows, and the same layout for compressed levels.
  return kxTextureLevelBytes(mBitsPerPixel, mBlockWidth, mBlockHeight, mMinBytes, w, h);
}

void cGLTexture::bind() { cGLStateCache::get()->bindTexture(0, getTarget(), mName); }

namespace {
// The 4:2:2 format as RGB bytes for devices without it. A pixel is a
// little-endian u16: luma low, chroma high (Cb on even pixels, Cr on odd).
// As with the device format, no colour conversion happens here: green takes
// the luma, blue the Cb and red the Cr of the pixel's pair; the shader
// converts. Rows of both layouts are padded to 4 bytes.
u8* expand422(const u8* src, u32 w, u32 h) {
  KxAllocator* a = getGLAllocator();
  const u32 srcRow = (w * 2 + 3) & ~3u, dstRow = (w * 3 + 3) & ~3u;
  u8* out = a ? static_cast<u8*>(a->allocate(u64(dstRow) * h, 16)) : nullptr;
  if (!out) return nullptr;
  for (u32 y = 0; y < h; ++y) {
    const u8* s = src + u64(srcRow) * y;
    u8* d = out + u64(dstRow) * y;
    for (u32 x = 0; x < w; ++x) {
      const u32 even = x & ~1u, odd = even + 1;
      d[x * 3 + 0] = odd < w ? s[odd * 2 + 1] : 128;
      d[x * 3 + 1] = s[x * 2];
      d[x * 3 + 2] = s[even * 2 + 1];
    }
  }
  return out;
}
}  // namespace

bool cGLTexture::needs422Conversion() const {
  if (mType != GL_UNSIGNED_SHORT_8_8_APPLE_VALUE) return false;
  const cGLDevice* device = cGLDevice::get();
  return !device || !device->hasExtension("GL_APPLE_rgb_422");
}

bool cGLTexture::needsPvrtcDecode() const {
  // Compressed formats are PVRTC only: RGB and RGBA at 4 and 2 bpp.
  if (mType != 0 || mInternalFormat < 0x8C00 || mInternalFormat > 0x8C03) return false;
  const cGLDevice* device = cGLDevice::get();
  return !device || !device->hasCap(GLCAP_PVRTC);
}

void cGLTexture::upload(GLenum target, u32 level, u32 w, u32 h, const void* data, bool sub) {
  if (needs422Conversion()) {
    u8* rgb = data ? expand422(static_cast<const u8*>(data), w, h) : nullptr;
    if (data && !rgb) return;  // out of memory: the level stays as it was
    if (sub)
      glTexSubImage2D(target, GLint(level), 0, 0, GLsizei(w), GLsizei(h), GL_RGB, GL_UNSIGNED_BYTE, rgb);
    else
      glTexImage2D(target, GLint(level), GL_RGB, GLsizei(w), GLsizei(h), 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    freeGLData(rgb);
    return;
  }
  if (needsPvrtcDecode()) {
    KxAllocator* a = getGLAllocator();
    u8* rgba = data && a ? static_cast<u8*>(a->allocate(u64(w) * h * 4, 16)) : nullptr;
    if (data && !rgba) return;  // out of memory: the level stays as it was
    if (rgba) {
      const u8* src = static_cast<const u8*>(data);
      if (mBitsPerPixel == 2)
        nPvrtc::decode2(src, getLevelSize(w, h), w, h, rgba);
      else
        nPvrtc::decode4(src, getLevelSize(w, h), w, h, rgba);
      if (mFormat == GL_RGB)
        for (u64 i = 0; i < u64(w) * h; ++i) rgba[i * 4 + 3] = 255;
    }
    if (sub)
      glTexSubImage2D(target, GLint(level), 0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    else
      glTexImage2D(target, GLint(level), GL_RGBA, GLsizei(w), GLsizei(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    freeGLData(rgba);
    return;
  }
  if (mType == 0) {
    // The device reads at least 2 x 2 words of a level; a thin level holds
    // fewer bytes in the file layout and goes up from a zero-padded copy.
    const u32 have = getLevelSize(w, h);
    const u32 need = u32(u64(mBitsPerPixel) * (w > 2u * mBlockWidth ? w : 2u * mBlockWidth) *
                         (h > 2u * mBlockHeight ? h : 2u * mBlockHeight) / 8);
    u8* padded = nullptr;
    if (data && need > have) {
      KxAllocator* a = getGLAllocator();
      padded = a ? static_cast<u8*>(a->allocate(need, 16)) : nullptr;
      if (!padded) return;  // out of memory: the level stays as it was
      std::memcpy(padded, data, have);
      std::memset(padded + have, 0, need - have);
      data = padded;
    }
    const GLsizei bytes = data ? GLsizei(need > have ? need : have) : 0;
    if (sub)
      glCompressedTexSubImage2D(target, GLint(level), 0, 0, GLsizei(w), GLsizei(h), mInternalFormat, bytes, data);
    else
      glCompressedTexImage2D(target, GLint(level), mInternalFormat, GLsizei(w), GLsizei(h), 0, bytes, data);
    freeGLData(padded);
  } else if (sub) {
    glTexSubImage2D(target, GLint(level), 0, 0, GLsizei(w), GLsizei(h), mFormat, mType, data);
  } else {
    glTexImage2D(target, GLint(level), GLint(mInternalFormat), GLsizei(w), GLsizei(h), 0, mFormat, mType, data);
  }
}

void cGLTexture::create(const void* payload) {
  if (const auto* p = static_cast<const cGLTexturePayload*>(payload)) {
    if (mUsage == GLUSAGE_STATIC && mSaved && mCreation.data != p->data) freeGLData(mCreation.data);
    mCreation = *p;
    mSaved = true;
    mCube = p->cube;
    mWidth = p->width & 0x1fff;
    mHeight = p->height & 0x1fff;
    mLevels = p->levels & 0x3f;
    mInternalFormat = p->internalFormat;
    mFormat = p->format;
    mType = p->type;
    mBitsPerPixel = u8(p->bitsPerPixel);
    mBlockWidth = u8(p->blockWidth);
    mBlockHeight = u8(p->blockHeight);
    mMinBytes = u8(p->minBytes);
  }
  if (mName) return;
  glGenTextures(1, &mName);
  if (!mName) return;
  bind();
  const u8* data = static_cast<const u8*>(mCreation.data);
  const u32 levels = mLevels ? mLevels : 1;
  const bool compressed = mType == 0;
  if (!mCube) {
    upload(GL_TEXTURE_2D, 0, mWidth, mHeight, data, false);
    if (!compressed && mCreation.generateMipmaps) {
      glGenerateMipmap(GL_TEXTURE_2D);
    } else {
      u32 w = mWidth, h = mHeight;
      if (data) data += getLevelSize(w, h);
      for (u32 level = 1; level < levels; ++level) {
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        upload(GL_TEXTURE_2D, level, w, h, data, false);
        if (data) data += getLevelSize(w, h);
      }
    }
  } else if (compressed || !mCreation.generateMipmaps) {
    for (u32 face = 0; face < 6; ++face) {
      u32 side = mWidth;
      for (u32 level = 0; level < levels; ++level) {
        upload(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, side, side, data, false);
        // In a cube's level size the block width stands for both sides.
        if (data) data += getLevelSize(side, side > mBlockWidth ? side : mBlockWidth);
        side = side > 1 ? side / 2 : 1;
      }
    }
  } else {
    for (u32 face = 0; face < 6; ++face) {
      upload(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, mWidth, mWidth, data, false);
      if (data) data += getLevelSize(mWidth, mWidth);
    }
    glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
  }
  forgetParameters();
  setMinFilter(levels <= 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
  setMagFilter(GL_LINEAR);
  setWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
  mCreated = 1;
}

void cGLTexture::update(const void* payload) {
  const auto* p = static_cast<const cGLTextureUpdatePayload*>(payload);
  if (!p || !mName) return;
  const u32 levels = mLevels ? mLevels : 1;
  GLenum target = GL_TEXTURE_2D;
  u32 level = p->level;
  if (mCube) {
    const u32 face = p->level / levels;
    if (face > 5) return;
    level = p->level % levels;
    target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
  } else if (level >= levels) {
    return;
  }
  u32 w = mWidth, h = mCube ? mWidth : mHeight;
  for (u32 i = 0; i < level; ++i) {
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  bind();
  upload(target, level, w, h, p->data, true);
}

void cGLTexture::releasePayload(void* payload) {
  auto* p = static_cast<cGLTexturePayload*>(payload);
  if (!p || mUsage != GLUSAGE_STATIC) return;
  if (!(mSaved && mCreation.data == p->data)) freeGLData(p->data);
  p->data = nullptr;
}

void cGLTexture::forgetParameters() {
  mMinFilter = mMagFilter = mWrapS = mWrapT = 0;
  mAnisotropy = 0.0f;
}

void cGLTexture::deleteGL() {
  if (!mName) return;
  cGLStateCache::get()->forgetTexture(mName);
  glDeleteTextures(1, &mName);
  mName = 0;
  mCreated = 0;
}

void cGLTexture::lose() {
  deleteGL();
  forgetParameters();
}

void cGLTexture::restore() {
  if (mSaved) create(nullptr);
}

void cGLTexture::setMinFilter(GLenum filter) {
  if (mMinFilter == filter || !mName) return;
  mMinFilter = filter;
  bind();
  glTexParameteri(getTarget(), GL_TEXTURE_MIN_FILTER, GLint(filter));
}

void cGLTexture::setMagFilter(GLenum filter) {
  if (mMagFilter == filter || !mName) return;
  mMagFilter = filter;
  bind();
  glTexParameteri(getTarget(), GL_TEXTURE_MAG_FILTER, GLint(filter));
}

void cGLTexture::setWrap(GLenum s, GLenum t) {
  if (!mName) return;
  if (mWrapS != s) {
    mWrapS = s;
    bind();
    glTexParameteri(getTarget(), GL_TEXTURE_WRAP_S, GLint(s));
  }
  if (mWrapT != t) {
    mWrapT = t;
    bind();
    glTexParameteri(getTarget(), GL_TEXTURE_WRAP_T, GLint(t));
  }
}

void cGLTexture::setAnisotropy(f32 value) {
  cGLDevice* device = cGLDevice::get();
  if (!device || device->getMaxAnisotropy() <= 1.0f || !mName || mAnisotropy == value) return;
  mAnisotropy = value;
  bind();
  glTexParameterf(getTarget(), 0x84FE /* TEXTURE_MAX_ANISOTROPY_EXT */, value);
}

namespace {
// Minification with and without mip levels, and magnification, by filter.
constexpr GLenum kSamplerMin[9][2] = {
    {GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST}, {GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST},
    {GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST}, {GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST},
    {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},   {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
    {GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},   {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
    {GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR}};
constexpr GLenum kSamplerMag[9] = {GL_NEAREST, GL_NEAREST, GL_LINEAR, GL_LINEAR, GL_NEAREST,
                                   GL_NEAREST, GL_LINEAR,  GL_LINEAR, GL_LINEAR};
// Mirroring never reaches GL: modes 1 and 4 repeat. 5-7 are not valid modes
// and repeat too.
constexpr GLenum kSamplerWrap[8] = {GL_REPEAT, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE,
                                    GL_REPEAT, GL_REPEAT, GL_REPEAT,        GL_REPEAT};
}  // namespace

void cGLTexture::applySampler(u32 word, f32 maxAnisotropy) {
  u32 filter = word & 0xff;
  if (filter > 8) filter = 8;  // a damaged package
  setMinFilter(kSamplerMin[filter][mLevels <= 1 ? 1 : 0]);
  setMagFilter(kSamplerMag[filter]);
  setWrap(kSamplerWrap[(word >> 8) & 7], kSamplerWrap[(word >> 11) & 7]);
  f32 anisotropy = 1.0f;
  if (filter == 8) {
    const f32 own = f32((word >> 17) & 0x1f);
    anisotropy = maxAnisotropy < own ? maxAnisotropy : own;
  }
  setAnisotropy(anisotropy);
}

// ---------------------------------------------------------------- cGLVertexArray

cGLVertexArray::~cGLVertexArray() {
  if (mSaved) freeGLData(mCreation.entries);
}

void cGLVertexArray::create(const void* payload) {
  if (payload) {
    const auto* p = static_cast<const cGLVertexArrayPayload*>(payload);
    if (mSaved && mCreation.entries != p->entries) freeGLData(mCreation.entries);
    mCreation = *p;
    mSaved = true;
  }
  if (mName || !gGLFunctions.genVertexArrays) return;
  gGLFunctions.genVertexArrays(1, &mName);
  if (!mName) return;
  cGLStateCache* cache = cGLStateCache::get();
  cache->bindVertexArray(mName);
  if (cGLObject* vb = mCreation.vertexBuffer) cache->bindArrayBuffer(static_cast<cGLBuffer*>(vb)->getName());
  if (cGLObject* ib = mCreation.indexBuffer) cache->bindElementArrayBuffer(static_cast<cGLBuffer*>(ib)->getName());
  for (u32 i = 0; i < mCreation.count && mCreation.entries; ++i) {
    const cGLVertexAttribEntry& e = mCreation.entries[i];
    if (e.stride == 0) continue;
    cache->setVertexAttribEnabled(e.location, true);
    cache->setVertexAttribPointer(e.location, e.components, e.type, e.normalised != 0, e.stride, e.offset);
  }
  cache->bindVertexArray(0);
  mCreated = 1;
}

void cGLVertexArray::deleteGL() {
  if (!mName || !gGLFunctions.deleteVertexArrays) return;
  cGLStateCache::get()->forgetVertexArray(mName);
  gGLFunctions.deleteVertexArrays(1, &mName);
  mName = 0;
  mCreated = 0;
}

void cGLVertexArray::releasePayload(void* payload) {
  auto* p = static_cast<cGLVertexArrayPayload*>(payload);
  if (!p) return;
  if (!(mSaved && mCreation.entries == p->entries)) freeGLData(p->entries);
  p->entries = nullptr;
}

void cGLVertexArray::restore() {
  if (mSaved) create(nullptr);
}

// ---------------------------------------------------------------- cGLProgram

namespace {
template <class T>
T* allocTable(u32 count) {
  KxAllocator* a = getGLAllocator();
  return count && a ? static_cast<T*>(a->allocate(u64(count) * sizeof(T), 16)) : nullptr;
}

constexpr u32 kFloatsPerElement[15] = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 4, 9, 16};
}  // namespace

u32 cGLProgram::typeCode(GLenum type) {
  switch (type) {
    case GL_BOOL: return 0;
    case GL_BOOL_VEC2: return 1;
    case GL_BOOL_VEC3: return 2;
    case GL_BOOL_VEC4: return 3;
    case GL_INT:
    case GL_SAMPLER_2D:
    case GL_SAMPLER_CUBE: return 4;
    case GL_INT_VEC2: return 5;
    case GL_INT_VEC3: return 6;
    case GL_INT_VEC4: return 7;
    case GL_FLOAT: return 8;
    case GL_FLOAT_VEC2: return 9;
    case GL_FLOAT_VEC3: return 10;
    case GL_FLOAT_VEC4: return 11;
    case GL_FLOAT_MAT2: return 12;
    case GL_FLOAT_MAT3: return 13;
    case GL_FLOAT_MAT4: return 14;
    default: return TYPE_OTHER;
  }
}

u32 cGLProgram::floatsPerElement(u32 code) { return code <= TYPE_MAT4 ? kFloatsPerElement[code] : 1; }

cGLProgram::~cGLProgram() {
  freeTables();
  freeGLData(mSource.vertexText);
  freeGLData(mSource.fragmentText);
}

void cGLProgram::freeTables() {
  freeGLData(mpAttributes);
  freeGLData(mpUniforms);
  freeGLData(mpShadow);
  freeGLData(mpLog);
  mpAttributes = nullptr;
  mpUniforms = nullptr;
  mpShadow = nullptr;
  mpLog = nullptr;
  mAttributeCount = mUniformCount = mSamplerCount = mShadowFloats = 0;
}

u32 cGLProgram::uniformCrc(const char* name) {
  char cut[256];
  if (!name) name = "";
  // The generator gives every uniform its stage's prefix; the package knows the plain name.
  if (std::strncmp(name, "_vs_", 4) == 0 || std::strncmp(name, "_fs_", 4) == 0) name += 4;
  size_t n = std::strcspn(name, "[");
  if (n >= sizeof cut) n = sizeof cut - 1;
  std::memcpy(cut, name, n);
  cut[n] = 0;
  return calcCrc32(cut, 0xFFFFFFFFu);
}

void cGLProgram::keepLog(GLuint object, bool program) {
  GLint length = 0;
  program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length) : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  if (length <= 1) return;
  freeGLData(mpLog);
  KxAllocator* a = getGLAllocator();
  mpLog = a ? static_cast<char*>(a->allocate(u64(length) + 1, 16)) : nullptr;
  if (!mpLog) return;
  GLsizei got = 0;
  program ? glGetProgramInfoLog(object, length, &got, mpLog) : glGetShaderInfoLog(object, length, &got, mpLog);
  mpLog[got < length ? got : length - 1] = 0;
}

void cGLProgram::create(const void* payload) {
  if (const auto* p = static_cast<const cGLProgramPayload*>(payload)) {
    if (mSource.vertexText != p->vertexText) freeGLData(mSource.vertexText);
    if (mSource.fragmentText != p->fragmentText) freeGLData(mSource.fragmentText);
    mSource = *p;
  }
  if (mName || !mSource.vertexText || !mSource.fragmentText) return;
  freeTables();
  mLinked = false;
  const char* stageName[2] = {"vertex", "fragment"};
  const GLenum stage[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
  const char* text[2] = {mSource.vertexText, mSource.fragmentText};
  GLuint shader[2] = {0, 0};
  bool compiled = true;
  for (int i = 0; i < 2; ++i) {
    shader[i] = glCreateShader(stage[i]);
    glShaderSource(shader[i], 1, &text[i], nullptr);
    glCompileShader(shader[i]);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader[i], GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE && compiled) {
      compiled = false;
      keepLog(shader[i], false);
      nativeDebugPrintf(KX_DEBUG_ERROR, "Compile failed (%s).\n%s\n", stageName[i], getInfoLog());
    }
  }
  mVertexShader = shader[0];
  mFragmentShader = shader[1];
  mName = glCreateProgram();
  mCreated = 1;
  if (!compiled || !mName) return;
  glAttachShader(mName, mVertexShader);
  glAttachShader(mName, mFragmentShader);
  glBindAttribLocation(mName, 0, "Position");
  glLinkProgram(mName);
  GLint ok = GL_FALSE;
  glGetProgramiv(mName, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    keepLog(mName, true);
    nativeDebugPrintf(KX_DEBUG_ERROR, "Link failed.\n%s\n", getInfoLog());
    return;
  }
  mLinked = true;

  char name[256];
  GLint count = 0;
  glGetProgramiv(mName, GL_ACTIVE_ATTRIBUTES, &count);
  mpAttributes = allocTable<Attribute>(u32(count));
  for (GLint i = 0; i < count && mpAttributes; ++i) {
    GLint size = 0;
    GLenum type = 0;
    glGetActiveAttrib(mName, GLuint(i), sizeof name, nullptr, &size, &type, name);
    mpAttributes[mAttributeCount++] = Attribute{calcCrc32(name, 0xFFFFFFFFu), glGetAttribLocation(mName, name)};
  }
  count = 0;
  glGetProgramiv(mName, GL_ACTIVE_UNIFORMS, &count);
  mpUniforms = allocTable<Uniform>(u32(count));
  for (GLint i = 0; i < count && mpUniforms; ++i) {
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(mName, GLuint(i), sizeof name, nullptr, &size, &type, name);
    Uniform u{};
    u.crc = uniformCrc(name);
    u.location = glGetUniformLocation(mName, name);
    u.type = type;
    u.count = size > 0 ? u32(size) : 1;
    u.code = typeCode(type);
    u.offset = mShadowFloats;
    u.size = u.count * floatsPerElement(u.code);
    u.uploadCount = u.count;
    u.dirty = true;
    u.direct = u.code <= 11 && (u.count == 1 || (u.code & 3) == 3);
    mShadowFloats += u.size;
    if ((type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE) && mSamplerCount < MAX_SAMPLERS)
      mSampler[mSamplerCount++] = mUniformCount;
    mpUniforms[mUniformCount++] = u;
  }
  mpShadow = allocTable<f32>(mShadowFloats);
  if (mpShadow) std::memset(mpShadow, 0, u64(mShadowFloats) * 4);
  glUseProgram(mName);
  for (u32 i = 0; i < mSamplerCount; ++i) {
    // Sampler i reads unit i: in GL at once, and in the shadow for the flushes.
    const Uniform& u = mpUniforms[mSampler[i]];
    const s32 unit = s32(i);
    if (mpShadow) std::memcpy(&mpShadow[u.offset], &unit, 4);
    glUniform1i(u.location, unit);
  }
  glUseProgram(0);
}

void cGLProgram::setUniform(u32 index, const void* source, u32 limit, u32 available) {
  if (index >= mUniformCount || !source || !mpShadow) return;
  Uniform& u = mpUniforms[index];
  if (u.code > TYPE_MAT4) return;
  const u8* src = static_cast<const u8*>(source);
  u8* shadow = reinterpret_cast<u8*>(mpShadow + u.offset);
  const u32 per = kFloatsPerElement[u.code];
  if (u.direct) {
    u32 n = limit ? limit : u.size;
    if (n > u.size) n = u.size;
    if (n > available) n = available;
    u.uploadCount = (n + per - 1) / per;
    const u32 groups = n / 4;
    for (u32 g = 0; g < groups; ++g) {
      if (std::memcmp(shadow + g * 16, src + g * 16, 16) == 0) continue;
      // Only what is sent is copied: a later upload with a larger limit must
      // still find the rest different from the shadow.
      std::memcpy(shadow + g * 16, src + g * 16, u64(n - g * 4) * 4);
      u.dirty = true;
      return;
    }
    for (u32 i = groups * 4; i < n; ++i) {
      if (std::memcmp(shadow + i * 4, src + i * 4, 4) == 0) continue;
      std::memcpy(shadow + i * 4, src + i * 4, 4);
      u.dirty = true;
    }
    return;
  }
  // Element by element from one register each (a matrix: one per row), into
  // GL's column order.
  const u32 rows = u.code >= TYPE_MAT2 ? u.code - TYPE_MAT2 + 2 : 1;
  const u32 columns = per / rows;
  u32 e = 0;
  for (; e < u.count; ++e) {
    const u64 reg = u64(e) * rows;
    if ((reg + rows - 1) * 4 + columns > available) break;
    for (u32 r = 0; r < rows; ++r)
      for (u32 c = 0; c < columns; ++c) {
        u8* to = shadow + (u64(e) * per + c * rows + r) * 4;
        const u8* from = src + ((reg + r) * 4 + c) * 4;
        if (std::memcmp(to, from, 4) == 0) continue;
        std::memcpy(to, from, 4);
        u.dirty = true;
      }
  }
  u.uploadCount = e;
}

void cGLProgram::flush() {
  for (u32 i = 0; i < mUniformCount; ++i) {
    Uniform& u = mpUniforms[i];
    if (!u.dirty) continue;
    u.dirty = false;
    if (u.code > TYPE_MAT4 || !mpShadow || u.uploadCount == 0) continue;
    const GLsizei n = GLsizei(u.uploadCount);
    const GLfloat* f = mpShadow + u.offset;
    const GLint* v = reinterpret_cast<const GLint*>(f);
    switch (u.code) {
      case 0:
      case 4: glUniform1iv(u.location, n, v); break;
      case 1:
      case 5: glUniform2iv(u.location, n, v); break;
      case 2:
      case 6: glUniform3iv(u.location, n, v); break;
      case 3:
      case 7: glUniform4iv(u.location, n, v); break;
      case 8: glUniform1fv(u.location, n, f); break;
      case 9: glUniform2fv(u.location, n, f); break;
      case 10: glUniform3fv(u.location, n, f); break;
      case 11: glUniform4fv(u.location, n, f); break;
      case 12: glUniformMatrix2fv(u.location, n, GL_FALSE, f); break;
      case 13: glUniformMatrix3fv(u.location, n, GL_FALSE, f); break;
      case 14: glUniformMatrix4fv(u.location, n, GL_FALSE, f); break;
    }
  }
}

void cGLProgram::deleteGL() {
  if (mName) glDeleteProgram(mName);
  if (mVertexShader) glDeleteShader(mVertexShader);
  if (mFragmentShader) glDeleteShader(mFragmentShader);
  mName = mVertexShader = mFragmentShader = 0;
  mLinked = false;
  mCreated = 0;
}

void cGLProgram::releasePayload(void* payload) {
  auto* p = static_cast<cGLProgramPayload*>(payload);
  if (!p) return;
  // Texts that were never taken over go with the command.
  if (p->vertexText != mSource.vertexText) freeGLData(p->vertexText);
  if (p->fragmentText != mSource.fragmentText) freeGLData(p->fragmentText);
  p->vertexText = p->fragmentText = nullptr;
}

void cGLProgram::lose() {
  deleteGL();
  freeTables();
}

void cGLProgram::restore() { create(nullptr); }

s32 cGLProgram::findAttribute(u32 crc) const {
  for (u32 i = 0; i < mAttributeCount; ++i)
    if (mpAttributes[i].crc == crc) return mpAttributes[i].location;
  return -1;
}

const cGLProgram::Uniform* cGLProgram::findUniform(u32 crc) const {
  for (u32 i = 0; i < mUniformCount; ++i)
    if (mpUniforms[i].crc == crc) return &mpUniforms[i];
  return nullptr;
}

u32 cGLProgram::getSamplerCRC(u32 i) const { return i < mSamplerCount ? mpUniforms[mSampler[i]].crc : ~0u; }
