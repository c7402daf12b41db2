// Queued part moves per frame: 64 parts (16 meshes of four) moved by two
// jobs on two job threads, 32 each onto their own slot's queue, and applied
// by the collision update; the reference applies the same 64 moves directly
// through the immediate form on the game thread.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/framework/sMain.h"
#include "tests/engine/collision/SbcTestMesh.h"

namespace {

constexpr u32 kMeshes = 16, kParts = 4, kMoves = kMeshes * kParts;

KxMatrix placed(u32 i, u32 frame) {
  KxMatrix m = KxMatrix::IDENTITY;
  m.m[3][0] = f32(i % 8) * 200;
  m.m[3][1] = f32(frame % 8);
  m.m[3][2] = f32(i / 8) * 200;
  return m;
}

struct Scene {
  sMain* main = nullptr;
  sCollision* system = nullptr;
  rCollision* mesh = nullptr;
  std::vector<s32> handles;

  Scene() {
    kxbench::startEngine();
    main = new sMain;
    main->setNextJobThreadNum(2);
    main->signalFrame();
    main->update();
    system = new sCollision();
    system->mColliderEnable = 0;  // the update is the apply step alone
    mesh = kxtest::makeTestMesh({1, 2, 3, 4});
    if (!system || !mesh) std::abort();
    for (u32 i = 0; i < kMeshes; ++i) {
      const s32 handle = system->registSbc(mesh, 0xFFFFFFFF, 1, true);
      if (handle < 0) std::abort();
      handles.push_back(handle);
    }
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

// One job queues the moves of half the meshes.
struct MoveJob : KxObject {
  void run() {
    Scene& s = scene();
    for (u32 i = first; i < first + kMeshes / 2; ++i)
      for (u32 p = 0; p < kParts; ++p)
        queued += s.system->moveSbcPart(s.handles[i], p, placed(i * kParts + p, frame), 0);
  }
  u32 first = 0;
  u32 frame = 0;
  u32 queued = 0;
};

void BM_QueuedPartMoves(benchmark::State& state) {
  Scene& s = scene();
  if (s.main->getJobThreadNum() < 2) {
    state.SkipWithError("one logical processor");
    return;
  }
  MoveJob jobs[2];
  jobs[1].first = kMeshes / 2;
  u32 frame = 0;
  for (auto _ : state) {
    ++frame;
    for (MoveJob& job : jobs) {
      job.frame = frame;
      s.main->addJob(&job, &MoveJob::run);
    }
    s.main->runJob(sMain::JOB_MODE_PLAIN);
    s.system->update();
  }
  if (jobs[0].queued + jobs[1].queued != kMoves * frame) state.SkipWithError("a move was refused");
  state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_QueuedPartMoves)->UseRealTime();

void BM_ImmediatePartMoves(benchmark::State& state) {
  Scene& s = scene();
  u32 frame = 0;
  u32 applied = 0;
  for (auto _ : state) {
    ++frame;
    for (u32 i = 0; i < kMeshes; ++i)
      for (u32 p = 0; p < kParts; ++p) {
        const KxMatrix m = placed(i * kParts + p, frame);
        applied += s.system->applySbcPartMove(s.handles[i], p, &m, 0);
      }
  }
  if (applied != kMoves * frame) state.SkipWithError("a move was refused");
  state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_ImmediatePartMoves)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
