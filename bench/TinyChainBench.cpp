// One frame of eight spring chains of eight nodes (one step, the default
// stretch pass and the final pose, written back through the joint pass),
// against the joint pass plus a plain Verlet loop over the same 64 nodes
// (gravity, inertia and one length pass with square roots; the reference).
// Then the same chains with self and model collision on (a sphere, a capsule
// and a box on the root joint), against them with the collision passes off.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/constraint/rChainCol.h"
#include "engine/constraint/rCnsTinyChain.h"
#include "engine/constraint/uCnsTinyChain.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "tools/builders/ChainBuilder.h"
#include "tools/builders/CtcBuilder.h"
#include "tools/builders/ModBuilder.h"

namespace {

constexpr u32 kChains = 8;
constexpr u32 kNodes = 8;
constexpr f32 kLink = 10.0f;

// Joint 0 the root; chain c is joints 1 + 8c onwards, each along +x from
// the one before, fanned out about the root in z.
std::vector<u8> modelBytes() {
  kxtest::ModBuilder b;
  kxtest::ModJoint root;
  b.joints.push_back(root);
  for (u32 c = 0; c < kChains; ++c)
    for (u32 n = 0; n < kNodes; ++n) {
      kxtest::ModJoint j;
      j.number = u8(1 + c * kNodes + n);
      j.parent = n ? u8(j.number - 1) : 0;
      const std::array<f32, 3> at = n ? std::array<f32, 3>{kLink, 0, 0} : std::array<f32, 3>{0, 0, f32(c) * 5.0f};
      j.offset = at;
      j.local[12] = at[0], j.local[14] = at[2];
      b.joints.push_back(j);
    }
  return b.build();
}

// With `collide`, every group has self and model collision and its nodes are spheres.
std::vector<u8> chainBytes(bool collide) {
  kxtest::CtcBuilder b;
  b.stepTime = 0.016666f;
  b.globalTransForceCoef = 1.0f;
  if (collide) b.solveSelColNum = 1, b.solveMdlColNum = 1;
  for (u32 c = 0; c < kChains; ++c) {
    kxtest::CtcGroup g;
    g.gravity = {0, -980, 0};
    g.damping = 0.02f, g.transForceCoef = 1.0f, g.springCoef = 0.015f, g.limitForce = 100.0f, g.reflectCoef = 0.1f;
    if (collide) g.attr = 0x1 | 0x4;
    for (u32 n = 0; n < kNodes; ++n) {
      kxtest::CtcNode node;
      node.jointNo = u8(1 + c * kNodes + n);
      node.attach = n == 0 ? 1 : 0;
      node.angleMode = 1;
      node.angleLimit = 0.7853982f;
      node.elasticCoef = 1.0f;
      if (collide) node.shapeObject = 1, node.r = 3.0f;
      g.nodes.push_back(node);
    }
    b.groups.push_back(g);
  }
  return b.build();
}

// Shapes on the root joint under the fan of chains.
std::vector<u8> modelShapeBytes() {
  kxtest::CclShape sphere, capsule, box;
  sphere.type = 0, sphere.point = {30, -15, 10}, sphere.radius = 12;
  capsule.type = 1, capsule.point = {50, -25, -5}, capsule.point2 = {50, -25, 45}, capsule.radius = 8;
  box.type = 3, box.point = {70, -40, 20}, box.point2 = {10, 5, 30}, box.angles = {0, 0.3f, 0};
  return kxtest::ChainBuilder::ccl({sphere, capsule, box}).build();
}

template <class R>
R* loadBytes(sResource* manager, const std::vector<u8>& bytes, const char* path) {
  KxMemoryStream in(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  return static_cast<R*>(manager->loadFromStream(&in, &R::DTI, path, 2));
}

struct Rig {
  enum Kind { REFERENCE, CHAIN, COLLIDING, COLLISION_OFF };
  explicit Rig(Kind kind) {
    const bool chained = kind != REFERENCE;
    const bool collide = kind == COLLIDING || kind == COLLISION_OFF;
    kxbench::startEngine();
    manager = new sResource();
    model = loadBytes<rModel>(manager, modelBytes(), "bench\\chains");
    unit = new uModel;
    unit->setModel(model);
    unit->updateWorldMatrix();
    if (!chained) {
      for (u32 i = 0; i < unit->getJointNum(); ++i) {
        const KxMatrix& m = unit->getJoint(i)->mWorldMatrix;
        pos.push_back(KxVector3{m.m[3][0], m.m[3][1], m.m[3][2]});
      }
      old = pos;
      return;
    }
    res = loadBytes<rCnsTinyChain>(manager, chainBytes(collide), collide ? "bench\\colliding" : "bench\\chains");
    chain = std::make_unique<uCnsTinyChain>();
    chain->setModel(unit);
    chain->setResource(res);
    if (collide) {
      shapes = loadBytes<rChainCol>(manager, modelShapeBytes(), "bench\\shapes");
      chain->setModelColRes(shapes);
    }
    chain->update();
    if (kind == COLLISION_OFF) chain->mAttr |= uCnsTinyChain::ATTR_NO_COLLISION;
  }
  ~Rig() {
    chain.reset();
    delete unit;
    if (shapes) shapes->release();
    if (res) res->release();
    if (model) model->release();
    delete manager;
  }
  bool ready() const {
    if (!model || unit->getJointNum() != 1 + kChains * kNodes) return false;
    if (!chain) return true;
    for (u32 g = 0; g < kChains; ++g)
      if (!chain->getGroup(g) || !chain->getGroup(g)->isAttached()) return false;
    return true;
  }

  // The reference step: Verlet with damping and gravity, then one pass that
  // restores each link's length.
  void verlet(f32 step) {
    const KxVector3 g{0, -980.0f * step * step, 0};
    for (u32 c = 0; c < kChains; ++c) {
      const u32 base = 1 + c * kNodes;
      for (u32 n = 1; n < kNodes; ++n) {
        KxVector3& p = pos[base + n];
        const KxVector3 v = (p - old[base + n]) * 0.98f + g;
        old[base + n] = p;
        p = p + v;
      }
      for (u32 n = 1; n < kNodes; ++n) {
        KxVector3& q = pos[base + n - 1];
        KxVector3& p = pos[base + n];
        const KxVector3 d = p - q;
        const f32 l = d.length();
        if (l <= 0.0f) continue;
        const KxVector3 fix = d * ((l - kLink) / l);
        if (n == 1) {
          p = p - fix;
        } else {
          q = q + fix * 0.5f;
          p = p - fix * 0.5f;
        }
      }
    }
  }

  sResource* manager;
  rModel* model;
  uModel* unit;
  rCnsTinyChain* res = nullptr;
  rChainCol* shapes = nullptr;
  std::unique_ptr<uCnsTinyChain> chain;
  std::vector<KxVector3> pos, old;
};

void BM_EightChainsFrame_Reference(benchmark::State& state) {
  Rig rig(Rig::REFERENCE);
  if (!rig.ready()) {
    state.SkipWithError("model failed");
    return;
  }
  for (auto _ : state) {
    rig.unit->updateWorldMatrix();
    rig.verlet(0.016666f);
    benchmark::DoNotOptimize(rig.pos.back().y);
  }
  state.SetItemsProcessed(state.iterations() * kChains * kNodes);
}

// The move that opens the frame, one step owed, then the joint pass.
void runChainFrames(benchmark::State& state, Rig::Kind kind) {
  Rig rig(kind);
  if (!rig.ready()) {
    state.SkipWithError("chain failed");
    return;
  }
  uCnsTinyChain& c = *rig.chain;
  for (auto _ : state) {
    c.move();
    c.mTimeRest = c.mStepTime * 1.5f;
    rig.unit->updateWorldMatrix();
    benchmark::DoNotOptimize(rig.unit->getJoint(kChains * kNodes)->mWorldMatrix.m[3][1]);
  }
  state.SetItemsProcessed(state.iterations() * kChains * kNodes);
}

void BM_EightChainsFrame_TinyChain(benchmark::State& state) { runChainFrames(state, Rig::CHAIN); }
void BM_EightChainsFrame_CollisionOff(benchmark::State& state) { runChainFrames(state, Rig::COLLISION_OFF); }
void BM_EightChainsFrame_SelfAndModelCollision(benchmark::State& state) { runChainFrames(state, Rig::COLLIDING); }

BENCHMARK(BM_EightChainsFrame_Reference);
BENCHMARK(BM_EightChainsFrame_TinyChain);
BENCHMARK(BM_EightChainsFrame_CollisionOff);
BENCHMARK(BM_EightChainsFrame_SelfAndModelCollision);

}  // namespace

BENCHMARK_MAIN();
