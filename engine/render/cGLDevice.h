#pragma once
// The OpenGL ES device record: the context's extensions, limits and
// capability bits, read once by the probe on the main thread, the entry
// points that only come through the platform, and the pixel-format table
// shared with textures. Only the main thread calls GL.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "engine/core/KxString.h"
#include "engine/core/KxTypes.h"

class KxAllocator;

// Capability bits of cGLDevice::getCaps.
enum : u32 {
  GLCAP_VERTEX_ARRAY_OBJECT = 1u << 0,
  GLCAP_PVRTC = 1u << 5,
  GLCAP_PVRTC_RGB_4BPP = 1u << 6,
  GLCAP_PVRTC_RGBA_4BPP = 1u << 7,
  GLCAP_PVRTC_RGB_2BPP = 1u << 8,
  GLCAP_PVRTC_RGBA_2BPP = 1u << 9,
  GLCAP_ETC1 = 1u << 10,
  GLCAP_ATC = 1u << 11,
  GLCAP_3DC = 1u << 12,
  GLCAP_DEPTH_TEXTURE = 1u << 14,
  GLCAP_DEPTH24 = 1u << 15,
  GLCAP_SHADOW_SAMPLERS = 1u << 16,
  GLCAP_DEPTH_NONLINEAR = 1u << 17,
  GLCAP_PROGRAMS_AT_LOAD = 1u << 19,
  GLCAP_PACKED_DEPTH_STENCIL = 1u << 20,
};

// Enumerants of formats this platform's headers may lack.
constexpr GLenum GL_RGB_422_APPLE_VALUE = 0x8A1F;
constexpr GLenum GL_UNSIGNED_SHORT_8_8_APPLE_VALUE = 0x85BA;

// Entry points that the library does not export: extensions, and the 3.x
// calls that stand in for the APPLE multisample extension.
struct cGLFunctions {
  PFNGLGENVERTEXARRAYSOESPROC genVertexArrays = nullptr;
  PFNGLBINDVERTEXARRAYOESPROC bindVertexArray = nullptr;
  PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArrays = nullptr;
  PFNGLDISCARDFRAMEBUFFEREXTPROC discardFramebuffer = nullptr;
  void (*renderbufferStorageMultisample)(GLenum, GLsizei, GLenum, GLsizei, GLsizei) = nullptr;
  void (*blitFramebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum) = nullptr;
};
extern cGLFunctions gGLFunctions;

// glRenderbufferStorageMultisampleAPPLE: 3.x multisample storage.
void glRenderbufferStorageMultisampleKX(GLenum target, GLsizei samples, GLenum format, GLsizei w, GLsizei h);
// glResolveMultisampleFramebufferAPPLE: resolves the bound read framebuffer
// into the bound draw framebuffer over width x height.
void glResolveMultisampleFramebufferKX(GLsizei width, GLsizei height);

// One row of the pixel-format table, indexed by the engine's texture format.
struct cGLPixelFormat {
  u32 internalFormat;
  u32 format;
  u32 type;
  u32 sizedFormat;
  u32 bitsPerPixel;
  u32 blockWidth;
  u32 blockHeight;
  u32 minBytes;

  bool isCompressed() const { return type == 0; }
  // Bytes of one level of w x h, unpadded (data is laid out by kxTextureLevelBytes).
  u32 getLevelSize(u32 w, u32 h) const;
};

// Bytes of one w x h level as texture files and CPU copies lay levels out,
// compressed or not: rows raised to 4 bytes, never below the block size nor
// the level minimum. Every reader of level data steps through it with this.
u32 kxTextureLevelBytes(u32 bitsPerPixel, u32 blockWidth, u32 blockHeight, u32 minBytes, u32 w, u32 h);
constexpr u32 GL_PIXEL_FORMAT_COUNT = 21;
// 21 rows and an end marker of all ones.
extern const cGLPixelFormat gGLPixelFormat[GL_PIXEL_FORMAT_COUNT + 1];

class cGLDevice {
 public:
  static constexpr u32 MAX_EXTENSIONS = 128;

  // What the probe reads from the context; tests build one by hand to try
  // limits and extension lists that the machine's driver does not have.
  struct ProbeInput {
    const char* vendor = nullptr;
    const char* renderer = nullptr;
    const char* extensions = nullptr;
    f32 maxAnisotropy = 1.0f;  // read only when the anisotropy extension is listed
    s32 maxVertexAttribs = 0;
    s32 maxCombinedTextureImageUnits = 0;
    s32 maxVertexTextureImageUnits = 0;
    s32 maxVertexUniformVectors = 0;
    s32 maxFragmentUniformVectors = 0;
    s32 maxVaryingVectors = 0;
    s32 maxTextureSize = 0;
    const s32* compressedFormats = nullptr;
    s32 compressedFormatCount = 0;
  };

  cGLDevice() = default;
  ~cGLDevice();
  cGLDevice(const cGLDevice&) = delete;
  cGLDevice& operator=(const cGLDevice&) = delete;

  // Reads the current context (main thread) and loads the entry points.
  bool probe();
  // The probe's algorithm over given values.
  bool probe(const ProbeInput& input);

  bool hasExtension(const char* name) const;
  u32 getExtensionCount() const { return mExtensionCount; }
  const char* getExtension(u32 i) const { return i < mExtensionCount ? mExtension[i] : nullptr; }

  f32 getMaxAnisotropy() const { return mMaxAnisotropy; }
  s32 getMaxVertexAttribs() const { return mMaxVertexAttribs; }
  s32 getMaxCombinedTextureImageUnits() const { return mMaxCombinedTextureImageUnits; }
  s32 getMaxVertexTextureImageUnits() const { return mMaxVertexTextureImageUnits; }
  s32 getMaxVertexUniformVectors() const { return mMaxVertexUniformVectors; }
  s32 getMaxFragmentUniformVectors() const { return mMaxFragmentUniformVectors; }
  s32 getMaxVaryingVectors() const { return mMaxVaryingVectors; }
  s32 getMaxTextureSize() const { return mMaxTextureSize; }
  u32 getCaps() const { return mCaps; }
  bool hasCap(u32 bits) const { return (mCaps & bits) == bits; }
  const char* getVendor() const { return mVendor.c_str(); }
  const char* getRenderer() const { return mRenderer.c_str(); }

  // The device the render system set up; null before.
  static cGLDevice* get() { return spDevice; }
  // Also tells the native movie player the device's texture limit.
  static void setCurrent(cGLDevice* device);

 private:
  static char* copyText(char* old, const char* text);

  char* mpExtensionText = nullptr;
  const char* mExtension[MAX_EXTENSIONS] = {};
  u32 mExtensionCount = 0;
  f32 mMaxAnisotropy = 1.0f;
  s32 mMaxVertexAttribs = 0;
  s32 mMaxCombinedTextureImageUnits = 0;
  s32 mMaxVertexTextureImageUnits = 0;
  s32 mMaxVertexUniformVectors = 0;
  s32 mMaxFragmentUniformVectors = 0;
  s32 mMaxVaryingVectors = 0;
  s32 mMaxTextureSize = 0;
  u32 mCaps = 0;
  KxString mVendor;
  KxString mRenderer;

  static cGLDevice* spDevice;
};

// The memory of the GL side: extension text, static buffer and texture data.
KxAllocator* getGLAllocator();
