// The skinned collision mesh unit over 20,000 vertices in 8 parts of 2,500
// triangles (two trees each): skinning alone and skinning with the refits and
// the bounds, as jobs with one and with two job threads, beside a plain loop
// of the same weighted vertex-matrix products over the same data.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/collision/rDynamicSbc.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/uDynamicSbc.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "tools/builders/DscBuilder.h"
#include "tools/builders/ModBuilder.h"

namespace {

constexpr u32 kVertices = 20000, kParts = 8, kJoints = 8;
constexpr u32 kPartVertices = kVertices / kParts;

// Builds a resource in memory and loads it through the manager, with the DTI of R choosing the
// type. A failed load shows as null, which Scene checks.
template <class R, class B>
R* loadResource(sResource* manager, B b, const char* path) {
  std::vector<u8> bytes = b.build();
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  return static_cast<R*>(manager->loadFromStream(&in, &R::DTI, path, 2));
}

kxtest::DscBuilder mesh() {
  kxtest::DscBuilder b;
  b.joints.resize(kJoints);
  for (u32 j = 0; j < kJoints; ++j) {
    b.jointMap[j] = u8(j);
    b.joints[j].matrix[12] = -f32(j);
  }
  for (u32 i = 0; i < kVertices; ++i) {
    kxtest::DscVertex v;
    // The vertices form a sheet 100 wide and 200 high with a small ripple in z: vertex 12345 is at
    // 4.5, 12.3, 0.2. The fourth component is 1 so that the matrices' translation applies in full.
    v.pos = {f32(i % 100) * 0.1f, f32(i / 100) * 0.1f, f32(i % 7) * 0.05f, 1};
    // Each vertex follows three neighbouring joints, wrapping at 8, so vertex 7 uses joints 7, 0
    // and 1. The weights sum to 1 and the fourth is 0, which is why the plain loop can blend three
    // joints and stop.
    v.joints = {u8(i % kJoints), u8((i + 1) % kJoints), u8((i + 2) % kJoints), 0};
    v.weights = {0.5f, 0.3f, 0.2f, 0};
    b.vertices.push_back(v);
  }
  for (u32 p = 0; p < kParts; ++p) {
    kxtest::DscGroup g;
    g.word = p;
    // Each part is a strip over its own 2,500 vertices, and k stops at 2497 so that k + 2 stays
    // inside the part. Parts share no vertices, and the highest index, 19999, fits in a u16.
    for (u32 k = 0; k + 2 < kPartVertices; ++k) {
      const u16 first = u16(p * kPartVertices + k);
      // The index is taken before the push, so it names the triangle added on the next line.
      g.triangles.push_back(u32(b.triangles.size()));
      b.triangles.push_back({{first, u16(first + 1), u16(first + 2)}, 0});
    }
    b.groups.push_back(std::move(g));
  }
  return b;
}

struct Scene {
  sMain* main = nullptr;
  sCollision* collision = nullptr;
  sResource* manager = nullptr;
  uModel* owner = nullptr;
  uDynamicSbc* unit = nullptr;
  rDynamicSbc* data = nullptr;
  std::vector<KxVector4> out;

  // Sets up everything the benchmarks share, in order of need: the engine and its systems, then
  // the two resources, then the owner model, and last the unit that ties the mesh to it. A failed
  // load or an unbuilt unit aborts.
  Scene() {
    kxbench::startEngine();
    main = new sMain;
    collision = new sCollision();
    manager = new sResource();
    kxtest::ModBuilder model;
    for (u32 j = 0; j < kJoints; ++j) {
      kxtest::ModJoint joint;
      joint.number = u8(j);
      joint.parent = j ? u8(j - 1) : 255;
      joint.offset = {0, 1, 0};
      joint.local[13] = j ? 1.0f : 0.0f;
      model.joints.push_back(joint);
    }
    rModel* m = loadResource<rModel>(manager, model, "bench\\skin");
    data = loadResource<rDynamicSbc>(manager, mesh(), "bench\\skin");
    if (!m || !data) std::abort();
    owner = new uModel;
    owner->setModel(m);
    owner->setBeFlag(cUnit::STATE_ACTIVE);
    unit = new uDynamicSbc;
    unit->setOwner(owner, data);
    if (!unit->isBuilt()) std::abort();
    out.resize(kVertices);
  }
  // Asks for n job threads and runs a frame step so that the request can take effect, then
  // compares the count actually in use. False means the machine didn't provide them, and the
  // caller skips instead of reporting a figure under the wrong thread count.
  bool useThreads(u32 n) {
    main->setNextJobThreadNum(n);
    main->signalFrame();
    main->update();
    return main->getJobThreadNum() == n;
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_Skin(benchmark::State& state) {
  Scene& s = scene();
  if (!s.useThreads(u32(state.range(0)))) {
    state.SkipWithError("too few logical processors");
    return;
  }
  s.unit->mFlgMultiThread = true;
  // Only the two middle flags differ from the loop in BM_SkinRefitBounds, so the gap between the
  // two results is the cost of the refits and the bounds.
  for (auto _ : state) s.unit->update(true, false, false, true);
  benchmark::DoNotOptimize(s.unit->getSkinPositions()[kVertices - 1]);
  state.SetItemsProcessed(state.iterations() * kVertices);
}
// The argument is the number of job threads. Real time is used because CPU time is taken from the
// main thread by default and would miss work done on the others.
BENCHMARK(BM_Skin)->Arg(1)->Arg(2)->UseRealTime();

void BM_SkinRefitBounds(benchmark::State& state) {
  Scene& s = scene();
  if (!s.useThreads(u32(state.range(0)))) {
    state.SkipWithError("too few logical processors");
    return;
  }
  s.unit->mFlgMultiThread = true;
  for (auto _ : state) s.unit->update(true, true, true, true);
  benchmark::DoNotOptimize(s.unit->getBox());
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinRefitBounds)->Arg(1)->Arg(2)->UseRealTime();

// The reference: the same joint matrices (as the unit left them) and the
// same weighted products, in one plain loop.
void BM_PlainSkinLoop(benchmark::State& state) {
  Scene& s = scene();
  // One update fills the joint matrices before the loop reads them. It runs outside the timing.
  s.unit->update(true, false, false, true);
  const KxVector4* matrices = s.unit->getJointMatrices();
  const u32* slots = s.data->getVertexJoint();
  const f32* pos = s.data->getVertexPos();
  const f32* weights = s.data->getVertexWeight();
  for (auto _ : state) {
    for (u32 i = 0; i < kVertices; ++i) {
      const f32* w = &weights[i * 4];
      KxVector4 rows[3];
      for (u32 k = 0; k < 3; ++k) {
        // A slot word packs one joint index per byte, lowest first, and each joint takes three
        // rows. For 0x010007 the indices are 7, 0 and 1, so the rows start at 21, 0 and 3.
        const KxVector4* m = &matrices[((slots[i] >> (8 * k)) & 0xff) * 3];
        // The first joint assigns and the others add, so rows needs no clearing.
        for (u32 r = 0; r < 3; ++r) rows[r] = k == 0 ? m[r] * w[0] : rows[r] + m[r] * w[k];
      }
      const f32* p = &pos[i * 4];
      KxVector4& o = s.out[i];
      o.x = p[0] * rows[0].x + p[1] * rows[0].y + p[2] * rows[0].z + p[3] * rows[0].w;
      o.y = p[0] * rows[1].x + p[1] * rows[1].y + p[2] * rows[1].z + p[3] * rows[1].w;
      o.z = p[0] * rows[2].x + p[1] * rows[2].y + p[2] * rows[2].z + p[3] * rows[2].w;
    }
    // Makes the compiler treat the output array as read, so it can't drop the stores of one pass
    // because the next overwrites them.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_PlainSkinLoop)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
