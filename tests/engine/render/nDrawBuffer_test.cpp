/*
 * Drives the engine's buffer, texture, frame buffer and vertex array objects against a live GL
 * context and checks the result by asking GL itself. Constructing, unlocking or destroying such an
 * object queues a command in the renderer's ring, and the GL work happens when the ring is
 * drained. Tests therefore create, drain, then query, and the pending count shows what a call has
 * queued. Where a test binds frame buffers, textures or vertex arrays directly, it resets GL and
 * reinitialises the state cache before its final drain.
 */
#include "engine/render/nDrawBuffer.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/cGLBuffer.h"
#include "engine/render/cGLFrameBuffer.h"
#include "engine/render/cGLObject.h"
#include "engine/render/cGLRenderBuffer.h"
#include "engine/render/cGLTexture.h"
#include "engine/render/cGLVertexArray.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/sRender.h"
#include "platform/ios/iOSGLView.h"
#include "tests/engine/render/RenderTestEnvironment.h"

namespace {

class BufferFixture : public ::testing::Test {
 protected:
  // Each test gets its own renderer, so the pending counts start from an empty ring. If the GL
  // requirement ends SetUp early, render stays null and the delete in TearDown does nothing.
  void SetUp() override {
    KX_REQUIRE_GL();
    render = new sRender;
  }
  void TearDown() override { delete render; }
  void drain() { render->getRing().drain(); }
  u32 pending() { return render->getRing().getPendingCount(); }
  // The bytes GL holds in a buffer.
  std::vector<u8> readBack(const nDraw::Buffer& b, u32 size) {
    // The cast holds for vertex and index buffers, whose device object is a cGLBuffer. Drain
    // first: the GL buffer is made by a queued command.
    auto* gl = static_cast<cGLBuffer*>(b.getGLObject());
    // The vector starts as zeros, so a failed mapping returns zeros of the right length and shows
    // up as a mismatch in the caller.
    std::vector<u8> out(size);
    // The copy-read target is used because it leaves the array binding alone, and the element
    // binding too, which belongs to the bound vertex array.
    glBindBuffer(GL_COPY_READ_BUFFER, gl->getName());
    if (const void* p = glMapBufferRange(GL_COPY_READ_BUFFER, 0, size, GL_MAP_READ_BIT)) {
      std::memcpy(out.data(), p, size);
      glUnmapBuffer(GL_COPY_READ_BUFFER);
    }
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return out;
  }
  sRender* render = nullptr;
};

TEST_F(BufferFixture, AStaticIndexBufferReachesGLAndKeepsOnlyAReadableCopy) {
  const u16 indices[6] = {0, 1, 2, 2, 1, 3};
  auto* ib = new nDraw::IndexBuffer(sizeof indices, nDraw::USAGE_STATIC, indices);
  ASSERT_NE(ib->getGLObject(), nullptr);
  EXPECT_EQ(ib->getGLObject()->getKind(), u32(GLOBJ_INDEX_BUFFER));
  EXPECT_EQ(ib->getGLObject()->getUsage(), u32(GLUSAGE_STATIC));
  // The constructor has queued the create with its data but touched no GL, which is why isCreated
  // stays false until the drain.
  EXPECT_EQ(pending(), 1u);
  EXPECT_FALSE(ib->getGLObject()->isCreated());
  drain();
  EXPECT_TRUE(ib->getGLObject()->isCreated());
  EXPECT_EQ(ib->getGLObject()->getSize(), u32(sizeof indices));
  const auto gl = readBack(*ib, sizeof indices);
  EXPECT_EQ(std::memcmp(gl.data(), indices, sizeof indices), 0);

  // The offset is in bytes: 2 skips one u16, so the read starts at indices[1], which is 1.
  const u8* read = ib->lock(nDraw::LOCK_READ, 2);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(*reinterpret_cast<const u16*>(read), 1);
  ib->unlock(0);
  EXPECT_EQ(ib->lock(nDraw::LOCK_WRITE, 0), nullptr);  // no writable copy
  // An unlock after a refused lock must push nothing, even with a size that is not zero.
  ib->unlock(4);
  EXPECT_EQ(pending(), 0u);
  // Taken before the delete, because the device object still counts until its release command has
  // run in the drain.
  const u32 objects = render->getRing().getObjectCount();
  delete ib;  // its device object goes by the ring
  EXPECT_EQ(pending(), 1u);
  drain();
  EXPECT_EQ(render->getRing().getObjectCount(), objects - 1);
}

TEST_F(BufferFixture, LockAndUnlockPushOrderedUpdates) {
  auto* vb = new nDraw::VertexBuffer(16, nDraw::USAGE_DYNAMIC, nullptr);
  drain();
  EXPECT_EQ(vb->getGLObject()->getUsage(), u32(GLUSAGE_DYNAMIC));
  // The size given to unlock counts from the locked offset: offset 4 and size 8 update bytes 4 to
  // 11.
  u8* p = vb->lock(nDraw::LOCK_WRITE, 4);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xAB, 8);
  vb->unlock(8);
  EXPECT_EQ(pending(), 1u);
  // Unlock with size 0 pushes nothing; a read lock pushes nothing.
  vb->lock(nDraw::LOCK_WRITE_FLAGGED, 0);
  vb->unlock(0);
  vb->lock(nDraw::LOCK_READ, 0);
  vb->unlock(16);
  EXPECT_EQ(pending(), 1u);
  drain();
  const auto gl = readBack(*vb, 16);
  // Bytes 0 to 3 and 12 to 15 must still be zero, which shows that the update kept both its offset
  // and its length.
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(gl[i], (i >= 4 && i < 12) ? 0xAB : 0) << i;
  vb->release();
  drain();
}

// An unlock size beyond the data would make GL read past the CPU copy (and
// refuse the update); it is cut at the end of the data.
TEST_F(BufferFixture, AnUnlockBeyondTheEndIsCutToTheData) {
  // Nothing is drained before the unlock, so the create and the update run in the same drain and
  // rely on the ring keeping their order.
  auto* vb = new nDraw::VertexBuffer(16, nDraw::USAGE_DYNAMIC, nullptr);
  u8* p = vb->lock(nDraw::LOCK_WRITE, 8);
  std::memset(p, 0x5C, 8);
  // From offset 8 of 16 bytes there are 8 left, so the 1000 is cut to 8.
  vb->unlock(1000);
  drain();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  const auto gl = readBack(*vb, 16);
  EXPECT_EQ(gl[8], 0x5C);
  EXPECT_EQ(gl[15], 0x5C);
  // Offset 17 lies past the 16 bytes, so the lock is refused and the unlock that follows has no
  // range to push.
  EXPECT_EQ(vb->lock(nDraw::LOCK_WRITE, 17), nullptr);
  vb->unlock(4);
  EXPECT_EQ(pending(), 0u);
  vb->release();
  drain();
}

TEST_F(BufferFixture, ReplacingTheDeviceObjectReleasesTheOldOne) {
  auto* vb = new nDraw::VertexBuffer(16, nDraw::USAGE_DYNAMIC, nullptr);
  drain();
  const u32 objects = render->getRing().getObjectCount();
  // Setting the current object again must not count as a replacement, or a release would be queued
  // for an object still in use.
  vb->setGLObject(vb->getGLObject());  // the same one: nothing
  EXPECT_EQ(pending(), 0u);
  vb->setGLObject(new cGLBuffer(GLOBJ_VERTEX_BUFFER, GLUSAGE_DYNAMIC));
  // The one command is the old object's release. The new object has no create queued, since
  // setGLObject only takes it over.
  EXPECT_EQ(pending(), 1u);
  drain();
  // The total is the same as before: one object came with the new buffer and one left with the
  // release.
  EXPECT_EQ(render->getRing().getObjectCount(), objects);
  vb->release();
  drain();
}

// Adds short ways to make attachments and to reach the GL name of a frame buffer; the renderer and
// ring helpers come from the base fixture.
class FrameBufferFixture : public BufferFixture {
 protected:
  // The renderBuffer flag decides the kind of device object, a cGLRenderBuffer or a cGLTexture,
  // and so which cast a test may use on it. The caller owns the returned reference.
  nDraw::Texture* texture(u32 w, u32 h, u32 format, bool renderBuffer, u32 samples = 0) {
    nDraw::Texture::Desc d;
    d.width = w;
    d.height = h;
    d.format = format;
    d.renderBuffer = renderBuffer;
    d.samples = samples;
    return new nDraw::Texture(d, nullptr);
  }
  // Meaningful after a drain, when the queued create has given the frame buffer its GL name.
  GLuint name(nDraw::FrameBuffer* fb) { return static_cast<cGLFrameBuffer*>(fb->getGLObject())->getName(); }
};

TEST_F(FrameBufferFixture, RendersIntoAColourTextureWithADepthRenderBuffer) {
  nDraw::Texture* colour = texture(16, 8, 0, false);
  nDraw::Texture* depth = texture(16, 8, 8, true);
  auto* fb = new nDraw::FrameBuffer(colour, depth, 0, 0);
  // One reference is the test's and one the frame buffer's, so the test can release its own while
  // the attachment lives on.
  EXPECT_EQ(colour->getRefCount(), 2);
  u32 w = 0, h = 0;
  // The size is asked for before the drain, so it has to come from the attached textures and not
  // from GL.
  fb->getSize(&w, &h);
  EXPECT_EQ(w, 16u);
  EXPECT_EQ(h, 8u);
  drain();
  // The create leaves the back buffer bound.
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  // Compared with the back buffer's own name and not with 0, because on iOS the on-screen frame
  // buffer is an ordinary named object.
  EXPECT_EQ(GLuint(bound), render->getBackBuffer().getFrameBuffer());

  glBindFramebuffer(GL_FRAMEBUFFER, name(fb));
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  glViewport(0, 0, 16, 8);
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  u8 p[4];
  // Pixel (15, 7) is the far corner of the 16 by 8 target, so a target or viewport that came out
  // too small would miss it.
  kxtest::readPixel(15, 7, p);
  EXPECT_TRUE(kxtest::pixelNear(p, 255, 0, 0, 255));
  kxtest::resetGLState();  // raw GL above: back to what init assumes
  // The direct calls went past the state cache. Without this its remembered bindings could differ
  // from GL, and a later bind could be skipped wrongly.
  render->getStateCache().init(getGLAllocator());

  colour->release();
  depth->release();
  EXPECT_EQ(colour->getRefCount(), 1);
  fb->release();  // releases both textures with it
  drain();
}

TEST_F(FrameBufferFixture, SizeComesFromTheDepthTextureWithoutColour) {
  nDraw::Texture* depth = texture(32, 4, 8, false);
  auto* fb = new nDraw::FrameBuffer(nullptr, depth, 0, 0);
  u32 w = 0, h = 0;
  fb->getSize(&w, &h);
  EXPECT_EQ(w, 32u);
  EXPECT_EQ(h, 4u);
  depth->release();
  fb->release();
  // With no attachment there is no size to take. w and h still hold 32 and 4 here, so the zeros
  // prove that getSize writes both.
  auto* none = new nDraw::FrameBuffer(nullptr, nullptr, 0, 0);
  none->getSize(&w, &h);
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(h, 0u);
  none->release();
  drain();
}

TEST_F(FrameBufferFixture, APackedDepthStencilTextureIsAttachedAsDepthAndStencil) {
  nDraw::Texture* colour = texture(8, 8, 0, false);
  nDraw::Texture* depth = texture(8, 8, 19, false);
  auto* fb = new nDraw::FrameBuffer(colour, depth, 0, 0);
  drain();
  glBindFramebuffer(GL_FRAMEBUFFER, name(fb));
  const GLuint depthName = static_cast<cGLTexture*>(depth->getGLObject())->getName();
  // Starts at zero, a name GL never generates, so an attachment query that wrote nothing could not
  // match the texture.
  GLint attached[2] = {};
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached[0]);
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached[1]);
  // Both attachment points must name the one texture. If only depth were attached, the stencil
  // query would not return its name.
  EXPECT_EQ(GLuint(attached[0]), depthName);
  EXPECT_EQ(GLuint(attached[1]), depthName);
  EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  kxtest::resetGLState();  // raw GL above: back to what init assumes
  render->getStateCache().init(getGLAllocator());
  colour->release();
  depth->release();
  fb->release();
  drain();
}

// The APPLE multisample storage and resolve run as the 3.x calls.
TEST_F(FrameBufferFixture, AMultisampledTargetResolvesIntoATexture) {
  // Checked before anything is created, so a skipped run has nothing to release.
  if (kxtest::glView()->getContextVersion() < 3) GTEST_SKIP() << "needs a 3.x context";
  nDraw::Texture* msColour = texture(8, 8, 0, true, 4);
  auto* ms = new nDraw::FrameBuffer(msColour, nullptr, 0, 0);
  // The second target has a single sample per pixel. It receives the resolve and is the one that
  // can be read.
  nDraw::Texture* colour = texture(8, 8, 0, false);
  auto* resolved = new nDraw::FrameBuffer(colour, nullptr, 0, 0);
  drain();
  GLint samples = 0;
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<cGLRenderBuffer*>(msColour->getGLObject())->getName());
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
  // Four samples were asked for. The test accepts two or more, as it only has to show that the
  // storage is multisampled.
  EXPECT_GE(samples, 2);
  glBindFramebuffer(GL_FRAMEBUFFER, name(ms));
  glViewport(0, 0, 8, 8);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // The resolve takes its source from the read binding and its destination from the draw binding,
  // so both are set after the clear.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, name(ms));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, name(resolved));
  glResolveMultisampleFramebufferKX(8, 8);
  // glReadPixels fails on a multisampled frame buffer, so the pixel is read from the resolved
  // target.
  glBindFramebuffer(GL_FRAMEBUFFER, name(resolved));
  u8 p[4];
  kxtest::readPixel(3, 3, p);
  EXPECT_TRUE(kxtest::pixelNear(p, 0, 0, 255, 255));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  kxtest::resetGLState();  // raw GL above: back to what init assumes
  render->getStateCache().init(getGLAllocator());
  msColour->release();
  colour->release();
  ms->release();
  resolved->release();
  drain();
}

// Update index 13 of a cube with 6 levels replaces face 2 (+Y), level 1.
TEST_F(FrameBufferFixture, ACubeTextureUpdateFindsFaceAndLevel) {
  nDraw::Texture::Desc d;
  // A side of 32 has exactly six levels: 32, 16, 8, 4, 2 and 1.
  d.width = d.height = 32;
  d.levels = 6;
  d.cube = true;
  auto* cube = new nDraw::Texture(d, nullptr);
  drain();
  // Level 1 has a side of 16, so the data is 16 * 16 * 4 = 1024 bytes.
  std::vector<u8> green(16 * 16 * 4);
  for (size_t i = 0; i < green.size(); i += 4) {
    green[i + 1] = 255;
    green[i + 3] = 255;
  }
  auto* gl = static_cast<cGLTexture*>(cube->getGLObject());
  // With 6 levels to a face, 13 / 6 gives face 2 and 13 % 6 gives level 1. The payload carries a
  // pointer, so green has to outlive the drain.
  cGLTextureUpdatePayload update{13, green.data()};
  render->getRing().push(RENDER_COMMAND_UPDATE, gl, update);
  // 36 / 6 gives face 6, while the faces run from 0 to 5. The command must be dropped without
  // raising a GL error.
  cGLTextureUpdatePayload outside{6 * 6, green.data()};  // face 6 does not exist
  render->getRing().push(RENDER_COMMAND_UPDATE, gl, outside);
  drain();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  GLuint fb = 0;
  // GL ES has no call that reads a texture image back, so the level is attached to a temporary
  // frame buffer and read as pixels.
  glGenFramebuffers(1, &fb);
  glBindFramebuffer(GL_FRAMEBUFFER, fb);
  u8 p[4];
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, gl->getName(), 1);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  kxtest::readPixel(15, 15, p);
  EXPECT_TRUE(kxtest::pixelNear(p, 0, 255, 0, 255));
  // The next face at the same level must not be green, which would mean that the update had picked
  // the wrong face or spilled over.
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, gl->getName(), 1);
  kxtest::readPixel(15, 15, p);
  EXPECT_FALSE(kxtest::pixelNear(p, 0, 255, 0, 255));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fb);
  kxtest::resetGLState();  // raw GL above: back to what init assumes
  render->getStateCache().init(getGLAllocator());
  cube->release();
  drain();
}

TEST_F(FrameBufferFixture, ATextureStartsWithLinearClampedSampling) {
  nDraw::Texture::Desc d;
  d.width = d.height = 4;
  d.levels = 3;
  auto* t = new nDraw::Texture(d, nullptr);
  drain();
  auto* gl = static_cast<cGLTexture*>(t->getGLObject());
  glBindTexture(GL_TEXTURE_2D, gl->getName());
  GLint min = 0, wrap = 0;
  // GL's own defaults are GL_NEAREST_MIPMAP_LINEAR and GL_REPEAT, so the expected values show that
  // the create sets the sampling itself.
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(min, GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
  kxtest::resetGLState();  // raw GL above: back to what init assumes
  render->getStateCache().init(getGLAllocator());
  t->release();
  drain();
}

}  // namespace

#include "engine/core/KxPropertyList.h"

namespace {

TEST_F(BufferFixture, PropertiesListTheCountsAndAReadOnlyUsage) {
  auto* vb = new nDraw::VertexBuffer(16, nDraw::USAGE_STREAM, nullptr);
  KxPropertyList list;
  vb->registerProperties(&list);
  KxProperty* usage = list.findProperty("UsageType");
  ASSERT_NE(usage, nullptr);
  EXPECT_EQ(usage->getInteger(), 2);
  usage->setInteger(0);  // ignored
  EXPECT_EQ(vb->getUsageType(), u32(nDraw::USAGE_STREAM));
  ASSERT_NE(list.findProperty("RefCount"), nullptr);
  EXPECT_EQ(list.findProperty("RefCount")->getInteger(), 1);
  vb->setRefFrame(41);
  // The frame was set after registration, so the property must read the buffer's present value and
  // not one stored when it was registered.
  EXPECT_EQ(list.findProperty("mRefFrame")->getInteger(), 41);
  // The properties refer to the buffer, so the list is emptied before the buffer is released.
  list.clear();
  vb->release();
  drain();
}

}  // namespace

namespace {

// A buffer deleted while its update still waits in the ring: the update reads
// the data after the buffer has gone (the sanitizer build checks that the
// data is still there).
TEST_F(BufferFixture, ABufferDeletedWithAnUpdatePendingKeepsItsDataForTheUpdate) {
  auto* vb = new nDraw::VertexBuffer(4096, nDraw::USAGE_DYNAMIC, nullptr);
  // Gets the create out of the ring, so that the two commands counted below are the update and the
  // release.
  drain();
  u8* p = vb->lock(nDraw::LOCK_WRITE, 0);
  std::memset(p, 0x11, 4096);
  vb->unlock(4096);
  delete vb;
  EXPECT_EQ(pending(), 2u);  // the update, then the release
  drain();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace

namespace {

// Levels follow each other in the data; each level's pixels reach its level.
TEST_F(FrameBufferFixture, EveryMipLevelGetsItsOwnData) {
  std::vector<u8> data;
  const u8 shade[3] = {40, 120, 200};
  // The sides are 4, 2 and 1, so the levels hold 16, 4 and 1 pixels. In bytes, level 1 starts at
  // 64 and level 2 at 80, of 84 in all.
  for (u32 level = 0, side = 4; level < 3; ++level, side /= 2)
    for (u32 i = 0; i < side * side; ++i) data.insert(data.end(), {shade[level], 0, 0, 255});
  nDraw::Texture::Desc d;
  d.width = d.height = 4;
  d.levels = 3;
  auto* t = new nDraw::Texture(d, data.data());
  drain();
  auto* gl = static_cast<cGLTexture*>(t->getGLObject());
  GLuint fb = 0;
  glGenFramebuffers(1, &fb);
  glBindFramebuffer(GL_FRAMEBUFFER, fb);
  for (u32 level = 0; level < 3; ++level) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl->getName(), GLint(level));
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE)) << level;
    u8 p[4];
    kxtest::readPixel(0, 0, p);
    // Each level has its own red value, so a level filled from a wrong offset shows the shade of
    // another.
    EXPECT_TRUE(kxtest::pixelNear(p, shade[level], 0, 0, 255)) << level;
  }
  // An update of a level past the count changes nothing.
  cGLTextureUpdatePayload past{3, data.data()};
  // The texture has levels 0 to 2, so index 3 is the first one past the end.
  render->getRing().push(RENDER_COMMAND_UPDATE, gl, past);
  drain();
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fb);
  kxtest::resetGLState();  // raw GL above: back to what init assumes
  render->getStateCache().init(getGLAllocator());
  t->release();
  drain();
}

TEST_F(BufferFixture, AVertexArrayBindsItsBuffersAndAttributes) {
  auto* vb = new nDraw::VertexBuffer(64, nDraw::USAGE_STATIC, nullptr);
  auto* ib = new nDraw::IndexBuffer(12, nDraw::USAGE_STATIC, nullptr);
  drain();
  // The first entry covers bytes 0 to 11 with three floats, the second bytes 12 to 15 with four
  // normalised bytes, which fills the stride of 16. The third has a stride of 0 and must leave
  // attribute 5 disabled.
  static const cGLVertexAttribEntry entries[] = {
      {0, 3, GL_FLOAT, 0, 16, 0},
      {2, 4, GL_UNSIGNED_BYTE, 1, 16, 12},
      {5, 2, GL_FLOAT, 0, 0, 0},  // not used
  };
  // The records are GL-side memory that the vertex array takes over.
  auto* owned = static_cast<cGLVertexAttribEntry*>(getGLAllocator()->allocate(sizeof entries, 16));
  std::memcpy(owned, entries, sizeof entries);
  // This object has no wrapper that queues commands for it, so the test pushes its create and its
  // release by hand.
  auto* va = new cGLVertexArray;
  cGLVertexArrayPayload payload{vb->getGLObject(), ib->getGLObject(), 3, owned};
  render->getRing().push(RENDER_COMMAND_CREATE, va, payload);
  drain();
  ASSERT_TRUE(va->isCreated());
  // Attribute state and the element buffer binding belong to the vertex array, so it must be bound
  // while they are queried.
  gGLFunctions.bindVertexArray(va->getName());
  GLint enabled[3] = {}, normalised = 0, offset = 0, element = 0;
  glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled[0]);
  glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled[1]);
  glGetVertexAttribiv(5, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled[2]);
  glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalised);
  void* pointer = nullptr;
  glGetVertexAttribPointerv(2, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
  // With a buffer bound, GL keeps the byte offset in the attribute pointer, so the pointer value
  // is the offset, here 12.
  offset = GLint(reinterpret_cast<uintptr_t>(pointer));
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
  gGLFunctions.bindVertexArray(0);
  EXPECT_EQ(enabled[0], 1);
  EXPECT_EQ(enabled[1], 1);
  EXPECT_EQ(enabled[2], 0);
  EXPECT_EQ(normalised, 1);
  EXPECT_EQ(offset, 12);
  EXPECT_EQ(GLuint(element), static_cast<cGLBuffer*>(ib->getGLObject())->getName());
  kxtest::resetGLState();  // raw GL above: back to what init assumes
  render->getStateCache().init(getGLAllocator());
  // Queued ahead of the buffer releases, so the vertex array goes before the buffers it refers to.
  render->getRing().push(RENDER_COMMAND_RELEASE, va);
  vb->release();
  ib->release();
  drain();
}

}  // namespace
