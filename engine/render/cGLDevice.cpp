/*
 * Finds out what the GL context can do and holds the format table and optional entry points that
 * depend on it. probe() collects strings and limits from GL, passes them to probe(in), which turns
 * them into names, limits and capability bits, and then loads the extension functions.
 * Capabilities are final only after that last step, since a missing function can still withdraw
 * one. The multisample wrappers and the texture size helpers build on these results.
 */
#include "engine/render/cGLDevice.h"

#include <cstring>

#include "engine/core/KxAllocator.h"
#include "engine/render/nDrawResource.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/NativeMovie.h"

// Filled by cGLDevice::probe(). An entry that could not be loaded stays null, so callers test it
// before the call, as the two multisample wrappers below do.
cGLFunctions gGLFunctions;
cGLDevice* cGLDevice::spDevice = nullptr;

namespace {
constexpr u32 kRGBA8 = 0x8058;          // RGBA8_OES
constexpr u32 kRG16F = 0x822F;
constexpr u32 kBGRA = 0x80E1;           // BGRA_EXT
constexpr u32 kHalfFloat = 0x8D61;      // HALF_FLOAT_OES
constexpr u32 kDepth24 = 0x81A6;        // DEPTH_COMPONENT24_OES
constexpr u32 kDepthStencil = 0x84F9;   // DEPTH_STENCIL_OES
constexpr u32 kUInt248 = 0x84FA;        // UNSIGNED_INT_24_8_OES
constexpr u32 kDepth24Stencil8 = 0x88F0;
constexpr u32 kPvrtcRgb4 = 0x8C00, kPvrtcRgb2 = 0x8C01, kPvrtcRgba4 = 0x8C02, kPvrtcRgba2 = 0x8C03;
constexpr u32 kMaxAnisotropy = 0x84FF;  // MAX_TEXTURE_MAX_ANISOTROPY_EXT
}  // namespace

// One row per pixel format, in the order of the format numbers, with a last row of all ones as the
// end marker. The final four columns drive the size computation: bits per pixel, block width,
// block height and least bytes. A 2-bit PVRTC block covers 8 by 4 pixels in 8 bytes, and the
// minimum of 32 bytes is four such blocks.
const cGLPixelFormat gGLPixelFormat[GL_PIXEL_FORMAT_COUNT + 1] = {
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, kRGBA8, 32, 1, 1, 4},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, kRGBA8, 32, 1, 1, 4},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, kRGBA8, 32, 1, 1, 4},
    {GL_LUMINANCE, GL_LUMINANCE, GL_FLOAT, GL_LUMINANCE, 32, 1, 1, 4},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, kHalfFloat, kRG16F, 32, 1, 1, 4},
    {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, GL_RGB565, 16, 1, 1, 2},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, GL_RGB5_A1, 16, 1, 1, 2},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, GL_RGBA4, 16, 1, 1, 2},
    {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, GL_DEPTH_COMPONENT16, 16, 1, 1, 2},
    {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, kDepth24, 32, 1, 1, 4},
    {kPvrtcRgb2, GL_RGB, 0, 0, 2, 8, 4, 32},
    {kPvrtcRgb4, GL_RGB, 0, 0, 4, 4, 4, 32},
    {kPvrtcRgba2, GL_RGBA, 0, 0, 2, 8, 4, 32},
    {kPvrtcRgba4, GL_RGBA, 0, 0, 4, 4, 4, 32},
    {GL_RGBA, kBGRA, GL_UNSIGNED_BYTE, GL_RGBA, 32, 1, 1, 4},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, GL_LUMINANCE, 8, 1, 1, 1},
    {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, GL_LUMINANCE, 16, 1, 1, 2},
    {GL_RGB, GL_RGB_422_APPLE_VALUE, GL_UNSIGNED_SHORT_8_8_APPLE_VALUE, GL_RGB_422_APPLE_VALUE, 16, 2, 1, 4},
    {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, GL_DEPTH_COMPONENT16, 16, 1, 1, 2},
    {kDepthStencil, kDepthStencil, kUInt248, kDepth24Stencil8, 32, 1, 1, 4},
    {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, GL_ALPHA, 8, 1, 1, 1},
    {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u},
};

// Size of a level whose pixel rows are padded to multiples of 4 bytes, which is GL's default
// unpack alignment. A 3 by 5 level at 16 bits has 6 bytes per row, padded to 8, so 40 bytes in
// all. Sizes below one block count as a whole block, and the result never falls under minBytes.
u32 kxTextureLevelBytes(u32 bitsPerPixel, u32 blockWidth, u32 blockHeight, u32 minBytes, u32 w, u32 h) {
  const u64 row = (u64(bitsPerPixel) * (w > blockWidth ? w : blockWidth) / 8 + 3) & ~u64(3);
  const u64 bytes = row * (h > blockHeight ? h : blockHeight);
  return bytes > minBytes ? u32(bytes) : minBytes;
}

// The same size without row padding: 3 by 5 at 16 bits gives 30 bytes, not 40. The product is
// taken in 64 bits because 16384 by 16384 at 32 bits is already 2^33 bits.
u32 cGLPixelFormat::getLevelSize(u32 w, u32 h) const {
  const u64 bytes = u64(bitsPerPixel) * (w > blockWidth ? w : blockWidth) * (h > blockHeight ? h : blockHeight) / 8;
  return bytes > minBytes ? u32(bytes) : minBytes;
}

void glRenderbufferStorageMultisampleKX(GLenum target, GLsizei samples, GLenum format, GLsizei w, GLsizei h) {
  if (gGLFunctions.renderbufferStorageMultisample)
    gGLFunctions.renderbufferStorageMultisample(target, samples, format, w, h);
  else
    glRenderbufferStorage(target, format, w, h);  // a 2.0 context has no multisampling
}

// Copies colour only, from the bound read framebuffer to the bound draw framebuffer, so the caller
// binds both first. The rectangles are equal because a multisample resolve cannot scale. Without
// the blit function nothing happens, which matches the single-sampled storage made above.
void glResolveMultisampleFramebufferKX(GLsizei width, GLsizei height) {
  if (gGLFunctions.blitFramebuffer)
    gGLFunctions.blitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

KxAllocator* getGLAllocator() { return nDraw::Resource::DTI.getAllocator(); }

// The movie player gets the texture limit along with the device, and 0 once there is none.
void cGLDevice::setCurrent(cGLDevice* device) {
  spDevice = device;
  native::movie::setDeviceMaxTextureSize(device ? device->mMaxTextureSize : 0);
}

cGLDevice::~cGLDevice() {
  if (spDevice == this) setCurrent(nullptr);
  if (KxAllocator* a = getGLAllocator(); a && mpExtensionText) a->free(mpExtensionText);
}

// Replaces old with a fresh copy of text. old is freed before the copy is made, so text must not
// point into it. A null text becomes an empty string, which leaves null to mean that there was no
// allocator or no memory.
char* cGLDevice::copyText(char* old, const char* text) {
  KxAllocator* a = getGLAllocator();
  if (!a) return nullptr;
  if (old) a->free(old);
  if (!text) text = "";
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(a->allocate(length + 1, 16));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

bool cGLDevice::probe() {
  ProbeInput in;
  in.vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  in.renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  in.extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // The query is an invalid enum without the extension. This substring test only guards the call;
  // probe(in) decides by the exact name.
  if (in.extensions && std::strstr(in.extensions, "GL_EXT_texture_filter_anisotropic"))
    glGetFloatv(kMaxAnisotropy, &in.maxAnisotropy);
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &in.maxVertexAttribs);
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &in.maxCombinedTextureImageUnits);
  glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &in.maxVertexTextureImageUnits);
  glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &in.maxVertexUniformVectors);
  glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_VECTORS, &in.maxFragmentUniformVectors);
  glGetIntegerv(GL_MAX_VARYING_VECTORS, &in.maxVaryingVectors);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &in.maxTextureSize);
  GLint count = 0;
  glGetIntegerv(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &count);
  KxAllocator* a = getGLAllocator();
  s32* formats = nullptr;
  if (count > 0 && a) formats = static_cast<s32*>(a->allocate(u64(count) * sizeof(s32), 16));
  if (formats) {
    glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats);
    in.compressedFormats = formats;
    in.compressedFormatCount = count;
  }
  // The format list is needed only during this call and is freed right after it. The call also has
  // to precede the vertex array check below, which corrects the bits it sets.
  const bool ok = probe(in);
  if (formats) a->free(formats);

  auto load = [](const char* name) { return native::getGLProcAddress(name); };
  gGLFunctions.genVertexArrays = reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(load("glGenVertexArraysOES"));
  gGLFunctions.bindVertexArray = reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(load("glBindVertexArrayOES"));
  gGLFunctions.deleteVertexArrays = reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(load("glDeleteVertexArraysOES"));
  gGLFunctions.discardFramebuffer = reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(load("glDiscardFramebufferEXT"));
  // The APPLE multisample calls have their core twins on a 3.x context only.
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // The prefix is 10 characters long, so index 10 is the major version digit: '3' in "OpenGL ES
  // 3.0", '2' in "OpenGL ES 2.0".
  const bool es3 = version && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3';
  using StorageFn = decltype(gGLFunctions.renderbufferStorageMultisample);
  using BlitFn = decltype(gGLFunctions.blitFramebuffer);
  gGLFunctions.renderbufferStorageMultisample =
      es3 ? reinterpret_cast<StorageFn>(load("glRenderbufferStorageMultisample")) : nullptr;
  gGLFunctions.blitFramebuffer = es3 ? reinterpret_cast<BlitFn>(load("glBlitFramebuffer")) : nullptr;
  // The extension name alone is not enough: the capability stays only if all three functions were
  // loaded too.
  if (!hasCap(GLCAP_VERTEX_ARRAY_OBJECT) ||
      !gGLFunctions.genVertexArrays || !gGLFunctions.bindVertexArray || !gGLFunctions.deleteVertexArrays)
    mCaps &= ~GLCAP_VERTEX_ARRAY_OBJECT;
  return ok;
}

// Works from the collected values and makes no GL calls itself. It may run again: the extension
// list and the capability bits handled here are rebuilt from the new input.
bool cGLDevice::probe(const ProbeInput& in) {
  mVendor = in.vendor ? in.vendor : "";
  mRenderer = in.renderer ? in.renderer : "";

  mpExtensionText = copyText(mpExtensionText, in.extensions);
  // The old names pointed into the text that copyText() just freed, so the count is reset before
  // anything looks one up.
  mExtensionCount = 0;
  if (mpExtensionText) {
    char* p = mpExtensionText;
    // Splits the private copy in place: each space becomes a terminator and mExtension points at
    // the pieces. "GL_A GL_B " yields two names, and the empty piece after the last space stops
    // the loop. Names beyond MAX_EXTENSIONS are not recorded, so hasExtension() does not find
    // them.
    while (mExtensionCount < MAX_EXTENSIONS) {
      char* end = std::strchr(p, ' ');
      if (end) *end = '\0';
      if (*p == '\0') break;  // an empty name ends the list
      mExtension[mExtensionCount++] = p;
      if (!end) break;
      p = end + 1;
    }
  }

  // Needs the split list above. 1.0 means no anisotropic filtering.
  mMaxAnisotropy = hasExtension("GL_EXT_texture_filter_anisotropic") ? in.maxAnisotropy : 1.0f;
  mMaxVertexAttribs = in.maxVertexAttribs;
  mMaxCombinedTextureImageUnits = in.maxCombinedTextureImageUnits;
  mMaxVertexTextureImageUnits = in.maxVertexTextureImageUnits;
  mMaxVertexUniformVectors = in.maxVertexUniformVectors;
  mMaxFragmentUniformVectors = in.maxFragmentUniformVectors;
  mMaxVaryingVectors = in.maxVaryingVectors;
  mMaxTextureSize = in.maxTextureSize;
  // setCurrent() may have run before the limit was known, so a current device passes it on again.
  if (spDevice == this) native::movie::setDeviceMaxTextureSize(mMaxTextureSize);

  mCaps &= ~0x3feu;  // bits 1-9
  // These bits come from the formats the driver lists, separately from the PVRTC extension bit set
  // below.
  for (s32 i = 0; i < in.compressedFormatCount && in.compressedFormats; ++i) {
    switch (u32(in.compressedFormats[i])) {
      case kPvrtcRgb4: mCaps |= GLCAP_PVRTC_RGB_4BPP; break;
      case kPvrtcRgba4: mCaps |= GLCAP_PVRTC_RGBA_4BPP; break;
      case kPvrtcRgb2: mCaps |= GLCAP_PVRTC_RGB_2BPP; break;
      case kPvrtcRgba2: mCaps |= GLCAP_PVRTC_RGBA_2BPP; break;
      default: break;
    }
  }

  static const struct {
    u32 bit;
    const char* name;
  } kExtensionBits[] = {
      {GLCAP_PVRTC, "GL_IMG_texture_compression_pvrtc"},
      {GLCAP_ETC1, "GL_OES_compressed_ETC1_RGB8_texture"},
      {GLCAP_ATC, "GL_AMD_compressed_ATC_texture"},
      {GLCAP_3DC, "GL_AMD_compressed_3DC_texture"},
      {GLCAP_DEPTH_TEXTURE, "GL_OES_depth_texture"},
      {GLCAP_DEPTH24, "GL_OES_depth24"},
      {GLCAP_SHADOW_SAMPLERS, "GL_EXT_shadow_samplers"},
      {GLCAP_DEPTH_NONLINEAR, "GL_NV_depth_nonlinear"},
      {GLCAP_PACKED_DEPTH_STENCIL, "GL_OES_packed_depth_stencil"},
  };
  // Each bit is written both ways, so an earlier probe leaves nothing behind.
  for (const auto& e : kExtensionBits) {
    if (hasExtension(e.name))
      mCaps |= e.bit;
    else
      mCaps &= ~e.bit;
  }
  mCaps |= GLCAP_PROGRAMS_AT_LOAD;
  if (hasExtension("GL_OES_vertex_array_object"))
    mCaps |= GLCAP_VERTEX_ARRAY_OBJECT;
  else
    mCaps &= ~GLCAP_VERTEX_ARRAY_OBJECT;
  // False only when the extension text could not be copied; a device without extensions still
  // succeeds.
  return mpExtensionText != nullptr;
}

// Compares whole names, so "GL_OES_depth_texture" is not found through
// "GL_OES_depth_texture_cube_map". It is a linear search, meant for setup more than for each draw.
bool cGLDevice::hasExtension(const char* name) const {
  if (!name) return false;
  for (u32 i = 0; i < mExtensionCount; ++i)
    if (std::strcmp(mExtension[i], name) == 0) return true;
  return false;
}
