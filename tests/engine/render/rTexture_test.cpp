#include "engine/render/rTexture.h"

#include <gtest/gtest.h>

#include "engine/render/cGLObject.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rRenderTargetTexture.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/support/KxResourceFixture.h"
#include "tests/support/KxTexBuilder.h"

namespace {

class TextureResourceTest : public KxResourceFixture {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    KxResourceFixture::SetUp();
  }
  template <class T = rTexture>
  T* requestTexture(const char* path, u32 flags = sResource::REQUEST_NOW) {
    return static_cast<T*>(mpManager->requestResource(&T::DTI, path, flags));
  }
  // A 4 x 2 texture of one colour and its half-size level.
  static KxTexBuilder solid(u8 r, u8 g, u8 b) {
    KxTexBuilder t;
    t.width = 4;
    t.height = 2;
    t.levels = 2;
    for (int i = 0; i < 8 + 2; ++i) t.data.insert(t.data.end(), {r, g, b, 255});
    return t;
  }
  // The texel at (0, 0) of level 0, read back through a framebuffer.
  static void readTexel(const rTexture* t, u8 out[4]) {
    auto* gl = static_cast<cGLTexture*>(t->getTexture()->getGLObject());
    GLuint fb;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl->getName(), 0);
    kxtest::readPixel(0, 0, out);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fb);
  }
};

// The same path as a render-target texture and as a plain texture is two
// resources, each with its own texture; both are native.
TEST_F(TextureResourceTest, RenderTargetTexturesAreKeptApartFromPlainTextures) {
  ASSERT_TRUE(writeNative("gui/frame.tex", solid(255, 0, 0).build()));
  EXPECT_EQ(requestTexture<rRenderTargetTexture>("gui\\frame", sResource::REQUEST_FIND), nullptr);
  rRenderTargetTexture* target = requestTexture<rRenderTargetTexture>("gui\\frame");
  rTexture* plain = requestTexture("gui\\frame");
  ASSERT_NE(target, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(static_cast<rTexture*>(target), plain);
  EXPECT_EQ(kxCast<rTexture>(static_cast<cResource*>(target)), target);
  EXPECT_STREQ(target->getExtension(), "tex");
  EXPECT_TRUE(target->getAttr() & cResource::ATTR_NATIVE);
  ASSERT_NE(target->getTexture(), nullptr);
  ASSERT_NE(plain->getTexture(), nullptr);
  EXPECT_NE(target->getTexture(), plain->getTexture());
  EXPECT_EQ(requestTexture<rRenderTargetTexture>("gui\\frame", sResource::REQUEST_FIND), target);
  EXPECT_EQ(mpManager->getResourceCount(), 2u);
  u8 p[4];
  readTexel(target, p);
  EXPECT_TRUE(kxtest::pixelNear(p, 255, 0, 0, 255));
  target->release();
  target->release();
  plain->release();
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

TEST_F(TextureResourceTest, TheHeaderIsKeptAndTheTextureMadeFromIt) {
  KxTexBuilder t = solid(0, 0, 255);
  t.kept = 0x5a;
  ASSERT_TRUE(writeNative("a.tex", t.build()));
  KxTexBuilder cube;
  cube.kind = 2;
  cube.width = cube.height = 2;
  cube.data.assign(6 * 2 * 2 * 4, 200);
  ASSERT_TRUE(writeNative("cube.tex", cube.build()));
  rTexture* a = requestTexture("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->getKind(), 1u);
  EXPECT_FALSE(a->isCube());
  EXPECT_EQ(a->getFormat(), 1u);
  EXPECT_EQ(a->getWidth(), 4u);
  EXPECT_EQ(a->getHeight(), 2u);
  EXPECT_EQ(a->getLevelCount(), 2u);
  EXPECT_EQ(a->getTexture()->getWidth(), 4u);
  EXPECT_EQ(a->getTexture()->getLevels(), 2u);
  // The file's buffer is gone; the texture kept its own copy.
  u8 p[4];
  readTexel(a, p);
  EXPECT_TRUE(kxtest::pixelNear(p, 0, 0, 255, 255));
  rTexture* c = requestTexture("cube");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->isCube());
  EXPECT_TRUE(c->getTexture()->isCube());
  EXPECT_TRUE(static_cast<cGLTexture*>(c->getTexture()->getGLObject())->isCube());
  a->release();
  c->release();
}

TEST_F(TextureResourceTest, BadFilesFailToLoad) {
  struct Case {
    const char* name;
    KxTexBuilder file;
  };
  std::vector<Case> cases;
  cases.push_back({"version8", solid(1, 2, 3)});
  cases.back().file.version = 8;
  cases.push_back({"magic", solid(1, 2, 3)});
  cases.back().file.magic = 0x20584555;
  cases.push_back({"short", solid(1, 2, 3)});
  cases.back().file.data.resize(8 * 4 + 4);  // the second level is cut off
  cases.push_back({"format", solid(1, 2, 3)});
  cases.back().file.format = 40;
  cases.push_back({"header", solid(1, 2, 3)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.file.build();
    if (std::string(c.name) == "header") bytes.resize(10);
    ASSERT_TRUE(writeNative(std::string(c.name) + ".tex", bytes));
    EXPECT_EQ(requestTexture(c.name), nullptr);
  }
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

}  // namespace
