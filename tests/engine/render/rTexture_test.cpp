/*
 * Builds texture files in memory and checks how rTexture reads them, first straight from a stream
 * and then by path through the resource manager. The direct tests cover dropped detail levels, bad
 * files, and unloading with a later restore. The resource tests cover lookup by type, reference
 * counts and failed requests. GL work queued by a load has to run before a texture's GL object can
 * be inspected, so the direct tests drain the render ring, and pixels are read back through a
 * temporary framebuffer.
 */
#include "engine/render/rTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/render/cGLTexture.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rRenderTargetTexture.h"
#include "engine/render/sRender.h"
#include "engine/render/sScene.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/support/KxAppScope.h"
#include "tests/support/KxResourceFixture.h"
#include "tools/builders/KxTexBuilder.h"

namespace {

// The three systems are built in the order app, render, scene and deleted in reverse, since the
// settings table must outlive the others. The pointers start null, so TearDown can run even if
// SetUp stopped early.
class TexFileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    app = new kxtest::AppScope;  // the settings table: first in, last out
    render = new sRender;
    scene = new sScene;
  }
  void TearDown() override {
    delete scene;
    delete render;
    delete app;
  }
  // The way a player changes it: the application setting over the render scene.
  void setDetailSetting(s32 levels) {
    // The list is a local view of the application's properties; setting the value through the
    // property found by name changes the application's setting. A failed ASSERT_NE leaves this
    // helper, not the calling test.
    KxPropertyList graphics;
    (*app)->registerProperties(&graphics);
    KxProperty* detail = graphics.findProperty("TextureDetail");
    ASSERT_NE(detail, nullptr);
    detail->setInteger(levels);
  }
  bool load(rTexture& r, std::string& file) {
    KxMemoryStream stream(file.data(), u32(file.size()), KxMemoryStream::READABLE);
    const bool ok = r.load(&stream);
    // Draining runs the GL work that the load queued, so callers can look at the finished texture
    // at once.
    render->getRing().drain();
    return ok;
  }
  sRender* render = nullptr;
  kxtest::AppScope* app = nullptr;
  sScene* scene = nullptr;
};

TEST_F(TexFileFixture, QualityDropsTheLargestLevels) {
  KxTexBuilder h;
  h.width = h.height = 256;
  h.levels = 9;
  h.data = KxTexBuilder::rgbaChain(256, 256, 9);
  std::string file = h.build();
  // Two dropped levels take 256 to 128 to 64 and leave 9 - 2 = 7 levels. The skipped bytes are
  // 262144 + 65536 = 327680. The setting must be in place before the load, which applies it.
  setDetailSetting(2);  // "MEDIUM"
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
  // The value 3 in each channel is what the chain holds in its third level; with no tolerance, a
  // neighbouring level would fail here.
  EXPECT_TRUE(kxtest::pixelNear(px, 3, 3, 3, 3, 0));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fb);
  // The framebuffer calls above went straight to GL, past the state cache, so the cache is set up
  // again before other code relies on it.
  render->getStateCache().init(getGLAllocator());
}

TEST_F(TexFileFixture, QualityNeverEmptiesAChain) {
  struct Case {
    u32 levels, quality, wantLevels, wantWidth;
  };
  // At least one level has to stay, so the number dropped is the smaller of quality and levels -
  // 1. With 5 levels, a quality of 5 or 9 drops 4, and 16 >> 4 leaves a width of 1; with a single
  // level nothing is dropped.
  const Case cases[] = {{1, 5, 1, 16}, {5, 5, 1, 1}, {5, 9, 1, 1}, {5, 0, 5, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.levels << " levels, quality " << c.quality);
    KxTexBuilder h;
    h.width = h.height = 16;
    h.levels = c.levels;
    h.data = KxTexBuilder::rgbaChain(16, 16, c.levels);
    std::string file = h.build();
    scene->setTextureDetail(c.quality);
    rTexture r;
    ASSERT_TRUE(load(r, file));
    EXPECT_EQ(r.getTexture()->getLevelCount(), c.wantLevels);
    EXPECT_EQ(r.getTexture()->getWidth(), c.wantWidth);
  }
}

TEST_F(TexFileFixture, BadFilesFailAndKeepNothing) {
  KxTexBuilder good;
  good.width = good.height = 8;
  good.levels = 4;
  good.data = KxTexBuilder::rgbaChain(8, 8, 4);
  struct Case {
    const char* what;
    KxTexBuilder header;
    size_t cut;  // bytes taken off the end
  };
  // Each case copies the good header and data and then changes one thing, so a refusal can be
  // traced to that change.
  std::vector<Case> cases;
  cases.push_back({"version 8", good, 0});
  cases.back().header.version = 8;
  cases.push_back({"wrong magic", good, 0});
  cases.back().header.magic = 0x20584554 ^ 1;
  cases.push_back({"format past the table", good, 0});
  cases.back().header.format = 21;
  cases.push_back({"last level short by one byte", good, 1});
  // Cutting off as many bytes as the data holds leaves the header alone.
  cases.push_back({"header only", good, good.data.size()});
  cases.push_back({"cube without its faces", good, 0});
  // Kind 2 is a cube, which needs six faces. The data holds one 8 x 8 chain of 256 + 64 + 16 + 4 =
  // 340 bytes.
  cases.back().header.kind = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = c.header.build();
    file.resize(file.size() - c.cut);
    rTexture r;
    EXPECT_FALSE(load(r, file));
    EXPECT_EQ(r.getTexture(), nullptr);
  }
  // The explicit length keeps the final zero byte, which would otherwise end the string. Six bytes
  // are too few for a header.
  std::string tiny("TEX \x09\x00", 6);
  rTexture r;
  EXPECT_FALSE(load(r, tiny));
}

TEST_F(TexFileFixture, UnloadAndRestoreFromTheFile) {
  KxTexBuilder h;
  h.width = h.height = 4;
  h.levels = 3;
  h.data = KxTexBuilder::rgbaChain(4, 4, 3);
  std::string file = h.build();
  rTexture r;
  ASSERT_TRUE(load(r, file));
  KxMemoryStream stream(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  EXPECT_FALSE(r.restore(&stream));  // not unloaded
  EXPECT_TRUE(r.unload());
  EXPECT_TRUE(r.getState() & cResource::STATE_UNLOADED);
  // A second unload is refused, and the resource must still count as unloaded afterwards.
  EXPECT_FALSE(r.unload());
  EXPECT_TRUE(r.getState() & cResource::STATE_UNLOADED);
  render->getRing().drain();
  KxMemoryStream again(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(r.restore(&again));
  EXPECT_FALSE(r.getState() & cResource::STATE_UNLOADED);
  // The restore queues its GL work too, so isCreated can be checked only after this drain.
  render->getRing().drain();
  ASSERT_NE(r.getTexture()->getGLObject(), nullptr);
  EXPECT_TRUE(r.getTexture()->getGLObject()->isCreated());

  // A file cut down since the load cannot restore it.
  ASSERT_TRUE(r.unload());
  // The chain is 64 + 16 + 4 = 84 bytes. Without the last 8, the 1 x 1 level is gone and the 2 x 2
  // level lacks one texel.
  KxMemoryStream cut(file.data(), u32(file.size() - 8), KxMemoryStream::READABLE);
  EXPECT_FALSE(r.restore(&cut));
  // A failed restore keeps the unloaded state.
  EXPECT_TRUE(r.getState() & cResource::STATE_UNLOADED);
  EXPECT_STREQ(r.getExtension(), "tex");
  EXPECT_TRUE(r.getAttr() & cResource::ATTR_NATIVE);
}

class TextureResourceTest : public KxResourceFixture {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    KxResourceFixture::SetUp();
  }
  // The DTI of T selects the resource type, and the cast relies on the manager returning that
  // type. A null result stays null through the cast.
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
    // The 4 x 2 level has 8 texels and the 2 x 1 level has 2, which makes 40 bytes in all.
    for (int i = 0; i < 8 + 2; ++i) t.data.insert(t.data.end(), {r, g, b, 255});
    return t;
  }
  // The texel at (0, 0) of level 0, read back through a framebuffer.
  static void readTexel(const rTexture* t, u8 out[4]) {
    auto* gl = static_cast<cGLTexture*>(t->getTexture()->getGLObject());
    GLuint fb;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    // The attachment target is a plain 2D texture, so this helper does not suit cubes.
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
  // REQUEST_FIND looks among the loaded resources and does not load, so the answer is null before
  // the first full request.
  EXPECT_EQ(requestTexture<rRenderTargetTexture>("gui\\frame", sResource::REQUEST_FIND), nullptr);
  rRenderTargetTexture* target = requestTexture<rRenderTargetTexture>("gui\\frame");
  rTexture* plain = requestTexture("gui\\frame");
  ASSERT_NE(target, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(static_cast<rTexture*>(target), plain);
  // The render-target type derives from rTexture, so a cast to the base type must accept it
  // although the manager keeps the two types apart.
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
  // The target was handed out twice, by the loading request and by the later find, so it takes two
  // releases; the plain texture takes one.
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
  // Six faces of 2 x 2 texels at 4 bytes each make 96 bytes.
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
  // The first level needs 32 bytes and the second 8, so 36 bytes end halfway through the second.
  cases.back().file.data.resize(8 * 4 + 4);  // the second level is cut off
  cases.push_back({"format", solid(1, 2, 3)});
  cases.back().file.format = 40;
  cases.push_back({"header", solid(1, 2, 3)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.file.build();
    // The builder writes a whole header, so this case is shortened after the build.
    if (std::string(c.name) == "header") bytes.resize(10);
    ASSERT_TRUE(writeNative(std::string(c.name) + ".tex", bytes));
    EXPECT_EQ(requestTexture(c.name), nullptr);
  }
  // Failed requests must leave nothing registered, which is why no release is needed here.
  EXPECT_EQ(mpManager->getResourceCount(), 0u);
}

}  // namespace
