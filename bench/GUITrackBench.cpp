// Key-frame track playback: 10,000 tracks a frame (half float, half colour,
// eight linear keys each) evaluated through the track evaluator into the
// properties of GUI-like objects, against a plain loop that interpolates the
// same keys and stores the results directly.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/KxBenchEngine.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/NativeSystem.h"
#include "engine/gui/nGUITrack.h"

namespace {

class BenchTarget : public KxObject {
  KX_DECLARE_DTI(BenchTarget)
 public:
  void registerProperties(KxPropertyList* list) override {
    list->addAccessor<KX_PROP_F32>("Alpha", this, nullptr, &BenchTarget::setAlpha);
    list->addAccessor<KX_PROP_COLOR>("Color", this, nullptr, &BenchTarget::setColor);
  }
  void setAlpha(f32 v) { mAlpha = v; }
  void setColor(const KxColor& v) { mColor = v; }
  f32 mAlpha = 0;
  KxColor mColor;
};
KX_DEFINE_DTI(BenchTarget, KxObject, 0);

constexpr u32 kTracks = 10000;
constexpr u32 kKeys = 8;
constexpr u32 kKeySpacing = 30;
constexpr f32 kLastFrame = f32((kKeys - 1) * kKeySpacing);
constexpr f32 kStep = 0.5f;  // 60 frames a second on a 30 frames a second layout

// The layout side: keys and values as a layout holds them, bound to the class's properties.
struct Scene {
  std::vector<nGUI::PropertyInfo> table;
  std::vector<nGUI::TrackKey> keys;
  std::vector<f32> floats;       // kKeys per float track
  std::vector<KxVector4> colours;  // kKeys per colour track
  std::vector<nGUI::Track> tracks;
  std::vector<nGUI::TrackSlot> slots;
  std::vector<std::unique_ptr<BenchTarget>> targets;

  Scene() {
    kxbench::startEngine();
    BenchTarget temporary;
    KxPropertyList list;
    temporary.registerProperties(&list);
    for (const KxProperty* p = list.getFirst(); p; p = p->getNewer()) {
      nGUI::PropertyInfo info;
      info.set(*p);
      table.push_back(info);
    }
    for (u32 k = 0; k < kKeys; ++k) keys.push_back(nGUI::TrackKey{(k * kKeySpacing) | u32(nGUI::KEY_LINEAR) << 24, 0, nullptr});
    const u32 half = kTracks / 2;
    for (u32 i = 0; i < half; ++i)
      for (u32 k = 0; k < kKeys; ++k) {
        floats.push_back(f32((i + k * 7) % 11) * 0.1f);
        colours.emplace_back(f32((i * 3 + k * 40) % 256), f32((i + k * 90) % 256), f32(k * 30), 255.0f);
      }
    tracks.resize(kTracks);
    slots.resize(kTracks);
    for (u32 i = 0; i < half; ++i) targets.push_back(std::make_unique<BenchTarget>());
    for (u32 i = 0; i < kTracks; ++i) {
      nGUI::Track& t = tracks[i];
      std::memset(&t, 0, sizeof t);
      const bool colour = i >= half;
      const u32 n = colour ? i - half : i;
      t.mType = colour ? nGUI::VALUE_VECTOR : nGUI::VALUE_FLOAT;
      t.mKeyCount = kKeys;
      t.mpKeys = keys.data();
      t.mpValues = colour ? static_cast<const void*>(&colours[n * kKeys]) : &floats[n * kKeys];
      nGUI::bindProperty(&t, &table[colour ? 1 : 0]);
      slots[i] = nGUI::TrackSlot{&t, 0, targets[n].get()};
    }
  }
};

void BM_TrackEvaluation(benchmark::State& state) {
  Scene scene;
  f32 frame = 0;
  for (auto _ : state) {
    const f32 previous = frame;
    frame += kStep;
    if (frame > kLastFrame) frame = 0;
    for (nGUI::TrackSlot& slot : scene.slots) nGUI::evaluateTrack(&slot, false, frame, previous);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(BM_TrackEvaluation);

// The same keys interpolated by a loop that knows its data: a cached key,
// a linear blend and a direct store.
void BM_PlainInterpolation(benchmark::State& state) {
  Scene scene;
  const u32 half = kTracks / 2;
  std::vector<u32> cached(kTracks, 0);
  f32 frame = 0;
  for (auto _ : state) {
    frame += kStep;
    if (frame > kLastFrame) frame = 0;
    const u32 g = u32(frame);
    for (u32 i = 0; i < kTracks; ++i) {
      u32 p = cached[i];
      if (scene.keys[p].getFrame() > g) p = 0;
      while (p + 1 < kKeys && scene.keys[p + 1].getFrame() <= g) ++p;
      cached[i] = p;
      const f32 k = f32(scene.keys[p].getFrame());
      const bool last = p + 1 >= kKeys;
      const f32 t = last ? 0.0f : (frame - k) / (f32(scene.keys[p + 1].getFrame()) - k);
      const u32 q = last ? p : p + 1;
      if (i < half) {
        const f32* v = &scene.floats[i * kKeys];
        scene.targets[i]->mAlpha = v[p] * (1.0f - t) + v[q] * t;
      } else {
        const KxVector4* v = &scene.colours[(i - half) * kKeys];
        const KxVector4 c = v[p] * (1.0f - t) + v[q] * t;
        scene.targets[i - half]->mColor = KxColor(u8(nGUI::toU32(c.x)), u8(nGUI::toU32(c.y)), u8(nGUI::toU32(c.z)),
                                                  u8(nGUI::toU32(c.w)));
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(BM_PlainInterpolation);

}  // namespace

BENCHMARK_MAIN();
