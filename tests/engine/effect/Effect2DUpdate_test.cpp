// The 2D particles advanced frame by frame by their unit's updates: life
// phases with their fade weights and holds, closed curves, animation ends,
// sizes and lengths that run out, motion that follows the effect or not,
// trail histories and ray points, and the end of an emitter after a request.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/effect/cEffect2DEmitter.h"
#include "engine/effect/cEffect2DParticle.h"
#include "tests/engine/effect/Effect2DTestSupport.h"

namespace {

using namespace nEffect2D;
namespace P2 = nEffect2DParticle;
using kxtest::E2dBuilder;
using kxtest::E2dEntry;
using kxtest::EflBlock;
using U = uEffect2D;

// One particle, born on the first update.
E2dEntry single(E2dEntry e) {
  e.emission = 0;
  return e;
}
// Unlike a line entry, a sprite names a texture and an animation, which the fixture's SetUp has
// put under these paths.
E2dEntry sprite() {
  E2dEntry e;
  e.kind = KIND_SPRITE;
  e.emitter = E2dBuilder::emitter(1);
  e.particle = E2dBuilder::particle("fx\\t0", "fx\\anim");
  e.particle->f32at(48, 1.0f).f32at(368, 1.0f).f32at(384, 1.0f);  // scale 1, 1 x 1
  return single(e);
}
// Three ranged frame counts come first, then the hold flag at 12 and the hold limit at 14. A limit
// of 0 lets a held particle wait without end.
EflBlock phasedLife(u16 fadeIn, u16 life, u16 fadeOut, bool hold = false, u16 limit = 0) {
  EflBlock b(20);
  b.u32at(0, E2dBuilder::ranged(fadeIn)).u32at(4, E2dBuilder::ranged(life)).u32at(8, E2dBuilder::ranged(fadeOut));
  b.u16at(12, hold ? 1 : 0).u16at(14, limit);
  return b;
}

// Each test loads a file with one entry and steps its unit by hand. Particles keep a current and a
// previous state, so values are read through current() after each step. A step can kill the
// particle, so first() is asked again before it is used.
class Effect2DUpdateTest : public kxtest::Effect2DFixture {
 protected:
  // With a loop frame of 0 the first update would step nothing, and the expected values would come
  // one update late.
  U* start(const E2dEntry& e) {
    E2dBuilder b;
    b.entries = {e};
    // The first update steps one frame, and every one after it.
    return play(b, [](U* u) { u->setLoopFrame(1); });
  }
  // One whole update needs both passes, in this order.
  static void step(U* u) {
    u->move();
    u->moveThird();
  }
  // Null means that no particle lives, which is how the tests recognise a death. It is also null
  // before the first step, when nothing has been born.
  static const cEffect2DParticle* first(const U* u) {
    const cEffect2DEmitter* e = u->getEmitter(0);
    return e ? e->mpLiveHead : nullptr;
  }
  // The cast is used for line particles as well as sprites, so it relies on the common part lying
  // at the same place in both.
  static const P2::Common& common(const cEffect2DParticle* p) { return reinterpret_cast<const P2::Sprite*>(p)->common; }
  // The points of the particle's current state.
  static const KxVector2* points(const U* u, const cEffect2DParticle* p, u32 header) {
    // The point area follows the particle at an offset its emitter knows. `header` skips the
    // shape's own data, and then the states lie one after the other: with 5 points each, state 1
    // begins at point 5.
    const u8* area = reinterpret_cast<const u8*>(p) + u->getEmitter(0)->mPointAreaOffset;
    return reinterpret_cast<const KxVector2*>(area + header) + p->current() * common(p).pointCount;
  }
};

TEST_F(Effect2DUpdateTest, LifeModeOneFadesInLivesAndFadesOut) {
  E2dEntry e = single(kxtest::lineEntry(1));
  e.lifeMode = 1;
  // The phases add up to 2 + 3 + 2 = 7 frames: six updates show a weight, and the seventh removes
  // the particle.
  e.life = phasedLife(2, 3, 2);
  U* u = start(e);
  const std::vector<f32> want = {2.0f / 3, 1, 1, 1, 1, 0.5f};
  for (size_t i = 0; i < want.size(); ++i) {
    step(u);
    const cEffect2DParticle* p = first(u);
    ASSERT_NE(p, nullptr) << "update " << i;
    EXPECT_FLOAT_EQ(common(p).lifeWeight, want[i]) << "update " << i;
  }
  step(u);
  EXPECT_EQ(first(u), nullptr) << "it dies on the frame after its last fade-out weight";
}

TEST_F(Effect2DUpdateTest, HoldLimitsReleaseTheParticle) {
  struct Row {
    const char* name;
    u16 limit;
    u32 diesAt;  // 0: still alive after 40 updates
  } rows[] = {{"a limit of 10 frames", 10, 10}, {"no limit", 0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    E2dEntry e = single(kxtest::lineEntry(1));
    e.lifeMode = 1;
    // The life proper is a single frame, so surviving any longer is the work of the hold.
    e.life = phasedLife(0, 1, 0, true, r.limit);
    U* u = start(e);
    u32 n = 0;
    // The test for n == 0 lets the first step happen, since no particle exists before it. The
    // count includes the step in which the particle died.
    while (n < 40 && (n == 0 || first(u))) {
      step(u);
      ++n;
    }
    if (r.diesAt) {
      EXPECT_EQ(first(u), nullptr);
      EXPECT_EQ(n, r.diesAt);
    } else {
      // The loop stopped at its 40 updates, so the particle is still being held.
      ASSERT_NE(first(u), nullptr);
      // As a timeline fires it: the unit's event property.
      KxPropertyList list;
      u->registerProperties(&list);
      KxProperty* event = list.findProperty("KeepHoldOff");
      ASSERT_NE(event, nullptr);
      event->callEvent();
      step(u);
      EXPECT_EQ(first(u), nullptr) << "released, its one life frame runs out";
    }
  }
}

TEST_F(Effect2DUpdateTest, AFadeWeightModeWithoutItsTrackDiesAtOnce) {
  E2dEntry e = single(kxtest::lineEntry(1));
  e.lifeMode = 3;
  e.life = EflBlock(16);
  U* u = start(e);
  step(u);
  EXPECT_EQ(first(u), nullptr);
  // The birth was counted, so the empty list means that the particle died in its first update and
  // not that it was never born.
  EXPECT_EQ(u->getEmitter(0)->mEmitted, 1u);
}

TEST_F(Effect2DUpdateTest, AClosedCurveRepeatsItsWeights) {
  E2dEntry e = single(kxtest::lineEntry(1));
  e.lifeMode = 7;
  e.life = EflBlock(40);
  e.life->f32at(0, 0.25f).f32at(4, 0.5f).f32at(8, 0.75f).u32at(12, 1);
  // The ranged 30 is the period after which the curve starts again.
  e.life->f32at(16, 0.1f).f32at(20, 1.0f).f32at(24, 0.5f).f32at(28, 0.2f).u32at(32, E2dBuilder::ranged(30));
  U* u = start(e);
  std::vector<f32> w;
  // 61 updates give two full periods and the first weight of a third, so the last pair compared is
  // 30 and 60.
  for (u32 i = 0; i < 61; ++i) {
    step(u);
    ASSERT_NE(first(u), nullptr) << i;
    w.push_back(common(first(u)).lifeWeight);
  }
  // A constant weight would pass the comparison too, so at least one weight has to differ from the
  // first.
  bool varies = false;
  for (u32 i = 0; i + 30 < w.size(); ++i) {
    EXPECT_FLOAT_EQ(w[i], w[i + 30]) << i;
    varies = varies || w[i] != w[0];
  }
  EXPECT_TRUE(varies);
}

// The sheet has 4 frames and the speed is one frame an update. Without a loop the end comes at
// update 4; with one, update 5 shows 5 - 4 = 1. A held animation stops just below 4, and a
// backwards one starts at 0 and is past it at once.
TEST_F(Effect2DUpdateTest, AnimationsThatEndKillOrHoldTheirParticle) {
  struct Row {
    const char* name;
    u32 flags;
    u32 diesAt;  // 0: alive after 12 updates
    f32 frameAt5;
  } rows[] = {
      {"non-looping, dies at its end", ANIM_ON | ANIM_DIE_AT_END, 4, 0},
      {"looping, wraps", ANIM_ON | ANIM_LOOP | ANIM_DIE_AT_END, 0, 1.0f},
      {"non-looping, holds its last frame", ANIM_ON, 0, 3.99999f},
      {"backwards, dies past frame 0", ANIM_ON | ANIM_BACKWARDS | ANIM_DIE_AT_END, 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    E2dEntry e = sprite();
    e.particle->u32at(84, r.flags).f32at(88, 1.0f);
    U* u = start(e);
    u32 n = 0;
    while (n < 12 && (n == 0 || first(u))) {
      step(u);
      ++n;
      // Rows whose particle dies before the fifth update never reach this check, so their frameAt5
      // is unused.
      if (n == 5 && first(u)) {
        const auto* s = reinterpret_cast<const P2::Sprite*>(first(u));
        EXPECT_FLOAT_EQ(s->anim.frame[first(u)->current()], r.frameAt5);
      }
    }
    if (r.diesAt)
      EXPECT_EQ(n, r.diesAt);
    else
      EXPECT_NE(first(u), nullptr);
  }
}

TEST_F(Effect2DUpdateTest, ASpriteWhoseWidthRunsOutDies) {
  E2dEntry e = sprite();
  // The width starts at 5 and changes by -1 an update. Birth and first step share an update, so
  // the first width seen is 4, and the fifth update reaches 0 and kills the sprite.
  e.particle->f32at(368, 5.0f).f32at(376, -1.0f);
  U* u = start(e);
  for (f32 w : {4.0f, 3.0f, 2.0f, 1.0f}) {
    step(u);
    ASSERT_NE(first(u), nullptr) << w;
    const auto* s = reinterpret_cast<const P2::Sprite*>(first(u));
    EXPECT_FLOAT_EQ(s->width[first(u)->current()], w);
    // The state before the step stays readable: after the first update it still holds the starting
    // width of 5.
    EXPECT_FLOAT_EQ(s->width[first(u)->previous()], w + 1);
  }
  step(u);
  EXPECT_EQ(first(u), nullptr);
}

TEST_F(Effect2DUpdateTest, OnlyMotionModeZeroFollowsTheScreenPosition) {
  for (u8 mode : {0, 1, 2}) {
    // Cast because a u8 would be printed as a character.
    SCOPED_TRACE(u32(mode));
    E2dEntry e = single(kxtest::lineEntry(1));
    e.motionMode = mode;
    e.motion = EflBlock(64);  // at rest
    if (mode == 2) e.motion->f32at(48, 1.0f);  // its speed factor
    U* u = start(e);
    // Set before the first step, so the particle is born at this position in each mode.
    u->setScreenPos(100, 50);
    step(u);
    ASSERT_NE(first(u), nullptr);
    // A copy, because later steps write over the particle's states.
    const KxVector2 before = common(first(u)).pos[first(u)->current()];
    EXPECT_FLOAT_EQ(before.x, 100.0f);
    u->setScreenPos(130, 20);
    step(u);
    const KxVector2 after = common(first(u)).pos[first(u)->current()];
    EXPECT_FLOAT_EQ(after.x, mode == 0 ? 130.0f : 100.0f);
    EXPECT_FLOAT_EQ(after.y, mode == 0 ? 20.0f : 50.0f);
  }
}

// The points run from newest to oldest, relative to the particle. After three moves of 2 it has
// been at 6, 4, 2 and 0, which gives 0, -2, -4 and -6; three updates are just enough to fill four
// points.
TEST_F(Effect2DUpdateTest, ATrailKeepsItsLastPositions) {
  E2dEntry e = single(kxtest::lineEntry(1));
  e.particle = E2dBuilder::points(KIND_LINE, SHAPE_TRAIL, 4);
  e.motionMode = 1;
  e.motion = EflBlock(64).f32at(8, 2.0f);  // angle 0, 2 pixels a frame
  U* u = start(e);
  for (u32 i = 0; i < 3; ++i) step(u);
  const cEffect2DParticle* p = first(u);
  ASSERT_NE(p, nullptr);
  const KxVector2* at = points(u, p, 0);
  const f32 want[4] = {0, -2, -4, -6};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(at[i].x, want[i]) << i;
    EXPECT_FLOAT_EQ(at[i].y, 0.0f) << i;
  }
}

TEST_F(Effect2DUpdateTest, ARayShrinksByItsSpeedUntilItDies) {
  E2dEntry e = single(kxtest::lineEntry(1));
  e.particle = E2dBuilder::points(KIND_LINE, SHAPE_RAY, 5);
  // The shape's data starts at 96: a length of 40 at 16 in it and a change of -10 an update at 24.
  e.particle->f32at(48, 1.0f).f32at(96 + 16, 40.0f).f32at(96 + 24, -10.0f);
  U* u = start(e);
  step(u);
  const cEffect2DParticle* p = first(u);
  ASSERT_NE(p, nullptr);
  const KxVector2* at = points(u, p, sizeof(P2::PointsRay));
  // After one update the length is 30, and five points leave four gaps of 7.5.
  for (u32 i = 0; i < 5; ++i) EXPECT_NEAR(at[i].x, 7.5f * f32(i), 1e-4f) << i;
  step(u);
  step(u);
  ASSERT_NE(first(u), nullptr);
  // The lengths so far were 30, 20 and 10; this step brings it to 0.
  step(u);
  EXPECT_EQ(first(u), nullptr);
}

TEST_F(Effect2DUpdateTest, AFigureTurnsAndGrowsByItsSpeeds) {
  E2dEntry e = single(kxtest::lineEntry(1));
  e.particle = E2dBuilder::points(KIND_LINE, SHAPE_FIGURE, 2);
  const u32 S = 96;
  e.particle->f32at(48, 1.0f).f32at(S + 0, 10.0f).f32at(S + 8, 2.0f).f32at(S + 16, 10.0f);  // size 10 x 10, x grows
  e.particle->f32at(S + 40, 1.5707964f).f32at(S + 48, 1.0f);  // a quarter turn a frame, kept
  // The two corners are (1, 0) and (0, 1), to be scaled by the size and then turned.
  e.particle->f32at(S + 64, 1.0f).f32at(S + 68, 0.0f).f32at(S + 72, 0.0f).f32at(S + 76, 1.0f);
  U* u = start(e);
  struct Want {
    KxVector2 p0, p1;
  } frames[] = {{{0, 12}, {-10, 0}}, {{-14, 0}, {0, -10}}};  // turned by a quarter, then a half
  for (const Want& w : frames) {
    step(u);
    const cEffect2DParticle* p = first(u);
    ASSERT_NE(p, nullptr);
    const KxVector2* at = points(u, p, sizeof(P2::PointsFigure));
    // The quarter turn is a rounded float, so the results are only close to whole numbers.
    EXPECT_NEAR(at[0].x, w.p0.x, 1e-3f);
    EXPECT_NEAR(at[0].y, w.p0.y, 1e-3f);
    EXPECT_NEAR(at[1].x, w.p1.x, 1e-3f);
    EXPECT_NEAR(at[1].y, w.p1.y, 1e-3f);
  }
}

TEST_F(Effect2DUpdateTest, AfterARequestTheEmitterRunsUntilItsLastParticleDied) {
  // This entry does not go through single(), so the emitter can give birth to more than one
  // particle before the request.
  E2dEntry e = kxtest::lineEntry(4);
  e.emitter->u32at(32, E2dBuilder::ranged(1)).u32at(40, E2dBuilder::ranged(1));
  e.lifeMode = 1;
  e.life = phasedLife(0, 5, 0);
  U* u = start(e);
  for (u32 i = 0; i < 3; ++i) step(u);
  u->requestEnd();
  const cEffect2DEmitter* em = u->getEmitter(0);
  u32 n = 0;
  while (n < 20 && em->getLiveCount() > 0) {
    step(u);
    ++n;
    // Checked after each step, including the one that empties the emitter: it turns inactive only
    // on the next step.
    EXPECT_TRUE(em->isActive());
  }
  // Makes sure the loop ended because the particles ran out and not at its limit of 20.
  EXPECT_EQ(em->getLiveCount(), 0u);
  EXPECT_EQ(u->getBeFlag(), u32(cUnit::STATE_ACTIVE)) << "the step its last particle died in still moved";
  step(u);
  EXPECT_FALSE(em->isActive());
  EXPECT_NE(u->getBeFlag(), u32(cUnit::STATE_ACTIVE)) << "the effect ends with its last emitter";
}

}  // namespace
