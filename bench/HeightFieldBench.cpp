// A 256 x 256 height field: stamped walks of boxes and segments over its
// grid, each beside the brute-force scan of every cell box with the same
// box test.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/core/KxStream.h"
#include "tests/engine/collision/DynamicTreeReference.h"
#include "tools/builders/SbchBuilder.h"

namespace {

// Cells along each side, so the grid has 256 * 256 = 65,536 of them.
constexpr u32 kCells = 256;

// Holds the loaded field, the box of every cell and 64 queries of each shape, so that walks and
// scans run on identical data.
struct Field {
  rCollisionHeightField field;
  std::vector<KxAABB> cellBoxes;
  std::vector<KxGeomAABB> boxQueries;
  std::vector<KxGeomLineSegment> segmentQueries;

  Field() {
    kxbench::startEngine();
    // One builder supplies both the file bytes that the field loads and the cell boxes used for
    // testing, so the two describe the same terrain.
    const kxtest::SbchBuilder b = kxtest::SbchBuilder::randomField(kCells, kCells, 2006);
    std::vector<u8> bytes = b.build();
    KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    field.addRef();
    if (!field.load(&in)) std::abort();
    // x runs fastest, which gives cell (x, z) the index z * 256 + x; cell (3, 2) is 515.
    // Walk::onCell looks boxes up by the cell number from traverse, so this order must match that
    // numbering.
    for (u32 z = 0; z < kCells; ++z)
      for (u32 x = 0; x < kCells; ++x) cellBoxes.push_back(b.cellBox(x, z));
    kxtree::Random r(2060);
    const f32 half = f32(kCells) * 0.5f;
    for (u32 i = 0; i < 64; ++i) {
      boxQueries.emplace_back();
      KxAABB q = r.box(half, 12);
      // The random height is replaced by a fixed band from -3 to 3, leaving only the position and
      // size in x and z to vary.
      q.minpos.y = -3;
      q.maxpos.y = 3;
      boxQueries.back().mAABB = q;
      KxVector3 a = r.point(half), c = r.point(half);
      a.y = c.y = 0;
      segmentQueries.emplace_back();
      segmentQueries.back().mLineSegment = {a, c};
    }
  }
};

// The benchmark functions call this for their query list before the timing loop starts, so
// building and loading the field stays outside the measurement.
Field& scene() {
  static Field f;
  return f;
}

// Visitor for one query: it runs the scan's box test on each cell it is handed. It returns 1
// whether or not the box is touched, so a hit does not change the answer given to the walk.
struct Walk {
  const KxGeometry* shape;
  const std::vector<KxAABB>* boxes;
  u64 hits = 0;
  s32 onCell(u32, u32, u32 cell, void*, const GridStamp*) {
    hits += kxtree::touches(*shape, (*boxes)[cell]);
    return 1;
  }
};

template <class Shape>
void walks(benchmark::State& state, const std::vector<Shape>& shapes) {
  Field& f = scene();
  u64 hits = 0;
  for (auto _ : state) {
    for (const Shape& q : shapes) {
      Walk w{&q, &f.cellBoxes};
      f.field.traverse(&q, &w, &Walk::onCell, nullptr, 0);
      hits += w.hits;
    }
  }
  benchmark::DoNotOptimize(hits);
  // An item is one query, not one cell, which makes the rates of walks and scans directly
  // comparable.
  state.SetItemsProcessed(state.iterations() * shapes.size());
}

// Tests every cell for every query: 64 * 65,536 = 4,194,304 box tests per iteration.
template <class Shape>
void scans(benchmark::State& state, const std::vector<Shape>& shapes) {
  const std::vector<KxAABB>& boxes = scene().cellBoxes;
  u64 hits = 0;
  for (auto _ : state) {
    for (const Shape& q : shapes)
      for (const KxAABB& b : boxes) hits += kxtree::touches(q, b);
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * shapes.size());
}

void BM_HeightFieldWalkBox(benchmark::State& st) { walks(st, scene().boxQueries); }
void BM_HeightFieldScanBox(benchmark::State& st) { scans(st, scene().boxQueries); }
void BM_HeightFieldWalkSegment(benchmark::State& st) { walks(st, scene().segmentQueries); }
void BM_HeightFieldScanSegment(benchmark::State& st) { scans(st, scene().segmentQueries); }

BENCHMARK(BM_HeightFieldWalkBox);
BENCHMARK(BM_HeightFieldScanBox);
BENCHMARK(BM_HeightFieldWalkSegment);
BENCHMARK(BM_HeightFieldScanSegment);

}  // namespace

BENCHMARK_MAIN();
