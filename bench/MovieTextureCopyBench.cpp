// The movie unit's frame copy: a 1280 x 720 '420v' picture packed into a
// 4:2:2 texture row by row (groups of 32, 8 and 2 pixels), against a plain
// per-pixel loop writing the same bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/movie/uMovie.h"

namespace {

constexpr s32 W = 1280, H = 720;
constexpr size_t kPitch = size_t(W) * 2;

struct Picture {
  std::vector<u8> luma, chroma, out;
  Picture() : luma(size_t(W) * H), chroma(size_t(W) * (H / 2)), out(kPitch * H) {
    u32 x = 12345;
    for (u8& b : luma) b = u8((x = x * 1103515245u + 12345u) >> 16);
    for (u8& b : chroma) b = u8((x = x * 1103515245u + 12345u) >> 16);
  }
};

void BM_MovieTextureCopy(benchmark::State& state) {
  Picture p;
  for (auto _ : state) {
    for (s32 r = 0; r < H; ++r)
      uMovie::copyRow422(p.out.data() + kPitch * size_t(r), p.luma.data() + size_t(W) * size_t(r),
                         p.chroma.data() + size_t(W) * size_t(r / 2), W);
    benchmark::DoNotOptimize(p.out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_MovieTextureCopy)->Unit(benchmark::kMicrosecond);

// The reference: one pixel at a time, its luma and its half of the pair's chroma.
void BM_MovieTextureCopyPerPixel(benchmark::State& state) {
  Picture p;
  for (auto _ : state) {
    for (s32 r = 0; r < H; ++r) {
      u8* o = p.out.data() + kPitch * size_t(r);
      const u8* y = p.luma.data() + size_t(W) * size_t(r);
      const u8* c = p.chroma.data() + size_t(W) * size_t(r / 2);
      for (s32 x = 0; x < W; ++x) {
        o[x * 2] = y[x];
        o[x * 2 + 1] = c[x];
      }
    }
    benchmark::DoNotOptimize(p.out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_MovieTextureCopyPerPixel)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
