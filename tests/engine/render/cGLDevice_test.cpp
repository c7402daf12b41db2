/*
 * Checks how cGLDevice turns a probe, of the live context or of an injected ProbeInput, into
 * strings, limits and capability bits, and then covers the pixel-format size table and the back
 * buffer from create to destroy. The injected tests need no GL context because the input carries
 * the values a driver would report. The movie test and the back-buffer test work on shared state,
 * namely the current device, the manual clock and the current state cache, and reset it before
 * they end.
 */
#include "engine/render/cGLDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/cGLBackBuffer.h"
#include "engine/core/NativeTime.h"
#include "engine/render/cGLStateCache.h"
#include "platform/ios/NativeMovie.h"
#include "platform/ios/iOSGLView.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/Mp4Builder.h"

namespace {

// Ends each name with a space, the last included: manyNames(2) gives "GL_TEST_ext0 GL_TEST_ext1 ".
std::string manyNames(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += "GL_TEST_ext" + std::to_string(i) + " ";
  return s;
}

TEST(cGLDevice, ProbesTheRealContext) {
  KX_REQUIRE_GL();
  cGLDevice device;
  ASSERT_TRUE(device.probe());
  EXPECT_STRNE(device.getVendor(), "");
  EXPECT_STRNE(device.getRenderer(), "");
  EXPECT_GT(device.getExtensionCount(), 0u);
  EXPECT_LE(device.getExtensionCount(), cGLDevice::MAX_EXTENSIONS);
  EXPECT_GT(device.getMaxTextureSize(), 0);
  // Eight is the least that OpenGL ES 2.0 allows for both of these limits, so the checks hold on
  // any conforming driver.
  EXPECT_GE(device.getMaxVertexAttribs(), 8);
  EXPECT_GE(device.getMaxCombinedTextureImageUnits(), 8);
  EXPECT_TRUE(device.hasCap(GLCAP_PROGRAMS_AT_LOAD));
  // Mesa lists these, and the vertex-array calls come through the platform.
  EXPECT_TRUE(device.hasExtension("GL_OES_vertex_array_object"));
  EXPECT_TRUE(device.hasCap(GLCAP_VERTEX_ARRAY_OBJECT));
  EXPECT_NE(gGLFunctions.genVertexArrays, nullptr);
  EXPECT_NE(gGLFunctions.discardFramebuffer, nullptr);
  EXPECT_TRUE(device.hasCap(GLCAP_DEPTH_TEXTURE | GLCAP_DEPTH24 | GLCAP_PACKED_DEPTH_STENCIL));
  // The test context offers no PVRTC, so that bit is covered with an injected extension string
  // further down.
  EXPECT_FALSE(device.hasCap(GLCAP_PVRTC));
  // The limit means something only where the extension is listed; the extension itself requires at
  // least 2.0, hence more than 1.
  if (device.hasExtension("GL_EXT_texture_filter_anisotropic")) {
    EXPECT_GT(device.getMaxAnisotropy(), 1.0f);
  }
  // A 3.x context gives the stand-ins of the APPLE multisample calls.
  if (kxtest::glView()->getContextVersion() >= 3) {
    EXPECT_NE(gGLFunctions.renderbufferStorageMultisample, nullptr);
    EXPECT_NE(gGLFunctions.blitFramebuffer, nullptr);
  }
}

TEST(cGLDevice, KeepsTheFirst128Extensions) {
  const std::string names = manyNames(200);
  cGLDevice::ProbeInput in;
  in.extensions = names.c_str();
  cGLDevice device;
  device.probe(in);
  EXPECT_EQ(device.getExtensionCount(), 128u);
  EXPECT_TRUE(device.hasExtension("GL_TEST_ext0"));
  EXPECT_TRUE(device.hasExtension("GL_TEST_ext127"));
  // The 129th name, the first one dropped. It is still in the input string, so the lookup must go
  // to the stored list and not search the raw text.
  EXPECT_FALSE(device.hasExtension("GL_TEST_ext128"));
  EXPECT_FALSE(device.hasExtension("GL_TEST_ext"));  // exact names only
}

TEST(cGLDevice, AnEmptyNameEndsTheList) {
  cGLDevice::ProbeInput in;
  // The two spaces enclose an empty name. Parsing stops there, so the count is 1 and the extension
  // behind the gap sets no capability.
  in.extensions = "GL_OES_depth24  GL_OES_vertex_array_object";
  cGLDevice device;
  device.probe(in);
  EXPECT_EQ(device.getExtensionCount(), 1u);
  EXPECT_TRUE(device.hasCap(GLCAP_DEPTH24));
  EXPECT_FALSE(device.hasCap(GLCAP_VERTEX_ARRAY_OBJECT));
}

TEST(cGLDevice, InjectedLimitsAndCapabilities) {
  // The first two formats account for the two PVRTC format bits expected below; 0x1234 matches no
  // capability and must be passed over without effect.
  const s32 formats[] = {0x8C00, 0x8C03, 0x1234};
  cGLDevice::ProbeInput in;
  in.vendor = "Test";
  in.renderer = "Injected";
  in.extensions = "GL_IMG_texture_compression_pvrtc GL_OES_vertex_array_object GL_EXT_shadow_samplers";
  in.maxAnisotropy = 16.0f;  // ignored: the anisotropy extension is not listed
  in.maxTextureSize = 1024;
  in.maxVertexUniformVectors = 128;
  in.compressedFormats = formats;
  in.compressedFormatCount = 3;
  cGLDevice device;
  device.probe(in);
  EXPECT_STREQ(device.getVendor(), "Test");
  EXPECT_STREQ(device.getRenderer(), "Injected");
  EXPECT_EQ(device.getMaxTextureSize(), 1024);
  EXPECT_EQ(device.getMaxVertexUniformVectors(), 128);
  EXPECT_EQ(device.getMaxAnisotropy(), 1.0f);
  // Compares the whole mask, so a stray bit fails too. GLCAP_PROGRAMS_AT_LOAD is present although
  // nothing in the input asks for it.
  EXPECT_EQ(device.getCaps(), GLCAP_VERTEX_ARRAY_OBJECT | GLCAP_PVRTC | GLCAP_PVRTC_RGB_4BPP |
                                  GLCAP_PVRTC_RGBA_2BPP | GLCAP_SHADOW_SAMPLERS | GLCAP_PROGRAMS_AT_LOAD);
  // A second probe replaces everything the first one set.
  cGLDevice::ProbeInput again;
  again.extensions = "GL_EXT_texture_filter_anisotropic";
  again.maxAnisotropy = 8.0f;
  device.probe(again);
  EXPECT_EQ(device.getMaxAnisotropy(), 8.0f);
  EXPECT_EQ(device.getCaps(), GLCAP_PROGRAMS_AT_LOAD);
  EXPECT_STREQ(device.getVendor(), "");
}

// The movie player takes its texture limit from the current device: what it
// was probed with, and none once no device is current.
TEST(cGLDevice, TheCurrentDevicesTextureLimitBoundsMoviePictures) {
  namespace mv = native::movie;
  KxTestFileRoot root;
  const std::vector<u8> bytes = kxtest::Mp4Builder().build();  // 160 x 96
  root.write("limit.mp4", std::string(bytes.begin(), bytes.end()));
  const std::string path = root.at("limit.mp4");
  nativeSetManualClock(true, 1000000000u);
  mv::init();
  // Zero sets no bound of the player's own: with no device current, the 160-pixel movie still
  // opens.
  mv::setMaxTextureSize(0);
  // Ready (3) or refused back to idle (0).
  auto settle = [&] {
    // A failed open gives -1, which matches neither of the expected states.
    if (!mv::open(path.c_str(), 1)) return -1;
    mv::update();
    EXPECT_TRUE(mv::waitForReadiness(20000));
    // State 2 may need further updates to pass. Three at most, so a stuck player fails the
    // comparison instead of hanging the test.
    for (int i = 0; i < 3 && mv::getState() == 2; ++i) mv::update();
    const s32 state = mv::getState();
    mv::close();
    mv::update();
    return state;
  };
  cGLDevice* const before = cGLDevice::get();
  {
    // The inner scope destroys the device while it is still current, which the checks after the
    // block rely on.
    cGLDevice device;
    cGLDevice::setCurrent(&device);
    cGLDevice::ProbeInput in;
    in.maxTextureSize = 128;
    device.probe(in);
    EXPECT_EQ(settle(), 0);
    // The bound is inclusive: the picture is 160 wide, so 128 refuses it and 160 lets it in.
    in.maxTextureSize = 160;
    device.probe(in);
    EXPECT_EQ(settle(), 3);
    // Back to the refusing limit before the device is detached, so that a state of 3 can only come
    // from there being no current device.
    in.maxTextureSize = 128;
    device.probe(in);
    cGLDevice::setCurrent(nullptr);
    EXPECT_EQ(settle(), 3);
    cGLDevice::setCurrent(&device);
    EXPECT_EQ(settle(), 0);
  }
  // The device went away while current.
  EXPECT_EQ(cGLDevice::get(), nullptr);
  EXPECT_EQ(settle(), 3);
  cGLDevice::setCurrent(before);
  mv::term();
  nativeSetManualClock(false);
}

TEST(cGLPixelFormat, LevelSizes) {
  // Sizes follow from bits per texel, rounded up to whole blocks and to a minimum. Format 12 at 32
  // x 32 is 1024 texels of 2 bits, 256 bytes; at 8 x 4 that gives 8 bytes, raised to 32. Format 17
  // at 1 x 1 still takes a full 2 x 1 block of 4 bytes.
  struct Case {
    u32 format, w, h, bytes;
  } cases[] = {
      {13, 8, 8, 32}, {13, 4, 4, 32}, {13, 2, 2, 32}, {13, 1, 1, 32},  // PVRTC 4 bpp: minimum and block
      {12, 32, 32, 256}, {12, 8, 4, 32},                               // PVRTC 2 bpp, 8 x 4 blocks
      {0, 4, 2, 32}, {0, 1, 1, 4}, {5, 3, 3, 18}, {15, 1, 1, 1},
      {17, 1, 1, 4}, {17, 4, 2, 16},                                   // 4:2:2 in 2 x 1 blocks
  };
  for (const Case& c : cases)
    EXPECT_EQ(gGLPixelFormat[c.format].getLevelSize(c.w, c.h), c.bytes) << c.format << " " << c.w << "x" << c.h;
  EXPECT_TRUE(gGLPixelFormat[11].isCompressed());
  // Being sized in blocks does not make a format compressed.
  EXPECT_FALSE(gGLPixelFormat[17].isCompressed());
  // The table has one entry past the last format, marked by an internal format of all ones.
  EXPECT_EQ(gGLPixelFormat[GL_PIXEL_FORMAT_COUNT].internalFormat, ~0u);
  EXPECT_EQ(gGLPixelFormat[19].sizedFormat, 0x88F0u);
}

TEST(cGLBackBuffer, TakesTheViewsStorageAndPresents) {
  KX_REQUIRE_GL();
  cGLStateCache cache;
  cache.init(getGLAllocator());
  cGLBackBuffer back;
  // Read before create(), which presents once itself.
  const u32 presents = kxtest::glView()->getPresentCount();
  ASSERT_TRUE(back.create());
  EXPECT_EQ(back.getStorageWidth(), 480);
  EXPECT_EQ(back.getStorageHeight(), 320);
  EXPECT_EQ(kxtest::glView()->getPresentCount(), presents + 1);
  EXPECT_EQ(cGLBackBuffer::getFrameBufferName(), back.getFrameBuffer());
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  u8 p[4];
  kxtest::readPixel(10, 10, p);
  EXPECT_TRUE(kxtest::pixelNear(p, 0, 0, 0, 0));

  // begin() sets the size that is drawn at; the storage stays 480 x 320.
  back.begin(240, 160);
  EXPECT_EQ(back.getWidth(), 240);
  EXPECT_EQ(cache.getDrawFramebuffer(), back.getFrameBuffer());
  EXPECT_EQ(cache.getRenderbuffer(), 0u);
  glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  back.present();
  EXPECT_EQ(kxtest::glView()->getPresentCount(), presents + 2);
  // The last pixel of the storage, well outside 240 x 160. glClear ignores the viewport but obeys
  // the scissor, so green here shows that no scissor of the smaller size was in force.
  kxtest::readPixel(479, 319, p);
  EXPECT_TRUE(kxtest::pixelNear(p, 0, 255, 0, 255));
  back.destroy();
  EXPECT_EQ(cGLBackBuffer::getFrameBufferName(), 0u);
  // The cache is a local, so no current pointer may outlive it.
  cGLStateCache::setCurrent(nullptr);
}

}  // namespace
