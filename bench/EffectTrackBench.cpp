// Key-frame track evaluations per second: 100,000 evaluations of float,
// vector-3 and colour tracks of 8 keys (linear, cubic and four-key) at
// scattered frames, against a plain reference over the same keys: a struct
// array searched linearly and blended linearly.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/effect/nEffectTrack.h"
#include "tools/builders/KeyTrackWriter.h"

namespace {

using kxtest::KeyTrackWriter;
constexpr u32 kEvaluations = 100000;
constexpr u32 kKeys = 8;

// The generator's fixed seed gives every benchmark here the same frame sequence, so their timings
// compare over equal work.
std::vector<u32> scatteredFrames() {
  std::mt19937 random(7);
  std::vector<u32> frames(kEvaluations);
  // Frames run from 0 to 89 while the last key stands at 70, so some lookups fall at or past the
  // end of the track.
  for (u32& f : frames) f = random() % (kKeys * 10 + 10);
  return frames;
}

std::vector<u8> track(KeyTrackWriter::Kind kind, u32 mode) {
  KeyTrackWriter w(kind);
  w.mode(mode);
  for (u32 i = 0; i < kKeys; ++i) {
    // Gives 0, 4, 8, 1, 5, 9, 2, 6 for the eight keys, so neighbouring keys always differ and the
    // values both rise and fall.
    const f32 v = f32((i * 37) % 11);
    switch (kind) {
      case KeyTrackWriter::FLOAT: w.floatKey(i * 10, v, 1); break;
      case KeyTrackWriter::VECTOR3: w.vectorKey(i * 10, {v, -v, 2 * v}, {1, 1, 1}); break;
      // The largest v is 9, so v * 20 reaches 180 at most and stays within the low byte.
      default: w.colorKey(i * 10, 0xff000000u | u32(v * 20), 0xff0000ffu); break;
    }
  }
  return w.build();
}

void BM_TrackFloat(benchmark::State& state) {
  // The track and the frames are built before the timed loop, so only the evaluations are
  // measured.
  const std::vector<u8> t = track(KeyTrackWriter::FLOAT, u32(state.range(0)));
  const std::vector<u32> frames = scatteredFrames();
  for (auto _ : state) {
    f32 sum = 0;
    for (u32 f : frames) sum += nEffectTrack::evalKeyTrackFloat(t.data(), u32(t.size()), f, 0.5f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(s64(state.iterations()) * kEvaluations);
}

void BM_TrackVector3(benchmark::State& state) {
  const std::vector<u8> t = track(KeyTrackWriter::VECTOR3, u32(state.range(0)));
  const std::vector<u32> frames = scatteredFrames();
  for (auto _ : state) {
    f32 sum = 0;
    for (u32 f : frames) sum += nEffectTrack::evalKeyTrackVector(t.data(), u32(t.size()), f, 0.5f, 0.25f, 0.75f).y;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(s64(state.iterations()) * kEvaluations);
}

void BM_TrackColor(benchmark::State& state) {
  const std::vector<u8> t = track(KeyTrackWriter::COLOR, u32(state.range(0)));
  const std::vector<u32> frames = scatteredFrames();
  for (auto _ : state) {
    // Unsigned, so the sum of packed colours may wrap without harm; it only keeps the results in
    // use.
    u32 sum = 0;
    for (u32 f : frames) sum += nEffectTrack::evalKeyTrackColor(t.data(), u32(t.size()), f, 128);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(s64(state.iterations()) * kEvaluations);
}

// The reference: the same float keys as a struct array, a linear search and
// a linear blend.
struct Key {
  u32 frame;
  // A key's value is base + range * draw.
  f32 base, range;
};

void BM_ReferenceFloatLerp(benchmark::State& state) {
  std::vector<Key> keys;
  for (u32 i = 0; i < kKeys; ++i) keys.push_back({i * 10, f32((i * 37) % 11), 1});
  const std::vector<u32> frames = scatteredFrames();
  for (auto _ : state) {
    f32 sum = 0;
    for (u32 f : frames) {
      // The same draw that BM_TrackFloat passes.
      const f32 draw = 0.5f;
      if (f <= keys.front().frame) {
        sum += keys.front().base + keys.front().range * draw;
        continue;
      }
      if (f >= keys.back().frame) {
        sum += keys.back().base + keys.back().range * draw;
        continue;
      }
      // Past both end checks, f lies strictly between the first and last key frames, so the search
      // needs no bounds test and i - 1 is valid.
      u32 i = 1;
      while (keys[i].frame <= f) ++i;
      const Key &a = keys[i - 1], &b = keys[i];
      // Frame 25 falls between keys 20 and 30: t is 0.5, the key values are 8.5 and 1.5, and the
      // blend is 5.
      const f32 t = f32(f - a.frame) / f32(b.frame - a.frame);
      sum += (1 - t) * (a.base + a.range * draw) + t * (b.base + b.range * draw);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(s64(state.iterations()) * kEvaluations);
}

}  // namespace

// Argument: the interpolation mode (0 linear, 1 cubic, 2 four-key).
BENCHMARK(BM_TrackFloat)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_TrackVector3)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_TrackColor)->Arg(0)->Arg(1)->Arg(2);
// Takes no mode argument since it only blends linearly; its counterpart is BM_TrackFloat with
// argument 0.
BENCHMARK(BM_ReferenceFloatLerp);
BENCHMARK_MAIN();
