// The billboard family's draw in the unit's own draw on the game's main
// system: a unit notes the packets its generators add to the recorder of
// the game camera's draw context, and the tests read their kinds, state
// words and vertices: one quad a particle, skipped when its alpha, the
// draw alpha, the level of detail or a missing frame says so, faded by the
// view fade, and the light billboard never faded.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorBillboard.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"
#include "tests/engine/effect/generator/PacketProbe.h"

// A unit that keeps the packets its draw in viewport 0 added, and the
// recorder's texture index after them.
class uPacketProbeEffect : public kxtest::PacketProbe<kxtest::ProbedPacket> {
  KX_DECLARE_DTI(uPacketProbeEffect)
 public:
  using Packet = kxtest::ProbedPacket;
  u32 textureIndex = 0;

 protected:
  void onDrawn(cDraw*, cPrim* prim) override { textureIndex = prim->mTextureIndex; }
};
KX_DEFINE_DTI(uPacketProbeEffect, uEffect, 0);

namespace {

namespace P = nDrawParam;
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

EflEntry sparks(const EflDrawBlock& d, u8 type = 0, u16 n = 4, u32 lodKind = 6) {
  EflEntry e = billboard(
      EflEmitterBlock().capacity(16).baseScale(1, 0).countRange(n, 0).burstLength(1, 0).bursts(1, 0).childWord(0, lodKind),
      0, 0);
  e.type = type;
  e.draw = d;
  return e;
}

u32 alphaOf(const uPacketProbeEffect::Packet& p) { return p.bytes[15]; }

using BillboardDrawTest = kxtest::ProbeDrawTest<uPacketProbeEffect>;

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
    if (r.faded) kxtest::halfwayFade(d);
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
  const std::array<u32, 2> added = kxtest::drawInBothSlicesAtOnce(g, 8);
  for (u32 i = 0; i < 2; ++i) EXPECT_EQ(added[i], 8u * 8u) << i;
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
