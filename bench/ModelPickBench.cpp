// pickRay on an evidence model of 20,000 triangles (a 100 x 100 grid of
// quads in one triangle list), every triangle tested and each vertex checked
// against the locked buffers, against a plain Möller-Trumbore loop over one
// float array of the same triangles (the reference).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/ModelExtBenchSupport.h"
#include "game/investigation/uModelExt.h"

namespace {

// With 100 quads a side there are 101 x 101 = 10,201 vertices, so each index fits the u16 used
// below. A grid above 255 would overflow it.
constexpr u32 kGrid = 100;
constexpr u32 kTriangles = kGrid * kGrid * 2;

// Maps x and y of 0..100 to -50..50, with z in steps of 0.05 from 0 to 0.5; point (1, 1) has 20 %
// 11 = 9, so z is 0.45. The vertex buffer and the flat array both take their points from here,
// which keeps the two benchmarks on the same triangles.
KxVector3 gridPoint(u32 x, u32 y) { return {f32(x) - 50.0f, f32(y) - 50.0f, 0.05f * f32((x * 13 + y * 7) % 11)}; }

struct Pick {
  kxbench::ModelExtBenchSetup s;
  uModelExt* unit = nullptr;
  std::vector<f32> flat;  // 9 floats a triangle

  // Each early return leaves unit null, which BM_PickRay reports as an error. The stride comes
  // from the shader, so start() has to succeed first.
  Pick() {
    if (!s.start()) return;
    const u32 stride = s.stride();
    kxtest::ModBuilder mod = kxtest::ModBuilder::square("surface", 50.0f, stride);
    const u32 side = kGrid + 1;
    // The zero fill covers the rest of each vertex, since the copy below writes just its first 32
    // bytes.
    mod.vertexData.assign(size_t(stride) * side * side, 0);
    for (u32 y = 0; y < side; ++y)
      for (u32 x = 0; x < side; ++x) {
        const KxVector3 p = gridPoint(x, y);
        const f32 v[8] = {p.x, p.y, p.z, 0, 0, -1, f32(x) / kGrid, f32(y) / kGrid};
        std::memcpy(&mod.vertexData[size_t(y * side + x) * stride], v, sizeof v);
      }
    mod.indices.clear();
    for (u32 y = 0; y < kGrid; ++y)
      for (u32 x = 0; x < kGrid; ++x) {
        const u16 a = u16(y * side + x), b = u16(a + 1), c = u16(a + side), d = u16(c + 1);
        // Both triangles of a quad wind the same way. The first quad has a = 0, b = 1, c = 101, d
        // = 102 and gives 0, 1, 101 and 1, 102, 101.
        for (u16 i : {a, b, c, b, d, c}) mod.indices.push_back(i);
      }
    for (size_t i = 0; i < mod.indices.size(); ++i) {
      // Undoes y * side + x: index 102 gives x = 1, y = 1. The reference thus reads plain
      // positions with no index lookup.
      const u16 n = mod.indices[i];
      const KxVector3 p = gridPoint(n % side, n / side);
      flat.insert(flat.end(), {p.x, p.y, p.z});
    }
    mod.primitives[0].topology = 3;
    mod.primitives[0].indexCount = u32(mod.indices.size());
    mod.boxMin = {-50, -50, -1};
    mod.boxMax = {50, 50, 1};
    if (!s.loadModel(mod, "bench\\pick")) return;
    unit = new uModelExt;
    unit->setModel(s.model);
    unit->setPartsDispAll(1);
  }
};

Pick& pick() {
  // Built on the first call and shared by both benchmarks, which call it ahead of their timed
  // loops.
  static Pick p;
  return p;
}

void BM_PickRay(benchmark::State& state) {
  Pick& p = pick();
  if (!p.unit) {
    state.SkipWithError(p.s.error.empty() ? "no model" : p.s.error.c_str());
    return;
  }
  f32 uv[2];
  s32 prim = -1;
  u32 i = 0;
  for (auto _ : state) {
    // x runs from -44.7 to 44.3 and y from -34.4 to 34.6, so each ray meets the grid. The
    // fractions 0.3 and 0.6 keep it off the quad edges, and as their sum is below 1 it falls in
    // the quad's first triangle, clear of the diagonal.
    const KxVector3 from(f32(i % 90) - 45.0f + 0.3f, f32(i % 70) - 35.0f + 0.6f, -10.0f);
    benchmark::DoNotOptimize(p.unit->pickRay(from, KxVector3(0, 0, 1), uv, &prim));
    ++i;
  }
  state.SetItemsProcessed(state.iterations() * kTriangles);
}

// The reference: the same test over the flat array, nearest t kept.
void BM_ReferenceMollerTrumbore(benchmark::State& state) {
  const std::vector<f32>& tri = pick().flat;
  u32 i = 0;
  for (auto _ : state) {
    const KxRay ray{{f32(i % 90) - 45.0f + 0.3f, f32(i % 70) - 35.0f + 0.6f, -10.0f}, {0, 0, 1}};
    // A negative value means no hit yet. Hits behind the origin (t < 0) are dropped, so a real
    // distance can't be mistaken for it.
    f32 best = -1.0f;
    for (size_t k = 0; k + 9 <= tri.size(); k += 9) {
      const KxVector3 a(tri[k], tri[k + 1], tri[k + 2]), b(tri[k + 3], tri[k + 4], tri[k + 5]),
          c(tri[k + 6], tri[k + 7], tri[k + 8]);
      f32 t, u, v;
      if (uModelExt::intersectRayTriangle(ray, a, b, c, &t, &u, &v) && t >= 0.0f && (best < 0.0f || t < best))
        best = t;
    }
    benchmark::DoNotOptimize(best);
    ++i;
  }
  state.SetItemsProcessed(state.iterations() * kTriangles);
}

BENCHMARK(BM_PickRay);
BENCHMARK(BM_ReferenceMollerTrumbore);

}  // namespace

BENCHMARK_MAIN();
