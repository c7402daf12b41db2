#pragma once
// GPU textures: a 2-D texture, a cube texture or a render buffer, described
// by one packed word and made, updated and released only through the command
// ring. Sampler states are the run-time side of a shader package's samplers.
// Formats the device lacks (PVRTC, 4:2:2) are converted on upload.
#include "engine/render/nDrawBuffer.h"

namespace nDraw {

enum TextureKind : u32 { TEXTURE_2D = 1, TEXTURE_CUBE = 2 };
enum TextureMisc : u32 {
  TEXMISC_GENERATE_MIPS = 1,
  TEXMISC_RENDER_TARGET = 2,
  TEXMISC_RENDER_BUFFER = 4,  // no texture object; never sampled
  TEXMISC_2_SAMPLES = 0x10,   // asked in the argument only
  TEXMISC_4_SAMPLES = 0x20,
};

class Texture : public Buffer {
  KX_DECLARE_DTI(Texture)
 public:
  // What the frame-buffer code asks for.
  struct Desc {
    u32 width = 1;
    u32 height = 1;
    u32 levels = 1;
    u32 format = 0;  // row of the pixel-format table
    bool cube = false;
    bool renderBuffer = false;  // a render buffer instead of a texture
    u32 samples = 0;            // render buffers only
    bool generateMipmaps = false;
    bool keepCopy = false;  // the data is copied either way; kept for callers that ask
  };

  struct LockRecord {
    u8* pData;
    u32 pitch;
    u32 level;
  };

  Texture() : Texture(Desc{}, nullptr) {}
  // Each constructor pushes the device object's create before it returns.
  // The data (every level, or six faces of every level) is copied.
  Texture(u32 width, u32 height, u32 levels, u32 format, u32 misc, const void* data);
  // One sample, misc 0; the usage decides static, dynamic or stream.
  Texture(u32 width, u32 height, u32 levels, u32 format, BufferUsage usage, const void* data);
  Texture(u32 size, u32 levels, u32 format, u32 misc, const void* data);
  Texture(const Desc& desc, const void* data);

  void registerProperties(KxPropertyList* list) override;  // slot 4
  // Drops the device object; false when it already was dropped.
  bool unloadDevice() override;  // slot 6
  // Makes the device object again from `data` (every level); false unless unloaded.
  virtual bool restore(const void* data);  // slot 8

  LockRecord* lock(u32 mode, u32 level);
  void unlock();
  u32 getPitch(u32 level) const;
  f32 getTexCoordU(f32 x) const { return x / f32(getWidth()); }
  f32 getTexCoordV(f32 y) const { return y / f32(getHeight()); }

  u32 getWidth() const { return u32(mDescriptor & 0xffff); }
  u32 getHeight() const { return u32((mDescriptor >> 16) & 0xffff); }
  u32 getKind() const { return u32((mDescriptor >> 32) & 0xf); }
  u32 getMisc() const { return u32((mDescriptor >> 36) & 0xff); }
  u32 getFormat() const { return u32((mDescriptor >> 44) & 0x3f); }
  u32 getLevelCount() const { return u32((mDescriptor >> 50) & 0x3f); }
  u32 getLevels() const { return getLevelCount(); }
  u32 getBitsPerPixel() const { return u32(mDescriptor >> 56); }
  u32 getSampleCount() const { return mFormatWord & 0xf; }
  bool isRenderBuffer() const { return getMisc() & TEXMISC_RENDER_BUFFER; }
  bool isCube() const { return getKind() == TEXTURE_CUBE; }
  // Bytes of every data index together.
  u32 getTotalSize() const;

  // For the texture file reader. Bytes of one level (six faces for a cube).
  static u32 getLevelSize(u32 format, u32 kind, u32 width, u32 height, u32 level);
  static u32 getLevelWidth(u32 format, u32 width, u32 level);
  static u32 getLevelHeight(u32 format, u32 height, u32 level);
  static u32 getInternalFormat(u32 format);
  // The bytes of every level (and face) the device reads for a description;
  // 0 for a render buffer or a format outside the table.
  static u64 getDataSize(const Desc& desc);
  using Buffer::getDataSize;

 private:
  void build(u32 kind, u32 width, u32 height, u32 levels, u32 format, u32 misc, u32 samples, const void* data);
  void pushCreate();
  // A static 2-D texture of the RGBA formats 1 and 2 keeps its CPU copy, so
  // that a read lock gives its pixels (print images are read so).
  bool keepsPixels() const;
  // A copy of every level for a create command, from the GL allocator.
  u8* copyForDevice(const void* data) const;
  // Bytes of data index i (a level of one face).
  u32 getIndexSize(u32 index) const;

  u64 mDescriptor = 0;
  u32 mFormatWord = 0;  // sample count, block width and height, minimum level bytes
  LockRecord mLock{nullptr, 0, 0};
};

// A shader package's 32-byte sampler descriptor and the GL values it means.
class SamplerState : public Resource {
  KX_DECLARE_DTI(SamplerState)
 public:
  struct Descriptor {
    u32 word;  // bits 0-7 filter, 8-10 U, 11-13 V, 14-16 W, 17-21 maximum anisotropy
    u32 second;
    f32 third;
    f32 fourth;
    f32 border[4];
  };
  static_assert(sizeof(Descriptor) == 32);

  static constexpr u32 DESCRIPTION_SIZE = 32;

  SamplerState() : SamplerState(Descriptor{}) {}
  explicit SamplerState(const Descriptor& descriptor);
  // From the package's 32 bytes as they stand; null gives the zero descriptor.
  explicit SamplerState(const void* description) : SamplerState(fromBytes(description)) {}

  const Descriptor& getDescriptor() const { return mDescriptor; }
  const u8* getDescription() const { return reinterpret_cast<const u8*>(&mDescriptor); }
  u32 getFilter() const { return mDescriptor.word & 0xff; }
  u32 getMinFilter() const { return mMinFilter; }
  u32 getMagFilter() const { return mMagFilter; }
  u32 getWrapU() const { return mWrap[0]; }
  u32 getWrapV() const { return mWrap[1]; }
  u32 getWrapW() const { return mWrap[2]; }
  u32 getMaxAnisotropy() const { return mMaxAnisotropy; }
  s32 getFourth() const { return mFourth; }

  // The wrap of an address mode as this object keeps it (0 for 5-7).
  static u32 getWrap(u32 mode);

 private:
  static Descriptor fromBytes(const void* description);

  Descriptor mDescriptor;
  u32 mMinFilter = 0;
  u32 mMagFilter = 0;
  u32 mWrap[3] = {0, 0, 0};
  u32 mMaxAnisotropy = 0;
  u32 mSecond = 0;
  s32 mFourth = 0;
};

}  // namespace nDraw
