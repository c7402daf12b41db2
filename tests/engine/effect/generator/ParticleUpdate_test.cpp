// Particle motion through a 3D effect unit on the game's main system:
// billboard particles born at their emitter get their motion records, then
// the unit's steps move them by the laws of their update modes (the wind's
// force, gravity, acceleration, drag, following the emitter, orbits, pinned
// particles) and its frames without a step place them again; with the
// orientation and matrix builders of the drawn particles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/effect/generator/cParticleGeneratorLine.h"
#include "engine/effect/generator/nParticleOrient.h"
#include "engine/effect/nEffectHelper.h"
#include "tests/engine/effect/generator/ParticleRoadFixture.h"

namespace {

using kxtest::billboard;
using kxtest::EflBlock;
using kxtest::EflBuilder;
using kxtest::EflDrawBlock;
using kxtest::EflEmitterBlock;
using kxtest::EflEntry;
using kxtest::EflMotionBlock;
using kxtest::particleList;
using F = cParticleFlight;
using M = cMotionBlock;

// `n` particles born on the first step, living for ever (life mode 0).
EflEntry movers(u8 updateMode, u16 n = 1, std::optional<EflBlock> motion = std::nullopt) {
  // One burst releases all n particles at once, against a capacity of 16, and the tests below ask
  // for at most three.
  EflEntry e =
      billboard(EflEmitterBlock().capacity(16).baseScale(1, 0).countRange(n, 0).burstLength(1, 0).bursts(1, 0), 0, 0);
  e.updateMode = updateMode;
  // Left empty unless the caller passes a block; the particles are then born waiting, and the test
  // writes their motion record by hand.
  e.motion = std::move(motion);
  return e;
}

// The tolerance is absolute and applies to each component by itself, so callers with larger or
// less exact values pass their own.
void expectNear(const KxVector3& got, const KxVector3& want, f32 eps = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
  EXPECT_NEAR(got.z, want.z, eps);
}

// A test starts a list, edits the motion record of the live particles, runs frames and compares
// positions, then ends the unit. mpUnit holds just the latest unit, so a test that loops over rows
// has to end each unit before it starts the next.
class ParticleUpdateTest : public kxtest::ParticleRoadTest {
 protected:
  // Plays the list and runs its first step: the particles are born, their
  // records empty (waiting), ready to be given their motion.
  cParticleGenerator* start(const EflBuilder& b, const std::function<void(uEffect*)>& before = nullptr) {
    // play() only adds the unit to the emitter line; the frame after it runs the birth step,
    // without which the live list would still be empty.
    mpUnit = play(b, before);
    frame();
    cParticleGenerator* g = generatorOf(mpUnit);
    // A function that returns a value cannot use the ASSERT macros of gtest, which return void.
    // The conditional in the next check keeps a null generator from being dereferenced.
    EXPECT_NE(g, nullptr);
    EXPECT_NE(g ? g->getLiveHead() : nullptr, nullptr);
    return g;
  }
  template <class T>
  static T* motionOf(cParticleGenerator* g, const cParticle* p) {
    // The cast is unchecked, so T must be the record of the update mode played: cParticlePinned
    // for mode 0, cParticleFlight for modes 1 and 2, cParticleOrbit for mode 8.
    return reinterpret_cast<T*>(g->getMotionRecord(p));
  }
  // A particle keeps two positions, and a step swaps which one is current. The difference now -
  // before is therefore the motion of the last step, and it is zero when a jump moved both.
  static const KxVector3& now(const cParticle* p) { return p->mPos[p->current()]; }
  static const KxVector3& before(const cParticle* p) { return p->mPos[p->previous()]; }
  uEffect* mpUnit = nullptr;
};

TEST_F(ParticleUpdateTest, TheWindsForceMovesEveryParticleByItsInfluence) {
  sEffect* effects = sEffect::get();
  // The switch sits on the effect system and not on the unit, so ending a unit does not turn it
  // off.
  effects->setWindMove(true);
  struct Row {
    u32 channel;
    bool moved;
  } rows[] = {{1, true}, {2, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.channel);
    cParticleGenerator* g = start(particleList({movers(1, 3)}));
    const f32 influence[3] = {0.5f, 1.0f, 2.0f};
    u32 k = 0;
    // The influences are handed out in list order, and the check below walks the list in the same
    // order. That pairing holds because these particles neither die nor are joined by others.
    for (cParticle* p = g->getLiveHead(); p; p = p->mpNext, ++k) {
      auto* m = motionOf<F>(g, p);
      // The shift binds tighter than the or, so the channel lands in the top byte: channel 2 gives
      // STATE_MOVING | 0x02000000. Channel 1 takes the wind here and channel 2 does not.
      m->mState = cParticleMotion::STATE_MOVING | r.channel << 24;
      m->mForceInfluence = influence[k];
    }
    ASSERT_EQ(k, 3u);
    KxVector3 lastForce;
    for (u32 f = 0; f < 4; ++f) {
      frame();
      const KxVector3 force = g->getForce();  // the wind's of this frame, as the step took it
      // Each pass demands a force different from the pass before, so a wind that stood still would
      // fail here even if the particles followed it correctly.
      EXPECT_NE(force, lastForce) << "frame " << f;
      lastForce = force;
      k = 0;
      // One frame's motion is that frame's force times the influence, with nothing carried over:
      // an influence of 0.5 moves the particle by half the force in the fourth frame just as in
      // the first.
      for (const cParticle* p = g->getLiveHead(); p; p = p->mpNext, ++k)
        expectNear(now(p) - before(p), r.moved ? force * influence[k] : KxVector3(), 1e-4f);
    }
    endUnit(mpUnit);
  }
  effects->setWindMove(false);
}

TEST_F(ParticleUpdateTest, FreeFlightFallsAcceleratesAndDrags) {
  // Born from the motion block's fields at the emitter; the birth step is the first.
  struct Row {
    const char* name;
    u8 mode;
    bool trackless;
    u32 axis;  // the direction's axis code, angles 0
    // The field `change` is written to ACCELERATION for both modes, but mode 1 adds it to the
    // speed and mode 2 multiplies the speed by it. Speed 1 with 0.5 gives steps of 1, 1.5, 2, 2.5
    // and so x = 1, 2.5, 4.5, 7; speed 2 with drag 0.5 gives steps of 2, 1, 0.5, 0.25 and so 2, 3,
    // 3.5, 3.75.
    f32 speed, gravity, change;
    std::vector<KxVector3> path;  // after each step, from the emitter
  } rows[] = {
      // The fall speed grows by the gravity after each step.
      {"gravity", 1, false, 0, 1, 0.5f, 0, {{1, 0, 0}, {2, -0.5f, 0}, {3, -1.5f, 0}, {4, -3, 0}}},
      {"acceleration", 1, false, 0, 1, 0, 0.5f, {{1, 0, 0}, {2.5f, 0, 0}, {4.5f, 0, 0}, {7, 0, 0}}},
      {"drag", 2, false, 0, 2, 0, 0.5f, {{2, 0, 0}, {3, 0, 0}, {3.5f, 0, 0}, {3.75f, 0, 0}}},
      {"acceleration without tracks", 1, true, 0, 1, 0, 0.5f, {{1, 0, 0}, {2.5f, 0, 0}, {4.5f, 0, 0}, {7, 0, 0}}},
      {"drag without tracks", 2, true, 2, 2, 0, 0.5f, {{0, 2, 0}, {0, 3, 0}, {0, 3.5f, 0}, {0, 3.75f, 0}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflMotionBlock motion;
    motion.trackless(r.trackless).direction(r.axis, 0);
    motion.f32at(M::SPEED, r.speed).f32at(M::GRAVITY, r.gravity).f32at(M::ACCELERATION, r.change);
    cParticleGenerator* g = start(particleList({movers(r.mode, 1, motion)}));
    // A trackless block selects a separate update mode 8 above the plain one, so mode 1 becomes 9
    // and mode 2 becomes 10, though both must fly the same path.
    EXPECT_EQ(g->getEffectiveUpdateMode(), r.trackless ? r.mode + 8u : r.mode);
    cParticle* p = g->getLiveHead();
    // With a motion block the record is filled at birth, so the particle already moves here and
    // the test writes nothing into it.
    EXPECT_EQ(motionOf<F>(g, p)->getState(), cParticleMotion::STATE_MOVING);
    // The emitter stands still in this test, so one reading serves as the origin for the whole
    // path.
    const KxVector3 emitter = mpUnit->getJoint(0)->getTranslation();
    for (size_t k = 0; k < r.path.size(); ++k) {
      // The first entry of the path belongs to the birth step, which start() has already run; a
      // frame here would shift every comparison by one step.
      if (k) frame();
      expectNear(now(p) - emitter, r.path[k]);
      // Comparing with the mask demands both bits; a plain truth test would also pass with only
      // one of them set.
      EXPECT_EQ(p->getFlags() & 0x180u, 0x180u);
    }
    endUnit(mpUnit);
  }
}

TEST_F(ParticleUpdateTest, AParticleAtRestKeepsItsDirection) {
  cParticleGenerator* g = start(particleList({movers(1)}));
  cParticle* p = g->getLiveHead();
  auto* m = motionOf<F>(g, p);
  m->mState = cParticleMotion::STATE_MOVING;
  // The record has no velocity, so the particle covers no distance. A direction taken anew from
  // that zero motion would lose this value.
  m->mDir = KxVector3(0, 0, 1);
  const u32 age = p->mAge;
  frame();
  frame();
  EXPECT_EQ(m->mDir, KxVector3(0, 0, 1));  // no step long enough to replace it
  // Age counts steps and not motion, and play() sets the unit to one step a frame, so two frames
  // add two even at rest.
  EXPECT_EQ(p->mAge, age + 2);
  endUnit(mpUnit);
}

TEST_F(ParticleUpdateTest, FollowingRunsOutWithItsCountdownAndATeleportJumpsOnce) {
  struct Row {
    const char* name;
    // The countdown of steps sits in the upper half of the word. With 2u << 16 the particle goes
    // along to 1 and 2 and then stays at 2, while the emitter moves on to 3 and 4.
    u32 flags;
    std::vector<f32> x;      // after each step while the emitter moves +1 a step
    // The jump flag does not depend on a change of place: a teleport raises it on the first step
    // although x stays at 0. Combined with following, the particle then trails the emitter by that
    // one step, giving 0, 1, 2, 3.
    std::vector<bool> jumped;
  } rows[] = {
      {"following for two steps", F::FLAG_FOLLOW | F::FLAG_FOLLOW_COUNTDOWN | 2u << 16, {1, 2, 2, 2},
       {true, true, false, false}},
      {"following", F::FLAG_FOLLOW, {1, 2, 3, 4}, {true, true, true, true}},
      {"teleport once", F::FLAG_TELEPORT_ONCE | F::FLAG_FOLLOW, {0, 1, 2, 3}, {true, true, true, true}},
      {"teleport once alone", F::FLAG_TELEPORT_ONCE, {0, 0, 0, 0}, {true, false, false, false}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    cParticleGenerator* g = start(particleList({movers(1)}));
    cParticle* p = g->getLiveHead();
    auto* m = motionOf<F>(g, p);
    m->mState = cParticleMotion::STATE_MOVING;
    m->mFlags = r.flags;
    // The record has no velocity of its own, so all motion in x measured from here comes from the
    // emitter.
    const f32 birth = now(p).x;
    for (size_t k = 0; k < r.x.size(); ++k) {
      // The unit is moved before the frame, so that the step in that frame already sees the new
      // emitter position.
      mpUnit->mPos = mpUnit->mPos + KxVector3(1, 0, 0);
      frame();
      EXPECT_NEAR(now(p).x - birth, r.x[k], 1e-5f) << "step " << k + 1;
      // Both states move together: no motion to blend.
      EXPECT_NEAR(now(p).x - before(p).x, 0.0f, 1e-5f) << "step " << k + 1;
      EXPECT_EQ((p->getFlags() & 0x800) != 0, r.jumped[k]) << "step " << k + 1;
    }
    endUnit(mpUnit);
  }
}

TEST_F(ParticleUpdateTest, PinnedParticlesHoldOnePositionInBothStates) {
  cParticleGenerator* g = start(particleList({movers(0)}));
  cParticle* p = g->getLiveHead();
  auto* m = motionOf<cParticlePinned>(g, p);
  m->mOffset = KxVector3(1, 2, 3);
  m->mAttachWord = cParticlePinned::ATTACH_HAS_DIRECTION;
  for (u32 k = 0; k < 3; ++k) {
    mpUnit->mPos = KxVector3(10.0f * f32(k + 1), 0, 0);
    frame();
    // The joint is read after the frame, once it has taken the unit's new position; read before,
    // it would still give the old place.
    const KxVector3 want = mpUnit->getJoint(0)->getTranslation() + KxVector3(1, 2, 3);
    expectNear(now(p), want);
    // The emitter leaps 10 units a frame, yet both states must be exactly equal, so that blending
    // between them shows no slide.
    EXPECT_EQ(now(p), before(p));
    EXPECT_TRUE(p->getFlags() & 0x80);
  }
  endUnit(mpUnit);
}

// The orbit point computed apart: the table sine at the phase, the angles'
// rotation turned from the axis code onto the orbit axis.
KxVector3 orbitByHand(const cParticleOrbit& o, u32 order, u32 code) {
  KxMatrix e;
  nEffectHelper::makeEulerRotationMatrix(&e, o.mAngle[0], o.mAngle[1], o.mAngle[2], order);
  const KxVector3 a = nEffectHelper::getAxisVector(code), d = o.mDir.normalized();
  // For unit vectors with angle t between them, s is 2 cos(t/2), so w is cos(t/2) and c is the
  // turning axis times sin(t/2): a quaternion from a onto d. For +Y and (1, 1, 0) normalized the
  // dot is 0.7071, s is 1.8478 and w is 0.9239, the cosine of 22.5 degrees. Opposite vectors would
  // make s zero, so this helper must not be given them.
  const f32 dot = a.dot(d), s = std::sqrt(2 * (dot + 1));
  const KxVector3 c = a.cross(d) * (1 / s);
  const f32 x = c.x, y = c.y, z = c.z, w = s / 2;
  const f32 r[3][3] = {{1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * z * w, 2 * x * z - 2 * y * w},
                       {2 * x * y - 2 * z * w, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * x * w},
                       {2 * x * z + 2 * y * w, 2 * y * z - 2 * x * w, 1 - 2 * x * x - 2 * y * y}};
  // Vectors are rows here, so e times r applies the angles first and then the turn onto the orbit
  // axis. Swapping the factors would turn the angles about the wrong axes.
  f32 mr[3][3];
  for (u32 i = 0; i < 3; ++i)
    for (u32 j = 0; j < 3; ++j) mr[i][j] = e.m[i][0] * r[0][j] + e.m[i][1] * r[1][j] + e.m[i][2] * r[2][j];
  // The factor is 4096 / (2 pi), which maps one turn onto the 4096 table entries: a phase of 0.7
  // gives 456.3 and so entry 456. Going through a signed integer lets the mask wrap negative
  // phases, -1 becoming 4095. Adding 1024, a quarter turn, reads the cosine.
  const u32 idx = u32(s32(std::nearbyint(o.mPhase * 651.8986f))) & 0xfff;
  const f32 lx = o.mRadius * gKxSinTable[idx], lz = o.mRadius * gKxSinTable[(idx + 1024) & 0xfff];
  // The local point is (lx, 0, lz), so row 1 of the matrix drops out. At phase 0 the point lies a
  // full radius along local +Z.
  return KxVector3(lx * mr[0][0] + lz * mr[2][0], lx * mr[0][1] + lz * mr[2][1], lx * mr[0][2] + lz * mr[2][2]) +
         o.orbitCentre();
}

TEST_F(ParticleUpdateTest, OrbitsCircleTheirFlyingCentre) {
  struct Row {
    const char* name;
    bool axisForm;
    f32 radius;
    KxVector3 centreVelocity;
  } rows[] = {
      {"radius 0 stays at the centre", false, 0.0f, {1, 0, 0}},
      {"the plain form", false, 2.0f, {0, 0, 0}},
      {"the axis form", true, 2.0f, {0, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Axis code 2 (+Y), rotation order 0; damping 0.5 of the angular velocity and the rates.
    EflMotionBlock motion;
    motion.direction(2, 0);
    // The angular dampings are consecutive floats, so + 8 reaches component 2. Only components 0
    // and 2 are set, matching the two angular velocities given to the record below.
    motion.f32at(M::ORBIT_DAMPING, 0.5f).f32at(M::ORBIT_DAMPING + 8, 0.5f).f32at(M::RADIUS_DAMPING, 0.5f);
    motion.f32at(M::PHASE_DAMPING, 0.5f).u32at(M::ORBIT_SIGNS, r.axisForm ? 8 : 0);
    cParticleGenerator* g = start(particleList({movers(8, 1, motion)}));
    cParticle* p = g->getLiveHead();
    auto* m = motionOf<cParticleOrbit>(g, p);
    m->mState = cParticleMotion::STATE_MOVING;
    m->mVelocity = r.centreVelocity;
    // A drag of 1 leaves the centre's velocity unchanged, so the centre advances by the same
    // amount in every step.
    m->mDrag = 1.0f;
    m->orbitCentre() = now(p);
    // This direction is deliberately not of unit length and not along axis +Y, so the axis form
    // has to normalize it and make a real turn.
    m->mDir = KxVector3(1, 1, 0);
    m->mRadius = r.radius;
    // The radius must stay 0 for the whole row that expects the particle at its centre, so its
    // rate is 0 too.
    m->mRadiusRate = r.radius == 0.0f ? 0.0f : 0.5f;
    m->mPhase = 0.3f, m->mPhaseRate = 0.4f;
    m->mAngle[0] = 0.1f, m->mAngularVelocity[0] = 0.2f, m->mAngularVelocity[2] = 0.3f;
    // This is a copy by value. It is advanced by hand below while the generator advances the live
    // record, so the two only agree if both follow the same laws.
    cParticleOrbit expected = *m;
    for (u32 k = 0; k < 4; ++k) {
      frame();
      // The centre flies, then the angles and rates step and damp.
      expected.orbitCentre() = expected.orbitCentre() + r.centreVelocity;
      for (u32 a = 0; a < 3; ++a) expected.mAngle[a] += expected.mAngularVelocity[a];
      for (f32& v : expected.mAngularVelocity) v *= 0.5f;
      // The rate is added before it is damped: radius 2 with rate 0.5 gives 2.5, 2.75, 2.875,
      // 2.9375. Damping first would give 2.25 after one step. The phase goes the same way from 0.3
      // to 0.7, 0.9, 1.0, 1.05.
      expected.mRadius += expected.mRadiusRate, expected.mRadiusRate *= 0.5f;
      expected.mPhase += expected.mPhaseRate, expected.mPhaseRate *= 0.5f;
      expectNear(m->orbitCentre(), expected.orbitCentre());
      if (r.radius == 0.0f) {
        expectNear(now(p), m->orbitCentre());
        continue;
      }
      // The axis form is checked against the separate calculation above and then against the
      // generator's own function; the plain form is checked against the generator's function
      // alone.
      const KxVector3 want = r.axisForm ? orbitByHand(expected, 0, 2)
                                        : cParticleGenerator::calcOrbitPoint(expected, KxVector3::ONE, 0);
      expectNear(now(p), want);
      if (r.axisForm) {
        expectNear(now(p), cParticleGenerator::calcOrbitPointAxis(expected, KxVector3::ONE, 0, 2));
      }
    }
    endUnit(mpUnit);
  }
}

TEST(ParticleOrbit, HugeOrBrokenPhasesGiveAPointNotAFault) {
  // 3e38 is finite but close to the float limit of about 3.4e38, so scaling it to a table index as
  // orbitByHand does overflows to infinity. Infinity and NaN have no integer value, so they need
  // handling before they can index a table.
  for (f32 phase : {3e38f, -3e38f, std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity()}) {
    cParticleOrbit o{};
    o.mRadius = 1.0f;
    o.mPhase = phase;
    // This is the same axis as code 2 in the call below, so no turn is needed and the phase is the
    // only extreme input.
    o.mDir = KxVector3(0, 1, 0);
    const KxVector3 a = cParticleGenerator::calcOrbitPoint(o, KxVector3::ONE, 0);
    const KxVector3 b = cParticleGenerator::calcOrbitPointAxis(o, KxVector3::ONE, 0, 2);
    // Only finiteness is demanded; where the point lies for such a phase is left open.
    for (f32 v : {a.x, a.y, a.z, b.x, b.y, b.z}) EXPECT_TRUE(std::isfinite(v)) << phase;
  }
}

TEST_F(ParticleUpdateTest, FramesWithoutAStepPlaceTheParticlesAgainWithoutAdvancing) {
  struct Row {
    const char* name;
    u8 mode;
    bool trackless;
  } rows[] = {{"free flight following", 1, false}, {"update mode 7", 7, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The callback runs inside play() before the list is set on the unit, so the mode is already
    // in place when the list arrives.
    cParticleGenerator* g = start(particleList({movers(r.mode, 1, EflMotionBlock())}), [](uEffect* u) { u->setConstUpdateMode(true); });
    cParticle* p = g->getLiveHead();
    if (r.mode == 1) {
      auto* m = motionOf<F>(g, p);
      m->mState = cParticleMotion::STATE_MOVING;
      // The flight goes along y and the emitter along x, so the two causes of motion can be told
      // apart by component.
      m->mVelocity = KxVector3(0, 1, 0);
      m->mFlags = F::FLAG_FOLLOW;
    }
    // Half a step an update.
    mpUnit->setDeltaTimeCoef(mpUnit->getDeltaTimeCoef() * 0.5f);
    u32 idle = 0, stepped = 0;
    for (u32 k = 0; k < 6; ++k) {
      const KxVector3 was = now(p);
      const u32 age = p->mAge;
      mpUnit->mPos = mpUnit->mPos + KxVector3(1, 0, 0);
      frame();
      // The unit itself tells whether this frame held a step, so the test does not depend on which
      // of the frames are the idle ones.
      const bool step = mpUnit->getStepCount() != 0;
      (step ? stepped : idle) += 1;
      // In mode 7 this holds on stepping frames as well, although the emitter has moved by 1 in x.
      if (r.mode == 7) {
        EXPECT_EQ(now(p), was);  // neither moved nor aged
        EXPECT_EQ(p->mAge, age);
        continue;
      }
      EXPECT_TRUE(p->getFlags() & 0x800);
      // Idle frames only follow the emitter; steps fly on as well (+1 in y).
      const KxVector3 moved = now(p) - was;
      EXPECT_NEAR(moved.y, step ? 1.0f : 0.0f, 1e-5f);
      if (!step) {
        EXPECT_NEAR(moved.x, 1.0f, 1e-5f);
      }
      EXPECT_EQ(now(p).x, before(p).x);  // the jump moved both states
      EXPECT_EQ(p->mAge, step ? age + 1 : age);
    }
    // Half of the 1.0001 steps an update set by play() is 0.50005, and six updates add up to
    // 3.0003: three whole steps, which leaves three frames without one.
    EXPECT_EQ(idle, 3u);
    EXPECT_EQ(stepped, 3u);
    endUnit(mpUnit);
  }
}

TEST_F(ParticleUpdateTest, TheOwnersUpdateStepsOneParticleByItsMotionState) {
  struct Row {
    u32 state;
    bool alive;
    bool moved;
  } rows[] = {{cParticleMotion::STATE_WAITING, true, false},
              {cParticleMotion::STATE_MOVING, true, true},
              {cParticleMotion::STATE_DEAD, false, false}};
  cParticleGenerator* g = start(particleList({movers(1)}));
  cParticle* p = g->getLiveHead();
  auto* m = motionOf<F>(g, p);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.state);
    m->mState = r.state;
    m->mVelocity = KxVector3(0, 0, 1);
    const KxVector3 was = now(p);
    // All rows use the same particle, so the age and the current state are read anew for each; the
    // row before has changed both.
    const u32 age = p->mAge, current = p->current();
    // The call is made directly, without a frame, so exactly one update happens and its result can
    // be read: false reports a dead particle.
    EXPECT_EQ(g->updateParticle(p, g->getMotionRecord(p)), r.alive);
    EXPECT_NE(p->current(), current);
    EXPECT_EQ(p->mAge, age + 1);
    // The states swap and the age grows in every row, even for a waiting or dead particle. A
    // difference of zero thus means that the newly current state holds the old position too.
    expectNear(now(p) - was, r.moved ? KxVector3(0, 0, 1) : KxVector3());
  }
  endUnit(mpUnit);
}

TEST(ParticleOrient, EulerAnglesAndQuaternionsRoundTripInEveryOrder) {
  const KxVector3 angles[] = {{0.3f, -0.7f, 1.1f}, {-1.2f, 0.4f, 2.5f}, {0, 0, 0}, {2.9f, 0.1f, -0.2f}};
  for (u32 order = 0; order < 6; ++order) {
    for (const KxVector3& a : angles) {
      SCOPED_TRACE(testing::Message() << "order " << order << " angles " << a.x << " " << a.y << " " << a.z);
      KxMatrix m;
      nEffectHelper::makeEulerRotationMatrix(&m, a.x, a.y, a.z, order);
      const KxQuaternion q = nParticleOrient::matrixToQuat(m);
      const KxMatrix back = nParticleOrient::quatToMatrix(q);
      const KxVector3 e = nParticleOrient::quatToEuler(q, order);
      // Angles are compared through the matrix they build, because different angle triples can
      // describe one rotation and quatToEuler may return another triple than the one put in.
      KxMatrix again;
      nEffectHelper::makeEulerRotationMatrix(&again, e.x, e.y, e.z, order);
      for (u32 i = 0; i < 3; ++i)
        for (u32 j = 0; j < 3; ++j) {
          EXPECT_NEAR(back.m[i][j], m.m[i][j], 1e-4f);
          EXPECT_NEAR(again.m[i][j], m.m[i][j], 1e-4f);
        }
    }
  }
  // Order 6 lies past the six orders of the loop, and the call must still return angles of zero.
  EXPECT_EQ(nParticleOrient::quatToEuler(KxQuaternion::IDENTITY, 6), KxVector3());
}

TEST(ParticleOrient, TheShortestArcTurnsEvenOntoTheOppositeDirection) {
  const KxVector3 axes[] = {KxVector3::UNIT_X, KxVector3::UNIT_Y, KxVector3::UNIT_Z, KxVector3(0.6f, 0.8f, 0)};
  for (const KxVector3& a : axes) {
    // The first direction is the exact opposite, where the cross product vanishes and gives no
    // axis to turn about. The second equals UNIT_Z, the case with no turn at all, and the third is
    // a unit vector in general position.
    for (const KxVector3& d : {a * -1.0f, KxVector3(0, 0, 1), KxVector3(0.36f, 0.48f, 0.8f)}) {
      const KxMatrix r = nParticleOrient::quatToMatrix(nParticleOrient::shortestArc(a, d));
      const KxVector3 turned(a.x * r.m[0][0] + a.y * r.m[1][0] + a.z * r.m[2][0],
                             a.x * r.m[0][1] + a.y * r.m[1][1] + a.z * r.m[2][1],
                             a.x * r.m[0][2] + a.y * r.m[1][2] + a.z * r.m[2][2]);
      expectNear(turned, d, 1e-3f);
    }
  }
}

// Orientation builders of a generator: a line entry of two points (whose draw
// block loads nothing) with the draw flags of the row; without a draw block the facing
// axis is +X and the order XYZ, with one the draw defaults leave no facing.
TEST_F(ParticleUpdateTest, OrientationBuildersFaceRotateAndScale) {
  enum : u32 { FACE, JOINT_ANGLES, FRAME_ROWS, SCALE_THEN_ROTATE, ROTATE_THEN_SCALE };
  struct Row {
    const char* name;
    bool drawBlock;
    u32 drawFlags;
    u32 particleFlags;
    u32 expect;
  } rows[] = {
      {"a direction opposite the facing axis", false, 0, 0x180, FACE},
      {"facing code 6", true, 0, 0x180, JOINT_ANGLES},
      {"no direction", false, 0, 0, JOINT_ANGLES},
      {"orientation bit 44: the world frame", true, cDrawBlock::DRAW_ORIENT_B, 0x180, FRAME_ROWS},
      {"orientation bit 45: rotation before scale", true, cDrawBlock::DRAW_ORIENT_A, 0, ROTATE_THEN_SCALE},
      {"scale before rotation", true, 0, 0, SCALE_THEN_ROTATE},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EflEntry e = movers(1);
    // A line of two points, or without a draw block a billboard entry.
    e.type = r.drawBlock ? 4 : 0;
    if (r.drawBlock) e.draw = EflDrawBlock().drawFlags(r.drawFlags).u32at(nLineTypeParam::LINE, 2u << 8);
    cParticleGenerator* g = start(particleList({e}));
    cParticle* p = g->getLiveHead();
    // The length of 3 checks that only the way of the direction counts, and -X is opposite to the
    // facing axis +X, the hardest case for a shortest turn.
    motionOf<F>(g, p)->mDir = KxVector3(-3, 0, 0);
    p->setFlags(r.particleFlags);
    const KxVector3 angles = g->calcFacingAngles(p);
    const KxVector3 some(0.2f, 0.5f, -0.4f), scale(2, 3, 4);
    const KxMatrix m = g->calcParticleMatrix3(r.particleFlags, some, KxVector3(0, 1, 0), scale);
    for (u32 j = 0; j < 4; ++j) EXPECT_EQ(m.m[3][j], 0.0f);  // never a translation
    // The rotation order is a four-bit field from bit 16 of the orientation word; the expected
    // rotation must use the generator's own order or the comparison means nothing.
    const u32 order = u32(g->getOrientWord() >> 16) & 0xf;
    KxMatrix rot;
    nEffectHelper::makeEulerRotationMatrix(&rot, some.x, some.y, some.z, order);
    KxMatrix s = KxMatrix::IDENTITY;
    // Three different factors make the order of the products visible: entry [0][1] is 2 times the
    // rotation's in s * rot, which scales rows, and 3 times in rot * s, which scales columns. A
    // uniform scale would give the same matrix both ways.
    s.m[0][0] = 2, s.m[1][1] = 3, s.m[2][2] = 4;
    auto expectRotation = [&](const KxMatrix& want) {
      for (u32 i = 0; i < 3; ++i)
        for (u32 j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j], want.m[i][j], 1e-4f) << i << "," << j;
    };
    switch (r.expect) {
      case FACE: {
        // The facing axis +X turned by the angles points along the direction.
        const KxVector3 d = nEffectHelper::getEulerAxisVector(angles, order, 0);
        // The axis turned by angles has length 1, so the stored direction (-3, 0, 0) is expected
        // normalized.
        expectNear(d, KxVector3(-1, 0, 0), 1e-3f);
        break;
      }
      case JOINT_ANGLES: expectNear(angles, KxVector3(), 1e-5f); break;  // the joint's identity rotation
      case FRAME_ROWS: expectRotation(s * rot); break;  // the world axes at scale 1
      case SCALE_THEN_ROTATE: expectRotation(s * rot); break;
      case ROTATE_THEN_SCALE: expectRotation(rot * s); break;
    }
    endUnit(mpUnit);
  }
}

}  // namespace

namespace {

// A joint record scaled (2, 1, 1) and turned a quarter about Z.
EflBlock turnedJoint() {
  namespace R = nEffectJointRecord;
  EflBlock j = kxtest::particleJoint();
  // Only the first float of the scale is written, so y and z keep the 1 of the plain joint.
  j.f32at(R::SCALE, 2.0f);
  // These are z and w of a quaternion, the sine and cosine of 45 degrees, which is half of the
  // quarter turn.
  j.f32at(R::ROTATION + 8, 0.70710678f).f32at(R::ROTATION + 12, 0.70710678f);
  return j;
}

// The vector is a row multiplied from the left, and row 3 is left out, so a translation in the
// matrix has no effect on a direction.
KxVector3 rowsOf(const KxMatrix& m, const KxVector3& v) {
  return KxVector3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                   v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
}

KxVector3 times(const KxVector3& a, const KxVector3& b) { return KxVector3(a.x * b.x, a.y * b.y, a.z * b.z); }

TEST_F(ParticleUpdateTest, DirectionsTurnIntoTheWorldByTheJointUnlessAsked) {
  // Axis +Z, order XYZ; a blend factor of 0.5 at emitter +128.
  EflMotionBlock motion;
  motion.direction(4, 0);
  EflEntry e = movers(1, 1, motion);
  e.emitter->f32at(cEmitterBlock::DIRECTION_SCALE, 0.5f);
  EflBuilder b = particleList({e});
  // Assigning replaces the plain joint that particleList added; pushing would leave that one as
  // joint 0.
  b.joints = {turnedJoint()};
  cParticleGenerator* g = start(b);
  const cEffectJoint* joint = mpUnit->getJoint(0);
  ASSERT_NEAR(joint->mScale.x, 2.0f, 1e-6f);
  const KxVector3 angles(0, KX_HALF_PI, 0), second(0, 1, 0), s = joint->mScale;
  // A quarter turn about Y brings +Z onto the X axis, the one the joint scales by 2, so a missing
  // scale would show in every row that uses it.
  const KxVector3 d = nEffectHelper::getEulerAxisVector(angles, 0, 4);
  struct Row {
    const char* name;
    u32 options;
    // A plain blend is normalized before the scale: half of a unit vector along X and half of +Y
    // become 0.7071 each, and the scale then makes the X part 1.4142 long. With a local second,
    // the first vector is scaled and turned and the second only scaled before they are mixed, and
    // the sum is not normalized.
    KxVector3 want;
  } rows[] = {
      {"plain: scaled and turned", 0, rowsOf(joint->mMatrix, times(d, s))},
      {"world: scaled only", cParticleGenerator::DIRECTION_WORLD, times(d, s)},
      {"blended", cParticleGenerator::DIRECTION_BLEND, rowsOf(joint->mMatrix, times((d * 0.5f + second * 0.5f).normalized(), s))},
      {"blended in the world", cParticleGenerator::DIRECTION_BLEND | cParticleGenerator::DIRECTION_WORLD,
       times((d * 0.5f + second * 0.5f).normalized(), s)},
      {"blended with a local second", cParticleGenerator::DIRECTION_BLEND | cParticleGenerator::DIRECTION_SECOND_LOCAL,
       rowsOf(joint->mMatrix, times(d, s)) * 0.5f + times(second, s) * 0.5f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    expectNear(g->convertDirection(angles, r.options, second), r.want, 1e-5f);
  }
  endUnit(mpUnit);
}

TEST_F(ParticleUpdateTest, ADirectionTrackSteersTheVelocity) {
  // A vector track read as angles: a quarter turn about Y, still.
  kxtest::KeyTrackWriter track(kxtest::KeyTrackWriter::VECTOR3);
  // Two equal keys make the track constant, so the expected direction does not depend on the time
  // at which it is sampled.
  track.vectorKey(0, {0, KX_HALF_PI, 0}).vectorKey(100, {0, KX_HALF_PI, 0});
  EflMotionBlock motion;
  motion.direction(4, 0);
  // The track's data is appended to the motion block and the field stores where it went, in 16
  // bits.
  motion.u16at(M::DIRECTION_TRACK, u16(motion.append(track.build())));
  cParticleGenerator* g = start(particleList({movers(1, 1, motion)}));
  cParticle* p = g->getLiveHead();
  auto* m = motionOf<F>(g, p);
  m->mState = cParticleMotion::STATE_MOVING;
  m->mFlags = F::FLAG_DIRECTION_TRACK;
  m->mSpeed = 2.0f;
  const KxVector3 birth = now(p);
  frame();  // the step takes the old velocity (none), then the track's
  expectNear(now(p), birth);
  frame();
  const KxVector3 d = nEffectHelper::getEulerAxisVector(KxVector3(0, KX_HALF_PI, 0), 0, 4);
  expectNear(now(p) - birth, d * 2.0f);
  // The stored direction is the whole motion of the step, so its length is the speed of 2 and not
  // 1.
  expectNear(m->mDir, d * 2.0f);
  endUnit(mpUnit);
}

TEST_F(ParticleUpdateTest, ExtraVectorsTurnWithTheJoint) {
  EflEntry e = movers(1, 2);
  e.type = 4;
  e.draw = EflDrawBlock().blockFlags(0x84).u32at(nLineTypeParam::LINE, 2u << 8);  // one extra record a particle
  EflBuilder b = particleList({e});
  b.joints = {turnedJoint()};
  cParticleGenerator* g = start(b);
  // An offset of 0 means that there is no extra area, and the records read below would not exist.
  ASSERT_NE(g->getExtraAreaOffset(), 0u);
  std::vector<KxVector3> others;
  for (cParticle* p = g->getLiveHead(); p; p = p->mpNext) {
    auto* v = reinterpret_cast<KxVector3*>(g->getExtraRecord(p));
    v[0] = KxVector3(1, 0, 0);
    // Entry 0 is the source vector and entries 1 and 2 are its turned results for the two particle
    // states. The previous state's entry is saved to prove that the call leaves it alone.
    others.push_back(v[1 + p->previous()]);
  }
  g->rotateExtraVectors();
  // Unlike the directions in the test above, this vector is turned but not multiplied by the
  // joint's scale of 2.
  const KxVector3 want = rowsOf(mpUnit->getJoint(0)->mMatrix, KxVector3(1, 0, 0));
  size_t i = 0;
  for (cParticle* p = g->getLiveHead(); p; p = p->mpNext, ++i) {
    const auto* v = reinterpret_cast<const KxVector3*>(g->getExtraRecord(p));
    expectNear(v[1 + p->current()], want, 1e-5f);
    EXPECT_EQ(v[1 + p->previous()], others[i]);  // the other state's stays
  }
  endUnit(mpUnit);
}

}  // namespace

namespace {

TEST_F(ParticleUpdateTest, AModelParticleFacingItsEmittersMotionStretchesAlongIt) {
  namespace R = nEffectJointRecord;
  EflEntry e = movers(1);
  e.type = 4;
  e.draw = EflDrawBlock().switchByte(0x6).u32at(nLineTypeParam::LINE, 2u << 8);  // face the emitter's motion, stretched
  EflBuilder b = particleList({e});
  b.joints[0]->f32at(R::SECOND_OFFSET + 8, 5.0f).u8at(R::FLAGS, 0x10);  // with its second frame
  cParticleGenerator* g = start(b);
  const cEffectJoint* joint = mpUnit->getJoint(0);
  // Row 3 holds the translation, so this is the vector from the joint to its second frame.
  const KxVector3 way = KxVector3(joint->mSecondMatrix.m[3][0], joint->mSecondMatrix.m[3][1], joint->mSecondMatrix.m[3][2]) -
                        joint->getTranslation();
  // The vector is normalized below, which needs a length clearly above zero.
  ASSERT_GT(way.length(), 0.5f);
  // Facing code 6 of the draw defaults turns +Z onto the way; the stretch
  // scales that axis by the way's length times the stretch factor 0.01.
  const KxMatrix m = g->calcModelMatrix(0, KxVector3(), KxVector3(), KxVector3::ONE);
  const f32 j = way.length() * 0.01f;
  expectNear(KxVector3(m.m[2][0], m.m[2][1], m.m[2][2]), way.normalized() * j, 1e-5f);
  // The other two axes must keep length 1 and stand at right angles to the way, so the stretch
  // touches one axis only. Their turn about the way is left open, which is why they are not
  // compared with fixed vectors.
  for (u32 r = 0; r < 2; ++r) {
    const KxVector3 row(m.m[r][0], m.m[r][1], m.m[r][2]);
    EXPECT_NEAR(row.length(), 1.0f, 1e-5f);
    EXPECT_NEAR(row.dot(way.normalized()), 0.0f, 1e-5f);
  }
  for (u32 c = 0; c < 4; ++c) EXPECT_EQ(m.m[3][c], 0.0f);
  endUnit(mpUnit);
}

}  // namespace
