/*
 * Checks a GL state cache by comparing what it was asked to do with what glGet queries report. The
 * central trick is to change GL directly, so that cache and context disagree: a request the cache
 * skips leaves the foreign value visible, while one it issues overwrites it. One table-driven test
 * applies this to many pieces of state in a fresh context. The remaining tests use a fixture that
 * builds a cache for each test, and cover rules that span several calls, such as unbinding before
 * deletion, rectangle clamping and vertex array ownership.
 */
#include "engine/render/cGLStateCache.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/render/cGLDevice.h"
#include "tests/engine/render/RenderTestEnvironment.h"

namespace {

// A pname that GL rejects leaves v at 0 and raises an error flag, which the table loop looks for
// after each case.
GLint getInt(GLenum pname) {
  GLint v = 0;
  glGetIntegerv(pname, &v);
  return v;
}
// GL writes as many values as pname defines and knows nothing of the vector's size, so n must be
// at least that count, for example 4 for GL_VIEWPORT.
std::vector<GLint> getInts(GLenum pname, int n) {
  std::vector<GLint> v(n);
  glGetIntegerv(pname, v.data());
  return v;
}
std::vector<GLfloat> getFloats(GLenum pname, int n) {
  std::vector<GLfloat> v(n);
  glGetFloatv(pname, v.data());
  return v;
}
// The enable flag and the pointer layout belong to the bound vertex array, so the answer depends
// on which one is bound at the time of the call.
GLint getAttrib(GLuint index, GLenum pname) {
  GLint v = 0;
  glGetVertexAttribiv(index, pname, &v);
  return v;
}
constexpr GLenum kDrawBinding = 0x8CA6, kReadBinding = 0x8CAA, kVertexArrayBinding = 0x85B5;

// One piece of cached state: what a new context holds, how to change it
// behind the cache's back, and the request of the default and of another value.
struct StateCase {
  const char* name;
  // Reads GL itself, never the cache, so it can show that the two disagree.
  std::function<bool()> isDefault;
  // Must leave a value that isDefault rejects; otherwise a skipped request would look the same as
  // an issued one.
  std::function<void()> tamper;
  std::function<void(cGLStateCache&)> requestDefault;
  // Must differ from the default in the cache's eyes, so that the default request after it counts
  // as a change. It may equal the tampered value: the viewport edges 1, 2, 4, 6 give the same x 1,
  // y 2, width 3, height 4 that tamper sets.
  std::function<void(cGLStateCache&)> requestOther;
};

// After init the cache believes exactly what a new context holds: each
// default request is skipped (GL keeps a value changed behind the cache's
// back), and a request of any other value reaches GL.
TEST(cGLStateCache, DefaultsAfterInitAreTheContextsAndRepeatsAreSkipped) {
  KX_REQUIRE_GL();
  const bool ran = kxtest::withFreshContext([] {
    cGLDevice device;
    device.probe();  // the vertex-array entry points
    // Only vertexArray needs a starting value: its generator may be absent, and the 0 then skips
    // the vertex array block further down.
    GLuint buffers[2], texture, renderbuffer, framebuffer, vertexArray = 0;
    glGenBuffers(2, buffers);
    glGenTextures(1, &texture);
    glGenRenderbuffers(1, &renderbuffer);
    glGenFramebuffers(1, &framebuffer);
    if (gGLFunctions.genVertexArrays) gGLFunctions.genVertexArrays(1, &vertexArray);
    auto enabled = [](GLenum cap) { return glIsEnabled(cap) == GL_TRUE; };
    // Builds a case for a capability that is off in a new context; one that starts enabled would
    // fail isDefault. The inner lambdas capture by copy because they outlive this call, and set is
    // a pointer to the member function that switches the capability.
    auto toggles = [&](const char* name, GLenum cap, void (cGLStateCache::*set)(bool)) {
      return StateCase{name, [=] { return !enabled(cap); }, [=] { glEnable(cap); },
                       [=](cGLStateCache& c) { (c.*set)(false); }, [=](cGLStateCache& c) { (c.*set)(true); }};
    };
    // GL sizes the initial viewport and scissor box from the first surface attached, so the zeros
    // expected in the first two cases depend on the kind of context this body runs in.
    const std::vector<StateCase> cases = {
        {"viewport", [] { return getInts(GL_VIEWPORT, 4) == std::vector<GLint>{0, 0, 0, 0}; },
         [] { glViewport(1, 2, 3, 4); }, [](cGLStateCache& c) { c.setViewport(0, 0, 0, 0); },
         [](cGLStateCache& c) { c.setViewport(1, 2, 4, 6); }},
        {"scissor box", [] { return getInts(GL_SCISSOR_BOX, 4) == std::vector<GLint>{0, 0, 0, 0}; },
         [] { glScissor(1, 2, 3, 4); }, [](cGLStateCache& c) { c.setScissor(0, 0, 0, 0); },
         [](cGLStateCache& c) { c.setScissorTest(true), c.setScissor(1, 2, 4, 6); }},
        toggles("scissor test", GL_SCISSOR_TEST, &cGLStateCache::setScissorTest),
        toggles("blend", GL_BLEND, &cGLStateCache::setBlend),
        {"blend func",
         [] {
           // The destination factors are already GL_ZERO by default, so the tampered state is
           // recognised by its source factors alone.
           return getInt(GL_BLEND_SRC_RGB) == GL_ONE && getInt(GL_BLEND_DST_RGB) == GL_ZERO &&
                  getInt(GL_BLEND_SRC_ALPHA) == GL_ONE && getInt(GL_BLEND_DST_ALPHA) == GL_ZERO;
         },
         [] { glBlendFunc(GL_ZERO, GL_ZERO); },
         [](cGLStateCache& c) { c.setBlendFunc(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO); },
         [](cGLStateCache& c) { c.setBlendFunc(GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO); }},
        {"blend equation",
         [] { return getInt(GL_BLEND_EQUATION_RGB) == GL_FUNC_ADD && getInt(GL_BLEND_EQUATION_ALPHA) == GL_FUNC_ADD; },
         [] { glBlendEquation(GL_FUNC_SUBTRACT); },
         [](cGLStateCache& c) { c.setBlendEquation(GL_FUNC_ADD, GL_FUNC_ADD); },
         [](cGLStateCache& c) { c.setBlendEquation(GL_FUNC_SUBTRACT, GL_FUNC_SUBTRACT); }},
        {"blend colour", [] { return getFloats(GL_BLEND_COLOR, 4) == std::vector<GLfloat>{0, 0, 0, 0}; },
         [] { glBlendColor(1, 0, 0, 0); }, [](cGLStateCache& c) { c.setBlendColor(0); },
         [](cGLStateCache& c) { c.setBlendColor(0xff); }},
        {"colour mask", [] { return getInts(GL_COLOR_WRITEMASK, 4) == std::vector<GLint>{1, 1, 1, 1}; },
         [] { glColorMask(0, 1, 1, 1); }, [](cGLStateCache& c) { c.setColorMask(15); },
         [](cGLStateCache& c) { c.setColorMask(14); }},
        toggles("depth test", GL_DEPTH_TEST, &cGLStateCache::setDepthTest),
        {"depth func", [] { return getInt(GL_DEPTH_FUNC) == GL_LESS; }, [] { glDepthFunc(GL_ALWAYS); },
         [](cGLStateCache& c) { c.setDepthFunc(GL_LESS); }, [](cGLStateCache& c) { c.setDepthFunc(GL_ALWAYS); }},
        {"depth mask", [] { return getInt(GL_DEPTH_WRITEMASK) == GL_TRUE; }, [] { glDepthMask(GL_FALSE); },
         [](cGLStateCache& c) { c.setDepthMask(true); }, [](cGLStateCache& c) { c.setDepthMask(false); }},
        toggles("stencil test", GL_STENCIL_TEST, &cGLStateCache::setStencilTest),
        {"stencil func", [] { return getInt(GL_STENCIL_FUNC) == GL_ALWAYS && getInt(GL_STENCIL_REF) == 0; },
         [] { glStencilFunc(GL_EQUAL, 3, 255); }, [](cGLStateCache& c) { c.setStencilFunc(GL_ALWAYS, 0); },
         [](cGLStateCache& c) { c.setStencilFunc(GL_EQUAL, 3); }},
        {"stencil op",
         [] {
           // These queries return the front-face operations, while the glStencilOp call in tamper
           // sets both faces.
           return getInt(GL_STENCIL_FAIL) == GL_KEEP && getInt(GL_STENCIL_PASS_DEPTH_FAIL) == GL_KEEP &&
                  getInt(GL_STENCIL_PASS_DEPTH_PASS) == GL_KEEP;
         },
         [] { glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO); },
         [](cGLStateCache& c) { c.setStencilOp(GL_KEEP, GL_KEEP, GL_KEEP); },
         [](cGLStateCache& c) { c.setStencilOp(GL_ZERO, GL_ZERO, GL_ZERO); }},
        toggles("cull face", GL_CULL_FACE, &cGLStateCache::setCullFace),
        {"cull mode", [] { return getInt(GL_CULL_FACE_MODE) == GL_BACK; }, [] { glCullFace(GL_FRONT); },
         [](cGLStateCache& c) { c.setCullFaceMode(GL_BACK); }, [](cGLStateCache& c) { c.setCullFaceMode(GL_FRONT); }},
        {"clear colour", [] { return getFloats(GL_COLOR_CLEAR_VALUE, 4) == std::vector<GLfloat>{0, 0, 0, 0}; },
         [] { glClearColor(1, 1, 1, 1); }, [](cGLStateCache& c) { c.setClearColor(0, 0, 0, 0); },
         [](cGLStateCache& c) { c.setClearColor(1, 1, 1, 1); }},
        {"clear depth", [] { return getFloats(GL_DEPTH_CLEAR_VALUE, 1)[0] == 1.0f; }, [] { glClearDepthf(0.5f); },
         [](cGLStateCache& c) { c.setClearDepth(1.0f); }, [](cGLStateCache& c) { c.setClearDepth(0.5f); }},
        {"clear stencil", [] { return getInt(GL_STENCIL_CLEAR_VALUE) == 0; }, [] { glClearStencil(7); },
         [](cGLStateCache& c) { c.setClearStencil(0); }, [](cGLStateCache& c) { c.setClearStencil(7); }},
        {"active texture", [] { return getInt(GL_ACTIVE_TEXTURE) == GL_TEXTURE0; },
         [] { glActiveTexture(GL_TEXTURE2); }, [](cGLStateCache& c) { c.setActiveTexture(0); },
         [](cGLStateCache& c) { c.setActiveTexture(2); }},
        {"texture", [] { return getInt(GL_TEXTURE_BINDING_2D) == 0; },
         [=] { glBindTexture(GL_TEXTURE_2D, texture); },
         [](cGLStateCache& c) { c.bindTexture(0, GL_TEXTURE_2D, 0); },
         [=](cGLStateCache& c) { c.bindTexture(0, GL_TEXTURE_2D, texture); }},
        {"array buffer", [] { return getInt(GL_ARRAY_BUFFER_BINDING) == 0; },
         [=] { glBindBuffer(GL_ARRAY_BUFFER, buffers[0]); }, [](cGLStateCache& c) { c.bindArrayBuffer(0); },
         [=](cGLStateCache& c) { c.bindArrayBuffer(buffers[0]); }},
        {"element buffer", [] { return getInt(GL_ELEMENT_ARRAY_BUFFER_BINDING) == 0; },
         [=] { glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]); },
         [](cGLStateCache& c) { c.bindElementArrayBuffer(0); },
         [=](cGLStateCache& c) { c.bindElementArrayBuffer(buffers[1]); }},
        {"renderbuffer", [] { return getInt(GL_RENDERBUFFER_BINDING) == 0; },
         [=] { glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer); }, [](cGLStateCache& c) { c.bindRenderbuffer(0); },
         [=](cGLStateCache& c) { c.bindRenderbuffer(renderbuffer); }},
        {"framebuffers", [] { return getInt(kDrawBinding) == 0 && getInt(kReadBinding) == 0; },
         [=] { glBindFramebuffer(GL_FRAMEBUFFER, framebuffer); }, [](cGLStateCache& c) { c.bindFramebuffer(0); },
         [=](cGLStateCache& c) { c.bindFramebuffer(framebuffer); }},
        {"vertex attribute enable", [] { return getAttrib(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED) == 0; },
         [] { glEnableVertexAttribArray(3); }, [](cGLStateCache& c) { c.setVertexAttribEnabled(3, false); },
         [](cGLStateCache& c) { c.setVertexAttribEnabled(3, true); }},
        {"vertex attribute pointer",
         [] {
           // The type is GL_FLOAT in both states; size (4 against 2) and stride (0 against 8) tell
           // them apart.
           return getAttrib(1, GL_VERTEX_ATTRIB_ARRAY_SIZE) == 4 && getAttrib(1, GL_VERTEX_ATTRIB_ARRAY_TYPE) == GL_FLOAT &&
                  getAttrib(1, GL_VERTEX_ATTRIB_ARRAY_STRIDE) == 0;
         },
         [] { glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 8, nullptr); },
         [](cGLStateCache& c) { c.setVertexAttribPointer(1, 4, GL_FLOAT, false, 0, 0); },
         [](cGLStateCache& c) { c.setVertexAttribPointer(1, 2, GL_FLOAT, false, 8, 0); }},
    };
    for (const StateCase& c : cases) {
      SCOPED_TRACE(c.name);
      // A new cache per case starts from the default beliefs again, whatever the previous case
      // requested.
      cGLStateCache cache;
      cache.init(getGLAllocator());
      EXPECT_TRUE(c.isDefault()) << "a new context";
      // Traced for the cull mode: GL goes to GL_FRONT while the cache still believes GL_BACK. The
      // request for GL_BACK is therefore skipped and GL stays at GL_FRONT, which makes isDefault
      // false.
      c.tamper();
      c.requestDefault(cache);
      EXPECT_FALSE(c.isDefault()) << "the default request reached GL";
      // Moves the cache's belief off the default; without this step the next default request would
      // be skipped again. The scissor case also turns the test on here, because its rectangle is
      // only stored while the test is off.
      c.requestOther(cache);
      c.requestDefault(cache);
      EXPECT_TRUE(c.isDefault()) << "a changed request did not reach GL";
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
      // The next case opens by expecting default values, so nothing set here may carry over.
      kxtest::resetGLState();
    }
    // Kept out of the table because it needs entry points that may be missing. The method is the
    // same: the array is bound directly, the cache still believes 0, and so its bind of 0 is
    // skipped.
    if (vertexArray) {
      cGLStateCache cache;
      cache.init(getGLAllocator());
      EXPECT_EQ(getInt(kVertexArrayBinding), 0);
      gGLFunctions.bindVertexArray(vertexArray);
      cache.bindVertexArray(0);
      EXPECT_EQ(GLuint(getInt(kVertexArrayBinding)), vertexArray);
      // Deleting the bound vertex array also returns the binding to 0, so no separate unbind is
      // needed.
      gGLFunctions.deleteVertexArrays(1, &vertexArray);
    }
    glDeleteBuffers(2, buffers);
    glDeleteTextures(1, &texture);
    glDeleteRenderbuffers(1, &renderbuffer);
    glDeleteFramebuffers(1, &framebuffer);
    // The device is local to this lambda, so the current pointer is cleared before the device goes
    // away.
    cGLDevice::setCurrent(nullptr);
  });
  EXPECT_TRUE(ran);
}

// A newly initialised cache assumes the values of a new context. SetUp does not reset GL, so GL
// must already hold those values when a test begins.
class StateCacheFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    previous = cGLStateCache::get();
    cache = new cGLStateCache;
    cache->init(getGLAllocator());
    // Fills the function table and the capabilities that the vertex array test relies on.
    device.probe();
  }
  void TearDown() override {
    delete cache;
    // Comes after the delete, so the saved cache is the current one whatever the destructor does.
    cGLStateCache::setCurrent(previous);
  }
  cGLStateCache* previous = nullptr;
  // Stays null if SetUp leaves early, and deleting null in TearDown does nothing.
  cGLStateCache* cache = nullptr;
  cGLDevice device;
};

// The cache keeps one target and one name per unit, so binding a cube map must clear the 2D
// binding that GL would otherwise keep beside it.
TEST_F(StateCacheFixture, ACubeTextureUnbindsTheTwoDimensionalOneOfItsUnit) {
  GLuint t[2];
  glGenTextures(2, t);
  cache->bindTexture(1, GL_TEXTURE_2D, t[0]);
  cache->bindTexture(1, GL_TEXTURE_CUBE_MAP, t[1]);
  // Texture binding queries answer for the active unit, so unit 1 is selected before reading.
  glActiveTexture(GL_TEXTURE1);
  EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), 0);
  EXPECT_EQ(GLuint(getInt(GL_TEXTURE_BINDING_CUBE_MAP)), t[1]);
  EXPECT_EQ(cache->getTextureTarget(1), GLenum(GL_TEXTURE_CUBE_MAP));
  EXPECT_EQ(cache->getTexture(1), t[1]);

  // A repeat issues nothing, not even the unit change.
  glActiveTexture(GL_TEXTURE3);
  // Brings the cache's belief into line with GL. If the repeat below switched units, the query
  // would then report GL_TEXTURE1 instead of GL_TEXTURE3.
  cache->setActiveTexture(3);
  cache->bindTexture(1, GL_TEXTURE_CUBE_MAP, t[1]);
  EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE3);

  // Before deletion every unit that holds the name lets it go.
  cache->bindTexture(4, GL_TEXTURE_2D, t[0]);
  // The cube map already pushed t[0] out of unit 1, so unit 4 is its only holder; unit 1 must keep
  // t[1].
  cache->forgetTexture(t[0]);
  EXPECT_EQ(cache->getTexture(4), 0u);
  EXPECT_EQ(cache->getTexture(1), t[1]);
  glDeleteTextures(2, t);
}

TEST_F(StateCacheFixture, UnitsBeyondTheTablesAlwaysReachGL) {
  GLuint t;
  glGenTextures(1, &t);
  cache->bindTexture(9, GL_TEXTURE_2D, t);
  glBindTexture(GL_TEXTURE_2D, 0);  // unit 9 is active
  // On a tracked unit this repeat would be skipped and the binding would stay 0. Reading t back
  // proves that it was issued.
  cache->bindTexture(9, GL_TEXTURE_2D, t);
  glActiveTexture(GL_TEXTURE9);
  EXPECT_EQ(GLuint(getInt(GL_TEXTURE_BINDING_2D)), t);
  // An untracked unit reports 0 even though GL has t bound there.
  EXPECT_EQ(cache->getTexture(9), 0u);
  glDeleteTextures(1, &t);
}

TEST_F(StateCacheFixture, ScissorAndViewportRectangles) {
  // Stored while the test is off, issued when it goes on.
  cache->setScissor(1, 2, 11, 22);
  EXPECT_EQ(getInts(GL_SCISSOR_BOX, 4), (std::vector<GLint>{0, 0, 0, 0}));
  cache->setScissorTest(true);
  // The arguments are edges, while GL takes a size: 11 - 1 = 10 wide and 22 - 2 = 20 high.
  EXPECT_EQ(getInts(GL_SCISSOR_BOX, 4), (std::vector<GLint>{1, 2, 10, 20}));
  cache->setScissor(-5, 3, 8, 9);  // every edge is clamped at 0
  // The left edge -5 becomes 0, so the width is 8 - 0 = 8; the height is 9 - 3 = 6.
  EXPECT_EQ(getInts(GL_SCISSOR_BOX, 4), (std::vector<GLint>{0, 3, 8, 6}));
  cache->setScissorTest(false);

  // A negative left edge is applied as 0, the width measured from there.
  cache->setViewport(-10, 4, 30, 24);
  // The width is 30 - 0 = 30, not the 40 between the edges as given; the height is 24 - 4 = 20.
  EXPECT_EQ(getInts(GL_VIEWPORT, 4), (std::vector<GLint>{0, 4, 30, 20}));
}

TEST_F(StateCacheFixture, FramebufferTargetsAreCachedApart) {
  GLuint f[2];
  glGenFramebuffers(2, f);
  cache->bindReadFramebuffer(f[0]);
  EXPECT_EQ(GLuint(getInt(kReadBinding)), f[0]);
  EXPECT_EQ(getInt(kDrawBinding), 0);
  glBindFramebuffer(0x8CA8, f[1]);  // read, behind the cache's back
  // The cache believes the read target already holds f[0] and skips it. Binding both targets at
  // once would have replaced f[1] on the read side, which the checks below rule out.
  cache->bindFramebuffer(f[0]);     // only the draw target changes
  EXPECT_EQ(GLuint(getInt(kDrawBinding)), f[0]);
  EXPECT_EQ(GLuint(getInt(kReadBinding)), f[1]);
  // Makes GL agree with the cache again before the framebuffer is forgotten, which must clear both
  // targets.
  glBindFramebuffer(0x8CA8, f[0]);
  cache->forgetFramebuffer(f[0]);
  EXPECT_EQ(getInt(kDrawBinding), 0);
  EXPECT_EQ(getInt(kReadBinding), 0);
  // bindBuffer dispatches by target and ignores others.
  cache->bindBuffer(GL_FRAMEBUFFER, f[1]);
  EXPECT_EQ(cache->getDrawFramebuffer(), f[1]);
  EXPECT_EQ(cache->getReadFramebuffer(), f[1]);
  // Passing this target on to glBindBuffer would raise a GL error, which the last check of the
  // test would report.
  cache->bindBuffer(GL_TEXTURE_2D, 5);
  cache->forgetFramebuffer(f[1]);
  glDeleteFramebuffers(2, f);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// In GL the element buffer binding and the attribute enables are stored in the vertex array. The
// cache tracks them for array 0 only, so work done under another array must leave its record
// alone.
TEST_F(StateCacheFixture, AVertexArrayTakesElementBindsAndEnablesWithoutDisturbingTheCache) {
  if (!device.hasCap(GLCAP_VERTEX_ARRAY_OBJECT)) GTEST_SKIP() << "no vertex arrays";
  GLuint b[2], va;
  glGenBuffers(2, b);
  gGLFunctions.genVertexArrays(1, &va);
  cache->bindElementArrayBuffer(b[0]);
  cache->setVertexAttribEnabled(2, true);
  cache->bindVertexArray(va);
  cache->bindElementArrayBuffer(b[1]);
  // Clears the element binding inside va, so that a skipped repeat would show as 0.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  cache->bindElementArrayBuffer(b[1]);  // always issued while a vertex array is bound
  EXPECT_EQ(GLuint(getInt(GL_ELEMENT_ARRAY_BUFFER_BINDING)), b[1]);
  cache->setVertexAttribEnabled(5, true);
  cache->setVertexAttribEnabled(5, true);
  EXPECT_EQ(getAttrib(5, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
  // Attribute 2 was enabled under array 0; va is new and starts with its attributes off.
  EXPECT_EQ(getAttrib(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0);
  EXPECT_EQ(cache->getElementArrayBuffer(), b[0]);
  EXPECT_FALSE(cache->isVertexAttribEnabled(5));

  cache->bindVertexArray(0);
  // Rebinding array 0 brings back its own element buffer and enables, which still match what the
  // cache recorded.
  EXPECT_EQ(GLuint(getInt(GL_ELEMENT_ARRAY_BUFFER_BINDING)), b[0]);
  EXPECT_EQ(getAttrib(5, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0);
  EXPECT_EQ(getAttrib(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
  cache->bindVertexArray(va);
  cache->forgetVertexArray(va);
  EXPECT_EQ(getInt(kVertexArrayBinding), 0);
  // Runs after the return to array 0, because b[0] is bound there and not in va.
  cache->forgetElementArrayBuffer(b[0]);
  EXPECT_EQ(getInt(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
  gGLFunctions.deleteVertexArrays(1, &va);
  glDeleteBuffers(2, b);
}

TEST_F(StateCacheFixture, ForgettingAVertexBufferDisablesExactlyTheAttributesItFed) {
  GLuint b[2];
  glGenBuffers(2, b);
  // Attributes 0 and 2 read from b[0] and attribute 1 from b[1], so forgetting b[0] must disable
  // the outer two and spare the middle one.
  const GLuint feeds[3] = {b[0], b[1], b[0]};
  for (u32 i = 0; i < 3; ++i) {
    // Must precede the pointer call, since GL ties an attribute to the array buffer bound at that
    // moment.
    cache->bindArrayBuffer(feeds[i]);
    cache->setVertexAttribPointer(i, 3, GL_FLOAT, false, 12, 0);
    cache->setVertexAttribEnabled(i, true);
  }
  // The last pass left b[0] bound, yet attribute 1 still reports the buffer from its own pointer
  // call.
  EXPECT_EQ(GLuint(getAttrib(1, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING)), b[1]);
  // The same pointer from another buffer is a change.
  cache->setVertexAttribPointer(1, 3, GL_FLOAT, false, 12, 0);
  // The arguments match those of the loop, but b[0] is now bound, so the cache has to compare the
  // buffer as well as the layout.
  EXPECT_EQ(GLuint(getAttrib(1, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING)), b[0]);
  // Moves attribute 1 back to b[1]; otherwise it would be disabled along with the other two.
  cache->bindArrayBuffer(b[1]);
  cache->setVertexAttribPointer(1, 3, GL_FLOAT, false, 12, 0);

  cache->bindArrayBuffer(b[0]);
  cache->forgetArrayBuffer(b[0]);
  EXPECT_EQ(cache->getArrayBuffer(), 0u);
  EXPECT_EQ(getInt(GL_ARRAY_BUFFER_BINDING), 0);
  EXPECT_EQ(getAttrib(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0);
  EXPECT_EQ(getAttrib(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 1);
  EXPECT_EQ(getAttrib(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED), 0);
  EXPECT_FALSE(cache->isVertexAttribEnabled(0));
  EXPECT_TRUE(cache->isVertexAttribEnabled(1));
  glDeleteBuffers(2, b);
}

TEST_F(StateCacheFixture, RenderbufferAndStencilRequests) {
  GLuint r;
  glGenRenderbuffers(1, &r);
  cache->bindRenderbuffer(r);
  EXPECT_EQ(GLuint(getInt(GL_RENDERBUFFER_BINDING)), r);
  // Forgetting the bound renderbuffer binds 0, so the name is out of use before it is deleted.
  cache->forgetRenderbuffer(r);
  EXPECT_EQ(getInt(GL_RENDERBUFFER_BINDING), 0);
  glDeleteRenderbuffers(1, &r);

  // The value mask is always 255.
  cache->setStencilFunc(GL_EQUAL, 3);
  EXPECT_EQ(getInt(GL_STENCIL_FUNC), GL_EQUAL);
  EXPECT_EQ(getInt(GL_STENCIL_VALUE_MASK), 255);
  // Depth bias issues nothing.
  cache->setDepthBias(4.0f, 1.0f);
  // Both arguments were nonzero, yet the polygon offset stays disabled and its units stay at 0.
  EXPECT_EQ(glIsEnabled(GL_POLYGON_OFFSET_FILL), GL_FALSE);
  EXPECT_EQ(getFloats(GL_POLYGON_OFFSET_UNITS, 1)[0], 0.0f);
}

}  // namespace
