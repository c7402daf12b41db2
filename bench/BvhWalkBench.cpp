// The static BVH over 5,000 leaves: segment and box walks of the run-time
// (kind 0), four-wide (1) and binary (2) trees, and a refit of the run-time
// tree, each beside the brute-force scan over the same boxes with the same
// box test.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/collision/cBVHCollision.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "tests/engine/collision/DynamicTreeReference.h"
#include "tools/builders/BvhcBuilder.h"

namespace {

constexpr u32 kLeaves = 5000;
constexpr f32 kExtent = 200;

struct Counter {
  u32 hits = 0;
  s32 onLeaf(void*, u32, void*) {
    ++hits;
    return 1;
  }
};

struct Scene {
  std::vector<KxAABB> boxes;
  std::vector<KxAABB> moved;  // every box shifted a little, for the refit
  cBVHCollision trees[3];
  std::vector<KxGeomAABB> boxQueries;
  std::vector<KxGeomLineSegment> segmentQueries;
  KxAABB root;

  Scene() {
    kxbench::startEngine();
    cBVHCollision::initTraverseStack();
    kxtree::Random r(204);
    // Leaves in the order of a sweep across the cube, as a mesh keeps its polygons.
    for (u32 i = 0; i < kLeaves; ++i) {
      KxAABB b = r.box(kExtent, 4);
      const f32 x = -kExtent + 2 * kExtent * f32(i) / kLeaves;
      b.maxpos.x = x + (b.maxpos.x - b.minpos.x);
      b.minpos.x = x;
      boxes.push_back(b);
      const KxVector3 d = r.point(1);
      moved.push_back({b.minpos + d, b.maxpos + d});
    }
    kxtest::BvhcBuilder builder;
    builder.boxes = boxes;
    root = builder.rootBox();
    root = {root.minpos - KxVector3(1, 1, 1), root.maxpos + KxVector3(1, 1, 1)};
    for (u32 kind : {1u, 2u}) {
      builder.kind = kind;
      std::vector<u8> bytes = builder.build();
      KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
      KxStreamReader reader(&in, 4096);
      if (!trees[kind].read(reader, kLeaves)) std::abort();
    }
    if (!trees[0].setLeafNum(kLeaves, true) || !trees[0].buildOnline(root, boxes.data(), false)) std::abort();
    for (u32 i = 0; i < 64; ++i) {
      boxQueries.emplace_back();
      boxQueries.back().mAABB = r.box(kExtent, 20);
      segmentQueries.emplace_back();
      segmentQueries.back().mLineSegment = {r.point(kExtent), r.point(kExtent)};
    }
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

template <class Shape>
void walks(benchmark::State& state, u32 kind, const std::vector<Shape>& shapes) {
  Scene& s = scene();
  u64 hits = 0;
  for (auto _ : state) {
    for (const Shape& q : shapes) {
      Counter c;
      s.trees[kind].traverse(&q, &c, &Counter::onLeaf, nullptr, false, 0);
      hits += c.hits;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * shapes.size());
}

template <class Shape>
void scans(benchmark::State& state, const std::vector<Shape>& shapes) {
  Scene& s = scene();
  u64 hits = 0;
  for (auto _ : state) {
    for (const Shape& q : shapes)
      for (const KxAABB& b : s.boxes) hits += kxtree::touches(q, b);
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * shapes.size());
}

void BM_BoxWalk(benchmark::State& st) { walks(st, u32(st.range(0)), scene().boxQueries); }
void BM_BoxScan(benchmark::State& st) { scans(st, scene().boxQueries); }
void BM_SegmentWalk(benchmark::State& st) { walks(st, u32(st.range(0)), scene().segmentQueries); }
void BM_SegmentScan(benchmark::State& st) { scans(st, scene().segmentQueries); }

// The run-time tree refitted to the moved boxes and back.
void BM_Kind0Refit(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    s.trees[0].buildOnline(s.root, s.moved.data(), false);
    s.trees[0].buildOnline(s.root, s.boxes.data(), false);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

// The scan's counterpart of a refit: the plain list's boxes replaced.
void BM_ScanRefit(benchmark::State& state) {
  Scene& s = scene();
  std::vector<KxAABB> boxes = s.boxes;
  for (auto _ : state) {
    for (u32 i = 0; i < kLeaves; ++i) boxes[i] = s.moved[i];
    benchmark::ClobberMemory();
    for (u32 i = 0; i < kLeaves; ++i) boxes[i] = s.boxes[i];
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

BENCHMARK(BM_BoxWalk)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_BoxScan);
BENCHMARK(BM_SegmentWalk)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_SegmentScan);
BENCHMARK(BM_Kind0Refit);
BENCHMARK(BM_ScanRefit);

}  // namespace

BENCHMARK_MAIN();
