// The polygon family's draw in the unit's own draw on the game's main
// system: a unit notes the sprite packets its generators add to the
// recorder of the game camera's draw context, and the tests read their
// vertices: one quad a particle lying in its plane, cut into cells near the
// camera, turned toward the viewer by a camera-facing type, textured by its
// pattern frame or its scroll, and lit quads carrying their normal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cGeneratorBlock.h"
#include "engine/effect/generator/cParticleDirRecord.h"
#include "engine/effect/generator/cParticleGeneratorPolygon.h"
#include "engine/effect/generator/cParticleGeneratorTypes.h"
#include "engine/effect/generator/nParticleHelper.h"
#include "engine/model/rModel.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "engine/model/uModel.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"
#include "tests/engine/effect/generator/PacketProbe.h"
#include "tests/support/KxTestFileRoot.h"

// A sprite vertex as the polygons write it.
struct PolygonVertex {
  // The field order and widths are the packed vertex layout: position in bytes 0 to 11, colour at
  // 12, u at 16, v at 18, colourBytes from 24, 32 bytes in all with no padding. Changing a width
  // shifts the fields behind it.
  f32 x, y, z;
  // Alpha sits in the top byte, which the fade test reads with a shift by 24.
  u32 colour;
  // Signed 4.12 fixed point: 4096 is one whole texture and -2048 half a texture below zero, so the
  // range runs from -8 to just under 8.
  s16 u, v;
  u16 bias, shader;
  // On a lit quad, bytes 0 to 2 hold the normal and byte 4 the tangent's x, as signed bytes with
  // 127 for 1.0; byte 3 is 1 when the pattern is mirrored in U. An unlit quad leaves these at 0.
  u8 colourBytes[8];
};

// A unit that keeps the packets its draw in viewport 0 added.
class uPolygonProbeEffect : public kxtest::PacketProbe<kxtest::ProbedVertices<PolygonVertex>> {
  KX_DECLARE_DTI(uPolygonProbeEffect)
 public:
  using Vertex = PolygonVertex;
  using Packet = kxtest::ProbedVertices<Vertex>;
};
KX_DEFINE_DTI(uPolygonProbeEffect, uEffect, 0);

namespace {

namespace P = nDrawParam;
namespace Q = nPolygonParam;
using kxtest::billboard;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;
using kxtest::particleList;

constexpr const char* kSpark = "effect\\sample\\spark";
// cameraAt() measures its distance from this point along -Z, so cameraAt(700) restores the view
// that the tests start from.
const KxVector3 kAt(0, 200, 0);  // 700 in front of the game camera

// Quads of 10 x 6 units across +Z (facing the game camera), no pattern.
EflDrawBlock quadBlock(u32 mode = 4, u32 colour = 0xffffffff) {
  EflDrawBlock d;
  d.passMask(1);
  d.path(nEffectList::DRAW_TEXTURE_PATH[0], kSpark);
  d.u32at(P::COLOR_A, colour).f32at(P::SIZE, 1.0f);
  // WIDTH and HEIGHT are half extents: 5 and 3 give the 10 x 6 quad. The mode word is shared, so
  // callers OR further bits into the mode argument, such as the cut count in its top byte or the
  // facing bits.
  d.u32at(Q::MODE, mode | 6u << 8).f32at(Q::WIDTH, 5.0f).f32at(Q::HEIGHT, 3.0f);
  for (u32 i = 0; i < 4; ++i) d.f32at(Q::CORNER_FACTORS + 4 * i, 1.0f);
  return d;
}

// One burst of n particles, so without cuts the packet count equals the number of visible
// particles. The defaults are the plain polygon, four particles and a level-of-detail kind under
// which the tests expect no thinning.
EflEntry quads(const EflDrawBlock& d, u8 type = 2, u16 n = 4, u32 lodKind = 6) {
  EflEntry e = billboard(
      EflEmitterBlock().capacity(16).baseScale(1, 0).countRange(n, 0).burstLength(1, 0).bursts(1, 0).childWord(0, lodKind),
      0, 0);
  // The entry starts as a billboard; the type and the draw block are replaced afterwards, so both
  // must be set after billboard() has filled the entry.
  e.type = type;
  e.draw = d;
  return e;
}

KxVector3 at(const uPolygonProbeEffect::Vertex& v) { return KxVector3(v.x, v.y, v.z); }

class PolygonGeneratorTest : public kxtest::ProbeDrawTest<uPolygonProbeEffect> {
 protected:
  uFreeCamera* camera() {
    sCamera* cameras = sCamera::get();
    return kxCast<uFreeCamera>(cameras->getViewport(0)->mpCamera.get());
  }
  // Moves the camera of viewport 0, which the tests share, so a test that moves it ends with
  // cameraAt(700). The ASSERT here leaves this helper, not the calling test.
  void cameraAt(f32 distance) {
    uFreeCamera* cam = camera();
    ASSERT_NE(cam, nullptr);
    cam->mCameraPos = kAt + KxVector3(0, 0, -distance);
    cam->mTargetPos = kAt;
  }
};

// Entry type 2 leads to two classes, and the lite flag decides between them; the other tests
// choose the class the same way through e.lite.
TEST(PolygonGeneratorTypes, TheEntryTypesBuildTheirPolygonClasses) {
  EXPECT_EQ(nParticleGeneratorType::getGeneratorClass(2, false), &cParticleGeneratorPolygon::DTI);
  EXPECT_EQ(nParticleGeneratorType::getGeneratorClass(2, true), &cParticleGeneratorLitePolygon::DTI);
  EXPECT_EQ(nParticleGeneratorType::getGeneratorClass(23, false), &cParticleGeneratorAxisPolygon::DTI);
}

// A value within -1 to 1 stays as it is, both ends included. Beyond that, whole textures are taken
// off until it lies on the other side of zero: 2.5 loses 3 and gives -0.5, -3.25 gains 4 and gives
// 0.75.
TEST(PolygonGeneratorScroll, AScrollWrapsIntoOneTextureOfZero) {
  struct Row {
    f32 in, out;
  } rows[] = {{1.5f, -0.5f}, {-1.5f, 0.5f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {2.5f, -0.5f}, {-3.25f, 0.75f}};
  for (const Row& r : rows) EXPECT_FLOAT_EQ(cParticleGeneratorPolygon::wrapScroll(r.in), r.out) << r.in;
}

TEST(PolygonGeneratorCells, TheCellsTileTheQuadAndEndOnItsCorners) {
  cPrimSpriteVertex q[4] = {};
  // Each row is x, y, z, u, v, in the order top left, top right, bottom left, bottom right. The
  // quad is 9 units wide and high, so three cells a side are 3 units each.
  const f32 corners[4][5] = {{0, 10, 0, 0, 0}, {9, 10, 0, 1, 0}, {0, 1, 0, 0, 1}, {9, 1, 0, 1, 1}};
  for (u32 i = 0; i < 4; ++i) {
    q[i].x = corners[i][0], q[i].y = corners[i][1], q[i].z = corners[i][2], q[i].u = corners[i][3],
    q[i].v = corners[i][4];
    q[i].value = 0xff102030;
  }
  // n counts the cuts, not the cells: 2 cuts give 3 cells a side, hence the loops up to and
  // including n. For row 1, column 2 the cell runs from x 6 to 9 and from y 7 down to 4.
  const u32 n = 2;
  for (u32 row = 0; row <= n; ++row) {
    for (u32 column = 0; column <= n; ++column) {
      cPrimSpriteVertex c[4];
      cParticleGeneratorPolygon::subdivisionCell(q, n, row, column, c);
      SCOPED_TRACE(testing::Message() << row << "," << column);
      EXPECT_FLOAT_EQ(c[0].x, 3.0f * column);
      EXPECT_FLOAT_EQ(c[1].x, 3.0f * (column + 1));
      EXPECT_FLOAT_EQ(c[0].y, 10.0f - 3.0f * row);
      EXPECT_FLOAT_EQ(c[2].y, 10.0f - 3.0f * (row + 1));
      EXPECT_FLOAT_EQ(c[3].u, (column + 1) / 3.0f);
      EXPECT_FLOAT_EQ(c[3].v, (row + 1) / 3.0f);
      EXPECT_EQ(c[2].value, 0xff102030u);
    }
  }
  cPrimSpriteVertex last[4];
  cParticleGeneratorPolygon::subdivisionCell(q, n, n, n, last);
  // Compared exactly, unlike the cells above: the last cell has to end on the quad's own corner,
  // without a rounding error from the interpolation.
  EXPECT_EQ(last[3].x, 9.0f);
  EXPECT_EQ(last[3].y, 1.0f);
  EXPECT_EQ(last[3].u, 1.0f);
}

TEST_F(PolygonGeneratorTest, EveryParticleIsOneSpriteQuadInItsPlane) {
  struct Row {
    const char* name;
    u8 type, lite;
  } rows[] = {{"polygon", 2, 0}, {"lite polygon", 2, 1}, {"axis polygon", 23, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflDrawBlock d = quadBlock(4, 0xff3060c0);
    // The three scales lie 8 bytes apart. They matter to the axis polygon, which applies them to
    // its quad; at 1 the three classes can be held to the same 10 x 6 size.
    for (u32 i = 0; i < 3; ++i) d.f32at(Q::SCALE + 8 * i, 1.0f);
    EflEntry e = quads(d, r.type);
    e.lite = r.lite;
    uPolygonProbeEffect* u = drawn(e);
    ASSERT_TRUE(u->drawn);
    ASSERT_EQ(u->packets.size(), 4u);
    for (const auto& p : u->packets) {
      EXPECT_EQ(p.state & 0x1f, 3u);
      ASSERT_EQ(p.vertices.size(), 4u);
      for (const auto& v : p.vertices) EXPECT_EQ(v.colour, 0xff3060c0u);
      // Across +Z: the corners share the particle's z, the quad is 10 x 6.
      const KxVector3 tl = at(p.vertices[0]), tr = at(p.vertices[1]), bl = at(p.vertices[2]);
      EXPECT_NEAR(tl.z, tr.z, 1e-3f);
      EXPECT_NEAR(tl.z, bl.z, 1e-3f);
      // The absolute value leaves open which way the top edge runs along X; its length is what
      // counts.
      EXPECT_NEAR(std::abs(tr.x - tl.x), 10.0f, 1e-3f);
      EXPECT_NEAR(std::abs(tl.y - bl.y), 6.0f, 1e-3f);
      // Texture 0-1 in 4.12.
      EXPECT_EQ(p.vertices[0].u, 0);
      EXPECT_EQ(p.vertices[1].u, 4096);
      EXPECT_EQ(p.vertices[3].v, 4096);
    }
  }
}

TEST_F(PolygonGeneratorTest, ADrawAlphaOfZeroOrAZeroAlphaRecordsNothing) {
  struct Row {
    const char* name;
    u32 colour;
    f32 transparency;
    u32 packets;
  } rows[] = {{"draw alpha 0", 0xffffffff, 0.0f, 0}, {"alpha 0", 0x00ffffff, 1.0f, 0}, {"half", 0x80ffffff, 1.0f, 4}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    uPolygonProbeEffect* u = drawn(quads(quadBlock(4, r.colour)), r.transparency);
    // The unit has to have been drawn even when no packet is expected, otherwise an effect that
    // never reached its draw would pass the zero rows.
    ASSERT_TRUE(u->drawn);
    EXPECT_EQ(u->packets.size(), r.packets);
  }
}

TEST_F(PolygonGeneratorTest, TheLevelOfDetailHidesParticlesByRecordIndex) {
  struct Row {
    f32 distance;
    u32 packets;
  } rows[] = {{1000, 4}, {3000, 2}, {6000, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.distance);
    cameraAt(r.distance);
    // Kind 0 in place of the default 6 lets the distance thin the burst of four: all four stay at
    // 1000, two at 3000 and one at 6000.
    uPolygonProbeEffect* u = drawn(quads(quadBlock(), 2, 4, 0));
    ASSERT_TRUE(u->drawn);
    EXPECT_EQ(u->packets.size(), r.packets);
  }
  cameraAt(700);
}

TEST_F(PolygonGeneratorTest, NearQuadsAreCutIntoCells) {
  struct Row {
    const char* name;
    u8 lite;
    s32 distance;
    f32 camera;
    u32 packets;
  } rows[] = {
      {"distance 0, near", 0, 0, 700, 16},  {"distance 0, far", 0, 0, 2000, 16},
      {"below the distance", 0, 1000, 700, 16}, {"from the distance on", 0, 100, 700, 1},
      {"lite never cuts", 1, 0, 700, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    cameraAt(r.camera);
    // The top byte asks for 3 cuts, so a cut quad gives (3 + 1) x (3 + 1) = 16 packets from the
    // single particle.
    EflDrawBlock d = quadBlock(4 | 3u << 24);
    // 0 means no limit, so the quad is cut even from 2000 away. Otherwise it is cut while the
    // camera is nearer than this value: at 700, a limit of 1000 cuts and a limit of 100 leaves one
    // packet.
    d.u32at(Q::SUBDIVIDE_DISTANCE, u32(r.distance));
    EflEntry e = quads(d, 2, 1);
    e.lite = r.lite;
    uPolygonProbeEffect* u = drawn(e);
    ASSERT_TRUE(u->drawn);
    ASSERT_EQ(u->packets.size(), r.packets);
    if (r.packets != 16) continue;
    // The cells cover the whole quad: its corners are the outer cells' corners.
    f32 minX = 1e9f, maxX = -1e9f;
    for (const auto& p : u->packets)
      for (const auto& v : p.vertices) minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
    EXPECT_NEAR(maxX - minX, 10.0f, 1e-3f);
  }
  cameraAt(700);
}

TEST_F(PolygonGeneratorTest, AScrollOffsetWrapsInTheVertices) {
  struct Row {
    f32 u;
    s16 left;
  } rows[] = {{1.5f, -2048}, {-1.5f, 2048}, {0.25f, 1024}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.u);
    EflDrawBlock d = quadBlock();
    // UV_SCROLL holds an offset into this same draw block, and the scroll's fields are written
    // relative to it. The two 560s must agree.
    d.u32at(Q::UV_SCROLL, 560).f32at(560 + P::UV_U, r.u);
    uPolygonProbeEffect* u = drawn(quads(d, 2, 1));
    ASSERT_TRUE(u->drawn);
    ASSERT_EQ(u->packets.size(), 1u);
    // The wrapped scroll in 4.12: 1.5 wraps to -0.5, and -0.5 x 4096 is -2048. The right corner
    // stays one whole texture further on, at 2048.
    EXPECT_EQ(u->packets[0].vertices[0].u, r.left);
    EXPECT_EQ(u->packets[0].vertices[1].u, s16(r.left + 4096));
  }
}

TEST_F(PolygonGeneratorTest, MirrorUSwapsTheTopCornersTextureU) {
  u32 plain[2] = {}, mirrored[2] = {};
  for (u32 mirror = 0; mirror < 2; ++mirror) {
    EflDrawBlock d = quadBlock();
    // The mirror flag belongs to the pattern, so the quad needs a pattern path here; both passes
    // set it so that they differ in the flag alone.
    d.path(nEffectList::DRAW_ANIM_PATH, kSpark);
    d.u32at(P::PATTERN_WORD, mirror ? u32(P::PATTERN_MIRROR_U) : 0u);
    uPolygonProbeEffect* u = drawn(quads(d, 2, 1));
    ASSERT_TRUE(u->drawn);
    ASSERT_EQ(u->packets.size(), 1u);
    u32* out = mirror ? mirrored : plain;
    out[0] = u16(u->packets[0].vertices[0].u);
    out[1] = u16(u->packets[0].vertices[1].u);
    // The draw word carries the mirror to the packet.
    EXPECT_EQ((u->packets[0].state >> 26 & 1) != 0, mirror != 0);
  }
  // Guards the two checks below: with equal coordinates on both corners a swap could not be seen.
  EXPECT_NE(plain[0], plain[1]);
  EXPECT_EQ(mirrored[0], plain[1]);
  EXPECT_EQ(mirrored[1], plain[0]);
}

TEST_F(PolygonGeneratorTest, ACameraFacingTypeTurnsTheQuadTowardTheViewer) {
  // From the side an unturned quad across +Z is edge-on; facing turns it
  // into the view plane.
  uFreeCamera* cam = camera();
  ASSERT_NE(cam, nullptr);
  // The camera stands on the +X side, looking along the plane of the unturned quad.
  cam->mCameraPos = kAt + KxVector3(700, 0, 0);
  cam->mTargetPos = kAt;
  struct Row {
    const char* name;
    u8 lite;
    u32 mode;
    bool turned;
  } rows[] = {
      {"no facing", 0, 0, false},
      {"facing after the particle", 0, 1u << 20, true},
      {"facing before the particle", 0, 1u << 20 | Q::MODE_FACING_FIRST, true},
      {"lite ignores facing", 1, 1u << 20, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflEntry e = quads(quadBlock(4 | r.mode), 2, 1);
    e.lite = r.lite;
    uPolygonProbeEffect* u = drawn(e);
    ASSERT_TRUE(u->drawn);
    ASSERT_EQ(u->packets.size(), 1u);
    const auto& v = u->packets[0].vertices;
    // The 10-unit top edge tells the two cases apart: it runs along Z once the quad faces the
    // camera and along X while it does not. The height of 6 is the same either way.
    EXPECT_NEAR(std::abs(v[1].z - v[0].z), r.turned ? 10.0f : 0.0f, 1e-2f);
    EXPECT_NEAR(std::abs(v[1].x - v[0].x), r.turned ? 0.0f : 10.0f, 1e-2f);
    EXPECT_NEAR(std::abs(v[0].y - v[2].y), 6.0f, 1e-2f);
  }
  cameraAt(700);
}

TEST_F(PolygonGeneratorTest, ALitQuadCarriesItsNormalTangentAndLightingByte) {
  struct Row {
    const char* name;
    u32 light, mirror;
    s8 normalZ, tangentX;
    u8 lighting;
  } rows[] = {
      {"unlit", 0, 0, 0, 0, 0},
      {"lit", 1, 0, 127, 127, 0},
      // The mirrored quad's tangent runs against its top edge.
      {"lit, mirrored U", 1, P::PATTERN_MIRROR_U, 127, -127, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflDrawBlock d = quadBlock();
    d.lightValue(r.light);
    // Only the mirrored row needs a pattern for its flag to act on; the other rows draw the whole
    // texture.
    if (r.mirror) d.path(nEffectList::DRAW_ANIM_PATH, kSpark);
    d.u32at(P::PATTERN_WORD, r.mirror);
    uPolygonProbeEffect* u = drawn(quads(d, 2, 1));
    ASSERT_TRUE(u->drawn);
    ASSERT_EQ(u->packets.size(), 1u);
    for (const auto& v : u->packets[0].vertices) {
      EXPECT_EQ(v.colourBytes[0], 0);
      EXPECT_EQ(v.colourBytes[1], 0);
      // The bytes are stored unsigned, so a tangent of -127 arrives as 129 and needs the cast to
      // s8 before comparing. The tolerance of 1 allows for rounding when packing.
      EXPECT_NEAR(s8(v.colourBytes[2]), r.normalZ, 1);
      EXPECT_EQ(v.colourBytes[3], r.lighting);
      EXPECT_NEAR(s8(v.colourBytes[4]), r.tangentX, 1);
    }
  }
}

TEST_F(PolygonGeneratorTest, TheViewFadeDimsThePolygonsButNotTheLiteOnes) {
  struct Row {
    const char* name;
    u8 type, lite;
    bool faded;
    u32 alpha;
  } rows[] = {
      {"polygon without fade", 2, 0, false, 255},
      {"polygon", 2, 0, true, 127},
      {"axis polygon", 23, 0, true, 127},
      {"lite polygon", 2, 1, true, 255},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflDrawBlock d = quadBlock();
    for (u32 i = 0; i < 3; ++i) d.f32at(Q::SCALE + 8 * i, 1.0f);
    // Sets the fade to half, which takes an alpha of 255 to about 127. The lite polygon gets the
    // same record and keeps 255.
    if (r.faded) kxtest::halfwayFade(d);
    EflEntry e = quads(d, r.type);
    e.lite = r.lite;
    uPolygonProbeEffect* u = drawn(e);
    ASSERT_TRUE(u->drawn);
    ASSERT_EQ(u->packets.size(), 4u);
    for (const auto& p : u->packets) EXPECT_NEAR(p.vertices[3].colour >> 24, r.alpha, 1u);
  }
}

TEST_F(PolygonGeneratorTest, TheAxisPolygonOnAMirroredJointDrawsMirroredAlongItsLocalX) {
  // The bundle's figure: joints 3 and 4 are the arms, each other's mirror.
  // A unit on joint 3 whose joint record mirrors hangs, in parent-symmetry
  // mode, on joint 4 mirrored: its particles carry the mirror flag, and the
  // axis polygon negates its X scale while the plain polygon does not.
  std::string bytes = KxTestFileRoot::readFile(KX_BUNDLE_FOLDER "/nativeIOS/chara/sample/figure.mod");
  ASSERT_FALSE(bytes.empty());
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  auto* file = static_cast<rModel*>(sResource::get()->loadFromStream(&in, &rModel::DTI, "test\\figure", 2));
  ASSERT_NE(file, nullptr);
  auto* figure = new uModel;
  figure->setModel(file);
  // Gives up the test's own reference, after setModel() has been handed the file.
  file->release();
  figure->mPos = kAt;
  ASSERT_TRUE(sUnit::get()->addUnit(1, figure, kxtest::EngineEffectTest::kStaticMask));
  frame();

  // Top-left and top-right corners of the one quad of each class.
  auto corners = [&](u8 type, bool symmetric, KxVector3* tl, KxVector3* tr) {
    EflDrawBlock d = quadBlock();
    for (u32 i = 0; i < 3; ++i) d.f32at(Q::SCALE + 8 * i, 1.0f);
    kxtest::EflBuilder list = particleList({quads(d, type, 1)});
    list.joints[0]->u32at(nEffectJointRecord::FLAGS, 1).u32at(nEffectJointRecord::PARENT, 3);
    // The lambda runs four times, so the unit of the previous run is ended before the next one
    // takes its place in mpUnit.
    endUnit(mpUnit);
    auto* u = new uPolygonProbeEffect;
    mpUnit = play(list, [&](uEffect* unit) {
      unit->bindToJoint(KxQuaternion::IDENTITY, figure, 3, KxVector3(), 0);
      unit->setParentSymmetryMode(symmetric);
    }, u);
    frame();
    frame();
    // A failed ASSERT leaves just this lambda, with the caller's corners still at their initial
    // values; the length check after the calls then stops the test.
    ASSERT_TRUE(u->drawn);
    ASSERT_EQ(u->packets.size(), 1u);
    const cParticleGenerator* g = generatorOf(u);
    ASSERT_NE(g, nullptr);
    // Checked for both classes: the plain polygon carries the mirror flag too, so the difference
    // in the corners comes from how the class draws and not from the setup.
    EXPECT_EQ(g->isMirrored(), symmetric);
    *tl = at(u->packets[0].vertices[0]);
    *tr = at(u->packets[0].vertices[1]);
  };
  for (const bool symmetric : {false, true}) {
    SCOPED_TRACE(symmetric ? "mirrored" : "plain");
    KxVector3 ptl, ptr, atl, atr;
    corners(2, symmetric, &ptl, &ptr);
    corners(23, symmetric, &atl, &atr);
    // The top edge should be 10 long. Were the two corners to coincide, the comparison with
    // exchanged corners would hold without proving anything.
    ASSERT_GT((ptr - ptl).length(), 9.0f);
    // Plain: the same quad. Mirrored: the axis polygon's top corners change places.
    const KxVector3& wantLeft = symmetric ? ptr : ptl;
    const KxVector3& wantRight = symmetric ? ptl : ptr;
    EXPECT_NEAR((atl - wantLeft).length(), 0.0f, 1e-3f);
    EXPECT_NEAR((atr - wantRight).length(), 0.0f, 1e-3f);
  }
  // The effect hangs on the figure's joint, so it is ended before the figure is killed, and the
  // pointer is cleared so that nothing later reaches the ended unit.
  endUnit(mpUnit);
  mpUnit = nullptr;
  figure->kill();
  frame();
  frame();
}

TEST_F(PolygonGeneratorTest, ExtraRecordsWithoutAFadeRecordFaceTheParticlesZ) {
  // The draw flags ask for extra records, the draw block has no fade record
  // to set them up from: the particle's +Z, as the faded draw takes it,
  // turned by the particle (a quarter turn about X here).
  EflDrawBlock d = quadBlock();
  // blockFlags() takes a byte, the one at bits 16 to 23 of the flag word, hence the shift before
  // the cast.
  d.blockFlags(u8((cDrawBlock::WORD_EXTRA_A | cDrawBlock::WORD_EXTRA_B) >> 16));
  d.f32at(Q::ANGLE, 1.5707964f);
  uPolygonProbeEffect* u = drawn(quads(d, 2, 1));
  const cParticleGenerator* g = generatorOf(u);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->getLiveHead(), nullptr);
  // The extra record comes back untyped; reading it as a cParticleDirRecord fits because the block
  // above asked for the extra records.
  const auto* extra = reinterpret_cast<const cParticleDirRecord*>(g->getExtraRecord(g->getLiveHead()));
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->local, KxVector3(0, 0, 1));
  for (const KxVector3& w : extra->world) {
    // A quarter turn about X carries +Z onto the Y axis; the absolute value leaves the direction
    // of the turn open.
    EXPECT_NEAR(std::abs(w.y), 1.0f, 1e-4f);
    EXPECT_NEAR(w.x, 0.0f, 1e-4f);
    EXPECT_NEAR(w.z, 0.0f, 1e-4f);
  }
}

}  // namespace
