// The dynamic AABB tree over 10,000 leaves: box, segment and sphere queries
// and a frame of 1,000 reinsertions (mode 2), each beside the brute-force
// scan over the same boxes with the same box test.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/collision/cDynamicBVHCollision.h"
#include "tests/engine/collision/DynamicTreeReference.h"

namespace {

constexpr u32 kLeaves = 10000;
constexpr u32 kMoves = 1000;
constexpr f32 kExtent = 200;

struct Counter {
  u32 hits = 0;
  bool onLeaf(const KxGeometry*, void*, void*) {
    ++hits;
    return true;
  }
};

// One tree and a flat list of the same boxes, shared by all the benchmarks. leaves[i] is the tree
// node of boxes[i], and that pairing has to hold for the updates to move the right leaf.
struct Scene {
  cDynamicBVHCollision tree;
  std::vector<KxAABB> boxes;
  std::vector<cDynamicBVHCollision::Node*> leaves;
  std::vector<KxGeomAABB> boxQueries;
  std::vector<KxGeomLineSegment> segmentQueries;
  std::vector<KxGeomSphere> sphereQueries;
  std::vector<KxAABB> moved;  // the boxes of one frame of moves, then back

  Scene() {
    kxbench::startEngine();
    // Called once here, ahead of every traversal the benchmarks make.
    cDynamicBVHCollision::initTraverseStack();
    kxtree::Random r(151);
    // A binary tree over 10,000 leaves has 19,999 nodes, so this reserve covers the whole build.
    tree.reserveNode(2 * kLeaves);
    for (u32 i = 0; i < kLeaves; ++i) {
      boxes.push_back(r.box(kExtent, 4));
      leaves.push_back(tree.insert(boxes.back(), kxtree::userOf(i)));
    }
    for (u32 i = 0; i < 64; ++i) {
      boxQueries.emplace_back();
      boxQueries.back().mAABB = r.box(kExtent, 20);
      segmentQueries.emplace_back();
      segmentQueries.back().mLineSegment = {r.point(kExtent), r.point(kExtent)};
      sphereQueries.emplace_back();
      const KxVector3 c = r.point(kExtent);
      sphereQueries.back().mSphere = {c.x, c.y, c.z, r.uniform(2, 15)};
    }
    for (u32 i = 0; i < kMoves; ++i) {
      // Takes every tenth box, so the 1,000 moves are spread over the whole set: moved[999] comes
      // from box 9990.
      const KxAABB& b = boxes[i * (kLeaves / kMoves)];
      const KxVector3 d = r.point(1);
      // Both corners shift by the same vector, so a moved box keeps its size.
      moved.push_back({b.minpos + d, b.maxpos + d});
    }
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

// Times one set of queries against the tree. The shape type is a parameter, so boxes, segments and
// spheres run through the same loop, and scanQueries takes the same sets.
template <class Shape>
void treeQueries(benchmark::State& state, const std::vector<Shape>& shapes) {
  Scene& s = scene();
  u64 hits = 0;
  for (auto _ : state) {
    for (const Shape& q : shapes) {
      // A new counter for each query, with the sum kept in 64 bits because it grows over all
      // iterations.
      Counter c;
      s.tree.traverse(&q, &c, &Counter::onLeaf, nullptr, false, 0);
      hits += c.hits;
    }
  }
  benchmark::DoNotOptimize(hits);
  // Items are queries, so the rate can be set directly beside the scan's.
  state.SetItemsProcessed(state.iterations() * shapes.size());
}

template <class Shape>
void scanQueries(benchmark::State& state, const std::vector<Shape>& shapes) {
  Scene& s = scene();
  u64 hits = 0;
  for (auto _ : state) {
    // Each query tests all 10,000 boxes, whatever it hits, so the cost of the scan hardly depends
    // on the query's size.
    for (const Shape& q : shapes)
      for (const KxAABB& b : s.boxes) hits += kxtree::touches(q, b);
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * shapes.size());
}

void BM_TreeBoxQuery(benchmark::State& st) { treeQueries(st, scene().boxQueries); }
void BM_ScanBoxQuery(benchmark::State& st) { scanQueries(st, scene().boxQueries); }
void BM_TreeSegmentQuery(benchmark::State& st) { treeQueries(st, scene().segmentQueries); }
void BM_ScanSegmentQuery(benchmark::State& st) { scanQueries(st, scene().segmentQueries); }
void BM_TreeSphereQuery(benchmark::State& st) { treeQueries(st, scene().sphereQueries); }
void BM_ScanSphereQuery(benchmark::State& st) { scanQueries(st, scene().sphereQueries); }

// A frame of moves: 1,000 leaves reinserted at their moved boxes, then back,
// so every iteration moves the same leaves by the same amounts.
void BM_TreeUpdateFrame(benchmark::State& state) {
  Scene& s = scene();
  const u32 step = kLeaves / kMoves;
  for (auto _ : state) {
    for (u32 i = 0; i < kMoves; ++i) s.tree.update(s.moved[i], s.leaves[i * step], 2);
    // Puts each leaf back at its original box, so the tree again matches boxes when the next
    // iteration starts.
    for (u32 i = 0; i < kMoves; ++i) s.tree.update(s.boxes[i * step], s.leaves[i * step], 2);
  }
  // Each iteration makes 2,000 updates, 1,000 out and 1,000 back.
  state.SetItemsProcessed(state.iterations() * kMoves * 2);
}

// The scan's counterpart of a move: the box is stored in the plain list.
void BM_ScanUpdateFrame(benchmark::State& state) {
  Scene& s = scene();
  // Works on a copy, because the shared boxes must go on matching the tree and are also the source
  // for the moves back.
  std::vector<KxAABB> boxes = s.boxes;
  const u32 step = kLeaves / kMoves;
  for (auto _ : state) {
    for (u32 i = 0; i < kMoves; ++i) boxes[i * step] = s.moved[i];
    // Without this the compiler could drop the first pass, since the second overwrites the same
    // boxes.
    benchmark::ClobberMemory();
    for (u32 i = 0; i < kMoves; ++i) boxes[i * step] = s.boxes[i * step];
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMoves * 2);
}

// Benchmarks run in the order they are registered by default, so the queries see the tree as the
// inserts left it, before BM_TreeUpdateFrame reinserts leaves and may change its shape.
BENCHMARK(BM_TreeBoxQuery);
BENCHMARK(BM_ScanBoxQuery);
BENCHMARK(BM_TreeSegmentQuery);
BENCHMARK(BM_ScanSegmentQuery);
BENCHMARK(BM_TreeSphereQuery);
BENCHMARK(BM_ScanSphereQuery);
BENCHMARK(BM_TreeUpdateFrame);
BENCHMARK(BM_ScanUpdateFrame);

}  // namespace

BENCHMARK_MAIN();
