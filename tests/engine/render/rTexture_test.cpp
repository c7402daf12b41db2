#include "engine/render/rTexture.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/KxStream.h"
#include "engine/render/cGLObject.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sRender.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/support/TexBuilder.h"

namespace {

class TexFileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    render = new sRender;
  }
  void TearDown() override {
    rTexture::setTextureQuality(0);
    delete render;
  }
  bool load(rTexture& r, std::vector<u8>& file) {
    KxMemoryStream stream(file.data(), u32(file.size()), KxMemoryStream::READABLE);
    const bool ok = r.load(&stream);
    render->getRing().drain();
    return ok;
  }
  sRender* render = nullptr;
};

TEST_F(TexFileFixture, QualityDropsTheLargestLevels) {
  kxtest::TexHeader h;
  h.width = h.height = 256;
  h.levels = 9;
  auto file = kxtest::buildTex(h, kxtest::rgbaChain(256, 256, 9));
  rTexture::setTextureQuality(2);
  rTexture r;
  ASSERT_TRUE(load(r, file));
  nDraw::Texture* t = r.getTexture();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getWidth(), 64u);
  EXPECT_EQ(t->getHeight(), 64u);
  EXPECT_EQ(t->getLevelCount(), 7u);
  EXPECT_EQ(r.getWidth(), 64u);
  EXPECT_EQ(r.getLevelCount(), 7u);
  EXPECT_EQ(r.getSkippedSize(), u32(256 * 256 * 4 + 128 * 128 * 4));
  // The first level the texture holds is the file's third.
  GLuint fb = 0;
  glGenFramebuffers(1, &fb);
  glBindFramebuffer(GL_FRAMEBUFFER, fb);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                         static_cast<cGLTexture*>(t->getGLObject())->getName(), 0);
  u8 px[4];
  kxtest::readPixel(0, 0, px);
  EXPECT_TRUE(kxtest::pixelNear(px, 3, 3, 3, 3, 0));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fb);
  render->getStateCache().init();
}

TEST_F(TexFileFixture, QualityNeverEmptiesAChain) {
  struct Case {
    u32 levels, quality, wantLevels, wantWidth;
  };
  const Case cases[] = {{1, 5, 1, 16}, {5, 5, 1, 1}, {5, 9, 1, 1}, {5, 0, 5, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.levels << " levels, quality " << c.quality);
    kxtest::TexHeader h;
    h.width = h.height = 16;
    h.levels = c.levels;
    auto file = kxtest::buildTex(h, kxtest::rgbaChain(16, 16, c.levels));
    rTexture::setTextureQuality(c.quality);
    rTexture r;
    ASSERT_TRUE(load(r, file));
    EXPECT_EQ(r.getTexture()->getLevelCount(), c.wantLevels);
    EXPECT_EQ(r.getTexture()->getWidth(), c.wantWidth);
  }
}

TEST_F(TexFileFixture, BadFilesFailAndKeepNothing) {
  kxtest::TexHeader good;
  good.width = good.height = 8;
  good.levels = 4;
  const auto data = kxtest::rgbaChain(8, 8, 4);
  struct Case {
    const char* what;
    kxtest::TexHeader header;
    size_t cut;  // bytes taken off the end
  };
  std::vector<Case> cases;
  cases.push_back({"version 8", good, 0});
  cases.back().header.version = 8;
  cases.push_back({"wrong magic", good, 0});
  cases.back().header.magic = 0x20584554 ^ 1;
  cases.push_back({"format past the table", good, 0});
  cases.back().header.format = 21;
  cases.push_back({"last level short by one byte", good, 1});
  cases.push_back({"header only", good, data.size()});
  cases.push_back({"cube without its faces", good, 0});
  cases.back().header.kind = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto file = kxtest::buildTex(c.header, data);
    file.resize(file.size() - c.cut);
    rTexture r;
    EXPECT_FALSE(load(r, file));
    EXPECT_EQ(r.getTexture(), nullptr);
  }
  std::vector<u8> tiny = {'T', 'E', 'X', ' ', 9, 0};
  rTexture r;
  EXPECT_FALSE(load(r, tiny));
}

TEST_F(TexFileFixture, UnloadAndRestoreFromTheFile) {
  kxtest::TexHeader h;
  h.width = h.height = 4;
  h.levels = 3;
  auto file = kxtest::buildTex(h, kxtest::rgbaChain(4, 4, 3));
  rTexture r;
  ASSERT_TRUE(load(r, file));
  KxMemoryStream stream(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  EXPECT_FALSE(r.restore(&stream));  // not unloaded
  EXPECT_TRUE(r.unload());
  EXPECT_TRUE(r.getState() & cResource::STATE_UNLOADED);
  EXPECT_FALSE(r.unload());
  EXPECT_TRUE(r.getState() & cResource::STATE_UNLOADED);
  render->getRing().drain();
  KxMemoryStream again(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(r.restore(&again));
  EXPECT_FALSE(r.getState() & cResource::STATE_UNLOADED);
  render->getRing().drain();
  ASSERT_NE(r.getTexture()->getGLObject(), nullptr);
  EXPECT_TRUE(r.getTexture()->getGLObject()->isCreated());

  // A file cut down since the load cannot restore it.
  ASSERT_TRUE(r.unload());
  KxMemoryStream cut(file.data(), u32(file.size() - 8), KxMemoryStream::READABLE);
  EXPECT_FALSE(r.restore(&cut));
  EXPECT_TRUE(r.getState() & cResource::STATE_UNLOADED);
  EXPECT_STREQ(r.getExtension(), "tex");
  EXPECT_TRUE(r.getAttr() & cResource::ATTR_NATIVE);
}

}  // namespace
