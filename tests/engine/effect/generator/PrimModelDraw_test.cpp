// The primitive-model draw on the particle road: lists with type-6 entries
// made by the list builder, drawn by a 3D effect unit through a probe that
// keeps the packets. Every shape reaches its builder (binding textures only
// when textured), the level of detail thins by slot index, a particle is
// skipped only when both its colours end transparent, and the billboard
// bits follow their precedence rules.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorPrimModel.h"
#include "tests/engine/effect/generator/PacketProbe.h"

class uPrimModelDrawProbe : public kxtest::PacketProbe<kxtest::ProbedPacket> {
  KX_DECLARE_DTI(uPrimModelDrawProbe)
 public:
  // The rate its generators take at their next frame sync.
  void setRate(f32 r) {
    // The rate is kept twice, as a float and as a weight in 256ths, and both must move together:
    // 0.5 gives a weight of 128, 1 gives 256.
    mTimeInterpolationRate = r;
    mInterpolationWeight = u32(r * 256.0f);
  }
};
KX_DEFINE_DTI(uPrimModelDrawProbe, uEffect, 0);

namespace {

namespace P = nDrawParam;
namespace Q = nPrimModelParam;
using kxtest::billboard;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;

// The count lies in the low bits, the first segment from bit 32 and the last from bit 48, so
// leaving the middle bits clear starts the range at 0.
constexpr u64 kAround = u64(4) | u64(3) << 48;  // four segments, 0 to 3
constexpr u64 kAcross = u64(4) | u64(3) << 48;  // four rows (rings of a sphere)

// What a test varies about its one entry; by default a single opaque particle that the level of
// detail leaves in. Tests build it with designated initialisers, which must name the fields in the
// order they are declared here.
struct Look {
  u64 shape = 0;
  u32 first = 0xff80c040, second = 0xff80c040;
  u32 count = 1;
  u32 lodKind = 6;
  enum Fade { NONE, FLAG_ONLY, HALFWAY } fade = NONE;
};

EflEntry primEntry(const Look& l) {
  EflDrawBlock d;
  d.u8at(Q::END - 1, 0);
  d.f32at(P::SIZE, 1.0f);
  d.passMask(1);
  d.u32at(P::COLOR_A, l.first).u32at(P::COLOR_B, l.first);
  d.u32at(Q::COLOR_2, l.second).u32at(Q::COLOR_2 + 4, l.second);
  const u64 w = l.shape | u64(2) << 4;
  d.u32at(Q::SHAPE_WORD, u32(w)).u32at(Q::SHAPE_WORD + 4, u32(w >> 32));
  d.u32at(Q::AROUND, u32(kAround)).u32at(Q::AROUND + 4, u32(kAround >> 32));
  d.u32at(Q::ACROSS, u32(kAcross)).u32at(Q::ACROSS + 4, u32(kAcross >> 32));
  for (u32 i = 0; i < 3; ++i) d.f32at(Q::SCALE + 8 * i, 1.0f);
  for (u32 k = 0; k < 4; ++k) d.f32at(Q::dimensionAt(k), k < 2 ? 10.0f : f32(k - 2) * 10.0f);
  d.path(nEffectList::DRAW_TEXTURE_PATH[0], "effect\\sample\\spark");
  if (l.fade == Look::FLAG_ONLY) d.blockFlags(1);
  if (l.fade == Look::HALFWAY) kxtest::halfwayFade(d);
  EflEntry e = billboard(EflEmitterBlock()
                             .capacity(8)
                             .baseScale(1, 0)
                             .countRange(u16(l.count), 0)
                             .burstLength(1, 0)
                             .bursts(1, 0)
                             .childWord(0, l.lodKind),
                         0, 0);
  e.type = 6;
  e.draw = d;
  return e;
}

// The texture index is the ten bits from bit 16 of the packet state, 0 when none is bound: a state
// of 0x50000 gives 5.
u32 textureIndex(u64 state) { return u32(state >> 16) & 0x3ff; }

class PrimModelDrawTest : public kxtest::ProbeDrawTest<uPrimModelDrawProbe> {
 protected:
  // Plays the look and hands back copies, so a test can hold one draw while it makes the next. The
  // check on drawn tells a draw that added nothing from one that never ran.
  std::vector<kxtest::ProbedPacket> packets(const Look& l) {
    uPrimModelDrawProbe* u = drawn(primEntry(l));
    EXPECT_TRUE(u->drawn);
    return u->packets;
  }
  // The vertex bytes of all packets, to compare two draws.
  std::vector<u8> bytes(const Look& l) {
    // Only vertex bytes are joined, so two draws that differ in their state words or in where one
    // packet ends compare equal.
    std::vector<u8> out;
    for (const auto& p : packets(l)) out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    return out;
  }
};

TEST_F(PrimModelDrawTest, EveryShapeReachesItsBuilderAndOnlyTexturedShapesBindTextures) {
  struct Row {
    const char* name;
    u64 shape;
    bool textured;
  } rows[] = {
      {"band", Q::SHAPE_BAND, false},
      {"textured band", Q::SHAPE_TEXTURED_BAND, true},
      {"sphere", Q::SHAPE_SPHERE, false},
      {"textured sphere, spread", Q::SHAPE_TEXTURED_SPHERE, true},
      {"textured sphere, projected", Q::SHAPE_TEXTURED_SPHERE | 1ull << 56, true},
      {"plane", Q::SHAPE_PLANE, false},
      {"textured plane", Q::SHAPE_TEXTURED_PLANE, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto got = packets(Look{.shape = r.shape});
    ASSERT_FALSE(got.empty());
    // primEntry gives each shape a texture path, so an index of 0 shows that the shape's builder
    // left the texture out.
    for (const auto& p : got) EXPECT_EQ(textureIndex(p.state) != 0, r.textured);
  }
  // The spread and the projected sphere are different builders.
  EXPECT_NE(bytes(Look{.shape = Q::SHAPE_TEXTURED_SPHERE}), bytes(Look{.shape = Q::SHAPE_TEXTURED_SPHERE | 1ull << 56}));
}

TEST_F(PrimModelDrawTest, TheLevelOfDetailSkipsSlotIndicesWithABitOfItsMask) {
  // 700 from the camera: kind 5 gives mask 1, kind 3 mask 3.
  const size_t all = packets(Look{.count = 4}).size();
  ASSERT_GT(all, 0u);
  // Slots 0 to 3 are live. Mask 1 drops slots 1 and 3 and leaves two, so twice the packets make
  // the full count; mask 3 leaves slot 0 alone, hence the factor of four.
  EXPECT_EQ(packets(Look{.count = 4, .lodKind = 5}).size() * 2, all);
  EXPECT_EQ(packets(Look{.count = 4, .lodKind = 3}).size() * 4, all);
}

TEST_F(PrimModelDrawTest, AParticleIsSkippedOnlyWhenBothColoursEndTransparent) {
  // Bit 16 gives the shape a second colour of its own; without it the second would copy the first
  // and the mixed rows would prove nothing.
  const u64 gradient = u64(1) << 16;
  struct Row {
    const char* name;
    u32 first, second;
    bool drawn;
  } rows[] = {
      {"both opaque", 0xffffffff, 0xffffffff, true},
      {"first transparent, second opaque", 0x00ffffff, 0xffffffff, true},
      {"first opaque, second transparent", 0xffffffff, 0x00ffffff, true},
      {"both transparent", 0x00ffffff, 0x00ffffff, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(!packets(Look{.shape = Q::SHAPE_BAND | gradient, .first = r.first, .second = r.second}).empty(), r.drawn);
  }
}

TEST_F(PrimModelDrawTest, BillboardBitsFollowTheirPrecedence) {
  const u64 axis = u64(1) << 24, view = u64(9) << 24;
  const u64 before = Q::BILLBOARD_FIRST, toward = Q::BILLBOARD_PER_PARTICLE;
  struct Row {
    const char* name;
    u64 a, b;
    bool same;
  } rows[] = {
      {"type 0 ignores bit 52", Q::SHAPE_BAND | before, Q::SHAPE_BAND, true},
      {"type 0 ignores bit 53", Q::SHAPE_BAND | toward, Q::SHAPE_BAND, true},
      {"bit 53 wins over bit 52", Q::SHAPE_BAND | view | toward | before, Q::SHAPE_BAND | view | toward, true},
      {"a plane ignores bit 53", Q::SHAPE_PLANE | view | toward, Q::SHAPE_PLANE | view, true},
      {"a plane's view-fade flags keep the plain builder", Q::SHAPE_PLANE | u64(0xf) << 28, Q::SHAPE_PLANE, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<u8> a = bytes(Look{.shape = r.a}), b = bytes(Look{.shape = r.b});
    ASSERT_FALSE(a.empty());
    // Each row expects equality, so the type 1 comparison after the loop is what shows that the
    // bytes do change with the orientation.
    EXPECT_EQ(a == b, r.same);
  }
  // Type 1 turns the mesh with the camera whichever side multiplies.
  EXPECT_NE(bytes(Look{.shape = Q::SHAPE_BAND | axis}), bytes(Look{.shape = Q::SHAPE_BAND}));
}

TEST_F(PrimModelDrawTest, AViewFadeWithoutItsBlockDrawsAsThePlainModeAndADistanceFadeScalesTheAlpha) {
  const std::vector<kxtest::ProbedPacket> plain = packets(Look{});
  const std::vector<kxtest::ProbedPacket> flagOnly = packets(Look{.fade = Look::FLAG_ONLY});
  ASSERT_FALSE(plain.empty());
  ASSERT_EQ(flagOnly.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(flagOnly[i].bytes, plain[i].bytes);
  // Half way along the distance ramp: about half the alpha.
  const std::vector<kxtest::ProbedPacket> halfway = packets(Look{.fade = Look::HALFWAY});
  ASSERT_EQ(halfway.size(), plain.size());
  u32 alpha = 0;
  // The colour follows the three position floats, 12 bytes into the first vertex, with alpha in
  // its top byte. The look's alpha is 255, so half way along the ramp gives about 127.
  std::memcpy(&alpha, halfway[0].bytes.data() + 12, 4);
  EXPECT_NEAR(f32(alpha >> 24), 127.5f, 3.0f);
}

TEST_F(PrimModelDrawTest, RateZeroAndOneDrawThePreviousAndTheCurrentStateExactly) {
  uPrimModelDrawProbe* u = drawn(primEntry(Look{.shape = Q::SHAPE_BAND | u64(1) << 16, .second = 0xff102030}));
  auto* g = static_cast<cParticleGeneratorPrimModel*>(generatorOf(u));
  ASSERT_NE(g, nullptr);
  auto* p = static_cast<cPrimModelParticle*>(g->getLiveHead());
  ASSERT_NE(p, nullptr);
  std::vector<u8> work(g->calcWorkBytes() + 16);
  // Steps up to the next multiple of 16, which the 16 spare bytes leave room for: an address
  // ending in 8 moves by 8, and the outer remainder turns a step of 16 into 0 for one already
  // aligned.
  void* aligned = work.data() + (16 - reinterpret_cast<uintptr_t>(work.data()) % 16) % 16;
  // One draw of the generator at a rate, straight into a slice's recorder.
  auto drawAt = [&](f32 r) {
    u->setRate(r);
    // The generator takes the unit's rate here, so setRate has to come first and the draw after.
    g->frameSync();
    cDraw draw;
    cDraw slices[2];
    draw.split(slices, 2);
    cPrim* prim = sPrimitive::get()->getPrim(&slices[0], g->getLayer(), u32(reinterpret_cast<uintptr_t>(u)));
    const u32 before = prim->getList().getTopCount();
    g->draw(&slices[0], 256, aligned);
    std::vector<u8> out;
    for (u32 k = before; k < prim->getList().getTopCount(); ++k) {
      const kxtest::ProbedPacket pk(*prim->getList().getTopKeys()[k].packet);
      out.insert(out.end(), pk.bytes.begin(), pk.bytes.end());
    }
    return out;
  };
  // The slot numbers are read once and used to the end, so nothing between the draws may step the
  // particle and swap its states.
  const u32 prev = p->previous(), cur = p->current();
  ASSERT_NE(prev, cur);
  const std::vector<u8> current = drawAt(1.0f);
  ASSERT_FALSE(current.empty());
  // Another state, the same whichever slot it is written to: moved,
  // turned, recoloured, resized.
  const KxVector3 at = p->mPos[cur] + KxVector3(7, -3, 2), dir = p->direction[cur], scale = p->scale[cur];
  const f32 size = p->draw.size.size[cur];
  const u32 param = p->draw.shader.state[cur] + 1000;
  auto moved = [&](u32 s) {
    p->mPos[s] = at;
    p->rotation.angle[s] = KxVector3(0.25f, 0.5f, 1.0f);
    p->direction[s] = dir;
    p->scale[s] = scale * 1.5f;
    p->draw.size.size[s] = size;
    p->colour[s][0] = 0x80112233, p->colour[s][1] = 0x40ffeedd;
    for (u32 k = 0; k < 4; ++k) p->dimension[s][k] = 3.0f + f32(k);
    p->draw.shader.state[s] = param;
  };
  // At first only the previous slot changes: at rate 1 the bytes must stay as they were, and at
  // rate 0 they must show the new state.
  moved(prev);
  EXPECT_EQ(drawAt(1.0f), current) << "r = 1 draws the current state";
  const std::vector<u8> previous = drawAt(0.0f);
  EXPECT_NE(previous, current);
  // With both slots holding the same state, a draw at rate 1 must give the very bytes rate 0 gave
  // before, which proves the end point is exact and not merely close.
  moved(cur);
  EXPECT_EQ(drawAt(1.0f), previous) << "r = 0 drew the previous state";
}

}  // namespace
