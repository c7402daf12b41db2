// One collider frame over 500 plain and 50 active sphere nodes (register,
// set up, group, test), with the trees and without, beside the brute-force
// all-pairs node test over the same nodes.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/collision/sCollisionCollider.h"
#include "engine/geometry/KxGeomContact.h"
#include "engine/geometry/KxGeometry.h"

namespace {

using ObjectNode = nCollision::cCollisionNodeObject;

constexpr u32 kPlain = 500;
constexpr u32 kActive = 50;
constexpr f32 kExtent = 40;

// Deriving from KxObject lets the two member functions be cast to the engine's callback types. The
// collider's hits count for event 0 alone, while onPair counts every call.
struct Counter : KxObject {
  u64 contacts = 0;
  void onHit(u32 event, ObjectNode*, ObjectNode*, KxGeomContact*, u32) {
    if (event == 0) ++contacts;
  }
  void onPair(ObjectNode*, ObjectNode*, u32, u32, KxGeomContact*, void*) { ++contacts; }
};

struct Scene {
  // The collider is given raw pointers to these nodes, so they are declared before it and
  // destroyed after it.
  std::vector<std::unique_ptr<sCollision::Node>> plain, active;
  sCollision::Collider collider;

  Scene() {
    kxbench::startEngine();
    cDynamicBVHCollision::initTraverseStack();
    std::mt19937 rng(214);
    std::uniform_real_distribution<f32> pos(-kExtent, kExtent), size(0.5f, 1.5f);
    auto make = [&] {
      auto n = std::make_unique<sCollision::Node>();
      KxGeomSphere s;
      // Positions fill a flat slab: x and z run from -40 to 40, y from -10 to 10. The braced list
      // draws its numbers from left to right, so the fixed seed repeats the same scene.
      s.mSphere = {pos(rng), pos(rng) * 0.25f, pos(rng), size(rng)};
      // The sphere is a local of this lambda, so the node needs its own copy. The bounding box is
      // updated afterwards because it depends on the geometry.
      n->addGeometry(&s, nCollision::cGeometry::SET_COPY);
      n->updateBoundingAABB();
      return n;
    };
    for (u32 i = 0; i < kPlain; ++i) plain.push_back(make());
    for (u32 i = 0; i < kActive; ++i) active.push_back(make());
    collider.init(1);
    collider.reserve(1, kPlain, kActive);
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void colliderFrame(benchmark::State& state, bool trees) {
  Scene& s = scene();
  // Both collider benchmarks share the one static scene, so each run sets the switch anew.
  s.collider.setUseTree(1, trees);
  Counter counter;
  const auto hit = static_cast<sCollision::ActiveNodeInfo::HitCallback>(&Counter::onHit);
  for (auto _ : state) {
    // Registration lies between beginFrame and update and is repeated every frame, so its cost is
    // part of the measured time.
    s.collider.beginFrame();
    for (auto& n : s.plain) s.collider.registNode(n.get(), 1);
    for (auto& n : s.active) s.collider.registActiveNode(n.get(), 1, &counter, hit);
    s.collider.update();
    s.collider.endFrame();
  }
  benchmark::DoNotOptimize(counter.contacts);
  // An average per frame, so that runs with different iteration counts can be compared.
  state.counters["contacts/frame"] = double(counter.contacts) / double(state.iterations());
}

void BM_ColliderFrameWithoutTrees(benchmark::State& st) { colliderFrame(st, false); }
void BM_ColliderFrameWithTrees(benchmark::State& st) { colliderFrame(st, true); }

// Every active node against every plain node, with the same node test.
void BM_BruteForceAllPairs(benchmark::State& state) {
  Scene& s = scene();
  Counter counter;
  const auto hit = static_cast<ObjectNode::HitCallback>(&Counter::onPair);
  for (auto _ : state) {
    // 50 active against 500 plain nodes makes 25,000 pair tests per iteration; active nodes are
    // not tested against each other.
    for (auto& a : s.active)
      for (auto& n : s.plain) a->testNodePair(n.get(), 1, &counter, hit, nullptr, nullptr, nullptr);
  }
  benchmark::DoNotOptimize(counter.contacts);
  state.counters["contacts/frame"] = double(counter.contacts) / double(state.iterations());
}

BENCHMARK(BM_ColliderFrameWithoutTrees);
BENCHMARK(BM_ColliderFrameWithTrees);
BENCHMARK(BM_BruteForceAllPairs);

}  // namespace

BENCHMARK_MAIN();
