// The lens flare on the game's main system: a unit notes the packets its
// flare adds to the recorder of the game camera's draw context, and the
// tests read where each element lies on the screen, its alpha after the
// edge and view fades, its corners and its layout; the screen point's turn
// by the device orientation and the screen scale are tables.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorLensFlare.h"
#include "engine/effect/generator/cParticleGeneratorTypes.h"
#include "engine/effect/rEffectList.h"
#include "engine/render/cDraw.h"
#include "engine/render/cPrim.h"
#include "engine/render/sPrimitive.h"
#include "tests/engine/effect/generator/PacketProbe.h"

// A unit that keeps the packets its draw in viewport 0 added, and where
// the camera puts the test's light and its neighbours on the screen.
class uFlareProbeEffect : public kxtest::PacketProbe<kxtest::ProbedPacket> {
  KX_DECLARE_DTI(uFlareProbeEffect)
 public:
  using Packet = kxtest::ProbedPacket;
  KxRect viewport;
  KxVector2 centre;
  // Pixels the projection moves for one world unit along X and along Y at the light. drawnAt
  // divides by them to turn a wanted pixel into a world offset, so it first checks that neither is
  // 0.
  f32 perX = 0, perY = 0;

 protected:
  void onDrawn(cDraw* draw, cPrim*) override {
    viewport = draw->getViewport();
    const KxVector4 c = draw->projectToScreen(mPos);
    centre = KxVector2(c.x, c.y);
    perX = draw->projectToScreen(mPos + KxVector3(1, 0, 0)).x - c.x;
    perY = draw->projectToScreen(mPos + KxVector3(0, 1, 0)).y - c.y;
  }
};
KX_DEFINE_DTI(uFlareProbeEffect, uEffect, 0);

namespace {

using F = cParticleGeneratorLensFlare;
using kxtest::billboard;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;
using kxtest::particleList;

constexpr const char* kSpark = "effect\\sample\\spark";
const KxVector3 kAt(0, 200, 0);  // 700 in front of the game camera
constexpr u32 kEdge = 64;        // edge fade pixels

// The position comes first so that {0.5f} alone makes an element: white, opaque, unscaled and
// without a pivot.
struct Element {
  f32 position = 0.0f;
  u32 colour = 0xffffffff;
  u16 pivot[2] = {0, 0};
  f32 scale = 1.0f;
  u32 word = 0;  // frame 0 of set 0
};

EflDrawBlock flareBlock(const std::vector<Element>& elements, u32 fadeFlags = 0) {
  EflDrawBlock d;
  d.passMask(1);
  d.path(nEffectList::DRAW_T7_ANIM_PATH, kSpark).path(nEffectList::DRAW_T7_TEXTURE_PATH, kSpark);
  // The count sits in the low 16 bits and the edge range above it, so four elements with a range
  // of 64 give 0x00400004.
  d.u32at(F::D_WORD, u32(elements.size()) | kEdge << 16).f32at(nDrawParam::SIZE, 1.0f);
  d.u32at(F::D_FADE, fadeFlags);
  for (u32 j = 0; j < elements.size(); ++j) {
    const Element& e = elements[j];
    // Elements follow one another at a fixed stride, so element j starts E_SIZE * j bytes past
    // D_ELEMENTS.
    const u32 at = F::D_ELEMENTS + F::E_SIZE * j;
    d.u32at(at + F::E_WORD, e.word).u32at(at + F::E_COLOUR, e.colour);
    d.u16at(at + F::E_PIVOT, e.pivot[0]).u16at(at + F::E_PIVOT + 2, e.pivot[1]);
    d.f32at(at + F::E_SCALE, e.scale).f32at(at + F::E_POSITION, e.position);
  }
  return static_cast<EflDrawBlock&>(d);
}

// The emitter part is that of a billboard; setting type 7 afterwards makes it a flare. One burst
// of one particle means that the packets counted in a test equal the elements drawn for one light.
EflEntry flare(const EflDrawBlock& d) {
  EflEntry e = billboard(EflEmitterBlock().capacity(4).baseScale(1, 0).countRange(1, 0).burstLength(1, 0).bursts(1, 0)
                             .childWord(0, 6),
                         0, 0);
  e.type = 7;
  e.draw = d;
  return e;
}

// Vertices lie 32 bytes apart and begin with the position, so corner k has its x at 32 * k and its
// y four bytes later.
KxVector2 positionOf(const uFlareProbeEffect::Packet& p, u32 k = 0) {
  KxVector2 v;
  std::memcpy(&v.x, p.bytes.data() + 32 * k, 4);
  std::memcpy(&v.y, p.bytes.data() + 32 * k + 4, 4);
  return v;
}
// The colour is a little-endian word at byte 12, which puts its alpha at byte 15: 0x80402010 has
// 0x80 there. The first corner speaks for the whole packet.
u32 alphaOf(const uFlareProbeEffect::Packet& p) { return p.bytes[15]; }
u16 word16(const uFlareProbeEffect::Packet& p, u32 k, u32 at) {
  u16 v;
  std::memcpy(&v, p.bytes.data() + 32 * k + at, 2);
  return v;
}

class LensFlareTest : public kxtest::BundleParticleTest {
 protected:
  // Plays the entries with the light at `at` and draws them twice.
  uFlareProbeEffect* drawn(std::vector<EflEntry> entries, const KxVector3& at = kAt) {
    endUnit(mpUnit);
    auto* u = new uFlareProbeEffect;
    mpUnit = play(particleList(std::move(entries)), [&](uEffect* unit) { unit->mPos = at; }, u);
    frame();
    frame();
    return u;
  }
  // A screen point as a part of the viewport and pixels beyond it.
  struct Pixel {
    f32 fx, fy, ox, oy;
    // On a viewport of 640 x 480, {0, 0.5, -32, 0} gives (-32, 240): level with the middle and 32
    // pixels beyond the left edge. The result counts from the viewport's own corner.
    KxVector2 in(const KxRect& v) const {
      return KxVector2(fx * f32(v.right - v.left) + ox, fy * f32(v.bottom - v.top) + oy);
    }
  };
  // Plays the entries with the light in its plane where the camera puts it
  // at the pixel; the light is placed again from the last draw until it lies there.
  uFlareProbeEffect* drawnAt(const std::vector<EflEntry>& entries, const Pixel& px) {
    uFlareProbeEffect* u = nullptr;
    // A pass without a calibration spends itself on measuring: it draws a plain flare at kAt and
    // notes its pixel, the pixels per unit and the viewport. Later calls in the same test reuse
    // these values, so a row usually needs one pass.
    for (u32 tries = 0; tries < 4; ++tries) {
      if (!mCalibrated) {
        u = drawn({flare(flareBlock({Element{}}))});
        mCentre = u->centre, mPerX = u->perX, mPerY = u->perY, mViewport = u->viewport;
        mCalibrated = u->drawn && mPerX != 0 && mPerY != 0;
        continue;
      }
      const KxVector2 want = px.in(mViewport);
      // Moving the light within its plane keeps its depth, so pixels change in proportion to the
      // offset. With the centre at x = 160 and 0.5 pixels per unit, a wanted x of 40 needs (40 -
      // 160) / 0.5 = -240 units.
      u = drawn(entries, kAt + KxVector3((want.x - mCentre.x) / mPerX, (want.y - mCentre.y) / mPerY, 0));
      if (!u->drawn) continue;
      const KxVector2 got = u->centre;
      // The target is worked out again from the viewport of this very draw, as it may differ from
      // the calibrated one. A miss drops the calibration, and the next pass measures anew.
      const KxVector2 now = px.in(u->viewport);
      if (std::fabs(got.x - now.x) < 0.05f && std::fabs(got.y - now.y) < 0.05f) return u;
      mCalibrated = false;
    }
    // The failure is recorded without stopping the test, and the last unit tried is returned;
    // callers still have to check it and its drawn flag.
    ADD_FAILURE() << "the light could not be placed";
    return u;
  }

  bool mCalibrated = false;
  KxVector2 mCentre;
  f32 mPerX = 0, mPerY = 0;
  KxRect mViewport;
};

f32 widthOf(const uFlareProbeEffect* u) { return f32(u->viewport.right - u->viewport.left); }
f32 heightOf(const uFlareProbeEffect* u) { return f32(u->viewport.bottom - u->viewport.top); }

// With the light in the centre its line shrinks to a point, so the elements' positions on it make
// no difference.
TEST_F(LensFlareTest, ALightAtTheCentreDrawsEveryElementThere) {
  uFlareProbeEffect* u = drawn({flare(flareBlock({{0.0f}, {0.5f}, {1.0f}, {0.25f}}))});
  ASSERT_TRUE(u->drawn);
  ASSERT_EQ(u->packets.size(), 4u);
  const KxVector2 mid(f32(u->viewport.right - u->viewport.left) / 2, f32(u->viewport.bottom - u->viewport.top) / 2);
  ASSERT_NEAR(u->centre.x, mid.x, 0.01f);
  ASSERT_NEAR(u->centre.y, mid.y, 0.01f);
  for (const auto& p : u->packets) {
    EXPECT_EQ(p.kind, F::PRIM_KIND);
    EXPECT_EQ(p.vertices, 4u);
    EXPECT_EQ(p.indices, 6u);
    EXPECT_TRUE(p.state >> 54 & 1);
    // All four corners carry the same position and depth 0. The extent of the sprite is not in the
    // positions but in the scale and the corner offsets stored further on in each vertex.
    for (u32 k = 0; k < 4; ++k) {
      EXPECT_NEAR(positionOf(p, k).x, mid.x, 0.01f);
      EXPECT_NEAR(positionOf(p, k).y, mid.y, 0.01f);
      f32 z;
      std::memcpy(&z, p.bytes.data() + 32 * k + 8, 4);
      EXPECT_EQ(z, 0.0f);
      EXPECT_EQ(word16(p, k, 20), F::SPRITE_FIELD);
      EXPECT_EQ(p.bytes[32 * k + 30], 16u);
      EXPECT_EQ(p.bytes[32 * k + 31], 0u);
    }
  }
}

TEST_F(LensFlareTest, ElementsLieOnTheLineFromTheLightThroughTheCentre) {
  const f32 fs[] = {0.0f, 0.5f, 1.0f, 0.25f, 1.5f};
  std::vector<Element> elements;
  for (f32 f : fs) elements.push_back({f});
  uFlareProbeEffect* u = drawnAt({flare(flareBlock(elements))}, {0, 0, 40, 60});
  ASSERT_TRUE(u && u->drawn);
  ASSERT_EQ(u->packets.size(), std::size(fs));
  // An element at f lies at p + f * (W - 2p). For W = 640 and a light at 40, f = 0 stays at 40,
  // 0.5 gives 320, 1 gives the mirrored 600 and 1.5 goes past it to 880.
  const f32 W = widthOf(u), H = heightOf(u), p = u->centre.x, q = u->centre.y;
  for (u32 j = 0; j < std::size(fs); ++j) {
    SCOPED_TRACE(fs[j]);
    EXPECT_NEAR(positionOf(u->packets[j]).x, p + fs[j] * (W - 2 * p), 0.05f);
    EXPECT_NEAR(positionOf(u->packets[j]).y, q + fs[j] * (H - 2 * q), 0.05f);
  }
  EXPECT_NEAR(positionOf(u->packets[1]).x, W / 2, 0.05f);
  EXPECT_NEAR(positionOf(u->packets[1]).y, H / 2, 0.05f);
}

TEST_F(LensFlareTest, TheEdgesFadeTheLightOverTheirRange) {
  // Alpha falls evenly from 255 to 0 over this many pixels: half the range leaves 127 and a
  // quarter 191. Two edges multiply, so half beyond both leaves a quarter, 63.
  const f32 r = f32(kEdge);
  struct Row {
    const char* name;
    Pixel at;
    s32 alpha;  // -1: nothing drawn
  } rows[] = {
      {"inside", {0.25f, 0.25f, 0, 0}, 255},
      {"half the range beyond the left edge", {0, 0.5f, -r / 2, 0}, 127},
      {"half the range beyond the right edge", {1, 0.5f, r / 2, 0}, 127},
      {"a quarter beyond the bottom edge", {0.5f, 1, 0, r / 4}, 191},
      {"half beyond the left and the top", {0, 0, -r / 2, -r / 2}, 63},
      {"the whole range beyond the left", {0, 0.5f, -r - 1, 0}, -1},
      {"the whole range beyond the top", {0.5f, 0, 0, -r - 1}, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The element at 0.5 stays in the middle of the screen wherever the light is, so what fades or
    // drops it is the light's position and not its own.
    uFlareProbeEffect* u = drawnAt({flare(flareBlock({{0.5f}}))}, row.at);
    ASSERT_TRUE(u && u->drawn);
    if (row.alpha < 0) {
      EXPECT_TRUE(u->packets.empty());
      continue;
    }
    ASSERT_EQ(u->packets.size(), 1u);
    EXPECT_NEAR(s32(alphaOf(u->packets[0])), row.alpha, 1);
  }
}

TEST_F(LensFlareTest, ElementsTakeTheirColourScaleAndPivot) {
  Element e{0.0f, 0x80402010};
  e.pivot[0] = 4, e.pivot[1] = 2;
  e.scale = 2.0f;
  uFlareProbeEffect* u = drawn({flare(flareBlock({e, Element{0.0f, 0x00ffffff}}))});
  ASSERT_TRUE(u->drawn);
  // The element of alpha 0 is not drawn.
  ASSERT_EQ(u->packets.size(), 1u);
  const auto& p = u->packets[0];
  u32 colour;
  std::memcpy(&colour, p.bytes.data() + 12, 4);
  // The light is on the screen, so no fade touches the alpha and the colour arrives unchanged.
  EXPECT_EQ(colour, 0x80402010u);
  // Screen scale against the default 320 x 480, element scale 2, size 1.
  const f32 s = std::min(f32(u->viewport.right - u->viewport.left) / 320, f32(u->viewport.bottom - u->viewport.top) / 480);
  // The scale is stored in 1/256 steps: a screen scale of 1 and an element scale of 2 give 512.
  EXPECT_NEAR(word16(p, 0, 24), s * 2 * 256, 1.0f);
  // Texels of the frame from the texture coordinates; Y grows downwards.
  const s32 w = s32(word16(p, 1, 16)) - s32(word16(p, 0, 16)), h = s32(word16(p, 2, 18)) - s32(word16(p, 0, 18));
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  // Corner offsets count in steps of four texels from the pivot, and the shift rounds down, so -2
  // >> 2 is -1 and not 0. A frame 64 wide with pivot 4 reaches from -1 to 15.
  const s32 want[4][2] = {{-4 >> 2, -2 >> 2}, {(w - 4) >> 2, -2 >> 2}, {-4 >> 2, (h - 2) >> 2}, {(w - 4) >> 2, (h - 2) >> 2}};
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(s8(p.bytes[32 * k + 28]), want[k][0]) << k;
    EXPECT_EQ(s8(p.bytes[32 * k + 29]), want[k][1]) << k;
  }
}

TEST_F(LensFlareTest, TheFadeRecordsHiddenFlagDrawsNothing) {
  uFlareProbeEffect* u = drawn({flare(flareBlock({{0.0f}}, F::FADE_HIDDEN))});
  // The probe must have drawn; otherwise an empty packet list would prove nothing about the flag.
  ASSERT_TRUE(u->drawn);
  EXPECT_TRUE(u->packets.empty());
}

TEST_F(LensFlareTest, AFlareWithoutElementsIsNotSetUp) {
  kxtest::EflBuilder b = particleList({flare(flareBlock({}))});
  const std::vector<u8> file = b.build();
  // The stream reads straight from the vector's memory, so file has to outlive it. The cast is
  // there because the stream takes a non-const pointer; it is opened as readable only.
  KxMemoryStream in(const_cast<u8*>(file.data()), u32(file.size()), KxMemoryStream::READABLE);
  auto* list = static_cast<rEffectList*>(
      sResource::get()->loadFromStream(&in, &rEffectList::DTI, "test\\particle\\noelements", 2));
  ASSERT_NE(list, nullptr);
  uEffect* u = sEffect::get()->createEffect();
  u->setEffectList(list, ~0u, ~0u);
  list->release();
  EXPECT_FALSE(u->isBuilt());
  EXPECT_EQ(u->getGeneratorNum(), 0u);
  // A unit without generators can still be added to a move line, and it is then ended like the
  // others.
  EXPECT_TRUE(sUnit::get()->addUnit(sEffect::get()->getEmitterMoveLine(), u, kxtest::EngineEffectTest::kStaticMask));
  endUnit(u);
}

TEST_F(LensFlareTest, ALightBehindTheCameraDrawsNothing) {
  // The camera stands at z = -700 and looks along +Z, so this light is 700 behind it and exactly
  // on its axis. Projected without regard to depth it would land in the centre, where no edge fade
  // could hide it.
  uFlareProbeEffect* u = drawn({flare(flareBlock({{0.0f}}))}, KxVector3(0, 200, -1400));
  ASSERT_TRUE(u->drawn);
  EXPECT_TRUE(u->packets.empty());
}

// Two job slices draw one unit at the same time, each into its own recorder.
TEST_F(LensFlareTest, TwoSlicesDrawTheSameUnitAtOnce) {
  uFlareProbeEffect* u = drawn({flare(flareBlock({{0.0f}, {0.5f}}))});
  cParticleGenerator* g = generatorOf(u);
  ASSERT_NE(g, nullptr);
  sPrimitive* prims = sPrimitive::get();
  // Each slice writes to a recorder of its own, so the test needs two of them before both can
  // draw.
  ASSERT_GE(prims->getRecorderNum(), 2u);
  const std::array<u32, 2> added = kxtest::drawInBothSlicesAtOnce(g, 4);
  // Four draws of two elements make eight packets per slice. Any other count would mean that
  // packets were lost or went to the other slice's recorder.
  for (u32 i = 0; i < 2; ++i) EXPECT_EQ(added[i], 4u * 2u) << i;
  frame();
}

// On a 300 x 400 screen, kind 2 turns (10, 20) into (y, 400 - x) = (20, 390), kind 3 mirrors both
// axes to (290, 380) and kind 4 gives (300 - y, x) = (280, 10). Kinds 0 and 1 leave the point
// alone.
TEST(LensFlareScreen, TheOrientationKindTurnsTheScreenPoint) {
  struct Row {
    u32 kind;
    f32 x, y;
  } rows[] = {{1, 10, 20}, {2, 20, 400 - 10}, {3, 300 - 10, 400 - 20}, {4, 300 - 20, 10}, {0, 10, 20}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    const KxVector2 v = F::orientPoint(10, 20, 300, 400, r.kind);
    EXPECT_EQ(v.x, r.x);
    EXPECT_EQ(v.y, r.y);
  }
}

// The smaller of the two ratios counts: 640 x 1440 is 2 times as wide and 3 times as high as the
// default, which gives 2.
TEST(LensFlareScreen, TheScreenScaleIsOneAtTheDefaultSize) {
  EXPECT_EQ(F::screenScale(320, 480, 320, 480), 1.0f);
  EXPECT_EQ(F::screenScale(640, 480, 320, 480), 1.0f);
  EXPECT_EQ(F::screenScale(640, 1440, 320, 480), 2.0f);
  EXPECT_EQ(F::screenScale(160, 480, 320, 480), 0.5f);
}

TEST(LensFlareScreen, TheEdgeFadeWithoutARangeHidesEveryLightOffScreen) {
  u32 a = 0;
  EXPECT_TRUE(F::edgeFade(5, 5, 100, 100, 0, 256, &a));
  EXPECT_EQ(a, 256u);
  EXPECT_FALSE(F::edgeFade(-1, 5, 100, 100, 0, 256, &a));
  EXPECT_FALSE(F::edgeFade(5, 101, 100, 100, 0, 256, &a));
  // Eight pixels out of a range of 16 leave one half per axis, so 256 becomes 256 * 0.5 * 0.5 =
  // 64.
  EXPECT_TRUE(F::edgeFade(-8, -8, 100, 100, 16, 256, &a));
  EXPECT_EQ(a, 64u);
}

}  // namespace
