// The textured-line type on the particle road: lists with type-3 entries
// made by the list builder, drawn by a 3D effect unit through a probe that
// keeps the packets. A still rigid line along X gives one line packet a
// particle, its colours along the gradient, its texture coordinate along
// one edge of the cell, its points subdivided or dropped as the entry asks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorTexline.h"
#include "tests/engine/effect/generator/PacketProbe.h"

// Turns short descriptions of a line into effect list entries, draws them and checks the vertices
// that reach the captured packets. A test fills in a Line, texlineEntry packs it into an entry,
// the fixture draws it through the probe, and verticesOf reads the packet bytes back as vertices.
// Three tests leave that path: one loads its own lists to watch a unit's build fail, one calls the
// edge coordinate function directly, and the last calls the generator's draw at rates chosen
// through the probe.
class uTexlineDrawProbe : public kxtest::PacketProbe<kxtest::ProbedPacket> {
  KX_DECLARE_DTI(uTexlineDrawProbe)
 public:
  // Sets the rate in both its forms, the float and the weight in 256ths, which must agree: 0 gives
  // 0, 0.5 gives 128 and 1 gives 256.
  void setRate(f32 r) {
    mTimeInterpolationRate = r;
    mInterpolationWeight = u32(r * 256.0f);
  }
};
KX_DEFINE_DTI(uTexlineDrawProbe, uEffect, 0);

namespace {

namespace P = nDrawParam;
namespace T = nTexlineParam;
using kxtest::billboard;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;
using G = cParticleGeneratorTexline;

// Alpha is the top byte and red the lowest, so 0xff0000ff is opaque red and 0x000000ff the same
// red fully transparent.
constexpr u32 kRed = 0xff0000ffu, kBlue = 0xffff0000u;

// The defaults describe a plain opaque line that draws as one packet, so a test names just what it
// varies. Designated initializers must follow the declaration order, so moving a field can stop
// the tests compiling.
struct Line {
  u32 n = 4;
  u32 subdivisions = 0;
  u32 mode = 0;
  u32 mid = 0;
  u32 first = kRed, second = kBlue;
  f32 spacing = 20.0f;  // 0: every point in one place
  bool drop = false;
  u16 count = 1;
  // Under the default kind all four lines of a four-particle entry are drawn; the level-of-detail
  // test switches to 5 to lose half of them.
  u32 lodKind = 6;
  // The order matters: texlineEntry compares with >= HALFWAY, so both half-way kinds must stay
  // after the other two.
  enum Fade { NONE, FLAG_ONLY, HALFWAY, HALFWAY_PER_PARTICLE } fade = NONE;
  const char* texture = "effect\\sample\\spark";
};

EflEntry texlineEntry(const Line& l) {
  EflDrawBlock d;
  d.passMask(1);
  d.f32at(P::SIZE, 1.0f);
  // Both words of a colour pair get the same value, so the expected colours are exact whichever of
  // the two is used.
  d.u32at(P::COLOR_A, l.first).u32at(P::COLOR_B, l.first);
  d.u32at(T::SECOND_COLOR_A, l.second).u32at(T::SECOND_COLOR_B, l.second);
  // One word carries the point count from bit 8, the midpoint from bit 16 and the gradient mode
  // from bit 24: 4 points in mode 1 add 0x01000400. A count above 255 would spill into the
  // midpoint.
  d.u32at(T::LINE, LINE_RIGID | l.n << 8 | l.mid << 16 | l.mode << 24).u32at(T::LINE + 4, l.subdivisions);
  for (u32 k = 0; k < 3; ++k) d.f32at(T::SHAPE_PARAMS + nLineParam::RIGID_SCALE + 8 * k, 1.0f);
  d.u32at(T::SHAPE_PARAMS + nLineParam::RIGID_MODE, 6u << 8);  // no facing
  for (u32 i = 0; i < l.n; ++i) {
    const u32 q = T::SHAPE_PARAMS + nLineParam::RIGID_POINTS + 16 * i;
    // Centres the points on the particle: 4 points at spacing 20 lie at -30, -10, 10 and 30. With
    // no points the loop doesn't run, so the wrapped n - 1 is never used.
    d.f32at(q, l.spacing * (f32(i) - f32(l.n - 1) / 2)).f32at(q + 4, 0.0f).f32at(q + 8, 0.0f);
  }
  if (l.drop) d.drawFlags(cDrawBlock::DRAW_TRIM);
  if (l.fade == Line::FLAG_ONLY) d.blockFlags(1);
  if (l.fade >= Line::HALFWAY) kxtest::halfwayFade(d);
  if (l.fade == Line::HALFWAY_PER_PARTICLE) {
    // Bytes 62 and 63 hold, low byte first, the offset of the fade's flag word. halfwayFade has to
    // run before this, since the word rewritten here belongs to the block it sets up.
    const u32 at = u32(d.bytes[62]) | u32(d.bytes[63]) << 8;
    d.u32at(at, nParticleHelper::FADE_DISTANCE | nParticleHelper::FADE_PER_PARTICLE);
  }
  d.path(nEffectList::DRAW_TEXTURE_PATH[0], l.texture).path(nEffectList::DRAW_ANIM_PATH, "effect\\sample\\spark");
  EflEntry e = billboard(EflEmitterBlock()
                             .capacity(8)
                             .baseScale(1, 0)
                             .countRange(l.count, 0)
                             .burstLength(1, 0)
                             .bursts(1, 0)
                             .childWord(0, l.lodKind),
                         0, 0);
  e.type = 3;
  e.updateMode = 7;  // it stays where it is born
  e.draw = d;
  return e;
}

// Mirrors a packet's vertex byte for byte: 12 bytes of position, 4 of colour, 4 of texture
// coordinates, 4 for base and param, then 7 zero bytes and the group. The assertion below guards
// the size, because verticesOf copies raw bytes into it.
struct Vertex {
  f32 x, y, z;
  u32 colour;
  s16 u, v;
  u16 base, param;
  u8 zero[7];
  u8 group;
};
static_assert(sizeof(Vertex) == 32);

// Relies on the packet holding 32 bytes a vertex, so 4 vertices take 128 bytes; the vector is
// sized by the vertex count but the copy by the byte count.
std::vector<Vertex> verticesOf(const kxtest::ProbedPacket& p) {
  std::vector<Vertex> v(p.vertices);
  std::memcpy(v.data(), p.bytes.data(), p.bytes.size());
  return v;
}

class TexlineGeneratorTest : public kxtest::ProbeDrawTest<uTexlineDrawProbe> {
 protected:
  std::vector<kxtest::ProbedPacket> packets(const Line& l, f32 transparency = 1.0f) {
    uTexlineDrawProbe* u = drawn(texlineEntry(l), transparency);
    // Tells a particle that was skipped from a unit that was never drawn: an empty packet list is
    // a valid result only if the draw took place.
    EXPECT_TRUE(u->drawn);
    return u->packets;
  }
  std::vector<Vertex> vertices(const Line& l) {
    const auto got = packets(l);
    EXPECT_EQ(got.size(), 1u);
    // Without a packet the result is empty, so callers assert the size before they index.
    return got.empty() ? std::vector<Vertex>{} : verticesOf(got[0]);
  }
};

TEST_F(TexlineGeneratorTest, ALineIsOnePacketOfKindOneWithItsTextureAndItsVertexWords) {
  const auto got = packets(Line{});
  ASSERT_EQ(got.size(), 1u);
  const kxtest::ProbedPacket& p = got[0];
  EXPECT_EQ(p.kind, 1u);
  EXPECT_EQ(p.vertices, 4u);
  EXPECT_EQ(p.indices, 6u);
  EXPECT_NE(u32(p.state >> 16) & 0x3ff, 0u) << "the entry's texture is bound";
  const std::vector<Vertex> v = verticesOf(p);
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Measured from the first vertex, so the particle's own position doesn't matter.
    EXPECT_FLOAT_EQ(v[i].x - v[0].x, 20.0f * f32(i));
    EXPECT_EQ(v[i].colour, kRed) << "gradient mode 0: the first colour throughout";
    EXPECT_EQ(v[i].base, 0x8000u);
    for (u8 b : v[i].zero) EXPECT_EQ(b, 0u);
  }
}

TEST_F(TexlineGeneratorTest, FewerThanTwoPointsFailTheSetUpAndWithItTheUnitsBuild) {
  for (const u32 n : {0u, 1u, 2u}) {
    SCOPED_TRACE(n);
    // The first entry is valid in every round, which shows that one bad entry is enough to fail
    // the whole unit; the round with 2 points is the control.
    kxtest::EflBuilder b = kxtest::particleList({texlineEntry(Line{.n = 2}), texlineEntry(Line{.n = n})});
    const std::vector<u8> file = b.build();
    KxMemoryStream in(const_cast<u8*>(file.data()), u32(file.size()), KxMemoryStream::READABLE);
    const std::string path = "test\\texline\\points" + std::to_string(n);
    auto* list = static_cast<rEffectList*>(sResource::get()->loadFromStream(&in, &rEffectList::DTI, path.c_str(), 2));
    ASSERT_NE(list, nullptr);
    auto* u = new uEffect;
    u->setEffectList(list, ~0u, ~0u);
    EXPECT_EQ(u->isBuilt(), n >= 2);
    EXPECT_EQ((u->getModeWord() & uBaseEffect::MODE_ERROR_LIST) != 0, n < 2);
    // The unit goes before the list it was built from is released.
    delete u;
    list->release();
  }
}

TEST_F(TexlineGeneratorTest, TheColourRunsAlongTheGradientWithTheMidpointScaledToTheDrawnVertices) {
  // Mix weights are in 256ths. In the last row 4 points with 2 inserted a segment make 10
  // vertices, so midpoint 1 lands on vertex 3. Six steps remain to vertex 9, and 256 * k / 6
  // rounded down gives 42, 85, 128, 170 and 213 before the full second colour.
  const u32 R = 0xff0000ffu, B = 0xffff0000u, mixHalf = nRibbon::mixColour(R, B, 128);
  struct Row {
    const char* name;
    Line line;
    std::vector<u32> colours;
  } rows[] = {
      {"2 points, peak at midpoint 0: both ends first", Line{.n = 2, .mode = 2, .mid = 0}, {R, R}},
      {"linear over 3 points", Line{.n = 3, .mode = 1}, {R, mixHalf, B}},
      {"peak at the middle of 3", Line{.n = 3, .mode = 2, .mid = 1}, {R, B, R}},
      {"rise after the middle of 3", Line{.n = 3, .mode = 3, .mid = 1}, {R, R, B}},
      {"rise to the middle of 3", Line{.n = 3, .mode = 4, .mid = 1}, {R, B, B}},
      {"mode 5: the second after the first vertex", Line{.n = 3, .mode = 5}, {R, B, B}},
      {"a midpoint past the last point is the last point", Line{.n = 3, .mode = 2, .mid = 9}, {R, mixHalf, R}},
      {"a midpoint scaled to 10 drawn vertices", Line{.n = 4, .subdivisions = 2, .mode = 3, .mid = 1},
       {R, R, R, R, nRibbon::mixColour(R, B, 42), nRibbon::mixColour(R, B, 85), mixHalf,
        nRibbon::mixColour(R, B, 170), nRibbon::mixColour(R, B, 213), B}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<Vertex> v = vertices(r.line);
    ASSERT_EQ(v.size(), r.colours.size());
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i].colour, r.colours[i]) << "vertex " << i;
  }
}

TEST_F(TexlineGeneratorTest, TheTextureCoordinateStepsByAFractionOfTheVertexCountAndEndsAtTheEdgesEnd) {
  // The spark's first cell, the sheet's top-left quarter; v runs down its left edge.
  const std::vector<Vertex> v = vertices(Line{.n = 4});
  ASSERT_EQ(v.size(), 4u);
  // The cell's edge is 0.5 long, 2048 in units of 1/4096. Each step is a quarter of it for 4
  // vertices, 512, and the last vertex is set to the end, so the final step is 1024 and not 512.
  const s16 want[4] = {0, 512, 1024, 2048};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].u, 0) << i;
    EXPECT_EQ(v[i].v, want[i]) << i;
  }
}

TEST_F(TexlineGeneratorTest, TheEdgeFollowsTheCellsFlipAndSwapFlags) {
  const f32 rect[4] = {0.25f, 0.5f, 0.75f, 1.0f};  // left, top, right, bottom
  struct Row {
    const char* name;
    u32 flags;
    f32 u[3], v[3];
  } rows[] = {
      {"down the left edge", 0, {0.25f, 0.25f, 0.25f}, {0.5f, 0.5f + 0.5f / 3, 1.0f}},
      {"up the left edge", P::PATTERN_MIRROR_V, {0.25f, 0.25f, 0.25f}, {1.0f, 1.0f - 0.5f / 3, 0.5f}},
      {"swapped: along the bottom", P::PATTERN_ROTATE, {0.25f, 0.25f + 0.5f / 3, 0.75f}, {1.0f, 1.0f, 1.0f}},
      {"swapped and flipped: right to left", P::PATTERN_ROTATE | P::PATTERN_MIRROR_U,
       {0.75f, 0.75f - 0.5f / 3, 0.25f}, {1.0f, 1.0f, 1.0f}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (u32 i = 0; i < 3; ++i) {
      // Starting values outside the sheet, so a coordinate left unwritten fails the comparison.
      f32 u = -1, v = -1;
      G::edgeCoordinate(rect, r.flags, i, 3, &u, &v);
      EXPECT_FLOAT_EQ(u, r.u[i]) << i;
      EXPECT_FLOAT_EQ(v, r.v[i]) << i;
    }
  }
}

// A subdivided line draws n + (n - 1) * subdivisions vertices: 4 + 3 * 2 = 10, and 4 + 3 * 1 = 7.
// Three points stay three whatever is asked.
TEST_F(TexlineGeneratorTest, SubdivisionAndDroppingGiveTheirVertexCounts) {
  struct Row {
    const char* name;
    Line line;
    u32 drawn;  // vertices; 0: no packet
  } rows[] = {
      {"3 points are not subdivided", Line{.n = 3, .subdivisions = 2}, 3},
      {"4 points, 2 inserted a segment", Line{.n = 4, .subdivisions = 2}, 10},
      {"a fully dropped line", Line{.n = 4, .spacing = 0.0f, .drop = true}, 0},
      {"dropped and subdivided, fully dropped", Line{.n = 5, .subdivisions = 1, .spacing = 0.0f, .drop = true}, 0},
      {"nothing to drop", Line{.n = 4, .drop = true}, 4},
      {"kept and subdivided", Line{.n = 4, .subdivisions = 1, .drop = true}, 7},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto got = packets(r.line);
    if (r.drawn == 0) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].vertices, r.drawn);
    EXPECT_EQ(got[0].indices, r.drawn + 2);
  }
}

// Mode 0 looks at the first colour alone, so an opaque second colour doesn't save the line; mode 1
// skips it only when both are transparent.
TEST_F(TexlineGeneratorTest, TransparentColoursSkipAParticleOnlyAsTheirModeSays) {
  struct Row {
    const char* name;
    Line line;
    f32 transparency;
    bool drawn;
  } rows[] = {
      {"mode 0 at an effect alpha of 0", Line{}, 0.0f, false},
      {"mode 0 opaque", Line{}, 1.0f, true},
      {"mode 1, a transparent first colour and an opaque second", Line{.mode = 1, .first = 0x000000ffu}, 1.0f, true},
      {"mode 1, both transparent", Line{.mode = 1, .first = 0x000000ffu, .second = 0x00ff0000u}, 1.0f, false},
      {"mode 0, a transparent first colour", Line{.first = 0x000000ffu}, 1.0f, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(!packets(r.line, r.transparency).empty(), r.drawn);
  }
}

TEST_F(TexlineGeneratorTest, TheLevelOfDetailHalvesTheLines) {
  EXPECT_EQ(packets(Line{.count = 4}).size(), 4u);
  // 700 from the camera: kind 5 gives mask 1.
  EXPECT_EQ(packets(Line{.count = 4, .lodKind = 5}).size(), 2u);
}

TEST_F(TexlineGeneratorTest, AFadeScalesTheAlphaAndAFadeItCannotComputeDrawsAsThePlainMode) {
  const auto plain = packets(Line{});
  ASSERT_EQ(plain.size(), 1u);
  struct Row {
    const char* name;
    Line::Fade fade;
  } same[] = {{"switched on without its block", Line::FLAG_ONLY},
              {"per particle without the particles' facing directions", Line::HALFWAY_PER_PARTICLE}};
  for (const Row& r : same) {
    SCOPED_TRACE(r.name);
    const auto got = packets(Line{.fade = r.fade});
    ASSERT_EQ(got.size(), 1u);
    // Comparing all bytes covers positions and texture coordinates as well as the colours.
    EXPECT_EQ(got[0].bytes, plain[0].bytes);
  }
  // Half way along the distance ramp: about half the alpha.
  const std::vector<Vertex> v = vertices(Line{.fade = Line::HALFWAY});
  ASSERT_FALSE(v.empty());
  EXPECT_NEAR(f32(v[0].colour >> 24), 127.5f, 3.0f);
}

TEST_F(TexlineGeneratorTest, RateZeroAndOneDrawThePreviousAndTheCurrentStateExactly) {
  uTexlineDrawProbe* u = drawn(texlineEntry(Line{.mode = 1}));
  auto* g = static_cast<G*>(generatorOf(u));
  ASSERT_NE(kxCast<G>(g), nullptr);
  auto* p = static_cast<cTexlineParticle*>(g->getLiveHead());
  ASSERT_NE(p, nullptr);
  std::vector<u8> work(nRibbon::workSize(4, 0) + 16);
  // Rounds the address up to 16 bytes, for which the buffer has 16 spare: an address ending in 8
  // moves on by 8, and the outer remainder keeps an aligned one where it is.
  void* aligned = work.data() + (16 - reinterpret_cast<uintptr_t>(work.data()) % 16) % 16;
  // Draws the generator once at rate r and returns the bytes of the packets this call added, by
  // noting the list's count beforehand. The rate is set before frameSync, so that both it and the
  // draw see the new value.
  auto drawAt = [&](f32 r) {
    u->setRate(r);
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
  const u32 prev = p->previous(), cur = p->current();
  // The two states must be separate slots, or rewriting the previous one would also change the
  // current.
  ASSERT_NE(prev, cur);
  const std::vector<u8> current = drawAt(1.0f);
  ASSERT_FALSE(current.empty());
  // The line's points follow the particle at DATA_AT, four for each state, so state 1 begins at
  // points[4].
  auto* points = reinterpret_cast<KxVector3*>(reinterpret_cast<u8*>(p) + G::DATA_AT);
  // Read once before anything is rewritten, so both states later receive the same value.
  const u32 param = p->draw.shader.state[cur] + 1000;
  // Another state: moved, bent, recoloured, with another vertex parameter.
  auto moved = [&](u32 s) {
    // The offset is taken from the current state, so the previous one must be moved first. Moving
    // the current one afterwards adds the same offset to the same position and makes the two
    // equal; the other way round they would end 7, -3, 2 apart.
    p->mPos[s] = p->mPos[cur] + KxVector3(7, -3, 2);
    for (u32 i = 0; i < 4; ++i) points[s * 4 + i] = KxVector3(f32(i) * 11.0f, f32(i * i), 1.0f);
    p->colour[s][0] = 0x80112233, p->colour[s][1] = 0x40ffeedd;
    p->draw.shader.state[s] = param;
  };
  moved(prev);
  // Only the previous state has changed so far, so any trace of it at rate 1 would show here.
  EXPECT_EQ(drawAt(1.0f), current) << "r = 1 draws the current state";
  const std::vector<u8> previous = drawAt(0.0f);
  EXPECT_NE(previous, current);
  // Now the current state holds what the previous one held, so drawing it at rate 1 must give the
  // bytes that rate 0 gave.
  moved(cur);
  EXPECT_EQ(drawAt(1.0f), previous) << "r = 0 drew the previous state";
}

}  // namespace
