/*
 * Checks how a shader package turns into GL programs that are chosen, fed with constants and drawn
 * with. Most fixtures describe a small package in memory, load it and take a program from the
 * resulting shader. GL objects may be created through the render system's ring, so the tests drain
 * it before they use the names of such objects. The uniform tests skip the package and drive
 * cGLProgram with hand-written GLSL. Results are read back from GL, as pixels or uniform values,
 * which separates what was really sent from what is held on the CPU side.
 */
#include "engine/render/nDrawProgram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/KxAllocator.h"

#include "engine/render/cGLBuffer.h"
#include "engine/render/cGLProgram.h"
#include "engine/render/cGLTexture.h"
#include "engine/render/cGLVertexArray.h"
#include "engine/render/nDrawBuffer.h"
#include "engine/render/nDrawInputLayout.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/nDrawVertexArray.h"
#include "engine/render/sRender.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"

namespace {

using namespace kxtest;
using namespace kxtest::mfx;

// A technique of two passes whose fragment function tints a uniform colour
// with a texture only where its static branch is taken; drawn into a
// framebuffer of its own and read back.
class ProgramDrawTest : public ShaderPackageFixture {
 protected:
  enum { SIZE = 16 };

  void SetUp() override {
    KX_REQUIRE_GL();
    render = new sRender;
    // Offsets count floats: fColor fills 0 to 3 and bTexture is float 4 of the 8.
    cb = b.addConstantBuffer("CBDraw", 8, {at(vec("fColor", 4), 0), at(scalar("bTexture", 4), 4)});
    const u32 tex = b.addTexture("tBase");
    const u32 smp = b.addSampler("SSBase");
    const u32 out = addTexturedOutput(b);
    MfxFunction v;
    v.name = "VSDraw";
    v.inputs = {vec("position", 4, 1, "POSITION"), vec("shade", 4, 1, "COLOR")};
    v.locals = {structure("o", out, 6)};
    v.result = structure("", out, 6);
    v.pool = {f32bits(0.5f)};
    v.dependencies = {out};
    // o.pos = position + shade * 0: the colour input is active, so it has a location.
    v.body = block({declare(2),
                    expr({var(2), member(0, out), var(0), var(1), lit(2, 1, 1, 1, 0), op(42), lit(2, 1, 1, 1, 0), op(42),
                          op(43), op(61)}),
                    expr({var(2), member(1, out), var(0), swizzle({0, 1}), lit(2, 1, 1, 1, 0), op(42), lit(2, 1, 1, 1, 0),
                          op(43), op(61)}),
                    return_(expr({var(2)}))});
    const u32 vs = b.addFunction(v);
    const u32 fs = b.addFunction(tintedFragment(cb, tex, smp));
    MfxTechnique t;
    t.name = "Default";
    t.vertexShader = vs;
    t.fragmentShader = fs;
    t.conditions = {{0, 4, 0, false, 0, "textured"}};
    // Each pair is a mask and a value for the selector: pass 0 matches when bit 0 is clear, pass 1
    // when it is set.
    t.variants = {{1, 0}, {1, 1}};
    b.addTechniqueSet("TDraw", {t});
    // One vertex is 28 bytes: four floats of position at 0, then three of normal at 16. The vertex
    // function reads COLOR, which this layout lacks, so a vertex array has to cope with an
    // attribute that has no source.
    b.addInputLayout("IAPos", {{"POSITION", 0, 1, 4, 0}, {"NORMAL", 0, 1, 3, 16}});
    load(1);
    program = shader->getProgram(shader->getHandle("TDraw"), 0);
    ASSERT_NE(program, nullptr);

    cache = &render->getStateCache();
    glGenTextures(1, &target);
    cache->bindTexture(0, GL_TEXTURE_2D, target);
    // The null pointer reserves storage without filling it, so clear() must run before a pixel
    // means anything. Level 0 alone is enough for a colour attachment.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, SIZE, SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    cache->bindFramebuffer(framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    cache->setViewport(0, 0, SIZE, SIZE);

    // A triangle over the whole target, 64 bytes into its buffer.
    const f32 vertices[16 + 12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   -1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1};
    // The 16 leading zeros are the 64 bytes to skip. A draw that ignored the offset would take its
    // three vertices from those zeros and cover nothing. The corners (-1,-1), (3,-1) and (-1,3)
    // enclose the whole clip square.
    triangle = new nDraw::VertexBuffer(sizeof vertices, nDraw::USAGE_STATIC, vertices);
    // Four equal texels, so the result does not depend on texture coordinates or filtering. Their
    // red is 0, which is what tells the textured pass from the plain one.
    const u8 cyan[16] = {0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255};
    nDraw::Texture::Desc desc;
    desc.width = desc.height = 2;
    desc.format = 1;
    texture = new nDraw::Texture(desc, cyan);
    // Runs the queued creations now, so that the tests can ask the buffer and the texture for
    // their GL names.
    render->getRing().drain();
  }
  // Also runs when SetUp stopped early, hence the null checks. The releases and the base class
  // come before the drain, because they may queue work for the ring, and the ring lives inside
  // render, which therefore goes last.
  void TearDown() override {
    if (triangle) triangle->release();
    if (texture) texture->release();
    if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
    if (target) glDeleteTextures(1, &target);
    ShaderPackageFixture::TearDown();
    if (render) render->getRing().drain();
    delete render;
  }

  // Activates a pass, makes its GL program current and sets the colour (1, 0.5, 0.25, 1). The
  // colour goes straight to GL, past the constant block path, and glUniform4f acts on the current
  // program, so glUseProgram has to come first. Returns null when the pass cannot be activated or
  // did not link; callers then print the info log.
  cGLProgram* use(u32 pass) {
    if (!program->activate(pass)) return nullptr;
    cGLProgram* gl = program->getGLProgram(pass);
    if (!gl || !gl->isLinked()) return nullptr;
    glUseProgram(gl->getName());
    const cGLProgram::Uniform* colour = gl->findUniform(MfxBuilder::crc("fColor"));
    if (colour) glUniform4f(colour->location, 1.0f, 0.5f, 0.25f, 1.0f);
    return gl;
  }
  // Draws with plain attribute state instead of a vertex array. The buffer must be bound before
  // the pointer is set, since GL records the bound buffer at that moment. The attribute is
  // disabled again so that it does not leak into a later draw. A failed assertion here leaves this
  // helper, not the calling test.
  void drawTriangle(cGLProgram* gl) {
    const s32 position = gl->findAttribute(MfxBuilder::crc("POSITION"));
    ASSERT_GE(position, 0);
    cache->bindArrayBuffer(static_cast<cGLBuffer*>(triangle->getGLObject())->getName());
    cache->setVertexAttribPointer(position, 4, GL_FLOAT, false, 16, 64);
    cache->setVertexAttribEnabled(position, true);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    cache->setVertexAttribEnabled(position, false);
  }
  // Clears to transparent black, so a draw that covers nothing also fails the alpha check against
  // 255.
  void clear() {
    cache->setClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  sRender* render = nullptr;
  // Borrowed from render and valid no longer than it.
  cGLStateCache* cache = nullptr;
  // Taken from the shader; the fixture does not release it itself.
  nDraw::Program* program = nullptr;
  nDraw::VertexBuffer* triangle = nullptr;
  nDraw::Texture* texture = nullptr;
  GLuint target = 0, framebuffer = 0;
  u32 cb = 0;
};

TEST_F(ProgramDrawTest, EachPassDrawsItsBranchWithItsUniformsAndSamplers) {
  // Lazy: only the default pass exists until the other is activated.
  EXPECT_NE(program->getGLProgram(0), nullptr);
  EXPECT_EQ(program->getGLProgram(1), nullptr);

  // The static branch was resolved when the pass was generated: pass 0 must hold no texture fetch
  // at all, rather than skip it at run time.
  cGLProgram* plain = use(0);
  ASSERT_NE(plain, nullptr) << (program->getGLProgram(0) ? program->getGLProgram(0)->getInfoLog() : "no program");
  EXPECT_EQ(std::string(plain->getFragmentText()).find("texture2D"), std::string::npos) << "the branch was kept";
  clear();
  drawTriangle(plain);
  u8 p[4];
  kxtest::readPixel(8, 8, p);
  // fColor untouched by the texture: 0.5 * 255 is 127.5 and 0.25 * 255 is 63.75, compared with a
  // tolerance as 128 and 64.
  EXPECT_TRUE(kxtest::pixelNear(p, 255, 128, 64, 255)) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);

  cGLProgram* textured = use(1);
  ASSERT_NE(textured, nullptr) << (program->getGLProgram(1) ? program->getGLProgram(1)->getInfoLog() : "no program");
  ASSERT_EQ(textured->getSamplerCount(), 1u);
  // The GLSL sampler is known by the texture's name; the sampler state's name is the second entry
  // of the pair.
  EXPECT_EQ(textured->getSamplerCRC(0), MfxBuilder::crc("tBase"));
  ASSERT_EQ(program->getVariant(1)->pairCount, 1u);
  EXPECT_EQ(program->getVariant(1)->pairs[0][1], MfxBuilder::crc("SSBase"));
  // Sampler 0 reads unit 0.
  cache->bindTexture(0, GL_TEXTURE_2D, static_cast<cGLTexture*>(texture->getGLObject())->getName());
  clear();
  drawTriangle(textured);
  kxtest::readPixel(8, 8, p);
  // Same uniform as before, multiplied by cyan: red falls to 0 while green and blue keep their
  // values.
  EXPECT_TRUE(kxtest::pixelNear(p, 0, 128, 64, 255)) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  glUseProgram(0);
}

TEST_F(ProgramDrawTest, AVertexArrayBindsTheLayoutsAttributesOfTheProgram) {
  if (!render->getDevice().hasCap(GLCAP_VERTEX_ARRAY_OBJECT)) GTEST_SKIP() << "no vertex arrays";
  cGLProgram* gl = use(0);
  ASSERT_NE(gl, nullptr);
  nDraw::InputLayout* layout = shader->getInputLayout(shader->getHandle("IAPos"));
  ASSERT_NE(layout, nullptr);
  // Vertices of the layout's 28 bytes, 64 bytes into their buffer.
  f32 vertices[16 + 21] = {};
  // Each vertex takes 7 floats, so vertex i starts at float 16 + 7 * i; the last one starts at 30
  // and ends at 36, the final float of the array. The normals stay zero.
  const f32 corners[3][4] = {{-1, -1, 0, 1}, {3, -1, 0, 1}, {-1, 3, 0, 1}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) vertices[16 + i * 7 + k] = corners[i][k];
  auto* buffer = new nDraw::VertexBuffer(sizeof vertices, nDraw::USAGE_STATIC, vertices);
  auto* va = new nDraw::VertexArray(gl, layout, buffer, nullptr, 64);
  // The vertex array holds a reference of its own beside the test's.
  EXPECT_EQ(buffer->getRefCount(), 2);
  render->getRing().drain();
  auto* object = static_cast<cGLVertexArray*>(va->getGLObject());
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(object->isCreated());
  const cGLVertexArrayPayload& records = object->getCreation();
  // There is one record for each attribute of the program, not for each element of the layout:
  // NORMAL gets none, while COLOR gets one without a source.
  ASSERT_EQ(records.count, gl->getAttributeCount());
  const s32 position = gl->findAttribute(MfxBuilder::crc("POSITION"));
  const s32 colour = gl->findAttribute(MfxBuilder::crc("COLOR"));
  ASSERT_GE(colour, 0);
  for (u32 i = 0; i < records.count; ++i) {
    const cGLVertexAttribEntry& e = records.entries[i];
    if (e.location == position) {
      // The stride is the layout's vertex size; the offset is the base of 64 plus the element's
      // own 0.
      EXPECT_EQ(e.stride, 28u);
      EXPECT_EQ(e.offset, 64u);
      EXPECT_EQ(e.components, 4u);
      EXPECT_EQ(e.type, u32(GL_FLOAT));
    } else {
      EXPECT_EQ(e.location, colour);
      EXPECT_EQ(e.stride, 0u) << "the layout has no colour";
    }
  }
  cache->bindVertexArray(object->getName());
  // Starts as 1, so a query that wrote nothing could not pass for a disabled attribute.
  GLint enabled = 1;
  glGetVertexAttribiv(colour, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, 0);
  clear();
  // No pointers are set here; the position comes from the bound vertex array alone. The disabled
  // colour attribute reads GL's constant attribute value.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // Unbound before other code sets attributes, which would otherwise be recorded in this object.
  cache->bindVertexArray(0);
  u8 p[4];
  kxtest::readPixel(8, 8, p);
  EXPECT_TRUE(kxtest::pixelNear(p, 255, 128, 64, 255)) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
  glUseProgram(0);
  va->release();
  buffer->release();
}

TEST_F(ProgramDrawTest, WithoutVertexArraysTheObjectStaysEmpty) {
  // A device probed from an extension string without vertex arrays. It is current just while the
  // object is constructed, and the real one is restored before anything is checked.
  cGLDevice lacking;
  cGLDevice::ProbeInput input;
  input.extensions = "GL_OES_depth_texture GL_OES_packed_depth_stencil";
  lacking.probe(input);
  cGLDevice::setCurrent(&lacking);
  const u32 objects = render->getRing().getObjectCount();
  auto* va = new nDraw::VertexArray(program->getGLProgram(0), shader->getInputLayout(shader->getHandle("IAPos")),
                                    triangle, nullptr, 0);
  cGLDevice::setCurrent(&render->getDevice());
  EXPECT_EQ(va->getGLObject(), nullptr);
  // An empty object keeps no reference to its buffer, so the count stays at the fixture's 1, and
  // nothing has been queued in the ring.
  EXPECT_EQ(va->getVertexBuffer(), nullptr);
  EXPECT_EQ(triangle->getRefCount(), 1);
  EXPECT_EQ(render->getRing().getObjectCount(), objects);
  EXPECT_EQ(render->getRing().getPendingCount(), 0u);
  va->release();
  // The registry's instance is empty too.
  KxObject* made = nDraw::VertexArray::DTI.newInstance();
  ASSERT_NE(kxCast<nDraw::VertexArray>(made), nullptr);
  EXPECT_EQ(static_cast<nDraw::VertexArray*>(made)->getGLObject(), nullptr);
  delete made;
}

// Re-binding the same constant block within a frame uploads nothing; in the
// next frame its values are compared again.
TEST_F(ProgramDrawTest, TheSameBlockInTheSameFrameIsNotUploadedAgain) {
  ASSERT_TRUE(program->activate(0));
  cGLProgram* gl = program->getCurrentGLProgram();
  ASSERT_NE(gl, nullptr);
  ASSERT_TRUE(gl->isLinked());
  glUseProgram(gl->getName());
  // Slots are indexed by the program's binding order, not by the constant buffer's slot in the
  // package, so the search below finds which binding stands for cb.
  std::vector<u64> slots(program->getBindingCount(), 0);
  u32 binding = 0;
  while (binding < program->getBindingCount() && program->getBindings()[binding].getSlot() != cb) ++binding;
  ASSERT_LT(binding, program->getBindingCount());
  alignas(16) f32 block[8] = {0.25f, 0.5f, 0.75f, 1.0f};
  // A slot carries the address of the block as an integer. The block has to stay alive and in
  // place while uploads use it.
  slots[binding] = u64(reinterpret_cast<uintptr_t>(block));
  const cGLProgram::Uniform* colour = gl->findUniform(MfxBuilder::crc("fColor"));
  ASSERT_NE(colour, nullptr);
  // Reads the first float of the colour from GL itself, so the result shows what was sent.
  auto sent = [&] {
    GLfloat v[4];
    glGetUniformfv(gl->getName(), colour->location, v);
    return v[0];
  };
  // The last argument is the frame number. Frame 7 sends 0.25; a second call with the same address
  // in frame 7 leaves it, although the block now holds 0.5; frame 8 compares again and sends 0.5.
  program->upload(slots.data(), nullptr, 0, 7);
  EXPECT_EQ(sent(), 0.25f);
  block[0] = 0.5f;  // a block never changes within a frame; this shows that it is not read again
  program->upload(slots.data(), nullptr, 0, 7);
  EXPECT_EQ(sent(), 0.25f);
  program->upload(slots.data(), nullptr, 0, 8);
  EXPECT_EQ(sent(), 0.5f);
  glUseProgram(0);
}

// Conditions on constant values form the selector; the first pass, most
// recently used first, whose mask and value match it is chosen, and a
// selector that no pass matches gives pass 0. Passes not built yet are
// chosen by their mask and value too.
class VariantTest : public ShaderPackageFixture {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    cb = b.addConstantBuffer("CBFlags", 8, {at(vec("fColor", 4), 0), at(scalar("iLight", 5), 4),
                                            at(scalar("fFog", 1), 5)});
    MfxFunction f;
    f.name = "FS";
    f.result = vec("", 4, 2, "SV_Target");
    f.dependencies = {cb};
    f.body = block({return_(expr({obj(cb, 0)}))});
    const u32 fs = b.addFunction(f);
    const u32 vs = b.addFunction(passThroughVertex());
    MfxTechnique t;
    t.name = "Lit";
    t.vertexShader = vs;
    t.fragmentShader = fs;
    // Bit 0: iLight != 0 (integers); bit 1: fFog > 0.5 (floats); bit 2 names
    // a float past the end of its buffer (a damaged package) and never holds.
    t.conditions = {{0, 4, 0, false, 0, "", cb}, {3, 4, 1, true, 0x3f000000u, "", cb}, {2, 6, 2, false, 0, "", cb}};
    // Mask and value of passes 0 to 3. Pass 3 ignores the fog bit, so it matches selectors 1 and 3
    // alongside passes 1 and 2. Selector 2 matches nothing: 2 & 3 is 2, and 2 & 1 is 0 where 1 is
    // wanted.
    t.variants = {{3, 0}, {3, 1}, {3, 3}, {1, 1}};
    b.addTechniqueSet("TLit", {t});
    load(1);
    program = shader->getProgram(shader->getHandle("TLit"), 0);
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->getBindingCount(), 1u);
    EXPECT_EQ(program->getConditionBinding(0), 0u);
    // The slot points at values, so select() changes the constants in place without setting the
    // slot again.
    slots[0] = u64(reinterpret_cast<uintptr_t>(values));
  }
  // The integer is copied bit by bit into its float cell; an assignment would convert it and store
  // the float's pattern instead.
  u32 select(s32 light, f32 fog) {
    std::memcpy(&values[4], &light, 4);
    values[5] = fog;
    return program->selectVariant(slots);
  }

  nDraw::Program* program = nullptr;
  u32 cb = 0;
  alignas(16) f32 values[8] = {};
  u64 slots[1] = {};
};

TEST_F(VariantTest, TheSelectorPicksThePassWhoseMaskAndValueMatch) {
  struct Case {
    s32 light;
    f32 fog;
    u32 selector;
    u32 pass;
  };
  // Any non-zero light sets bit 0, a negative one too. Fog must exceed 0.5, so exactly 0.5 leaves
  // bit 1 clear and gives selector 1.
  const Case cases[] = {
      {0, 0.0f, 0, 0}, {1, 0.0f, 1, 1}, {-3, 0.75f, 3, 2}, {0, 0.75f, 2, 0} /* no pass matches */, {1, 0.5f, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(select(c.light, c.fog), c.pass) << c.light << " " << c.fog;
    EXPECT_EQ(program->getSelector(slots), c.selector) << c.light << " " << c.fog;
  }
}

TEST_F(VariantTest, TheMostRecentlyUsedMatchingPassWins) {
  // Passes 1 and 3 both match selector 1.
  EXPECT_EQ(select(1, 0.0f), 1u);
  // Activation moves a pass to the front of the recency list, and that alone changes which of two
  // matching passes is found first.
  ASSERT_TRUE(program->activate(3));
  EXPECT_EQ(program->getRecencyHead(), 3u);
  EXPECT_EQ(select(1, 0.0f), 3u);
  ASSERT_TRUE(program->activate(1));
  EXPECT_EQ(select(1, 0.0f), 1u);
  // Every pass stays in the list once.
  std::vector<u32> order;
  // The list ends at an index that is not a pass; the size limit stops the loop should the links
  // form a circle.
  for (u32 i = program->getRecencyHead(); i < program->getVariantCount() && order.size() < 8; i = program->getRecencyNext(i))
    order.push_back(i);
  // Pass 3 went to the front, then pass 1 before it; 0 and 2 were not activated here and keep
  // their order.
  EXPECT_EQ(order, (std::vector<u32>{1, 3, 0, 2}));
}

TEST_F(VariantTest, WithoutItsConstantsEveryConditionIsFalse) {
  // A null slot stands for a constant buffer that is not bound. No condition holds, the selector
  // is 0, and pass 0 matches it.
  slots[0] = 0;
  EXPECT_EQ(program->getSelector(slots), 0u);
  EXPECT_EQ(program->selectVariant(slots), 0u);
}

// Uniform shadows on hand-written sources: the name CRC leaves out the
// brackets, an upload limit bounds what is compared and sent, and elements
// that are not four-component vectors take one register each, matrices
// transposed into GL's column order.
class UniformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    // Each uniform feeds gl_Position, so the linker must keep them active. The arrays are indexed
    // by attribute values, which stops a compiler from trimming them to the elements in use.
    const char* vs =
        "uniform vec4 _vs_x[64];\n"
        "uniform mat4 _vs_m;\n"
        "uniform vec3 _vs_v[2];\n"
        "uniform float _vs_s;\n"
        "attribute vec4 Position;\n"
        "void main() {\n"
        "  gl_Position = _vs_m * Position + _vs_x[int(Position.w)] + vec4(_vs_v[int(Position.z)], _vs_s);\n"
        "}\n";
    const char* fs = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    KxAllocator* a = getGLAllocator();
    // Copies a text with its terminating zero into memory of the GL allocator, which is where the
    // payload's strings live.
    auto copy = [&](const char* text) {
      char* c = static_cast<char*>(a->allocate(std::strlen(text) + 1, 16));
      std::memcpy(c, text, std::strlen(text) + 1);
      return c;
    };
    cGLProgramPayload payload{copy(vs), copy(fs)};
    gl = new cGLProgram;
    gl->create(&payload);
    ASSERT_TRUE(gl->isLinked()) << gl->getInfoLog();
    glUseProgram(gl->getName());
  }
  void TearDown() override {
    // GL postpones deleting a program that is still current, so it is unbound first. The GL object
    // is then deleted before its wrapper.
    glUseProgram(0);
    if (gl) {
      gl->deleteGL();
      delete gl;
    }
  }
  // The uniforms lie in one array, so the distance from the first is the index setUniform expects.
  // An unknown name gives ~0u.
  u32 indexOf(const char* name) {
    const cGLProgram::Uniform* u = gl->findUniform(cGLProgram::uniformCrc(name));
    return u ? u32(u - gl->getUniform(0)) : ~0u;
  }
  // Returns what GL holds for one element. The name is the GLSL one, with prefix and index, and
  // floats must cover that element: 4 for a vec4, 16 for a mat4.
  std::vector<f32> sent(const char* name, u32 floats) {
    std::vector<f32> out(floats);
    glGetUniformfv(gl->getName(), glGetUniformLocation(gl->getName(), name), out.data());
    return out;
  }
  cGLProgram* gl = nullptr;
};

TEST_F(UniformTest, AnArrayIsKnownByItsNameWithoutBrackets) {
  // The stage prefix is dropped along with the brackets.
  EXPECT_EQ(cGLProgram::uniformCrc("_vs_x[0]"), MfxBuilder::crc("x"));
  const cGLProgram::Uniform* x = gl->findUniform(MfxBuilder::crc("x"));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->count, 64u);
  // The size counts floats: 64 elements of 4.
  EXPECT_EQ(x->size, 256u);
  EXPECT_TRUE(x->direct);
  EXPECT_FALSE(gl->findUniform(MfxBuilder::crc("m"))->direct);
  EXPECT_FALSE(gl->findUniform(MfxBuilder::crc("v"))->direct);
  EXPECT_TRUE(gl->findUniform(MfxBuilder::crc("s"))->direct);
}

TEST_F(UniformTest, AnUploadLimitBoundsWhatIsComparedAndSent) {
  const u32 x = indexOf("x");
  ASSERT_NE(x, ~0u);
  gl->flush();  // the zeros every uniform starts with
  std::vector<f32> data(256);
  for (u32 i = 0; i < 256; ++i) data[i] = f32(i + 1);
  // The limit counts floats: 36 / 4 gives 9 elements, so _vs_x[8], floats 32 to 35, is the last
  // one sent and _vs_x[9] keeps its zeros.
  gl->setUniform(x, data.data(), 36);
  EXPECT_EQ(gl->getUniform(x)->uploadCount, 9u);
  EXPECT_TRUE(gl->getUniform(x)->dirty);
  gl->flush();
  EXPECT_FALSE(gl->getUniform(x)->dirty);
  EXPECT_EQ(sent("_vs_x[8]", 4), (std::vector<f32>{33, 34, 35, 36}));
  EXPECT_EQ(sent("_vs_x[9]", 4), (std::vector<f32>{0, 0, 0, 0}));
  // Without the limit the rest still differs from what GL holds, and is sent.
  gl->setUniform(x, data.data(), 0);
  EXPECT_TRUE(gl->getUniform(x)->dirty);
  EXPECT_EQ(gl->getUniform(x)->uploadCount, 64u);
  gl->flush();
  EXPECT_EQ(sent("_vs_x[63]", 4), (std::vector<f32>{253, 254, 255, 256}));
  // Beyond the limit nothing is compared.
  data[100] = -1.0f;
  gl->setUniform(x, data.data(), 36);
  // Float 100 belongs to element 25, past the 9 compared, so its change goes unnoticed.
  EXPECT_FALSE(gl->getUniform(x)->dirty);
  // A source shorter than the uniform is not read past its end.
  gl->setUniform(x, data.data(), 0, 6);
  // Six floats fill one element and half of the next, and the count rounds up to 2.
  EXPECT_EQ(gl->getUniform(x)->uploadCount, 2u);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(UniformTest, ElementsTakeOneRegisterEachAndMatricesAreTransposed) {
  // Four row registers; GL receives the columns.
  const f32 rows[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  gl->setUniform(indexOf("m"), rows, 0);
  // Two vec3 elements from two registers; the fourth float of each is padding.
  const f32 registers[8] = {1, 2, 3, 99, 4, 5, 6, 99};
  gl->setUniform(indexOf("v"), registers, 0);
  const f32 scalar[4] = {7, 99, 99, 99};
  gl->setUniform(indexOf("s"), scalar, 0);
  gl->flush();
  // GL reads the sixteen floats column by column, so the first four are the first float of each
  // row: 1, 5, 9, 13.
  EXPECT_EQ(sent("_vs_m", 16), (std::vector<f32>{1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}));
  EXPECT_EQ(sent("_vs_v[1]", 3), (std::vector<f32>{4, 5, 6}));
  EXPECT_EQ(sent("_vs_s", 1), (std::vector<f32>{7}));
  // The same values again change nothing.
  gl->setUniform(indexOf("m"), rows, 0);
  gl->setUniform(indexOf("v"), registers, 0);
  // The comparison allows for the rearrangement: unchanged rows and padded registers do not count
  // as new values.
  EXPECT_FALSE(gl->getUniform(indexOf("m"))->dirty);
  EXPECT_FALSE(gl->getUniform(indexOf("v"))->dirty);
}

// A package set up on another thread sends its programs through the ring;
// their member maps are built on the main thread when they are first used.
class OffThreadProgramTest : public ShaderPackageFixture {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    render = new sRender;
    cb = b.addConstantBuffer("CBTint", 4, {at(vec("fTint", 4), 0)});
    MfxFunction f;
    f.name = "FS";
    f.result = vec("", 4, 2, "SV_Target");
    f.dependencies = {cb};
    f.body = block({return_(expr({obj(cb, 0)}))});
    MfxTechnique t;
    t.name = "Tint";
    t.fragmentShader = b.addFunction(f);
    t.vertexShader = b.addFunction(passThroughVertex());
    b.addTechniqueSet("TTint", {t});
    file = b.build();
    package = new rShader;
    ASSERT_TRUE(package->loadImage(file.data(), file.size()));
    // What matters is the thread the shader is made on, not concurrency: the join follows at once,
    // so the main thread sees a finished shader.
    std::thread loader([&] { shader = new sShader(package, 1); });
    loader.join();
  }
  void TearDown() override {
    glUseProgram(0);
    ShaderPackageFixture::TearDown();
    if (render) render->getRing().drain();
    delete render;
  }
  sRender* render = nullptr;
  u32 cb = 0;
};

TEST_F(OffThreadProgramTest, ItsMapsAreBuiltOnTheMainThreadAtFirstUse) {
  nDraw::Program* program = shader->getProgram(shader->getHandle("TTint"), 0);
  ASSERT_NE(program, nullptr);
  // The program counts as ready although its GL object still waits in the ring and its maps do not
  // exist.
  EXPECT_TRUE(program->isReady());
  EXPECT_EQ(program->getVariant(0)->maps, nullptr);
  EXPECT_GE(render->getRing().getPendingCount(), 1u);
  // Creates the GL program on this thread; without it there would be no linked program to query
  // below.
  render->getRing().drain();
  cGLProgram* gl = program->getCurrentGLProgram();
  ASSERT_NE(gl, nullptr);
  ASSERT_TRUE(gl->isLinked()) << gl->getInfoLog();
  glUseProgram(gl->getName());
  alignas(16) f32 tint[4] = {0.5f, 0.25f, 1.0f, 1.0f};
  const u64 slots[1] = {u64(reinterpret_cast<uintptr_t>(tint))};
  // This first upload builds the maps and then uses them to find where fTint goes.
  program->upload(slots, nullptr, 0, 1);
  EXPECT_NE(program->getVariant(0)->maps, nullptr);
  GLfloat v[4] = {};
  glGetUniformfv(gl->getName(), gl->findUniform(MfxBuilder::crc("fTint"))->location, v);
  EXPECT_EQ(v[0], 0.5f);
  EXPECT_EQ(v[2], 1.0f);
}

}  // namespace
