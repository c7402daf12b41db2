#pragma once
// The generator tests' view of a unit's draw: a unit that keeps the packets
// its own draw in viewport 0 adds to the recorder of the game camera's draw
// context, and the particle road with the bundle's folder as the resource
// root, where the sample spark's texture and animation lie.
#include <array>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/NativeFileSystem.h"
#include "engine/effect/generator/cParticleGenerator.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/uEffect.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"
#include "tests/engine/effect/generator/ParticleRoadFixture.h"

namespace kxtest {

// A packet as kept: its state word, its kind (the state's low five bits),
// its vertex and index counts and its vertices' bytes, 32 a vertex.
struct ProbedPacket {
  explicit ProbedPacket(const cPrimPacket& p)
      : state(p.state),
        kind(u32(p.state & 0x1f)),
        vertices(p.value1),
        indices(p.value2),
        bytes(static_cast<const u8*>(p.data), static_cast<const u8*>(p.data) + 32 * p.value1) {}
  u64 state;
  u32 kind, vertices, indices;
  std::vector<u8> bytes;
};

// The same with the vertices read in a test's own 32-byte layout.
template <class Vertex>
struct ProbedVertices {
  static_assert(sizeof(Vertex) == 32);
  explicit ProbedVertices(const cPrimPacket& p) : state(p.state), indices(p.value2), vertices(p.value1) {
    if (p.value1) std::memcpy(vertices.data(), p.data, 32 * p.value1);
  }
  u64 state;
  u32 indices;
  std::vector<Vertex> vertices;
};

// A unit whose draw keeps a Packet of each packet it added in viewport 0;
// onDrawn sees that draw and its recorder after them.
template <class Packet>
class PacketProbe : public uEffect {
 public:
  void draw(cDraw* draw) override {
    sPrimitive* prims = sPrimitive::get();
    cPrim* prim = prims && draw ? prims->getRecorder(draw->getSliceIndex()) : nullptr;
    const bool mine = prim && (draw->getViewportIndex() & 3) == 0;
    const u32 before = mine ? prim->getList().getTopCount() : 0;
    uEffect::draw(draw);
    if (!mine) return;
    packets.clear();
    drawn = true;
    const cPrimTag* keys = prim->getList().getTopKeys();
    for (u32 k = before; k < prim->getList().getTopCount(); ++k) packets.emplace_back(*keys[k].packet);
    onDrawn(draw, prim);
  }
  std::vector<Packet> packets;
  bool drawn = false;

 protected:
  virtual void onDrawn(cDraw*, cPrim*) {}
};

// The generator drawn `rounds` times into the two job slices of one draw
// context at once, each slice on a thread of its own; the packets each
// slice's recorder gained. The caller checks there are two recorders.
inline std::array<u32, 2> drawInBothSlicesAtOnce(cParticleGenerator* g, u32 rounds) {
  sPrimitive* prims = sPrimitive::get();
  cDraw draw;
  cDraw slices[2];
  draw.split(slices, 2);
  u32 before[2];
  for (u32 i = 0; i < 2; ++i) before[i] = prims->getRecorder(i)->getList().getTopCount();
  for (u32 round = 0; round < rounds; ++round) {
    std::thread a([&] { g->draw(&slices[0], 256, nullptr); });
    std::thread b([&] { g->draw(&slices[1], 256, nullptr); });
    a.join();
    b.join();
  }
  return {prims->getRecorder(0)->getList().getTopCount() - before[0],
          prims->getRecorder(1)->getList().getTopCount() - before[1]};
}

// A distance fade whose ramp from 100 to 1,300 puts the game camera half
// way to a unit at kProbeAt.
inline EflDrawBlock& halfwayFade(EflDrawBlock& d) {
  d.blockFlags(1).fadeRecord(0, 0, KxVector3(), nParticleHelper::FADE_DISTANCE);
  const u32 at = u32(d.bytes[62]) | u32(d.bytes[63]) << 8;
  const f32 values[7] = {100, 1300, 5000, 6000, 0, 0, 0};
  for (u32 i = 0; i < 7; ++i) d.f32at(at + 16 + 4 * i, values[i]);
  return d;
}

// 700 in front of the game camera.
inline const KxVector3 kProbeAt(0, 200, 0);

// The particle road with the bundle's folder as the resource root; the
// test's unit ends with the test.
class BundleParticleTest : public ParticleRoadTest {
 protected:
  void SetUp() override {
    mHadRoot = nativeGetResourceRoot(mRoot, sizeof mRoot);
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    ParticleRoadTest::SetUp();
  }
  void TearDown() override {
    endUnit(mpUnit);
    ParticleRoadTest::TearDown();
    nativeSetResourceRoot(mHadRoot ? mRoot : nullptr);
  }
  uEffect* mpUnit = nullptr;
  char mRoot[512] = {};
  bool mHadRoot = false;
};

// The same, drawing one entry through a probe of the test's class.
template <class Probe>
class ProbeDrawTest : public BundleParticleTest {
 protected:
  // Plays the entry at kProbeAt and draws it twice.
  Probe* drawn(const EflEntry& e, f32 transparency = 1.0f) {
    endUnit(mpUnit);
    auto* u = new Probe;
    mpUnit = play(particleList({e}), [&](uEffect* unit) {
      unit->mPos = kProbeAt;
      unit->setTransparency(transparency);
    }, u);
    frame();
    frame();
    return u;
  }
};

}  // namespace kxtest
