#pragma once
// What the effect benchmarks share: the engine with a resource manager and
// the effect system, lists and pattern sheets made by the builders, a unit
// playing a list with its first generator, and the draw into the primitive
// recorder without GL.
#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/effect/generator/cParticleGenerator.h"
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

namespace kxbench {

// The manager the benchmarks load into; the effect system lives beside it.
inline sResource* effectResources() {
  startEngine();
  static sResource* const manager = new sResource();
  static sEffect* const effects = new sEffect();
  (void)effects;
  return manager;
}

inline cResource* loadEffectFile(std::vector<u8> file, const KxDTI* type, const char* path) {
  KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  return effectResources()->loadFromStream(&in, type, path, 2);
}

inline rEffectList* loadEffectList(kxtest::EflBuilder& b, const char* path) {
  return static_cast<rEffectList*>(loadEffectFile(b.build(), &rEffectList::DTI, path));
}

// A sheet of four 16 x 16 frames under `anim` and its white texture under
// `tex` (a drawn entry without a texture is refused); each path loaded once.
inline void loadPatternSheet(const char* anim, const char* tex) {
  static std::set<std::string> loaded;
  if (!loaded.insert(anim).second) return;
  kxtest::EanBuilder a;
  a.animations = {kxtest::EanBuilder::sheet(2, 2, 16, 16)};
  loadEffectFile(a.build(), &rEffectAnim::DTI, anim);
  KxTexBuilder t;
  t.width = t.height = 16;
  t.data.assign(16 * 16 * 4, 0xff);
  const std::string texture = t.build();
  loadEffectFile(std::vector<u8>(texture.begin(), texture.end()), &rTexture::DTI, tex);
}

// A unit playing the list and its first generator; without a list or a
// generator the benchmark is skipped and nothing is left behind.
struct EffectPlay {
  rEffectList* list = nullptr;
  uEffect* unit = nullptr;
  cParticleGenerator* generator = nullptr;
  EffectPlay(benchmark::State& state, rEffectList* played) : list(played) {
    if (!list) {
      state.SkipWithError("the list did not load");
      return;
    }
    unit = new uEffect;
    unit->setEffectList(list);
    generator = static_cast<cParticleGenerator*>(unit->getGenerators());
    if (generator) return;
    const rEffectList::cEntryResource* r = list->getEntryResource(0);
    state.SkipWithError(("no generator, mode word " + std::to_string(unit->getModeWord()) + ", load flags " +
                         std::to_string(r ? r->mLoadFlags : ~0u))
                            .c_str());
  }
  // The generator after the frame's sync and `emits` emission steps; null when skipped.
  cParticleGenerator* started(u32 emits) {
    if (!generator) return nullptr;
    generator->frameSync();
    for (u32 i = 0; i < emits; ++i) generator->emit();
    return generator;
  }
  ~EffectPlay() {
    delete unit;
    if (list) list->release();
  }
  EffectPlay(const EffectPlay&) = delete;
  EffectPlay& operator=(const EffectPlay&) = delete;
};

// An entry of `type` whose `particles` are all born at once and live for
// ever, moved by `updateMode` (7: not at all, so that the draw alone is
// measured).
inline kxtest::EflEntry everlastingEntry(u8 type, u16 particles, u8 updateMode) {
  kxtest::EflEntry e;
  e.type = type;
  e.emission = 0;
  e.life = 0;
  e.updateMode = updateMode;
  e.emitter =
      kxtest::EflEmitterBlock().capacity(particles).baseScale(1, 0).countRange(particles, 0).burstLength(1, 0).bursts(1, 0);
  return e;
}

// A draw block in pass 1 on the pattern sheet and texture under bench\<name>.
inline kxtest::EflDrawBlock sheetDrawBlock(const std::string& name) {
  const std::string anim = "bench\\" + name + "\\anim", tex = "bench\\" + name + "\\tex";
  loadPatternSheet(anim.c_str(), tex.c_str());
  kxtest::EflDrawBlock d;
  d.passMask(1);
  d.path(nEffectList::DRAW_ANIM_PATH, anim.c_str());
  d.path(nEffectList::DRAW_TEXTURE_PATH[0], tex.c_str());
  return d;
}

// The list of that one entry with that draw block on a plain joint, loaded as bench\<name>.
inline rEffectList* loadOneEntryList(kxtest::EflEntry e, const kxtest::EflDrawBlock& d, const std::string& name) {
  kxtest::EflBuilder b;
  e.draw = d;
  b.entries = {e};
  b.joints.push_back(kxtest::EflBlock::plainJoint());
  return loadEffectList(b, ("bench\\" + name).c_str());
}

// The packets recorded as `what` a draw and a millisecond.
inline void countPackets(benchmark::State& state, u64 packets, const std::string& what) {
  state.counters[what] = benchmark::Counter(f64(packets) / f64(state.iterations()));
  state.counters[what + "_per_ms"] = benchmark::Counter(f64(packets) / 1000.0, benchmark::Counter::kIsRate);
}

// The generator's draw into the primitive recorder each iteration, with
// `work` as its work buffer, the frame around it untimed; counts the packets
// it records, as `what` ("quads", "strips") a draw and a millisecond.
inline void drawIntoRecorder(benchmark::State& state, cParticleGenerator* g, void* work = nullptr,
                             const std::string& what = "quads", u32 bufferBytes = 8u << 20, u32 tagBytes = 2u << 20) {
  sPrimitive system(bufferBytes, tagBytes);
  cDraw draw;
  u64 packets = 0;
  for (auto _ : state) {
    state.PauseTiming();
    system.beginFrame();
    system.beginDraw(&draw, nullptr, 0);
    cPrim* prim = system.getRecorder(0);
    const u32 before = prim ? prim->getList().getTopCount() : 0;
    state.ResumeTiming();
    g->draw(&draw, 256, work);
    state.PauseTiming();
    packets += prim ? prim->getList().getTopCount() - before : 0;
    system.endDraw(&draw, nullptr, 0);
    state.ResumeTiming();
  }
  countPackets(state, packets, what);
}

// The plain references' shared steps.

// The cubic through every four neighbours of `n` control points with
// `inserted` points a segment, the two ends extended by reflection, into
// `points`; returns how many it wrote ((n - 1) * (inserted + 1) + 1).
inline u32 smoothedPoints(const KxVector3* control, u32 n, u32 inserted, KxVector3* points) {
  u32 m = 0;
  for (u32 k = 0; k + 1 < n; ++k) {
    const KxVector3 q0 = k ? control[k - 1] : control[0] * 2.0f - control[1];
    const KxVector3 q1 = control[k], q2 = control[k + 1];
    const KxVector3 q3 = k + 2 < n ? control[k + 2] : control[n - 1] * 2.0f - control[n - 2];
    const KxVector3 c1 = q0 * (-11.0f / 6.0f) + q1 * 3.0f + q2 * (-1.5f) + q3 * (1.0f / 3.0f);
    const KxVector3 c2 = q0 + q1 * (-2.5f) + q2 * 2.0f + q3 * (-0.5f);
    const KxVector3 c3 = q0 * (-1.0f / 6.0f) + q1 * 0.5f + q2 * (-0.5f) + q3 * (1.0f / 6.0f);
    points[m++] = q1;
    for (u32 j = 1; j <= inserted; ++j) {
      const f32 u = 1.0f + f32(j) / f32(inserted + 1);
      points[m++] = q0 + (c1 + (c2 + c3 * u) * u) * u;
    }
  }
  points[m++] = control[n - 1];
  return m;
}

// A reference's frames on a recorder of its own, the frame around it
// untimed: `drawFrame(prim)` writes the frame's packets and returns how many
// it added; counted as drawIntoRecorder counts.
template <class DrawFrame>
void referenceIntoRecorder(benchmark::State& state, const std::string& what, DrawFrame drawFrame) {
  sPrimitive system(8u << 20, 2u << 20);
  cDraw draw;
  u64 packets = 0;
  for (auto _ : state) {
    state.PauseTiming();
    system.beginFrame();
    system.beginDraw(&draw, nullptr, 0);
    cPrim* prim = system.getRecorder(0);
    state.ResumeTiming();
    packets += drawFrame(prim);
    benchmark::ClobberMemory();
    state.PauseTiming();
    system.endDraw(&draw, nullptr, 0);
    state.ResumeTiming();
  }
  countPackets(state, packets, what);
}

}  // namespace kxbench
