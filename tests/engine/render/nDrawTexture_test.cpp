#include "engine/render/nDrawTexture.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/render/cGLDevice.h"
#include "engine/render/cGLObject.h"
#include "engine/render/cGLTexture.h"
#include "engine/render/nPvrtc.h"
#include "engine/render/sRender.h"
#include "tests/engine/render/RenderTestEnvironment.h"

namespace {

class TextureFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    render = new sRender;
  }
  void TearDown() override { delete render; }
  void drain() { render->getRing().drain(); }
  u32 pending() { return render->getRing().getPendingCount(); }
  // The RGBA pixel at (x, y) of level `level` of a 2-D texture.
  void texel(nDraw::Texture* t, u32 level, s32 x, s32 y, u8 out[4]) {
    auto* gl = static_cast<cGLTexture*>(t->getGLObject());
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl->getName(), GLint(level));
    kxtest::readPixel(x, y, out);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fb);
    render->getStateCache().init(getGLAllocator());
  }
  void done(nDraw::Texture* t) {
    t->release();
    drain();
  }
  sRender* render = nullptr;
};

TEST_F(TextureFixture, TheDescriptorClampsTheChainAndTakesSamplesFromMisc) {
  struct Case {
    u32 width, height, levels, format, misc;
    u32 wantLevels, wantSamples;
    bool renderBuffer;
  };
  const Case cases[] = {
      {4, 4, 10, 0, 0, 3, 1, false},   // down to 1 x 1 only
      {1, 1, 5, 0, 0, 1, 1, false},
      {8, 8, 0, 0, 0, 0, 1, false},    // 0 stays 0
      {8, 2, 4, 0, 0, 4, 1, false},    // the longer side decides
      {16, 16, 1, 0, 0x24, 1, 4, true},
      {16, 16, 1, 0, 0x14, 1, 2, true},
      {16, 16, 1, 0, 0x04, 1, 1, true},
      {16, 16, 1, 0, 0x20, 1, 1, false},  // samples only for render buffers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " levels " << c.levels << " misc " << c.misc);
    auto* t = new nDraw::Texture(c.width, c.height, c.levels, c.format, c.misc, nullptr);
    EXPECT_EQ(t->getLevelCount(), c.wantLevels);
    EXPECT_EQ(t->getSampleCount(), c.wantSamples);
    EXPECT_EQ(t->isRenderBuffer(), c.renderBuffer);
    EXPECT_EQ(t->getMisc(), c.misc & 0xf);
    EXPECT_EQ(t->getBitsPerPixel(), gGLPixelFormat[c.format].bitsPerPixel);
    ASSERT_NE(t->getGLObject(), nullptr);
    EXPECT_EQ(t->getGLObject()->getKind(), u32(c.renderBuffer ? GLOBJ_RENDER_BUFFER : GLOBJ_TEXTURE));
    done(t);
  }
}

TEST_F(TextureFixture, LevelSizesRoundRowsAndKeepTheMinimum) {
  struct Case {
    u32 format, kind, width, height, level, want;
  };
  const Case cases[] = {
      {11, nDraw::TEXTURE_2D, 2, 2, 0, 32},        // PVRTC 4 bpp: 16 bytes raised to 32
      {11, nDraw::TEXTURE_2D, 32, 32, 0, 512},
      {0, nDraw::TEXTURE_2D, 256, 256, 2, 64 * 64 * 4},
      {0, nDraw::TEXTURE_CUBE, 8, 8, 1, 4 * 4 * 4 * 6},
      {15, nDraw::TEXTURE_2D, 2, 2, 0, 8},         // 8-bit rows of 2 become 4 bytes
      {5, nDraw::TEXTURE_2D, 4, 4, 3, 4},          // 1 x 1 at 16 bits: one padded row
      {0, nDraw::TEXTURE_2D, 4, 4, 40, 4},         // past any chain: the smallest level
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.width << "x" << c.height << " level " << c.level);
    EXPECT_EQ(nDraw::Texture::getLevelSize(c.format, c.kind, c.width, c.height, c.level), c.want);
  }
  EXPECT_EQ(nDraw::Texture::getLevelWidth(10, 64, 4), 8u);  // block 8 x 4
  EXPECT_EQ(nDraw::Texture::getLevelHeight(10, 64, 5), 4u);
  EXPECT_EQ(nDraw::Texture::getLevelWidth(0, 256, 2), 64u);
  EXPECT_EQ(nDraw::Texture::getInternalFormat(0), u32(GL_RGBA));
}

TEST_F(TextureFixture, AStaticTextureUploadsEveryLevelFromItsCopy) {
  // 4 x 4 and 2 x 2 and 1 x 1, each level one colour.
  std::vector<u8> data;
  const u8 colours[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
  for (u32 level = 0, side = 4; level < 3; ++level, side /= 2)
    for (u32 i = 0; i < side * side; ++i) data.insert(data.end(), colours[level], colours[level] + 4);
  auto* t = new nDraw::Texture(4, 4, 3, 0, 0u, data.data());
  data.assign(data.size(), 0);  // the texture kept its own copy
  EXPECT_EQ(t->getTotalSize(), u32((16 + 4 + 1) * 4));
  EXPECT_EQ(pending(), 1u);
  drain();
  for (u32 level = 0; level < 3; ++level) {
    u8 px[4];
    texel(t, level, 0, 0, px);
    EXPECT_TRUE(kxtest::pixelNear(px, colours[level][0], colours[level][1], colours[level][2], 255, 0)) << level;
  }
  // A static texture has no CPU copy to write: the record stays as it was.
  nDraw::Texture::LockRecord* r = t->lock(nDraw::LOCK_READ, 1);
  EXPECT_EQ(r->pData, nullptr);
  t->unlock();
  EXPECT_EQ(pending(), 0u);
  done(t);
}

// Print images are read on the CPU: static 2-D textures of the RGBA formats
// 1 and 2 keep their pixels for a read lock; other static textures do not.
TEST_F(TextureFixture, AStaticRgbaTextureKeepsItsPixelsForAReadLock) {
  struct Case {
    u32 format;
    bool cube;
    bool kept;
  };
  const Case cases[] = {{1, false, true}, {2, false, true}, {0, false, false}, {1, true, false}};
  for (const Case& c : cases) {
    const u32 faces = c.cube ? 6 : 1;
    std::vector<u8> data;
    for (u32 f = 0; f < faces; ++f)
      for (u32 i = 0; i < 16 + 4; ++i) data.insert(data.end(), {u8(i), u8(f), 7, 255});
    auto* t = c.cube ? new nDraw::Texture(4, 2, c.format, 0, data.data())
                     : new nDraw::Texture(4, 4, 2, c.format, 0u, data.data());
    const std::vector<u8> original = data;
    data.assign(data.size(), 0);
    drain();
    nDraw::Texture::LockRecord* r = t->lock(nDraw::LOCK_READ, 1);
    if (c.kept) {
      ASSERT_NE(r->pData, nullptr) << c.format;
      EXPECT_EQ(r->pitch, 8u);
      EXPECT_TRUE(std::equal(r->pData, r->pData + 16, original.begin() + 64)) << c.format;
    } else {
      EXPECT_EQ(r->pData, nullptr) << c.format << c.cube;
    }
    t->unlock();
    EXPECT_EQ(pending(), 0u);  // a read queues no upload
    if (c.kept) {
      // The device's own copy was uploaded: level 0 shows the file's pixel.
      u8 px[4];
      texel(t, 0, 3, 0, px);
      EXPECT_TRUE(kxtest::pixelNear(px, 3, 0, 7, 255, 0));
      // A restore from new data is what a read then gives.
      ASSERT_TRUE(t->unloadDevice());
      std::vector<u8> fresh(original.size(), 9);
      ASSERT_TRUE(t->restore(fresh.data()));
      drain();
      r = t->lock(nDraw::LOCK_READ, 0);
      ASSERT_NE(r->pData, nullptr);
      EXPECT_EQ(r->pData[5], 9);
      t->unlock();
    }
    done(t);
  }
}

TEST_F(TextureFixture, ADynamicTextureUpdatesTheLockedLevel) {
  auto* t = new nDraw::Texture(4, 4, 3, 0, nDraw::USAGE_DYNAMIC, nullptr);
  drain();
  nDraw::Texture::LockRecord* r = t->lock(nDraw::LOCK_WRITE, 1);
  ASSERT_NE(r->pData, nullptr);
  EXPECT_EQ(r->level, 1u);
  EXPECT_EQ(r->pitch, 8u);  // 2 pixels of 4 bytes
  for (u32 i = 0; i < 4; ++i) {
    r->pData[i * 4 + 0] = 10;
    r->pData[i * 4 + 1] = 20;
    r->pData[i * 4 + 2] = 30;
    r->pData[i * 4 + 3] = 255;
  }
  t->unlock();
  EXPECT_EQ(pending(), 1u);
  drain();
  u8 px[4];
  texel(t, 1, 1, 1, px);
  EXPECT_TRUE(kxtest::pixelNear(px, 10, 20, 30, 255, 0));
  done(t);
}

// The texture goes before the ring has run its update: the data must outlive it.
TEST_F(TextureFixture, AnUpdateQueuedByATextureDeletedAtOnceStillReadsItsData) {
  auto* t = new nDraw::Texture(2, 2, 1, 0, nDraw::USAGE_DYNAMIC, nullptr);
  drain();
  nDraw::Texture::LockRecord* r = t->lock(nDraw::LOCK_WRITE, 0);
  ASSERT_NE(r->pData, nullptr);
  for (u32 i = 0; i < 16; ++i) r->pData[i] = 77;
  t->unlock();
  delete t;  // as a release of a texture no frame used
  EXPECT_EQ(pending(), 2u);  // the update, then the device object's release
  drain();
}

TEST_F(TextureFixture, UnloadAndRestoreRebuildTheDeviceObject) {
  const u8 white[4] = {255, 255, 255, 255};
  auto* t = new nDraw::Texture(1, 1, 1, 0, 0u, white);
  EXPECT_FALSE(t->restore(white));  // never unloaded: nothing queued
  EXPECT_EQ(pending(), 1u);
  drain();
  EXPECT_TRUE(t->unloadDevice());
  EXPECT_TRUE(t->isUnloaded());
  EXPECT_EQ(t->getGLObject(), nullptr);
  EXPECT_FALSE(t->unloadDevice());
  drain();
  const u8 grey[4] = {128, 128, 128, 255};
  EXPECT_TRUE(t->restore(grey));
  EXPECT_FALSE(t->isUnloaded());
  ASSERT_NE(t->getGLObject(), nullptr);
  drain();
  u8 px[4];
  texel(t, 0, 0, 0, px);
  EXPECT_TRUE(kxtest::pixelNear(px, 128, 128, 128, 255, 0));
  done(t);
}

TEST_F(TextureFixture, PropertiesAreReadOnlyGetters) {
  auto* t = new nDraw::Texture(32, 16, 1, 7, 0u, nullptr);
  EXPECT_FLOAT_EQ(t->getTexCoordU(8.0f), 0.25f);
  EXPECT_FLOAT_EQ(t->getTexCoordV(8.0f), 0.5f);
  EXPECT_EQ(t->getPitch(0), 64u);
  done(t);
}

TEST(SamplerState, TheDescriptorGivesFiltersWrapsAndAnisotropy) {
  struct Case {
    u32 filter, u, v, w;
    u32 min, mag, wrapU, wrapV, wrapW;
  };
  const Case cases[] = {
      {0, 0, 1, 2, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE},
      {3, 3, 4, 0, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT, GL_REPEAT},
      {6, 5, 7, 2, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, 0, 0, GL_CLAMP_TO_EDGE},
      {8, 0, 0, 0, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT, GL_REPEAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    nDraw::SamplerState::Descriptor d{};
    d.word = c.filter | c.u << 8 | c.v << 11 | c.w << 14 | 16u << 17;
    d.fourth = 3.75f;
    nDraw::SamplerState s(d);
    EXPECT_EQ(s.getMinFilter(), c.min);
    EXPECT_EQ(s.getMagFilter(), c.mag);
    EXPECT_EQ(s.getWrapU(), c.wrapU);
    EXPECT_EQ(s.getWrapV(), c.wrapV);
    EXPECT_EQ(s.getWrapW(), c.wrapW);
    EXPECT_EQ(s.getMaxAnisotropy(), 16u);
    EXPECT_EQ(s.getFourth(), 3);
  }
  nDraw::SamplerState::Descriptor nan{};
  nan.fourth = __builtin_nanf("");
  EXPECT_EQ(nDraw::SamplerState(nan).getFourth(), 0);
}

}  // namespace

namespace {

// Draws read the sampler word themselves; mirrored modes repeat on GL.
TEST_F(TextureFixture, ApplyingASamplerWordSetsTheTexturesParameters) {
  struct Case {
    u32 filter, u, v, levels;
    GLint min, mag, wrapS, wrapT;
  };
  const Case cases[] = {
      {0, 0, 1, 3, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT},
      {3, 2, 3, 3, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
      {4, 4, 2, 3, GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST, GL_REPEAT, GL_CLAMP_TO_EDGE},
      {8, 1, 0, 1, GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT},  // one level: no mip filter
      {2, 0, 0, 1, GL_NEAREST, GL_LINEAR, GL_REPEAT, GL_REPEAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    auto* t = new nDraw::Texture(4, 4, c.levels, 0, 0u, nullptr);
    drain();
    auto* gl = static_cast<cGLTexture*>(t->getGLObject());
    gl->applySampler(c.filter | c.u << 8 | c.v << 11 | 4u << 17, 2.0f);
    glBindTexture(GL_TEXTURE_2D, gl->getName());
    GLint min = 0, mag = 0, s = 0, tt = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &tt);
    EXPECT_EQ(min, c.min);
    EXPECT_EQ(mag, c.mag);
    EXPECT_EQ(s, c.wrapS);
    EXPECT_EQ(tt, c.wrapT);
    render->getStateCache().init(getGLAllocator());
    done(t);
  }
}

}  // namespace

namespace {

TEST_F(TextureFixture, The422FormatIsExpandedToRGBWhereTheDeviceLacksIt) {
  if (render->getDevice().hasExtension("GL_APPLE_rgb_422")) GTEST_SKIP() << "the device has the format";
  // Two pairs of pixels per row: luma, then Cb (even) or Cr (odd).
  const u8 row[8] = {10, 200, 20, 100, 30, 50, 40, 60};
  std::vector<u8> data;
  data.insert(data.end(), row, row + 8);
  data.insert(data.end(), row, row + 8);
  auto* t = new nDraw::Texture(4, 2, 1, 17, 0u, data.data());
  drain();
  u8 px[4];
  const u8 want[4][3] = {{100, 10, 200}, {100, 20, 200}, {60, 30, 50}, {60, 40, 50}};
  for (s32 x = 0; x < 4; ++x) {
    texel(t, 0, x, 1, px);
    EXPECT_TRUE(kxtest::pixelNear(px, want[x][0], want[x][1], want[x][2], 255, 0)) << x;
  }
  done(t);
}

}  // namespace

namespace {

TEST_F(TextureFixture, PvrtcFourBitsIsDecodedWhereTheDeviceLacksIt) {
  if (render->getDevice().hasCap(GLCAP_PVRTC)) GTEST_SKIP() << "the device has the format";
  // 8 x 8 RGB 4 bpp: four blocks, A opaque green, modulation all A.
  std::vector<u8> data(32, 0);
  for (u32 b = 0; b < 4; ++b) {
    const u32 colour = 0x80008000u | (31u << 5);
    for (u32 i = 0; i < 4; ++i) data[b * 8 + 4 + i] = u8(colour >> (8 * i));
  }
  auto* t = new nDraw::Texture(8, 8, 1, 11, 0u, data.data());
  drain();
  u8 px[4];
  texel(t, 0, 5, 3, px);
  EXPECT_TRUE(kxtest::pixelNear(px, 0, 255, 0, 255, 4));
  done(t);
}

}  // namespace

namespace {

// 16 x 8 at 2 bpp with its 8 x 4 level: four words per level, A translucent
// red (alpha 238), B opaque blue. Level 0 shows B in the top two rows of each
// block and A below; level 1 shows A. The RGB format drops alpha.
TEST_F(TextureFixture, PvrtcTwoBitsIsDecodedAtCreationAndUpdate) {
  if (render->getDevice().hasCap(GLCAP_PVRTC)) GTEST_SKIP() << "the device has the format";
  auto words = [](u32 modulation) {
    std::vector<u8> out;
    for (u32 i = 0; i < 4; ++i)
      for (u32 v : {modulation, 0x801F7F00u})
        for (u32 b = 0; b < 4; ++b) out.push_back(u8(v >> (8 * b)));
    return out;
  };
  for (u32 format : {12u, 10u}) {
    SCOPED_TRACE(testing::Message() << "format " << format);
    const u8 alpha = format == 12 ? 238 : 255;
    std::vector<u8> data = words(0x0000ffff);
    const std::vector<u8> level1 = words(0);
    data.insert(data.end(), level1.begin(), level1.end());
    auto* t = new nDraw::Texture(16, 8, 2, format, 0u, data.data());
    drain();
    u8 px[4];
    const struct {
      u32 level;
      s32 x, y;
      u8 r, b, a;
    } probes[] = {{0, 0, 0, 0, 255, 255}, {0, 13, 5, 0, 255, 255}, {0, 3, 2, 255, 0, alpha},
                  {0, 10, 7, 255, 0, alpha}, {1, 0, 0, 255, 0, alpha}, {1, 7, 3, 255, 0, alpha}};
    for (const auto& p : probes) {
      texel(t, p.level, p.x, p.y, px);
      EXPECT_TRUE(kxtest::pixelNear(px, p.r, 0, p.b, p.a, 0)) << "level " << p.level << " at " << p.x << "," << p.y;
    }
    done(t);

    auto* dynamic = new nDraw::Texture(16, 8, 1, format, nDraw::USAGE_DYNAMIC, nullptr);
    drain();
    nDraw::Texture::LockRecord* r = dynamic->lock(nDraw::LOCK_WRITE, 0);
    ASSERT_NE(r->pData, nullptr);
    const std::vector<u8> blue = words(0xffffffff);
    std::copy(blue.begin(), blue.end(), r->pData);
    dynamic->unlock();
    drain();
    texel(dynamic, 0, 6, 3, px);
    EXPECT_TRUE(kxtest::pixelNear(px, 0, 0, 255, 255, 0));
    done(dynamic);
  }
}

}  // namespace

namespace {

// Levels narrower or shorter than the format's blocks take the bytes the
// file layout gives them (rows raised to 4 bytes); the device must find every
// later level where the file puts it. Each level, read back whole, is the
// decoding of exactly its own bytes.
TEST_F(TextureFixture, NarrowPvrtcLevelsComeFromTheirOwnBytesAtBothRates) {
  if (render->getDevice().hasCap(GLCAP_PVRTC)) GTEST_SKIP() << "the device has the format";
  struct Case {
    u32 format, bitsPerPixel, width, height;
  };
  const Case cases[] = {{12, 2, 32, 128}, {10, 2, 32, 128}, {13, 4, 16, 64}, {11, 4, 16, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << c.width << " x " << c.height);
    u32 levels = 1;
    while ((c.width >> (levels - 1)) > 1 || (c.height >> (levels - 1)) > 1) ++levels;
    std::vector<u8> data;
    std::vector<u32> offsets;
    u32 seed = 12345 + c.format;
    for (u32 level = 0; level < levels; ++level) {
      offsets.push_back(u32(data.size()));
      const u32 size = nDraw::Texture::getLevelSize(c.format, nDraw::TEXTURE_2D, c.width, c.height, level);
      for (u32 i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        data.push_back(u8(seed >> 24));
      }
    }
    nDraw::Texture::Desc desc;
    desc.width = c.width;
    desc.height = c.height;
    desc.levels = levels;
    desc.format = c.format;
    ASSERT_EQ(data.size(), nDraw::Texture::getDataSize(desc));
    auto* t = new nDraw::Texture(c.width, c.height, levels, c.format, 0u, data.data());
    drain();
    auto* gl = static_cast<cGLTexture*>(t->getGLObject());
    for (u32 level = 0; level < levels; ++level) {
      const u32 w = std::max(c.width >> level, 1u), h = std::max(c.height >> level, 1u);
      const u32 size = nDraw::Texture::getLevelSize(c.format, nDraw::TEXTURE_2D, c.width, c.height, level);
      std::vector<u8> want(size_t(w) * h * 4);
      if (c.bitsPerPixel == 2)
        nPvrtc::decode2(data.data() + offsets[level], size, w, h, want.data());
      else
        nPvrtc::decode4(data.data() + offsets[level], size, w, h, want.data());
      if (c.format == 10 || c.format == 11)
        for (size_t i = 3; i < want.size(); i += 4) want[i] = 255;
      GLuint fb = 0;
      glGenFramebuffers(1, &fb);
      glBindFramebuffer(GL_FRAMEBUFFER, fb);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl->getName(), GLint(level));
      std::vector<u8> got(want.size());
      glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, got.data());
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glDeleteFramebuffers(1, &fb);
      render->getStateCache().init(getGLAllocator());
      EXPECT_EQ(got, want) << "level " << level << " (" << w << " x " << h << ")";
    }
    done(t);
  }
}

}  // namespace
