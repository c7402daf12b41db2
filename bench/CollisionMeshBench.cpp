// A 20,000-triangle collision mesh in BVH and in grid form: walks over the
// parts alone and down to the polygons, for boxes and segments, each beside
// the brute-force scan of the part or polygon boxes with the same box test.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/collision/rCollision.h"
#include "engine/core/KxStream.h"
#include "tests/engine/collision/DynamicTreeReference.h"
#include "tools/builders/SbcBuilder.h"

namespace {

constexpr u32 kTriangles = 20000;
constexpr u32 kParts = 64;
constexpr f32 kExtent = 200;

struct Scene {
  rCollision meshes[2];  // 0 BVH, 1 grid
  std::vector<KxAABB> partBoxes, polygonBoxes;
  std::vector<KxGeomAABB> boxQueries;
  std::vector<KxGeomLineSegment> segmentQueries;

  Scene() {
    kxbench::startEngine();
    cBVHCollision::initTraverseStack();
    kxtest::SbcBuilder b = kxtest::SbcBuilder::randomScene(2005, kTriangles, kParts, kExtent);
    for (u32 form = 0; form < 2; ++form) {
      // Kind 1 is the BVH and 2 the grid, for the parts and the root alike. Only the form changes
      // between the two builds, so both meshes hold the same triangles.
      b.partKind = b.rootKind = form ? 2 : 1;
      std::vector<u8> bytes = b.build();
      KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
      if (!meshes[form].load(&in)) std::abort();
    }
    for (u32 i = 0; i < b.parts.size(); ++i) {
      partBoxes.push_back(b.partBox(i));
      const auto boxes = b.polygonBoxes(i);
      // Appended part by part, so a polygon is found at its part's polygonFirst plus its index
      // within the part. If part 0 has 300 polygons, polygon 5 of part 1 is at 305.
      polygonBoxes.insert(polygonBoxes.end(), boxes.begin(), boxes.end());
    }
    kxtree::Random r(2050);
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

// Counts parts, or walks each part's polygons, testing each polygon once.
struct Walk {
  const rCollision* mesh;
  const KxGeometry* shape;
  const std::vector<KxAABB>* polygonBoxes;
  bool polygons;
  // The part being walked, kept for onPolygon, whose index counts within that part.
  u32 part = 0;
  u64 hits = 0;
  s32 onPart(void*, u32 index, const GridStamp* s) {
    // A grid can report the same part from several cells. The first visit writes the walk's stamp
    // into the part's box, and a later one finds it there and returns 0 without counting. A walk
    // that passes no stamp skips this step.
    if (s) {
      // A reference, so that the assignment below marks the box itself and not a copy.
      u32& seen = mesh->getRootGridBoxes()[index].stampOf(s->slot, s->level);
      if (seen == s->stamp) return 0;
      seen = s->stamp;
    }
    // Without polygons a part counts as soon as the walk reports it, with no further box test
    // here.
    if (!polygons) return s32(++hits);
    // Must be set before the nested walk, whose callbacks read it.
    part = index;
    return mesh->traversePart(index, shape, this, &Walk::onPolygon, nullptr, false, 0);
  }
  s32 onPolygon(void*, u32 index, const GridStamp* s) {
    const SbcPart& p = mesh->getParts()[part];
    if (s) {
      // Polygon stamps live in the part's own grid boxes, apart from the root's part stamps used
      // in onPart.
      u32& seen = p.pGridBoxes[index].stampOf(s->slot, s->level);
      if (seen == s->stamp) return 0;
      seen = s->stamp;
    }
    // The walk may report a polygon whose own box the shape misses, so the box is tested here with
    // the test that the scans use. The result adds 0 or 1.
    hits += kxtree::touches(*shape, (*polygonBoxes)[p.polygonFirst + index]);
    // Returned whether or not the box was touched; hits holds the real result.
    return 1;
  }
};

template <class Shape>
void walks(benchmark::State& state, const std::vector<Shape>& shapes, bool polygons) {
  Scene& s = scene();
  // The benchmark's argument picks the form: 0 the BVH mesh, 1 the grid mesh.
  const rCollision& mesh = s.meshes[state.range(0)];
  u64 hits = 0;
  for (auto _ : state) {
    for (const Shape& q : shapes) {
      // A fresh Walk for each query starts its hits at 0; they are added to the total afterwards.
      Walk w{&mesh, &q, &s.polygonBoxes, polygons};
      mesh.traverseParts(&q, &w, &Walk::onPart, nullptr, false, 0);
      hits += w.hits;
    }
  }
  benchmark::DoNotOptimize(hits);
  // An item is one query, 64 per iteration, in the walks and the scans alike, so their rates
  // compare directly.
  state.SetItemsProcessed(state.iterations() * shapes.size());
}

template <class Shape>
void scans(benchmark::State& state, const std::vector<Shape>& shapes, const std::vector<KxAABB>& boxes) {
  u64 hits = 0;
  for (auto _ : state) {
    for (const Shape& q : shapes)
      for (const KxAABB& b : boxes) hits += kxtree::touches(q, b);
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * shapes.size());
}

void BM_PartWalkBox(benchmark::State& st) { walks(st, scene().boxQueries, false); }
void BM_PartWalkSegment(benchmark::State& st) { walks(st, scene().segmentQueries, false); }
void BM_PartScanBox(benchmark::State& st) { scans(st, scene().boxQueries, scene().partBoxes); }
void BM_PartScanSegment(benchmark::State& st) { scans(st, scene().segmentQueries, scene().partBoxes); }
void BM_PolygonWalkBox(benchmark::State& st) { walks(st, scene().boxQueries, true); }
void BM_PolygonWalkSegment(benchmark::State& st) { walks(st, scene().segmentQueries, true); }
void BM_PolygonScanBox(benchmark::State& st) { scans(st, scene().boxQueries, scene().polygonBoxes); }
void BM_PolygonScanSegment(benchmark::State& st) { scans(st, scene().segmentQueries, scene().polygonBoxes); }

// Argument 0: BVH parts and root; 1: grid parts and root.
BENCHMARK(BM_PartWalkBox)->Arg(0)->Arg(1);
// The scans take no argument, because they read flat lists of boxes that do not depend on the
// mesh's form.
BENCHMARK(BM_PartScanBox);
BENCHMARK(BM_PartWalkSegment)->Arg(0)->Arg(1);
BENCHMARK(BM_PartScanSegment);
BENCHMARK(BM_PolygonWalkBox)->Arg(0)->Arg(1);
BENCHMARK(BM_PolygonScanBox);
BENCHMARK(BM_PolygonWalkSegment)->Arg(0)->Arg(1);
BENCHMARK(BM_PolygonScanSegment);

}  // namespace

BENCHMARK_MAIN();
