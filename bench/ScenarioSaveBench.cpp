// The scenario's save of a full record (every field, the five id lists and
// every owner's block on the scenario's units, the modes' blocks included)
// and the whole-record check of the store, against a plain copy of the
// record's 13,680 bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/NativeThread.h"
#include "engine/core/NativeTime.h"
#include "engine/framework/sMain.h"
#include "engine/sound/cAudioSink.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uPuzzleBox.h"
#include "game/menu/sSavedata.h"
#include "game/script/sScenario.h"
#include "game/special/uPointOutMovie.h"
#include "game/special/uSpiritVision.h"
#include "tests/support/ScenarioSaveSystems.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/ScriptFixture.h"

namespace {

// Builds one fully populated scenario on the first call of setup() and shares it between three
// benchmarks, so none of the construction falls inside a timed loop. The constructor saves once
// into record and accepts the setup only if checkRecord passes. The save benchmark then overwrites
// record in place from the same scenario, the check benchmark reads it, and the copy benchmark
// moves the same number of bytes as a floor for the other two.
constexpr u32 kSize = sScenario::RECORD_SIZE;

// Members initialise in declaration order: systems is constructed first, then the comma expression
// behind ready starts the engine, and both are done before the constructor body calls
// systems.start.
struct Setup {
  kxtest::ScenarioSaveSystems systems;
  bool ready = (kxbench::startEngine(), true);
  sScenario* scenario = nullptr;
  std::vector<u8> record = std::vector<u8>(kSize);
  std::vector<u8> copy = std::vector<u8>(kSize);
  bool good = false;

  // Each early return leaves good false and scenario null, and the save and check benchmarks test
  // good before they touch scenario.
  Setup() {
    // mkdtemp replaces the X characters in place, so root has to be a writable array; after the
    // call it holds the real directory name.
    static char root[] = "/tmp/kx_save_bench_XXXXXX";
    if (!mkdtemp(root)) return;
    const std::string native = std::string(root) + "/nativeIOS";
    if (!ScriptFixture::writeScriptTable(native, 0, {"sce00_a", "sce00_b"}) ||
        !AppParamTables::writeFile(native, "APP_PARAM_ID_MEMOTASK", AppParamTables::Rows(84, {{"info", "0"}})))
      return;
    systems.start(root);
    scenario = systems.scenario;
    sAppUnit* units = systems.units;

    // Full lists, every table in use and every mode running.
    sScenario& s = *scenario;
    for (u32 i = 1; i <= sScenario::SNAPSHOT_NUM; ++i) {
      s.addEvidence(i);
      s.addProfile(i);
    }
    // Ids 0 to 19 are opened and 40 to 59 are done, so the two memo lists have no id in common.
    for (u32 i = 0; i < 20; ++i) {
      s.addMemoOpen(i);
      s.addMemoDone(40 + i);
    }
    s.updateMemoDisp();
    for (u32 i = 0; i < sScenario::STATEMENT_NUM; ++i) s.addStatement(1, i, i, i, i);
    for (u32 i = 0; i < sScenario::BRANCH_NUM; ++i) s.addBranchFlag(2, i + 1);
    for (u32 i = 0; i < sScenario::DETECTIVE_END_NUM; ++i) s.addDetectiveEndFlag(3, i + 1);
    // Taken after the lists are filled; an earlier call would snapshot shorter lists.
    s.takeListSnapshot();
    s.startKokoro(1);
    uSpiritVision::startSpiritVision(3);
    uPointOutMovie::startPointOutMovie(1);
    uPuzzleBox::startPuzzleBox();
    units->createPsychoGUI();
    s.mSceFlag |= sScenario::SCE_FLAG_PSYCHO;
    s.getObjectionComboController();
    // This first save lets the check and the copy run on a real record even when a filter leaves
    // the save benchmark out.
    s.save(record.data());
    good = s.checkRecord(record.data());
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_SaveFullRecord(benchmark::State& state) {
  Setup& s = setup();
  // No return is needed: after an error reported before the loop, the benchmark library runs the
  // loop zero times.
  if (!s.good) state.SkipWithError("the record could not be made");
  for (auto _ : state) {
    s.scenario->save(s.record.data());
    benchmark::DoNotOptimize(s.record.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(s64(state.iterations()) * kSize);
}
BENCHMARK(BM_SaveFullRecord);

void BM_CheckFullRecord(benchmark::State& state) {
  Setup& s = setup();
  if (!s.good) state.SkipWithError("the record could not be made");
  for (auto _ : state) {
    const bool ok = s.scenario->checkRecord(s.record.data());
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("the record was refused");
  }
  state.SetBytesProcessed(s64(state.iterations()) * kSize);
}
BENCHMARK(BM_CheckFullRecord);

void BM_CopyRecordBytes(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state) {
    // Needs no test of good, because both vectors are sized to kSize before the constructor body
    // runs.
    std::memcpy(s.copy.data(), s.record.data(), kSize);
    benchmark::DoNotOptimize(s.copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(s64(state.iterations()) * kSize);
}
BENCHMARK(BM_CopyRecordBytes);

}  // namespace

BENCHMARK_MAIN();
