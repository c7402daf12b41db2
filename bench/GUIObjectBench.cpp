// One frame of a 200-object animation: the root's update (key-frame tracks
// on every object), its world-matrix pass and its draw recording through the
// GUI draw back end into a draw context, against a plain loop of the same key
// interpolations and matrix products.
//
// The animation: a root, 9 rotating groups and 190 corner-coloured quads,
// each quad with a position track and a colour track, every track 8 linear keys.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/GUIBenchSupport.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/nGUIDraw.h"
#include "tools/builders/KxGuiBuilder.h"

namespace {

constexpr u32 kGroups = 9;
constexpr u32 kQuadsPerGroup = 21;  // 190 quads: the last group has 22
constexpr u32 kObjects = 200;
constexpr u32 kKeys = 8;
constexpr u32 kKeySpacing = 30;
constexpr u32 kFrames = (kKeys - 1) * kKeySpacing + 1;
constexpr f32 kStep = 0.5f;

using V = KxGuiBuilder::Value;

KxGuiBuilder animationLayout() {
  KxGuiBuilder b;
  auto& a = b.animation(1, "bench");
  a.sequence(0, "play", kFrames);
  a.object(1, "root", "cGUIObjRoot");
  u32 id = 2, quads = 0;
  for (u32 g = 0; g < kGroups; ++g) {
    const u32 group = u32(a.objects.size());
    auto& n = a.object(id++, "group", "cGUIObjNull", 0);
    n.loop = {1};
    n.init("PosX", V::f(f32(g * 40))).init("PosY", V::f(100));
    auto& r = n.track(0, "RotationZ", nGUI::VALUE_FLOAT);
    for (u32 k = 0; k < kKeys; ++k) r.key(k * kKeySpacing, nGUI::KEY_LINEAR, V::f(f32(k * 45)));
    const u32 count = g + 1 == kGroups ? kObjects - 1 - kGroups - quads : kQuadsPerGroup;
    for (u32 q = 0; q < count; ++q, ++quads) {
      auto& p = a.object(id++, "quad", "cGUIObjPolygon", group);
      p.loop = {1};
      p.init("Size", V::v4(8, 8, 0, 0)).init("PosY", V::f(f32(q * 10)));
      auto& x = p.track(0, "PosX", nGUI::VALUE_FLOAT);
      auto& c = p.track(0, "VertexColor", nGUI::VALUE_VECTOR);
      for (u32 k = 0; k < kKeys; ++k) {
        x.key(k * kKeySpacing, nGUI::KEY_LINEAR, V::f(f32((k * 7 + q) % 11)));
        c.key(k * kKeySpacing, nGUI::KEY_LINEAR, V::v4(f32(k * 30), f32(255 - k * 30), f32(q * 10 % 256), 255));
      }
    }
  }
  return b;
}

struct Setup : kxbench::GUIBenchSetup {
  cGUIObjRoot* root = nullptr;
  cGUIObject** table = nullptr;

  Setup() {
    if (!start(animationLayout)) return;
    root = cGUIObjRoot::buildTree(&layout, layout.getAnimation(1), nullptr, &table);
    if (!root || root->getObjectCount() != kObjects) {
      error = "no tree";
      return;
    }
    root->setSequence(0);
    finish();
  }
};
Setup& setup() {
  static Setup s;
  return s;
}

using Frame = kxbench::GUIBenchFrame;

void BM_AnimationFrame(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) return state.SkipWithError(s.error.c_str());
  s.gui->lockBuffers();
  u32 tags = 0;
  for (auto _ : state) {
    Frame f(s);
    s.root->updateObjects(kStep);
    s.root->updateMatrices(KxMatrix::IDENTITY, false);
    nGUI::Draw d(&f.draw, false);
    s.root->drawObjects(&d);
    tags = f.draw.getTagNum();
  }
  s.gui->unlockBuffers();
  s.render->getRing().drain();
  if (tags < kObjects - 1 - kGroups) state.SkipWithError("quads were not drawn");
  state.counters["objects_per_s"] = benchmark::Counter(f64(state.iterations()) * kObjects, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnimationFrame)->Unit(benchmark::kMicrosecond);

// The same frames as plain arithmetic: each object's keys found and
// interpolated (a position and a colour per quad, an angle per group), then
// the local matrix and its product with the parent's.
struct PlainTrack {
  f32 frames[kKeys];
  f32 values[kKeys][4];
  u32 components;
};
struct PlainObject {
  PlainTrack tracks[2];
  u32 trackNum;
  u32 parent;
  f32 pos[3];
  f32 rotation;
  u8 colour[4];
  KxMatrix world;
};

f32 interpolate(const PlainTrack& t, f32 frame, u32 c) {
  u32 k = 0;
  while (k + 1 < kKeys && t.frames[k + 1] <= frame) ++k;
  if (k + 1 >= kKeys) return t.values[k][c];
  const f32 w = (frame - t.frames[k]) / (t.frames[k + 1] - t.frames[k]);
  return t.values[k][c] * (1.0f - w) + t.values[k + 1][c] * w;
}

void BM_PlainFrame(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) return state.SkipWithError(s.error.c_str());
  std::vector<PlainObject> objects(kObjects);
  objects[0].world = KxMatrix::IDENTITY;
  // The objects in the layout's record order: each group, then its quads.
  u32 i = 1, quads = 0;
  for (u32 g = 0; g < kGroups; ++g) {
    const u32 group = i++;
    objects[group].parent = 0;
    objects[group].trackNum = 1;
    objects[group].pos[0] = f32(g * 40);
    objects[group].pos[1] = 100.0f;
    const u32 count = g + 1 == kGroups ? kObjects - 1 - kGroups - quads : kQuadsPerGroup;
    for (u32 q = 0; q < count; ++q, ++quads) {
      PlainObject& o = objects[i++];
      o.parent = group;
      o.trackNum = 2;
      o.pos[1] = f32(q * 10);
      for (u32 k = 0; k < kKeys; ++k) {
        o.tracks[0].values[k][0] = f32((k * 7 + q) % 11);
        for (u32 c = 0; c < 4; ++c) o.tracks[1].values[k][c] = f32(k * 30 + c);
      }
    }
    for (u32 k = 0; k < kKeys; ++k) objects[group].tracks[0].values[k][0] = f32(k * 45) * 0.017453294f;
  }
  for (PlainObject& o : objects)
    for (PlainTrack& t : o.tracks)
      for (u32 k = 0; k < kKeys; ++k) t.frames[k] = f32(k * kKeySpacing);
  f32 frame = 0.0f;
  for (auto _ : state) {
    Frame f(s);  // the same frame start as the animation's
    frame += kStep;
    if (frame >= f32(kFrames)) frame -= f32(kFrames);
    for (u32 i = 1; i < kObjects; ++i) {
      PlainObject& o = objects[i];
      if (o.trackNum == 1) {
        o.rotation = interpolate(o.tracks[0], frame, 0);
      } else {
        o.pos[0] = interpolate(o.tracks[0], frame, 0);
        for (u32 c = 0; c < 4; ++c) o.colour[c] = u8(interpolate(o.tracks[1], frame, c));
      }
    }
    for (u32 i = 1; i < kObjects; ++i) {
      PlainObject& o = objects[i];
      KxMatrix local;
      local.setRotationXYZ(0.0f, 0.0f, o.rotation, KxVector3(o.pos[0], o.pos[1], o.pos[2]));
      o.world = local * objects[o.parent].world;
    }
    benchmark::DoNotOptimize(objects.data());
    benchmark::ClobberMemory();
  }
  state.counters["objects_per_s"] = benchmark::Counter(f64(state.iterations()) * kObjects, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
