// The collision table's broad phase over a frame: 256 registered meshes of
// four parts, 64 of them moved each frame and refiled through their group's
// trees, then 16 box queries over the entry trees; beside it the reference
// that keeps the matrices in a flat array, recomputes every box each frame
// and scans them all.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/collision/SbcTestMesh.h"

namespace {

constexpr u32 kEntries = 256;
constexpr u32 kMoving = 64;
constexpr u32 kQueries = 16;

// Places entry i on a 16 by 16 grid in x and z, 100 apart, raised by lift. Entry 35 is in column 3
// of row 2, so it goes to x 300, z 200. The translation sits in row 3 of the matrix.
KxMatrix placed(u32 i, f32 lift) {
  KxMatrix m = KxMatrix::IDENTITY;
  m.m[3][0] = f32(i % 16) * 100;
  m.m[3][1] = lift;
  m.m[3][2] = f32(i / 16) * 100;
  return m;
}

// Gives the axis-aligned box around a transformed box without visiting its eight corners: the
// centre goes through the matrix, the half extents through its absolute values. For x from -1 to
// 3, a scale of -1 and a translation of 10, c is 9 and e is 2, giving 7 to 11.
KxAABB boxUnder(const KxAABB& local, const KxMatrix& m) {
  KxAABB out;
  f32* lo = &out.minpos.x;
  f32* hi = &out.maxpos.x;
  const f32* a = &local.minpos.x;
  const f32* b = &local.maxpos.x;
  for (u32 j = 0; j < 3; ++j) {
    f32 c = m.m[3][j], e = 0;
    for (u32 i = 0; i < 3; ++i) {
      c += (a[i] + b[i]) * 0.5f * m.m[i][j];
      // Without the absolute value a negative matrix element would shrink the box or turn it
      // inside out.
      e += (b[i] - a[i]) * 0.5f * std::fabs(m.m[i][j]);
    }
    lo[j] = c - e;
    hi[j] = c + e;
  }
  return out;
}

// Two boxes overlap when their ranges meet on all three axes. The comparisons are inclusive, so
// boxes that share only a face count as touching.
bool touches(const KxAABB& a, const KxAABB& b) {
  return a.minpos.x <= b.maxpos.x && b.minpos.x <= a.maxpos.x && a.minpos.y <= b.maxpos.y &&
         b.minpos.y <= a.maxpos.y && a.minpos.z <= b.maxpos.z && b.minpos.z <= a.maxpos.z;
}

struct Counter {
  bool onLeaf(const KxGeometry*, void*, void*) {
    ++hits;
    return false;
  }
  u64 hits = 0;
};

struct Scene {
  sCollision* system = nullptr;
  rCollision* mesh = nullptr;
  KxAABB meshBox{};
  std::vector<s32> handles;
  std::vector<KxGeomAABB> queries;

  Scene() {
    kxbench::startEngine();
    system = new sCollision();
    mesh = kxtest::makeTestMesh({1, 2, 3, 4});
    if (!system || !mesh) std::abort();
    const SbcHeader& h = mesh->getHeader();
    // The reference transforms this box of the whole mesh, so it tests one box per entry and none
    // per part.
    meshBox = {{h.boxMin[0], h.boxMin[1], h.boxMin[2]}, {h.boxMax[0], h.boxMax[1], h.boxMax[2]}};
    for (u32 i = 0; i < kEntries; ++i) {
      const s32 handle = system->registSbc(mesh, 0xFFFFFFFF, 1, true);
      if (handle < 0) std::abort();
      const KxMatrix m = placed(i, 0);
      system->applySbcMove(handle, &m, 1);
      handles.push_back(handle);
    }
    for (u32 q = 0; q < kQueries; ++q) {
      queries.emplace_back();
      // The queries form a 4 by 4 grid 400 apart, each 150 wide. Query 5 covers 400 to 550 in x
      // and z and so takes in four entry origins, at 400 and 500 on each axis. The height of ±50
      // leaves room for the lifts of 0 to 7.
      const f32 x = f32(q % 4) * 400, z = f32(q / 4) * 400;
      queries.back().mAABB = {{x, -50, z}, {x + 150, 50, z + 150}};
    }
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_TableTreesFrame(benchmark::State& state) {
  Scene& s = scene();
  // All three trees are searched for each query. The pointers are taken once, before the loop, and
  // are used again after every round of moves.
  const cDynamicBVHCollision* trees[] = {
      &s.system->getSbcArray().getTree(sCollision::cSbcArrayBP::TREE_SBC, 0),
      &s.system->getSbcArray().getTree(sCollision::cSbcArrayBP::TREE_SBC_STATIC, 0),
      &s.system->getSbcArray().getTree(sCollision::cSbcArrayBP::TREE_SBC_MOVING, 0)};
  u32 frame = 0;
  u64 hits = 0;
  for (auto _ : state) {
    ++frame;
    for (u32 k = 0; k < kMoving; ++k) {
      // The moving window advances by 64 entries a frame: frame 1 moves 64 to 127, frame 4 wraps
      // round to 0 to 63. Every entry therefore moves once in four frames.
      const u32 i = (frame * kMoving + k) % kEntries;
      const KxMatrix m = placed(i, f32(frame % 8));
      s.system->applySbcMove(s.handles[i], &m, 0);
    }
    Counter c;
    for (const KxGeomAABB& q : s.queries)
      for (const cDynamicBVHCollision* t : trees) t->traverse(&q, &c, &Counter::onLeaf, nullptr, false, 0);
    hits += c.hits;
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_TableTreesFrame);

void BM_FlatBoxScanFrame(benchmark::State& state) {
  Scene& s = scene();
  // Each entry keeps its matrix from before its last move as well as its current one. Both start
  // equal, so an entry that hasn't moved has just its own box.
  std::vector<KxMatrix> current(kEntries), previous(kEntries);
  for (u32 i = 0; i < kEntries; ++i) current[i] = previous[i] = placed(i, 0);
  std::vector<KxAABB> boxes(kEntries);
  u32 frame = 0;
  u64 hits = 0;
  for (auto _ : state) {
    ++frame;
    for (u32 k = 0; k < kMoving; ++k) {
      const u32 i = (frame * kMoving + k) % kEntries;
      previous[i] = current[i];
      current[i] = placed(i, f32(frame % 8));
    }
    for (u32 i = 0; i < kEntries; ++i) {
      // The box spans the entry's positions before and after its last move. An entry that rests
      // this frame keeps its previous matrix, so its box goes on covering that move.
      KxAABB b = boxUnder(s.meshBox, current[i]);
      const KxAABB p = boxUnder(s.meshBox, previous[i]);
      b.minpos = {std::fmin(b.minpos.x, p.minpos.x), std::fmin(b.minpos.y, p.minpos.y), std::fmin(b.minpos.z, p.minpos.z)};
      b.maxpos = {std::fmax(b.maxpos.x, p.maxpos.x), std::fmax(b.maxpos.y, p.maxpos.y), std::fmax(b.maxpos.z, p.maxpos.z)};
      boxes[i] = b;
    }
    for (const KxGeomAABB& q : s.queries)
      for (const KxAABB& b : boxes) hits += touches(q.mAABB, b);
  }
  benchmark::DoNotOptimize(hits);
  // Items are queries here and in the tree benchmark, so the two rates compare directly, though
  // each also carries the cost of its frame's moves.
  state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_FlatBoxScanFrame);

}  // namespace

BENCHMARK_MAIN();
