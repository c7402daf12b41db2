// Polygon draws per millisecond: one polygon generator of 4,096 live
// particles drawn into the primitive recorder of a draw context (no GL),
// each particle blended between its two states, its matrix and corners
// built and one sprite packet of four vertices recorded through the sprite
// path; against a plain reference in the same program: a loop building the
// same corners and 32-byte vertices into an array.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/effect/generator/cParticleGeneratorPolygon.h"
#include "engine/effect/generator/nDrawParam.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/uEffect.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/rTexture.h"
#include "engine/render/sPrimitive.h"
#include "tools/builders/EanBuilder.h"
#include "tools/builders/EflBuilder.h"
#include "tools/builders/KxTexBuilder.h"

namespace {

constexpr u32 kParticles = 4096;

rEffectList* loadList() {
  kxbench::startEngine();
  static sResource* const manager = new sResource();
  static sEffect* const effects = new sEffect();
  (void)effects;
  // The pattern: a sheet of four frames.
  static cResource* const anim = [] {
    kxtest::EanBuilder a;
    a.animations = {kxtest::EanBuilder::sheet(2, 2, 16, 16)};
    std::vector<u8> file = a.build();
    KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
    return manager->loadFromStream(&in, &rEffectAnim::DTI, "bench\\polygon\\anim", 2);
  }();
  (void)anim;
  // Its texture: the list refuses an entry without one.
  static cResource* const texture = [] {
    KxTexBuilder t;
    t.width = t.height = 16;
    t.data.assign(16 * 16 * 4, 0xff);
    const std::string file = t.build();
    std::vector<u8> copy(file.begin(), file.end());
    KxMemoryStream in(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
    return manager->loadFromStream(&in, &rTexture::DTI, "bench\\polygon\\tex", 2);
  }();
  (void)texture;
  kxtest::EflBuilder b;
  kxtest::EflEntry e;
  e.type = 2;
  e.emission = 0;
  e.life = 0;        // living for ever
  e.updateMode = 7;  // nothing moves: the draw alone is measured
  e.emitter = kxtest::EflEmitterBlock().capacity(kParticles).baseScale(1, 0).countRange(kParticles, 0).burstLength(1, 0).bursts(1, 0);
  kxtest::EflDrawBlock d;
  d.passMask(1);
  d.path(nEffectList::DRAW_ANIM_PATH, "bench\\polygon\\anim");
  d.path(nEffectList::DRAW_TEXTURE_PATH[0], "bench\\polygon\\tex");
  d.u32at(nDrawParam::COLOR_A, 0xffffffffu).f32at(nDrawParam::SIZE, 1.0f);
  d.u32at(nPolygonParam::MODE, 4u | 6u << 8).f32at(nPolygonParam::WIDTH, 4.0f).f32at(nPolygonParam::HEIGHT, 4.0f);
  for (u32 i = 0; i < 4; ++i) d.f32at(nPolygonParam::CORNER_FACTORS + 4 * i, 1.0f);
  d.u32at(nDrawParam::PATTERN_WORD, nDrawParam::PATTERN_ANIMATE | nDrawParam::PATTERN_LOOP).f32at(nDrawParam::PATTERN_SPEED, 0.25f);
  e.draw = d;
  b.entries = {e};
  b.joints.push_back(kxtest::EflBlock::plainJoint());
  std::vector<u8> file = b.build();
  KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  return static_cast<rEffectList*>(manager->loadFromStream(&in, &rEffectList::DTI, "bench\\polygon", 2));
}

void BM_PolygonDraw(benchmark::State& state) {
  rEffectList* list = loadList();
  if (!list) {
    state.SkipWithError("the list did not load");
    return;
  }
  auto* unit = new uEffect;
  unit->setEffectList(list);
  auto* g = static_cast<cParticleGenerator*>(unit->getGenerators());
  if (!g) {
    const rEffectList::cEntryResource* r = list->getEntryResource(0);
    state.SkipWithError(("no generator, mode word " + std::to_string(unit->getModeWord()) + ", load flags " +
                         std::to_string(r ? r->mLoadFlags : ~0u))
                            .c_str());
    delete unit;
    list->release();
    return;
  }
  g->frameSync();
  g->emit();
  g->emit();
  sPrimitive system(8u << 20, 2u << 20);
  cDraw draw;
  u64 quads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    system.beginFrame();
    system.beginDraw(&draw, nullptr, 0);
    cPrim* prim = system.getRecorder(0);
    const u32 before = prim ? prim->getList().getTopCount() : 0;
    state.ResumeTiming();
    g->draw(&draw, 256, nullptr);
    state.PauseTiming();
    quads += prim ? prim->getList().getTopCount() - before : 0;
    system.endDraw(&draw, nullptr, 0);
    state.ResumeTiming();
  }
  state.counters["quads"] = benchmark::Counter(f64(quads) / f64(state.iterations()));
  state.counters["quads_per_ms"] = benchmark::Counter(f64(quads) / 1000.0, benchmark::Counter::kIsRate);
  delete unit;
  list->release();
}
BENCHMARK(BM_PolygonDraw)->Unit(benchmark::kMicrosecond);

// The reference: the same blend of two states, corners from a matrix and
// four 32-byte vertices a quad into an array.
struct Plain {
  KxVector3 pos[2];
  u32 colour[2];
  f32 width[2], height[2];
};

void BM_PlainPolygonArray(benchmark::State& state) {
  std::vector<Plain> particles(kParticles);
  for (u32 i = 0; i < kParticles; ++i)
    particles[i] = Plain{{KxVector3(f32(i), 0, 0), KxVector3(f32(i), 1, 0)}, {~0u, ~0u}, {4, 4}, {4, 4}};
  std::vector<u8> out(u64(kParticles) * 128);
  const f32 t = 0.5f;
  KxMatrix m = KxMatrix::IDENTITY;
  for (auto _ : state) {
    u8* o = out.data();
    for (const Plain& p : particles) {
      const KxVector3 at = p.pos[0] * (1 - t) + p.pos[1] * t;
      const f32 w = p.width[0] * (1 - t) + p.width[1] * t, h = p.height[0] * (1 - t) + p.height[1] * t;
      m.m[3][0] = at.x, m.m[3][1] = at.y, m.m[3][2] = at.z;
      static const f32 corner[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
      for (u32 k = 0; k < 4; ++k, o += 32) {
        const KxVector3 c = m.transformCoord(KxVector3(corner[k][0] * w, corner[k][1] * h, 0));
        std::memcpy(o, &c.x, 12);
        std::memcpy(o + 12, &p.colour[1], 4);
        const u16 words[4] = {u16(corner[k][0] > 0 ? 4096 : 0), u16(corner[k][1] < 0 ? 4096 : 0), 0x8000, 0};
        std::memcpy(o + 16, words, 8);
        std::memset(o + 24, 0, 7);
        o[31] = u8(-128);
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["quads_per_ms"] =
      benchmark::Counter(f64(kParticles) * f64(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainPolygonArray)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
