// Recording a model of 64 primitives through the model unit's draw (its
// visibility, level of detail, parts, sort keys, lighting and per-primitive
// constants) against recording the same 64 indexed draws straight through
// the draw context with the same materials, vertex objects and constants
// set once; the ratio of the two is the model unit's cost per draw.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeSystem.h"
#include "engine/core/sResource.h"
#include "engine/model/rModel.h"
#include "engine/model/uBaseModel.h"
#include "engine/model/uCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/cGLDevice.h"
#include "engine/render/rMaterial.h"
#include "engine/render/rShader.h"
#include "engine/render/sRender.h"
#include "engine/render/sScene.h"
#include "engine/render/sShader.h"
#include "platform/ios/iOSGLView.h"
#include "tools/builders/MfxBuilder.h"
#include "tools/builders/ModBuilder.h"
#include "tools/builders/MrlBuilder.h"

namespace {

constexpr u32 kPrimitives = 64;

// Builds a shader package, two materials, a model and its unit in memory, and keeps them for both
// benchmarks. Each failed step returns early, so ok is true only when the whole chain succeeded.
struct ModelSetup {
  iOSGLView view;
  sRender* render = nullptr;
  rShader package;
  sShader* shader = nullptr;
  sResource* resources = nullptr;
  cResource* materials = nullptr;
  rModel* model = nullptr;
  uBaseModel* unit = nullptr;
  std::vector<cDraw::Tag> tags;
  KxMatrix view_ = KxMatrix::IDENTITY, projection = KxMatrix::IDENTITY;
  bool ok = false;

  ModelSetup() {
    using namespace kxtest::mfx;
    kxbench::startEngine();
    if (!view.create(320, 480)) return;
    render = new sRender;
    // The buffers the model unit writes, read by the material's technique.
    kxtest::MfxBuilder b;
    // Three elements of four floats are the three rows of the world matrix, 12 floats in all.
    // BM_ModelDirectDraws writes the same shape by hand.
    kxtest::MfxMember world = vec("fWorld", 4);
    world.elements = 3;
    world.sizeInFloats = 12;
    const u32 cbWorld = b.addConstantBuffer("CBWorld", 12, {world});
    // Offsets count floats: a matrix at 0, another at 16 and a vector at 32 fill the 36.
    const u32 cbView = b.addConstantBuffer("CBViewProjection", 36,
                                           {at(mat("fViewProj", 4), 0), at(mat("fView", 4), 16), at(vec("fCameraPos", 4), 32)});
    const u32 cbColour = b.addConstantBuffer("CBMaterialVertexColor", 4, {scalar("bVertexColor", 4)});
    const u32 cbShadow = b.addConstantBuffer("CBMaterialShadowReceive", 4, {scalar("bShadowReceive", 4)});
    const u32 cbMaterial =
        b.addConstantBuffer("CBMaterial", 8, {at(vec("fDiffuseColor", 4), 0), at(scalar("fTransparency"), 4)});
    b.addConstantBuffer("CBTransparency", 4, {scalar("fGlobalTransparency")}, {1, 0, 0, 0});
    b.addInputLayout("IAPos", {{"POSITION", 0, 1, 3, 0}});
    kxtest::MfxFunction v;
    v.name = "VS";
    v.inputs = {vec("position", 4, 1, "POSITION")};
    v.result = vec("", 4, 1, "SV_Position");
    v.dependencies = {cbWorld, cbView, cbColour, cbShadow};
    // The shader passes the position through untransformed. What ties the four buffers to the
    // technique is the dependency list, not their use in the body.
    v.body = block({return_(expr({var(0)}))});
    kxtest::MfxFunction f;
    f.name = "FS";
    f.result = vec("", 4, 2, "SV_Target");
    f.dependencies = {cbMaterial};
    f.body = block({return_(expr({obj(cbMaterial, 0)}))});
    const u32 last =
        b.addTechniqueSet("TMaterialNonSkin", {technique("Default", b.addFunction(v), b.addFunction(f))});
    b.setDefaultRange(1, last);
    const std::vector<u8> file = b.build();
    if (!package.loadImage(file.data(), file.size())) return;
    shader = new sShader;
    if (!shader->setup(&package)) return;
    resources = new sResource;

    kxtest::MrlBuilder mrl;
    // The material file carries the identity of the shader set up above, so the shader has to be
    // ready first.
    mrl.setIdentity(shader->getIdentity());
    // These names must match the model's material list below. The two materials hold equal data
    // and exist so that a frame contains a change of material.
    for (const char* name : {"body", "face"}) {
      kxtest::MrlMaterial m;
      m.name = name;
      kxtest::MrlEntry e;
      e.slot = "CBMaterial";
      // Eight floats laid out as in CBMaterial: the colour in the first four, the transparency in
      // the fifth and the rest unused.
      e.data = {1, 1, 1, 1, 1, 0, 0, 0};
      m.entries = {e};
      mrl.addMaterial(m);
    }
    std::vector<u8> bytes = mrl.build();
    KxMemoryStream ms(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    // Loaded before the model and under the same path. The pointer is only kept and checked here;
    // nothing in this setup hands the materials to the model directly.
    materials = resources->loadFromStream(&ms, &rMaterial::DTI, "model\\bench", 2);

    // 64 primitives of one triangle each, the first half of one material,
    // the second of the other.
    kxtest::ModBuilder m;
    m.materials = {"body", "face"};
    for (u32 i = 0; i < kPrimitives; ++i) {
      kxtest::ModPrimitive p;
      p.material = i < kPrimitives / 2 ? 0 : 1;
      p.vertexFormat = kxtest::ModBuilder::layoutHandle("IAPos");
      p.topology = 3;
      // Each primitive has its own three indices and vertices: primitive 5 starts at index 15 and
      // uses vertices 15, 16 and 17.
      p.firstIndex = 3 * i;
      p.indexCount = 3;
      p.boxes = {kxtest::ModBox{}};
      m.primitives.push_back(p);
      for (u16 k = 0; k < 3; ++k) m.indices.push_back(u16(3 * i + k));
    }
    // Twelve zero bytes per vertex. The positions do not matter, because the benchmarks record
    // draws and do not submit them.
    m.vertexData.assign(kPrimitives * 3 * 12, 0);
    m.vertexCount = kPrimitives * 3;
    std::vector<u8> mod = m.build();
    KxMemoryStream stream(mod.data(), u32(mod.size()), KxMemoryStream::READABLE);
    model = static_cast<rModel*>(resources->loadFromStream(&stream, &rModel::DTI, "model\\bench", 2));
    if (!model || !materials) return;
    unit = new uBaseModel;
    unit->setModel(model);
    // Ten units in front of the eye set up below, which looks along -Z from the origin with its
    // near plane at 1, so the model is in view. Set before move so that the unit's update sees the
    // position.
    unit->mPos = {0, 0, -10};
    unit->move();
    uFreeCamera eye;
    eye.mCameraPos = {0, 0, 0};
    eye.mTargetPos = {0, 0, -1};
    eye.mNearPlane = 1.0f;
    eye.mFarPlane = 10000.0f;
    eye.mFov = 45.0f;
    eye.mAspect = 1.5f;
    // The camera is local to this constructor; only its two matrices are kept and fed to every
    // frame.
    view_ = eye.getViewMatrix();
    projection = eye.getProjectionMatrix();
    render->getRing().drain();
    // 16,384 entries, ample for the 64 draws and their branch.
    tags.resize(1u << 14);
    ok = true;
  }

  // A fresh frame with the camera's constants, in the primary pass.
  void beginFrame(cDraw& d) {
    render->beginFrame();
    d.begin(tags.data(), u32(tags.size()));
    d.setViewProjection(view_, projection, KxRect(0, 0, 480, 320), 10.0f);
    // The branch is left open for the caller, who records into it and must close it with
    // endBranch.
    d.beginBranch(1, "Primary Scene");
    d.setLayer(2);
  }
};

ModelSetup& setup() {
  static ModelSetup s;
  return s;
}

// Indexed draws recorded in the context, branches included.
u32 indexedDraws(const cDraw::Tag* tags, u32 count) {
  u32 n = 0;
  for (u32 i = 0; i < count; ++i) {
    const void* record = tags[i].record;
    if (cDraw::kindOf(record) == cDraw::KIND_BRANCH) {
      const auto* branch = static_cast<const cDraw::BranchCommand*>(record);
      // The model's draws sit inside the branch opened by beginFrame, so a count of the top level
      // alone would miss them.
      n += indexedDraws(branch->tags, branch->count);
    } else if (cDraw::kindOf(record) == cDraw::KIND_DRAW_INDEXED) {
      ++n;
    }
  }
  return n;
}

// The first call builds the setup, before any timing starts. Callers return on false, since the
// setup's pointers may then still be null.
bool haveSetup(benchmark::State& state) {
  if (setup().ok) return true;
  state.SkipWithError("no GL context or the model did not load");
  return false;
}

void BM_ModelUnitDraw(benchmark::State& state) {
  if (!haveSetup(state)) return;
  ModelSetup& s = setup();
  // Static because the library may call this function several times with growing iteration counts;
  // beginFrame starts the context afresh on the same tag array.
  static cDraw d;
  for (auto _ : state) {
    s.beginFrame(d);
    s.unit->draw(&d);
    d.endBranch();
    benchmark::DoNotOptimize(d.getTagNum());
  }
  // Checks the last recorded frame once, outside the timing. A culled or partly drawn model would
  // otherwise look like a fast one.
  if (indexedDraws(d.getTags(), d.getTagNum()) != kPrimitives) state.SkipWithError("the model did not draw whole");
  // kIsRate divides by the elapsed seconds, and the 1000 turns that into milliseconds: 1,000
  // iterations in 0.05 s are 64,000 draws, shown as 1,280 per ms.
  state.counters["draws_per_ms"] =
      benchmark::Counter(f64(state.iterations()) * kPrimitives / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ModelUnitDraw)->Unit(benchmark::kMicrosecond);

// The floor: what the unit's draw must at least record, the same 64 indexed
// draws with the world and transparency constants and each material set once.
void BM_ModelDirectDraws(benchmark::State& state) {
  if (!haveSetup(state)) return;
  ModelSetup& s = setup();
  static cDraw d;
  const rModel& m = *s.model;
  const rModel::Primitive* p = m.getPrimitives();
  const cGLDevice* device = cGLDevice::get();
  // Vertex array objects are used only if the device supports them and the model has created them.
  // Otherwise the vertex and index buffers are set separately.
  const bool arrays = device && device->hasCap(GLCAP_VERTEX_ARRAY_OBJECT) && m.hasDrawObjects();
  // Looked up once outside the loop, so the name searches do not count towards the cost of the
  // draws.
  const u32 world = s.shader->getHandle("CBWorld"), worldRows = s.shader->getMemberHandle("fWorld");
  // Identity rotation with -10 as the z translation, the same placement as the unit's mPos.
  f32 rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -10};
  for (auto _ : state) {
    s.beginFrame(d);
    sScene::writeConstants(&d, world, {{worldRows, rows, 3}});
    d.setTransparency(1.0f);
    // A vertex array object carries its own index buffer binding, so this is needed only without
    // them, and once per frame is enough.
    if (!arrays) d.setIndexBuffer(m.getIndexBuffer());
    // Matches no material number, so the first primitive opens its material without closing one
    // before it. With 32 primitives per material, the change happens at i = 0 and i = 32.
    u32 current = ~0u;
    for (u32 i = 0; i < m.mPrimitiveNum; ++i) {
      if (p[i].getMaterialNo() != current) {
        if (current != ~0u) d.endMaterial();
        current = p[i].getMaterialNo();
        d.setMaterial(s.unit->getMaterial(current));
      }
      d.setInputLayout(p[i].vertexFormat);
      d.setPrimitiveType(p[i].getTopology());
      if (arrays)
        d.setVertexArray(m.getDrawObject(i));
      else
        d.setVertexBuffer(m.getVertexBuffer(), p[i].vertexOffset);
      // The primitive number fills the low bits, so priorities rise in primitive order and no two
      // draws share one.
      d.setPriority((3u << 24) | i);
      // The draw is recorded only if beginDraw agrees, while endDraw follows in either case. A
      // refused draw shows up in the count after the loop.
      if (d.beginDraw()) d.drawIndexed(p[i].indexCount, p[i].firstIndex, p[i].baseVertex);
      d.endDraw();
    }
    // Closes the last material, which no later change of material would end.
    d.endMaterial();
    if (arrays) d.setVertexArray(nullptr);
    d.endBranch();
    benchmark::DoNotOptimize(d.getTagNum());
  }
  if (indexedDraws(d.getTags(), d.getTagNum()) != kPrimitives) state.SkipWithError("draws were dropped");
  state.counters["draws_per_ms"] =
      benchmark::Counter(f64(state.iterations()) * kPrimitives / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ModelDirectDraws)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
