// Candidate gathering in a 20,000-triangle scene registered in the collision
// system, for spheres and boxes, beside the brute-force gather that tests the
// shape against every triangle; and the growth of a pool list beside a plain
// vector of the same records.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/core/KxStream.h"
#include "tests/engine/collision/DynamicTreeReference.h"
#include "tools/builders/SbcBuilder.h"

namespace {

constexpr u32 kTriangles = 20000;
constexpr u32 kParts = 64;
constexpr f32 kExtent = 200;

struct Scene {
  sCollision* system = nullptr;
  rCollision* mesh = nullptr;
  std::vector<KxTriangle> triangles;
  std::vector<KxGeomSphere> spheres;
  std::vector<KxGeomAABB> boxes;

  Scene() {
    kxbench::startEngine();
    system = new sCollision();
    kxtest::SbcBuilder b = kxtest::SbcBuilder::randomScene(2005, kTriangles, kParts, kExtent);
    std::vector<u8> bytes = b.build();
    KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    mesh = new rCollision;
    if (!mesh->load(&in) || system->registSbc(mesh, 0xFFFFFFFF, 1, true) < 0) std::abort();
    // The brute-force gather scans this flat copy, taken from the same builder, so both gathers
    // work on the same triangles.
    for (const auto& part : b.parts)
      for (const auto& t : part.triangles) triangles.push_back({t.v[0], t.v[1], t.v[2]});
    kxtree::Random r(2050);
    for (u32 i = 0; i < 64; ++i) {
      const KxAABB box = r.box(kExtent, 60);
      boxes.emplace_back();
      boxes.back().mAABB = box;
      spheres.emplace_back();
      const KxVector3 c = (box.minpos + box.maxpos) * 0.5f;
      // The sphere shares the box's centre and takes half its x extent as radius: a box from 10 to
      // 30 in x gives radius 10. Its y and z extents play no part.
      spheres.back().mSphere = {c.x, c.y, c.z, (box.maxpos.x - box.minpos.x) * 0.5f};
    }
  }
};

// Built on the first call, which each user makes before its timed loop, so loading is not
// measured.
Scene& scene() {
  static Scene s;
  return s;
}

const KxGeometry* shapeAt(Scene& s, bool box, u32 i) {
  // The index wraps, so callers can count up without limit: query 64 uses shape 0 again. The cast
  // gives both branches one common pointer type.
  return box ? static_cast<const KxGeometry*>(&s.boxes[i % s.boxes.size()]) : &s.spheres[i % s.spheres.size()];
}

// Arg 0 spheres, 1 boxes.
void BM_Gather(benchmark::State& state) {
  Scene& s = scene();
  const sCollision::Param param;
  u32 i = 0;
  size_t found = 0;
  for (auto _ : state) {
    // Made anew for each query, so that it starts empty; its construction and destruction are
    // timed as well.
    sCollision::HitList list;
    found += s.system->collectCandidates(shapeAt(s, state.range(0) != 0, i++), &list, param);
    benchmark::DoNotOptimize(list.mpRecord);
  }
  // i has counted the queries; the fallback to 1 avoids dividing by zero if none ran.
  state.counters["per query"] = benchmark::Counter(f64(found) / f64(i ? i : 1));
}

void BM_GatherBruteForce(benchmark::State& state) {
  Scene& s = scene();
  u32 i = 0;
  size_t found = 0;
  std::vector<u32> hits;
  // Capacity is taken before the loop and clear() keeps it, so a query with up to 1,024 hits
  // allocates nothing.
  hits.reserve(1024);
  for (auto _ : state) {
    const KxGeometry* shape = shapeAt(s, state.range(0) != 0, i++);
    hits.clear();
    for (u32 t = 0; t < s.triangles.size(); ++t)
      if (shape->isHit(s.triangles[t])) hits.push_back(t);
    found += hits.size();
    benchmark::DoNotOptimize(hits.data());
  }
  state.counters["per query"] = benchmark::Counter(f64(found) / f64(i ? i : 1));
}

// Appends `n` records one by one.
void BM_ListGrowth(benchmark::State& state) {
  Scene& s = scene();
  const u32 n = u32(state.range(0));
  u8 record[sCollision::kHitRecordSize] = {};
  for (auto _ : state) {
    sCollision::HitList list;
    for (u32 k = 0; k < n; ++k) {
      // Called before every append with the bytes in use, 0 for the first record and 3 *
      // kHitRecordSize for the fourth. A failure ends the run of appends before anything is
      // written.
      if (!s.system->growHitList(&list, list.mNum * sCollision::kHitRecordSize)) break;
      // mpRecord is read again after each growth instead of being kept in a local, as growing may
      // change it. The count is raised here by the caller once the record is in place.
      std::memcpy(list.mpRecord + list.mNum * sCollision::kHitRecordSize, record, sizeof record);
      ++list.mNum;
    }
    benchmark::DoNotOptimize(list.mpRecord);
  }
}

void BM_VectorGrowth(benchmark::State& state) {
  const u32 n = u32(state.range(0));
  sCollision::HitRecord record{};
  for (auto _ : state) {
    // Starts without a reserve, so the reallocations on the way to n records are part of the time.
    std::vector<sCollision::HitRecord> list;
    for (u32 k = 0; k < n; ++k) list.push_back(record);
    benchmark::DoNotOptimize(list.data());
  }
}

BENCHMARK(BM_Gather)->Arg(0)->Arg(1);
BENCHMARK(BM_GatherBruteForce)->Arg(0)->Arg(1);
BENCHMARK(BM_ListGrowth)->Arg(16)->Arg(256)->Arg(1024);
BENCHMARK(BM_VectorGrowth)->Arg(16)->Arg(256)->Arg(1024);

}  // namespace

BENCHMARK_MAIN();
