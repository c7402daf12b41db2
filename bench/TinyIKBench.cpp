// 64 three-joint light IK solves a frame, each through the unit's joint
// entry (target, law of cosines, joint rebuild), against the bare law of
// cosines on the same chains and targets (the reference). Both start every
// frame from the same animated matrices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/constraint/uCnsTinyIK.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "tools/builders/ModBuilder.h"

namespace {

// Builds one model of 64 separate chains and runs two solvers over it, both working on the joints'
// world matrices in place. Rig owns the model, the IK units and a snapshot of those matrices. Each
// timed frame begins with restore(), because the previous frame's solve overwrote its own input.
// Joint numbers are stored as u8 with 255 as the root's parent, so 3 * kChains must stay at or
// below 255; here the highest number is 191.
constexpr u32 kChains = 64;

// Chain k: joints 3k (a root, k along X), 3k+1 and 3k+2 hanging 1 below each other.
std::vector<u8> chainsBytes() {
  kxtest::ModBuilder b;
  for (u32 k = 0; k < kChains; ++k)
    for (u32 i = 0; i < 3; ++i) {
      kxtest::ModJoint j;
      j.number = u8(3 * k + i);
      j.parent = i ? u8(3 * k + i - 1) : u8(255);
      // Chain 2, for example, is joints 6, 7 and 8 with parents 255, 6 and 7 and offsets (2,0,0),
      // (0,-1,0) and (0,-1,0).
      j.offset = {i ? 0.0f : f32(k), i ? -1.0f : 0.0f, 0};
      j.local[12] = j.offset[0];
      j.local[13] = j.offset[1];
      b.joints.push_back(j);
    }
  return b.build();
}

// Targets lie about 0.7 to 1.7 from their chain's root, within the reach of 2 that two links of
// length 1 have, and never at zero distance, which the reference divides by.
KxVector3 targetOf(u32 k) {
  const f32 a = 0.1f * f32(k);
  return {f32(k) + 0.3f * std::sin(a), -1.2f - 0.5f * std::cos(a), 0.4f * std::sin(2 * a)};
}

struct Rig {
  Rig() {
    kxbench::startEngine();
    manager = new sResource();
    std::vector<u8> bytes = chainsBytes();
    KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    model = static_cast<rModel*>(manager->loadFromStream(&in, &rModel::DTI, "bench\\tinyik", 2));
    unit = new uModel;
    unit->setModel(model);
    // Leaves animated and iks empty on failure, so ready() must be checked before restore() or a
    // solve.
    if (!ready()) return;
    unit->updateLocalMatrix();
    unit->updateWorldMatrixEx(uModel::UPDATE_NO_CONSTRAINTS);
    for (u32 i = 0; i < 3 * kChains; ++i) animated.push_back(unit->getJoint(i)->mWorldMatrix);
    for (u32 k = 0; k < kChains; ++k) {
      auto ik = std::make_unique<uCnsTinyIK>();
      ik->changeModel(unit);
      for (u32 i = 0; i < 3; ++i) ik->setJointNo(u8(3 * k + i), i);
      ik->setAttr(uCnsTinyIK::ATTR_EFF_POS);
      ik->mEffPos = targetOf(k);
      iks.push_back(std::move(ik));
    }
  }
  ~Rig() {
    // The units were given the model unit, so they go before it; left to member destruction they
    // would outlive it.
    iks.clear();
    delete unit;
    if (model) model->release();
    delete manager;
  }
  bool ready() const { return model && unit->getJointNum() == 3 * kChains; }
  void restore() {
    for (u32 i = 0; i < 3 * kChains; ++i) unit->getJoint(i)->mWorldMatrix = animated[i];
  }

  sResource* manager;
  rModel* model;
  uModel* unit;
  std::vector<KxMatrix> animated;
  std::vector<std::unique_ptr<uCnsTinyIK>> iks;
};

void BM_TinyIK64_Reference(benchmark::State& state) {
  Rig rig;
  if (!rig.ready()) {
    state.SkipWithError("model failed");
    return;
  }
  for (auto _ : state) {
    rig.restore();
    for (u32 k = 0; k < kChains; ++k) {
      uModel::Joint* root = rig.unit->getJoint(3 * k);
      const KxVector3 p0{root->mWorldMatrix.m[3][0], root->mWorldMatrix.m[3][1], root->mWorldMatrix.m[3][2]};
      const KxVector3 d = targetOf(k) - p0;
      const f32 dist = d.length(), l0 = 1.0f, l1 = 1.0f;
      const KxVector3 u = d * (1.0f / dist);
      const KxVector3 n = d.cross(KxVector3{1, 0, 0}).normalized();
      // With equal links a is half the distance. Chain 0 has distance 1.7, so a = 0.85, h = 0.527
      // and the middle joint lands at (0, -0.85, 0.527) from the root.
      const f32 a = (l0 * l0 - l1 * l1 + dist * dist) / (2.0f * dist);
      const f32 h = std::sqrt(std::fmax(0.0f, l0 * l0 - a * a));
      const KxVector3 p1 = p0 + u * a + n * h;
      KxMatrix& m = rig.unit->getJoint(3 * k + 1)->mWorldMatrix;
      // Moves only the middle joint's position; its axes and the end joint stay as restored.
      m.m[3][0] = p1.x, m.m[3][1] = p1.y, m.m[3][2] = p1.z;
    }
    benchmark::DoNotOptimize(rig.unit->getJoint(1)->mWorldMatrix.m[3][2]);
  }
  state.SetItemsProcessed(state.iterations() * kChains);
}

void BM_TinyIK64_Solve(benchmark::State& state) {
  Rig rig;
  if (!rig.ready()) {
    state.SkipWithError("model failed");
    return;
  }
  for (auto _ : state) {
    rig.restore();
    for (u32 k = 0; k < kChains; ++k) rig.iks[k]->applyJoint(rig.unit->getJoint(3 * k + 2), rig.unit);
    benchmark::DoNotOptimize(rig.unit->getJoint(1)->mWorldMatrix.m[3][2]);
  }
  state.SetItemsProcessed(state.iterations() * kChains);
}

BENCHMARK(BM_TinyIK64_Reference);
BENCHMARK(BM_TinyIK64_Solve);

}  // namespace

BENCHMARK_MAIN();
