// Primitive-model meshes: 200 live particles of one type-6 entry, each built
// by its shape's builder into the primitive recorder of a draw context (no
// GL): bands of 16 x 4 cells (64 packets of four vertices a particle) and
// spheres of 16 x 8 (two caps of 16 three-vertex packets and 96 cells).
// Against a plain reference in the same program: a loop laying out the same
// rows from the sine table and writing the same number of 32-byte vertices
// and packets into arrays.
#include "bench/EffectBenchSupport.h"

#include <cstring>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorPrimModel.h"
#include "engine/effect/generator/nDrawParam.h"

namespace {

namespace Q = nPrimModelParam;
using G = cParticleGeneratorPrimModel;

constexpr u32 kParticles = 200, kAround = 16;

u64 divisions(u32 count, u32 first, u32 last) { return u64(count) | u64(first) << 32 | u64(last) << 48; }

rEffectList* loadList(u32 shape, u32 rows, const char* name) {
  kxtest::EflDrawBlock d = kxbench::sheetDrawBlock(name);
  d.u8at(Q::END - 1, 0);
  d.u32at(nDrawParam::COLOR_A, 0xffffffffu).u32at(nDrawParam::COLOR_B, 0xffffffffu).f32at(nDrawParam::SIZE, 1.0f);
  const u64 w = shape | 2u << 4 | 1u << 16 | 2ull << 32;  // Z the height, a linear gradient
  d.u32at(Q::SHAPE_WORD, u32(w)).u32at(Q::SHAPE_WORD + 4, u32(w >> 32));
  const u64 around = divisions(kAround, 0, kAround - 1), across = divisions(rows, 0, rows - 1);
  d.u32at(Q::AROUND, u32(around)).u32at(Q::AROUND + 4, u32(around >> 32));
  d.u32at(Q::ACROSS, u32(across)).u32at(Q::ACROSS + 4, u32(across >> 32));
  for (u32 i = 0; i < 3; ++i) d.f32at(Q::SCALE + 8 * i, 1.0f);
  return kxbench::loadOneEntryList(kxbench::everlastingEntry(6, kParticles, 7), d, name);
}

void buildAll(benchmark::State& state, u32 shape, u32 rows, const char* name, G::Builder builder) {
  kxbench::EffectPlay play(state, loadList(shape, rows, name));
  auto* g = static_cast<G*>(play.started(2));
  if (!g) return;
  std::vector<u8> work(g->calcWorkBytes() + 16);
  void* slice = work.data() + (16 - reinterpret_cast<uintptr_t>(work.data()) % 16) % 16;
  cPrimModelDrawValues v;
  v.dimension[0] = 1, v.dimension[1] = 2, v.dimension[2] = 1, v.dimension[3] = 0.5f;
  v.colour[0] = 0xff102030, v.colour[1] = 0x80ffffff;
  v.sortKey = 100;
  sPrimitive system(16u << 20, 4u << 20);
  cDraw draw;
  u64 packets = 0;
  for (auto _ : state) {
    state.PauseTiming();
    system.beginFrame();
    system.beginDraw(&draw, nullptr, 0);
    cPrim* prim = system.getPrim(&draw, g->getLayer(), 0);
    const u32 before = prim ? prim->getList().getTopCount() : 0;
    state.ResumeTiming();
    u32 i = 0;
    for (cParticle* base = g->getLiveHead(); base; base = base->mpNext, ++i) {
      KxMatrix m = KxMatrix::IDENTITY;
      m.m[3][0] = f32(i % 20) * 3.0f, m.m[3][1] = f32(i / 20) * 3.0f;
      (g->*builder)(prim, static_cast<const cPrimModelParticle*>(base), slice, m, v);
    }
    state.PauseTiming();
    packets += prim ? prim->getList().getTopCount() - before : 0;
    system.endDraw(&draw, nullptr, 0);
    state.ResumeTiming();
  }
  state.counters["packets"] = benchmark::Counter(f64(packets) / f64(state.iterations()));
  state.counters["packets_per_ms"] = benchmark::Counter(f64(packets) / 1000.0, benchmark::Counter::kIsRate);
}

void BM_BandBuild(benchmark::State& state) { buildAll(state, Q::SHAPE_BAND, 4, "primband", &G::buildBand); }
BENCHMARK(BM_BandBuild)->Unit(benchmark::kMicrosecond);

void BM_SphereBuild(benchmark::State& state) { buildAll(state, Q::SHAPE_SPHERE, 8, "primsphere", &G::buildSphere); }
BENCHMARK(BM_SphereBuild)->Unit(benchmark::kMicrosecond);

// The reference: two rows of points from the sine table a particle (or a
// ring at a time), then each cell's vertices and a packet record written
// into arrays.
struct PlainPacket {
  u64 state, sort;
  const void* data;
  u32 count, indices;
};

void plainMeshes(benchmark::State& state, u32 rows, bool caps) {
  const u32 n = kAround + 1;
  const u32 capPackets = caps ? 2 * kAround : 0, cellPackets = (caps ? rows - 2 : rows) * kAround;
  const u64 vertices = u64(kParticles) * (capPackets * 3 + cellPackets * 4);
  std::vector<u8> out(vertices * 32);
  std::vector<PlainPacket> packets(u64(kParticles) * (capPackets + cellPackets));
  std::vector<KxVector4> row(2 * n);
  for (auto _ : state) {
    u8* o = out.data();
    PlainPacket* pk = packets.data();
    for (u32 i = 0; i < kParticles; ++i) {
      const f32 ox = f32(i % 20) * 3.0f, oy = f32(i / 20) * 3.0f;
      auto vertex = [&](const KxVector4& at, u32 colour) {
        std::memcpy(o, &at.x, 12);
        std::memcpy(o + 12, &colour, 4);
        const u16 words[4] = {0, 0, 0x8000, 0};
        std::memcpy(o + 16, words, 8);
        std::memset(o + 24, 0, 7);
        o[31] = u8(-128);
        o += 32;
      };
      auto packet = [&](const u8* start, u32 count) {
        *pk++ = PlainPacket{3, 100u << 12, start, count, (count + 3) & ~1u};
      };
      for (u32 j = 0; j < rows; ++j) {
        // The rows of this step: radii and heights along the rows.
        for (u32 e = 0; e < 2; ++e) {
          const f32 f = f32(j + e) / f32(rows);
          for (u32 k = 0; k < n; ++k) {
            const u32 a = ((k % kAround) * 4096 / kAround) & 4095;
            const f32 r = 1.0f + f;
            row[e * n + k] = KxVector4(ox + r * gKxSinTable[(a + 1024) & 4095], oy + r * gKxSinTable[a], f, 0);
          }
        }
        const u32 colour = 0xff000000u | (j * 255 / rows) * 0x010101u;
        for (u32 k = 0; k < kAround; ++k) {
          const u8* start = o;
          if (caps && (j == 0 || j == rows - 1)) {
            vertex(row[k], colour);
            vertex(row[n + k], colour);
            vertex(row[k + 1], colour);
            packet(start, 3);
          } else {
            vertex(row[k], colour);
            vertex(row[k + 1], colour);
            vertex(row[n + k], colour);
            vertex(row[n + k + 1], colour);
            packet(start, 4);
          }
        }
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(packets.data());
    benchmark::ClobberMemory();
  }
  state.counters["packets_per_ms"] =
      benchmark::Counter(f64(packets.size()) * f64(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
}

void BM_PlainBandArray(benchmark::State& state) { plainMeshes(state, 4, false); }
BENCHMARK(BM_PlainBandArray)->Unit(benchmark::kMicrosecond);

void BM_PlainSphereArray(benchmark::State& state) { plainMeshes(state, 8, true); }
BENCHMARK(BM_PlainSphereArray)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
