// Line particles on the game's main system: a unit plays a list whose line
// entry builds the tests' line generator, which keeps each particle's points
// by its line shape: trails, tethers, chains, rods and lightning, the chain's
// new layout on the unit's reset flag and the unit's translation.
#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "engine/effect/generator/cParticleLineShape.h"
#include "engine/effect/nEffectHelper.h"
#include "engine/effect/sEffect.h"
#include "tests/engine/effect/generator/LineShapeRoad.h"

// The tests describe one line entry with lineEntry, let start play it for its first frame, and
// then read the points straight out of the particle's memory with offsets and shapeRecord. Points
// are kept as offsets from the particle, in two states, so a world place is an offset plus the
// position of the same state. The current state is asked for again after each frame, because a
// pointer taken before it may show the other one. Most entries fly at 1 unit a step along +X,
// which lets the checks work with whole numbers.
KX_DEFINE_DTI(cLineProbeGenerator, cParticleGeneratorLine, 0);

namespace {

namespace LP = nLineParam;
using kxtest::EflDrawBlock;
using kxtest::EflEntry;
using G = cLineProbeGenerator;

void expectNear(const KxVector3& got, const KxVector3& want, f32 eps = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

// A parameter is two floats side by side, the base and then the random range 4 bytes later; `at`
// counts bytes from PARAMS. The range stays 0 in these tests, so the value drawn is the base
// itself and can be compared exactly.
void pair(EflDrawBlock& d, u32 at, f32 base, f32 range = 0.0f) {
  d.f32at(G::PARAMS + at, base).f32at(G::PARAMS + at + 4, range);
}

class LineShapeTest : public kxtest::LineShapeRoadTest {};

// Rods lie along the axis code of the generator's orientation word.
KxVector3 rodAxis(const cParticleGenerator* g) { return nEffectHelper::getAxisVector(u32(g->getOrientWord() >> 20) & 0xf); }

TEST_F(LineShapeTest, ATrailGainsOneHistoryPointAnUpdateWhateverTheSteps) {
  // start already runs the birth frame at the normal rate, so the factor of three below first
  // counts in the loop.
  cLineProbeGenerator* g = start(lineEntry(LINE_TRAIL, 5, nullptr, 1.0f));
  // Three steps in every update from now on.
  mpUnit->setDeltaTimeCoef(mpUnit->getDeltaTimeCoef() * 3.0f);
  cParticle* p = g->getLiveHead();
  ASSERT_NE(p, nullptr);
  for (u32 f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    // Taken before the frame, since the history point is judged from where the update began. A
    // particle at x = 1 steps to 2, 3 and 4: the new history point is 2, and its offset from the
    // final place is -2.
    const KxVector3 before = now(p);
    frame();
    EXPECT_NEAR(now(p).x - before.x, 3.0f, 1e-3f) << "three steps ran";
    const KxVector3* history = G::shapeRecord<KxVector3>(p);
    const KxVector3* offsets = G::offsets(p, p->current());
    // The point of this update is the particle after its first step in it.
    expectNear(history[0], before + KxVector3(1, 0, 0));
    // On the first pass history[1] still comes from the single-step birth frame, so the gap of 3
    // holds only from the second pass on.
    if (f > 0) expectNear(history[0] - history[1], KxVector3(3, 0, 0));
    // History is kept in world space and the offsets are made from it against the place after the
    // last step; an offset left from an earlier step would miss by that step's travel.
    for (u32 i = 0; i < 5; ++i) expectNear(offsets[i], history[i] - now(p));
  }
  endUnit(mpUnit);
}

TEST_F(LineShapeTest, ATetherSnapsOnceWhenStretchedPastAPositiveDistance) {
  struct Row {
    f32 snap;
    // A snap distance of 0 means the tether cannot snap and is born ATTACHED; a positive one makes
    // it SNAPPABLE. At 1 unit a frame, ten frames are enough to stretch it past 3.5.
    bool snaps;
  } rows[] = {{0.0f, false}, {3.5f, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.snap);
    const u32 n = 4;
    cLineProbeGenerator* g =
        start(lineEntry(LINE_TETHER, n, [&](EflDrawBlock& d) { pair(d, LP::TETHER_SNAP, r.snap); }, 1.0f));
    cParticle* p = g->getLiveHead();
    ASSERT_NE(p, nullptr);
    // The probe's attach offset is zero and the unit stands still, so the joint's place read once
    // serves for the whole run.
    const KxVector3 attach = mpUnit->getJoint(0)->getTranslation();
    // The tether record lies behind the two offset states and n history points: for n = 4 that is
    // 128 + 64 = 192 bytes after DATA_AT.
    auto* t = G::shapeRecord<cLineTether>(p, n);
    EXPECT_EQ(t->getState(), r.snap > 0 ? cLineTether::SNAPPABLE : cLineTether::ATTACHED);
    u32 snaps = 0, last = t->getState();
    std::vector<KxVector3> world(n);
    for (u32 f = 0; f < 10; ++f) {
      frame();
      const KxVector3* off = G::offsets(p, p->current());
      // A change against the last frame's state counts as a snap, so a tether that changed state
      // twice would fail the count at the end.
      if (t->getState() != last) {
        ++snaps;
        EXPECT_GT((attach - now(p)).length(), r.snap);
        // The snapped line keeps the shape it hung in.
        for (u32 i = 0; i < n; ++i) expectNear(G::shapeRecord<KxVector3>(p)[i], off[i] + now(p));
        // The places at the moment of the snap become the reference for the first trailing frame.
        for (u32 i = 0; i < n; ++i) world[i] = off[i] + now(p);
      } else if (t->getState() == cLineTether::SNAPPED) {
        // From then on its points trail the particle one history step a frame.
        for (u32 i = 1; i < n; ++i) expectNear(off[i] + now(p), world[i - 1]);
        // Must follow the comparison above, which needs the places of the frame before: point 1
        // now stands where point 0 stood, point 2 where point 1 stood.
        for (u32 i = 0; i < n; ++i) world[i] = off[i] + now(p);
      } else {
        // While it hangs, the first point sits on the particle and the last on the joint, however
        // far apart they are.
        expectNear(off[0], KxVector3());
        expectNear(off[n - 1], attach - now(p));
      }
      last = t->getState();
    }
    EXPECT_EQ(snaps, r.snaps ? 1u : 0u);
    EXPECT_EQ(t->getState(), r.snaps ? cLineTether::SNAPPED : cLineTether::ATTACHED);
    endUnit(mpUnit);
  }
}

// A chain laid out along +Y (axis code 2) of length 6.
void chainParams(EflDrawBlock& d, u64 flags, f32 flowLength, f32 forceScale = 0.0f) {
  // The flags are one 64-bit word written as two halves. The axis code goes into the low bits of
  // the upper half, so it does not meet flags passed in the lower one.
  d.u32at(G::PARAMS + LP::CHAIN_FLAGS, u32(flags)).u32at(G::PARAMS + LP::CHAIN_FLAGS + 4, u32(flags >> 32) | 2u);
  // The length is shared out over the gaps between points: 4 points over 6 units lie at 0, 2, 4
  // and 6.
  pair(d, LP::CHAIN_LENGTH, 6.0f);
  pair(d, LP::CHAIN_FLOW_LENGTH, flowLength);
  pair(d, LP::CHAIN_DAMPING, 0.5f);
  pair(d, LP::CHAIN_STIFFNESS, 0.5f);
  pair(d, LP::CHAIN_FORCE_SCALE, forceScale);
}

TEST_F(LineShapeTest, AChainHangsFromItsRootAtItsRestLengthUnderTheForce) {
  sEffect* effects = sEffect::get();
  const KxVector3 force(0.5f, 0, 0);
  // The force belongs to the effect system and not to the unit, so it is set before the chains are
  // born and put back to zero at the end, or later tests would feel it.
  effects->setForceVec(force);
  struct Row {
    u32 n;
    f32 speed;
  } rows[] = {{5, 0.0f}, {5, 1.0f}, {1, 1.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.n << " points at speed " << r.speed);
    cLineProbeGenerator* g =
        start(lineEntry(LINE_CHAIN, r.n, [](EflDrawBlock& d) { chainParams(d, LP::CHAIN_FORCED, 0.0f, 1.0f); }, r.speed));
    cParticle* p = g->getLiveHead();
    ASSERT_NE(p, nullptr);
    auto* chain = G::shapeRecord<cLineChain>(p);
    EXPECT_EQ(chain->getCount(), r.n);
    // Forty frames give the damped chain time to settle. The root is checked in each of them,
    // because it must stay on the particle while the rest swings.
    for (u32 f = 0; f < 40; ++f) {
      frame();
      expectNear(G::offsets(p, p->current())[0], KxVector3());
    }
    const KxVector3* off = G::offsets(p, p->current());
    // A single point has no gap to measure, so the chain's total length is 0 and its direction
    // cannot be tested.
    if (r.n == 1) {
      EXPECT_EQ(chain->total, 0.0f);
      continue;
    }
    EXPECT_NEAR(chain->total, 6.0f, 1e-3f);
    // At rest it has swung from +Y into the force's direction.
    if (r.speed == 0.0f) {
      // The chain starts at a right angle to the force, a dot product of 0; above 0.95 it is
      // within about 18 degrees of it. A moving root would drag the chain aside, so only the
      // resting row is checked.
      EXPECT_GT(off[r.n - 1].normalized().dot(force.normalized()), 0.95f);
    }
    endUnit(mpUnit);
  }
  effects->setForceVec(KxVector3());
}

TEST_F(LineShapeTest, TheResetFlagLaysEveryChainOutAgain) {
  cLineProbeGenerator* g = start(
      lineEntry(LINE_CHAIN, 4, [](EflDrawBlock& d) { chainParams(d, 0, 0.0f); }, 1.0f, 2));
  ASSERT_EQ(g->getLiveNum(), 2u);
  for (u32 f = 0; f < 5; ++f) frame();
  // The fresh layout is 6 units along +Y over three gaps, so point i belongs at y = 2i from its
  // root, with nothing along X.
  auto straight = [&](cParticle* p) {
    const KxVector3* off = G::offsets(p, p->current());
    for (u32 i = 0; i < 4; ++i)
      if ((off[i] - KxVector3(0, 2.0f * f32(i), 0)).length() > 1e-3f) return false;
    return true;
  };
  for (cParticle* p = g->getLiveHead(); p; p = p->mpNext) EXPECT_FALSE(straight(p)) << "the moving root drags it";
  // The flag has to be up before the frame, whose update reads it. Two particles are used to show
  // that it reaches each chain of the generator and not just the first.
  mpUnit->setPropertyBool("ChainResetFlag", true);
  frame();
  for (cParticle* p = g->getLiveHead(); p; p = p->mpNext) EXPECT_TRUE(straight(p));
  mpUnit->setPropertyBool("ChainResetFlag", false);
  endUnit(mpUnit);
}

TEST_F(LineShapeTest, RodsLieAlongTheirAxisAndGoWhenTheirLengthEnds) {
  struct Row {
    u32 n;
    f32 rate;
  } rows[] = {{3, -1.0f}, {1, -1.0f}, {3, 0.0f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.n << " points, rate " << r.rate);
    cLineProbeGenerator* g = start(lineEntry(LINE_ROD, r.n, [&](EflDrawBlock& d) {
      pair(d, LP::ROD_LENGTH, 4.0f);
      pair(d, LP::ROD_LENGTH_RATE, r.rate);
      d.f32at(G::PARAMS + LP::ROD_LENGTH_RATE_FACTOR, 1.0f);
    }));
    std::vector<f32> lengths;
    // The loop also ends when the particle is freed, so its memory is not read after its death.
    for (u32 f = 0; f < 8 && g->getLiveHead(); ++f) {
      cParticle* p = g->getLiveHead();
      const f32 length = G::shapeRecord<cLineRod>(p)->length[p->current()];
      lengths.push_back(length);
      const KxVector3* off = G::offsets(p, p->current());
      // With 3 points and length 4 the points lie at 0, 2 and 4 along the axis. One point stays at
      // the root, which also avoids dividing by n - 1 = 0.
      for (u32 i = 0; i < r.n; ++i)
        expectNear(off[i], rodAxis(g) * (r.n > 1 ? length * f32(i) / f32(r.n - 1) : 0.0f));
      frame();
    }
    // An assertion and not an expectation, because back() below needs at least one element.
    ASSERT_FALSE(lengths.empty());
    if (r.rate < 0) {
      // It shrinks by its rate and goes on the step its length reaches 0.
      EXPECT_EQ(g->getLiveHead(), nullptr);
      // The last length seen alive is 1: the next step brings it to 0 and the particle goes in
      // that same step, so a rod of length 0 is not seen.
      EXPECT_NEAR(lengths.back(), 1.0f, 1e-5f);
      for (size_t k = 1; k < lengths.size(); ++k) EXPECT_NEAR(lengths[k] - lengths[k - 1], -1.0f, 1e-5f);
    } else {
      EXPECT_NE(g->getLiveHead(), nullptr);
      EXPECT_NEAR(lengths.back(), 4.0f, 1e-5f);
    }
    endUnit(mpUnit);
  }
}

TEST_F(LineShapeTest, NoPointsGiveNoParticle) {
  for (u32 shape : {LINE_TRAIL, LINE_TETHER, LINE_CHAIN, LINE_ROD, LINE_LIGHTNING}) {
    SCOPED_TRACE(shape);
    // The generator is still built with a count of 0; it is the shape's own start that refuses,
    // which makes initParticle fail. The second frame shows that no birth follows later.
    cLineProbeGenerator* g = start(lineEntry(shape, 0, nullptr));
    EXPECT_EQ(g->getLiveHead(), nullptr);
    frame();
    EXPECT_EQ(g->getLiveHead(), nullptr);
    endUnit(mpUnit);
  }
}

TEST_F(LineShapeTest, LightningJittersItsInnerPointsTaperedTowardItsEnds) {
  struct Row {
    u32 n;
    bool taper;
  } rows[] = {{2, false}, {2, true}, {5, false}, {5, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.n << (r.taper ? " tapered" : ""));
    cLineProbeGenerator* g = start(lineEntry(LINE_LIGHTNING, r.n, [&](EflDrawBlock& d) {
      // Lightning takes its length from the rod's parameter. Length 4 over 5 points puts them 1
      // apart, which the last check relies on.
      pair(d, LP::ROD_LENGTH, 4.0f);
      for (u32 k = 0; k < 3; ++k) {
        pair(d, LP::BOLT_SCALE + 8 * k, 1.0f);
        // Scale 1 times jitter 2 gives each axis a full factor of 2, the number expected below
        // where no taper applies.
        pair(d, LP::BOLT_JITTER + 8 * k, 2.0f);
      }
      d.u32at(G::PARAMS + LP::BOLT_PERIOD, 1000);
      d.f32at(G::PARAMS + LP::BOLT_EASE, 0.5f).f32at(G::PARAMS + LP::BOLT_EASE + 4, 0.5f);
      d.u32at(G::PARAMS + LP::BOLT_FLAGS, r.taper ? LP::BOLT_TAPER : 0u);
    }));
    cParticle* p = g->getLiveHead();
    ASSERT_NE(p, nullptr);
    const KxVector3* jitter = G::shapeRecord<KxVector3>(p);
    // The jitter points come first and the lightning record follows them, hence the skip of n
    // points.
    const auto* b = G::shapeRecord<cLineLightning>(p, r.n);
    expectNear(jitter[0], KxVector3());
    expectNear(jitter[r.n - 1], KxVector3());
    // Each inner point's scale against the draw it was made from.
    u32 seed = b->seed - 3 * (r.n - 2);
    std::vector<f32> scale;
    // Each inner point used three table entries, one an axis, and the record's seed has already
    // moved past them. For 5 points it is wound back by 9; the loop reads the X entry and steps
    // over Y and Z. Writing i + 1 < n keeps two points from entering the loop at all.
    for (u32 i = 1; i + 1 < r.n; ++i) {
      const f32 x = gEffectRandomFloatTable[++seed & (EFFECT_RANDOM_TABLE_SIZE - 1)] - 0.5f;
      seed += 2;
      // Dividing by the centred table value leaves the factor the jitter was scaled by, whatever
      // the random value was.
      scale.push_back(jitter[i].x / x);
    }
    if (r.n == 5) {
      if (r.taper) {
        // The middle of the three inner points keeps the full factor, and its two neighbours get
        // equal, smaller ones because both ends have the same ease.
        EXPECT_NEAR(scale[1], 2.0f, 1e-3f);
        EXPECT_LT(scale[0], scale[1]);
        EXPECT_NEAR(scale[0], scale[2], 1e-4f);
      } else {
        for (f32 s : scale) EXPECT_NEAR(s, 2.0f, 1e-3f);
      }
      // The points lie on the rod plus their jitter.
      const KxVector3* off = G::offsets(p, p->current());
      for (u32 i = 0; i < r.n; ++i) expectNear(off[i], rodAxis(g) * f32(i) + jitter[i]);
    }
    endUnit(mpUnit);
  }
}

TEST_F(LineShapeTest, TheUnitsTranslationMovesHistoriesAndAnchors) {
  const KxVector3 v(10, -4, 2);
  for (u32 shape : {LINE_TRAIL, LINE_TETHER, LINE_CHAIN}) {
    SCOPED_TRACE(shape);
    cLineProbeGenerator* g = start(lineEntry(shape, 3, [&](EflDrawBlock& d) {
      // Only the chain needs parameters here; the trail and the tether work with the block as
      // lineEntry leaves it.
      if (shape == LINE_CHAIN) chainParams(d, 0, 0.0f);
    }, 1.0f));
    frame();
    cParticle* p = g->getLiveHead();
    ASSERT_NE(p, nullptr);
    const KxVector3 pos[2] = {p->mPos[0], p->mPos[1]};
    // A copy, because the shift changes the history in place.
    std::vector<KxVector3> history(G::shapeRecord<KxVector3>(p), G::shapeRecord<KxVector3>(p) + 3);
    const KxVector3 anchor = G::shapeRecord<cLineChain>(p)->anchor;
    // No frame runs after the shift, so the checks see its effect alone and no step of the
    // particle mixed in.
    mpUnit->shiftOrigin(v, KxVector3());
    expectNear(p->mPos[0], pos[0] + v);
    expectNear(p->mPos[1], pos[1] + v);
    if (shape == LINE_CHAIN) {
      expectNear(G::shapeRecord<cLineChain>(p)->anchor, anchor + v);
    } else {
      for (u32 i = 0; i < 3; ++i) expectNear(G::shapeRecord<KxVector3>(p)[i], history[i] + v);
    }
    endUnit(mpUnit);
  }
}

TEST_F(LineShapeTest, ChainPrewarmPassesAreCapped) {
  // A chain of 255 points asking for 65,535 passes runs the capped number.
  const u32 n = 255;
  // Room for the record and three runs of n points at 16 bytes each, with 16 bytes to spare.
  std::vector<u8> bytes(sizeof(cLineChain) + 3 * 16 * n + 16);
  auto layout = [&](u32 passes) {
    auto* c = new (bytes.data()) cLineChain{};
    // The point count sits in the word from bit 16 up; the pass count has the same shift in the
    // flags handed to layoutChain.
    c->word = u64(n) << 16;
    c->damping = 0.9f;
    c->stiffness = 0.5f;
    c->flowLength = 0.1f;
    c->forceScale = 0.1f;
    // The force swings the chain a little further with every pass.
    layoutChain(c, u64(passes) << 16 | LP::CHAIN_FORCED, c->positions(0), c->velocities(), KxVector3(1, 0, 0),
                KxVector3(0, -1, 0), 0.5f);
    // Copied out because the next run builds its chain in the same buffer.
    return std::vector<KxVector3>(c->positions(0), c->positions(0) + n);
  };
  const std::vector<KxVector3> fewer = layout(LP::CHAIN_PREWARM_MAX - 1), capped = layout(LP::CHAIN_PREWARM_MAX),
                               asked = layout(0xffff);
  // One pass fewer must still move the last point. Without this, equal results below could just
  // mean that the chain had come to rest before the cap.
  EXPECT_NE(fewer[n - 1], capped[n - 1]);
  // Compared exactly: the same number of passes from the same values gives the same floats.
  for (u32 i = 0; i < n; ++i) EXPECT_EQ(asked[i], capped[i]) << i;
}

}  // namespace

namespace {

TEST_F(LineShapeTest, ARigidLineScalesItsLocalPoints) {
  const KxVector3 local[3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
  cLineProbeGenerator* g = start(lineEntry(LINE_RIGID, 3, [&](EflDrawBlock& d) {
    for (u32 k = 0; k < 3; ++k) {
      pair(d, LP::RIGID_SCALE + 8 * k, 1.0f);
      // Each axis grows by 0.5 a step from a scale of 1.
      pair(d, LP::RIGID_SCALE_RATE + 8 * k, 0.5f);
    }
    for (u32 i = 0; i < 3; ++i) {
      // The local points are read from the draw block, 16 bytes apart with three floats used.
      const u32 at = G::PARAMS + LP::RIGID_POINTS + 16 * i;
      d.f32at(at, local[i].x).f32at(at + 4, local[i].y).f32at(at + 8, local[i].z);
    }
  }, 1.0f));
  cParticle* p = g->getLiveHead();
  ASSERT_NE(p, nullptr);
  for (u32 f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    const auto* r = G::shapeRecord<cLineRigid>(p);
    const KxVector3 s = r->scale[p->current()];
    // Right after the birth there is no earlier step to compare with, so the growth is checked
    // from the second pass on.
    if (f > 0) expectNear(s - r->scale[p->previous()], KxVector3(0.5f, 0.5f, 0.5f));
    const KxVector3* off = G::offsets(p, p->current());
    // Each axis is scaled on its own: at scale 1.5 the point (0, 2, 0) lies at (0, 3, 0).
    for (u32 i = 0; i < 3; ++i) expectNear(off[i], KxVector3(local[i].x * s.x, local[i].y * s.y, local[i].z * s.z));
    frame();
  }
  endUnit(mpUnit);
}

// The chain kinds no birth sets, set by the test on a living chain.
TEST_F(LineShapeTest, ChainKindsHangFromTheJointOrStayWhereTheyWereLaidOut) {
  // Kind 2 keeps its anchor: the moving particle does not drag it.
  {
    cLineProbeGenerator* g = start(lineEntry(LINE_CHAIN, 4, [](EflDrawBlock& d) { chainParams(d, 0, 0.0f); }, 1.0f));
    cParticle* p = g->getLiveHead();
    ASSERT_NE(p, nullptr);
    auto* chain = G::shapeRecord<cLineChain>(p);
    // The kind lies in the word from bit 12 up and is 0 after birth, so OR is enough to set it.
    // The reset that follows lays the chain out under the new kind.
    chain->word |= u64(2) << 12;
    mpUnit->setPropertyBool("ChainResetFlag", true);
    frame();
    mpUnit->setPropertyBool("ChainResetFlag", false);
    // Read after the reset frame, since the layout is what sets the anchor this kind keeps.
    const KxVector3 anchor = chain->anchor;
    for (u32 f = 0; f < 4; ++f) {
      frame();
      // The particle moves on by 1 a frame, yet the points stay at 0, 2, 4 and 6 on +Y: its motion
      // leaves no trace in them.
      for (u32 i = 0; i < 4; ++i) expectNear(G::offsets(p, p->current())[i], KxVector3(0, 2.0f * f32(i), 0));
    }
    expectNear(chain->anchor, anchor);
    endUnit(mpUnit);
  }
  // Kind 1 takes its values from the motion block when it is laid out again.
  {
    EflEntry e = lineEntry(LINE_CHAIN, 4, [](EflDrawBlock& d) { chainParams(d, 0, 0.0f); });
    // The motion block holds the same chain parameters from byte 128 on. Its length of 9 differs
    // from the draw block's 6, so the length shows which block was read.
    e.motion->u32at(128 + LP::CHAIN_FLAGS + 4, 2u).f32at(128 + LP::CHAIN_LENGTH, 9.0f);
    e.motion->f32at(128 + LP::CHAIN_DAMPING, 0.5f).f32at(128 + LP::CHAIN_STIFFNESS, 0.5f);
    // Its layout is also scaled by the emitter's shape scale, its steps are not.
    e.emitter = kxtest::EflEmitterBlock().capacity(4).baseScale(1, 0).countRange(1, 0).burstLength(1, 0).bursts(1, 0)
                    .shapeScale(0, 2.0f, 0);
    cLineProbeGenerator* g = start(e);
    cParticle* p = g->getLiveHead();
    ASSERT_NE(p, nullptr);
    auto* chain = G::shapeRecord<cLineChain>(p);
    // At birth the chain is still of kind 0 and takes the draw block's 6.
    EXPECT_NEAR(chain->total, 6.0f, 1e-4f);
    chain->word |= u64(1) << 12;
    mpUnit->setPropertyBool("ChainResetFlag", true);
    frame();
    mpUnit->setPropertyBool("ChainResetFlag", false);
    // Both lengths are 9 by the end of the frame, so the values came from the motion block and the
    // shape scale does not remain in them.
    EXPECT_NEAR(chain->baseLength, 9.0f, 1e-4f);
    EXPECT_NEAR(chain->total, 9.0f, 1e-3f);
    endUnit(mpUnit);
  }
}

}  // namespace

namespace {

TEST_F(LineShapeTest, ALineThatJumpedWithItsEmitterIsRebuiltInBothStates) {
  cLineProbeGenerator* g = start(lineEntry(LINE_TRAIL, 4, nullptr, 1.0f), [](uEffect* u) { u->setConstUpdateMode(true); });
  cParticle* p = g->getLiveHead();
  ASSERT_NE(p, nullptr);
  auto* m = reinterpret_cast<cParticleFlight*>(g->getMotionRecord(p));
  // With this flag on its motion record the particle goes along with the unit, which the loop
  // moves by 5 along Y each frame.
  m->mFlags |= cParticleFlight::FLAG_FOLLOW;
  // Half a step an update: every other frame only places the particle anew.
  mpUnit->setDeltaTimeCoef(mpUnit->getDeltaTimeCoef() * 0.5f);
  u32 idle = 0;
  for (u32 k = 0; k < 6; ++k) {
    mpUnit->mPos = mpUnit->mPos + KxVector3(0, 5, 0);
    frame();
    // Only frames without a step are of interest: there the particle is moved but no step works
    // out its points. At half a step a frame, six frames hold three of them, which the count after
    // the loop confirms.
    if (mpUnit->getStepCount() != 0) continue;
    ++idle;
    ASSERT_TRUE(p->getFlags() & 0x800);
    const KxVector3* history = G::shapeRecord<KxVector3>(p);
    // Each state is compared with its own position. If one were left out, its line would be off by
    // the unit's jump.
    for (u32 s = 0; s < 2; ++s)
      for (u32 i = 0; i < 4; ++i) expectNear(G::offsets(p, s)[i], history[i] - p->mPos[s]);
  }
  EXPECT_EQ(idle, 3u);
  endUnit(mpUnit);
}

}  // namespace

// A unit that notes what its custom line shapes were asked.
class uCustomLineEffect : public uEffect {
  KX_DECLARE_DTI(uCustomLineEffect)
 public:
  // Keeps the size of each call, so the number of entries also tells how many particles were
  // handed over.
  void initCustomPosition(cParticleManager*, cParticle*, f32 size) override { sizes.push_back(size); }
  void updateCustomPosition(cParticleManager*, cParticle*) override { ++updates; }
  std::vector<f32> sizes;
  u32 updates = 0;
};
KX_DEFINE_DTI(uCustomLineEffect, uEffect, 0);

namespace {

TEST_F(LineShapeTest, OtherShapesAreTheUnitsToPlace) {
  // These codes have no shape routine of their own, so the unit's two custom functions are called
  // instead.
  for (u32 shape : {5u, 7u, 255u}) {
    SCOPED_TRACE(shape);
    auto* u = new uCustomLineEffect;
    cLineProbeGenerator* g = start(lineEntry(shape, 3, nullptr, 1.0f, 2), nullptr, u);
    EXPECT_EQ(g->getLiveNum(), 2u);
    // One call for each of the two births, with the size of 1 that lineEntry writes into the draw
    // block.
    ASSERT_EQ(u->sizes.size(), 2u);
    EXPECT_EQ(u->sizes[0], 1.0f);
    // The birth frame may already have counted updates, so only the growth is judged: 2 particles
    // over 2 frames of one step give 4.
    const u32 before = u->updates;
    frame();
    frame();
    EXPECT_EQ(u->updates, before + 4) << "each particle, each step";
    endUnit(mpUnit);
  }
}

}  // namespace
