// One frame of a GUI unit over 300 instances: the flow (a play whose tracks
// move the 20 groups), the update walk (40 animation instances of 10 objects
// each, a position track on every quad), the matrix walk of the layout fit
// and the draw walk recording through the GUI draw back end, against a plain
// loop of the same interpolations and matrix products.
//
// The tree: a top instance, 20 groups, and under each group 2 animations and
// 12 (the last group 11) plain transform instances.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/GUIBenchSupport.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/uGUI.h"
#include "tools/builders/KxGuiBuilder.h"

namespace {

constexpr u32 kInstances = 300;
constexpr u32 kGroups = 20;
constexpr u32 kAnimations = 40;
constexpr u32 kObjectsPerAnimation = 10;
constexpr u32 kKeys = 8;
constexpr u32 kKeySpacing = 30;
constexpr u32 kFrames = (kKeys - 1) * kKeySpacing + 1;

using V = KxGuiBuilder::Value;

u32 countInstances(const cGUIInstance* i) {
  u32 n = 1;
  for (const cGUIInstance* c = i->getChild(); c; c = c->getNext()) n += countInstances(c);
  return n;
}

KxGuiBuilder unitLayout() {
  KxGuiBuilder b;
  auto& a = b.animation(1, "bench");
  a.sequence(0, "play", kFrames);
  a.object(1, "root", "cGUIObjRoot");
  for (u32 q = 1; q < kObjectsPerAnimation; ++q) {
    auto& p = a.object(1 + q, "quad", "cGUIObjPolygon", 0);
    p.loop = {1};
    p.init("Size", V::v4(8, 8, 0, 0)).init("PosY", V::f(f32(q * 10)));
    auto& x = p.track(0, "PosX", nGUI::VALUE_FLOAT);
    for (u32 k = 0; k < kKeys; ++k) x.key(k * kKeySpacing, nGUI::KEY_LINEAR, V::f(f32((k * 7 + q) % 11)));
  }
  b.flow(0, "main", nGUI::FLOW_JUMP, 1);  // the clock runs off the start command
  b.flow(1, "run", nGUI::FLOW_SEQUENCE, 0);
  auto& s = b.flowSequence();
  s.endKind = 2;
  u32 id = 2, index = 0;
  b.instance(id++, "top", "cGUIInstNull");
  const u32 top = index++;
  std::vector<u32> all = {2};
  u32 made = 1;
  for (u32 g = 0; g < kGroups; ++g) {
    const u32 groupId = id;
    b.instance(id++, "group", "cGUIInstNull", top).init("PosY", V::f(f32(g * 12)));
    const u32 group = index++;
    all.push_back(groupId);
    ++made;
    auto& t = s.track(groupId, "PosX", nGUI::VALUE_FLOAT);
    for (u32 k = 0; k < kKeys; ++k) t.key(k * kKeySpacing, nGUI::KEY_LINEAR, V::f(f32(k * 5 + g)));
    const u32 plain = g + 1 == kGroups ? kInstances - made - 2 : 12;
    for (u32 k = 0; k < 2; ++k, ++made) {
      all.push_back(id);
      b.instance(id++, "anim", "cGUIInstAnimation", group)
          .init("AnimationId", V::i(1))
          .init("SequenceId", V::i(0))
          .init("PosX", V::f(f32(k * 200)));
      ++index;
    }
    for (u32 k = 0; k < plain; ++k, ++made) {
      all.push_back(id);
      b.instance(id++, "leaf", "cGUIInstNull", group).init("PosX", V::f(f32(k * 16))).init("RotationZ", V::f(5));
      ++index;
    }
  }
  for (u32 i : all) b.executeTrack(i, "Execute", nGUI::VALUE_BOOL).key(1, nGUI::KEY_STEP, V::b(true));
  b.setStartFlow(0);
  b.setScreen(480, 320);
  return b;
}

struct Setup : kxbench::GUIBenchSetup {
  uGUI* unit = nullptr;

  Setup() {
    if (!start(unitLayout)) return;
    unit = new uGUI;
    unit->setResource(&layout);
    unit->setPlay(true);
    unit->updateAnimation(1.0f);
    if (!unit->getRootInstance() || countInstances(unit->getRootInstance()) != kInstances + 1) {
      error = "no tree";
      return;
    }
    finish();
  }
};
Setup& setup() {
  static Setup s;
  return s;
}

using Frame = kxbench::GUIBenchFrame;

void BM_UnitFrame(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) return state.SkipWithError(s.error.c_str());
  s.gui->lockBuffers();
  u32 tags = 0;
  for (auto _ : state) {
    Frame f(s);
    s.unit->updateAnimation(0.5f);
    s.unit->draw(&f.draw);  // the fit's matrix walk, then the draw walk
    tags = f.draw.getTagNum();
  }
  s.gui->unlockBuffers();
  s.render->getRing().drain();
  if (tags < kAnimations * (kObjectsPerAnimation - 1)) state.SkipWithError("quads were not drawn");
  state.counters["instances_per_s"] =
      benchmark::Counter(f64(state.iterations()) * kInstances, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UnitFrame)->Unit(benchmark::kMicrosecond);

// The same frame as plain arithmetic: the group and quad keys interpolated,
// every instance's and object's local matrix and its product with the parent's.
struct Node {
  u32 parent;
  f32 keys[kKeys];
  bool animated;
  f32 pos[3];
  f32 rotation;
  KxMatrix world;
};

f32 interpolate(const f32* values, f32 frame) {
  u32 k = u32(frame) / kKeySpacing;
  if (k + 1 >= kKeys) return values[kKeys - 1];
  const f32 w = (frame - f32(k * kKeySpacing)) / f32(kKeySpacing);
  return values[k] * (1.0f - w) + values[k + 1] * w;
}

void BM_PlainFrame(benchmark::State& state) {
  Setup& s = setup();
  if (!s.ok) return state.SkipWithError(s.error.c_str());
  // The instances, then each animation's 10 objects, parents before children.
  std::vector<Node> nodes;
  nodes.push_back({0, {}, false, {0, 0, 0}, 0, KxMatrix::IDENTITY});
  u32 made = 1;
  std::vector<u32> animations;
  for (u32 g = 0; g < kGroups; ++g) {
    const u32 group = u32(nodes.size());
    Node n{0, {}, true, {0, f32(g * 12), 0}, 0, {}};
    for (u32 k = 0; k < kKeys; ++k) n.keys[k] = f32(k * 5 + g);
    nodes.push_back(n);
    ++made;
    const u32 plain = g + 1 == kGroups ? kInstances - made - 2 : 12;
    for (u32 k = 0; k < 2; ++k, ++made) {
      animations.push_back(u32(nodes.size()));
      nodes.push_back({group, {}, false, {f32(k * 200), 0, 0}, 0, {}});
    }
    for (u32 k = 0; k < plain; ++k, ++made) nodes.push_back({group, {}, false, {f32(k * 16), 0, 0}, 0.0873f, {}});
  }
  for (u32 a : animations) {
    const u32 root = u32(nodes.size());
    nodes.push_back({a, {}, false, {0, 0, 0}, 0, {}});
    for (u32 q = 1; q < kObjectsPerAnimation; ++q) {
      Node n{root, {}, true, {0, f32(q * 10), 0}, 0, {}};
      for (u32 k = 0; k < kKeys; ++k) n.keys[k] = f32((k * 7 + q) % 11);
      nodes.push_back(n);
    }
  }
  f32 frame = 0.0f;
  for (auto _ : state) {
    Frame f(s);  // the same frame start as the unit's
    frame += 0.5f;
    if (frame >= f32(kFrames)) frame -= f32(kFrames);
    for (Node& n : nodes)
      if (n.animated) n.pos[0] = interpolate(n.keys, frame);
    for (size_t i = 1; i < nodes.size(); ++i) {
      Node& n = nodes[i];
      KxMatrix local;
      local.setRotationXYZ(0.0f, 0.0f, n.rotation, KxVector3(n.pos[0], n.pos[1], n.pos[2]));
      n.world = local * nodes[n.parent].world;
    }
    benchmark::DoNotOptimize(nodes.data());
    benchmark::ClobberMemory();
  }
  state.counters["instances_per_s"] =
      benchmark::Counter(f64(state.iterations()) * kInstances, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
