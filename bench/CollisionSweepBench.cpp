// Sphere and capsule sweeps through a room (a floor in four walls) and a
// random 50,000-triangle scene, each beside the same sweeps over a list of
// the candidates gathered beforehand for the sweep's whole box, the way the
// chain constraint sweeps its nodes, and the plain sweeps again with a ground
// probe.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/core/KxStream.h"
#include "engine/geometry/KxGeometry.h"
#include "tools/builders/SbcBuilder.h"

namespace {

struct Move {
  KxVector3 start, end;
};

struct World {
  sCollision* system = nullptr;
  std::vector<rCollision*> meshes;
  std::vector<Move> moves;
};

// Loads a collision mesh from bytes in memory and aborts on failure, so no benchmark runs on an
// empty scene. The cast is there because the stream takes a non-const pointer, though it is opened
// for reading.
rCollision* load(const std::vector<u8>& bytes) {
  auto* mesh = new rCollision;
  KxMemoryStream in(const_cast<u8*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
  if (!mesh->load(&in)) std::abort();
  return mesh;
}

// 0 the room, 1 the random scene.
World& world(int which) {
  // One slot per scene, each filled on its first request, so a run filtered to the room never
  // builds the large random scene.
  static World w[2];
  World& out = w[which];
  if (out.system) return out;
  kxbench::startEngine();
  out.system = new sCollision();
  std::vector<u8> bytes;
  if (which == 0) {
    kxtest::SbcBuilder b;
    std::string error;
    // A floor 20 by 20 at y 0 and four walls 4 high. The corners of each quad are ordered so that
    // its right-hand normal points into the room.
    const char* room =
        "attr 1\npart 1 0\n"
        "quad 0 0 0  0 0 20  20 0 20  20 0 0\n"
        "quad 0 0 0  0 4 0  0 4 20  0 0 20\n"
        "quad 20 0 0  20 0 20  20 4 20  20 4 0\n"
        "quad 0 0 0  20 0 0  20 4 0  0 4 0\n"
        "quad 0 0 20  0 4 20  20 4 20  20 0 20\n";
    if (!b.readSource(room, &error)) std::abort();
    bytes = b.build();
  } else {
    bytes = kxtest::SbcBuilder::randomScene(211, 50000, 64, 100).build();
  }
  out.meshes.push_back(load(bytes));
  if (out.system->registSbc(out.meshes.back(), 0xFFFFFFFF, 1, true) < 0) std::abort();
  std::mt19937 gen(211);
  // The seed is fixed and braced initialisers evaluate left to right, so every run draws the same
  // moves in the same x, y, z order.
  auto uni = [&](f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(gen); };
  for (u32 i = 0; i < 256; ++i) {
    // Room starts keep at least 1 from the walls and 0.6 from the floor, more than either shape's
    // radius, so a sweep doesn't begin in contact with them.
    const KxVector3 s = which == 0 ? KxVector3{uni(1, 19), uni(0.6f, 3), uni(1, 19)}
                                   : KxVector3{uni(-100, 100), uni(-100, 100), uni(-100, 100)};
    // The vertical part ranges from -3 to 1, so more moves go down than up and many room sweeps
    // meet the floor.
    out.moves.push_back({s, s + KxVector3{uni(-3, 3), uni(-3, 1), uni(-3, 3)}});
  }
  return out;
}

const KxSphere kSphere{0, 0, 0, 0.5f};
const KxCapsule kCapsule{{0, 0, 0}, {0, 1.2f, 0}, 0.4f};

// Probed: a ground probe, a segment 2 long straight down from the start.
template <bool Capsule, bool Listed, bool Probed = false>
void BM_Sweep(benchmark::State& state) {
  World& w = world(int(state.range(0)));
  sCollision::Param param;
  if (Probed) param.mShapeKind = sCollision::Param::PROBE_SEGMENT;
  size_t i = 0;
  u32 touched = 0;
  for (auto _ : state) {
    const Move& m = w.moves[i++ % w.moves.size()];
    if (Probed) param.mSegment = {m.start, m.start - KxVector3{0, 2, 0}};
    // The sweep takes the end point by pointer, so it gets a copy and the shared move stays the
    // same for later iterations.
    KxVector3 end = m.end;
    u32 result;
    if (Listed) {
      // The list is built anew inside the timed loop, so the listed figures include the cost of
      // gathering candidates.
      sCollision::HitList list;
      KxGeomAABB box;
      // The box spans both ends of the move, grown by 2 on every side. That covers the capsule,
      // which reaches 1.2 + 0.4 = 1.6 above its origin: from y 1 to y -1 the box spans -3 to 3,
      // while the capsule's top starts at 2.6.
      box.mAABB = {KxVector3{std::fmin(m.start.x, m.end.x) - 2, std::fmin(m.start.y, m.end.y) - 2,
                             std::fmin(m.start.z, m.end.z) - 2},
                   KxVector3{std::fmax(m.start.x, m.end.x) + 2, std::fmax(m.start.y, m.end.y) + 2,
                             std::fmax(m.start.z, m.end.z) + 2}};
      w.system->collectCandidates(&box, &list, param);
      result = Capsule ? w.system->sweepCapsuleList(&end, m.start, kCapsule, param, &list)
                       : w.system->sweepSphereList(&end, m.start, kSphere, param, &list);
    } else {
      result = Capsule ? w.system->sweepCapsule(&end, m.start, kCapsule, param)
                       : w.system->sweepSphere(&end, m.start, kSphere, param);
    }
    touched += result != 0;
    benchmark::DoNotOptimize(end);
  }
  // The share of sweeps with a non-zero result. Listed and unlisted runs over the same scene can
  // be compared by it.
  state.counters["touched"] = benchmark::Counter(f64(touched) / f64(i ? i : 1));
}

}  // namespace

// The template flags are capsule, listed and probed, in that order. Arg 0 runs the room and Arg 1
// the random scene.
BENCHMARK_TEMPLATE(BM_Sweep, false, false)->Name("sweepSphere")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_Sweep, true, false)->Name("sweepCapsule")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_Sweep, false, true)->Name("sweepSphereList")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_Sweep, true, true)->Name("sweepCapsuleList")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_Sweep, false, false, true)->Name("sweepSphereProbed")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_Sweep, true, false, true)->Name("sweepCapsuleProbed")->Arg(0)->Arg(1);

BENCHMARK_MAIN();
