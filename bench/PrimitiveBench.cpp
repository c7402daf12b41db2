// Primitives per millisecond through the primitive system's sort and
// emission (10,000 sprites over two recorders, merged, batched and written
// as vertices and indices; no GL), against a plain reference: one
// std::stable_sort of the keys and one loop writing the same vertices and
// indices.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeSystem.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"

namespace {

constexpr u32 kSprites = 10000;

// The emission without a device: batches are written into plain memory.
class sBenchPrimitive : public sPrimitive {
 public:
  using sPrimitive::sPrimitive;
  // The three state hooks do nothing, so no device work enters the figure.
  void setBatchState(cDraw*, const cPrimPacket&) override {}
  void setBatchDepth(cDraw*, const cPrimPacket&) override {}
  void setBatchBlend(cDraw*, const cPrimPacket&) override {}
  // The arrays grow to the largest batch met and never shrink, so later frames write without
  // allocating. A vertex takes 32 bytes: a batch of 100 needs 3,200.
  u32 drawBatch(cDraw*, const cPrimTag* keys, u32 count, u32 vertices, u32 indices) override {
    if (vertices > mVertices.size() / 32) mVertices.resize(u64(vertices) * 32);
    if (indices > mIndices.size()) mIndices.resize(indices);
    return nPrim::writeBatch(keys, count, mVertices.data(), mIndices.data());
  }
  std::vector<u8> mVertices;
  std::vector<u16> mIndices;
};

// The fixed seed gives both benchmarks the same keys, from 0 to 32,766.
std::vector<u32> sortKeys() {
  std::mt19937 random(29);
  std::vector<u32> keys(kSprites);
  for (u32& k : keys) k = random() % 32767;
  return keys;
}

// Even sprites go to the first slice and odd ones to the second, so neighbours in recording order
// end up in different recorders.
void recordSprites(sPrimitive& system, cDraw* slices, const std::vector<u32>& keys) {
  cPrimSpriteVertex v[4] = {};
  for (u32 i = 0; i < 4; ++i) {
    // The corners come out in strip order: (0,0), (1,0), (0,1), (1,1).
    v[i].x = f32(i & 1), v[i].y = f32(i >> 1);
    v[i].value = 1u << 24;
  }
  for (u32 i = 0; i < kSprites; ++i) {
    cPrim* prim = system.getPrim(&slices[i & 1], 5, 0);
    prim->addSprite(v, 4, 1u << 5, 0, s32(keys[i]), 255, true);
  }
}

void BM_PrimitiveSortAndEmit(benchmark::State& state) {
  kxbench::startEngine();
  sBenchPrimitive system(4u << 20, 2u << 20);
  // Matches the two slices that draw is split into and that beginDraw and endDraw receive.
  system.setFrameSliceNum(2);
  cDraw draw;
  cDraw slices[2];
  draw.split(slices, 2);
  const std::vector<u32> keys = sortKeys();
  u64 drawn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    system.beginFrame();
    system.beginDraw(&draw, slices, 2);
    recordSprites(system, slices, keys);
    state.ResumeTiming();
    // The only timed call; recording the sprites happens while the timer is paused.
    system.endDraw(&draw, slices, 2);
    drawn += kSprites;
  }
  // The rate is per second, so dividing by 1,000 makes it per millisecond: 10,000 sprites in 2 ms
  // give 10 / 0.002 = 5,000.
  state.counters["prims_per_ms"] = benchmark::Counter(f64(drawn) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrimitiveSortAndEmit)->Unit(benchmark::kMicrosecond);

void BM_PrimitiveReference(benchmark::State& state) {
  kxbench::startEngine();
  const std::vector<u32> keys = sortKeys();
  struct Entry {
    u32 key;
    const u8* vertices;
  };
  std::vector<u8> source(u64(kSprites) * 4 * 32, 1);
  std::vector<Entry> pristine(kSprites), work;
  // The largest key, 32,766 << 12, stays below 1 << 27, so it never runs into the 5 above it. Each
  // sprite owns 128 source bytes, four vertices of 32.
  for (u32 i = 0; i < kSprites; ++i) pristine[i] = Entry{keys[i] << 12 | (5u << 27), &source[u64(i) * 128]};
  std::vector<u8> vertices(u64(kSprites) * 4 * 32);
  // Six a sprite is the upper bound: a joining index, four corners and the last corner repeated.
  // The first sprite of a batch needs five.
  std::vector<u16> indices(u64(kSprites) * 6);
  u64 drawn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Sorting leaves work in order, so each iteration starts again from the unsorted entries.
    work = pristine;
    state.ResumeTiming();
    // Highest key first; entries with equal keys keep their recording order.
    std::stable_sort(work.begin(), work.end(), [](const Entry& a, const Entry& b) { return a.key > b.key; });
    // The same strips, joined as the batches join them (16-bit indices wrap per batch).
    u8* v = vertices.data();
    u16* ix = indices.data();
    u32 j = 0;
    for (u32 i = 0; i < kSprites; ++i) {
      // Restarts the numbering when four more vertices would pass the limit. Only the indices
      // start over; v keeps advancing through the one array.
      if (j + 4 > sPrimitive::BATCH_LIMIT) j = 0;
      // Two sprites give 0 1 2 3 3, then 4 4 5 6 7 7. The repeated indices make triangles without
      // area, which join the strips unseen.
      if (j) *ix++ = u16(j);
      for (u32 k = 0; k < 4; ++k) *ix++ = u16(j + k);
      *ix++ = u16(j + 3);
      std::memcpy(v, work[i].vertices, 128);
      v += 128;
      j += 4;
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
    drawn += kSprites;
  }
  state.counters["prims_per_ms"] = benchmark::Counter(f64(drawn) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrimitiveReference)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
