#include "engine/render/cGLTexture.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/cGLStateCache.h"
#include "engine/render/nPvrtc.h"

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
