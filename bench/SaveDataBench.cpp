// The system file's 17,528-byte block saved and loaded through the storage
// thread (built, digested, enciphered, written through a temporary file with
// its syncs and rename; read whole, deciphered, checked, applied), against
// plain KxFile writes and reads of the same bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/core/KxCipher.h"
#include "engine/core/KxFile.h"
#include "engine/core/NativeFileSystem.h"
#include "game/menu/sSavedata.h"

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

}  // namespace

BENCHMARK_MAIN();
