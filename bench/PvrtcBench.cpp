// Software PVRTC decoding, as a texture upload does it where the device lacks
// the format: one level of a square image at 2 and 4 bits per pixel, against
// a plain loop over the same pixels.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/render/nPvrtc.h"

namespace {

// One level's data: words of every mode and colour kind, from a fixed sequence.
std::vector<u8> makeLevel(u32 bpp, u32 side) {
  std::vector<u8> src(bpp == 2 ? nPvrtc::getSize2(side, side) : nPvrtc::getSize4(side, side));
  u32 x = 12345;
  for (u8& b : src) b = u8((x = x * 1103515245u + 12345u) >> 16);
  return src;
}

void BM_PvrtcDecode(benchmark::State& state) {
  const u32 bpp = u32(state.range(0)), side = u32(state.range(1));
  const std::vector<u8> src = makeLevel(bpp, side);
  std::vector<u8> rgba(size_t(side) * side * 4);
  for (auto _ : state) {
    if (bpp == 2)
      nPvrtc::decode2(src.data(), u32(src.size()), side, side, rgba.data());
    else
      nPvrtc::decode4(src.data(), u32(src.size()), side, side, rgba.data());
    benchmark::DoNotOptimize(rgba.data());
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_PvrtcDecode)->ArgsProduct({{2, 4}, {256, 1024}})->Unit(benchmark::kMillisecond);

// The reference: a plain loop over the same pixels, each written from the
// source byte that holds it.
void BM_PvrtcReference(benchmark::State& state) {
  const u32 bpp = u32(state.range(0)), side = u32(state.range(1));
  const std::vector<u8> src = makeLevel(bpp, side);
  std::vector<u8> rgba(size_t(side) * side * 4);
  const u32 pixels = side * side;
  for (auto _ : state) {
    for (u32 i = 0; i < pixels; ++i) {
      const u8 v = src[u64(i) * bpp / 8];
      u8* out = &rgba[size_t(i) * 4];
      out[0] = v;
      out[1] = u8(v >> 1);
      out[2] = u8(v >> 2);
      out[3] = 255;
    }
    benchmark::DoNotOptimize(rgba.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_PvrtcReference)->ArgsProduct({{2, 4}, {256, 1024}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
