// The ribbon and line types on the unit's own road: a unit plays a list of
// one trail entry whose particle flies along +X, notes the strip packets
// its generators add to the recorder of the game camera's draw context, and
// the tests read their vertices: two a point for a ribbon (its centre, its
// colour by the gradient, its signed side offset, its coordinates), one a
// point for a line.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorTypes.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/core/KxStream.h"
#include "tools/builders/EanBuilder.h"
#include "engine/effect/uEffect.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"
#include "tests/engine/effect/generator/PacketProbe.h"

// A strip vertex as the ribbons and lines write it.
struct RibbonVertex {
  f32 x, y, z;
  u32 colour;
  u16 s, t;
  u16 sprite, shader;
  s16 side;
  u16 unused;
  s8 dir[3];
  u8 group;
};

// A unit that keeps the packets its draw in viewport 0 added.
class uRibbonProbeEffect : public kxtest::PacketProbe<kxtest::ProbedVertices<RibbonVertex>> {
  KX_DECLARE_DTI(uRibbonProbeEffect)
 public:
  using Vertex = RibbonVertex;
  using Packet = kxtest::ProbedVertices<Vertex>;
};
KX_DEFINE_DTI(uRibbonProbeEffect, uEffect, 0);

namespace {

namespace P = nDrawParam;
namespace L = nPolylineParam;
namespace LT = nLineTypeParam;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;
using kxtest::EflMotionBlock;
using kxtest::particleList;

constexpr const char* kSpark = "effect\\sample\\spark";
const KxVector3 kAt(0, 200, 0);  // in front of the game camera
constexpr u32 kRed = 0xff0000ff, kBlue = 0xffff0000, kBlack = 0xff000000;

// One particle born on the first step, living for ever, flying along +X.
EflEntry trailEntry(u8 type, const EflDrawBlock& d, f32 speed = 10.0f, u8 lite = 0) {
  EflEntry e;
  e.type = type;
  e.emission = 0;
  e.life = 0;
  e.updateMode = 1;
  e.lite = lite;
  e.emitter = EflEmitterBlock().capacity(4).baseScale(1, 0).countRange(1, 0).burstLength(1, 0).bursts(1, 0);
  EflMotionBlock motion;
  motion.direction(0, 0).f32at(cMotionBlock::SPEED, speed);
  e.motion = motion;
  e.draw = d;
  return e;
}

// A trail ribbon without a pattern of n points: head red, tail blue.
EflDrawBlock ribbonBlock(u32 n, u32 colourMode = 0, u32 mid = 0, u32 k = 0, f32 width = 4.0f) {
  EflDrawBlock d;
  d.passMask(1);
  d.path(nEffectList::DRAW_TEXTURE_PATH[0], kSpark);
  d.f32at(P::SIZE, 1.0f).u32at(P::COLOR_A, kRed).u32at(P::COLOR_B, kRed);
  d.u32at(L::RIBBON, n << 8 | mid << 16).u32at(L::RIBBON + 4, colourMode | k << 12);
  d.u32at(L::TAIL_COLOR_A, kBlue).u32at(L::TAIL_COLOR_B, kBlue);
  d.f32at(L::HEAD_WIDTH, width).f32at(L::TAIL_WIDTH, width).f32at(L::REPEAT, 1.0f);
  return d;
}

// A trail line of n points: head black, tail red.
EflDrawBlock lineBlock(u32 n, u32 colourMode = 0, u32 k = 0, u32 head = kBlack, u32 tail = kRed) {
  EflDrawBlock d;
  d.passMask(1);
  d.f32at(P::SIZE, 1.0f).u32at(P::COLOR_A, head).u32at(P::COLOR_B, head);
  d.u32at(LT::LINE, n << 8 | colourMode << 24).u32at(LT::LINE + 4, k);
  d.u32at(LT::TAIL_COLOR_A, tail).u32at(LT::TAIL_COLOR_B, tail);
  return d;
}

u32 red(u32 c) { return c & 0xff; }

class PolylineGeneratorTest : public kxtest::BundleParticleTest {
 protected:
  // The packets of the frame after `frames` frames of the entry.
  const std::vector<uRibbonProbeEffect::Packet>& drawn(const EflEntry& e, u32 frames = 20) {
    endUnit(mpUnit);
    auto* u = new uRibbonProbeEffect;
    mpUnit = play(particleList({e}), [&](uEffect* unit) { unit->mPos = kAt; }, u);
    for (u32 i = 0; i < frames; ++i) frame();
    mpProbe = u;
    return u->packets;
  }
  uRibbonProbeEffect* mpProbe = nullptr;
};

TEST(PolylineGeneratorTypes, TheEntryTypesBuildTheWholeClasses) {
  EXPECT_EQ(nParticleGeneratorType::getGeneratorClass(1, false), &cParticleGeneratorPolyline::DTI);
  EXPECT_EQ(nParticleGeneratorType::getGeneratorClass(1, true), &cParticleGeneratorLitePolyline::DTI);
  EXPECT_EQ(nParticleGeneratorType::getGeneratorClass(4, false), &cParticleGeneratorLine::DTI);
}

TEST_F(PolylineGeneratorTest, ARibbonIsOneStripOfTwoVerticesAPointSpreadByItsWidth) {
  const auto& packets = drawn(trailEntry(1, ribbonBlock(8)));
  ASSERT_EQ(packets.size(), 1u);
  const auto& p = packets[0];
  EXPECT_EQ(p.state & 0x1f, 2u);
  EXPECT_FALSE(p.state & (1ull << 54));  // no pattern
  ASSERT_EQ(p.vertices.size(), 16u);
  EXPECT_EQ(p.indices, 18u);
  for (u32 i = 0; i < 8; ++i) {
    const auto& a = p.vertices[2 * i];
    const auto& b = p.vertices[2 * i + 1];
    SCOPED_TRACE(i);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.side, -64);
    EXPECT_EQ(b.side, 64);
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(red(a.colour), 0xffu);
    // The trail runs back along -X behind its particle, the head at point 0.
    EXPECT_EQ(a.dir[0], -127);
    if (i > 0) {
      EXPECT_NEAR(a.x, p.vertices[2 * i - 2].x - 10.0f, 1e-3f);
    }
    EXPECT_NEAR(a.y, kAt.y, 1e-3f);
  }
}

// A pattern ribbon shows one frame: s across the ribbon, t along it, in texels.
TEST_F(PolylineGeneratorTest, APatternRibbonCarriesTheFramesTexelsAcrossAndAlong) {
  kxtest::EanBuilder a;
  kxtest::EanFrame f;
  f.x = 16, f.y = 8, f.width = 32, f.height = 64;
  a.animations = {kxtest::EanAnimation{{f}, std::nullopt, std::nullopt}};
  std::vector<u8> file = a.build();
  KxMemoryStream in(file.data(), u32(file.size()), KxMemoryStream::READABLE);
  cResource* anim = sResource::get()->loadFromStream(&in, &rEffectAnim::DTI, "test\\ribbon\\anim", 2);
  ASSERT_NE(anim, nullptr);
  struct Row {
    u32 flags;
    u16 s0[2], s7[2], t0[2], t7[2];  // first and second vertex at points 0 and 7
  } rows[] = {
      {0, {16, 48}, {16, 48}, {8, 8}, {72, 72}},
      {P::PATTERN_MIRROR_U, {47, 15}, {47, 15}, {8, 8}, {72, 72}},
      {P::PATTERN_ROTATE, {47, 48}, {16, 17}, {8, 72}, {8, 72}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flags);
    EflDrawBlock d = ribbonBlock(8);
    d.path(nEffectList::DRAW_ANIM_PATH, "test\\ribbon\\anim");
    d.u32at(P::PATTERN_WORD, r.flags);
    const auto& packets = drawn(trailEntry(1, d));
    ASSERT_EQ(packets.size(), 1u);
    const auto& p = packets[0];
    EXPECT_EQ(p.state & 0x1f, 2u);
    EXPECT_TRUE(p.state & (1ull << 54));
    ASSERT_EQ(p.vertices.size(), 16u);
    for (u32 v = 0; v < 2; ++v) {
      EXPECT_EQ(p.vertices[v].s, r.s0[v]) << v;
      EXPECT_EQ(p.vertices[14 + v].s, r.s7[v]) << v;
      EXPECT_EQ(p.vertices[v].t, r.t0[v]) << v;
      EXPECT_EQ(p.vertices[14 + v].t, r.t7[v]) << v;
    }
    if (!r.flags) {
      EXPECT_EQ(p.vertices[6].t, u16(8 + 64 * 3 / 7));
    }
  }
  anim->release();
}

TEST_F(PolylineGeneratorTest, TheColourGradientFollowsItsModeAndMidPoint) {
  struct Row {
    u32 k, points, tailAt;
  } rows[] = {{0, 8, 3}, {2, 22, 9}};  // subdivision moves the mid point onto 21 x 3 / 7
  for (const Row& r : rows) {
    SCOPED_TRACE(r.k);
    const auto& packets = drawn(trailEntry(1, ribbonBlock(8, 2, 3, r.k)));
    ASSERT_EQ(packets.size(), 1u);
    const auto& v = packets[0].vertices;
    ASSERT_EQ(v.size(), 2 * r.points);
    EXPECT_EQ(v[0].colour & 0xffffff, kRed & 0xffffff);
    EXPECT_EQ(v[2 * (r.points - 1)].colour & 0xffffff, kRed & 0xffffff);
    EXPECT_EQ(v[2 * r.tailAt].colour & 0xffffff, kBlue & 0xffffff);
    EXPECT_NE(v[2 * (r.tailAt - 1)].colour & 0xffffff, kBlue & 0xffffff);
  }
}

// The along coordinate as the vertex stage reads it back.
f32 along(const uRibbonProbeEffect::Vertex& v) { return f32(u16(v.s - 0x8001)) / 256.0f; }

TEST_F(PolylineGeneratorTest, TheAlongCoordinateGrowsByTheRepeatOverTheHeadWidthAndStopsAt255) {
  struct Row {
    f32 repeat, width;
    bool flipped;
  } rows[] = {{1.0f, 4.0f, false}, {1.0f, 4.0f, true}, {1000.0f, 1.0f, false}, {1.0f, 0.0f, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.repeat << " " << r.width << " " << r.flipped);
    EflDrawBlock d = ribbonBlock(6, 0, 0, 0, r.width);
    d.f32at(L::REPEAT, r.repeat);
    if (r.flipped) d.u32at(P::PATTERN_WORD, P::PATTERN_MIRROR_V);
    const auto& packets = drawn(trailEntry(1, d));
    if (r.width == 0.0f) {
      // A ribbon of no width is still a strip, its coordinate never advancing.
      ASSERT_EQ(packets.size(), 1u);
      for (const auto& v : packets[0].vertices) EXPECT_EQ(along(v), 0.0f);
      continue;
    }
    ASSERT_EQ(packets.size(), 1u);
    const auto& v = packets[0].vertices;
    ASSERT_EQ(v.size(), 12u);
    for (u32 i = 0; i < 6; ++i) {
      const u32 at = r.flipped ? 5 - i : i;
      const f32 want = std::min(f32(at) * 10.0f * r.repeat / r.width, 255.0f);
      EXPECT_NEAR(along(v[2 * i]), want, 1.0f / 128) << i;
      EXPECT_EQ(v[2 * i].s, v[2 * i + 1].s);
      // Across: 1 on the first vertex, 0 on the second.
      EXPECT_EQ(v[2 * i].t, 0x8001 + 256);
      EXPECT_EQ(v[2 * i + 1].t, 0x8001);
    }
  }
}

TEST_F(PolylineGeneratorTest, ARibbonWithoutPatternIsTrimmedWithTheTrimBitClear) {
  // Two updates in, the trail's older points still lie on its birth point.
  const auto& packets = drawn(trailEntry(1, ribbonBlock(8)), 4);
  ASSERT_EQ(packets.size(), 1u);
  const auto& v = packets[0].vertices;
  ASSERT_GE(v.size(), 4u);
  EXPECT_LT(v.size(), 16u);
  for (size_t i = 2; i < v.size(); i += 2) EXPECT_GT(v[i - 2].x - v[i].x, 1.0f);
}

TEST_F(PolylineGeneratorTest, TheLiteRibbonsTailWidthIsItsHeadWidth) {
  EflDrawBlock d = ribbonBlock(6);
  d.u32at(L::RIBBON, 6u << 8 | 1u << 24).u32at(L::RIBBON + 4, 1u << 4);  // width mode 1, mid 1
  d.f32at(L::TAIL_WIDTH, 9.0f);
  struct Row {
    u8 lite;
    s16 tailSide;
  } rows[] = {{0, 144}, {1, 64}};
  for (const Row& r : rows) {
    const auto& packets = drawn(trailEntry(1, d, 10.0f, r.lite));
    ASSERT_EQ(packets.size(), 1u);
    const auto& v = packets[0].vertices;
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[1].side, 64);
    EXPECT_EQ(v[11].side, r.tailSide) << int(r.lite);
  }
}

TEST_F(PolylineGeneratorTest, TheLiteRibbonReservesRoomForItsSplinePoints) {
  drawn(trailEntry(1, ribbonBlock(16, 0, 0, 3), 10.0f, 1));
  // 15 segments of 3 extra points and 16 points with their control points.
  EXPECT_EQ(mpProbe->getTempWorkSize(), 15u * 3 * 64 + 16u * 80);
  EXPECT_EQ(generatorOf(mpProbe)->getDTI(), &cParticleGeneratorLitePolyline::DTI);
}

TEST_F(PolylineGeneratorTest, ALineIsOneStripOfOneVertexAPoint) {
  const auto& packets = drawn(trailEntry(4, lineBlock(6, 1)));
  ASSERT_EQ(packets.size(), 1u);
  const auto& p = packets[0];
  EXPECT_EQ(p.state & 0x1f, 1u);
  EXPECT_EQ(p.state >> 16 & 0x3ff, 0u);
  ASSERT_EQ(p.vertices.size(), 6u);
  EXPECT_EQ(p.indices, 8u);
  EXPECT_EQ(red(p.vertices[0].colour), 0u);
  // (T - H) x 102 / 256 of the way at point 2 of 6.
  EXPECT_EQ(red(p.vertices[2].colour), 255u * 102 / 256);
  EXPECT_EQ(red(p.vertices[5].colour), 255u);
  for (u32 i = 1; i < 6; ++i) EXPECT_NEAR(p.vertices[i].x, p.vertices[i - 1].x - 10.0f, 1e-3f);
}

TEST_F(PolylineGeneratorTest, ALinesPointsAreSubdividedOrItIsNotDrawn) {
  struct Row {
    u32 n, k, head, tail;
    size_t packets, vertices;
  } rows[] = {
      {4, 3, kBlack, kRed, 1, 13},
      {8, 0, 0x00ffffff, 0x00ffffff, 0, 0},  // transparent head and tail
      {1, 0, kRed, kRed, 0, 0},              // one point makes no strip
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.n << " " << r.k);
    const auto& packets = drawn(trailEntry(4, lineBlock(r.n, 1, r.k, r.head, r.tail)));
    ASSERT_EQ(packets.size(), r.packets);
    if (r.packets) {
      EXPECT_EQ(packets[0].vertices.size(), r.vertices);
    }
  }
}

TEST_F(PolylineGeneratorTest, TheViewFadeDimsRibbonsAndLinesButNotLiteRibbons) {
  struct Row {
    const char* name;
    u8 type, lite;
    bool faded;
    u32 alpha;
  } rows[] = {
      {"ribbon without fade", 1, 0, false, 255},
      {"ribbon", 1, 0, true, 127},
      {"lite ribbon", 1, 1, true, 255},
      {"line", 4, 0, true, 127},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflDrawBlock d = r.type == 4 ? lineBlock(6, 0, 0, kRed, kRed) : ribbonBlock(6);
    if (r.faded) kxtest::halfwayFade(d);
    const auto& packets = drawn(trailEntry(r.type, d, 10.0f, r.lite));
    ASSERT_EQ(packets.size(), 1u);
    for (const auto& v : packets[0].vertices) EXPECT_NEAR(v.colour >> 24, r.alpha, 1u);
  }
}

// Set-up refuses an entry whose draw block gives no points.
TEST_F(PolylineGeneratorTest, NoPointsFailTheSetUp) {
  for (u8 type : {u8(1), u8(4)}) {
    SCOPED_TRACE(int(type));
    kxtest::EflBuilder b = particleList({trailEntry(type, type == 4 ? lineBlock(0) : ribbonBlock(0))});
    const std::vector<u8> file = b.build();
    KxMemoryStream in(const_cast<u8*>(file.data()), u32(file.size()), KxMemoryStream::READABLE);
    const std::string path = "test\\ribbon\\empty" + std::to_string(type);
    auto* list = static_cast<rEffectList*>(sResource::get()->loadFromStream(&in, &rEffectList::DTI, path.c_str(), 2));
    ASSERT_NE(list, nullptr);
    uEffect* u = sEffect::get()->createEffect();
    u->setEffectList(list, ~0u, ~0u);
    list->release();
    EXPECT_FALSE(u->isBuilt());
    EXPECT_EQ(u->getGenerators(), nullptr);
    delete u;
  }
}

}  // namespace
