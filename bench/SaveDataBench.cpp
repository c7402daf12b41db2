// The system file's 17,528-byte block saved and loaded through the storage
// thread (built, digested, enciphered, written through a temporary file with
// its syncs and rename; read whole, deciphered, checked, applied), against
// plain KxFile writes and reads of the same bytes. And the page end's
// snapshot of both blocks (the copies, the progress from the resident chapter
// tables, the flag system's parts and the options) against a plain copy.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/core/KxCipher.h"
#include "engine/core/KxFile.h"
#include "engine/core/NativeFileSystem.h"
#include "game/framework/cAppParamScript.h"
#include "game/menu/sAppSaveData.h"
#include "game/menu/sSavedata.h"
#include "tests/support/ScenarioSaveSystems.h"
#include "tools/builders/AppParamTables.h"

namespace {

constexpr u32 kBlock = 17528;

struct Setup {
  bool ready = (kxbench::startEngine(), true);
  char root[32] = "/tmp/kx_savedata_bench_XXXXXX";
  std::vector<u8> block = std::vector<u8>(kBlock);
  sSavedataEx* save = nullptr;
  sSavedataEx::cFileRecord record = {};

  Setup() {
    if (!mkdtemp(root)) abort();
    nativeSetUserRoot(root);
    for (u32 i = 0; i < kBlock; ++i) block[i] = u8(i * 31);
    save = new sSavedataEx;
    std::snprintf(record.mFileName, sizeof record.mFileName, "kw2_sys.dat");
    record.mpData = block.data();
    record.mSize = kBlock;
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

// Argument 1: through the cipher, as the game's files are.
void SaveThroughTheStorageThread(benchmark::State& state) {
  Setup& s = setup();
  s.save->setCipherEnable(state.range(0) != 0);
  for (auto _ : state) {
    s.save->saveOne(&s.record);
    if (s.save->getLastOutcome(0) != 0) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(SaveThroughTheStorageThread)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void LoadThroughTheStorageThread(benchmark::State& state) {
  Setup& s = setup();
  s.save->setCipherEnable(state.range(0) != 0);
  s.save->saveOne(&s.record);
  for (auto _ : state) {
    s.save->loadOne(&s.record);
    if (s.save->getLastOutcome(0) != 0) state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(LoadThroughTheStorageThread)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

bool writePlain(const Setup& s) {
  KxFile file;
  return native::filesystem::createFile("doc://Savedata/plain.dat") &&
         file.open("doc://Savedata/plain.dat", KxFile::WRITE) && file.write(s.block.data(), kBlock) == kBlock;
}

void PlainFileWrite(benchmark::State& state) {
  Setup& s = setup();
  for (auto _ : state)
    if (!writePlain(s)) state.SkipWithError("write failed");
  state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(PlainFileWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();

void PlainFileRead(benchmark::State& state) {
  Setup& s = setup();
  std::vector<u8> into(kBlock);
  if (!writePlain(s)) state.SkipWithError("write failed");
  for (auto _ : state) {
    KxFile file("doc://Savedata/plain.dat", KxFile::READ);
    if (file.read(into.data(), kBlock) != kBlock) state.SkipWithError("read failed");
  }
  state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(PlainFileRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The part of a load that is the digest check alone.
void DigestOfTheBlock(benchmark::State& state) {
  Setup& s = setup();
  u8 digest[KxCipher::DIGEST_SIZE];
  for (auto _ : state) {
    KxCipher().getDigest(s.block.data(), kBlock, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(DigestOfTheBlock)->Unit(benchmark::kMicrosecond);

// The page end's road: the scenario, flag and sound systems standing, the six
// chapter tables written below a resource root and held resident by holders
// of their own, the scenario in episode 2 at the chapter of record 5.
struct SnapshotSetup {
  kxtest::ScenarioSaveSystems systems;
  bool ready = (kxbench::startEngine(), true);
  sAppSaveData* save = nullptr;
  cAppParamHolder<APP_PARAM_CHAPTER00> chapter0;
  cAppParamHolder<APP_PARAM_CHAPTER01> chapter1;
  cAppParamHolder<APP_PARAM_CHAPTER02> chapter2;
  cAppParamHolder<APP_PARAM_CHAPTER03> chapter3;
  cAppParamHolder<APP_PARAM_CHAPTER04> chapter4;
  cAppParamHolder<APP_PARAM_CHAPTER05> chapter5;
  bool good = false;

  SnapshotSetup() {
    static char root[] = "/tmp/kx_snapshot_bench_XXXXXX";
    if (!mkdtemp(root)) return;
    const std::string native = std::string(root) + "/nativeIOS";
    for (u32 e = 0; e < 6; ++e) {
      AppParamTables::Rows rows;
      for (u32 c = 0; c < 34; ++c) rows.push_back({{"chapnum", std::to_string(100 * e + c)}});
      if (!AppParamTables::writeFile(native, "APP_PARAM_CHAPTER0" + std::to_string(e), rows)) return;
    }
    systems.start(root);
    save = sAppSaveData::get();
    if (!save) return;
    save->init();
    save->setDefaultOptions();
    chapter0.load();
    chapter1.load();
    chapter2.load();
    chapter3.load();
    chapter4.load();
    chapter5.load();
    sScenario& s = *systems.scenario;
    s.mScenarioNo = 2;
    s.mChapterNo = 205;
    save->takeSnapshot();
    good = chapter0.isLoaded() && chapter1.isLoaded() && chapter2.isLoaded() && chapter3.isLoaded() &&
           chapter4.isLoaded() && chapter5.isLoaded() && save->isSnapshotValid() &&
           (save->getSnapshotSystemBlock()[nSaveData::SYS_CHAPTERS_2] & 0x3F) == 0x3F;
  }
};

SnapshotSetup& snapshotSetup() {
  static SnapshotSetup s;
  return s;
}

void TakeSnapshotAtPageEnd(benchmark::State& state) {
  SnapshotSetup& s = snapshotSetup();
  if (!s.good) {
    state.SkipWithError("no page-end road");
    return;
  }
  for (auto _ : state) {
    s.save->takeSnapshot();
    benchmark::DoNotOptimize(s.save->getSnapshotSystemBlock());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (sAppSaveData::SYSTEM_BLOCK_SIZE + sAppSaveData::GAME_BLOCK_SIZE));
}
BENCHMARK(TakeSnapshotAtPageEnd)->Unit(benchmark::kMicrosecond);

// The snapshot's largest part alone: the flag system's read flags and words
// written into a system block.
void FlagSystemPartIntoTheBlock(benchmark::State& state) {
  SnapshotSetup& s = snapshotSetup();
  sAppFlag* flags = sAppFlag::get();
  if (!s.good || !flags) {
    state.SkipWithError("no flag system");
    return;
  }
  std::vector<u8> block(sAppSaveData::SYSTEM_BLOCK_SIZE);
  for (auto _ : state) {
    flags->saveSystemPart(block.data() + nSaveData::SYS_FLAG_PART, u32(block.size()) - nSaveData::SYS_FLAG_PART);
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (sAppFlag::SYSTEM_PART_END - 4));
}
BENCHMARK(FlagSystemPartIntoTheBlock)->Unit(benchmark::kMicrosecond);

void CopyBothBlocks(benchmark::State& state) {
  std::vector<u8> system(sAppSaveData::SYSTEM_BLOCK_SIZE, 0x5A), game(sAppSaveData::GAME_BLOCK_SIZE, 0xA5);
  std::vector<u8> systemCopy(system.size()), gameCopy(game.size());
  for (auto _ : state) {
    std::memcpy(systemCopy.data(), system.data(), system.size());
    std::memcpy(gameCopy.data(), game.data(), game.size());
    benchmark::DoNotOptimize(systemCopy.data());
    benchmark::DoNotOptimize(gameCopy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (system.size() + game.size()));
}
BENCHMARK(CopyBothBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
