// The game frame's wait on the sound system while stream plays steal the
// only stream voice. The real update and load threads run and a render
// thread pulls the manual pump; the game thread runs 150 frames of 16 ms and
// times each sound-system update. In the steals row a new stream of equal
// priority (equal-priority rule 1, so it steals) is requested every 300 ms;
// the quiet row runs the same frames with the stream playing and no new
// requests, as the reference. Counters: worst_update_ms, mean_update_us,
// frames_over_1ms and streams_started per run of 150 frames; the time is
// the updates' total.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/SoundBenchSupport.h"
#include "engine/core/KxFile.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/sound/rSoundSource.h"
#include "engine/sound/rSoundStreamRequest.h"
#include "tools/builders/CafBuilder.h"
#include "tools/builders/KxArchiveBuilder.h"
#include "tools/builders/StqrBuilder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr u32 kFrames = 150;
constexpr u32 kFrameMs = 16;
constexpr u32 kStealEveryMs = 300;

bool writeFile(const std::string& path, const std::vector<u8>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

bool writeText(const std::string& path, const std::string& bytes) {
  return writeFile(path, std::vector<u8>(bytes.begin(), bytes.end()));
}

// A looping stereo AAC source streamed from a loose file, and a table of two
// entries in two groups that both stream it.
struct Scene {
  std::string root;
  sResource* manager = nullptr;
  cResource* archive = nullptr;
  rSoundStreamRequest* table = nullptr;
  bool ok = false;

  Scene() {
    kxbench::startEngine();
    char pattern[] = "/tmp/kxbench-steal-XXXXXX";
    root = mkdtemp(pattern) ? pattern : "";
    if (root.empty()) return;
    kxtest::CafBuilder src;
    src.format = kxtest::CafBuilder::AAC;
    src.channels = 2;
    src.sampleRate = 44100.0;
    src.samples.resize(40000 * 2);
    for (u32 i = 0; i < 40000; ++i)
      for (u32 c = 0; c < 2; ++c)
        src.samples[i * 2 + c] = s16(std::lround(8000.0 * std::sin(6.283185307 * (220.0 + 110.0 * c) * i / 44100.0)));
    src.loopStart = 1024;
    src.loopEnd = 39000;
    const std::vector<u8> file = src.build();
    kxtest::StqrSource s;
    s.path = "bgm\\song";
    s.fileSize = u32(file.size());
    s.samples = src.validFrames();
    s.channels = 2;
    s.sampleRate = 44100;
    s.loopStart = 1024;
    s.loopEnd = 39000;
    s.classId = rSoundSourceAAC::DTI.getId();
    kxtest::StqrBuilder t;
    t.sources = {s};
    for (u16 n = 0; n < 2; ++n) {
      kxtest::StqrEntry e;
      e.requestNumber = n;
      e.sourceIndex = 0;
      e.pan = 64;
      e.priority = 20;
      e.equalPriority = 1;
      e.limitKey1 = s16(n);
      t.entries.push_back(e);
    }
    const std::vector<u8> tableBytes = t.build();
    KxArchiveBuilder arc;
    arc.add("bgm\\table", rSoundStreamRequest::DTI.getId(), std::string(tableBytes.begin(), tableBytes.end()));
    for (const char* dir : {"/resource", "/resource/bgm", "/nativeIOS", "/nativeIOS/bgm"})
      KxFile::createDirectory((root + dir).c_str());
    if (!writeFile(root + "/resource/bgm/song.aac", file) || !writeText(root + "/nativeIOS/bgm/table.arc", arc.build()))
      return;
    nativeSetResourceRoot(root.c_str());
    manager = new sResource();
    archive = manager->requestResource(&rArchive::DTI, "bgm\\table", sResource::REQUEST_NOW);
    if (!archive) return;
    table = static_cast<rSoundStreamRequest*>(manager->requestResource(
        &rSoundStreamRequest::DTI, "bgm\\table", sResource::REQUEST_NOW | sResource::REQUEST_FIND));
    ok = table != nullptr;
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

std::atomic<u32> gStarted{0};
void countStart(const sSound::PlayResult* r) {
  if (r->status == sSound::PLAY_STARTED) gStarted.fetch_add(1, std::memory_order_relaxed);
}

void runFrames(benchmark::State& state, bool steals) {
  gStarted.store(0);
  Scene& sc = scene();
  if (!sc.ok) {
    state.SkipWithError("the stream table did not load");
    return;
  }
  nativeSetManualClock(false);
  cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
  sSound::setStartThreads(true);
  auto* sound = new sSound(0, 0, nullptr);
  sound->setStreamVoiceNum(1);
  std::atomic<bool> done{false};
  std::thread render([&] {
    f32 left[256], right[256];
    while (!done.load(std::memory_order_acquire)) {
      if (auto* pump = static_cast<cManualAudioSink*>(sound->getNativeSystem()->getSink())) pump->render(256, left, right);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  sound->requestStream(sc.table, 0, 1);
  // The first stream plays before the frames are timed.
  for (int i = 0; i < 200 && sound->getStreamState(sc.table, 0, 1) != 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

  double worst = 0.0, total = 0.0;
  u64 over = 0, frames = 0;
  for (auto _ : state) {
    double runTotal = 0.0;
    s32 next = 1;
    Clock::time_point lastSteal = Clock::now();
    for (u32 f = 0; f < kFrames; ++f) {
      const Clock::time_point frameStart = Clock::now();
      if (steals && frameStart - lastSteal >= std::chrono::milliseconds(kStealEveryMs)) {
        sound->requestStream(sc.table, next, 1, nullptr, 0, &countStart);
        next ^= 1;
        lastSteal = frameStart;
      }
      const Clock::time_point t0 = Clock::now();
      sound->update();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      runTotal += ms;
      if (ms > worst) worst = ms;
      if (ms > 1.0) ++over;
      ++frames;
      std::this_thread::sleep_until(frameStart + std::chrono::milliseconds(kFrameMs));
    }
    total += runTotal;
    state.SetIterationTime(runTotal / 1000.0);
  }
  done.store(true, std::memory_order_release);
  render.join();
  const u32 forced = sound->getForcedStreamStops();
  delete sound;
  state.counters["worst_update_ms"] = worst;
  state.counters["mean_update_us"] = frames ? total * 1000.0 / double(frames) : 0.0;
  state.counters["frames_over_1ms"] = double(over) / double(state.iterations());
  state.counters["forced_stops"] = forced;
  state.counters["streams_started"] = double(gStarted.load()) / double(state.iterations());
}

void BM_GameFrameUpdateDuringSteals(benchmark::State& state) { runFrames(state, true); }
void BM_GameFrameUpdateQuiet(benchmark::State& state) { runFrames(state, false); }

BENCHMARK(BM_GameFrameUpdateQuiet)->UseManualTime()->Iterations(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFrameUpdateDuringSteals)->UseManualTime()->Iterations(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
