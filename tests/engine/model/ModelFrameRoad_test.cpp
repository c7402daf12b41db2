// A model on the real road: a model file and its material file come out of
// an archive through the resource manager, a model unit in a move line
// holds it, the unit system's draw pass records it from the camera's
// viewport on a game thread, the main thread's ticks execute the frames on
// Mesa, and the scene's picture is read back.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/NativeFileSystem.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/sCamera.h"
#include "engine/model/uBaseModel.h"
#include "engine/model/uCamera.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/cGLFrameBuffer.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/nDrawTexture.h"
#include "engine/render/rMaterial.h"
#include "engine/render/sRender.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSGLView.h"
#include "tests/engine/render/GLSLTestSupport.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/engine/model/FrameRoadTestSupport.h"
#include "tests/engine/render/RenderTestThreads.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"

namespace {

using namespace kxtest;
using namespace kxtest::fxop;
using namespace kxtest::mfx;

// The face material is green; its alpha-mask technique adds blue.
constexpr u8 kCyan[4] = {0, 255, 255, 255};

// 16-bit positions decode as origin + extent x value / 32767; the model's box
// (-1 ... 1) gives origin -1 and extent 2.
s16 encode(f32 p) { return s16(std::lround((p + 1.0f) / 2.0f * 32767.0f)); }

class ModelFrameRoadTest : public FrameRoadFixture {
 protected:
  ModelFrameRoadTest() : FrameRoadFixture(10000.0f) { resourceRoot = root.path(); }
  void SetUp() override {
    FrameRoadFixture::SetUp();
    real = cGLDevice::get();
  }
  void TearDown() override {
    if (real) cGLDevice::setCurrent(real);
    FrameRoadFixture::TearDown();
  }

  // The model's buffers and techniques: 16-bit positions placed by "fWorld"
  // and "fViewProj", coloured by the material's "fDiffuseColor".
  void buildPackage() override {
    const u32 cbWorld = addWorldBuffer(b);
    const u32 cbView = addViewBuffer();
    const u32 cbMaterial = addMaterialBuffers(b);
    b.addInputLayout("IAPosS16", {{"POSITION", 0, 5, 4, 0}});

    MfxFunction v;
    v.name = "VSModel";
    v.inputs = {vec("position", 4, FLOAT, "POSITION")};
    v.locals = {vec("p", 4), vec("w", 4), vec("clip", 4)};
    v.result = vec("", 4, FLOAT, "SV_Position");
    v.pool = {f32bits(2.0f), f32bits(-1.0f), f32bits(1.0f), 0, 1, 2, 3};
    v.dependencies = {cbWorld, cbView};
    auto index = [](u32 i) { return lit(2, INT, 1, 1, 3 + i); };
    std::vector<MfxNode> body = {
        // p = position; p.xyz = position.xyz * extent + origin; p.w = 1
        declare(1, expr({var(0)})),
        expr({var(1), swizzle({0, 1, 2}), var(0), swizzle({0, 1, 2}), lit(2, FLOAT, 1, 1, 0), op(MUL),
              lit(2, FLOAT, 1, 1, 1), op(ADD), op(ASSIGN)}),
        expr({var(1), swizzle({3}), lit(2, FLOAT, 1, 1, 2), op(ASSIGN)}),
        declare(2, expr({var(1)})),
    };
    // w.i = dot(fWorld[i], p): the rows are the world matrix's columns.
    for (u32 i = 0; i < 3; ++i)
      body.push_back(expr({var(2), swizzle({i}), obj(cbWorld, 0), index(i), op(INDEX), var(1), intrinsic(2, DOT),
                           op(ASSIGN)}));
    // clip = fViewProj[3] + w.x * fViewProj[0] + w.y * fViewProj[1] + w.z * fViewProj[2]
    body.push_back(declare(3, expr({obj(cbView, 0), index(3), op(INDEX)})));
    for (u32 i = 0; i < 3; ++i)
      body.push_back(
          expr({var(3), var(2), swizzle({i}), obj(cbView, 0), index(i), op(INDEX), op(MUL), op(ADD_ASSIGN)}));
    body.push_back(return_(expr({var(3)})));
    v.body = block(body);
    const u32 vs = b.addFunction(v);

    auto fragment = [&](const char* name, f32 blue) {
      MfxFunction f;
      f.name = name;
      f.result = vec("", 4, 2, "SV_Target");
      f.pool = {f32bits(0), f32bits(0), f32bits(blue), f32bits(0)};
      f.dependencies = {cbMaterial};
      f.body = block({return_(expr({obj(cbMaterial, 0), lit(3, FLOAT, 4, 1, 0), op(ADD)}))});
      return b.addFunction(f);
    };
    MfxTechnique plain = mfx::technique("Default", vs, fragment("FSModel", 0.0f));
    MfxTechnique masked = mfx::technique("AlphaMask", vs, fragment("FSModelMasked", 1.0f));
    masked.programIndex = 1;
    b.addTechniqueSet("TMaterialNonSkin", {plain, masked});
    MfxTechnique null = mfx::technique("Default", vs, fragment("FSNull", 0.0f));
    null.programIndex = 2;
    const u32 last = b.addTechniqueSet("TMaterialNull", {null});
    b.setDefaultRange(1, last);
    load(1);
  }

  // Two halves of a square: the left one (material "body", level of detail
  // 1 only) from vertices 0-3, the right one (material "face", every level)
  // from vertices 4-7 through its base vertex.
  ModBuilder square() const {
    ModBuilder m;
    m.materials = {"body", "face"};
    const f32 corners[8][2] = {{-1, -1}, {0, -1}, {-1, 1}, {0, 1}, {0, -1}, {1, -1}, {0, 1}, {1, 1}};
    for (const auto& c : corners) {
      const s16 xyzw[4] = {encode(c[0]), encode(c[1]), encode(0.0f), 32767};
      const u8* bytes = reinterpret_cast<const u8*>(xyzw);
      m.vertexData.insert(m.vertexData.end(), bytes, bytes + 8);
    }
    m.vertexCount = 8;
    m.indices = {0, 1, 2, 2, 1, 3, 0, 1, 2, 2, 1, 3};
    m.polygonCount = 4;
    m.sphere = {0, 0, 0, 1.5f};
    for (u32 i = 0; i < 2; ++i) {
      ModPrimitive p;
      p.material = i;
      p.lodMask = i == 0 ? 1 : 7;
      p.topology = 3;
      p.vertexFormat = ModBuilder::layoutHandle("IAPosS16");
      p.firstIndex = i * 6;
      p.indexCount = 6;
      p.baseVertex = i * 4;
      ModBox box;
      box.centre = {i == 0 ? -0.5f : 0.5f, 0, 0};
      box.radius = 1.2f;
      p.boxes = {box};
      m.primitives.push_back(p);
    }
    return m;
  }

  std::string materials() const {
    MrlBuilder f;
    f.setIdentity(shader->getIdentity());
    const f32 colours[2][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}};
    for (u32 i = 0; i < 2; ++i) {
      MrlMaterial m;
      m.name = i == 0 ? "body" : "face";
      m.alphaMask = i == 1;
      MrlEntry e;
      e.slot = "CBMaterial";
      e.data = {colours[i][0], colours[i][1], colours[i][2], colours[i][3], 1, 0, 0, 0};
      m.entries = {e};
      f.addMaterial(m);
    }
    const std::vector<u8> bytes = f.build();
    return std::string(bytes.begin(), bytes.end());
  }

  // The archive, loaded now, and the model out of it.
  void loadArchive() {
    KxArchiveBuilder arc;
    // The material file first: the model's set-up asks the manager for it.
    arc.add("model\\square", rMaterial::DTI.getId(), materials());
    const std::vector<u8> mod = square().build();
    arc.add("model\\square", rModel::DTI.getId(), std::string(mod.begin(), mod.end()));
    ASSERT_TRUE(root.write("nativeIOS/model/square.arc", arc.build()));
    archive = resources->requestResource(&rArchive::DTI, "model\\square", sResource::REQUEST_NOW);
    ASSERT_NE(archive, nullptr);
    model = static_cast<rModel*>(resources->requestResource(&rModel::DTI, "model\\square", sResource::REQUEST_FIND));
    if (model) held.push_back(model);  // released before the archive it came from
    held.push_back(archive);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->getMaterialResource(), nullptr);
  }

  uBaseModel* addModel() {
    auto* u = new uBaseModel;
    u->setModel(model);
    u->setDrawMode(1);
    u->setDrawView(1);
    EXPECT_TRUE(units->addUnit(0, u, 0));
    return u;
  }

  // Indexed draws of the last recorded list: the model's (the camera's
  // copies are plain draws).
  static u32 indexedDraws(const cDraw::Tag* tags, u32 count) {
    u32 n = 0;
    for (u32 i = 0; i < count; ++i) {
      const void* record = tags[i].record;
      if (cDraw::kindOf(record) == cDraw::KIND_BRANCH) {
        const auto* branch = static_cast<const cDraw::BranchCommand*>(record);
        n += indexedDraws(branch->tags, branch->count);
      } else if (cDraw::kindOf(record) == cDraw::KIND_DRAW_INDEXED) {
        ++n;
      }
    }
    return n;
  }
  u32 lastRecordedDraws() const {
    const s32 list = render->getRecordingList() ^ 1;
    return indexedDraws(render->getListTags(list), render->getListCount(list));
  }

  // Pixels that differ from the two halves of a square of half size `half`
  // at depth `depth` (the left half shown or not) over the background; a
  // band of two pixels around each edge is left out.
  int mismatches(const std::vector<u8>& px, s32 w, s32 h, f32 half, f32 depth, bool left) const {
    const KxMatrix proj = eye->getProjectionMatrix();
    const f32 sx = half * proj.m[0][0] / depth, sy = half * proj.m[1][1] / depth;  // NDC half sizes
    const f32 ex = 2.0f * 2.0f / f32(w), ey = 2.0f * 2.0f / f32(h);
    int bad = 0;
    for (s32 y = 0; y < h; ++y)
      for (s32 x = 0; x < w; ++x) {
        const f32 nx = 2.0f * (f32(x) + 0.5f) / f32(w) - 1.0f, ny = 2.0f * (f32(y) + 0.5f) / f32(h) - 1.0f;
        auto near = [](f32 v, f32 edge, f32 d) { return std::fabs(v - edge) < d; };
        if (near(std::fabs(nx), sx, ex) || near(std::fabs(ny), sy, ey) || near(nx, 0, ex)) continue;
        const bool inside = std::fabs(nx) < sx && std::fabs(ny) < sy;
        const u8* want = !inside ? kBackground : nx > 0 ? kCyan : left ? kRed : kBackground;
        if (!pixelNear(&px[(size_t(y) * size_t(w) + size_t(x)) * 4], want[0], want[1], want[2], 255, 3)) ++bad;
      }
    return bad;
  }

  KxTestFileRoot root;
  cResource* archive = nullptr;
  rModel* model = nullptr;
  cGLDevice* real = nullptr;
};

TEST_F(ModelFrameRoadTest, AModelFromAnArchiveIsDrawnByTheUnitSystemsPass) {
  loadArchive();
  if (HasFatalFailure()) return;
  EXPECT_EQ(model->getPrimitives()[0].vertexFormat, shader->getHandle("IAPosS16"));
  uBaseModel* unit = addModel();
  struct Case {
    const char* name;
    f32 distance;  // in front of the camera; negative: behind it
    f32 scale;     // keeps the square the same size on the screen
    bool left;     // the level-1 half shows
    u32 draws;
  };
  const Case cases[] = {
      {"near: both halves, the masked one through its own technique", 10, 3, true, 2},
      {"at the first LOD distance (not above it): still level 1", 100, 30, true, 2},
      {"between the LOD distances: level 2, the left half goes", 150, 45, false, 1},
      {"beyond the second: level 3", 250, 75, false, 1},
      {"behind the camera: culled, nothing recorded", -10, 3, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unit->mPos = {0, 0, -c.distance};
    unit->mScale = {c.scale, c.scale, c.scale};
    runFrames(3);
    EXPECT_EQ(lastRecordedDraws(), c.draws);
    s32 w = 0, h = 0;
    const std::vector<u8> px = readScene(&w, &h);
    ASSERT_GT(w, 0);
    EXPECT_EQ(mismatches(px, w, h, c.distance > 0 ? c.scale : 0.0f, std::fabs(c.distance), c.left), 0);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The per-primitive vertex arrays and the shared buffers with each
// primitive's vertex offset give the same picture.
TEST_F(ModelFrameRoadTest, VertexArraysAndBuffersDrawTheSamePicture) {
  loadArchive();
  if (HasFatalFailure()) return;
  if (!real || !real->hasCap(GLCAP_VERTEX_ARRAY_OBJECT)) GTEST_SKIP() << "no vertex-array objects";
  ASSERT_TRUE(model->hasDrawObjects());
  uBaseModel* unit = addModel();
  unit->mPos = {0, 0, -10};
  unit->mScale = {3, 3, 3};
  runFrames(3);
  s32 w = 0, h = 0;
  const std::vector<u8> arrays = readScene(&w, &h);
  ASSERT_GT(w, 0);
  EXPECT_EQ(mismatches(arrays, w, h, 3, 10, true), 0);

  // The same device without the extension.
  std::string extensions;
  for (u32 i = 0; i < real->getExtensionCount(); ++i)
    if (std::strcmp(real->getExtension(i), "GL_OES_vertex_array_object") != 0)
      extensions += std::string(real->getExtension(i)) + " ";
  cGLDevice plain;
  cGLDevice::ProbeInput in;
  in.extensions = extensions.c_str();
  in.maxVertexAttribs = real->getMaxVertexAttribs();
  in.maxCombinedTextureImageUnits = real->getMaxCombinedTextureImageUnits();
  in.maxVertexTextureImageUnits = real->getMaxVertexTextureImageUnits();
  in.maxVertexUniformVectors = real->getMaxVertexUniformVectors();
  in.maxFragmentUniformVectors = real->getMaxFragmentUniformVectors();
  in.maxVaryingVectors = real->getMaxVaryingVectors();
  in.maxTextureSize = real->getMaxTextureSize();
  ASSERT_TRUE(plain.probe(in));
  ASSERT_FALSE(plain.hasCap(GLCAP_VERTEX_ARRAY_OBJECT));
  cGLDevice::setCurrent(&plain);
  runFrames(3);
  cGLDevice::setCurrent(real);
  const std::vector<u8> buffers = readScene(&w, &h);
  EXPECT_EQ(mismatches(buffers, w, h, 3, 10, true), 0);
  int differ = 0;
  for (size_t i = 0; i < arrays.size() && i < buffers.size(); ++i) differ += std::abs(arrays[i] - buffers[i]) > 3;
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
