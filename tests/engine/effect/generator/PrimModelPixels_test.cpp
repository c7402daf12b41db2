// A list of three entries on the real road: a gradient band (a flat disc
// facing the game camera), a textured sphere above it and a textured line
// below it, made by the list builder, played by a 3D effect unit, recorded
// by the main system on the stepped clock and executed by Mesa. The back
// buffer read back shows the disc running from its first colour at the
// centre to its second at the rim, the sphere in the spark's cells and the
// line from its first colour to its second; the packets show the level of
// detail thinning the band alone, and rates 0 and 1 drawing the previous
// and the current state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorPrimModel.h"
#include "engine/effect/generator/cParticleGeneratorTexline.h"
#include "engine/effect/sEffect.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "tests/engine/effect/generator/PacketProbe.h"
#include "tests/engine/render/FramePixelsTestSupport.h"

class uPrimModelPixelsProbe : public kxtest::PacketProbe<kxtest::ProbedPacket> {
  KX_DECLARE_DTI(uPrimModelPixelsProbe)
 public:
  // The rate the generators take at the next frame, in place of the one
  // the unit's steps leave.
  std::optional<f32> rate;

 protected:
  // The unit keeps its own rate, so that its steps go on as they would.
  void prepareFrame() override {
    const f32 kept = mTimeInterpolationRate;
    const u32 keptWeight = mInterpolationWeight;
    if (rate) {
      mTimeInterpolationRate = *rate;
      mInterpolationWeight = u32(*rate * 256.0f);
    }
    uEffect::prepareFrame();
    mTimeInterpolationRate = kept;
    mInterpolationWeight = keptWeight;
  }
};
KX_DEFINE_DTI(uPrimModelPixelsProbe, uEffect, 0);

namespace {

namespace P = nDrawParam;
namespace Q = nPrimModelParam;
namespace T = nTexlineParam;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;

constexpr u32 kRed = 0xff0000ff, kGreen = 0xff00ff00, kBlue = 0xffff0000, kWhite = 0xffffffff;
// All in the lower 320 rows of the 320 x 480 back buffer: the road leaves
// the view size at its default while the GL surface is 480 x 320.
constexpr f32 kDiscRadius = 70, kSphereAt = -120, kSphereRadius = 40, kLineAt = -200, kLineHalf = 150;
constexpr u32 kBandCount = 4;

u64 divisions(u32 n) { return u64(n) | u64(n - 1) << 48; }

EflEntry primEntry(u64 shape, u32 first, u32 second, u64 around, u64 across, const f32 (&dims)[4], u32 count,
                   u32 lodKind, f32 growth) {
  EflDrawBlock d;
  d.u8at(Q::END - 1, 0);
  d.passMask(1);
  d.u8at(3, 1);  // alpha blending: the band's particles lie on each other
  d.f32at(P::SIZE, 1.0f);
  d.u32at(P::COLOR_A, first).u32at(P::COLOR_B, first);
  d.u32at(Q::COLOR_2, second).u32at(Q::COLOR_2 + 4, second);
  d.u32at(Q::SHAPE_WORD, u32(shape)).u32at(Q::SHAPE_WORD + 4, u32(shape >> 32));
  d.u32at(Q::AROUND, u32(around)).u32at(Q::AROUND + 4, u32(around >> 32));
  d.u32at(Q::ACROSS, u32(across)).u32at(Q::ACROSS + 4, u32(across >> 32));
  for (u32 i = 0; i < 3; ++i) d.f32at(Q::SCALE + 8 * i, 1.0f);
  for (u32 k = 0; k < 4; ++k) d.f32at(Q::dimensionAt(k), dims[k]);
  d.f32at(Q::dimensionChangeAt(1), growth);
  d.path(nEffectList::DRAW_TEXTURE_PATH[0], "effect\\sample\\spark");
  EflEntry e = kxtest::billboard(EflEmitterBlock()
                                     .capacity(8)
                                     .baseScale(1, 0)
                                     .countRange(u16(count), 0)
                                     .burstLength(1, 0)
                                     .bursts(1, 0)
                                     .childWord(0, lodKind),
                                 0, 0);
  e.type = 6;
  e.draw = d;
  return e;
}

// A flat disc across Z, the axis the camera looks along: linear gradient
// over four rows from the centre to the rim.
EflEntry bandEntry(u32 lodKind, f32 growth) {
  const u64 shape = u64(Q::SHAPE_BAND) | u64(2) << 4 | u64(1) << 16;
  return primEntry(shape, kRed, kGreen, divisions(16), divisions(4), {0, kDiscRadius, 0, 0}, kBandCount, lodKind,
                   growth);
}

// A sphere about Y centred kSphereAt above the unit, every cell the whole
// texture; white, so that the texels show as they are.
EflEntry sphereEntry() {
  const u64 shape = u64(Q::SHAPE_TEXTURED_SPHERE) | u64(1) << 4;
  return primEntry(shape, kWhite, kWhite, divisions(8), divisions(6), {kSphereRadius, 0, kSphereRadius, kSphereAt}, 1,
                   6, 0);
}

// A rigid line of five points kLineAt below the unit, red to blue on the grey plate.
EflEntry lineEntry() {
  constexpr u32 points = 5;
  EflDrawBlock d;
  d.passMask(1);
  d.u8at(3, 1);
  d.f32at(P::SIZE, 1.0f);
  d.u32at(P::COLOR_A, kRed).u32at(P::COLOR_B, kRed);
  d.u32at(T::SECOND_COLOR_A, kBlue).u32at(T::SECOND_COLOR_B, kBlue);
  d.u32at(T::LINE, LINE_RIGID | points << 8 | 1u << 24);
  for (u32 k = 0; k < 3; ++k) d.f32at(T::SHAPE_PARAMS + nLineParam::RIGID_SCALE + 8 * k, 1.0f);
  d.u32at(T::SHAPE_PARAMS + nLineParam::RIGID_MODE, 6u << 8);
  for (u32 i = 0; i < points; ++i) {
    const u32 q = T::SHAPE_PARAMS + nLineParam::RIGID_POINTS + 16 * i;
    d.f32at(q, -kLineHalf + 2.0f * kLineHalf * f32(i) / f32(points - 1)).f32at(q + 4, kLineAt).f32at(q + 8, 0.0f);
  }
  d.path(nEffectList::DRAW_TEXTURE_PATH[0], "effect\\sample\\plate").path(nEffectList::DRAW_ANIM_PATH, "effect\\sample\\spark");
  EflEntry e = kxtest::billboard(EflEmitterBlock().capacity(1).baseScale(1, 0).countRange(1, 0).burstLength(1, 0).bursts(1, 0), 0, 0);
  e.type = 3;
  e.updateMode = 7;
  e.draw = d;
  return e;
}

u32 textureIndex(u64 state) { return u32(state >> 16) & 0x3ff; }

// The packets of one draw by the entry they came from.
struct Counted {
  u32 band = 0, sphere = 0, line = 0;
};
Counted count(const std::vector<kxtest::ProbedPacket>& packets) {
  Counted c;
  for (const auto& p : packets) {
    if (p.kind == 1) ++c.line;
    else if (p.kind == 3) ++(textureIndex(p.state) ? c.sphere : c.band);
  }
  return c;
}

// Where the game camera puts a world point in a w x h back buffer, from the top left.
KxVector2 onScreen(const KxVector3& at, s32 w, s32 h) {
  const uCamera* camera = sCamera::get()->getViewport(0)->getCamera();
  const KxMatrix m = camera->getViewMatrix() * camera->getProjectionMatrix();
  f32 c[4];
  for (u32 j = 0; j < 4; ++j) c[j] = at.x * m.m[0][j] + at.y * m.m[1][j] + at.z * m.m[2][j] + m.m[3][j];
  return KxVector2((c[0] / c[3] + 1) * 0.5f * f32(w), (1 - c[1] / c[3]) * 0.5f * f32(h));
}

class PrimModelPixelsTest : public kxtest::BundleParticleTest {
 protected:
  // Plays the three entries at kProbeAt and draws them twice.
  uPrimModelPixelsProbe* played(u32 bandLod = 6, f32 growth = 0) {
    endUnit(mpUnit);
    auto* u = new uPrimModelPixelsProbe;
    mpUnit = play(kxtest::particleList({bandEntry(bandLod, growth), sphereEntry(), lineEntry()}),
                  [](uEffect* unit) { unit->mPos = kxtest::kProbeAt; }, u);
    frame();
    frame();
    return u;
  }
  void readBack() {
    px = kxtest::readBackBuffer(mpMain->getRender(), &w, &h);
    ASSERT_GT(w, 0);
  }
  // The pixel where the camera sees a point `from` the unit, which must be on the screen.
  const u8* at(const KxVector3& from) const {
    const KxVector2 s = onScreen(kxtest::kProbeAt + from, w, h);
    EXPECT_TRUE(s.x >= 2 && s.x < f32(w - 2) && s.y >= 2 && s.y < f32(h - 2)) << s.x << "," << s.y;
    return kxtest::pixelFromTop(px, w, h, std::clamp(s32(s.x), 0, w - 1), std::clamp(s32(s.y), 0, h - 1));
  }
  ::testing::AssertionResult near(const KxVector3& from, const int (&want)[3], int tolerance) const {
    const KxVector2 s = onScreen(kxtest::kProbeAt + from, w, h);
    return kxtest::pixelNear(at(from), s.x, s.y, want, tolerance);
  }
  std::vector<u8> px;
  s32 w = 0, h = 0;
};

TEST_F(PrimModelPixelsTest, TheDiscRunsFromItsFirstColourAtTheCentreToItsSecondAtTheRim) {
  const uPrimModelPixelsProbe* u = played();
  ASSERT_TRUE(u->drawn);
  readBack();
  // Along +X and -Y, each a segment edge of the sixteen: red to green.
  for (const KxVector3 dir : {KxVector3(1, 0, 0), KxVector3(0, -1, 0)})
    for (const f32 f : {0.05f, 0.3f, 0.5f, 0.7f, 0.95f}) {
      SCOPED_TRACE(testing::Message() << dir.x << "," << dir.y << " at " << f);
      const int want[3] = {int(255 * (1 - f) + 0.5f), int(255 * f + 0.5f), 0};
      EXPECT_TRUE(near(dir * (kDiscRadius * f), want, 6));
    }
  const int black[3] = {0, 0, 0};
  EXPECT_TRUE(near(KxVector3(kDiscRadius * 1.15f, 0, 0), black, 2)) << "nothing past the rim";
}

TEST_F(PrimModelPixelsTest, TheSphereShowsTheSparksCells) {
  played();
  readBack();
  // Every cell takes the whole sheet, so each of its four colours covers a
  // share of the sphere's face; between them only their blends.
  const int cells[4][3] = {{255, 255, 255}, {255, 230, 90}, {255, 140, 40}, {200, 40, 20}};
  u32 seen[4] = {}, inside = 0, dark = 0;
  const f32 r = kSphereRadius * 0.8f;
  for (f32 y = -r; y <= r; y += 2)
    for (f32 x = -r; x <= r; x += 2) {
      if (x * x + y * y > r * r) continue;
      const u8* p = at(KxVector3(x, kSphereAt + y, 0));
      ++inside;
      for (u32 c = 0; c < 4; ++c)
        if (kxtest::pixelNear(p, x, y, cells[c], 8)) ++seen[c];
      // Every cell's red is full but the last's, 200.
      if (p[0] < 190 && dark++ < 4) ADD_FAILURE() << "at " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    }
  EXPECT_EQ(dark, 0u);
  ASSERT_GT(inside, 100u);
  for (u32 c = 0; c < 4; ++c) EXPECT_GT(seen[c] * 20, inside) << "cell " << c;
  const int black[3] = {0, 0, 0};
  EXPECT_TRUE(near(KxVector3(kSphereRadius * 1.2f, kSphereAt, 0), black, 2)) << "nothing beside it";
}

TEST_F(PrimModelPixelsTest, TheLineRunsFromItsFirstColourToItsSecond) {
  const uPrimModelPixelsProbe* u = played();
  EXPECT_EQ(count(u->packets).line, 1u);
  readBack();
  for (const f32 t : {0.05f, 0.25f, 0.5f, 0.75f, 0.95f}) {
    SCOPED_TRACE(t);
    // One pixel wide: the brightest within two rows.
    const KxVector3 from(-kLineHalf + 2 * kLineHalf * t, kLineAt, 0);
    const KxVector2 s = onScreen(kxtest::kProbeAt + from, w, h);
    const u8* best = nullptr;
    for (s32 y = s32(s.y) - 2; y <= s32(s.y) + 2; ++y) {
      const u8* p = kxtest::pixelFromTop(px, w, h, s32(s.x), std::clamp(y, 0, h - 1));
      if (!best || p[0] + p[1] + p[2] > best[0] + best[1] + best[2]) best = p;
    }
    // Red to blue, at the plate's grey.
    const int want[3] = {int(128 * (1 - t)), 0, int(128 * t)};
    EXPECT_TRUE(kxtest::pixelNear(best, s.x, s.y, want, 6));
  }
}

TEST_F(PrimModelPixelsTest, LevelOfDetailMaskOneHalvesTheBandsParticlesAlone) {
  // 700 from the camera: kind 5 gives mask 1, kind 6 none.
  const Counted all = count(played(6)->packets);
  const Counted thinned = count(played(5)->packets);
  ASSERT_GT(all.band, 0u);
  ASSERT_EQ(all.band % kBandCount, 0u);
  EXPECT_EQ(thinned.band * 2, all.band);
  EXPECT_EQ(thinned.sphere, all.sphere);
  EXPECT_GT(all.sphere, 0u);
  EXPECT_EQ(thinned.line, all.line);
  readBack();
  const int green[3] = {13, 242, 0};
  EXPECT_TRUE(near(KxVector3(kDiscRadius * 0.95f, 0, 0), green, 6)) << "the disc still drawn";
}

TEST_F(PrimModelPixelsTest, RateZeroAndOneDrawThePreviousAndTheCurrentStateExactly) {
  // The disc grows a unit a step, so its two states differ.
  uPrimModelPixelsProbe* u = played(6, 1.0f);
  frame();
  const f32 step = 1.0001f * sEffect::get()->getEffectFps() / (mpMain->getDeltaTime() * 60.0f);
  struct Drawn {
    std::vector<u8> bytes, pixels;
  };
  auto bytes = [&] {
    std::vector<u8> out;
    for (const auto& p : u->packets) out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    return out;
  };
  // One frame at rate r without a step, or with one; a frame is shown one
  // frame after it is recorded, so the picture is read after a second frame
  // without a step, which must draw the same.
  auto frameAt = [&](f32 r, bool stepping) {
    u->setDeltaTimeCoef(stepping ? step : 0.0f);
    u->rate = r;
    frame();
    Drawn d{bytes(), {}};
    if (stepping) return d;
    frame();
    EXPECT_EQ(bytes(), d.bytes) << "a frame without a step draws the same";
    d.pixels = kxtest::readBackBuffer(mpMain->getRender(), &w, &h);
    return d;
  };
  const Drawn current = frameAt(1.0f, false);
  const Drawn previous = frameAt(0.0f, false);
  ASSERT_FALSE(current.bytes.empty());
  EXPECT_NE(previous.bytes, current.bytes) << "the states differ";
  EXPECT_NE(previous.pixels, current.pixels);
  // One step on: what was current is now previous.
  frameAt(0.0f, true);
  const Drawn next = frameAt(0.0f, false);
  EXPECT_EQ(next.bytes, current.bytes) << "r = 0 draws the previous state";
  EXPECT_EQ(next.pixels, current.pixels);
  EXPECT_NE(frameAt(1.0f, false).bytes, current.bytes) << "r = 1 draws the new current state";
}

}  // namespace
