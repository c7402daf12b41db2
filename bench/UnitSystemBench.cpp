// The unit system's cost per unit per frame (three passes over trivial units
// and over units whose move costs about a microsecond, serially and with the
// job worker; the serial rows are the reference), the job batch overhead per
// job on one and two job threads, and the cost of deleting transform units
// (each owns a weak reference).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/KxBenchEngine.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeSystem.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/framework/uCoord.h"

namespace {

class uBenchUnit : public cUnit {
  KX_DECLARE_DTI(uBenchUnit)
 public:
  void move() override { mValue += 1; }
  void moveSecond() override { mValue ^= 3; }
  void moveThird() override { mValue += mValue >> 3; }
  u32 mValue = 0;
};
KX_DEFINE_DTI(uBenchUnit, cUnit, 0);

// A unit whose move is a dependent chain of about a microsecond.
class uBusyUnit : public uBenchUnit {
  KX_DECLARE_DTI(uBusyUnit)
 public:
  void move() override {
    u64 x = mValue | 1;
    for (u32 i = 0; i < kSteps; ++i) x = x * 0x9E3779B97F4A7C15ull + i;
    benchmark::DoNotOptimize(x);
    mValue = u32(x);
  }
  static constexpr u32 kSteps = 700;
};
KX_DEFINE_DTI(uBusyUnit, uBenchUnit, 0);

class uBenchCoord : public uCoord {
  KX_DECLARE_DTI(uBenchCoord)
};
KX_DEFINE_DTI(uBenchCoord, uCoord, 0);

struct EmptyJob : KxObject {
  void run() {}
};

// A main system with the job thread count applied by one frame start.
std::unique_ptr<sMain, void (*)(sMain*)> makeMain(u32 threads) {
  kxbench::startEngine();
  sMain* main = new sMain;
  main->setNextJobThreadNum(threads);
  main->signalFrame();
  main->update();
  return {main, [](sMain* m) { delete m; }};
}

// range(0): units; range(1): 1 parallel line on the job threads, 0 serial;
// range(2): 1 = each move costs about a microsecond, 0 = trivial units.
void BM_UnitPasses(benchmark::State& state) {
  const u32 count = u32(state.range(0));
  const bool parallel = state.range(1) != 0;
  const bool busy = state.range(2) != 0;
  auto main = makeMain(parallel ? 2 : 1);
  if (parallel && main->getJobThreadNum() < 2) {
    state.SkipWithError("one logical processor");
    return;
  }
  auto* units = new sUnit;
  units->getMoveLine(0)->setParallel(parallel);
  for (u32 i = 0; i < count; ++i) units->addUnit(0, busy ? new uBusyUnit : new uBenchUnit, 0);
  units->update();  // setup once, outside the measurement
  for (auto _ : state) {
    units->update();
    units->updateSecond();
    units->updateThird();
  }
  // Items are unit frames: the time per item is the cost per unit per frame.
  state.SetItemsProcessed(state.iterations() * count);
  delete units;
}
BENCHMARK(BM_UnitPasses)
    ->ArgsProduct({{1000, 10000}, {0, 1}, {0}})
    ->ArgsProduct({{1000}, {0, 1}, {1}})
    ->ArgNames({"units", "worker", "busy"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// range(0): jobs per batch; range(1): job threads.
void BM_JobBatch(benchmark::State& state) {
  const u32 count = u32(state.range(0));
  auto main = makeMain(u32(state.range(1)));
  if (main->getJobThreadNum() != u32(state.range(1))) {
    state.SkipWithError("not enough logical processors");
    return;
  }
  std::unique_ptr<EmptyJob[]> jobs(new EmptyJob[count]);
  for (auto _ : state) {
    for (u32 i = 0; i < count; ++i) main->addJob(&jobs[i], &EmptyJob::run);
    main->runJob(sMain::JOB_MODE_PLAIN);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_JobBatch)
    ->ArgsProduct({{2, 64, 4096}, {1, 2}})
    ->ArgNames({"jobs", "threads"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// range(0): transform units deleted at once by a reset of the unit system;
// range(1): 1 = each unit is parented to the one before it (its reference
// points at a live unit), 0 = no parents.
void BM_DeleteTransformUnits(benchmark::State& state) {
  const u32 count = u32(state.range(0));
  const bool parented = state.range(1) != 0;
  auto main = makeMain(1);
  auto* units = new sUnit;
  for (auto _ : state) {
    state.PauseTiming();
    uCoord* previous = nullptr;
    for (u32 i = 0; i < count; ++i) {
      auto* unit = new uBenchCoord;
      if (parented) unit->setParent(previous, -1);
      units->addUnit(0, unit, 0);
      previous = unit;
    }
    state.ResumeTiming();
    units->reset();
  }
  state.SetItemsProcessed(state.iterations() * count);
  delete units;
}
BENCHMARK(BM_DeleteTransformUnits)
    ->ArgsProduct({{4000, 16000}, {0, 1}})
    ->ArgNames({"units", "parented"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
