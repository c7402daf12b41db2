// The primitive-model type on the game's main system: lists with type-6
// entries made by the list builder, played by a 3D effect unit. Birth
// colours follow the emission value by the life mode, one colour stands for
// both, a mirrored particle's scale vector grows mirrored unless a track
// drives it, dimension tracks are read once or every frame, the work
// request follows the segment range, and the facing directions turn with
// each particle's own matrix, the current state only.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/sResource.h"
#include "engine/effect/cEffectJoint.h"
#include "engine/effect/generator/cParticleGeneratorPrimModel.h"
#include "engine/effect/generator/cParticleGeneratorTypes.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/rEffectList.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "tests/engine/effect/generator/PacketProbe.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/KeyTrackWriter.h"

// A unit that keeps the colours its per-particle hook is first given: a
// particle's birth colours.
class uPrimModelHookEffect : public uEffect {
  KX_DECLARE_DTI(uPrimModelHookEffect)
 public:
  // Counts each call but stores colours from the very first alone; should that one carry another
  // count than 2, birth stays zero. The colours are only read, so the draw is not altered.
  void particleValueHook(cParticleManager*, u32* colours, u32 count, f32*) override {
    ++calls;
    if (calls > 1 || count != 2) return;
    birth[0] = colours[0];
    birth[1] = colours[1];
  }
  u32 calls = 0;
  u32 birth[2] = {};
};
KX_DEFINE_DTI(uPrimModelHookEffect, uEffect, 0);

// A unit that keeps the packets its draw in viewport 0 added.
class uPrimModelProbeEffect : public kxtest::PacketProbe<kxtest::ProbedPacket> {
  KX_DECLARE_DTI(uPrimModelProbeEffect)
};
KX_DEFINE_DTI(uPrimModelProbeEffect, uEffect, 0);

namespace {

namespace P = nDrawParam;
namespace Q = nPrimModelParam;
using G = cParticleGeneratorPrimModel;
using kxtest::billboard;
using kxtest::EflBlock;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;
using kxtest::KeyTrackWriter;
using kxtest::particleList;

constexpr u32 kColour = 0x80c06040;

// A draw block of the type's whole length, so that appended tracks follow it.
EflDrawBlock primBlock(u64 shapeWord = 0) {
  EflDrawBlock d;
  d.u8at(Q::END - 1, 0);
  d.f32at(P::SIZE, 1.0f);
  d.u32at(P::COLOR_A, kColour).u32at(P::COLOR_B, kColour);
  d.u32at(Q::SHAPE_WORD, u32(shapeWord)).u32at(Q::SHAPE_WORD + 4, u32(shapeWord >> 32));
  for (u32 i = 0; i < 3; ++i) d.f32at(Q::SCALE + 8 * i, 1.0f);
  return d;
}

// One burst of n particles; life picks the life mode and lifeBlock holds what that mode reads. The
// type is set afterwards because the helper builds a billboard.
EflEntry prims(const EflDrawBlock& d, u8 life = 0, std::optional<EflBlock> lifeBlock = std::nullopt, u16 n = 1) {
  EflEntry e = billboard(
      EflEmitterBlock().capacity(8).baseScale(1, 0).countRange(n, 0).burstLength(1, 0).bursts(1, 0).childWord(0, 6), 0,
      life, std::move(lifeBlock));
  e.type = 6;
  e.draw = d;
  return e;
}

// Scales either the alpha or the three colour channels by f in 256ths, rounding down, and leaves
// the rest alone. With f 128 a channel of 0xc0 becomes 0xc0 x 128 >> 8 = 0x60; 256 keeps a colour
// as it is.
u32 scaled(u32 colour, u32 f, bool alpha) {
  u32 out = colour;
  for (u32 shift : alpha ? std::vector<u32>{24} : std::vector<u32>{0, 8, 16}) {
    const u32 c = ((colour >> shift) & 0xff) * f >> 8;
    out = (out & ~(0xffu << shift)) | c << shift;
  }
  return out;
}

void expectNear(const KxVector3& got, const KxVector3& want, f32 eps = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

class PrimModelGeneratorTest : public kxtest::BundleParticleTest {
 protected:
  G* generator() const { return static_cast<G*>(generatorOf(mpUnit)); }
  // The first live particle, or null without a generator. Tests that run more frames ask again
  // instead of keeping the pointer.
  cPrimModelParticle* particle() const {
    G* g = generator();
    return g ? static_cast<cPrimModelParticle*>(g->getLiveHead()) : nullptr;
  }
  uEffect* replay(const kxtest::EflBuilder& list, uEffect* unit = nullptr,
                  const std::function<void(uEffect*)>& before = nullptr) {
    // The old unit ends before the new one plays, so a test can go through its rows one after
    // another; generator() and particle() read mpUnit and follow the new unit from here on.
    endUnit(mpUnit);
    mpUnit = play(list, before, unit);
    return mpUnit;
  }
};

TEST_F(PrimModelGeneratorTest, TheTypeIsItsOwnClassOfTheBasesSizeAndResetsItsParameters) {
  // Four fields with different values, so each getter can be traced to its own bits: the 2 at bit
  // 8 comes back at bit 16 of the orient word, the 3 at bit 12 at bit 24, and the 5 at bit 56 as
  // the sphere mapping.
  const u64 w = u64(Q::SHAPE_TEXTURED_SPHERE) | 2u << 8 | 3u << 12 | 0x5ull << 56;
  EflDrawBlock d = primBlock(w);
  d.f32at(Q::STRETCH, 0.25f).path(nEffectList::DRAW_TEXTURE_PATH[0], "effect\\sample\\spark");
  ASSERT_NE(replay(particleList({prims(d)})), nullptr);
  frame();
  G* g = generator();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->getDTI(), &G::DTI);
  EXPECT_EQ(nParticleGeneratorType::getGeneratorClass(6, false), &G::DTI);
  EXPECT_EQ(G::DTI.getParent(), &cParticleGenerator::DTI);
  EXPECT_EQ(G::DTI.getSize(), cParticleGenerator::DTI.getSize());
  EXPECT_EQ(g->getShapeIndex(), 3u);
  EXPECT_EQ(g->getSphereMapping(), 5u);
  EXPECT_EQ(g->getDrawVariant(), u32(G::VARIANT_PLAIN));
  EXPECT_EQ((g->getOrientWord() >> 16) & 0xf, 2u) << "rotation order";
  EXPECT_EQ((g->getOrientWord() >> 24) & 0xf, 3u) << "alignment axis";
  EXPECT_EQ(g->getStride(), G::RECORD_SIZE) << "no scroll block, no scroll area";
  cPrimModelParticle* p = particle();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->scrollOffset(), 0u);
}

TEST_F(PrimModelGeneratorTest, TheScrollStateIsLaidOutForAScrollBlockAndSetUpOnlyWithoutAPattern) {
  struct Row {
    const char* name;
    bool scroll, pattern;
    bool area, used;
  } rows[] = {
      {"no scroll block", false, false, false, false},
      {"a scroll block", true, false, true, true},
      {"a scroll block under a pattern", true, true, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflDrawBlock d = primBlock(Q::SHAPE_TEXTURED_BAND);
    d.path(nEffectList::DRAW_TEXTURE_PATH[0], "effect\\sample\\spark");
    if (r.pattern) d.path(nEffectList::DRAW_ANIM_PATH, "effect\\sample\\spark");
    if (r.scroll) {
      EflBlock params(P::UV_PARAMS_SIZE);
      params.f32at(P::UV_U, 0.25f).f32at(P::UV_U_RATE, 0.5f).f32at(P::UV_RATE_FACTOR, 1.0f);
      d.u32at(Q::UV_SCROLL, d.append(params.bytes));
    }
    ASSERT_NE(replay(particleList({prims(d)})), nullptr);
    frame();
    frame();
    G* g = generator();
    cPrimModelParticle* p = particle();
    ASSERT_NE(p, nullptr);
    // The area depends on the scroll block alone: under a pattern each record still grows by
    // SCROLL_SIZE, though the particle does not use it.
    EXPECT_EQ(g->getStride(), G::RECORD_SIZE + (r.area ? G::SCROLL_SIZE : 0));
    EXPECT_EQ(bool(p->mState & P::STATE_PATTERN_ACTIVE), r.pattern);
    EXPECT_EQ(p->scrollOffset(), r.used ? G::RECORD_SIZE : 0u);
    if (r.used) {
      const auto* s = reinterpret_cast<const cUvScrollRecord*>(reinterpret_cast<const u8*>(p) + p->scrollOffset());
      // Comparing the two states gives one step, here the rate of 0.5 with a factor of 1, whatever
      // number of frames has passed.
      EXPECT_FLOAT_EQ(s->uv[p->current()][0] - s->uv[p->previous()][0], 0.5f) << "the scroll steps";
    }
  }
}

TEST_F(PrimModelGeneratorTest, BirthColoursFollowTheEmissionValueByLifeMode) {
  // Modes 1-2 start kept (value 1); 3-4 read their life track (none: 0);
  // 5-6 start in their delay (0); 7-8 their curve's first value.
  auto phases = [] { return EflBlock(48).u32at(4, 30); };
  auto delayed = [] { return EflBlock(48).u32at(4, 30).u32at(16, 5); };
  auto track = [](f32 v) {
    EflBlock b(48);
    b.u32at(0, 30);
    b.u32at(4, b.append(KeyTrackWriter(KeyTrackWriter::FLOAT).floatKey(0, v).generatorBit().build()));
    return b;
  };
  auto curve = [](f32 v) { return EflBlock(48).f32at(16, v).u32at(32, 10).u32at(36, 30); };
  struct Row {
    u8 mode;
    EflBlock life;
    u32 f;  // the emission value in 256ths
  } rows[] = {
      {0, EflBlock(48), 256},  {1, phases(), 256},     {2, phases(), 256},    {3, track(1.0f), 256},
      {3, EflBlock(48).u32at(0, 30), 0}, {4, track(1.0f), 256}, {4, EflBlock(48).u32at(0, 30), 0},
      {5, delayed(), 0},       {6, delayed(), 0},      {7, curve(1.0f), 256}, {7, curve(0.0f), 0},
      {8, curve(1.0f), 256},   {8, curve(0.0f), 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << int(r.mode) << " value " << r.f);
    EflDrawBlock d = primBlock();
    d.drawNibble(1);
    // The hook unit stores only its first call, so each row needs a new one.
    auto* u = new uPrimModelHookEffect;
    ASSERT_NE(replay(particleList({prims(d, r.mode, r.life)}), u), nullptr);
    frame();
    ASSERT_GE(u->calls, 1u);
    // Odd modes scale the alpha and even ones the colour channels, with mode 0 doing neither. For
    // a value of 0, mode 5 expects 0x00c06040 and mode 6 expects 0x80000000.
    const u32 want = r.mode == 0 ? kColour : scaled(kColour, r.f, r.mode & 1);
    EXPECT_EQ(u->birth[0], want) << std::hex << u->birth[0];
    EXPECT_EQ(u->birth[1], want) << "one colour: the second is the first";
  }
}

TEST_F(PrimModelGeneratorTest, WithOneColourTheSecondFollowsTheModulatedFirstOrKeepsItsBirthValue) {
  // The first colour from a per-frame track that turns from red to blue
  // over ten frames, with and without a life that modulates it (fade-in).
  struct Row {
    const char* name;
    u8 mode;
    bool follows;
  } rows[] = {{"modulated", 2, true}, {"unmodulated", 0, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflDrawBlock d = primBlock();
    d.u16at(P::COLOR_TRACK,
            u16(d.append(KeyTrackWriter(KeyTrackWriter::COLOR).colorKey(0, 0xff0000ff, 0xff0000ff).colorKey(10, 0xffff0000, 0xffff0000).build())));
    EflBlock life(48);
    life.u32at(0, 20).u32at(4, 30);
    ASSERT_NE(replay(particleList({prims(d, r.mode, life)})), nullptr);
    frame();
    // The first frame both bears the particle and updates it, so the birth value is now in the
    // previous slot. A missing particle gives 0 here and stops the test at the check below.
    const u32 born = particle() ? particle()->colour[particle()->previous()][1] : 0;
    for (u32 i = 0; i < 4; ++i) frame();
    cPrimModelParticle* p = particle();
    ASSERT_NE(p, nullptr);
    const u32 cur = p->current();
    EXPECT_NE(p->colour[cur][0], born) << "the track moves the first colour";
    // Mode 2 scales the first colour at each update, and the second is then a copy of the result.
    // In mode 0 nothing rewrites the second, so it stays red while the first moves towards blue.
    if (r.follows)
      EXPECT_EQ(p->colour[cur][1], p->colour[cur][0]);
    else
      EXPECT_EQ(p->colour[cur][1], 0xff0000ffu) << "the first colour's birth value";
  }
}

TEST_F(PrimModelGeneratorTest, AMirroredParticleGrowsMirroredUnlessATrackDrivesItsScale) {
  // The bundle's figure: joints 3 and 4 are the arms, each other's mirror;
  // a unit on joint 3 in parent-symmetry mode is mirrored.
  std::string bytes = KxTestFileRoot::readFile(KX_BUNDLE_FOLDER "/nativeIOS/chara/sample/figure.mod");
  ASSERT_FALSE(bytes.empty());
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  auto* file = static_cast<rModel*>(sResource::get()->loadFromStream(&in, &rModel::DTI, "test\\figure", 2));
  ASSERT_NE(file, nullptr);
  auto* figure = new uModel;
  figure->setModel(file);
  file->release();
  ASSERT_TRUE(sUnit::get()->addUnit(1, figure, kxtest::EngineEffectTest::kStaticMask));
  frame();
  struct Row {
    const char* name;
    bool symmetric;
    int track;     // 0 none, 1 read at birth only, 2 read every frame
    f32 born, now;  // scale x at birth and four updates on
  } rows[] = {
      {"plain", false, 0, 2.0f, 2.4f},
      {"mirrored", true, 0, -2.0f, -2.4f},
      {"mirrored, a birth-only track", true, 1, -2.0f, -2.4f},
      {"mirrored, a per-frame track", true, 2, -2.0f, 2.0f},
  };
  // Scale x is 2 and changes by 0.1 an update: four updates give 2 + 4 x 0.1 = 2.4. A mirrored
  // birth negates both value and change, so it goes from -2 to -2.4. The per-frame track writes
  // its own 2 over the mirrored value at an update, which is why that row ends positive.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflDrawBlock d = primBlock();
    d.f32at(Q::SCALE, 2.0f).f32at(Q::SCALE_CHANGE, 0.1f);
    if (r.track)
      d.u32at(Q::SCALE_TRACK, d.append(KeyTrackWriter(KeyTrackWriter::VECTOR3)
                                           .vectorKey(0, KxVector3(2, 1, 1))
                                           .generatorBit(r.track == 1)
                                           .build()));
    kxtest::EflBuilder list = particleList({prims(d)});
    // Flags and parent tie the list's joint to the figure's joint 3, the same one the unit is
    // bound to below.
    list.joints[0]->u32at(nEffectJointRecord::FLAGS, 1).u32at(nEffectJointRecord::PARENT, 3);
    // The binding and the symmetry mode go in before the unit starts, because the particle takes
    // its mirrored sign at birth.
    ASSERT_NE(replay(list, nullptr, [&](uEffect* unit) {
      unit->bindToJoint(KxQuaternion::IDENTITY, figure, 3, KxVector3(), 0);
      unit->setParentSymmetryMode(r.symmetric);
    }), nullptr);
    frame();
    cPrimModelParticle* p = particle();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(generator()->isMirrored(), r.symmetric);
    // After one frame the previous slot still holds the birth value, the current one the first
    // update.
    EXPECT_NEAR(p->scale[p->previous()].x, r.born, 1e-5f);
    // The birth frame's update and three more.
    for (u32 i = 0; i < 3; ++i) frame();
    p = particle();
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->scale[p->current()].x, r.now, 1e-4f);
  }
  // The unit is bound to the figure, so it ends first; clearing mpUnit keeps later helpers off the
  // ended unit.
  endUnit(mpUnit);
  mpUnit = nullptr;
  figure->kill();
  frame();
  frame();
}

TEST_F(PrimModelGeneratorTest, ADimensionTrackWithANegativeFirstWordIsReadOnceThenChangesByItsChange) {
  struct Row {
    const char* name;
    bool birthOnly;
  } rows[] = {{"birth only", true}, {"every frame", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflDrawBlock d = primBlock();
    // A change of 0.5 is set in both rows, so the per-frame row also shows that the track
    // overrides it.
    d.f32at(Q::dimensionChangeAt(0), 0.5f).f32at(Q::dimensionAt(1), 3.0f);
    d.u16at(Q::DIMENSION_TRACK,
            u16(d.append(KeyTrackWriter(KeyTrackWriter::FLOAT).floatKey(0, 5.0f).generatorBit(r.birthOnly).build())));
    ASSERT_NE(replay(particleList({prims(d)})), nullptr);
    frame();
    for (u32 i = 0; i < 4; ++i) frame();
    cPrimModelParticle* p = particle();
    ASSERT_NE(p, nullptr);
    const u32 cur = p->current(), prev = p->previous();
    // The particle carries the flag only when its track is read each frame; a birth-only track is
    // done with after birth.
    EXPECT_EQ(bool(p->mParam & G::PARAM_DIMENSION_TRACK), !r.birthOnly);
    if (r.birthOnly) {
      // The track gave 5 at birth and each update then adds 0.5; in the other row each update
      // reads 5 again.
      EXPECT_NEAR(p->dimension[cur][0] - p->dimension[prev][0], 0.5f, 1e-5f);
      EXPECT_GT(p->dimension[cur][0], 5.0f);
    } else {
      EXPECT_EQ(p->dimension[cur][0], 5.0f);
    }
    EXPECT_EQ(p->dimension[cur][1], 3.0f) << "without a track: the birth value and no change";
  }
}

TEST_F(PrimModelGeneratorTest, AShapeBeyondTheFiveLivesAndDiesWithoutDrawing) {
  EflDrawBlock d = primBlock(6);
  d.passMask(1);
  EflBlock life(48);
  // A life of 3 frames runs out well inside the nine frames played here.
  life.u32at(4, 3);
  // Bursts without end, 100 frames apart: the unit outlives its particles.
  EflEntry e = prims(d, 1, life, 2);
  e.emitter = EflEmitterBlock().capacity(8).baseScale(1, 0).countRange(2, 0).burstLength(1, 0).bursts(0, 0).interval(100, 0).childWord(0, 6);
  auto* u = new uPrimModelProbeEffect;
  endUnit(mpUnit);
  mpUnit = play(particleList({e}), [](uEffect* unit) { unit->mPos = kxtest::kProbeAt; }, u);
  ASSERT_NE(mpUnit, nullptr);
  frame();
  ASSERT_NE(generator(), nullptr);
  EXPECT_EQ(generator()->getShapeIndex(), 6u);
  EXPECT_EQ(generator()->getLiveNum(), 2u);
  for (u32 i = 0; i < 8; ++i) frame();
  ASSERT_NE(generator(), nullptr);
  EXPECT_EQ(generator()->getLiveNum(), 0u) << "their life ended";
  // drawn shows that the draw did run, so the empty packet list means the shape gave nothing to
  // draw.
  EXPECT_TRUE(u->drawn);
  EXPECT_TRUE(u->packets.empty());
}

TEST_F(PrimModelGeneratorTest, TheWorkRequestFollowsTheSegmentRangeTheMappingAndTheViewFade) {
  // Count 8 in the low bits, first segment from bit 32, last from bit 48. Segments first to last
  // have last - first + 2 edges, each with a vertex in both rows: 2 to 5 makes 5 edges and 10
  // vertices of 16 bytes. The count plays no part in the size.
  auto around = [](u32 first, u32 last) { return u64(8) | u64(first) << 32 | u64(last) << 48; };
  struct Row {
    const char* name;
    u64 shape, around;
    u32 bytes;
  } rows[] = {
      {"segments 0-0: two rows of two", 0, around(0, 0), 4 * 16},
      {"segments 2-5", 0, around(2, 5), 10 * 16},
      {"the last before the first: the least", 0, around(5, 2), 4 * 16},
      {"a projected sphere", Q::SHAPE_TEXTURED_SPHERE | 1ull << 56, around(0, 0), 4 * 24},
      {"a spread sphere", Q::SHAPE_TEXTURED_SPHERE, around(0, 0), 4 * 16},
      {"view fade", 1ull << 28, around(2, 5), 10 * 16 + 48},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflDrawBlock d = primBlock(r.shape);
    d.path(nEffectList::DRAW_TEXTURE_PATH[0], "effect\\sample\\spark");
    d.u32at(Q::AROUND, u32(r.around)).u32at(Q::AROUND + 4, u32(r.around >> 32));
    uEffect* u = replay(particleList({prims(d)}));
    ASSERT_NE(u, nullptr);
    // Read straight after play, before the test runs a frame. A reversed range asks for the least
    // of 4 vertices instead of a wrapped-around count, a projected sphere needs 24 bytes a vertex,
    // and the view fade adds 48 bytes.
    EXPECT_EQ(u->getTempWorkSize(), r.bytes);
    EXPECT_FALSE(u->getModeWord() & uBaseEffect::MODE_ERROR_WORK_SIZE);
    // A range of one segment, first equal to last, counts as having segments; only a last below
    // the first is empty.
    EXPECT_EQ(G::hasSegments(r.around), nPrimModelParam::last(r.around) >= nPrimModelParam::first(r.around));
  }
}

TEST_F(PrimModelGeneratorTest, FacingDirectionsTurnWithTheParticlesOwnMatrixInTheCurrentStateOnly) {
  // Per-particle facing areas (flags 18 and 23), a fade record facing +X,
  // and a particle spinning about Z by 0.1 a frame.
  EflDrawBlock d = primBlock();
  d.blockFlags(0x04 | 0x80 | 0x01).switchByte(0x80);
  d.fadeRecord(0, 0, KxVector3());
  d.f32at(Q::SPIN + 16, 0.1f).f32at(Q::SPIN_FACTOR, 1.0f);
  ASSERT_NE(replay(particleList({prims(d)})), nullptr);
  frame();
  for (u32 i = 0; i < 3; ++i) frame();
  G* g = generator();
  cPrimModelParticle* p = particle();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(g->getExtraRecordSize(), 48u);
  const auto* rec = reinterpret_cast<const cParticleDirRecord*>(g->getExtraRecord(p));
  ASSERT_NE(rec, nullptr);
  expectNear(rec->local, KxVector3(1, 0, 0));
  // Both slots have to match their own angle. The previous direction was worked out a frame
  // earlier, when its state was the current one, and has to be left as it was.
  for (const u32 s : {p->current(), p->previous()}) {
    SCOPED_TRACE(s);
    KxMatrix m;
    const KxVector3& a = p->rotation.angle[s];
    nEffectHelper::makeEulerRotationMatrix(&m, a.x, a.y, a.z, 0);
    // The first matrix row is where +X, the local direction, ends up after the turn.
    expectNear(rec->world[s], KxVector3(m.m[0][0], m.m[0][1], m.m[0][2]));
  }
  // Two neighbouring states are 0.1 radian apart, which moves y by a little under 0.1 at these
  // small angles; a direction copied to both slots would give 0.
  EXPECT_GT(std::fabs(rec->world[p->current()].y - rec->world[p->previous()].y), 0.05f);
  EXPECT_EQ(g->getDrawVariant(), u32(G::VARIANT_FADED));
}

}  // namespace
