// The billboard family's draw in the unit's own draw on the game's main
// system: a unit notes the packets its generators add to the recorder of
// the game camera's draw context, and the tests read their kinds, state
// words and vertices: one quad a particle, skipped when its alpha, the
// draw alpha, the level of detail or a missing frame says so, faded by the
// view fade, and the light billboard never faded.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/NativeFileSystem.h"
#include "engine/effect/generator/cParticleGeneratorBillboard.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"
#include "tests/engine/effect/generator/ParticleRoadFixture.h"

// A unit that keeps the packets its draw in viewport 0 added.
class uPacketProbeEffect : public uEffect {
  KX_DECLARE_DTI(uPacketProbeEffect)
 public:
  struct Packet {
    u64 state;
    u32 kind, vertices, indices;
    std::vector<u8> bytes;
  };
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
    for (u32 k = before; k < prim->getList().getTopCount(); ++k) {
      const cPrimPacket* p = keys[k].packet;
      const u8* data = static_cast<const u8*>(p->data);
      packets.push_back({p->state, u32(p->state & 0x1f), p->value1, p->value2,
                         std::vector<u8>(data, data + 32 * p->value1)});
    }
    textureIndex = prim->mTextureIndex;
  }
  std::vector<Packet> packets;
  bool drawn = false;
  u32 textureIndex = 0;
};
KX_DEFINE_DTI(uPacketProbeEffect, uEffect, 0);

namespace {

namespace P = nDrawParam;
namespace H = nParticleHelper;
using kxtest::billboard;
using kxtest::EflBuilder;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;
using kxtest::particleList;

constexpr const char* kSpark = "effect\\sample\\spark";
const KxVector3 kAt(0, 200, 0);  // 700 in front of the game camera

EflDrawBlock sparkBlock(u32 colour = 0xffffffff) {
  EflDrawBlock d;
  d.passMask(1);
  d.path(nEffectList::DRAW_TEXTURE_PATH[0], kSpark);
  d.path(nEffectList::DRAW_ANIM_PATH, kSpark);
  d.u32at(P::COLOR_A, colour).f32at(P::SIZE, 4.0f).f32at(cParticleGeneratorBillboard::D_ASPECT, 1.0f);
  return d;
}

// A distance fade whose ramp from 100 to 1,300 puts the camera half way.
EflDrawBlock& fade(EflDrawBlock& d) {
  d.blockFlags(1).fadeRecord(0, 0, KxVector3(), H::FADE_DISTANCE);
  const u32 at = u32(d.bytes[62]) | u32(d.bytes[63]) << 8;
  const f32 values[7] = {100, 1300, 5000, 6000, 0, 0, 0};
  for (u32 i = 0; i < 7; ++i) d.f32at(at + 16 + 4 * i, values[i]);
  return d;
}

EflEntry sparks(const EflDrawBlock& d, u8 type = 0, u16 n = 4, u32 lodKind = 6) {
  EflEntry e = billboard(
      EflEmitterBlock().capacity(16).baseScale(1, 0).countRange(n, 0).burstLength(1, 0).bursts(1, 0).childWord(0, lodKind),
      0, 0);
  e.type = type;
  e.draw = d;
  return e;
}

u32 alphaOf(const uPacketProbeEffect::Packet& p) { return p.bytes[15]; }

class BillboardDrawTest : public kxtest::ParticleRoadTest {
 protected:
  void SetUp() override {
    mHadRoot = nativeGetResourceRoot(mRoot, sizeof mRoot);
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    kxtest::ParticleRoadTest::SetUp();
  }
  void TearDown() override {
    endUnit(mpUnit);
    kxtest::ParticleRoadTest::TearDown();
    nativeSetResourceRoot(mHadRoot ? mRoot : nullptr);
  }
  // Plays one entry at kAt and draws it twice.
  uPacketProbeEffect* drawn(const EflEntry& e, f32 transparency = 1.0f) {
    endUnit(mpUnit);
    auto* u = new uPacketProbeEffect;
    mpUnit = play(particleList({e}), [&](uEffect* unit) {
      unit->mPos = kAt;
      unit->setTransparency(transparency);
    }, u);
    frame();
    frame();
    return u;
  }
  uEffect* mpUnit = nullptr;
  char mRoot[512] = {};
  bool mHadRoot = false;
};

TEST_F(BillboardDrawTest, EveryParticleIsOneQuadPacketOfItsLayout) {
  struct Row {
    const char* name;
    u8 type;
    bool bit54;
  } rows[] = {{"billboard", 0, true}, {"size billboard", 20, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflDrawBlock d = sparkBlock(0xff3060c0);
    d.f32at(cParticleGeneratorSizeBillboard::D_WIDTH, 8.0f).f32at(cParticleGeneratorSizeBillboard::D_HEIGHT, 8.0f);
    uPacketProbeEffect* u = drawn(sparks(d, r.type));
    ASSERT_TRUE(u->drawn);
    ASSERT_EQ(u->packets.size(), 4u);
    for (const auto& p : u->packets) {
      EXPECT_EQ(p.kind, 4u);
      EXPECT_EQ(p.vertices, 4u);
      EXPECT_EQ(p.indices, 6u);
      EXPECT_EQ((p.state >> 54 & 1) != 0, r.bit54);
      EXPECT_EQ(u32(p.state >> 16) & 0x3ff, u->textureIndex);
      EXPECT_NE(u->textureIndex, 0u);
      u32 colour;
      std::memcpy(&colour, p.bytes.data() + 12, 4);
      EXPECT_EQ(colour, 0xff3060c0u);
    }
  }
}

TEST_F(BillboardDrawTest, QuadsTooFaintForOneStepOfAlphaAreNotDrawn) {
  struct Row {
    const char* name;
    u32 colour;
    f32 transparency;
    u32 packets, alpha;
  } rows[] = {
      {"alpha 0", 0x00ffffff, 1.0f, 0, 0},
      {"draw alpha 1", 0xffffffff, 1.0f / 256, 0, 0},
      {"draw alpha 2", 0xffffffff, 2.0f / 256, 4, 1},
      {"half", 0x80ffffff, 1.0f, 4, 128},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    uPacketProbeEffect* u = drawn(sparks(sparkBlock(r.colour)), r.transparency);
    ASSERT_TRUE(u->drawn);
    ASSERT_EQ(u->packets.size(), r.packets);
    for (const auto& p : u->packets) EXPECT_EQ(alphaOf(p), r.alpha);
  }
}

TEST_F(BillboardDrawTest, TheLevelOfDetailHidesParticlesByRecordIndex) {
  sCamera* cameras = sCamera::get();
  auto* cam = kxCast<uFreeCamera>(cameras->getViewport(0)->mpCamera.get());
  ASSERT_NE(cam, nullptr);
  struct Row {
    u32 kind;
    f32 distance;
    u32 packets;
  } rows[] = {{0, 1000, 4}, {0, 3000, 2}, {0, 6000, 1}, {6, 6000, 4}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.kind << " at " << r.distance);
    cam->mCameraPos = kAt + KxVector3(0, 0, -r.distance);
    cam->mTargetPos = kAt;
    uPacketProbeEffect* u = drawn(sparks(sparkBlock(), 0, 4, r.kind));
    ASSERT_TRUE(u->drawn);
    EXPECT_EQ(u->packets.size(), r.packets);
  }
  cam->mCameraPos = KxVector3(0, 200, -700);
  cam->mTargetPos = kAt;
}

TEST_F(BillboardDrawTest, TheViewFadeDimsTheBillboardsButNotTheLightOnes) {
  struct Row {
    const char* name;
    u8 type, lite;
    bool faded;
    u32 alpha;
  } rows[] = {
      {"billboard without fade", 0, 0, false, 255},
      {"billboard", 0, 0, true, 127},
      {"size billboard", 20, 0, true, 127},
      {"light billboard", 0, 1, true, 255},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflDrawBlock d = sparkBlock();
    d.f32at(cParticleGeneratorSizeBillboard::D_WIDTH, 8.0f).f32at(cParticleGeneratorSizeBillboard::D_HEIGHT, 8.0f);
    if (r.faded) fade(d);
    EflEntry e = sparks(d, r.type);
    e.lite = r.lite;
    uPacketProbeEffect* u = drawn(e);
    ASSERT_TRUE(u->drawn);
    ASSERT_EQ(u->packets.size(), 4u);
    for (const auto& p : u->packets) EXPECT_NEAR(alphaOf(p), r.alpha, 1u);
  }
}

// Two job slices draw one unit at the same time, each into its own recorder:
// the draw only reads the generator and its particles.
TEST_F(BillboardDrawTest, TwoSlicesDrawTheSameUnitAtOnce) {
  uPacketProbeEffect* u = drawn(sparks(sparkBlock(), 0, 8));
  cParticleGenerator* g = generatorOf(u);
  ASSERT_NE(g, nullptr);
  sPrimitive* prims = sPrimitive::get();
  ASSERT_NE(prims, nullptr);
  ASSERT_GE(prims->getRecorderNum(), 2u);
  cDraw draw;
  cDraw slices[2];
  draw.split(slices, 2);
  u32 before[2];
  for (u32 i = 0; i < 2; ++i) before[i] = prims->getRecorder(i)->getList().getTopCount();
  for (u32 round = 0; round < 8; ++round) {
    std::thread a([&] { g->draw(&slices[0], 256, nullptr); });
    std::thread b([&] { g->draw(&slices[1], 256, nullptr); });
    a.join();
    b.join();
  }
  for (u32 i = 0; i < 2; ++i) EXPECT_EQ(prims->getRecorder(i)->getList().getTopCount() - before[i], 8u * 8u) << i;
  // The next frame's reset takes the slices' packets back.
  frame();
}

TEST_F(BillboardDrawTest, AParticleWithoutItsFrameIsNotDrawn) {
  EflDrawBlock d = sparkBlock();
  // Set 3 of an animation that has one: no table, no frame to show.
  d.u32at(P::PATTERN_WORD, 3u << 16);
  uPacketProbeEffect* u = drawn(sparks(d));
  ASSERT_TRUE(u->drawn);
  EXPECT_TRUE(u->packets.empty());
}

}  // namespace
