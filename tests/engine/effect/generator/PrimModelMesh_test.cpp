// The primitive-model meshes: a type-6 particle played on the engine's
// effect road, built by each mesh builder into the recorder of a slice of a
// draw context, the packets' words and vertex bytes read back. Empty ranges
// and the divisions that would divide by zero draw nothing; the colour
// gradient, the open-edge fade with its corner order, the view-angle fade,
// the texture spread, the band's normals, the sphere's rings, caps and
// projection and the plane's lateral coordinates; the builders keep to the
// work the generator reserved, and two slices build at once.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorPolygonStrip.h"
#include "engine/effect/generator/cParticleGeneratorPrimModel.h"
#include "tests/engine/effect/generator/PacketProbe.h"

namespace {

namespace P = nDrawParam;
namespace Q = nPrimModelParam;
using G = cParticleGeneratorPrimModel;
using kxtest::billboard;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;
using kxtest::particleList;

constexpr f32 kPi = 3.14159265f;
constexpr s32 kKey = 100;

// A primitive vertex as the submissions write it.
struct MeshVertex {
  f32 x, y, z;
  u32 colour;
  s16 u, v;
  u16 base, param;
  s8 normal[3];
  u8 extra;
  s8 tangent[3];
  s8 shader;
};
static_assert(sizeof(MeshVertex) == 32);
using Packet = kxtest::ProbedVertices<MeshVertex>;

u64 divisions(u32 count, u32 repeat, u32 first, u32 last) {
  return u64(count) | u64(repeat) << 16 | u64(first) << 32 | u64(last) << 48;
}

// An entry's mesh: its shape word and its two division words.
struct Mesh {
  u64 shape = 0;
  u32 axis = 2;  // the height along Z
  u64 around = divisions(4, 0, 0, 3);
  u64 across = divisions(1, 0, 0, 0);
  bool fadeEdges = false;
  f32 fadeMin = 0.01f, fadeMax = 0.5f;
};

EflDrawBlock meshBlock(const Mesh& m) {
  EflDrawBlock d;
  d.u8at(Q::END - 1, 0);
  d.f32at(P::SIZE, 1.0f);
  d.u32at(P::COLOR_A, 0xffffffff).u32at(P::COLOR_B, 0xffffffff);
  const u64 w = m.shape | u64(m.axis) << 4;
  d.u32at(Q::SHAPE_WORD, u32(w)).u32at(Q::SHAPE_WORD + 4, u32(w >> 32));
  d.u32at(Q::AROUND, u32(m.around)).u32at(Q::AROUND + 4, u32(m.around >> 32));
  d.u32at(Q::ACROSS, u32(m.across)).u32at(Q::ACROSS + 4, u32(m.across >> 32));
  for (u32 i = 0; i < 3; ++i) d.f32at(Q::SCALE + 8 * i, 1.0f);
  // Fully seen up to fadeMin, unseen from fadeMax, linear between.
  d.f32at(Q::FADE_ANGLES, m.fadeMin).f32at(Q::FADE_ANGLES + 4, m.fadeMax);
  d.f32at(Q::FADE_EASE, 1.0f / 3.0f).f32at(Q::FADE_EASE + 4, 2.0f / 3.0f);
  if (m.fadeEdges) d.drawFlags(Q::DRAW_FADE_OPEN_EDGES);
  d.path(nEffectList::DRAW_TEXTURE_PATH[0], "effect\\sample\\spark");
  return d;
}

EflEntry meshEntry(const Mesh& m) {
  EflEntry e = billboard(
      EflEmitterBlock().capacity(4).baseScale(1, 0).countRange(1, 0).burstLength(1, 0).bursts(1, 0).childWord(0, 6), 0,
      0);
  e.type = 6;
  e.draw = meshBlock(m);
  return e;
}

cPrimModelDrawValues values(f32 r0, f32 r1, f32 h0, f32 h1, u32 first = 0xff204080, u32 second = 0xff204080) {
  cPrimModelDrawValues v;
  v.dimension[0] = r0, v.dimension[1] = r1, v.dimension[2] = h0, v.dimension[3] = h1;
  v.colour[0] = first, v.colour[1] = second;
  v.vertexParam = 0x12345;
  v.sortKey = kKey;
  v.vertexParamBase = 7;
  return v;
}

u32 alphaOf(const MeshVertex& v) { return v.colour >> 24; }

void expectAt(const MeshVertex& v, f32 x, f32 y, f32 z, f32 eps = 1e-5f) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

// What one builder call left: its packets, its result, and whether the
// bytes past the reserved work were left alone.
struct Built {
  std::vector<Packet> packets;
  u32 result = 0;
  bool workKept = true;
  u32 vertices() const {
    u32 n = 0;
    for (const Packet& p : packets) n += u32(p.vertices.size());
    return n;
  }
};

using Call = std::function<u32(const G*, cPrim*, const cPrimModelParticle*, void*)>;

Call plain(G::Builder b, const cPrimModelDrawValues& v, const KxMatrix& m = KxMatrix::IDENTITY) {
  return [=](const G* g, cPrim* prim, const cPrimModelParticle* p, void* work) { return (g->*b)(prim, p, work, m, v); };
}
Call faded(G::FadeBuilder b, const cPrimModelDrawValues& v, const KxVector3& eye,
           const KxMatrix& m = KxMatrix::IDENTITY) {
  return [=](const G* g, cPrim* prim, const cPrimModelParticle* p, void* work) {
    return (g->*b)(prim, p, work, m, v, eye);
  };
}

// The work the generator reserves, with guard bytes after it.
class Work {
 public:
  explicit Work(u32 bytes) : mBytes(bytes), mStore(bytes + kGuard + 16, kFill) {}
  void* data() { return mStore.data() + pad(); }
  bool kept() const {
    for (u32 i = 0; i < kGuard; ++i)
      if (mStore[pad() + mBytes + i] != kFill) return false;
    return true;
  }

 private:
  static constexpr u32 kGuard = 64;
  static constexpr u8 kFill = 0xa5;
  u32 pad() const { return u32((16 - reinterpret_cast<uintptr_t>(mStore.data()) % 16) % 16); }
  u32 mBytes;
  std::vector<u8> mStore;
};

// One builder call on the recorder of a slice of a fresh draw context.
Built buildOn(const G* g, const cPrimModelParticle* p, cDraw* slice, const Call& call) {
  Built out;
  sPrimitive* prims = sPrimitive::get();
  cPrim* prim = prims ? prims->getPrim(slice, g->getLayer(), 0x1200) : nullptr;
  EXPECT_NE(prim, nullptr);
  if (!prim) return out;
  const u32 before = prim->getList().getTopCount();
  Work work(g->calcWorkBytes());
  out.result = call(g, prim, p, work.data());
  out.workKept = work.kept();
  const cPrimTag* keys = prim->getList().getTopKeys();
  for (u32 k = before; k < prim->getList().getTopCount(); ++k) out.packets.emplace_back(*keys[k].packet);
  return out;
}

class PrimModelMeshTest : public kxtest::BundleParticleTest {
 protected:
  // Plays the mesh's entry until its one particle lives.
  bool start(const Mesh& m) {
    endUnit(mpUnit);
    mpUnit = play(particleList({meshEntry(m)}));
    frame();
    frame();
    mpGenerator = static_cast<G*>(generatorOf(mpUnit));
    mpParticle = mpGenerator ? static_cast<cPrimModelParticle*>(mpGenerator->getLiveHead()) : nullptr;
    EXPECT_NE(mpParticle, nullptr);
    return mpParticle;
  }
  Built build(const Call& call, u32 slice = 0) {
    cDraw draw;
    cDraw slices[2];
    draw.split(slices, 2);
    Built b = buildOn(mpGenerator, mpParticle, &slices[slice], call);
    EXPECT_TRUE(b.workKept) << "the builder wrote past the work the generator reserved";
    return b;
  }
  G* mpGenerator = nullptr;
  cPrimModelParticle* mpParticle = nullptr;
};

// ------------------------------------------------------------------ nothing to draw

TEST_F(PrimModelMeshTest, EmptyRangesAndDivisionsThatWouldDivideByZeroDrawNothing) {
  const cPrimModelDrawValues v = values(1, 2, 0, 1);
  const KxVector3 eye(0, 0, 100);
  struct Row {
    const char* name;
    u32 shape;
    u64 around, across;
  } rows[] = {
      {"segments 2 to 1", Q::SHAPE_BAND, divisions(4, 0, 2, 1), divisions(2, 0, 0, 1)},
      {"rows 3 to 2", Q::SHAPE_BAND, divisions(4, 0, 0, 3), divisions(4, 0, 3, 2)},
      {"no rows", Q::SHAPE_BAND, divisions(4, 0, 0, 3), divisions(0, 0, 0, 1)},
      {"plane, segments 2 to 1", Q::SHAPE_PLANE, divisions(4, 0, 2, 1), divisions(2, 0, 0, 1)},
      {"plane, rows 3 to 2", Q::SHAPE_PLANE, divisions(4, 0, 0, 3), divisions(4, 0, 3, 2)},
      {"plane of no divisions", Q::SHAPE_PLANE, divisions(0, 0, 0, 1), divisions(2, 0, 0, 1)},
      {"sphere, segments 2 to 1", Q::SHAPE_SPHERE, divisions(4, 0, 2, 1), divisions(4, 0, 0, 3)},
      {"sphere, rows 3 to 2", Q::SHAPE_SPHERE, divisions(4, 0, 0, 3), divisions(4, 0, 3, 2)},
      {"sphere of one ring", Q::SHAPE_SPHERE, divisions(4, 0, 0, 3), divisions(1, 0, 0, 0)},
      {"sphere of no rings", Q::SHAPE_SPHERE, divisions(4, 0, 0, 3), divisions(0, 0, 0, 1)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Mesh m;
    m.shape = r.shape | 1ull << 28;
    m.around = r.around, m.across = r.across;
    ASSERT_TRUE(start(m));
    std::vector<Call> calls;
    if (r.shape == Q::SHAPE_BAND) {
      calls = {plain(&G::buildBand, v), plain(&G::buildBandTextured, v), faded(&G::buildBandViewFade, v, eye),
               faded(&G::buildBandTexturedViewFade, v, eye)};
    } else if (r.shape == Q::SHAPE_PLANE) {
      calls = {plain(&G::buildPlane, v), plain(&G::buildPlaneTextured, v)};
    } else {
      calls = {plain(&G::buildSphere, v),
               plain(&G::buildSphereTextured, v),
               plain(&G::buildSphereProjected, v),
               faded(&G::buildSphereViewFade, v, eye),
               faded(&G::buildSphereTexturedViewFade, v, eye),
               faded(&G::buildSphereProjectedViewFade, v, eye)};
    }
    for (u32 k = 0; k < calls.size(); ++k) {
      const Built b = build(calls[k]);
      EXPECT_TRUE(b.packets.empty()) << "builder " << k;
      EXPECT_EQ(b.result, 0u) << "builder " << k;
    }
  }
}

// ------------------------------------------------------------------ cells and colours

TEST_F(PrimModelMeshTest, ABandIsOnePacketACellSegmentBySegmentWithItsParticlesBytes) {
  Mesh m;
  m.axis = 1;  // height along Y
  m.around = divisions(4, 0, 1, 2);
  m.across = divisions(2, 0, 0, 1);
  ASSERT_TRUE(start(m));
  KxMatrix at = KxMatrix::IDENTITY;
  at.m[3][0] = 10, at.m[3][1] = 20, at.m[3][2] = 30;
  const Built b = build(plain(&G::buildBand, values(1, 3, 0, 2), at));
  ASSERT_EQ(b.packets.size(), 4u);
  const u32 shader = u32(mpParticle->mState >> 48) & 0xff;
  // Segments 1 and 2 by rows 0 and 1; around indices -1024, 0, 1024.
  const f32 angle[3] = {-kPi / 2, 0, kPi / 2};
  const u32 order[4][2] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}};
  for (u32 c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    const Packet& p = b.packets[c];
    EXPECT_EQ(p.state & 0x1f, 3u) << "the polygon kind";
    EXPECT_EQ((p.state >> 16) & 0x3ff, 0u) << "no texture";
    EXPECT_EQ(p.state >> 32, mpParticle->drawWord >> 32);
    ASSERT_EQ(p.vertices.size(), 4u);
    EXPECT_EQ(p.indices, 6u);
    const u32 k = order[c][0] - 1, j = order[c][1];
    const u32 edge[4] = {k, k + 1, k, k + 1};
    const f32 frac[4] = {f32(j) / 2, f32(j) / 2, f32(j + 1) / 2, f32(j + 1) / 2};
    for (u32 i = 0; i < 4; ++i) {
      const MeshVertex& x = p.vertices[i];
      // Y is the height; Z the cosine term, X the sine term.
      const f32 radius = 1 + 2 * frac[i], height = 2 * frac[i];
      expectAt(x, 10 + radius * std::sin(angle[edge[i]]), 20 + height, 30 + radius * std::cos(angle[edge[i]]), 1e-3f);
      EXPECT_EQ(x.colour, 0xff204080u);
      EXPECT_EQ(x.base, 0x8007u);
      EXPECT_EQ(x.param, 0x2345u) << "the low 16 bits of the vertex parameter";
      EXPECT_EQ(u8(x.shader), u8(shader - 128));
      EXPECT_EQ(x.u, 0);
      EXPECT_EQ(x.v, 0);
    }
  }
}

TEST_F(PrimModelMeshTest, TheGradientWeightsTheRowsByItsMode) {
  struct Row {
    const char* name;
    u32 mode, midpoint;
    s32 weight[5];  // V at rows 0 to 4 of 4
  } rows[] = {
      {"linear", 1, 0, {0, 64, 128, 192, 256}},
      {"peak at 2", 2, 2, {0, 128, 256, 128, 0}},
      {"rise after 1", 3, 1, {0, 0, 85, 170, 256}},
      {"rise to 0", 4, 0, {0, 256, 256, 256, 256}},
      {"mode 7", 7, 0, {0, 256, 256, 256, 256}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Mesh m;
    m.shape = Q::SHAPE_BAND | u64(r.mode) << 16 | u64(r.midpoint) << 32;
    m.around = divisions(4, 0, 0, 0);
    m.across = divisions(4, 0, 0, 3);
    ASSERT_TRUE(start(m));
    ASSERT_EQ(mpParticle->gradientMode(), r.mode);
    const Built b = build(plain(&G::buildBand, values(1, 1, 0, 1, 0x00000000, 0xffffffff)));
    ASSERT_EQ(b.packets.size(), 4u);
    for (u32 j = 0; j <= 4; ++j) {
      const MeshVertex& x = j < 4 ? b.packets[j].vertices[0] : b.packets[3].vertices[2];
      const u32 c = u32(255 * r.weight[j]) >> 8;
      EXPECT_EQ(x.colour, c | c << 8 | c << 16 | c << 24) << "row " << j;
    }
  }
  // Mode 0 shows the first colour alone.
  Mesh m;
  m.around = divisions(4, 0, 0, 0);
  m.across = divisions(2, 0, 0, 1);
  ASSERT_TRUE(start(m));
  const Built b = build(plain(&G::buildBand, values(1, 1, 0, 1, 0x11223344, 0xffffffff)));
  ASSERT_EQ(b.packets.size(), 2u);
  for (const Packet& p : b.packets)
    for (const MeshVertex& x : p.vertices) EXPECT_EQ(x.colour, 0x11223344u);
}

// ------------------------------------------------------------------ open edges

// The alphas of a packet's vertices, in the order sent.
std::vector<u32> alphas(const Packet& p) {
  std::vector<u32> a;
  for (const MeshVertex& v : p.vertices) a.push_back(alphaOf(v));
  return a;
}

TEST_F(PrimModelMeshTest, OpenEdgesFadeAndTheNamedCornerCellsTurnTheirOrder) {
  using A = std::vector<u32>;
  const A none = {255, 255, 255, 255};
  struct Row {
    const char* name;
    u32 shape;
    u64 around, across;
    bool fade;
    std::vector<A> cells;  // in walk order
  } rows[] = {
      // One segment, one row: both rules name it; P1 P3 P0 P2 with P0-P2 faded.
      {"open band, single cell", Q::SHAPE_BAND, divisions(4, 0, 0, 0), divisions(1, 0, 0, 0), true, {{0, 255, 0, 0}}},
      {"the same without the fade", Q::SHAPE_BAND, divisions(4, 0, 0, 0), divisions(1, 0, 0, 0), false, {none}},
      // Segments 0 to 2 of 4 (open) by rows 0 to 1: first cell turned, last turned.
      {"open band",
       Q::SHAPE_BAND,
       divisions(4, 0, 0, 2),
       divisions(2, 0, 0, 1),
       true,
       {{0, 255, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 255}, {255, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 255, 0}}},
      // The full circle has no sides to fade; a single row fades its first edge.
      {"closed band",
       Q::SHAPE_BAND,
       divisions(4, 0, 0, 3),
       divisions(1, 0, 0, 0),
       true,
       {{0, 255, 0, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}}},
      {"closed band of two rows",
       Q::SHAPE_BAND,
       divisions(4, 0, 0, 3),
       divisions(2, 0, 0, 1),
       true,
       {{0, 255, 0, 255}, {255, 255, 0, 0}, {0, 0, 255, 255}, {255, 255, 0, 0}, {0, 0, 255, 255}, {255, 255, 0, 0},
        {0, 0, 255, 255}, {255, 0, 255, 0}}},
      // The plane's sides are always open.
      {"plane over the whole width",
       Q::SHAPE_PLANE,
       divisions(2, 0, 0, 1),
       divisions(1, 0, 0, 0),
       true,
       {{0, 255, 0, 0}, {0, 0, 0, 255}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Mesh m;
    m.shape = r.shape;
    m.around = r.around, m.across = r.across, m.fadeEdges = r.fade;
    ASSERT_TRUE(start(m));
    const Built b = build(plain(r.shape == Q::SHAPE_PLANE ? &G::buildPlane : &G::buildBand, values(1, 2, 0, 1)));
    ASSERT_EQ(b.packets.size(), r.cells.size());
    for (u32 c = 0; c < r.cells.size(); ++c) EXPECT_EQ(alphas(b.packets[c]), r.cells[c]) << "cell " << c;
  }
}

TEST_F(PrimModelMeshTest, TheTurnedOrderSendsP1P3P0P2) {
  Mesh m;
  m.around = divisions(4, 0, 0, 0);
  m.across = divisions(1, 0, 0, 0);
  m.fadeEdges = true;
  ASSERT_TRUE(start(m));
  const Built b = build(plain(&G::buildBand, values(1, 2, 0, 1)));
  ASSERT_EQ(b.packets.size(), 1u);
  // Z is the height: points at around indices -2048 (x -r) and -1024 (y -r).
  const auto& x = b.packets[0].vertices;
  expectAt(x[0], 0, -1, 0);  // P1
  expectAt(x[1], 0, -2, 1);  // P3
  expectAt(x[2], -1, 0, 0);  // P0
  expectAt(x[3], -2, 0, 1);  // P2
}

TEST_F(PrimModelMeshTest, SphereCapsFadeTheirRingPointsAndItsCornerRuleIsTheBandsMirror) {
  Mesh m;
  m.shape = Q::SHAPE_SPHERE;
  m.around = divisions(4, 0, 0, 1);  // open
  m.across = divisions(4, 0, 0, 3);
  m.fadeEdges = true;
  ASSERT_TRUE(start(m));
  const Built b = build(plain(&G::buildSphere, values(1, 0, 1, 0)));
  // Top cap, two rings of cells, bottom cap; two segments each.
  ASSERT_EQ(b.packets.size(), 8u);
  using A = std::vector<u32>;
  const std::vector<A> want = {
      {0, 255, 255}, {255, 255, 0},                // top: edge k of the first, k + 1 of the last
      {0, 255, 0, 255}, {255, 0, 255, 0},          // ring 1: sides only (not the first drawn row)
      {0, 255, 0, 255}, {255, 0, 255, 0},          // ring 2: the same
      {0, 255, 255}, {255, 0, 255},                // bottom
  };
  for (u32 c = 0; c < want.size(); ++c) EXPECT_EQ(alphas(b.packets[c]), want[c]) << "packet " << c;
  // Starting at the bottom cap's ring fades both its ring points.
  m.across = divisions(4, 0, 3, 3);
  ASSERT_TRUE(start(m));
  const Built bottom = build(plain(&G::buildSphere, values(1, 0, 1, 0)));
  ASSERT_EQ(bottom.packets.size(), 2u);
  EXPECT_EQ(alphas(bottom.packets[0]), (A{0, 0, 255}));
  EXPECT_EQ(alphas(bottom.packets[1]), (A{0, 0, 255}));
  // Rings 1 to 2 of a full circle: the last segment's first-ring cell turns.
  m.around = divisions(4, 0, 0, 3);
  m.across = divisions(4, 0, 1, 2);
  ASSERT_TRUE(start(m));
  const Built middle = build(plain(&G::buildSphere, values(1, 0, 1, 0)));
  ASSERT_EQ(middle.packets.size(), 8u);
  EXPECT_EQ(alphas(middle.packets[0]), (A{0, 0, 255, 255})) << "ring 1, segment 0";
  EXPECT_EQ(alphas(middle.packets[3]), (A{0, 255, 0, 255})) << "ring 1, segment 3: P1 P3 P0 P2";
  EXPECT_EQ(alphas(middle.packets[4]), (A{255, 0, 255, 0})) << "ring 2, segment 0: P1 P3 P0 P2";
  EXPECT_EQ(alphas(middle.packets[7]), (A{255, 255, 0, 0})) << "ring 2, segment 3";
}

// ------------------------------------------------------------------ view fade

TEST_F(PrimModelMeshTest, TheViewFadeFollowsTheAngleToEachPointsNormal) {
  // A flat disc: every normal is the height axis (Z); r0 0, h0 = h1.
  struct Row {
    const char* name;
    u32 flags;  // shape word bits 28-31
    KxVector3 eye;
    f32 maxAngle;
    u32 alpha;
  } rows[] = {
      {"facing the camera", 1, KxVector3(0, 0, 1000), 0.5f, 255},
      {"inverted", 1 | 4, KxVector3(0, 0, 1000), 0.5f, 0},
      {"from behind, two-sided", 1, KxVector3(0, 0, -1000), 0.5f, 255},
      {"from behind, one-sided", 1 | 2, KxVector3(0, 0, -1000), 3.0f, 0},
      {"edge on", 1, KxVector3(1000, 0, 0), 0.5f, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Mesh m;
    m.shape = Q::SHAPE_BAND | u64(r.flags) << 28;
    m.around = divisions(4, 0, 0, 3);
    m.across = divisions(2, 0, 0, 1);
    m.fadeMax = r.maxAngle;
    ASSERT_TRUE(start(m));
    const Built b = build(faded(&G::buildBandViewFade, values(0, 2, 1, 1), r.eye));
    ASSERT_EQ(b.packets.size(), 8u);
    for (const Packet& p : b.packets)
      for (const MeshVertex& x : p.vertices) EXPECT_EQ(alphaOf(x), r.alpha);
  }
}

TEST_F(PrimModelMeshTest, BandNormalsAreRadialForACylinderAndTiltedForACone) {
  // The point at around index 0 of a band with Z as its height lies on +X;
  // an eye far along the expected normal from it sees it fully, and the
  // opposite point (index 2048) faces away.
  const f32 s = std::sqrt(0.5f);
  struct Row {
    const char* name;
    f32 r0, r1, h0, h1;
    KxVector3 normal;
  } rows[] = {
      {"cylinder", 1, 1, 0, 1, KxVector3(1, 0, 0)},
      {"cone narrowing upward (rho 1, eta 1)", 2, 1, 0, 1, KxVector3(s, 0, s)},
      {"cone narrowing downward (rho 1, eta -1)", 2, 1, 1, 0, KxVector3(s, 0, -s)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Mesh m;
    m.shape = Q::SHAPE_BAND | u64(1 | 2) << 28;  // one-sided
    m.around = divisions(4, 0, 0, 3);
    m.across = divisions(1, 0, 0, 0);
    m.fadeMax = 0.3f;
    ASSERT_TRUE(start(m));
    const KxVector3 eye = KxVector3(r.r0, 0, r.h0) + r.normal * 10000.0f;
    const Built b = build(faded(&G::buildBandViewFade, values(r.r0, r.r1, r.h0, r.h1), eye));
    ASSERT_EQ(b.packets.size(), 4u);
    // Segment 2 runs from index 0 to 1024, segment 0 from -2048 to -1024.
    EXPECT_EQ(alphaOf(b.packets[2].vertices[0]), 255u) << "row A at index 0";
    EXPECT_EQ(alphaOf(b.packets[2].vertices[2]), 255u) << "row B at index 0";
    EXPECT_EQ(alphaOf(b.packets[0].vertices[0]), 0u) << "index 2048 faces away";
    EXPECT_EQ(alphaOf(b.packets[2].vertices[1]), 0u) << "index 1024 is turned a quarter away";
  }
}

TEST_F(PrimModelMeshTest, AVertexBetweenTheRowsMixesItsEdgesFactors) {
  // A cylinder seen from +X: row A lies beside the eye, row B high above it.
  Mesh m;
  m.shape = Q::SHAPE_BAND | 1ull << 28;
  m.around = divisions(4, 0, 2, 2);
  m.across = divisions(4, 0, 0, 3);
  m.fadeMin = 0.0f, m.fadeMax = kPi / 2;
  ASSERT_TRUE(start(m));
  const KxVector3 eye(11, 0, 0);
  const Built b = build(faded(&G::buildBandViewFade, values(1, 1, 0, 10), eye));
  ASSERT_EQ(b.packets.size(), 4u);
  // Row A sees the eye along its normal (256); row B at atan(10 / 10) = 45 degrees (128).
  const s32 gA = 256, gB = 128;
  for (u32 j = 0; j < 4; ++j) {
    const s32 t8 = s32(f32(j) * 0.25f * 256.0f);
    const u32 factor = u32(gA + (((gB - gA) * t8) >> 8));
    EXPECT_NEAR(f64(alphaOf(b.packets[j].vertices[0])), f64((255 * factor) >> 8), 1.0) << "row " << j;
  }
}

// ------------------------------------------------------------------ texture

// A vertex's texture coordinates as fractions.
std::array<f32, 2> uvOf(const MeshVertex& v) { return {f32(v.u) / 4096.0f, f32(v.v) / 4096.0f}; }

TEST_F(PrimModelMeshTest, TheTextureSpreadsOverSegmentsAndRowsByTheirAbsoluteIndex) {
  struct Row {
    const char* name;
    u64 around, across;
    f32 a0, a1, b0, b1;  // of the first cell
  } rows[] = {
      {"around 3 from segment 5", divisions(8, 3, 5, 5), divisions(1, 0, 0, 0), 0.25f, 0.5f, 0, 1},
      {"across 1 from row 3", divisions(8, 0, 5, 5), divisions(4, 1, 3, 3), 0, 1, 0.5f, 1},
      {"no spread", divisions(8, 0, 0, 0), divisions(1, 0, 0, 0), 0, 1, 0, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Mesh m;
    m.shape = Q::SHAPE_TEXTURED_BAND;
    m.around = r.around, m.across = r.across;
    ASSERT_TRUE(start(m));
    const Built b = build(plain(&G::buildBandTextured, values(1, 2, 0, 1)));
    ASSERT_EQ(b.packets.size(), 1u);
    const Packet& p = b.packets[0];
    const f32 want[4][2] = {{r.a0, r.b0}, {r.a1, r.b0}, {r.a0, r.b1}, {r.a1, r.b1}};
    for (u32 i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(uvOf(p.vertices[i])[0], want[i][0]) << "u of P" << i;
      EXPECT_FLOAT_EQ(uvOf(p.vertices[i])[1], want[i][1]) << "v of P" << i;
    }
  }
}

TEST_F(PrimModelMeshTest, ATexturedPacketCarriesTheRecordersTextureAndTheTurnedRectangleSwapsTheDirections) {
  Mesh m;
  m.shape = Q::SHAPE_TEXTURED_PLANE;
  m.around = divisions(2, 1, 0, 0);
  m.across = divisions(1, 0, 0, 0);
  ASSERT_TRUE(start(m));
  mpParticle->pattern.word |= P::PATTERN_ROTATE;
  cDraw draw;
  cDraw slices[2];
  draw.split(slices, 2);
  cPrim* prim = sPrimitive::get()->getPrim(&slices[0], mpGenerator->getLayer(), 0x1200);
  ASSERT_NE(prim, nullptr);
  prim->mTextureIndex = 9;
  const Built b = buildOn(mpGenerator, mpParticle, &slices[0], plain(&G::buildPlaneTextured, values(1, 1, 0, 1)));
  ASSERT_EQ(b.packets.size(), 1u);
  EXPECT_EQ((b.packets[0].state >> 16) & 0x3ff, 9u);
  // Turned: around runs along v (0 to 1/2), across along u from 1 to 0.
  const f32 want[4][2] = {{1, 0}, {1, 0.5f}, {0, 0}, {0, 0.5f}};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(uvOf(b.packets[0].vertices[i])[0], want[i][0]) << "u of P" << i;
    EXPECT_FLOAT_EQ(uvOf(b.packets[0].vertices[i])[1], want[i][1]) << "v of P" << i;
  }
  prim->mTextureIndex = 0;
}

// ------------------------------------------------------------------ sphere and plane

TEST_F(PrimModelMeshTest, SphereRingsLieAtTheirLatitudes) {
  const u32 want[5] = {0, 512, 1024, 1536, 2048};
  for (u32 k = 0; k <= 4; ++k) EXPECT_EQ(G::calcLatitudeIndex(k, 4), want[k]) << "ring " << k;
  EXPECT_EQ(G::calcLatitudeIndex(4, 2), 0u) << "modulo a full turn";
  // Through the builder: rings 1 to 4 of a unit sphere (Z the height), the
  // last drawn row past the bottom cap.
  Mesh m;
  m.shape = Q::SHAPE_SPHERE;
  m.around = divisions(4, 0, 2, 2);  // around indices 0 and 1024
  m.across = divisions(4, 0, 1, 4);
  ASSERT_TRUE(start(m));
  const Built b = build(plain(&G::buildSphere, values(1, 0, 1, 0)));
  ASSERT_EQ(b.packets.size(), 4u);
  EXPECT_EQ(b.packets[2].vertices.size(), 3u) << "ring 3 is the bottom cap";
  auto sinOf = [](u32 i) { return gKxSinTable[i & 4095]; };
  auto cosOf = [](u32 i) { return gKxSinTable[(i + 1024) & 4095]; };
  const u32 firstRing[4] = {1, 2, 3, 4};
  for (u32 c = 0; c < 4; ++c) {
    const u32 lat = want[firstRing[c]];
    const MeshVertex& x = b.packets[c].vertices[0];
    EXPECT_FLOAT_EQ(x.x, sinOf(lat) * cosOf(0)) << "ring " << firstRing[c];
    EXPECT_FLOAT_EQ(x.z, cosOf(lat)) << "ring " << firstRing[c];
  }
  expectAt(b.packets[2].vertices[2], 0, 0, -1);  // the bottom pole
}

TEST_F(PrimModelMeshTest, ASphereDrawsItsCapsOnlyWhenItsRowsReachThePoles) {
  const u32 white = 0xffffffff;
  struct Row {
    const char* name;
    u64 across;
    u32 caps, cells;
  } rows[] = {
      {"rows 0 to M - 1", divisions(4, 0, 0, 3), 8, 8},
      {"rows 1 to M - 2", divisions(4, 0, 1, 2), 0, 8},
      {"two rings", divisions(2, 0, 0, 1), 8, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Mesh m;
    m.shape = Q::SHAPE_SPHERE | 2ull << 16;  // peak gradient
    m.around = divisions(4, 0, 0, 3);
    m.across = r.across;
    ASSERT_TRUE(start(m));
    const Built b = build(plain(&G::buildSphere, values(2, 0, 2, 0, 0, white)));
    u32 caps = 0, cells = 0;
    for (const Packet& p : b.packets) {
      if (p.vertices.size() == 3) {
        ++caps;
        EXPECT_EQ(p.indices, 6u) << "three vertices plus three, down to even";
      } else {
        ++cells;
      }
    }
    EXPECT_EQ(caps, r.caps);
    EXPECT_EQ(cells, r.cells);
  }
  // The top cap: ring 1's edge k, the pole, edge k + 1; the pole in col(0).
  Mesh m;
  m.shape = Q::SHAPE_SPHERE | 1ull << 16;
  m.around = divisions(4, 0, 0, 3);
  m.across = divisions(4, 0, 0, 0);
  ASSERT_TRUE(start(m));
  const Built b = build(plain(&G::buildSphere, values(2, 0, 2, 0, 0, white)));
  ASSERT_EQ(b.packets.size(), 4u);
  const auto& x = b.packets[0].vertices;
  expectAt(x[1], 0, 0, 2);
  EXPECT_EQ(x[1].colour, 0u);
  EXPECT_EQ(x[0].colour, 0x3f3f3f3fu) << "col(1) of mode 1 over 4 rings";
  const f32 r = 2 * gKxSinTable[512];
  expectAt(x[0], -r, 0, 2 * gKxSinTable[1536], 1e-5f);
  expectAt(x[2], 0, -r, 2 * gKxSinTable[1536], 1e-5f);
}

TEST_F(PrimModelMeshTest, AProjectedSpherePlacesItsEquatorOnTheRectanglesEdges) {
  Mesh m;
  m.shape = Q::SHAPE_TEXTURED_SPHERE | 1ull << 56;
  m.around = divisions(4, 0, 0, 3);
  m.across = divisions(4, 0, 2, 2);  // the cells below the equator ring
  ASSERT_TRUE(start(m));
  const Built b = build(plain(&G::buildSphereProjected, values(1, 0, 1, 0)));
  ASSERT_EQ(b.packets.size(), 4u);
  // Segment 2 runs from longitude index 0 to 1024.
  const auto& x = b.packets[2].vertices;
  // The table's sines of a half turn are not exactly 0: one 4096th apart.
  constexpr f32 kStep = 1.5f / 4096.0f;
  EXPECT_NEAR(uvOf(x[0])[0], 0.5f, kStep);
  EXPECT_NEAR(uvOf(x[0])[1], 1.0f, kStep);
  EXPECT_NEAR(uvOf(x[1])[0], 1.0f, kStep);
  EXPECT_NEAR(uvOf(x[1])[1], 0.5f, kStep);
  // A rectangle turned a quarter turn is mapped as if it were not.
  mpParticle->pattern.word |= P::PATTERN_ROTATE;
  const Built turned = build(plain(&G::buildSphereProjected, values(1, 0, 1, 0)));
  ASSERT_EQ(turned.packets.size(), 4u);
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(turned.packets[2].vertices[i].u, x[i].u) << i;
    EXPECT_EQ(turned.packets[2].vertices[i].v, x[i].v) << i;
  }
  // A cap's pole sits at the rectangle's middle.
  m.across = divisions(4, 0, 0, 0);
  ASSERT_TRUE(start(m));
  const Built cap = build(plain(&G::buildSphereProjected, values(1, 0, 1, 0)));
  ASSERT_EQ(cap.packets.size(), 4u);
  EXPECT_FLOAT_EQ(uvOf(cap.packets[0].vertices[1])[0], 0.5f);
  EXPECT_FLOAT_EQ(uvOf(cap.packets[0].vertices[1])[1], 0.5f);
}

TEST_F(PrimModelMeshTest, ASpreadSpheresPoleTakesTheMiddleOfItsCell) {
  Mesh m;
  m.shape = Q::SHAPE_TEXTURED_SPHERE;
  m.around = divisions(4, 3, 1, 1);
  m.across = divisions(4, 3, 0, 0);
  ASSERT_TRUE(start(m));
  const Built b = build(plain(&G::buildSphereTextured, values(1, 0, 1, 0)));
  ASSERT_EQ(b.packets.size(), 1u);
  const auto& x = b.packets[0].vertices;
  const f32 want[3][2] = {{0.25f, 0.25f}, {0.375f, 0}, {0.5f, 0.25f}};
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(uvOf(x[i])[0], want[i][0]) << i;
    EXPECT_FLOAT_EQ(uvOf(x[i])[1], want[i][1]) << i;
  }
}

TEST_F(PrimModelMeshTest, APlanesLateralCoordinatesRunAcrossItsWidth) {
  Mesh m;
  m.shape = Q::SHAPE_PLANE;  // Z the height: the lateral axis is Y
  m.around = divisions(4, 0, 0, 3);
  m.across = divisions(1, 0, 0, 0);
  ASSERT_TRUE(start(m));
  const Built b = build(plain(&G::buildPlane, values(1, 2, 0, 3)));
  ASSERT_EQ(b.packets.size(), 4u);
  const f32 s[5] = {-0.5f, -0.25f, 0, 0.25f, 0.5f};
  for (u32 c = 0; c < 4; ++c) {
    const auto& x = b.packets[c].vertices;
    expectAt(x[0], 0, s[c], 0);
    expectAt(x[1], 0, s[c + 1], 0);
    expectAt(x[2], 0, 2 * s[c], 3);
    expectAt(x[3], 0, 2 * s[c + 1], 3);
  }
}

// ------------------------------------------------------------------ slices and submission

TEST_F(PrimModelMeshTest, TwoSlicesBuildTheSameMeshAtOnce) {
  Mesh m;
  m.shape = Q::SHAPE_TEXTURED_SPHERE | 1ull << 28;
  m.around = divisions(8, 1, 0, 7);
  m.across = divisions(6, 1, 0, 5);
  m.fadeEdges = true;
  ASSERT_TRUE(start(m));
  ASSERT_GE(sPrimitive::get()->getRecorderNum(), 2u);
  const Call call = faded(&G::buildSphereTexturedViewFade, values(1, 0, 1, 0, 0x80ffffff, 0xff00ff00), KxVector3(3, 2, 9));
  cDraw draw;
  cDraw slices[2];
  draw.split(slices, 2);
  Built built[2];
  for (u32 round = 0; round < 4; ++round) {
    std::thread a([&] { built[0] = buildOn(mpGenerator, mpParticle, &slices[0], call); });
    std::thread c([&] { built[1] = buildOn(mpGenerator, mpParticle, &slices[1], call); });
    a.join();
    c.join();
    ASSERT_EQ(built[0].packets.size(), 8u * 6u);
    ASSERT_EQ(built[1].packets.size(), built[0].packets.size());
    for (u32 k = 0; k < built[0].packets.size(); ++k)
      EXPECT_EQ(std::memcmp(built[0].packets[k].vertices.data(), built[1].packets[k].vertices.data(),
                            32 * built[0].packets[k].vertices.size()),
                0);
    EXPECT_TRUE(built[0].workKept && built[1].workKept);
  }
  frame();
}

TEST_F(PrimModelMeshTest, ARefusedKeyDropsThePacketsAndTheBuilderSaysSo) {
  Mesh m;
  m.around = divisions(4, 0, 0, 3);
  ASSERT_TRUE(start(m));
  cPrimModelDrawValues v = values(1, 2, 0, 1);
  v.sortKey = -1;
  const Built b = build(plain(&G::buildBand, v));
  EXPECT_TRUE(b.packets.empty());
  EXPECT_EQ(b.result, u32(PRIM_NEGATIVE_KEY));
  v.sortKey = 40000;
  const Built clamped = build(plain(&G::buildBand, v));
  ASSERT_EQ(clamped.packets.size(), 4u);
  EXPECT_EQ(clamped.result, 0u);
}

// A mesh of 256 x 65,535 cells ends its walk at the first packet the
// recorder has no room for, instead of trying the other sixteen million.
TEST_F(PrimModelMeshTest, AWalkEndsWhenTheRecorderIsFull) {
  Mesh m;
  m.around = divisions(256, 0, 0, 255);
  m.across = divisions(0xffff, 0, 0, 0xfffe);
  ASSERT_TRUE(start(m));
  const Built b = build(plain(&G::buildBand, values(1, 2, 0, 1)));
  EXPECT_TRUE(b.result == PRIM_LIST_FULL || b.result == PRIM_NO_BUFFER) << b.result;
  EXPECT_FALSE(b.packets.empty());
  frame();
}

// The textured submission on its own: 4.12 texture coordinates, and the
// normal, tangent and normal extra byte only with the normal flag.
TEST_F(PrimModelMeshTest, TheTexturedSubmissionWritesTheNormalOnlyWithItsFlag) {
  cDraw draw;
  cDraw slices[2];
  draw.split(slices, 2);
  cPrim* prim = sPrimitive::get()->getPrim(&slices[0], 5, 0x1200);
  ASSERT_NE(prim, nullptr);
  prim->mTextureIndex = 0x2a;
  cParticleWorkVertex w[3] = {};
  for (u32 i = 0; i < 3; ++i) {
    w[i].x = f32(i), w[i].colour = 0x01020304u * (i + 1);
    w[i].u = 0.5f * f32(i), w[i].v = -0.25f;
    w[i].param = s16(-1 - s32(i));
    w[i].normal = KxVector4(1, -1, 0.5f, 0);
    w[i].tangent = KxVector4(0, 1, -0.5f, 0);
    w[i].normalExtra = 0x33;
  }
  const u32 before = prim->getList().getTopCount();
  for (u32 flag : {0u, 1u}) {
    SCOPED_TRACE(flag);
    EXPECT_EQ(cParticleGeneratorPolygonStrip::addTextureVertices(prim, w, 3, 0x55ull << 32 | 0x1f, 3, 200, 0x90, flag),
              0u);
  }
  ASSERT_EQ(prim->getList().getTopCount(), before + 2);
  for (u32 flag : {0u, 1u}) {
    const Packet p(*prim->getList().getTopKeys()[before + flag].packet);
    EXPECT_EQ(p.state, 0x55ull << 32 | 0x2aull << 16 | 3);
    ASSERT_EQ(p.vertices.size(), 3u);
    for (u32 i = 0; i < 3; ++i) {
      const MeshVertex& x = p.vertices[i];
      EXPECT_EQ(x.u, s16(2048 * i));
      EXPECT_EQ(x.v, s16(-1024));
      EXPECT_EQ(x.base, 0x8003u);
      EXPECT_EQ(x.param, u16(-1 - s32(i)));
      EXPECT_EQ(u8(x.shader), 0x10u);
      const s8 normal[3] = {flag ? s8(127) : s8(0), flag ? s8(-127) : s8(0), flag ? s8(63) : s8(0)};
      const s8 tangent[3] = {0, flag ? s8(127) : s8(0), flag ? s8(-63) : s8(0)};
      for (u32 k = 0; k < 3; ++k) {
        EXPECT_EQ(x.normal[k], normal[k]) << k;
        EXPECT_EQ(x.tangent[k], tangent[k]) << k;
      }
      EXPECT_EQ(x.extra, flag ? 0x33u : 0u);
    }
  }
  EXPECT_EQ(cParticleGeneratorPolygonStrip::addTextureVertices(prim, w, 3, 0, 0, -2, 0, 0), u32(PRIM_NEGATIVE_KEY));
  prim->mTextureIndex = 0;
  frame();
}

}  // namespace
