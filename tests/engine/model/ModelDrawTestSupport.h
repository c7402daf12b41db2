#pragma once
// Pieces shared by the model draw tests: the package buffers every model
// technique reads, the material file of the "body" material, the readers of
// recorded draw commands, a scene fixture that records one unit, and a
// fixture whose unit system records units of one model on both job slices.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/model/uCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/nDrawProgram.h"
#include "engine/render/rMaterial.h"
#include "engine/render/rShader.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"
#include "tests/engine/framework/MainSystemFixture.h"
#include "tests/engine/render/RenderTestEnvironment.h"
#include "tests/engine/render/SceneTestSupport.h"
#include "tools/builders/MfxBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"

namespace kxtest {

// "CBWorld": three rows of the world matrix.
inline u32 addWorldBuffer(MfxBuilder& b) {
  MfxMember world = mfx::vec("fWorld", 4);
  world.elements = 3;
  world.sizeInFloats = 12;
  return b.addConstantBuffer("CBWorld", 12, {world});
}

// "CBViewProjection" as the scene lays it out.
inline u32 addSceneViewBuffer(MfxBuilder& b) {
  return b.addConstantBuffer("CBViewProjection", 36,
                             {sceneMember("fViewProj", 0, 4, 4), sceneMember("fView", 16, 4, 4), sceneMember("fCameraPos", 32)});
}

// "CBMaterial" and then "CBTransparency"; the index of "CBMaterial".
inline u32 addMaterialBuffers(MfxBuilder& b) {
  using namespace mfx;
  const u32 cbMaterial =
      b.addConstantBuffer("CBMaterial", 8, {at(vec("fDiffuseColor", 4), 0), at(scalar("fTransparency"), 4)});
  b.addConstantBuffer("CBTransparency", 4, {scalar("fGlobalTransparency")}, {1, 0, 0, 0});
  return cbMaterial;
}

// The material "body", white and opaque, for a package of this identity.
inline std::vector<u8> bodyMaterialFile(u32 identity) {
  MrlBuilder f;
  f.setIdentity(identity);
  MrlMaterial m;
  m.name = "body";
  MrlEntry e;
  e.slot = "CBMaterial";
  e.data = {1, 1, 1, 1, 1, 0, 0, 0};
  m.entries = {e};
  f.addMaterial(m);
  return f.build();
}

// The indexed draw commands of a recorded list, branches included.
inline void collectIndexedDraws(const cDraw::Tag* tags, u32 count, std::vector<const cDraw::Tag*>& out) {
  for (u32 i = 0; i < count; ++i) {
    const void* record = tags[i].record;
    if (cDraw::kindOf(record) == cDraw::KIND_BRANCH) {
      const auto* branch = static_cast<const cDraw::BranchCommand*>(record);
      collectIndexedDraws(branch->tags, branch->count, out);
    } else if (cDraw::kindOf(record) == cDraw::KIND_DRAW_INDEXED) {
      out.push_back(&tags[i]);
    }
  }
}

// The data a draw command's program block holds for a package object.
inline const void* boundData(const sShader* shader, const cDraw::Tag* tag, const char* name) {
  const auto* c = static_cast<const cDraw::DrawCommand*>(tag->record);
  const nDraw::Program* program = c->program ? c->program->program : nullptr;
  const u32 slot = shader->getHandle(name) & 0xfff;
  for (u32 b = 0; program && b < program->getBindingCount(); ++b)
    if (program->getBindings()[b].getSlot() == slot) return reinterpret_cast<const void*>(uintptr_t(c->program->slot[b]));
  return nullptr;
}

// The view from the origin down -Z on the 480 x 320 screen.
inline void lookDownZ(cDraw& draw) {
  uFreeCamera eye;
  eye.mCameraPos = {0, 0, 0};
  eye.mTargetPos = {0, 0, -1};
  eye.mNearPlane = 1.0f;
  eye.mFarPlane = 10000.0f;
  eye.mFov = 45.0f;
  eye.mAspect = 1.5f;
  draw.setViewProjection(eye.getViewMatrix(), eye.getProjectionMatrix(), KxRect(0, 0, 480, 320), 1.0f);
}

// A scene on a package of `addObjects`'s objects, a resource manager and
// the "body" material loaded at `path`; the test's models and units.
class ModelDrawFixture : public SceneFixture {
 protected:
  ModelDrawFixture(u32 (*addObjects)(MfxBuilder&), const char* path) : mpAddObjects(addObjects), mpPath(path) {}
  void SetUp() override {
    SceneFixture::SetUp();
    if (IsSkipped()) return;
    MfxBuilder b;
    mpAddObjects(b);
    build(b);
    if (HasFatalFailure()) return;
    resources = new sResource;
    const std::vector<u8> mrl = bodyMaterialFile(shader->getIdentity());
    KxMemoryStream stream(const_cast<u8*>(mrl.data()), u32(mrl.size()), KxMemoryStream::READABLE);
    materials = resources->loadFromStream(&stream, &rMaterial::DTI, mpPath, 2);
    ASSERT_NE(materials, nullptr);
  }
  void TearDown() override {
    delete units;  // the units release the models first
    units = nullptr;
    for (rModel* m : models) m->release();
    if (materials) materials->release();
    delete resources;
    SceneFixture::TearDown();
  }
  rModel* loadModel(ModBuilder m, const char* path) {
    std::vector<u8> bytes = m.build();
    KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    auto* r = static_cast<rModel*>(resources->loadFromStream(&stream, &rModel::DTI, path, 2));
    if (r) models.push_back(r);
    return r;
  }
  // One pass of the unit, looking down -Z, in a branch of that pass; its
  // indexed draws.
  std::vector<const cDraw::Tag*> recordPass(uBaseModel* u, u32 pass, const char* branch) {
    lookDownZ(draw);
    draw.setLayer(2);
    const u32 before = draw.getTagNum();
    draw.beginBranch(pass, branch);
    u->draw(&draw);
    draw.endBranch();
    std::vector<const cDraw::Tag*> out;
    collectIndexedDraws(draw.getTags() + before, draw.getTagNum() - before, out);
    return out;
  }

  sResource* resources = nullptr;
  cResource* materials = nullptr;
  std::vector<rModel*> models;

 private:
  u32 (*mpAddObjects)(MfxBuilder&);
  const char* mpPath;
};

// A model unit that notes the job slice it drew in. The first primitive a
// slice draws waits a while for the other slice, so that a pass on both job
// threads records in both (a unit would otherwise be done before the other
// thread woke).
template <class Base>
class SliceWaiting : public Base {
 public:
  static void resetSlices() { sDrew[0] = sDrew[1] = false; }
  void onDrawPrimitive(cDraw* d, nDraw::Material*, const void*) override {
    mSlice = d->getSliceIndex();
    if (mSlice > 1 || sDrew[mSlice].exchange(true)) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!sDrew[1 - mSlice].load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  }
  u32 mSlice = ~0u;

 private:
  static inline std::atomic<bool> sDrew[2];
};

// A main system with a render system, a package of `addObjects`'s objects,
// a unit system, and the "body" material and the model sharedModel() builds
// loaded at `path`.
class ModelSliceFixture : public MainSystemTest {
 protected:
  ModelSliceFixture(u32 (*addObjects)(MfxBuilder&), const char* path) : mpAddObjects(addObjects), mpPath(path) {}
  virtual ModBuilder sharedModel() const = 0;
  void SetUp() override {
    if (!glView()) GTEST_SKIP() << "no EGL context";
    MainSystemTest::SetUp();
    render = new sRender;
    MfxBuilder b;
    b.setDefaultRange(1, mpAddObjects(b));
    file = b.build();
    ASSERT_TRUE(package.loadImage(file.data(), file.size()));
    shader = new sShader;
    ASSERT_TRUE(shader->setup(&package));
    units = new sUnit;
    resources = new sResource;
    const std::vector<u8> mrl = bodyMaterialFile(shader->getIdentity());
    KxMemoryStream ms(const_cast<u8*>(mrl.data()), u32(mrl.size()), KxMemoryStream::READABLE);
    materials = resources->loadFromStream(&ms, &rMaterial::DTI, mpPath, 2);
    std::vector<u8> bytes = sharedModel().build();
    KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    shared = static_cast<rModel*>(resources->loadFromStream(&stream, &rModel::DTI, mpPath, 2));
    ASSERT_NE(shared, nullptr);
  }
  void TearDown() override {
    delete units;
    if (shared) shared->release();
    if (materials) materials->release();
    delete resources;
    delete shader;
    delete render;
    if (mpMain) MainSystemTest::TearDown();
  }
  // The unit system's draw of one frame into `draw`, looking down -Z in the
  // primary scene's branch; its indexed draws.
  std::vector<const cDraw::Tag*> drawUnits(cDraw& draw, std::vector<cDraw::Tag>& tags) {
    render->beginFrame();
    draw.begin(tags.data(), u32(tags.size()));
    draw.setViewMask(1);
    lookDownZ(draw);
    draw.beginBranch(1, "Primary Scene");
    draw.setLayer(2);
    units->draw(&draw);
    draw.endBranch();
    EXPECT_EQ(draw.getDroppedCount(), 0u);
    std::vector<const cDraw::Tag*> draws;
    collectIndexedDraws(draw.getTags(), draw.getTagNum(), draws);
    return draws;
  }

  std::vector<u8> file;
  rShader package;
  sShader* shader = nullptr;
  sRender* render = nullptr;
  sUnit* units = nullptr;
  sResource* resources = nullptr;
  cResource* materials = nullptr;
  rModel* shared = nullptr;

 private:
  u32 (*mpAddObjects)(MfxBuilder&);
  const char* mpPath;
};

}  // namespace kxtest
