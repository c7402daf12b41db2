#pragma once
// Textures on the device, with the software conversions for formats it lacks.
#include "engine/render/cGLObject.h"

struct cGLTexturePayload {
  const void* data;
  u32 cube;
  u32 width;
  u32 height;
  u32 levels;
  u32 internalFormat;
  u32 format;
  u32 type;
  u32 bitsPerPixel;
  u32 generateMipmaps;
  u32 blockWidth;
  u32 blockHeight;
  u32 minBytes;
};

struct cGLTextureUpdatePayload {
  u32 level;
  const void* data;
};

static_assert(sizeof(cGLTexturePayload) <= 64);

class cGLTexture : public cGLObject {
 public:
  explicit cGLTexture(u32 usage) : cGLObject(GLOBJ_TEXTURE, usage) {}
  ~cGLTexture() override;
  void create(const void* payload) override;
  void deleteGL() override;
  void update(const void* payload) override;
  void releasePayload(void* payload) override;
  void lose() override;
  void restore() override;

  // Sampler parameters; each reaches GL only when it changes.
  void setMinFilter(GLenum filter);
  void setMagFilter(GLenum filter);
  void setWrap(GLenum s, GLenum t);
  void setAnisotropy(f32 value);
  // A sampler descriptor word as draws apply it: filter, wrap of U and V,
  // and for the anisotropic filter min(`maxAnisotropy`, the sampler's own).
  void applySampler(u32 word, f32 maxAnisotropy);
  // As for buffers: the engine texture's CPU data, which updates still in the
  // ring may read, is freed with this object.
  void adoptData(void* data, KxAllocator* allocator) {
    mpAdopted = data;
    mpAdoptedAllocator = allocator;
  }

  GLuint getName() const { return mName; }
  bool isCube() const { return mCube != 0; }
  GLenum getTarget() const { return mCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }
  u32 getWidth() const { return mWidth; }
  u32 getHeight() const { return mHeight; }
  u32 getLevels() const { return mLevels; }
  u32 getInternalFormat() const { return mInternalFormat; }
  // Bytes of level `level` of a w x h texture in this texture's format.
  u32 getLevelSize(u32 w, u32 h) const;

 private:
  void bind();
  // The device lacks the 4:2:2 format: levels go up as RGB bytes.
  bool needs422Conversion() const;
  // The device lacks PVRTC: levels go up decoded to RGBA bytes.
  bool needsPvrtcDecode() const;
  void upload(GLenum target, u32 level, u32 w, u32 h, const void* data, bool sub);
  void forgetParameters();

  void* mpAdopted = nullptr;
  KxAllocator* mpAdoptedAllocator = nullptr;
  GLuint mName = 0;
  cGLTexturePayload mCreation{};
  bool mSaved = false;
  u32 mWidth : 13 = 0;
  u32 mHeight : 13 = 0;
  u32 mLevels : 6 = 0;
  u32 mCube = 0;
  u32 mInternalFormat = 0;
  u32 mFormat = 0;
  u32 mType = 0;
  u8 mBitsPerPixel = 0;
  u8 mBlockWidth = 0;
  u8 mBlockHeight = 0;
  u8 mMinBytes = 0;
  GLenum mMinFilter = 0;
  GLenum mMagFilter = 0;
  GLenum mWrapS = 0;
  GLenum mWrapT = 0;
  f32 mAnisotropy = 0.0f;
};
