// The skinning palettes of a 128-joint model in four skin groups of 32
// joints (inverse bind x world, first three columns, into the draw
// context's frame memory) against the floor of a plain loop of 128 matrix
// products; the ratio is the palettes' cost over bare arithmetic.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "engine/render/cDraw.h"
#include "engine/render/sRender.h"
#include "platform/ios/iOSGLView.h"
#include "tools/builders/ModBuilder.h"

namespace {

struct SkinSetup {
  iOSGLView view;
  sRender* render = nullptr;
  sResource* manager = nullptr;
  rModel* model = nullptr;
  uModel* unit = nullptr;
  bool ok = false;

  SkinSetup() {
    kxbench::startEngine();
    if (!view.create(320, 480)) return;
    render = new sRender;
    manager = new sResource();
    kxtest::ModBuilder b;
    for (u32 i = 0; i < 128; ++i) {
      kxtest::ModJoint j;
      j.number = u8(i);
      j.parent = i ? u8(i - 1) : 255;
      j.offset = {0, 0.5f, 0};
      j.local[13] = 0.5f;
      j.inverse[13] = -0.5f * f32(i);
      b.joints.push_back(j);
    }
    for (u32 g = 0; g < 4; ++g) {
      kxtest::ModSkinGroup group;
      for (u32 k = 0; k < 32; ++k) group.joints.push_back(u8(g * 32 + k));
      b.skinGroups.push_back(group);
    }
    std::vector<u8> bytes = b.build();
    KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    model = static_cast<rModel*>(manager->loadFromStream(&in, &rModel::DTI, "bench\\skin", 2));
    if (!model) return;
    unit = new uModel;
    unit->setModel(model);
    for (u32 i = 0; i < unit->getJointNum(); ++i) {
      const f32 a = 0.01f * f32(i);
      unit->getJoint(i)->mQuat = KxQuaternion{std::sin(a), 0, 0, std::cos(a)};
    }
    unit->updateWorldMatrix();
    ok = unit->getJointNum() == 128 && model->getSkinGroupNum() == 4;
  }
};

SkinSetup& setup() {
  static SkinSetup s;
  return s;
}

void BM_SkinPalettes4x32(benchmark::State& state) {
  SkinSetup& s = setup();
  if (!s.ok) {
    state.SkipWithError("no GL context or the model did not load");
    return;
  }
  cDraw d;
  s.render->beginFrame();
  const u32 budget = s.render->getCommandSource().getBudget();
  for (auto _ : state) {
    // A fresh frame's memory when half of it is used, outside the timing.
    if (s.render->getCommandSource().getUsed() > budget / 2) {
      state.PauseTiming();
      s.render->beginFrame();
      d.reset();
      state.ResumeTiming();
    }
    for (u32 g = 0; g < 4; ++g) {
      const f32* palette = uModel::computeSkinPalette(&d, s.model, g, s.unit->getJoint(0));
      if (!palette) {
        state.SkipWithError("frame memory used up");
        return;
      }
      benchmark::DoNotOptimize(palette[12 * 31 + 3]);
    }
  }
  state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_SkinPalettes4x32);

// The floor: 128 products of ready matrices.
void BM_PlainMatrixProducts128(benchmark::State& state) {
  std::vector<KxMatrix> a(128), b(128), out(128);
  for (u32 i = 0; i < 128; ++i) {
    a[i] = uCoord::quatToMatrix(KxQuaternion{std::sin(0.01f * f32(i)), 0, 0, std::cos(0.01f * f32(i))});
    b[i] = KxMatrix::IDENTITY;
    b[i].m[3][1] = -0.5f * f32(i);
  }
  for (auto _ : state) {
    for (u32 i = 0; i < 128; ++i) out[i] = b[i] * a[i];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_PlainMatrixProducts128);

}  // namespace

BENCHMARK_MAIN();
